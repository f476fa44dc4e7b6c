// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"

#include <QString>

// What the status bar says after an add: how many files came from where, and what was left out
// and why. Empty when there is nothing to say.
namespace AddReport
{

QString text(int added, const AudioFiles::Collected &collected);
// Why playlists were not added, with one of them as the example.
QString playlistRefusal(const QString &example, int count);
// Why the files of a folder that is the output folder were not added: "Music is the output
// folder, …".
QString outputFolderRefusal(const QString &folder);

} // namespace AddReport
