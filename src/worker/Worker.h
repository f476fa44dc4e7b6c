// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrameOut.h"
#include "SafeLinks.h"
#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <atomic>
#include <deque>
#include <memory>

struct ChainStage;
struct ConversionJob;
class Placer;

// One worker process's loop: takes jobs on standard input and runs each from start to finish
// (ConversionJob: staging file, chain, output and progress; Placer: the check, the tags, the
// move into place), reporting on standard output. The chain's output, its end, the orders and
// the signals that end the worker all wait in one poll. When the running chain exits, that is
// reported at once and the job queued behind it starts before the one that ended is checked, so
// that a core never waits for a check.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Until the orders end or the worker is told to stop; the exit status.
    int run();

    // How often a running sox is asked how far it has read.
    static constexpr int progressIntervalMs = 250;

private:
    void readOrders();
    void handle(WorkerProtocol::Kind kind, const QByteArray &payload);
    void startFront();
    // Whether another chain may start now: each job held for its check keeps its input and its
    // output open, and under a low limit of open files a new chain waits until some have been
    // placed, instead of failing for want of descriptors.
    bool roomToStart(size_t alsoHeld = 0) const;
    // The job queued behind the running one is made ready meanwhile, so that when the running
    // chain exits, only the start of the next is left between them.
    void makeNextReady();
    // Starts a job's chain; false when the job ended without one.
    bool launch(ConversionJob &job);
    void readChild(ChainStage &stage, quint64 id, bool toTheEnd);
    // Every stage of the running job has exited.
    void childExited();
    void end(std::unique_ptr<ConversionJob> job);
    void placed();
    // Progress of the running chain, and whether it still does anything at all.
    void watchRunning();
    void send(WorkerProtocol::Kind kind, const QByteArray &payload);
    void flush();
    // An Alive frame where nothing was said for a heartbeat.
    void beat();
    void sweep(const QByteArray &payload);

    int m_signals = -1;
    WorkerProtocol::FrameReader m_orders;
    // The broker's first frame says which protocol it speaks; nothing is taken before it.
    bool m_greeted = false;
    bool m_ordersEnded = false;
    bool m_quit = false;
    // The job whose chain runs is at the front; the one queued behind it follows.
    std::deque<std::unique_ptr<ConversionJob>> m_jobs;
    // Checked jobs whose output the placer is flushing and moving to its name.
    std::deque<std::unique_ptr<ConversionJob>> m_placing;
    const size_t m_placingLimit;
    std::unique_ptr<Placer> m_placer;
    SafeLinks m_links;
    FrameOut m_out;
    // A write error or a short disk seen by an earlier job: every output is decoded from now on.
    std::atomic_bool m_troubled = false;
    qint64 m_lastProgress = 0;
};
