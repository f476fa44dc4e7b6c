// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlbumTags.h"

#include "GainTags.h"
#include "OutputCheck.h"
#include "Staging.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/NativePath.h"

#include <QCoreApplication>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace WorkerProtocol;

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("AlbumTags", text);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A path that leads to the open file itself, for functions that take a path: descriptor 7 gives
// /proc/self/fd/7. It holds only while the descriptor stays open.
QByteArray held(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The whole of one file into another, by the kernel where it can.
bool copyAll(int from, int to, off_t size)
{
    off_t done = 0;
    while (done < size) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, size_t(size - done), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        // Neither an error nor a zero ends the copy here: the loop below carries on from done,
        // with explicit offsets that do not depend on the descriptors' positions.
        if (copied <= 0)
            break;
        done += copied;
    }
    if (done == size)
        return true;
    // A file system that copies nothing itself gets the bytes through here.
    char buffer[64 * 1024];
    while (done < size) {
        const ssize_t got = pread(from, buffer, sizeof buffer, done);
        if (got < 0 && errno == EINTR)
            continue;
        // The source ended before size bytes were read: the copy fails rather than ending short.
        if (got <= 0)
            return false;
        ssize_t written = 0;
        while (written < got) {
            // A write may take less than it was given: of 65536 bytes with 40000 written, the next
            // turn offers the remaining 25536.
            const ssize_t put = pwrite(to, buffer + written, size_t(got - written), done + written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
        done += got;
    }
    return true;
}

// One output's copy with its album's tags, ready to take the output's name.
struct Prepared {
    qsizetype index = 0;
    // Kept open until write() is done with the output: while it is open its inode number cannot
    // pass to another file, so the later comparison can be relied on.
    int source = -1;
    Staging::Created copy;
    // The output as it was when opened; gives the copy its mode and is compared again before the
    // move.
    struct stat placed = {};
    QString error;
    // Nothing changes: the output holds the album's gains already, or its type no tags.
    bool unchanged = false;
};

// Works on a copy and leaves the output untouched. An empty error means the copy is ready or
// nothing needs to change; on failure the descriptors opened so far stay in prepared, for write()
// to close.
void prepare(const AlbumTagOrder &order, Prepared &prepared)
{
    prepared.source = ::open(order.path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (prepared.source < 0) {
        prepared.error = tr("it could not be opened: %1").arg(errorText(errno));
        return;
    }
    // Device and inode together identify the file that was converted; the path alone would accept
    // another one put under the same name.
    if (fstat(prepared.source, &prepared.placed) != 0 ||
        quint64(prepared.placed.st_dev) != order.device ||
        quint64(prepared.placed.st_ino) != order.inode) {
        prepared.error = tr("it was replaced after it was converted");
        return;
    }
    prepared.copy = Staging::create(NativePath::folderOf(order.path));
    if (prepared.copy.fd < 0) {
        prepared.error = tr("no copy could be made beside it: %1").arg(prepared.copy.error);
        return;
    }
    if (!copyAll(prepared.source, prepared.copy.fd, prepared.placed.st_size)) {
        prepared.error = tr("copying it failed: %1").arg(errorText(errno));
        return;
    }
    // The mask drops the file type and keeps the permission and special bits: 0100644 becomes
    // 0644.
    fchmod(prepared.copy.fd, prepared.placed.st_mode & 07777);
    const QString type = OutputCheck::tagType(order.outputType, order.path);
    const QByteArray copy = held(prepared.copy.fd);
    const std::optional<double> before = TagFile::properties(copy, type).seconds;
    const GainTags::Written written =
        GainTags::rewrite(copy, type, false, [&order](const GainRules::Gains &gains) {
            // Starts from the gains already in the file, so only the album's values change.
            // Without an album gain the peak is cleared too.
            GainRules::Gains album = gains;
            album.albumGain = order.gain;
            album.albumPeak = order.gain ? std::optional<double>(order.peak) : std::nullopt;
            return album;
        });
    if (!written.writeError.isEmpty()) {
        prepared.error = tr("writing the tags failed: %1").arg(written.writeError);
        return;
    }
    if (!written.problem.isEmpty()) {
        prepared.error = written.problem;
        return;
    }
    prepared.unchanged = !written.wrote;
    if (prepared.unchanged)
        return;
    // The copy must read as long as the output: a tag written over the audio would not go
    // unnoticed.
    const std::optional<double> after = TagFile::properties(copy, type).seconds;
    // A length known on one side only is a failure, as is a difference above a millisecond;
    // unknown on both sides passes. 180.0 against 180.0005 seconds is accepted, against 179.9 it
    // is not.
    if (before.has_value() != after.has_value() || (before && std::abs(*before - *after) > 0.001))
        prepared.error = tr("writing the tags would have damaged it");
}

} // namespace

namespace AlbumTags
{

// Works in two passes: all copies are prepared first, then each is synced, checked against its
// output and moved over it. Each order is answered by its index, with an empty error when it
// succeeded or had nothing to change; one failure does not hold up the others.
void write(const QByteArray &request, const InputReaders::Reply &reply)
{
    QList<AlbumTagOrder> orders;
    if (!read(request, orders))
        return;
    std::vector<Prepared> prepared(size_t(orders.size()));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        prepared[size_t(i)].index = i;
        // Armed anew for each output, so the time one takes does not count against the next.
        WorkerClock::armTimeLimit(60000);
        prepare(orders.at(i), prepared[size_t(i)]);
        WorkerClock::armTimeLimit(0);
    }
    // Every copy on its way to the disk first, so that one journal commit covers them all.
    for (const Prepared &one : prepared)
        if (one.error.isEmpty() && !one.unchanged)
            sync_file_range(one.copy.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // A set, so that a folder shared by twelve outputs is synced once.
    QSet<QByteArray> folders;
    for (Prepared &one : prepared) {
        const AlbumTagOrder &order = orders.at(one.index);
        bool moved = false;
        if (one.error.isEmpty() && !one.unchanged) {
            struct stat now;
            // The data must be on disk before the copy takes the name; otherwise a crash could
            // leave the output's name on an incomplete file. The identity check comes last before
            // the move, to keep the time between them short.
            if (const QString unsynced = Staging::syncData(one.copy.fd); !unsynced.isEmpty())
                one.error = tr("its copy could not be written to disk: %1").arg(unsynced);
            else if (lstat(order.path.constData(), &now) != 0 || now.st_ino != one.placed.st_ino ||
                     now.st_dev != one.placed.st_dev)
                one.error = tr("it was replaced after it was converted");
            else if (const Staging::Moved move = Staging::moveOver(one.copy.path, order.path);
                     move.path.isEmpty())
                one.error = tr("its copy could not take its name: %1").arg(move.error);
            else
                moved = true;
        }
        if (moved)
            folders.insert(NativePath::folderOf(order.path));
        // Once moved, the copy is the output, so only one that was not moved is removed.
        if (one.copy.fd >= 0) {
            if (!moved)
                Staging::remove(one.copy.path);
            ::close(one.copy.fd);
        }
        if (one.source >= 0)
            ::close(one.source);
        reply(Kind::AlbumTagsWritten, payload(qint32(one.index), one.error));
    }
    for (const QByteArray &folder : std::as_const(folders))
        Staging::syncFolder(folder);
}

} // namespace AlbumTags
