#include "devices/graphiclcd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Lcd {
    std::unique_ptr<Z20GraphicLcd> p = std::make_unique<Z20GraphicLcd>();
    Z20GraphicLcd& l = *p;
    Lcd()
    {
        l.width = 48;
        l.height = 16;
        l.areaWidth = 8;
        l.graphicWidth = 8;
        l.textHome = 0x0000;
        l.graphicHome = 0x0800;
        l.displayFlags = 0x04; // text on
    }
};

TEST(GraphicLcd, TextPixels)
{
    std::vector<uint8_t> rom(256 * 8, 0);
    rom['A' * 8 + 0] = 0x21; // bits 5 and 0
    struct Case {
        const char* name;
        int font;
        bool withRom;
        uint8_t code, modeBits;
        int x;
        bool want;
    };
    const Case cases[] = {
        {"6-pixel font: x 0 is bit 5", 6, true, 'A', 0, 0, true},
        {"6-pixel font: x 5 is bit 0", 6, true, 'A', 0, 5, true},
        {"6-pixel font: x 1 is bit 4", 6, true, 'A', 0, 1, false},
        {"8-pixel font: x 2 is bit 5", 8, true, 'A', 0, 2, true},
        {"without a ROM codes below 128 are dark", 6, false, 'A', 0, 0, false},
        {"code 200 comes from CG RAM", 8, true, 200, 0, 0, true},
        {"mode bit 3 takes CG RAM for all", 8, true, 'A', 0x08, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lcd d;
        d.l.fontWidth = c.font;
        d.l.cgRom = c.withRom ? rom.data() : nullptr;
        d.l.mode = c.modeBits;
        d.l.displayRam[0] = c.code;
        d.l.cgOffset = 1;
        d.l.displayRam[(256 + 200) * 8 + 0] = 0x80; // CG RAM pattern of code 200
        EXPECT_EQ(d.l.textPixel(c.x, 0), c.want);
    }
}

TEST(GraphicLcd, CursorAttributesAndCombinations)
{
    Lcd d;
    d.l.displayFlags = 0x04 | 0x02; // text and cursor
    d.l.cursorLines = 2;
    d.l.cursorColumn = 1;
    d.l.cursorRow = 0;
    EXPECT_TRUE(d.l.textPixel(8, 7));
    EXPECT_TRUE(d.l.textPixel(8, 6));
    EXPECT_FALSE(d.l.textPixel(8, 5));
    // Attribute mode with graphics on: 3 blanks the cursor too, 5 inverts.
    d.l.mode = 4;
    d.l.displayFlags |= 0x08;
    d.l.displayRam[0x0800 + 1] = 3;
    EXPECT_FALSE(d.l.textPixel(8, 7));
    d.l.displayRam[0x0800 + 1] = 5;
    EXPECT_FALSE(d.l.textPixel(8, 7));
    EXPECT_TRUE(d.l.textPixel(8, 0));

    struct Case {
        uint8_t mode;
        bool text, graphic, want;
    };
    const Case cases[] = {
        {0, true, false, true}, {0, false, true, true},  {1, true, true, false},
        {1, true, false, true}, {3, true, false, false}, {3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << c.text << c.graphic);
        Lcd e;
        std::vector<uint8_t> rom(256 * 8, 0);
        rom[1 * 8] = c.text ? 0x80 : 0;
        e.l.cgRom = rom.data();
        e.l.displayRam[0] = 1;
        e.l.displayRam[0x0800] = c.graphic ? 0x80 : 0;
        e.l.mode = c.mode;
        e.l.displayFlags = 0x0C;
        EXPECT_EQ(e.l.pixel(0, 0), c.want);
    }
}

TEST(GraphicLcd, RenderAndUnusableRecords)
{
    Lcd d;
    d.l.displayFlags = 0x08; // graphics alone
    d.l.displayRam[0x0800 + 8] = 0x81;
    std::vector<uint8_t> out(48 * 16, 9);
    ASSERT_TRUE(d.l.render(out.data(), out.size()));
    EXPECT_EQ(out[48 + 0], 1);
    EXPECT_EQ(out[48 + 7], 1);
    EXPECT_EQ(out[48 + 1], 0);
    EXPECT_EQ(out[0], 0);

    struct Case {
        const char* name;
        int font, width, height;
    };
    const Case cases[] = {
        {"font width 0", 0, 48, 16},
        {"font width 9", 9, 48, 16},
        {"side above 4096", 8, 4097, 16},
        {"negative height", 8, 48, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lcd e;
        e.l.fontWidth = c.font;
        e.l.width = c.width;
        e.l.height = c.height;
        std::vector<uint8_t> buf(64, 9);
        EXPECT_FALSE(e.l.unusable().empty());
        EXPECT_FALSE(e.l.render(buf.data(), buf.size()));
        EXPECT_EQ(buf[0], 9) << "nothing rendered";
    }
    Lcd odd;
    odd.l.fontWidth = 0;
    odd.l.displayFlags = 0x0C;
    EXPECT_FALSE(odd.l.pixel(3, 3)) << "a pixel test of an unusable record shows nothing";
    odd.l.fontWidth = 8;
    odd.l.displayRam.fill(0xFF);
    EXPECT_FALSE(odd.l.graphicPixel(-1, 0));
    EXPECT_TRUE(odd.l.graphicPixel(1, 0));
    Lcd none;
    none.l.height = 0;
    EXPECT_TRUE(none.l.render(nullptr, 0)) << "a screen with no rows renders nothing";
}

} // namespace
