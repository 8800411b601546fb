/*
 * Checks the lamp driver Z20Lamps through its direct writers, its strobe collectors and its
 * pulse-width path. A test drives lamps, then reads the resulting state and level from the lamp
 * array and, where reporting matters, the change records that drain pulls from the ring. The ring
 * is shared by all the writers, so tests empty it before the step whose records they count. Strobe
 * data is only collected at first and reaches the lamps when the strobe number changes, which is
 * why the strobe helpers finish with a call for another strobe.
 */
#include "devices/cabinethooks.h"
#include "devices/lamps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Empties the ring and returns the records oldest first. When complete is given it receives
// drainRing's result, which is false if the writer lapped the reader; in that case no records are
// delivered.
std::vector<Z20Lamps::Rec> drain(Z20Lamps& l, bool* complete = nullptr)
{
    std::vector<Z20Lamps::Rec> out;
    bool ok = l.drainRing([&](const Z20Lamps::Rec& r) { out.push_back(r); });
    if (complete) {
        *complete = ok;
    }
    return out;
}

struct LampsTest : ::testing::Test {
    // lamps must stay declared before l: members are initialised in declaration order, and l binds
    // to the object that lamps owns.
    std::unique_ptr<Z20Lamps> lamps = std::make_unique<Z20Lamps>();
    Z20Lamps& l = *lamps;
    // Drops whatever construction queued, so the records a test counts come from its own writes.
    void SetUp() override { drain(l); }
};

TEST_F(LampsTest, ConstructionLeavesLampsDarkWithFullColumnBrightness)
{
    for (int n = 0; n < Z20Lamps::kLamps; ++n) {
        EXPECT_EQ(l.lamp[n].num, n);
        EXPECT_EQ(l.lamp[n].state, 0);
    }
    EXPECT_EQ(l.levels, 1);
    EXPECT_EQ(l.bright[0], 255);
    // bank is the first lamp of a block. An 8-lamp block spans 64 lamps, so block 3 starts at 3 *
    // 64 = 192; a 16-lamp block spans 128, so block 1 starts at 128.
    EXPECT_EQ(l.b8[3].bank, 192);
    EXPECT_EQ(l.b16[1].bank, 128);
    EXPECT_EQ(l.qHead, l.qTail);
}

TEST_F(LampsTest, SetBitsDrivesLampsAndRecordsEachChange)
{
    // Bit i drives lamp first + i. 0b101 from lamp 10 lights 10 and 12, while lamp 11 is already
    // dark and so leaves no record.
    EXPECT_TRUE(l.setBits(0b101, 10, 3));
    auto recs = drain(l);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].num, 10);
    EXPECT_EQ(recs[0].on, 1);
    EXPECT_EQ(recs[0].level, 255);
    EXPECT_EQ(recs[1].num, 12);
    EXPECT_FALSE(l.setBits(0b101, 10, 3)) << "same drive again is no change";
    EXPECT_TRUE(l.setBits(0, 10, 3));
    recs = drain(l);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].on, 0);
    EXPECT_EQ(recs[0].level, 0);
    // A count of zero or less drives nothing, even with bits set in the data.
    EXPECT_FALSE(l.setBits(0xFF, 0, 0));
    EXPECT_FALSE(l.setBits(0xFF, 0, -3));
}

TEST_F(LampsTest, SetBitsLeavesLampsHeldByTheColumnWriter)
{
    // The third argument is stored as the lamp's hold. While it is nonzero, setBits neither lights
    // nor darkens the lamp and queues no record.
    EXPECT_TRUE(l.writeColumn16(0x0001, 0, 7));
    EXPECT_EQ(l.lamp[0].hold, 7);
    drain(l);
    EXPECT_FALSE(l.setBits(0, 0, 1));
    EXPECT_FALSE(l.setBits(1, 0, 1));
    EXPECT_EQ(l.lamp[0].state, 1);
    EXPECT_TRUE(drain(l).empty());
}

TEST_F(LampsTest, WriteColumn16LightsAndDarkensSixteenLamps)
{
    // Column c covers lamps c * 16 to c * 16 + 15, so bits 0 and 15 of column 2 are lamps 32 and
    // 47.
    EXPECT_TRUE(l.writeColumn16(0x8001, 2, 0));
    EXPECT_EQ(l.lamp[32].state, 1);
    EXPECT_EQ(l.lamp[47].level, 255);
    EXPECT_EQ(l.lamp[32].hold, 0) << "hold byte 0 keeps the hold";
    EXPECT_TRUE(l.writeColumn16(0x0001, 2, 0));
    EXPECT_EQ(l.lamp[47].state, 0);
    EXPECT_EQ(l.lamp[47].level, 255) << "the level stays";
}

