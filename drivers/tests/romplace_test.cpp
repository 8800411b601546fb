// A game's program images placed in a 64 KiB map the way the boards that share the placement
// take them: upward from the last image, ending at the top when the set fits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "drivers/romcrc.h"

namespace {

std::vector<uint8_t> filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

TEST(RomPlacement, SetsEndAtTheTopOrStartAtZero)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> images;
        uint32_t placed;
        // Address and the byte expected there (0xEE: untouched).
        std::vector<std::pair<uint32_t, uint8_t>> at;
    };
    const Case cases[] = {
        {"nothing", {}, 0, {{0x0000, 0xEE}, {0xFFFF, 0xEE}}},
        {"one image ends at the top",
         {filled(0x2000, 1)},
         0x2000,
         {{0xDFFF, 0xEE}, {0xE000, 1}, {0xFFFF, 1}}},
        {"the last image lies lowest",
         {filled(0x4000, 1), filled(0x2000, 2)},
         0x6000,
         {{0x9FFF, 0xEE}, {0xA000, 2}, {0xBFFF, 2}, {0xC000, 1}, {0xFFFF, 1}}},
        {"a set filling the map exactly",
         {filled(0x8000, 1), filled(0x8000, 2)},
         0x10000,
         {{0x0000, 2}, {0x8000, 1}}},
        {"a larger set starts at 0 and loses its first image's end",
         {filled(0x8000, 1), filled(0xC000, 2)},
         0x10000,
         {{0x0000, 2}, {0xBFFF, 2}, {0xC000, 1}, {0xFFFF, 1}}},
        {"an empty image takes no room", {filled(0x1000, 1), {}}, 0x1000, {{0xEFFF, 0xEE}, {0xF000, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = std::make_unique<std::array<uint8_t, 0x10000>>();
        map->fill(0xEE);
        EXPECT_EQ(placeRomsAtTop(*map, c.images), c.placed);
        for (const auto& [address, value] : c.at)
            EXPECT_EQ((*map)[address], value) << std::hex << address;
    }
}

} // namespace
