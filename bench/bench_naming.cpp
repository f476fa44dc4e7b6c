// SPDX-License-Identifier: GPL-3.0-or-later
// The naming step of Run (output names derived, then made unique against the folder and each
// other) for 20,000 inputs in 1,000 album folders that all hold the same 20 names: against the
// same step for 20,000 unique names, and for every placement and policy against the default
// ones (goal for each: ratio <= 1.5). The last line is the worst ratio.
#include "core/NativePath.h"
#include "core/OutputNaming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

// Measures pure path work: no input file is created, and the names exist only as strings. Two
// lists of equal length are timed with the default placement and policy, then the list with
// repeated names goes through the nine pairs of placement and policy. The time of the repeated
// names serves twice, first divided by that of the unique names, then as the base for the nine,
// and the worst ratio is carried through both stages.
constexpr int albums = 1000;
constexpr int tracks = 20;
constexpr int rounds = 5;

using OutputNaming::Placement;
using OutputNaming::WhenTaken;

double namingSeconds(const QStringList &inputs, const QString &folder,
                     Placement placement = Placement::OutputFolder,
                     WhenTaken policy = WhenTaken::Rename)
{
    const QString root = QStringLiteral("/music");
    // The fastest round is kept, since other activity on the machine can only add time. The start
    // value is merely larger than a real run could take.
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QStringList outputs;
        outputs.reserve(inputs.size());
        for (const QString &input : inputs)
            outputs << OutputNaming::outputFileFor(
                input, OutputNaming::outputFolderFor(input, root, folder, placement),
                QStringLiteral(".wav"));
        // Building this set is part of the timed step, as are the output names above.
        const QSet<QString> batch(inputs.cbegin(), inputs.cend());
        const auto resolved = OutputNaming::resolve(outputs, batch, policy, NativePath::exists);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        // Each input must get a result; otherwise -1 is returned in place of a time.
        if (resolved.size() != inputs.size())
            return -1;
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
            // With all outputs in one folder, each of the 20 names is wanted by 1,000 inputs.
            repeated << folder + QStringLiteral("track%1.flac").arg(track, 2, 10, QChar('0'));
            // The folders stay the same and only the file name takes in the album, from "a0
            // track01" to "a999 track20", so no two are alike.
            unique
                << folder +
                       QStringLiteral("a%1 track%2.flac").arg(album).arg(track, 2, 10, QChar('0'));
        }
    const double same = namingSeconds(repeated, dir.path());
    const double distinct = namingSeconds(unique, dir.path());
    std::printf("inputs: %d in %d folders (best of %d)\n", albums * tracks, albums, rounds);
    std::printf("the same %d names in every folder: %.1f ms\n", tracks, same * 1e3);
    std::printf("unique names: %.1f ms\n", distinct * 1e3);
    // For example, 30 ms for repeated names against 25 ms for unique ones gives 1.20.
    double worst = same / distinct;
    std::printf("ratio, the same names against unique ones: %.2f\n", worst);
    const struct {
        const char *name;
        Placement placement;
    } placements[] = {{"output folder", Placement::OutputFolder},
                      {"keeping the structure", Placement::KeepStructure},
                      {"next to the input", Placement::BesideInput}};
    const struct {
        const char *name;
        WhenTaken policy;
    } policies[] = {
        {"rename", WhenTaken::Rename}, {"skip", WhenTaken::Skip}, {"replace", WhenTaken::Replace}};
    // The pair of output folder and rename is the default measured again, so its distance from
    // 1.00 shows the noise in the other eight.
    for (const auto &placement : placements)
        for (const auto &policy : policies) {
            const double seconds =
                namingSeconds(repeated, dir.path(), placement.placement, policy.policy);
            std::printf("%s, %s: %.1f ms, %.2f x the default\n", placement.name, policy.name,
                        seconds * 1e3, seconds / same);
            worst = std::max(worst, seconds / same);
        }
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
