/*
 * Steps two reel devices, Z20Reels and jpmreels, with coil patterns and checks the position,
 * direction and opto bit that result. A pattern names a phase of an eight-phase cycle, and the
 * reel takes the short way round to it from its present phase, so the starting position decides
 * the move. Tests place a reel first, which also refreshes its opto, and then step it. The last
 * pattern is remembered per reel, so the order of calls matters: a repeat does nothing.
 */
#include "devices/reels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A reel with opto window 92..3 (exclusive) on a 96-step reel, as fitted on most 96-step boards.
Z20Reels bankWithWindow(int start, int end)
{
    // Gives the whole bank the same window, so a test may use whichever reel it likes. Writing
    // these fields doesn't touch the opto bits; they follow at the next placeReel or step.
    Z20Reels b;
    for (auto& r : b.r) {
        r.optoStart = start;
        r.optoEnd = end;
    }
    return b;
}

TEST(Z20Reels, ConstructionNumbersTheReels)
{
    Z20Reels b;
    EXPECT_EQ(b.optosInv, 255u);
    // The default mask covers reels 0 to 7 only, although the bank holds records past these.
    EXPECT_EQ(b.fittedMask, 255u);
    for (int i = 0; i < Z20Reels::kReels; ++i) {
        EXPECT_EQ(b.r[i].index, i);
        EXPECT_EQ(b.r[i].bit, 1u << i);
        EXPECT_EQ(b.r[i].steps, 96);
        EXPECT_EQ(b.r[i].emStop, 1);
        EXPECT_EQ(b.r[i].scale, 1);
    }
}

TEST(Z20Reels, StepTableFromEachPhase)
{
    struct Case {
        int pos;
        int last;
        int pattern;
        int moved; // steps
    };
    // From phase 0, pattern 6 stands for phase 3 and moves +3, while pattern 12 stands for phase 5
    // and moves -3, the shorter way. Position 10 is phase 2, so pattern 4 (phase 4) moves +2. From
    // 95, phase 7, pattern 2 (phase 2) moves +3 and ends on (95 + 3) % 96 = 2.
    const Case cases[] = {
        {0, 0, 3, 1},  {0, 0, 9, -1}, {0, 0, 6, 3}, {0, 0, 12, -3}, {0, 0, 2, 2},    {0, 0, 8, -2},
        {1, 0, 2, 1},  {1, 0, 1, -1}, {2, 0, 6, 1}, {2, 0, 3, -1},  {3, 0, 4, 1},    {3, 0, 2, -1},
        {4, 0, 12, 1}, {4, 0, 6, -1}, {5, 0, 8, 1}, {5, 0, 4, -1},  {6, 0, 9, 1},    {6, 0, 12, -1},
        {7, 0, 1, 1},  {7, 0, 8, -1}, {0, 0, 5, 0}, {0, 0, 15, 0},  {0, 0, 0x13, 1}, // high bits ignored
        {10, 0, 4, 2}, {95, 0, 2, 3},                                                // wraps past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " pattern " << c.pattern);
        Z20Reels b;
        b.placeReel(0, c.pos);
        // A remembered pattern equal to the one under test, or its complement, would suppress the
        // move, so it is set explicitly.
        b.r[0].lastLatch = static_cast<uint8_t>(c.last);
        EXPECT_EQ(b.step(0, c.pattern), c.moved != 0);
        EXPECT_EQ(b.r[0].pos, (c.pos + c.moved + 96) % 96);
        EXPECT_EQ(b.r[0].phase, b.r[0].pos & 7);
        if (c.moved != 0) {
            // The sign of dir is opposite to the position: a forward move gives -1.
            EXPECT_EQ(b.r[0].dir, c.moved > 0 ? -1 : 1);
        }
    }
}

TEST(Z20Reels, RepeatedAndComplementPatternsDoNotMove)
{
    Z20Reels b;
    EXPECT_TRUE(b.step(0, 3));
    EXPECT_FALSE(b.step(0, 3)) << "the same pattern again";
    EXPECT_FALSE(b.step(0, 0xC)) << "its complement";
    EXPECT_FALSE(b.step(0, 0)) << "no coil";
    EXPECT_EQ(b.r[0].pos, 1);
    // The complement and the no-coil pattern left the memory alone, unlike pattern 5 below, which
    // replaces it without a move.
    EXPECT_EQ(b.r[0].lastLatch, 3);
    EXPECT_FALSE(b.step(0, 5)) << "no move, but the pattern is taken";
    EXPECT_EQ(b.r[0].lastLatch, 5);
}

