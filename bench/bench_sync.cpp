// SPDX-License-Identifier: GPL-3.0-or-later
// A nightly sync with nothing to do: a library of 20,000 audio files in 2,000 folders, synced once
// into a mirrored tree, then synced again as it is. The second run looks at every input's size
// and time, the manifest and the output tree, and opens no input; it is timed against `find`
// listing the same tree, both as whole processes on a warm cache, medians of 7. Also the
// first sync's time, and the manifest's size.
#include "BenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <vector>

namespace
{

constexpr int artists = 200;
constexpr int albums = 10;
constexpr int tracks = 10;
constexpr int rounds = 7;

// The tree, every track a copy of one short tone: what is timed is the look at them, not
// their audio.
bool buildTree(const QString &root, const QString &tone)
{
    for (int a = 0; a < artists; ++a)
        for (int b = 0; b < albums; ++b) {
            const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(a).arg(b);
            if (!QDir().mkpath(folder))
                return false;
            for (int t = 1; t <= tracks; ++t)
                if (!QFile::copy(
                        tone,
                        QStringLiteral("%1/%2 Track.flac").arg(folder).arg(t, 2, 10, QChar('0'))))
                    return false;
        }
    return true;
}

int outputsBelow(const QString &folder)
{
    int count = 0;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            count += outputsBelow(entry.filePath());
        else
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.flac");
    QProcess sox;
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", tone, "synth", "0.05", "sine", "440"});
    sox.waitForFinished(-1);
    const QString library = dir.filePath("Library");
    if (sox.exitCode() != 0 || !buildTree(library, tone)) {
        std::fprintf(stderr, "could not make the tree\n");
        return 1;
    }
    const QString copy = dir.filePath("copy");
    const QStringList sync{"--sync", "--keep-structure",     "--type", "wav",
                           "--jobs", QString::number(cores), library,  "-o",
                           copy};
    const double first = timed(cli, sync);
    const int files = artists * albums * tracks;
    if (outputsBelow(copy) != files) {
        std::fprintf(stderr, "the first sync made %d files\n", outputsBelow(copy));
        return 1;
    }

    std::vector<double> finds, syncs;
    for (int round = 0; round < rounds; ++round) {
        finds.push_back(timed("find", {library}));
        QProcess again;
        QElapsedTimer timer;
        timer.start();
        again.start(cli, sync);
        again.waitForFinished(-1);
        syncs.push_back(double(timer.nsecsElapsed()) / 1e9);
        const QString said = QString::fromUtf8(again.readAllStandardOutput());
        if (again.exitCode() != 0 || !said.contains(QStringLiteral("%1 unchanged").arg(files))) {
            std::fprintf(stderr, "the sync did something: %s%s\n", qPrintable(said),
                         again.readAllStandardError().constData());
            return 1;
        }
    }
    const double manifest =
        QFileInfo(copy + "/.batch-converter-sync/manifest.db").size() / 1024.0 / 1024.0;
    std::printf("tree: %d FLAC files in %d folders; %d logical cores\n", files, artists * albums,
                cores);
    std::printf("first sync (every file converted to WAV): %.2f s; manifest: %.1f MB\n", first,
                manifest);
    std::printf("find: %.1f ms (median of %d)\n", median(finds) * 1e3, rounds);
    std::printf("sync with nothing to do: %.1f ms (median of %d)\n", median(syncs) * 1e3, rounds);
    std::printf("ratio: %.2f\n", median(syncs) / median(finds));
    return 0;
}
