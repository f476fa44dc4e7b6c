// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchProgress.h"
#include "BatchRun.h"
#include "CueTrack.h"
#include "FileResult.h"
#include "FileStamp.h"
#include "OutputNaming.h"
#include "TagNaming.h"
#include "TimeLeft.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ConsoleSink;
class InputDurations;
class InputSheets;
class InputProblems;
class InputTags;
class OtherFiles;
class Platform;
class SyncSession;
class TaskClient;

// One input of a batch, from its plan to its end.
struct BatchFile {
    // Absolute.
    QString input;
    // The folder it was found under (the parent of an added folder); empty for a file on its own.
    QString root;
    // Its size when it was listed, by which the longest start first until lengths are known.
    qint64 size = -1;
    // Whatever the face knows the file by (a list entry's id).
    quint64 key = 0;
    FileState state = FileState::Waiting;
    // Why it failed, was skipped, refused, cancelled or not started.
    QString reason;
    QStringList warnings;
    // Where its output goes, and after a conversion where it went.
    QString output;
    // Its output replaces a file that is there.
    bool replaces = false;
    // Its output would have been one of the batch's inputs and was renamed.
    bool wasAnInput = false;
    // Where its output was given a number: the name the numbers count from, and the number.
    QString numberedFrom;
    int number = 0;
    // How far its conversion is, 0 to 1; negative when not known.
    double fraction = -1;
    // Seconds from its start to its end.
    double seconds = 0;
    // Copied byte for byte rather than converted: a lossy input into a lossy type, or an other
    // file that a name pattern took from a walked folder.
    WorkerProtocol::JobKind kind = WorkerProtocol::JobKind::Convert;
    // Such an other file (cover.jpg): it keeps its name and goes beside its folder's outputs.
    bool extra = false;
    // Its size and time, where the face has just looked.
    FileStamp stamp;
    // A sync's: the output made before under another name, removed once the new one took its
    // name.
    QString superseded;
    // A sync's entry for an output whose input is gone: its removal, by index in the plan.
    int removal = -1;
    // The part of the input it is, where a CUE sheet cut an album into tracks.
    std::optional<CueTrack> track;
};

// A batch, the same for the window and the command line: plans the outputs of its inputs (the
// names, the policy for a taken name, the tags outputs are named from, read by a worker first),
// runs the conversions (BatchRun), keeps one state per input, and counts the summary, the
// progress and the time left. The faces only turn its signals into rows, lines and JSON.
class Batch : public QObject
{
    Q_OBJECT

public:
    // What every file of the batch is converted with, fixed at construction.
    struct Choices {
        QStringList inputOptions;
        QStringList outputOptions;
        // The output type's title (".mp3"), which gives the outputs' extension.
        QString outputTypeTitle;
        OutputNaming::Placement placement = OutputNaming::Placement::OutputFolder;
        OutputNaming::WhenTaken whenTaken = OutputNaming::WhenTaken::Rename;
        // For names from tags.
        QString namePattern;
        // Absolute; unused beside the inputs.
        QString outputFolder;
        bool keepTags = true;
        bool verifyAll = false;
        // Names, tags and covers for portable players and car stereos.
        bool forDevices = false;
        // An album with a CUE sheet becomes a file of the batch per track; otherwise it is
        // converted whole.
        bool splitCue = true;
        // A conversion whose programs read and write nothing for this long fails its file.
        int stallSeconds = 60;
        int slotCount = 1;
        int niceIncrement = 0;
        // The lengths of the inputs are read while the first files convert, for the time left
        // (they also put the longest first where several convert at once).
        bool timeLeft = true;
        // A lossy input is copied as it is where the output type is lossy too.
        bool copyLossy = false;
        // The other files of the inputs' folders whose names match these patterns are copied
        // along, beside their folder's outputs.
        QStringList alsoCopy;
        // The output folder is kept as a copy of the inputs, by a manifest in it: what changed is
        // converted, what is unchanged is left alone, what is gone is removed.
        bool sync = false;
        // A sync that only says what it would do: nothing is claimed, written or removed.
        bool dryRun = false;
        // A sync compares the content of inputs whose size and time are as recorded.
        bool checksum = false;
        // This run syncs shard `shard` of `shards` of the inputs.
        int shard = 1;
        int shards = 1;
        // The folders walked for the inputs (absolute), and the first folders of the inputs'
        // keys in which any input was met, of any shard: what a sync may remove outputs of, and
        // which of those hold nothing now. Without them, from the files (see setFiles()).
        QStringList walkedFolders;
        QSet<QString> filledFolders;
        // ReplayGain tags, for each output and its album (the inputs of one folder, or by their
        // album tags, read first); the loudness each output is normalised to.
        bool replayGain = false;
        bool albumsByTags = false;
        std::optional<double> normalizeTo;
    };

