// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputReaders.h"

#include "AudioLength.h"
#include "CueSheets.h"
#include "FileCopy.h"
#include "InputFacts.h"
#include "SoxInput.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/AudioFiles.h"
#include "core/NativePath.h"
#include "core/Pipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <dirent.h>
#include <sys/stat.h>

using namespace WorkerProtocol;

namespace InputReaders
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("InputReaders", text);
}

// Why a file would not convert, as far as opening it and reading its header tell, the way its
// conversion looks at it; empty when nothing does. told is the type the person gave, empty where
// sox goes by the content or the extension.
QString problemOf(const QByteArray &path, const QString &told, const QByteArray &decoder,
                  const QByteArray &probe)
{
    const SoxInput input(path);
    if (!input.refusal().isEmpty())
        return input.refusal();
    if (input.heldPath().isEmpty())
        return tr("it cannot be opened");
    // A type the person gave may need the input options to be read at all (raw data).
    if (!told.isEmpty())
        return {};
    WorkerProtocol::JobOrder order;
    order.input = path;
    order.decoderProgram = decoder;
    order.probeProgram = probe;
    WorkerClock::armTimeLimit(order.checkMilliseconds);
    const InputFacts facts = InputFacts::examine(order, input.heldPath());
    QString problem;
    if (!facts.decoded && facts.soxType.isEmpty()) {
        struct stat info;
        const AudioLength::Input opened = AudioLength::open(
            input.heldPath(), {}, AudioLength::typeOf({}, path),
            stat(input.heldPath().constData(), &info) == 0 ? qint64(info.st_size) : 0);
        problem = tr("SoX cannot read it: %1")
                      .arg(opened.refusal.isEmpty() ? tr("its header is not one SoX reads")
                                                    : opened.refusal);
    } else if (facts.decoded && decoder.isEmpty()) {
        problem =
            tr("needs %1, which is not installed (package %2)")
                .arg(Pipeline::decoderProgram(), Pipeline::packageOf(Pipeline::decoderProgram()));
    } else if (facts.decoded && !probe.isEmpty() && !facts.streamFound) {
        problem = tr("it cannot be decoded: the decoder finds no audio in it");
    }
    WorkerClock::armTimeLimit(0);
    return problem;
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

namespace
{

// Each path held open and read within a header read's time limit; its answer (none where it
// cannot be held) goes out with its index as kind.
template <typename Answer, typename ReadOne>
void readEach(const QByteArray &request, const Reply &reply, Kind kind, const Answer &none,
              ReadOne readOne)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        WorkerClock::armTimeLimit(5000);
        const Answer answer = input.heldPath().isEmpty()
                                  ? none
                                  : readOne(paths.at(i), input.heldPath(),
                                            AudioLength::typeOf(types.value(i), paths.at(i)));
        WorkerClock::armTimeLimit(0);
        reply(kind, payload(qint32(i), answer));
    }
}

} // namespace

void tags(const QByteArray &request, const Reply &reply)
{
    readEach(request, reply, Kind::TagsRead, QStringList(namingTagKeys().size()),
             [](const QByteArray &, const QByteArray &held, const auto &type) {
                 return TagFile::values(held, type, namingTagKeys());
             });
}

void sheets(const QByteArray &request, const Reply &reply)
{
    readEach(request, reply, Kind::SheetRead, AlbumSheet(),
             [](const QByteArray &path, const QByteArray &held, const auto &type) {
                 return CueSheets::read(path, held, type);
             });
}

void problems(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    QByteArray decoder;
    QByteArray probe;
    if (!read(request, paths, types, decoder, probe))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i)
        reply(Kind::Problem,
              payload(qint32(i), problemOf(paths.at(i), types.value(i), decoder, probe)));
}

void hashes(const QByteArray &request, const Reply &reply)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(request, paths, types))
        return;
    // A large file takes a while: the broker hears that the worker lives meanwhile.
    qint64 lastSaid = WorkerClock::now();
    const auto reading = [&] {
        if (WorkerClock::now() - lastSaid >= heartbeatMs) {
            reply(Kind::Alive, {});
            lastSaid = WorkerClock::now();
        }
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        reply(Kind::Hashed,
              payload(qint32(i),
                      input.fd() < 0 ? QByteArray() : FileCopy::hash(input.fd(), reading)));
        lastSaid = WorkerClock::now();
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
