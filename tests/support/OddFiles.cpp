// SPDX-License-Identifier: GPL-3.0-or-later
#include "OddFiles.h"

#include "SoxTools.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace OddFiles
{

namespace
{

// Makes audio files with unusual headers or encodings, either by running sox, ffmpeg or wavpack or
// by patching the bytes of a finished file. The patching functions read the whole file, check its
// opening bytes, change it in memory and write it back over the same path. A file that cannot be
// read comes back empty and fails those checks, so false is returned and nothing is written.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure too, not only a file that will not open.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

template <typename T> QByteArray little(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

template <typename T> QByteArray big(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

bool tone(const QString &path, double seconds, const QStringList &formatOptions)
{
    return SoxTools::makeTone(path, formatOptions, seconds);
}

bool empty(const QString &path, const QStringList &formatOptions)
{
    // No input and a trim to zero length leave a file with a header and no samples. The format
    // options stand before the path, so they apply to the output.
    return QProcess::execute(QStringLiteral("sox"),
                             QStringList{QStringLiteral("-n")} + formatOptions +
                                 QStringList{QStringLiteral("--no-glob"), path,
                                             QStringLiteral("trim"), QStringLiteral("0"),
                                             QStringLiteral("0")}) == 0;
}

bool withStatedLength(const QString &mp3, int milliseconds)
{
    const QByteArray audio = readAll(mp3);
    if (audio.isEmpty() || audio.startsWith("ID3"))
        return false;
    // ID3v2.3: one text frame of Latin-1, in a tag whose size is written 7 bits a byte.
    const QByteArray text = '\0' + QByteArray::number(milliseconds);
    // The frame's own size is plain big-endian, unlike the tag's. For 200000 ms the text is 7
    // bytes, its leading zero naming the encoding, and the frame 4 + 4 + 2 + 7 = 17.
    const QByteArray frame = "TLEN" + big(quint32(text.size())) + QByteArray(2, '\0') + text;
    const quint32 size = quint32(frame.size());
    QByteArray tag = QByteArray("ID3\x03\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7f);
    return writeAll(mp3, tag + frame + audio);
}

bool withDataSize(const QString &wav, quint32 size)
{
    QByteArray bytes = readAll(wav);
    const qsizetype data = bytes.indexOf("data");
    if (!bytes.startsWith("RIFF") || data < 0)
        return false;
    // Four bytes replace four, so the samples stay where they are; only the stated size changes,
    // and the RIFF size before it is left alone.
    bytes.replace(data + 4, 4, little(size));
    return writeAll(wav, bytes);
}

bool withBrokenPicture(const QString &flac)
{
    QByteArray bytes = readAll(flac);
    if (!bytes.startsWith("fLaC") || bytes.size() < 8)
        return false;
    // Its MIME type's length says 5 bytes, and the block ends first.
    QByteArray block = QByteArray("\x00\x00\x08", 3) + big(quint32(3)) + big(quint32(5));
    // Read before the bit is cleared below: the top bit marks the last metadata block, and if
    // STREAMINFO had it, the picture put in after it must carry it instead.
    const bool streamInfoLast = (bytes.at(4) & 0x80) != 0;
    block.prepend(char(streamInfoLast ? 0x86 : 0x06));
    bytes[4] = char(bytes.at(4) & 0x7f);
    // The block's length is 24 bits, big-endian, after its type byte. With 34 bytes of STREAMINFO
    // the picture goes in at 8 + 34 = 42.
    const qsizetype afterStreamInfo = 8 + qsizetype(quint8(bytes.at(7))) +
                                      (qsizetype(quint8(bytes.at(6))) << 8) +
                                      (qsizetype(quint8(bytes.at(5))) << 16);
    bytes.insert(afterStreamInfo, block);
    return writeAll(flac, bytes);
}

bool byFfmpeg(const QString &from, const QString &to, const QStringList &options)
{
    return SoxTools::transcode(from, to, options);
}

bool dsdWavPack(const QString &path, double seconds)
{
    constexpr quint32 rate = 2822400;
    constexpr quint32 channels = 2;
    constexpr quint32 block = 4096;
    // Per channel, rounded down to a multiple of 8 so that the last byte is full.
    const quint64 samples = quint64(seconds * rate) / 8 * 8;
    // A first-order sigma-delta modulation of a half-scale sine: one bit a sample, the first
    // sample in the lowest bit.
    QByteArray bits;
    double error = 0;
    bool high = false;
    for (quint64 i = 0; i < samples; ++i) {
        const double wanted = 0.5 * std::sin(2 * std::numbers::pi * 1000 * double(i) / rate);
        // The error sums what was wanted less what the last bit gave, and its sign picks the next
        // bit. At the sine's peak of 0.5 about three bits in four are ones, as 0.75 - 0.25 = 0.5.
        error += wanted - (high ? 1 : -1);
        high = error >= 0;
        if (i % 8 == 0)
            bits += '\0';
        if (high)
            bits[bits.size() - 1] = char(bits.back() | (1 << (i % 8)));
    }
    // Each block of a channel in turn, the last padded; both channels alike.
    QByteArray data;
    // One second is 352800 bytes a channel, which makes 87 blocks each and 712704 bytes for both.
    for (qsizetype start = 0; start < bits.size(); start += block)
        for (quint32 channel = 0; channel < channels; ++channel)
            data += bits.mid(start, block).leftJustified(block, '\0');
    // The chunk's stated 52 bytes count its name and the size field itself, so a field added here
    // changes that number. The sample count leaves out the padding of the last block.
    QByteArray format = "fmt " + little(quint64(52)) + little(quint32(1)) + little(quint32(0)) +
                        little(quint32(2)) + little(channels) + little(rate) + little(quint32(1)) +
                        little(samples) + little(block) + little(quint32(0));
    const QByteArray dataChunk = "data" + little(quint64(12 + data.size())) + data;
    // The whole file: the 28 bytes of the opening chunk, then the other two.
    const quint64 total = 28 + quint64(format.size()) + quint64(dataChunk.size());
    const QByteArray dsd = "DSD " + little(quint64(28)) + little(total) + little(quint64(0));
    const QString dsf = path + QStringLiteral(".dsf");
    const bool packed =
        writeAll(dsf, dsd + format + dataChunk) &&
        QProcess::execute(QStringLiteral("wavpack"), {QStringLiteral("-q"), QStringLiteral("-y"),
                                                      dsf, QStringLiteral("-o"), path}) == 0;
    // The DSF is only wavpack's input, so it goes whether or not the packing worked.
    QFile::remove(dsf);
    return packed;
}

} // namespace OddFiles
