#include "storage/ServerSchema.h"

#include "storage/Schema.h"

using namespace Qt::Literals::StringLiterals;

namespace ServerSchema {

namespace {

const QString RowidFunction = u"classroom_rowid"_s;
const QString BumpFunction = u"classroom_bump"_s;
// The setting of a session that counts the bumps of its own transactions.
const QString OwnBumps = u"classroom.own_bumps"_s;

QString qualified(const QString& schema, const QString& name)
{
    return quoted(schema) + u'.' + quoted(name);
}

QString columnDefinition(const QString& column, const QString& type)
{
    // Texts compare byte by byte, as SQLite's BINARY collation does: the dates are ISO texts, and
    // a search must find exactly what the file's search finds.
    return quoted(column) + u' ' + type + (type == u"text"_s ? u" COLLATE \"C\""_s : QString());
}

QString tableStatement(const Table& table, const QString& schema)
{
    QStringList columns;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        columns.append(columnDefinition(table.columns.at(i), table.types.at(i)));
    columns.append(u"rowid bigint NOT NULL PRIMARY KEY"_s);
    return u"CREATE TABLE %1 (%2)"_s.arg(qualified(schema, table.name), columns.join(u", "_s));
}

QStringList indexStatements(const Table& table, const QString& schema)
{
    QStringList statements;
    if (Schema::isMaintenanceTable(table.name) && table.columns.contains(Schema::GroupNumber))
        statements.append(
            u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoted(table.name + u"_"_s + Schema::GroupNumber),
                                                qualified(schema, table.name), quoted(Schema::GroupNumber)));
    if (table.name == Schema::historyTable())
        statements.append(u"CREATE INDEX %1 ON %2 (%3, %4, %5)"_s.arg(
            quoted(Schema::historyIndex()), qualified(schema, table.name), quoted(Schema::HistoryKind),
            quoted(Schema::GroupNumber), quoted(Schema::HistoryClosedAt)));
    return statements;
}

// What gives a table its rowids and tells every computer of its commits, and keeps it from PUBLIC.
QStringList triggerStatements(const Table& table, const QString& schema)
{
    const QString name = qualified(schema, table.name);
    return {u"CREATE TRIGGER classroom_rowid BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION %2()"_s.arg(
                name, qualified(schema, RowidFunction)),
            u"CREATE TRIGGER classroom_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
            u"FOR EACH STATEMENT EXECUTE FUNCTION %2()"_s.arg(name, qualified(schema, BumpFunction)),
            u"REVOKE ALL ON %1 FROM PUBLIC"_s.arg(name)};
}

} // namespace

QString quoted(const QString& name)
{
    return Schema::quotedName(name);
}

QString typeForDeclared(const QString& declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(u"INT"_s))
        return u"bigint"_s;
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s))
        return u"text"_s;
    if (type.isEmpty() || type.contains(u"BLOB"_s))
        return u"bytea"_s;
    if (type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s))
        return u"double precision"_s;
    return u"numeric"_s;
}

std::vector<Table> classroomTables()
{
    QStringList names = Schema::allTables();
    names.append(Schema::historyTable());
    std::vector<Table> tables;
    for (const QString& name : names) {
        Table table{name, Schema::columnsOf(name), {}};
        for (const QString& declared : Schema::declaredTypes(name))
            table.types.append(typeForDeclared(declared));
        tables.push_back(std::move(table));
    }
    return tables;
}

QString counterTable()
{
    return u"變更序號"_s;
}

QString notifyChannel()
{
    return u"classroom_changed"_s;
}

qint64 writeLockKey()
{
    // Any fixed number: advisory locks are the database's own, so classrooms on one server never
    // wait for each other.
    return 0x636c617373726f6fLL; // "classroo"
}

QStringList createStatements(const std::vector<Table>& tables, const QString& schema)
{
    return tableStatements(tables, schema) + completingStatements(tables, schema);
}

QStringList tableStatements(const std::vector<Table>& tables, const QString& schema)
{
    QStringList statements;
    for (const Table& table : tables)
        statements.append(tableStatement(table, schema));
    return statements;
}