// A run of lamps that crosses an end is clipped, while a single index outside its range is dropped
// whole. With 624 lamps, ten lamps from 620 leave 620 to 623 (4 lit), and four from -2 leave 0 and
// 1 (2 lit). Column 39 would start at 39 * 16 = 624, one past the last lamp.
TEST_F(LampsTest, IndicesOutsideTheirRangesAreIgnoredAtBothEnds)
{
    struct Case {
        const char* name;
        bool (*write)(Z20Lamps&);
        int lit; // lamps expected lit afterwards
    };
    const Case cases[] = {
        {"setBits past the end", [](Z20Lamps& x) { return x.setBits(~0u, 620, 10); }, 4},
        {"setBits before the start", [](Z20Lamps& x) { return x.setBits(~0u, -2, 4); }, 2},
        {"setBits far before the start", [](Z20Lamps& x) { return x.setBits(~0u, -2000000000, 3); }, 0},
        {"column16 past the end", [](Z20Lamps& x) { return x.writeColumn16(0xFFFF, 39, 0); }, 0},
        {"column16 negative", [](Z20Lamps& x) { return x.writeColumn16(0xFFFF, -1, 0); }, 0},
        {"column16 huge", [](Z20Lamps& x) { return x.writeColumn16(0xFFFF, 0x7FFFFFFF, 0); }, 0},
        {"row/column 32", [](Z20Lamps& x) { return x.writeRowColumn(16, 1, 0xFF); }, 0},
        {"row/column negative", [](Z20Lamps& x) { return x.writeRowColumn(-17, 1, 0xFF); }, 0},
        {"column pair 16", [](Z20Lamps& x) { return x.writeColumn(16, 10); }, 0},
        {"column pair negative", [](Z20Lamps& x) { return x.writeColumn(-1, 10); }, 0},
        {"pwm 624", [](Z20Lamps& x) { return x.setPwm(624, true, 5000, 0); }, 0},
        {"pwm negative", [](Z20Lamps& x) { return x.setPwm(-1, true, 5000, 0); }, 0},
        {"notify 624", [](Z20Lamps& x) { return x.notifyLamp(624); }, 0},
        {"notify negative", [](Z20Lamps& x) { return x.notifyLamp(-5); }, 0},
        {"strobe8 block 4", [](Z20Lamps& x) { return x.strobe8(4, 1, 0xFF, 0); }, 0},
        {"strobe8 block -1", [](Z20Lamps& x) { return x.integrateStrobe8(-1); }, 0},
        {"strobe16 block 2", [](Z20Lamps& x) { return x.strobe16(2, 1, 0xFF, 0, 100); }, 0},
        {"strobe column block 2", [](Z20Lamps& x) { return x.strobeColumn(2); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case keeps lamps lit by one case out of the next one's count.
        auto fresh = std::make_unique<Z20Lamps>();
        drain(*fresh);
        bool changed = c.write(*fresh);
        int lit = 0;
        for (const auto& lamp : fresh->lamp) {
            lit += lamp.state;
        }
        // The count lit, the return value and the number of records must agree: a write that
        // lights nothing returns false and queues nothing.
        EXPECT_EQ(lit, c.lit);
        EXPECT_EQ(changed, c.lit > 0);
        EXPECT_EQ(drain(*fresh).size(), static_cast<size_t>(c.lit));
    }
}

TEST_F(LampsTest, RowColumnMatrixTakesPairBrightnessForMaskedLamps)
{
    // mask holds one byte per 8-lamp column and bright one value per pair of columns. Column 3 is
    // lamps 24 to 31 and belongs to pair 1, so bright[1] sets the level of lamp 24 only; unmasked
    // lamp 25 stays at 255.
    l.mask[3] = 0x01; // lamp 24 dimmable, lamp 25 not
    EXPECT_FALSE(l.writeColumn(1, 100)) << "stored, but no lamp is lit to take it";
    EXPECT_EQ(l.bright[1], 100);
    EXPECT_TRUE(l.writeRowColumn(3, 0, 0x03));
    EXPECT_EQ(l.lamp[24].level, 100);
    EXPECT_EQ(l.lamp[25].level, 255);
    EXPECT_EQ(l.onBits[3], 0x03);
    EXPECT_FALSE(l.writeRowColumn(3, 0, 0x03)) << "same levels again";
    // history gains a bit on each write of the column, even when nothing changes: two lit writes
    // leave the low two bits set.
    EXPECT_EQ(l.lamp[24].history & 3, 3u);
    drain(l);
    // A new pair brightness reaches lit masked lamps at once, without another row write, and
    // queues a record for each lamp whose level moves.
    EXPECT_TRUE(l.writeColumn(1, 40));
    EXPECT_EQ(l.lamp[24].level, 40);
    EXPECT_EQ(l.lamp[25].level, 255);
    auto recs = drain(l);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].num, 24);
    EXPECT_FALSE(l.writeColumn(1, 40)) << "unchanged brightness";
    EXPECT_TRUE(l.writeRowColumn(3, 0, 0x01));
    EXPECT_EQ(l.lamp[25].state, 0);
    EXPECT_EQ(l.onBits[3], 0x01);
    EXPECT_TRUE(l.writeRowColumn(3, 1, 0x80)) << "bank 1 is columns 16-31";
    EXPECT_EQ(l.lamp[19 * 8 + 7].state, 1);
}

