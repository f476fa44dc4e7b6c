// The naming step of Run (output names derived, then made unique against the folder and each
// other) for 20,000 inputs in 1,000 album folders that all hold the same 20 names, against the
// same step for 20,000 unique names (goal: ratio <= 1.5).
#include "controller/OutputNaming.h"
#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

constexpr int albums = 1000;
constexpr int tracks = 20;
constexpr int rounds = 5;

double namingSeconds(const QStringList &inputs, const QString &folder)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QStringList outputs;
        outputs.reserve(inputs.size());
        for (const QString &input : inputs)
            outputs << OutputNaming::outputFileFor(input, folder, QStringLiteral(".wav"));
        OutputNaming::avoidCollisions(outputs, NativePath::exists);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList repeated;
    QStringList unique;
    for (int album = 0; album < albums; ++album)
        for (int track = 1; track <= tracks; ++track) {
            const QString folder = QStringLiteral("/music/Album %1/").arg(album, 4, 10, QChar('0'));
            repeated << folder + QStringLiteral("track%1.flac").arg(track, 2, 10, QChar('0'));
            unique
                << folder +
                       QStringLiteral("a%1 track%2.flac").arg(album).arg(track, 2, 10, QChar('0'));
        }
    const double same = namingSeconds(repeated, dir.path());
    const double distinct = namingSeconds(unique, dir.path());
    std::printf("inputs: %d in %d folders (best of %d)\n", albums * tracks, albums, rounds);
    std::printf("the same %d names in every folder: %.1f ms\n", tracks, same * 1e3);
    std::printf("unique names: %.1f ms\n", distinct * 1e3);
    std::printf("ratio: %.2f\n", same / distinct);
    return 0;
}
