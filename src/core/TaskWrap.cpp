// SPDX-License-Identifier: GPL-3.0-or-later
#include "TaskWrap.h"

#include "ConsoleSink.h"
#include "NativePath.h"
#include "Platform.h"
#include "TaskClient.h"
#include "WorkerProcess.h"
#include "WorkerReaper.h"

#include <QSet>
#include <climits>
#include <cstring>
#include <utility>

using namespace WorkerProtocol;

TaskWrap::TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console)
{
    m_scroller.setInterval(200);
    connect(&m_scroller, &QTimer::timeout, this, &TaskWrap::scroll);
}

// The worker is told to go, and takes whatever it still holds with it.
TaskWrap::~TaskWrap() = default;

WorkerProcess &TaskWrap::worker()
{
    if (!m_worker) {
        m_worker = std::make_unique<WorkerProcess>(m_platform.workerProgram());
        connect(m_worker.get(), &WorkerProcess::received, this, &TaskWrap::received);
        connect(m_worker.get(), &WorkerProcess::died, this, &TaskWrap::workerDied);
    }
    return *m_worker;
}

qint64 TaskWrap::workerId() const
{
    return m_worker ? m_worker->processId() : 0;
}

void TaskWrap::initializeTask()
{
    prepare(m_launch ? m_launch->program : m_platform.soxProgram());
}

void TaskWrap::prepare(const QString &soxPath)
{
    m_soxPath = soxPath;
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_live = true;
    m_quietHead.clear();
    m_stopRequested = false;
    m_workerFailedToStart = false;
    m_recentOutput.clear();
    m_stagedName.clear();
    m_outputName.clear();
    m_record = JobRecord();
    m_soxPid = 0;
    m_chainGroup = 0;
    m_outcome = Outcome::Running;
}

void TaskWrap::send(JobOrder order)
{
    m_heldFolders.insert(order.id, NativePath::folderOf(order.output));
    m_wantedOutputs.insert(order.id, order.output);
    worker().send(Kind::Job, payload(order));
    updateWatch();
}

void TaskWrap::updateWatch()
{
    if (m_worker)
        m_worker->setAwaiting(taskIsValid() || m_queuedId || !m_placing.isEmpty() ||
                              m_sweepsPending > 0);
}

void TaskWrap::runTask(JobOrder order)
{
    order.soxProgram = m_soxPath.toLocal8Bit();
    order.niceIncrement = m_launch ? m_launch->niceIncrement : 0;
    m_runningId = order.id;
    startScroller();
    send(std::move(order));
}

void TaskWrap::queueTask(JobOrder order)
{
    m_queuedSoxPath = m_launch ? m_launch->program : m_platform.soxProgram();
    order.soxProgram = m_queuedSoxPath.toLocal8Bit();
    order.niceIncrement = m_launch ? m_launch->niceIncrement : 0;
    m_queuedId = order.id;
    send(std::move(order));
}

void TaskWrap::finishing()
{
    if (m_worker)
        m_worker->send(Kind::Finish);
}

void TaskWrap::sweep(const QList<QByteArray> &folders)
{
    ++m_sweepsPending;
    worker().send(Kind::Sweep, payload(folders));
    updateWatch();
}

void TaskWrap::received(Kind kind, const QByteArray &message)
{
    quint64 id = 0;
    switch (kind) {
    case Kind::Started: {
        qint64 pid = 0;
        QByteArray staged;
        qint64 group = 0;
        if (!read(message, id, pid, staged, group))
            return;
        if (m_queuedId == id) {
            m_queuedId.reset();
            m_runningId = id;
            // A stop asked before it started reached the worker while it held this one too.
            const bool stopping = m_stopRequested;
            prepare(m_queuedSoxPath);
            m_stopRequested = stopping;
            startScroller();
            m_soxPid = pid;
            m_chainGroup = group;
            showStagedAs(staged, m_wantedOutputs.value(id));
            emit queuedTaskStarted();
        } else if (m_runningId == id) {
            m_soxPid = pid;
            m_chainGroup = group;
            showStagedAs(staged, m_wantedOutputs.value(id));
        }
        break;
    }
    case Kind::Checking:
    case Kind::Examining: {
        qint64 looked = -1;
        if (read(message, looked))
            (kind == Kind::Checking ? m_checking : m_examining) =
                looked >= 0 ? std::optional<quint64>(quint64(looked)) : std::nullopt;
        break;
    }
    case Kind::Output: {
        QByteArray bytes;
        if (read(message, id, bytes) && m_runningId == id)
            taskDataAvailable(bytes);
        break;
    }
    case Kind::Progress: {
        double fraction = 0;
        if (read(message, id, fraction) && m_runningId == id && taskIsValid())
            emit progress(fraction);
        break;
    }
    case Kind::Exited: {
        JobRecord record;
        if (read(message, record) && m_runningId == record.id && taskIsValid()) {
            m_placing << record.id;
            taskCompleted(record);
        }
        break;
    }
    case Kind::Ended: {
        JobRecord record;
        if (!read(message, record))
            return;
        m_heldFolders.remove(record.id);
        m_wantedOutputs.remove(record.id);
        if (m_queuedId == record.id) {
            m_queuedId.reset();
            emit queuedTaskWithdrawn();
        } else if (m_placing.removeOne(record.id)) {
            emit placed(record);
        }
        break;
    }
    case Kind::Swept: {
        qint32 removed = 0;
        m_sweepsPending = std::max(0, m_sweepsPending - 1);
        if (read(message, removed))
            emit swept(removed);
        break;
    }
    default:
        break;
    }
    updateWatch();
}