    enum class Phase {
        // Made; nothing asked yet.
        Idle,
        // A sync looks at its manifest, the output folder and its inputs.
        Looking,
        // A worker reads the CUE sheets that cut albums into tracks, and the tags the outputs
        // are named from.
        ReadingTags,
        // Every output is named; run() or a dry run's report comes next.
        Planned,
        // A dry run: a worker opens each input to foretell which would fail.
        Foretelling,
        Running,
        // Cancelled, or stopped for want of sox: its conversions are ending.
        Stopping,
        Finished
    };
    Q_ENUM(Phase)

    // Files given in a state other than Waiting (refused, left out by the face's collection)
    // are part of the batch's account but never planned or run.
    Batch(Platform &platform, ConsoleSink &console, const TaskClient &client,
          QList<BatchFile> files, Choices choices, QObject *parent = nullptr);
    ~Batch() override;

    Phase phase() const { return m_phase; }
    // Reading tags, running or stopping: the batch's choices are taken and Cancel means something.
    bool isBusy() const;
    const Choices &choices() const { return m_choices; }
    qsizetype size() const { return m_files.size(); }
    const BatchFile &file(qsizetype index) const { return m_files.at(index); }
    // The file the face knows by key; nothing where none is.
    const BatchFile *fileByKey(quint64 key) const;
    // How many of the files are in that state now.
    int count(FileState state) const;
    // Files whose output will replace a file that is there.
    int replacing() const;
    // Files handed to a conversion so far.
    int started() const { return m_run ? m_run->started() : 0; }
    // Conversions that ended, whatever their result, as the status line counts them.
    int conversionsEnded() const;
    // Files that go to a conversion.
    int conversionCount() const { return int(m_jobFiles.size()); }
    bool wasCancelled() const { return m_cancelled; }
    // The batch stopped because sox or a worker process could not be started.
    bool couldNotStart() const;
    // Why a sync could not start (its lock held, its manifest damaged, …); nothing was done.
    const QString &syncProblem() const { return m_syncProblem; }
    // Trouble writing a sync's manifest during the run, if any.
    QString syncTrouble() const;
    double elapsedSeconds() const;

    // A sync looks at its manifest and the output folder before its files are known, while the
    // face walks the inputs; then the files, and the folders walked for them, are given (before
    // plan() only).
    void prepare();
    void setFiles(QList<BatchFile> files, QStringList walkedFolders, QSet<QString> filledFolders);
    // Cuts each album with a CUE sheet into its tracks (they take its place, with its key; one
    // whose sheet is broken fails; not in a sync, whose outputs are one per input), names every
    // output, after reading the tags where they name them (or make the albums); planned()
    // follows, at once or once the sheets and tags are read.
    void plan();
    // The face's key of a file, where it gave a track of an album a row of its own.
    void setKey(qsizetype index, quint64 key);
    // Runs what the plan left to convert; finished() follows once every file has ended.
    void run();
    // The plan's answer without a run: a worker opens each file that would convert and reads its
    // header; one that would fail is Failed with the reason, the others Planned; finished()
    // follows.
    void finishDryRun();
    // From reading tags: the batch ends at once, nothing started. While running: asks every
    // conversion to stop; the files not started end as cancelled.
    void cancel();

