// SPDX-License-Identifier: GPL-3.0-or-later
#include "CueAlbums.h"

#include "NativePath.h"
#include "SoxCommand.h"

#include <QHash>

namespace CueAlbums
{

QList<int> toRead(const QList<BatchFile> &files, const QList<int> &jobFiles,
                  const QStringList &inputOptions)
{
    // A type given in the input options overrides the extension of every file. Its leading dot
    // goes, so that ".flac" and "flac" compare alike.
    QString told = SoxCommand::typeWord(inputOptions);
    if (told.startsWith(QLatin1Char('.')))
        told.remove(0, 1);
    // Holds indexes into files, not positions in jobFiles; split() looks its albums up the same
    // way, by their place in the list it is given.
    QList<int> albums;
    for (const int index : jobFiles) {
        const BatchFile &file = files.at(index);
        // A copy (an other file among them) is its input's bytes, whole.
        if (file.track || file.kind == WorkerProtocol::JobKind::Copy)
            continue;
        const QString &path = file.input;
        const qsizetype dot = NativePath::extensionDot(path);
        const QString type = !told.isEmpty() ? told.toLower()
                             : dot >= 0      ? path.mid(dot + 1).toLower()
                                             : QString();
        // Only a worker reads a FLAC for the sheet inside it; a sheet beside a file is seen
        // by its name.
        if (type == QLatin1String("flac") ||
            (dot > 0 && NativePath::exists(path.left(dot) + QStringLiteral(".cue"))) ||
            NativePath::exists(path + QStringLiteral(".cue")))
            albums << index;
    }
    return albums;
}

// Keeps the order of albumFiles but not its indexes: an album with three tracks at index 1 moves
// the file from index 2 to index 4.
QList<BatchFile> split(const QList<BatchFile> &albumFiles, const QList<int> &albums,
                       const QList<AlbumSheet> &sheets)
{
    QHash<int, AlbumSheet> sheetOf;
    // Albums and sheets are paired by position. Where one list is shorter the rest stay unpaired,
    // and those albums pass through unchanged below.
    for (qsizetype i = 0; i < albums.size() && i < sheets.size(); ++i)
        sheetOf.insert(albums.at(i), sheets.at(i));
    QList<BatchFile> files;
    files.reserve(albumFiles.size());
    for (int i = 0; i < albumFiles.size(); ++i) {
        const BatchFile &album = albumFiles.at(i);
        const auto found = sheetOf.constFind(i);
        if (found == sheetOf.cend() || (found->problem.isEmpty() && found->tracks.isEmpty())) {
            files.append(album);
            continue;
        }
        // A problem outweighs any tracks that came with it: the album stays one entry, marked
        // failed.
        if (!found->problem.isEmpty()) {
            BatchFile failed = album;
            failed.state = FileState::Failed;
            failed.reason = found->problem;
            files.append(failed);
            continue;
        }
        double albumSeconds = 0;
        for (const CueTrack &track : found->tracks)
            albumSeconds += track.seconds;
        for (const CueTrack &track : found->tracks) {
            BatchFile part = album;
            part.track = track;
            // An album of 1000 bytes with tracks of 60 s and 180 s gives parts of 250 and 750.
            // Fractions are cut off, so the parts may add up to slightly less than the album.
            // Without a size or any length, each part keeps the album's whole size.
            if (album.size > 0 && albumSeconds > 0)
                part.size = qint64(double(album.size) * track.seconds / albumSeconds);
            files.append(part);
        }
    }
    return files;
}

} // namespace CueAlbums
