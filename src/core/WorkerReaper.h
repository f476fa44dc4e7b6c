// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

class QProcess;

// Every worker process of the program until it has ended. One let go by its owner is told to go
// (its orders are closed) and ends by itself, taking its children with it; the program does not
// exit before all have ended, each killed with its process group if it does not go in time, so
// that nothing it started outlives it. Never waits: it is told when they end.
class WorkerReaper : public QObject
{
    Q_OBJECT

public:
    // Known from its start until it has ended.
    static void watch(QProcess *process);
    // Its owner lets go of it: it is told to go now and killed if still there after
    // letGoLimitMs; deleted once it has ended.
    static void adopt(QProcess *process);
    // then() runs once every worker has ended: each is told to go, killed with its group if
    // still there after politeMs, and given up on after limitMs (one stuck in the kernel cannot
    // be helped).
    static void whenAllEnded(const std::function<void()> &then);

    // Whether whenAllEnded() told it to go: its end is the program's, news to nobody.
    static bool toldToGo(const QProcess *process);

    // SIGKILL to a worker and every process of its group.
    static void kill(QProcess *process);
    // SIGKILL to a process group of a worker's children; whenAllEnded() waits for it to be gone
    // too, reaped by whoever inherited its processes.
    static void killGroup(qint64 group);

    static constexpr int letGoLimitMs = 10000;
    static constexpr int politeMs = 500;
    static constexpr int limitMs = 1000;

private:
    static WorkerReaper &instance();
    void ended(QProcess *process);
    // Forgets the groups killed that are gone, a few milliseconds at a time while any is left;
    // once every worker has ended, whoever waits is told when none is.
    void awaitGroups();
    void finishWaiting();

    QSet<QProcess *> m_live;
    QSet<const QProcess *> m_toldToGo;
    QSet<qint64> m_killedGroups;
    QTimer m_groups;
    QList<std::function<void()>> m_waiting;
    QTimer m_polite;
    QTimer m_limit;
};
