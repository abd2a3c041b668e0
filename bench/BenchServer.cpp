/*
 * Gives the benchmarks their PostgreSQL databases and reads back what the program sends to them.
 * One server is started for the whole process; makeCopy makes a database on it, sets up a
 * classroom there and has copyRows fill it from a SQLite file. measure times an operation on such
 * a database. statementsOf runs an operation twice on a session that logs its statements, and
 * messagesOf and statementsIn turn the second run's log lines back into SQL and values. ready must
 * have returned true before a copy is made or statements are recorded: those paths use server()
 * without testing it for null.
 */
#include "BenchServer.h"

#include "PlainPostgres.h"
#include "PlainSqlite.h"
#include "PostgresServer.h"
#include "TableReporter.h"
#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"
#include "storage/ServerSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows are sent to the server in parts of about this many bytes.
constexpr qsizetype copyPart = 1 << 20;

// The run's one server, or null when it could not start. The first call alone tries: tried is kept
// apart from the pointer so that a failed start is neither repeated nor reported again. The static
// owns the server until the process ends.
PostgresServer* server()
{
    static std::unique_ptr<PostgresServer> running;
    static bool tried = false;
    if (tried)
        return running.get();
    tried = true;
    auto started = std::make_unique<PostgresServer>();
    // Commits synced as a school's server syncs them: a save's cost is its syncs, as on the file.
    started->setDurable(true);
    QString why;
    if (started->start(&why)) {
        running = std::move(started);
        std::fprintf(stderr, "classroom-bench: a PostgreSQL server of the run's own listens on %s:%u\n",
                     qPrintable(running->host()), unsigned(running->port()));
    } else {
        std::fprintf(stderr,
                     "classroom-bench: no PostgreSQL server could be started, so the server rows are "
                     "left out: %s\n",
                     qPrintable(why.isEmpty() ? u"it did not start"_s : why));
    }
    return running.get();
}

ServerConnection connectionTo(const PostgresServer::Account& account)
{
    // The last two values go in with one arg call, which replaces %3 and %4 together, so a percent
    // sign in the database's name is not taken for a place marker. The values stand unquoted, so
    // they must hold no blanks.
    const QString text = u"host=%1 port=%2 dbname=%3 user=%4"_s.arg(server()->host())
                             .arg(server()->port())
                             .arg(account.database, account.user);
    return ServerConnection::parse(text.toUtf8(), u"classroom-bench"_s);
}

// Ends the whole run with exit code 2. std::exit destroys statics, the server's owner among them,
// but does not unwind the stack: whatever a caller has to undo must be undone before it calls
// this.
[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "classroom-bench: %s\n", qPrintable(what));
    std::exit(2);
}

// A value of the file as COPY's text format writes it.
void appendCell(QByteArray& out, sqlite3_stmt* row, int column)
{
    // The type asked for is that of the stored value, not of the column, since SQLite lets the
    // rows of one column differ. NULL becomes \N; a text that reads \N has its backslash doubled
    // below, so the two stay apart.
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += QByteArray::number(sqlite3_column_int64(row, column));
        return;
    case SQLITE_FLOAT: {
        char text[32];
        // 17 significant digits bring back the same double. The longest such text, with sign,
        // point and an exponent like e-308, is 24 characters, so 32 bytes hold it and its end
        // mark.
        std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(row, column));
        out += text;
        return;
    }
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(row, column)),
                               sqlite3_column_bytes(row, column));
        // Two backslashes reach the stream: COPY takes one away as its escape and bytea's hex form
        // is left. The bytes 01 AB are sent as \\x01ab and read as \x01ab.
        out += "\\\\x" + bytes.toHex();
        return;
    }
    default:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    // Asked for after sqlite3_column_text, so that it counts the bytes of the UTF-8 form. An empty
    // text adds nothing, and COPY reads the empty cell as an empty text, not as NULL.
    const int length = sqlite3_column_bytes(row, column);
    // A text without any of the four special characters goes out in one append; the loop below is
    // for the rest. There a tab inside a value becomes backslash and t, as a bare one would end
    // the cell, and a bare line feed would end the row.
    if (std::none_of(text, text + length,
                     [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; })) {
        out.append(text, length);
        return;
    }
    for (int i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += text[i];
        }
    }
}

