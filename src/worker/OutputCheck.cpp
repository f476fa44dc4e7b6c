// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCheck.h"

#include "AudioLength.h"
#include "BoundedRun.h"
#include "ConversionJob.h"
#include "FileCopy.h"
#include "FileLoudness.h"
#include "GainTags.h"
#include "TagCopy.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/Loudness.h"
#include "core/Pipeline.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <functional>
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

// Decodes a whole file with the decoder program, as the type's container, within milliseconds:
// empty when it decodes without an error, else what the decoder said. For the types libsox
// cannot read.
QString decoderProblem(const QByteArray &program, const QByteArray &path, const QString &type,
                       int milliseconds)
{
    const BoundedRun::Ran ran = BoundedRun::run(program, Pipeline::verifyArguments(path, type),
                                                milliseconds, WorkerProtocol::outputBudget);
    if (!ran.started)
        return QCoreApplication::translate("Worker", "the decoder could not be started");
    if (ran.timedOut)
        return QCoreApplication::translate("Worker", "decoding it took more than %1 s")
            .arg(milliseconds / 1000);
    // Any error it reports counts, whatever its status: the first says what is wrong.
    const QString first = QString::fromUtf8(ran.output.left(ran.output.indexOf('\n'))).trimmed();
    if (ran.status == 0 && first.isEmpty())
        return {};
    return first.isEmpty()
               ? QCoreApplication::translate("Worker", "decoding it failed with status %1")
                     .arg(ran.status)
               : QCoreApplication::translate("Worker", "decoding it failed: %1").arg(first);
}

// A copy's check is its making: the bytes, then that the input held still is what was opened
// and the copy is as long as it.
void copy(ConversionJob &job)
{
    JobRecord &record = job.record;
    const FileCopy::Copied copied =
        FileCopy::copy(job.input->fd(), job.stagedFd, job.order.hashInput, job.stopCopy);
    if (copied.stopped) {
        record.stopRequested = true;
        return;
    }
    record.copyError = copied.error;
    record.inputHash = copied.hash;
    struct stat info;
    struct stat named;
    record.outputExists = fstat(job.stagedFd, &info) == 0 &&
                          lstat(record.staged.constData(), &named) == 0 &&
                          named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    record.outputSize = record.outputExists ? qint64(info.st_size) : 0;
    record.inputChanged = !job.input->stillNamed() || !job.input->unchanged();
    if (record.copyError.isEmpty() && record.outputSize != record.inputSize)
        record.damage = QCoreApplication::translate("Worker", "%1 of %2 bytes were copied")
                            .arg(record.outputSize)
                            .arg(record.inputSize);
}

// The length the output is held to: what the header states, or what a decode of the input
// finds where the header was doubted (its stated length then kept for the warning).
void measureInput(const ConversionJob &job, const QByteArray &input, JobRecord &record)
{
    const InputFacts &facts = job.facts;
    // A CUE track is as long as its part of the album.
    if (job.order.track) {
        record.inputSeconds = job.order.track->seconds;
        return;
    }
    if (facts.decoded) {
        // What its header stated before the chain began (TagLib's, or ffprobe's where TagLib
        // knows no such file): an input cut short meanwhile would tell its shorter length now.
        record.inputSeconds = facts.seconds ? facts.seconds : facts.estimate;
        return;
    }
    if (!facts.lengthDoubted) {
        record.inputSeconds = facts.seconds;
        return;
    }
    // Half the check's time, so that an estimate can still stand in.
    const std::optional<double> measured =
        AudioLength::measure(input, facts.soxType, job.order.checkMilliseconds / 2);
    record.inputSeconds = measured ? measured : facts.estimate;
    if (record.inputSeconds && facts.statedSeconds &&
        std::abs(*record.inputSeconds - *facts.statedSeconds) > Verdict::toleranceSeconds)
        record.statedSeconds = facts.statedSeconds;
}

