// SPDX-License-Identifier: GPL-3.0-or-later
#include "DescriptorBudget.h"

#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>

namespace DescriptorBudget
{

namespace
{

// The descriptors open now, the one reading the list aside.
int openNow()
{
    DIR *folder = opendir("/proc/self/fd");
    // Without a readable list nothing counts as open, and only keptFree is held back.
    if (!folder)
        return 0;
    int count = 0;
    while (const dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return std::max(0, count - 1);
}

} // namespace

int workers(int wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::max(1, wanted);
    const long left = long(limit.rlim_cur) - openNow() - keptFree;
    // With a limit of 256 and 20 open, 204 are left, enough for 34 workers. The minimum is taken
    // as long, before narrowing to int; a negative rest becomes one worker.
    return std::clamp(int(std::min<long>(left / perWorker, wanted)), 1, std::max(1, wanted));
}

} // namespace DescriptorBudget
