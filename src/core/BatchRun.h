#pragma once

#include "ConversionCheck.h"
#include "TaskWrap.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ConsoleSink;
class Platform;
class TaskClient;

// One conversion of a batch: what sox reads and what it writes.
struct BatchJob {
    QString input;
    QString output;
    // The output exists and is kept: the file is not converted.
    bool skip = false;
    // An existing output is replaced once the conversion has succeeded.
    bool replace = false;
};

// A batch of sox conversions with up to a fixed number of children at once; one at a time is
// the same engine with one slot. Everything is fixed at construction except the verbose switch,
// which is asked anew as each conversion is set up and for every chunk it prints. With one slot a
// child's output reaches the console as it arrives; with more, each conversion's output arrives
// as one block when it ends, so that lines of two children never interleave.
//
// sox writes each output under a staging name beside its place; only a conversion that exited
// 0, reported no failure and wrote an output as long as its input is moved to its name (or the
// next free one), and nothing is ever written over. Inputs that sox must not see are refused.
// The staged output is checked and given its tags in its slot's own thread as soon as its child
// has exited, so that neither reading headers nor a long rewrite of a big file stalls the window,
// and the window hears of the end once, checked; it moves to its name after that. With one
// slot, each job starts only once the last has ended. With more, each slot has the job after
// its running one set up and queued, and its child starts the moment the running one exits,
// before that one's output is checked, however busy the window's thread is then; a cancel
// withdraws it.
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
    };
    // How a job ended. Only Converted wrote anything.
    enum class Result { Converted, Failed, Cancelled, NotStarted, Skipped };
    Q_ENUM(Result)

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
    };

    BatchRun(Platform &platform, ConsoleSink &console, const TaskClient &client,
             QList<BatchJob> jobs, Command command, int slotCount, QObject *parent = nullptr);
    ~BatchRun() override;

    qsizetype size() const { return m_jobs.size(); }
    const BatchJob &job(int index) const { return m_jobs.at(index); }
    // Conversions started so far.
    int started() const { return m_next; }
    // Jobs that have ended, whatever their result.
    int ended() const { return m_ended; }
    bool isRunning() const { return m_running; }
    bool isStopping() const { return m_stopping; }
    // The batch stopped because sox could not be started.
    bool soxMissing() const { return m_soxMissing; }

    void start();
    // Asks every child to stop and returns at once. Children still alive after one grace time
    // are killed; the batch finishes when the last one has ended. Nothing more is started.
    void cancel();

    // The words sox gets for one conversion, in their fixed order.
    static QStringList argumentVector(bool verbose, const Command &command, const BatchJob &job);

    // How often converting jobs are asked how far they are.
    static constexpr int progressIntervalMs = 250;

signals:
    // As the job's child is started; for a queued job, once its slot's thread has started it.
    // A job that ends before any child (skipped, refused) is started and ended at once.
    void jobStarted(int job);
    // How far a converting job has read its input, 0 to 1; a few times a second, and only
    // when it moved by a percent.
    void jobProgress(int job, double fraction);
    void jobEnded(int job, const BatchRun::JobEnd &end);
    // 5 as the batch starts, then 100 × ended ÷ count after every conversion but the last.
    void progressChanged(double value);
    void finished();

private:
    // What the check found of an output sox says it wrote.
    struct OutputCheck {
        QString failure;
        std::optional<double> seconds;
        QString tagProblem;
    };
    // A job a slot has taken: where its output is staged, and where the check of that output
    // leaves what it found, in the child's thread, for the job's end to take in this one.
    struct Taken {
        int job = -1;
        QString staged;
        std::shared_ptr<std::optional<OutputCheck>> checked;
    };
    struct Slot;
    void fill();
    // Starts the next job on an idle slot, or queues it behind the slot's running one.
    void startJob(Slot &slot, bool queued);
    void becomeRunning(Slot &slot, Taken taken);
    void queuedStarted(Slot &slot);
    void queuedWithdrawn(Slot &slot);
    void slotDone(Slot &slot, TaskWrap::Outcome outcome);
    // The end of a conversion that did not finish well: no look at its output is needed.
    static JobEnd judge(const TaskWrap &wrap, TaskWrap::Outcome outcome,
                        const ConversionCheck::Facts &facts);
    // Reads both headers, compares the lengths and copies the tags of the output of a child that
    // exited 0, in the child's thread: kept in taken.checked, for the end of the job to find.
    std::function<void()> checkAfterExit(const Taken &taken) const;
    static OutputCheck checkOutput(const QString &input, const QString &staged,
                                   const QString &inputType, const QString &outputType,
                                   bool copyTags);
    // What the check found, back in this thread.
    void placeChecked(int job, const QString &staged, const QStringList &warnings,
                      const OutputCheck &checked);
    // Moves a converted output to its name, or removes what was staged, and ends the job.
    void place(int job, const QString &staged, JobEnd end);
    void endJob(int job, const JobEnd &end);
    // A path sox gets as UTF-8: the path itself, or a link of safe bytes to it.
    QString soxPath(const QString &path);
    void stop();
    void killRemaining();
    void pollProgress();
    void finish();

    Platform &m_platform;
    ConsoleSink &m_console;
    const TaskClient &m_client;
    const QList<BatchJob> m_jobs;
    const Command m_command;
    const QString m_inputType;
    const QString m_outputType;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::optional<QTemporaryDir> m_links;
    int m_linkCount = 0;
    QTimer m_grace;
    QTimer m_progressPoll;
    int m_next = 0;
    int m_ended = 0;
    // Jobs started and not yet ended: converting, or their output being checked.
    int m_active = 0;
    bool m_running = false;
    bool m_stopping = false;
    bool m_filling = false;
    bool m_soxMissing = false;
};