void TaskWrap::workerDied(const QString &reason, bool neverStarted)
{
    // Let go of it here, but only delete it once its own signal has returned.
    m_worker.release()->deleteLater();
    const std::optional<quint64> queued = std::exchange(m_queuedId, std::nullopt);
    m_sweepsPending = 0;
    // What it died on: the output it said it was checking, else the input it said it was looking
    // at, else the conversion running.
    std::optional<quint64> culprit = std::exchange(m_checking, std::nullopt);
    const std::optional<quint64> examined = std::exchange(m_examining, std::nullopt);
    if (!culprit)
        culprit = examined;
    if (!culprit && taskIsValid())
        culprit = m_runningId;
    if (taskIsValid()) {
        const quint64 id = m_runningId.value_or(0);
        m_placing << id;
        if (neverStarted) {
            m_workerFailedToStart = true;
            taskFailedToStart(reason);
        } else {
            stopTimer();
            m_record = JobRecord();
            m_record.id = id;
            m_record.stopRequested = m_stopRequested;
            m_record.workerLost = reason;
            m_outcome = m_stopRequested ? Outcome::Killed : Outcome::Lost;
            cleanupTask(std::nullopt);
            m_platform.log(reason);
            emit done(m_outcome);
        }
    }
    // Whatever it still held ends here, with the reason.
    for (const quint64 id : std::exchange(m_placing, {})) {
        JobRecord lost;
        lost.id = id;
        lost.started = true;
        lost.stopRequested = m_stopRequested;
        lost.workerLost = reason;
        lost.runAgain = culprit != id;
        if (neverStarted) {
            lost.started = false;
            lost.lastLine = m_record.lastLine;
            lost.workerLost.clear();
            lost.runAgain = false;
        }
        emit placed(lost);
    }
    // What the dead worker left staged no process holds now: a new one removes it.
    const QList<QByteArray> folders = std::exchange(m_heldFolders, {}).values();
    m_wantedOutputs.clear();
    if (!neverStarted && !folders.isEmpty())
        sweep(QSet<QByteArray>(folders.cbegin(), folders.cend()).values());
    // The job queued behind the running one never started; unless its own input is what the
    // worker died looking at, it goes to another.
    if (queued && !neverStarted && culprit == queued) {
        JobRecord lost;
        lost.id = *queued;
        lost.stopRequested = m_stopRequested;
        lost.workerLost = reason;
        emit queuedTaskLost(lost);
    } else if (queued) {
        emit queuedTaskWithdrawn();
    }
}

void TaskWrap::taskDataAvailable(const QByteArray &bytes)
{
    if (!taskIsValid() || bytes.isEmpty())
        return;
    // Once a chunk arrives while verbose is off, the rest of this conversion's output waits for
    // its end, even if verbose is turned on again.
    if (m_live && (!m_soxView || !m_soxView->isVerbose()))
        m_live = false;
    if (m_live) {
        showOutput(bytes);
        m_console.removeAll(soxPrefix());
    } else {
        m_quietHead += bytes;
    }
}

void TaskWrap::scroll()
{
    m_console.scrollToEnd();
}

