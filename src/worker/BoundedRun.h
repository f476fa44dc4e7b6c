// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A helper program run to its end by the worker's own thread, for what it prints: it may take
// limitMs at most, and is killed then; tick is called about every quarter of a second meanwhile,
// so that the worker's loop can say it lives.
namespace BoundedRun
{

struct Ended {
    // 0 when started, else the errno of the start.
    int startError = 0;
    bool timedOut = false;
    int status = -1;
    // What it printed on standard output and error, its first 64 KiB.
    QByteArray printed;
};

Ended run(const QByteArray &program, const QList<QByteArray> &arguments, int limitMs,
          const std::function<void()> &tick);

} // namespace BoundedRun
