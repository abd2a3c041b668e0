// classroom-assets-admin: one command per run, reported in words and an exit status.
#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

class AdminTool
{
public:
    enum ExitStatus : int { Success = 0, Failure = 1, Usage = 2 };

    AdminTool(QTextStream& out, QTextStream& err);
    // The arguments without the program's name. A command whose standard output did not take all
    // it was given fails, whatever else it did.
    int run(const QStringList& arguments);

private:
    struct CommandLine
    {
        QStringList positional;
        QSet<QString> flags;
        QHash<QString, QString> values;
        bool help = false;
        QString error;
    };
    static CommandLine parse(const QStringList& arguments, const QStringList& flags,
                             const QStringList& valueOptions);

    int runCommand(const QStringList& arguments);
    // The status a command ends with, once its output is flushed.
    int finish(int status);

    int importAccess(const CommandLine& line);
    int importAssets(const CommandLine& line);
    int exportAssets(const CommandLine& line);
    int backup(const CommandLine& line);
    int check(const CommandLine& line);
    int history(const CommandLine& line);
    int restoreCase(const CommandLine& line);
    int report(const CommandLine& line);
    int server(const CommandLine& line);

    // Reads --since and --until (YYYY-MM-DD) into since and until; what is wrong with them (a
    // text that is no day, a day outside the years the program handles, days the wrong way
    // round), in words, or nothing.
    static std::optional<QString> readPeriod(const CommandLine& line, std::optional<QDate>& since,
                                             std::optional<QDate>& until);

    int usageError(const QString& command, const QString& message);
    int failure(const QString& message);
    void progress(const QString& line);

    QTextStream& m_out;
    QTextStream& m_err;
};
