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
// Whether an input goes through the decoder: by its extension (letter case aside), unless the
// person told sox the input's type.
bool needsDecoder(const QString &inputPath, const QString &toldInputType);

// sox's options for the side that is a pipe: "-t wav" in place of the type, and nothing that
// describes raw data or belongs to the encoder (the encoder's quality is its own).
QStringList pipedInputOptions(const QStringList &inputOptions);
QStringList pipedOutputOptions(const QStringList &outputOptions);
// The -C word of the output options, or empty.
QString qualityWord(const QStringList &outputOptions);

// The decoder's arguments: the first audio stream of input, as WAV of bits per sample (16, 24
// or 32), on its standard output. Input is a path ffmpeg takes as a file, whatever its name.
QList<QByteArray> decoderArguments(const QByteArray &input, int bits);
// The decoder's arguments to decode a whole file and drop the audio: it prints only errors.
QList<QByteArray> verifyArguments(const QByteArray &path);
// The encoder's arguments: WAV from its standard input to output, at the quality word (a bit
// rate in kbit/s; empty for the default).
QList<QByteArray> encoderArguments(Encoder encoder, const QString &quality,
                                   const QByteArray &output);

// The bit rates offered, and the one used without a choice.
const QList<int> &bitRates(Encoder encoder);
int defaultBitRate(Encoder encoder);

} // namespace Pipeline
