// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionWords.h"

#include "Pipeline.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>
#include <cmath>

namespace OptionWords
{

namespace
{

// Gives the word at index, or noOption for any index without one: a negative index, one past the
// end, and also 0, whose word is never read from the table. So in sizeChoices(), which has six
// items, 2 gives "16", while 0, -1 and 6 give the marker. It therefore suits only tables that open
// with the marker.
QString wordAt(const QList<Choice> &table, int index)
{
    return index > 0 && index < table.size() ? table.at(index).word : noOption;
}

// Adds flag and word as two separate list items, or neither. The marker is a parameter because
// "NONE" and "none" are different words to this case-sensitive comparison. An empty word is not a
// marker and would be added after its flag.
void appendUnlessMarker(QStringList &words, const QString &flag, const QString &word,
                        const QString &marker)
{
    if (word != marker)
        words << flag << word;
}

} // namespace

// Built on the first call and shared from then on, so the reference stays valid. encodingWord()
// looks words up by position here, and outputEncodingChoices() takes the first item as "Default":
// the marker must stay first.
const QList<Choice> &encodingChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Default"), noOption},
        {QT_TRANSLATE_NOOP("OptionWords", "Signed integer"), QStringLiteral("signed-integer")},
        {QT_TRANSLATE_NOOP("OptionWords", "Unsigned integer"), QStringLiteral("unsigned-integer")},
        {QT_TRANSLATE_NOOP("OptionWords", "µ-law"), QStringLiteral("u-law")},
        {QT_TRANSLATE_NOOP("OptionWords", "A-law"), QStringLiteral("a-law")},
        {QT_TRANSLATE_NOOP("OptionWords", "MS ADPCM"), QStringLiteral("ms-adpcm")},
        {QT_TRANSLATE_NOOP("OptionWords", "IMA ADPCM"), QStringLiteral("ima-adpcm")},
        {QT_TRANSLATE_NOOP("OptionWords", "GSM full rate"), QStringLiteral("gsm-full-rate")},
        {QT_TRANSLATE_NOOP("OptionWords", "Floating point"), QStringLiteral("floating-point")}};
    return table;
}

// The words must match the size lists in outputTypes() letter for letter, since sizeChoicesFor()
// compares them as text; a size missing here is never offered, even where a type lists it.
const QList<Choice> &sizeChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Default"), noOption},
        {QT_TRANSLATE_NOOP("OptionWords", "8-bit"), QStringLiteral("8")},
        {QT_TRANSLATE_NOOP("OptionWords", "16-bit"), QStringLiteral("16")},
        {QT_TRANSLATE_NOOP("OptionWords", "24-bit"), QStringLiteral("24")},
        {QT_TRANSLATE_NOOP("OptionWords", "32-bit"), QStringLiteral("32")},
        {QT_TRANSLATE_NOOP("OptionWords", "64-bit"), QStringLiteral("64")}};
    return table;
}

// A position is not a channel count: item 3 stands for "4".
const QList<Choice> &channelChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Unchanged"), noOption},
        {QT_TRANSLATE_NOOP("OptionWords", "Mono"), QStringLiteral("1")},
        {QT_TRANSLATE_NOOP("OptionWords", "Stereo"), QStringLiteral("2")},
        {QT_TRANSLATE_NOOP("OptionWords", "Four channels"), QStringLiteral("4")}};
    return table;
}

// This table has no marker: its first item is a real choice. An index into it must not go through
// wordAt(), which would answer "NONE" for item 0 instead of "output-folder".
const QList<Choice> &placementChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "In the output folder"), QStringLiteral("output-folder")},
        {QT_TRANSLATE_NOOP("OptionWords", "In the output folder, keeping the folder structure"),
         QStringLiteral("keep-structure")},
        {QT_TRANSLATE_NOOP("OptionWords", "Next to each input file"),
         QStringLiteral("beside-input")},
        {QT_TRANSLATE_NOOP("OptionWords", "In the output folder, named from tags"),
         QStringLiteral("named-from-tags")}};
    return table;
}

// Like placementChoices(), it opens with a real choice, "rename", and not with the marker.
const QList<Choice> &whenTakenChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Rename the new file"), QStringLiteral("rename")},
        {QT_TRANSLATE_NOOP("OptionWords", "Skip the file"), QStringLiteral("skip")},
        {QT_TRANSLATE_NOOP("OptionWords", "Replace the existing file"), QStringLiteral("replace")},
        // Not a policy for one name but a way of keeping the whole folder: a sync.
        {QT_TRANSLATE_NOOP("OptionWords", "Keep the folder in sync"), QStringLiteral("sync")}};
    return table;
}

