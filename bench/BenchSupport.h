// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Dialogs.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"
#include "core/SystemPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

// The real platform, with the diagnostic lines formatted as usual but not printed, so that the
// benchmark's own figures stay readable; no dialog is ever needed.
class BenchPlatform : public SystemPlatform, public Dialogs
{
public:
    void diagnostic(const QString &line) override { diagnosticBytes += line.size(); }
    void log(const QString &line) override { logLines << line; }
    QString workerProgram() override { return QStringLiteral(BATCH_CONVERTER_WORKER); }
    std::optional<QString> chooseFolder(QWidget *, const QString &) override { return {}; }
    std::optional<QStringList> chooseFiles(QWidget *, const QStringList &) override { return {}; }
    void alert(QWidget *, const QString &, const QString &) override {}
    bool confirm(QWidget *, const QString &, const QString &, const QString &,
                 const QString &) override
    {
        return true;
    }
    bool openFolder(const QString &) override { return true; }
    void beep() override {}
    void notifyFinished(QWidget *, const QString &) override {}

    qsizetype diagnosticBytes = 0;
    QStringList logLines;
};

// The real platform with a shell script of the benchmark's own standing in for sox, for what
// real sox cannot be made to do (ignore SIGTERM, print without end).
class ScriptSoxPlatform : public BenchPlatform
{
public:
    ScriptSoxPlatform(const QString &path, const QByteArray &script) : m_path(path)
    {
        QFile file(path);
        m_ready = file.open(QIODevice::WriteOnly) && file.write(script) == script.size();
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    bool isReady() const { return m_ready; }
    QString soxProgram() override { return m_path; }

private:
    QString m_path;
    bool m_ready = false;
};

// Launches the window as the program does and lets it paint for the first time, as it has long
// before a user presses Run.
inline void launchAndSettle(SoxWindow &window)
{
    window.soxView()->applicationWillFinishLaunching();
    window.show();
    window.soxView()->applicationDidFinishLaunching();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The longest time the event loop was busy while it runs: the gap between two ticks of a fast
// timer, less the timer's own interval.
class StallProbe
{
public:
    explicit StallProbe(int intervalMs) : m_intervalMs(intervalMs)
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_ticker.start(m_intervalMs);
    }
    // Counts the time from the last tick up to now as busy, as after a blocking call.
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }
    double longestStallMs() const { return std::max(0.0, m_longest / 1e6 - m_intervalMs); }

private:
    int m_intervalMs;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Runs the event loop, asleep between events as the program's own loop is, until the batch is
// over; false after ten minutes. (processEvents with a time limit never sleeps: a loop of it
// would spin and take a core from the children being measured.)
inline bool waitForIdle(const QPushButton *runButton)
{
    if (runButton->isEnabled())
        return true;
    const auto *window = qobject_cast<const SoxWindow *>(runButton->window());
    if (!window)
        return false;
    QEventLoop loop;
    QObject::connect(window->soxView(), &SoxView::batchFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return runButton->isEnabled();
}
