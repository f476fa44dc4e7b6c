// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Which gain tags an output carries, so that they tell the truth about its samples: measured
// ones where it was measured, the input's where its loudness is the input's, none where the
// conversion changed it and nothing measured it. Each type keeps them its way: ReplayGain's
// REPLAYGAIN_* (to -18 LUFS, with linear peaks) everywhere but in Opus, which has R128_*_GAIN
// (to -23 LUFS, no peaks) and nothing else.
namespace GainRules
{

// In ReplayGain's terms: dB to -18 LUFS, peaks linear.
struct Gains {
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
    bool operator==(const Gains &) const = default;
    bool empty() const { return !trackGain && !trackPeak && !albumGain && !albumPeak; }
};

// The gains a file's tags hold, read through value (the first value of a tag by its name, empty
// when there is none). Where both are there, R128_* go before REPLAYGAIN_* in an Opus file
// (preferR128) and after them elsewhere.
Gains read(const std::function<QString(const QString &key)> &value, bool preferR128);

// The tags that hold gains in a type: names and values, in their order.
QList<QPair<QString, QString>> tags(const Gains &gains, bool opus);

struct Decided {
    Gains gains;
    QStringList warnings;
};

// What an output gets: measured is its samples' loudness where they were measured;
// writeReplayGain asks for gains from it; changed says the conversion made it louder or quieter
// (a volume, a normalisation, a down-mix). An album's gains come later, from the album.
Decided decide(const Gains &carried, const WorkerProtocol::LoudnessRecord &measured,
               bool writeReplayGain, bool changed);

// The track's gains from what was measured; nothing where it is silent.
std::optional<Gains> measuredTrack(const WorkerProtocol::LoudnessRecord &measured);

} // namespace GainRules
