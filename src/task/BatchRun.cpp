/*
 * Runs a list of conversion jobs through one or more slots, each with its own sox wrapper, and
 * reports progress and ends by signals. start() calls fill(), which hands the next jobs to idle
 * slots; a wrapper's done signal leads to slotDone(), which records the end and calls fill() again
 * until no job is left to start and no slot is busy. cancel() and a sox that cannot start both go
 * through stop(), which blocks further jobs and asks the running ones to end, with a grace timer
 * to kill those that linger.
 */
#include "BatchRun.h"

#include "BlockConsole.h"
#include "TaskClient.h"

#include <QFile>

namespace
{

// 100 × done ÷ count, computed in single precision as the progress bar has always shown it.
double percent(qsizetype done, qsizetype count)
{
    // The caller passes a count above the number done, so the division never meets zero; 1 of 4
    // gives 25.
    return double(float(done) / float(count) * 100.0f);
}

} // namespace

struct BatchRun::Slot {
    Slot(BatchRun &run, bool blocks)
        : block(blocks ? std::make_unique<BlockConsole>(run.m_console) : nullptr),
          wrap(std::make_unique<TaskWrap>(run.m_platform, block ? *block : run.m_console))
    {
        wrap->setSoxView(&run.m_client);
        QObject::connect(wrap.get(), &TaskWrap::done, &run,
                         [&run, this](TaskWrap::Outcome outcome) { run.slotDone(*this, outcome); });
    }

    // Declared before wrap, which keeps a reference to it: built first, destroyed last. Null when
    // there is a single slot, whose output goes straight to the console.
    std::unique_ptr<BlockConsole> block;
    std::unique_ptr<TaskWrap> wrap;
    // Index into m_jobs, or -1 while the slot is idle.
    int job = -1;
};

BatchRun::BatchRun(Platform &platform, ConsoleSink &console, const TaskClient &client,
                   QList<BatchJob> jobs, Command command, int slotCount, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console), m_client(client),
      m_jobs(std::move(jobs)), m_command(std::move(command))
{
    const int count = std::max(1, slotCount);
    for (int i = 0; i < count; ++i)
        m_slots.push_back(std::make_unique<Slot>(*this, count > 1));
    m_grace.setSingleShot(true);
    m_grace.setInterval(TaskWrap::terminateGraceMs);
    connect(&m_grace, &QTimer::timeout, this, &BatchRun::killRemaining);
}

BatchRun::~BatchRun()
{
    // Torn down mid-batch: the children are killed with their wrappers, and nothing they were
    // writing stays behind.
    for (const auto &slot : m_slots) {
        if (slot->job < 0)
            continue;
        // The wrapper goes first: its destructor kills the child and waits for it, so that the
        // file is not still being written when it is removed.
        slot->wrap.reset();
        QFile::remove(m_jobs.at(slot->job).output);
    }
}

QStringList BatchRun::argumentVector(bool verbose, const Command &command, const BatchJob &job)
{
    QStringList arguments;
    if (verbose)
        arguments << QStringLiteral("-V");
    // --no-glob: sox would otherwise expand wildcards in a file name and read or overwrite
    // some other file.
    arguments << command.inputOptions << QStringLiteral("--no-glob") << job.input
              << command.outputOptions << QStringLiteral("--no-glob") << job.output;
    return arguments;
}

void BatchRun::start()
{
    // m_next stays above zero once a job has started, so a batch that has run does not run again.
    if (m_running || m_next > 0)
        return;
    m_running = true;
    emit progressChanged(5.0);
    fill();
}

void BatchRun::fill()
{
    for (const auto &slot : m_slots) {
        if (m_stopping || m_next >= m_jobs.size())
            break;
        if (slot->job < 0)
            startJob(*slot);
    }
    // An empty job list also ends here, straight from start().
    if (m_active == 0 && (m_stopping || m_next >= m_jobs.size()))
        finish();
}

void BatchRun::startJob(Slot &slot)
{
    slot.job = m_next++;
    ++m_active;
    const QStringList arguments =
        argumentVector(m_client.isVerbose(), m_command, m_jobs.at(slot.job));
    slot.wrap->initializeTask();
    emit jobStarted(slot.job);
    slot.wrap->runTask(arguments);
}

void BatchRun::slotDone(Slot &slot, TaskWrap::Outcome outcome)
{
    // Frees the slot before anything else, so that stop() below passes over it and a second report
    // for the same job is ignored.
    const int job = std::exchange(slot.job, -1);
    if (job < 0)
        return;
    --m_active;
    ++m_ended;
    if (slot.block)
        slot.block->flush(slot.wrap->soxPrefix());
    // Stopped mid-write: no truncated file stays under the final name. The name was free when
    // the batch started.
    if (outcome == TaskWrap::Outcome::Killed)
        QFile::remove(m_jobs.at(job).output);
    emit jobEnded(job, {outcome, slot.wrap->exitStatus(), slot.wrap->lastLine()});
    // Without sox every other file would fail alike.
    if (outcome == TaskWrap::Outcome::NotStarted)
        stop();
    // The last job sends no progress: of 4 jobs, the third reports 75 and the fourth leads to
    // finished().
    if (!m_stopping && m_ended < m_jobs.size())
        emit progressChanged(percent(m_ended, m_jobs.size()));
    fill();
}

void BatchRun::cancel()
{
    if (!m_running)
        return;
    stop();
    if (m_active == 0)
        finish();
}

void BatchRun::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    for (const auto &slot : m_slots)
        if (slot->job >= 0)
            slot->wrap->terminateTask();
    m_grace.start();
}

void BatchRun::killRemaining()
{
    for (const auto &slot : m_slots)
        if (slot->job >= 0)
            slot->wrap->killTask();
}

void BatchRun::finish()
{
    // Keeps finished() to one emission, since both fill() and cancel() can lead here.
    if (!m_running)
        return;
    m_running = false;
    m_grace.stop();
    emit finished();
}
