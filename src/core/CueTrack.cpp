// SPDX-License-Identifier: GPL-3.0-or-later
#include "CueTrack.h"

#include <QCoreApplication>

namespace
{

// The one list of fields behind both stream operators, so that writing and reading cannot differ
// in order. Track is deduced const for writing and mutable for reading.
template <typename Track, typename Visit> void trackFields(Track &t, Visit &&visit)
{
    visit(t.number, t.total, t.start, t.end, t.albumLength, t.seconds, t.title, t.performer,
          t.album, t.albumPerformer, t.date, t.genre);
}

} // namespace

// Pads to two digits and never cuts: 3 gives "03", 100 stays "100". Without a title the number
// stands alone.
QString CueTrack::label() const
{
    const QString numbered = QString::number(number).rightJustified(2, QLatin1Char('0'));
    return title.isEmpty() ? numbered : numbered + QLatin1Char(' ') + title;
}

// The title comes from fields(), so an untitled track is tagged with the same "Track 3" wording
// that its naming uses.
QList<std::pair<QString, QString>> CueTrack::tags() const
{
    QList<std::pair<QString, QString>> tags{
        {QStringLiteral("TITLE"), fields().title},
        {QStringLiteral("TRACKNUMBER"), QString::number(number)},
        {QStringLiteral("TRACKTOTAL"), QString::number(total)},
        {QStringLiteral("CUESHEET"), QString()}};
    // Skips empty values, because an empty value in this list takes the album's tag away; a detail
    // the sheet lacks leaves that tag alone.
    const auto given = [&tags](const char *key, const QString &value) {
        if (!value.isEmpty())
            tags.append({QString::fromLatin1(key), value});
    };
    given("ARTIST", performer.isEmpty() ? albumPerformer : performer);
    given("ALBUM", album);
    given("ALBUMARTIST", albumPerformer);
    given("DATE", date);
    given("GENRE", genre);
    return tags;
}

// Unlike tags(), this passes empty details on as they are, and the track number goes unpadded.
TagNaming::Fields CueTrack::fields() const
{
    TagNaming::Fields fields;
    fields.artist = performer.isEmpty() ? albumPerformer : performer;
    fields.albumArtist = albumPerformer;
    fields.album = album;
    fields.title =
        title.isEmpty() ? QCoreApplication::translate("CueTrack", "Track %1").arg(number) : title;
    fields.track = QString::number(number);
    fields.year = date;
    fields.genre = genre;
    return fields;
}

QDataStream &operator<<(QDataStream &stream, const CueTrack &track)
{
    // The fold runs from left to right, so the values go out in the order trackFields() names
    // them.
    trackFields(track, [&stream](const auto &...values) { (stream << ... << values); });
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CueTrack &track)
{
    trackFields(track, [&stream](auto &...values) { (stream >> ... >> values); });
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const AlbumSheet &sheet)
{
    return stream << sheet.problem << sheet.tracks;
}

// Must read in the order the writer above uses: the problem, then the tracks.
QDataStream &operator>>(QDataStream &stream, AlbumSheet &sheet)
{
    return stream >> sheet.problem >> sheet.tracks;
}