// The gain tags the output gets (see GainRules), and what the normalisation has to say; true
// when the output was written to.
bool writeGains(ConversionJob &job, const QByteArray &staged, const QString &outputType,
                const QString &inputType, bool carriedGains,
                const std::function<int()> &inputChannels, int outputChannels)
{
    const JobOrder &order = job.order;
    JobRecord &record = job.record;
    // A lossy output (sox's Ogg, lame's MP3) is measured as it was written, decoded; a
    // normalised one's true peak too, which its encoder may have lifted over the ceiling.
    if ((order.replayGain || order.normalizeTo) && Loudness::measuredFromOutput(outputType) &&
        !record.loudness.measured)
        record.loudness = FileLoudness::measure(staged, outputType, order.normalizeTo.has_value());
    if (order.normalizeTo)
        record.loudnessWarnings << Loudness::normalizeReport(job.plan, *order.normalizeTo,
                                                             record.loudness);
    const bool changed =
        order.normalizeTo.has_value() ||
        Loudness::changesLoudness(order.inputOptions, inputChannels(), outputChannels);
    // Without Keep tags sox may still have copied an input's gains; they are looked at where
    // they could lie.
    const bool wanted = order.replayGain || carriedGains || (!order.keepTags && changed);
    if (!wanted)
        return false;
    if (!GainTags::holdsGains(outputType)) {
        if (order.replayGain)
            record.loudnessWarnings << QCoreApplication::translate(
                "Worker", "no ReplayGain written: files of this type hold no tags");
        return false;
    }
    QStringList warnings;
    const GainTags::Written written = GainTags::rewrite(
        staged, outputType, inputType == QLatin1String("opus"), [&](const GainRules::Gains &held) {
            const GainRules::Decided decided =
                GainRules::decide(held, record.loudness, order.replayGain, changed);
            warnings = decided.warnings;
            return decided.gains;
        });
    record.loudnessWarnings << warnings;
    if (!written.writeError.isEmpty())
        record.tagWriteError = written.writeError;
    else if (!written.problem.isEmpty())
        record.loudnessWarnings << written.problem;
    return written.wrote && written.writeError.isEmpty();
}

} // namespace

