#include "BatchRun.h"

#include "AudioLength.h"
#include "BlockConsole.h"
#include "ConversionCheck.h"
#include "NativePath.h"
#include "Platform.h"
#include "ReadProgress.h"
#include "SoxInput.h"
#include "Staging.h"
#include "TagCopy.h"
#include "TaskClient.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// 100 × done ÷ count, computed in single precision as the progress bar has always shown it.
double percent(qsizetype done, qsizetype count)
{
    return double(float(done) / float(count) * 100.0f);
}

// The word after "-t" in an option list; empty when there is none.
QString typeWord(const QStringList &options)
{
    const qsizetype flag = options.indexOf(QStringLiteral("-t"));
    return flag >= 0 ? options.value(flag + 1) : QString();
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool holdsData(const QString &path)
{
    struct stat info;
    return stat(NativePath::encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0;
}

// A job's end that wrote nothing.
BatchRun::JobEnd endOf(BatchRun::Result result, const QString &detail, const QString &output = {})
{
    BatchRun::JobEnd end;
    end.result = result;
    end.detail = detail;
    end.output = output;
    return end;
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
        QObject::connect(wrap.get(), &TaskWrap::queuedTaskStarted, &run,
                         [&run, this] { run.queuedStarted(*this); });
        QObject::connect(wrap.get(), &TaskWrap::queuedTaskWithdrawn, &run,
                         [&run, this] { run.queuedWithdrawn(*this); });
    }

    std::unique_ptr<BlockConsole> block;
    std::unique_ptr<TaskWrap> wrap;
    // The job converting, and the one queued behind it.
    BatchRun::Taken running;
    BatchRun::Taken queued;
    std::optional<ReadProgress> reading;
    int shownPercent = -1;
};

BatchRun::BatchRun(Platform &platform, ConsoleSink &console, const TaskClient &client,
                   QList<BatchJob> jobs, Command command, int slotCount, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console), m_client(client),
      m_jobs(std::move(jobs)), m_command(std::move(command)),
      m_inputType(typeWord(m_command.inputOptions)), m_outputType(typeWord(m_command.outputOptions))
{
    // Looked up once for the whole batch: where sox lives and what the children inherit.
    const TaskWrap::Launch launch{platform.soxProgram(), TaskWrap::childEnvironment(),
                                  m_command.niceIncrement};
    const int count = std::max(1, slotCount);
    for (int i = 0; i < count; ++i) {
        m_slots.push_back(std::make_unique<Slot>(*this, count > 1));
        m_slots.back()->wrap->setLaunch(launch);
    }
    m_grace.setSingleShot(true);
    m_grace.setInterval(TaskWrap::terminateGraceMs);
    connect(&m_grace, &QTimer::timeout, this, &BatchRun::killRemaining);
    m_progressPoll.setInterval(progressIntervalMs);
    connect(&m_progressPoll, &QTimer::timeout, this, &BatchRun::pollProgress);
}

BatchRun::~BatchRun()
{
    // Torn down mid-batch: the children are killed with their wrappers, each once its thread is
    // done with any check, and what they were writing goes with them.
    for (const auto &slot : m_slots) {
        if (slot->running.job < 0 && slot->queued.job < 0)
            continue;
        slot->wrap.reset();
        Staging::remove(slot->running.staged);
        Staging::remove(slot->queued.staged);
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
    if (m_running || m_next > 0)
        return;
    m_running = true;
    emit progressChanged(5.0);
    m_progressPoll.start();
    fill();
}

void BatchRun::fill()
{
    // A job refused before its child starts ends inside this loop; its end must not start
    // another loop.
    if (m_filling)
        return;
    m_filling = true;
    // With one slot a job starts only once the last has ended, check included, so that whatever
    // is changed as one ends reaches the next. With more, each slot also queues the job after
    // its running one, which its child's thread starts the moment that one exits, before it
    // checks that one's output.
    const auto mayStart = [this] { return !m_stopping && m_next < m_jobs.size(); };
    for (const auto &slot : m_slots)
        while (slot->running.job < 0 && slot->queued.job < 0 && mayStart())
            startJob(*slot, false);
    // Idle slots first: a queued job waits for its slot's running one.
    if (m_slots.size() > 1)
        for (const auto &slot : m_slots)
            while (slot->running.job >= 0 && slot->queued.job < 0 && mayStart())
                startJob(*slot, true);
    m_filling = false;
    if (m_active == 0 && (m_stopping || m_next >= m_jobs.size()))
        finish();
}

void BatchRun::startJob(Slot &slot, bool queued)
{
    const int job = m_next++;
    const BatchJob &wanted = m_jobs.at(job);
    // A job that ends before any child is reported at once, queued or not.
    const auto refuse = [this, job](const JobEnd &end) {
        emit jobStarted(job);
        endJob(job, end);
    };
    if (wanted.skip) {
        refuse(endOf(Result::Skipped,
                     tr("skipped: %1 exists").arg(NativePath::display(wanted.output)),
                     wanted.output));
        return;
    }
    if (const QString refusal = SoxInput::refusal(wanted.input); !refusal.isEmpty()) {
        refuse(endOf(Result::Failed, refusal));
        return;
    }
    const QString folder = folderOf(wanted.output);
    // A mirrored tree gets its folders as they are needed.
    Staging::makeFolders(folder);
    const Staging::Created staged = Staging::create(folder);
    if (staged.path.isEmpty()) {
        refuse(endOf(Result::Failed,
                     tr("cannot write to %1: %2").arg(NativePath::display(folder), staged.error)));
        return;
    }
    ++m_active;
    const QStringList arguments = argumentVector(m_client.isVerbose(), m_command,
                                                 {soxPath(wanted.input), soxPath(staged.path)});
    Taken taken{job, staged.path, std::make_shared<std::optional<OutputCheck>>()};
    std::function<void()> check = checkAfterExit(taken);
    if (queued) {
        slot.queued = std::move(taken);
        slot.wrap->queueTask(arguments, std::move(check));
        return;
    }
    becomeRunning(slot, std::move(taken));
    slot.wrap->initializeTask();
    slot.wrap->runTask(arguments, std::move(check));
}

void BatchRun::becomeRunning(Slot &slot, Taken taken)
{
    slot.running = std::move(taken);
    slot.reading.reset();
    slot.shownPercent = -1;
    emit jobStarted(slot.running.job);
}

void BatchRun::queuedStarted(Slot &slot)
{
    becomeRunning(slot, std::exchange(slot.queued, {}));
    fill();
}

void BatchRun::queuedWithdrawn(Slot &slot)
{
    Staging::remove(std::exchange(slot.queued, {}).staged);
    --m_active;
    fill();
}

QString BatchRun::soxPath(const QString &path)
{
    if (NativePath::isPlain(path))
        return path;
    if (!m_links)
        m_links.emplace();
    // The link keeps the extension, by which sox tells the type of an input.
    const qsizetype dot = NativePath::extensionDot(path);
    const QString extension = dot >= 0 ? path.mid(dot) : QString();
    const QString link =
        m_links->filePath(QStringLiteral("%1%2")
                              .arg(m_linkCount++)
                              .arg(NativePath::isPlain(extension) ? extension : QString()));
    if (symlink(NativePath::encode(path).constData(), QFile::encodeName(link).constData()) != 0)
        return path;
    return link;
}

void BatchRun::slotDone(Slot &slot, TaskWrap::Outcome outcome)
{
    const Taken ended = std::exchange(slot.running, {});
    const int job = ended.job;
    if (job < 0)
        return;
    if (slot.block)
        slot.block->flush(slot.wrap->soxPrefix());
    const QString &staged = ended.staged;
    // Without sox every other file would fail alike.
    if (outcome == TaskWrap::Outcome::NotStarted) {
        m_soxMissing = true;
        stop();
    }
    const TaskWrap &wrap = *slot.wrap;
    ConversionCheck::Facts facts;
    facts.exitStatus = wrap.exitStatus();
    facts.failLine = wrap.failLine();
    facts.lastLine = wrap.lastLine();
    // A child that exited 0 had its output checked before its end was posted.
    if (outcome == TaskWrap::Outcome::Succeeded && facts.failLine.isEmpty())
        placeChecked(job, staged, wrap.warnings(), ended.checked->value());
    else
        place(job, staged, judge(wrap, outcome, facts));
}

std::function<void()> BatchRun::checkAfterExit(const Taken &taken) const
{
    return [checked = taken.checked, staged = taken.staged, input = m_jobs.at(taken.job).input,
            inputType = m_inputType, outputType = m_outputType,
            copyTags = m_command.keepTags && TagCopy::holdsTags(m_outputType)] {
        *checked = checkOutput(input, staged, inputType, outputType, copyTags);
    };
}

BatchRun::OutputCheck BatchRun::checkOutput(const QString &input, const QString &staged,
                                            const QString &inputType, const QString &outputType,
                                            bool copyTags)
{
    OutputCheck checked;
    // Only ever asked for a child that exited 0; what it printed is judged where it is read.
    ConversionCheck::Facts facts;
    facts.outputExists = holdsData(staged);
    if (facts.outputExists) {
        facts.outputSeconds = AudioLength::seconds(staged, outputType);
        if (facts.outputSeconds)
            facts.inputSeconds = AudioLength::seconds(input, inputType);
    }
    checked.failure = ConversionCheck::failure(facts);
    checked.seconds = facts.outputSeconds;
    if (!checked.failure.isEmpty() || !copyTags)
        return checked;
    const TagCopy::Copied copied = TagCopy::copy(input, staged, outputType);
    checked.tagProblem = copied.problem;
    if (!copied.wrote)
        return checked;
    // The header must tell the same length as before: a tag written over the audio would not go
    // unnoticed.
    const std::optional<double> after = AudioLength::seconds(staged, outputType);
    if (checked.seconds && (!after || std::abs(*after - *checked.seconds) > 0.001))
        checked.failure = tr("copying the tags damaged the output");
    return checked;
}

void BatchRun::placeChecked(int job, const QString &staged, const QStringList &warnings,
                            const OutputCheck &checked)
{
    JobEnd end;
    if (!checked.failure.isEmpty()) {
        end = endOf(Result::Failed, checked.failure);
    } else {
        end = endOf(Result::Converted, {});
        end.warnings = warnings;
        end.seconds = checked.seconds;
        if (!checked.tagProblem.isEmpty())
            end.warnings << tr("tags not copied: %1").arg(checked.tagProblem);
    }
    place(job, staged, std::move(end));
}

void BatchRun::place(int job, const QString &staged, JobEnd end)
{
    --m_active;
    if (end.result == Result::Converted) {
        const BatchJob &wanted = m_jobs.at(job);
        const Staging::Moved moved = wanted.replace ? Staging::moveOver(staged, wanted.output)
                                                    : Staging::moveIntoPlace(staged, wanted.output);
        if (moved.path.isEmpty())
            end = endOf(Result::Failed, tr("could not be moved into place: %1").arg(moved.error));
        else
            end.output = moved.path;
    }
    if (end.result != Result::Converted)
        Staging::remove(staged);
    // What sox said of the file it wrote names it as the user knows it, not by its staged name.
    if (!staged.isEmpty()) {
        const QString known = NativePath::display(
            end.result == Result::Converted ? end.output : m_jobs.at(job).output);
        end.detail.replace(staged, known);
        for (QString &warning : end.warnings)
            warning.replace(staged, known);
    }
    endJob(job, end);
}

BatchRun::JobEnd BatchRun::judge(const TaskWrap &wrap, TaskWrap::Outcome outcome,
                                 const ConversionCheck::Facts &facts)
{
    switch (outcome) {
    case TaskWrap::Outcome::Killed:
        return endOf(Result::Cancelled, tr("Cancelled"));
    case TaskWrap::Outcome::NotStarted:
        return endOf(Result::NotStarted, wrap.lastLine());
    case TaskWrap::Outcome::Succeeded:
    case TaskWrap::Outcome::Failed:
        break;
    case TaskWrap::Outcome::None:
    case TaskWrap::Outcome::Running:
        return endOf(Result::Failed, {});
    }
    return endOf(Result::Failed, ConversionCheck::failure(facts));
}

void BatchRun::endJob(int job, const JobEnd &end)
{
    ++m_ended;
    emit jobEnded(job, end);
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
    for (const auto &slot : m_slots) {
        // Withdrawn first: the child's thread would otherwise start it as the stopped one ends.
        if (slot->queued.job >= 0)
            slot->wrap->withdrawQueuedTask();
        if (slot->running.job >= 0)
            slot->wrap->terminateTask();
    }
    m_grace.start();
}

void BatchRun::killRemaining()
{
    for (const auto &slot : m_slots)
        if (slot->running.job >= 0)
            slot->wrap->killTask();
}

void BatchRun::pollProgress()
{
    for (const auto &slot : m_slots) {
        if (slot->running.job < 0)
            continue;
        if (!slot->reading) {
            const qint64 pid = slot->wrap->processId();
            if (pid <= 0)
                continue;
            slot->reading.emplace(pid, NativePath::encode(m_jobs.at(slot->running.job).input));
        }
        const std::optional<double> fraction = slot->reading->fraction();
        if (!fraction)
            continue;
        const int percent = int(*fraction * 100);
        if (percent == slot->shownPercent)
            continue;
        slot->shownPercent = percent;
        emit jobProgress(slot->running.job, *fraction);
    }
}

void BatchRun::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_grace.stop();
    m_progressPoll.stop();
    emit finished();
    // Each slot holds a thread for its children; they go once the job that ended last has been
    // told, since this may run inside a slot's own report.
    QMetaObject::invokeMethod(
        this, [this] { m_slots.clear(); }, Qt::QueuedConnection);
}
