// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlbumGain.h"

#include "Loudness.h"
#include "NativePath.h"

#include <QCoreApplication>
#include <algorithm>

namespace
{

// A free function that fixes the translation context, as AlbumGain is no QObject and inherits no
// tr().
QString tr(const char *text)
{
    return QCoreApplication::translate("AlbumGain", text);
}

} // namespace

QString AlbumGain::albumOf(const QString &input, const TagNaming::Fields &tags, Grouping grouping)
{
    if (grouping == Grouping::Folder)
        return NativePath::folderOf(input);
    // Must be tested before the fields are joined: the separator makes the joined key non-empty
    // even for a file without tags, and the constructor leaves out only empty keys.
    if (tags.album.isEmpty())
        return {};
    // Two fields, apart whatever they hold.
    return (tags.albumArtist.isEmpty() ? tags.artist : tags.albumArtist) + QChar(0) + tags.album;
}

// Numbers the albums in order of first appearance, so an id is also the index in m_albums. Albums
// {"A", "", "B", "A"} give A id 0 with a count of 2 and B id 1 with a count of 1; job 1 gets no
// entry in m_albumOf.
AlbumGain::AlbumGain(const QStringList &albumOfJob, const QList<Absent> &absent)
{
    QHash<QString, int> ids;
    for (int job = 0; job < albumOfJob.size(); ++job) {
        const QString &album = albumOfJob.at(job);
        if (album.isEmpty())
            continue;
        const auto found = ids.constFind(album);
        // The size before the append is the index the new album will have.
        const int id = found != ids.cend() ? *found : int(m_albums.size());
        if (found == ids.cend()) {
            ids.insert(album, id);
            m_albums.append(Members());
        }
        ++m_albums[id].count;
        m_albumOf.insert(job, id);
    }
    // Runs once all jobs are numbered, so an absent file whose album has no job here is ignored.
    for (const Absent &file : absent)
        if (const auto found = ids.constFind(file.album);
            found != ids.cend() && m_albums.at(*found).absent.isEmpty())
            m_albums[*found].absent = file.name;
}

// Holds each track until its album's count is reached: with three jobs, the first two calls return
// nothing and the third returns the album. Each job must be reported once, since a repeat would be
// counted as another track.
std::optional<AlbumGain::Album> AlbumGain::ended(const Track &track)
{
    const int id = m_albumOf.value(track.job, -1);
    if (id < 0)
        return std::nullopt;
    Members &members = m_albums[id];
    members.ended.append(track);
    if (members.ended.size() < members.count)
        return std::nullopt;
    return complete(id, members, {});
}

QList<AlbumGain::Album> AlbumGain::unfinished()
{
    QList<Album> albums;
    for (int id = 0; id < m_albums.size(); ++id) {
        Members &members = m_albums[id];
        // Albums with no ended track have nothing to report, and full ones were already returned
        // by ended().
        if (members.ended.isEmpty() || members.ended.size() >= members.count)
            continue;
        // complete() reads the tracks by reference, so they may be cleared only after it returns.
        albums.append(
            complete(id, members, tr("no album gain: the batch stopped before its other files")));
        // Told once.
        members.ended.clear();
        members.count = 0;
    }
    return albums;
}

// The first reason that applies becomes the warning and ends the work with no writes. The jobs are
// filled in before any of these returns, so the caller can tell which tracks it concerns.
AlbumGain::Album AlbumGain::complete(int id, const Members &members, const QString &stopped) const
{
    Album album;
    album.id = id;
    for (const Track &track : members.ended)
        album.jobs << track.job;
    if (!stopped.isEmpty()) {
        album.warning = stopped;
        return album;
    }
    if (!members.absent.isEmpty()) {
        album.warning = tr("no album gain: %1 of its album was not converted in this batch")
                            .arg(members.absent);
        return album;
    }
    // Every track must have been measured whole: a gain of the others alone would not be the
    // album's.
    const auto missing =
        std::find_if(members.ended.cbegin(), members.ended.cend(), [](const Track &track) {
            return !track.converted || !track.loudness.measured;
        });
    if (missing != members.ended.cend()) {
        album.warning =
            missing->converted
                ? tr("no album gain: %1 of its album could not be measured").arg(missing->name)
                : tr("no album gain: %1 of its album was not converted").arg(missing->name);
        return album;
    }
    // Loudness is taken over the blocks of all tracks together, not averaged from the tracks' own
    // values. The pointers refer into members, which must stay unchanged until integrated()
    // returns. The peak is the highest of any track: 0.5 and 0.9 give 0.9.
    QList<const QList<float> *> blocks;
    double peak = 0;
    for (const Track &track : members.ended) {
        blocks << &track.loudness.blocks;
        peak = std::max(peak, track.loudness.samplePeak);
    }
    const std::optional<double> loudness = Loudness::integrated(blocks);
    if (!loudness) {
        album.warning =
            tr("no album gain: its album is silent (below %1 LUFS)").arg(Loudness::absoluteGate);
        return album;
    }
    for (const Track &track : members.ended) {
        // A silent track gets no gain of any kind; what it says of itself says why.
        if (!track.loudness.integrated)
            continue;
        // The copy keeps the track's own destination, while gain and peak are the same for the
        // whole album. An album 3 LU louder than the reference gets a gain of -3.
        WorkerProtocol::AlbumTagOrder write = track.output;
        write.gain = Loudness::replayGainReference - *loudness;
        write.peak = peak;
        album.writes << write;
        album.writtenJobs << track.job;
    }
    return album;
}
