/*
 * Checks by table two helpers that read hardware register images: one takes 16-bit words from a
 * SIM byte image, low byte first, the other tests single output lines held in big-endian words of
 * an FPGA image. Both accept positions outside the image, so the tables step over each edge and
 * expect zero or off there.
 */
#include "devices/coldfireregs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ColdFireRegisters, SimReadWordAtTheImageEdges)
{
    std::array<uint8_t, kMcf5206eSimImage> image{};
    for (int i = 0; i < kMcf5206eSimImage; ++i) {
        image[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    struct Case {
        int32_t position;
        uint16_t want;
    };
    // The two bytes are range-checked separately: at 255 just the low byte exists, at -1 just the
    // high one, image[0]. INT32_MAX is listed because position + 1 overflows there.
    const Case cases[] = {
        {0, static_cast<uint16_t>((1 ^ 0x5A) << 8 | (0 ^ 0x5A))},
        {154, static_cast<uint16_t>((155 ^ 0x5A) << 8 | (154 ^ 0x5A))},
        {255, static_cast<uint16_t>(255 ^ 0x5A)},
        {-1, static_cast<uint16_t>((0 ^ 0x5A) << 8)},
        {256, 0},
        {-2, 0},
        {INT32_MAX, 0},
        {INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(mcf5206eSimReadWord(image, c.position), c.want);
    }
}

TEST(ColdFireRegisters, Pluto6OutputLines)
{
    auto fpga = std::make_unique<std::array<uint8_t, kPluto6FpgaImage>>();
    struct Case {
        const char* name;
        std::array<uint8_t, 8> words;
        int32_t line;
        bool want;
    };
    const Case cases[] = {
        {"word 1 turns on line 0", {0, 0, 0, 1}, 0, true},
        {"and not line 1", {0, 0, 0, 1}, 1, false},
        {"0x80000000 is line 31", {0x80, 0, 0, 0}, 31, true},
        {"and not line 0", {0x80, 0, 0, 0}, 0, false},
        {"line 32 is in the second word", {0, 0, 0, 0, 0, 0, 0, 1}, 32, true},
        {"line 63", {0, 0, 0, 0, 0x80, 0, 0, 0}, 63, true},
        {"line 64 is outside", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 64, false},
        {"line -1 is outside", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fpga->fill(0);
        std::copy(c.words.begin(), c.words.end(), fpga->begin() + kPluto6OutputWords);
        EXPECT_EQ(pluto6OutputOn(*fpga, c.line), c.want);
    }
}

} // namespace
