// Any source text assembles to bytes or errors, never a crash or an address outside 64 KiB.
#include "tools/asm6809.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    asm6809::Result r = asm6809::assemble(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [address, byte] : r.bytes) {
        (void)byte;
        if (address > 0xFFFF)
            std::abort();
    }
    return 0;
}
