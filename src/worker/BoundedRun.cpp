// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoundedRun.h"

#include "SoxChild.h"
#include "WorkerClock.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace BoundedRun
{

Ended run(const QByteArray &program, const QList<QByteArray> &arguments, int limitMs,
          const std::function<void()> &tick)
{
    Ended ended;
    SoxChild child;
    ended.startError = child.start(program, arguments, 0);
    if (ended.startError != 0)
        return ended;
    constexpr qsizetype kept = 64 * 1024;
    const qint64 deadline = WorkerClock::now() + limitMs;
    char buffer[16 * 1024];
    while (child.output() >= 0) {
        const qint64 left = deadline - WorkerClock::now();
        if (left <= 0) {
            ended.timedOut = true;
            child.signal(SIGKILL);
            break;
        }
        pollfd readable{child.output(), POLLIN, 0};
        poll(&readable, 1, int(std::min<qint64>(left, 250)));
        if (tick)
            tick();
        const ssize_t got = ::read(child.output(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            child.closeOutput();
        else if (ended.printed.size() < kept)
            ended.printed +=
                QByteArray(buffer, std::min<qsizetype>(got, kept - ended.printed.size()));
    }
    // Its output is closed: it has ended, or ends soon; past the limit it is killed.
    while (!child.reap(ended.status)) {
        if (WorkerClock::now() >= deadline) {
            ended.timedOut = true;
            child.signal(SIGKILL);
        }
        poll(nullptr, 0, 5);
    }
    if (ended.timedOut)
        ended.status = -1;
    return ended;
}

} // namespace BoundedRun
