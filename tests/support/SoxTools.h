// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Real sox and soxi, for making test audio and checking results.
namespace SoxTools
{

// sox -n <format options> path synth <seconds> sine 440; true on success.
bool makeTone(const QString &path, const QStringList &formatOptions = {}, double seconds = 0.2);
// soxi -<flag> path, trimmed; empty on failure.
QString soxi(const QString &path, char flag);

// Length in seconds as sox measures it by decoding the file (also for types whose header
// holds no length); negative on failure.
double decodedSeconds(const QString &path);

// ffprobe's value of one field of the first audio stream ("codec_name", "duration"); empty on
// failure. For the types sox cannot read.
QString probe(const QString &path, const QString &field);
// Samples per channel as ffmpeg decodes the file, at its own rate, honouring the encoder delay
// and padding a gapless file records; negative on failure.
qint64 decodedSamples(const QString &path);
// Makes a file of a type sox cannot write from one it can, with ffmpeg and the codec options
// given ("-c:a", "alac"); true on success.
bool transcode(const QString &from, const QString &to, const QStringList &codecOptions);

} // namespace SoxTools
