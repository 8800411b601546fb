/*
 * Drives two models of a 16-cell alphanumeric display one byte at a time and compares the
 * resulting cells, cursor, brightness and flash state with worked-out pictures. The first half
 * exercises Z20BfmAlpha, which keeps working cells and a separate published copy and measures
 * flashing in clock cycles. The second half exercises BFMalpha, which counts flash ticks, treats
 * window ends differently and is also saved and reloaded as a state block. Both ignore data until
 * their reset line is raised, so the tests mostly begin from a helper that has done this.
 */
#include "devices/bfmalpha.h"

#include "legacyblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace bfmcell;

namespace {

// A small clock keeps flash periods easy to read: rate 2 gives 2 * 1000 = 2000 cycles.
constexpr int32_t kClock = 1000;

Z20BfmAlpha enabledAlpha()
{
    // The reset supplies the clock, but writes stay ignored until the line goes high, so both
    // calls are needed. The second argument of setResetLine ends up in the line field.
    Z20BfmAlpha a;
    a.reset(kClock);
    a.setResetLine(1, 0);
    return a;
}

void feed(Z20BfmAlpha& a, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes) {
        a.writeData(b);
    }
}

// Keeps the low byte of each cell, so an overlaid dot or comma in bits 8 to 15 does not disturb
// the comparison. Flags need checks of their own.
std::string text(const std::array<int32_t, 16>& cells)
{
    std::string s;
    for (int32_t c : cells) {
        s += static_cast<char>(c & 0xFF);
    }
    return s;
}

TEST(BfmAlpha, WritingModesAndWindows)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* cells;
        int cursor;
    };
    // The low digit carries the operand: 0x95 puts the cursor on cell 5, 0xE0 and 0xF3 set a
    // window from 0 to 3, and 0xA0 to 0xA3 choose the writing mode. Scrolling left, A to D fill
    // cells 0 to 3, then E pushes A out and the cursor stays on 3. Clearing window 4 to 7 leaves
    // the H in cell 7, whereas filling outside 2 to 3 spares both ends.
    const Case cases[] = {
        {"left to right", {'A', 'B', 'C'}, "ABC             ", 3},
        {"cursor command", {0x95, 'A'}, "     A          ", 6},
        {"left to right wraps", {0x9F, 'A', 'B'}, "B              A", 1},
        {"right to left", {0xA1, 0x93, 'A', 'B'}, "  BA            ", 1},
        {"right to left wraps", {0xA1, 0x90, 'A', 'B'}, "A              B", 14},
        {"scroll left in a window", {0xE0, 0xF3, 0xA2, 'A', 'B', 'C', 'D', 'E'}, "BCDE            ", 3},
        {"scroll right in a window",
         {0xE0, 0xF3, 0xA3, 0x93, 'A', 'B', 'C', 'D', 'E'},
         "EDCB            ",
         0},
        {"clear window keeps its end",
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xE4, 0xF7, 0xB1},
         "ABCD   H        ",
         8},
        {"clear outside the window", {'A', 'B', 'C', 'D', 'E', 'F', 0xE2, 0xF3, 0xB2}, "  CD            ", 6},
        {"clear all", {'A', 'B', 0xB3}, "                ", 2},
        {"fill outside the window", {0xE2, 0xF3, 0xB8, '*'}, "**  ************", 0},
        {"ampersand and semicolon ignored", {'&', ';', 'A'}, "A               ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20BfmAlpha a = enabledAlpha();
        feed(a, c.bytes);
        EXPECT_EQ(text(a.cells), c.cells);
        EXPECT_EQ(a.cursor, c.cursor);
        EXPECT_EQ(text(a.shown), c.cells) << "published";
    }
}

