#pragma once

#include <mutex>

// TagLib fills some of its shared tables (ID3v2 frame names, RIFF INFO keys) on first use,
// unsynchronised, so two threads that read or write tags at once can corrupt them: every use of
// TagLib holds this lock.
namespace TagLibAccess
{

[[nodiscard]] std::unique_lock<std::mutex> lock();

} // namespace TagLibAccess