namespace OutputCheck
{

QString tagType(const QString &outputType, const QByteArray &output)
{
    // An encoder's output is read as the container it made ("m4a").
    return Pipeline::encoderFor(outputType) != Pipeline::Encoder::None
               ? Pipeline::extensionFor(outputType)
               : AudioLength::typeOf(outputType, output);
}

void check(ConversionJob &job, std::atomic_bool &troubled)
{
    JobRecord &record = job.record;
    if (job.order.kind == JobKind::Copy) {
        copy(job);
        return;
    }
    if (record.exitStatus != 0 || !record.failLine.isEmpty() || record.stopRequested ||
        !record.loudnessFailure.isEmpty())
        return;
    // A parse that runs away ends this process, and the broker fails the file for it.
    WorkerClock::armTimeLimit(job.order.checkMilliseconds);
    struct stat info;
    struct stat named;
    // Written, and still under its staging name (its folder may have gone meanwhile).
    const bool kept = fstat(job.stagedFd, &info) == 0 &&
                      lstat(record.staged.constData(), &named) == 0 &&
                      named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    record.outputExists = kept && info.st_size > 0;
    record.outputSize = record.outputExists ? qint64(info.st_size) : 0;
    const QByteArray input = job.input->heldPath();
    if (kept && info.st_size == 0 && !job.facts.decoded && job.facts.soxType.size() > 0 &&
        AudioLength::measure(input, job.facts.soxType, job.order.checkMilliseconds / 2) == 0.0) {
        // Nothing written for an input of no audio is its output (WavPack has no empty form).
        record.outputExists = true;
        record.inputSeconds = 0.0;
        record.outputSeconds = 0.0;
        WorkerClock::armTimeLimit(0);
        return;
    }
    const QByteArray staged = held(job.stagedFd);
    // An encoder's output is read as the container it made ("m4a"), and so is a decoded input.
    const bool encoded = job.encoder != Pipeline::Encoder::None;
    const QString outputType = tagType(job.order.outputType, job.order.output);
    const QString inputType = AudioLength::typeOf(job.order.inputType, job.order.input);
    // libsox reads neither; TagLib tells their lengths from their headers.
    const auto readHeader = [&](const QByteArray &path, const QString &type, qint64 size,
                                bool byTagLib) {
        if (!byTagLib)
            return AudioLength::read(path, type, size);
        const TagFile::Properties properties = TagFile::properties(path, type);
        AudioLength::Header told;
        told.seconds = properties.seconds;
        told.channels = properties.channels;
        told.compressed = true;
        return told;
    };
    const auto mayGoOn = [&record] {
        return Verdict::decide(record).result == Verdict::Result::Converted;
    };
    AudioLength::Header header;
    if (record.outputExists) {
        record.inputChanged = !job.input->stillNamed() || !job.input->unchanged();
        header = readHeader(staged, outputType, record.outputSize, encoded);
        record.outputSeconds = header.seconds;
        record.damage = header.damage;
        if (header.seconds && !input.isEmpty())
            measureInput(job, input, record);
        // A size the person chose is no loss to tell of.
        if (!job.order.outputOptions.contains(QStringLiteral("-b"))) {
            record.inputBits = job.facts.losslessBits;
            record.outputBits = job.encoder == Pipeline::Encoder::Alac
                                    ? TagFile::bitsPerSample(staged, outputType).value_or(0)
                                    : header.losslessBits;
        }
    }
    bool tagsWritten = false;
    bool carriedGains = false;
    if (mayGoOn() && job.order.keepTags && !input.isEmpty()) {
        const TagCopy::Copied copied = TagCopy::copy(
            input, inputType, staged, outputType, job.order.forDevices,
            job.order.track ? job.order.track->tags() : QList<std::pair<QString, QString>>());
        record.tagProblem = copied.problem;
        record.tagWriteError = copied.writeError;
        record.tagWarnings = copied.warnings;
        tagsWritten = copied.wrote && copied.writeError.isEmpty();
        carriedGains = copied.carriedGains;
    }
    // The input's channels are read only where a change of them is a question.
    const auto inputChannels = [&] {
        return input.isEmpty() ? 0 : readHeader(input, inputType, 0, job.facts.decoded).channels;
    };
    if (mayGoOn())
        tagsWritten = writeGains(job, staged, outputType, inputType, carriedGains, inputChannels,
                                 header.channels) ||
                      tagsWritten;
    if (tagsWritten) {
        // The header must tell the same length as before: a tag written over the audio would
        // not go unnoticed.
        record.outputSize = fstat(job.stagedFd, &info) == 0 ? qint64(info.st_size) : 0;
        const AudioLength::Header after =
            readHeader(staged, outputType, record.outputSize, encoded);
        // An output of no audio has none a tag could damage, and libsox's reading of an MP3
        // without a frame of audio depends on the bytes before it.
        record.tagsDamaged = header.seconds && *header.seconds > Verdict::toleranceSeconds &&
                             (!after.seconds || std::abs(*after.seconds - *header.seconds) > 0.001);
        record.damage = after.damage;
    }
    struct statvfs space;
    if (fstatvfs(job.stagedFd, &space) == 0 &&
        qint64(space.f_bavail) * qint64(space.f_frsize) < shortOfSpace)
        troubled = true;
    if (mayGoOn() && header.compressed && (job.order.verifyAll || troubled)) {
        // libsox decodes what lame writes, as it decoded its own MP3s, cover and all.
        if (!encoded || job.encoder == Pipeline::Encoder::Mp3)
            record.damage = AudioLength::decodeProblem(staged, outputType, header.seconds);
        else if (!job.order.decoderProgram.isEmpty())
            // The held file itself, as the decoder (another process) can open it.
            record.damage = decoderProblem(job.order.decoderProgram,
                                           "/proc/" + QByteArray::number(getpid()) + "/fd/" +
                                               QByteArray::number(job.stagedFd),
                                           outputType, job.order.checkMilliseconds / 2);
    }
    WorkerClock::armTimeLimit(0);
    if (mayGoOn() && job.order.hashInput && job.input->fd() >= 0)
        record.inputHash = FileCopy::hash(job.input->fd());
}

} // namespace OutputCheck
