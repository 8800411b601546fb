/*
 * Passes the conversion to the base decoder, working in place.
 */
#include "machine/loader/intelhex.h"

#include "base/intelhex.h"

bool intelHexToBinary(std::vector<std::uint8_t>& bytes)
{
    return vorn::decodeIntelHex(bytes);
}
