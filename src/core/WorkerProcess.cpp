// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerProcess.h"

#include "SyncLock.h"
#include "SystemTrouble.h"
#include "WorkerReaper.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

WorkerProcess::WorkerProcess(const QString &program, QObject *parent)
    : QObject(parent), m_process(new QProcess(this))
{
    m_process->setProgram(program);
    m_process->setProcessEnvironment(environment());
    // A group of its own, so that it and whatever it started can be killed at once, and a
    // terminal's Ctrl+C reaches only the program that decides. A sync's lock is held by its
    // workers too, until the last is gone. (One modifier: a second would replace the first.)
    m_process->setChildProcessModifier([] {
        setpgid(0, 0);
        SyncLock::keepForChild();
    });
    m_watch.setInterval(1000);
    connect(&m_watch, &QTimer::timeout, this, &WorkerProcess::tick);
    // Its own complaints, if any, go where the program's go.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &WorkerProcess::readFrames);
    connect(m_process, &QProcess::finished, this, &WorkerProcess::ended);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // A start can fail inside start(), before whoever made this object has connected to it.
        const QString plain = SystemTrouble::wordsIn(m_process->errorString());
        const QString reason =
            tr("the worker process %1 could not be started: %2")
                .arg(m_process->program(), plain.isEmpty() ? m_process->errorString() : plain);
        QMetaObject::invokeMethod(
            this, [this, reason] { emit died(reason, true); }, Qt::QueuedConnection);
    });
    WorkerReaper::watch(m_process);
    m_process->start(QIODevice::ReadWrite);
    send(WorkerProtocol::Kind::Hello, WorkerProtocol::payload(WorkerProtocol::protocolVersion));
}

WorkerProcess::~WorkerProcess()
{
    // It goes once the worker has ended, which the closed orders tell it to.
    WorkerReaper::adopt(m_process);
}

QString WorkerProcess::noThread()
{
    // A thread is refused for want of either, and the refusal does not say which.
    return tr("the system has no room for another thread (too many processes, or too little "
              "memory)");
}

void WorkerProcess::setAwaiting(bool awaiting)
{
    if (awaiting == m_watch.isActive())
        return;
    m_silentTicks = 0;
    if (awaiting)
        m_watch.start();
    else
        m_watch.stop();
}

void WorkerProcess::tick()
{
    // Counted in ticks, not in time: a program that was itself too busy to listen does not
    // blame the worker for it.
    if (++m_silentTicks * m_watch.interval() < WorkerProtocol::silenceLimitMs ||
        m_process->state() == QProcess::NotRunning)
        return;
    m_watch.stop();
    m_stoppedAnswering = true;
    kill();
}

void WorkerProcess::kill()
{
    WorkerReaper::kill(m_process);
}

QProcessEnvironment WorkerProcess::environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NSUnbufferedIO"), QStringLiteral("YES"));
    environment.insert(QStringLiteral("BATCH_CONVERTER_BROKER"), QString::number(getpid()));
    return environment;
}

void WorkerProcess::send(WorkerProtocol::Kind kind, const QByteArray &payload)
{
    if (m_process->state() != QProcess::NotRunning)
        m_process->write(WorkerProtocol::frame(kind, payload));
}

void WorkerProcess::readFrames()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!bytes.isEmpty())
        m_silentTicks = 0;
    m_reader.append(bytes);
    while (const std::optional<WorkerProtocol::FrameReader::Frame> frame = m_reader.next()) {
        if (!m_greeted) {
            qint32 version = 0;
            if (frame->kind != WorkerProtocol::Kind::Hello ||
                !WorkerProtocol::read(frame->payload, version) ||
                version != WorkerProtocol::protocolVersion) {
                refuse(tr("the worker process %1 is of another version of this program "
                          "(protocol %2, this program speaks %3): install both anew")
                           .arg(m_process->program())
                           .arg(version)
                           .arg(WorkerProtocol::protocolVersion));
                return;
            }
            m_greeted = true;
            continue;
        }
        emit received(frame->kind, frame->payload);
    }
    if (m_reader.broken())
        m_process->kill();
}

void WorkerProcess::refuse(const QString &reason)
{
    // Killed and forgotten: what it holds is nothing of ours, and its end says nothing more.
    m_process->disconnect(this);
    m_process->kill();
    QMetaObject::invokeMethod(
        this, [this, reason] { emit died(reason, true); }, Qt::QueuedConnection);
}

void WorkerProcess::ended(int exitCode, QProcess::ExitStatus status)
{
    // The program ends, and told it to go first: nobody is left to hear of it.
    if (WorkerReaper::toldToGo(m_process))
        return;
    if (!m_greeted && status == QProcess::NormalExit) {
        // It went before it said which protocol it speaks: an old worker, or not ours at all, or
        // one the machine had no room for.
        readFrames();
        if (!m_greeted) {
            const QString plain = exitCode == WorkerProtocol::exitOutOfMemory
                                      ? SystemTrouble::words(ENOMEM)
                                  : exitCode == WorkerProtocol::exitNoThread ? noThread()
                                                                             : QString();
            emit died(plain.isEmpty()
                          ? tr("the worker process %1 ended before it started (status %2)")
                                .arg(m_process->program())
                                .arg(exitCode)
                          : tr("the worker process %1 could not be started: %2")
                                .arg(m_process->program(), plain),
                      true);
            return;
        }
    }
    // What it said last counts: an end and the death that followed it arrive in this order.
    readFrames();
    m_watch.stop();
    if (m_stoppedAnswering)
        emit died(tr("the worker stopped answering for %1 s and was ended")
                      .arg(WorkerProtocol::silenceLimitMs / 1000),
                  false);
    else if (status == QProcess::NormalExit && exitCode == WorkerProtocol::exitOutOfMemory)
        emit died(tr("the file could not be converted: its worker process ran out of memory"),
                  false);
    else if (status == QProcess::NormalExit && exitCode == WorkerProtocol::exitNoThread)
        emit died(tr("the file could not be converted: %1").arg(noThread()), false);
    else if (status == QProcess::CrashExit && exitCode == SIGALRM)
        emit died(tr("checking the file took too long"), false);
    else if (status == QProcess::CrashExit)
        emit died(tr("the file could not be converted: its worker process stopped with signal "
                     "%1 (%2)")
                      .arg(exitCode)
                      .arg(QString::fromLocal8Bit(strsignal(exitCode))),
                  false);
    else
        emit died(tr("the file could not be converted: its worker process ended with status %1")
                      .arg(exitCode),
                  false);
}
