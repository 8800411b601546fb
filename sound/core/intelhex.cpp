/*
 * Passes the sound code's buffer straight to the shared base decoder.
 */
#include "sound/core/intelhex.h"

#include "base/intelhex.h"

namespace z20sound {

bool decodeIntelHex(std::vector<std::uint8_t>& bytes)
{
    return vorn::decodeIntelHex(bytes);
}

} // namespace z20sound
