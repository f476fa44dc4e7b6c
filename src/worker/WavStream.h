// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The samples of a WAV stream as they come down a pipe, as floats (1.0 full scale): the header
// first, then the data to its end, whatever length the header states (a writer on a pipe cannot
// go back to fill it in). Integer PCM of 8 to 32 bits, floats, A-law and µ-law, plain or
// extensible; anything else is no WAV it reads, which it says.
class WavStream
{
public:
    struct Format {
        int channels = 0;
        int rate = 0;
        // The speakers the channels are for (WAVE_FORMAT_EXTENSIBLE's mask); 0 when not told.
        std::uint32_t channelMask = 0;
    };
    // Frames, interleaved, as they are decoded.
    using Frames = std::function<void(const float *samples, std::size_t frames)>;

    explicit WavStream(Frames frames) : m_frames(std::move(frames)) {}

    void take(const char *bytes, std::size_t size);
    const Format &format() const { return m_format; }
    // Why the stream is not read: not WAV, or an encoding it does not decode.
    const QString &problem() const { return m_problem; }

private:
    bool readHeader();
    void decode(const char *bytes, std::size_t size);
    void fail(const QString &why);

    Frames m_frames;
    Format m_format;
    bool m_started = false;
    QString m_problem;
    QByteArray m_header;
    // 1 PCM, 3 float, 6 A-law, 7 µ-law.
    int m_code = 0;
    int m_bytesPerSample = 0;
    // A sample split between two reads, and the floats of the frames decoded so far.
    QByteArray m_carry;
    std::vector<float> m_decoded;
};
