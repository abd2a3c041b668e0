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
    // The arguments without the program's name.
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

    int importAccess(const CommandLine& line);
    int importAssets(const CommandLine& line);
    int exportAssets(const CommandLine& line);
    int backup(const CommandLine& line);
    int check(const CommandLine& line);
    int history(const CommandLine& line);
    int restoreCase(const CommandLine& line);
    int report(const CommandLine& line);

    // What is wrong with --since or --until: the words, and the exit status (Usage for a text
    // that is no day or days the wrong way round, Failure for a day outside the years the
    // program handles).
    struct WrongPeriod
    {
        QString message;
        int status = Usage;
    };
    // Reads --since and --until (YYYY-MM-DD) into since and until.
    static std::optional<WrongPeriod> readPeriod(const CommandLine& line, std::optional<QDate>& since,
                                                 std::optional<QDate>& until);
    int periodError(const QString& command, const WrongPeriod& wrong);

    int usageError(const QString& command, const QString& message);
    int failure(const QString& message);
    void progress(const QString& line);

    QTextStream& m_out;
    QTextStream& m_err;
};