QStringList completingStatements(const std::vector<Table>& tables, const QString& schema)
{
    const QString lock = u"PERFORM pg_catalog.pg_advisory_xact_lock(%1);"_s.arg(writeLockKey());
    const QString counter = qualified(schema, counterTable());
    QStringList statements;
    for (const Table& table : tables)
        statements.append(indexStatements(table, schema));
    statements.append(u"CREATE TABLE %1 (%2 bigint NOT NULL)"_s.arg(counter, quoted(u"序號"_s)));
    statements.append(u"INSERT INTO %1 VALUES (0)"_s.arg(counter));

    // A row another tool inserts without a rowid gets the next one, taken as the program takes
    // it: under the write lock, above every rowid of the table.
    statements.append(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, "
                      u"pg_temp AS $body$\n"
                      u"BEGIN\n"
                      u"  IF NEW.rowid IS NULL THEN\n"
                      u"    %2\n"
                      u"    EXECUTE format('SELECT coalesce(max(rowid), 0) + 1 FROM %s', TG_RELID::regclass) "
                      u"INTO NEW.rowid;\n"
                      u"  END IF;\n"
                      u"  RETURN NEW;\n"
                      u"END\n"
                      u"$body$"_s.arg(qualified(schema, RowidFunction), lock));
    // Every statement that writes a table counts once, notifies every listening computer at its
    // commit, and counts in this session's own bumps (rolled back with its transaction). It runs
    // as the owner: the program's role may read the counter but change only the seven tables.
    statements.append(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET "
                      u"search_path = pg_catalog, pg_temp AS $body$\n"
                      u"BEGIN\n"
                      u"  %2\n"
                      u"  UPDATE %3 SET %4 = %4 + 1;\n"
                      u"  PERFORM set_config('%5', (coalesce(nullif(current_setting('%5', true), ''), "
                      u"'0')::bigint + 1)::text, false);\n"
                      u"  PERFORM pg_notify('%6', '');\n"
                      u"  RETURN NULL;\n"
                      u"END\n"
                      u"$body$"_s.arg(qualified(schema, BumpFunction), lock, counter, quoted(u"序號"_s),
                                      OwnBumps, notifyChannel()));
    statements.append(u"REVOKE ALL ON FUNCTION %1() FROM PUBLIC"_s.arg(qualified(schema, BumpFunction)));
    for (const Table& table : tables)
        statements.append(triggerStatements(table, schema));
    statements.append(u"REVOKE ALL ON %1 FROM PUBLIC"_s.arg(counter));
    return statements;
}

QStringList historyCreateStatements(const QString& schema)
{
    for (const Table& table : classroomTables()) {
        if (table.name != Schema::historyTable())
            continue;
        QStringList statements{tableStatement(table, schema)};
        statements.append(indexStatements(table, schema));
        statements.append(triggerStatements(table, schema));
        return statements;
    }
    return {};
}

QStringList grantStatements(const std::vector<Table>& tables, const QString& schema, const QString& role)
{
    QStringList statements{
        u"GRANT USAGE ON SCHEMA %1 TO %2"_s.arg(quoted(schema), quoted(role)),
        u"GRANT SELECT ON %1 TO %2"_s.arg(qualified(schema, counterTable()), quoted(role))};
    for (const Table& table : tables)
        statements.append(u"GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2"_s.arg(
            qualified(schema, table.name), quoted(role)));
    return statements;
}

QString commitTokenQuery()
{
    // A change of the schema fires no trigger a role without the superuser's rights can make: the
    // columns of the schema's tables are counted into the number, so that a column or a table
    // another program dropped or added is a change as a commit is (as SQLite's count of commits
    // counts one that changed the schema).
    return u"SELECT (%1 - coalesce(nullif(current_setting('%2', true), ''), '0')::bigint) * 1000003 + "
           u"(SELECT count(*) FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = "
           u"a.attrelid "
           u"WHERE c.relnamespace = pg_catalog.current_schema()::regnamespace AND c.relkind = 'r' "
           u"AND a.attnum > 0 AND NOT a.attisdropped) FROM %3"_s.arg(quoted(u"序號"_s), OwnBumps,
                                                                     quoted(counterTable()));
}

} // namespace ServerSchema
