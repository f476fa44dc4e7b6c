// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Batch.h"
#include "CueTrack.h"

#include <QList>

// Albums in one file that a CUE sheet cuts into tracks, as a batch sees them.
namespace CueAlbums
{

// The files among jobFiles that may have a CUE sheet: FLAC, or with a sheet of their name beside
// them; copies aside, which are their inputs' bytes, whole.
QList<int> toRead(const QList<BatchFile> &files, const QList<int> &jobFiles,
                  const QStringList &inputOptions);
// The files with each album that has a sheet in its place: a file per track, its size the
// album's share by length, or the album failed where its sheet is broken.
QList<BatchFile> split(const QList<BatchFile> &albumFiles, const QList<int> &albums,
                       const QList<AlbumSheet> &sheets);

} // namespace CueAlbums
