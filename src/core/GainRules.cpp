// SPDX-License-Identifier: GPL-3.0-or-later
#include "GainRules.h"

#include "Loudness.h"

#include <QCoreApplication>

namespace GainRules
{

namespace
{

// Carries loudness gains from tags and measurements to an output's tags. read() turns a file's
// tags into Gains, decide() chooses between those carried gains and what measuredTrack() makes of
// a measurement, and tags() turns Gains back into names and values. Gains stays on ReplayGain's
// scale throughout, so R128 values are converted only on the way in and on the way out.
QString tr(const char *text)
{
    return QCoreApplication::translate("GainRules", text);
}

} // namespace

Gains read(const std::function<QString(const QString &key)> &value, bool preferR128)
{
    const auto gain = [&](const QString &replayGainKey, const QString &r128Key) {
        const std::optional<double> replayGain = Loudness::gainOf(value(replayGainKey));
        // R128 text is a gain to -23 LUFS, so 5 dB are added to bring it to -18: "-2944" is -11.5
        // dB, which becomes -6.5 dB.
        std::optional<double> r128 = Loudness::r128Of(value(r128Key));
        if (r128)
            r128 = Loudness::fromR128(*r128);
        // The other family fills in where the preferred one is absent or unreadable, separately
        // for track and album.
        return preferR128 ? (r128 ? r128 : replayGain) : (replayGain ? replayGain : r128);
    };
    Gains gains;
    gains.trackGain = gain(Loudness::trackGainKey, Loudness::r128TrackKey);
    gains.albumGain = gain(Loudness::albumGainKey, Loudness::r128AlbumKey);
    // A peak without its gain means nothing to a player.
    if (gains.trackGain)
        gains.trackPeak = Loudness::peakOf(value(Loudness::trackPeakKey));
    if (gains.albumGain)
        gains.albumPeak = Loudness::peakOf(value(Loudness::albumPeakKey));
    return gains;
}

QList<QPair<QString, QString>> tags(const Gains &gains, bool opus)
{
    QList<QPair<QString, QString>> made;
    if (opus) {
        // Opus players take the gain to -23 LUFS in Q7.8, and know no peak.
        if (gains.trackGain)
            made.append(
                {Loudness::r128TrackKey, Loudness::r128Text(Loudness::toR128(*gains.trackGain))});
        if (gains.albumGain)
            made.append(
                {Loudness::r128AlbumKey, Loudness::r128Text(Loudness::toR128(*gains.albumGain))});
        return made;
    }
    if (gains.trackGain) {
        made.append({Loudness::trackGainKey, Loudness::gainText(*gains.trackGain)});
        if (gains.trackPeak)
            made.append({Loudness::trackPeakKey, Loudness::peakText(*gains.trackPeak)});
    }
    if (gains.albumGain) {
        made.append({Loudness::albumGainKey, Loudness::gainText(*gains.albumGain)});
        if (gains.albumPeak)
            made.append({Loudness::albumPeakKey, Loudness::peakText(*gains.albumPeak)});
    }
    return made;
}

std::optional<Gains> measuredTrack(const WorkerProtocol::LoudnessRecord &measured)
{
    if (!measured.measured || !measured.integrated)
        return std::nullopt;
    Gains gains;
    // A track measured at -10 LUFS gets -18 - (-10) = -8 dB. The album fields stay empty.
    gains.trackGain = Loudness::replayGainReference - *measured.integrated;
    gains.trackPeak = measured.samplePeak;
    return gains;
}

Decided decide(const Gains &carried, const WorkerProtocol::LoudnessRecord &measured,
               bool writeReplayGain, bool changed)
{
    Decided decided;
    const std::optional<Gains> track = measuredTrack(measured);
    const bool silent = measured.measured && !measured.integrated;
    if (writeReplayGain) {
        if (track) {
            decided.gains = *track;
        } else if (silent) {
            // Carried gains are dropped here even when the conversion left the loudness alone.
            decided.warnings << tr("no ReplayGain written: it is silent (below %1 LUFS)")
                                    .arg(Loudness::absoluteGate);
        } else {
            decided.warnings << tr("no ReplayGain written: %1").arg(measured.problem);
            // Nothing was measured, so the input's gains stand in, but only while the samples are
            // as loud as they were.
            if (!changed)
                decided.gains = carried;
        }
        return decided;
    }
    if (!changed || carried.empty()) {
        decided.gains = carried;
        return decided;
    }
    // Louder or quieter than the input: what was measured replaces the track's gain, and the
    // album's, which nothing measured, goes.
    if (track)
        decided.gains = *track;
    // Reached only with carried tags and a changed loudness. A track gain replaced by a measured
    // one passes without a warning; a lost album gain, or no measurement to replace anything, does
    // not.
    if (carried.albumGain || !track)
        decided.warnings << (track ? tr("album gain dropped: the conversion changed the loudness")
                                   : tr("gain tags dropped: the conversion changed the loudness"));
    return decided;
}

} // namespace GainRules