TEST_F(LampsTest, ResetWithNotificationReportsEveryLampDark)
{
    l.setBits(0xF, 100, 4);
    drain(l);
    // With true, reset queues a record for every lamp, not just the four that were lit. The 624
    // records fit in the ring, so the reader still gets a complete set.
    l.reset(true);
    bool complete = false;
    auto recs = drain(l, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(recs.size(), 624u);
    for (int n = 0; n < 624; ++n) {
        EXPECT_EQ(recs[n].num, n);
        EXPECT_EQ(recs[n].on, 0);
    }
    EXPECT_EQ(l.lamp[100].state, 0);
    EXPECT_EQ(l.lamp[100].level, 0);
    l.reset(false);
    EXPECT_TRUE(drain(l).empty());
}

// The ring can hold 1199 unread records. One more counts as lapping, and then the reader gets
// nothing rather than a partial list. The failed drain also brings the reader level with the
// writer, so the next single change is delivered normally.
TEST_F(LampsTest, ReaderLappedByTheWriterCanTell)
{
    struct Case {
        int changes;
        bool complete;
        size_t delivered;
    };
    const Case cases[] = {
        {1, true, 1}, {1199, true, 1199}, {1200, false, 0}, {1201, false, 0}, {5000, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes);
        for (int i = 0; i < c.changes; ++i) {
            l.setBits(i & 1 ? 0 : 1, 7, 1);
        }
        // Asked before draining, because the drain itself clears the lapped condition.
        EXPECT_EQ(l.ringLapped(), !c.complete);
        bool complete = true;
        auto recs = drain(l, &complete);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(recs.size(), c.delivered);
        EXPECT_FALSE(l.ringLapped());
        // After a lapped drain the ring continues cleanly.
        l.setBits(l.lamp[7].state ? 0 : 1, 7, 1);
        recs = drain(l, &complete);
        EXPECT_TRUE(complete);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].on, l.lamp[7].state);
    }
}

TEST_F(LampsTest, RingIndicesOutOfRangeAreRecovered)
{
    // Both indices are put outside the ring by hand. The write must still drive the lamp, the
    // first drain reports an incomplete read, and after that one change gives one record again.
    l.qHead = 5000;
    l.qTail = -3;
    EXPECT_TRUE(l.setBits(1, 0, 1));
    bool complete = true;
    drain(l, &complete);
    EXPECT_FALSE(complete) << "a corrupted ring is read as lapped";
    l.setBits(0, 0, 1);
    EXPECT_EQ(drain(l).size(), 1u);
}

TEST_F(LampsTest, RingEntriesCarryNoLevelWithoutLevels)
{
    // With levels at 0, records still carry the on flag but their level field is 0, although the
    // lamp is lit.
    l.levels = 0;
    l.setBits(1, 3, 1);
    auto recs = drain(l);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].level, 0);
    EXPECT_EQ(recs[0].on, 1);
}

