// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessMeter.h"

#include "core/Loudness.h"

#include <algorithm>
#include <cmath>

namespace
{

// WAVE_FORMAT_EXTENSIBLE's speakers, in their bits' order, as libebur128 weighs them: the LFE not
// at all, every speaker behind or beside the listener 1.41 times (ffmpeg's ebur128 filter does
// the same), the rest once. Each channel gets a value of its own.
constexpr int speakers[] = {
    EBUR128_LEFT,  EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_Mp110, EBUR128_Mm110,
    EBUR128_MpSC,  EBUR128_MmSC,  EBUR128_Mp060,  EBUR128_Mp090,  EBUR128_Mm090, EBUR128_Up000,
    EBUR128_Up030, EBUR128_Up000, EBUR128_Um030,  EBUR128_Mm060,  EBUR128_Up180, EBUR128_Up135,
};

// The speakers of a WAV without a mask, as ffmpeg guesses them from the count: 2.1, 4.0, 5.0,
// 5.1, 6.1, 7.1.
std::uint32_t usualMask(int channels)
{
    switch (channels) {
    case 1:
        return 0x4;
    case 2:
        return 0x3;
    case 3:
        return 0xb;
    case 4:
        return 0x107;
    case 5:
        return 0x37;
    case 6:
        return 0x3f;
    case 7:
        return 0x70f;
    case 8:
        return 0x63f;
    default:
        return 0;
    }
}

} // namespace

LoudnessMeter::LoudnessMeter(int channels, int rate, std::uint32_t channelMask, bool truePeak)
    : m_channels(std::size_t(std::max(channels, 0))), m_truePeak(truePeak)
{
    const int mode =
        EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK);
    m_state = ebur128_init(unsigned(std::max(channels, 1)), unsigned(std::max(rate, 1)), mode);
    if (!m_state || channels <= 0 || rate <= 0)
        return;
    // A mono file counts once, as ffmpeg counts it: a centre speaker.
    std::uint32_t mask = channelMask != 0 ? channelMask : usualMask(channels);
    int next = 0;
    for (int bit = 0; bit < int(std::size(speakers)) && next < channels; ++bit)
        if (mask & (1U << bit))
            ebur128_set_channel(m_state, unsigned(next++), speakers[bit]);
    // Channels the mask does not name (or too many to guess) count once each.
    static constexpr int others[] = {EBUR128_Bp000, EBUR128_Bp045, EBUR128_Bm045, EBUR128_Tp000,
                                     EBUR128_Up045, EBUR128_Um045, EBUR128_Up090, EBUR128_Um090};
    for (int extra = 0; next < channels; ++extra)
        ebur128_set_channel(
            m_state, unsigned(next++),
            others[std::min<std::size_t>(std::size_t(extra), std::size(others) - 1)]);
    m_hopFrames = (std::size_t(rate) + 5) / 10;
    m_hop.resize(m_hopFrames * m_channels);
    // The library's window of 100 ms is its hop where the rate divides by ten.
    m_hopIsWindow = std::size_t(rate) * 100 / 1000 == m_hopFrames;
}

LoudnessMeter::~LoudnessMeter()
{
    if (m_state)
        ebur128_destroy(&m_state);
}

void LoudnessMeter::add(const float *samples, std::size_t frames)
{
    if (!m_state || m_hopFrames == 0)
        return;
    float peak = m_peak;
    for (std::size_t i = 0; i < frames * m_channels; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    m_peak = peak;
    while (frames > 0) {
        const std::size_t taken = std::min(frames, m_hopFrames - m_held);
        std::copy_n(samples, taken * m_channels, m_hop.data() + m_held * m_channels);
        m_held += taken;
        samples += taken * m_channels;
        frames -= taken;
        if (m_held == m_hopFrames)
            feedHop();
    }
}

void LoudnessMeter::feedHop()
{
    ebur128_add_frames_float(m_state, m_hop.data(), m_held);
    m_held = 0;
    // Each hop from the fourth on completes a gating block of the last 400 ms: the mean of its
    // four hops' mean squares, or where the hop is no window of the library's, the momentary
    // loudness of the last 400 ms.
    double energy = 0;
    if (m_hopIsWindow) {
        double loudness = 0;
        if (ebur128_loudness_window(m_state, 100, &loudness) == EBUR128_SUCCESS &&
            std::isfinite(loudness))
            energy = Loudness::energyOf(loudness);
        m_hopEnergies[m_hops % 4] = energy;
    }
    if (++m_hops < 4)
        return;
    if (m_hopIsWindow) {
        energy = (m_hopEnergies[0] + m_hopEnergies[1] + m_hopEnergies[2] + m_hopEnergies[3]) / 4;
    } else {
        double momentary = 0;
        energy = ebur128_loudness_momentary(m_state, &momentary) == EBUR128_SUCCESS &&
                         std::isfinite(momentary)
                     ? Loudness::energyOf(momentary)
                     : 0;
    }
    static const double gate = Loudness::energyOf(Loudness::absoluteGate);
    if (energy >= gate)
        m_blocks.append(float(energy));
}

WorkerProtocol::LoudnessRecord LoudnessMeter::result()
{
    WorkerProtocol::LoudnessRecord record;
    if (!m_state)
        return record;
    // The last part of a hop is filtered too, for the peaks; it completes no block.
    if (m_held > 0) {
        ebur128_add_frames_float(m_state, m_hop.data(), m_held);
        m_held = 0;
    }
    record.integrated = Loudness::integrated({&m_blocks});
    record.samplePeak = m_peak;
    if (m_truePeak) {
        double truePeak = 0;
        for (unsigned channel = 0; channel < m_channels; ++channel)
            if (double peak = 0; ebur128_true_peak(m_state, channel, &peak) == EBUR128_SUCCESS)
                truePeak = std::max(truePeak, peak);
        record.truePeak = truePeak;
    }
    record.blocks = m_blocks;
    return record;
}