TEST(BfmAlpha, BlankingInsideAndOutsideTheWindow)
{
    Z20BfmAlpha a = enabledAlpha();
    // Window 4 to 7 is blanked with both ends included, unlike the 0xB1 clear, which leaves the
    // end cell alone.
    feed(a, {0xE4, 0xF7, 0x82});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((a.shown[static_cast<size_t>(i)] & kBlank) != 0, i >= 4 && i <= 7) << i;
    }
    feed(a, {0x83});
    for (int32_t c : a.shown) {
        EXPECT_EQ(c & kBlank, 0);
    }
    // The 0x83 before this removed every blank bit, so bits found now come from 0x81 alone.
    feed(a, {0x81});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((a.shown[static_cast<size_t>(i)] & kBlank) != 0, i < 4 || i > 7) << i;
    }
    feed(a, {0x80, 0x90, 'Z'});
    EXPECT_EQ(a.cells[0], 'Z' | kBlank) << "writing keeps the blank bit";
}

TEST(BfmAlpha, BrightnessSteps)
{
    // The level is the byte after 0x84. 0x0B gives the same 16 as 3, which is its low three bits.
    const std::pair<uint8_t, int> steps[] = {{0, 31}, {1, 24}, {2, 20}, {3, 16},   {4, 12},
                                             {5, 8},  {6, 4},  {7, 0},  {0x0B, 16}};
    for (const auto& [byte, level] : steps) {
        SCOPED_TRACE(byte);
        Z20BfmAlpha a = enabledAlpha();
        const uint32_t before = a.changes;
        feed(a, {0x84, byte});
        EXPECT_EQ(a.bright, level);
        EXPECT_EQ(a.shownBright, level == 31 ? 31 : level);
        // The display is already at 31 after a reset, so step 0 changes nothing and the change
        // count stays put.
        EXPECT_EQ(a.changes - before, level == 31 ? 0u : 1u) << "a change publishes with force";
    }
}

TEST(BfmAlpha, UserDefinedCharactersAndOverlays)
{
    Z20BfmAlpha a = enabledAlpha();
    // The two bytes after the colon form the pattern, low byte first: 0x34, 0x12 becomes 0x1234,
    // and the user-defined flag adds 0x10000. Bit 8 of 0x1234 is clear, so this cell does not
    // flash, while 0x8100 in the next one does.
    feed(a, {':', 0x34, 0x12});
    EXPECT_EQ(a.cells[0], 0x11234);
    feed(a, {':', 0x00, 0x81});
    EXPECT_EQ(a.cells[1], 0x8100 | kUserDefined | kFlashing) << "pattern bit 8 makes it flash";

    Z20BfmAlpha b = enabledAlpha();
    feed(b, {'A', '.'});
    EXPECT_EQ(b.shown[0], 'A' | ('.' << 8));
    feed(b, {','});
    // 0x2E | 0x2C is 0x2E, so this fails if the comma replaces the dot instead of joining it.
    EXPECT_EQ(b.cells[0], 'A' | (('.' | ',') << 8));
    feed(b, {'B'});
    EXPECT_EQ(b.cells[0], 'A' | (('.' | ',') << 8)) << "no overlay removal after a dot";
    feed(b, {'C'});
    EXPECT_EQ(b.cells[1], 'B');

    Z20BfmAlpha c = enabledAlpha();
    // The percent sign takes no cell; it marks the character just written, here B in cell 1.
    feed(c, {'A', 'B', '%'});
    EXPECT_EQ(c.cells[1], 'B' | kFlashing);
    EXPECT_EQ(c.shown[1], 'B') << "flashing a cell does not publish";
}

