// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagNaming.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace TagNaming
{

namespace
{

constexpr qsizetype longestPart = 255;
// Room kept in the last part for the "1", "2", … of a name taken.
constexpr qsizetype counterRoom = 4;

// The translation goes into the path without passing through safeValue(), so it must hold no "/".
QString unknown(const char *text)
{
    return QCoreApplication::translate("TagNaming", text);
}

// A value as it may stand in a file name.
QString safeValue(QString value)
{
    // Trimmed before the other steps, so that a value of nothing but spaces ends up empty and gets
    // its fallback in valueOf(), and a dot behind leading spaces is still caught: "  .live"
    // becomes "_live".
    value = value.trimmed();
    for (QChar &character : value)
        if (character == QLatin1Char('/') || character.unicode() < 0x20 ||
            character.unicode() == 0x7f)
            character = QLatin1Char('_');
    if (value.startsWith(QLatin1Char('.')))
        value[0] = QLatin1Char('_');
    return value;
}

// The number before any "/N", as digits only.
QString number(const QString &value)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch match = digits.match(value);
    // Going through a number drops leading zeros: "03/12" gives "3". A value that does not begin
    // with digits, such as "A1", gives an empty string, and one too large for the type gives "0".
    return match.hasMatch() ? QString::number(match.captured(1).toLongLong()) : QString();
}

QString valueOf(const QString &field, const Fields &fields, const QString &inputName)
{
    // The value is made safe before it is tested, so the fallback also replaces a tag that only
    // looks filled.
    const auto orElse = [](const QString &value, const QString &otherwise) {
        const QString safe = safeValue(value);
        return safe.isEmpty() ? otherwise : safe;
    };
    if (field == QLatin1String("artist"))
        return orElse(fields.artist, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Artist")));
    if (field == QLatin1String("albumartist"))
        return orElse(
            fields.albumArtist,
            orElse(fields.artist, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Artist"))));
    if (field == QLatin1String("album"))
        return orElse(fields.album, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Album")));
    if (field == QLatin1String("title"))
        return orElse(fields.title,
                      orElse(inputName, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Title"))));
    if (field == QLatin1String("track")) {
        const QString track = number(fields.track);
        // Padded so that names sort in track order: "7" becomes "07", while "123" keeps its three
        // digits.
        return track.isEmpty() ? QStringLiteral("00") : track.rightJustified(2, QLatin1Char('0'));
    }
    if (field == QLatin1String("disc")) {
        const QString disc = number(fields.disc);
        return disc.isEmpty() ? QStringLiteral("1") : disc;
    }
    if (field == QLatin1String("year")) {
        // Takes the first four digits in a row wherever they stand, so a full date such as
        // "2004-05-01" gives "2004".
        static const QRegularExpression year(QStringLiteral("\\d{4}"));
        const QRegularExpressionMatch match = year.match(fields.year);
        return match.hasMatch() ? match.captured()
                                : unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Year"));
    }
    if (field == QLatin1String("genre"))
        return orElse(fields.genre, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Genre")));
    // Reached for {name}, and for a field without a branch above.
    return orElse(inputName, unknown(QT_TRANSLATE_NOOP("TagNaming", "Unknown Title")));
}

// Cut to bytes of UTF-8, never inside a character.
QString cut(const QString &part, qsizetype bytes)
{
    QString kept;
    qsizetype used = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        // A character outside the basic plane takes two QChars. Both are measured and kept
        // together, since half a pair is not valid text: with 3 bytes left, a 4-byte emoji is
        // dropped whole.
        const bool pair = part.at(i).isHighSurrogate() && i + 1 < part.size();
        const QString character = part.mid(i, pair ? 2 : 1);
        const qsizetype size = character.toUtf8().size();
        if (used + size > bytes)
            break;
        kept += character;
        used += size;
        i += pair ? 1 : 0;
    }
    return kept;
}

const QRegularExpression &fieldPattern()
{
    // Lower-case letters only: "{Artist}" is no field here and stays in the name as typed.
    static const QRegularExpression field(QStringLiteral("\\{([a-z]+)\\}"));
    return field;
}

} // namespace

const QStringList &fieldNames()
{
    // Each name needs its branch in valueOf(), or it is filled with the input's name.
    static const QStringList names{
        QStringLiteral("{artist}"), QStringLiteral("{albumartist}"), QStringLiteral("{album}"),
        QStringLiteral("{title}"),  QStringLiteral("{track}"),       QStringLiteral("{disc}"),
        QStringLiteral("{year}"),   QStringLiteral("{genre}"),       QStringLiteral("{name}")};
    return names;
}

QString patternProblem(const QString &pattern)
{
    if (pattern.trimmed().isEmpty())
        return QCoreApplication::translate("TagNaming", "the name pattern is empty");
    for (auto match = fieldPattern().globalMatch(pattern); match.hasNext();) {
        // The whole match, braces included, as fieldNames() lists them.
        const QString field = match.next().captured();
        if (!fieldNames().contains(field))
            return QCoreApplication::translate("TagNaming",
                                               "the name pattern has an unknown field %1: use %2")
                .arg(field, fieldNames().join(QStringLiteral(" ")));
    }
    return {};
}

QString relativeName(const QString &pattern, const Fields &fields, const QString &inputName,
                     const QString &extension)
{
    QStringList parts;
    // Empty parts are dropped, so a pattern like "/{artist}//{title}" still gives a relative path
    // of two parts.
    const QStringList given = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < given.size(); ++i) {
        QString part;
        qsizetype at = 0;
        // Only the pattern is searched for fields, never the text put in, so a title that holds
        // "{album}" keeps it literally.
        for (auto match = fieldPattern().globalMatch(given.at(i)); match.hasNext();) {
            const QRegularExpressionMatch field = match.next();
            part += given.at(i).mid(at, field.capturedStart() - at);
            part += valueOf(field.captured(1), fields, inputName);
            at = field.capturedEnd();
        }
        part += given.at(i).mid(at);
        // A part that would name this folder or the one above stays a name.
        if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            part = QStringLiteral("_");
        const bool last = i + 1 == given.size();
        // Cut once the part is complete, so its end is what gets lost. With the extension "mp3"
        // the last part may take 255 - 1 - 3 - 4 = 247 bytes; folders get the full 255.
        parts << cut(part, last ? longestPart - 1 - extension.toUtf8().size() - counterRoom
                                : longestPart);
    }
    // A pattern of slashes alone passes patternProblem() but leaves no parts, so the input's own
    // name is used.
    if (parts.isEmpty())
        parts << cut(valueOf(QStringLiteral("name"), fields, inputName),
                     longestPart - 1 - extension.toUtf8().size() - counterRoom);
    return parts.join(QLatin1Char('/'));
}

} // namespace TagNaming