TEST(Z20Reels, PositionWrapsBothWays)
{
    Z20Reels b;
    b.placeReel(0, 95);
    EXPECT_TRUE(b.step(0, 1)); // phase 7, pattern 1: one forward
    EXPECT_EQ(b.r[0].pos, 0);
    EXPECT_EQ(b.r[0].dispPos, 0);
    EXPECT_TRUE(b.step(0, 9)); // phase 0, pattern 9: one back
    EXPECT_EQ(b.r[0].pos, 95);
    // The displayed position runs against the step position: 96 - 95 = 1. With the offset of 10
    // below, position 5 shows as 10 - 5 = 5.
    EXPECT_EQ(b.r[0].dispPos, 1);
    b.r[1].offset = 10;
    b.placeReel(1, 5);
    EXPECT_EQ(b.r[1].dispPos, 5);
}

TEST(Z20Reels, ReelWithoutStepsTurnsAsAStandardReel)
{
    // Positions are taken modulo the step count, so zero or a negative count has to be replaced by
    // 96 before the reel can wrap from 0 to 95 and back.
    for (int steps : {0, -4}) {
        SCOPED_TRACE(steps);
        Z20Reels b;
        b.r[2].steps = steps;
        b.placeReel(2, 0);
        EXPECT_TRUE(b.step(2, 9));
        EXPECT_EQ(b.r[2].pos, 95);
        EXPECT_TRUE(b.stepAlternating(2, 6));
        EXPECT_EQ(b.r[2].pos, 0);
        EXPECT_EQ(b.r[2].steps, 96) << "readers of the record see the default too";
        Z20Reels::Reel fromTable;
        fromTable.steps = steps;
        configureReelType(2, fromTable);
        EXPECT_EQ(fromTable.steps, 96);
    }
}

TEST(Z20Reels, OptoWindowExcludesItsEndsAndWraps)
{
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        Z20Reels b = bankWithWindow(92, 3);
        b.r[4].invert = invert;
        for (int pos = 0; pos < 96; ++pos) {
            b.placeReel(4, pos);
            // The window wraps past 0, hence "or" rather than "and": 93, 94, 95, 0, 1 and 2 are
            // inside, 92 and 3 are not.
            bool inside = pos > 92 || pos < 3;
            EXPECT_EQ(((b.optos >> 4) & 1) != 0, inside != invert) << pos;
            EXPECT_EQ(b.optosInv, ~b.optos);
        }
    }
    Z20Reels plain = bankWithWindow(4, 8);
    const int lit[] = {5, 6, 7};
    for (int pos : {4, 5, 6, 7, 8}) {
        plain.placeReel(0, pos);
        bool inside = std::find(std::begin(lit), std::end(lit), pos) != std::end(lit);
        EXPECT_EQ(plain.optos & 1, inside ? 1u : 0u) << pos;
    }
}

TEST(Z20Reels, OptoKeepsOnlyFittedReelsAndAnEmptyWindowChangesNothing)
{
    Z20Reels b = bankWithWindow(92, 3);
    b.fittedMask = 0x01;
    // Position 0 is inside reel 1's window, so only the mask keeps its bit at 0.
    b.placeReel(1, 0);
    EXPECT_EQ(b.optos, 0u);
    b.placeReel(0, 0);
    EXPECT_EQ(b.optos, 1u);
    // Equal ends mean no window. Position 50 would have cleared the bit under the old window
    // 92..3, so a bit still set shows that the opto was not evaluated.
    b.r[0].optoStart = b.r[0].optoEnd = 7;
    b.placeReel(0, 50);
    EXPECT_EQ(b.optos, 1u) << "no window: the opto keeps its bit";
}

TEST(Z20Reels, FrozenOptosStillMoveTheReel)
{
    Z20Reels b = bankWithWindow(92, 3);
    b.placeReel(0, 94);
    ASSERT_EQ(b.optos, 1u);
    b.optoFreeze = 1;
    b.r[0].lastLatch = 0;
    EXPECT_TRUE(b.step(0, 12)); // phase 6, pattern 12: one back
    EXPECT_TRUE(b.step(0, 6));  // phase 5: two back
    // 94 goes to 93 and then to 91, which is outside the window; without the freeze the opto bit
    // would have dropped.
    EXPECT_EQ(b.r[0].pos, 91);
    EXPECT_EQ(b.optos, 1u);
}

