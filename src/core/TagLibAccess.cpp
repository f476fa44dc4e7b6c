/*
 * Serialises TagLib use through one mutex, held while the returned lock lives.
 */
#include "TagLibAccess.h"

namespace TagLibAccess
{

std::unique_lock<std::mutex> lock()
{
    static std::mutex oneAtATime;
    return std::unique_lock(oneAtATime);
}

} // namespace TagLibAccess
