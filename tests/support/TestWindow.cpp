#include "TestWindow.h"

#include <QTest>

TestWindow::TestWindow(ScriptedPlatform &platform)
    : window(std::make_unique<SoxWindow>(platform, platform)), soxView(window->soxView())
{
    soxView->applicationWillFinishLaunching();
    window->show();
    soxView->applicationDidFinishLaunching();
}

bool TestWindow::isIdle() const
{
    return button("runButton")->isEnabled() && !button("cancelButton")->isEnabled();
}

bool TestWindow::waitForIdle(int timeoutMs) const
{
    return QTest::qWaitFor([this] { return isIdle() && !soxView->isRunning(); }, timeoutMs);
}

bool TestWindow::run(int timeoutMs) const
{
    button("runButton")->click();
    return waitForIdle(timeoutMs);
}
