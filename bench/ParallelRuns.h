// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One batch through the real window and the same sox commands through `xargs -P`, for the
// parallel benchmarks.
#include "BenchSupport.h"
#include "BenchTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <ctime>
#include <sys/resource.h>

// CPU time, user and system, of this process's threads or of its reaped children.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times the calling thread has gone to sleep so far, each to be woken again.
inline long threadSleeps()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The threads of this process now.
inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// Whether a child of this process is still alive (or not yet reaped).
inline bool hasChildren()
{
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

struct Run {
    double seconds = 0;
    // CPU time of the window's thread, of all the program's threads and of the children during
    // the batch.
    double windowCpuSeconds = 0;
    double programCpuSeconds = 0;
    double childCpuSeconds = 0;
    // How often the window's thread went to sleep and was woken again during the batch.
    long windowWakeUps = 0;
    // The process's threads before Run, and the most seen while the batch ran.
    int idleThreads = 0;
    int mostThreads = 0;
    QStringList inputWords;
    QStringList outputWords;
    QStringList outputs;
    // Why the files that were not converted were not.
    QStringList failures;
};

inline Run runProgram(BenchPlatform &platform, const QStringList &inputs, const QString &folder,
                      int jobs)
{
    QDir().mkpath(folder);
    platform.setSetting("path", folder);
    SoxWindow window(platform, platform);
    SoxView *view = window.soxView();
    launchAndSettle(window);
    auto *control = window.findChild<QSpinBox *>("parallelJobs");
    control->setMaximum(std::max(control->maximum(), jobs));
    control->setValue(jobs);
    view->addFilesToArray(inputs);
    auto *runButton = window.findChild<QPushButton *>("runButton");

    const auto threadCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    };
    QElapsedTimer timer;
    const int idleThreads = threadCount();
    int mostThreads = idleThreads;
    QTimer threadSampler;
    QObject::connect(&threadSampler, &QTimer::timeout,
                     [&mostThreads] { mostThreads = std::max(mostThreads, threadCount()); });
    threadSampler.start(20);
    const double cpuBefore = threadCpu();
    const double programBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    const long sleepsBefore = threadSleeps();
    timer.start();
    runButton->click();
    waitForIdle(runButton);
    const double seconds = timer.nsecsElapsed() / 1e9;
    threadSampler.stop();
    // The workers' CPU counts once they are reaped, a moment after the batch.
    QElapsedTimer reaping;
    reaping.start();
    while (hasChildren() && reaping.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Run run;
    run.seconds = seconds;
    run.idleThreads = idleThreads;
    run.mostThreads = mostThreads;
    run.windowCpuSeconds = threadCpu() - cpuBefore;
    run.programCpuSeconds = cpuSeconds(RUSAGE_SELF) - programBefore;
    run.childCpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    run.windowWakeUps = threadSleeps() - sleepsBefore;
    run.inputWords = view->choices().inputFormatOptions();
    run.outputWords = view->choices().outputFormatOptions();
    run.outputs = view->outputFiles();
    for (qsizetype row = 0; row < view->inputList().size(); ++row)
        if (view->inputList().result(row).state != FileResult::State::Converted)
            run.failures << view->inputList().result(row).detail;
    return run;
}

// xargs's time, and its time until its outputs are on the disk too (the program's are when it
// ends): it leaves them in the page cache, to be written out while whatever runs next runs.
struct XargsRun {
    double seconds = 0;
    double synced = 0;
};

inline XargsRun runXargs(const Run &like, const QStringList &inputs, const QString &from,
                         const QString &folder, int jobs)
{
    QDir().mkpath(folder);
    QByteArray list;
    qsizetype perCall = 0;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QStringList words = like.inputWords;
        words << "--no-glob" << inputs.at(i) << like.outputWords << "--no-glob"
              << QString(like.outputs.at(i)).replace(from, folder);
        perCall = words.size();
        list += nulSeparated(words);
    }
    QElapsedTimer timer;
    timer.start();
    QProcess xargs;
    xargs.start("xargs",
                {"-0", "-P", QString::number(jobs), "-n", QString::number(perCall), "sox"});
    xargs.write(list);
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    XargsRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    QProcess::execute("sync", {});
    run.synced = timer.nsecsElapsed() / 1e9;
    return run;
}
