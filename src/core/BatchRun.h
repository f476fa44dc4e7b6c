// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlbumGain.h"
#include "CueTrack.h"
#include "FileStamp.h"
#include "TaskWrap.h"
#include "Verdict.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class AlbumTagWriter;
class ConsoleSink;
class Platform;
class TaskClient;

// One conversion of a batch: what sox reads and what it writes.
struct BatchJob {
    QString input;
    QString output;
    // An existing output is replaced once the conversion has succeeded.
    bool replace = false;
    // The input's size in bytes, where known: how long it is until its audio length is.
    qint64 size = -1;
    // Where the output was given a number: the name the numbers count from, and the number.
    QString numberedFrom = {};
    int number = 0;
    // Converted, or copied byte for byte.
    WorkerProtocol::JobKind kind = WorkerProtocol::JobKind::Convert;
    // The output takes its wanted name or none (no number added where it is taken meanwhile).
    bool exactName = false;
    // An output made before under another name, removed once this one took its name where it
    // is still as recorded; empty for none.
    QString supersedes = {};
    FileStamp superseded = {};
    // The part of the input to convert, where a CUE sheet cut it into tracks.
    std::optional<CueTrack> track = {};
};

// A batch of sox conversions with up to a fixed number at once, each slot a worker process of
// its own; one at a time is the same engine with one slot. Everything is fixed at construction
// except the verbose switch, which is asked anew as each conversion is handed over and for every
// chunk it prints. With one slot a child's output reaches the console as it arrives; with more,
// each conversion's output arrives as one block when it ends, so that lines of two children
// never interleave.
//
// Each job runs in its worker from start to finish: sox writes under a staging name beside the
// output's place, the worker checks what it wrote, copies the tags and moves it to its name (or
// the next free one) without replacing anything, and reports one complete record, from which
// one verdict is decided here. Nothing of a file is read, written or removed in this process.
// With one slot, each job is handed over once the last one's sox has exited, while the worker
// checks and places that one's output. With more, each slot's worker also holds the job after
// its running one and starts it the moment that one's sox exits. A worker that dies fails the job
// it was on; a job whose conversion it had only just started runs again in the new worker that
// takes its place.
//
// With ReplayGain and albums, a track's end is told once its album is complete and its album's
// gain is written into its output (or known not to be, with a warning why).
//
// With one slot the jobs start in list order. With more they start longest first, so that a long
// file at the end of the list does not run alone while the other slots idle: by size at first,
// then, once setLengths() tells, by the length of their audio.
class BatchRun : public QObject
{
    Q_OBJECT

public:
    struct Command {
        QStringList inputOptions;
        QStringList outputOptions;
        // Children run this much nicer than the window (0: at the same priority).
        int niceIncrement = 0;
        // The input's tags and pictures are copied to each output that can hold them.
        bool keepTags = false;
        // Every output is decoded in full before it takes its name.
        bool verifyAll = false;
        // Loudness: ReplayGain tags for every output (and its album), and a target each output
        // is normalised to.
        bool replayGain = false;
        std::optional<double> normalizeTo{};
        // With ReplayGain, the album of each job (AlbumGain::albumOf), empty for no albums, and
        // the files of those albums left out of the batch.
        QStringList albums{};
        QList<AlbumGain::Absent> absentTracks{};
        // A stage of a conversion that reads and writes nothing for this long is killed and its
        // file fails.
        int stallSeconds = 60;
        // Each output gets its input's modification time.
        bool inputTime = false;
        // Each input's content hash is read as it is converted.
        bool hashInputs = false;
        // Tags as portable players and car stereos read them.
        bool forDevices = false;
    };
    using Result = Verdict::Result;

    struct JobEnd {
        Result result = Result::Failed;
        // Why it failed, was refused or could not start.
        QString detail;
        // What sox warned about while converting it.
        QStringList warnings;
        // Where the output went; it may differ from the job's output when that name was taken
        // meanwhile.
        QString output;
        // How long the output's audio is, where its header tells.
        std::optional<double> seconds;
        // The input as it was read, and the output as it was placed.
        FileStamp input;
        FileStamp placed;
        QByteArray inputHash;
        // The output it superseded was removed, or was kept (why).
        bool supersededRemoved = false;
        QString supersededKept;
    };

    BatchRun(Platform &platform, ConsoleSink &console, const TaskClient &client,
             QList<BatchJob> jobs, Command command, int slotCount, QObject *parent = nullptr);
    ~BatchRun() override;

