// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversionJob.h"

#include "AudioLength.h"
#include "DirectInput.h"
#include "SafeLinks.h"
#include "Staging.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/NativePath.h"
#include "core/SoxCommand.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace WorkerProtocol;

QByteArray ChainStage::named(QByteArrayView bytes)
{
    if (prefix.isEmpty())
        return bytes.toByteArray();
    QByteArray shown;
    for (const char byte : bytes) {
        if (atLineStart)
            shown += prefix;
        shown += byte;
        atLineStart = byte == '\n';
    }
    return shown;
}

ConversionJob::ConversionJob(JobOrder given) : order(std::move(given))
{
    record.id = order.id;
}

ConversionJob::~ConversionJob()
{
    if (stagedFd >= 0)
        ::close(stagedFd);
}

void ConversionJob::signal(int number) const
{
    for (const auto &stage : stages)
        if (!stage->exited) {
            stage->child.signal(number);
            return;
        }
}

bool ConversionJob::allExited() const
{
    return std::all_of(stages.cbegin(), stages.cend(),
                       [](const auto &stage) { return stage->exited; });
}

pid_t ConversionJob::soxPid() const
{
    if (sox)
        return sox->child.pid();
    return stages.empty() ? 0 : stages.front()->child.pid();
}

std::optional<double> ConversionJob::fraction() const
{
    std::optional<double> read = progress ? progress->fraction() : std::nullopt;
    if (!read || !order.track || order.track->albumLength <= 0)
        return read;
    const CueTrack &track = *order.track;
    const double length = double(track.albumLength);
    const double from = double(track.start) / length;
    const double to = track.end < 0 ? 1.0 : double(track.end) / length;
    return to > from ? std::clamp((*read - from) / (to - from), 0.0, 1.0) : read;
}

void ConversionJob::release()
{
    for (const QByteArray &link : std::as_const(links))
        unlink(link.constData());
    links.clear();
    if (record.placedAt.isEmpty() && !record.staged.isEmpty())
        Staging::remove(record.staged);
}

void ConversionJob::prepare()
{
    input = std::make_unique<SoxInput>(order.input);
    if (!input->refusal().isEmpty() || input->heldPath().isEmpty())
        return;
    WorkerClock::armTimeLimit(order.checkMilliseconds);
    facts = InputFacts::examine(order, input->heldPath());
    WorkerClock::armTimeLimit(0);
}

bool ConversionJob::launch(SafeLinks &safeLinks)
{
    state = State::Done;
    if (!input)
        prepare();
    if (!input->refusal().isEmpty()) {
        record.refusal = input->refusal();
        return false;
    }
    encoder = Pipeline::encoderFor(order.outputType);
    if (input->heldPath().isEmpty())
        // Not there, or not to be read: sox says which.
        facts.decoded = Pipeline::needsDecoder(NativePath::decode(order.input), order.inputType);
    record.soxRefusal = facts.soxRefusal;
    // A file that needs a program that is not there fails with that reason, before anything is
    // made for it.
    if (encoder != Pipeline::Encoder::None && order.encoderProgram.isEmpty())
        record.missingProgram = Pipeline::encoderProgram(order.outputType);
    else if (facts.decoded && order.decoderProgram.isEmpty())
        record.missingProgram = Pipeline::decoderProgram();
    if (!record.missingProgram.isEmpty())
        return false;
    planChain();
    const QByteArray folder = NativePath::folderOf(order.output);
    // A mirrored tree gets its folders as they are needed.
    NativePath::makeFolders(NativePath::decode(folder));
    const Staging::Created staged = Staging::create(folder);
    if (staged.fd < 0) {
        record.stagingFolder = folder;
        record.stagingError = staged.error;
        return false;
    }
    stagedFd = staged.fd;
    record.staged = staged.path;
    if (!startChain(safeLinks))
        return false;
    record.started = true;
    state = State::Running;
    progress = std::make_unique<ReadProgress>(stages.front()->child.pid(), order.input);
    return true;
}

void ConversionJob::planChain()
{
    const QByteArray held = input->heldPath();
    const QString type = AudioLength::typeOf(order.inputType, order.input);
    const int limit = Pipeline::channelLimit(order.outputType);
    // A CUE track is sox's to cut, and a length sox is told to read past is not the encoder's.
    const bool mayGoDirect =
        !facts.decoded && !order.track && !facts.ignoreLength && !facts.lengthDoubted &&
        Pipeline::directInputTypes(encoder).contains(type) &&
        Pipeline::mayLeaveSoxOut(encoder, order.inputOptions, order.outputOptions, order.verbose);
    if (held.isEmpty() || (!mayGoDirect && limit == 0))
        return;
    WorkerClock::armTimeLimit(order.checkMilliseconds);
    const DirectInput::Shape shape =
        mayGoDirect ? DirectInput::inspect(held, type) : DirectInput::Shape();
    int channels = shape.channels;
    if (limit > 0 && channels == 0)
        channels = facts.decoded ? TagFile::channels(held, type)
                                 : AudioLength::read(held, type, 0).channels;
    WorkerClock::armTimeLimit(0);
    if (limit > 0 && channels > limit) {
        // sox reads Ogg Vorbis in Vorbis's channel order; the decoder writes WAV's.
        const bool vorbisOrder =
            !facts.decoded && (type == QLatin1String("ogg") || type == QLatin1String("oga") ||
                               type == QLatin1String("vorbis"));
        downMix = Pipeline::downMixEffect(channels, vorbisOrder);
        if (!downMix.isEmpty())
            record.downMixedFrom = channels;
        return;
    }
    direct = shape.readable;
}

