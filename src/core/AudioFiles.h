#pragma once

#include "NativePath.h"

#include <QString>
#include <QStringList>
#include <functional>

// Which paths count as audio files: by the extension of the last path component alone,
// compared exactly (case-sensitive).
namespace AudioFiles
{

using NativePath::extensionDot;

const QStringList &audioFileExtensions();

// Text after that "."; empty when the last component has no ".".
QString pathExtension(const QString &path);
bool isAudioFile(const QString &path);

// What a walk had to leave out: folders it could not list, and paths too long for any program
// to open; one of them as an example.
struct WalkReport {
    int unreadable = 0;
    int tooLong = 0;
    QString example;
    // Files passed over only for the letter case of their extension (".WAV"), and one such
    // extension.
    int caseOnly = 0;
    QString caseExample;
};

// Walks a folder depth first in the order the file system lists it. For each entry whose name
// has an audio extension, calls visit with folder + "/" + name (names decoded by NativePath, so
// their bytes are kept); a subfolder is walked before it is itself considered. Links to folders
// are followed, but never into a folder that the walk is already inside. What could not be read
// contributes nothing and is counted in the report.
WalkReport walkFolder(const QString &folder, const std::function<void(const QString &)> &visit);

// What an add brings in: files given on their own, and the audio files found in given folders,
// each with the folder it was found under (the parent of the added folder, so that the added
// folder's own name stays the first level of a mirrored tree). Playlists are refused.
struct Collected {
    QStringList found;
    QStringList roots;
    QStringList folders;
    QStringList playlists;
    WalkReport missed;
};
// skip: paths to leave alone (those listed already).
Collected collect(const QStringList &paths, const std::function<bool(const QString &)> &skip);

// Puts the files found in added folders in natural order of their paths ("2" before "10",
// letter case aside), each keeping its root: the order people read an album in, where the file
// system's own order is none. Files given on their own keep the order they were given in.
void sortNaturally(Collected &collected);

// sox reads a file named *.m3u or *.pls (any letter case) as a playlist, whatever type it is
// told, and fetches the URLs listed in it through a shell.
bool isPlaylistName(const QString &path);

} // namespace AudioFiles