TEST(Z20Reels, ThirdStepOfARunStartsTheReelSound)
{
    Z20Reels b;
    b.now = 1234;
    // Each pattern moves the reel on: positions 1, 3, 5, 7 and 9. Five moves leave stepCount at 4,
    // and the sound bit comes with the fourth pattern, index 3.
    const int forward[] = {3, 6, 12, 9, 3};
    for (int i = 0; i < 5; ++i) {
        b.step(3, forward[i]);
        EXPECT_EQ((b.soundStart >> 3) & 1, i >= 3 ? 1u : 0u) << i;
    }
    EXPECT_EQ(b.active, 1u << 6);
    EXPECT_EQ(b.r[3].lastStep, 1234u);
    EXPECT_EQ(b.r[3].stepCount, 4);
}

TEST(Z20Reels, TwoPhaseReelAdvancesOnEachChange)
{
    Z20Reels b;
    int changes = 0;
    for (int i = 0; i < 200; ++i) {
        // Starts with 9 because 9 goes with odd positions and 6 with even ones; at position 0 a
        // first 6 would not move the reel and the count would fall short of 200.
        int pattern = i % 2 ? 6 : 9;
        changes += b.stepAlternating(5, pattern) ? 1 : 0;
        // No window is set here, yet the bit is lit at position 0 and nowhere else.
        EXPECT_EQ((b.optos >> 5) & 1, b.r[5].pos == 0 ? 1u : 0u);
    }
    EXPECT_EQ(changes, 200);
    EXPECT_EQ(b.r[5].pos, 200 % 96);
    EXPECT_EQ(b.r[5].dispPos, (2 * 96 - b.r[5].pos) % 96);
    EXPECT_FALSE(b.stepAlternating(5, 6)) << "same pattern again";
    EXPECT_FALSE(b.stepAlternating(5, 3)) << "only 6 and 9 drive it";
    // The refused pattern is still remembered, as in step.
    EXPECT_EQ(b.r[5].lastLatch, 3);
}

TEST(Z20Reels, WritePairSwapsTheMiddleCoilLinesAndHonoursTwoPhaseReels)
{
    Z20Reels b;
    b.r[1].kind = 3;
    // Low nibble 5 is pattern 3 after the swap: one step forward on reel 0. High nibble 6 drives the
    // two-phase reel 1 directly.
    EXPECT_TRUE(b.writePair(0x65, 0));
    EXPECT_EQ(b.r[0].pos, 1);
    EXPECT_EQ(b.r[1].pos, 0) << "pattern 6 is even like position 0";
    // Reel 0 sees its old pattern again and stays, so the true result comes from reel 1 alone.
    EXPECT_TRUE(b.writePair(0x95, 0));
    EXPECT_EQ(b.r[1].pos, 1);
    EXPECT_FALSE(b.writePair(0x33, 9) && b.r[9].pos != 1) << "reel 10 does not exist";
    EXPECT_FALSE(b.writePair(0x33, -2));
    EXPECT_FALSE(b.step(10, 3));
    EXPECT_FALSE(b.step(-1, 3));
}

TEST(Z20Reels, ResetSetupKeepsPositionsButForgetsTheWiring)
{
    Z20Reels b = bankWithWindow(92, 3);
    b.r[0].kind = 3;
    b.r[0].invert = 1;
    b.placeReel(0, 40);
    b.r[0].lastLatch = 6;
    b.fitted = 4;
    b.resetSetup();
    EXPECT_EQ(b.r[0].pos, 40);
    // 40 is a multiple of 8, so the phase that belongs to the kept position is 0.
    EXPECT_EQ(b.r[0].phase, 0);
    EXPECT_EQ(b.r[0].optoStart, 92);
    EXPECT_EQ(b.r[0].lastLatch, 0);
    EXPECT_EQ(b.r[0].kind, 0);
    EXPECT_EQ(b.r[0].invert, 0);
    EXPECT_EQ(b.fitted, 0);
    // Position 40 is outside the kept window, and with the inversion gone the bit reads 0.
    EXPECT_EQ(b.optos, 0u);
    EXPECT_TRUE(b.writePair(0x05, 0)) << "now stepped through the coil table";
    EXPECT_EQ(b.r[0].pos, 41);
}