ChainStage *ConversionJob::addStage(std::optional<StageRecord::Role> role,
                                    const QByteArray &program)
{
    auto stage = std::make_unique<ChainStage>();
    stage->role = role;
    stage->program = program;
    stage->output = std::make_unique<SoxOutput>(program, WorkerProtocol::outputBudget);
    stage->name = QString::fromLocal8Bit(program.mid(program.lastIndexOf('/') + 1));
    if (role)
        stage->prefix =
            (*role == StageRecord::Role::Decoder
                 ? QCoreApplication::translate("Worker", "%1 (decoder): ").arg(stage->name)
                 : QCoreApplication::translate("Worker", "%1 (encoder): ").arg(stage->name))
                .toUtf8();
    stages.push_back(std::move(stage));
    return stages.back().get();
}

bool ConversionJob::startChain(SafeLinks &safeLinks)
{
    const QByteArray inputPath = safeLinks.forSox(order.input, links);
    const QByteArray outputPath = safeLinks.forSox(record.staged, links);
    const QByteArray pipe("-");
    ChainStage *decoder =
        facts.decoded ? addStage(StageRecord::Role::Decoder, order.decoderProgram) : nullptr;
    sox = direct ? nullptr : addStage(std::nullopt, order.soxProgram);
    ChainStage *encoderStage = encoder != Pipeline::Encoder::None
                                   ? addStage(StageRecord::Role::Encoder, order.encoderProgram)
                                   : nullptr;
    // The sox vector, with "-t wav -" on each side that is a pipe, and the encoder's pipe of
    // samples it takes; a CUE track cut out of its album to the sample (by the decoder, where
    // there is one), then the down-mix.
    QList<QByteArray> soxWords;
    if (sox) {
        QStringList inputOptions =
            decoder ? Pipeline::pipedInputOptions(order.inputOptions) : order.inputOptions;
        if (facts.ignoreLength && !inputOptions.contains(QStringLiteral("--ignore-length")))
            inputOptions.prepend(QStringLiteral("--ignore-length"));
        const Pipeline::Samples carried =
            decoder ? Pipeline::decodedSamples(facts.samples) : facts.samples;
        QStringList outputOptions =
            encoderStage
                ? Pipeline::pipedOutputOptions(order.outputOptions,
                                               Pipeline::encodedSamples(encoder, carried))
                : Pipeline::soxOutputOptions(AudioLength::typeOf(order.outputType, order.output),
                                             order.outputOptions, facts.encoding);
        if (!downMix.isEmpty())
            outputOptions = Pipeline::downMixOptions(outputOptions);
        QStringList effects;
        if (const std::optional<CueTrack> &track = order.track; track && !decoder) {
            effects << QStringLiteral("trim") << QString::number(track->start) + QLatin1Char('s');
            if (track->end >= 0)
                effects << QString::number(track->end - track->start) + QLatin1Char('s');
        }
        effects << downMix;
        const QStringList arguments = SoxCommand::argumentVector(
            order.verbose, inputOptions, NativePath::decode(decoder ? pipe : inputPath),
            outputOptions, NativePath::decode(encoderStage ? pipe : outputPath), effects);
        soxWords.reserve(arguments.size());
        for (const QString &argument : arguments)
            soxWords << NativePath::encode(argument);
    }

    // The pipes between the stages; each end is closed here once its stage has it.
    int intoSox[2] = {-1, -1};
    int fromSox[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int fd : {intoSox[0], intoSox[1], fromSox[0], fromSox[1]})
            if (fd >= 0)
                ::close(fd);
        intoSox[0] = intoSox[1] = fromSox[0] = fromSox[1] = -1;
    };
    if ((decoder && pipe2(intoSox, O_CLOEXEC) != 0) ||
        (encoderStage && sox && pipe2(fromSox, O_CLOEXEC) != 0)) {
        record.startErrno = errno;
        closeAll();
        return false;
    }
    pid_t group = 0;
    const auto started = [this, &group](ChainStage &stage, const QList<QByteArray> &words,
                                        ChildPlumbing plumbing) {
        plumbing.group = group;
        const int error = stage.child.start(stage.program, words, order.niceIncrement, plumbing);
        if (error != 0) {
            if (stage.role)
                record.missingProgram = stage.name;
            else
                record.startErrno = error;
            signal(SIGKILL);
            return false;
        }
        if (group == 0)
            group = stage.child.group();
        return true;
    };
    if (decoder) {
        const std::optional<std::pair<qint64, qint64>> part =
            order.track ? std::optional(std::pair(order.track->start, order.track->end))
                        : std::nullopt;
        const bool ok =
            started(*decoder,
                    Pipeline::decoderArguments(inputPath, AudioLength::typeOf({}, order.input),
                                               facts.samples, part),
                    {-1, intoSox[1], 0});
        ::close(std::exchange(intoSox[1], -1));
        if (!ok) {
            closeAll();
            return false;
        }
    }
    if (sox) {
        const bool soxStarted = started(*sox, soxWords, {intoSox[0], fromSox[1], 0});
        ::close(std::exchange(fromSox[1], -1));
        if (!soxStarted) {
            closeAll();
            return false;
        }
    }
    if (encoderStage) {
        const bool ok =
            started(*encoderStage,
                    Pipeline::encoderArguments(encoder, Pipeline::qualityWord(order.outputOptions),
                                               sox ? pipe : inputPath, outputPath),
                    {fromSox[0], -1, 0});
        if (!ok) {
            closeAll();
            return false;
        }
    }
    closeAll();
    return true;
}
