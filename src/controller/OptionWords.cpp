#include "OptionWords.h"

namespace OptionWords
{

namespace
{

QString wordAt(const QStringList &table, int index)
{
    return index > 0 && index < table.size() ? table.at(index) : noOption;
}

void appendUnlessMarker(QStringList &words, const QString &flag, const QString &word,
                        const QString &marker)
{
    if (word != marker)
        words << flag << word;
}

} // namespace

QString encodingWord(int index)
{
    static const QStringList table{noOption,
                                   QStringLiteral("signed-integer"),
                                   QStringLiteral("unsigned-integer"),
                                   QStringLiteral("u-law"),
                                   QStringLiteral("a-law"),
                                   QStringLiteral("ms-adpcm"),
                                   QStringLiteral("ima-adpcm"),
                                   QStringLiteral("gsm-full-rate"),
                                   QStringLiteral("floating-point")};
    return wordAt(table, index);
}

QString sizeWord(int index)
{
    static const QStringList table{noOption, QStringLiteral("8"), QStringLiteral("16"),
                                   QStringLiteral("32"), QStringLiteral("64")};
    return wordAt(table, index);
}

QString channelWord(int index)
{
    static const QStringList table{noOption, QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("4")};
    return wordAt(table, index);
}

QStringList inputOptions(const InputChoices &choices)
{
    QStringList words;
    appendUnlessMarker(words, QStringLiteral("-t"), choices.type, noInputType);
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    if (!choices.volume.isEmpty())
        words << QStringLiteral("-v") << choices.volume;
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    return words;
}

QStringList outputOptions(const OutputChoices &choices)
{
    QStringList words{QStringLiteral("-t"), choices.type};
    appendUnlessMarker(words, QStringLiteral("-e"), choices.encoding, noOption);
    appendUnlessMarker(words, QStringLiteral("-b"), choices.size, noOption);
    if (choices.rateEnabled)
        words << QStringLiteral("-r") << choices.rate;
    appendUnlessMarker(words, QStringLiteral("-c"), choices.channels, noOption);
    return words;
}

} // namespace OptionWords
