// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCheck.h"

#include "AudioLength.h"
#include "ConversionJob.h"
#include "TagCopy.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/Pipeline.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace WorkerProtocol;

namespace
{

// Below this much free space on an output's file system every output there is decoded in full:
// that is where writes get lost.
constexpr qint64 shortOfSpace = 64LL * 1024 * 1024;

QByteArray held(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Decodes a whole file with the decoder program: empty when it decodes without an error, else
// what the decoder said. For the types libsox cannot read.
QString decoderProblem(const QByteArray &program, const QByteArray &path)
{
    SoxChild decoder;
    if (decoder.start(program, Pipeline::verifyArguments(path), 0) != 0)
        return QCoreApplication::translate("Worker", "the decoder could not be started");
    SoxOutput said(program, WorkerProtocol::outputBudget);
    QByteArray head;
    char buffer[16 * 1024];
    for (;;) {
        pollfd readable{decoder.output(), POLLIN, 0};
        if (poll(&readable, 1, -1) < 0 && errno != EINTR)
            break;
        const ssize_t got = ::read(decoder.output(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        head += said.take(QByteArrayView(buffer, got));
    }
    int status = 0;
    while (!decoder.reap(status))
        poll(nullptr, 0, 5);
    // Any error it reports counts, whatever its status: the first says what is wrong.
    const QString first = QString::fromUtf8(head.left(head.indexOf('\n'))).trimmed();
    if (status == 0 && first.isEmpty())
        return {};
    return first.isEmpty()
               ? QCoreApplication::translate("Worker", "decoding it failed with status %1")
                     .arg(status)
               : QCoreApplication::translate("Worker", "decoding it failed: %1").arg(first);
}

} // namespace

namespace OutputCheck
{

void check(ConversionJob &job, std::atomic_bool &troubled)
{
    JobRecord &record = job.record;
    if (record.exitStatus != 0 || !record.failLine.isEmpty() || record.stopRequested)
        return;
    // A parse that runs away ends this process, and the broker fails the file for it.
    WorkerClock::armTimeLimit(job.order.checkMilliseconds);
    struct stat info;
    struct stat named;
    // Written, and still under its staging name (its folder may have gone meanwhile).
    record.outputExists = fstat(job.stagedFd, &info) == 0 && info.st_size > 0 &&
                          lstat(record.staged.constData(), &named) == 0 &&
                          named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    record.outputSize = record.outputExists ? qint64(info.st_size) : 0;
    const QByteArray staged = held(job.stagedFd);
    // An encoder's output is read as the container it made ("m4a"), and so is a decoded input.
    const bool encoded = job.encoder != Pipeline::Encoder::None;
    const QString outputType = encoded
                                   ? Pipeline::extensionFor(job.order.outputType)
                                   : AudioLength::typeOf(job.order.outputType, job.order.output);
    const QString inputType = AudioLength::typeOf(job.order.inputType, job.order.input);
    // libsox reads neither; TagLib tells their lengths from their headers.
    const auto readHeader = [&](const QByteArray &path, const QString &type, qint64 size,
                                bool byTagLib) {
        if (!byTagLib)
            return AudioLength::read(path, type, size);
        AudioLength::Header told;
        told.seconds = TagFile::seconds(path, type);
        told.compressed = true;
        return told;
    };
    const QByteArray input = job.input->heldPath();
    const auto mayGoOn = [&record] {
        return Verdict::decide(record).result == Verdict::Result::Converted;
    };
    AudioLength::Header header;
    if (record.outputExists) {
        record.inputChanged = !job.input->stillNamed();
        header = readHeader(staged, outputType, record.outputSize, encoded);
        record.outputSeconds = header.seconds;
        record.damage = header.damage;
        if (header.seconds && !input.isEmpty())
            // A CUE track is as long as its part of the album.
            record.inputSeconds = job.order.track
                                      ? std::optional<double>(job.order.track->seconds)
                                      : readHeader(input, inputType, 0, job.decoded).seconds;
    }
    if (mayGoOn() && job.order.keepTags && !input.isEmpty()) {
        const TagCopy::Copied copied = TagCopy::copy(
            input, inputType, staged, outputType, job.order.forDevices,
            job.order.track ? job.order.track->tags() : QList<std::pair<QString, QString>>());
        record.tagProblem = copied.problem;
        record.tagWriteError = copied.writeError;
        record.tagWarnings = copied.warnings;
        if (copied.wrote && copied.writeError.isEmpty()) {
            // The header must tell the same length as before: a tag written over the audio would
            // not go unnoticed.
            record.outputSize = fstat(job.stagedFd, &info) == 0 ? qint64(info.st_size) : 0;
            const AudioLength::Header after =
                readHeader(staged, outputType, record.outputSize, encoded);
            record.tagsDamaged =
                header.seconds &&
                (!after.seconds || std::abs(*after.seconds - *header.seconds) > 0.001);
            record.damage = after.damage;
        }
    }
    struct statvfs space;
    if (fstatvfs(job.stagedFd, &space) == 0 &&
        qint64(space.f_bavail) * qint64(space.f_frsize) < shortOfSpace)
        troubled = true;
    if (mayGoOn() && header.compressed && (job.order.verifyAll || troubled)) {
        if (!encoded)
            record.damage = AudioLength::decodeProblem(staged, outputType, header.seconds);
        else if (!job.order.decoderProgram.isEmpty())
            // The held file itself, as the decoder (another process) can open it.
            record.damage = decoderProblem(job.order.decoderProgram,
                                           "/proc/" + QByteArray::number(getpid()) + "/fd/" +
                                               QByteArray::number(job.stagedFd));
    }
    WorkerClock::armTimeLimit(0);
}

} // namespace OutputCheck
