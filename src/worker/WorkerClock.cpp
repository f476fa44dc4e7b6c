// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerClock.h"

#include <QElapsedTimer>
#include <sys/time.h>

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
    itimerval limit{};
    limit.it_value.tv_sec = milliseconds / 1000;
    limit.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &limit, nullptr);
}

} // namespace WorkerClock
