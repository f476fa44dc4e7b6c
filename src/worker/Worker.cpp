// SPDX-License-Identifier: GPL-3.0-or-later
#include "Worker.h"

#include "AlbumTags.h"
#include "ConversionJob.h"
#include "InputReaders.h"
#include "OutputRemoval.h"
#include "Placer.h"
#include "Staging.h"
#include "WorkerClock.h"
#include "core/Verdict.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace WorkerProtocol;

namespace
{

// Jobs that may wait for their check and placing at once: each holds two descriptors, and a
// chain, a check and the worker's own need a few dozen more.
size_t placingLimitOfOpenFiles()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    return std::clamp<size_t>((size_t(limit.rlim_cur) - std::min<size_t>(limit.rlim_cur, 24)) / 3,
                              1, 4096);
}

// The first of a decoder's lines that is about the audio: what it says of a cover picture (an
// attached picture, a PNG or JPEG stream) is not.
QString audioError(const QStringList &lines)
{
    static const QRegularExpression picture(
        QStringLiteral("picture|cover|\\[(png|mjpeg|jpeg|bmp|gif|webp|tiff|image2) @"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : lines)
        if (!line.contains(picture))
            return line;
    return {};
}

} // namespace

Worker::Worker() : m_placingLimit(placingLimitOfOpenFiles()) {}

bool Worker::roomToStart(size_t alsoHeld) const
{
    return m_placing.size() + alsoHeld < m_placingLimit;
}

Worker::~Worker()
{
    // The chains first: they end now, whatever the placing thread still has to finish.
    for (const auto &job : m_jobs)
        job->signal(SIGKILL);
    // The outputs already checked are placed; those not checked yet are not, and a copy being
    // made stops.
    for (const auto &job : m_placing)
        job->stopCopy = true;
    m_placer.reset();
    for (const auto &job : m_placing)
        job->release();
    for (const auto &job : m_jobs)
        job->release();
    m_jobs.clear();
    if (m_signals >= 0)
        ::close(m_signals);
}

