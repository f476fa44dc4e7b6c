// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TagNaming.h"
#include "WorkerProtocol.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The albums of a batch, for their ReplayGain: which jobs make one, what each track measured as
// it ended, and once every track of an album has ended, the album's gain and peak to write into
// its outputs, or why they have none (a track that did not convert, an album that is silent).
// It reads no file: the measurements come in the tracks' records.
class AlbumGain
{
public:
    // What makes an album of a batch's files.
    enum class Grouping { Folder, Tags };
    // The album a file is in: by its input's folder, or by its album and album artist tags
    // (the artist where it has no album artist); empty for none (a file without an album tag).
    static QString albumOf(const QString &input, const TagNaming::Fields &tags, Grouping grouping);

    // A file of an album that is not in the batch (its output was there and is kept): the album
    // gets no gain, since nothing measured that file.
    struct Absent {
        QString album;
        QString name;
    };
    // The album of each job, as albumOf() gives it.
    explicit AlbumGain(const QStringList &albumOfJob, const QList<Absent> &absent = {});

    bool inAlbum(int job) const { return m_albumOf.value(job, -1) >= 0; }

    // How a track of an album ended.
    struct Track {
        int job = -1;
        // Converted, its output in place.
        bool converted = false;
        // Its input's name, for the others' warnings.
        QString name;
        WorkerProtocol::LoudnessRecord loudness;
        // Where its output is: what its album's tags are written into.
        WorkerProtocol::AlbumTagOrder output;
    };

    // An album whose every track has ended.
    struct Album {
        int id = -1;
        // Every track's job, in the order they ended.
        QList<int> jobs;
        // The outputs that get the album's gain and peak; none where the album has none.
        QList<WorkerProtocol::AlbumTagOrder> writes;
        // Which job each write is for.
        QList<int> writtenJobs;
        // Where the album has no gain: why, for each track that converted.
        QString warning;
    };

    // The album the track completes, if it is the last of its album to end.
    std::optional<Album> ended(const Track &track);
    // The albums not complete yet, as they are: the batch was stopped before their other tracks.
    QList<Album> unfinished();

private:
    struct Members {
        qsizetype count = 0;
        QList<Track> ended;
        // The first of its files not in the batch.
        QString absent;
    };
    Album complete(int id, const Members &members, const QString &stopped) const;

    QHash<int, int> m_albumOf;
    QList<Members> m_albums;
};
