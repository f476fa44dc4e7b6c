// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <functional>

// What the broker asks of a batch's inputs before or while it converts them: their lengths, the
// tags their outputs are named from, their content hashes and the CUE sheets that cut them into
// tracks, read from their headers one file after another. Each answer is sent at once (reply
// sends and flushes), so that the broker knows which file a worker that dies died on.
namespace InputReaders
{

using Reply = std::function<void(WorkerProtocol::Kind kind, const QByteArray &payload)>;

// A Lengths request: Length frames, gathered every 20 ms.
void lengths(const QByteArray &request, const Reply &reply);
// A Tags request: a TagsRead frame a file.
void tags(const QByteArray &request, const Reply &reply);
// A Sheets request: a SheetRead frame a file.
void sheets(const QByteArray &request, const Reply &reply);
// A Problems request: a Problem frame a file, as InputFacts would find it for its conversion.
void problems(const QByteArray &request, const Reply &reply);
// A Hashes request: a Hashed frame a file.
void hashes(const QByteArray &request, const Reply &reply);
// An Others request: an OthersFound frame a folder, with the regular files in it (not below it)
// that are not audio files and whose names match a pattern.
void others(const QByteArray &request, const Reply &reply);

} // namespace InputReaders
