// Child processes of the benchmark program: a whole start of the program, or of a bare Qt window,
// timed from outside, and the peak memory of a process.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Probes {

// In the child: runs the probe named by the arguments (also "--probe access-file OUT RECORDS",
// which writes the Access file the import is measured on) and returns its exit status; nullopt when
// the arguments ask for no probe.
std::optional<int> runIfAsked(int argc, char** argv);

struct Outcome
{
    double seconds = 0;   // from starting the child to its report
    qint64 peakBytes = 0; // the child's peak resident memory at its report
    bool ok = false;
};

// In the parent: starts this program as a probe with the data folder, and waits for its report.
Outcome run(const QString& probe, const QString& dataHome, const QStringList& arguments = {});

} // namespace Probes
