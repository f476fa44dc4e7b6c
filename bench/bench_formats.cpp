// SPDX-License-Identifier: GPL-3.0-or-later
// batch-converter-cli on 200 generated 30 s FLAC files to Opus, to MP3 and to AAC, and on their
// AAC versions (M4A) to MP3, with one conversion per core, against `xargs -P N` running the
// direct tools through sh: opusenc and lame reading the FLAC themselves (what the program does
// where sox would add nothing), sox | ffmpeg, ffmpeg | sox | lame; taking turns, medians of 3.
// The ratio is the worst of the four.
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

constexpr int files = 200;
constexpr int rounds = 3;

// xargs -P running `sh -c script` with each input and its output as $1 and $2.
double shellPipelines(int cores, const QString &script, const QStringList &inputs,
                      const QString &folder, const QString &extension)
{
    QByteArray list;
    for (const QString &input : inputs)
        list += nulSeparated(
            {input, folder + "/" + QFileInfo(input).completeBaseName() + "." + extension});
    return timed("xargs", {"-0", "-P", QString::number(cores), "-n", "2", "sh", "-c", script, "sh"},
                 list);
}

bool complete(const QString &folder)
{
    if (QDir(folder).entryList(QDir::Files).size() == files)
        return true;
    std::fprintf(stderr, "missing conversions in %s\n", qPrintable(folder));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int cores = std::max(1, QThread::idealThreadCount());
    const QString cli = QStringLiteral(BATCH_CONVERTER_CLI);
    QTemporaryDir dir;
    const QString flacs = dir.filePath("in");
    QDir().mkpath(flacs);
    const QStringList inputs = makeTones(flacs, files, cores, QStringLiteral("30"));
    // The M4A inputs, made once by the program.
    const QString m4as = dir.filePath("m4a");
    timed(cli, {"--jobs", QString::number(cores), "--type", "aac", flacs, "-o", m4as});
    QStringList m4aInputs;
    for (const QString &name : QDir(m4as).entryList(QDir::Files))
        m4aInputs << m4as + "/" + name;
    if (m4aInputs.size() != files) {
        std::fprintf(stderr, "the M4A inputs were not made\n");
        return 1;
    }

    struct Case {
        const char *name;
        QString type;
        QString extension;
        QString from;
        const QStringList *inputs;
        QString script;
        std::vector<double> ours;
        std::vector<double> theirs;
    };
    std::vector<Case> cases{
        {"FLAC to Opus",
         "opus",
         "opus",
         flacs,
         &inputs,
         "opusenc --quiet --vbr --bitrate 128 \"$1\" \"$2\"",
         {},
         {}},
        {"FLAC to MP3",
         "mp3",
         "mp3",
         flacs,
         &inputs,
         "lame --quiet --noreplaygain -b 128 \"$1\" \"$2\"",
         {},
         {}},
        {"FLAC to AAC",
         "aac",
         "m4a",
         flacs,
         &inputs,
         "sox --no-glob \"$1\" -t wav - | ffmpeg -nostdin -v error -y -f wav -i pipe:0 -c:a aac "
         "-b:a 256k -f ipod \"file:$2\"",
         {},
         {}},
        {"M4A to MP3",
         "mp3",
         "mp3",
         m4as,
         &m4aInputs,
         "ffmpeg -nostdin -v error -i \"file:$1\" -map 0:a:0 -f wav pipe:1 | sox --ignore-length "
         "-t wav - -t wav -e signed-integer - | lame --quiet --noreplaygain -b 128 - \"$2\"",
         {},
         {}}};
    for (int round = 0; round < rounds; ++round)
        for (Case &one : cases) {
            const QString mine = dir.filePath(QStringLiteral("cli-%1").arg(&one - cases.data()));
            const QString other = dir.filePath(QStringLiteral("xargs-%1").arg(&one - cases.data()));
            QDir().mkpath(other);
            one.ours.push_back(timed(
                cli, {"--jobs", QString::number(cores), "--type", one.type, one.from, "-o", mine}));
            one.theirs.push_back(
                shellPipelines(cores, one.script, *one.inputs, other, one.extension));
            if (!complete(mine) || !complete(other))
                return 1;
            QDir(mine).removeRecursively();
            QDir(other).removeRecursively();
        }
    std::printf("files: %d, 30 s stereo; N = %d logical cores; medians of %d\n", files, cores,
                rounds);
    double worst = 0;
    for (const Case &one : cases) {
        const double ratio = median(one.ours) / median(one.theirs);
        std::printf("%s: batch-converter-cli %.3f s, xargs -P %d %.3f s, ratio %.3f\n", one.name,
                    median(one.ours), cores, median(one.theirs), ratio);
        worst = std::max(worst, ratio);
    }
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
