// A fresh data folder with a new database file per test, and small helpers to fill and inspect it.
#pragma once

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
    // Creates the folder and an empty database file (the program's own six tables).
    DatabaseFixture();
    ~DatabaseFixture();

    QString path() const;
    Database& open(Database::OpenMode mode = Database::OpenMode::ReadWrite);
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
