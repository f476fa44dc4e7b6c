// SPDX-License-Identifier: GPL-3.0-or-later
#include "Loudness.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Loudness
{

namespace
{

// A block counts 10 LU below the mean of those above the absolute gate.
constexpr double relativeGate = -10.0;
// Sample peaks a limiter lets through: a true peak lies up to a little above its samples.
constexpr double limiterCeiling = -2.0;
// Less gain is given rather than a limiter while the loudness stays this close to its target.
constexpr double lessGainReach = normalizeTolerance - 0.1;

QString tr(const char *text)
{
    return QCoreApplication::translate("Loudness", text);
}

QString number(double value, int decimals)
{
    // In the C locale's digits whatever the person's: players read these.
    return QString::number(value, 'f', decimals);
}

} // namespace

double energyOf(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

double lufsOf(double energy)
{
    return 10.0 * std::log10(energy) - 0.691;
}

double decibelsOf(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

std::optional<double> integrated(const QList<const QList<float> *> &blockLists)
{
    const double gate = energyOf(absoluteGate);
    double sum = 0;
    qint64 count = 0;
    for (const QList<float> *blocks : blockLists)
        for (const float block : *blocks)
            if (block >= gate) {
                sum += block;
                ++count;
            }
    if (count == 0)
        return std::nullopt;
    const double threshold = sum / double(count) * std::pow(10.0, relativeGate / 10.0);
    double gated = 0;
    qint64 above = 0;
    for (const QList<float> *blocks : blockLists)
        for (const float block : *blocks)
            if (block >= gate && block >= threshold) {
                gated += block;
                ++above;
            }
    if (above == 0)
        return std::nullopt;
    return lufsOf(gated / double(above));
}

QString gainText(double decibels)
{
    // "-0.00 dB" reads oddly and means nothing else.
    const QString text = number(decibels, 2);
    return (text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text) + QStringLiteral(" dB");
}

QString peakText(double linear)
{
    return number(linear, 6);
}

QString r128Text(double decibelsTo23)
{
    const long value = std::lround(std::clamp(decibelsTo23 * 256.0, -32768.0, 32767.0));
    return QString::number(value);
}

std::optional<double> gainOf(const QString &text)
{
    static const QRegularExpression gain(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+))\s*(?:dB)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = gain.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double value = match.captured(1).toDouble();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> r128Of(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < -32768 || value > 32767)
        return std::nullopt;
    return value / 256.0;
}

std::optional<double> peakOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? std::optional<double>(value) : std::nullopt;
}

double toR128(double replayGain)
{
    return replayGain + (r128Reference - replayGainReference);
}

double fromR128(double r128Gain)
{
    return r128Gain - (r128Reference - replayGainReference);
}

const QStringList &gainKeys()
{
    static const QStringList keys{trackGainKey,
                                  trackPeakKey,
                                  albumGainKey,
                                  albumPeakKey,
                                  r128TrackKey,
                                  r128AlbumKey,
                                  QStringLiteral("REPLAYGAIN_REFERENCE_LOUDNESS")};
    return keys;
}

bool measuredFromOutput(const QString &outputType)
{
    static const QStringList lossy{QStringLiteral("mp3"), QStringLiteral("mp2"),
                                   QStringLiteral("ogg"), QStringLiteral("vorbis"),
                                   QStringLiteral("oga")};
    const QString bare = outputType.startsWith(QLatin1Char('.')) ? outputType.mid(1) : outputType;
    return lossy.contains(bare.toLower());
}

bool changesLoudness(const QStringList &inputOptions, int inputChannels, int outputChannels)
{
    const qsizetype volume = inputOptions.indexOf(QStringLiteral("-v"));
    if (volume >= 0 && inputOptions.value(volume + 1).toDouble() != 1.0)
        return true;
    return inputChannels > 0 && outputChannels > 0 && inputChannels != outputChannels;
}

Plan plan(std::optional<double> loudness, double truePeak, double target)
{
    Plan made;
    if (!loudness) {
        made.kind = Plan::Kind::Silent;
        return made;
    }
    made.gain = target - *loudness;
    made.triedLoudness = *loudness;
    const double over = truePeak + made.gain - truePeakCeiling;
    if (over <= 0)
        return made;
    if (over <= lessGainReach) {
        made.kind = Plan::Kind::LessGain;
        made.gain -= over;
        return made;
    }
    made.kind = Plan::Kind::Limited;
    made.limit = limiterCeiling;
    return made;
}

bool onTarget(double measured, double target)
{
    return std::abs(measured - target) <= normalizeTolerance / 2;
}

Plan corrected(const Plan &plan, double measured, double target)
{
    Plan again = plan;
    // A limiter gives less than a dB of loudness for a dB of gain; how much less, the last two
    // tries tell.
    double slope = 1.0;
    if (std::abs(plan.gain - plan.triedGain) > 0.01)
        slope =
            std::clamp((measured - plan.triedLoudness) / (plan.gain - plan.triedGain), 0.2, 1.0);
    again.triedGain = plan.gain;
    again.triedLoudness = measured;
    again.gain += std::clamp((target - measured) / slope, -12.0, 12.0);
    return again;
}

Plan encoderCorrected(const Plan &plan, double measured, double target)
{
    Plan again = plan;
    again.gain += std::clamp(target - measured, -12.0, 12.0);
    return again;
}

QStringList soxEffects(const Plan &plan)
{
    switch (plan.kind) {
    case Plan::Kind::Silent:
        return {};
    case Plan::Kind::Gain:
    case Plan::Kind::LessGain:
        return {QStringLiteral("gain"), number(plan.gain, 4)};
    case Plan::Kind::Limited:
        break;
    }
    // One compander does the gain and the limit, so that nothing clips between them: below the
    // limit less the gain every level gets the gain, above it every level comes out at the
    // limit. It reacts at once (no attack time) and lets go within 20 ms, so that the quiet
    // between two peaks keeps its gain; one envelope for all channels, so that the image does
    // not move.
    const double floor = -120.0;
    const QString points = QStringList{number(floor, 4),
                                       number(floor + plan.gain, 4),
                                       number(plan.limit - plan.gain, 4),
                                       number(plan.limit, 4),
                                       number(0, 4),
                                       number(plan.limit, 4)}
                               .join(QLatin1Char(','));
    return {QStringLiteral("compand"), QStringLiteral("0,0.02"), points,
            QStringLiteral("0"),       QStringLiteral("-90"),    QStringLiteral("0")};
}

QString planWarning(const Plan &plan, double target)
{
    switch (plan.kind) {
    case Plan::Kind::Gain:
        return {};
    case Plan::Kind::LessGain:
        return tr("normalised with a little less gain than %1 LUFS asks, so that its peaks stay "
                  "below %2 dBTP")
            .arg(target)
            .arg(truePeakCeiling);
    case Plan::Kind::Limited:
        return tr("normalised to %1 LUFS with a limiter, which holds its peaks below %2 dBTP")
            .arg(target)
            .arg(truePeakCeiling);
    case Plan::Kind::Silent:
        return tr("not normalised: it is silent (below %1 LUFS)").arg(absoluteGate);
    }
    return {};
}

QStringList normalizeReport(const Plan &plan, double target,
                            const WorkerProtocol::LoudnessRecord &measured)
{
    QStringList report;
    // Where the output's true peak came out over the ceiling after all (a lossy encoder lifts
    // it), how it was done is told without what it was meant to hold.
    const bool over = measured.measured && measured.truePeak &&
                      decibelsOf(*measured.truePeak) > truePeakCeiling + 0.05;
    if (over && plan.kind == Plan::Kind::Limited)
        report << tr("normalised to %1 LUFS with a limiter").arg(target);
    else if (over && plan.kind == Plan::Kind::LessGain)
        report << tr("normalised with a little less gain than %1 LUFS asks").arg(target);
    else if (const QString warning = planWarning(plan, target); !warning.isEmpty())
        report << warning;
    if (plan.kind == Plan::Kind::Silent || !measured.measured)
        return report;
    if (measured.integrated && std::abs(*measured.integrated - target) > normalizeTolerance)
        report << (plan.kind == Plan::Kind::Limited
                       ? tr("its loudness came out at %1 LUFS, not %2: its peaks allow no louder")
                       : tr("its loudness came out at %1 LUFS, not %2"))
                      .arg(*measured.integrated, 0, 'f', 1)
                      .arg(target);
    if (over)
        report
            << tr("its true peak reaches %1 dBTP").arg(decibelsOf(*measured.truePeak), 0, 'f', 1);
    return report;
}

} // namespace Loudness
