// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Pipeline.h"
#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <QString>
#include <optional>

// How long a file's audio is, read from its header through libsox, the library sox is built on
// (FLAC through libFLAC, which libsox reads it with), and whether the file holds what its header
// states. libsox keeps state of its own between
// calls: every use of it here holds one lock, so that the worker's two threads may both ask.
namespace AudioLength
{

struct Header {
    // Seconds, or nothing when the header does not tell (an unknown length, a headerless file,
    // an unreadable one). An MP3's is short of its last frame, which libsox does not decode.
    std::optional<double> seconds;
    // Why the file cannot hold what the header states (uncompressed data cut short); empty
    // when it can or it was not a question.
    QString damage;
    // Compressed: only decoding it tells whether its data is whole.
    bool compressed = false;
    // Bits per sample where every one is kept (PCM, floating point, FLAC, WavPack); 0 for the
    // encodings that drop some (MP3, A-law, ADPCM...).
    int losslessBits = 0;
    // As the header states them; 0 where it cannot be read.
    int channels = 0;
    double rate = 0;
    // Samples of each channel, where the length is known.
    qint64 frames = 0;
};

// type is a sox type word ("wav", ".flac"); the path may name no type itself (/proc/self/fd/N).
// fileSize is the file's size, for the check of uncompressed data. The first type that libsox
// holds in a module loads its modules, once per process.
Header read(const QByteArray &path, const QString &type, qint64 fileSize);

// An input as the sox program opens it: by the type it is told, else by its content where that
// tells the type, else by the extension's type.
struct Input {
    bool opened = false;
    // libsox's own words when it cannot open the file.
    QString refusal;
    // The type it was opened as, for a second look.
    QString type;
    Header header;
    // What its samples are, for the pipes of a chain.
    Pipeline::Samples samples;
    // The encoding as sox's -e names it, for the encodings a type may not hold ("gsm-full-rate");
    // empty for the others.
    QString encoding;
    // Of samples of a fixed size: the seconds the file's size holds after the header.
    std::optional<double> sizeSeconds;
    // The length as the header states it (an MP3's with its last frame); 0 for a header that
    // states none, where libsox then reads nothing.
    std::optional<double> statedSeconds;
    bool statesNothing = false;
};
Input open(const QByteArray &path, const QString &toldType, const QString &extensionType,
           qint64 fileSize);

// Decodes a whole input opened as type, whatever length its header states: its seconds, or
// nothing when it does not decode to its end within milliseconds.
std::optional<double> measure(const QByteArray &path, const QString &type, int milliseconds);

// Decodes the whole file: empty when it decodes without error to the length its header states,
// else what is wrong.
QString decodeProblem(const QByteArray &path, const QString &type,
                      std::optional<double> headerSeconds);

// The loudness of the whole file, decoded (see LoudnessMeter); measured is false, with the
// reason, where it could not be decoded to its end.
WorkerProtocol::LoudnessRecord loudness(const QByteArray &path, const QString &type, bool truePeak);

// The word without a leading ".", in lower case.
QString bareType(const QString &type);

// The type a file is read as: the one sox is told, else its name's extension.
QString typeOf(const QString &told, const QByteArray &path);

} // namespace AudioLength
