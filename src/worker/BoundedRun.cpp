// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoundedRun.h"

#include "SoxChild.h"
#include "WorkerClock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace BoundedRun
{

// Starts the program, gathers what it prints until its output closes or the time is up, and then
// reaps it under the same deadline. Output beyond the budget is still read but dropped, so that a
// talkative child does not hang on a full pipe.
Ran run(const QByteArray &program, const QList<QByteArray> &arguments, int milliseconds,
        qsizetype budget)
{
    Ran ran;
    SoxChild child;
    if (child.start(program, arguments, 0) != 0)
        return ran;
    ran.started = true;
    const qint64 deadline = WorkerClock::now() + milliseconds;
    char buffer[16 * 1024];
    while (child.output() >= 0) {
        const qint64 left = deadline - WorkerClock::now();
        if (left <= 0) {
            ran.timedOut = true;
            child.signal(SIGKILL);
            break;
        }
        pollfd readable{child.output(), POLLIN, 0};
        if (poll(&readable, 1, int(std::min<qint64>(left, 1000))) < 0 && errno != EINTR)
            break;
        const ssize_t got = ::read(child.output(), buffer, sizeof buffer);
        // Nothing to read yet: back to the deadline check.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        // Once the budget is used up this appends 0 bytes.
        ran.output += QByteArrayView(buffer, std::min<qsizetype>(got, budget - ran.output.size()));
    }
    child.closeOutput();
    // Its output closed: it is exiting, or it closed it and runs on, and the limit still holds.
    while (!child.reap(ran.status)) {
        // Kills once; the loop then goes on until the child is reaped, so that none is left as a
        // zombie.
        if (!ran.timedOut && WorkerClock::now() >= deadline) {
            ran.timedOut = true;
            child.signal(SIGKILL);
        }
        poll(nullptr, 0, 5);
    }
    return ran;
}

} // namespace BoundedRun
