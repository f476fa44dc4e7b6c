#include "TaskWrap.h"

#include "ConsoleSink.h"
#include "Platform.h"
#include "TaskClient.h"

#include <QProcessEnvironment>
#include <climits>
#include <utility>

TaskWrap::TaskWrap(Platform &platform, ConsoleSink &console, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console)
{
    m_scroller.setInterval(200);
    connect(&m_scroller, &QTimer::timeout, this, &TaskWrap::scroll);
    connect(&m_child, &ChildProcess::output, this, &TaskWrap::taskDataAvailable);
    connect(&m_child, &ChildProcess::finished, this, &TaskWrap::taskCompleted);
    connect(&m_child, &ChildProcess::failedToStart, this, &TaskWrap::taskFailedToStart);
    connect(&m_child, &ChildProcess::queuedStarted, this, &TaskWrap::queuedChildStarted);
    connect(&m_child, &ChildProcess::withdrawn, this, [this] {
        m_withdrawRequested = false;
        emit queuedTaskWithdrawn();
    });
}

QStringList TaskWrap::childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NSUnbufferedIO"), QStringLiteral("YES"));
    return environment.toStringList();
}

void TaskWrap::initializeTask()
{
    m_soxPath = m_launch ? m_launch->program : m_platform.soxProgram();
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_live = true;
    m_headBytes = 0;
    m_quietHead.clear();
    m_tail.clear();
    m_leftOut = 0;
    m_lineCarry.clear();
    m_failPrefix = m_soxPath.toUtf8() + " FAIL ";
    m_warnPrefix = m_soxPath.toUtf8() + " WARN ";
    m_failLine.clear();
    m_warnings.clear();
    m_stopRequested = false;
    m_recentOutput.clear();
    m_outcome = Outcome::Running;
    m_exitStatus = 0;
    m_taskValid = true;
    m_timerValid = false;
}

ChildProcess::Invocation TaskWrap::invocation(const QStringList &arguments,
                                              std::function<void()> afterExit) const
{
    return {m_soxPath, arguments, m_launch ? m_launch->environment : childEnvironment(),
            m_launch ? m_launch->niceIncrement : 0, std::move(afterExit)};
}

void TaskWrap::runTask(const QStringList &arguments, std::function<void()> afterExit)
{
    startScroller();
    m_child.start(invocation(arguments, std::move(afterExit)));
}

void TaskWrap::queueTask(const QStringList &arguments, std::function<void()> afterExit)
{
    m_withdrawRequested = false;
    m_child.queue(invocation(arguments, std::move(afterExit)));
}

void TaskWrap::withdrawQueuedTask()
{
    m_withdrawRequested = true;
    m_child.withdraw();
}

void TaskWrap::queuedChildStarted()
{
    initializeTask();
    startScroller();
    if (std::exchange(m_withdrawRequested, false))
        terminateTask();
    emit queuedTaskStarted();
}

void TaskWrap::taskDataAvailable(const QByteArray &bytes)
{
    if (!m_taskValid)
        return;
    // Once a chunk arrives while verbose is off, the rest of this conversion's output waits for
    // its end, even if verbose is turned on again.
    if (m_live && (!m_soxView || !m_soxView->isVerbose()))
        m_live = false;
    take(bytes);
}

void TaskWrap::take(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    scanLines(bytes);
    const qsizetype head = std::min(bytes.size(), outputBudget - m_headBytes);
    if (head > 0) {
        m_headBytes += head;
        if (m_live) {
            showOutput(bytes.left(head));
            m_console.removeAll(soxPrefix());
        } else {
            m_quietHead += bytes.left(head);
        }
    }
    if (head == bytes.size())
        return;
    m_tail += QByteArrayView(bytes).sliced(head);
    // Trimmed in steps of a budget, so that a flood costs a copy per budget, not per chunk.
    if (m_tail.size() > 2 * outputBudget) {
        const qsizetype drop = m_tail.size() - outputBudget;
        m_leftOut += drop;
        m_tail.remove(0, drop);
    }
}

