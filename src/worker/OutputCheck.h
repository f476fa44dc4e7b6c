// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

struct ConversionJob;

// Looks at what a job's chain wrote under its staging name once every stage has exited: is it
// there, as long as the input, whole; copies the tags; decodes it in full where that is asked
// for or the disk gave trouble (troubled, set here too when the disk runs short). Fills the
// job's record; decides nothing.
namespace OutputCheck
{

void check(ConversionJob &job, std::atomic_bool &troubled);

} // namespace OutputCheck
