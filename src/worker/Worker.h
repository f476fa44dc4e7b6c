// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>

// One worker process's loop: takes jobs on standard input and runs each from start to finish
// (staging file, sox, its output and progress, the check, the tags, the move into place),
// reporting on standard output. sox's output, its end, the orders and the signals that end the
// worker all wait in one poll. When the running sox exits, that is reported at once and the job
// queued behind it starts before the one that ended is checked, so that a core never waits for a
// check; a checked output is flushed to disk and moved to its name by a thread of its own, so
// that the next conversion does not wait for the disk either.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Until the orders end or the worker is told to stop; the exit status.
    int run();

    // Bytes of a conversion's output passed on at its start, and kept of its end.
    static constexpr qsizetype outputBudget = 64 * 1024;
    // How often a running sox is asked how far it has read.
    static constexpr int progressIntervalMs = 250;

private:
    struct Stage;
    struct Job;
    class Placer;
    void readOrders();
    void handle(WorkerProtocol::Kind kind, const QByteArray &payload);
    void startFront();
    // Starts a job's sox; false when the job ended without one.
    bool launch(Job &job);
    // Starts the job's sox, with the decoder in front and the encoder behind it where the job
    // needs them, all in one process group; false when any of them could not be started.
    bool startChain(Job &job);
    void readChild(Stage &stage, quint64 id, bool toTheEnd);
    // Every stage of the running job has exited.
    void childExited();
    void end(std::unique_ptr<Job> job);
    void placed();
    void reportProgress();
    void send(WorkerProtocol::Kind kind, const QByteArray &payload);
    void flush();
    QByteArray soxPath(const QByteArray &path, Job &job);
    void sweep(const QByteArray &payload);
    void lengths(const QByteArray &payload);
    void tags(const QByteArray &payload);

    int m_signals = -1;
    WorkerProtocol::FrameReader m_orders;
    bool m_ordersEnded = false;
    bool m_quit = false;
    // The job whose sox runs is at the front; the one queued behind it follows.
    std::deque<std::unique_ptr<Job>> m_jobs;
    // Checked jobs whose output the placer is flushing and moving to its name.
    std::deque<std::unique_ptr<Job>> m_placing;
    std::unique_ptr<Placer> m_placer;
    QByteArray m_outgoing;
    QByteArray m_links;
    int m_linkCount = 0;
    // A write error or a short disk seen by an earlier job: every output is decoded from now on.
    std::atomic_bool m_troubled = false;
    qint64 m_lastProgress = 0;
};
