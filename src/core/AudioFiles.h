// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NativePath.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Which paths count as audio files: by the extension of the last path component alone, letter
// case aside (".wav", ".WAV", ".Wav").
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
    // Every folder that could not be read and every path too long, in the order met.
    QStringList leftOut;
    // The excluded folder was met and not walked.
    bool excludedMet = false;
};

// Walks a folder depth first, the entries of each folder in natural order (NaturalOrder). For
// each entry that is not a folder and whose name has an audio extension, calls visit with folder +
// "/" + name (names decoded by NativePath, so their bytes are kept), what it leads to, its size
// (-1: nothing) and whether it is a regular file; a folder is walked whatever its name. Links to
// folders are followed, but never into a folder that the walk is already inside, nor into the
// excluded one. What could not be read contributes nothing and is counted in the report.
using Visit = std::function<void(const QString &, const std::optional<NativePath::FileId> &,
                                 qint64 size, bool regular)>;
WalkReport walkFolder(const QString &folder, const Visit &visit,
                      const std::optional<NativePath::FileId> &excluded = std::nullopt);

// One file an add brings in: its path, the folder it was found under (the parent of the added
// folder, so that the added folder's own name stays the first level of a mirrored tree; empty
// for a file given on its own) and what it leads to, where something is there.
struct CollectedFile {
    QString path;
    QString root;
    std::optional<NativePath::FileId> id;
    qint64 size = -1;
    // A regular file after following links.
    bool regular = false;
};

// What an add brings in: files given on their own and the audio files found in given folders,
// each file once however many ways it was reached (the first way counts). The files found in
// folders come in natural order of their paths, those given on their own in the order given.
// Playlists are refused.
struct Collected {
    QList<CollectedFile> files;
    QStringList folders;
    QStringList playlists;
    WalkReport missed;
    // Files given by name that are not there, and taken.
    int missing = 0;
    // Paths given by name that lead nowhere, and refused.
    QStringList absent;
    // Given folders that are the output folder, and not walked.
    QStringList outputFolders;
};
// What becomes of a path given by name that leads nowhere: taken as a file (a list may name
// what is made later; converting it says what is wrong), or refused, as a file dialog refuses it.
enum class Absent { Take, Refuse };
// skip: paths to leave alone (those listed already). outputFolder: never walked, nor anything
// below it, so that a batch's outputs are not taken for its inputs (a file in it given by name
// still is).
Collected collect(const QStringList &paths, const std::function<bool(const QString &)> &skip,
                  const QString &outputFolder = {}, Absent absent = Absent::Take);

// Puts the files found in added folders in natural order of their paths ("2" before "10",
// letter case aside), each keeping its root: the order people read an album in, where the file
// system's own order is none. Files given on their own keep the order they were given in. What
// collect returns is in this order already, and costs one look to find so.
void sortNaturally(Collected &collected);

// sox reads a file named *.m3u or *.pls (any letter case) as a playlist, whatever type it is
// told, and fetches the URLs listed in it through a shell.
bool isPlaylistName(const QString &path);

} // namespace AudioFiles
