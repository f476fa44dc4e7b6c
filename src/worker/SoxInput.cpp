// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxInput.h"

#include "core/AudioFiles.h"
#include "core/NativePath.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Settles at construction whether an input may be read, ending in a refusal, in a held descriptor
// with its device and inode, or in neither when a missing or unreadable file fails to open. The
// path methods and stillNamed() go by that descriptor. It closes with the object, so paths handed
// out must not outlive it.
SoxInput::SoxInput(const QByteArray &path) : m_path(path)
{
    if (AudioFiles::isPlaylistName(NativePath::decode(path))) {
        m_refusal = QCoreApplication::translate("SoxInput", "a playlist, which is not converted");
        return;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0) {
        // Not even a look is allowed, or nothing is there: sox says which.
        struct stat named;
        // stat needs no read permission on the file itself, so a folder or device that could not
        // be opened is still refused.
        if (stat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            m_refusal = QCoreApplication::translate("SoxInput", "not a regular file");
        return;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        m_refusal = QCoreApplication::translate("SoxInput", "not a regular file");
        return;
    }
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

SoxInput::~SoxInput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray SoxInput::heldPath() const
{
    return m_fd < 0 ? QByteArray() : "/proc/self/fd/" + QByteArray::number(m_fd);
}

QByteArray SoxInput::heldPathForChildren() const
{
    // In a child, /proc/self would mean the child, so this process is named by its number.
    return m_fd < 0 ? QByteArray()
                    : "/proc/" + QByteArray::number(getpid()) + "/fd/" + QByteArray::number(m_fd);
}

bool SoxInput::stillNamed() const
{
    if (m_fd < 0)
        return true;
    struct stat named;
    // While the descriptor is held, its inode number cannot pass to another file, so a match
    // proves it is the same one.
    return stat(m_path.constData(), &named) == 0 && named.st_dev == m_device &&
           named.st_ino == m_inode;
}
