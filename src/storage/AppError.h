// A failure of the data layer or the registry: a number and a description a person can read.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Numbers follow the classic database-engine numbering where one exists, so a number seen in a
// message can be looked up; the description is what the user reads.
namespace ErrorNumber {
enum : int {
    Overflow = 6,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    TransactionAlreadyOpen = 3003,
    NoTransaction = 3034,
    UpdateWithoutAddNewOrEdit = 3020,
    NoCurrentRecord = 3021,
    RecordDeleted = 3167,
    DiskFull = 3026,
    ReadOnly = 3027,
    CannotOpen = 3051,
    TableMissing = 3078,
    DatabaseBusy = 3260,
    FieldMissing = 3265,
    NotADatabase = 3343,
    EngineFailure = 3146,
    ConnectionLost = 3151,
};
}

class AppError : public std::exception
{
public:
    AppError(int number, QString description);

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_utf8;
};