// Cabinet hardware fakes: lamps 0-9 are wired to the output board.
std::vector<std::pair<int, bool>> gCabinetCalls;
// The fakes are free functions with no object to record into, so the calls go to a global list
// that SetUp clears.
bool fakeMapped(int n)
{
    return n < 10;
}
void fakeSet(int n, bool on)
{
    gCabinetCalls.emplace_back(n, on);
}

struct LampsCabinetTest : LampsTest {
    void SetUp() override
    {
        LampsTest::SetUp();
        gCabinetCalls.clear();
    }
    // The hooks are shared by the whole process and would otherwise still call the fakes in later
    // tests.
    void TearDown() override { clearCabinetHooks(); }
};

TEST_F(LampsCabinetTest, OnlyMappedLampsThatChangedAreSent)
{
    l.setBits(0b11, 9, 2);
    EXPECT_TRUE(gCabinetCalls.empty()) << "no hooks installed";
    // Both hooks are needed before anything is sent: one tells which lamps are wired, the other
    // switches them. Each is installed on its own step to show that half a pair is ignored.
    cabinetLampMapped = fakeMapped;
    l.setBits(0, 9, 2);
    EXPECT_TRUE(gCabinetCalls.empty()) << "only one of the pair installed";
    cabinetSetLamp = fakeSet;
    l.setBits(0b11, 9, 2);
    ASSERT_EQ(gCabinetCalls.size(), 1u);
    EXPECT_EQ(gCabinetCalls[0], std::make_pair(9, true));
    l.mask[1] = 0xFF;
    l.bright[0] = 50;
    // 0x02 keeps lamp 9 on, now at level 50, and turns lamp 10 off. Lamp 9's state is the same and
    // lamp 10 is not wired, so the cabinet hears nothing.
    l.writeRowColumn(1, 0, 0x02); // lamp 9 lit at another level: state unchanged
    EXPECT_EQ(gCabinetCalls.size(), 1u);
    // Although reset reports all lamps to the ring, the cabinet only gets lamp 9, the one wired
    // lamp whose state changes.
    l.reset(true);
    ASSERT_EQ(gCabinetCalls.size(), 2u);
    EXPECT_EQ(gCabinetCalls[1], std::make_pair(9, false));
}

// One 8-lamp strobe of block 0 collected at the given times and closed by a flush.
struct Entry {
    uint32_t data;
    uint32_t time;
};
// A fresh block's strobe is 0 (cleared), so strobe 0 starts collecting at once.
bool runStrobe8(Z20Lamps& l, int strobe, std::initializer_list<Entry> entries, uint32_t flushTime,
                uint32_t flushData = 0)
{
    for (const Entry& e : entries) {
        l.strobe8(0, strobe, e.data, e.time);
    }
    // Strobe -1 differs from the collected one, so this call closes it. Its data and time become
    // the last entry; flushData 1 therefore means lamp 0 is still lit when the strobe ends.
    return l.strobe8(0, -1, flushData, flushTime);
}

