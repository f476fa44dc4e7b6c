// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

// One worker process seen from the program that decides: frames out on its standard input,
// frames in from its standard output, and one died() when it ends without being asked. Both
// sides open with their protocol's version; a worker of another version counts as one that could
// not be started. The worker runs in a process group of its own. While an answer is awaited, a
// worker that says nothing for WorkerProtocol::silenceLimitMs (it sends a heartbeat when it has
// nothing else to say) is killed with its group and dies as one that stopped answering. Nothing
// here waits: going away closes the worker's orders, and the worker ends what it holds (its sox,
// its staged file) by itself; WorkerReaper sees to it that it does.
class WorkerProcess : public QObject
{
    Q_OBJECT

public:
    explicit WorkerProcess(const QString &program, QObject *parent = nullptr);
    ~WorkerProcess() override;

    void send(WorkerProtocol::Kind kind, const QByteArray &payload = {});
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

    // The environment every worker, and so every sox, gets: the program's own, with
    // NSUnbufferedIO=YES, and who the worker's broker is.
    static QProcessEnvironment environment();

    // Whether something is asked of it that it has not answered yet: only then does its silence
    // count against it.
    void setAwaiting(bool awaiting);
    // SIGKILL to the worker's process group, at once; died() follows.
    void kill();

signals:
    void received(WorkerProtocol::Kind kind, const QByteArray &payload);
    // Could not be started, or ended by itself or a signal; reason is for a person.
    void died(const QString &reason, bool neverStarted);

private:
    void readFrames();
    // Not ours to talk to: it ends, and counts as never started.
    void refuse(const QString &reason);
    void ended(int exitCode, QProcess::ExitStatus status);

    static QString noThread();
    // A tick a second while an answer is awaited; every byte from the worker resets the count.
    void tick();

    QProcess *m_process = nullptr;
    QTimer m_watch;
    int m_silentTicks = 0;
    bool m_stoppedAnswering = false;
    WorkerProtocol::FrameReader m_reader;
    // Its Hello has arrived with our version; nothing it says is taken before.
    bool m_greeted = false;
};
