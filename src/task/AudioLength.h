#pragma once

#include <QString>
#include <optional>

// How long a file's audio is, read from its header through libsox, the library sox is built on,
// so that no process runs for it.
namespace AudioLength
{

// Loads libsox's format handlers, which its first use would otherwise do (tens of
// milliseconds); once per process.
void prepare();

// Seconds, or nothing when libsox cannot tell (an unknown length, a headerless file, an
// unreadable one). type is a sox type word ("wav", ".flac") or empty to go by the file.
std::optional<double> seconds(const QString &path, const QString &type = {});

} // namespace AudioLength
