// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRun.h"

#include "AlbumTagWriter.h"
#include "BlockConsole.h"
#include "DescriptorBudget.h"
#include "NativePath.h"
#include "Pipeline.h"
#include "Platform.h"
#include "SoxCommand.h"
#include "TaskClient.h"

#include <QSet>
#include <algorithm>

namespace
{

// 100 × done ÷ count, computed in single precision as the progress bar has always shown it.
double percent(qsizetype done, qsizetype count)
{
    return double(float(done) / float(count) * 100.0f);
}

// Orders jobs by key, the largest first. Keys down to share × the first of a run count as one
// and keep the list's order: files of one length read a few samples apart, and their sizes may
// differ by half as the audio compresses well or badly.
template <typename Key>
void largestFirst(QList<int>::iterator first, QList<int>::iterator last, double share,
                  const Key &key)
{
    std::stable_sort(first, last, [&](int a, int b) { return key(a) > key(b); });
    while (first != last) {
        const double top = key(*first);
        auto end = std::next(first);
        while (end != last && key(*end) >= top * share)
            ++end;
        std::sort(first, end);
        first = end;
    }
}

} // namespace

struct BatchRun::Slot {
    Slot(BatchRun &run, bool blocks)
        : block(blocks ? std::make_unique<BlockConsole>(run.m_console) : nullptr),
          wrap(std::make_unique<TaskWrap>(run.m_platform, block ? *block : run.m_console))
    {
        wrap->setSoxView(&run.m_client);
        QObject::connect(wrap.get(), &TaskWrap::done, &run,
                         [&run, this](TaskWrap::Outcome outcome) { run.slotDone(*this, outcome); });
        QObject::connect(wrap.get(), &TaskWrap::queuedTaskStarted, &run,
                         [&run, this] { run.queuedStarted(*this); });
        QObject::connect(wrap.get(), &TaskWrap::queuedTaskWithdrawn, &run,
                         [&run, this] { run.queuedWithdrawn(*this); });
        QObject::connect(wrap.get(), &TaskWrap::queuedTaskLost, &run,
                         [&run, this](const WorkerProtocol::JobRecord &record) {
                             run.queuedLost(*this, record);
                         });
        QObject::connect(
            wrap.get(), &TaskWrap::placed, &run,
            [&run, this](const WorkerProtocol::JobRecord &record) { run.placed(*this, record); });
        QObject::connect(wrap.get(), &TaskWrap::progress, &run, [&run, this](double fraction) {
            if (running >= 0)
                emit run.jobProgress(running, fraction);
        });
    }

    std::unique_ptr<BlockConsole> block;
    std::unique_ptr<TaskWrap> wrap;
    // The job converting, the one queued behind it, and those whose child has ended and whose
    // output is being checked and placed.
    int running = -1;
    int queued = -1;
    QList<int> placing;
};

BatchRun::BatchRun(Platform &platform, ConsoleSink &console, const TaskClient &client,
                   QList<BatchJob> jobs, Command command, int slotCount, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console), m_client(client),
      m_jobs(std::move(jobs)), m_command(std::move(command)),
      m_inputType(SoxCommand::typeWord(m_command.inputOptions)),
      m_outputType(SoxCommand::typeWord(m_command.outputOptions))
{
    // Looked up once for the whole batch: where sox lives, and the programs of its chains.
    const TaskWrap::Launch launch{platform.soxProgram(), m_command.niceIncrement};
    if (const QString encoder = Pipeline::encoderProgram(m_outputType); !encoder.isEmpty())
        m_encoderProgram = platform.helperProgram(encoder).toLocal8Bit();
    // The decoder also checks an encoder's output where outputs are decoded in full, and reads
    // any input sox refuses.
    m_decoderProgram = platform.helperProgram(Pipeline::decoderProgram()).toLocal8Bit();
    m_probeProgram = platform.helperProgram(Pipeline::probeProgram()).toLocal8Bit();
    // No more workers than the program's descriptors allow: fewer at once, all converted.
    const int count = DescriptorBudget::workers(std::max(1, slotCount));
    for (int i = 0; i < count; ++i) {
        m_slots.push_back(std::make_unique<Slot>(*this, count > 1));
        m_slots.back()->wrap->setLaunch(launch);
    }
    m_order.reserve(m_jobs.size());
    for (int job = 0; job < m_jobs.size(); ++job)
        m_order << job;
    // The biggest first, a guess at the longest until the lengths are read.
    if (count > 1)
        largestFirst(m_order.begin(), m_order.end(), 0.5,
                     [this](int job) { return double(m_jobs.at(job).size); });
    if (m_command.replayGain && !m_command.albums.isEmpty()) {
        m_albums = std::make_unique<AlbumGain>(m_command.albums, m_command.absentTracks);
        m_albumWriter = std::make_unique<AlbumTagWriter>(platform);
        connect(m_albumWriter.get(), &AlbumTagWriter::written, this,
                [this](int album, const QStringList &errors) {
                    tellAlbum(m_writingAlbums.take(album), errors);
                    fill();
                });
    }
    m_grace.setSingleShot(true);
    m_grace.setInterval(stopGraceMs);
    connect(&m_grace, &QTimer::timeout, this, &BatchRun::killRemaining);
    m_killGrace.setSingleShot(true);
    m_killGrace.setInterval(killGraceMs);
    connect(&m_killGrace, &QTimer::timeout, this, [this] {
        for (const auto &slot : m_slots)
            if (slot->running >= 0 || slot->queued >= 0 || !slot->placing.isEmpty())
                slot->wrap->killWorker();
    });
    connect(m_slots.front()->wrap.get(), &TaskWrap::swept, this, [this](int removed) {
        // Only the first sweep is of an earlier run's leftovers; later ones clean up after a
        // worker of this batch.
        if (!std::exchange(m_sweepHeard, true) && removed > 0)
            emit leftoversRemoved(removed);
    });
}

