// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CueTrack.h"

#include <QByteArray>
#include <QString>

// The CUE sheet of an audio file and the tracks it cuts the file into: a sheet of the same name
// beside it ("album.cue" or "album.flac.cue"), else one inside a FLAC (a CUESHEET comment, or its
// CUESHEET block). libcue parses the text, read as UTF-8 where it is that, else as Latin-1.
namespace CueSheets
{

// path: the input as named (the sheet is found by its name); held: the input itself, held open;
// type: the bare type word it is read as ("flac"). No tracks and no problem where it has no sheet.
AlbumSheet read(const QByteArray &path, const QByteArray &held, const QString &type);

} // namespace CueSheets
