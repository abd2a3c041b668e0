/*
 * Runs CASE_MOVER as a child process and follows what it prints. Its output is parsed only when
 * moves(), failure() or stop() calls readSaid(), so both getters tell the state as of that read.
 * stop() asks through standard input first and kills the process only when it does not end in
 * time.
 */
#include "CaseMoverProgram.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

CaseMoverProgram::CaseMoverProgram(int kind, int group)
{
    m_process.setProgram(QStringLiteral(CASE_MOVER));
    m_process.setArguments({QString::number(kind), QString::number(group)});
}

CaseMoverProgram::~CaseMoverProgram()
{
    stop();
}

bool CaseMoverProgram::start()
{
    m_process.start();
    return m_process.waitForStarted();
}

void CaseMoverProgram::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("stop\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000))
        m_process.kill();
    m_process.waitForFinished(5000);
    readSaid();
}

void CaseMoverProgram::readSaid()
{
    m_said += QString::fromUtf8(m_process.readAllStandardOutput());
    // Only whole lines are parsed; "moves 3", a line end and "mov" set 3 and keep "mov" for the
    // next read.
    const qsizetype end = m_said.lastIndexOf(u'\n');
    if (end < 0)
        return;
    const QString whole = m_said.left(end);
    m_said = m_said.mid(end + 1);
    for (QString line : whole.split(u'\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(u"moves "_s))
            m_moves = line.mid(6).toInt();
        else if (line.startsWith(u"failure "_s))
            m_failure = line.mid(8);
    }
}

int CaseMoverProgram::moves()
{
    readSaid();
    return m_moves;
}

QString CaseMoverProgram::failure()
{
    readSaid();
    return m_failure;
}
