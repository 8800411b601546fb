/*
 * Checks the MPU1 board driver at two levels. Some tests build a rig in which a small program runs
 * on the emulated CPU, poke its RAM or change the switch matrix, run some cycles and read back
 * what program and board did. Others construct a bare TMPU1 and call its latch, reel, memory and
 * ROM functions directly, so a failure there does not depend on the program. Sound is observed
 * through a manager whose hook records what was played. Each test builds its own machine, so no
 * state passes between tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/romcrc.h"
#include "drivers/tests/forgecrc.h"
#include "drivers/tmpu1.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

std::vector<uint8_t> program(const std::string& name)
{
    // A file that cannot be opened yields an empty vector and no error, so the caller has to check
    // the size.
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An MPU1 machine built by its configure function around the crasm-built test program, a single
// 2 KiB game ROM that is seen at 0x1000 and 0x1800 and supplies the vectors.
struct Mpu1Rig {
    // The machine is given a pointer to this array, and tests press switches by writing to it
    // afterwards. The rig must therefore stay where it was constructed: a moved rig would leave
    // the machine reading the old array.
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU1> d = std::make_unique<TMPU1>("game.", ".", nullptr);
    BoardWiring w;

    explicit Mpu1Rig(Mpu1Options o = {})
    {
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureMpu1(*d, o);
        const std::vector<uint8_t> im = program("mpu1prog.bin");
        // EXPECT rather than ASSERT, because googletest's fatal assertions return from the
        // function and cannot be used in a constructor. A missing program file shows up here as
        // size 0.
        EXPECT_EQ(im.size(), 0x800u);
        d->placeRoms({im});
        d->hard_reset();
        run(1000); // past the program's set-up
    }
    // Steps until at least the requested cycles have passed and returns the real count. The last
    // step can overshoot, so tests state timings as ranges or leave slack around them.
    int64_t run(int64_t cycles)
    {
        int64_t done = 0;
        while (done < cycles)
            done += d->step();
        return done;
    }
    void poke(uint16_t a, uint8_t v) { d->pokeByte(a, v); }
    uint8_t ram(uint16_t a) { return d->peekByte(a); }
    bool lamp(int n) const { return d->lamps.lamp[n].state == 1; }
};

// Cabinet effects whose manager has every effect sample in memory and logs what it plays.
struct FxRig {
    // Declared before fx, which keeps a raw pointer to it, so the manager is destroyed after its
    // user. The hook below captures this, so an FxRig must not be copied or moved. Tests declare
    // it ahead of the TMPU1 that points at its fx.
    std::unique_ptr<Z20SoundManager> sm = std::make_unique<Z20SoundManager>();
    Z20CabinetEffects fx;
    std::vector<std::string> log;

    FxRig()
    {
        // Every sample is marked loaded and given data, so no effect depends on sound files being
        // present on the test machine.
        for (auto& s : sm->fxSamples) {
            s.data.assign(4000, 100);
            s.rate = 16000;
            s.loaded = 1;
        }
        sm->logHook = [this](const char* kind, int index, const std::string&) {
            log.push_back(std::string(kind) + " " + std::to_string(index));
        };
        fx.sm = sm.get();
        fx.mask = 31;
    }
    // A slot counts as busy while its first entry holds a voice. This shows sounds that are still
    // held, which the log of starts cannot.
    bool slotBusy(int slot) const { return sm->fxSlot[static_cast<size_t>(slot)][0].v != nullptr; }
};

std::vector<uint8_t> filled(size_t n, uint8_t seed)
{
    // A linear congruential run: no half of it repeats the other, so nothing folds.
    std::vector<uint8_t> v(n);
    // The unsigned arithmetic wraps modulo 2^32, which is well defined. The output takes the top
    // byte because the low bits of such a generator repeat after short periods, and a repeat could
    // make an image fold.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

std::vector<uint8_t> maskRom()
{
    // Random-looking contents forced to the CRC that marks the mask ROM, so the tests need no real
    // ROM image.
    return forgeCrc(filled(0x800, 0x40), kMpuMaskRomCrc, 0x10);
}

} // namespace

TEST(Mpu1Program, FirstNmiAfterFiveThousandCyclesThenEveryTen)
{
    Mpu1Rig r;
    // The rig has already run past set-up, so a second reset gives a known zero point. Both
    // baselines are taken after it, and only differences from them are used.
    r.d->hard_reset();
    std::vector<uint32_t> at;
    const uint32_t from = r.d->Total_cycles;
    uint32_t seen = r.d->nmis;
    while (at.size() < 3) {
        r.w.run.step();
        if (r.d->nmis != seen) {
            seen = r.d->nmis;
            at.push_back(r.d->Total_cycles - from);
        }
    }
    EXPECT_GE(at[0], 5000u);
    // The slack of ten cycles is there because an interrupt is noticed between steps, not at an
    // exact cycle.
    EXPECT_LE(at[0], 5010u);
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 9990u);
        EXPECT_LE(at[i] - at[i - 1], 10010u);
    }
    // Gives the program time to finish handling the third NMI before its counter is read.
    r.run(100);
    EXPECT_EQ(r.ram(0x11), 3); // the program's own count since its restart
}

TEST(Mpu1Program, OneCoinPulseHoweverLongTheSwitchIsHeld)
{
    Mpu1Rig r;
    EXPECT_EQ(r.d->irqs, 0u);
    r.matrix[1] = 0x04; // coin 2: PIA 1 CA1
    r.w.run.step();
    EXPECT_EQ(r.d->pia[1].ca1, 1);
    EXPECT_EQ(r.d->coins, 1u);
    // Together with the next run this brackets the pulse length: CA1 is still high after about
    // 33000 cycles and low by about 34000, although the switch stays closed.
    r.run(33000);
    EXPECT_EQ(r.d->pia[1].ca1, 1);
    r.run(1000);
    EXPECT_EQ(r.d->pia[1].ca1, 0);
    r.run(100000);
    EXPECT_EQ(r.d->coins, 1u);
    EXPECT_EQ(r.d->irqs, 1u); // only PIA 0 and PIA 1 interrupt, and only this edge
    EXPECT_EQ(r.ram(0x13), 1);
}

TEST(Mpu1Program, SwitchesLampsAndThePowerUpBit)
{
    Mpu1Rig r;
    r.matrix[0] = 0x5A;
    // The program copies 0x21 to the lamps. 0x81 has bits 0 and 7 set, so lamps 0 and 7 light and
    // lamp 1 stays dark.
    r.poke(0x21, 0x81);
    r.poke(0x22, 0x80); // read the power-up bit
    r.run(500);
    EXPECT_EQ(r.ram(0x30), 0x5A);
    EXPECT_TRUE(r.lamp(0));
    EXPECT_FALSE(r.lamp(1));
    EXPECT_TRUE(r.lamp(7));
    EXPECT_EQ(r.ram(0x32) & 0x80, 0x80);
    r.run(100000);
    EXPECT_EQ(r.ram(0x32) & 0x80, 0); // a tenth of a second after reset
    // Reel 2 at a detent reads its stop number.
    r.d->reels[2].pos = 40;
    r.poke(0x22, 0x40);
    r.run(500);
    EXPECT_EQ(r.d->reelSelect, 2);
    // There are 20 positions to a stop and stops count from 1, so position 40 gives 40 / 20 + 1 =
    // 3. One position further on is between detents and reads 0. The mask leaves out the upper
    // bits, which carry other signals such as the power-up bit.
    EXPECT_EQ(r.ram(0x32) & 0x1F, 3);
    r.d->reels[2].pos = 41;
    r.run(500);
    EXPECT_EQ(r.ram(0x32) & 0x1F, 0);
}

TEST(Mpu1Program, LatchDrivesReelsMetersAndTriacs)
{
    Mpu1Rig r;
    r.poke(0x20, 0x01); // reel 0's motor
    r.run(40000);
    EXPECT_EQ(r.d->reels[0].state, Mpu1EmReel::kRunning);
    // At 2000 cycles a position, 40000 cycles are about 20 positions down from 0, which wraps to
    // around 380. The bounds allow for the delay until the program writes the latch.
    EXPECT_LT(r.d->reels[0].pos, 399);
    EXPECT_GT(r.d->reels[0].pos, 370);
    r.poke(0x20, 0x00);
    // A released reel coasts at most 19 positions to its next detent, about 38000 cycles, so this
    // run is long enough from wherever it was let go.
    r.run(100000);
    EXPECT_EQ(r.d->reels[0].state, Mpu1EmReel::kStopped);
    EXPECT_EQ(r.d->reels[0].pos % 20, 0);
    r.poke(0x20, 0x88); // meter line 1
    r.run(20000);
    EXPECT_EQ(r.w.outputs.meterLines(), 0x02);
    EXPECT_GE(r.d->meterBank.counted[1], 1u);
    // A latch value with bit 7 set puts its low seven bits in the upper half of the triac word.
    // 0x88 therefore appears as 0x08 shifted up by 7, and the lower half is still 0 from the write
    // before.
    EXPECT_EQ(*r.w.outputs.triacPort, 0x08u << 7);
}

TEST(Mpu1Board, MemoryMap)
{
    TMPU1 d("game.", ".", nullptr);
    d.memory[0x0800] = 0x99;
    struct Case {
        uint16_t a;
        uint8_t v;
        bool unmapped;
    };
    // Bit 2 of a 6821 control register selects the data register. With it clear, the reads at
    // 0xA000 would return the direction register instead of the switches.
    d.pia[0].cra = 0x04;
    const Case reads[] = {{0x2800, 0x99, false},
                          {0x0800, 0x99, false},
                          {0xA000, 0x00, false},
                          {0x4000, 0x00, true},
                          {0x0100, 0x00, true}};
    d.matrix[0] = 0x00;
    for (const Case& c : reads) {
        SCOPED_TRACE(c.a);
        const uint32_t before = d.unmappedReads;
        EXPECT_EQ(d.board.read(c.a), c.v);
        EXPECT_EQ(d.unmappedReads - before, c.unmapped ? 1u : 0u);
    }
    d.matrix[0] = 0x3C;
    EXPECT_EQ(d.board.read(0xA000), 0x3C); // PIA 0 port A through the A15 mirror
    const uint8_t old = d.memory[0x1000];
    // A write to ROM space is dropped and counted as unmapped, so the byte noted beforehand must
    // survive.
    d.board.write(0x1000, 0x55);
    EXPECT_EQ(d.memory[0x1000], old);
    EXPECT_EQ(d.unmappedWrites, 1u);
    EXPECT_EQ(d.peek(0x10000), -1);
    EXPECT_EQ(d.peekByte(0x2000), 0);
}

TEST(Mpu1Board, OutputLatchInBothVariants)
{
    struct Case {
        const char* name;
        uint8_t variant;
        std::vector<uint8_t> writes;
        uint8_t motors; // reels not stopped
        uint8_t lockout, lamp11, lamp12, meterBits;
        uint16_t triacWord;
    };
    // The triac word shows how two writes combine. For 0x21 then 0xA1 the low half stays 0x21 and
    // the high half becomes 0x21, giving 0x21 << 7 | 0x21 = 0x10A1. In the three-write case the
    // last 0x00 clears only the low half, so 0x7E << 7 remains.
    const Case cases[] = {
        {"v0 0x21", 0, {0x21}, 0x01, 0, 1, 0, 0x00, 0x21},
        {"v0 0x21 then 0xA1", 0, {0x21, 0xA1}, 0x01, 0, 1, 1, 0x08, 0x10A1},
        {"v0 0x50", 0, {0x50}, 0x00, 1, 0, 0, 0x01, 0x50},
        {"v1 0x41 then 0x81", 1, {0x41, 0x81}, 0x01, 0, 1, 0, 0x01, 0x41 | 0x01 << 7},
        {"v1 0x9F then 0x00", 1, {0x1F, 0xFE, 0x00}, 0x00, 0, 0, 0, 0x00, 0x7E << 7},
        {"v0 0x00", 0, {0x00}, 0x00, 0, 0, 0, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMPU1 d("game.", ".", nullptr);
        d.setVariant(c.variant);
        for (uint8_t v : c.writes)
            d.writeLatch(v);
        uint8_t motors = 0;
        // Nothing moves the reels in this test, so they sit on the detent at 0 and a motor
        // switched off stops at once. A reel that had moved could still be coasting and would
        // count as not stopped.
        for (int k = 0; k < 4; ++k)
            motors |= static_cast<uint8_t>((d.reels[static_cast<size_t>(k)].state != 0) << k);
        EXPECT_EQ(motors, c.motors);
        EXPECT_EQ(d.lockout, c.lockout);
        EXPECT_EQ(d.lamp11, c.lamp11);
        EXPECT_EQ(d.lamp12, c.lamp12);
        EXPECT_EQ(d.meterBits, c.meterBits);
        EXPECT_EQ(d.triacBank.value, c.triacWord);
    }
}

TEST(Mpu1Board, Variant1ZeroDropsPayoutsWithoutCounting)
{
    FxRig fx;
    TMPU1 d("game.", ".", nullptr);
    d.fx = &fx.fx;
    d.setVariant(1);
    d.writeLatch(0x86); // both payout lines rise
    EXPECT_EQ(d.payouts[0], 1u);
    EXPECT_EQ(d.payouts[1], 1u);
    EXPECT_EQ(fx.log, (std::vector<std::string>{"effect 4", "effect 5"}));
    fx.log.clear();
    // Payouts are counted and sounded on the rising edge only, so dropping both lines must leave
    // the counters at 1 and the log empty.
    d.writeLatch(0x00);
    EXPECT_EQ(d.payout[0], 0);
    EXPECT_EQ(d.payout[1], 0);
    EXPECT_EQ(d.payouts[0], 1u);
    EXPECT_EQ(d.payouts[1], 1u);
    EXPECT_TRUE(fx.log.empty());
    // A bit-7 write changes only the high half of the triac word.
    d.writeLatch(0x15);
    d.writeLatch(0xC0);
    EXPECT_EQ(d.triacLow, 0x15);
    EXPECT_EQ(d.triacHigh, 0x40);
    EXPECT_EQ(d.triacBank.value, 0x40 << 7 | 0x15);
}

TEST(Mpu1Reels, MotionAndStops)
{
    TMPU1 d("game.", ".", nullptr);
    Mpu1EmReel& r = d.reels[0];
    d.motorLine(0, true);
    // 7000 cycles are three steps of 2000 with 1000 over. Counting down from 0 wraps to 399, then
    // 398 and 397.
    d.moveReels(7000);
    EXPECT_EQ(r.pos, 397);
    EXPECT_EQ(r.timer, 1000);
    // With the 1000 cycles carried over this makes 32000, or 16 steps, so 397 becomes 381. If the
    // remainder were lost the reel would be one position short.
    d.moveReels(1000 + 2000 * 15);
    EXPECT_EQ(r.pos, 381);
    d.motorLine(0, false); // between detents: coasts
    EXPECT_EQ(r.state, Mpu1EmReel::kCoasting);
    d.moveReels(2000);
    EXPECT_EQ(r.pos, 380);
    EXPECT_EQ(r.state, Mpu1EmReel::kStopped);
    EXPECT_EQ(r.timer, -1);
    d.reelSelect = 0;
    EXPECT_EQ(d.portAInput(), 20);
    EXPECT_EQ(r.stops, 1u);
    // On a detent the motor's stop is at once.
    d.motorLine(0, true);
    d.motorLine(0, false);
    EXPECT_EQ(r.pos, 380);
    EXPECT_EQ(r.state, Mpu1EmReel::kStopped);
    EXPECT_EQ(r.stops, 2u);
    // A restart while coasting raises no start.
    d.motorLine(0, true);
    d.moveReels(2000);
    d.motorLine(0, false);
    EXPECT_EQ(r.state, Mpu1EmReel::kCoasting);
    d.motorLine(0, true);
    EXPECT_EQ(r.state, Mpu1EmReel::kRunning);
    // Only a start from standstill counts. Three of the four calls that switch this motor on find
    // the reel stopped, and the fourth finds it coasting.
    EXPECT_EQ(r.starts, 3u); // the first start and the restart on the detent
    // Counting up wraps at maxPos.
    Mpu1EmReel& up = d.reels[1];
    up.reverse = 0;
    up.pos = 399;
    d.motorLine(1, true);
    d.moveReels(2000);
    EXPECT_EQ(up.pos, 0);
}

TEST(Mpu1Reels, SavedPositionsAndVariantSpeed)
{
    TMPU1 d("game.", ".", nullptr);
    d.reels[1].pos = 7;
    d.reels[2].pos = 9;
    // Valid positions run from 0 to 399. The entries -1 and 400 lie just outside, so reels 1 and 2
    // keep the 7 and 9 set above, while 399 is accepted.
    const std::vector<int32_t> saved = {40, -1, 400, 399};
    d.applySavedReelPositions(&saved);
    EXPECT_EQ(d.reels[0].pos, 40);
    EXPECT_EQ(d.reels[1].pos, 7);
    EXPECT_EQ(d.reels[2].pos, 9);
    EXPECT_EQ(d.reels[3].pos, 399);
    d.applySavedReelPositions(nullptr);
    EXPECT_EQ(d.reels[0].pos, 40);
    EXPECT_EQ(d.reels[0].stepCycles, 2000);
    d.setVariant(1);
    for (const Mpu1EmReel& r : d.reels)
        EXPECT_EQ(r.stepCycles, 2600);
}

TEST(Mpu1Reels, MotorSoundSpansTheTurningReels)
{
    FxRig fx;
    TMPU1 d("game.", ".", nullptr);
    d.fx = &fx.fx;
    d.reels[0].pos = 1;
    d.reels[1].pos = 1;
    d.motorLine(0, true);
    EXPECT_EQ(fx.log, std::vector<std::string>{"effect 0"});
    EXPECT_TRUE(fx.slotBusy(36));
    d.motorLine(0, false); // reel 0 coasts to 0
    d.motorLine(1, true);  // no second motor sound
    EXPECT_EQ(fx.log.size(), 1u);
    // One step brings both reels to the detent at 0. Reel 0 was coasting and stops with its own
    // sound in slot 32, but reel 1 is still powered, so the shared motor sound in slot 36 goes on.
    d.moveReels(2000);
    EXPECT_EQ(d.reels[0].state, Mpu1EmReel::kStopped);
    EXPECT_TRUE(fx.slotBusy(32));
    EXPECT_TRUE(fx.slotBusy(36));
    d.motorLine(1, false); // reel 1 has reached its detent at 0
    EXPECT_EQ(d.reels[1].state, Mpu1EmReel::kStopped);
    EXPECT_TRUE(fx.slotBusy(33));
    EXPECT_FALSE(fx.slotBusy(36));
    EXPECT_EQ(fx.log.back(), "stop slot 36");
}

TEST(Mpu1Rom, PlacementAndFolding)
{
    const std::vector<uint8_t> mask = maskRom();
    // Fatal on purpose: if the forged image did not have the right CRC, the mask cases below would
    // all fail for a misleading reason.
    ASSERT_EQ(romCrc32(mask), kMpuMaskRomCrc);
    const std::vector<uint8_t> a = filled(0x800, 1), b = filled(0x800, 2);
    std::vector<uint8_t> four;
    for (int i = 0; i < 4; ++i)
        four.insert(four.end(), a.begin(), a.end());
    std::vector<uint8_t> k4 = filled(0x1000, 3), k8 = filled(0x2000, 4);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> files;
        uint8_t at0800, at1000, at1800;
        int32_t romSize;
        bool mask;
    };
    // The mask ROM goes to 0x1000 whatever its place in the list, and the game ROMs take the other
    // areas in list order. With one game ROM the mask also shows at 0x1800. romSize counts bytes
    // placed, not file length: the 100-byte file is seen twice and gives 200.
    const Case cases[] = {
        {"mask first", {mask, a, b}, a[0], mask[0], b[0], 8192, true},
        {"mask middle", {a, mask, b}, a[0], mask[0], b[0], 8192, true},
        {"mask last", {a, b, mask}, a[0], mask[0], b[0], 8192, true},
        {"one game ROM and the mask", {a, mask}, a[0], mask[0], mask[0], 6144, true},
        {"four equal copies fold", {four}, 0, a[0], a[0], 4096, false},
        {"one 4 KiB file", {k4}, 0, k4[0], k4[0x800], 4096, false},
        {"one 8 KiB file", {k8}, k8[0], k8[0x800], k8[0x1000], 6144, false},
        {"a short file", {std::vector<uint8_t>(100, 0x77)}, 0, 0x77, 0x77, 200, false},
        {"no files", {}, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMPU1 d("game.", ".", nullptr);
        d.printLines = false;
        d.placeRoms(c.files);
        EXPECT_EQ(d.memory[0x0800], c.at0800);
        EXPECT_EQ(d.memory[0x1000], c.at1000);
        EXPECT_EQ(d.memory[0x1800], c.at1800);
        EXPECT_EQ(d.romSize, c.romSize);
        // Messages are collected even when printing is off, and the ROM summary is the last one.
        ASSERT_FALSE(d.messages.empty());
        EXPECT_NE(d.messages.back().find(c.mask ? "mask ROM scm39199" : "mask ROM none"), std::string::npos);
    }
}

TEST(Mpu1Rom, SetIdentification)
{
    const std::vector<uint8_t> g1 = forgeCrc(filled(0x800, 5), 0x9649E598, 0x20);
    const std::vector<uint8_t> g2 = forgeCrc(filled(0x800, 6), 0x70C157F0, 0x20);
    const std::vector<uint8_t> mask = maskRom();
    {
        TMPU1 d("game.", ".", nullptr);
        d.printLines = false;
        d.placeRoms({g1, mask, g2});
        EXPECT_EQ(d.setName, "m_lndg");
        EXPECT_EQ(d.variant, 1);
        EXPECT_EQ(d.reels[0].stepCycles, 2600);
        EXPECT_NE(d.messages.back().find("ROM set m_lndg (mpu1_lg)"), std::string::npos);
        EXPECT_EQ(d.messages.back().find("MAME"), std::string::npos);
    }
    {
        TMPU1 d("game.", ".", nullptr);
        d.printLines = false;
        // The same images with the two game ROMs swapped. The position of the mask does not affect
        // the match, but the order of the game ROMs does.
        d.placeRoms({g2, g1, mask});
        EXPECT_EQ(d.setName, "");
        EXPECT_EQ(d.variant, 0);
        EXPECT_NE(d.messages.back().find("ROM set not matched (mpu1)"), std::string::npos);
    }
    struct VariantCase {
        const char* variant;
        const char* setName;
        uint8_t v;
        bool reported;
    };
    // Names are compared with case, so M_LNDG is reported as unknown just like nonesuch. An
    // unknown name leaves the set empty and the variant at 0.
    const VariantCase variants[] = {{"m_mtchup", "m_mtchup", 0, false},
                                    {"M_LNDG", "", 0, true},
                                    {"nonesuch", "", 0, true},
                                    {"m_bappl2", "m_bappl2", 1, false}};
    for (const VariantCase& c : variants) {
        SCOPED_TRACE(c.variant);
        TMPU1 d("game.", ".", nullptr);
        Mpu1Options o;
        o.variant = c.variant;
        o.print = false;
        configureMpu1(d, o);
        EXPECT_EQ(d.setName, c.setName);
        EXPECT_EQ(d.variant, c.v);
        EXPECT_EQ(!d.messages.empty() && d.messages[0].find("is not a known MPU1 set") != std::string::npos,
                  c.reported);
        // The game file's set stands: the ROMs are not compared.
        d.placeRoms({g1, g2});
        // A known name from the options stays even though these ROMs belong to m_lndg. After an
        // unknown name the set is still empty, so the ROMs are compared and m_lndg is found.
        EXPECT_EQ(d.setName, c.setName[0] ? c.setName : "m_lndg");
    }
}

TEST(Mpu1Rom, FilesOnDisk)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zendry_mpu1_roms";
    std::filesystem::create_directories(dir);
    // The stream closes when the lambda returns, so the data is fully on disk before loadRoms
    // opens the file.
    auto write = [&](const char* name, const std::vector<uint8_t>& data) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return (dir / name).string();
    };
    const std::string a = write("a.bin", filled(0x800, 1));
    const std::string big = write("big.bin", filled(0x3000, 9)); // read only up to 8 KiB
    TMPU1 d("game.", ".", nullptr);
    d.printLines = false;
    // A missing file is reported and skipped, and loading goes on with the next one. The summary
    // therefore counts two files out of three.
    d.loadRoms({a, (dir / "missing.bin").string(), big});
    ASSERT_EQ(d.messages.size(), 2u);
    EXPECT_EQ(d.messages[0], "  MPU1: ROM " + (dir / "missing.bin").string() + " not found");
    EXPECT_NE(d.messages[1].find("2 ROM file(s)"), std::string::npos);
    // The sizes add up as 0x800 for the first file and 0x1000 for the part of the second that fits
    // below 0x2000.
    EXPECT_EQ(d.romSize, 0x1800); // a at 0x0800, then the long file cut at 0x2000
    std::filesystem::remove_all(dir);
}

TEST(Mpu1Program, CoinPulseRestartsAndAResetSwallowsAHeldSwitch)
{
    Mpu1Rig r;
    r.matrix[1] = 0x01;
    r.run(1000);
    r.matrix[1] = 0;
    r.run(1000);
    r.matrix[1] = 0x01; // again inside the pulse: restarted, no new edge
    r.w.run.step();
    EXPECT_EQ(r.d->coins, 2u);
    EXPECT_EQ(r.d->irqs, 1u);
    // This point is about 35000 cycles after the first press, when a pulse that had not been
    // restarted would already be over. CA1 still being high proves the restart, and since it never
    // fell between the presses there was just one interrupt.
    r.run(33000);
    EXPECT_EQ(r.d->pia[0].ca1, 1);
    r.run(1000);
    EXPECT_EQ(r.d->pia[0].ca1, 0);
    // Held through a reset: no pulse.
    r.d->hard_reset();
    r.run(5000);
    EXPECT_EQ(r.d->coins, 2u);
    EXPECT_EQ(r.d->pia[0].ca1, 0);
}

TEST(Mpu1Board, DebuggerSlots)
{
    Mpu1Rig r;
    char text[64] = {};
    // The return value is the instruction's length in bytes: one opcode and a two-byte operand.
    EXPECT_EQ(r.d->disassemble(0xF800, text, sizeof text), 3); // lds #$007F
    EXPECT_NE(std::string(text).find("7F"), std::string::npos);
    r.d->pokeByte(0x0050, 0x12);
    EXPECT_EQ(r.d->peekByte(0x8050), 0x12); // RAM through the A15 mirror
    r.d->clearNvram();
    EXPECT_EQ(r.d->peekByte(0x0050), 0);
    EXPECT_EQ(r.d->board_type, 30);
}
