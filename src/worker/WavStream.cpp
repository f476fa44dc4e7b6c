// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavStream.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>

namespace
{

// Turns a WAV arriving in pieces of any size into interleaved float samples and hands them to
// m_frames. take() gathers bytes in m_header until readHeader() finds the data chunk and sets
// m_started; from then on bytes go straight to decode(), which keeps a cut frame in m_carry. A
// failure is final: once m_problem is set, take() ignores further input.
constexpr int pcmCode = 1;
constexpr int floatCode = 3;
constexpr int aLawCode = 6;
constexpr int muLawCode = 7;
constexpr int extensibleCode = 0xfffe;
// A header longer than this is no header of a WAV a program writes to a pipe.
constexpr qsizetype longestHeader = 64 * 1024;

// G.711's expansions, to 16-bit linear.
int fromALaw(std::uint8_t value)
{
    // A-law is sent with alternate bits inverted, which this undoes. Byte 0xAA becomes 0xFF:
    // exponent 7, magnitude 0xF0 + 0x108 = 504, shifted by 6 to 32256, and positive since a set
    // top bit means plus.
    value ^= 0x55;
    const int exponent = (value & 0x70) >> 4;
    int magnitude = (value & 0x0f) << 4;
    magnitude += exponent == 0 ? 8 : 0x108;
    if (exponent > 1)
        magnitude <<= exponent - 1;
    return (value & 0x80) ? magnitude : -magnitude;
}

int fromMuLaw(std::uint8_t value)
{
    // Mu-law is sent with all bits inverted. Byte 0x80 becomes 0x7F: (120 + 132) << 7 = 32256,
    // less the bias of 132 gives 32124. Byte 0xFF becomes 0 and decodes to 0.
    value = ~value;
    int magnitude = (((value & 0x0f) << 3) + 0x84) << ((value & 0x70) >> 4);
    return (value & 0x80) ? 0x84 - magnitude : magnitude - 0x84;
}

// Neither this nor longWord checks bounds; readHeader makes sure the bytes are there before it
// calls them.
quint16 word(const char *at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 longWord(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

} // namespace

void WavStream::fail(const QString &why)
{
    // The first reason is kept, as later ones would only follow from it.
    if (m_problem.isEmpty())
        m_problem = why;
    m_header.clear();
    m_carry.clear();
}

void WavStream::take(const char *bytes, std::size_t size)
{
    if (!m_problem.isEmpty() || size == 0)
        return;
    if (m_started) {
        decode(bytes, size);
        return;
    }
    m_header.append(bytes, qsizetype(size));
    // False means either that more bytes are needed or that fail() was called; in both cases there
    // is nothing to decode yet.
    if (!readHeader())
        return;
    // What followed the header in this read is data already.
    const QByteArray rest = std::exchange(m_header, {});
    decode(rest.constData(), std::size_t(rest.size()));
}

// Parses from the start each time more bytes come, so it keeps no position between calls. It
// consumes m_header only on reaching the data chunk, whose stated length is not used: all that
// follows is taken as samples.
bool WavStream::readHeader()
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("WavStream", text); };
    if (m_header.size() < 12)
        return false;
    if (!m_header.startsWith("RIFF") || m_header.mid(8, 4) != "WAVE") {
        fail(tr("the samples on the pipe are not WAV"));
        return false;
    }
    qsizetype at = 12;
    bool formatRead = false;
    while (at + 8 <= m_header.size()) {
        const QByteArray id = m_header.mid(at, 4);
        const quint32 length = longWord(m_header.constData() + at + 4);
        if (id == "data") {
            if (!formatRead) {
                fail(tr("the WAV on the pipe has no format"));
                return false;
            }
            m_started = true;
            m_header.remove(0, at + 8);
            return true;
        }
        // Chunks are padded to an even length.
        const qsizetype next = at + 8 + qsizetype(length) + (length & 1);
        // A format chunk at 12 with length 16 ends at 36; with length 17 the pad byte moves the
        // end to 12 + 8 + 17 + 1 = 38. An unfinished chunk waits for more input, unless its stated
        // end already lies past the limit.
        if (next > m_header.size()) {
            if (next > longestHeader)
                fail(tr("the WAV header on the pipe is too long"));
            return false;
        }
        if (id == "fmt ") {
            if (length < 16) {
                fail(tr("the WAV on the pipe has no format"));
                return false;
            }
            const char *format = m_header.constData() + at + 8;
            m_code = word(format);
            m_format.channels = word(format + 2);
            m_format.rate = int(longWord(format + 4));
            const int bits = word(format + 14);
            // The extensible form keeps the real code in the first two bytes of its sub-format, at
            // offset 24. If the chunk is too short for that, the code stays 0xfffe and is refused
            // below.
            if (m_code == extensibleCode && length >= 40) {
                m_format.channelMask = longWord(format + 20);
                m_code = word(format + 24);
            }
            // Rounds up to whole bytes, so 20-bit samples take 3.
            m_bytesPerSample = (bits + 7) / 8;
            const bool known =
                (m_code == pcmCode && m_bytesPerSample >= 1 && m_bytesPerSample <= 4) ||
                (m_code == floatCode && (m_bytesPerSample == 4 || m_bytesPerSample == 8)) ||
                ((m_code == aLawCode || m_code == muLawCode) && m_bytesPerSample == 1);
            if (!known || m_format.channels <= 0 || m_format.rate <= 0) {
                fail(tr("the samples on the pipe are of an encoding that is not measured"));
                return false;
            }
            formatRead = true;
        }
        at = next;
    }
    if (m_header.size() > longestHeader)
        fail(tr("the WAV header on the pipe is too long"));
    return false;
}

