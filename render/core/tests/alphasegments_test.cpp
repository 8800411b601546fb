// Segment fonts, device order, brightness tables and cell outlines of the alphanumeric displays.
#include "render/core/alphasegments.h"

#include <gtest/gtest.h>

namespace {

// Sets one bit per listed number, so a font word can be written as the segments it lights: {14,
// 19} gives 0x84000. Order and repeats make no difference because the bits are ORed, but each
// number must lie in 0 to 31 for the shift to be defined.
std::uint32_t bits(std::initializer_list<int> list)
{
    std::uint32_t w = 0;
    for (int b : list)
        w |= 1u << b;
    return w;
}

TEST(AlphaFonts, WordsAndChanges)
{
    struct Case {
        const char* name;
        int font, code;
        std::uint32_t word;
    } const cases[] = {
        {"font 0 A", 0, 1, bits({0, 1, 2, 4, 5, 6, 7})},
        {"font 0 zero has both diagonals", 0, 48, bits({0, 1, 2, 3, 4, 5, 10, 13})},
        {"font 0 comma", 0, 44, bits({14, 19})},
        {"font 1 [ uses split bars", 1, 27, bits({0, 3, 4, 5, 15, 18})},
        {"font 2 ! differs from font 1", 2, 33, 0x24C8},
        {"font 1 % ", 1, 37, 0x2B6E5},
        {"font 2 % is blank", 2, 37, 0},
        {"unchanged codes follow font 0", 2, 1, bits({0, 1, 2, 4, 5, 6, 7})},
        {"code masked to six bits", 0, 64 + 1, bits({0, 1, 2, 4, 5, 6, 7})},
        {"font 3 has no words", 3, 1, 0},
        {"negative font has no words", -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole word is compared, so a segment lit by mistake fails as surely as one left
        // dark.
        EXPECT_EQ(alpha::fontWord(c.font, c.code), c.word);
    }
}

TEST(AlphaFonts, DeviceOrderAndBrightness)
{
    // Remapping moves bits rather than masking them: 0x4 goes from bit 2 to bit 0, and 0x1000 from
    // bit 12 to bit 14. All sixteen device bits together give just fifteen segment bits, 0 to 14.
    EXPECT_EQ(alpha::remapDeviceWord(0x4), 1u) << "mask 0x4 is the top bar";
    EXPECT_EQ(alpha::remapDeviceWord(0x1000), 1u << 14) << "mask 0x1000 is the dot";
    EXPECT_EQ(alpha::remapDeviceWord(0xFFFF), 0x7FFFu);
    // Levels 0 and 31 are accepted and -1 and 32 answer -1, so callers must test for the negative
    // value. The first argument matters even at level 0, where 25 gives 0 and 7 gives 15.
    EXPECT_EQ(alpha::brightnessLevel(25, 5), 125);
    EXPECT_EQ(alpha::brightnessLevel(25, 0), 0);
    EXPECT_EQ(alpha::brightnessLevel(7, 0), 15);
    EXPECT_EQ(alpha::brightnessLevel(7, 31), 255);
    EXPECT_EQ(alpha::brightnessLevel(25, 32), -1);
    EXPECT_EQ(alpha::brightnessLevel(25, -1), -1);
}

TEST(AlphaOutlines, CentreNotchOnTallDisplays)
{
    // Heights 19 and 20 share the lower edge 17 and the ten-vertex bar, while 18 gives 15 and six
    // vertices, so the notch starts between 18 and 19.
    struct Case {
        int height;
        float y1;
        std::size_t barVertices;
    } const cases[] = {{20, 17.0f, 10}, {19, 17.0f, 10}, {18, 15.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const alpha::CellGeometry p = alpha::cellGeometry(5, 4, 20, c.height, 2, 0, 90, 48);
        EXPECT_FLOAT_EQ(p.Y0, 2.0f);
        EXPECT_FLOAT_EQ(p.Y1, c.y1);
        EXPECT_EQ(alpha::segmentOutline(0, p).size(), c.barVertices);
        EXPECT_EQ(alpha::segmentOutline(3, p).size(), c.barVertices);
        // Segment 15 keeps six vertices at each of these heights; the notch alters bars 0 and 3
        // but not this one.
        EXPECT_EQ(alpha::segmentOutline(15, p).size(), 6u);
    }
}

TEST(AlphaOutlines, DiscSegmentsHaveNoPolygon)
{
    const alpha::CellGeometry p = alpha::cellGeometry(5, 4, 20, 24, 2, 0, 90, 48);
    EXPECT_TRUE(alpha::segmentOutline(alpha::kDot, p).empty());
    EXPECT_TRUE(alpha::segmentOutline(alpha::kComma, p).empty());
    EXPECT_TRUE(alpha::segmentOutline(20, p).empty());
    // The loop ends at 18 because index 19 and up are not ordinary polygons here, and the dot is
    // skipped since its outline was just required to be empty.
    for (int k = 0; k < 19; ++k) {
        if (k != alpha::kDot)
            EXPECT_GE(alpha::segmentOutline(k, p).size(), 6u) << k;
    }
    // The centre column sits at the ratio of the box's left and right edges.
    EXPECT_FLOAT_EQ(p.Xc, 0.48f * (2.5f + 17.5f));
}

} // namespace
