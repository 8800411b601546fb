// Colour arithmetic: the exact rounding of every per-channel rule and the draw-mode table.
#include "render/core/argb.h"
#include "render/core/img32.h"

#include <gtest/gtest.h>

namespace {

// The weight runs from 0 to 256, and each channel is (second * 256 + (first - second) * w + 128)
// >> 8. White on zero at 255 gives 65153 >> 8 = 254, so only 256 reproduces the first colour in
// full. The added 128 is what lets a difference of 1 at weight 128 come out as 1.
TEST(Argb, BlendWeights)
{
    struct Case {
        const char* name;
        std::uint32_t first, second;
        int w;
        std::uint32_t out;
    };
    const Case cases[] = {
        {"white onto transparent at 255", 0xFFFFFFFFu, 0x00000000u, 255, 0xFEFEFEFEu},
        {"white onto transparent at 256", 0xFFFFFFFFu, 0x00000000u, 256, 0xFFFFFFFFu},
        {"white onto transparent at 0", 0xFFFFFFFFu, 0x00000000u, 0, 0x00000000u},
        {"half way rounds up", 0xFF000001u, 0xFF000000u, 128, 0xFF000001u},
        {"toward a darker colour", 0xFF000000u, 0xFFFFFFFFu, 128, 0xFF808080u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blendArgb(c.first, c.second, c.w), c.out);
    }
}

TEST(Argb, ModulateAndSaturatingAdd)
{
    // Modulation is (a * b) >> 8, so white is not neutral: 255 * 255 >> 8 = 254. In the next case
    // 0x40 * 0x80 >> 8 gives 0x20, and alpha is multiplied like the colours.
    EXPECT_EQ(argbModulate(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFEFEFEFEu);
    EXPECT_EQ(argbModulate(0x80FF4000u, 0xFF808080u), 0x7F7F2000u);
    // Each channel stops at 255 by itself: 0x80 + 0x90 and 0xFF + 0x02 both become 0xFF, while
    // 0x10 + 0x40 stays 0x50. The line after it reaches exactly 0xFF in all four channels, the
    // largest sum that needs no clamping.
    EXPECT_EQ(argbAddSat(0x80FF1020u, 0x90024010u), 0xFFFF5030u);
    EXPECT_EQ(addSaturatedArgb(0x01010101u, 0xFEFEFEFEu), 0xFFFFFFFFu);
}

TEST(Argb, Merge)
{
    // Half-transparent red over opaque blue: alpha saturates (255 + 128 - 128); red keeps
    // (255 * 128) >> 8 = 127, blue keeps 254 - (254 * 128 >> 8) = 127; both scaled by 257 >> 8.
    EXPECT_EQ(argbMerge(0x80FF0000u, 0xFF0000FFu) >> 24, 0xFFu);
    EXPECT_EQ(argbMerge(0x80FF0000u, 0xFF0000FFu), 0xFF7F007Fu);
    // A transparent side hands back the other colour bit for bit, and an opaque source hands back
    // itself. These exact results matter because the general formula truncates and would darken
    // the colour slightly.
    EXPECT_EQ(argbMerge(0x00123456u, 0x80ABCDEFu), 0x80ABCDEFu);
    EXPECT_EQ(argbMerge(0x40123456u, 0x00ABCDEFu), 0x40123456u);
    EXPECT_EQ(argbMerge(0xFF123456u, 0x80ABCDEFu), 0xFF123456u);
}

// Below 255 the master alpha itself is the blend weight, so an opaque white at 254 gives (255 *
// 254 + 128) >> 8 = 253, or 0xFD. At 255 the source alpha decides instead: 0x80 blends at weight
// 128, and the result's alpha is mixed too, from 255 and 128 to 192, or 0xC0.
TEST(Argb, MasterAlphaRules)
{
    struct Case {
        const char* name;
        std::uint32_t src, dst;
        int m;
        std::uint32_t out;
    };
    const Case cases[] = {
        {"master 0 never draws", 0xFFFFFFFFu, 0xFF000000u, 0, 0xFF000000u},
        {"master 254, source alpha 0: weight 254 < 256", 0x00FFFFFFu, 0xFF000000u, 254, 0xFF000000u},
        {"master 254, opaque source: weight 254", 0xFFFFFFFFu, 0xFF000000u, 254, 0xFFFDFDFDu},
        {"master 128, opaque source: weight 128", 0xFFFFFFFFu, 0xFF000000u, 128, 0xFF808080u},
        {"master 255, transparent source", 0x00FFFFFFu, 0xFF000000u, 255, 0xFF000000u},
        {"master 255, opaque source replaces", 0xFF123456u, 0x00000000u, 255, 0xFF123456u},
        {"master 255, half source blends by its alpha", 0x80FFFFFFu, 0xFF000000u, 255, 0xC0808080u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The blend writes through its second argument, so it works on a copy and the table stays
        // constant.
        std::uint32_t d = c.dst;
        blendMasterAlpha(c.src, d, c.m);
        EXPECT_EQ(d, c.out);
    }
}

TEST(Argb, Bilinear)
{
    // Right samples mix toward the left by wx, then the lower row toward the upper by wy.
    EXPECT_EQ(bilinearArgb(256, 256, 0x11223344u, 0, 0, 0), 0x11223344u);
    EXPECT_EQ(bilinearArgb(0, 0, 0, 0, 0, 0x55667788u), 0x55667788u);
    // Both mixes truncate. The only blue sample is the upper left one, so 255 * 128 >> 8 = 127 and
    // then 127 * 128 >> 8 = 63, or 0x3F; rounding as blendArgb does would give 0x40.
    EXPECT_EQ(bilinearArgb(128, 128, 0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFF000000u), 0xFF00003Fu);
}

TEST(DrawMode, Apply)
{
    struct Case {
        const char* name;
        // The four numbers are, in order, the draw mode (0 copies, 1 combines, 2 is custom), the
        // way of combining (0 blend, 1 merge, 2 modulate), the master alpha, and the custom kind.
        // Custom kind 2 reads the master alpha as a colour to add instead.
        gr32c::Mode mode;
        std::uint32_t src, dst, out;
    };
    const Case cases[] = {
        {"opaque copies", {0, 0, 255, 0}, 0x00123456u, 0xFFFFFFFFu, 0x00123456u},
        // Luminance 61/174/21 of the source becomes the alpha: white gives (256 * 255) >> 8.
        {"luminance of white", {2, 0, 255, 1}, 0xFFFFFFFFu, 0xFF102030u, 0xFF102030u},
        {"luminance of red", {2, 0, 255, 1}, 0xFFFF0000u, 0xFF102030u, 0x3C102030u},
        {"luminance of green", {2, 0, 255, 1}, 0xFF00FF00u, 0xFF102030u, 0xAD102030u},
        {"luminance of blue", {2, 0, 255, 1}, 0xFF0000FFu, 0xFF102030u, 0x14102030u},
        {"luminance keeps a transparent destination", {2, 0, 255, 1}, 0xFFFFFFFFu, 0x00102030u, 0x00102030u},
        {"add colour of master alpha", {2, 0, 0x00101010, 2}, 0x80F00010u, 0x00000000u, 0x80FF1020u},
        {"add colour skips black", {2, 0, 0x00101010, 2}, 0xFF000000u, 0x12345678u, 0x12345678u},
        {"add onto visible", {2, 0, 255, 3}, 0x10F01010u, 0x80202020u, 0x90FF3030u},
        {"add onto transparent does nothing", {2, 0, 255, 3}, 0x10F01010u, 0x00202020u, 0x00202020u},
        {"unknown custom kind copies", {2, 0, 255, 9}, 0x11223344u, 0xFFFFFFFFu, 0x11223344u},
        {"merge", {1, 1, 255, 0}, 0x80FF0000u, 0xFF0000FFu, 0xFF7F007Fu},
        {"merge with master alpha 0 keeps", {1, 1, 0, 0}, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu},
        {"modulate leaves transparent at 255", {1, 2, 255, 0}, 0xFF808080u, 0x00FFFFFFu, 0x00FFFFFFu},
        {"modulate transparent at 100", {1, 2, 100, 0}, 0xFF808080u, 0x00FFFFFFu, 0x007F7F7Fu},
        {"blend at 128", {1, 0, 128, 0}, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u},
        {"other draw mode blends", {7, 5, 255, 0}, 0xFFABCDEFu, 0xFF000000u, 0xFFABCDEFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t d = c.dst;
        // The luminance rows follow from one product: red gives 61 * 255 >> 8 = 60, or 0x3C, as
        // the new alpha, while the destination keeps its colour channels.
        c.mode.apply(c.src, d);
        EXPECT_EQ(d, c.out);
    }
}

} // namespace
