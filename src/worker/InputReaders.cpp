// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputReaders.h"

#include "AudioLength.h"
#include "CueSheets.h"
#include "SoxInput.h"
#include "TagFile.h"
#include "WorkerClock.h"

#include <QElapsedTimer>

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

void sheets(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        WorkerClock::armTimeLimit(5000);
        const AlbumSheet sheet =
            input.heldPath().isEmpty()
                ? AlbumSheet()
                : CueSheets::read(paths.at(i), input.heldPath(),
                                  AudioLength::typeOf(types.value(i), paths.at(i)));
        WorkerClock::armTimeLimit(0);
        reply(Kind::SheetRead, payload(qint32(i), sheet));
    }
}

} // namespace InputReaders
