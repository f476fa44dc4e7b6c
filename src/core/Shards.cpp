// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shards.h"

#include "NativePath.h"

namespace Shards
{

int shardOf(const QString &key, int shards)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : NativePath::encode(key)) {
        // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would
        // change the shard between machines.
        hash ^= quint64(static_cast<unsigned char>(byte));
        hash *= 1099511628211ULL;
    }
    return int(hash % quint64(shards)) + 1;
}

} // namespace Shards
