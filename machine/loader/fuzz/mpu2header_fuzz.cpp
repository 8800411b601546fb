// Feeds arbitrary bytes to the MPU2 header dump: whatever the lengths say, it ends, ends its
// line, and shows at most one tag/length pair for every eight bytes of header.
#include "machine/loader/branches.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> header(data, data + size);
    const std::string line = mpu2HeaderDump(header);
    if (line.rfind("    header:", 0) != 0 || line.back() != '\n')
        __builtin_trap();
    const auto pairs = static_cast<std::size_t>(std::count(line.begin(), line.end(), '/'));
    if (pairs > size / 8)
        __builtin_trap();
    return 0;
}
