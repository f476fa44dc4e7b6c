// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// An input as sox is to read it: opened once, without waiting (a FIFO would block for ever),
// and held, so that every later look at it reads the very file sox read and not whatever took
// its name meanwhile.
class SoxInput
{
public:
    explicit SoxInput(const QByteArray &path);
    ~SoxInput();
    SoxInput(const SoxInput &) = delete;
    SoxInput &operator=(const SoxInput &) = delete;

    // Why sox must not have it: a playlist, or something that exists but is not a regular file
    // after following links (a FIFO would block sox for ever, a folder fails). Empty when sox
    // may have it; a missing file is left to sox, which says so itself.
    const QString &refusal() const { return m_refusal; }
    // A path that opens the held file itself; empty when none is held.
    QByteArray heldPath() const;
    // The same for a child of this process, which does not have the descriptor.
    QByteArray heldPathForChildren() const;
    // Whether its name still names the file held.
    bool stillNamed() const;
    // Whether the file held still has the size and time it had when it was opened: an input
    // written to while it is read gives an output of neither version.
    bool unchanged() const;
    // The file held: -1 when none is; its size (-1) and time (ns since the epoch) when opened.
    int fd() const { return m_fd; }
    qint64 size() const { return m_size; }
    qint64 modified() const { return m_modified; }

private:
    QByteArray m_path;
    QString m_refusal;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modified = 0;
};
