/*
 * Feeds two character-display models, alpha and Z20AstraAlpha, with single clock samples or whole
 * bytes and checks the state they end in. The alpha tests cover text cells, overlays, brightness,
 * graphics columns, the reset and enable lines, a saved state block and the log file. The
 * Z20AstraAlpha tests also follow the step from received text to published text, by way of the
 * return value and the counters. Displays are built inside each test, so no state passes between
 * tests; the log test runs in a child process because it changes the environment.
 */
#include "base/errorlog.h"
#include "devices/alpha.h"
#include "devices/alphafont.h"

#include "base/testsupport/scopedenv.h"
#include "legacyblock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Clocks bytes in bit by bit, most significant bit first, on falling edges.
template <class Display> void clockBytes(Display& d, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            // The data bit is held through both samples, and the shift happens on the second one,
            // when the clock goes from 1 to 0. Each byte ends with the clock low, so the next one
            // starts with a rising edge.
            const int data = (b >> bit) & 1;
            d.clockIn(1, data);
            d.clockIn(0, data);
        }
    }
}

std::string cellText(const alpha& a)
{
    std::string s;
    for (int32_t c : a.chs) {
        // Masking with 63 drops an overlay held in bits 8 and up. Codes 1, 32 and 48 come out as
        // 'A', a space and '0'; a cell holding 64 masks to 0 and reads '@'.
        const int code = c & 63;
        s += static_cast<char>(code < 32 ? code + 64 : code);
    }
    return s;
}

alpha freshAlpha()
{
    alpha a;
    a.clear();
    return a;
}

TEST(AlphaText, ByteStreams)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* cells;
        int cursor;
    };
    // The cursor names the cell written last, because a character steps it before writing. After
    // 0xA5 the cursor is 5, so 0x03 lands in cell 6; after 0xAF it is 15 and the next character
    // wraps to cell 0.
    const Case cases[] = {
        {"first characters land in cell 0", {0x01, 0x02}, "AB              ", 1},
        {"cursor byte then next cell", {0xA5, 0x03}, "      C         ", 6},
        {"cursor wraps from 15 to 0", {0xAF, 0x04}, "D               ", 0},
        {"codes 64-127 repeat the set", {0x41, 0x70}, "A0              ", 1},
        {"ignored command range", {0x80, 0x9F, 0x01}, "A               ", 0},
        {"digits 48-57", {0x31, 0x32, 0x33}, "123             ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alpha a = freshAlpha();
        clockBytes(a, c.bytes);
        EXPECT_EQ(cellText(a), c.cells);
        EXPECT_EQ(a.ch_pos, c.cursor);
    }
}

TEST(AlphaText, OverlaysAttachWithoutMovingTheCursor)
{
    alpha a = freshAlpha();
    clockBytes(a, {0x01, 0x02});
    const uint8_t before = a.display_changed;
    clockBytes(a, {0x2E});
    EXPECT_EQ(a.ch_pos, 1);
    EXPECT_EQ(a.chs[1], (46 << 8) | 2);
    // The cast back to uint8_t keeps the difference right when the byte counter wraps, for example
    // from 255 to 0.
    EXPECT_EQ(static_cast<uint8_t>(a.display_changed - before), 1);
    clockBytes(a, {0x2C});
    EXPECT_EQ(static_cast<uint8_t>(a.display_changed - before), 1)
        << "a cell with an overlay counts no change";
    clockBytes(a, {0x03});
    EXPECT_EQ(a.chs[2], 3) << "a new character carries no overlay";
    // The overlay's dot shows in the cell's last glyph column.
    EXPECT_EQ(a.dot(0, 12 + 10), 0x40);
    // Cells are 12 columns wide and each glyph column is drawn twice, so cell 1 starts at column
    // 12 and its offset 10 falls in glyph column 5.
    EXPECT_EQ(a.dot(0, 12 + 0), alphaGlyph(2)[0]);
}

TEST(AlphaText, CodeZeroIsKeptAs64)
{
    alpha a = freshAlpha();
    clockBytes(a, {0x00});
    EXPECT_EQ(a.chs[0], 64);
    EXPECT_EQ(a.dot(0, 0), alphaGlyph(0)[0]);
}

