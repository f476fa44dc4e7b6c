// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Who syncs into an output folder right now, held by locks on files in the folder's sync folder
// for as long as a sync runs (a process that ends, however, lets go of them). A whole sync holds
// the folder alone; the shards of one split (K of N) hold it together, each shard alone, and a
// split into another number of shards is refused while one runs, since its shards would share
// inputs with these.
class SyncLock
{
public:
    SyncLock() = default;
    ~SyncLock();
    SyncLock(const SyncLock &) = delete;
    SyncLock &operator=(const SyncLock &) = delete;

    // The folder's sync folder (made if missing). shards 1 for a whole sync. Empty when taken,
    // else why not, for a person.
    QString take(const QString &syncFolder, int shard, int shards);
    void release();
    bool held() const { return m_folderFd >= 0; }

private:
    int m_folderFd = -1;
    int m_shardFd = -1;
};
