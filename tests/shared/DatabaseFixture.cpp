/*
 * Makes a classroom for a test, opens it on request, and fills it from outside. The constructor
 * opens no Database, so db() has nothing to refer to until open() has run. The inserts use a
 * SecondConnection of their own instead of m_db, so a test can store records before open() as
 * well.
 */
#include "DatabaseFixture.h"

#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

DatabaseFixture::DatabaseFixture()
{
    QString why;
    if (!TestEngine::makeClassroom(&why))
        QTest::qFail(qPrintable(u"no classroom: "_s + why), __FILE__, __LINE__);
}

DatabaseFixture::~DatabaseFixture() = default;

QString DatabaseFixture::path() const
{
    return TestEngine::classroomPath();
}

Database& DatabaseFixture::open(Database::OpenMode mode)
{
    // Destroys the earlier Database first; assignment alone would keep it alive until the new one
    // had opened. References from an earlier open() end here.
    m_db.reset();
    m_db = Database::openClassroom(mode);
    return *m_db;
}

std::unique_ptr<Database> DatabaseFixture::openAnother(Database::OpenMode mode)
{
    return Database::openClassroom(mode);
}

void DatabaseFixture::insertCase(const QString& table, const QVariantList& fields)
{
    SecondConnection other;
    QStringList columns;
    for (const QString& f : Schema::maintenanceFields())
        columns.append(Schema::quotedName(f));
    // One mark per value, and the column list is cut to the same length: three values name the
    // first three columns and leave the rest unset.
    QStringList marks(fields.size(), u"?"_s);
    const QString insert = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        Schema::quotedName(table), columns.mid(0, fields.size()).join(u", "_s), marks.join(u", "_s));
    if (!other.exec(insert, fields))
        QTest::qFail(qPrintable(u"the record was not stored: "_s + insert), __FILE__, __LINE__);
}

bool DatabaseFixture::insertNumbered(const QString& table, int count,
                                     const std::function<QVariant(int)>& causeOf)
{
    SecondConnection other;
    const QString insert = u"INSERT INTO %1 (%2, %3) VALUES (?, ?)"_s.arg(
        Schema::quotedName(table), Schema::quotedName(Schema::GroupNumber),
        Schema::quotedName(Schema::FaultCause));
    if (!other.exec(u"BEGIN"_s))
        return false;
    for (int n = 1; n <= count; ++n) {
        // An empty causeOf would throw if called, so a Null is bound instead.
        if (!other.exec(insert, {n, causeOf ? causeOf(n) : QVariant()}))
            return false;
    }
    return other.exec(u"COMMIT"_s);
}

QVariantList walk(Recordset& rs, const QString& field)
{
    QVariantList values;
    // Starts at the first record wherever rs stood, and leaves it at Eof.
    rs.MoveFirst();
    while (!rs.Eof()) {
        values.append(rs.Fields(field).Value());
        rs.MoveNext();
    }
    return values;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QFile buffers writes, so a full count proves little until flush() succeeds.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        QTest::qFail(qPrintable(u"cannot write %1: %2"_s.arg(path, f.errorString())), __FILE__, __LINE__);
}
