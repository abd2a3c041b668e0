/*
 * Turns the arguments of one run into one command, its messages and an exit status. run() passes
 * them to runCommand, which finds the command in AdminHelp, parses the rest into a CommandLine
 * with the options of that command and hands it to one handler; finish() then has the last word on
 * the status. The handlers refuse a wrong command line before they open a classroom or write a
 * file. Results go to m_out, while progress and the words of a failure go to m_err, so standard
 * output can be redirected without them. An AppError caught in a handler becomes a message and
 * Failure.
 */
#include "admin/AdminTool.h"

#include "access_import/AccessConversion.h"
#include "admin/AdminHelp.h"
#include "admin/AssetCsvExport.h"
#include "admin/AssetCsvImport.h"
#include "admin/CaseHistoryReport.h"
#include "admin/ConsoleText.h"
#include "admin/DatabaseBackup.h"
#include "admin/DatabaseCheck.h"
#include "admin/ReportCommand.h"
#include "cases/CaseHistory.h"
#include "cases/ClassroomSize.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/InputFile.h"
#include "storage/OutputTarget.h"
#include "storage/ServerConnection.h"
#include "storage/ServerSetup.h"
#include "storage/ServerTransfer.h"
#include "storage/ValueConversion.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// For messages only: on Windows C:/data/lsm.mdb is shown as C:\data\lsm.mdb. The functions that
// open or write a file get the path as it was given.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Goes through allDeviceKinds, so a kind added there is accepted without a change here, though the
// messages and help texts that spell out the three names would need one. The match is exact:
// "Host" gives nullopt, which callers turn into a usage error.
std::optional<DeviceKind> kindNamed(const QString& name)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (name == Schema::kindOptionName(kind))
            return kind;
    }
    return std::nullopt;
}

// Why a file of what may not be written at file, in words; nothing when it may.
std::optional<QString> targetRefusal(const QString& file, const QString& what, bool force)
{
    // The path of the classroom's own database goes along so that the target can be judged against
    // it. Callers ask before they remove leftovers or write, and still pass force on to the
    // writing call, since the target can change between the two.
    const std::optional<OutputTarget::Refusal> refusal =
        OutputTarget::check(file, DataFolder::databasePath(), what, force);
    return refusal ? std::optional<QString>(refusal->words) : std::nullopt;
}

// A stored text as a message shows it: 「text」, or 空的 for none.
QString quotedOrEmpty(const QString& text)
{
    // Covers a null QString as well as an empty one; without the special word the message would
    // show a pair of brackets with nothing between them.
    return text.isEmpty() ? u"空的"_s : u"「%1」"_s.arg(text);
}

// What a classroom made on a server says of the program's role.
QString roleWords(const ServerSetup::Initialised& made)
{
    // The parentheses make arg() work on whichever text was chosen. In the first text %1 occurs
    // twice and one arg() call fills both. The doubled backslash prints as the single one psql
    // expects before password.
    return (made.roleMade
                ? u"建立了程式的角色「%1」（不能登入）：請讓老師的帳號加入它，例如\n"
                  u"  CREATE ROLE 帳號 LOGIN IN ROLE %1;  然後在 psql 用 \\password 帳號 設定密碼。\n"_s
                : u"程式的角色「%1」可以讀寫這七個資料表。\n"_s)
        .arg(made.role);
}

// The records of each table copied, one a line.
QString tableCounts(const std::vector<ServerTransfer::Table>& tables)
{
    QString lines;
    // Keeps the order in which the transfer lists the tables. The two arg() calls fill %1 and then
    // %2; no tables give an empty string, so the message before it stands alone.
    for (const ServerTransfer::Table& table : tables)
        lines += u"  %1：%2 筆\n"_s.arg(table.name).arg(table.records);
    return lines;
}

// The words serve as well as the signs: many shells end a command at a bare ; so "semicolon"
// spares the quoting. Anything else, an empty value included, gives nullopt and is refused by
// importAssets.
std::optional<QChar> separatorNamed(const QString& name)
{
    if (name == u","_s || name == u"comma"_s)
        return QChar(u',');
    if (name == u";"_s || name == u"semicolon"_s)
        return QChar(u';');
    return std::nullopt;
}

} // namespace