    qsizetype size() const { return m_jobs.size(); }
    const BatchJob &job(int index) const { return m_jobs.at(index); }
    // Conversions handed over so far.
    int started() const { return m_next; }
    // Jobs that have ended, whatever their result, with their output in place or gone.
    int ended() const { return m_ended; }
    // Jobs whose conversion has ended, as the progress bar counts them.
    int conversionsEnded() const { return m_conversionsEnded; }
    enum class Phase {
        Idle,
        Running,
        // Every job has been handed over; the workers place what they hold without waiting.
        HandedOver,
        // Nothing more starts; the conversions handed over are ending.
        Stopping,
        Finished
    };
    // Why the batch stopped before its end.
    enum class StopReason { None, Cancelled, SoxMissing, WorkerMissing };
    Phase phase() const { return m_phase; }
    StopReason stopReason() const { return m_stopReason; }
    bool isRunning() const
    {
        return m_phase == Phase::Running || m_phase == Phase::HandedOver ||
               m_phase == Phase::Stopping;
    }
    bool isStopping() const { return m_phase == Phase::Stopping; }
    // The batch stopped because sox could not be started.
    bool soxMissing() const { return m_stopReason == StopReason::SoxMissing; }
    // The batch stopped because a worker process could not be started.
    bool workerMissing() const { return m_stopReason == StopReason::WorkerMissing; }
    // The worker processes' ids, for a look from outside.
    QList<qint64> workerIds() const;

    void start();
    // The audio length of every job in seconds, negative where not known; the jobs not handed
    // over yet are put in order by it (those of unknown length by their size).
    void setLengths(const QList<double> &seconds);
    // Asks every child to stop and returns at once. Children still alive after stopGraceMs are
    // killed, and workers that still hold anything after killGraceMs more are killed with all
    // they started, whatever they do: the batch has finished within about a second.
    // Nothing more is started.
    void cancel();

    static constexpr int stopGraceMs = 500;
    static constexpr int killGraceMs = 500;

signals:
    // As the job's child is started; for a queued job, once its worker has started it.
    // A job that ends before any child (refused) is started and ended at once.
    void jobStarted(int job);
    // How far a converting job has read its input, 0 to 1; a few times a second, and only
    // when it moved by a percent.
    void jobProgress(int job, double fraction);
    void jobEnded(int job, const BatchRun::JobEnd &end);
    // A job's conversion ended, whatever its result, or it ended without one (refused); just
    // before progressChanged.
    void conversionDone(int job);
    // 5 as the batch starts, then 100 × ended ÷ count after every conversion but the last, as its
    // child ends.
    void progressChanged(double value);
    // Staging files that an earlier run left in the batch's output folders were removed.
    void leftoversRemoved(int count);
    void finished();

private:
    struct Slot;
    void fill();
    // Hands the next job to an idle slot, or queues it behind the slot's running one.
    void startJob(Slot &slot, bool queued);
    void becomeRunning(Slot &slot, int job);
    void queuedStarted(Slot &slot);
    void queuedWithdrawn(Slot &slot);
    void queuedLost(Slot &slot, const WorkerProtocol::JobRecord &record);
    void slotDone(Slot &slot, TaskWrap::Outcome outcome);
    void placed(Slot &slot, const WorkerProtocol::JobRecord &record);
    // A conversion's child ended, or a job ended without one: the progress moves.
    void conversionEnded(int job);
    // A job ended; a track of an album waits for its album. record: what its worker found.
    void endJob(int job, const JobEnd &end, const WorkerProtocol::JobRecord *record = nullptr);
    // Tells the ends of an album's tracks, with why its gain was not written where it was not:
    // the album's reason, or each output's error.
    void tellAlbum(const AlbumGain::Album &album, const QStringList &errors);
    void stop(StopReason reason);
    void killRemaining();
    void finish();

    Platform &m_platform;
    ConsoleSink &m_console;
    const TaskClient &m_client;
    const QList<BatchJob> m_jobs;
    const Command m_command;
    const QString m_inputType;
    const QString m_outputType;
    // The decoder, the encoder and the probe, looked up once; empty where not installed or not
    // needed.
    QByteArray m_decoderProgram;
    QByteArray m_encoderProgram;
    QByteArray m_probeProgram;
    std::vector<std::unique_ptr<Slot>> m_slots;
    QTimer m_grace;
    QTimer m_killGrace;
    // How often each job was handed back by a worker that died on another one.
    QHash<int, int> m_runAgainCount;
    // The jobs in the order they are handed over, and how many have been.
    QList<int> m_order;
    int m_next = 0;
    // Jobs handed back by a worker that died before it started them, to go first.
    std::deque<int> m_handedBack;
    int m_ended = 0;
    int m_conversionsEnded = 0;
    // Jobs handed over and not yet ended.
    int m_active = 0;
    Phase m_phase = Phase::Idle;
    StopReason m_stopReason = StopReason::None;
    // fill() is on the stack: a job that ends inside it must not start another round.
    bool m_filling = false;
    // A job failed writing: every output from now on is decoded in full.
    bool m_troubled = false;
    bool m_sweepHeard = false;
    // The albums, their tracks' ends held until each album is complete, and the albums whose
    // gains are being written.
    std::unique_ptr<AlbumGain> m_albums;
    std::unique_ptr<AlbumTagWriter> m_albumWriter;
    QHash<int, JobEnd> m_heldEnds;
    QHash<int, AlbumGain::Album> m_writingAlbums;
    bool m_tellingAlbums = false;
};