void TaskWrap::taskCompleted(const JobRecord &record)
{
    if (!taskIsValid())
        return;
    m_record = record;
    // sox could not be started for want of itself, not of the machine's resources.
    if (!record.started && record.startErrno != 0 && record.startProgram.isEmpty()) {
        taskFailedToStart(
            m_soxPath.isEmpty()
                ? tr("SoX was not found: it is neither beside this program nor on PATH. Install "
                     "it, for example with \"sudo apt-get install sox libsox-fmt-all\" (Debian, "
                     "Ubuntu) or \"sudo dnf install sox\" (Fedora).")
                : tr("Could not start SoX at \"%1\": %2. SoX must be installed (Debian packages "
                     "sox and libsox-fmt-all).")
                      .arg(m_soxPath, QString::fromLocal8Bit(std::strerror(record.startErrno))));
        return;
    }
    stopTimer();
    if (!record.started) {
        // Refused before any sox: nothing ran to clean up after.
        m_outcome = record.stopRequested ? Outcome::Killed : Outcome::Failed;
    } else if (m_stopRequested || record.stopRequested) {
        // Stopped on request: whatever it returned, its work is not done.
        m_outcome = Outcome::Killed;
        cleanupTask(std::nullopt);
    } else {
        m_outcome = record.exitStatus == 0 ? Outcome::Succeeded : Outcome::Failed;
        cleanupTask(record.exitStatus);
    }
    emit done(m_outcome);
}

void TaskWrap::taskFailedToStart(const QString &message)
{
    stopTimer();
    m_outcome = Outcome::NotStarted;
    m_recentOutput = message;
    m_record.lastLine = message;
    m_console.append(QLatin1Char('\n') + message + QLatin1Char('\n'));
    m_console.scrollToEnd();
    m_platform.log(message);
    emit done(Outcome::NotStarted);
}

void TaskWrap::terminateTask()
{
    if (!taskIsValid() && !m_queuedId)
        return;
    m_stopRequested = true;
    stopTimer();
    if (m_worker)
        m_worker->send(Kind::Stop);
}

void TaskWrap::killTask()
{
    if (!taskIsValid())
        return;
    m_stopRequested = true;
    stopTimer();
    if (m_worker)
        m_worker->send(Kind::Kill);
}

void TaskWrap::killWorker()
{
    if (!m_worker)
        return;
    m_stopRequested = true;
    // The chain too: a worker that does not answer may not be able to end it either.
    if (taskIsValid())
        WorkerReaper::killGroup(m_chainGroup);
    m_worker->kill();
}

QString TaskWrap::lastLine() const
{
    const QStringList lines = m_recentOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    return {};
}

void TaskWrap::cleanupTask(std::optional<int> status)
{
    m_platform.diagnostic(QStringLiteral("Cleanup task"));
    // The drain: what is left, and what was held back, shown whatever the verbose switch says.
    m_live = false;
    showOutput(std::exchange(m_quietHead, {}));
    QByteArray tail = m_record.tail;
    if (m_record.leftOut > 0) {
        showText(tr("\n[… %n bytes of output left out …]\n", nullptr,
                    int(std::min<qint64>(m_record.leftOut, INT_MAX))));
        // The kept end starts at a cut: it is decoded afresh from its first whole character.
        qsizetype first = 0;
        while (first < tail.size() && (uchar(tail.at(first)) & 0xc0) == 0x80)
            ++first;
        m_decoder = QStringDecoder(QStringDecoder::Utf8);
        tail.remove(0, first);
    }
    showOutput(tail);
    if (status && *status != 0) {
        m_platform.log(QStringLiteral("Error: Task exited with code %1").arg(*status));
        return;
    }
    m_platform.diagnostic(QStringLiteral("Task cleaned"));
}

void TaskWrap::showOutput(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        showText(m_decoder.decode(bytes));
}

void TaskWrap::showStagedAs(const QByteArray &staged, const QByteArray &output)
{
    if (staged.isEmpty() || output.isEmpty())
        return;
    m_stagedName = NativePath::display(NativePath::decode(staged));
    m_outputName = NativePath::display(NativePath::decode(output));
}

void TaskWrap::showText(const QString &printed)
{
    if (printed.isEmpty())
        return;
    // sox names the hidden file it writes; the person knows the file by its output's name.
    QString text = printed;
    if (!m_stagedName.isEmpty())
        text.replace(m_stagedName, m_outputName);
    constexpr qsizetype keep = 4096;
    m_recentOutput += text;
    if (m_recentOutput.size() > 2 * keep)
        m_recentOutput.remove(0, m_recentOutput.size() - keep);
    m_console.append(text);
    m_console.useConsoleFont();
    m_console.scrollToEnd();
}

void TaskWrap::startScroller()
{
    m_scroller.start();
}

void TaskWrap::stopTimer()
{
    m_scroller.stop();
}
