// SPDX-License-Identifier: GPL-3.0-or-later
// 1,000 generated 0.5 s stereo FLAC files to WAV with as many conversions at once as the machine
// has cores, by the real controller, against `xargs -P N` running the same sox commands. The two
// take turns, medians of 5, so that a busy moment of the machine falls on both alike; the first
// 200 files are also run one at a time, for the speed-up.
#include "BenchSupport.h"
#include "BenchTools.h"
#include "ParallelRuns.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"
#include "core/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Each round converts the files with the program, then with xargs, and adds one entry to each list
// of figures, so that equal positions belong to the same round. A run of the first files with one
// job follows, for the speed-up. One platform serves all the program's runs and gathers their log
// lines. Missing outputs or a logged line end the benchmark with status 1 before a figure is
// printed.
constexpr int files = 1000;
constexpr int serialFiles = 200;
constexpr int rounds = 5;

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    const QStringList inputs = makeTones(dir.filePath("in"), files, cores);

    BenchPlatform platform;
    // Tags are copied unless asked otherwise, to tell what copying them costs.
    const bool keepTags = !QCoreApplication::arguments().contains("--no-tags");
    platform.setSetting(Settings::keepTagsKey, keepTags);
    int threadsIdle = 0;
    int threadsMost = 0;
    std::vector<double> othersSynced;
    std::vector<double> ours, others, paired, windowCpu, programCpu, childCpu, xargsChildCpu,
        windowWakeUps;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = dir.filePath(QStringLiteral("ours%1").arg(round));
        const QString theirs = dir.filePath(QStringLiteral("xargs%1").arg(round));
        const Run run = runProgram(platform, inputs, mine, cores);
        // The idle count is that of the last round, while the peak is kept over all rounds.
        threadsIdle = run.idleThreads;
        threadsMost = std::max(threadsMost, run.mostThreads);
        // The system adds up the CPU time of children that have ended and been waited for, over
        // the life of this process, so a run's share is the difference between two readings.
        const double xargsChildrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        // This takes the program's Run and its output folder, so the program must go first and its
        // folder must stay until this returns.
        const XargsRun xargsRun = runXargs(run, inputs, mine, theirs, cores);
        const double xargsSeconds = xargsRun.seconds;
        othersSynced.push_back(xargsRun.synced);
        xargsChildCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - xargsChildrenBefore);
        ours.push_back(run.seconds);
        others.push_back(xargsSeconds);
        // Compares runs that were neighbours in time. With rounds of 2 s against 2, 6 against 4
        // and 3 against 4, the median of the ratios is 1.00, whereas the ratio of the medians is 3
        // / 4 = 0.75.
        paired.push_back(run.seconds / xargsSeconds);
        windowCpu.push_back(run.windowCpuSeconds);
        programCpu.push_back(run.programCpuSeconds);
        childCpu.push_back(run.childCpuSeconds);
        windowWakeUps.push_back(double(run.windowWakeUps));
        for (const QString &folder : {mine, theirs}) {
            if (QDir(folder).entryList(QDir::Files).size() != files) {
                std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
                return 1;
            }
            // Removed only after both sides are timed and counted, so the outputs of the rounds
            // don't pile up on the disk.
            QDir(folder).removeRecursively();
        }
    }
    const double serial =
        runProgram(platform, inputs.first(serialFiles), dir.filePath("serial"), 1).seconds;
    // Checked after the serial run, so that its failures count too.
    if (!platform.logLines.isEmpty()) {
        std::fprintf(stderr, "conversions failed: %s\n", qPrintable(platform.logLines.first()));
        return 1;
    }
    const auto perFile = [](const std::vector<double> &seconds) {
        return median(seconds) / files * 1000;
    };
    std::printf("files: %d FLAC, 0.5 s stereo, to WAV; N = %d logical cores; tags %s\n", files,
                cores, keepTags ? "copied" : "not copied");
    // The spread of the rounds tells a busy neighbour from a change in the program.
    const auto spread = [](const std::vector<double> &seconds) {
        // The iterators may be dereferenced because each list passed here holds one value per
        // round and is never empty.
        const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
        return QStringLiteral("%1 to %2 s").arg(*least, 0, 'f', 3).arg(*most, 0, 'f', 3);
    };
    // qPrintable points into a temporary that lives until the end of this statement, so the
    // pointer can't be stored for later.
    std::printf("program, N = %d: %.3f s (median of %d; %s)\n", cores, median(ours), rounds,
                qPrintable(spread(ours)));
    std::printf("xargs -P %d: %.3f s (median of %d; %s)\n", cores, median(others), rounds,
                qPrintable(spread(others)));
    std::printf(
        "xargs -P %d, then sync: %.3f s (median of %d; the program's outputs are on the disk "
        "when it ends)\n",
        cores, median(othersSynced), rounds);
    // The two batches differ in size, so times per file are compared: 4 s for 200 files is 20 ms,
    // 2.5 s for 1,000 is 2.5 ms, a speed-up of 8.
    std::printf("program, N = 1: %.2f ms per file, speed-up %.2fx\n", serial / serialFiles * 1000,
                serial / serialFiles / (median(ours) / files));
    std::printf("CPU per file: window thread %.2f ms, all the program's threads %.2f ms\n",
                perFile(windowCpu), perFile(programCpu));
    std::printf("window thread woken %.2f times per file\n", median(windowWakeUps) / files);
    std::printf("the program's threads: %d idle, at most %d during the batch of %d at once\n",
                threadsIdle, threadsMost, cores);
    std::printf("children's CPU per file: %.2f ms under the program, %.2f ms under xargs (xargs "
                "itself included)\n",
                perFile(childCpu), perFile(xargsChildCpu));
    std::printf("paired: median %.2f\n", median(paired));
    std::printf("ratio: %.2f\n", median(ours) / median(others));
    return 0;
}