int Worker::run()
{
    // The broker decides what a Ctrl+C or a closed terminal means; it tells the worker.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    sigaddset(&waited, SIGTERM);
    sigprocmask(SIG_BLOCK, &waited, nullptr);
    m_signals = signalfd(-1, &waited, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_signals < 0)
        return 1;
    // Made only now, so that its thread has the signals above blocked too and they all reach
    // the descriptor.
    m_placer = std::make_unique<Placer>(m_troubled, m_out);
    send(Kind::Hello, payload(protocolVersion));
    flush();

    while (!m_quit) {
        // The signals, the orders, the placer, and what each stage of the running chain prints.
        constexpr int fixed = 3;
        pollfd watched[fixed + 3] = {
            {m_signals, POLLIN, 0}, {-1, POLLIN, 0}, {m_placer->notice(), POLLIN, 0},
            {-1, POLLIN, 0},        {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        if (!m_ordersEnded)
            watched[1].fd = STDIN_FILENO;
        ConversionJob *running =
            !m_jobs.empty() && m_jobs.front()->state == ConversionJob::State::Running
                ? m_jobs.front().get()
                : nullptr;
        const size_t stageCount = running ? std::min<size_t>(running->stages.size(), 3) : 0;
        for (size_t i = 0; i < stageCount; ++i)
            watched[fixed + i].fd = running->stages[i]->child.output();
        const int ready =
            poll(watched, nfds_t(fixed + stageCount), running ? progressIntervalMs : heartbeatMs);
        if (ready < 0 && errno != EINTR)
            return 1;
        for (size_t i = 0; i < stageCount; ++i)
            if (watched[fixed + i].revents != 0)
                readChild(*running->stages[i], running->order.id, false);
        if (watched[0].revents & POLLIN) {
            signalfd_siginfo info;
            while (::read(m_signals, &info, sizeof info) == sizeof info)
                if (info.ssi_signo == SIGTERM)
                    m_quit = true;
            if (!m_quit && running) {
                for (const auto &stage : running->stages)
                    if (!stage->exited && stage->child.reap(stage->status))
                        stage->exited = true;
                if (running->allExited())
                    childExited();
            }
        }
        if (!m_quit && (watched[2].revents & POLLIN))
            placed();
        if (!m_quit && watched[1].revents != 0)
            readOrders();
        if (!m_quit)
            watchRunning();
        flush();
        beat();
        // Nobody is left to tell: whatever is held ends with the worker.
        if (m_ordersEnded)
            m_quit = true;
    }
    return 0;
}

void Worker::readOrders()
{
    char buffer[64 * 1024];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        m_ordersEnded = true;
        return;
    }
    m_orders.append(QByteArray(buffer, got));
    while (const std::optional<FrameReader::Frame> frame = m_orders.next()) {
        if (!m_greeted) {
            // A broker of another version would be misread field by field: nothing it says is
            // taken.
            qint32 version = 0;
            if (frame->kind != Kind::Hello || !read(frame->payload, version) ||
                version != protocolVersion) {
                m_ordersEnded = true;
                return;
            }
            m_greeted = true;
            continue;
        }
        handle(frame->kind, frame->payload);
    }
    if (m_orders.broken())
        m_ordersEnded = true;
}

void Worker::handle(Kind kind, const QByteArray &payload)
{
    const auto reply = [this](Kind replied, const QByteArray &message) {
        send(replied, message);
        flush();
    };
    switch (kind) {
    case Kind::Job: {
        JobOrder order;
        if (!read(payload, order))
            return;
        // A look that ends the worker while it holds others is told to be this job's.
        const bool others = !m_jobs.empty() || !m_placing.empty();
        const qint64 id = qint64(order.id);
        m_jobs.push_back(std::make_unique<ConversionJob>(std::move(order)));
        if (others)
            m_out.sendNow(Kind::Examining, WorkerProtocol::payload(id));
        // Looked at now, while the chain before it runs, so that it starts at once after.
        m_jobs.back()->prepare();
        if (others)
            send(Kind::Examining, WorkerProtocol::payload(qint64(-1)));
        startFront();
        makeNextReady();
        break;
    }
    case Kind::Stop:
        // The queued jobs end without a start; the running chain is asked to stop.
        for (auto job = m_jobs.begin(); job != m_jobs.end();) {
            (*job)->record.stopRequested = true;
            if ((*job)->state != ConversionJob::State::Running) {
                std::unique_ptr<ConversionJob> withdrawn = std::move(*job);
                job = m_jobs.erase(job);
                end(std::move(withdrawn));
                continue;
            }
            (*job)->signal(SIGTERM);
            ++job;
        }
        for (const auto &job : m_placing)
            job->stopCopy = true;
        m_placer->hurry();
        break;
    case Kind::Finish:
        m_placer->hurry();
        break;
    case Kind::Kill:
        for (const auto &job : m_jobs)
            if (job->state == ConversionJob::State::Running) {
                job->record.stopRequested = true;
                job->signal(SIGKILL);
            }
        break;
    case Kind::Sweep:
        sweep(payload);
        break;
    case Kind::Lengths:
        InputReaders::lengths(payload, reply);
        break;
    case Kind::Tags:
        InputReaders::tags(payload, reply);
        break;
    case Kind::Sheets:
        InputReaders::sheets(payload, reply);
        break;
    case Kind::Problems:
        InputReaders::problems(payload, reply);
        break;
    case Kind::AlbumTags:
        AlbumTags::write(payload, reply);
        break;
    case Kind::Hashes:
        InputReaders::hashes(payload, reply);
        break;
    case Kind::Others:
        InputReaders::others(payload, reply);
        break;
    case Kind::Remove:
        OutputRemoval::remove(payload, reply);
        break;
    default:
        break;
    }
}

bool Worker::launch(ConversionJob &job)
{
    if (!job.launch(m_links))
        return false;
    m_lastProgress = WorkerClock::now();
    return true;
}

void Worker::startFront()
{
    while (!m_jobs.empty() && m_jobs.front()->state != ConversionJob::State::Running) {
        ConversionJob &front = *m_jobs.front();
        if (front.mayStart() && !front.record.stopRequested && !roomToStart()) {
            // Placed without waiting for others from now on, so that the room comes soon.
            m_placer->hurry();
            return;
        }
        if (front.mayStart() && launch(front)) {
            send(Kind::Started, payload(front.order.id, qint64(front.soxPid()), front.record.staged,
                                        qint64(front.group())));
            return;
        }
        send(Kind::Started, payload(front.order.id, qint64(0), front.record.staged, qint64(0)));
        send(Kind::Exited, payload(front.record));
        std::unique_ptr<ConversionJob> ended = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (ended->placeable()) {
            m_placer->place(ended.get());
            m_placing.push_back(std::move(ended));
        } else {
            end(std::move(ended));
        }
    }
}

void Worker::makeNextReady()
{
    if (m_jobs.size() > 1 && m_jobs.front()->state == ConversionJob::State::Running &&
        m_jobs[1]->state == ConversionJob::State::Queued)
        m_jobs[1]->makeReady();
}

void Worker::readChild(ChainStage &stage, quint64 id, bool toTheEnd)
{
    // One pipe's worth at a time while it runs, so that orders are heard between; all of it once
    // it has exited.
    char buffer[64 * 1024];
    do {
        if (stage.child.output() < 0)
            return;
        const ssize_t got = ::read(stage.child.output(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0 || errno != EAGAIN)
                stage.child.closeOutput();
            return;
        }
        const QByteArray passed = stage.output->take(QByteArrayView(buffer, got));
        if (!passed.isEmpty())
            send(Kind::Output, payload(id, stage.named(passed)));
    } while (toTheEnd);
}

void Worker::childExited()
{
    ConversionJob &front = *m_jobs.front();
    for (const auto &stage : front.stages) {
        readChild(*stage, front.order.id, true);
        stage->child.closeOutput();
    }
    // A pass that measured is followed by the one that converts, in the same chain's place.
    if (front.startNextPass(m_links)) {
        m_lastProgress = WorkerClock::now();
        return;
    }
    std::unique_ptr<ConversionJob> ended = std::move(m_jobs.front());
    m_jobs.pop_front();
    JobRecord &record = ended->record;
    for (const auto &stage : ended->stages)
        if (stage->role)
            record.stages.append({*stage->role, stage->name, stage->status,
                                  stage->output->lastLine(),
                                  *stage->role == StageRecord::Role::Decoder
                                      ? audioError(stage->output->firstLines())
                                      : QString()});
    // Where the encoder read the input itself, sox said nothing.
    if (const ChainStage *sox = ended->sox) {
        record.exitStatus = sox->status;
        record.failLine = sox->output->failLine();
        record.warnings = sox->output->warnings();
        record.lastLine = sox->output->lastLine();
        record.tail = sox->output->tail();
        record.leftOut = sox->output->leftOut();
    }
    // A write that failed for want of room says so in many ways, or none ("Unknown error -1"):
    // the file system it went to tells.
    const bool failed = !record.failLine.isEmpty() ||
                        std::any_of(ended->stages.cbegin(), ended->stages.cend(),
                                    [](const auto &stage) { return stage->status != 0; });
    record.noSpaceLeft = failed && !record.stopRequested && Staging::full(ended->stagedFd);
    // Where a second sox writes the type, what it says of the output is sox's word on it too:
    // its failure counts as sox's own (it may exit 0 on a full disk), unless the first one's is
    // only that the second had gone.
    if (const ChainStage *writer = ended->writer) {
        record.warnings << writer->output->warnings();
        if (!writer->output->failLine().isEmpty() &&
            (record.failLine.isEmpty() || record.failLine.contains(QLatin1String("Broken pipe"))))
            record.failLine = writer->output->failLine();
    }
    // The decoder's floating-point WAV has the short form of its header: not the input's.
    if (ended->facts.decoded)
        record.warnings.removeIf([](const QString &warning) {
            return warning.contains(QLatin1String("wave header missing extended part of fmt"));
        });
    // The helpers' ends follow sox's, each under its name.
    for (const auto &stage : ended->stages)
        if (stage->role) {
            stage->atLineStart = true;
            record.tail += stage->named(stage->output->tail());
        }
    send(Kind::Exited, payload(record));
    // The next chain starts before this one's output is looked at, and the broker hears of both
    // at once.
    const bool next = !m_jobs.empty() && !ended->record.stopRequested &&
                      m_jobs.front()->mayStart() && roomToStart(1) && launch(*m_jobs.front());
    if (next)
        send(Kind::Started,
             payload(m_jobs.front()->order.id, qint64(m_jobs.front()->soxPid()),
                     m_jobs.front()->record.staged, qint64(m_jobs.front()->group())));
    flush();
    m_placer->place(ended.get());
    m_placing.push_back(std::move(ended));
    if (!next)
        startFront();
    makeNextReady();
}

void Worker::placed()
{
    for (ConversionJob *job : m_placer->takePlaced()) {
        const auto found = std::find_if(m_placing.begin(), m_placing.end(),
                                        [job](const auto &held) { return held.get() == job; });
        if (found == m_placing.end())
            continue;
        std::unique_ptr<ConversionJob> done = std::move(*found);
        m_placing.erase(found);
        end(std::move(done));
    }
    // A job that waited for room starts now.
    startFront();
}

void Worker::end(std::unique_ptr<ConversionJob> job)
{
    job->release();
    if (Verdict::showsWriteTrouble(job->record))
        m_troubled = true;
    send(Kind::Ended, payload(job->record));
}

void Worker::watchRunning()
{
    if (m_jobs.empty() || m_jobs.front()->state != ConversionJob::State::Running)
        return;
    ConversionJob &job = *m_jobs.front();
    if (job.record.stalledSeconds == 0 &&
        job.stall->stalled(job.runningStages(), WorkerClock::now())) {
        job.record.stalledSeconds = job.stall->limitSeconds();
        job.signal(SIGKILL);
    }
    if (WorkerClock::now() - m_lastProgress < progressIntervalMs)
        return;
    m_lastProgress = WorkerClock::now();
    const std::optional<double> fraction = job.fraction();
    if (!fraction || int(*fraction * 100) == job.shownPercent)
        return;
    job.shownPercent = int(*fraction * 100);
    send(Kind::Progress, payload(job.order.id, *fraction));
}

void Worker::sweep(const QByteArray &message)
{
    QList<QByteArray> folders;
    if (!read(message, folders))
        return;
    qint32 removed = 0;
    for (const QByteArray &folder : folders) {
        removed += Staging::sweep(folder);
        beat();
    }
    send(Kind::Swept, payload(removed));
}

void Worker::send(Kind kind, const QByteArray &message)
{
    m_out.send(kind, message);
}

void Worker::flush()
{
    if (!m_out.flush())
        m_quit = true;
}

void Worker::beat()
{
    if (WorkerClock::now() - m_out.lastWritten() < heartbeatMs)
        return;
    send(Kind::Alive, {});
    flush();
}
