// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerReaper.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <dirent.h>

namespace
{

// Whether a process of the group runs still: a zombie is gone for every purpose, however long
// whoever inherited it takes to reap it.
bool groupLives(qint64 group)
{
    // Signal 0 only asks whether the group can be signalled. Zombies still count there, which is
    // why /proc is searched afterwards.
    if (::kill(-pid_t(group), 0) != 0)
        return false;
    DIR *proc = opendir("/proc");
    // Without /proc a zombie cannot be told from a running process, so the group counts as alive,
    // and m_limit ends the wait.
    if (!proc)
        return true;
    bool lives = false;
    while (const dirent *entry = readdir(proc)) {
        if (lives || entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QLatin1String(entry->d_name)));
        // The process may have gone since its entry was listed.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp …"; the name may hold anything but ends at the last ")".
        const QByteArray text = stat.read(512);
        // From "412 (a) b) S 1 412" this keeps "S 1 412": the state is field 0 and the group field
        // 2.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        lives = fields.size() > 2 && fields.at(2).toLongLong() == group && fields.at(0) != "Z";
    }
    closedir(proc);
    return lives;
}

} // namespace

WorkerReaper &WorkerReaper::instance()
{
    static WorkerReaper *reaper = [] {
        auto *made = new WorkerReaper;
        made->m_polite.setSingleShot(true);
        made->m_limit.setSingleShot(true);
        connect(&made->m_polite, &QTimer::timeout, made, [made] {
            for (QProcess *process : std::as_const(made->m_live))
                kill(process);
        });
        connect(&made->m_limit, &QTimer::timeout, made, &WorkerReaper::finishWaiting);
        // The end of a whole group raises no signal here, so it is polled for while killed groups
        // remain.
        made->m_groups.setInterval(10);
        connect(&made->m_groups, &QTimer::timeout, made, &WorkerReaper::awaitGroups);
        return made;
    }();
    return *reaper;
}

// An end can be reported by more than one of these connections; ended() acts on the first, as the
// process has left m_live by the next.
void WorkerReaper::watch(QProcess *process)
{
    WorkerReaper &reaper = instance();
    reaper.m_live.insert(process);
    connect(process, &QProcess::finished, &reaper, [process] { instance().ended(process); });
    // QProcess emits no finished() for a program that could not be started.
    connect(process, &QProcess::errorOccurred, &reaper, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            instance().ended(process);
    });
    connect(process, &QObject::destroyed, &reaper, [process] {
        // The pointer is only a key by now. Left in the set, it would mark a later process created
        // at the same address as told to go.
        instance().m_toldToGo.remove(process);
        instance().ended(process);
    });
}

// Takes a worker over from its owner without waiting: its input is closed, it gets letGoLimitMs to
// end, and it deletes itself once finished.
void WorkerReaper::adopt(QProcess *process)
{
    process->disconnect();
    // Connected anew: disconnect() took the watch's connections too.
    process->setParent(nullptr);
    // It has ended already, so no finished() would come to delete it.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    watch(process);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    // The process is the timer's context, so the kill is dropped if it is deleted first.
    QTimer::singleShot(letGoLimitMs, process, [process] { kill(process); });
}

void WorkerReaper::kill(QProcess *process)
{
    const qint64 pid = process->processId();
    // Without a running process the id is 0, and kill() with 0 would signal the caller's own
    // group.
    if (pid <= 0)
        return;
    // Its own group, made as it started; the worker alone where that failed.
    killGroup(pid);
    ::kill(pid_t(pid), SIGKILL);
}

void WorkerReaper::killGroup(qint64 group)
{
    if (group <= 0)
        return;
    ::kill(-pid_t(group), SIGKILL);
    WorkerReaper &reaper = instance();
    // The worker's own end does not show that the others in its group are gone, so awaitGroups()
    // keeps asking.
    reaper.m_killedGroups.insert(group);
    reaper.m_groups.start();
}

void WorkerReaper::whenAllEnded(const std::function<void()> &then)
{
    WorkerReaper &reaper = instance();
    reaper.m_waiting << then;
    // Runs from the first request; later ones do not extend it.
    if (!reaper.m_limit.isActive())
        reaper.m_limit.start(limitMs);
    if (reaper.m_live.isEmpty()) {
        // Queued, so that then does not run inside this call even when nothing is left to wait
        // for.
        QMetaObject::invokeMethod(&reaper, &WorkerReaper::awaitGroups, Qt::QueuedConnection);
        return;
    }
    for (QProcess *process : std::as_const(reaper.m_live)) {
        // Marked before its input closes, so that toldToGo() is already true when its end is
        // reported.
        reaper.m_toldToGo.insert(process);
        process->closeWriteChannel();
    }
    if (!reaper.m_polite.isActive())
        reaper.m_polite.start(politeMs);
}

bool WorkerReaper::toldToGo(const QProcess *process)
{
    return instance().m_toldToGo.contains(process);
}

void WorkerReaper::ended(QProcess *process)
{
    // The removal comes first in the condition, so it happens whether or not anyone waits. With
    // two workers live, the first to end returns here and the second goes on.
    if (!m_live.remove(process) || !m_live.isEmpty() || m_waiting.isEmpty())
        return;
    QMetaObject::invokeMethod(this, &WorkerReaper::awaitGroups, Qt::QueuedConnection);
}

void WorkerReaper::awaitGroups()
{
    m_killedGroups.removeIf([](qint64 group) { return !groupLives(group); });
    // The m_groups timer calls again. Should workers still be live once the groups are gone, the
    // last ended() queues another call.
    if (!m_killedGroups.isEmpty())
        return;
    m_groups.stop();
    if (!m_waiting.isEmpty() && m_live.isEmpty())
        finishWaiting();
}

void WorkerReaper::finishWaiting()
{
    // Given up on at the limit: one stuck in the kernel cannot be helped.
    m_killedGroups.clear();
    m_groups.stop();
    m_polite.stop();
    m_limit.stop();
    // The list is emptied and the timers stopped before the callbacks run, so one that calls
    // whenAllEnded() again starts a fresh wait.
    for (const std::function<void()> &then : std::exchange(m_waiting, {}))
        then();
}
