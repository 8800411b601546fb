/*
 * Tests how reels, lamps and meters move and which cabinet sounds they trigger. Reel tests set a
 * spin up by hand or from layout records, then call the tick or step method and compare position,
 * bounce offset and opto bits. Sounds go through Z20CabinetEffects into a sound manager whose hook
 * writes a text log, so both the choice and the order of effects can be compared. The lamp test
 * reads its results from the lamp ring.
 */
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStepperEvent = 21;

// Cabinet effects whose manager has every effect sample in memory and logs what it plays.
struct FxRig {
    std::unique_ptr<Z20SoundManager> sm = std::make_unique<Z20SoundManager>();
    Z20CabinetEffects fx;
    std::vector<std::string> log;

    FxRig()
    {
        for (auto& s : sm->fxSamples) {
            s.data.assign(4000, 100);
            s.rate = 16000;
            s.loaded = 1;
        }
        // The hook captures this, so a rig must stay at the address where it was built for as long
        // as its manager can play.
        sm->logHook = [this](const char* kind, int index, const std::string&) {
            log.push_back(std::string(kind) + " " + std::to_string(index));
        };
        fx.sm = sm.get();
        // Sets five mask bits. Tests narrow the mask to shut effects out: 0 stops the reel sounds,
        // and 1 lets them through but silences the meters.
        fx.mask = 31;
    }
};

// Reel n in the middle of a spin of stepCount steps, its last step at time 0.
void spinning(Z20Reels& b, int n, int kind, int f88, int stepCount = 12)
{
    Z20Reels::Reel& r = b.r[static_cast<size_t>(n)];
    r.kind = kind;
    r.f88 = f88;
    r.moving = 1;
    r.stepCount = stepCount;
    // With the last step at time 0, the value a test puts into now is also the time elapsed since
    // that step.
    r.lastStep = 0;
    r.dir = -1;
    // Each reel has two bits in active, so reel n is marked at bit 2 * n; reel 3, for example, at
    // bit 6.
    b.active |= 1u << (2 * n);
    b.now = 0;
}

} // namespace