// Every row of the file's seven tables into the server's, with their rowids, in one transaction.
void copyRows(const QString& file, PlainPostgres& target)
{
    PlainSqlite source(file, true);
    target.exec("BEGIN");
    for (const ServerSchema::Table& table : ServerSchema::classroomTables()) {
        Statement exists(source, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        const QByteArray name = table.name.toUtf8();
        sqlite3_bind_text(exists.get(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
        // A file may lack some of the tables; the server's table of that name then gets no rows
        // from it.
        if (!exists.step())
            continue;
        QStringList columns;
        for (const QString& column : table.columns)
            columns.append(Schema::quotedName(column));
        // The same column list builds the SELECT and the COPY, so cell c of a row lands in column
        // c. The rowid comes last in both, which is why width is one more than the table's own
        // columns.
        const QByteArray select = u"SELECT %1, rowid FROM %2 ORDER BY rowid"_s
                                      .arg(columns.join(u", "_s), Schema::quotedName(table.name))
                                      .toUtf8();
        Statement rows(source, select.constData());
        target.copyBegin(
            u"COPY %1 (%2, rowid) FROM STDIN"_s.arg(Schema::quotedName(table.name), columns.join(u", "_s)));
        QByteArray part;
        const int width = int(table.columns.size()) + 1;
        while (rows.step()) {
            for (int c = 0; c < width; ++c) {
                if (c > 0)
                    part += '\t';
                appendCell(part, rows.get(), c);
            }
            part += '\n';
            // Tested only after a whole row, so a part ends at a row's end and may exceed copyPart
            // by up to one row. The rows left over, perhaps none, go out after the loop.
            if (part.size() >= copyPart) {
                target.copyPut(part);
                part.clear();
            }
        }
        target.copyPut(part);
        target.copyEnd();
    }
    // The transaction has to end here: PostgreSQL refuses VACUUM inside one.
    target.exec("COMMIT");
    // As autovacuum leaves the tables of a server that has run a while: the planner knows them,
    // and an index-only read need not visit the rows.
    for (const ServerSchema::Table& table : ServerSchema::classroomTables())
        target.exec(u"VACUUM (ANALYZE) %1"_s.arg(Schema::quotedName(table.name)).toUtf8().constData());
}

// Makes a new database, sets it up and fills it, in that order, since the COPY needs the tables to
// be there. A database that cannot be made or set up ends the run through die.
ServerConnection makeCopy(const QString& file)
{
    QString why;
    const std::optional<PostgresServer::Account> account = server()->createDatabase(&why);
    if (!account)
        die(u"cannot make a database on the server: "_s + why);
    const ServerConnection connection = connectionTo(*account);
    try {
        ServerSetup::init(connection, account->user);
    } catch (const AppError& e) {
        die(u"server init: "_s + e.description());
    }
    PlainPostgres target(BenchServer::conninfo(connection));
    copyRows(file, target);
    return connection;
}

// The superuser's connection over the server's socket, for what the program's role may not do.
PlainPostgres superuser()
{
    return PlainPostgres(u"host='%1' port=%2 user=%3 dbname=postgres"_s.arg(server()->socketDirectory())
                             .arg(server()->port())
                             .arg(PostgresServer::superuser())
                             .toUtf8());
}

// A literal of SQL's as the log shows one, from text[at] on: '...' (a quote doubled inside), or a
// word (NULL, a number); at is moved past it. False when there is none.
bool readLiteral(const QString& text, qsizetype& at, std::optional<QByteArray>& value)
{
    // The quoted form: 'it''s', gives it's and leaves at on the comma. Commas and brackets inside
    // the quotes belong to the value. '' gives an empty text, which is not NULL, and a quote that
    // is never closed gives false with at unmoved.
    if (at < text.size() && text.at(at) == u'\'') {
        QString literal;
        for (qsizetype i = at + 1; i < text.size(); ++i) {
            if (text.at(i) != u'\'') {
                literal += text.at(i);
            } else if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                literal += u'\'';
                ++i;
            } else {
                at = i + 1;
                value = literal.toUtf8();
                return true;
            }
        }
        return false;
    }
    // The bare form runs up to the next comma or closing bracket, and at is left on that character
    // for the caller to skip. Only the unquoted word NULL gives an empty optional; 'NULL' in
    // quotes went through the branch above as a text.
    qsizetype end = at;
    while (end < text.size() && text.at(end) != u',' && text.at(end) != u')')
        ++end;
    const QString word = text.mid(at, end - at).trimmed();
    if (word.isEmpty())
        return false;
    at = end;
    if (word == u"NULL"_s)
        value.reset();
    else
        value = word.toUtf8();
    return true;
}

// The values of "parameters: $1 = '...', $2 = NULL" (a line the log adds to an execute).
std::optional<std::vector<std::optional<QByteArray>>> parameterValues(const QString& detail)
{
    static const QRegularExpression marker(u"^\\$\\d+ = "_s);
    std::vector<std::optional<QByteArray>> values;
    QString rest = detail.mid(QStringLiteral("parameters: ").size());
    qsizetype at = 0;
    while (at < rest.size()) {
        // The marker is anchored, so it is matched against the rest of the line from at on. The
        // number after the dollar sign is not used: values are kept in the order listed. Anything
        // other than a comma and a blank after a value makes the next match fail, and the whole
        // line counts as unreadable.
        const QRegularExpressionMatch name = marker.match(rest.mid(at));
        if (!name.hasMatch())
            return std::nullopt;
        at += name.capturedLength();
        std::optional<QByteArray> value;
        if (!readLiteral(rest, at, value))
            return std::nullopt;
        values.push_back(value);
        if (rest.mid(at, 2) == u", "_s)
            at += 2;
    }
    return values;
}

// The values of "EXECUTE name (47, 'text', NULL)", the driver's own way of running a statement
// it prepared.
std::optional<std::vector<std::optional<QByteArray>>> executeValues(const QString& statement)
{
    std::vector<std::optional<QByteArray>> values;
    qsizetype at = statement.indexOf(u" ("_s);
    // A statement without a bracket has no parameters: an empty list, not a failure. For (47,
    // 'text', NULL) the loop below reads 47, steps over the comma and blank, reads text, then an
    // empty optional, and stops at the closing bracket.
    if (at < 0)
        return values;
    at += 2;
    while (at < statement.size() && statement.at(at) != u')') {
        std::optional<QByteArray> value;
        if (!readLiteral(statement, at, value))
            return std::nullopt;
        values.push_back(value);
        while (at < statement.size() && (statement.at(at) == u',' || statement.at(at) == u' '))
            ++at;
    }
    return values;
}

// One message of the log: its kind (LOG, DETAIL, ...) and its text, lines after its first included.
struct LogMessage
{
    QString kind;
    QString text;
};

// The messages of the session with the process id pid in the log from offset on.
std::vector<LogMessage> messagesOf(qint64 pid, qint64 offset)
{
    QFile log(server()->logFile());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        die(u"cannot read the server's log "_s + log.fileName());
    // "2027-01-05 03:23:57.123 UTC [19976] LOG:  statement: COMMIT", as log_line_prefix has it
    // by default; a line without it goes on the message before it.
    static const QRegularExpression start(u"^\\S+ \\S+ \\S+ \\[(\\d+)\\] ([A-Z]+):  (.*)$"_s);
    std::vector<LogMessage> messages;
    bool ours = false;
    QString text = QString::fromUtf8(log.readAll());
    // Without this the split would give an empty last line, which would be added to the last
    // message.
    if (text.endsWith(u'\n'))
        text.chop(1);
    for (const QString& line : text.split(u'\n')) {
        const QRegularExpressionMatch match = start.match(line);
        if (!match.hasMatch()) {
            // A line without the prefix belongs to whichever session wrote the line before it, so
            // it is kept only while ours is set. In the example above, group 1 is 19976, group 2
            // LOG and group 3 the text from "statement:" on.
            if (ours && !messages.empty())
                messages.back().text += u'\n' + line;
            continue;
        }
        ours = match.captured(1).toLongLong() == pid;
        if (ours)
            messages.push_back({match.captured(2), match.captured(3)});
    }
    return messages;
}

// Turns the messages of one session into the statements it ran, in order. A LOG message starts a
// statement and the DETAIL right after it, if there is one, belongs to it; the pairing works
// because messagesOf has already dropped other sessions' lines. LOG messages of other kinds are
// passed over.
std::vector<SentStatement> statementsIn(const std::vector<LogMessage>& messages)
{
    // The dot has to match line feeds in both patterns, as a statement's SQL may run over several
    // lines.
    static const QRegularExpression executed(u"^execute [^:]+: (.*)$"_s,
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression prepared(u"^prepare: PREPARE \\S+ AS (.*)$"_s,
                                             QRegularExpression::DotMatchesEverythingOption);
    // Does not return, as die ends the run; the values and matches tested before its calls can
    // therefore be used right after them.
    const auto unreadable = [](const QString& text) { die(u"cannot read the server's log at: "_s + text); };
    std::vector<SentStatement> statements;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].kind != u"LOG"_s)
            continue;
        const QString& text = messages[i].text;
        const QString detail =
            i + 1 < messages.size() && messages[i + 1].kind == u"DETAIL"_s ? messages[i + 1].text : QString();
        SentStatement sent;
        if (const QRegularExpressionMatch match = executed.match(text); match.hasMatch()) {
            // A statement prepared through libpq, with its values in the line after it.
            sent.sql = match.captured(1);
            sent.prepared = true;
            if (detail.startsWith(u"parameters: "_s)) {
                const auto values = parameterValues(detail);
                if (!values)
                    unreadable(detail);
                sent.values = *values;
            }
        } else if (text.startsWith(u"statement: "_s)) {
            const QString statement = text.mid(QStringLiteral("statement: ").size());
            if (statement.startsWith(u"PREPARE "_s) || statement.startsWith(u"DEALLOCATE "_s))
                continue;
            if (statement.startsWith(u"EXECUTE "_s)) {
                // The driver's EXECUTE of what it prepared, the statement in the line after it.
                const QRegularExpressionMatch driver = prepared.match(detail);
                // For EXECUTE p (47) with the detail "prepare: PREPARE p AS SELECT $1", the result
                // is the SQL SELECT $1 with the value 47, the same form as a statement prepared
                // through libpq gets.
                const auto values = executeValues(statement);
                if (!driver.hasMatch() || !values)
                    unreadable(statement);
                sent.sql = driver.captured(1);
                sent.values = *values;
                sent.prepared = true;
            } else {
                sent.sql = statement;
            }
        } else {
            continue;
        }
        statements.push_back(std::move(sent));
    }
    return statements;
}

} // namespace