// The streams belong to the caller and have to outlive the tool. AdminProgram::main declares them
// first, so they are destroyed after it.
AdminTool::AdminTool(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

// Sorts arguments into positional ones, flags and options with a value, by the two lists of the
// command. It prints nothing and does not stop at a mistake: the first error is kept and the scan
// goes on, so that a --help further along is still found and, in runCommand, wins over the error.
AdminTool::CommandLine AdminTool::parse(const QStringList& arguments, const QStringList& flags,
                                        const QStringList& valueOptions)
{
    CommandLine line;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone dash counts as an ordinary argument. After -- everything does, which is how a
        // file whose name begins with a dash can be given: backup -- -old.db.
        if (onlyPositional || argument == u"-"_s || !argument.startsWith(u'-')) {
            line.positional.append(argument);
        } else if (argument == u"--"_s) {
            onlyPositional = true;
        } else if (argument == u"--help"_s || argument == u"-h"_s) {
            line.help = true;
        } else {
            // The first equals sign splits, so a value may hold more of them. In --encoding=big5
            // it stands at index 10: the name is the ten characters before it and the value begins
            // at 11. A flag with a value attached fails the test for flags and ends as an unknown
            // option.
            const qsizetype equals = argument.indexOf(u'=');
            const QString name = equals < 0 ? argument : argument.left(equals);
            if (flags.contains(name) && equals < 0) {
                line.flags.insert(name);
            } else if (valueOptions.contains(name)) {
                // The next argument is taken as it stands and skipped by the loop, even when it
                // begins with a dash: in "--since --until" the second word becomes the value of
                // the first, which readPeriod then refuses. An option given twice keeps its last
                // value. A form like --csv= stores an empty value, which is no error here, so the
                // handlers have to tell an empty value from a missing option.
                if (equals >= 0)
                    line.values.insert(name, argument.mid(equals + 1));
                else if (i + 1 < arguments.size())
                    line.values.insert(name, arguments.at(++i));
                else if (line.error.isEmpty())
                    line.error = u"選項「%1」後面要接一個值。"_s.arg(name);
            } else if (line.error.isEmpty()) {
                line.error = u"不認得的選項「%1」。"_s.arg(argument);
            }
        }
    }
    return line;
}

// Every way out of runCommand passes through finish(), so no handler has to check whether its
// output arrived.
int AdminTool::run(const QStringList& arguments)
{
    return finish(runCommand(arguments));
}

int AdminTool::finish(int status)
{
    // The stream buffers, so a write that fails shows in status() only once the text is flushed;
    // testing first could pass a listing that never left memory. An error met at an earlier flush
    // is still there, since QTextStream keeps its status until it is reset.
    m_out.flush();
    // A listing, a check or a help cut short by a full disk or a closed pipe is no success. Standard
    // error is not checked so: all it takes is progress or the words of a failure already counted.
    if (m_out.status() != QTextStream::Ok) {
        m_err
            << u"錯誤：無法寫入標準輸出（磁碟可能已滿，或是接收輸出的檔案或程式已經關閉），輸出不完整。\n"_s;
        // Only a success is lowered. A Usage or Failure already says that the run went wrong and
        // keeps its own number.
        if (status == Success)
            status = Failure;
    }
    m_err.flush();
    return status;
}

// Decides in a fixed order: no command, a request for help, an unknown command, --help after a
// command, a parse error, and only then the handler. Help that was asked for goes to standard
// output with Success; the same text shown because of a mistake goes to standard error with Usage.
int AdminTool::runCommand(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        m_err << AdminHelp::overview();
        m_err.flush();
        return Usage;
    }
    const QString command = arguments.first();
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        // "help backup" prints the text for backup. A name that is no command falls back to the
        // overview and still counts as success.
        const std::optional<QString> text =
            arguments.size() > 1 ? AdminHelp::forCommand(arguments.at(1)) : std::nullopt;
        m_out << text.value_or(AdminHelp::overview());
        m_out.flush();
        return Success;
    }
    // Fetched before parsing because it also decides whether the command exists; the text itself
    // is used only when --help follows.
    const std::optional<QString> help = AdminHelp::forCommand(command);
    if (!help) {
        m_err << u"錯誤：沒有「%1」這個命令。\n\n"_s.arg(command) << AdminHelp::overview();
        m_err.flush();
        return Usage;
    }

    const QStringList rest = arguments.mid(1);
    // Each command gets just the options its handler reads, so a misplaced one is refused here
    // instead of being ignored. The last branch serves export-assets, backup and restore-case,
    // which take --force alone.
    CommandLine line;
    if (command == u"import-assets"_s)
        line = parse(rest, {u"--dry-run"_s}, {u"--encoding"_s, u"--delimiter"_s});
    else if (command == u"check"_s)
        line = parse(rest, {}, {});
    else if (command == u"import-access"_s)
        line = parse(rest, {u"--force"_s, u"--lossy"_s}, {});
    else if (command == u"history"_s)
        line =
            parse(rest, {u"--force"_s}, {u"--kind"_s, u"--group"_s, u"--since"_s, u"--until"_s, u"--csv"_s});
    else if (command == u"report"_s)
        line = parse(rest, {u"--force"_s}, {u"--since"_s, u"--until"_s});
    else if (command == u"server"_s)
        line = parse(rest, {u"--force"_s}, {u"--role"_s, u"--user"_s});
    else
        line = parse(rest, {u"--force"_s}, {});
    // Tested before the error, so "history --wrong --help" prints the help and succeeds.
    if (line.help) {
        m_out << *help;
        m_out.flush();
        return Success;
    }
    if (!line.error.isEmpty())
        return usageError(command, line.error);

    // The final else is reached by check alone, because the eight other names AdminHelp knows are
    // tested above it. A command added to AdminHelp needs its own branch here, or it would run the
    // check.
    int status = Failure;
    if (command == u"import-access"_s)
        status = importAccess(line);
    else if (command == u"import-assets"_s)
        status = importAssets(line);
    else if (command == u"export-assets"_s)
        status = exportAssets(line);
    else if (command == u"backup"_s)
        status = backup(line);
    else if (command == u"history"_s)
        status = history(line);
    else if (command == u"restore-case"_s)
        status = restoreCase(line);
    else if (command == u"report"_s)
        status = report(line);
    else if (command == u"server"_s)
        status = server(line);
    else
        status = check(line);
    m_out.flush();
    m_err.flush();
    return status;
}

