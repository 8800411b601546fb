// The displays fed through their renderers or painted by the Cabinet from the machine's frames:
// who receives which frame, and the dot rules of the IGT VFD, Proconn, Astra and Maygay pictures.
#include "layout/layout.h"
#include "ui/cabinet/displayfeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <vector>

namespace {

constexpr std::uint32_t kLit = 0xFF00FF00, kUnlit = 0xFF101010, kGround = 0xFF000000;

// A fake machine with the displays whose boards hand over their state, counting every request.
struct PainterMachine {
    // a, b and lcd are current states: each request copies them out and succeeds, so a test can
    // edit them between drains. The deques are queues and lose one frame with each answer.
    EpochAlphaFrame a, b;
    DotLcdFrame lcd;
    std::deque<DotAlphaFrame> rows[2];
    std::vector<std::uint8_t> igt;
    std::deque<std::vector<std::uint8_t>> epochMatrix, astra, maygay, colourLed;
    int dotAlphaAsks = 0, stateAsks = 0;

    DisplayFrameSource source()
    {
        DisplayFrameSource s;
        s.dotAlphaFrame = [this](int row, DotAlphaFrame& f) {
            ++dotAlphaAsks;
            // The request is counted before the row is checked, so a refused one still shows in
            // dotAlphaAsks. The range test must come first, as rows has only two entries.
            if (row < 0 || row > 1 || rows[row].empty())
                return false;
            f = rows[row].front();
            rows[row].pop_front();
            return true;
        };
        s.epochAlphaFrameA = [this](EpochAlphaFrame& f) {
            ++stateAsks;
            f = a;
            return true;
        };
        s.epochAlphaFrameB = [this](EpochAlphaFrame& f) {
            ++stateAsks;
            f = b;
            return true;
        };
        s.dotLcdFrame = [this](DotLcdFrame& f) {
            ++stateAsks;
            f = lcd;
            return true;
        };
        s.igtVfdFrame = [this](std::uint8_t* out) {
            if (igt.empty())
                return false;
            std::copy(igt.begin(), igt.end(), out);
            return true;
        };
        // The returned callback keeps a reference to the member queue itself, not to the
        // parameter, so it stays valid after queued returns and sees frames pushed later. It lasts
        // only as long as the machine.
        const auto queued = [](std::deque<std::vector<std::uint8_t>>& q) {
            return [&q](std::uint8_t* out) {
                if (q.empty())
                    return false;
                std::copy(q.front().begin(), q.front().end(), out);
                q.pop_front();
                return true;
            };
        };
        s.epochMatrixFrame = queued(epochMatrix);
        s.astraFrame = queued(astra);
        s.maygayFrame = queued(maygay);
        s.bfmColourLedFrame = queued(colourLed);
        return s;
    }
};

tamb::Layout painterLayout()
{
    tamb::Layout l;
    for (int n : {0, 1}) {
        tamb::LayoutEpochAlpha e;
        e.number = n;
        l.epochAlphas.push_back(e);
        tamb::LayoutDotAlpha d;
        d.number = n;
        d.width = 200;
        d.height = 20;
        l.dotAlphas.push_back(d);
    }
    // These start at 2, so index and number differ: dotLcds[0] is number 2 and dotLcds[1] is
    // number 3.
    for (int n : {2, 3}) {
        tamb::LayoutDotLcd e;
        e.number = n;
        l.dotLcds.push_back(e);
    }
    return l;
}

} // namespace