bool BenchServer::ready(benchmark::State& state)
{
    if (server())
        return true;
    state.SkipWithError((std::string(TableReporter::skippedPrefix) + "no PostgreSQL server").c_str());
    return false;
}

// Keyed by the path alone: later calls with the same path share one database and do not see a
// change of the file, and whatever one of them writes stays there for the others.
ServerConnection BenchServer::copyOf(const QString& file)
{
    static QHash<QString, QString> made;
    if (const auto it = made.constFind(file); it != made.constEnd())
        return ServerConnection::parse(it->toUtf8(), u"classroom-bench"_s);
    const ServerConnection connection = makeCopy(file);
    made.insert(file, connection.connectionString());
    return connection;
}

// Bypasses the table of copies kept by copyOf, so each call pays for a full copy; it belongs
// outside the timed part.
ServerConnection BenchServer::freshCopyOf(const QString& file)
{
    return makeCopy(file);
}

QByteArray BenchServer::conninfo(const ServerConnection& server)
{
    return server.connectionString().toUtf8();
}

void BenchServer::measure(benchmark::State& state, const ServerConnection& server, Database::OpenMode mode,
                          const std::function<Operation(Database&)>& makeOperation)
{
    try {
        // Opening the database and making the operation come before the loop over state, so their
        // time is not counted. db is declared first and so outlives the operation, which may hold
        // a reference to it.
        const auto db = Database::open(server, mode);
        const Operation operation = makeOperation(*db);
        for (auto _ : state) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            if (const QString failure = operation(); !failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                break;
            }
        }
    } catch (const AppError& e) {
        state.SkipWithError(e.description().toStdString().c_str());
    }
}

