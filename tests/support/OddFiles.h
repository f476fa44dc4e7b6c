// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Small audio files of the kinds found in the wild that sox, or a header, gets wrong: made at
// test time from a sox tone, with the header's bytes changed where the fault is in the header.
namespace OddFiles
{

// A tone of seconds as path, by sox, with its format options.
bool tone(const QString &path, double seconds, const QStringList &formatOptions);

// A file of no audio as path, by sox, with its format options.
bool empty(const QString &path, const QStringList &formatOptions);

// An MP3 whose ID3 tag states a length (TLEN) of milliseconds, whatever it holds.
bool withStatedLength(const QString &mp3, int milliseconds);

// A WAV whose data chunk states size bytes, whatever it holds.
bool withDataSize(const QString &wav, quint32 size);

// A FLAC with a picture block that libFLAC rejects (too short for what it states) after its
// STREAMINFO.
bool withBrokenPicture(const QString &flac);

// A file of another type made from one sox reads, by ffmpeg with its codec and muxer options.
bool byFfmpeg(const QString &from, const QString &to, const QStringList &options);

// A stereo DSD tone (1 kHz) in a WavPack file: a DSF written here, packed by wavpack.
bool dsdWavPack(const QString &path, double seconds);

} // namespace OddFiles