// The workers go with their slots and end whatever they still hold.
BatchRun::~BatchRun() = default;

QList<qint64> BatchRun::workerIds() const
{
    QList<qint64> ids;
    for (const auto &slot : m_slots)
        if (const qint64 id = slot->wrap->workerId(); id > 0)
            ids << id;
    return ids;
}

void BatchRun::start()
{
    if (m_phase != Phase::Idle)
        return;
    m_phase = Phase::Running;
    emit progressChanged(5.0);
    // What an earlier run that stopped left in these folders goes first, in the first worker,
    // before its first job; the others' staging files are locked as they are made.
    QSet<QString> folders;
    for (const BatchJob &job : m_jobs)
        folders.insert(NativePath::folderOf(job.output));
    QList<QByteArray> named;
    for (const QString &folder : std::as_const(folders))
        named << NativePath::encode(folder);
    if (!named.isEmpty())
        m_slots.front()->wrap->sweep(named);
    fill();
}

void BatchRun::setLengths(const QList<double> &seconds)
{
    if (m_slots.size() < 2 || seconds.size() != m_jobs.size())
        return;
    // A job of unknown length counts as long as its size would be at the bytes per second of
    // those whose length is known.
    double bytes = 0;
    double known = 0;
    for (int job = 0; job < m_jobs.size(); ++job)
        if (seconds.at(job) > 0 && m_jobs.at(job).size > 0) {
            bytes += double(m_jobs.at(job).size);
            known += seconds.at(job);
        }
    const double rate = known > 0 ? bytes / known : 1.0;
    const auto length = [&](int job) {
        return seconds.at(job) >= 0 ? seconds.at(job) : double(m_jobs.at(job).size) / rate;
    };
    largestFirst(m_order.begin() + m_next, m_order.end(), 0.99, length);
}

void BatchRun::fill()
{
    // A job refused before its child starts ends inside this loop; its end must not start
    // another loop.
    if (m_filling)
        return;
    m_filling = true;
    // With one slot a job starts only once the last has ended, so that whatever is changed as
    // one ends reaches the next. With more, each slot's worker also holds the job after its
    // running one.
    const auto mayStart = [this] {
        return m_phase != Phase::Stopping && (!m_handedBack.empty() || m_next < m_jobs.size());
    };
    // Handed back by a worker that died and not started again before a stop: they have started
    // once, so they end, cancelled.
    while (m_phase == Phase::Stopping && !m_handedBack.empty()) {
        const int job = m_handedBack.front();
        m_handedBack.pop_front();
        JobEnd end;
        end.result = Result::Cancelled;
        end.detail = tr("Cancelled");
        endJob(job, end);
    }
    for (const auto &slot : m_slots)
        while (slot->running < 0 && slot->queued < 0 && mayStart())
            startJob(*slot, false);
    // Idle slots first: a queued job waits for its slot's running one.
    if (m_slots.size() > 1)
        for (const auto &slot : m_slots)
            while (slot->running >= 0 && slot->queued < 0 && mayStart())
                startJob(*slot, true);
    m_filling = false;
    // Everything handed over: the workers place their last outputs without waiting for more.
    if (m_phase == Phase::Running && m_handedBack.empty() && m_next >= m_jobs.size()) {
        m_phase = Phase::HandedOver;
        for (const auto &slot : m_slots)
            slot->wrap->finishing();
    }
    if (m_active == 0 && (m_phase == Phase::Stopping || m_phase == Phase::HandedOver))
        finish();
}

