/*
 * Two stateless lookups into register images; each checks its index first, so a position or line
 * outside the image reads as zero or off.
 */
#include "devices/coldfireregs.h"

uint16_t mcf5206eSimReadWord(const std::array<uint8_t, kMcf5206eSimImage>& image, int32_t position)
{
    auto at = [&](int64_t p) -> uint16_t {
        return p >= 0 && p < kMcf5206eSimImage ? image[static_cast<std::size_t>(p)] : 0;
    };
    return static_cast<uint16_t>(at(position) | at(static_cast<int64_t>(position) + 1) << 8);
}

bool pluto6OutputOn(const std::array<uint8_t, kPluto6FpgaImage>& fpga, int32_t line)
{
    if (line < 0 || line > 63) {
        return false;
    }
    const std::size_t at = kPluto6OutputWords + 4 * static_cast<std::size_t>(line / 32) + 3 -
                           static_cast<std::size_t>((line / 8) % 4);
    return (fpga[at] >> (line % 8)) & 1;
}