// The level is lit time * 255 / strobe time, rounded down. Lamp 0 is lit for 500 counts: over 1000
// that gives 127, over 27999 it gives 4. From a span of 28000 the collected entries are discarded
// and the lamp stays dark.
TEST_F(LampsTest, Strobe8IntegratesOnlyWithinTheWindow)
{
    struct Case {
        uint32_t span;
        bool lit;
        int level;
    };
    const Case cases[] = {{1000, true, 127}, {27999, true, 4}, {28000, false, 0}, {40000, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        auto fresh = std::make_unique<Z20Lamps>();
        const uint32_t t0 = 5000;
        runStrobe8(*fresh, 0, {{0x01, t0}, {0x00, t0 + 500}}, t0 + c.span);
        const auto& lamp = fresh->lamp[0];
        EXPECT_EQ(lamp.state, c.lit ? 1 : 0);
        EXPECT_EQ(lamp.level, c.level);
        EXPECT_EQ(lamp.turnedOn, c.lit ? 1 : 0);
    }
}

TEST_F(LampsTest, Strobe8CollectsWhileTheStrobeStaysAndIntegratesOnChange)
{
    l.b8[1].strobe = -1; // nothing collected yet
    EXPECT_FALSE(l.strobe8(1, 3, 0x80, 100));
    EXPECT_FALSE(l.strobe8(1, 3, 0x80, 200));
    EXPECT_TRUE(l.strobe8(1, 4, 0x00, 300)) << "the new strobe's entry closes the old strobe";
    // Block 1 starts at lamp 64, strobe 3 adds 24 and bit 7 adds 7, which makes lamp 95. It was
    // lit from the first entry to almost the last one, so it gets full level.
    EXPECT_EQ(l.lamp[64 + 3 * 8 + 7].state, 1);
    EXPECT_EQ(l.lamp[64 + 3 * 8 + 7].level, 255);
    EXPECT_EQ(l.b8[1].strobe, 4);
    // The entry that closes strobe 3 is used up by it and is not kept as the first entry of strobe
    // 4.
    EXPECT_EQ(l.b8[1].count, 0u);
}

// A pulse must last at least 25 counts to be taken. 25 counts of 1000 give level 6, while 24 leave
// the lamp dark. In the last part the 10-count glitch adds nothing, and the pulse from 1100 to
// 1600 gives 500 * 255 / 1000 = 127.
TEST_F(LampsTest, Strobe8IgnoresPulsesShorterThanTheMinimum)
{
    struct Case {
        uint32_t pulse;
        bool lit;
    };
    const Case cases[] = {{24, false}, {25, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulse);
        auto fresh = std::make_unique<Z20Lamps>();
        runStrobe8(*fresh, 0, {{0x01, 1000}, {0x00, 1000 + c.pulse}, {0x00, 1800}}, 2000);
        EXPECT_EQ(fresh->lamp[0].state, c.lit ? 1 : 0);
        if (c.lit) {
            EXPECT_EQ(fresh->lamp[0].level, static_cast<int>(c.pulse * 255 / 1000));
        }
    }
    // A glitch before a real pulse: the real pulse is measured.
    runStrobe8(l, 0, {{0x01, 1000}, {0x00, 1010}, {0x01, 1100}, {0x00, 1600}}, 2000);
    EXPECT_EQ(l.lamp[0].level, 500 * 255 / 1000);
}

// A dark strobe straight after a lit one leaves the lamp on at 128 instead of off. The pattern
// ends with a dark strobe, so the first check sees that half level; one more dark strobe makes two
// in a row and turns the lamp off.
TEST_F(LampsTest, Strobe8AlternatingLampFlickersAtHalfLevel)
{
    uint32_t t = 10000;
    const bool pattern[] = {true, false, true, false};
    for (bool lit : pattern) {
        runStrobe8(l, 0, {{lit ? 1u : 0u, t}, {lit ? 1u : 0u, t + 500}}, t + 1000);
        t += 2000;
    }
    EXPECT_EQ(l.lamp[0].state, 1) << "a flickering lamp does not go dark";
    EXPECT_EQ(l.lamp[0].level, 128);
    runStrobe8(l, 0, {{0, t}, {0, t + 500}}, t + 1000);
    EXPECT_EQ(l.lamp[0].state, 0) << "two dark strobes in a row end the flicker";
}

// A lit lamp keeps its old level when the new one is close to it. 520 counts of 1000 give 132,
// only 5 above 127, so nothing is stored or reported; 600 counts give 153 and are taken. After a
// flush, the next run collects from its first entry again.
TEST_F(LampsTest, Strobe8SmallLevelChangesAreNotReported)
{
    runStrobe8(l, 0, {{1, 1000}, {0, 1500}}, 2000); // 127
    drain(l);
    EXPECT_FALSE(runStrobe8(l, 0, {{1, 3000}, {0, 3520}}, 4000)) << "130 is within 7 of 127";
    EXPECT_EQ(l.lamp[0].level, 127);
    EXPECT_TRUE(runStrobe8(l, 0, {{1, 5000}, {0, 5600}}, 6000));
    EXPECT_EQ(l.lamp[0].level, 153);
}

TEST_F(LampsTest, Strobe8StillLitAtTheEndIsFullWhateverTheTime)
{
    // Late in the cycle count the on time times 255 no longer fits 32 bits.
    // 16842709 + 300 is the on time whose product with 255 wraps to 2^32 - 1.
    const uint32_t times[] = {1000, 16842709, 0xFFFF0000u};
    for (uint32_t t0 : times) {
        SCOPED_TRACE(t0);
        auto fresh = std::make_unique<Z20Lamps>();
        // The lamp goes on at t0 + 300 and the closing entry still has its bit set, so the pulse
        // has no end to measure. Such a lamp gets 255, not the 178 that 700 of 1000 counts would
        // give.
        runStrobe8(*fresh, 0, {{0, t0}, {1, t0 + 300}}, t0 + 1000, 1);
        EXPECT_EQ(fresh->lamp[0].state, 1);
        EXPECT_EQ(fresh->lamp[0].level, 255);
    }
}

TEST_F(LampsTest, Strobe8UsesTheStrobePeriodWhenSet)
{
    // With a period set, the divisor comes from it and not from the time between entries. 250 lit
    // counts give 250 * 255 / 1000 = 63; dividing by the collected span of 400 would give 159.
    l.b8[0].period = 1250; // divisor 1000
    runStrobe8(l, 0, {{1, 1000}, {0, 1250}}, 1400);
    EXPECT_EQ(l.lamp[0].level, 250 * 255 / 1000);
}

TEST_F(LampsTest, Strobe8PastTheLastLampChangesNothing)
{
    l.b8[3].strobe = -1;
    // Block 3 starts at 192 and strobe 60 adds 480, giving lamp 672, beyond the last lamp 623. The
    // strobe is collected as usual, and it is the closing that must not write past the array.
    l.strobe8(3, 60, 0xFF, 100); // lamps 672-679
    EXPECT_FALSE(l.strobe8(3, -1, 0xFF, 200));
    EXPECT_TRUE(drain(l).empty());
}

// One 16-lamp strobe of block 0 with strobe number s, closed by the next strobe number.
bool runStrobe16(Z20Lamps& l, int s, bool lit, uint32_t t, int brightness)
{
    uint32_t d = lit ? 0x0001u : 0u;
    l.strobe16(0, s, d, t, brightness);
    l.strobe16(0, s, d, t + 100, brightness);
    l.strobe16(0, s, 0, t + 200, brightness);
    // The first three calls give strobe s its three entries, and this one, for another strobe,
    // makes them take effect. Its own entry then opens strobe s + 1.
    return l.strobe16(0, s + 1, 0, t + 300, brightness);
}

// With a brightness given, the level depends on the lamp's recent strobes and the chosen table. In
// table 0 a lit strobe shows 200, the first dark one 128 and the second 0. In table 1 a lit strobe
// after a dark one shows 100, and two dark ones still show 128.
TEST_F(LampsTest, Strobe16PersistenceFadesALampOverStrobes)
{
    struct Case {
        int fade;
        std::vector<bool> strobes;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {0, {true, false, false}, {200, 128, 0}},
        {1, {true, false, false}, {100, 128, 128}},
        {0, {true, true, true}, {200, 200, 200}},
        {1, {true, false, true}, {100, 128, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        auto fresh = std::make_unique<Z20Lamps>();
        // Set before the reset, which must keep the choice for the cases to differ.
        fresh->fadeTable = c.fade;
        fresh->reset(false);
        uint32_t t = 1000;
        for (size_t i = 0; i < c.strobes.size(); ++i) {
            SCOPED_TRACE(i);
            runStrobe16(*fresh, 1, c.strobes[i], t, 200);
            t += 1000;
            EXPECT_EQ(fresh->lamp[16].level, c.levels[i]);
            EXPECT_EQ(fresh->lamp[16].state, c.levels[i] != 0);
        }
    }
}

// Strobe 1 collects two entries and is dropped. Strobe 3 has only the entry at 400, so the call at
// 500 supplies its end, and lamp 3 * 16 = 48 gets the given brightness of 200. Unlike in the
// 8-lamp blocks, the call that changes the strobe also opens the new one.
TEST_F(LampsTest, Strobe16TwoEntriesIntegrateNothingAndOneEntryIsClosed)
{
    l.strobe16(0, 1, 1, 100, 200);
    l.strobe16(0, 1, 1, 200, 200);
    EXPECT_FALSE(l.strobe16(0, 2, 0, 300, 200)) << "two entries are not integrated";
    EXPECT_EQ(l.lamp[16].state, 0);
    l.strobe16(0, 3, 1, 400, 200);
    EXPECT_TRUE(l.strobe16(0, 4, 0, 500, 200)) << "one entry gets a closing entry";
    EXPECT_EQ(l.lamp[48].level, 200);
}

TEST_F(LampsTest, Strobe16MeasuredBrightnessAndStillLitCount)
{
    // Brightness -1 asks for a measured level. The strobe runs from 1000 to 2000, its own first
    // and last entries; the call at 2100 only closes it. Lamp 17 is lit for 250 of those 1000
    // counts, which gives 63.
    l.strobe16(0, 1, 0x3, 1000, -1);
    l.strobe16(0, 1, 0x1, 1250, -1);
    l.strobe16(0, 1, 0x1, 2000, -1);
    l.strobe16(0, 2, 0, 2100, -1);
    EXPECT_EQ(l.lamp[17].level, 250 * 255 / 1000) << "lamp 17 lit a quarter of the strobe";
    EXPECT_EQ(l.b16Negative, 1u) << "lamp 16 still lit at the end";
}

TEST_F(LampsTest, StrobeColumnShowsTheStrobedColumnAtFullDrive)
{
    // Column 2 starts at lamp 32, so 0x0005 lights lamps 32 and 34. strobeColumn shows them at
    // 511, above the usual top level of 255, without waiting for a strobe change.
    l.strobe16(0, 2, 0x0005, 100, 0);
    EXPECT_TRUE(l.strobeColumn(0));
    EXPECT_EQ(l.lamp[32].level, 511);
    EXPECT_EQ(l.lamp[34].state, 1);
    EXPECT_EQ(l.lamp[33].state, 0);
    drain(l);
    EXPECT_TRUE(l.strobeColumn(0)) << "lit lamps are notified on every call";
    EXPECT_EQ(drain(l).size(), 2u);
    EXPECT_EQ(l.b16[0].superBright, 1);
    l.strobe16(0, 3, 0x0001, 200, 0);
    // The one entry left is the new strobe's own.
    EXPECT_EQ(l.b16[0].count, 1u) << "the next strobe change drops the collected entries";
}

// The duty is first cut to a whole percentage and then scaled to 255. The first period reaches
// back to time 0, so 300 of 10300 counts is 2 percent, level 5. The next runs from edge to edge,
// 10000 to 10400, and 300 of 400 is 75 percent, level 191. The repeated drive at 10100 does not
// restart the on time.
TEST_F(LampsTest, PwmMeasuresDutyAndSettlesAfterTheWindow)
{
    EXPECT_FALSE(l.setPwm(5, true, 10000, 1000)) << "first edge waits for the window";
    EXPECT_TRUE(l.timed.contains(5));
    EXPECT_FALSE(l.setPwm(5, true, 10100, 1000)) << "same drive twice";
    EXPECT_TRUE(l.setPwm(5, false, 10300, 1000));
    EXPECT_EQ(l.lamp[5].state, 1);
    EXPECT_EQ(l.lamp[5].level, (300 * 100 / 10300) * 255 / 100);
    EXPECT_TRUE(l.setPwm(5, true, 10400, 1000));
    EXPECT_EQ(l.lamp[5].level, 75 * 255 / 100);
    EXPECT_FALSE(l.settleTimed(11399));
    // The last edge was at 10400, so the lamp is due at 11400 exactly. With no edge inside the
    // window it takes the plain level of its drive, 255, and leaves the timed list.
    EXPECT_TRUE(l.settleTimed(11400));
    EXPECT_EQ(l.lamp[5].level, 255);
    EXPECT_FALSE(l.timed.contains(5));
    EXPECT_EQ(l.timed.n, 0);
}

TEST_F(LampsTest, PwmWithoutWindowIsPlainOnOff)
{
    EXPECT_TRUE(l.setPwm(9, true, 500, 0));
    EXPECT_EQ(l.lamp[9].level, 255);
    EXPECT_TRUE(l.setPwm(9, false, 501, 0));
    EXPECT_EQ(l.lamp[9].level, 0);
    EXPECT_EQ(l.lamp[9].state, 0);
}

TEST_F(LampsTest, SettleKeepsTheOrderOfLampsNotYetDue)
{
    l.setPwm(1, true, 10000, 1000);
    l.setPwm(2, true, 10500, 1000);
    l.setPwm(3, true, 10600, 1000);
    // Lamps 1 and 2 are due at 11000 and 11500 and settle here. Lamp 3 is due at 11600, so it
    // stays dark and moves to the front of the list.
    EXPECT_TRUE(l.settleTimed(11500));
    ASSERT_EQ(l.timed.n, 1);
    EXPECT_EQ(l.timed.item[0], 3);
    EXPECT_EQ(l.lamp[2].state, 1);
    EXPECT_EQ(l.lamp[3].level, 0);
}

} // namespace
