// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Carries an input's tags and embedded pictures over to its converted output, which sox writes
// with only some of them (and some garbled). TagLib does the reading and writing, in the form
// each container expects: ID3v2.4 in UTF-8 for MP3 and AIFF, Vorbis comments and picture blocks
// for FLAC and Ogg, RIFF INFO and an ID3 chunk for WAV, APE for WavPack.
namespace TagCopy
{

// Whether an output of this sox type word (".mp3", "flac") can hold tags at all.
bool holdsTags(const QString &outputType);

struct Copied {
    // Whether the output was opened for writing: untouched, it needs no second look.
    bool wrote = false;
    // Empty when done or when there was nothing to copy; otherwise why the tags were not copied.
    QString problem;
    // A write to the output failed part-way (a full disk): the output is broken.
    QString writeError;
    // What was left out (a picture too big for the container).
    QStringList warnings;
    // The input's tags held gains (ReplayGain's or Opus's), copied as they were.
    bool carriedGains = false;
};

// Copies from input, read as inputType, to output, written as outputType; each file is opened
// by its type, never by what its content looks like. The output's audio is never rewritten.
Copied copy(const QByteArray &input, const QString &inputType, const QByteArray &output,
            const QString &outputType);

} // namespace TagCopy
