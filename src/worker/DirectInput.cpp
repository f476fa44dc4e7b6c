// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectInput.h"

#include <QtEndian>
#include <fcntl.h>
#include <unistd.h>

namespace DirectInput
{

namespace
{

// Enough for the headers and the chunks a WAV or an AIFF may put before its format.
constexpr qsizetype headLength = 64 * 1024;

// Reads up to headLength bytes, fewer from a shorter file, and keeps what it got when a read
// fails. The parsers must therefore check the size before each field they take.
QByteArray head(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer where the path is a FIFO.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray bytes(headLength, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (read <= 0)
            break;
        got += read;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

bool plainBits(int bits)
{
    return bits == 8 || bits == 16 || bits == 24;
}

// The mask drops the flag of the last metadata block and leaves the block type, which is 0 for
// STREAMINFO. Its body begins at byte 8, after the magic and the four-byte block header.
Shape flac(const QByteArray &bytes)
{
    // "fLaC", then STREAMINFO first: 20 bits of rate, 3 of channels - 1, 5 of bits - 1.
    if (bytes.size() < 8 + 18 || !bytes.startsWith("fLaC") || (quint8(bytes.at(4)) & 0x7f) != 0)
        return {};
    const auto byte = [&bytes](int at) { return quint8(bytes.at(8 + at)); };
    // The fields straddle bytes: with 0x42 and 0xf0 in bytes 12 and 13, the channels are 1 + 1 = 2
    // and the bits 15 + 1 = 16.
    const int channels = ((byte(12) >> 1) & 0x7) + 1;
    const int bits = (((byte(12) & 0x1) << 4) | (byte(13) >> 4)) + 1;
    return {bits >= 4 && bits <= 24, channels};
}

Shape wav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    // Chunks may come in any order, so they are skipped until "fmt "; one that lies beyond the
    // bytes read gives an unreadable shape.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "fmt ") {
            if (size < 16 || at + 8 + 16 > bytes.size())
                return {};
            const char *format = bytes.constData() + at + 8;
            int tag = qFromLittleEndian<quint16>(format);
            const int channels = qFromLittleEndian<quint16>(format + 2);
            const int bits = qFromLittleEndian<quint16>(format + 14);
            // WAVE_FORMAT_EXTENSIBLE: the tag is the first two bytes of the sub-format.
            if (tag == 0xfffe) {
                // The extensible form has 16 bytes of plain format, 2 of extension size and 22 of
                // extension, 40 in all, with the sub-format at 24.
                if (size < 40 || at + 8 + 40 > bytes.size())
                    return {};
                tag = qFromLittleEndian<quint16>(format + 24);
            }
            const bool readable =
                channels > 0 && ((tag == 1 && plainBits(bits)) || (tag == 3 && bits == 32));
            return {readable, channels};
        }
        // Chunks are padded to an even length, which the size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14.
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

// Walks the chunks as wav() does, but with big-endian numbers.
Shape aiff(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("FORM") || bytes.mid(8, 4) != "AIFF")
        return {};
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "COMM") {
            if (size < 18 || at + 8 + 18 > bytes.size())
                return {};
            // COMM holds the channels at 0, a four-byte frame count at 2, the bits at 6 and a
            // ten-byte rate, 18 bytes together.
            const char *common = bytes.constData() + at + 8;
            const int channels = qFromBigEndian<quint16>(common);
            const int bits = qFromBigEndian<quint16>(common + 6);
            return {channels > 0 && plainBits(bits), channels};
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

} // namespace

// The type is compared exactly, in lower case; for another word the file is not even opened.
Shape inspect(const QByteArray &path, const QString &type)
{
    if (type == QLatin1String("flac"))
        return flac(head(path));
    if (type == QLatin1String("wav"))
        return wav(head(path));
    if (type == QLatin1String("aif") || type == QLatin1String("aiff"))
        return aiff(head(path));
    return {};
}

} // namespace DirectInput