TEST(BfmAlpha, FlashingWithFlashTick)
{
    Z20BfmAlpha a = enabledAlpha();
    // Window 1 to 2 is marked by 0xD1 with both ends included, then 0xC2 starts flashing at rate
    // 2.
    feed(a, {'A', 'B', 'C', 'D', 0xE1, 0xF2, 0xD1, 0xC2});
    EXPECT_EQ(a.flashLeft, 2 * kClock);
    EXPECT_FALSE(a.flashTick(1999));
    // One cycle was left of the 2000, so 5 cycles overshoot by 4 and the next period starts at
    // 1996. Dropping the excess would make the flash drift.
    EXPECT_TRUE(a.flashTick(5)); // 4 cycles of overshoot carry over
    EXPECT_EQ(a.flashPhase, 1);
    EXPECT_EQ(a.flashLeft, 2 * kClock - 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((a.shown[static_cast<size_t>(i)] & kHidden) != 0, i == 1 || i == 2) << i;
    }
    EXPECT_TRUE(a.flashTick(2 * kClock));
    EXPECT_EQ(a.flashPhase, 0);
    EXPECT_EQ(a.shown[1] & kHidden, 0);
    // Returns to the hidden phase first, so that the stop command below has hidden cells to bring
    // back.
    EXPECT_TRUE(a.flashTick(2 * kClock));
    EXPECT_TRUE(a.controlByte(0xC0)) << "stopping in the hidden phase shows the cells";
    EXPECT_EQ(a.flashPhase, 0);
    EXPECT_EQ(a.cells[1] & kHidden, 0);
    EXPECT_FALSE(a.flashTick(100000)) << "stopped";

    Z20BfmAlpha b = enabledAlpha();
    // 0xD2 marks the cells outside the window, so cell 0 flashes and cell 1 does not.
    feed(b, {0xE1, 0xF2, 0xD2});
    EXPECT_EQ(b.cells[0] & kFlashing, kFlashing);
    EXPECT_EQ(b.cells[1] & kFlashing, 0);
    EXPECT_TRUE(b.controlByte(0xD3));
    EXPECT_TRUE(b.controlByte(0xD0));
    EXPECT_FALSE(b.controlByte(0xD7));
    for (int32_t c : b.cells) {
        EXPECT_EQ(c & (kFlashing | kHidden), 0);
    }
}

TEST(BfmAlpha, ResetLineAndDisabledWrites)
{
    Z20BfmAlpha a;
    a.reset(kClock);
    EXPECT_FALSE(a.writeData('A'));
    EXPECT_EQ(a.cells[0], kSpace) << "ignored until the reset line is raised";
    // Raising the line returns false because the picture is unchanged, yet the second argument is
    // still stored. Lowering it later returns true, as the written A is wiped.
    EXPECT_FALSE(a.setResetLine(1, 3));
    EXPECT_EQ(a.line, 3);
    EXPECT_TRUE(a.writeData('A'));
    EXPECT_TRUE(a.setResetLine(0, 5));
    EXPECT_EQ(a.cells[0], kSpace);
    EXPECT_EQ(a.clock, kClock) << "the clock survives a reset";
    EXPECT_EQ(a.line, 5);
    EXPECT_FALSE(a.setResetLine(0, 6)) << "already in reset";
}

TEST(BfmAlpha, EveryByteValueIsDefined)
{
    for (int mode = 0; mode < 4; ++mode) {
        Z20BfmAlpha a = enabledAlpha();
        a.controlByte(static_cast<uint8_t>(0xA0 | mode));
        // Bytes also act as operands here: 0x85 is taken as the level for 0x84, and 0xB9 as the
        // fill character for 0xB8. The mode set above holds until the sweep itself reaches 0xA0.
        for (int b = 0; b < 256; ++b) {
            a.writeData(static_cast<uint8_t>(b));
            ASSERT_LT(a.cursor, 16);
            ASSERT_LT(a.last, 16);
        }
        // A window whose start is past its end.
        feed(a, {0xE9, 0xF2, 0xB1, 0xB2, 0x81, 0x82, 0xD1, 0xD2, 'A', 'B', 'C'});
        // Far longer than the flash periods used above, so the overshoot handling meets an extreme
        // value.
        a.flashTick(INT32_MAX);
        EXPECT_LT(a.cursor, 16);
        EXPECT_LT(a.last, 16);
        EXPECT_LT(a.winStart, 16);
        EXPECT_LT(a.winEnd, 16);
        EXPECT_TRUE(a.enabled);
    }
}

// --- first generation --------------------------------------------------------------------------

BFMalpha enabledRecord()
{
    // No reset call is needed: a new record already holds spaces and is merely disabled.
    BFMalpha a;
    a.setResetLine(1);
    return a;
}

