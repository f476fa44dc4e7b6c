// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WorkerProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of loudness, without a sample: EBU R 128's gating, ReplayGain's and Opus's gain tags
// and their words, and what normalising a file to a target takes. The worker measures; these
// decide what the numbers mean.
namespace Loudness
{

// ReplayGain 2.0 plays at -18 LUFS; EBU R 128, and with it Opus's R128_* tags, at -23 LUFS.
constexpr double replayGainReference = -18.0;
constexpr double r128Reference = -23.0;
// Blocks quieter than this never count; a file with none louder has no loudness.
constexpr double absoluteGate = -70.0;
// How far above or below its target a normalised file may end up, and how high its true peak
// may reach (dBTP).
constexpr double normalizeTolerance = 0.5;
constexpr double truePeakCeiling = -1.0;
// How far a lossy encoder may take a normalised file off its target before it is encoded once
// more with the gain corrected: within the tolerance, with room for another decoder's reading.
constexpr double encoderSlack = 0.4;
// The targets offered.
constexpr double lowestTarget = -40.0;
constexpr double highestTarget = -5.0;

double energyOf(double lufs);
double lufsOf(double energy);
double decibelsOf(double linear);

// The integrated loudness of the gating blocks' mean squares, gated as EBU R 128 gates them
// (absolute gate, then 10 LU below the mean of those above it); nothing when no block is above
// the absolute gate. An album's loudness is that of all its tracks' blocks together.
std::optional<double> integrated(const QList<const QList<float> *> &blockLists);

// The words of the tags: "-6.52 dB" (two decimals), peaks linear "0.988000", and Opus's
// R128_*_GAIN as Q7.8 ("-1234"), each the other's gain by the 5 dB between their references.
QString gainText(double decibels);
QString peakText(double linear);
QString r128Text(double decibelsTo23);
// What is read back, nothing where the words are no gain.
std::optional<double> gainOf(const QString &text);
std::optional<double> r128Of(const QString &text);
std::optional<double> peakOf(const QString &text);
// A gain to -18 LUFS as a gain to -23 LUFS, and back.
double toR128(double replayGain);
double fromR128(double r128Gain);

// The gain tags, by the names they have in Vorbis comments and TagLib's property maps.
inline const QString trackGainKey = QStringLiteral("REPLAYGAIN_TRACK_GAIN");
inline const QString trackPeakKey = QStringLiteral("REPLAYGAIN_TRACK_PEAK");
inline const QString albumGainKey = QStringLiteral("REPLAYGAIN_ALBUM_GAIN");
inline const QString albumPeakKey = QStringLiteral("REPLAYGAIN_ALBUM_PEAK");
inline const QString r128TrackKey = QStringLiteral("R128_TRACK_GAIN");
inline const QString r128AlbumKey = QStringLiteral("R128_ALBUM_GAIN");
// All of them, and the ReplayGain reference some taggers write besides.
const QStringList &gainKeys();

// Whether the loudness of an output of this sox type (".mp3", "ogg") is measured by decoding it
// once written, rather than on the pipe before it is encoded: the lossy types (Ogg by sox, MP3 by
// lame), whose encoders change the level by tenths of a dB (LAME at 128 kbit/s by about 0.4 dB).
bool measuredFromOutput(const QString &outputType);

// Whether a conversion makes its output louder or quieter than its input, besides normalising:
// a volume other than 1 among the input options, or another number of channels (a down-mix
// sums less power, an up-mix more). Channels of 0 are unknown.
bool changesLoudness(const QStringList &inputOptions, int inputChannels, int outputChannels);

// How a file measured at loudness (LUFS) with truePeak (dBTP) is brought to target.
struct Plan {
    enum class Kind {
        // The gain alone reaches the target within its peaks.
        Gain,
        // A little less gain than the target asks, so that the peaks stay below the ceiling,
        // still within the tolerance.
        LessGain,
        // The gain, and a limiter that holds the peaks below the ceiling.
        Limited,
        // Nothing to measure: it is left as it is.
        Silent,
    };
    Kind kind = Kind::Gain;
    double gain = 0;
    // Sample peaks the limiter lets through, in dBFS.
    double limit = 0;
    // The last gain measured and the loudness it gave, by which the next try is aimed.
    double triedGain = 0;
    double triedLoudness = 0;
};
Plan plan(std::optional<double> loudness, double truePeak, double target);
// A pass with the plan measured this loudness: whether that is close enough to the target to
// convert with it.
bool onTarget(double measured, double target);
// The same plan again, after a pass that ended measured off the target (a limiter takes some
// loudness, and more the more gain it gets): its gain aimed anew along the line through the
// last two tries.
Plan corrected(const Plan &plan, double measured, double target);
// The same plan again, after a lossy encoder moved the level of what it wrote: its gain moved
// by as much the other way (the encoder's shift is not the gain's doing, so no slope is drawn
// between the tries).
Plan encoderCorrected(const Plan &plan, double measured, double target);
// The sox effects that carry a plan out.
QStringList soxEffects(const Plan &plan);
// What the plan tells a person, empty for a plain gain.
QString planWarning(const Plan &plan, double target);
// What a person is told of a normalised file: how it was done where not by a plain gain, and
// where the measured result misses the target or the ceiling.
QStringList normalizeReport(const Plan &plan, double target,
                            const WorkerProtocol::LoudnessRecord &measured);

} // namespace Loudness
