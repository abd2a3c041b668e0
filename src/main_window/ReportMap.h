// The room map of the printed report: an off-screen Form1 on the same database, painted by the
// window's own code with the statuses the report shows, without the button panel.
#pragma once

#include "cases/Module1.h"
#include "report/ReportDocument.h"

#include <QRect>
#include <memory>

class Database;
class Form1;

class ReportMap
{
public:
    // The map of statuses (a copy: the registry they come from is never written), which the
    // report read with its lists. Throws AppError when a table cannot be opened.
    ReportMap(Database& database, const Module1& statuses);
    ~ReportMap();
    ReportMap(const ReportMap&) = delete;
    ReportMap& operator=(const ReportMap&) = delete;

    const Module1& statuses() const { return m_statuses; }
    // The part of the window the report shows, in the window's pixels.
    QRect sourceRect() const { return m_source; }
    // The map for the document; valid while this object lives.
    ReportDocument::Map map() const;
    // The off-screen window itself.
    const Form1& form() const { return *m_form; }

private:
    Module1 m_statuses;
    std::unique_ptr<Form1> m_form;
    QRect m_source;
};
