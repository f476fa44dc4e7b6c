// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The sox option words behind the format controls. A pop-up's first item means "no option" and
// maps to a marker word that the option lists never contain.
namespace OptionWords
{

inline const QString noOption = QStringLiteral("NONE");
inline const QString noInputType = QStringLiteral("none");

// One pop-up item: its English label (translated where it is shown, in the context
// "OptionWords") and the word it stands for. The pop-ups are built from these tables, so that an
// item and its word can never part.
struct Choice {
    const char *label;
    QString word;
};
const QList<Choice> &encodingChoices();
const QList<Choice> &sizeChoices();
const QList<Choice> &channelChoices();

// Where outputs go, and what happens when an output's name is taken; their words are those of
// OutputNaming's choices ("output-folder", "keep-structure", "beside-input", "named-from-tags";
// "rename", "skip", "replace", and "sync": the output folder kept as a copy of the inputs).
const QList<Choice> &placementChoices();
const QList<Choice> &whenTakenChoices();
// The quality items of an output type title (".mp3"): "Default" (the marker) first, then what
// sox's -C takes for that type; "Default" alone for a type without one.
QList<Choice> qualityChoices(const QString &typeTitle);

// One output type: its title, "." and the type word ("-t .wav" is how sox gets it, and the
// outputs' extension), the name it is offered by, whether it stores plain samples, whose
// encoding can be chosen (compressed types choose their own), and the sample sizes it takes
// (words of sizeChoices()).
struct OutputType {
    QString title;
    QString name;
    bool samples = false;
    QStringList sizes;
};
// The output types offered, the most used first.
const QList<OutputType> &outputTypes();
// The size items a type offers: "Default" first, then those it takes.
QList<Choice> sizeChoicesFor(const OutputType &type);
// What an output type title offers, as both faces offer it: the encodings of a type that stores
// plain samples, the sizes it takes; "Default" alone where the type (or its encoder) chooses.
QList<Choice> outputEncodingChoices(const QString &title);
QList<Choice> outputSizeChoices(const QString &title);
// The type of a title; nullptr for one not offered.
const OutputType *outputType(const QString &title);
// What a new user starts with.
inline const QString defaultOutputType = QStringLiteral(".wav");
// The titles of outputTypes(), in the same order.
const QStringList &outputTypeTitles();
// Those (".mp3" where installed() finds lame), then the other types an encoder makes (".opus",
// ".aac", ".alac") whose program installed() finds.
QStringList offeredOutputTypeTitles(const std::function<bool(const QString &)> &installed);
// The name a type is offered by ("MP3 (.mp3)", "Opus (.opus)"), translated where it has words
// to translate; the title itself for a type of neither table.
QString outputTypeName(const QString &title);

// The highest sample rate taken, in Hz: the fastest audio interfaces run at 768 kHz.
constexpr double maxSampleRate = 768000;

// As sox reads them: a sample rate is a positive number up to maxSampleRate, optionally followed
// by "k"; a volume is a finite number.
bool isSampleRate(const QString &text);
bool isVolume(const QString &text);

// The word of the item at index, or the marker where there is none.
QString encodingWord(int index);
QString sizeWord(int index);
QString channelWord(int index);

struct InputChoices {
    QString type; // noInputType, or a type word for -t
    QString encoding;
    QString size;
    QString volume;
    bool rateEnabled = false;
    QString rate;
};

struct OutputChoices {
    QString type;
    QString encoding;
    QString size;
    bool rateEnabled = false;
    QString rate;
    QString channels;
    QString quality; // noOption, or the word for -C
};

QStringList inputOptions(const InputChoices &choices);
QStringList outputOptions(const OutputChoices &choices);

} // namespace OptionWords
