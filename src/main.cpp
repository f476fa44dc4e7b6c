#include "controller/SoxView.h"
#include "platform/SystemPlatform.h"
#include "ui/QtDialogs.h"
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

    SystemPlatform platform;
    QtDialogs dialogs;
    SoxWindow window(platform, dialogs);
    SoxView *soxView = window.soxView();
    // A signal to quit closes the window as Quit does: a running batch ends first.
    QuitOnSignal quitOnSignal;
    QObject::connect(&quitOnSignal, &QuitOnSignal::quitRequested, &window, &QWidget::close);

    soxView->applicationWillFinishLaunching();
    window.show();
    soxView->applicationDidFinishLaunching();
    return app.exec();
}
