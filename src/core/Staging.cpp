#include "Staging.h"

#include "NativePath.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Staging
{

namespace
{

const QString prefix = QStringLiteral(".batch-converter-");
const QString suffix = QStringLiteral(".part");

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

// Mostly the folder is there already, which one call finds out; only what is missing above it
// is made, from the top down.
void makePath(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0777) == 0 || errno != ENOENT)
        return;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return;
    makePath(path.left(slash));
    ::mkdir(path.constData(), 0777);
}

} // namespace

Created create(const QString &folder)
{
    QByteArray pattern =
        NativePath::encode(folder + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX") + suffix);
    const int fd = mkstemps(pattern.data(), int(suffix.size()));
    if (fd < 0)
        return {{}, errorText(errno)};
    // mkstemps makes the file private; the output gets the mode sox would have given it.
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    fchmod(fd, mode);
    ::close(fd);
    return {NativePath::decode(pattern), {}};
}

Moved moveIntoPlace(const QString &staged, const QString &wanted)
{
    const QByteArray from = NativePath::encode(staged);
    QString candidate = wanted;
    for (int n = 1;; ++n) {
        const int error = moveWithoutReplacing(from, NativePath::encode(candidate));
        if (error == 0)
            return {candidate, {}};
        if (error != EEXIST)
            return {{}, errorText(error)};
        candidate = NativePath::numbered(wanted, n);
    }
}

Moved moveOver(const QString &staged, const QString &wanted)
{
    if (std::rename(NativePath::encode(staged).constData(),
                    NativePath::encode(wanted).constData()) != 0)
        return {{}, errorText(errno)};
    return {wanted, {}};
}

void makeFolders(const QString &folder)
{
    makePath(NativePath::encode(folder));
}

void remove(const QString &path)
{
    if (!path.isEmpty())
        unlink(NativePath::encode(path).constData());
}

} // namespace Staging
