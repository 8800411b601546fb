/*
 * Checks exact pixels after a feathered disc is drawn into an image and after sprites are blended
 * over one. The disc cases cover its core, its soft rim and geometry that is huge, far away or not
 * a number. The sprite cases draw into the same target one after another, so each expected pixel
 * depends on the calls before it.
 */
#include "render/core/softdisc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

Img32 filled(int w, int h, std::uint32_t c)
{
    Img32 i;
    i.setSize(w, h, c);
    return i;
}

TEST(SoftDisc, CoreFeatherAndOutside)
{
    // The 5 x 5 dot of a colour LED matrix with pitch 7 and gap 2.
    Img32 dot = filled(5, 5, 0xFF000000u);
    // Distances run from whole pixel coordinates to the centre (2.5, 2.5). The corner is 3.54
    // away, past the rim's end at 3.
    drawSoftDisc(dot, 0xFFFF0000u, 2.5f, 2.5f, 2.5f, 1.0f);
    struct Case {
        const char* name;
        int x, y;
        std::uint32_t expected;
    };
    constexpr Case kCases[] = {
        {"centre", 2, 2, 0xFFFF0000u},
        {"corner is beyond the feather", 0, 0, 0xFF000000u},
        // distance 2.55: weight trunc((2.5 - 2.55) * 2 * 127.5 + 127.5) = 114
        {"feather ring", 0, 2, 0xFF720000u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dot.pixel(c.x, c.y), c.expected);
    }
}

TEST(SoftDisc, BadGeometryStaysInside)
{
    struct Case {
        const char* name;
        float cx, cy, r, f;
        std::uint32_t corner;
    };
    // NaN fails ordered comparisons, so a range check written only as a rejection would let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"far outside", -1000.0f, -1000.0f, 5.0f, 1.0f, 0xFF000000u},
        {"huge radius covers everything", 2.0f, 2.0f, 1e30f, 1.0f, 0xFFFFFFFFu},
        {"not a number", nan, 2.0f, 3.0f, 1.0f, 0xFF000000u},
        {"no feather", 2.0f, 2.0f, 1.0f, 0.0f, 0xFF000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Img32 img = filled(4, 4, 0xFF000000u);
        drawSoftDisc(img, 0xFFFFFFFFu, c.cx, c.cy, c.r, c.f);
        EXPECT_EQ(img.pixel(0, 0), c.corner);
        EXPECT_EQ(img.pixels.size(), 16u);
    }
}

TEST(SoftDisc, SpritesBlendByMasterAlphaAndClip)
{
    Img32 sprite = filled(2, 2, 0xFFFFFFFFu);
    sprite.pixel(1, 1) = 0; // transparent: never drawn
    Img32 target = filled(3, 3, 0xFF000000u);
    blendSprite(sprite, target, 2, 2, 255);
    EXPECT_EQ(target.pixel(2, 2), 0xFFFFFFFFu);
    // Only sprite pixel (1, 1) lands on the target, at (0, 0), and it is the transparent one.
    blendSprite(sprite, target, -1, -1, 128);
    EXPECT_EQ(target.pixel(0, 0), 0xFF000000u) << "the sprite's transparent pixel";
    blendSprite(sprite, target, 0, 0, 128);
    EXPECT_EQ(target.pixel(0, 0), 0xFF808080u);
    // Adding the sprite's height to the largest int overflows, so clipping has to cope with such
    // offsets without wrapping back into the image.
    blendSprite(sprite, target, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 255);
    EXPECT_EQ(target.pixel(1, 1), 0xFF000000u);

    Img32 same = filled(3, 3, 0xFF000000u);
    blendSameSize(filled(3, 3, 0xFFFFFFFFu), same, 255);
    EXPECT_EQ(same.pixel(1, 1), 0xFFFFFFFFu);
    blendSameSize(filled(2, 3, 0xFF00FF00u), same, 255);
    EXPECT_EQ(same.pixel(1, 1), 0xFFFFFFFFu) << "a different size draws nothing";
}

} // namespace
