#include "controller/SoxView.h"
#include "ui/QtPlatform.h"
#include "ui/QuitOnSignal.h"
#include "ui/SoxWindow.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "batch-converter: no display found (DISPLAY and WAYLAND_DISPLAY "
                             "are unset). Start it from a desktop session.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("batch-converter"));
    QApplication::setApplicationName(QStringLiteral("batch-converter"));
    QApplication::setApplicationDisplayName(QStringLiteral("Batch Converter"));

    QtPlatform platform;
    QuitOnSignal quitOnSignal;
    SoxWindow window(platform);
    SoxView *soxView = window.soxView();
    // A batch still running at quit is cancelled, so no half-written file is left behind.
    QObject::connect(&app, &QApplication::aboutToQuit, soxView, &SoxView::cancelTask);

    soxView->applicationWillFinishLaunching();
    window.show();
    soxView->applicationDidFinishLaunching();
    return app.exec();
}
