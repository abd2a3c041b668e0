#include "AdminTool.h"

#include "AccessConversion.h"
#include "AdminHelp.h"
#include "AppError.h"
#include "AssetCsvExport.h"
#include "AssetCsvImport.h"
#include "DataFolder.h"
#include "Database.h"
#include "DatabaseBackup.h"
#include "DatabaseCheck.h"
#include "FilePlacement.h"
#include "ProtectedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

std::optional<DeviceKind> kindNamed(const QString& name)
{
    if (name == u"host"_s)
        return DeviceKind::Host;
    if (name == u"monitor"_s)
        return DeviceKind::Monitor;
    if (name == u"printer"_s)
        return DeviceKind::Printer;
    return std::nullopt;
}

std::optional<QChar> separatorNamed(const QString& name)
{
    if (name == u","_s || name == u"comma"_s)
        return QChar(u',');
    if (name == u";"_s || name == u"semicolon"_s)
        return QChar(u';');
    return std::nullopt;
}

} // namespace

AdminTool::AdminTool(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

AdminTool::CommandLine AdminTool::parse(const QStringList& arguments, const QStringList& flags,
                                        const QStringList& valueOptions)
{
    CommandLine line;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (onlyPositional || argument == u"-"_s || !argument.startsWith(u'-')) {
            line.positional.append(argument);
        } else if (argument == u"--"_s) {
            onlyPositional = true;
        } else if (argument == u"--help"_s || argument == u"-h"_s) {
            line.help = true;
        } else {
            const qsizetype equals = argument.indexOf(u'=');
            const QString name = equals < 0 ? argument : argument.left(equals);
            if (flags.contains(name) && equals < 0) {
                line.flags.insert(name);
            } else if (valueOptions.contains(name)) {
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

int AdminTool::run(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        m_err << AdminHelp::overview();
        m_err.flush();
        return Usage;
    }
    const QString command = arguments.first();
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        const std::optional<QString> text =
            arguments.size() > 1 ? AdminHelp::forCommand(arguments.at(1)) : std::nullopt;
        m_out << text.value_or(AdminHelp::overview());
        m_out.flush();
        return Success;
    }
    const std::optional<QString> help = AdminHelp::forCommand(command);
    if (!help) {
        m_err << u"錯誤：沒有「%1」這個命令。\n\n"_s.arg(command) << AdminHelp::overview();
        m_err.flush();
        return Usage;
    }

    const QStringList rest = arguments.mid(1);
    CommandLine line;
    if (command == u"import-assets"_s)
        line = parse(rest, {u"--dry-run"_s}, {u"--encoding"_s, u"--delimiter"_s});
    else if (command == u"check"_s)
        line = parse(rest, {}, {});
    else if (command == u"import-access"_s)
        line = parse(rest, {u"--force"_s, u"--lossy"_s}, {});
    else
        line = parse(rest, {u"--force"_s}, {});
    if (line.help) {
        m_out << *help;
        m_out.flush();
        return Success;
    }
    if (!line.error.isEmpty())
        return usageError(command, line.error);

    int status = Failure;
    if (command == u"import-access"_s)
        status = importAccess(line);
    else if (command == u"import-assets"_s)
        status = importAssets(line);
    else if (command == u"export-assets"_s)
        status = exportAssets(line);
    else if (command == u"backup"_s)
        status = backup(line);
    else
        status = check(line);
    m_out.flush();
    m_err.flush();
    return status;
}

int AdminTool::importAccess(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"import-access"_s, u"要指定一個 Access 檔。"_s);
    const QString file = line.positional.first();
    const QString target = DataFolder::databasePath();
    const bool sameFile = QFileInfo::exists(file) &&
                          QFileInfo(file).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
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

int AdminTool::importAssets(const CommandLine& line)
{
    const QString command = u"import-assets"_s;
    if (line.positional.size() != 2)
        return usageError(command, u"要指定設備種類（host、monitor、printer）和一個 CSV 檔。"_s);
    const std::optional<DeviceKind> kind = kindNamed(line.positional.at(0));
    if (!kind)
        return usageError(
            command, u"設備種類「%1」不對：要是 host、monitor 或 printer。"_s.arg(line.positional.at(0)));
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
    QFile csv(file);
    if (!csv.open(QIODevice::ReadOnly))
        return failure(u"無法讀取「%1」：%2"_s.arg(shown(file), csv.errorString()));
    progress(u"正在檢查「%1」…"_s.arg(shown(file)));
    const AssetCsvImport::Plan plan = AssetCsvImport::read(csv.readAll(), options);
    csv.close();
    const QString table = Schema::assetTable(*kind);
    if (!plan.problems.empty()) {
        m_err
            << u"錯誤：「%1」有 %2 列不對，沒有寫入任何資產：\n"_s.arg(shown(file)).arg(plan.problems.size());
        for (const AssetCsvImport::Problem& problem : plan.problems)
            m_err << u"  第 %1 行：%2\n"_s.arg(problem.line).arg(problem.message);
        return Failure;
    }
    if (line.flags.contains(u"--dry-run"_s)) {
        m_out << u"檢查通過：%1 筆資產可以加入「%2」（%3，以「%4」分隔）。--dry-run：沒有寫入。\n"_s
                     .arg(plan.assets.size())
                     .arg(table, TextDecoding::nameOf(plan.encoding), QString(plan.separator));
        return Success;
    }
    try {
        std::unique_ptr<Database> db = Database::open(DataFolder::databasePath());
        const qsizetype added = AssetCsvImport::append(*db, *kind, plan);
        m_out << u"已把 %1 筆資產加入「%2」。\n"_s.arg(added).arg(table);
        return Success;
    } catch (const AppError& e) {
        return failure(e.description() + u"\n沒有寫入任何資產。"_s);
    }
}

int AdminTool::exportAssets(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"export-assets"_s, u"要指定一個 CSV 檔。"_s);
    const QString file = line.positional.first();
    // Not even with --force: the records themselves would be lost.
    if (const std::optional<QString> kind = ProtectedFiles::whatIs(file, DataFolder::databasePath()))
        return failure(
            u"「%1」是本程式的%2，資產清單不會寫到它上面；請換一個檔名。"_s.arg(shown(file), *kind));
    if (QFileInfo::exists(file) && !line.flags.contains(u"--force"_s))
        return failure(u"「%1」已經存在，不會覆蓋它；要覆蓋請加上 --force。"_s.arg(shown(file)));
    // What an export killed half way left beside the same target.
    FilePlacement::removeLeftoverPartials(file);
    try {
        std::unique_ptr<Database> db =
            Database::open(DataFolder::databasePath(), Database::OpenMode::ReadOnly);
        progress(u"正在寫入「%1」…"_s.arg(shown(file)));
        const qsizetype assets = AssetCsvExport::write(*db, file);
        m_out << u"已把 %1 筆資產寫到「%2」。\n"_s.arg(assets).arg(shown(file));
        return Success;
    } catch (const AppError& e) {
        return failure(e.description());
    }
}

int AdminTool::backup(const CommandLine& line)
{
    if (line.positional.size() != 1 || line.positional.first().isEmpty())
        return usageError(u"backup"_s, u"要指定備份檔的名稱。"_s);
    const QString file = line.positional.first();
    try {
        progress(u"正在備份到「%1」…"_s.arg(shown(file)));
        DatabaseBackup::copy(DataFolder::databasePath(), file, line.flags.contains(u"--force"_s));
        m_out << u"已把資料庫備份到「%1」。\n"_s.arg(shown(file));
        return Success;
    } catch (const AppError& e) {
        if (QFileInfo::exists(file) && !line.flags.contains(u"--force"_s))
            return failure(e.description() + u"要覆蓋請加上 --force。"_s);
        return failure(e.description());
    }
}

int AdminTool::check(const CommandLine& line)
{
    if (line.positional.size() > 1)
        return usageError(u"check"_s, u"最多指定一個資料庫檔案。"_s);
    const QString path = line.positional.isEmpty() ? DataFolder::databasePath() : line.positional.first();
    progress(u"正在檢查…"_s);
    const DatabaseCheck::Report report = DatabaseCheck::check(path);
    m_out << report.text(path) << u'\n';
    return report.sound() ? Success : Failure;
}

int AdminTool::usageError(const QString& command, const QString& message)
{
    m_err << u"錯誤：%1\n\n"_s.arg(message) << AdminHelp::forCommand(command).value_or(AdminHelp::overview());
    m_err.flush();
    return Usage;
}

int AdminTool::failure(const QString& message)
{
    m_err << u"錯誤：%1\n"_s.arg(message);
    m_err.flush();
    return Failure;
}

void AdminTool::progress(const QString& line)
{
    m_err << line << u'\n';
    m_err.flush();
}
