/*
 * Reads a file of PostgreSQL connection settings and hands them on to Qt's driver or as a libpq
 * connection string. read() checks and loads the file, parse() splits it into lines, and
 * parseLine() turns each line into keyword and value pairs, refusing with an AppError whatever it
 * does not accept. The accepted pairs stay in file order in m_parameters, which the remaining
 * methods search or join. applyTo() sends some through setters and the others through
 * connectOptions(), so the two keyword lists decide both what is accepted and which way it goes.
 */
#include "storage/ServerConnection.h"

#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/InputFile.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// libpq's keywords the file may name. Host, port, dbname and user go through the driver's
// setters; the rest through its connect options.
const QStringList SetterKeywords{u"host"_s, u"port"_s, u"dbname"_s, u"user"_s};
// A keyword in neither list is refused by parseLine(), so a new setting has to be entered here
// before a file may use it. Being in this list also puts its value under the semicolon rule of
// valueRefusal().
const QStringList OptionKeywords{u"hostaddr"_s,
                                 u"sslmode"_s,
                                 u"sslrootcert"_s,
                                 u"sslcert"_s,
                                 u"sslkey"_s,
                                 u"sslcrl"_s,
                                 u"sslcrldir"_s,
                                 u"connect_timeout"_s,
                                 u"application_name"_s,
                                 u"service"_s,
                                 u"target_session_attrs"_s,
                                 u"passfile"_s,
                                 u"channel_binding"_s,
                                 u"gssencmode"_s,
                                 u"options"_s,
                                 u"keepalives"_s,
                                 u"keepalives_idle"_s,
                                 u"keepalives_interval"_s,
                                 u"keepalives_count"_s,
                                 u"tcp_user_timeout"_s,
                                 u"ssl_min_protocol_version"_s};
const QStringList SslModes{u"disable"_s, u"allow"_s,     u"prefer"_s,
                           u"require"_s, u"verify-ca"_s, u"verify-full"_s};

// A file of connection settings is a few lines: anything far larger is some other file.
constexpr qint64 LargestFile = 64 * 1024;

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw AppError(ErrorNumber::CannotOpen, u"連線設定檔「%1」%2"_s.arg(QDir::toNativeSeparators(path), why));
}

[[noreturn]] void refuseLine(const QString& path, int line, const QString& why)
{
    // The number goes in first: its digits cannot contain a place marker, while a percent sign in
    // the reason could be taken for one by a later arg().
    refuse(path, u"第 %1 行：%2"_s.arg(line).arg(why));
}

constexpr QChar FullWidthSpace(0x3000);

// Narrower than QChar::isSpace() on purpose of the grammar: that one also accepts the full-width
// space, which would then separate settings and never reach the check in parseLine() that refuses
// it.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::optional<int> wholeNumber(const QString& text)
{
    // At most nine digits, so the largest value, 999999999, fits an int and toInt() cannot
    // overflow. Signs, blanks and full-width digits fail; leading zeros pass, so 0080 is 80.
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toInt();
}