TEST(DisplayFeedRouting, EpochAlphaSourcesAndDotLcdNumbers)
{
    DisplayFeeds feeds, mirror;
    feeds.build(painterLayout());
    mirror.build(painterLayout());
    ASSERT_EQ(feeds.epochAlphas.size(), 2u);
    ASSERT_EQ(feeds.dotLcds.size(), 2u);
    PainterMachine m;
    // The text is handed over because A's counter, 1, differs from the 0 the display has stored;
    // the changed character alone would not do it.
    m.a.chars[0] = 'A';
    m.a.textCount = 1;
    m.b.chars[0] = 'B';
    // Bit 2 of the flags marks user character 2. Each character has 5 bytes, so its first column
    // is userChars[10], which arrives as font[2][0].
    m.b.userFlags = 0x04;
    m.b.userChars[2 * 5] = 0x7F;
    m.b.userCount = 1;
    m.lcd.words[0] = 'L';
    m.lcd.counter = 1;
    // Source B's text counter has not moved from the stored 0: only A's text is shown.
    m.b.textCount = 0;
    feeds.drain(m.source(), [&] { return std::vector<DisplayFeeds*>{&mirror}; });
    EXPECT_EQ(feeds.epochAlphas[0].draw->chars[0], 'A');
    EXPECT_NE(feeds.epochAlphas[1].draw->chars[0], 'A') << "number 1 takes only source B";
    EXPECT_EQ(feeds.epochAlphas[1].draw->font[2][0], 0x7F) << "B's changed user character 2";
    // Number 0 takes from both sources: its text came from A and this user character from B.
    EXPECT_EQ(feeds.epochAlphas[0].draw->font[2][0], 0x7F);
    EXPECT_NE(feeds.epochAlphas[0].draw->font[1][0], 0x7F) << "only the flagged character";
    EXPECT_NE(feeds.dotLcds[0].draw->cells[0], 'L') << "a DotLCD numbered 2 receives nothing";
    EXPECT_EQ(feeds.dotLcds[1].draw->cells[0], 'L');
    EXPECT_NE(mirror.epochAlphas[0].draw->chars[0], 'A') << "these states are never mirrored";
    EXPECT_NE(mirror.dotLcds[1].draw->cells[0], 'L');

    // B's counter now differs from the stored one while A's is still 1, so B's text replaces the
    // 'A' in number 0 and reaches number 1 for the first time.
    m.b.textCount = 2;
    feeds.drain(m.source(), {});
    EXPECT_EQ(feeds.epochAlphas[0].draw->chars[0], 'B');
    EXPECT_EQ(feeds.epochAlphas[1].draw->chars[0], 'B');
    // Unchanged counters hand nothing over, whatever the state says.
    m.a.chars[0] = 'Z';
    feeds.drain(m.source(), {});
    EXPECT_EQ(feeds.epochAlphas[0].draw->chars[0], 'B');

    // A front that is not live still reads these two for itself, and no queue.
    const int asks = m.stateAsks, rowAsks = m.dotAlphaAsks;
    m.rows[0].push_back(DotAlphaFrame{});
    // The false marks this front as not live. It makes three requests, one each for A, B and the
    // DotLCD. As nothing was mirrored to it earlier, the DotLCD's counter 1 is still new to it and
    // the 'L' arrives.
    mirror.drain(m.source(), {}, false);
    EXPECT_EQ(m.stateAsks, asks + 3);
    EXPECT_EQ(m.dotAlphaAsks, rowAsks) << "no queue is asked";
    EXPECT_EQ(mirror.dotLcds[1].draw->cells[0], 'L');
    EXPECT_EQ(m.rows[0].size(), 1u);
}

TEST(DisplayFeedRouting, DotAlphaRowsGoToTheirNumbers)
{
    DisplayFeeds feeds, mirror;
    feeds.build(painterLayout());
    mirror.build(painterLayout());
    ASSERT_TRUE(feeds.dotAlphas[0].draw->ready);
    PainterMachine m;
    DotAlphaFrame first, second, levelOnly;
    first.hasColumns = true;
    first.columns[0] = 0x11;
    second.hasColumns = second.hasLevel = true;
    second.columns[0] = 0x22;
    second.level = 5;
    levelOnly.hasLevel = true;
    levelOnly.level = 7;
    // Row 0 gets 0x11 and then 0x22 with level 5, so the final 0x22 shows that the later frame was
    // applied last. Row 1 gets a level without columns, which must leave its columns at 0.
    m.rows[0] = {first, second};
    m.rows[1] = {levelOnly};
    feeds.drain(m.source(), [&] { return std::vector<DisplayFeeds*>{&mirror}; });
    for (DisplayFeeds* f : {&feeds, &mirror}) {
        EXPECT_EQ(f->dotAlphas[0].draw->columns[0], 0x22) << "both frames, in order";
        EXPECT_EQ(f->dotAlphas[0].draw->brightnessIndex, 5);
        EXPECT_EQ(f->dotAlphas[1].draw->columns[0], 0) << "a level without data";
        EXPECT_EQ(f->dotAlphas[1].draw->brightnessIndex, 7);
    }

    // A device that answers its current state every time is read until it repeats itself, not to
    // the cap; a queue holding the same frame twice loses nothing by it.
    int asks = 0;
    DisplayFrameSource device;
    device.dotAlphaFrame = [&](int row, DotAlphaFrame& f) {
        ++asks;
        // The frame is rebuilt from nothing on every request, so successive answers are equal
        // whatever the caller passed in. The first answer for row 0 is applied, the second repeats
        // it and ends the row; row 1 refuses at once.
        f = DotAlphaFrame{};
        f.hasColumns = row == 0;
        f.columns[1] = 0x33;
        return row == 0;
    };
    feeds.drain(device, {});
    EXPECT_EQ(asks, 3) << "row 0 twice, row 1 once";
    EXPECT_EQ(feeds.dotAlphas[0].draw->columns[1], 0x33);
}