void BatchRun::startJob(Slot &slot, bool queued)
{
    int job;
    if (!m_handedBack.empty()) {
        job = m_handedBack.front();
        m_handedBack.pop_front();
    } else {
        job = m_order.at(m_next++);
    }
    const BatchJob &wanted = m_jobs.at(job);
    ++m_active;
    WorkerProtocol::JobOrder order;
    order.id = quint64(job);
    order.kind = wanted.kind;
    order.exactName = wanted.exactName;
    order.supersedes = NativePath::encode(wanted.supersedes);
    order.supersededSize = wanted.superseded.size;
    order.supersededModified = wanted.superseded.modified;
    order.inputTime = m_command.inputTime;
    order.hashInput = m_command.hashInputs;
    order.inputOptions = m_command.inputOptions;
    order.outputOptions = m_command.outputOptions;
    order.verbose = m_client.isVerbose();
    order.input = NativePath::encode(wanted.input);
    order.output = NativePath::encode(wanted.output);
    order.numberedFrom = NativePath::encode(wanted.numberedFrom);
    order.number = wanted.number;
    order.replace = wanted.replace;
    order.inputType = m_inputType;
    order.outputType = m_outputType;
    order.keepTags = m_command.keepTags;
    order.verifyAll = m_command.verifyAll || m_troubled;
    order.forDevices = m_command.forDevices;
    order.track = wanted.track;
    order.decoderProgram = m_decoderProgram;
    order.encoderProgram = m_encoderProgram;
    order.probeProgram = m_probeProgram;
    order.replayGain = m_command.replayGain;
    order.normalizeTo = m_command.normalizeTo;
    order.stallSeconds = m_command.stallSeconds;
    if (queued) {
        slot.queued = job;
        slot.wrap->queueTask(std::move(order));
        return;
    }
    becomeRunning(slot, job);
    slot.wrap->initializeTask();
    slot.wrap->runTask(std::move(order));
}

void BatchRun::becomeRunning(Slot &slot, int job)
{
    slot.running = job;
    emit jobStarted(job);
}

void BatchRun::queuedStarted(Slot &slot)
{
    becomeRunning(slot, std::exchange(slot.queued, -1));
    fill();
}

void BatchRun::queuedWithdrawn(Slot &slot)
{
    const int job = std::exchange(slot.queued, -1);
    if (job < 0)
        return;
    --m_active;
    // Not stopped but lost with its worker: it never ran, so it goes to the next free one.
    if (m_phase != Phase::Stopping)
        m_handedBack.push_back(job);
    fill();
}

void BatchRun::queuedLost(Slot &slot, const WorkerProtocol::JobRecord &record)
{
    const int job = std::exchange(slot.queued, -1);
    if (job < 0)
        return;
    // Ended where it was: it started, in a way, and its verdict is the record's.
    emit jobStarted(job);
    conversionEnded(job);
    slot.placing << job;
    placed(slot, record);
}

void BatchRun::slotDone(Slot &slot, TaskWrap::Outcome outcome)
{
    const int job = std::exchange(slot.running, -1);
    if (job < 0)
        return;
    // Without sox every other file would fail alike, and the slots that found so too would only
    // say it again.
    const bool toldAlready =
        outcome == TaskWrap::Outcome::NotStarted && (soxMissing() || workerMissing());
    if (slot.block) {
        if (toldAlready)
            slot.block->clear();
        slot.block->flush(slot.wrap->soxPrefix());
    }
    if (outcome == TaskWrap::Outcome::NotStarted) {
        stop(slot.wrap->workerFailedToStart() ? StopReason::WorkerMissing : StopReason::SoxMissing);
    }
    slot.placing << job;
    conversionEnded(job);
    fill();
}

