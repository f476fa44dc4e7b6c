// SPDX-License-Identifier: GPL-3.0-or-later
#include "Placer.h"

#include "ConversionJob.h"
#include "FrameOut.h"
#include "OutputCheck.h"
#include "Staging.h"
#include "WorkerClock.h"
#include "core/NativePath.h"
#include "core/Verdict.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Asked twice for a job, after its check and again once its flush has put syncError in the record,
// so the answer comes from the record as it then stands.
bool mayTakeItsName(const ConversionJob &job)
{
    return !job.record.stopRequested &&
           Verdict::decide(job.record).result == Verdict::Result::Converted;
}

} // namespace

// The thread starts inside the initialiser list. That works because m_thread is declared last in
// the class, so every member work() uses is built before it runs.
Placer::Placer(std::atomic_bool &troubled, FrameOut &out)
    : m_troubled(troubled), m_out(out), m_notice(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_thread([this] {
          // Nothing can be placed without memory: the worker ends, and its broker says why.
          try {
              work();
          } catch (const std::bad_alloc &) {
              std::_Exit(WorkerProtocol::exitOutOfMemory);
          }
      })
{
}

// The thread finishes a check it is in and places what is in m_unsynced, but takes no more from
// m_waiting: jobs still there are neither checked nor reported. The descriptor is closed after the
// join because report() writes to it.
Placer::~Placer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
    ::close(m_notice);
}

void Placer::hurry()
{
    {
        const std::lock_guard lock(m_mutex);
        // Stays set from here on, so an output checked later is placed in the same pass of work().
        m_hurry = true;
    }
    m_wake.notify_one();
}

void Placer::place(ConversionJob *job)
{
    {
        const std::lock_guard lock(m_mutex);
        // Only the pointer is kept, so the job must outlive its stay here, until takePlaced()
        // hands it back.
        m_waiting.push_back(job);
    }
    m_wake.notify_one();
}

std::vector<ConversionJob *> Placer::takePlaced()
{
    // Reading resets the eventfd's counter, and does not block when it is zero. It comes before
    // the list is taken: a report() in between costs at most one wake-up with an empty list, while
    // the other order could swallow the notice of a job left behind.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(m_notice, &count, sizeof count);
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_placed, {});
}

void Placer::work()
{
    for (;;) {
        ConversionJob *job = nullptr;
        bool quit = false;
        bool hurry = false;
        {
            std::unique_lock lock(m_mutex);
            const auto due = [this] {
                return m_quit || !m_waiting.empty() || (m_hurry && !m_unsynced.empty());
            };
            // The wait ends when the batch is due, counted from its first output: with
            // m_firstUnsynced 1000 and the clock at 1150, it lasts at most 50 ms. A long check can
            // overrun that time, hence the floor of 0.
            if (m_unsynced.empty())
                m_wake.wait(lock, due);
            else
                m_wake.wait_for(lock,
                                std::chrono::milliseconds(std::max<qint64>(
                                    0, m_firstUnsynced + syncBatchMs - WorkerClock::now())),
                                due);
            quit = m_quit;
            hurry = m_hurry;
            if (!quit && !m_waiting.empty()) {
                job = m_waiting.front();
                m_waiting.pop_front();
            }
        }
        // The lock is released by now, so place() and takePlaced() do not wait for a check.
        if (job) {
            m_out.sendNow(WorkerProtocol::Kind::Checking,
                          WorkerProtocol::payload(qint64(job->record.id)));
            OutputCheck::check(*job, m_troubled);
            // Not urgent: it goes with the worker's next frames, ahead of this job's end.
            m_out.send(WorkerProtocol::Kind::Checking, WorkerProtocol::payload(qint64(-1)));
            if (mayTakeItsName(*job)) {
                // Its data starts on its way to the disk now; the flush waits for it later.
                sync_file_range(job->stagedFd, 0, 0, SYNC_FILE_RANGE_WRITE);
                if (m_unsynced.empty())
                    m_firstUnsynced = WorkerClock::now();
                m_unsynced.push_back(job);
            } else {
                // A job that gets no name needs no flush and may be reported ahead of ones checked
                // earlier.
                report({job});
            }
        }
        if (!m_unsynced.empty() &&
            (quit || hurry || WorkerClock::now() - m_firstUnsynced >= syncBatchMs))
            placeAll();
        if (quit)
            return;
    }
}

void Placer::placeAll()
{
    // A set, so that a folder receiving several outputs is flushed once.
    QSet<QByteArray> folders;
    // Every file's data written out first, so that the first flush's journal commit covers them
    // all and the ones after it find nothing left to do.
    for (ConversionJob *job : m_unsynced)
        sync_file_range(job->stagedFd, 0, 0,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                            SYNC_FILE_RANGE_WAIT_AFTER);
    for (ConversionJob *job : m_unsynced) {
        WorkerProtocol::JobRecord &record = job->record;
        record.syncError = Staging::syncData(job->stagedFd);
        if (!mayTakeItsName(*job))
            continue;
        const Staging::Moved moved =
            job->order.replace ? Staging::moveOver(record.staged, job->order.output)
                               : Staging::moveIntoPlace(record.staged, job->order.output,
                                                        job->order.numberedFrom, job->order.number);
        record.moveAttempted = true;
        record.placedAt = moved.path;
        record.moveError = moved.error;
        // Asked of the descriptor, which stays on the same file whatever its name is now.
        if (struct stat placed; !moved.path.isEmpty() && fstat(job->stagedFd, &placed) == 0) {
            record.placedDevice = quint64(placed.st_dev);
            record.placedInode = quint64(placed.st_ino);
        }
        if (!moved.path.isEmpty())
            folders.insert(NativePath::folderOf(moved.path));
    }
    for (const QByteArray &folder : std::as_const(folders))
        Staging::syncFolder(folder);
    // The whole batch is reported, including jobs skipped above, and m_unsynced is left empty for
    // the next one.
    report(std::exchange(m_unsynced, {}));
}

void Placer::report(const std::vector<ConversionJob *> &jobs)
{
    {
        // The list is filled before the descriptor turns readable, so a reader woken by it finds
        // the jobs.
        const std::lock_guard lock(m_mutex);
        m_placed.insert(m_placed.end(), jobs.begin(), jobs.end());
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_notice, &one, sizeof one);
}
