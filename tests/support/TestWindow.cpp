#include "TestWindow.h"

#include <QTest>

TestWindow::TestWindow(Platform &platform)
    : window(std::make_unique<SoxWindow>(platform)), soxView(window->soxView())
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
    return QTest::qWaitFor([this] { return isIdle(); }, timeoutMs);
}
