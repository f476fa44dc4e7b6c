// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli on a box set: 48 FLAC files of 20 to 60 s, then three of 10 minutes named
// last, to MP3 with one conversion per core, against `xargs -P N` running the same sox commands
// in name order; taking turns, medians of 3. Starting the longest first keeps every core busy to
// the end.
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

// Generates the inputs with sox, then in each round converts the same folder with the command line
// program and after it with xargs. Each side writes to its own folder, whose file count must match
// the inputs before the folders are removed and the next round starts. The medians of the two
// lists of times give the final ratio, where less than 1 means the program was faster.
constexpr int shortFiles = 48;
constexpr int longFiles = 3;
constexpr int rounds = 3;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    QStringList inputs;
    QByteArray make;
    for (int i = 0; i < shortFiles + longFiles; ++i) {
        const bool isLong = i >= shortFiles;
        // The prefix and the padded number make name order equal list order: "a 00" to "a 47",
        // then "z 48" to "z 50".
        inputs << QStringLiteral("%1/%2 %3.flac")
                      .arg(dir.filePath("in"), isLong ? "z" : "a")
                      .arg(i, 2, 10, QChar('0'));
        // As 37 and 41 share no factor, the lengths spread over 20 to 60 s without a pattern in
        // name order: 20, 57, 53, 49 for the first four.
        const int seconds = isLong ? 600 : 20 + (i * 37) % 41;
        // Ten words per file, which must match the -n 10 given to xargs below, or the sox commands
        // would be cut in the wrong places.
        make += nulSeparated({"-n", "-r", "44100", "-c", "2", inputs.last(), "synth",
                              QString::number(seconds), "sine", QString::number(300 + i * 7)});
    }
    QProcess maker;
    maker.start("xargs", {"-0", "-P", QString::number(cores), "-n", "10", "sox"});
    maker.write(make);
    // xargs reads until its input ends; left open, the wait without a time limit below would never
    // return.
    maker.closeWriteChannel();
    maker.waitForFinished(-1);

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const QString mine = dir.filePath(QStringLiteral("cli%1").arg(round));
        const QString other = dir.filePath(QStringLiteral("xargs%1").arg(round));
        // sox does not create folders, so the one for xargs must exist beforehand.
        QDir().mkpath(other);
        ours.push_back(timed(cli, {"--jobs", QString::number(cores), "--type", "mp3",
                                   dir.filePath("in"), "-o", mine}));
        QByteArray list;
        // Six words per file, matching -n 6. The list is complete before the clock starts.
        for (const QString &input : std::as_const(inputs))
            list += nulSeparated({"--no-glob", input, "-t", ".mp3", "--no-glob",
                                  other + "/" + QFileInfo(input).completeBaseName() + ".mp3"});
        theirs.push_back(
            timed("xargs", {"-0", "-P", QString::number(cores), "-n", "6", "sox"}, list));
        for (const QString &folder : {mine, other})
            if (QDir(folder).entryList(QDir::Files).size() != inputs.size()) {
                std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
                return 1;
            }
        QDir(mine).removeRecursively();
        QDir(other).removeRecursively();
    }
    std::printf("files: %d FLAC of 20-60 s and %d of 10 min named last, to MP3; N = %d logical "
                "cores\n",
                shortFiles, longFiles, cores);
    std::printf("batch-converter-cli: %.3f s (median of %d)\n", median(ours), rounds);
    std::printf("xargs -P %d in name order: %.3f s (median of %d)\n", cores, median(theirs),
                rounds);
    std::printf("ratio: %.2f\n", median(ours) / median(theirs));
    return 0;
}
