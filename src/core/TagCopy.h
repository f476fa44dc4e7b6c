#pragma once

#include <QString>

// Carries an input's tags and embedded pictures over to its converted output, which sox writes
// with only some of them (and some garbled). TagLib does the reading and writing, in the form
// each container expects: ID3v2.4 in UTF-8 for MP3 and AIFF, Vorbis comments and picture blocks
// for FLAC and Ogg, RIFF INFO and an ID3 chunk for WAV, APE for WavPack. Safe to call from a
// worker thread: it touches nothing but the two files.
namespace TagCopy
{

// Whether an output of this sox type word (".mp3", "flac") can hold tags at all.
bool holdsTags(const QString &outputType);

struct Copied {
    // Whether the output was opened for writing: untouched, it needs no second look.
    bool wrote = false;
    // Empty when done or when there was nothing to copy; otherwise why the tags were not copied.
    QString problem;
};

// Copies from input to output, written as outputType. The output's audio is never rewritten.
Copied copy(const QString &input, const QString &output, const QString &outputType);

} // namespace TagCopy
