// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// A helper program run to its end for what it prints, within a time limit: one that runs over
// is killed with its process group. For the short looks at a file that are not a stage of a
// chain (ffprobe's description, ffmpeg's decode of an output).
namespace BoundedRun
{

struct Ran {
    bool started = false;
    bool timedOut = false;
    // As a shell reports it (128 + a signal).
    int status = -1;
    // Its standard output and error, the first budget bytes of them.
    QByteArray output;
};

Ran run(const QByteArray &program, const QList<QByteArray> &arguments, int milliseconds,
        qsizetype budget);

} // namespace BoundedRun
