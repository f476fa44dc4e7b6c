#pragma once

#include <QString>

// What must never reach sox as an input.
namespace SoxInput
{

// sox reads a file named *.m3u or *.pls (any letter case) as a playlist, whatever type it is
// told, and fetches the URLs listed in it through a shell.
bool isPlaylistName(const QString &path);

// Why this input is refused before sox starts: a playlist, or something that exists but is not
// a regular file after following links (a FIFO would block sox for ever, a folder fails). Empty
// when sox may have it; a missing file is left to sox, which says so itself.
QString refusal(const QString &path);

} // namespace SoxInput
