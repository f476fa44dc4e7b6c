// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerClock.h"

#include <QElapsedTimer>
#include <csignal>
#include <ctime>
#include <optional>

namespace WorkerClock
{

qint64 now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void armTimeLimit(int milliseconds)
{
    // A timer for each thread: the worker's thread reads a queued input while the placer checks
    // an output, and neither may disarm the other's limit.
    thread_local const std::optional<timer_t> timer = [] {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGALRM;
        timer_t made{};
        return timer_create(CLOCK_MONOTONIC, &event, &made) == 0 ? std::optional(made)
                                                                 : std::nullopt;
    }();
    if (!timer)
        return;
    itimerspec limit{};
    limit.it_value.tv_sec = milliseconds / 1000;
    limit.it_value.tv_nsec = long(milliseconds % 1000) * 1000000L;
    timer_settime(*timer, 0, &limit, nullptr);
}

} // namespace WorkerClock
