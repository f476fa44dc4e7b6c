// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The worker's sense of time: a monotonic clock, and the alarm that ends a parse running away.
namespace WorkerClock
{

// Milliseconds since the first call, never going back.
qint64 now();

// SIGALRM after milliseconds (0: none), which ends the process: the broker fails the file. Each
// thread has a limit of its own.
void armTimeLimit(int milliseconds);

} // namespace WorkerClock
