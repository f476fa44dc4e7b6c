// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <cstdint>
#include <ebur128.h>
#include <vector>

// EBU R 128 loudness of interleaved float frames: libebur128 filters them (K-weighting) and
// tells the true peak where asked (it costs four times the rest); fed 100 ms at a time, each
// hop's mean square is read from it as it is made, and every gating block's from its four hops.
// The blocks are gated as the library gates them (Loudness::integrated), so that an album is
// gated over its tracks' blocks the same way.
class LoudnessMeter
{
public:
    // channelMask as WAVE_FORMAT_EXTENSIBLE tells it; 0 for the usual order of that many
    // channels (LFE counted out, surrounds weighed 1.41, as ffmpeg's ebur128 filter weighs them).
    LoudnessMeter(int channels, int rate, std::uint32_t channelMask, bool truePeak);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter &) = delete;
    LoudnessMeter &operator=(const LoudnessMeter &) = delete;

    bool valid() const { return m_state != nullptr; }
    void add(const float *samples, std::size_t frames);
    // Everything measured; measured is set by whoever knows the stream was whole.
    WorkerProtocol::LoudnessRecord result();

private:
    void feedHop();

    ebur128_state *m_state = nullptr;
    const std::size_t m_channels;
    const bool m_truePeak;
    // Frames of one 100 ms hop, gathered until it is whole.
    std::size_t m_hopFrames = 0;
    std::vector<float> m_hop;
    std::size_t m_held = 0;
    std::uint64_t m_hops = 0;
    bool m_hopIsWindow = false;
    double m_hopEnergies[4] = {};
    float m_peak = 0;
    QList<float> m_blocks;
};
