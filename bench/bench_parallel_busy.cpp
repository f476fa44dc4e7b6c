// SPDX-License-Identifier: GPL-3.0-or-later
// 2,000 generated 0.5 s FLAC files to WAV with one conversion per core, by the real window,
// against `xargs -P N` running the same sox commands, while the machine is kept busy by as many
// CPU-bound processes as it has cores. The two sides take turns; medians of 5.
#include "BenchSupport.h"
#include "BenchTools.h"
#include "ParallelRuns.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int files = 2000;
constexpr int rounds = 5;

// CPU-bound processes, one per core, for as long as it lives.
class Load
{
public:
    explicit Load(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start("sh", {"-c", "while :; do :; done"});
            process->waitForStarted();
            m_processes.push_back(std::move(process));
        }
    }
    ~Load()
    {
        for (const auto &process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    // Made N at a time, before any load.
    const QStringList inputs = makeTones(dir.filePath("in"), files, cores);

    BenchPlatform platform;
    // --same-priority: the children at the window's priority, for comparison.
    const bool samePriority = QCoreApplication::arguments().contains("--same-priority");
    platform.setSetting(Settings::lowerChildPriorityKey, samePriority ? "0" : "1");
    std::vector<double> ours, others, paired;
    {
        const Load load(cores);
        for (int round = 0; round < rounds; ++round) {
            const QString mine = dir.filePath(QStringLiteral("ours%1").arg(round));
            const QString theirs = dir.filePath(QStringLiteral("xargs%1").arg(round));
            const Run run = runProgram(platform, inputs, mine, cores);
            const double xargsSeconds = runXargs(run, inputs, mine, theirs, cores).seconds;
            ours.push_back(run.seconds);
            others.push_back(xargsSeconds);
            paired.push_back(run.seconds / xargsSeconds);
            for (const QString &folder : {mine, theirs})
                if (QDir(folder).entryList(QDir::Files).size() != files) {
                    std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
                    if (!run.failures.isEmpty())
                        std::fprintf(stderr, "%lld not converted, for example: %s\n",
                                     qlonglong(run.failures.size()),
                                     qPrintable(run.failures.first()));
                    return 1;
                }
            QDir(mine).removeRecursively();
            QDir(theirs).removeRecursively();
        }
    }
    std::printf("files: %d FLAC, 0.5 s stereo, to WAV; N = %d logical cores, %d CPU-bound "
                "processes beside; children %s\n",
                files, cores, cores,
                samePriority ? "at the window's priority" : "one step nicer than the window");
    std::printf("program: %.3f s (median of %d)\n", median(ours), rounds);
    std::printf("xargs -P %d: %.3f s (median of %d)\n", cores, median(others), rounds);
    std::printf("paired: median %.2f\n", median(paired));
    std::printf("ratio: %.2f\n", median(ours) / median(others));
    return 0;
}