std::vector<SentStatement> BenchServer::statementsOf(const ServerConnection& connection,
                                                     Database::OpenMode mode,
                                                     const std::function<Operation(Database&)>& makeOperation)
{
    const QString database = connection.value(u"dbname"_s).value_or(QString());
    const QByteArray quoted = Schema::quotedName(database).toUtf8();
    // Only the session opened now logs its statements: the setting is read as a session begins.
    std::unique_ptr<Database> db;
    {
        // log_statement may be set only by a superuser, hence a second connection, which closes at
        // the end of this block. The setting is taken back as soon as the session is open: that
        // session keeps it, while later ones on this database start without it.
        PlainPostgres owner = superuser();
        owner.exec("ALTER DATABASE " + quoted + " SET log_statement = 'all'");
        try {
            db = Database::open(connection, mode);
        } catch (const AppError& e) {
            // Reset here too, before die, because die does not come back to the line after the
            // catch.
            owner.exec("ALTER DATABASE " + quoted + " RESET log_statement");
            die(u"cannot open the server's classroom: "_s + e.description());
        }
        owner.exec("ALTER DATABASE " + quoted + " RESET log_statement");
    }
    // Asked on the operation's own connection, so the number is the one the log shows in brackets
    // for this session.
    QSqlQuery pid(db->connection());
    if (!pid.exec(u"SELECT pg_backend_pid()"_s) || !pid.next())
        die(u"cannot ask the server for the session's process"_s);
    const qint64 session = pid.value(0).toLongLong();
    pid.finish();

    std::vector<SentStatement> statements;
    {
        const Operation operation = makeOperation(*db);
        if (const QString failure = operation(); !failure.isEmpty())
            die(failure);
        // Taken between the two runs: the lines of the process query and of the warm-up lie before
        // this offset, and reading starts at it.
        const qint64 offset = QFileInfo(server()->logFile()).size();
        if (const QString failure = operation(); !failure.isEmpty())
            die(failure);
        // Read while the operation still exists, so nothing its destruction may send is in the
        // list.
        statements = statementsIn(messagesOf(session, offset));
    }
    if (statements.empty())
        die(u"the server logged no statement of the operation"_s);
    return statements;
}