void feed(BFMalpha& a, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes) {
        a.writeByte(b);
    }
}

TEST(BfmAlphaRecord, Differences)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* cells;
    };
    // After A to D fill the window, E and F each scroll once, dropping A and then B to leave CDEF.
    // The clear of window 1 to 3 empties cells 1 and 2 only, but the fill outside it spares cell 3
    // as well.
    const Case cases[] = {
        {"left to right", {'A', 'B'}, "AB              "},
        {"scroll left stops at the window's end",
         {0xE0, 0xF3, 0xA2, 'A', 'B', 'C', 'D', 'E', 'F'},
         "CDEF            "},
        {"scroll right mirrors", {0xE0, 0xF3, 0xA3, 0x93, 'A', 'B', 'C', 'D', 'E'}, "EDCB            "},
        {"clear window stops before its end",
         {'A', 'B', 'C', 'D', 'E', 0xE1, 0xF3, 0xB1},
         "A  DE           "},
        {"fill outside", {0xE1, 0xF3, 0xB8, '-'}, "-   ------------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BFMalpha a = enabledRecord();
        feed(a, c.bytes);
        EXPECT_EQ(text(a.chs), c.cells);
    }

    BFMalpha a = enabledRecord();
    feed(a, {0xE1, 0xF3, 0x82});
    // The size counts both ends, 3 - 1 + 1 = 3, although blanking stops before the end and touches
    // only cells 1 and 2. Z20BfmAlpha blanks the end cell too.
    EXPECT_EQ(a.window_size, 3);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((a.chs[static_cast<size_t>(i)] & BFMalpha::kBlank) != 0, i == 1 || i == 2) << i;
    }
    feed(a, {0x83, 0x80});
    for (int32_t c : a.chs) {
        EXPECT_NE(c & BFMalpha::kBlank, 0);
    }

    BFMalpha b = enabledRecord();
    feed(b, {':', 0x34, 0x12});
    EXPECT_EQ(static_cast<uint32_t>(b.chs[0]), 0x12340000u) << "pattern in bits 16-31";
    // The letter a is code 97, the first of the toggled range.
    feed(b, {0x97, 'a'});
    EXPECT_EQ(b.chs[7], 'a' | BFMalpha::kToggled) << "codes 97-127 toggle bit 17";
    EXPECT_EQ(b.scroll_pos, 7);
    const uint8_t before = b.char_changed;
    // 0xA8 takes the next seven bytes as a definition, the last landing in user_def[6]. Q is the
    // eighth and is written normally, in cell 8 after the a in cell 7.
    feed(b, {0xA8, 1, 2, 3, 4, 5, 6, 7, 'Q'});
    EXPECT_EQ(before, 0);
    EXPECT_EQ(b.char_changed, 1);
    EXPECT_EQ(b.user_def[6], 7);
    EXPECT_EQ(b.chs[8], 'Q') << "definition bytes do not reach the cells";

    BFMalpha c = enabledRecord();
    const uint8_t ic = c.intensity_changed;
    feed(c, {0x84, 0x03});
    EXPECT_EQ(c.intensity, 16);
    EXPECT_NE(c.intensity_changed, ic);
}

TEST(BfmAlphaRecord, FlashTimer)
{
    BFMalpha a = enabledRecord();
    // Here 0xC2 sets how many times to blink, not the length of a period. Each blink is 20 ticks
    // hidden and 20 shown, so flashing ends after 80 ticks.
    feed(a, {'A', 'B', 'C', 'D', 0xE1, 0xF2, 0xD1, 0xC2});
    EXPECT_EQ(a.flashtimer, BFMalpha::kFlashTicks);
    const uint8_t f0 = a.flash_changed;
    for (int t = 0; t < 19; ++t) {
        a.flashTick();
    }
    EXPECT_EQ(a.flash, 0);
    a.flashTick();
    EXPECT_EQ(a.flash, 1);
    // Hidden cells read as spaces in flashchs, and the window's end cell 2 is among them.
    EXPECT_EQ(text(a.flashchs), "A  D            ");
    EXPECT_NE(a.flash_changed, f0);
    for (int t = 0; t < 20; ++t) {
        a.flashTick();
    }
    EXPECT_EQ(a.flash, 0);
    EXPECT_EQ(a.flashrate, 1);
    for (int t = 0; t < 40; ++t) {
        a.flashTick();
    }
    EXPECT_EQ(a.flashtimer, 0) << "the rate count ran out";
    EXPECT_EQ(a.flash, 0);
    const uint8_t f1 = a.flash_changed;
    a.flashTick();
    EXPECT_EQ(a.flash_changed, f1);
}

