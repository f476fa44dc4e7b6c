// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogs.h"
#include "SoxView.h"
#include "SoxWindow.h"
#include "WindowHelp.h"
#include "core/NativePath.h"
#include "core/OutputNaming.h"
#include "core/QuitOnSignal.h"
#include "core/SystemPlatform.h"
#include "core/Translations.h"
#include "core/WorkerReaper.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{

QtMessageHandler qtHandler = nullptr;
// What Qt says while it looks for a platform plugin, kept until it is known whether one loads.
QList<std::pair<QtMsgType, QString>> heldMessages;

// Qt aborts with a page of advice when no platform plugin for the session's display loads; the
// person gets one line and a plain failure instead.
void startupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr,
                     "batch-converter: no Qt platform plugin for this display could be loaded "
                     "(X11 needs the xcb plugin, from qt6-base; Wayland needs qt6-wayland).\n");
        std::_Exit(1);
    }
    if (type != QtFatalMsg && context.category &&
        QByteArray(context.category).startsWith("qt.qpa")) {
        heldMessages.append({type, message});
        return;
    }
    if (qtHandler)
        qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    if (WindowHelp::asked(argc, argv))
        return WindowHelp::answer(argc, argv);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "batch-converter: no display found (DISPLAY and WAYLAND_DISPLAY "
                             "are unset). Start it from a desktop session.\n");
        return 1;
    }
    qtHandler = qInstallMessageHandler(startupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    // A plugin loaded after all: what was said on the way is still worth seeing.
    for (const auto &[type, message] : std::as_const(heldMessages))
        qt_message_output(type, QMessageLogContext(), message);
    heldMessages.clear();
    QApplication::setOrganizationName(QStringLiteral("batch-converter"));
    QApplication::setApplicationName(QStringLiteral("batch-converter"));
    Translations::install(app);
    QApplication::setApplicationDisplayName(
        QApplication::translate("SoxWindow", "Batch Converter"));
    // The installed entry's name, by which Wayland and the desktop match the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.batchconverter.BatchConverter"));
    // The installed theme's icon where there is one, else the copy built in.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.batchconverter.BatchConverter"),
                         QIcon(QStringLiteral(":/icons/org.batchconverter.BatchConverter.svg"))));

    SystemPlatform platform;
    QtDialogs dialogs;
    SoxWindow window(platform, dialogs);
    SoxView *soxView = window.soxView();
    // A signal to quit closes the window as Quit does: a running batch ends first.
    QuitOnSignal quitOnSignal;
    QObject::connect(&quitOnSignal, &QuitOnSignal::quitRequested, &window,
                     &SoxWindow::closeWithoutAsking);

    // The program ends once the window has closed and every worker, and so every child, has
    // ended too.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app,
                     [] { WorkerReaper::whenAllEnded([] { QCoreApplication::quit(); }); });

    soxView->applicationWillFinishLaunching();
    window.show();
    soxView->applicationDidFinishLaunching();
    // Files and folders handed over by a file manager's "Open With" (%F) or a shell, added as
    // Add Files… and Add Folder… add them. Each launch is a window of its own: two batches
    // into one folder never write over each other's files.
    QStringList paths;
    // By their bytes (QApplication has taken its own options out of argv by now).
    for (const QString &argument : NativePath::arguments(argc, argv).mid(1))
        paths << OutputNaming::absoluteEntry(argument, QDir::currentPath());
    if (!paths.isEmpty())
        soxView->addGivenPaths(paths);
    return app.exec();
}
