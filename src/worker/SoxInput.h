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

private:
    QByteArray m_path;
    QString m_refusal;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
