// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli with --replaygain against the same batch without: 12 albums of 10
// generated 30 s stereo FLAC tracks (an album per folder), with one conversion per core, to
// FLAC (measured on the pipe between two soxes), to Opus (on the pipe to opusenc) and to MP3
// (decoded once written), taking turns, medians of 3. The ratio is the worst of the three.
#include "BenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int albums = 12;
constexpr int tracks = 10;
constexpr int rounds = 3;

int filesIn(const QString &folder)
{
    int count = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++count;
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    for (int album = 0; album < albums; ++album) {
        const QString folder =
            QStringLiteral("%1/album %2").arg(inputs).arg(album, 2, 10, QChar('0'));
        QDir().mkpath(folder);
        makeTones(folder, tracks, cores, QStringLiteral("30"));
    }
    if (filesIn(inputs) != albums * tracks) {
        std::fprintf(stderr, "the inputs were not made\n");
        return 1;
    }
    struct Case {
        const char *name;
        QString type;
        std::vector<double> without;
        std::vector<double> with;
    };
    std::vector<Case> cases{
        {"FLAC", "flac", {}, {}}, {"Opus", "opus", {}, {}}, {"MP3", "mp3", {}, {}}};
    for (int round = 0; round < rounds; ++round)
        for (Case &one : cases)
            for (const bool gains : {false, true}) {
                const QString out = dir.filePath(QStringLiteral("out-%1").arg(one.type));
                QStringList arguments{"--jobs",
                                      QString::number(cores),
                                      "--keep-structure",
                                      "--type",
                                      one.type,
                                      inputs,
                                      "-o",
                                      out};
                if (gains)
                    arguments.prepend("--replaygain");
                (gains ? one.with : one.without).push_back(timed(cli, arguments));
                if (filesIn(out) != albums * tracks) {
                    std::fprintf(stderr, "missing conversions in %s\n", qPrintable(out));
                    return 1;
                }
                QDir(out).removeRecursively();
            }
    std::printf("files: %d in %d albums, 30 s stereo; N = %d logical cores; medians of %d\n",
                albums * tracks, albums, cores, rounds);
    double worst = 0;
    for (const Case &one : cases) {
        const double ratio = median(one.with) / median(one.without);
        std::printf("%s: without %.3f s, --replaygain %.3f s, ratio %.3f\n", one.name,
                    median(one.without), median(one.with), ratio);
        worst = std::max(worst, ratio);
    }
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
