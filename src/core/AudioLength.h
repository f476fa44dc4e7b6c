#pragma once

#include <QString>
#include <optional>

// How long a file's audio is, read from its header through libsox, the library sox is built on,
// so that no process runs for it.
namespace AudioLength
{

// Seconds, or nothing when libsox cannot tell (an unknown length, a headerless file, an
// unreadable one). type is a sox type word ("wav", ".flac") or empty to go by the file. Any
// thread may ask; libsox reads one file at a time. The first call loads libsox's format handlers
// (tens of milliseconds), once per process.
std::optional<double> seconds(const QString &path, const QString &type = {});

} // namespace AudioLength
