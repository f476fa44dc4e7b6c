// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <tfile.h>

class CachedFileStream;

// A file opened by TagLib as the type the program knows it by, never by what its content looks
// like: a file named .ogg holding something else is read as Ogg and found invalid.
namespace TagFile
{

// Null for a type that holds no tags. type is a bare sox type word ("flac").
std::unique_ptr<TagLib::File> open(CachedFileStream &stream, const QString &type,
                                   bool readProperties);

// The audio length as the header tells it, quickly: for the time left, not for a verdict.
std::optional<double> seconds(const QByteArray &path, const QString &type);
// The length and the number of channels (0 where not told), from one read of the header.
struct Properties {
    std::optional<double> seconds;
    int channels = 0;
};
Properties properties(const QByteArray &path, const QString &type);

// The first value of each property named (TagLib's names, "TITLE"); empty where there is none.
QStringList values(const QByteArray &path, const QString &type, const QStringList &keys);

// The channels its header states, for the types only the decoder reads; 0 where it cannot tell.
int channels(const QByteArray &path, const QString &type);

// Its sample rate and its length in samples of each channel, for the types only the decoder
// reads: exact where the header counts samples (APE, WavPack, TTA), else from its length in
// milliseconds. Nothing where it cannot tell.
struct Samples {
    int rate = 0;
    qint64 frames = 0;
};
std::optional<Samples> samples(const QByteArray &path, const QString &type);

// Bits per sample of a losslessly stored input, where its header tells (ALAC, APE, TTA, WMA).
std::optional<int> bitsPerSample(const QByteArray &path, const QString &type);

} // namespace TagFile
