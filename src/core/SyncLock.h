// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// Who syncs into an output folder right now, held by locks on files in the folder's sync folder
// for as long as a sync runs (a process that ends, however, lets go of them). A whole sync holds
// the folder alone; the shards of one split (K of N) hold it together, each shard alone, and a
// split into another number of shards is refused while one runs, since its shards would share
// inputs with these. The worker processes started while a lock is held hold it too, so that a
// worker still putting an output in place after its sync was killed keeps the next sync waiting
// until it is done.
class SyncLock
{
public:
    SyncLock() = default;
    ~SyncLock();
    SyncLock(const SyncLock &) = delete;
    SyncLock &operator=(const SyncLock &) = delete;

    // The folder's sync folder (made if missing). shards 1 for a whole sync. Empty when taken,
    // else why not, for a person. A lock held elsewhere is waited for up to wait milliseconds
    // (the workers of a sync that just ended take a moment to go).
    // waiting hears why, once, when it waits.
    QString take(const QString &syncFolder, int shard, int shards, int wait = 0,
                 const std::function<void(const QString &)> &waiting = {});
    void release();
    bool held() const { return m_folderFd >= 0; }

    // In a child between fork and exec (async-signal-safe): the locks held stay open across the
    // exec, for a worker.
    static void keepForChild();

    // How long a sync waits for another's lock before it says so and stops.
    static constexpr int waitMs = 15000;

private:
    QString tryTake(const QString &syncFolder, int shard, int shards);

    int m_folderFd = -1;
    int m_shardFd = -1;
};
