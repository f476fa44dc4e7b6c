// SPDX-License-Identifier: GPL-3.0-or-later
#include "StallWatch.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace
{

// rchar + wchar of a process: every byte it has read or written through a system call.
std::optional<quint64> bytesMoved(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/io";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[512];
    // The length read is passed on to QByteArray below, so the text needs no terminator.
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    quint64 total = 0;
    int found = 0;
    for (const QByteArray &line : QByteArray(text, got).split('\n'))
        if (line.startsWith("rchar:") || line.startsWith("wchar:")) {
            total += line.mid(6).trimmed().toULongLong();
            ++found;
        }
    // Half a count could stand still while the other half moves, so both lines must be there.
    return found == 2 ? std::optional<quint64>(total) : std::nullopt;
}

} // namespace

bool StallWatch::stalled(const std::vector<pid_t> &running, qint64 now)
{
    // A limit of zero or less turns the watch off. A call within a second of the last look returns
    // false whatever that look found.
    if (m_limitMs <= 0 || (m_lastLook >= 0 && now - m_lastLook < 1000))
        return false;
    m_lastLook = now;
    bool still = false;
    std::vector<Seen> seen;
    seen.reserve(running.size());
    for (const pid_t pid : running) {
        const std::optional<quint64> bytes = bytesMoved(pid);
        if (!bytes)
            continue;
        const auto before = std::find_if(m_seen.cbegin(), m_seen.cend(),
                                         [pid](const Seen &known) { return known.pid == pid; });
        // An unchanged count keeps the time it was first seen, and any change restarts it. With a
        // limit of 5000, a count first seen at 2000 and still the same at 7000 has stalled. A
        // process new to the list starts at now, so its first look cannot find it stalled.
        const qint64 since =
            before != m_seen.cend() && before->bytes == *bytes ? before->since : now;
        still = still || now - since >= m_limitMs;
        seen.push_back({pid, *bytes, since});
    }
    // Replacing the list forgets processes that have ended or could not be read; one that becomes
    // readable again starts its time anew.
    m_seen = std::move(seen);
    return still;
}
