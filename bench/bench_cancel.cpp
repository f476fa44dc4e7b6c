// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel with children that ignore SIGTERM, each holding 150 MB of partial output, one at a time
// and eight at once (1.2 GB in all): the longest time the event loop is busy between the Cancel
// click and the batch's end (goal: under 50 ms), how long the batch takes to end (one grace
// time), and that no partial output is left.
#include "BenchSupport.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace
{

constexpr double goalMs = 50.0;

struct Figures {
    double clickMs = 0;
    double longestStallMs = 0;
    double endMs = 0;
    int partialsLeft = 0;
};

Figures measure(ScriptSoxPlatform &platform, const QString &folder, int jobs)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    platform.setSetting("path", folder);
    SoxWindow window(platform, platform);
    launchAndSettle(window);
    auto *control = window.findChild<QSpinBox *>("parallelJobs");
    control->setMaximum(std::max(control->maximum(), jobs));
    control->setValue(jobs);
    QStringList inputs;
    for (int i = 0; i < jobs + 2; ++i)
        inputs << QStringLiteral("%1/in%2.wav").arg(folder).arg(i);
    window.soxView()->addFilesToArray(inputs);
    auto *runButton = window.findChild<QPushButton *>("runButton");
    auto *cancelButton = window.findChild<QPushButton *>("cancelButton");
    runButton->click();
    QElapsedTimer wait;
    wait.start();
    while (QDir(folder).entryList({"*.started"}, QDir::Files).size() < jobs &&
           wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    StallProbe probe(1);
    probe.start();
    cancelButton->click();
    Figures figures;
    figures.clickMs = probe.elapsedMs();
    probe.tick();
    waitForIdle(runButton);
    figures.endMs = probe.elapsedMs();
    figures.longestStallMs = probe.longestStallMs();
    // The workers remove what was staged, after the batch has ended in the window.
    QElapsedTimer removal;
    removal.start();
    while (!QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty() &&
           removal.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    figures.partialsLeft =
        int(QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).size());
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ScriptSoxPlatform platform(dir.filePath("stubborn-sox"), "#!/bin/sh\n"
                                                             "trap '' TERM\n"
                                                             "for last; do :; done\n"
                                                             "head -c 150000000 /dev/zero "
                                                             "> \"$last\"\n"
                                                             "touch \"$last.started\"\n"
                                                             "exec sleep 60\n");
    if (!platform.isReady())
        return 1;

    double worst = 0;
    for (const int jobs : {1, 8}) {
        const Figures figures =
            measure(platform, dir.filePath(QStringLiteral("out%1").arg(jobs)), jobs);
        std::printf("%d child(ren) ignoring SIGTERM: Cancel click returned in %.2f ms, longest "
                    "event-loop stall %.2f ms, batch ended after %.0f ms, %d partial outputs "
                    "left\n",
                    jobs, figures.clickMs, figures.longestStallMs, figures.endMs,
                    figures.partialsLeft);
        worst = std::max(worst, figures.longestStallMs);
    }
    std::printf("goal: longest stall under %.0f ms\n", goalMs);
    std::printf("ratio: %.3f\n", worst / goalMs);
    return 0;
}