// Starts a new list with "Default" and appends the items of the type, so ".mp3" gives 13 items and
// a type without qualities just one. The list is the caller's own copy, but its labels point to
// string literals, which outlive it.
QList<Choice> qualityChoices(const QString &typeTitle)
{
    QList<Choice> choices{{QT_TRANSLATE_NOOP("OptionWords", "Default"), noOption}};
    // One leading dot is dropped, so that "mp3" and ".mp3" find the same branch. The encoder
    // lookup in the last branch still gets the title as it was passed.
    const QString type = typeTitle.startsWith(QLatin1Char('.')) ? typeTitle.mid(1) : typeTitle;
    if (type == QLatin1String("mp3")) {
        // Constant bit rates in kbit/s, then LAME's variable-bit-rate levels, given to sox as
        // negative numbers (the fraction is the encoder's speed; 2 is its recommended one).
        static const QList<Choice> mp3{
            {QT_TRANSLATE_NOOP("OptionWords", "64 kbit/s"), QStringLiteral("64")},
            {QT_TRANSLATE_NOOP("OptionWords", "96 kbit/s"), QStringLiteral("96")},
            {QT_TRANSLATE_NOOP("OptionWords", "128 kbit/s"), QStringLiteral("128")},
            {QT_TRANSLATE_NOOP("OptionWords", "160 kbit/s"), QStringLiteral("160")},
            {QT_TRANSLATE_NOOP("OptionWords", "192 kbit/s"), QStringLiteral("192")},
            {QT_TRANSLATE_NOOP("OptionWords", "256 kbit/s"), QStringLiteral("256")},
            {QT_TRANSLATE_NOOP("OptionWords", "320 kbit/s"), QStringLiteral("320")},
            {QT_TRANSLATE_NOOP("OptionWords", "Variable, best (V0)"), QStringLiteral("-0.2")},
            {QT_TRANSLATE_NOOP("OptionWords", "Variable, high (V2)"), QStringLiteral("-2.2")},
            {QT_TRANSLATE_NOOP("OptionWords", "Variable, medium (V4)"), QStringLiteral("-4.2")},
            {QT_TRANSLATE_NOOP("OptionWords", "Variable, small (V6)"), QStringLiteral("-6.2")},
            {QT_TRANSLATE_NOOP("OptionWords", "Variable, smallest (V9)"), QStringLiteral("-9.2")}};
        choices << mp3;
    } else if (type == QLatin1String("ogg")) {
        static const QList<Choice> vorbis = [] {
            QList<Choice> levels;
            // Each label is written out in full, not put together from a number, because the
            // translation tools collect only literals.
            static const char *const labels[] = {
                QT_TRANSLATE_NOOP("OptionWords", "Quality -1 (smallest)"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 0"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 1"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 2"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 3"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 4"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 5"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 6"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 7"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 8"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 9"),
                QT_TRANSLATE_NOOP("OptionWords", "Quality 10 (best)")};
            // The levels start at -1, so each label sits one place above its level: -1 takes
            // labels[0] and 10 takes labels[11], the last of the twelve. Changing the range means
            // changing the labels with it.
            for (int level = -1; level <= 10; ++level)
                levels.append({labels[level + 1], QString::number(level)});
            return levels;
        }();
        choices << vorbis;
    } else if (type == QLatin1String("flac")) {
        static const QList<Choice> flac = [] {
            QList<Choice> levels;
            static const char *const labels[] = {
                QT_TRANSLATE_NOOP("OptionWords", "Compression 0 (fastest)"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 1"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 2"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 3"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 4"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 5"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 6"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 7"),
                QT_TRANSLATE_NOOP("OptionWords", "Compression 8 (smallest)")};
            // Here the level is itself the label's position, 0 to 8 for nine labels.
            for (int level = 0; level <= 8; ++level)
                levels.append({labels[level], QString::number(level)});
            return levels;
        }();
        choices << flac;
    } else if (const Pipeline::Encoder encoder = Pipeline::encoderFor(typeTitle);
               !Pipeline::bitRates(encoder).isEmpty()) {
        // Bit rates in kbit/s ("Default" is the encoder's usual one: Opus 128, AAC 256).
        static const QHash<int, const char *> labels{
            {64, QT_TRANSLATE_NOOP("OptionWords", "64 kbit/s")},
            {96, QT_TRANSLATE_NOOP("OptionWords", "96 kbit/s")},
            {128, QT_TRANSLATE_NOOP("OptionWords", "128 kbit/s")},
            {160, QT_TRANSLATE_NOOP("OptionWords", "160 kbit/s")},
            {192, QT_TRANSLATE_NOOP("OptionWords", "192 kbit/s")},
            {256, QT_TRANSLATE_NOOP("OptionWords", "256 kbit/s")},
            {320, QT_TRANSLATE_NOOP("OptionWords", "320 kbit/s")}};
        // Pipeline decides which rates are offered and in what order; the hash only supplies their
        // labels. A rate added there needs an entry here too, as value() gives a null pointer for
        // a key it does not hold.
        for (const int rate : Pipeline::bitRates(encoder))
            choices.append({labels.value(rate), QString::number(rate)});
    }
    return choices;
}

// The title is the key that outputType() searches for, so it must be unique. The order here is
// also that of outputTypeTitles() and of the first part of offeredOutputTypeTitles().
const QList<OutputType> &outputTypes()
{
    const QStringList all{QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24"),
                          QStringLiteral("32"), QStringLiteral("64")};
    // FLAC has sizes although it does not store plain samples, so it offers a choice of size but
    // only "Default" as its encoding. An empty size list, as for MP3, leaves "Default" alone in
    // both.
    const QStringList flac{QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("24")};
    static const QList<OutputType> types{
        {QStringLiteral(".mp3"), QStringLiteral("MP3 (.mp3)"), false, {}},
        {QStringLiteral(".flac"), QStringLiteral("FLAC (.flac)"), false, flac},
        {QStringLiteral(".ogg"), QStringLiteral("Ogg Vorbis (.ogg)"), false, {}},
        {QStringLiteral(".wav"), QStringLiteral("WAV (.wav)"), true, all},
        {QStringLiteral(".aiff"), QStringLiteral("AIFF (.aiff)"), true, all},
        {QStringLiteral(".aifc"), QStringLiteral("AIFF-C (.aifc)"), true, all},
        {QStringLiteral(".wv"), QStringLiteral("WavPack (.wv)"), false, {}},
        {QStringLiteral(".caf"), QStringLiteral("Core Audio (.caf)"), true, all},
        {QStringLiteral(".au"), QStringLiteral("Sun/NeXT audio (.au)"), true, all},
        {QStringLiteral(".w64"), QStringLiteral("Sony Wave64 (.w64)"), true, all},
        {QStringLiteral(".voc"), QStringLiteral("Creative Voice (.voc)"), true, all},
        {QStringLiteral(".8svx"), QStringLiteral("Amiga 8SVX (.8svx)"), true, all},
        {QStringLiteral(".sph"), QStringLiteral("NIST SPHERE (.sph)"), true, all}};
    return types;
}

// Filters sizeChoices(), so the result keeps that table's order whatever the order in type.sizes.
// FLAC gets "Default", 8, 16 and 24 bits. The marker needs its own test because no type lists it
// among its sizes.
QList<Choice> sizeChoicesFor(const OutputType &type)
{
    QList<Choice> offered;
    for (const Choice &choice : sizeChoices())
        if (choice.word == noOption || type.sizes.contains(choice.word))
            offered << choice;
    return offered;
}

// An unknown title and a type that does not store plain samples end the same way, with only the
// first item of the table.
QList<Choice> outputEncodingChoices(const QString &title)
{
    const OutputType *type = outputType(title);
    return type && type->samples ? encodingChoices()
                                 : QList<Choice>{encodingChoices().constFirst()};
}

// Unlike the encodings, the sizes do not depend on the samples flag, only on the type's own list.
QList<Choice> outputSizeChoices(const QString &title)
{
    const OutputType *type = outputType(title);
    return type ? sizeChoicesFor(*type) : QList<Choice>{sizeChoices().constFirst()};
}

// The match is exact, dot and letter case included: "wav" and ".WAV" both give nullptr. The
// pointer leads into the static table, so it stays valid and the caller must not delete it.
const OutputType *outputType(const QString &title)
{
    for (const OutputType &type : outputTypes())
        if (type.title == title)
            return &type;
    return nullptr;
}

const QStringList &outputTypeTitles()
{
    static const QStringList titles = [] {
        QStringList all;
        for (const OutputType &type : outputTypes())
            all << type.title;
        return all;
    }();
    return titles;
}

// The caller decides through installed() what counts as present; nothing is remembered between
// calls, so a program installed meanwhile shows up in the next one.
QStringList offeredOutputTypeTitles(const std::function<bool(const QString &)> &installed)
{
    // sox's own types (MP3 only where lame makes it), then the others an encoder makes.
    QStringList titles;
    // An empty program name means that the type needs no separate encoder, so it is offered
    // without asking installed().
    for (const QString &title : outputTypeTitles())
        if (const QString program = Pipeline::encoderProgram(title);
            program.isEmpty() || installed(program))
            titles << title;
    // Titles that outputTypes() holds were settled by the first loop; without the outputType()
    // test, one found in both tables could be listed twice.
    for (const QString &title : Pipeline::encodedTypeTitles())
        if (!outputType(title) && installed(Pipeline::encoderProgram(title)))
            titles << title;
    return titles;
}

// Looks in outputTypes() first, whose names are returned untranslated, then in Pipeline's labels.
QString outputTypeName(const QString &title)
{
    if (const OutputType *type = outputType(title))
        return type->name;
    const char *label = Pipeline::typeLabel(title);
    // An empty label stands for an unknown type. The label is read without a null check, so
    // typeLabel() has to return a string in every case.
    return *label ? QCoreApplication::translate("Pipeline", label) : title;
}

// Checks the form first and the value second: "44.1k" becomes 44100 and passes, "768k" lies
// exactly on the limit and passes, "800k" is too high, and "0" has the right form but is not
// positive. Spaces around the text are ignored, those within it are not.
bool isSampleRate(const QString &text)
{
    static const QRegularExpression rate(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)k?$"));
    const QString trimmed = text.trimmed();
    if (!rate.match(trimmed).hasMatch())
        return false;
    const bool kilo = trimmed.endsWith(QLatin1Char('k'));
    const double hertz = QString(trimmed).remove(QLatin1Char('k')).toDouble() * (kilo ? 1000 : 1);
    // Above what any audio device runs at, sox's buffers grow until the system ends it.
    return hertz > 0 && hertz <= maxSampleRate;
}

bool isVolume(const QString &text)
{
    // "nan" and "inf" read as numbers, and sox takes them: a full-scale or silent output.
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    return number && std::isfinite(value);
}

// Index 3 gives "u-law"; "Default" and an index outside the table give noOption.
QString encodingWord(int index)
{
    return wordAt(encodingChoices(), index);
}

// The index counts in the full sizeChoices(). An index into a shorter list from sizeChoicesFor()
// fits only while that list is an unbroken start of the full one, as FLAC's four items are.
QString sizeWord(int index)
{
    return wordAt(sizeChoices(), index);
}

QString channelWord(int index)
{
    return wordAt(channelChoices(), index);
}

// Each field has its own way of saying "no option": the marker for type, encoding and size, empty
// text for the volume, and the flag for the rate. With size "16", volume "0.5" and the rest unset,
// the result is -b 16 -v 0.5. Volume and rate are passed on unchecked; isVolume() and
// isSampleRate() are the tests for them.
QStringList inputOptions(const InputChoices &choices)
{
    QStringList words;
    // The type has its own marker, noInputType; compared with noOption instead, an unset type
    // would come out as "-t none".
    appendUnlessMarker(words, QStringLiteral("-t"), choices.type, noInputType);
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    if (!choices.volume.isEmpty())
        words << QStringLiteral("-v") << choices.volume;
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    return words;
}

// The type is always written, so it must be a real title. For ".mp3" with rate "44100", two
// channels and quality "-2.2" the result is -t .mp3 -r 44100 -c 2 -C -2.2. Encoding, size and
// channels have to be set to noOption to be left out: their initial empty text would be added as a
// word.
QStringList outputOptions(const OutputChoices &choices)
{
    QStringList words{QStringLiteral("-t"), choices.type};
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    appendUnlessMarker(words, QStringLiteral("-c"), choices.channels, noOption);
    // The quality may be left empty as well as set to the marker; both leave out -C.
    if (!choices.quality.isEmpty())
        appendUnlessMarker(words, QStringLiteral("-C"), choices.quality, noOption);
    return words;
}

} // namespace OptionWords