TEST(Z20Reels, ConfigureReelTypeWindows)
{
    struct Case {
        int platform;
        int optoType;
        int start;
        int end;
    };
    const Case cases[] = {
        {1, 1, 4, 6},   {1, 4, 10, 12}, {1, 9, 4, 8},   {24, 3, 4, 8}, {2, 2, 92, 3},
        {2, 6, 94, 2},  {2, 0, 92, 4},  {32, 4, 95, 1}, {3, 1, 4, 8},  {3, 2, 6, 8},
        {4, 0, 0, 2},   {4, 4, 6, 10},  {4, 7, 11, 13}, // unchanged
        {25, 1, 0, 0},  {29, 5, 0, 0},  {39, 1, 95, 1}, {47, 4, 5, 7}, {39, 0, 94, 2},
        {5, 6, 118, 2}, {10, 10, 0, 7}, {10, 11, 6, 8}, {-1, 1, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " type " << c.optoType);
        Z20Reels::Reel r;
        r.optoType = c.optoType;
        // 11 and 13 are start values that show whether the function wrote: the 4/7 case expects
        // them untouched. Cases ending in 0, 0 get equal ends, which means no window.
        r.optoStart = 11;
        r.optoEnd = 13;
        configureReelType(c.platform, r);
        EXPECT_EQ(r.optoStart, c.start);
        EXPECT_EQ(r.optoEnd, c.end);
    }
}

TEST(Z20Reels, JpmReelsConstructsStandardReels)
{
    jpmreels j;
    for (const auto& r : j.reels) {
        EXPECT_EQ(r.steps, 96);
        EXPECT_EQ(r.pos, 0);
    }
}

TEST(Z20Reels, JpmReelsStepThroughTheirPhases)
{
    struct Case {
        const char* name;
        int startPos;
        std::vector<int> patterns;
        int pos;
    };
    // This reel uses another coil code than Z20Reels: 5, 4, 6, 2 and 10 stand for phases 1 to 5.
    // Four phases away is a tie, and the starting phase settles it: from 1, pattern 10 goes
    // forward to 5; from 5, pattern 5 goes back to 1.
    const Case kCases[] = {
        {"forward half steps", 0, {5, 4, 6, 2}, 4},
        {"backward half steps", 0, {9, 8}, 96 - 2},
        {"the same pattern again does nothing", 0, {5, 5, 5}, 1},
        {"an unknown pattern leaves the reel", 3, {3}, 3},
        {"half a turn away goes forward", 1, {10}, 5},
        {"half a turn away goes back on phase 5", 5, {5}, 1},
        {"half a turn away goes back on phase 7", 7, {6}, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        jpmreels j;
        // Setting pos is enough, as the phase is worked out from it. The arguments of stepReel
        // below are pattern first, then reel, the reverse of Z20Reels::step.
        j.reels[2].pos = c.startPos;
        for (int p : c.patterns)
            j.stepReel(p, 2);
        EXPECT_EQ(j.reels[2].pos, c.pos);
        // The flag stays set through later calls that don't move: 5, 5, 5 moves once and still
        // reports a change.
        EXPECT_EQ(j.changed[2], c.pos != c.startPos);
        EXPECT_EQ(j.reels[2].reelpos, (96 - c.pos) % 96);
    }

    // The opto shows inside the window, and outside it on an inverted reel.
    jpmreels j;
    j.reels[1].startopto = 2;
    j.reels[1].endopto = 6;
    j.writePair01(0x50); // reel 1 to position 1
    EXPECT_EQ(j.optos & 2, 0);
    j.writePair01(0x40); // position 2: the window's edge
    EXPECT_EQ(j.optos & 2, 0);
    j.writePair01(0x60); // position 3
    EXPECT_EQ(j.optos & 2, 2);
    j.reels[1].inverted = true;
    // Position 4 is well inside 2..6, so the inverted opto reads 0.
    j.writePair01(0x20);
    EXPECT_EQ(j.optos & 2, 0);
    j.stepReel(5, 9); // no such reel
    j.reels[1].steps = 120;
    j.reset();
    EXPECT_EQ(j.reels[1].pos, 0);
    EXPECT_EQ(j.reels[1].steps, 120) << "a reset keeps the configured steps";
    EXPECT_EQ(j.optos, 0);
}

} // namespace
