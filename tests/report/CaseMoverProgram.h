// CaseMover in a program of its own: another program moving a case while this one works, as on a
// real computer (two connections of one process are no test of two programs: under Wine their
// locks do not keep each other out as two processes' do).
#pragma once

#include <QProcess>
#include <QString>

class CaseMoverProgram
{
public:
    // Moves the case of the data folder's classroom (the program's data folder is this one's).
    CaseMoverProgram(int kind, int group);
    ~CaseMoverProgram();
    CaseMoverProgram(const CaseMoverProgram&) = delete;
    CaseMoverProgram& operator=(const CaseMoverProgram&) = delete;

    // False when the program did not start.
    [[nodiscard]] bool start();
    // Stops after the move at hand and waits for the program's end.
    void stop();
    // The moves the program said it made so far.
    int moves();
    // What failed, as the program said it; empty while nothing has.
    QString failure();

private:
    void readSaid();

    QProcess m_process;
    QString m_said;
    int m_moves = 0;
    QString m_failure;
};
