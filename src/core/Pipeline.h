// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Where sox cannot read or write a type itself, a conversion is a pipeline: a decoder (ffmpeg)
// writes WAV to sox's standard input, or sox writes WAV to an encoder (opusenc, ffmpeg) that
// makes the output. sox still does the conversion itself; these are the rules of the chain,
// without running anything.
namespace Pipeline
{

// The outputs an encoder makes, by their type title.
enum class Encoder { None, Opus, Aac, Alac };
Encoder encoderFor(const QString &typeTitle);

// The output types an encoder makes, as their titles (".opus"), in the order they are offered.
const QStringList &encodedTypeTitles();
// What the window shows for a type ("Opus (.opus)"), untranslated (context "Pipeline"); empty
// for sox's own types.
const char *typeLabel(const QString &typeTitle);
// The extension an output of the type gets, without its dot: "m4a" for AAC, the title's word
// otherwise.
QString extensionFor(const QString &typeTitle);

// The program that makes the type, or that decodes an input: its name as found on PATH.
QString encoderProgram(const QString &typeTitle);
QString decoderProgram();
// The Debian package that brings a program.
QString packageOf(const QString &program);

// What the programs that installed() does not find would add, one sentence each ("Opus (.opus)
// needs opusenc (package opus-tools), which is not installed."); empty when all are there.
QStringList missingPrograms(const std::function<bool(const QString &)> &installed);

// Extensions (lower case, no dot) whose files sox cannot read and a decoder reads for it.
const QStringList &decodedExtensions();
// Whether an input goes through the decoder: by its extension, unless the person told sox the
// input's type.
bool needsDecoder(const QString &inputPath, const QString &toldInputType);

// sox's options for the side that is a pipe: "-t wav" in place of the type, and nothing that
// describes raw data or belongs to the encoder (the encoder's quality is its own).
QStringList pipedInputOptions(const QStringList &inputOptions);
QStringList pipedOutputOptions(const QStringList &outputOptions);
// The -C word of the output options, or empty.
QString qualityWord(const QStringList &outputOptions);

// What ffmpeg and ffprobe are told of a file they open, ending in "-i" and the file: its
// container, by its type (an extension or a sox type word: "-f mov" for m4a, "-f matroska" for
// webm), and no protocol but file and pipe, so that a file cannot make them read another (a
// playlist, a concat list, an HLS index) whatever it holds. A type of no known container may be
// read by the demuxers of single audio files only. The path is taken as a file, whatever its
// name. Every run of the decoder on a file goes through this.
QList<QByteArray> heldInput(const QString &type, const QByteArray &path);

// The decoder's arguments: the first audio stream of input, of the type, as WAV of bits per
// sample (16, 24 or 32), on its standard output.
QList<QByteArray> decoderArguments(const QByteArray &input, const QString &type, int bits);
// The decoder's arguments to decode the audio of a whole file and drop it: it prints only
// errors. Nothing but the audio is looked at (a damaged cover picture is not its concern).
QList<QByteArray> verifyArguments(const QByteArray &path, const QString &type);
// ffprobe's arguments to print the duration a file's container states, in seconds, and nothing
// else.
QList<QByteArray> durationArguments(const QByteArray &path, const QString &type);
// The program that reads a container's duration, where TagLib cannot (Matroska, WebM).
QString probeProgram();
// Whether the length of an input of the type is read by the probe program rather than TagLib.
bool lengthNeedsProbe(const QString &type);
// The encoder's arguments: WAV from its standard input to output, at the quality word (a bit
// rate in kbit/s; empty for the default).
QList<QByteArray> encoderArguments(Encoder encoder, const QString &quality,
                                   const QByteArray &output);

// The bit rates offered, and the one used without a choice.
const QList<int> &bitRates(Encoder encoder);
int defaultBitRate(Encoder encoder);

} // namespace Pipeline