void TaskWrap::scanLines(QByteArrayView bytes)
{
    constexpr qsizetype longestLineKept = 4096;
    constexpr qsizetype warningsKept = 10;
    const auto check = [this](QByteArrayView line) {
        if (m_failLine.isEmpty() && line.startsWith(m_failPrefix))
            m_failLine = QString::fromUtf8(line.sliced(m_failPrefix.size())).trimmed();
        else if (m_warnings.size() < warningsKept && line.startsWith(m_warnPrefix))
            m_warnings << QString::fromUtf8(line.sliced(m_warnPrefix.size())).trimmed();
    };
    qsizetype start = 0;
    while (start <= bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const QByteArrayView piece = bytes.sliced(start, (end < 0 ? bytes.size() : end) - start);
        if (end >= 0 && m_lineCarry.isEmpty()) {
            // A whole line within this chunk, as nearly all are: looked at where it lies.
            check(piece.first(std::min(piece.size(), longestLineKept)));
        } else {
            if (m_lineCarry.size() < longestLineKept)
                m_lineCarry +=
                    piece.first(std::min(piece.size(), longestLineKept - m_lineCarry.size()));
            if (end < 0)
                break;
            check(m_lineCarry);
            m_lineCarry.clear();
        }
        start = end + 1;
    }
}

void TaskWrap::scroll()
{
    m_console.scrollToEnd();
}

void TaskWrap::taskCompleted(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_taskValid)
        return;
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

void TaskWrap::taskFailedToStart(const QString &errorString)
{
    if (!m_taskValid)
        return;
    m_taskValid = false;
    stopTimer();
    const QString message =
        m_soxPath.isEmpty()
            ? tr("SoX was not found: it is neither beside this program nor on PATH. Install it, "
                 "for example with \"sudo apt-get install sox libsox-fmt-all\" (Debian, Ubuntu) "
                 "or \"sudo dnf install sox\" (Fedora).")
            : tr("Could not start SoX at \"%1\": %2. SoX must be installed (Debian packages sox "
                 "and libsox-fmt-all).")
                  .arg(m_soxPath, errorString);
    m_outcome = Outcome::NotStarted;
    m_recentOutput = message;
    m_console.append(QLatin1Char('\n') + message + QLatin1Char('\n'));
    m_console.scrollToEnd();
    m_platform.log(message);
    emit done(Outcome::NotStarted);
}

void TaskWrap::terminateTask()
{
    if (!m_taskValid)
        return;
    m_stopRequested = true;
    stopTimer();
    m_child.terminate();
}

void TaskWrap::killTask()
{
    if (!m_taskValid)
        return;
    m_stopRequested = true;
    stopTimer();
    m_child.kill();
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
    if (m_tail.size() > outputBudget) {
        m_leftOut += m_tail.size() - outputBudget;
        m_tail.remove(0, m_tail.size() - outputBudget);
    }
    if (m_leftOut > 0) {
        showText(tr("\n[… %n bytes of output left out …]\n", nullptr,
                    int(std::min<qint64>(m_leftOut, INT_MAX))));
        // The kept end starts at a cut: it is decoded afresh from its first whole character.
        qsizetype first = 0;
        while (first < m_tail.size() && (uchar(m_tail.at(first)) & 0xc0) == 0x80)
            ++first;
        m_decoder = QStringDecoder(QStringDecoder::Utf8);
        m_tail.remove(0, first);
    }
    showOutput(std::exchange(m_tail, {}));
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

void TaskWrap::showText(const QString &text)
{
    if (text.isEmpty())
        return;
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
    m_timerValid = true;
    m_scroller.start();
}

void TaskWrap::stopTimer()
{
    if (m_timerValid) {
        m_scroller.stop();
        m_timerValid = false;
    }
}
