// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileCopy.h"

#include <QCryptographicHash>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace FileCopy
{

namespace
{

// Also the most that is moved between two looks at stop.
constexpr qint64 piece = 1024 * 1024;
constexpr auto algorithm = QCryptographicHash::Blake2b_256;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes; errno's text where it could not.
QString writeAll(int to, const char *bytes, qint64 size)
{
    // A write may take only part of the bytes, so the rest is offered again until nothing is left.
    while (size > 0) {
        const ssize_t written = ::write(to, bytes, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 sets no errno and could repeat forever, so it is reported as a full disk.
        if (written <= 0)
            return errorText(written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= written;
    }
    return {};
}

} // namespace

// Both ways of copying share offset and leave the position of from alone, while they write at the
// position of to and advance it. That is what lets the second take over in the middle of a file
// without a gap or a repeat.
Copied copy(int from, int to, bool hash, const std::atomic_bool &stop)
{
    Copied copied;
    // The kernel copies by itself where nothing needs to see the bytes (and shares the blocks
    // where the file system can).
    off_t offset = 0;
    while (!hash && !stop) {
        const ssize_t moved = copy_file_range(from, &offset, to, nullptr, size_t(piece), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        // EBADF is among these because copy_file_range refuses a target opened for appending,
        // which write accepts.
        if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
            // Not between these two: read and written below, from where it got to.
            break;
        }
        if (moved < 0) {
            copied.error = errorText(errno);
            return copied;
        }
        if (moved == 0)
            return copied;
        copied.bytes += moved;
    }
    // Also reached when stop ended the loop above; the loop below is then skipped and the copy
    // marked as stopped.
    QCryptographicHash hasher(algorithm);
    QByteArray buffer(piece, Qt::Uninitialized);
    while (!stop) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(piece), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            copied.error = errorText(errno);
            return copied;
        }
        if (got == 0) {
            // The hash is set only at the end of the file, so a copy that failed or was stopped
            // has none.
            if (hash)
                copied.hash = hasher.result().toHex();
            return copied;
        }
        if (hash)
            hasher.addData(QByteArrayView(buffer.constData(), got));
        // A piece is counted only once it is written whole, so after an error bytes may be less
        // than what reached the target.
        if (const QString error = writeAll(to, buffer.constData(), got); !error.isEmpty()) {
            copied.error = error;
            return copied;
        }
        offset += got;
        copied.bytes += got;
    }
    copied.stopped = true;
    return copied;
}

// Reads by offset with pread, so the descriptor's position is neither used nor moved.
QByteArray hash(int fd, const std::function<void()> &reading)
{
    QCryptographicHash hasher(algorithm);
    QByteArray buffer(piece, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(piece), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        // An empty file still gets the hash of no bytes; an empty result therefore means a failed
        // read.
        if (got == 0)
            return hasher.result().toHex();
        hasher.addData(QByteArrayView(buffer.constData(), got));
        offset += got;
        if (reading)
            reading();
    }
}

} // namespace FileCopy
