// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncLock.h"

#include "NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{

// The locks this process holds, for its children to keep.
std::array<std::atomic_int, 8> heldLocks{{-1, -1, -1, -1, -1, -1, -1, -1}};

// Slots are claimed by atomic exchange, not under a mutex, because keepForChild() reads them
// between fork and exec, where a mutex held by another thread would never be released.
void hold(int fd)
{
    for (std::atomic_int &slot : heldLocks) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd))
            return;
    }
}

void letGo(int fd)
{
    // A descriptor that was never recorded matches no slot, so release() can also be used on locks
    // that tryTake() gives up before take() has recorded them.
    for (std::atomic_int &slot : heldLocks) {
        int mine = fd;
        if (slot.compare_exchange_strong(mine, -1))
            return;
    }
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SyncLock", text);
}

int openLockFile(const QString &path)
{
    // Read and write access lets the same descriptor show the holder's text and replace it.
    // Close-on-exec keeps the lock out of child programs unless keepForChild() clears the flag.
    return ::open(NativePath::encode(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Who holds a lock file, as its holder wrote it: "process 1234 on host".
QString holderOf(int fd)
{
    char text[256] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? QString::fromUtf8(text, got).trimmed() : QString();
}

void writeHolder(int fd)
{
    char host[128] = {};
    gethostname(host, sizeof host - 1);
    const QByteArray text =
        tr("process %1 on %2").arg(getpid()).arg(QString::fromLocal8Bit(host)).toUtf8() + '\n';
    // Emptying the file first keeps the tail of a longer earlier text from showing behind a
    // shorter new one.
    if (ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = pwrite(fd, text.constData(), size_t(text.size()), 0);
}

QString busy(int fd, const QString &what)
{
    const QString holder = holderOf(fd);
    return holder.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, holder);
}

} // namespace

SyncLock::~SyncLock()
{
    release();
}

void SyncLock::release()
{
    for (int *fd : {&m_shardFd, &m_folderFd})
        if (*fd >= 0) {
            // The slot is cleared before the close, since the system may give the same number to
            // another file at once and a child would then keep that one open.
            letGo(*fd);
            ::close(*fd);
            *fd = -1;
        }
}

void SyncLock::keepForChild()
{
    // Clearing the descriptor flags in the child leaves the parent's own close-on-exec flags as
    // they were. The flock belongs to the shared open file, so it lasts until the worker's copy is
    // closed too.
    for (const std::atomic_int &slot : heldLocks)
        if (const int fd = slot.load(); fd >= 0)
            fcntl(fd, F_SETFD, 0);
}

QString SyncLock::take(const QString &syncFolder, int shard, int shards, int wait,
                       const std::function<void(const QString &)> &waiting)
{
    // The deadline is tested after each attempt, so a wait of 0 still tries once. A wait of 250
    // tries at about 0, 100, 200 and 300 ms and then returns the last refusal.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    for (bool told = false;; told = true) {
        const QString refused = tryTake(syncFolder, shard, shards);
        if (refused.isEmpty()) {
            hold(m_folderFd);
            if (m_shardFd >= 0)
                hold(m_shardFd);
            return {};
        }
        if (std::chrono::steady_clock::now() >= until)
            return refused;
        if (!told && waiting)
            waiting(refused);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

QString SyncLock::tryTake(const QString &syncFolder, int shard, int shards)
{
    // Locks from an earlier take go first: flock treats a second open of the same file as a rival
    // even within one process, so this object would refuse itself.
    release();
    NativePath::makeFolders(syncFolder);
    const int folderFd = openLockFile(syncFolder + QStringLiteral("/lock"));
    if (folderFd < 0)
        return tr("cannot make the sync's lock in %1: %2")
            .arg(NativePath::display(syncFolder), QString::fromLocal8Bit(std::strerror(errno)));
    const bool whole = shards <= 1;
    // Shards take the folder lock shared, so they can coexist, while a whole sync takes it
    // exclusively and so excludes both shards and other whole syncs.
    if (flock(folderFd, (whole ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const QString why = whole ? busy(folderFd, tr("another sync into this folder is running"))
                                  : busy(folderFd, tr("a sync of the whole folder is running"));
        ::close(folderFd);
        return why;
    }
    if (whole) {
        writeHolder(folderFd);
        m_folderFd = folderFd;
        return {};
    }
    const QString shardName = QStringLiteral("shard-%1-of-%2.lock").arg(shard).arg(shards);
    const int shardFd = openLockFile(syncFolder + QLatin1Char('/') + shardName);
    if (shardFd < 0 || flock(shardFd, LOCK_EX | LOCK_NB) != 0) {
        // The reason is built before the closes, because busy() reads from the open descriptor and
        // a close could change errno.
        const QString why =
            shardFd < 0
                ? QString::fromLocal8Bit(std::strerror(errno))
                : busy(shardFd, tr("shard %1 of %2 is synced already").arg(shard).arg(shards));
        if (shardFd >= 0)
            ::close(shardFd);
        ::close(folderFd);
        return why;
    }
    writeHolder(shardFd);
    // Both descriptors are stored before the search for other splits, so that release() can drop
    // them if one is found running.
    m_folderFd = folderFd;
    m_shardFd = shardFd;
    // Shards of another split would share inputs with these: taken first and looked for after,
    // two splits started at once both see the other and both stop.
    const QStringList others =
        QDir(syncFolder).entryList({QStringLiteral("shard-*-of-*.lock")}, QDir::Files);
    for (const QString &other : others) {
        // The hyphen in the ending matters: with 4 shards, "shard-1-of-4.lock" is skipped but
        // "shard-1-of-14.lock" is still examined.
        if (other.endsWith(QStringLiteral("-of-%1.lock").arg(shards)))
            continue;
        const int fd = openLockFile(syncFolder + QLatin1Char('/') + other);
        if (fd < 0)
            continue;
        // Lock files stay behind after a sync, so only a held lock shows a running one. The shared
        // request fails against a shard's exclusive lock but not against another process probing
        // the same file.
        const bool running = flock(fd, LOCK_SH | LOCK_NB) != 0;
        const QString why =
            running ? busy(fd, tr("a sync split into another number of shards is running (%1)")
                                   .arg(other.chopped(5)))
                    : QString();
        ::close(fd);
        if (running) {
            release();
            return why;
        }
    }
    return {};
}
