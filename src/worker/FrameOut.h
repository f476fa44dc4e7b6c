// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <atomic>
#include <mutex>

// The worker's frames to its broker, on standard output, from both of its threads: the loop
// gathers its frames and writes them at once; the placing thread writes what it says at once,
// so that the broker has heard it before the work it announces begins.
class FrameOut
{
public:
    // Kept until the next flush.
    void send(WorkerProtocol::Kind kind, const QByteArray &payload);
    // Writes what is kept; false once standard output is gone.
    bool flush();
    // Sends and flushes.
    bool sendNow(WorkerProtocol::Kind kind, const QByteArray &payload);
    // Milliseconds of WorkerClock when anything was last written.
    qint64 lastWritten() const { return m_lastWritten; }

private:
    bool writeKept();

    std::mutex m_mutex;
    QByteArray m_kept;
    std::atomic<qint64> m_lastWritten = 0;
    bool m_gone = false;
};
