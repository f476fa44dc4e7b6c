// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameOut.h"

#include "WorkerClock.h"

#include <cerrno>
#include <unistd.h>

void FrameOut::send(WorkerProtocol::Kind kind, const QByteArray &payload)
{
    const std::lock_guard lock(m_mutex);
    m_kept += WorkerProtocol::frame(kind, payload);
}

bool FrameOut::flush()
{
    const std::lock_guard lock(m_mutex);
    return writeKept();
}

bool FrameOut::sendNow(WorkerProtocol::Kind kind, const QByteArray &payload)
{
    const std::lock_guard lock(m_mutex);
    // Appended behind the frames already kept, so those go out first and the order of sending
    // holds.
    m_kept += WorkerProtocol::frame(kind, payload);
    return writeKept();
}

// Call it with m_mutex held. Partial writes are continued, so frames are not cut or mixed between
// threads.
bool FrameOut::writeKept()
{
    qsizetype done = 0;
    while (!m_gone && done < m_kept.size()) {
        const ssize_t written =
            ::write(STDOUT_FILENO, m_kept.constData() + done, size_t(m_kept.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // Once set this stays set: later frames are dropped unwritten, and each flush returns
        // false.
        if (written <= 0)
            m_gone = true;
        else
            done += written;
    }
    if (done > 0)
        m_lastWritten = WorkerClock::now();
    // Cleared after a failure too, so the buffer does not grow once nobody reads.
    m_kept.clear();
    return !m_gone;
}
