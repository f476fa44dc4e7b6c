#pragma once

#include "controller/Dialogs.h"
#include "controller/SoxView.h"
#include "platform/SystemPlatform.h"
#include "ui/SoxWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

// The real platform, with the diagnostic lines formatted as usual but not printed, so that the
// benchmark's own figures stay readable; no dialog is ever needed.
class BenchPlatform : public SystemPlatform, public Dialogs
{
public:
    void diagnostic(const QString &line) override { diagnosticBytes += line.size(); }
    void log(const QString &line) override { logLines << line; }
    std::optional<QString> chooseFolder(QWidget *, const QString &) override { return {}; }
    std::optional<QStringList> chooseFiles(QWidget *, const QStringList &) override { return {}; }
    void alert(QWidget *, const QString &, const QString &) override {}
    bool confirm(QWidget *, const QString &, const QString &, const QString &) override
    {
        return true;
    }
    void openFolder(const QString &) override {}
    void beep() override {}

    qsizetype diagnosticBytes = 0;
    QStringList logLines;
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

// Runs the event loop until the batch is over; false after ten minutes.
inline bool waitForIdle(const QPushButton *runButton)
{
    QElapsedTimer timer;
    timer.start();
    while (!runButton->isEnabled() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return runButton->isEnabled();
}
