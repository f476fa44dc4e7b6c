// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How runs split one tree between them: each input falls to one shard of N by its key (its path
// below the folder it was found in), the same on every machine and in every run.
namespace Shards
{

// Which of shards (1 to shards) a key falls to, by a 64-bit FNV-1a hash of its bytes.
int shardOf(const QString &key, int shards);

} // namespace Shards
