// SPDX-License-Identifier: GPL-3.0-or-later
// A small batch: 200 generated 0.5 s FLAC files to WAV, 7 at a time (or --jobs N), by the command
// line and by the window, each against `xargs -P 7` running the same sox commands; taking turns,
// medians of 7, with the CPU time per file of each (the program, its workers and every sox). Then
// the same one at a time, against xargs -P 1. The ratio is the worse of the two side by side.
#include "BenchSupport.h"
#include "BenchTools.h"
#include "ParallelRuns.h"
#include "core/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <vector>

namespace
{

constexpr int files = 200;
constexpr int rounds = 7;

struct Timed {
    double seconds = 0;
    double cpuSeconds = 0;
};

// Waits for the processes left to this one (it is their reaper): the workers of a command line
// that has ended, whose CPU time counts then.
void reapOrphans()
{
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                waitpid(pid_t(pid.trimmed().toLongLong()), nullptr, 0);
    }
}

// A run of a program, with the CPU time of everything it started.
Timed timedWithChildren(const QString &program, const QStringList &arguments,
                        const QByteArray &input = {})
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const double seconds = timed(program, arguments, input);
    reapOrphans();
    return {seconds, cpuSeconds(RUSAGE_CHILDREN) - before};
}

QByteArray xargsWords(const QStringList &inputs, const QString &folder)
{
    QByteArray list;
    for (const QString &input : inputs)
        list += nulSeparated({"--no-glob", input, "-t", ".wav", "--no-glob",
                              folder + "/" + QFileInfo(input).completeBaseName() + ".wav"});
    return list;
}

Timed xargs(const QStringList &inputs, const QString &folder, int jobs)
{
    QDir().mkpath(folder);
    return timedWithChildren("xargs", {"-0", "-P", QString::number(jobs), "-n", "6", "sox"},
                             xargsWords(inputs, folder));
}

Timed cli(const QString &inputs, const QString &folder, int jobs)
{
    return timedWithChildren(QStringLiteral(BATCH_CONVERTER_CLI),
                             {"--jobs", QString::number(jobs), inputs, "-o", folder});
}

bool complete(const QString &folder)
{
    const bool all = QDir(folder).entryList(QDir::Files).size() == files;
    if (!all)
        std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
    QDir(folder).removeRecursively();
    return all;
}

double perFileMs(const std::vector<Timed> &runs, double Timed::*field)
{
    std::vector<double> values;
    for (const Timed &run : runs)
        values.push_back(run.*field);
    return median(values) / files * 1000;
}

double medianSeconds(const std::vector<Timed> &runs)
{
    return perFileMs(runs, &Timed::seconds) * files / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command line's workers outlive it for a moment; they come to this process.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype jobsAt = arguments.indexOf("--jobs");
    const int jobs =
        jobsAt > 0 && jobsAt + 1 < arguments.size() ? arguments.at(jobsAt + 1).toInt() : 7;
    QTemporaryDir dir;
    const QString in = dir.filePath("in");
    QDir().mkpath(in);
    const QStringList inputs = makeTones(in, files, jobs);

    BenchPlatform platform;
    std::vector<Timed> ours, window, theirs;
    std::vector<double> cliPaired, windowPaired;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = dir.filePath(QStringLiteral("cli%1").arg(round));
        const QString shown = dir.filePath(QStringLiteral("window%1").arg(round));
        const QString other = dir.filePath(QStringLiteral("xargs%1").arg(round));
        ours.push_back(cli(in, mine, jobs));
        const Run run = runProgram(platform, inputs, shown, jobs);
        window.push_back({run.seconds, run.programCpuSeconds + run.childCpuSeconds});
        theirs.push_back(xargs(inputs, other, jobs));
        cliPaired.push_back(ours.back().seconds / theirs.back().seconds);
        windowPaired.push_back(window.back().seconds / theirs.back().seconds);
        if (!run.failures.isEmpty()) {
            std::fprintf(stderr, "conversions failed: %s\n", qPrintable(run.failures.first()));
            return 1;
        }
        if (!complete(mine) || !complete(shown) || !complete(other))
            return 1;
    }
    const Timed cliSerial = cli(in, dir.filePath("cli-serial"), 1);
    const Timed xargsSerial = xargs(inputs, dir.filePath("xargs-serial"), 1);
    if (!complete(dir.filePath("cli-serial")) || !complete(dir.filePath("xargs-serial")))
        return 1;

    std::printf("files: %d FLAC, 0.5 s stereo, to WAV; %d at a time\n", files, jobs);
    std::printf("batch-converter-cli: %.3f s, CPU %.2f ms per file (medians of %d)\n",
                medianSeconds(ours), perFileMs(ours, &Timed::cpuSeconds), rounds);
    std::printf("window: %.3f s, CPU %.2f ms per file\n", medianSeconds(window),
                perFileMs(window, &Timed::cpuSeconds));
    std::printf("xargs -P %d: %.3f s, CPU %.2f ms per file\n", jobs, medianSeconds(theirs),
                perFileMs(theirs, &Timed::cpuSeconds));
    std::printf("one at a time: batch-converter-cli %.2f ms per file, xargs -P 1 %.2f ms per file "
                "(%.2f ms more)\n",
                cliSerial.seconds / files * 1000, xargsSerial.seconds / files * 1000,
                (cliSerial.seconds - xargsSerial.seconds) / files * 1000);
    const double cliRatio = median(cliPaired);
    const double windowRatio = median(windowPaired);
    std::printf("paired medians: command line %.3f, window %.3f\n", cliRatio, windowRatio);
    std::printf("ratio: %.3f\n", std::max(cliRatio, windowRatio));
    return 0;
}
