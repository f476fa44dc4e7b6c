// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputRemoval.h"

#include "Staging.h"
#include "core/FileStamp.h"
#include "core/NativePath.h"

#include <QCoreApplication>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace WorkerProtocol;

namespace OutputRemoval
{

Removed removeAsRecorded(const QByteArray &path, qint64 size, qint64 modified)
{
    struct stat info;
    if (lstat(path.constData(), &info) != 0)
        return {errno == ENOENT ? RemovalOutcome::Missing : RemovalOutcome::Failed,
                QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(info.st_mode) ||
        !FileStamps::same({qint64(info.st_size), NativePath::nanoseconds(info.st_mtim)},
                          {size, modified}))
        return {RemovalOutcome::Changed,
                QCoreApplication::translate("Worker", "it was changed since it was made")};
    if (unlink(path.constData()) != 0)
        return {RemovalOutcome::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    return {RemovalOutcome::Removed, {}};
}

void remove(const QByteArray &request, const Reply &reply)
{
    RemovalOrder order;
    if (!read(request, order) || order.sizes.size() != order.paths.size() ||
        order.modified.size() != order.paths.size())
        return;
    QSet<QByteArray> folders;
    QList<QByteArray> answers;
    for (qsizetype i = 0; i < order.paths.size(); ++i) {
        const Removed removed =
            removeAsRecorded(order.paths.at(i), order.sizes.at(i), order.modified.at(i));
        if (removed.outcome == RemovalOutcome::Removed)
            folders.insert(NativePath::folderOf(order.paths.at(i)));
        answers << payload(qint32(i), quint8(removed.outcome), removed.why);
    }
    // A folder the removals left empty was the outputs' alone (an album gone): it goes too, up
    // to the output folder; one that holds anything stays.
    QByteArray within = order.within;
    while (within.size() > 1 && within.endsWith('/'))
        within.chop(1);
    QSet<QByteArray> synced;
    for (QByteArray folder : std::as_const(folders)) {
        while (!within.isEmpty() && folder.startsWith(within + '/') &&
               rmdir(folder.constData()) == 0)
            folder = NativePath::folderOf(folder);
        synced.insert(folder);
    }
    // The names are gone from the disk too before the broker hears of it, so that a crash does
    // not bring back what the manifest then forgets.
    for (const QByteArray &folder : std::as_const(synced))
        Staging::syncFolder(folder);
    for (const QByteArray &answer : std::as_const(answers))
        reply(Kind::Removed, answer);
}

} // namespace OutputRemoval
