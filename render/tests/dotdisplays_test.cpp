// Fluorescent dot, dot-matrix, character LCD and graphic matrix display renderers.
#include "render/dotalphadraw.h"
#include "render/dotlcddraw.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Feeds columns, characters, cells and bit planes to four display renderers and probes single dots
// of the resulting images. A test fills a layout entry and calls setup, which works out the dot
// geometry or refuses the size; it then passes in data and reads pixels at places taken from
// columnPos, charPos, cellRect or dotRect. The dot and character displays start their dots 3
// pixels from the top, hence the 3 in many of the positions. After a refused setup the same
// updates must leave the image empty.
constexpr std::uint32_t kOn = 0xFF00FFFF, kOff = 0xFF002C2C, kBack = 0xFF000000;

tamb::LayoutDotAlpha dotAlpha(int kind)
{
    tamb::LayoutDotAlpha e;
    e.componentType = kind;
    // Kind 26 is one even matrix, so the extra space between characters is taken out; other kinds
    // keep the entry's default.
    if (kind == 26)
        e.digitSpacing = 0;
    return e;
}

// Colours of the eight dot rows of column c of a dot display (rows 0..7 from the top).
std::vector<std::uint32_t> columnDots(DotAlphaDraw& d, int c)
{
    const Img32& img = d.image();
    std::vector<std::uint32_t> out;
    const int x = d.columnPos[static_cast<std::size_t>(c)].left;
    for (int n = 0; n < 8; ++n) {
        // One row takes a dot and the gap below it, 2 + 1 = 3 pixels, so row 7 starts at y 24. In
        // a kind 19 image, 27 high, that is below the last character row and reads as background.
        const int y = 3 + n * (d.dotSpacing + d.dotHeight);
        out.push_back(img.contains(x, y) ? img.pixel(x, y) : 0);
    }
    return out;
}

TEST(DotAlphaDrawTest, SizesOfBothKinds)
{
    DotAlphaDraw d;
    ASSERT_TRUE(d.setup(dotAlpha(19)));
    EXPECT_EQ(d.width, 323);
    EXPECT_EQ(d.height, 27);
    DotAlphaDraw m;
    ASSERT_TRUE(m.setup(dotAlpha(26)));
    // 96 columns at a pitch of 3, less the gap after the last, plus a margin of 3 on both sides:
    // 293. The height is 7 gaps, 8 dots of 2 and the margins: 29.
    EXPECT_EQ(m.width, 96 * 3 - 1 + 6);
    EXPECT_EQ(m.height, 7 + 16 + 6);
    // Every dot shows unlit after set-up.
    EXPECT_EQ(columnDots(d, 0)[0], kOff);
    EXPECT_EQ(columnDots(m, 95)[7], kOff);
}

TEST(DotAlphaDrawTest, ColumnsShowTheirBits)
{
    DotAlphaDraw d;
    ASSERT_TRUE(d.setup(dotAlpha(19)));
    std::uint8_t cols[96] = {};
    // Columns 4 and 5 get the same byte, so what differs between them comes from the kind of
    // column: 4 holds character dots, 5 the decimal point.
    cols[4] = 0x81;
    cols[5] = 0x81;
    d.setColumns(cols);
    const auto four = columnDots(d, 4);
    EXPECT_EQ(four[0], kOn) << "bit 7 is the top dot";
    for (int n = 1; n < 7; ++n)
        EXPECT_EQ(four[static_cast<std::size_t>(n)], kOff) << n;
    EXPECT_EQ(four[7], kBack) << "bit 0 is not shown in a character column";
    // The decimal-point column shows only bit 0, at the height of the bottom row.
    const gr32::Rect dp = d.columnPos[5];
    // The bottom character row starts at 3 + 6 * 3 = 21; the point sits one pixel lower, at 22.
    EXPECT_EQ(dp.top, 6 * 3 + 4);
    EXPECT_EQ(d.image().pixel(dp.left, dp.top), kOn);
    // Bit 7 is set in this column too, yet there is no dot at its top to light.
    EXPECT_EQ(d.image().pixel(dp.left, 3), kBack);
    cols[5] = 0x80;
    d.setColumns(cols);
    EXPECT_EQ(d.image().pixel(dp.left, dp.top), kOff) << "bit 7 does not light the point";

    DotAlphaDraw m;
    ASSERT_TRUE(m.setup(dotAlpha(26)));
    std::uint8_t mc[96] = {};
    mc[0] = 0x81;
    m.setColumns(mc);
    const auto first = columnDots(m, 0);
    EXPECT_EQ(first[0], kOn) << "bit 7 on top";
    EXPECT_EQ(first[7], kOn) << "all eight rows shown";
    EXPECT_EQ(first[3], kOff);
}

