// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct ConversionJob;
class FrameOut;

// Checks each output whose chain has exited, flushes it to disk and moves it to its name, in a
// thread of its own, while the worker's own thread starts and watches the next conversion; says
// through a descriptor the worker polls that one is done. libsox and TagLib are used by this
// thread alone. Each flush to disk stalls every writer of the file system for a journal commit,
// so the outputs checked within syncBatchMs of each other are flushed and placed together, with
// one commit for their data and one for their names. The broker hears of each check before it
// begins and, with the worker's next frames, that it ended (Checking frames), so that a check that
// ends the worker costs its own file only.
class Placer
{
public:
    Placer(std::atomic_bool &troubled, FrameOut &out);
    ~Placer();
    Placer(const Placer &) = delete;
    Placer &operator=(const Placer &) = delete;

    // Readable once a job handed over is placed (or failed its check).
    int notice() const { return m_notice; }
    // No more jobs are coming: what is checked is placed at once, without waiting for others.
    void hurry();
    void place(ConversionJob *job);
    // The jobs placed since the last call.
    std::vector<ConversionJob *> takePlaced();

    static constexpr int syncBatchMs = 200;

private:
    void work();
    // Flushes every output checked since the last time, moves each to its name, then flushes
    // their folders, so that the names reach the disk too.
    void placeAll();
    void report(const std::vector<ConversionJob *> &jobs);

    std::atomic_bool &m_troubled;
    FrameOut &m_out;
    const int m_notice;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ConversionJob *> m_waiting;
    std::vector<ConversionJob *> m_placed;
    bool m_quit = false;
    bool m_hurry = false;
    // Checked outputs waiting for the next flush, the first since when. This thread's alone.
    std::vector<ConversionJob *> m_unsynced;
    qint64 m_firstUnsynced = 0;
    std::thread m_thread;
};
