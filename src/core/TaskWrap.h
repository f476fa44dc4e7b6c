#pragma once

#include "ChildProcess.h"

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <optional>

class ConsoleSink;
class Platform;
class TaskClient;

// Runs sox as a child process, one conversion at a time, and shows what it prints in the
// console. Standard output and error arrive merged; standard input is a pipe never written.
// Every conversion ends in exactly one done(), whatever its outcome; nothing here ever waits,
// not even for a child to start: that happens in a thread of its own.
// The output is always read, so the child waits on its pipe only while the window is a
// megabyte behind it, and at most the first and the last outputBudget bytes of a conversion are
// kept, with a line saying what was left out.
class TaskWrap : public QObject
{
    Q_OBJECT

public:
    // How the last conversion ended.
    enum class Outcome { None, Running, Succeeded, Failed, Killed, NotStarted };
    Q_ENUM(Outcome)

    TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent = nullptr);

    void setSoxView(const TaskClient *soxView) { m_soxView = soxView; }

    // What every child of a batch starts with, looked up once for the batch: the program, its
    // environment and how much lower than the window's its CPU priority is (a nice increment,
    // 0 for the same). Without it, each conversion looks sox up afresh.
    struct Launch {
        QString program;
        QStringList environment;
        int niceIncrement = 0;
    };
    void setLaunch(const Launch &launch) { m_launch = launch; }
    // The environment every child gets, as NAME=value entries: the program's own, with
    // NSUnbufferedIO=YES.
    static QStringList childEnvironment();

    bool taskIsValid() const { return m_taskValid; }
    // Prepares a fresh child; does not start it.
    void initializeTask();
    // afterExit is done in the child's thread once the child has exited with status 0, before
    // done() is posted.
    void runTask(const QStringList &arguments, std::function<void()> afterExit = {});
    // The conversion that follows the running one: its child starts the moment the running one
    // ends, from the child's thread. queuedTaskStarted() comes after the running one's done()
    // and says that it is the running one now; queuedTaskWithdrawn() says that it never started.
    void queueTask(const QStringList &arguments, std::function<void()> afterExit = {});
    // Asks that the queued conversion never start. If it has started meanwhile, it is stopped as
    // terminateTask() would, and ends as Killed.
    void withdrawQueuedTask();
    // Asks the running child to stop (SIGTERM) and returns at once; its end is reported as
    // Killed, whatever its exit status.
    void terminateTask();
    // Ends the running child for good (SIGKILL) and returns at once; reported as Killed.
    void killTask();

    Outcome outcome() const { return m_outcome; }
    // The running child's process id; 0 when none runs or it has not started yet.
    qint64 processId() const { return m_taskValid ? m_child.processId() : 0; }
    int exitStatus() const { return m_exitStatus; }
    // The last line of text the conversion printed, or why it could not start.
    QString lastLine() const;
    // The sox prefix of the current conversion: its program path followed by ":".
    QString soxPrefix() const
    {
        return m_soxPath.isEmpty() ? QString() : m_soxPath + QLatin1Char(':');
    }
    // The first line sox marked FAIL and the lines it marked WARN (the first few), each without
    // the program path in front.
    const QString &failLine() const { return m_failLine; }
    const QStringList &warnings() const { return m_warnings; }

    // Bytes of a conversion's output kept at its start and at its end.
    static constexpr qsizetype outputBudget = 64 * 1024;

    // How long a cancelled child may take to end before it is killed.
    static constexpr int terminateGraceMs = 3000;

signals:
    void done(TaskWrap::Outcome outcome);
    void queuedTaskStarted();
    void queuedTaskWithdrawn();

private:
    ChildProcess::Invocation invocation(const QStringList &arguments,
                                        std::function<void()> afterExit) const;
    void queuedChildStarted();
    void taskDataAvailable(const QByteArray &bytes);
    void scroll();
    void taskCompleted(int exitCode, QProcess::ExitStatus exitStatus);
    void taskFailedToStart(const QString &errorString);
    void cleanupTask(std::optional<int> status);
    void take(const QByteArray &bytes);
    void scanLines(QByteArrayView bytes);
    void showOutput(const QByteArray &bytes);
    void showText(const QString &text);
    void startScroller();
    void stopTimer();

    Platform &m_platform;
    ConsoleSink &m_console;
    const TaskClient *m_soxView = nullptr;
    ChildProcess m_child;
    std::optional<Launch> m_launch;
    QTimer m_scroller;
    QStringDecoder m_decoder;
    QString m_soxPath;
    bool m_taskValid = false;
    bool m_timerValid = false;
    // Output goes to the console as it arrives while verbose stays on from the first chunk.
    bool m_live = true;
    bool m_stopRequested = false;
    // The queued conversion was asked never to start.
    bool m_withdrawRequested = false;
    // The first outputBudget bytes held back while not live, the bytes after them (only the last
    // outputBudget are kept), and how many were dropped between.
    qsizetype m_headBytes = 0;
    QByteArray m_quietHead;
    QByteArray m_tail;
    qint64 m_leftOut = 0;
    QByteArray m_lineCarry;
    QByteArray m_failPrefix;
    QByteArray m_warnPrefix;
    QString m_failLine;
    QStringList m_warnings;
    Outcome m_outcome = Outcome::None;
    int m_exitStatus = 0;
    // The end of the conversion's output, enough to find its last line.
    QString m_recentOutput;
};
