// A fresh data folder with a new classroom per test (the SQLite file, or a database of the test
// server when the run asks for it: TestEngine), and small helpers to fill and inspect it.
#pragma once

#include "TestEngine.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/Database.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Recordset;

class DatabaseFixture
{
public:
    // Creates the folder and an empty classroom (the program's own six tables); fails the calling
    // test when it cannot.
    DatabaseFixture();
    ~DatabaseFixture();

    // The classroom as Database::path() names it.
    QString path() const;
    // Opens the classroom, as the program does at its start (Database::openClassroom).
    Database& open(Database::OpenMode mode = Database::OpenMode::ReadWrite);
    // Another Database on the same classroom, as a second program (or computer) opens it.
    static std::unique_ptr<Database> openAnother(Database::OpenMode mode = Database::OpenMode::ReadWrite);
    Database& db() { return *m_db; }
    void close() { m_db.reset(); }

    // Stores a maintenance record as another tool would: the seven fields in table order. Fails the
    // calling test when the record cannot be stored.
    void insertCase(const QString& table, const QVariantList& fields);
    // Stores records with the group numbers 1 to count in one transaction, as another tool would,
    // each with the fault cause causeOf gives (none without it). False when a statement failed.
    [[nodiscard]] bool insertNumbered(const QString& table, int count,
                                      const std::function<QVariant(int)>& causeOf = {});

private:
    TemporaryDataHome m_home;
    std::unique_ptr<Database> m_db;
};

// The values of one field over a whole walk from the first record, as the map rescan does it.
QVariantList walk(Recordset& rs, const QString& field);

QByteArray fileBytes(const QString& path);
// Fails the calling test when the file cannot be written whole.
void writeFileBytes(const QString& path, const QByteArray& bytes);

// The AppError a call raises, or nullopt when it raises none.
template <typename Call> std::optional<AppError> failureOf(Call&& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e;
    }
    return std::nullopt;
}
