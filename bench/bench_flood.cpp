// SPDX-License-Identifier: GPL-3.0-or-later
// A child that prints 1 GB, with verbose off and on: the program's peak resident memory (goal:
// under 100 MB) and the longest time the event loop was busy meanwhile (goal: under 100 ms).
#include "BenchSupport.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace
{

// Runs a shell script in place of sox that floods its output, once with verbose off and once with
// it on, each in a new window. A probe timer ticks in the same event loop that handles the output,
// so any long piece of work there shows as a late tick. Memory is read from the kernel's
// high-water mark for the whole process, which never falls between the floods.
constexpr double memoryGoalMb = 100.0;
constexpr double stallGoalMs = 100.0;

// VmHWM: the most this process has ever held resident, in MB.
double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "VmHWM: 51200 kB" the label is cut off, the first word is read as 51200
    // and division by 1024 gives 50 MB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

struct Figures {
    double seconds = 0;
    double longestStallMs = 0;
};

Figures flood(ScriptSoxPlatform &platform, const QString &folder, bool verbose)
{
    QDir().mkpath(folder);
    platform.setSetting("path", folder);
    SoxWindow window(platform, platform);
    launchAndSettle(window);
    window.soxView()->addFilesToArray({folder + QStringLiteral("/in.wav")});
    window.findChild<QCheckBox *>("verboseSwitch")->setChecked(verbose);
    auto *runButton = window.findChild<QPushButton *>("runButton");

    // With a 10 ms interval, a gap of 35 ms between two ticks counts as a stall of 25 ms.
    StallProbe probe(10);
    probe.start();
    runButton->click();
    waitForIdle(runButton);
    return {probe.elapsedMs() / 1e3, probe.longestStallMs()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The empty loop leaves the last argument, the output path, in $last. head ends the flood
    // after 1073741824 bytes, and only then is a small output file written.
    ScriptSoxPlatform platform(
        dir.filePath("flooding-sox"),
        "#!/bin/sh\n"
        "for last; do :; done\n"
        "yes 'a line of sox output that never ends, as a broken child might print' |"
        " head -c 1073741824\n"
        "printf done > \"$last\"\n");
    if (!platform.isReady())
        return 1;

    // Taken first to show what the program needed before any flood; the figure printed for the
    // verbose run includes the quiet one's peak.
    const double before = peakResidentMb();
    double worstStall = 0;
    for (const bool verbose : {false, true}) {
        const Figures figures =
            flood(platform, dir.filePath(verbose ? "verbose" : "quiet"), verbose);
        std::printf("1 GB of output, verbose %s: %.1f s, longest event-loop stall %.1f ms, "
                    "peak resident %.1f MB\n",
                    verbose ? "on" : "off", figures.seconds, figures.longestStallMs,
                    peakResidentMb());
        worstStall = std::max(worstStall, figures.longestStallMs);
    }
    const double peak = peakResidentMb();
    std::printf("peak resident memory: %.1f MB before the floods, %.1f MB after (goal: under "
                "%.0f MB); longest stall %.1f ms (goal: under %.0f ms)\n",
                before, peak, memoryGoalMb, worstStall, stallGoalMs);
    // The worse of the two shares decides: 80 MB and a 30 ms stall give 0.8, and a value below 1
    // means both goals were met.
    std::printf("ratio: %.3f\n", std::max(peak / memoryGoalMb, worstStall / stallGoalMs));
    return 0;
}
