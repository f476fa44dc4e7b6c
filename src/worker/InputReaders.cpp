// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputReaders.h"

#include "AudioLength.h"
#include "BoundedRun.h"
#include "SoxInput.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/NativePath.h"
#include "core/Pipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace WorkerProtocol;

namespace InputReaders
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("InputReaders", text);
}

// Why a file would not convert, as far as opening it and reading its header tells; empty when
// nothing does. told is the type the person gave, empty where sox goes by the extension.
QString problemOf(const QByteArray &path, const QString &told, const QByteArray &decoder,
                  const QByteArray &probe, const std::function<void()> &tick)
{
    const SoxInput input(path);
    if (!input.refusal().isEmpty())
        return input.refusal();
    if (input.heldPath().isEmpty())
        return tr("it cannot be opened");
    const QString type = AudioLength::typeOf(told, path);
    if (!Pipeline::needsDecoder(NativePath::decode(path), told)) {
        // A type the person gave may need options to be read at all (raw data): not foretold.
        if (!told.isEmpty())
            return {};
        WorkerClock::armTimeLimit(5000);
        const bool opens = AudioLength::opens(input.heldPath(), type);
        WorkerClock::armTimeLimit(0);
        return opens ? QString()
                     : tr("SoX cannot read it: it is not a file of its type (%1)").arg(type);
    }
    if (decoder.isEmpty())
        return tr("needs %1, which is not installed (package %2)")
            .arg(Pipeline::decoderProgram(), Pipeline::packageOf(Pipeline::decoderProgram()));
    WorkerClock::armTimeLimit(5000);
    const std::optional<bool> readable = TagFile::readable(input.heldPath(), type);
    WorkerClock::armTimeLimit(0);
    if (readable)
        return *readable ? QString()
                         : tr("it cannot be decoded: it is not a file of its type (%1)").arg(type);
    // A type TagLib does not know: the decoder's own reader looks, held to the type.
    if (probe.isEmpty())
        return {};
    const BoundedRun::Ended probed = BoundedRun::run(
        probe, Pipeline::durationArguments(input.heldPathForChildren(), type), 10000, tick);
    return probed.status == 0
               ? QString()
               : tr("it cannot be decoded: it is not a file of its type (%1)").arg(type);
}

} // namespace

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

void problems(const QByteArray &request, const Reply &reply, const std::function<void()> &tick)
{
    QList<QByteArray> paths;
    QStringList types;
    QByteArray decoder;
    QByteArray probe;
    if (!read(request, paths, types, decoder, probe))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i)
        reply(Kind::Problem,
              payload(qint32(i), problemOf(paths.at(i), types.value(i), decoder, probe, tick)));
}

} // namespace InputReaders
