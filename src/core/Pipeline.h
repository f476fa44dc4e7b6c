// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// Where sox cannot read or write a type itself, a conversion is a pipeline: a decoder (ffmpeg)
// writes WAV to sox's standard input, or sox writes WAV to an encoder (opusenc, ffmpeg, lame)
// that makes the output. sox still does the conversion itself, except where it would only pass
// the input on: then the encoder reads the input. These are the rules of the chain, without
// running anything.
namespace Pipeline
{

// The outputs an encoder makes, by their type title. MP3 is sox's type, but only lame records
// the encoder's delay and padding that a gapless player needs.
enum class Encoder { None, Opus, Aac, Alac, Mp3 };
Encoder encoderFor(const QString &typeTitle);

// The output types an encoder makes, as their titles (".mp3", ".opus"), in the order they are
// offered; ".mp3" is also one of sox's types (OptionWords), where it is offered.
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
// The decoder's companion that describes a file's streams without decoding them.
QString probeProgram();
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

// Samples as a pipe of the chain carries them, or as an input holds them: bits of an integer
// (the precision, for A-law and the like) or of a floating-point number.
struct Samples {
    int bits = 16;
    bool floating = false;
    bool operator==(const Samples &) const = default;
};
// What the decoder writes for sox: the input's own depth, as 16, 24 or 32-bit integers or
// 32 or 64-bit floating point.
Samples decodedSamples(Samples input);
// What sox writes for the encoder, chosen from the input: Opus and AAC take 16 or 24-bit
// integers or floating point, MP3 (lame) 32-bit integers too, Apple Lossless integers of at most
// 24 bits.
Samples encodedSamples(Encoder encoder, Samples input);

// sox's options for the side that is a pipe: "-t wav" in place of the type, and nothing that
// describes raw data or belongs to the encoder (the encoder's quality is its own). The encoder's
// pipe carries the samples given unless the person chose an encoding or a size.
QStringList pipedInputOptions(const QStringList &inputOptions);
QStringList pipedOutputOptions(const QStringList &outputOptions, Samples samples);
// sox's options for an output it writes itself: sox keeps the input's encoding where the output
// type lists it, and fails where the type cannot hold it after all (GSM in W64); there it is
// told 16-bit integers, unless the person chose an encoding or a size.
QStringList soxOutputOptions(const QString &outputType, const QStringList &outputOptions,
                             const QString &inputEncoding);
// The -C word of the output options, or empty.
QString qualityWord(const QStringList &outputOptions);

// What ffmpeg and ffprobe are told of a file they open, ending in "-i" and the file: no protocol
// but file and pipe, and its container by its type (an extension or a sox type word, any letter
// case: "-f mov" for m4a, "-f aiff" for aifc), so that a file cannot make them read another (a
// playlist, a concat list, an HLS index) whatever it holds. A type of several containers
// (Musepack's two) or of none known may be read by the demuxers of single audio files only. The
// path is taken as a file, whatever its name.
QList<QByteArray> heldInput(const QString &type, const QByteArray &path);
// The decoder's arguments: the first audio stream of input, of the type, as WAV of the samples
// given, on its standard output. A part of it, where given: from sample start to the sample
// before end (-1: to its end).
QList<QByteArray> decoderArguments(const QByteArray &input, const QString &type, Samples samples,
                                   std::optional<std::pair<qint64, qint64>> part = {});
// The decoder's arguments to decode a whole file and drop the audio: it prints only errors.
// Both decode the audio alone: a damaged cover picture is none of their business.
QList<QByteArray> verifyArguments(const QByteArray &path, const QString &type);
// ffprobe's arguments to describe the first audio stream of a file and its container as JSON.
QList<QByteArray> probeArguments(const QByteArray &path, const QString &type);
// The encoder's arguments: input (its standard input, "-", where sox writes WAV to it) to
// output, at the quality word (a bit rate in kbit/s, or for MP3 sox's -C word: "-2.2" for LAME's
// V2; empty for the default). An input file's own tags and pictures are not copied: the tags are
// copied in one place, or not at all.
QList<QByteArray> encoderArguments(Encoder encoder, const QString &quality, const QByteArray &input,
                                   const QByteArray &output);

// The input types (lower-case extensions) the encoder reads itself, and whether a conversion may
// leave sox out: nothing in it asks sox for anything (no input option, no output option but the
// type and the quality, not sox's report). Whether the file itself is one the encoder reads is
// the worker's to look at.
const QStringList &directInputTypes(Encoder encoder);
bool mayLeaveSoxOut(Encoder encoder, const QStringList &inputOptions,
                    const QStringList &outputOptions, bool verbose);

// The most channels an output type holds (MP3: 2); 0 for no limit.
int channelLimit(const QString &typeTitle);
// The remix effect that down-mixes channels to stereo with the ITU-R BS.775 matrix (centre and
// surrounds at -3 dB, the LFE left out), scaled so that it cannot clip: sox's words, empty for a
// layout it does not know (above 8 channels). vorbisOrder: the channels are in Vorbis's order
// (L, C, R, ...), not WAV's (L, R, C, LFE, ...).
QStringList downMixEffect(int channels, bool vorbisOrder);
// The output options beside that effect: a mono output is still made from its stereo, any other
// channel count asked for gives way to it.
QStringList downMixOptions(const QStringList &outputOptions);

// The bit rates offered, and the one used without a choice.
const QList<int> &bitRates(Encoder encoder);
int defaultBitRate(Encoder encoder);

} // namespace Pipeline
