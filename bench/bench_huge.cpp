// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of 10,000 entries: how long the event loop is kept from the user, how many file
// descriptors are open and how memory grows while it runs. Every child is /bin/true, so the
// figures are the program's own costs, not sox's.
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
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{

// Drives a real window through made-up input paths while a timer on the same event loop takes the
// measurements. Its lambda updates locals of main, which are read once waitForIdle has returned
// and the timer is stopped. Figures are taken before the click, at ticks during the batch and
// after it. A line logged by the platform turns the exit status to 1.
constexpr int entries = 10000;

class TrueSoxPlatform : public BenchPlatform
{
public:
    QString soxProgram() override { return QStringLiteral("/bin/true"); }
};

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: with 4096-byte pages, 2,500 pages give 2,500 * 4 =
    // 10,000 KiB.
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin when QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int jobs = std::max(1, QThread::idealThreadCount());
    QTemporaryDir dir;
    TrueSoxPlatform platform;
    platform.setSetting(QStringLiteral("path"), dir.path());

    SoxWindow window(platform, platform);
    SoxView *view = window.soxView();
    QStringList inputs;
    // Twenty tracks to an album: entry 9,999 becomes album 499, track 19. The files need not
    // exist, as /bin/true opens nothing.
    for (int i = 0; i < entries; ++i)
        inputs << QStringLiteral("/music/album %1/track %2.flac").arg(i / 20).arg(i % 20);
    view->addFilesToArray(inputs);
    launchAndSettle(window);
    window.findChild<QSpinBox *>(QStringLiteral("parallelJobs"))->setValue(jobs);

    const int descriptorsBefore = openDescriptors();
    const long memoryBefore = residentKiB();
    long memoryHalfway = 0;
    int descriptorsMost = descriptorsBefore;
    qint64 longestGapMs = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A tick can only come when the loop is free, so a gap of 60 ms means some 50 ms beyond
        // the 10 ms interval.
        longestGapMs = std::max(longestGapMs, gap.restart());
        descriptorsMost = std::max(descriptorsMost, openDescriptors());
        // Zero stands for "not sampled yet", so only the first tick with the counter at 5,000 or
        // more takes the reading.
        if (!memoryHalfway && view->globalCounter() >= entries / 2)
            memoryHalfway = residentKiB();
    });
    probe.start(10);

    auto *runButton = window.findChild<QPushButton *>(QStringLiteral("runButton"));
    QElapsedTimer timer;
    timer.start();
    runButton->click();
    gap.restart();
    waitForIdle(runButton);
    const double seconds = timer.nsecsElapsed() / 1e9;
    probe.stop();
    QCoreApplication::processEvents();
    const long memoryAfter = residentKiB();

    std::printf("entries: %d, %d at once, child /bin/true\n", entries, jobs);
    std::printf("batch: %.2f s, %.2f ms per entry\n", seconds, seconds / entries * 1000);
    std::printf("longest the event loop was kept busy: %lld ms (10 ms probe)\n",
                static_cast<long long>(longestGapMs));
    std::printf("open descriptors: %d before, at most %d during\n", descriptorsBefore,
                descriptorsMost);
    std::printf("resident memory: %ld KiB before, %ld halfway, %ld after\n", memoryBefore,
                memoryHalfway, memoryAfter);
    // Above 1, memory still grew in the second half: 60,000 KiB after 50,000 gives 1.20.
    std::printf("ratio: %.2f\n", double(memoryAfter) / double(memoryHalfway));
    return platform.logLines.isEmpty() ? 0 : 1;
}
