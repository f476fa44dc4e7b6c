// 200 generated 0.5 s stereo FLAC files to WAV with as many conversions at once as the machine
// has cores, by the real controller, against `xargs -P N` running the same sox commands.
#include "BenchSupport.h"
#include "BenchTools.h"
#include "ParallelRuns.h"
#include "controller/SoxView.h"
#include "platform/Settings.h"
#include "ui/SoxWindow.h"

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

namespace
{

constexpr int files = 200;
constexpr int rounds = 3;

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
    double oursBest = 1e9, xargsBest = 1e9, serialBest = 1e9, windowCpu = 1e9, programCpu = 1e9,
           childCpu = 1e9, xargsChildCpu = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const QString ours = dir.filePath(QStringLiteral("ours%1").arg(round));
        const Run run = runProgram(platform, inputs, ours, cores);
        oursBest = std::min(oursBest, run.seconds);
        windowCpu = std::min(windowCpu, run.windowCpuSeconds);
        programCpu = std::min(programCpu, run.programCpuSeconds);
        childCpu = std::min(childCpu, run.childCpuSeconds);
        const double xargsChildrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        xargsBest = std::min(
            xargsBest,
            runXargs(run, inputs, ours, dir.filePath(QStringLiteral("xargs%1").arg(round)), cores));
        xargsChildCpu = std::min(xargsChildCpu, cpuSeconds(RUSAGE_CHILDREN) - xargsChildrenBefore);
        serialBest =
            std::min(serialBest, runProgram(platform, inputs,
                                            dir.filePath(QStringLiteral("serial%1").arg(round)), 1)
                                     .seconds);
        for (const QString &folder : {ours, dir.filePath(QStringLiteral("xargs%1").arg(round))})
            if (QDir(folder).entryList(QDir::Files).size() != files) {
                std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
                return 1;
            }
    }
    if (!platform.logLines.isEmpty()) {
        std::fprintf(stderr, "conversions failed: %s\n", qPrintable(platform.logLines.first()));
        return 1;
    }
    std::printf("files: %d FLAC, 0.5 s stereo, to WAV; N = %d logical cores; tags %s\n", files,
                cores, keepTags ? "copied" : "not copied");
    std::printf("program, N = %d: %.3f s (best of %d)\n", cores, oursBest, rounds);
    std::printf("program, N = 1: %.3f s, speed-up %.2fx\n", serialBest, serialBest / oursBest);
    std::printf("xargs -P %d: %.3f s (best of %d)\n", cores, xargsBest, rounds);
    std::printf(
        "window thread, N = %d: %.2f ms of CPU per file; all the program's threads %.2f ms\n",
        cores, windowCpu / files * 1000, programCpu / files * 1000);
    std::printf("children's CPU per file: %.2f ms under the program, %.2f ms under xargs (xargs "
                "itself included)\n",
                childCpu / files * 1000, xargsChildCpu / files * 1000);
    std::printf("ratio: %.2f\n", oursBest / xargsBest);
    return 0;
}