    // 0 to 100, as the progress bar shows it.
    double percent() const;
    std::optional<double> secondsLeft() const;
    // "3 of 20 files · about 2 min left · Removed 2 files left by an earlier run that stopped".
    QString statusText() const;
    // "198 converted (2 with warnings), 2 failed, 3 skipped in 12.3 s", "Cancelled: …".
    QString summaryText() const;
    // "3 to convert, 1 skipped, 0 refused (dry run)".
    QString dryRunSummaryText() const;
    // "Removed 2 files left by an earlier run that stopped"; empty when none were.
    QString leftoversText() const;
    int leftoversRemoved() const { return m_leftoversRemoved; }
    // The worker processes' ids, for a look from outside.
    QList<qint64> workerIds() const;

    // Whether a folder takes outputs: it is one we may write to, or can be made below the
    // nearest folder that is there; empty when it can. Nothing is made.
    static QString folderProblem(const QString &folder);

signals:
    void planned();
    // A file's state, output, warnings or progress changed.
    void fileChanged(int index);
    // A file reached a state of its end (converted, failed, skipped, cancelled, not started).
    // The files a stopped batch never reached end once its phase is Finished, just before
    // finished().
    void fileEnded(int index);
    void progressChanged(double percent);
    void leftoversRemovedChanged(int count);
    // What a person should know while it goes on ("waiting: another sync …").
    void noticed(const QString &text);
    void finished();

private:
    // Reads the CUE sheets of the albums, cuts them into their tracks, then goes on.
    void readSheets(const QList<int> &albums, const std::function<void()> &then);
    void split(const QList<int> &albums, const QList<AlbumSheet> &sheets);
    void name(const QHash<int, TagNaming::Fields> &tags);
    // The other files of the inputs' folders, found by a worker, become files of the batch.
    void findOtherFiles();
    // Reads the tags of the files (other files and tracks aside) where outputs are named from
    // them, then goes on.
    void readTags(const QList<int> &indexes,
                  const std::function<void(const QHash<int, TagNaming::Fields> &)> &then);
    // A sync's steps.
    void startSync();
    void lookForSync();
    void syncLooked();
    void syncNamed();
    void syncFailed(const QString &why);
    void syncRemovals();
    void syncRemoved(int removal, int outcome, const QString &why);
    void syncEnded(int index, const BatchRun::JobEnd &end);
    void setState(int index, FileState state);
    void jobStarted(int job);
    void jobProgress(int job, double fraction);
    void conversionDone(int job);
    void jobEnded(int job, const BatchRun::JobEnd &end);
    void runFinished();
    void end();
    QStringList inputsOf(const QList<int> &indexes) const;

    Platform &m_platform;
    ConsoleSink &m_console;
    const TaskClient &m_client;
    QList<BatchFile> m_files;
    QHash<quint64, int> m_byKey;
    Choices m_choices;
    Phase m_phase = Phase::Idle;
    // The files that go to a conversion, by job; with ReplayGain, the album of each, and the
    // files of those albums that do not go.
    QList<int> m_jobFiles;
    std::vector<std::unique_ptr<InputSheets>> m_sheets;
    QStringList m_albumOfJob;
    QList<AlbumGain::Absent> m_absentTracks;
    std::unique_ptr<InputTags> m_tags;
    std::unique_ptr<OtherFiles> m_others;
    bool m_othersFound = false;
    std::unique_ptr<InputProblems> m_problems;
    std::unique_ptr<BatchRun> m_run;
    std::unique_ptr<InputDurations> m_durations;
    BatchProgress m_progress;
    TimeLeft m_timeLeft;
    QElapsedTimer m_clock;
    QList<qint64> m_startedAt;
    bool m_cancelled = false;
    int m_leftoversRemoved = 0;
    std::unique_ptr<SyncSession> m_sync;
    // The sync's inputs, by file index; and the file of each removal.
    QList<int> m_syncInput;
    QList<int> m_makes;
    QHash<int, int> m_removalFile;
    QString m_syncProblem;
};