// Refuses in three steps before anything is converted: a wrong argument count, a classroom that
// lives on a server, and an existing database without --force.
int AdminTool::importAccess(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"import-access"_s, u"要指定一個 Access 檔。"_s);
    const QString file = line.positional.first();
    const QString target = DataFolder::databasePath();
    // The program would go on using the server: a file converted now would be used by nobody.
    if (QFileInfo::exists(ServerConnection::filePath()))
        return failure(
            u"資料夾裡有連線設定檔「%1」，程式用的是它指定的伺服器上的教室，不是資料夾裡的 lsm.mdb；"
            u"import-access 只會轉入 lsm.mdb，沒有轉入。要把 Access 檔的記錄放到伺服器上：先把 server.conf "
            u"移到別處，轉入之後放回來，再用「classroom-assets-admin server push」把 lsm.mdb 搬到空的伺服器資料庫。"_s
                .arg(shown(ServerConnection::filePath())));
    // canonicalFilePath() resolves links and relative parts, so two spellings of one file compare
    // equal. It is empty for a file that does not exist, hence the test of file first: otherwise a
    // missing source and a missing target would pass for the same file.
    const bool sameFile = QFileInfo::exists(file) &&
                          QFileInfo(file).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    // When the source is the target itself, the file in the way is the Access file to be converted
    // and not a finished database, so --force is not asked for.
    if (QFileInfo::exists(target) && !sameFile && !line.flags.contains(u"--force"_s))
        return failure(
            u"「%1」已經有資料庫，不會覆蓋它。要取代它，請加上 --force（原來的資料庫會先保留成備份檔）。"_s
                .arg(shown(target)));
    try {
        // The conversion makes a missing data folder itself, once the file is read and found a
        // classroom, so that a refused file leaves not even an empty folder behind.
        const AccessConversion::TextLosses textLosses = line.flags.contains(u"--lossy"_s)
                                                            ? AccessConversion::TextLosses::Replace
                                                            : AccessConversion::TextLosses::Refuse;
        const AccessConversion::Result result = AccessConversion::convertInto(
            file, target, true, [this](const QString& step) { progress(step); }, textLosses);
        m_out << AccessConversion::reportText(result) << u'\n';
        return Success;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

// Works in two halves: the CSV file is read into a plan without a database, and only a plan free
// of problems is appended. One bad row therefore stops the whole import before the classroom is
// opened.
int AdminTool::importAssets(const CommandLine& line)
{
    const QString command = u"import-assets"_s;
    if (line.positional.size() != 2)
        return usageError(command, u"要指定設備種類（host、monitor、printer）和一個 CSV 檔。"_s);
    const std::optional<DeviceKind> kind = kindNamed(line.positional.at(0));
    if (!kind)
        return usageError(
            command, u"設備種類「%1」不對：要是 host、monitor 或 printer。"_s.arg(line.positional.at(0)));
    // Encoding and separator stay unset unless an option names them, which leaves the choice to
    // AssetCsvImport::read. A value that was given but not recognised is refused and not treated
    // as missing.
    AssetCsvImport::Options options;
    options.kind = *kind;
    if (line.values.contains(u"--encoding"_s)) {
        options.encoding = TextDecoding::encodingNamed(line.values.value(u"--encoding"_s));
        if (!options.encoding)
            return usageError(command, u"--encoding 要是 utf-8 或 big5。"_s);
    }
    if (line.values.contains(u"--delimiter"_s)) {
        options.separator = separatorNamed(line.values.value(u"--delimiter"_s));
        if (!options.separator)
            return usageError(command, u"--delimiter 要是 , 或 ;。"_s);
    }

    const QString file = line.positional.at(1);
    if (const std::optional<QString> why = InputFile::refusal(file))
        return failure(*why);
    QFile csv(file);
    if (!csv.open(QIODevice::ReadOnly))
        return failure(u"無法讀取「%1」：%2"_s.arg(shown(file), csv.errorString()));
    progress(u"正在檢查「%1」…"_s.arg(shown(file)));
    const AssetCsvImport::Plan plan = AssetCsvImport::read(csv.readAll(), options);
    csv.close();
    const QString table = Schema::assetTable(*kind);
    // A problem in the file is a Failure and not a Usage: the command line was right, so the user
    // gets the list of rows instead of the help text.
    if (!plan.problems.empty()) {
        m_err
            << u"錯誤：「%1」有 %2 列不對，沒有寫入任何資產：\n"_s.arg(shown(file)).arg(plan.problems.size());
        for (const AssetCsvImport::Problem& problem : plan.problems)
            m_err << u"  第 %1 行：%2\n"_s.arg(problem.line).arg(problem.message);
        return Failure;
    }
    // Stands after the problems and before the database is opened. A dry run thus reports the same
    // bad rows with the same status as a real one, but says nothing about whether the classroom
    // can be written.
    if (line.flags.contains(u"--dry-run"_s)) {
        m_out << u"檢查通過：%1 筆資產可以加入「%2」（%3，以「%4」分隔）。--dry-run：沒有寫入。\n"_s
                     .arg(plan.assets.size())
                     .arg(table, TextDecoding::nameOf(plan.encoding), QString(plan.separator));
        return Success;
    }
    try {
        // A refusal must leave the file as it was: nothing is added to it at the open.
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadWriteAsFound);
        const qsizetype added = AssetCsvImport::append(*db, *kind, plan);
        m_out << u"已把 %1 筆資產加入「%2」。\n"_s.arg(added).arg(table);
        return Success;
    } catch (const AppError& e) {
        // The added sentence is a promise that depends on append() keeping either all the assets
        // or, when it throws, none.
        return failure(e.description() + u"\n沒有寫入任何資產。"_s);
    }
}

