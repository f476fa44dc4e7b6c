// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <sys/types.h>
#include <vector>

// Whether the programs of a running chain still do anything: a stage whose count of bytes read
// and written (the kernel's, in /proc/PID/io, pipes and messages included) has not moved for the
// limit has stalled, waiting on a FIFO, a hung share or a loop of its own. A stage whose count
// cannot be read is not judged.
class StallWatch
{
public:
    explicit StallWatch(int limitSeconds) : m_limitMs(qint64(limitSeconds) * 1000) {}

    // Looks at the stages still running, at most once a second; true once one of them has been
    // still for the limit.
    bool stalled(const std::vector<pid_t> &running, qint64 now);

    int limitSeconds() const { return int(m_limitMs / 1000); }

private:
    struct Seen {
        pid_t pid;
        quint64 bytes;
        qint64 since;
    };

    const qint64 m_limitMs;
    std::vector<Seen> m_seen;
    qint64 m_lastLook = -1;
};
