// Whatever a guest program hands the MPU6 printf catcher as its format, its strings and its
// arguments: the text stays bounded and every read stays inside the guest memory given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/mpu6diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> memory(data, data + size);
    auto peek = [&memory](uint32_t a) -> uint8_t { return a < memory.size() ? memory[a] : 0; };
    // The first bytes pick the arguments: each long an address in the input or a number.
    auto arg = [&memory](int i) -> uint32_t {
        const size_t at = static_cast<size_t>(i) * 4;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | (at + k < memory.size() ? memory[at + k] : 0);
        return v;
    };
    const std::string text = mpu6FormatGuestPrintf(peek, size > 16 ? 16 : 0, arg);
    // At most 200 format characters, each conversion at most 64 wide plus its sign and prefix.
    if (text.size() > 200 * 80)
        std::abort();
    return 0;
}
