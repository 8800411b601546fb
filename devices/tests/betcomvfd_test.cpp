// The Betcom-style dot VFD: where characters land, punctuation joining its character, the
// brightness commands, the history ring and what a reset records.
#include "devices/betcomvfd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A display as its board leaves it after the first reset, with the line's enable active.
Z20BetcomVfd runningDisplay()
{
    Z20BetcomVfd v;
    v.reset();
    v.running = 1;
    return v;
}

void send(Z20BetcomVfd& v, const std::string& bytes)
{
    for (char c : bytes)
        v.writeByte(static_cast<uint8_t>(c));
}

} // namespace

TEST(BetcomVfd, TheFontHoldsTheKnownGlyphsTopRowInBitSeven)
{
    const Z20BetcomVfd v = runningDisplay();
    const std::array<uint8_t, 6> zero = {0x7C, 0x82, 0x82, 0x82, 0x7C, 0x00};
    const std::array<uint8_t, 6> a = {0x7E, 0x90, 0x90, 0x90, 0x7E, 0x00};
    EXPECT_EQ(v.font[0x30], zero);
    EXPECT_EQ(v.font[0x41], a);
    EXPECT_EQ(v.font[0x2C][5], 0x02) << "comma in bit 1 of the punctuation byte";
    EXPECT_EQ(v.font[0x2E][5], 0x01) << "full stop in bit 0";
    EXPECT_EQ(v.font[0x20], (std::array<uint8_t, 6>{}));
}

TEST(BetcomVfd, CharactersFollowTheCursor)
{
    struct Case {
        const char* name;
        std::string bytes;
        int cell; // where the "A" lands
    };
    const Case cases[] = {
        {"fresh display: the cursor moves first", "A", 1},
        {"0xA0 places the cursor on cell 0",
         "\xA0"
         "A",
         1},
        {"0xAF wraps the next one to cell 0",
         "\xAF"
         "A",
         0},
        {"after three characters", "BCA", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20BetcomVfd v = runningDisplay();
        send(v, c.bytes);
        EXPECT_EQ(v.shown[static_cast<size_t>(c.cell)], v.font[0x41]);
        EXPECT_EQ(v.cursor, c.cell);
    }
}

TEST(BetcomVfd, PunctuationJoinsTheCharacterBeforeIt)
{
    Z20BetcomVfd v = runningDisplay();
    send(v, "1.");
    auto expected = v.font['1'];
    expected[5] = 0x01;
    EXPECT_EQ(v.shown[1], expected);
    EXPECT_EQ(v.cursor, 1) << "the full stop takes no cell of its own";
    send(v, ",");
    EXPECT_EQ(v.shown[1][5], 0x02) << "the comma replaces the punctuation byte";
}

TEST(BetcomVfd, CommitsOnlyWhatChangesAndWrapsItsHistory)
{
    Z20BetcomVfd v = runningDisplay();
    const int head = v.historyHead;
    send(v, "\xA0"
            "A");
    EXPECT_EQ(v.historyHead, head + 1);
    // The same character into the same cell is not committed again.
    send(v, "\xA0"
            "A");
    EXPECT_EQ(v.historyHead, head + 1);
    // Blanking commits once; a second blanking changes nothing.
    v.writeByte(0xB0);
    v.writeByte(0xB0);
    EXPECT_EQ(v.historyHead, head + 2);
    EXPECT_EQ(v.shown, Z20BetcomVfd::Cells{});
    // Bytes while the line is not enabled do nothing.
    v.running = 0;
    send(v, "XYZ");
    EXPECT_EQ(v.shown, Z20BetcomVfd::Cells{});
    v.running = 1;

    // 1000 commits bring the ring back to where it started.
    v.historyHead = 0;
    for (int i = 0; i < Z20BetcomVfd::kHistory; ++i)
        EXPECT_TRUE(v.writeByte(static_cast<uint8_t>(i & 1 ? 0xB0 : 'A')));
    EXPECT_EQ(v.historyHead, 0);
}

TEST(BetcomVfd, BrightnessCommandsForceACommitOnlyWhenTheLevelChanges)
{
    struct Case {
        const char* name;
        uint8_t command;
        bool commits;
        uint8_t brightness;
    };
    const Case cases[] = {
        {"dim to 0", 0xE0, true, 0},
        {"dim to 16", 0xF5, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20BetcomVfd v = runningDisplay();
        const int head = v.historyHead;
        v.dimChange = 1;
        EXPECT_EQ(v.writeByte(c.command), c.commits);
        EXPECT_EQ(v.brightness, c.brightness);
        EXPECT_EQ(v.dimChange, 0);
        const auto& e = v.history[static_cast<size_t>(head)];
        EXPECT_EQ(e.forced, 1);
        EXPECT_EQ(e.changed, 0);
        EXPECT_EQ(e.brightness, c.brightness);
        // The same level again records nothing.
        EXPECT_FALSE(v.writeByte(c.command));
        EXPECT_EQ(v.historyHead, head + 1);
    }
    // Other codes of the command range are ignored.
    Z20BetcomVfd v = runningDisplay();
    const int head = v.historyHead;
    for (uint8_t b : {0x80, 0x9F, 0xB1, 0xBF, 0xC0, 0xDF})
        EXPECT_FALSE(v.writeByte(b));
    EXPECT_EQ(v.historyHead, head);
}

TEST(BetcomVfd, AResetRecordsAForcedEntryOnlyAfterDimming)
{
    Z20BetcomVfd v = runningDisplay();
    send(v, "AB");
    int head = v.historyHead;
    v.reset();
    EXPECT_EQ(v.shown, Z20BetcomVfd::Cells{});
    EXPECT_EQ(v.running, 0);
    EXPECT_EQ(v.cursor, 0);
    EXPECT_EQ(v.history[static_cast<size_t>(head)].forced, 0) << "the blanking alone is recorded";
    EXPECT_EQ(v.history[static_cast<size_t>(head)].changed, 1);

    v.running = 1;
    v.writeByte(0xE0);
    head = v.historyHead;
    v.reset();
    EXPECT_EQ(v.historyHead, head + 1);
    EXPECT_EQ(v.history[static_cast<size_t>(head)].forced, 1);
    EXPECT_EQ(v.history[static_cast<size_t>(head)].brightness, 31);

    // As the board builds it, the first reset records a forced entry at the ring's start.
    Z20BetcomVfd built;
    EXPECT_EQ(built.historyHead, 0);
    built.reset();
    EXPECT_EQ(built.historyHead, 1);
    EXPECT_EQ(built.history[0].forced, 1);
    EXPECT_EQ(built.history[0].brightness, 31);
}
