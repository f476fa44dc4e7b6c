// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TagNaming.h"

#include <QDataStream>
#include <QList>
#include <QString>
#include <utility>

// One track of an album that a CUE sheet cuts into tracks: where it lies in the album's audio,
// in samples of the album's own rate, and what the sheet says of it. A track runs from its
// INDEX 01 to the next track's, so that the gap before a track ends the one before it (the first
// starts at the album's start): the tracks' samples add up to the album's.
struct CueTrack {
    qint32 number = 0;
    // How many tracks the sheet has.
    qint32 total = 0;
    qint64 start = 0;
    // The first sample after it; -1 for the last, which runs to the album's end.
    qint64 end = -1;
    // The album's length in samples, and the track's in seconds, as its header states them.
    qint64 albumLength = 0;
    double seconds = 0;
    QString title;
    QString performer;
    // The sheet's own TITLE and PERFORMER, and its REM DATE and GENRE.
    QString album;
    QString albumPerformer;
    QString date;
    QString genre;

    // "03 Title", as a list shows the track.
    QString label() const;
    // The tags its output gets in place of the album's (TagLib's names), each with its value; an
    // empty value takes the album's away (its CUESHEET, which is the whole album's).
    QList<std::pair<QString, QString>> tags() const;
    // What its output is named from.
    TagNaming::Fields fields() const;
};

// What an audio file's CUE sheet makes of it: its tracks, none where it has no sheet, or why
// its sheet cannot be used.
struct AlbumSheet {
    QString problem;
    QList<CueTrack> tracks;
};

QDataStream &operator<<(QDataStream &stream, const CueTrack &track);
QDataStream &operator>>(QDataStream &stream, CueTrack &track);
QDataStream &operator<<(QDataStream &stream, const AlbumSheet &sheet);
QDataStream &operator>>(QDataStream &stream, AlbumSheet &sheet);
