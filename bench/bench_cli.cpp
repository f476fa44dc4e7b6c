// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli on 2,000 generated 0.5 s FLAC files to WAV with one conversion per core,
// against `xargs -P N` running the same sox commands, taking turns, medians of 5; and its
// start-up on an empty input list.
#include "BenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Makes one set of tones, then in each round times the command-line converter, xargs with sox, and
// the converter on an empty folder, one after another. Taking turns spreads a slow spell of the
// machine over both sides, and the medians drop what is left of it. Outputs are counted after the
// timings and removed before the next round.
constexpr int files = 2000;
constexpr int rounds = 5;

// The sox words of one conversion, NUL-separated, for xargs -0.
QByteArray soxWords(const QString &input, const QString &output)
{
    // These are six words, and xargs is told -n 6 below; the two must change together, or sox
    // would get pieces of two conversions.
    return nulSeparated({"--no-glob", input, "-t", ".wav", "--no-glob", output});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Kept at 1 or more, since xargs takes -P 0 as no limit at all.
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    QDir().mkpath(dir.filePath("empty"));
    const QStringList inputs = makeTones(dir.filePath("in"), files, cores);

    std::vector<double> ours, theirs, startup;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = dir.filePath(QStringLiteral("cli%1").arg(round));
        const QString other = dir.filePath(QStringLiteral("xargs%1").arg(round));
        // Needed because sox does not create missing folders; the converter is left to make its
        // own.
        QDir().mkpath(other);
        ours.push_back(
            timed(cli, {"--jobs", QString::number(cores), dir.filePath("in"), "-o", mine}));
        // Built before timed() starts its clock, so joining the words costs xargs nothing.
        QByteArray list;
        for (const QString &input : std::as_const(inputs))
            list += soxWords(input, other + "/" + QFileInfo(input).completeBaseName() + ".wav");
        theirs.push_back(
            timed("xargs", {"-0", "-P", QString::number(cores), "-n", "6", "sox"}, list));
        startup.push_back(timed(cli, {dir.filePath("empty"), "-o", dir.filePath("none")}));
        for (const QString &folder : {mine, other})
            if (QDir(folder).entryList(QDir::Files).size() != files) {
                std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
                return 1;
            }
        QDir(mine).removeRecursively();
        QDir(other).removeRecursively();
    }
    std::printf("files: %d FLAC, 0.5 s stereo, to WAV; N = %d logical cores\n", files, cores);
    std::printf("batch-converter-cli: %.3f s (median of %d)\n", median(ours), rounds);
    std::printf("xargs -P %d: %.3f s (median of %d)\n", cores, median(theirs), rounds);
    std::printf("start-up on an empty input list: %.1f ms (median of %d)\n", median(startup) * 1e3,
                rounds);
    // Each median is the third of five sorted times; a ratio below 1 means the converter was
    // faster.
    std::printf("ratio: %.2f\n", median(ours) / median(theirs));
    return 0;
}