TEST(ReelSettle, StopsAfterTheSettleTimeOfItsKind)
{
    // The first three entries are the settle times for kinds 0, 1 and 2. With bounce off or
    // hasAnimTable clear the table is not consulted and 50,000 applies.
    static const int32_t table[] = {1000, 2000, 3000, 7, 0};
    struct Case {
        const char* name;
        int kind;
        bool bounce;
        bool haveTable;
        bool defaultTable;
        uint32_t settle;
    };
    const Case cases[] = {
        {"kind 0", 0, true, true, false, 1000},        {"kind 2", 2, true, true, false, 3000},
        {"bounce off", 1, false, true, false, 50000},  {"no table flag", 1, true, false, false, 50000},
        {"default table", 1, true, true, true, 75000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Reels b;
        if (!c.defaultTable) {
            b.animTable = table;
            b.animTableLen = 5;
        }
        b.hasAnimTable = c.haveTable ? 1 : 0;
        spinning(b, 3, c.kind, 0);
        // The limit itself still counts as moving: the reel stops only once the elapsed time
        // exceeds the settle time, here one unit later.
        b.now = c.settle;
        b.settleTick(c.bounce);
        EXPECT_EQ(b.r[3].moving, 1);
        b.now = c.settle + 1;
        EXPECT_FALSE(b.settleTick(c.bounce));
        EXPECT_EQ(b.r[3].moving, 0);
        EXPECT_EQ(b.active, 0u);
        EXPECT_EQ(b.soundStop, 0u); // no start pending: the stop is dropped with the tick
    }
}

TEST(ReelSettle, BounceFramesFollowTheProfile)
{
    EXPECT_EQ(Z20Reels::kDefaultSettleTable.size(), 27u);
    EXPECT_EQ(Z20Reels::kDefaultSettleTable[0], 75000);
    EXPECT_EQ(Z20Reels::kDefaultSettleTable[3], 7);
    EXPECT_EQ(Z20Reels::kDefaultSettleTable[4], 2);
    // The table holds integers, but some entries are the bit patterns of floats. This one gives
    // 0.2, the first offset of profile 2.
    EXPECT_EQ(std::bit_cast<float>(Z20Reels::kDefaultSettleTable[17]), 0.2f);

    struct Case {
        const char* name;
        int f88;
        int stepCount;
        std::vector<float> offsets;
        std::vector<int> gaps; // calls between frames
    };
    // Each gap is the number of calls up to the next frame, so a gap of 20 means 19 calls that
    // return false and a 20th that returns true. A profile number above 2 or a spin of only 7
    // steps ends without a bounce.
    const Case cases[] = {
        {"profile 1", 1, 12, {0.15f, -0.2f, 0.0f}, {20, 16}},
        {"profile 2", 2, 12, {0.2f, -0.25f, 0.0f}, {20, 16}},
        {"profile above the highest", 3, 12, {}, {}},
        {"spin too short", 1, 7, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Reels b;
        b.hasAnimTable = 1;
        spinning(b, 0, 0, c.f88, c.stepCount);
        b.now = 75001;
        // A true result means that a new frame was set. The first one comes with the very tick
        // that stops the reel.
        EXPECT_EQ(b.settleTick(true), !c.offsets.empty());
        if (c.offsets.empty()) {
            EXPECT_EQ(b.active, 0u);
            continue;
        }
        EXPECT_FLOAT_EQ(b.r[0].bounce, -c.offsets[0]);
        for (size_t f = 1; f < c.offsets.size(); ++f) {
            for (int i = 1; i < c.gaps[f - 1]; ++i)
                ASSERT_FALSE(b.settleTick(true));
            EXPECT_TRUE(b.settleTick(true));
            EXPECT_FLOAT_EQ(b.r[0].bounce, -c.offsets[f]);
        }
        EXPECT_EQ(b.r[0].bounceSeq, c.offsets.size());
        // The last frame has no duration: the bounce is over.
        EXPECT_EQ(b.active, 0u);
    }
}

TEST(ReelSettle, StartSoundsWaitAndStopsFollowStarts)
{
    FxRig rig;
    Z20Reels b;
    b.fittedMask = 0x03;
    b.soundStart = 0x05; // reel 2 is not fitted
    b.soundStop = 0x01;
    // While the mask forbids reel effects, both sets of bits must survive the tick, so that the
    // sounds can still play once the mask allows them.
    rig.fx.mask = 0; // reel effects not allowed by the game
    b.settleTickWithSounds(false, rig.fx);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(b.soundStart, 0x05u);
    EXPECT_EQ(b.soundStop, 0x01u);
    // The plain tick keeps the stop too while a start waits.
    b.settleTick(false);
    EXPECT_EQ(b.soundStop, 0x01u);

    rig.fx.mask = 1;
    b.settleTickWithSounds(false, rig.fx);
    // Reel 0's start is played before its stop. Reel 2's start bit is cleared as well but logs
    // nothing, since fittedMask holds only reels 0 and 1.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"effect 21", "stop slot 32"}));
    EXPECT_EQ(b.soundStart, 0u);
    EXPECT_EQ(b.soundStop, 0u);
}

TEST(ReelLayout, FitsWindowsOffsetsAndPositions)
{
    Z20LayoutReel recs[8];
    const int types[8] = {1, 2, 6, 10, 0, 11, 4, 9};
    for (int i = 0; i < 8; ++i) {
        recs[i].present = true;
        recs[i].type = types[i];
        recs[i].steps = 96;
        recs[i].stops = 16;
        recs[i].f88 = i % 3;
    }
    recs[1].kind = 3;
    recs[4].steps = 0; // unfitted
    recs[5].present = false;
    recs[2].f20 = 12;
    // Start positions are brought into the reel's range: -1 becomes 0, and 100 on a 96-step reel
    // becomes 4.
    const int32_t positions[8] = {-1, 10, 100, 5, 0, 0, -1, -1};

    Z20Reels b;
    b.applyLayoutReels(kReelFitScorpion2, recs, 8, positions);
    EXPECT_EQ(b.fitted, 4);
    EXPECT_EQ(b.fittedMask, 0x0Fu);
    struct Want {
        int start, end, offset, pos;
    };
    const Want want[4] = {{4, 6, 5, 0}, {1, 4, 0, 10}, {118, 2, 5, 4}, {0, 7, 5, 5}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& r = b.r[static_cast<size_t>(i)];
        EXPECT_EQ(r.optoStart, want[i].start);
        EXPECT_EQ(r.optoEnd, want[i].end);
        EXPECT_EQ(r.offset, want[i].offset);
        EXPECT_EQ(r.pos, want[i].pos);
        EXPECT_EQ(r.f88, i % 3);
    }
    EXPECT_EQ(b.r[2].f20, 12);
    EXPECT_EQ(b.r[1].phase, 2);
    // The displayed position runs against pos and includes the offset. Adding two turns keeps the
    // sum positive before the modulo: (192 + 0 - 10) % 96 = 86 for reel 1 and (192 + 5 - 5) % 96 =
    // 0 for reel 3.
    EXPECT_EQ(b.r[1].dispPos, (2 * 96 + 0 - 10) % 96);
    EXPECT_EQ(b.r[3].dispPos, (2 * 96 + 5 - 5) % 96);
    // Reel 0 at 0 is outside 4-6, reel 1 at 10 outside 1-4, reel 2 at 4 outside the window
    // across home (118-2), reel 3 at 5 inside 0-7.
    EXPECT_EQ(b.optos, 0x08u);

    // The MPU2 board ignores the layout's windows; a frozen opto keeps its bits.
    Z20Reels m;
    m.optoFreeze = 1;
    m.optos = 0x40;
    m.applyLayoutReels(kReelFitMpu2, recs, 8, nullptr);
    EXPECT_EQ(m.fitted, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.r[static_cast<size_t>(i)].optoStart, 4);
        EXPECT_EQ(m.r[static_cast<size_t>(i)].optoEnd, 8);
    }
    EXPECT_EQ(m.r[0].offset, 7);
    EXPECT_EQ(m.optos, 0x40u);
}

TEST(ReelMotors, StopAtASymbolWithTheOptoBits)
{
    struct Case {
        const char* name;
        bool reverse;
        int stepsToStop;
        int optoHighAt; // position after which bit 1 is first seen
        bool lowSeen;
    };
    // The symbol pitch is 96 / 12 = 8 steps, so a reel leaving 0 stops at 8 going forward and at
    // 88 going backward. Both cases look at opto bit 1 after four moves, at position 4 or 92; bit
    // 0 is seen only on the way back.
    const Case cases[] = {
        {"forward", false, 8, 4, false},
        {"backward through the home window", true, 8, 92, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Reels b;
        b.r[0].steps = 96;
        b.r[0].stops = 12; // a symbol every 8 steps
        b.r[0].pos = 0;
        bool high = false;
        bool low = false;
        int moves = 0;
        // The request bit is given in the first call alone. After that the reel must carry on by
        // itself to the next symbol, where the call returns false.
        while (b.stepMotors(moves == 0 ? 0x01 : 0x00, c.reverse)) {
            ++moves;
            if (b.r[0].pos == c.optoHighAt)
                high = (b.optos & 0x02) != 0;
            low = low || (b.optos & 0x01) != 0;
            // Ends the test if the reel never finds its stop; the loop would otherwise run
            // forever.
            ASSERT_LE(moves, 20);
        }
        EXPECT_EQ(moves, c.stepsToStop);
        EXPECT_TRUE(high);
        EXPECT_EQ(low, c.lowSeen);
        EXPECT_EQ(b.r[0].emStop, 1);
        EXPECT_EQ(b.optos & 0x03u, 0u);
        EXPECT_EQ(b.r[0].dispPos, (2 * 96 - b.r[0].pos) % 96);
    }
    // More stops than steps: no symbol pitch, the reel stays put.
    Z20Reels odd;
    odd.r[1].steps = 4;
    odd.r[1].stops = 8;
    EXPECT_FALSE(odd.stepMotors(0x02, false));
    EXPECT_EQ(odd.r[1].pos, 0);
}

TEST(LampLevels, ShowLevelsQueuesTheLampsAgain)
{
    auto l = std::make_unique<Z20Lamps>();
    l->lamp[1].state = 1;
    l->lamp[1].level = 200;
    // Empties the ring first, so that the records counted below come from showLevels alone.
    l->drainRing([](const Z20Lamps::Rec&) {});
    EXPECT_FALSE(l->showLevels(4, true)); // already shown
    EXPECT_TRUE(l->showLevels(4, false));
    std::vector<Z20Lamps::Rec> got;
    l->drainRing([&](const Z20Lamps::Rec& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].num, 1);
    EXPECT_EQ(got[1].on, 1);
    // Hiding the levels sends 0 in the record but leaves the lamp's own level alone, which is why
    // 200 comes back when they are shown again.
    EXPECT_EQ(got[1].level, 0);
    EXPECT_TRUE(l->showLevels(99999, true));
    got.clear();
    l->drainRing([&](const Z20Lamps::Rec& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), static_cast<size_t>(Z20Lamps::kLamps)); // the count is held to the bank
    EXPECT_EQ(got[1].level, 200);
    EXPECT_EQ(l->levels, 1);
}

TEST(MeterSounds, PairTableStoredPlusOne)
{
    struct Case {
        const char* name;
        int mask;
        bool releaseAfterCount;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"count and release", 31, true, {"effect 21", "effect 22"}},
        {"short pulse: no sounds", 31, false, {}},
        {"meter effects off", 1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FxRig rig;
        rig.fx.mask = c.mask;
        // Entries are the effect number plus one, for the count and the release, so that 0 can
        // mean no sound: 22 and 23 play effects 21 and 22.
        rig.fx.meterFx[2] = {kStepperEvent + 1, kStepperEvent + 2};
        rig.fx.meterFx[3] = {0, 0}; // none
        Z20Meters m;
        // 0x0C drives meters 2 and 3 together. Meter 3 has no sounds, so the log holds meter 2's
        // effects only.
        m.writeWithSounds(0x0C, rig.fx);
        // The meter counts after being held for kPulseTicks ticks. A release before that neither
        // counts nor makes a sound, while switched-off effects leave the count itself untouched.
        if (c.releaseAfterCount)
            for (int i = 0; i < Z20Meters::kPulseTicks; ++i)
                m.tickWithSounds(rig.fx);
        m.writeWithSounds(0x00, rig.fx);
        EXPECT_EQ(rig.log, c.log);
        EXPECT_EQ(m.counted[2], c.releaseAfterCount ? 1u : 0u);
    }
}