TEST(DisplayPainters, IgtVfdColumnsAndUnchangedBytes)
{
    tamb::LayoutIgtVfd e;
    e.width = 600;
    e.height = 60;
    e.dotSize = 1;
    e.dotSpacing = 2;
    e.onColour = kLit;
    e.offColour = kUnlit;
    IgtVfdRecord r = makeIgtVfd(e);
    ASSERT_TRUE(r.ready);
    // The pitch is dotSize 1 plus dotSpacing 2. Dots start one pitch in from the edge, so column 1
    // stands at x 6 and the top row at y 3. The lower half begins at 9 * 3 = 27, and its bottom
    // dot is at 27 + 21 = 48.
    const int p = 3;
    EXPECT_EQ(r.picture.pixel(p, p), kUnlit) << "the set-up paints every dot off";
    std::array<std::uint8_t, 384> frame{};
    frame[1] = 0x01;   // column 1, upper half, top dot
    frame[382] = 0x80; // column 0, lower half, bottom dot
    EXPECT_TRUE(updateIgtVfd(r, frame.data()));
    EXPECT_EQ(r.picture.pixel(2 * p, p), kLit);
    EXPECT_EQ(r.picture.pixel(p, 9 * p + 7 * p), kLit);
    EXPECT_EQ(r.picture.pixel(p, p), kUnlit);
    EXPECT_FALSE(updateIgtVfd(r, frame.data())) << "unchanged bytes paint nothing";

    // A layout without a size or dot makes no display at all.
    e.dotSpacing = 0;
    // Size and dotSize are still valid here, so a spacing of 0 is enough by itself to leave the
    // record not ready.
    EXPECT_FALSE(makeIgtVfd(e).ready);
}

TEST(DisplayPainters, ProconnCellsFromTheGlyphStrip)
{
    tamb::LayoutProconnMatrix e;
    e.dotSize = 3;
    e.onColour = kLit;
    e.offColour = kUnlit;
    e.backgroundColour = kGround;
    ProconnRecord r = makeProconnMatrix(e);
    // A cell is 5 by 7 dots of 3 pixels plus 2 pixels of frame, that is 17 by 23. Twenty cells
    // across and four down, plus one closing pixel, give 341 by 93.
    EXPECT_EQ(r.picture.width, 18 + 300 + 23);
    EXPECT_EQ(r.picture.height, 84 + 2 + 7);
    std::array<std::uint8_t, 80> frame{};
    // As nothing counts as changed, no cell is drawn, and the first dot's place still shows the
    // background rather than the off colour.
    EXPECT_EQ(updateProconnMatrix(r, frame.data()), 0) << "codes 0 are what the copy starts with";
    EXPECT_EQ(r.picture.pixel(2, 2), kGround);
    frame[0] = 'A';  // column 0 is 0x7E: rows 1-6 lit, row 0 dark
    // Rows hold 20 codes, so byte 21 is row 1, cell 1. Its first dot lies one cell further in both
    // directions: x 2 + 17 = 19 and y 2 + 23 = 25.
    frame[21] = 'A'; // row 1, cell 1
    EXPECT_EQ(updateProconnMatrix(r, frame.data()), 2);
    EXPECT_EQ(r.picture.pixel(2, 2), kUnlit);
    EXPECT_EQ(r.picture.pixel(2, 2 + 3), kLit);
    const int cellX = (1 + 15 + 1) + 2, cellY = (1 + 21 + 1) + 2;
    EXPECT_EQ(r.picture.pixel(cellX, cellY + 3), kLit);
    EXPECT_EQ(r.picture.pixel(2 + 2, 2 + 3), kGround) << "the gap between dots stays";
    EXPECT_EQ(updateProconnMatrix(r, frame.data()), 0);

    // The glyph columns of a few codes, read back from the strip (bit y of a column is row y).
    struct Glyph {
        int code;
        std::array<int, 5> columns;
    };
    const Glyph glyphs[] = {{'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}},
                            {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}},
                            {0x7F, {0x15, 0x16, 0x7C, 0x16, 0x15}},
                            {0xB1, {0x44, 0x44, 0x5F, 0x44, 0x44}},
                            {0xFE, {0x2A, 0x55, 0x2A, 0x55, 0x2A}},
                            {0x20, {0, 0, 0, 0, 0}},
                            {0x80, {0, 0, 0, 0, 0}}};
    // The strip holds five 3-pixel columns per code, so 'A', code 65, starts at x 975. Reading one
    // pixel per dot rebuilds the column byte, with row 0 as bit 0.
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(g.code);
        for (int x = 0; x < 5; ++x) {
            int column = 0;
            for (int y = 0; y < 7; ++y)
                column |= (r.glyphs.pixel((5 * g.code + x) * 3, y * 3) == kLit) << y;
            EXPECT_EQ(column, g.columns[static_cast<std::size_t>(x)] & 0x7F) << x;
        }
    }
}