void WavStream::decode(const char *bytes, std::size_t size)
{
    // Cannot be 0, because readHeader refuses zero channels and unknown sample sizes. For 24-bit
    // stereo it is 6: a read of 20 bytes yields 3 frames and carries 2 bytes over to the next.
    const std::size_t frameBytes = std::size_t(m_bytesPerSample) * std::size_t(m_format.channels);
    // Whole frames only: a frame cut between two reads waits for its end.
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = std::exchange(m_carry, {});
        joined.append(bytes, qsizetype(size));
        bytes = joined.constData();
        size = std::size_t(joined.size());
    }
    const std::size_t frames = size / frameBytes;
    const std::size_t used = frames * frameBytes;
    if (used < size)
        m_carry = QByteArray(bytes + used, qsizetype(size - used));
    if (frames == 0)
        return;
    const std::size_t samples = frames * std::size_t(m_format.channels);
    m_decoded.resize(samples);
    float *out = m_decoded.data();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    switch (m_code) {
    case pcmCode:
        // 8-bit WAV is unsigned around 128, so byte 0 gives -1.0; wider samples are signed. The
        // 3-byte case puts the sample in the top of a 32-bit word and shifts it back down, which
        // spreads the sign: FF FF FF becomes -1.
        if (m_bytesPerSample == 1)
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = float(int(in[i]) - 128) / 128.0f;
        else if (m_bytesPerSample == 2)
            for (std::size_t i = 0; i < samples; ++i, in += 2)
                out[i] = float(qFromLittleEndian<qint16>(in)) / 32768.0f;
        else if (m_bytesPerSample == 3)
            for (std::size_t i = 0; i < samples; ++i, in += 3)
                out[i] = float(qint32(quint32(in[0]) << 8 | quint32(in[1]) << 16 |
                                      quint32(in[2]) << 24) >>
                               8) /
                         8388608.0f;
        else
            for (std::size_t i = 0; i < samples; ++i, in += 4)
                out[i] = float(double(qFromLittleEndian<qint32>(in)) / 2147483648.0);
        break;
    case floatCode:
        for (std::size_t i = 0; i < samples; ++i, in += m_bytesPerSample) {
            if (m_bytesPerSample == 4) {
                // The bytes are put in the machine's order as an integer and their bits then
                // copied into the float, with no numeric conversion. Values beyond 1.0 pass
                // unclamped.
                const quint32 raw = qFromLittleEndian<quint32>(in);
                std::memcpy(&out[i], &raw, sizeof raw);
            } else {
                const quint64 raw = qFromLittleEndian<quint64>(in);
                double value;
                std::memcpy(&value, &raw, sizeof raw);
                out[i] = float(value);
            }
        }
        break;
    default:
        // Only the two G.711 codes get here, as readHeader lets no other through.
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = float(m_code == aLawCode ? fromALaw(in[i]) : fromMuLaw(in[i])) / 32768.0f;
        break;
    }
    // The pointer leads into m_decoded, which the next call overwrites, so a receiver must copy
    // what it wants to keep. The count is in frames, not samples.
    m_frames(out, frames);
}
