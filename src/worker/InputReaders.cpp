// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputReaders.h"

#include "AudioLength.h"
#include "FileCopy.h"
#include "SoxInput.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/AudioFiles.h"
#include "core/NativePath.h"

#include <QElapsedTimer>
#include <dirent.h>
#include <sys/stat.h>

using namespace WorkerProtocol;

namespace InputReaders
{

void lengths(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    // Should this worker die on a file, the broker takes the first one it was not told of for
    // the culprit: at worst a file read well is estimated by its size instead.
    QList<double> pending;
    qint32 firstPending = 0;
    QElapsedTimer sinceSent;
    sinceSent.start();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        // A header that takes this long to read is not worth the estimate.
        WorkerClock::armTimeLimit(5000);
        const std::optional<double> length =
            input.heldPath().isEmpty()
                ? std::nullopt
                : TagFile::seconds(input.heldPath(),
                                   AudioLength::typeOf(types.value(i), paths.at(i)));
        WorkerClock::armTimeLimit(0);
        pending << length.value_or(-1.0);
        if (i + 1 == paths.size() || sinceSent.elapsed() >= 20) {
            reply(Kind::Length, payload(firstPending, pending));
            firstPending = qint32(i + 1);
            pending.clear();
            sinceSent.restart();
        }
    }
}

void tags(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        WorkerClock::armTimeLimit(5000);
        const QStringList values =
            input.heldPath().isEmpty()
                ? QStringList(namingTagKeys().size())
                : TagFile::values(input.heldPath(),
                                  AudioLength::typeOf(types.value(i), paths.at(i)),
                                  namingTagKeys());
        WorkerClock::armTimeLimit(0);
        reply(Kind::TagsRead, payload(qint32(i), values));
    }
}

void hashes(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        reply(Kind::Hashed,
              payload(qint32(i), input.fd() < 0 ? QByteArray() : FileCopy::hash(input.fd())));
    }
}

void others(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> folders;
    QStringList patterns;
    if (!read(request, folders, patterns))
        return;
    const AudioFiles::NamePatterns wanted(patterns);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QList<QByteArray> names;
        QList<qint64> sizes;
        QList<qint64> times;
        if (DIR *dir = opendir(folders.at(i).constData())) {
            while (const dirent *entry = readdir(dir)) {
                struct stat info;
                if ((entry->d_type != DT_REG && entry->d_type != DT_LNK &&
                     entry->d_type != DT_UNKNOWN) ||
                    AudioFiles::isAudioFile(NativePath::decode(QByteArray(entry->d_name))) ||
                    !wanted.matches(entry->d_name) ||
                    fstatat(dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                    continue;
                names << QByteArray(entry->d_name);
                sizes << qint64(info.st_size);
                times << NativePath::nanoseconds(info.st_mtim);
            }
            closedir(dir);
        }
        reply(Kind::OthersFound, payload(qint32(i), names, sizes, times));
    }
}

} // namespace InputReaders
