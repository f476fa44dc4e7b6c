// SPDX-License-Identifier: GPL-3.0-or-later
#include "Staging.h"

#include "core/NativePath.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Staging
{

namespace
{

constexpr QByteArrayView prefix = ".batch-converter-";
constexpr QByteArrayView suffix = ".part";

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// 0 when moved; EEXIST when the name is taken; another errno when it cannot be done at all.
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without the no-replace rename: a hard link fails on a taken name too.
    if (link(from.constData(), to.constData()) == 0) {
        unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return errno;
    // Neither: a plain rename after a last look is the best such a file system allows.
    struct stat info;
    if (lstat(to.constData(), &info) == 0)
        return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes path if nobody holds it and it is still the file that was looked at.
bool removeIfUnheld(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        sameFile(fd, path))
        removed = unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

// The folder's lock: shared by those making a staging file in it, from its making until it is
// locked, and taken alone by a sweep, so that a file a moment old is never taken for one left
// over. Each holds it for a moment; waited for a little only, so that neither a stopped sweep
// nor a stopped maker stops the others.
int lockFolder(const QByteArray &folder, int how)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (flock(fd, how | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK)
            break;
        usleep(1000);
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

bool isStagingName(QByteArrayView name)
{
    return name.startsWith(prefix) && name.endsWith(suffix) &&
           name.size() == prefix.size() + 6 + suffix.size();
}

Created create(const QByteArray &folder)
{
    // mkstemps makes the file private; the output gets the mode sox would have given it.
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    const int folderFd = lockFolder(folder, LOCK_SH);
    const auto made = [folderFd](Created created) {
        if (folderFd >= 0)
            ::close(folderFd);
        return created;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray pattern = folder + '/' + prefix.toByteArray() + "XXXXXX" + suffix.toByteArray();
        const int fd = mkostemps(pattern.data(), int(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return made({{}, -1, errorText(errno)});
        fchmod(fd, mode);
        // Where the folder's lock could not be had, a sweep may have taken the file between its
        // making and its lock: then it is gone, and another is made.
        if (flock(fd, LOCK_EX) == 0 && sameFile(fd, pattern))
            return made({pattern, fd, {}});
        ::close(fd);
    }
    return made({{}, -1, errorText(EAGAIN)});
}

Moved moveIntoPlace(const QByteArray &staged, const QByteArray &wanted,
                    const QByteArray &numberedFrom, int number, bool exact)
{
    // Counted on from where the plan's numbers stopped, else from the wanted name itself.
    const QString wantedName = NativePath::decode(numberedFrom.isEmpty() ? wanted : numberedFrom);
    QByteArray candidate = wanted;
    for (int n = numberedFrom.isEmpty() ? 1 : number + 1;; ++n) {
        const int error = moveWithoutReplacing(staged, candidate);
        if (error == 0)
            return {candidate, {}};
        if (error == EEXIST && exact)
            return {{},
                    QCoreApplication::translate("Worker", "%1 was taken meanwhile")
                        .arg(NativePath::display(wantedName))};
        if (error != EEXIST)
            return {{}, errorText(error)};
        candidate = NativePath::encode(NativePath::numbered(wantedName, n));
    }
}

Moved moveOver(const QByteArray &staged, const QByteArray &wanted)
{
    if (std::rename(staged.constData(), wanted.constData()) != 0)
        return {{}, errorText(errno)};
    return {wanted, {}};
}

QString setModified(int fd, qint64 modified)
{
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(modified / 1000000000), long(modified % 1000000000)}};
    return futimens(fd, times) == 0 ? QString() : errorText(errno);
}

QString syncData(int fd)
{
    return fdatasync(fd) == 0 || errno == EINVAL ? QString() : errorText(errno);
}

QString syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorText(errno);
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    return synced ? QString() : errorText(error);
}

int sweep(const QByteArray &folder)
{
    // While a staging file is being made in the folder for long, the folder waits for the next
    // sweep.
    const int folderFd = lockFolder(folder, LOCK_EX);
    if (folderFd < 0 && errno == EWOULDBLOCK)
        return 0;
    const std::unique_ptr<const int, void (*)(const int *)> unlock(&folderFd, [](const int *fd) {
        if (*fd >= 0)
            ::close(*fd);
    });
    DIR *entries = opendir(folder.constData());
    if (!entries)
        return 0;
    int removed = 0;
    while (const dirent *entry = readdir(entries))
        if (isStagingName(entry->d_name) && removeIfUnheld(folder + '/' + entry->d_name))
            ++removed;
    closedir(entries);
    return removed;
}

void remove(const QByteArray &path)
{
    if (!path.isEmpty())
        unlink(path.constData());
}

bool full(int fd)
{
    struct statvfs space;
    if (fd < 0 || fstatvfs(fd, &space) != 0)
        return false;
    const quint64 blocks = geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return blocks * quint64(space.f_frsize) < 1024ULL * 1024;
}

} // namespace Staging