// libpq's quoting of a value: in single quotes, with \ and ' escaped by a backslash.
QString quoted(QString value)
{
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // itself be doubled. The value a'b\c becomes 'a\'b\\c'.
    value.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

// What a value must be, beyond being there; the refusal, or nothing.
std::optional<QString> valueRefusal(const QString& keyword, const QString& value)
{
    if (value.isEmpty())
        return u"「%1」沒有值。"_s.arg(keyword);
    // The driver turns every semicolon of its connect options into a space, quoted or not.
    if (OptionKeywords.contains(keyword) && value.contains(u';'))
        return u"「%1」的值不能有分號（;）。"_s.arg(keyword);
    // One number only, because applyTo() gives the driver an int: a list such as 5432,5433 fails
    // at the comma, and 0 fails the range.
    if (keyword == u"port"_s) {
        const std::optional<int> port = wholeNumber(value);
        if (!port || *port < 1 || *port > 65535)
            return u"「port」要是 1 到 65535 的整數，這裡是「%1」。"_s.arg(value);
    }
    if (keyword == u"sslmode"_s && !SslModes.contains(value))
        return u"「sslmode」要是 %1，這裡是「%2」。"_s.arg(SslModes.join(u"、"_s), value);
    if (keyword == u"connect_timeout"_s && !wholeNumber(value))
        return u"「connect_timeout」要是秒數（不是負數的整數），這裡是「%1」。"_s.arg(value);
    return std::nullopt;
}

// The parameters of one line, in libpq's conninfo grammar.
std::vector<ServerConnection::Parameter> parseLine(const QString& text, const QString& path, int line)
{
    std::vector<ServerConnection::Parameter> found;
    const qsizetype end = text.size();
    qsizetype at = 0;
    // Each round reads one setting, with at moving only forward. The line host=db port = 5432
    // takes two rounds and gives host with db and port with 5432; the third finds the end and
    // returns.
    for (;;) {
        while (at < end && isBlank(text.at(at)))
            ++at;
        if (at == end)
            return found;
        const qsizetype start = at;
        while (at < end && !isBlank(text.at(at)) && text.at(at) != u'=')
            ++at;
        const QString keyword = text.mid(start, at - start);
        while (at < end && isBlank(text.at(at)))
            ++at;
        if (keyword.isEmpty())
            refuseLine(path, line, u"「=」前面少了設定的名稱。"_s);
        if (at == end || text.at(at) != u'=')
            refuseLine(path, line, u"「%1」後面要接「=」和它的值，例如 %1=…。"_s.arg(keyword));
        ++at;
        // Blanks after the equals sign are skipped as well, so a forgotten value swallows the next
        // setting: user= host=x gives user the value host=x.
        while (at < end && isBlank(text.at(at)))
            ++at;

        QString value;
        // With nothing after the equals sign this is false and the value stays empty, which
        // valueRefusal() reports further down.
        const bool quotedValue = at < end && text.at(at) == u'\'';
        if (quotedValue) {
            ++at;
            bool closed = false;
            while (at < end) {
                const QChar c = text.at(at++);
                // The character after a backslash is taken as it is, so 'a\'b' gives a'b. A
                // backslash that ends the line adds nothing, and the quote is then reported as not
                // closed.
                if (c == u'\\') {
                    if (at < end)
                        value += text.at(at++);
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                refuseLine(
                    path, line,
                    u"引號沒有結束：「%1」的值少了收尾的單引號（值裡的單引號要寫成 \\'）。"_s.arg(keyword));
            if (at < end && !isBlank(text.at(at)))
                refuseLine(path, line, u"「%1」的值在引號結束後、下一個設定之前還有文字。"_s.arg(keyword));
        } else {
            while (at < end && !isBlank(text.at(at))) {
                const QChar c = text.at(at++);
                if (c == u'\\') {
                    if (at < end)
                        value += text.at(at++);
                } else {
                    value += c;
                }
            }
        }

        // libpq separates by ASCII blanks only: a full-width space, which a Chinese input method
        // types, would join two settings into one value.
        if (!quotedValue && (keyword.contains(FullWidthSpace) || value.contains(FullWidthSpace)))
            refuseLine(path, line,
                       u"有全形空白（　）：設定之間要用半形空白隔開；值裡要有空白時，請把值放在單引號裡。"_s);
        // The value is never shown: it may be the password itself.
        if (keyword == u"password"_s)
            refuseLine(path, line,
                       u"不能在這裡寫密碼（password）。本程式不存也不顯示密碼：請把密碼寫在 PostgreSQL "
                       "的密碼檔，Linux 是 ~/.pgpass，Windows 是 %APPDATA%\\postgresql\\pgpass.conf。"_s);
        // Comes after the password check, since password is in neither list and would otherwise
        // get only this general refusal, without the advice on where to put it.
        if (!SetterKeywords.contains(keyword) && !OptionKeywords.contains(keyword))
            refuseLine(path, line, u"不認得的設定「%1」。"_s.arg(keyword));
        if (const std::optional<QString> why = valueRefusal(keyword, value))
            refuseLine(path, line, *why);
        found.push_back({keyword, value});
    }
}

} // namespace

QString ServerConnection::fileName()
{
    return u"server.conf"_s;
}

QString ServerConnection::filePath()
{
    return DataFolder::filePath(fileName());
}

std::optional<ServerConnection> ServerConnection::fromDataFolder()
{
    return read(filePath());
}

std::optional<ServerConnection> ServerConnection::read(const QString& path)
{
    const InputFile::Fault fault = InputFile::faultOf(path);
    // A missing file is no error: the caller gets nothing and can tell that no server is
    // configured. Other faults throw.
    if (fault == InputFile::Fault::Missing)
        return std::nullopt;
    if (fault != InputFile::Fault::None)
        throw AppError(ErrorNumber::CannotOpen, InputFile::describe(fault, path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, u"無法讀取：%1"_s.arg(file.errorString()));
    // Asks for one byte more than allowed, so a file over the limit shows itself without being
    // read whole: 65536 bytes pass, 65537 are refused.
    const QByteArray bytes = file.read(LargestFile + 1);
    if (bytes.size() > LargestFile)
        refuse(path, u"太大（超過 64 KB），不是連線設定檔。"_s);
    return parse(bytes, path);
}

ServerConnection ServerConnection::parse(const QByteArray& bytes, const QString& path)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        refuse(path, u"不是 UTF-8 文字：請用 UTF-8 存檔。"_s);

    ServerConnection connection;
    // Runs parallel to m_parameters, entry j holding the line that set parameter j, so that a
    // repeated keyword can be reported with its first place.
    std::vector<int> lineOf;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = int(i + 1);
        QString content = lines.at(i);
        // Only the one carriage return of a Windows line end is dropped; one anywhere else is a
        // control character and refused below.
        if (content.endsWith(u'\r'))
            content.chop(1);
        if (std::any_of(content.begin(), content.end(),
                        [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; }))
            refuseLine(path, line, u"有控制字元（例如 NUL），不能當成連線設定。"_s);
        // The trimmed copy only decides whether the line is empty or a comment. parseLine() gets
        // the untrimmed text, because trimmed() also removes full-width spaces, which are to be
        // refused. A # after a setting starts no comment; it is read as the next keyword.
        const QString trimmed = content.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        for (Parameter& parameter : parseLine(content, path, line)) {
            // Compares with all settings accepted so far, those of the same line included, as each
            // is added before the next is checked.
            for (std::size_t j = 0; j < connection.m_parameters.size(); ++j) {
                if (connection.m_parameters[j].keyword == parameter.keyword)
                    refuseLine(
                        path, line,
                        u"「%1」出現了兩次（第 %2 行已經寫過）。"_s.arg(parameter.keyword).arg(lineOf[j]));
            }
            connection.m_parameters.push_back(std::move(parameter));
            lineOf.push_back(line);
        }
    }
    // Has to be asked before the default sslmode is added, after which the list is not empty.
    if (connection.m_parameters.empty())
        refuse(path, u"裡面沒有任何連線設定：請寫上伺服器和資料庫，例如 host=db.example.org "
                     "dbname=classroom。"_s);
    // Writing the mode out means libpq finds it given, so neither PGSSLMODE nor an sslmode in a
    // service's settings takes effect.
    if (!connection.value(u"sslmode"_s))
        connection.m_parameters.push_back({u"sslmode"_s, u"prefer"_s});
    return connection;
}

std::optional<QString> ServerConnection::value(const QString& keyword) const
{
    for (const Parameter& parameter : m_parameters) {
        if (parameter.keyword == keyword)
            return parameter.value;
    }
    return std::nullopt;
}

void ServerConnection::applyTo(QSqlDatabase& database) const
{
    // To be called before the connection is opened. A setting the file leaves out is not touched
    // here, so libpq can fill it from its own defaults. No password is set either: libpq looks it
    // up itself.
    if (const std::optional<QString> host = value(u"host"_s))
        database.setHostName(*host);
    if (const std::optional<QString> port = value(u"port"_s))
        database.setPort(port->toInt());
    if (const std::optional<QString> name = value(u"dbname"_s))
        database.setDatabaseName(*name);
    if (const std::optional<QString> user = value(u"user"_s))
        database.setUserName(*user);
    database.setConnectOptions(connectOptions());
}

QString ServerConnection::connectOptions() const
{
    // Leaves out what applyTo() passes through setters. A file with just host=db gives
    // sslmode='prefer'.
    QStringList options;
    for (const Parameter& parameter : m_parameters) {
        if (!SetterKeywords.contains(parameter.keyword))
            options.append(parameter.keyword + u'=' + quoted(parameter.value));
    }
    return options.join(u' ');
}

QString ServerConnection::connectionString() const
{
    // Unlike connectOptions(), includes host, port, dbname and user, so the text describes the
    // whole connection by itself.
    QStringList options;
    for (const Parameter& parameter : m_parameters)
        options.append(parameter.keyword + u'=' + quoted(parameter.value));
    return options.join(u' ');
}

ServerConnection ServerConnection::with(const QString& keyword, const QString& value) const
{
    // Works on a copy, so this object keeps its settings. The new value does not go through
    // valueRefusal(); the caller has to pass one that the keyword allows.
    ServerConnection changed = *this;
    for (Parameter& parameter : changed.m_parameters) {
        if (parameter.keyword == keyword) {
            parameter.value = value;
            return changed;
        }
    }
    changed.m_parameters.push_back({keyword, value});
    return changed;
}

QString ServerConnection::passwordFilePath()
{
    // libpq's own order: the variable wins over the default place, and an empty one counts as not
    // set.
    const QString set = qEnvironmentVariable("PGPASSFILE");
    if (!set.isEmpty())
        return QDir::toNativeSeparators(set);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA") + u"/postgresql/pgpass.conf"_s);
#else
    return QDir::homePath() + u"/.pgpass"_s;
#endif
}

QString ServerConnection::description() const
{
    const std::optional<QString> host = value(u"host"_s);
    const std::optional<QString> address = value(u"hostaddr"_s);
    const std::optional<QString> service = value(u"service"_s);
    const std::optional<QString> port = value(u"port"_s);
    // The first of host, hostaddr, service and port that is set decides the wording. With host=db,
    // port=5433 and dbname=class the result is 伺服器 db:5433 的資料庫「class」.
    QString where;
    if (host || address)
        where = u"伺服器 %1 "_s.arg(host.value_or(address.value_or(QString())) +
                                    (port ? u':' + *port : QString()));
    else if (service)
        where = u"服務「%1」"_s.arg(*service);
    else
        where = port ? u"本機伺服器（連接埠 %1）"_s.arg(*port) : u"本機伺服器"_s;
    // Without a dbname libpq takes the user's name (or the service's setting).
    const std::optional<QString> database = value(u"dbname"_s) ? value(u"dbname"_s) : value(u"user"_s);
    // Without a database name, trimmed() takes off the space that the server wording ends with.
    return database ? u"%1的資料庫「%2」"_s.arg(where, *database) : where.trimmed();
}
