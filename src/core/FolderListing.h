// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

// The listings of a folder and of every folder reachable below it (links followed), read by
// several threads at once: on a tree of thousands of folders the time goes into the kernel's
// lookups, which wait on each other no more than the disk makes them. Each folder is listed
// once, however many links lead to it, and never the excluded one. What a walk makes of the
// listings (which path a folder gets, what is reported) is left to the walk, which reads them in
// order in one thread.
namespace FolderListing
{

using FolderId = std::pair<dev_t, ino_t>;

struct FolderIdHash {
    size_t operator()(const FolderId &id) const
    {
        return std::hash<quint64>()(quint64(id.first) * 0x9e3779b97f4a7c15ULL ^ quint64(id.second));
    }
};

struct Entry {
    std::string name;
    bool isFolder = false;
    // A regular file, after following links.
    bool regular = false;
    // What the entry leads to; set for folders and for the files taken.
    std::optional<FolderId> id;
    qint64 size = -1;
    // When its data last changed, in nanoseconds since the epoch.
    qint64 modified = 0;
    // Taken by its name alone, without a look at what it is: its size, time and id are unknown.
    bool unlooked = false;
    // Where a link leads (realpath); empty for an entry that is not a link.
    std::string linkTarget;
};

struct Listing {
    // errno of the failed opendir; 0 when the folder was read.
    int error = 0;
    // Folders and the files taken, in the order the file system gives them.
    std::vector<Entry> entries;
    // The folder's own resolved path.
    std::string real;
};

// Which names of files are taken: those looked at (their size, time and id), and, where every
// other file is wanted by its name alone, the rest without a look.
struct Names {
    std::function<bool(const char *)> looked;
    bool othersUnlooked = false;
};

using Tree = std::unordered_map<FolderId, Listing, FolderIdHash>;

// Lists root (whose id is given) and every folder below it.
Tree list(const std::string &root, FolderId rootId, std::optional<FolderId> excluded,
          const Names &names);

} // namespace FolderListing