TEST(DotAlphaDrawTest, Brightness)
{
    DotAlphaDraw d;
    ASSERT_TRUE(d.setup(dotAlpha(19)));
    std::uint8_t cols[96] = {};
    cols[0] = 0x80;
    d.setColumns(cols);
    // A topDot of 0 means the colour is not compared: index 5 gives a dimmed colour, examined
    // after the loop. Indices 40 and -1 both give full brightness.
    struct Case {
        int index, level;
        std::uint32_t topDot;
    } const cases[] = {{0, 0, kOff}, {40, 255, kOn}, {5, 125, 0}, {-1, 255, kOn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        d.setBrightness(c.index);
        EXPECT_EQ(d.level, c.level);
        if (c.topDot != 0)
            EXPECT_EQ(columnDots(d, 0)[0], c.topDot);
    }
    // The loop ended on index -1, so this is the dot at full brightness, as the last check
    // confirms; the dimmed one is read after the next call.
    const std::uint32_t half = columnDots(d, 0)[0];
    d.setBrightness(5);
    const std::uint32_t dim = columnDots(d, 0)[0];
    EXPECT_NE(dim, kOn);
    EXPECT_NE(dim, kOff);
    EXPECT_EQ(half, kOn);
}

TEST(EpochAlphaDrawTest, CharactersCommaAndBlank)
{
    tamb::LayoutEpochAlpha e;
    EpochAlphaDraw d;
    ASSERT_TRUE(d.setup(e));
    // Sixteen characters of 20 pixels plus 3 give 323, and the height is 27, the same size as a
    // kind 19 display.
    EXPECT_EQ(d.width, 16 * (2 + 12 + 6) + 3);
    EXPECT_EQ(d.height, 7 * 3 + 6);
    std::int32_t words[16];
    std::fill(std::begin(words), std::end(words), 32);
    // The low byte is the character and the next one its punctuation: 0x41 is A and 0x2C a comma.
    // In the next word bit 0x20000 blanks the character although its low byte is still A.
    words[0] = 0x2C41;
    words[1] = 0x20041;
    d.setChars(words);
    const Img32& img = d.image();
    const int f = 3;
    auto dotAt = [&](int k, int col, int row) {
        return img.pixel(d.charPos[static_cast<std::size_t>(k)].left + col * f, 3 + row * 3);
    };
    // Capital A is 7C 12 11 12 7C: column 2 lights rows 0 and 4.
    EXPECT_EQ(dotAt(0, 2, 0), kOn);
    EXPECT_EQ(dotAt(0, 2, 1), kOff);
    // 7C has bits 2 to 6 set, so row 2 is lit. Bit 0 is the top row in this font, whereas the dot
    // display above has bit 7 on top.
    EXPECT_EQ(dotAt(0, 0, 2), kOn);
    // Six gaps of 1 and six dots of 2 below the margin, then one pixel more: 22. The comma's tail
    // follows a dot and a gap lower, at 25.
    const int dotTop = 3 + 6 * 1 + 6 * 2 + 1;
    EXPECT_EQ(img.pixel(d.charPos[0].left + 5 * f, dotTop), kOn) << "the comma's dot";
    EXPECT_EQ(img.pixel(d.charPos[0].left + 5 * f, dotTop + 2 + 1), kOn) << "the comma's tail";
    EXPECT_EQ(d.chars[1], 32) << "a blank word is kept as a space";
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(dotAt(1, col, 0), kOff) << col;
    EXPECT_EQ(img.pixel(d.charPos[1].left + 5 * f, dotTop), kOff);
}

TEST(EpochAlphaDrawTest, BrightnessAndUserCharacters)
{
    EpochAlphaDraw d;
    ASSERT_TRUE(d.setup(tamb::LayoutEpochAlpha{}));
    // Index 0 is dim rather than dark: 0 gives 128 and 3 gives 176. Index 7 is full brightness,
    // and so are the out-of-range 9 and -1.
    struct Case {
        int index, level;
    } const cases[] = {{3, 176}, {9, 255}, {0, 128}, {-1, 255}, {7, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        d.setBrightness(c.index);
        EXPECT_EQ(d.level, c.level);
    }
    std::int32_t words[16];
    std::fill(std::begin(words), std::end(words), 3);
    words[5] = 65;
    d.setChars(words);
    const std::uint8_t bar[5] = {0x7F, 0, 0, 0, 0};
    // Defined after the text is set, so the new glyph must appear in the characters already on
    // show. 0x7F fills column 0 from row 0 to row 6 and leaves column 1 dark.
    d.defineChar(bar, 3);
    const Img32& img = d.image();
    for (int k : {0, 4, 15}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(img.pixel(d.charPos[static_cast<std::size_t>(k)].left, 3 + 6 * 3), kOn);
        EXPECT_EQ(img.pixel(d.charPos[static_cast<std::size_t>(k)].left + 3, 3), kOff);
    }
    EXPECT_EQ(img.pixel(d.charPos[5].left + 2 * 3, 3), kOn) << "other characters keep their glyph";
    d.defineChar(bar, 8); // not user-definable
    EXPECT_EQ(d.font[8], dotfont::epochFont()[8]);
}

TEST(DotLcdDrawTest, SizeCellsAndWords)
{
    tamb::LayoutDotLcd e;
    DotLcdDraw d;
    ASSERT_TRUE(d.setup(e));
    EXPECT_EQ(d.width, 227);
    EXPECT_EQ(d.height, 46);
    // The 32 cells form two lines of 16, so cell 17 is the second cell of the lower line.
    EXPECT_EQ(d.cellRect(17).left, 17);
    EXPECT_EQ(d.cellRect(17).top, 25);
    const std::uint32_t on = e.colour1, off = e.colour2;
    // Capital A (7E 09 09 09 7E): column 0 is dark in row 0 and lit in row 1.
    auto dot = [&](int cell, int col, int row) {
        // The dot pitch is 2 pixels both ways. 7E has bit 0 clear and bit 1 set, which makes row 0
        // dark and row 1 lit with bit 0 on top.
        const gr32::Rect r = d.cellRect(cell);
        return d.image().pixel(r.left + col * 2, r.top + row * 2);
    };
    std::int32_t words[32] = {};
    words[0] = 0x41;
    words[1] = 0x41;
    words[2] = 0x41;
    d.setCells(words);
    EXPECT_EQ(dot(0, 0, 1), on);
    EXPECT_EQ(dot(0, 0, 0), off);
    struct Case {
        const char* name;
        std::int32_t word;
        std::uint32_t shown; // column 0, row 1 of cell 1 afterwards
        bool inText;
    } const cases[] = {
        {"0x20 blanks the cell", 0x20, off, true},
        {"0x10041 blanks the cell, the A only in the text image", 0x10041, off, true},
        {"0x40041 leaves the visible cell", 0x40041, on, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from a visible A. Without this the cell blanked by the case
        // before would still be blank when 0x40041, which leaves the cell as it is, comes up.
        words[1] = 0x41;
        d.setCells(words);
        words[1] = c.word;
        d.setCells(words);
        EXPECT_EQ(dot(1, 0, 1), c.shown);
        const gr32::Rect r = d.cellRect(1);
        EXPECT_EQ(d.text.pixel(r.left, r.top + 2), on) << "the text image keeps the last character";
    }
}

TEST(DotLcdDrawTest, Refusals)
{
    struct Case {
        const char* name;
        int a, c, b;
    } const cases[] = {
        {"W = 4096", 42, 4, 2},
        {"W negative", 1, -7, 2},
        {"height not positive", 2, 2, -1},
        {"huge dot width", 1000000000, -2000000000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutDotLcd e;
        // The case lists its sizes in the order a, c, b, and they go to size1, size3 and size2.
        e.size1 = c.a, e.size3 = c.c, e.size2 = c.b;
        DotLcdDraw d;
        EXPECT_FALSE(d.setup(e));
        std::int32_t words[32] = {0x41};
        d.setCells(words);
        EXPECT_TRUE(d.image().isEmpty());
    }
}

TEST(EpochMatrixDrawTest, PlanesGiveDotStates)
{
    tamb::LayoutEpochMatrix e;
    e.width = 42 * 7, e.height = 35 * 7;
    EpochMatrixDraw d;
    ASSERT_TRUE(d.setup(e));
    std::vector<std::uint8_t> planes(1025, 0);
    planes[0] = 0x02; // column 0, row 33
    d.update(planes.data(), planes.size());
    // Dots are numbered up each column from the bottom: number 0 is row 34, number 1 is row 33 and
    // number 34 the top row. Column c therefore starts at c * 35.
    EXPECT_EQ(d.state[1], 1);
    // Dots have a pitch of 7, so adding 3 to the corner of a dot's cell lands in its middle.
    EXPECT_EQ(d.image.pixel(3, 33 * 7 + 3), e.dimColour) << "first on colour";
    // The second plane starts at byte 512 with the same layout as the first. The first plane
    // counts 1 and the second 2, so a dot set in both has state 3.
    planes[512] = 0x02;
    d.update(planes.data(), planes.size());
    EXPECT_EQ(d.image.pixel(3, 33 * 7 + 3), e.brightColour) << "both planes: third on colour";
    // The last dot read: column 41's top row, bit 0x20 of byte 369 (column 41 starts at byte 353, bit 8).
    planes[369] = 0x20;
    d.update(planes.data(), planes.size());
    // The highest number is 41 * 35 + 34 = 1469, the top dot of the last column.
    EXPECT_EQ(d.state[EpochMatrixDraw::kDots - 1], 1);
    EXPECT_EQ(d.image.pixel(41 * 7 + 3, 3), e.dimColour);
    // Column 28 starts at byte 16 with bit 8.
    planes[16] = 0x08;
    d.update(planes.data(), planes.size());
    EXPECT_EQ(d.state[28 * 35], 1);
}

TEST(EpochMatrixDrawTest, GapsAndShortBuffers)
{
    struct Case {
        int size, gap;
    } const cases[] = {{4, 1}, {7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        tamb::LayoutEpochMatrix e;
        e.dotSize = c.size, e.width = 300, e.height = 300;
        EpochMatrixDraw d;
        ASSERT_TRUE(d.setup(e));
        const gr32::Rect r = d.dotRect[34]; // column 0, row 0
        // The gap lies to the left of and above the dot, so the first dot starts at (1, 1) for
        // size 4 and at (2, 2) for size 7.
        EXPECT_EQ(r, (gr32::Rect{c.gap, c.gap, c.size, c.size}));
        // One byte short. The bytes of dot 0 are present in both planes, yet its state stays 0, so
        // the update is dropped whole and not applied in part.
        std::vector<std::uint8_t> planes(EpochMatrixDraw::kBytesRead - 1, 0xFF);
        d.update(planes.data(), planes.size());
        EXPECT_EQ(d.state[0], 0) << "a short buffer is ignored";
        planes.push_back(0xFF);
        d.update(planes.data(), planes.size());
        EXPECT_EQ(d.state[0], 3);
    }
    EpochMatrixDraw none;
    tamb::LayoutEpochMatrix e;
    EXPECT_FALSE(none.setup(e)) << "no size";
    std::vector<std::uint8_t> planes(1025, 0xFF);
    none.update(planes.data(), planes.size());
    EXPECT_TRUE(none.image.isEmpty());
}

TEST(DotDisplaysBadInput, RefusedAndQuiet)
{
    struct Case {
        const char* name;
        tamb::LayoutDotAlpha e;
    };
    std::vector<Case> cases;
    // Each case takes a valid kind 19 entry and spoils it in one way, so a refusal can be put down
    // to that change alone.
    auto add = [&](const char* name, auto change) {
        tamb::LayoutDotAlpha e = dotAlpha(19);
        change(e);
        cases.push_back({name, e});
    };
    add("dot width 0", [](auto& e) { e.dotSizeX = 0; });
    // With both the dot height and the gap at 0 the rows have no pitch and the display no height.
    add("no rows", [](auto& e) { e.dotSizeY = 0, e.dotSpacing = 0; });
    add("width overflow", [](auto& e) { e.dotSizeX = std::numeric_limits<std::int32_t>::max(); });
    add("huge spacing", [](auto& e) { e.digitSpacing = 2000000000; });
    // Nothing overflows here; the size is a valid number but too large to allow.
    add("image beyond the cap", [](auto& e) { e.dotSizeX = 400; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DotAlphaDraw d;
        EXPECT_FALSE(d.setup(c.e));
        std::uint8_t cols[96];
        std::fill(std::begin(cols), std::end(cols), 0xFF);
        d.setColumns(cols);
        d.setBrightness(3);
        // The level keeps its starting value of 255, since brightness is not taken after a refused
        // setup.
        EXPECT_EQ(d.level, 255);
        EXPECT_TRUE(d.image().isEmpty());
    }
    tamb::LayoutEpochAlpha e;
    // About a million fits an int, but five such dots in each of 16 characters would make an image
    // some 84 million pixels wide.
    e.dotSizeX = 1 << 20;
    EpochAlphaDraw ep;
    EXPECT_FALSE(ep.setup(e));
    std::int32_t words[16] = {65};
    ep.setChars(words);
    EXPECT_TRUE(ep.image().isEmpty());
}

} // namespace
