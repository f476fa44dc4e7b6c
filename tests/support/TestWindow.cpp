#include "TestWindow.h"

#include "app/FileTableModel.h"

#include <QEventLoop>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

TestWindow::TestWindow(ScriptedPlatform &platform)
    : window(std::make_unique<SoxWindow>(platform, platform)), soxView(window->soxView())
{
    soxView->applicationWillFinishLaunching();
    window->show();
    soxView->applicationDidFinishLaunching();
}

QString TestWindow::statusText() const
{
    return child<QLabel>("statusLine")->text();
}

bool TestWindow::isIdle() const
{
    return button("runButton")->isEnabled() && !button("cancelButton")->isEnabled();
}

bool TestWindow::waitForIdle(int timeoutMs) const
{
    // The event loop runs without pauses, as in the program: a wait that polls would sleep
    // between reads of a child's output and slow every child down.
    const auto idle = [this] { return isIdle() && !soxView->isRunning(); };
    if (!idle()) {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        QObject::connect(soxView, &SoxView::batchFinished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        loop.exec();
    }
    return idle();
}

bool TestWindow::run(int timeoutMs) const
{
    button("runButton")->click();
    return waitForIdle(timeoutMs);
}

void TestWindow::setJobs(int jobs) const
{
    auto *control = child<QSpinBox>("parallelJobs");
    control->setMaximum(std::max(control->maximum(), jobs));
    control->setValue(jobs);
}

FileResult::State TestWindow::stateOfRow(int row) const
{
    return FileResult::State(
        table()->model()->index(row, 0).data(FileTableModel::ResultStateRole).toInt());
}

QString TestWindow::tipOfRow(int row) const
{
    return table()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
}