TEST(DisplayPainters, AstraAndMaygayDots)
{
    tamb::LayoutDotMatrix e;
    e.dotSize = 1; // below 2: 7
    e.onColour = kLit;
    e.offColour = kUnlit;
    e.backgroundColour = kGround;
    AstraRecord astra = makeAstraMatrix(e);
    ASSERT_EQ(astra.scale, 7);
    EXPECT_EQ(astra.picture.pixel(2, 1), kUnlit) << "every dot starts off";
    std::array<std::uint8_t, 48> bytes{};
    // A row takes 6 bytes, of which the first five give its 40 dots. Byte 7 is therefore the
    // second byte of row 1, and its low bit is dot 15, at x 15 * 7 + 2 = 107 and y 8.
    bytes[0] = 0x80;
    bytes[5] = 0xFF; // the sixth byte of a row is not shown
    bytes[7] = 0x01; // row 1, dot 15
    // Three bytes changed but only two count, because byte 5 has no dots.
    EXPECT_EQ(updateAstraMatrix(astra, bytes.data()), 2);
    EXPECT_EQ(astra.picture.pixel(2, 1), kLit);
    EXPECT_EQ(astra.picture.pixel(15 * 7 + 2, 7 + 1), kLit);
    EXPECT_EQ(astra.picture.pixel(40 * 7 - 1, 1), kUnlit);
    EXPECT_EQ(astra.picture.pixel(0, 0), kGround);

    MaygayRecord maygay = makeMaygayMatrix(e);
    const int s = 7;
    const auto centre = [&](int column, int row) {
        // Adding 3 reaches the middle of a 7-pixel cell, which is inside the dot and clear of the
        // gap around it.
        return maygay.picture.pixel(column * s + 3, row * s + 3);
    };
    EXPECT_EQ(centre(35, 14), kUnlit);
    std::array<std::uint8_t, 245> frame{};
    frame[0] = 0x80;       // bank 2 (offset 0), byte 0, step 1: right half, row 14
    frame[175 + 4] = 0x80; // bank 0, byte 4, step 3: right half, row 12 + 7
    EXPECT_EQ(paintMaygayMatrix(maygay, frame.data()), 2);
    EXPECT_EQ(centre(35, 14), kLit);
    EXPECT_EQ(centre(39, 19), kLit);
    EXPECT_EQ(centre(0, 14), kUnlit);
    EXPECT_EQ(paintMaygayMatrix(maygay, frame.data()), 0) << "unchanged bits paint nothing";
    // The result counts dots that changed: two when both bits were set, one now that the first is
    // cleared. The bit in byte 179 is unchanged and adds nothing.
    frame[0] = 0;
    EXPECT_EQ(paintMaygayMatrix(maygay, frame.data()), 1);
    EXPECT_EQ(centre(35, 14), kUnlit);
}

