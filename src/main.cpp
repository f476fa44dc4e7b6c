#include "controller/OutputNaming.h"
#include "controller/SoxView.h"
#include "platform/SystemPlatform.h"
#include "ui/QtDialogs.h"
#include "ui/QuitOnSignal.h"
#include "ui/SoxWindow.h"

#include <QApplication>
#include <QDir>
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
    // Files and folders handed over by a file manager's "Open With" (%F) or a shell, added as
    // Add Files… and Add Folder… add them. Each launch is a window of its own: two batches
    // into one folder never write over each other's files.
    QStringList paths;
    for (const QString &argument : app.arguments().mid(1))
        paths << OutputNaming::absoluteEntry(argument, QDir::currentPath());
    if (!paths.isEmpty())
        soxView->addFilesToArray(paths);
    return app.exec();
}
