// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Whether a job converted its file, decided in one place from one complete record: sox exits 0
// in several failures (a full disk, a cut input, a SIGTERM from elsewhere), so its status alone
// says little, and nothing broken may take a final name whatever it says.
namespace Verdict
{
Q_NAMESPACE

// How a job ended. Only Converted wrote anything.
enum class Result { Converted, Failed, Cancelled, NotStarted };
Q_ENUM_NS(Result)

struct Decided {
    Result result = Result::Failed;
    // Why it failed, was refused or could not start.
    QString detail;
    // What sox warned about, and what of the tags was left out.
    QStringList warnings;
};

// How much shorter than its input an output may be: less than any codec's frame rounding, far
// less than any cut-short conversion.
constexpr double toleranceSeconds = 0.05;

// Until a move into place has been tried, Converted means "may take its name".
Decided decide(const WorkerProtocol::JobRecord &record);

// The job met trouble writing (a full disk, an I/O error, a write cut short, an output that
// does not hold what it should): from then on every output is decoded in full before it takes
// its name, by the worker that saw it and by the batch's other workers alike.
bool showsWriteTrouble(const WorkerProtocol::JobRecord &record);

} // namespace Verdict
