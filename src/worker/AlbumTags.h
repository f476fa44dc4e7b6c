// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputReaders.h"

// Writes an album's gain and peak into outputs that are in place already, one after another.
// Each is copied beside itself under a staging name, its copy gets the tags, reaches the disk and
// takes the output's name in one step, and only while that name still names the very file the
// batch placed there: whatever goes wrong, the output stays whole, with its track's gain. An
// answer is sent for each (reply sends and flushes), so that the broker knows which output a
// worker that dies died on.
namespace AlbumTags
{

// An AlbumTags request: an AlbumTagsWritten frame an output.
void write(const QByteArray &request, const InputReaders::Reply &reply);

} // namespace AlbumTags