void BatchRun::placed(Slot &slot, const WorkerProtocol::JobRecord &record)
{
    const int job = int(record.id);
    if (!slot.placing.removeOne(job))
        return;
    // Lost with a worker that died on another file: it never got to a verdict of its own, so it
    // runs again in the next worker; twice at most, should it be the one that kills them after
    // all.
    if (record.runAgain && m_phase != Phase::Stopping && ++m_runAgainCount[job] <= 2) {
        --m_active;
        --m_conversionsEnded;
        m_handedBack.push_back(job);
        fill();
        return;
    }
    if (Verdict::showsWriteTrouble(record))
        m_troubled = true;
    const Verdict::Decided decided = Verdict::decide(record);
    JobEnd end;
    end.result = decided.result;
    end.detail = decided.detail;
    end.warnings = decided.warnings;
    end.input = {record.inputSize, record.inputModified};
    end.inputHash = record.inputHash;
    end.supersededRemoved = record.supersededRemoved;
    end.supersededKept = record.supersededKept;
    if (end.result == Result::Converted) {
        end.output = NativePath::decode(record.placedAt);
        end.seconds = record.outputSeconds;
        end.placed = {record.placedSize, record.placedModified};
    }
    // What sox said of the file it wrote names it as the user knows it, not by its staged name.
    if (!record.staged.isEmpty()) {
        const QString staged = NativePath::decode(record.staged);
        const QString known = NativePath::display(
            end.result == Result::Converted ? end.output : m_jobs.at(job).output);
        end.detail.replace(staged, known);
        for (QString &warning : end.warnings)
            warning.replace(staged, known);
    }
    --m_active;
    endJob(job, end, &record);
}

void BatchRun::conversionEnded(int job)
{
    ++m_conversionsEnded;
    emit conversionDone(job);
    if (m_phase != Phase::Stopping && m_conversionsEnded < m_jobs.size())
        emit progressChanged(percent(m_conversionsEnded, m_jobs.size()));
}

void BatchRun::endJob(int job, const JobEnd &end, const WorkerProtocol::JobRecord *record)
{
    if (m_albums && m_albums->inAlbum(job)) {
        AlbumGain::Track track;
        track.job = job;
        track.converted = end.result == Result::Converted;
        track.name = NativePath::display(m_jobs.at(job).input.section(QLatin1Char('/'), -1));
        if (record && track.converted) {
            track.loudness = record->loudness;
            track.output.path = record->placedAt;
            track.output.outputType = m_outputType;
            track.output.device = record->placedDevice;
            track.output.inode = record->placedInode;
        }
        m_heldEnds.insert(job, end);
        if (const std::optional<AlbumGain::Album> album = m_albums->ended(track)) {
            if (album->writes.isEmpty() || isStopping()) {
                tellAlbum(*album, {});
            } else {
                m_writingAlbums.insert(album->id, *album);
                m_albumWriter->write(album->id, album->writes);
            }
        }
        fill();
        return;
    }
    ++m_ended;
    emit jobEnded(job, end);
    fill();
}

void BatchRun::tellAlbum(const AlbumGain::Album &album, const QStringList &errors)
{
    for (const int job : album.jobs) {
        JobEnd end = m_heldEnds.take(job);
        const qsizetype written = album.writtenJobs.indexOf(job);
        if (end.result == Result::Converted) {
            if (!album.warning.isEmpty())
                end.warnings << album.warning;
            else if (written >= 0 && !errors.value(written).isEmpty())
                end.warnings << tr("album gain not written: %1").arg(errors.at(written));
        }
        ++m_ended;
        emit jobEnded(job, end);
    }
}

void BatchRun::cancel()
{
    if (!isRunning())
        return;
    stop(StopReason::Cancelled);
    if (m_active == 0)
        finish();
}

void BatchRun::stop(StopReason reason)
{
    if (m_phase == Phase::Stopping)
        return;
    m_phase = Phase::Stopping;
    m_stopReason = reason;
    for (const auto &slot : m_slots)
        if (slot->running >= 0 || slot->queued >= 0)
            slot->wrap->terminateTask();
    m_grace.start();
}

void BatchRun::killRemaining()
{
    for (const auto &slot : m_slots)
        if (slot->running >= 0)
            slot->wrap->killTask();
    m_killGrace.start();
}

void BatchRun::finish()
{
    if (!isRunning() || m_tellingAlbums)
        return;
    // Albums whose other tracks a stop left unconverted end as they are; those being written
    // are waited for.
    if (m_albums) {
        m_tellingAlbums = true;
        for (const AlbumGain::Album &album : m_albums->unfinished())
            tellAlbum(album, {});
        m_tellingAlbums = false;
        if (m_albumWriter->busy())
            return;
    }
    m_phase = Phase::Finished;
    m_grace.stop();
    m_killGrace.stop();
    emit finished();
    // The workers go once the job that ended last has been told, since this may run inside a
    // slot's own report.
    QMetaObject::invokeMethod(
        this, [this] { m_slots.clear(); }, Qt::QueuedConnection);
}