int AdminTool::exportAssets(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"export-assets"_s, u"要指定一個 CSV 檔。"_s);
    const QString file = line.positional.first();
    const bool force = line.flags.contains(u"--force"_s);
    // Asked before the leftovers are removed, so a refused target causes no deletion beside it.
    if (const std::optional<QString> refusal = targetRefusal(file, u"資產清單"_s, force))
        return failure(*refusal);
    // What an export killed half way left beside the same target.
    FilePlacement::removeLeftoverPartials(file);
    try {
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        progress(u"正在寫入「%1」…"_s.arg(shown(file)));
        // A file another program put there meanwhile is replaced only with --force, too.
        const qsizetype assets = AssetCsvExport::write(*db, file, force);
        m_out << u"已把 %1 筆資產寫到「%2」。\n"_s.arg(assets).arg(shown(file));
        return Success;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

// Takes one of two ways, by whether the data folder names a server. fromDataFolder() stands inside
// the try because it can throw an AppError itself, and that must end the backup and not let it
// fall back to the local file.
int AdminTool::backup(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"backup"_s, u"要指定備份檔的名稱。"_s);
    const QString file = line.positional.first();
    const bool force = line.flags.contains(u"--force"_s);
    try {
        // On a server the backup is what server pull writes: a file of one moment of the
        // classroom, which the program opens.
        if (const std::optional<ServerConnection> server = ServerConnection::fromDataFolder()) {
            // Only the server way asks here. The other hands the target and force to
            // DatabaseBackup::copy, which reports an existing file by throwing TargetExists.
            if (const std::optional<QString> refusal = targetRefusal(file, u"備份"_s, force))
                return failure(*refusal);
            progress(u"正在把%1的教室備份到「%2」…"_s.arg(server->description(), shown(file)));
            const ServerTransfer::Pulled pulled =
                ServerTransfer::pull(*server, file, force, [this](const QString& step) { progress(step); });
            m_out
                << u"已把%1的教室備份到「%2」（和 server pull 寫的一樣，是本程式可以開啟的 SQLite 檔）：\n"_s
                       .arg(server->description(), shown(file))
                << tableCounts(pulled.tables);
            return Success;
        }
        progress(u"正在備份到「%1」…"_s.arg(shown(file)));
        DatabaseBackup::copy(DataFolder::databasePath(), file, force);
        m_out << u"已把資料庫備份到「%1」。\n"_s.arg(shown(file));
        return Success;
    } catch (const DatabaseBackup::TargetExists& e) {
        // Handlers are tried in order, so this narrower one stays ahead of the one for AppError;
        // it alone adds the hint about --force.
        return failure(e.description() + u"要覆蓋請加上 --force。"_s);
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

int AdminTool::check(const CommandLine& line)
{
    if (line.positional.size() > 1)
        return usageError(u"check"_s, u"最多指定一個資料庫檔案。"_s);
    const QString path = line.positional.isEmpty() ? DataFolder::databasePath() : line.positional.first();
    // Without a file named, the classroom the program uses: on a server when the connection file
    // names one.
    std::optional<ServerConnection> server;
    // A file named on the command line is checked without looking at the connection file at all.
    // Without one, a connection file that cannot be used is a failure, so that the local file is
    // not checked in place of the classroom the program uses.
    if (line.positional.isEmpty()) {
        try {
            server = ServerConnection::fromDataFolder();
        } catch (const AppError& e) {
            return failure(e.description());
        }
    }
    progress(u"正在檢查…"_s);
    const DatabaseCheck::Report report = server ? DatabaseCheck::check(*server) : DatabaseCheck::check(path);
    m_out << report.text(path) << u'\n';
    // The report goes to standard output even when it lists problems; only the status tells a
    // script that the database is not sound.
    return report.sound() ? Success : Failure;
}

// Reads the filter, then the target, then the database. The kind comes before the group because
// the highest group number depends on it.
int AdminTool::history(const CommandLine& line)
{
    const QString command = u"history"_s;
    if (!line.positional.isEmpty())
        return usageError(command, u"history 不接其他引數（「%1」）。"_s.arg(line.positional.first()));
    CaseHistory::Filter filter;
    if (line.values.contains(u"--kind"_s)) {
        filter.kind = kindNamed(line.values.value(u"--kind"_s));
        if (!filter.kind)
            return usageError(command, u"--kind 要是 host、monitor 或 printer，這裡是「%1」。"_s.arg(
                                           line.values.value(u"--kind"_s)));
    }
    if (line.values.contains(u"--group"_s)) {
        const QString text = line.values.value(u"--group"_s);
        bool ok = false;
        const int group = text.toInt(&ok);
        // Without a kind, any group number some device has.
        const int highest = filter.kind ? ClassroomSize::deviceCount(*filter.kind)
                                        : std::max(ClassroomSize::seatCount, ClassroomSize::printerCount);
        // toInt() clears ok for an empty, non-numeric or too large text. With --kind printer the
        // limit is printerCount; without a kind it is the larger of the two counts, so a number
        // that only some devices have still passes.
        if (!ok || group < 1 || group > highest)
            return usageError(command,
                              u"--group 要是 1 到 %1 的整數（印表機是 1 到 %2），這裡是「%3」。"_s.arg(
                                  QString::number(ClassroomSize::seatCount),
                                  QString::number(ClassroomSize::printerCount), text));
        filter.group = group;
    }
    if (const std::optional<QString> wrong = readPeriod(line, filter.since, filter.until))
        return usageError(command, *wrong);

    // Empty when --csv is absent, and an empty name given with --csv is refused just below. From
    // there on an empty file means one thing: list on the screen.
    const QString file = line.values.value(u"--csv"_s);
    if (line.values.contains(u"--csv"_s)) {
        if (file.isEmpty())
            return usageError(command, u"--csv 後面要接一個檔名。"_s);
        if (const std::optional<QString> refusal =
                targetRefusal(file, u"維修歷史"_s, line.flags.contains(u"--force"_s)))
            return failure(*refusal);
    } else if (line.flags.contains(u"--force"_s)) {
        // Refused and not ignored, since without a file there is nothing that --force could
        // replace.
        return usageError(command, u"--force 只能和 --csv 一起用。"_s);
    }
    try {
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        const std::vector<CaseHistory::Row> rows = CaseHistory::list(*db, filter);
        if (file.isEmpty()) {
            if (rows.empty())
                m_out << u"沒有符合的維修歷史。\n"_s;
            else
                m_out << CaseHistoryReport::table(rows) << u"共 %1 筆。\n"_s.arg(rows.size());
            return Success;
        }
        // What a run killed half way left beside the same target.
        FilePlacement::removeLeftoverPartials(file);
        progress(u"正在寫入「%1」…"_s.arg(shown(file)));
        QString why;
        // writeWhole() reports trouble by its return value and the words in why, not by an
        // exception, so the result has to be tested here; the catch below would not see it.
        if (!FilePlacement::writeWhole(file, CaseHistoryReport::csv(rows), line.flags.contains(u"--force"_s),
                                       &why))
            return failure(u"無法寫入「%1」：%2"_s.arg(shown(file), why));
        m_out << u"已把 %1 筆維修歷史寫到「%2」。\n"_s.arg(rows.size()).arg(shown(file));
        return Success;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

// The result has the sense of an error: nullopt means that both dates are in order, a text says
// what is wrong. since and until are set only for options that were given, which lets report() put
// its defaults in place of the missing ones.
std::optional<QString> AdminTool::readPeriod(const CommandLine& line, std::optional<QDate>& since,
                                             std::optional<QDate>& until)
{
    // Digits only: Qt's yyyy would take a sign, and a year before 1 has no day the program shows.
    static const QRegularExpression form(u"^([0-9]+)-([0-9]{2})-([0-9]{2})$"_s);
    for (const QString& option : {u"--since"_s, u"--until"_s}) {
        if (!line.values.contains(option))
            continue;
        const QString text = line.values.value(option);
        const QRegularExpressionMatch m = form.match(text);
        bool numeric = false;
        // A run of digits too long for 64 bits leaves numeric false and is answered like a year
        // out of range. This test has to come before the QDate is made, because only a year within
        // the limits may be narrowed to int.
        const qlonglong year = m.hasMatch() ? m.captured(1).toLongLong(&numeric) : 0;
        if (m.hasMatch() &&
            (!numeric || year < ValueConversion::firstYear || year > ValueConversion::lastYear))
            return u"%1 要是 %2 到 %3 之間的日期，這裡是「%4」。"_s.arg(
                option, QDate(ValueConversion::firstYear, 1, 1).toString(u"yyyy-MM-dd"_s),
                QDate(ValueConversion::lastYear, 12, 31).toString(u"yyyy-MM-dd"_s), text);
        const QDate day =
            m.hasMatch() ? QDate(int(year), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
        // The pattern lets through days that do not exist, such as 30 February, which QDate finds
        // invalid. It also lets through a year of any length: 02026 reads as 2026 and makes a
        // valid day, so the length of the captured year is tested as well.
        if (!day.isValid() || m.capturedLength(1) != 4)
            return u"%1 要是 YYYY-MM-DD 這樣的日期（例如 2026-03-01），這裡是「%2」。"_s.arg(option, text);
        (option == u"--since"_s ? since : until) = day;
    }
    // Equal dates pass and make a period of one day.
    if (since && until && *since > *until)
        return u"--since 的日期晚於 --until 的日期。"_s;
    return std::nullopt;
}

// Settles the period and the target, makes the whole PDF in memory and only then writes the file,
// so a report that fails while it is painted does not touch an existing one.
int AdminTool::report(const CommandLine& line)
{
    const QString command = u"report"_s;
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(command, u"要指定報告的 PDF 檔名。"_s);
    std::optional<QDate> since;
    std::optional<QDate> until;
    if (const std::optional<QString> wrong = readPeriod(line, since, until))
        return usageError(command, *wrong);
    // Taken once and used both for the default period and for the report itself, so a run across
    // midnight does not mix two days.
    const QDateTime madeAt = QDateTime::currentDateTime();
    // Without --since, the 30 days up to the last one; without --until, up to today.
    ReportContent::Period period = ReportContent::defaultPeriod(until.value_or(madeAt.date()));
    if (since)
        period.since = *since;
    // When both options were given, readPeriod has already refused this order. What is left is a
    // --since after today without --until, hence a message that names today.
    if (period.since > period.until)
        return usageError(command, u"--since 的日期晚於今天；要看以後的日期，請同時指定 --until。"_s);

    const QString file = line.positional.first();
    const bool force = line.flags.contains(u"--force"_s);
    if (const std::optional<QString> refusal = targetRefusal(file, u"報告"_s, force))
        return failure(*refusal);
    // Painting needs the QGuiApplication that AdminProgram::main makes only when the first
    // argument is "report". A caller that runs this tool on a plain QCoreApplication gets this
    // message, before any file is removed or the database opened.
    if (!ReportCommand::canPaint())
        return failure(u"這個程序無法繪製報告（沒有圖形介面的程式物件）。"_s);
    // What a run killed half way left beside the same target.
    FilePlacement::removeLeftoverPartials(file);
    try {
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        progress(u"正在寫入「%1」…"_s.arg(shown(file)));
        const ReportCommand::Written written = ReportCommand::make(*db, period, madeAt);
        QString why;
        if (!FilePlacement::writeWhole(file, written.pdf, force, &why))
            return failure(u"無法寫入「%1」：%2"_s.arg(shown(file), why));
        m_out << u"已把報告（%1 頁，%2 至 %3 結案的維修記錄）寫到「%4」。\n"_s.arg(written.pages)
                     .arg(period.since.toString(u"yyyy-MM-dd"_s), period.until.toString(u"yyyy-MM-dd"_s),
                          shown(file));
        return Success;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

// CaseHistory::restore tells a refusal by its result and other trouble by an AppError. The switch
// puts the first into words, the catch the second.
int AdminTool::restoreCase(const CommandLine& line)
{
    const QString command = u"restore-case"_s;
    if (line.positional.size() != 1)
        return usageError(command, u"要指定一個維修歷史的 ID（history 列出的第一欄）。"_s);
    bool ok = false;
    const qint64 id = line.positional.first().toLongLong(&ok);
    // A text with anything but a number in it, an empty one or one beyond 64 bits clears ok, so no
    // such ID reaches the database.
    if (!ok || id < 1)
        return usageError(command, u"ID 要是正整數，這裡是「%1」。"_s.arg(line.positional.first()));
    try {
        // A refusal must leave the file as it was: nothing is added to it at the open.
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadWriteAsFound);
        const CaseHistory::RestoreResult result =
            CaseHistory::restore(*db, id, line.flags.contains(u"--force"_s));
        // Stored by whatever tool wrote the row: kept to its one line of the message.
        const QString group = ConsoleText::oneLine(result.row.fields.value(0).toString());
        // There is no default branch, which lets a compiler warn when a refusal is added without
        // words for it. Each case returns; the Failure after the switch serves only a value that
        // matches none.
        switch (result.refusal) {
        case CaseHistory::RestoreRefusal::None:
            // Only a row of a kind the program writes is put back.
            m_out << u"已把維修歷史 %1（%2第 %3 組）放回「%4」，成為最後一筆記錄。\n"_s.arg(id).arg(
                result.row.shownKind(), group, Schema::maintenanceTable(*result.row.kind));
            return Success;
        // A history that has no table yet and an ID that is not in it look the same to the user,
        // and the advice to list the IDs fits both.
        case CaseHistory::RestoreRefusal::UnknownId:
        case CaseHistory::RestoreRefusal::NoTable:
            return failure(
                u"沒有 ID 為 %1 的維修歷史；請用 classroom-assets-admin history 查看 ID。"_s.arg(id));
        case CaseHistory::RestoreRefusal::Repaired:
            return failure(
                u"維修歷史 %1 是修復後結案的，不是刪除的，不能放回；只有刪除的記錄可以復原。"_s.arg(id));
        case CaseHistory::RestoreRefusal::UnknownEnding:
            return failure(
                u"維修歷史 %1 的結案是%2，不是修復或刪除（不是本程式寫的），不能放回；只有刪除的記錄可以復原。"_s
                    .arg(id)
                    .arg(quotedOrEmpty(result.row.shownEnding())));
        case CaseHistory::RestoreRefusal::UnknownKind:
            return failure(u"維修歷史 %1 的種類是%2，不是電腦主機、螢幕或印表機（不是本程式寫的），"
                           u"不知道要放回哪個資料表，沒有放回。"_s.arg(id)
                               .arg(quotedOrEmpty(result.row.shownKind())));
        // The braces are needed: the case declares variables with initial values, and a jump to a
        // later label may not pass over those in the same scope.
        case CaseHistory::RestoreRefusal::NoSuchDevice: {
            // Refused so only after its kind was found to be one the program writes.
            const int highest = result.row.kind ? ClassroomSize::deviceCount(*result.row.kind) : 0;
            // A null and an empty group number both end as the word for empty. The value is shown
            // as it was stored, since it may be no number at all.
            const QVariant stored = result.row.fields.value(0);
            return failure(
                u"維修歷史 %1 的組別編號是%2，不是%3的 1 到 %4 組之一；放回後本程式無法顯示這筆記錄，沒有放回。"_s
                    .arg(QString::number(id), quotedOrEmpty(stored.isNull() ? QString() : stored.toString()),
                         result.row.shownKind(), QString::number(highest)));
        }
        // The one refusal whose message offers --force; the others concern the row itself and name
        // no way round.
        case CaseHistory::RestoreRefusal::GroupOpen:
            return failure(u"%1第 %2 組已經有未結案的維修記錄，沒有放回維修歷史 %3。"
                           u"確定要讓同一組有兩筆記錄，請加上 --force。"_s.arg(result.row.shownKind(), group,
                                                                               QString::number(id)));
        }
        return Failure;
    } catch (const AppError& e) {
        return failure(e.description() + u"\n沒有復原任何記錄。"_s);
    }
}

// The parser knows one set of options for all four subcommands, so what each of them accepts is
// sorted out here before a connection is read: --role and --user for init and push, --force and a
// file name for pull.
int AdminTool::server(const CommandLine& line)
{
    const QString command = u"server"_s;
    // value(0) gives an empty string when nothing follows "server", which selects the message that
    // lists the subcommands.
    const QString what = line.positional.value(0);
    const QStringList known{u"init"_s, u"status"_s, u"push"_s, u"pull"_s};
    if (!known.contains(what))
        return usageError(command, what.isEmpty()
                                       ? u"要指定子命令：init、status、push 或 pull。"_s
                                       : u"沒有「%1」這個子命令（init、status、push、pull）。"_s.arg(what));
    if (what != u"pull"_s && line.positional.size() > 1)
        return usageError(command, u"server %1 不需要引數。"_s.arg(what));
    if (what == u"pull"_s && (line.positional.size() != 2 || line.positional.at(1).isEmpty()))
        return usageError(command, u"server pull 要指定一個新的資料庫檔名。"_s);
    const bool makes = what == u"init"_s || what == u"push"_s;
    if ((line.values.contains(u"--role"_s) || line.values.contains(u"--user"_s)) && !makes)
        return usageError(command, u"--role 和 --user 只能和 server init 或 server push 一起用。"_s);
    if (line.flags.contains(u"--force"_s) && what != u"pull"_s)
        return usageError(command, u"--force 只能和 server pull 一起用。"_s);
    try {
        std::optional<ServerConnection> connection = ServerConnection::fromDataFolder();
        // Having no connection file is a valid answer to status, so it prints which local file is
        // in use and succeeds. The other three cannot work without a server and fail below.
        if (what == u"status"_s && !connection) {
            m_out << u"沒有連線設定檔「%1」：程式使用資料夾裡的資料庫檔案「%2」。\n"_s.arg(
                shown(ServerConnection::filePath()), shown(DataFolder::databasePath()));
            return Success;
        }
        if (!connection)
            return failure(
                u"沒有連線設定檔「%1」：要先寫好它，指出伺服器和資料庫（見 docs/server.md）。"_s.arg(
                    shown(ServerConnection::filePath())));
        // The other user counts for this run alone: the connection in memory is replaced, and
        // server.conf is left as it is.
        if (makes && line.values.contains(u"--user"_s))
            connection = connection->with(u"user"_s, line.values.value(u"--user"_s));
        if (what == u"init"_s) {
            progress(u"正在%1建立教室…"_s.arg(connection->description()));
            // Without --role the value is an empty string, and the name then used comes back in
            // the result, which is why roleWords() prints made.role and not the option.
            const ServerSetup::Initialised made =
                ServerSetup::init(*connection, line.values.value(u"--role"_s));
            m_out << u"已在%1建立教室的七個資料表。\n"_s.arg(connection->description()) << roleWords(made);
            return Success;
        }
        if (what == u"push"_s) {
            const QString file = DataFolder::databasePath();
            progress(u"正在把「%1」搬到%2…"_s.arg(shown(file), connection->description()));
            const ServerTransfer::Pushed pushed =
                ServerTransfer::push(file, *connection, line.values.value(u"--role"_s),
                                     [this](const QString& step) { progress(step); });
            m_out << u"已把「%1」搬到%2，每個資料表都讀回來逐格核對過：\n"_s.arg(shown(file),
                                                                                 connection->description())
                  << tableCounts(pushed.tables) << roleWords(pushed.made);
            return Success;
        }
        if (what == u"pull"_s) {
            const QString file = line.positional.at(1);
            const bool force = line.flags.contains(u"--force"_s);
            // Asked before anything is fetched, so a target that may not be written costs no
            // transfer.
            if (const std::optional<QString> refusal = targetRefusal(file, u"教室的資料庫"_s, force))
                return failure(*refusal);
            progress(u"正在把%1的教室寫到「%2」…"_s.arg(connection->description(), shown(file)));
            const ServerTransfer::Pulled pulled = ServerTransfer::pull(
                *connection, file, force, [this](const QString& step) { progress(step); });
            m_out << u"已把%1的教室寫到「%2」，每個資料表都和伺服器逐格核對過：\n"_s.arg(
                         connection->description(), shown(file))
                  << tableCounts(pulled.tables);
            return Success;
        }
        if (what == u"status"_s) {
            const ServerSetup::Status status = ServerSetup::status(*connection);
            m_out << u"連線到：%1\n"_s.arg(status.server);
            m_out << u"使用者：%1\n"_s.arg(status.user);
            m_out << u"伺服器版本：PostgreSQL %1\n"_s.arg(status.version);
            m_out << u"加密連線（TLS）：%1\n"_s.arg(status.tls ? u"是"_s : u"否"_s);
            // A reachable database without the classroom's tables is a state to report and not an
            // error. Returning here leaves out the change count and the list of records, which
            // would have nothing to describe.
            if (status.tables.empty()) {
                m_out << u"這個資料庫裡還沒有教室的資料表（可以用 server init 或 server push）。\n"_s;
                return Success;
            }
            m_out << u"寫入的次數（變更序號，每個寫入資料表的敘述算一次）：%1\n"_s.arg(status.commits);
            for (const ServerSetup::Status::Table& table : status.tables)
                m_out << u"  %1：%2 筆\n"_s.arg(table.name).arg(table.rows);
            return Success;
        }
        // Not reached while each name in known has a branch above that returns.
        return Failure;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

// For a command line that cannot be understood: the reason first, then the help of the command.
// The help is streamed and not passed through arg(), so a percent sign in it is left alone.
// Returning the status lets callers refuse in one statement.
int AdminTool::usageError(const QString& command, const QString& message)
{
    m_err << u"錯誤：%1\n\n"_s.arg(message) << AdminHelp::forCommand(command).value_or(AdminHelp::overview());
    m_err.flush();
    return Usage;
}

// For a command that was understood but could not be done; the help text is left out because it
// would not explain the reason.
int AdminTool::failure(const QString& message)
{
    m_err << u"錯誤：%1\n"_s.arg(message);
    m_err.flush();
    return Failure;
}

// Goes to standard error to keep redirected results clean, and is flushed at once: the step it
// announces may take long, and a buffered line would appear only after it.
void AdminTool::progress(const QString& line)
{
    m_err << line << u'\n';
    m_err.flush();
}
