#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One child process at a time, run from a thread of its own. Starting a child holds the thread
// that starts it until the child has exec'd (1–3 ms in a busy program); here that thread is never
// the window's, and every slot of a batch has its own, so starts overlap instead of queueing.
// One more child may wait behind the running one: the child's thread starts it the moment the
// running one has finished, without waiting for the owner's thread, which on a full machine
// may take a millisecond or more to get to it.
// What a child prints and how it ends arrive as signals in the owner's thread, in order:
// failedToStart, or output any number of times and then finished. Nothing here waits, except
// the destructor for a child that is still alive, which it kills, and for the child's thread to
// finish any afterExit it is doing. At most outputInFlight bytes of output wait for the owner's
// thread; beyond that the child's thread stops reading, and a child that prints faster than the
// owner takes it waits on its pipe.
class ChildProcess : public QObject
{
    Q_OBJECT

public:
    struct Invocation {
        QString program;
        QStringList arguments;
        // As NAME=value entries. Not a QProcessEnvironment: that caches each value's other
        // encoding on first read, unlocked, so one shared between threads that start children
        // at once is corrupted. A plain list is only read; each child's thread builds its own
        // from it.
        QStringList environment;
        // How much nicer than this program the child runs, set in the child before exec.
        int niceIncrement = 0;
        // Done in the child's thread once the child has exited with status 0, after the child
        // queued behind it has started and before finished() is posted: what follows a child's
        // end then costs the owner's thread no wake-up of its own.
        std::function<void()> afterExit = {};
    };

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // Starts a child with standard output and error merged and standard input a pipe never
    // written. Only once the last one has finished or failed to start.
    void start(const Invocation &invocation);
    // The child that follows the running one: it starts the moment that one has finished, or at
    // once if it already has, and queuedStarted() comes before anything else heard of it. A
    // child that fails to start takes the one queued behind it along: withdrawn() says so. One
    // at a time.
    void queue(const Invocation &invocation);
    // Forgets the queued child unless it has started; withdrawn() says it is gone. If it has
    // started, queuedStarted() comes or has come instead.
    void withdraw();
    // Asks the child to stop (SIGTERM) or ends it (SIGKILL); nothing when none runs.
    void terminate();
    void kill();
    // The running child's process id, from any thread; 0 while none runs. It can be the queued
    // child's a moment before queuedStarted() is heard.
    qint64 processId() const { return m_processId; }

    static constexpr qsizetype outputInFlight = 1 << 20;

signals:
    void output(const QByteArray &bytes);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void failedToStart(const QString &errorString);
    void queuedStarted();
    void withdrawn();

private:
    struct Worker;
    // Signals the child, if one runs by the time the child's thread gets to it.
    void stop(void (QProcess::*how)());
    // In the child's thread, once its child has ended: the queued child, taken, and whether a
    // child is asked for from now on (only if it is to start and there is one).
    std::optional<Invocation> takeQueued(bool startsIt);
    QThread m_thread;
    // Lives in m_thread: what is done there is done in its name.
    QObject m_home;
    // Touched only from m_thread.
    std::unique_ptr<Worker> m_worker;
    // Written by the child's thread only.
    std::atomic<qint64> m_processId = 0;
    // Output posted to the owner's thread and not yet taken; shared by both threads.
    std::mutex m_flowMutex;
    std::condition_variable m_flowTaken;
    qsizetype m_inFlight = 0;
    bool m_closing = false;
    // The child queued behind the running one, and whether a child is asked for whose end the
    // child's thread has not yet handled; shared by both threads.
    std::mutex m_queueMutex;
    std::optional<Invocation> m_queued;
    bool m_busy = false;
};
