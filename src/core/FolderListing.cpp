// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderListing.h"

#include "NativePath.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace FolderListing
{

namespace
{

// More threads than this gain nothing on a disk, and a shared machine has others to serve.
constexpr unsigned mostThreads = 8;

// A folder claimed for listing but not read yet: the path it was reached by, its identity, and its
// path with links resolved.
struct Pending {
    std::string path;
    FolderId id;
    std::string real;
};

// Empty when the path cannot be resolved, as for a link that leads nowhere. realpath allocates the
// result, so it is copied and freed here.
std::string resolvedPath(const std::string &path)
{
    char *real = realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string named(real);
    std::free(real);
    return named;
}

// Runs without the lock, in several threads at once, so names.looked must bear concurrent calls.
// The folders found go into subfolders for the caller to queue.
Listing read(const Pending &folder, const Names &names, std::vector<Pending> &subfolders)
{
    Listing listing;
    listing.real = folder.real;
    DIR *dir = opendir(folder.path.c_str());
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    while (const dirent *found = readdir(dir)) {
        const char *name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const bool looked = names.looked(name);
        // The type readdir reports spares a stat for a regular file whose name is not looked at.
        if (found->d_type == DT_REG && !looked) {
            if (names.othersUnlooked) {
                Entry entry;
                entry.name = name;
                entry.regular = true;
                entry.unlooked = true;
                listing.entries.push_back(std::move(entry));
            }
            continue;
        }
        Entry entry;
        entry.name = name;
        bool link = found->d_type == DT_LNK;
        struct stat info;
        // Some file systems report no type; a stat that does not follow links then tells whether
        // the entry is one.
        if (found->d_type == DT_UNKNOWN &&
            fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            link = S_ISLNK(info.st_mode);
        // Follows links. If it fails, as for a dangling link, the entry counts as neither folder
        // nor regular file and has no id.
        if (fstatat(dirfd(dir), name, &info, 0) == 0) {
            entry.isFolder = S_ISDIR(info.st_mode);
            entry.regular = S_ISREG(info.st_mode);
            entry.id = FolderId{info.st_dev, info.st_ino};
            entry.size = qint64(info.st_size);
            entry.modified = NativePath::nanoseconds(info.st_mtim);
        }
        if (!entry.isFolder && !looked && !names.othersUnlooked)
            continue;
        const std::string path = folder.path + '/' + name;
        if (link)
            entry.linkTarget = resolvedPath(path);
        // isFolder is set only together with id, so id holds a value here. Only a link needs
        // resolving; any other folder's real path is its parent's plus its name.
        if (entry.isFolder)
            subfolders.push_back(
                {path, *entry.id, link ? entry.linkTarget : listing.real + '/' + name});
        listing.entries.push_back(std::move(entry));
    }
    closedir(dir);
    return listing;
}

// Threads share one queue of folders, and m_mutex guards the queue, the claimed ids, the tree and
// m_busy. One object serves one run(), which moves the tree out at its end.
class Lister
{
public:
    Lister(const Names &names, std::optional<FolderId> excluded)
        : m_names(names), m_excluded(excluded)
    {
    }

    Tree run(const Pending &root)
    {
        // Claimed before any thread starts, so that a link back to the root does not list it
        // again.
        m_claimed.insert(root.id);
        m_queue.push_back(root);
        std::vector<std::thread> helpers;
        // hardware_concurrency() may return 0, hence the lower bound. The calling thread is one of
        // the count, so helpers start from 1.
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads);
        for (unsigned i = 1; i < count; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                // Fewer threads only make it slower: the calling thread works through the queue
                // too.
                break;
            }
        }
        work();
        for (std::thread &helper : helpers)
            helper.join();
        return std::move(m_tree);
    }

private:
    void work()
    {
        for (;;) {
            Pending folder;
            {
                std::unique_lock lock(m_mutex);
                // An empty queue alone is not the end, since a folder still being read may add
                // more; only with m_busy at 0 is all done.
                m_wake.wait(lock, [this] { return !m_queue.empty() || m_busy == 0; });
                if (m_queue.empty())
                    return;
                folder = std::move(m_queue.front());
                m_queue.pop_front();
                // Raised under the lock that took the folder, or another thread could see an empty
                // queue with nobody busy and leave early.
                ++m_busy;
            }
            std::vector<Pending> subfolders;
            Listing listing = read(folder, m_names, subfolders);
            {
                const std::lock_guard lock(m_mutex);
                m_tree.emplace(folder.id, std::move(listing));
                for (Pending &subfolder : subfolders)
                    if (subfolder.id != m_excluded && m_claimed.insert(subfolder.id).second)
                        m_queue.push_back(std::move(subfolder));
                // Lowered only after the subfolders are queued, under the same lock, so no thread
                // takes the gap for the end.
                --m_busy;
            }
            // Wakes all, as there may be several new folders, or none left and every waiting
            // thread has to return.
            m_wake.notify_all();
        }
    }

    const Names &m_names;
    const std::optional<FolderId> m_excluded;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue;
    std::unordered_set<FolderId, FolderIdHash> m_claimed;
    Tree m_tree;
    int m_busy = 0;
};

} // namespace

// If the root cannot be resolved, its path as given stands in. The excluded id is checked only for
// subfolders, so the root is listed even if it is that one.
Tree list(const std::string &root, FolderId rootId, std::optional<FolderId> excluded,
          const Names &names)
{
    std::string real = resolvedPath(root);
    return Lister(names, excluded).run({root, rootId, real.empty() ? root : real});
}

} // namespace FolderListing
