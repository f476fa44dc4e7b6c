// SPDX-License-Identifier: GPL-3.0-or-later
// Adds a tree of 50,000 audio files in 2,500 folders through the controller and compares the
// time with `find DIR -type f` listing the same tree.
#include "BenchSupport.h"
#include "app/SoxView.h"
#include "app/SoxWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

// Builds a library of empty files once, then in each run times find on it, a first add to a new
// window and a second add of the same folder. Best times are kept, and the ratio sets the first
// add against find. The exit code tells whether exactly the audio files were listed, so a fast but
// incomplete add does not pass.
constexpr int folders = 2500;
constexpr int filesPerFolder = 20;
constexpr int runs = 3;

void buildTree(const QString &root)
{
    const char *extensions[] = {"wav", "flac", "mp3", "ogg", "aiff"};
    for (int d = 0; d < folders; ++d) {
        // Fifty albums share an artist: folder 120 is artist2/album120, and the last is
        // artist49/album2499.
        const QString folder = QStringLiteral("%1/artist%2/album%3").arg(root).arg(d / 50).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < filesPerFolder; ++f) {
            // Opening for writing creates the file, and the temporary QFile closes it at once,
            // still empty. The extensions take turns, so track 7 is an mp3 (7 % 5 = 2) and each
            // folder holds four of each kind.
            QFile(QStringLiteral("%1/track %2.%3").arg(folder).arg(f).arg(extensions[f % 5]))
                .open(QIODevice::WriteOnly);
        }
        // 250 folders also get a file that is not audio and must stay out of the list for the
        // final count to match.
        if (d % 10 == 0)
            QFile(folder + QStringLiteral("/cover.jpg")).open(QIODevice::WriteOnly);
    }
}

double findSeconds(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    const QByteArray listing = find.readAllStandardOutput();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // find prints one path per line, covers included, so 50,250 are expected; fewer than 50,000
    // brings a warning but does not stop the run.
    if (listing.count('\n') < folders * filesPerFolder)
        std::fprintf(stderr, "find listed too few files\n");
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/library");
    buildTree(root);

    BenchPlatform platform;
    double findBest = 1e9, firstBest = 1e9, secondBest = 1e9;
    qsizetype listed = 0;
    for (int run = 0; run < runs; ++run) {
        findBest = std::min(findBest, findSeconds(root));

        // A new window starts with an empty list; in a kept one the first add would meet files
        // already listed.
        SoxWindow window(platform, platform);
        SoxView *view = window.soxView();
        launchAndSettle(window);
        QElapsedTimer timer;
        timer.start();
        view->addFilesToArray({root});
        firstBest = std::min(firstBest, timer.nsecsElapsed() / 1e9);
        // Read between the two timings, so it counts towards neither.
        listed = view->inputFiles().size();
        timer.restart();
        view->addFilesToArray({root});
        secondBest = std::min(secondBest, timer.nsecsElapsed() / 1e9);
    }

    std::printf("tree: %d audio files in %d folders (plus %d other files)\n",
                folders * filesPerFolder, folders, folders / 10);
    std::printf("listed: %lld\n", static_cast<long long>(listed));
    std::printf("find -type f: %.3f s (best of %d)\n", findBest, runs);
    std::printf("first add: %.3f s (best of %d)\n", firstBest, runs);
    std::printf("second add, all skipped: %.3f s (best of %d)\n", secondBest, runs);
    std::printf("ratio: %.2f\n", firstBest / findBest);
    return listed == folders * filesPerFolder ? 0 : 1;
}
