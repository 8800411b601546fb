// LED renderers: single LEDs, colour LEDs and the colour LED matrix.
#include "render/leddraw.h"

#include "render/core/argb.h"

#include <gtest/gtest.h>

namespace {

tamb::LayoutLed led(int w, int h)
{
    tamb::LayoutLed e;
    e.width = w;
    e.height = h;
    return e;
}

// Gives all sixteen entries a different grey: the colours run from 0x11 to 0x88 per channel, the
// state colours from 0x87 to 0xF0. One pixel then identifies the chosen entry.
tamb::LayoutRgbLed rgbLed(int w, int h, bool single)
{
    tamb::LayoutRgbLed e;
    e.width = w;
    e.height = h;
    e.singleChannel = single;
    for (int i = 0; i < 8; ++i) {
        e.colours[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(0xFF000000u | (i + 1) * 0x111111u);
        e.stateColours[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(0xFF000000u | (i + 9) * 0x0F0F0Fu);
    }
    return e;
}

std::uint32_t centre(const Img32& img)
{
    return img.pixel(img.width / 2, img.height / 2);
}

TEST(LedGeometry, UnitAndPenByWidth)
{
    struct Case {
        int width, unit, pen;
    };
    // The figures fit a unit of width / 17 held between 1 and 6, and a pen of half the unit but at
    // least 1. Width 10 would give 0 and is raised to 1; width 119 would give 7 and stays at 6.
    constexpr Case kCases[] = {{10, 1, 1},  {17, 1, 1},  {34, 2, 1}, {68, 4, 2},
                               {102, 6, 3}, {119, 6, 3}, {500, 6, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        const LedGeometry g = ledGeometry(c.width);
        EXPECT_EQ(g.unit, c.unit);
        EXPECT_EQ(g.pen, c.pen);
    }
}

TEST(LedDraw, KeyColourAvoidsTheLedColours)
{
    tamb::LayoutLed e = led(20, 20);
    // The on and off colours occupy two neighbouring values, ...CB and ...CC, which pushes the key
    // on to ...CD. A key equal to a LED colour would make the body transparent.
    e.onColour = 0xFFCDCECBu;
    e.offColour = 0xFFCDCECCu;
    LedDraw d;
    ASSERT_TRUE(d.setup(e));
    // The corner outside the round LED keeps the key, now transparent.
    EXPECT_EQ(d.litImage.pixel(0, 19), 0x00CDCECDu);
    EXPECT_EQ(d.output.pixel(0, 19), 0u);
    EXPECT_TRUE(isOpaqueArgb(centre(d.unlitImage)));
}

TEST(LedDraw, SetLevelsAndSegmentBits)
{
    tamb::LayoutLed e = led(40, 40);
    e.segmentBit = 5;
    LedDraw d;
    ASSERT_TRUE(d.setup(e));
    EXPECT_EQ(d.output.pixel(20, 20), 0xFF800000u) << "unlit body";
    d.set(true, 300);
    EXPECT_EQ(d.level, 255);
    EXPECT_EQ(d.output.pixel(20, 20), 0xFFFF0000u);
    // Plants a marker that no drawing would produce; if it survives the repeated call, nothing was
    // redrawn.
    d.output.pixel(20, 20) = 0x12345678u;
    d.set(true, 300);
    EXPECT_EQ(d.output.pixel(20, 20), 0x12345678u) << "an unchanged call does not redraw";
    // The level alone does not light the LED: at 255 with the state off, the unlit body is shown.
    d.set(false, 255);
    EXPECT_EQ(d.output.pixel(20, 20), 0xFF800000u);

    d.setFromDigit(0x0020);
    // lit keeps the masked bit, not 0 or 1: bit 5 gives 0x20. The word 0x00DF below has every low
    // bit set except that one, so it switches the LED off.
    EXPECT_EQ(d.lit, 0x20);
    EXPECT_EQ(d.output.pixel(20, 20), 0xFFFF0000u);
    d.setBit(0x00DF);
    EXPECT_EQ(d.lit, 0);

    LedDraw none;
    ASSERT_TRUE(none.setup(led(10, 10)));
    none.setBit(0xFFFF);
    EXPECT_EQ(none.lit, 0) << "segment bit -1 is never set by a 16-bit word";
}

TEST(LedDraw, BadSizesFail)
{
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {100000, 10}}) {
        LedDraw d;
        EXPECT_FALSE(d.setup(led(w, h)));
        d.set(true, 255);
        EXPECT_TRUE(d.output.pixels.empty());
        RgbLedDraw r;
        EXPECT_FALSE(r.setup(rgbLed(w, h, false)));
        tamb::LayoutColourLed m;
        m.width = w;
        m.height = h;
        BfmColourLedDraw b;
        EXPECT_FALSE(b.setup(m));
    }
}

TEST(RgbLedDraw, ChannelsPickColours)
{
    RgbLedDraw d;
    ASSERT_TRUE(d.setup(rgbLed(30, 30, false)));
    EXPECT_EQ(centre(d.output), d.colours[0]);
    // Channel 0 fills bits 16 to 23 of the colour word and channel 2 bits 0 to 7. The lit bits 1 +
    // 4 make 5, which is the index of the colour shown.
    d.setChannel(0, true, 200);
    d.setChannel(2, true, 100);
    EXPECT_EQ(d.litBits, 5u);
    EXPECT_EQ(d.colourWord, 200u * 65536 + 100);
    EXPECT_EQ(centre(d.output), d.colours[5]);
    d.setChannel(1, true, 10);
    // Switching a channel off ignores the level passed with it: 77 must not reach the middle byte.
    d.setChannel(1, false, 77);
    EXPECT_EQ(d.litBits, 5u);
    EXPECT_EQ(d.colourWord & 0xFF00u, 0u);
    EXPECT_EQ(d.colours[9], 0xFF000000u | 10 * 0x0F0F0Fu) << "colours 8-15 come from the state colours";

    RgbLedDraw single;
    tamb::LayoutRgbLed flat = rgbLed(30, 30, true);
    flat.style = 2;
    ASSERT_TRUE(single.setup(flat));
    single.setChannel(0, true, 0x123456);
    EXPECT_EQ(centre(single.output), 0xFF123456u) << "the whole level is the body colour";
    EXPECT_EQ(single.output.pixel(0, 0), 0xFF000000u) << "the flat LED's black rim";
}

TEST(BfmColourLedDraw, MatrixCellsAndFrames)
{
    tamb::LayoutColourLed e;
    e.width = 170;
    e.height = 60;
    e.offColour = 0xFF202020u;
    BfmColourLedDraw d;
    ASSERT_TRUE(d.setup(e));
    // The dots are 5 pixels wide and 7 apart. The cell fields describe column 0 of row 0, at the
    // right edge, and columns count leftwards from there.
    EXPECT_EQ(d.dots[0].width, 5);
    EXPECT_EQ(d.cellLeft, 163);
    EXPECT_EQ(d.cellTop, 2);
    EXPECT_EQ(d.cellRight, 168);
    EXPECT_EQ(d.cellBottom, 7);

    std::uint8_t data[48] = {};
    const std::uint8_t groups[6] = {255, 255, 255, 255, 255, 255};
    // Each LED takes two bits, with column 0 in the top pair. 0xC0 sets both bits for yellow; 0x55
    // puts 01, red, in all four pairs, so column 1 would show up if the last row had one.
    data[0] = 0xC0;         // row 0, byte 0: the rightmost LED yellow
    data[7 * 6 + 0] = 0x55; // row 7, byte 0: only column 0 exists there
    d.update(data, groups);
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    const Probe probes[] = {
        {"rightmost LED yellow", 165, 4, 0xFFFFFF00u},
        {"its neighbour unlit", 158, 4, 0xFF202020u},
        {"last row column 0 red", 165, 2 + 7 * 7 + 2, 0xFFFF0000u},
        {"last row column 1 never drawn", 158, 2 + 7 * 7 + 2, 0xFF000000u},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(d.output.pixel(p.x, p.y), p.colour);
    }
    EXPECT_EQ(d.previous[0], 0xC0);
    d.output.pixel(165, 4) = 0;
    d.update(data, groups);
    EXPECT_EQ(d.output.pixel(165, 4), 0u) << "nothing changed, nothing redrawn";
    // The yellow comes back although no data is passed, so the redraw works from the frame kept in
    // previous.
    d.update(nullptr, groups);
    EXPECT_EQ(d.output.pixel(165, 4), 0xFFFFFF00u) << "a null frame redraws every cell";
}

} // namespace
