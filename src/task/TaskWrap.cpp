#include "TaskWrap.h"

#include "ConsoleSink.h"
#include "TaskClient.h"
#include "platform/Platform.h"

#include <QProcessEnvironment>

TaskWrap::TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console)
{
    m_scroller.setInterval(200);
    connect(&m_scroller, &QTimer::timeout, this, &TaskWrap::scroll);
}

TaskWrap::~TaskWrap()
{
    if (!m_task)
        return;
    m_task->disconnect(this);
    if (m_task->state() != QProcess::NotRunning) {
        // Only at teardown with a child still alive: it is killed, and the wait only reaps it.
        m_task->kill();
        m_task->waitForFinished(1000);
    }
}

void TaskWrap::initializeTask()
{
    releaseTask();
    m_soxPath = m_platform.soxProgram();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NSUnbufferedIO"), QStringLiteral("YES"));

    m_task = std::make_unique<QProcess>();
    m_task->setProgram(m_soxPath);
    m_task->setProcessEnvironment(environment);
    m_task->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_task.get(), &QProcess::readyReadStandardOutput, this, &TaskWrap::taskDataAvailable);

    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_readingStopped = false;
    m_stopRequested = false;
    m_recentOutput.clear();
    m_outcome = Outcome::Running;
    m_exitStatus = 0;
    m_taskValid = true;
    m_timerValid = false;
}

void TaskWrap::runTask(const QStringList &arguments)
{
    connect(m_task.get(), &QProcess::finished, this, &TaskWrap::taskCompleted);
    connect(m_task.get(), &QProcess::errorOccurred, this, &TaskWrap::taskErrorOccurred);
    m_task->setArguments(arguments);
    m_timerValid = true;
    m_scroller.start();
    m_task->start(QIODevice::ReadWrite);
}

void TaskWrap::taskDataAvailable()
{
    if (m_readingStopped)
        return;
    if (!m_soxView || !m_soxView->isVerbose()) {
        // Reading stops for this conversion. The bytes stay buffered by QProcess, so the child
        // never waits on a full pipe and the final drain shows all of them.
        m_readingStopped = true;
        return;
    }
    const QByteArray bytes = m_task->readAll();
    if (bytes.isEmpty())
        return;
    showOutput(bytes);
    m_console.removeAll(soxPrefix());
}

void TaskWrap::scroll()
{
    m_console.scrollToEnd();
}

void TaskWrap::taskCompleted(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_taskValid = false;
    stopTimer();
    // A child ended by a signal has failed; report it the way a shell does.
    m_exitStatus = exitStatus == QProcess::CrashExit ? 128 + exitCode : exitCode;
    if (m_stopRequested) {
        // Stopped on request: whatever it returned, its work is not done.
        m_outcome = Outcome::Killed;
        cleanupTask(std::nullopt);
    } else {
        m_outcome = m_exitStatus == 0 ? Outcome::Succeeded : Outcome::Failed;
        cleanupTask(m_exitStatus);
    }
    emit done(m_outcome);
}

void TaskWrap::taskErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_taskValid)
        return;
    m_taskValid = false;
    stopTimer();
    const QString reason = m_task->errorString();
    const QString message =
        tr("Could not start SoX at \"%1\": %2. SoX must be installed (Debian packages sox "
           "and libsox-fmt-all).")
            .arg(m_soxPath, reason);
    m_outcome = Outcome::NotStarted;
    m_recentOutput = message;
    m_console.append(QLatin1Char('\n') + message + QLatin1Char('\n'));
    m_console.scrollToEnd();
    m_platform.log(message);
    releaseTask();
    // Reported once control is back in the event loop: this may be reached from inside
    // runTask, and whoever called it must not be re-entered.
    QMetaObject::invokeMethod(
        this, [this] { emit done(Outcome::NotStarted); }, Qt::QueuedConnection);
}

void TaskWrap::terminateTask()
{
    if (!m_taskValid || !m_task)
        return;
    m_stopRequested = true;
    stopTimer();
    m_task->terminate();
}

void TaskWrap::killTask()
{
    if (!m_taskValid || !m_task)
        return;
    m_stopRequested = true;
    stopTimer();
    m_task->kill();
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
    showOutput(m_task->readAll());
    // A failed conversion's process is let go too; only the report differs.
    releaseTask();
    if (status && *status != 0) {
        m_platform.log(QStringLiteral("Error: Task exited with code %1").arg(*status));
        return;
    }
    m_platform.diagnostic(QStringLiteral("Task cleaned"));
}

void TaskWrap::showOutput(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QString text = m_decoder.decode(bytes);
    constexpr qsizetype keep = 4096;
    m_recentOutput += text;
    if (m_recentOutput.size() > 2 * keep)
        m_recentOutput.remove(0, m_recentOutput.size() - keep);
    m_console.append(text);
    m_console.useConsoleFont();
    m_console.scrollToEnd();
}

void TaskWrap::stopTimer()
{
    if (m_timerValid) {
        m_scroller.stop();
        m_timerValid = false;
    }
}

void TaskWrap::releaseTask()
{
    if (!m_task)
        return;
    m_task->disconnect(this);
    // The process may be the sender of the signal being handled: let it go once control is back
    // in the event loop.
    m_task.release()->deleteLater();
}
