// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <cstdlib>

// A file as a sync knows it without opening it: its size and when its data last changed.
struct FileStamp {
    qint64 size = -1;
    // Nanoseconds since the epoch.
    qint64 modified = 0;

    bool known() const { return size >= 0; }
};

namespace FileStamps
{

// Times this close count as one: a FAT memory card keeps them to 2 s, and some network file
// systems round them once a file has been closed.
constexpr qint64 coarseNanoseconds = 2'000'000'000;

inline bool sameTime(qint64 a, qint64 b)
{
    return std::llabs(a - b) <= coarseNanoseconds;
}

// Not changed since it was recorded: the same size, and a time within the coarse tolerance.
inline bool same(const FileStamp &now, const FileStamp &recorded)
{
    return now.known() && recorded.known() && now.size == recorded.size &&
           sameTime(now.modified, recorded.modified);
}

} // namespace FileStamps