TEST(DisplayFeedRouting, QueuedBoardsDrainInOrder)
{
    tamb::Layout l;
    tamb::LayoutDotMatrix astra;
    astra.onColour = kLit;
    l.astraMatrices.push_back(astra);
    l.maygayMatrices.push_back(astra);
    tamb::LayoutColourLed led;
    led.width = 24 * 7 + 4;
    led.height = 8 * 7 + 4;
    l.bfmColourLeds.push_back(led);
    DisplayFeeds feeds;
    feeds.build(l);
    ASSERT_EQ(feeds.bfmColourLeds.size(), 1u);
    PainterMachine m;
    // The sizes must match what each board's update reads: 48 bytes for Astra, 245 for Maygay and
    // 390 for the colour LEDs, whose colour bytes end where the levels begin, at 384.
    std::vector<std::uint8_t> a1(48, 0), a2(48, 0), c1(390, 0);
    a1[0] = 0x80;
    a2[0] = 0x40;
    m.astra = {a1, a2};
    m.maygay = {std::vector<std::uint8_t>(245, 0xFF)};
    c1[0] = 0xC0;  // the first LED at colour 3
    c1[384] = 200; // its group's level
    m.colourLed = {c1};
    feeds.drain(m.source(), {});
    // Empty queues show that each board was asked until it had no more frames, not just once per
    // drain.
    EXPECT_TRUE(m.astra.empty() && m.maygay.empty() && m.colourLed.empty());
    EXPECT_EQ(feeds.astraMatrices[0].last[0], 0x40) << "the second frame last";
    // 0xFF is stored as 0xEE: bits 0 and 4 are masked out.
    EXPECT_EQ(feeds.maygayMatrices[0].last[0], 0xEE) << "the bits no dot shows are never kept";
    EXPECT_EQ(feeds.bfmColourLeds[0].draw->previous[0], 0xC0);
    EXPECT_EQ(feeds.bfmColourLeds[0].draw->groupValue[0], 200);
}

TEST(DisplayPainters, ProconnSignsStandAtTheirCodesOnly)
{
    // Codes with a sign of the display's own; between 0x80 and 0xFF every other code is blank.
    std::vector<int> signs = {0x92, 0x93, 0x94, 0x96, 0x98, 0x99, 0x9F, 0xA3, 0xA8, 0xAB, 0xAC,
                              0xAF, 0xB0, 0xB1, 0xB7, 0xBB, 0xBE, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE};
    // Adds the 13 codes from 0xEC to 0xF8 to the 22 listed above, 35 signs in all.
    for (int c = 0xEC; c <= 0xF8; ++c)
        signs.push_back(c);
    // Only the first five entries are columns of the sign; the glyph has a sixth, which is left
    // out here and in the shapes below.
    const auto blank = [](const AlphaGlyph& g) {
        return std::all_of(g.begin(), g.begin() + 5,
                           [](std::uint8_t column) { return (column & 0x7F) == 0; });
    };
    std::set<std::array<std::uint8_t, 5>> shapes;
    for (int code = 0x80; code <= 0xFF; ++code) {
        SCOPED_TRACE(code);
        const bool sign = std::find(signs.begin(), signs.end(), code) != signs.end();
        const AlphaGlyph& g = proconnGlyph(code);
        // Checks both directions: a listed code must have a shape, and an unlisted one must be
        // blank.
        EXPECT_EQ(!blank(g), sign);
        EXPECT_TRUE(std::all_of(g.begin(), g.begin() + 5, [](std::uint8_t column) { return column < 0x80; }))
            << "seven rows only";
        if (sign)
            EXPECT_TRUE(shapes.insert({g[0], g[1], g[2], g[3], g[4]}).second) << "each sign its own shape";
    }
    EXPECT_EQ(proconnGlyph(0xA3), (AlphaGlyph{0x48, 0x7E, 0x49, 0x41, 0x42, 0})) << "the pound sign";
    // 0x100 and -1 lie outside the byte range and must give a blank glyph instead of reading past
    // a table. 0x7F + 1 is 0x80, the first code of the upper half, which has no sign.
    for (int code : {0x00, 0x20, 0x7F + 1, 0x100, -1})
        EXPECT_TRUE(blank(proconnGlyph(code))) << code;
    EXPECT_EQ(proconnGlyph('A'), asciiGlyph('A'));
}