TEST(BfmAlphaRecord, ResetLineAndState)
{
    BFMalpha a;
    a.writeByte('A');
    EXPECT_EQ(a.chs[0], kSpace) << "disabled after construction";
    a.setResetLine(1);
    feed(a, {'A', 'B', 0x84, 0x05});
    // An untouched record supplies the starting values of the change fields, so the checks need no
    // fixed numbers.
    const BFMalpha fresh;
    // The checks below read the reloaded copy, so they cover both the writes and the save and
    // load.
    const auto b = loadBlock<BFMalpha>(saveBlock(a));
    EXPECT_EQ(b->chs, a.chs);
    EXPECT_EQ(b->ch_pos, 2);
    EXPECT_EQ(b->enabled, 1);
    EXPECT_EQ(b->intensity, 8);
    EXPECT_NE(b->display_changed, fresh.display_changed);
    EXPECT_NE(b->intensity_changed, fresh.intensity_changed);

    const uint8_t d2 = b->display_changed;
    b->setResetLine(0);
    EXPECT_EQ(b->enabled, 0);
    EXPECT_EQ(b->chs[0], kSpace);
    EXPECT_EQ(b->intensity, 31);
    EXPECT_NE(b->display_changed, d2);
}

// The record's ranges: the cursor on the display or just past a scrolling window's edge (16 to the
// right, 255 to the left), the last character and the window on the display, the brightness one
// of the controller's eight steps, and a state block that reloads to the same bytes.
void expectDefined(const BFMalpha& a)
{
    // 255 is one step left of cell 0 in an 8-bit field. The int{} makes a failure print a number
    // instead of a character.
    EXPECT_TRUE(a.ch_pos <= 16 || a.ch_pos == 255) << int{a.ch_pos};
    EXPECT_LT(a.last_pos, 16);
    EXPECT_LT(a.window_start, 16);
    EXPECT_LT(a.window_end, 16);
    EXPECT_LE(a.mode, 3);
    const uint8_t steps[] = {31, 24, 20, 16, 12, 8, 4, 0};
    EXPECT_NE(std::find(std::begin(steps), std::end(steps), a.intensity), std::end(steps))
        << int{a.intensity};
    expectRoundTrip(a);
}

TEST(BfmAlphaRecord, EveryByteValueIsDefined)
{
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        BFMalpha a = enabledRecord();
        a.writeByte(static_cast<uint8_t>(0xA0 | mode));
        // The seven bytes 0xA9 to 0xAF are swallowed as the definition begun by 0xA8, so normal
        // decoding resumes at 0xB0.
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            a.writeByte(static_cast<uint8_t>(b));
            expectDefined(a);
            // Stops at the first bad byte, since a broken state would otherwise repeat its
            // failures for the rest of the sweep.
            if (::testing::Test::HasFailure())
                return;
        }
        // The window starts at 9 and ends at 2, so window loops must cope with a reversed range.
        // 0xC1 asks for one blink of 40 ticks, and the 100 ticks below run well past its end.
        feed(a, {0xE9, 0xF2, 0xB1, 0xB2, 0x82, 'A', 'B', 'C', 0xD3, 0xC1});
        for (int t = 0; t < 100; ++t) {
            a.flashTick();
        }
        expectDefined(a);
        EXPECT_TRUE(a.enabled);
    }
}

} // namespace
