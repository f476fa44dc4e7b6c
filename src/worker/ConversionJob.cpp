// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversionJob.h"

#include "AudioLength.h"
#include "DirectInput.h"
#include "FileLoudness.h"
#include "SafeLinks.h"
#include "Staging.h"
#include "TagFile.h"
#include "WorkerClock.h"
#include "core/NameLimits.h"
#include "core/NativePath.h"
#include "core/SoxCommand.h"
#include "core/SystemTrouble.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cmath>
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

std::vector<pid_t> ConversionJob::runningStages() const
{
    std::vector<pid_t> pids;
    for (const auto &stage : stages)
        if (!stage->exited && stage->child.running())
            pids.push_back(stage->child.pid());
    return pids;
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

void ConversionJob::release()
{
    for (const QByteArray &link : std::as_const(links))
        unlink(link.constData());
    links.clear();
    if (record.placedAt.isEmpty() && !record.staged.isEmpty())
        Staging::remove(record.staged);
}

bool ConversionJob::placeable() const
{
    return order.kind == JobKind::Copy && record.started;
}

void ConversionJob::prepare()
{
    input = std::make_unique<SoxInput>(order.input);
    // A copy is of bytes: nothing of what they hold is looked at.
    if (!input->refusal().isEmpty() || input->heldPath().isEmpty() || order.kind == JobKind::Copy)
        return;
    WorkerClock::armTimeLimit(order.checkMilliseconds);
    facts = InputFacts::examine(order, input->heldPath());
    WorkerClock::armTimeLimit(0);
}

bool ConversionJob::makeReady()
{
    state = State::Done;
    if (!input)
        prepare();
    if (!input->refusal().isEmpty()) {
        record.refusal = input->refusal();
        return false;
    }
    if (const QString problem = NameLimits::problem(order.output); !problem.isEmpty()) {
        record.refusal = problem;
        return false;
    }
    record.inputSize = input->size();
    record.inputModified = input->modified();
    if (order.kind == JobKind::Copy) {
        if (input->fd() < 0) {
            record.copyError = QCoreApplication::translate("Worker", "%1 could not be opened")
                                   .arg(NativePath::display(NativePath::decode(order.input)));
            return false;
        }
        const QByteArray folder = NativePath::folderOf(order.output);
        NativePath::makeFolders(NativePath::decode(folder));
        const Staging::Created staged = Staging::create(folder);
        if (staged.fd < 0) {
            record.stagingFolder = folder;
            record.stagingError = staged.error;
            return false;
        }
        stagedFd = staged.fd;
        record.staged = staged.path;
        record.started = true;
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
    state = State::Ready;
    return true;
}

void ConversionJob::unready()
{
    release();
    record.staged.clear();
    if (stagedFd >= 0)
        ::close(std::exchange(stagedFd, -1));
    input.reset();
    facts = {};
    direct = false;
    downMix.clear();
    record.downMixedFrom = 0;
    state = State::Queued;
}

bool ConversionJob::launch(SafeLinks &safeLinks)
{
    // Another file has taken the input's name since the job was made ready: that is the one sox
    // reads, so the job is made ready again, for it.
    if (state == State::Ready && !input->stillNamed())
        unready();
    if (state != State::Ready && !makeReady())
        return false;
    state = State::Done;
    pass = order.normalizeTo ? Pass::Measure : Pass::Convert;
    if (!startChain(safeLinks))
        return false;
    record.started = true;
    state = State::Running;
    progress = std::make_unique<ReadProgress>(stages.front()->child.pid(), order.input);
    stall = std::make_unique<StallWatch>(order.stallSeconds);
    return true;
}

void ConversionJob::planChain()
{
    const QByteArray held = input->heldPath();
    const QString type = AudioLength::typeOf(order.inputType, order.input);
    const int limit = Pipeline::channelLimit(order.outputType);
    // A CUE track is sox's to cut, samples measured are sox's to write, and a length sox is told
    // to read past is not the encoder's.
    const bool mayGoDirect =
        !facts.decoded && !order.track && !order.replayGain && !order.normalizeTo &&
        !facts.ignoreLength && !facts.lengthDoubted &&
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

bool ConversionJob::metered() const
{
    if (pass != Pass::Convert)
        return true;
    // A lossy output (sox's Ogg, lame's MP3) is measured as it was written, not on the way.
    return (order.replayGain || order.normalizeTo) &&
           !Loudness::measuredFromOutput(AudioLength::typeOf(order.outputType, order.output));
}

bool ConversionJob::soxPipes() const
{
    return !direct && (encoder != Pipeline::Encoder::None || metered());
}

bool ConversionJob::startChain(SafeLinks &safeLinks)
{
    const QByteArray inputPath = safeLinks.forSox(order.input, links);
    const QByteArray outputPath = safeLinks.forSox(record.staged, links);
    const QByteArray pipe("-");
    const bool measuring = metered();
    const bool converting = pass == Pass::Convert;
    ChainStage *decoder =
        facts.decoded ? addStage(StageRecord::Role::Decoder, order.decoderProgram) : nullptr;
    sox = direct ? nullptr : addStage(std::nullopt, order.soxProgram);
    // After the meter: the encoder of the type, or for a type of sox's own a second sox that
    // writes it from the WAV the first one measured; nothing in a pass that only measures.
    ChainStage *encoderStage = nullptr;
    writer = nullptr;
    if (converting && encoder != Pipeline::Encoder::None)
        encoderStage = addStage(StageRecord::Role::Encoder, order.encoderProgram);
    else if (converting && measuring)
        encoderStage = writer = addStage(StageRecord::Role::Encoder, order.soxProgram);
    const bool piped = soxPipes();
    if (piped)
        sox->output->hideWarning("wav: Length in output .wav header will be wrong since can't "
                                 "seek to fix it");
    // The sox vector, with "-t wav -" on each side that is a pipe, and the encoder's pipe of
    // samples it takes; a normalising pass's effects after it.
    QStringList inputOptions =
        decoder ? Pipeline::pipedInputOptions(order.inputOptions) : order.inputOptions;
    if (facts.ignoreLength && !inputOptions.contains(QStringLiteral("--ignore-length")))
        inputOptions.prepend(QStringLiteral("--ignore-length"));
    const Pipeline::Samples carried =
        decoder ? Pipeline::decodedSamples(facts.samples) : facts.samples;
    const QStringList soxOwn = Pipeline::soxOutputOptions(
        AudioLength::typeOf(order.outputType, order.output), order.outputOptions, facts.encoding);
    // To the encoder, the samples it takes; to the meter and the second sox, the samples the
    // type would get, as integers or floats the meter reads.
    QStringList outputOptions =
        !piped ? soxOwn
        : encoder != Pipeline::Encoder::None
            ? Pipeline::pipedOutputOptions(order.outputOptions,
                                           Pipeline::encodedSamples(encoder, carried))
            : Pipeline::pipedOutputOptions(soxOwn, carried);
    if (!downMix.isEmpty())
        outputOptions = Pipeline::downMixOptions(outputOptions);
    // A CUE track cut out of its album to the sample (by the decoder, where there is one), the
    // down-mix, then a normalising pass's effects.
    QStringList effects;
    if (const std::optional<CueTrack> &track = order.track; track && !decoder) {
        effects << QStringLiteral("trim") << QString::number(track->start) + QLatin1Char('s');
        if (track->end >= 0)
            effects << QString::number(track->end - track->start) + QLatin1Char('s');
    }
    effects << downMix;
    if (order.normalizeTo && pass != Pass::Measure)
        effects << Loudness::soxEffects(plan);
    const QStringList arguments = SoxCommand::argumentVector(
        order.verbose, inputOptions, NativePath::decode(decoder ? pipe : inputPath), outputOptions,
        NativePath::decode(piped ? pipe : outputPath), effects);
    const auto words = [](const QStringList &strings) {
        QList<QByteArray> bytes;
        bytes.reserve(strings.size());
        for (const QString &word : strings)
            bytes << NativePath::encode(word);
        return bytes;
    };

    // The pipes between the stages, sox's output through the meter where it measures; each end
    // is closed here once its stage (or the meter) has it.
    int intoSox[2] = {-1, -1};
    int fromSox[2] = {-1, -1};
    int fromMeter[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int *fd :
             {&intoSox[0], &intoSox[1], &fromSox[0], &fromSox[1], &fromMeter[0], &fromMeter[1]})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    };
    if ((decoder && pipe2(intoSox, O_CLOEXEC) != 0) || (piped && pipe2(fromSox, O_CLOEXEC) != 0) ||
        (measuring && encoderStage && pipe2(fromMeter, O_CLOEXEC) != 0)) {
        record.startErrno = errno;
        record.startProgram = sox->name;
        closeAll();
        return false;
    }
    // The meter takes what sox writes a megabyte at a time: a wake-up for each 64 KB would cost
    // more than the measuring. Where the system allows less, the pipes stay as they are.
    if (measuring)
        for (const int fd : {fromSox[1], fromMeter[1]})
            if (fd >= 0)
                fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);
    pid_t group = 0;
    const auto started = [this, &group](ChainStage &stage, const QList<QByteArray> &vector,
                                        ChildPlumbing plumbing) {
        plumbing.group = group;
        const int error = stage.child.start(stage.program, vector, order.niceIncrement, plumbing);
        if (error != 0) {
            // A helper that is not there, or not a program; any other error is the machine's.
            if (stage.role && &stage != writer &&
                (error == ENOENT || error == EACCES || error == ENOEXEC || error == ENOTDIR ||
                 error == ELOOP)) {
                record.missingProgram = stage.name;
            } else {
                // Without a program named, sox itself is not there to be started.
                record.startErrno = error;
                if (stage.role || !SystemTrouble::words(error).isEmpty())
                    record.startProgram = stage.name;
            }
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
        const bool soxStarted = started(*sox, words(arguments), {intoSox[0], fromSox[1], 0});
        ::close(std::exchange(fromSox[1], -1));
        if (!soxStarted) {
            closeAll();
            return false;
        }
    }
    // What reads sox's output: the meter, or the encoder itself.
    const int encoderInput = measuring ? fromMeter[0] : fromSox[0];
    if (encoderStage) {
        const QList<QByteArray> encoderWords =
            writer
                ? words(SoxCommand::argumentVector(order.verbose, Pipeline::pipedInputOptions({}),
                                                   NativePath::decode(pipe), soxOwn,
                                                   NativePath::decode(outputPath)))
                : Pipeline::encoderArguments(encoder, Pipeline::qualityWord(order.outputOptions),
                                             sox ? pipe : inputPath, outputPath);
        const bool ok = started(*encoderStage, encoderWords, {encoderInput, -1, 0});
        if (!ok) {
            closeAll();
            return false;
        }
    }
    if (measuring) {
        // A normalised file's true peak is what is held below the ceiling; a plain gain moves
        // it by the gain alone, so only a limiter's pass has to look.
        const bool truePeak = order.normalizeTo &&
                              (pass == Pass::Measure || plan.kind == Loudness::Plan::Kind::Limited);
        meter = std::make_unique<MeterTee>(std::exchange(fromSox[0], -1),
                                           std::exchange(fromMeter[1], -1), truePeak);
    }
    closeAll();
    return true;
}

bool ConversionJob::startNextPass(SafeLinks &safeLinks)
{
    WorkerProtocol::LoudnessRecord measured =
        meter ? meter->finish() : WorkerProtocol::LoudnessRecord();
    meter.reset();
    // The meter's input ends with sox's, whatever ended it: only a chain that ended well
    // measured the whole of it.
    const bool whole = std::all_of(stages.cbegin(), stages.cend(),
                                   [](const auto &stage) { return stage->status == 0; }) &&
                       (!sox || sox->output->failLine().isEmpty()) && !record.stopRequested;
    measured.measured = measured.measured && whole;
    if (pass == Pass::Convert) {
        record.loudness = measured;
        return whole && order.normalizeTo && convertAgain(safeLinks);
    }
    if (!whole)
        return false;
    if (!measured.measured) {
        record.loudnessFailure = measured.problem;
        return false;
    }
    const double target = *order.normalizeTo;
    if (pass == Pass::Measure) {
        plan = Loudness::plan(measured.integrated,
                              Loudness::decibelsOf(measured.truePeak.value_or(measured.samplePeak)),
                              target);
        pass = plan.kind == Loudness::Plan::Kind::Limited ? Pass::TryLimit : Pass::Convert;
    } else if (measured.integrated && !Loudness::onTarget(*measured.integrated, target)) {
        plan = Loudness::corrected(plan, *measured.integrated, target);
        // A few tries, each only measured; the last aim is converted with.
        if (++limiterTries >= maximumLimiterTries)
            pass = Pass::Convert;
    } else {
        pass = Pass::Convert;
    }
    return restart(safeLinks);
}

bool ConversionJob::convertAgain(SafeLinks &safeLinks)
{
    const QString type = AudioLength::typeOf(order.outputType, order.output);
    if (corrected || !Loudness::measuredFromOutput(type) ||
        plan.kind == Loudness::Plan::Kind::Silent)
        return false;
    // A lossy encoder moves the level by tenths of a dB: what it wrote is what counts, and it is
    // written once more where that missed the target.
    record.loudness =
        FileLoudness::measure("/proc/self/fd/" + QByteArray::number(stagedFd), type, true);
    const double target = *order.normalizeTo;
    if (!record.loudness.measured || !record.loudness.integrated ||
        std::abs(*record.loudness.integrated - target) <= Loudness::encoderSlack)
        return false;
    corrected = true;
    plan = Loudness::encoderCorrected(plan, *record.loudness.integrated, target);
    // What is measured is the output written again.
    record.loudness = {};
    return restart(safeLinks);
}

bool ConversionJob::restart(SafeLinks &safeLinks)
{
    stages.clear();
    sox = writer = nullptr;
    if (!startChain(safeLinks)) {
        record.loudnessFailure = QCoreApplication::translate(
            "Worker", "the conversion could not be started after the measurement");
        return false;
    }
    progress = std::make_unique<ReadProgress>(stages.front()->child.pid(), order.input);
    return true;
}

std::optional<double> ConversionJob::fraction() const
{
    std::optional<double> read = progress ? progress->fraction() : std::nullopt;
    if (read && order.track && order.track->albumLength > 0) {
        const CueTrack &track = *order.track;
        const double length = double(track.albumLength);
        const double from = double(track.start) / length;
        const double to = track.end < 0 ? 1.0 : double(track.end) / length;
        if (to > from)
            read = std::clamp((*read - from) / (to - from), 0.0, 1.0);
    }
    if (!read || !order.normalizeTo)
        return read;
    // Measuring reads the input once, converting once more.
    return pass == Pass::Convert ? 0.5 + *read / 2 : *read / 2;
}
