// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Output names made from an input's tags by a pattern such as "{artist}/{album}/{track} {title}":
// "/" in the pattern makes folders. What a tag holds never changes what the path does: in a
// value, "/", NUL, control characters and a leading "." become "_", an empty value becomes
// "Unknown Artist", "Unknown Album" and so on, and every part of the path is cut to 255 bytes at
// a character boundary.
namespace TagNaming
{

// The tags a pattern can name, as read from an input.
struct Fields {
    QString artist;
    QString albumArtist;
    QString album;
    QString title;
    QString track;
    QString disc;
    QString year;
    QString genre;
};

// The fields, as "{artist}", in the order they are listed.
const QStringList &fieldNames();

// The path below the output folder, without the extension (extension: the one it will get, so
// that the last part leaves room for it and for a counter). inputName is the input's base name,
// for {name} and for {title} where the input has none.
QString relativeName(const QString &pattern, const Fields &fields, const QString &inputName,
                     const QString &extension);

// Why the pattern cannot be used (empty, an unknown field); empty when it can.
QString patternProblem(const QString &pattern);

} // namespace TagNaming
