// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QHash>
#include <QObject>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

class ConsoleSink;
class Platform;
class TaskClient;
class WorkerProcess;

// Runs sox conversions, one at a time, in a worker process of its own, and shows what sox prints
// in the console. Standard output and error arrive merged; standard input is a pipe never
// written. Every conversion's child ends in exactly one done(), whatever its outcome, a worker
// that died under it included, and every conversion handed over ends in one placed() with what
// the worker found of it once its output is in place or gone; nothing here ever waits. The worker
// passes on the first WorkerProtocol::outputBudget bytes of a conversion's output as they come
// and the last outputBudget at its end, with how many were left out between.
class TaskWrap : public QObject
{
    Q_OBJECT

public:
    // How the last conversion ended. Lost: its worker died under it.
    enum class Outcome { None, Running, Succeeded, Failed, Killed, NotStarted, Lost };
    Q_ENUM(Outcome)

    TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent = nullptr);
    ~TaskWrap() override;

    void setSoxView(const TaskClient *soxView) { m_soxView = soxView; }

    // What every conversion of a batch starts with, looked up once for the batch: sox and how
    // much lower than the window's its CPU priority is (a nice increment, 0 for the same).
    // Without it, each conversion looks sox up afresh.
    struct Launch {
        QString program;
        int niceIncrement = 0;
    };
    void setLaunch(const Launch &launch) { m_launch = launch; }

    // A conversion is handed over and its child has not ended.
    bool taskIsValid() const { return m_outcome == Outcome::Running; }
    // Prepares for a fresh conversion; does not start it.
    void initializeTask();
    // Hands the conversion to the worker; its program and priority are filled in here.
    void runTask(WorkerProtocol::JobOrder order);
    // The conversion that follows the running one: the worker starts it the moment the running
    // one's sox exits. queuedTaskStarted() comes after the running one's done() and says that it
    // is the running one now; queuedTaskWithdrawn() says that it never started.
    void queueTask(WorkerProtocol::JobOrder order);
    // Asks the running sox to stop (SIGTERM) and the queued conversion never to start, and
    // returns at once; the running one's end is reported as Killed, whatever its exit status.
    void terminateTask();
    // Ends the running sox for good (SIGKILL) and returns at once; reported as Killed.
    void killTask();
    // Kills the worker itself with its process group and the running chain's, whatever it
    // does: for a stop that it did not obey in time. Everything it held ends as lost.
    void killWorker();
    // No more conversions are coming: the worker places what it holds without waiting for more.
    void finishing();
    // Staging files in these folders that no process holds are removed by the worker before
    // anything sent after; swept() says how many.
    void sweep(const QList<QByteArray> &folders);

    Outcome outcome() const { return m_outcome; }
    // The running sox's process id; 0 when none runs or it has not started yet.
    qint64 processId() const { return taskIsValid() ? m_soxPid : 0; }
    // The last conversion could not start because its worker could not.
    bool workerFailedToStart() const { return m_workerFailedToStart; }
    // The worker's process id; 0 while there is none.
    qint64 workerId() const;
    int exitStatus() const { return m_record.exitStatus; }
    // The last line of text the conversion printed, or why it could not start.
    QString lastLine() const;
    // The sox prefix of the current conversion: its program path followed by ":".
    QString soxPrefix() const
    {
        return m_soxPath.isEmpty() ? QString() : m_soxPath + QLatin1Char(':');
    }

signals:
    void done(TaskWrap::Outcome outcome);
    // Everything the worker found of a conversion, complete; for one its worker died under, the
    // reason, and whether it died on another job (then this one may run again): the job it
    // died on is the one it said it was checking, else the one whose input it said it was
    // looking at, else the one converting.
    void placed(const WorkerProtocol::JobRecord &record);
    void queuedTaskStarted();
    void queuedTaskWithdrawn();
    // The worker died looking at the queued conversion's input: it ends with the record.
    void queuedTaskLost(const WorkerProtocol::JobRecord &record);
    // How far the running conversion has read its input, 0 to 1.
    void progress(double fraction);
    void swept(int removed);

private:
    WorkerProcess &worker();
    void send(WorkerProtocol::JobOrder order);
    // From now on the running job's staging name is shown as its output's.
    void showStagedAs(const QByteArray &staged, const QByteArray &output);
    void received(WorkerProtocol::Kind kind, const QByteArray &payload);
    void workerDied(const QString &reason, bool neverStarted);
    void taskDataAvailable(const QByteArray &bytes);
    void scroll();
    void taskCompleted(const WorkerProtocol::JobRecord &record);
    void taskFailedToStart(const QString &message);
    void prepare(const QString &soxPath);
    void cleanupTask(std::optional<int> status);
    void showOutput(const QByteArray &bytes);
    void showText(const QString &text);
    void startScroller();
    void stopTimer();
    // The worker's silence counts while it holds anything or owes an answer.
    void updateWatch();

    Platform &m_platform;
    ConsoleSink &m_console;
    const TaskClient *m_soxView = nullptr;
    std::unique_ptr<WorkerProcess> m_worker;
    std::optional<Launch> m_launch;
    QTimer m_scroller;
    QStringDecoder m_decoder;
    QString m_soxPath;
    // Output goes to the console as it arrives while verbose stays on from the first chunk.
    bool m_live = true;
    bool m_stopRequested = false;
    bool m_workerFailedToStart = false;
    std::optional<quint64> m_runningId;
    std::optional<quint64> m_queuedId;
    // Conversions whose child has ended and whose output is being checked and placed.
    QList<quint64> m_placing;
    QString m_queuedSoxPath;
    qint64 m_soxPid = 0;
    // The running chain's process group, once started.
    qint64 m_chainGroup = 0;
    // The job whose output the worker says it is checking, and the one whose input it says it
    // is looking at.
    std::optional<quint64> m_checking;
    std::optional<quint64> m_examining;
    int m_sweepsPending = 0;
    // The folder of every job the worker holds, for the sweep after a worker that died.
    QHash<quint64, QByteArray> m_heldFolders;
    // Each job's wanted output, by which its staging name is shown.
    QHash<quint64, QByteArray> m_wantedOutputs;
    QString m_stagedName;
    QString m_outputName;
    // The output held back while not live.
    QByteArray m_quietHead;
    WorkerProtocol::JobRecord m_record;
    Outcome m_outcome = Outcome::None;
    // The end of the conversion's output, enough to find its last line.
    QString m_recentOutput;
};
