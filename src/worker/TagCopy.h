// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Carries an input's tags and embedded pictures over to its converted output, which sox writes
// with only some of them (and some garbled). TagLib does the reading and writing, in the form
// each container expects: ID3v2.4 in UTF-8 for MP3 and AIFF, Vorbis comments and picture blocks
// for FLAC and Ogg, RIFF INFO and an ID3 chunk for WAV, APE for WavPack, MP4 items for M4A
// (TagRules: a track's total beside its number).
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
// forDevices: as portable players and car stereos read tags (ID3v2.3 for MP3, covers of at
// most 600 px in JPEG, one value per text field). replaced: properties (TagLib's names) the
// output gets in place of the input's, as a CUE track's title; an empty value drops one.
Copied copy(const QByteArray &input, const QString &inputType, const QByteArray &output,
            const QString &outputType, bool forDevices = false,
            const QList<std::pair<QString, QString>> &replaced = {});

} // namespace TagCopy
