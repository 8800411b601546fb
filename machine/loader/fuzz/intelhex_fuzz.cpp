// Feeds arbitrary bytes to the Intel HEX conversion: it either gives an image within its limit
// (a file of empty data records gives an empty one) or leaves the bytes exactly as they were.
#include "machine/loader/intelhex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (intelHexToBinary(bytes)) {
        if (bytes.size() > 0x1000000)
            __builtin_trap();
    } else if (bytes != std::vector<std::uint8_t>(data, data + size)) {
        __builtin_trap();
    }
    return 0;
}
