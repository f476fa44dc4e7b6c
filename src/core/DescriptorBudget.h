// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How many worker processes the program's limit of open files allows it (RLIMIT_NOFILE): each
// costs a few descriptors here (its pipes, its process descriptor), and some stay free for the
// rest of the program (the reader of the inputs' lengths, the settings, the display). Under a
// low limit a batch runs with fewer workers instead of failing its files.
namespace DescriptorBudget
{

constexpr int perWorker = 6;
constexpr int keptFree = 32;

// wanted, or fewer where the limit would not hold them; at least one.
int workers(int wanted);

} // namespace DescriptorBudget
