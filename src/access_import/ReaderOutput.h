// What the reader process hands back: the tables asked for, or the reason it could not read them.
// On the wire it is CBOR, written as the reader reads and read back without a tree in between.
#pragma once

#include "access_import/AccessTable.h"

#include <QByteArray>
#include <QCborStreamWriter>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ReaderOutput
{
    // Empty when the file was read; otherwise why not, in words for the user.
    QString error;
    int jetVersion = 0;     // 0 Jet 3, 1 Jet 4, 2 and above ACE (Access 2007 and later)
    QStringList tableNames; // every user table of the file, in catalogue order
    // One entry per table asked for, in the order asked; nullopt when the file has no such table.
    std::vector<std::optional<AccessTable>> tables;

    QByteArray encode() const;
    // Nullopt when the bytes are not one whole, well-formed output (a reader that died half way).
    static std::optional<ReaderOutput> decode(const QByteArray& bytes);
};

// Writes a ReaderOutput as its tables are read: begin(), then per table asked for either the
// table through the AccessRowSink calls or missingTable(), then finish().
class ReaderOutputWriter : public AccessRowSink
{
public:
    ReaderOutputWriter();
    void begin(int jetVersion, const QStringList& tableNames);
    void missingTable();
    QByteArray finish();
    // The whole output of a reader that could not read the file.
    static QByteArray failure(const QString& error);

    void beginTable(const QString& name, const std::vector<AccessColumn>& columns) override;
    void null() override
    {
        field();
        m_writer.appendNull();
    }
    void integer(qint64 value) override
    {
        field();
        m_writer.append(value);
    }
    void number(double value) override
    {
        field();
        m_writer.append(value);
    }
    void text(std::string_view utf8) override
    {
        field();
        m_writer.appendTextString(utf8.data(), qsizetype(utf8.size()));
    }
    void bytes(std::string_view data) override
    {
        field();
        m_writer.appendByteString(data.data(), qsizetype(data.size()));
    }
    void endRecord() override;
    void endTable(const std::vector<AccessTextLoss>& losses) override;

private:
    // A record's array begins with its first value.
    void field()
    {
        if (!m_inRecord) {
            m_writer.startArray(m_width);
            m_inRecord = true;
        }
    }

    QByteArray m_bytes;
    QCborStreamWriter m_writer;
    quint64 m_width = 0;
    bool m_inRecord = false;
};