TEST(AlphaText, DigitsAndBrightness)
{
    struct Case {
        uint8_t byte;
        int digits;
        int intensity;
    };
    // A digit byte carries its count in the low bits, with 0 standing for 16. Brightness is the
    // low five bits from 0xE0 up: 0xEA gives 10.
    const Case cases[] = {{0xC0, 16, 0}, {0xC8, 8, 0}, {0xE0, 0, 0}, {0xEA, 0, 10}, {0xFF, 0, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        alpha a = freshAlpha();
        clockBytes(a, {c.byte});
        EXPECT_EQ(a.nbr_digits, c.digits);
        EXPECT_EQ(a.intensity, c.intensity);
    }
    alpha a = freshAlpha();
    const uint8_t before = a.intensity_changed;
    clockBytes(a, {0xE5, 0xE5, 0xE6});
    EXPECT_EQ(static_cast<uint8_t>(a.intensity_changed - before), 2)
        << "an unchanged brightness counts nothing";
}

TEST(AlphaText, OnlyFallingEdgesShift)
{
    alpha a = freshAlpha();
    // Repeated samples at one level do nothing; a rising edge does not shift.
    for (int bit = 7; bit >= 0; --bit) {
        const int data = (0x01 >> bit) & 1;
        a.clockIn(1, data);
        a.clockIn(1, data);
        a.clockIn(0, data);
        a.clockIn(0, data);
    }
    EXPECT_EQ(a.chs[0], 1);
    EXPECT_EQ(a.clks, 0);
}

TEST(AlphaGraphics, RawColumnsStayInGraphicsMode)
{
    alpha a = freshAlpha();
    // After 0xD4 come the start column, then a byte with the line in bit 7 and the count below it,
    // then the raw columns. gu_state is back at 0 once the counted columns have arrived.
    clockBytes(a, {0xD4, 0x00, 0x03, 0x11, 0x22, 0x33});
    EXPECT_EQ(a.protocol, 1);
    EXPECT_EQ(a.fb[0], 0x11);
    EXPECT_EQ(a.fb[1], 0x22);
    EXPECT_EQ(a.fb[2], 0x33);
    EXPECT_EQ(a.gu_state, 0);
    EXPECT_EQ(a.dot(0, 1), 0x22);
    const auto cells = a.chs;
    clockBytes(a, {0x01, 0x02, 0xE5});
    EXPECT_EQ(a.chs, cells) << "text bytes no longer reach the cells";
    a.clear();
    EXPECT_EQ(a.protocol, 0);
}

TEST(AlphaGraphics, ColumnsPastTheLineAreDropped)
{
    alpha a = freshAlpha();
    // Line 1 from column 190 with a count of 5: two columns fit.
    clockBytes(a, {0xD4, 190, 0x80 | 5, 1, 2, 3, 4, 5});
    EXPECT_EQ(a.fb[192 + 190], 1);
    EXPECT_EQ(a.fb[192 + 191], 2);
    EXPECT_EQ(a.gu_state, 0);
    EXPECT_EQ(a.dot(1, 191), 2);
    EXPECT_EQ(a.dot(2, 0), 0);
    EXPECT_EQ(a.dot(0, 192), 0);
    EXPECT_EQ(a.dot(-1, 0), 0);
}

TEST(AlphaGraphics, CharactersDrawDoubledColumns)
{
    alpha a = freshAlpha();
    clockBytes(a, {0xD3, 12, 0x02, 0x01, 0x30});
    EXPECT_EQ(a.chs[1], 1);
    EXPECT_EQ(a.chs[2], 48);
    const AlphaGlyph& g = alphaGlyph(1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(a.fb[static_cast<size_t>(12 + i)], g[static_cast<size_t>(i / 2)]) << i;
    }
    // Two characters of 12 columns each move the column from 12 to 36. Column 12 is also where
    // cell 1 starts, which is why cells 1 and 2 take the codes.
    EXPECT_EQ(a.gu_col, 36);
    // A character at the line's end is clipped and the column stops at 192.
    clockBytes(a, {0xD3, 186, 0x01, 0x01});
    EXPECT_EQ(a.gu_col, 192);
    // From column 186 six of the twelve columns fit. Column 191 is offset 5 in the character, and
    // 5 / 2 gives glyph column 2.
    EXPECT_EQ(a.fb[191], g[2]);
}

TEST(AlphaLines, ResetAndEnable)
{
    alpha a = freshAlpha();
    clockBytes(a, {0x01, 0xE9});
    const uint8_t d = a.display_changed, f = a.fb_changed, i = a.intensity_changed;
    // The line is raised first so that the following 0 is a change of level; it is the drop that
    // clears the display.
    a.setResetLine(1);
    EXPECT_EQ(a.enabled, 1);
    a.setResetLine(0);
    EXPECT_EQ(a.enabled, 0);
    EXPECT_EQ(a.chs[0], 32);
    EXPECT_EQ(a.intensity, 0);
    EXPECT_NE(a.display_changed, d);
    EXPECT_NE(a.fb_changed, f);
    EXPECT_NE(a.intensity_changed, i);

    // With an enable line, bits clocked while it is low are not taken.
    alpha b = freshAlpha();
    for (int bit = 7; bit >= 0; --bit) {
        b.clockInVfd(0, 1, (0x01 >> bit) & 1);
        b.clockInVfd(0, 0, (0x01 >> bit) & 1);
    }
    EXPECT_EQ(b.chs[0], 32);
    for (int bit = 7; bit >= 0; --bit) {
        b.clockInVfd(1, 1, (0x01 >> bit) & 1);
        b.clockInVfd(1, 0, (0x01 >> bit) & 1);
    }
    EXPECT_EQ(b.chs[0], 1);
    EXPECT_EQ(b.enabled, 1);
    b.clockInVfd(0, 0, 0);
    EXPECT_EQ(b.enabled, 0);
    EXPECT_EQ(b.chs[0], 32) << "dropping the enable line clears the display";
}

TEST(AlphaState, LegacyBlockRoundTrip)
{
    alpha a = freshAlpha();
    a.setResetLine(1);
    a.writeBytes(std::vector<uint8_t>{0x01, 0x2E, 0x02, 0xC4, 0xE7}.data(), 5);
    a.clockIn(1, 1);
    a.clockIn(0, 1); // one bit of a half-shifted byte
    const std::vector<uint8_t> block = saveBlock(a);
    // Cell 0 holds (46 << 8) | 1, so its low byte, the character, is at offset 5, and cell 1
    // starts four bytes later.
    EXPECT_EQ(block[5], 1) << "cells are four bytes each, low byte first";
    EXPECT_EQ(block[9], 0x02);

    const alpha fresh;
    const auto b = loadBlock<alpha>(block);
    EXPECT_EQ(b->chs, a.chs);
    EXPECT_EQ(b->ch_pos, a.ch_pos);
    EXPECT_EQ(b->ch, a.ch);
    EXPECT_EQ(b->clks, a.clks);
    EXPECT_EQ(b->nbr_digits, 4);
    EXPECT_EQ(b->enabled, 1);
    EXPECT_EQ(b->intensity, 7);
    EXPECT_NE(b->display_changed, fresh.display_changed);
    EXPECT_NE(b->intensity_changed, fresh.intensity_changed);

    // A damaged block keeps the cursor and the bit count in range.
    const auto damaged = loadBlock<alpha>(std::vector<uint8_t>(alpha::kStateSize, 0xFF));
    EXPECT_LT(damaged->ch_pos, 16);
    EXPECT_LT(damaged->clks, 8);
    damaged->writeByte(0x01);
    // The character lands in cell 0, so the loaded cursor of 255 was brought to 15, the position
    // just before the wrap.
    EXPECT_EQ(damaged->chs[0], 1);
}

TEST(AlphaLog, GoesToTheDiagnosticsFolder)
{
    EXPECT_EQ(alphaLogPath(), vorn::diagnosticsFolder() + "alpha.txt");
    // The log switch is read once per process: a fresh child process turns it on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "zendry-alpha-log-test";
    // The threadsafe style runs the test binary again for the child, so the switch has not been
    // read there yet. The variables are set in the child alone. It flushes all open streams before
    // reading the log back and reports the outcome through its exit code.
    EXPECT_EXIT(
        {
            std::filesystem::remove_all(data);
            testsupport::ScopedEnv env;
            env.set("VORN_USER_DATA_DIR", data.c_str());
            env.set("TAMB_LOG_ALPHA", "1");
            alpha a;
            a.setResetLine(1);
            a.writeByte(0x01);
            std::fflush(nullptr);
            std::ifstream in(alphaLogPath());
            std::stringstream text;
            text << in.rdbuf();
            const bool inDiagnostics = alphaLogPath().rfind(data.string(), 0) == 0;
            const bool cwdClean = !std::filesystem::exists("alpha.txt");
            std::exit(inDiagnostics && cwdClean && text.str() == "Reset\n               A\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(data);
}

// --- second generation -------------------------------------------------------------------------

TEST(AstraAlpha, ByteStreamsPublish)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t cell0, cell1;
        uint32_t changes;
    };
    // Empty cells are 0 here, not 32. The change counter moves only when published content
    // differs: 0x2C finds an overlay already in the cell, and the second 0x01 or 0xE4 repeats what
    // is shown.
    const Case cases[] = {
        {"two characters, two commits", {0x01, 0x02}, 1, 2, 2},
        {"overlay commits once", {0x01, 0x2E, 0x2C}, (46 << 8) | 1, 0, 2},
        {"same character again", {0xAF, 0x01, 0xAF, 0x01}, 1, 0, 1},
        {"brightness commits", {0xE4, 0xE4}, 0, 0, 1},
        {"ignored and digits", {0x85, 0xC3}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20AstraAlpha d;
        for (uint8_t b : c.bytes) {
            d.writeByte(b);
        }
        EXPECT_EQ(d.shown[0], c.cell0);
        EXPECT_EQ(d.shown[1], c.cell1);
        EXPECT_EQ(d.changes, c.changes);
    }
    Z20AstraAlpha d;
    d.writeByte(0xC0);
    EXPECT_EQ(d.digits, 16);
    d.writeByte(0xC5);
    EXPECT_EQ(d.digits, 5);
    d.charMask = 0x1F;
    d.writeByte(0x21);
    EXPECT_EQ(d.chars[0], 1) << "characters are masked with charMask";
}

TEST(AstraAlpha, HeldTextWaitsForAForcedCommit)
{
    Z20AstraAlpha d;
    // With a hold time set, writeByte stores the text, restarts recTimer and returns false. The
    // text stays out of shown until something forces a commit, either a brightness change or
    // commit(true).
    d.resetArg = 50;
    EXPECT_FALSE(d.writeByte(0x01));
    EXPECT_EQ(d.recTimer, 50);
    EXPECT_EQ(d.shown[0], 0);
    EXPECT_FALSE(d.writeByte(0x2E)) << "an overlay does not commit either";
    EXPECT_TRUE(d.writeByte(0xE9)) << "a brightness change publishes at once";
    EXPECT_EQ(d.recBright, 9);
    EXPECT_EQ(d.brightRecs, 1u);
    EXPECT_EQ(d.shown[0], (46 << 8) | 1) << "and takes the waiting text with it";
    EXPECT_EQ(d.recTimer, 0);
    EXPECT_FALSE(d.writeByte(0x02));
    EXPECT_TRUE(d.commit(true));
    EXPECT_EQ(d.shown[1], 2);
    EXPECT_EQ(d.cellRecs, 2u);
    EXPECT_FALSE(d.commit(true)) << "nothing new to publish";
}

TEST(AstraAlpha, BitsAndEnableLine)
{
    Z20AstraAlpha d;
    bool published = false;
    for (int bit = 7; bit >= 0; --bit) {
        const int data = (0x01 >> bit) & 1;
        // The |= operator evaluates its right side even when published is already true, so no
        // clock sample is skipped.
        published |= d.clockIn(1, 1, data);
        published |= d.clockIn(1, 0, data);
    }
    EXPECT_TRUE(published);
    EXPECT_EQ(d.shown[0], 1);
    EXPECT_EQ(d.enabled, 1);
    EXPECT_TRUE(d.clockIn(0, 0, 0)) << "dropping the enable line clears and publishes";
    EXPECT_EQ(d.shown[0], 0);
    // Cursor 15 makes the next character wrap to cell 0.
    EXPECT_EQ(d.cursor, 15);
    EXPECT_EQ(d.enabled, 0);
    EXPECT_FALSE(d.clockIn(0, 1, 0));
    EXPECT_FALSE(d.clockIn(0, 0, 0));
    EXPECT_EQ(d.bits, 0) << "no bits while disabled";
}

TEST(AstraAlpha, EveryByteValueIsDefined)
{
    Z20AstraAlpha d;
    alpha a;
    // Both displays live through the whole loop, so each value meets the state left by the values
    // before it.
    for (int b = 0; b < 256; ++b) {
        d.writeByte(static_cast<uint8_t>(b));
        a.writeByte(static_cast<uint8_t>(b));
        ASSERT_LT(d.cursor, 16);
        ASSERT_LE(d.digits, 16);
        ASSERT_LT(a.ch_pos, 16);
    }
    for (int c = 0; c < 192; ++c) {
        a.dot(0, c);
        a.dot(1, c);
    }
}

} // namespace
