/*
 * Turns the positions and words chosen in the format controls into sox arguments. Each table pairs
 * a label with a word, its first row holding the marker for no option; the word functions look an
 * index up there, and the two option builders leave out a flag whose value is its marker.
 */
#include "OptionWords.h"

#include <QtGlobal>

namespace OptionWords
{

namespace
{

QString wordAt(const QList<Choice> &table, int index)
{
    // Row 0, a negative index and one past the end all give the marker: sizeWord(2) is "16",
    // sizeWord(5) is "NONE".
    return index > 0 && index < table.size() ? table.at(index).word : noOption;
}

void appendUnlessMarker(QStringList &words, const QString &flag, const QString &word,
                        const QString &marker)
{
    if (word != marker)
        words << flag << word;
}

} // namespace

const QList<Choice> &encodingChoices()
{
    // The row order is the meaning of the index passed to encodingWord, so the marker row must
    // stay first. QT_TRANSLATE_NOOP marks the label for translation but leaves it untranslated
    // here.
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

const QList<Choice> &sizeChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Default"), noOption},
        {QT_TRANSLATE_NOOP("OptionWords", "8-bit"), QStringLiteral("8")},
        {QT_TRANSLATE_NOOP("OptionWords", "16-bit"), QStringLiteral("16")},
        {QT_TRANSLATE_NOOP("OptionWords", "32-bit"), QStringLiteral("32")},
        {QT_TRANSLATE_NOOP("OptionWords", "64-bit"), QStringLiteral("64")}};
    return table;
}

const QList<Choice> &channelChoices()
{
    static const QList<Choice> table{
        {QT_TRANSLATE_NOOP("OptionWords", "Unchanged"), noOption},
        {QT_TRANSLATE_NOOP("OptionWords", "Mono"), QStringLiteral("1")},
        {QT_TRANSLATE_NOOP("OptionWords", "Stereo"), QStringLiteral("2")},
        {QT_TRANSLATE_NOOP("OptionWords", "Four channels"), QStringLiteral("4")}};
    return table;
}

QString encodingWord(int index)
{
    return wordAt(encodingChoices(), index);
}

QString sizeWord(int index)
{
    return wordAt(sizeChoices(), index);
}

QString channelWord(int index)
{
    return wordAt(channelChoices(), index);
}

QStringList inputOptions(const InputChoices &choices)
{
    QStringList words;
    // The type has its own marker, "none" in lower case, which differs from the "NONE" of the
    // other choices.
    appendUnlessMarker(words, QStringLiteral("-t"), choices.type, noInputType);
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    // An empty volume means no -v; the rate depends on its flag alone, and its text is passed on
    // as it stands.
    if (!choices.volume.isEmpty())
        words << QStringLiteral("-v") << choices.volume;
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    return words;
}

QStringList outputOptions(const OutputChoices &choices)
{
    // The output type has no marker, so -t always comes first: type "wav", size "16" and two
    // channels, with the rest unset, give -t wav -b 16 -c 2.
    QStringList words{QStringLiteral("-t"), choices.type};
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    appendUnlessMarker(words, QStringLiteral("-c"), choices.channels, noOption);
    return words;
}

} // namespace OptionWords
