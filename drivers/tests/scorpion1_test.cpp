// The SCORPION1 machine built by its configure function: our own program assembled at build time
// run through the host's calling interface, then the memory map, the step's timers and the sound
// page driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/romunscramble.h"
#include "drivers/tests/bfm6809rig.h"
#include "drivers/tscorpion1.h"
#include "sound/core/soundmanager.h"
#include "tools/asm6809.h"

#include <unistd.h>

namespace {

// Reads the whole named file into bytes. A file that cannot be opened gives an empty vector, the
// same answer as a build without ZENDRY_TEST_PROGRAMS, so callers check for empty and get no other
// sign of failure.
std::vector<uint8_t> testImage(const std::string& name)
{
#ifdef ZENDRY_TEST_PROGRAMS
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// An idle loop that never acknowledges, with vectors pointing at counting handlers.
constexpr const char* kIdle = R"(
        org $8000
start   lds #$1F00
idle    bra idle
four    lda <$10
        bra four
irq     inc $0100
        rti
firq    inc $0101
        rti
        org $FFF6
        fdb firq
        fdb irq
        org $FFFE
        fdb start
)";

// Completes the options, configures the machine, then starts it; the order matters because
// configureScorpion1 reads the finished options. Tests that pass no image work with the labels and
// counting handlers of kIdle. The options are taken by value, so the caller's copy stays as it
// was.
struct Sc1Rig : Bfm6809Rig<TSCORPION1_20> {
    explicit Sc1Rig(Scorpion1Options o = {}, std::vector<uint8_t> image = {})
    {
        // The machine is handed the rig's own matrix, so a test closes a switch by writing
        // rig.matrix before or during a run.
        o.switchMatrix = matrix.data();
        o.print = false;
        // Only a caller that set no layoutTag gets this one. It answers 1 for tag 83 and hands
        // every other tag its fallback, as if the layout had no such tag.
        if (!o.layoutTag)
            o.layoutTag = [](int tag, int fallback) { return tag == 83 ? 1 : fallback; }; // stored plain
        // Six identical reels stand in when the test names none; a list given by the test is kept
        // as it is.
        if (o.reels.empty())
            o.reels.assign(6, Z20LayoutReel{true, 0, 96, 12});
        w = configureScorpion1(*d, o);
        start(std::move(image), kIdle, 0x8000);
    }
};

// Fetches the assembled test program. Under CI a missing file is recorded as a failure, but
// ADD_FAILURE does not return, so the caller still gets the empty vector and must skip on it;
// elsewhere the test is just skipped.
std::vector<uint8_t> programImage()
{
    std::vector<uint8_t> im = testImage("sc1prog.bin");
    if (im.empty() && testsupport::underCi())
        ADD_FAILURE() << "sc1prog.bin was not assembled";
    return im;
}

// ---- the assembled program through the host's interface

TEST(Scorpion1Program, BootsCountsIrqsAndDrivesTheBoard)
{
    const std::vector<uint8_t> image = programImage();
    if (image.empty())
        GTEST_SKIP() << "sc1prog.bin not built";
    Scorpion1Options o;
    // The three keys differ so that each can be told apart in the rows read back below: the
    // percentage key shows up in row 5, the jackpot key in row 6 and the stake key in row 7.
    o.jackpotKey = 0x1A;
    o.stakeKey = 0x0C;
    o.percentKey = 0x20;
    Sc1Rig rig(o, image);
    rig.matrix[0] = 0x81;
    rig.matrix[5] = 0x04;
    rig.matrix[8] = 0x5A;
    rig.run(1000000);
    const auto& ram = rig.d->ram;
    // The program adds one here at each boot. RAM outlives a reset, so the watchdog test below
    // finds 2 in the same cell.
    EXPECT_EQ(ram[0x40], 1);
    // The program's interrupt count is 16 bits wide with the high byte first, as the 6809 stores
    // words.
    const int irqs = ram[0x10] * 256 + ram[0x11];
    // A tick comes about every 1,024 cycles, and 1,000,000 / 1,024 is 976.6. The margin of 3
    // absorbs the start-up time and the phase of the first tick.
    EXPECT_NEAR(irqs, 977, 3); // 976.6 Hz
    EXPECT_EQ(rig.d->watchdogResets, 0u);
    // Lamps: fully on, dim, and off.
    for (int n = 32; n < 40; ++n) {
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].state, 1);
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].level, 255);
    }
    for (int n = 48; n < 56; ++n) {
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].state, 1);
        // Level 60 is what the lamp filter gives a column written on and off in turn;
        // LampFilterSequences below shows the same value from four writes.
        EXPECT_EQ(rig.d->lamps.lamp[static_cast<size_t>(n)].level, 60);
    }
    EXPECT_EQ(rig.d->lamps.lamp[40].state, 0);
    // Reel 0 stepped until its opto.
    EXPECT_EQ(ram[0x20], 1);
    EXPECT_EQ(rig.d->reels.optosInv & 1u, 0u);
    // Switch rows and key bytes (bit 7 never reads).
    const std::array<uint8_t, 9> rows = {0x01, 0, 0, 0, 0, 0x24, 0x0D, 0x06, 0x5A};
    // Row 0 is 0x81 without bit 7, so 0x01. Row 5 is matrix 0x04 joined with percentage key 0x20,
    // so 0x24. Row 6 is jackpot key 0x1A shifted right once, 0x0D, and row 7 is stake key 0x0C
    // shifted the same way, 0x06.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ram[0x30 + i], rows[i]);
    }
    expectAlphaShows(rig.d->alpha, TSCORPION1_20::kFlashPeriod, "SC1");
    // Both counters only count up, so a zero sum shows that the program touched no undecoded
    // address in either direction.
    EXPECT_EQ(rig.d->unmappedReads + rig.d->unmappedWrites, 0u);
}

TEST(Scorpion1Program, MaskedIrqIsLetGoAndMustBePolled)
{
    const std::vector<uint8_t> image = programImage();
    if (image.empty())
        GTEST_SKIP() << "sc1prog.bin not built";
    Sc1Rig rig({}, image);
    rig.run(100000);
    // The program takes commands from this cell: 3 makes it mask interrupts and poll, 1 (in the
    // next test) makes it stop kicking the watchdog.
    rig.d->ram[0x50] = 3;
    // Gives the program time to see the command. An interrupt taken before it masks them must fall
    // ahead of the baseline read on the next line.
    rig.run(2000);
    const uint32_t taken = rig.d->irqTaken;
    rig.run(100000);
    EXPECT_EQ(rig.d->irqTaken, taken);    // masked: never entered
    // The program may start counting anywhere in the 2,000 settling cycles, so it sees between
    // 100,000 / 1,024 = 97.7 and 102,000 / 1,024 = 99.6 ticks; the margin of 2 covers both ends.
    EXPECT_NEAR(rig.d->ram[0x60], 98, 2); // but every tick seen at $2E00
    EXPECT_EQ(rig.d->irqPending, 0);      // let go after 10 offered cycles
}

TEST(Scorpion1Program, WatchdogResetsAProgramThatStopsKicking)
{
    const std::vector<uint8_t> image = programImage();
    if (image.empty())
        GTEST_SKIP() << "sc1prog.bin not built";
    Sc1Rig rig({}, image);
    // The program has to boot and kick at least once first, because an unkicked watchdog does not
    // run (see NeverKickedIsNeverReset).
    rig.run(50000);
    rig.d->ram[0x50] = 1;
    // 500 x 1,000 steps after the last kick, then the reset at the start of the next step.
    int steps = 0;
    // The limit of 600,000 steps ends the loop even if no reset comes, so a broken watchdog fails
    // the checks below instead of hanging the test.
    while (rig.d->watchdogResets == 0 && steps < 600000) {
        rig.w.run.step();
        ++steps;
    }
    EXPECT_EQ(rig.d->watchdogResets, 1u);
    // A kick loads 500 units of 1,000 steps. The unit under way at the last kick may be nearly
    // over, which can shorten the wait by up to 1,000 steps; the upper limit allows for the late
    // command and for the step that performs the reset.
    EXPECT_GE(steps, 499000);
    EXPECT_LE(steps, 501001);
    rig.run(20000);
    EXPECT_EQ(rig.d->ram[0x40], 2); // booted again
}

TEST(Scorpion1Program, NeverKickedIsNeverReset)
{
    // kIdle writes nothing to the ROM area, so no kick arms the counter. 1,200,000 steps is more
    // than twice the 500,000 after which an armed watchdog fires.
    Sc1Rig rig;
    for (int i = 0; i < 1200000; ++i)
        rig.w.run.step();
    EXPECT_EQ(rig.d->watchdogResets, 0u);
    EXPECT_EQ(rig.d->watchdog, 0);
}

// ---- the memory map

TEST(Scorpion1Map, BankWindowAndPeek)
{
    std::vector<uint8_t> image(0x10000);
    // Each byte mixes the low and high halves of its offset, so the same place in another bank
    // reads differently: offset 0x2123 holds 0x23 ^ 0x21 = 0x02, while 0x6123 holds 0x42.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Sc1Rig rig({}, image);
    TSCORPION1_20& d = *rig.d;
    struct Case {
        uint8_t bank;
        uint16_t address;
        uint32_t offset;
    };
    // Inside 0x6000-0x7FFF the ROM offset is bank * 0x2000 + (address - 0x6000): bank 1 at 0x6123
    // gives 0x2000 + 0x0123 = 0x2123. The last two rows lie outside the window, where the address
    // is the offset whatever the bank.
    constexpr Case kCases[] = {{1, 0x6123, 0x2123},
                               {3, 0x6123, 0x6123},
                               {0, 0x7FFF, 0x1FFF},
                               {1, 0x4123, 0x4123},
                               {2, 0x9000, 0x9000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.address);
        // The upper six bits are set on purpose: only the low two may reach the bank register.
        d.writeMemory(0x3600, static_cast<uint8_t>(c.bank | 0xFC));
        EXPECT_EQ(d.bank, c.bank);
        EXPECT_EQ(d.readMemory(c.address), image[c.offset]);
        EXPECT_EQ(d.peek(c.address), image[c.offset]);
    }
    // Peeking at a device address must answer -1 without touching the device, so the display latch
    // is compared before and after.
    const uint8_t latch = d.vfdLatch;
    EXPECT_EQ(d.peek(0x2400), -1);
    EXPECT_EQ(d.vfdLatch, latch);
    // A poke into the ROM area is dropped, while the one into RAM below is stored.
    d.pokeByte(0x4000, 0x99);
    EXPECT_EQ(d.rom[0x4000], image[0x4000]);
    d.pokeByte(0x0100, 0x99);
    EXPECT_EQ(d.ram[0x100], 0x99);
}

TEST(Scorpion1Map, InterlocksUnlockOnTheirLetter)
{
    struct Case {
        const char* name;
        uint16_t address;
        uint8_t key;
        int lockBit;
    };
    constexpr Case kCases[] = {
        {"reels 0-1", 0x2200, 'F', 1}, {"reels 2-3", 0x2000, 'B', 2}, {"meters", 0x2600, 'M', 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sc1Rig rig;
        TSCORPION1_20& d = *rig.d;
        // This is a copy of the reel states, not a reference, so it still holds the old latches
        // after the writes.
        const auto before = d.reels.r;
        // The first write meets a closed lock: it must move no reel, set no meter, raise no FIRQ
        // and leave the lock bit standing.
        d.writeMemory(c.address, 0x12);
        for (size_t n = 0; n < 4; ++n)
            EXPECT_EQ(d.reels.r[n].lastLatch, before[n].lastLatch);
        EXPECT_EQ(d.firqReq, 0);
        EXPECT_EQ(d.meterLatch, 0);
        EXPECT_EQ(d.lock & c.lockBit, c.lockBit);
        d.writeMemory(c.address, c.key);
        EXPECT_EQ(d.lock & c.lockBit, 0);
        // The lock starts at 7, one bit for each interlock, and a key clears its own bit only:
        // after 'M' it is 7 & ~4 = 3, so both reel pairs are still locked.
        EXPECT_EQ(d.lock, 7 & ~c.lockBit);
        EXPECT_EQ(d.firqReq, 0); // the unlocking byte itself drives nothing
        d.writeMemory(c.address, 0x12);
        // Only the meter port has a latch and a FIRQ request to look at; what an unlocked reel
        // port does is checked after the loop.
        if (c.lockBit == 4) {
            EXPECT_EQ(d.meterLatch, 0x12);
            EXPECT_EQ(d.firqReq, 1);
        }
    }
    // Reel 0 takes pattern 1 (phase 1) and reel 1 pattern 2 (phase 4).
    Sc1Rig rig;
    rig.d->writeMemory(0x2200, 'F');
    // The high half of 0x12 goes to reel 0 and the low half to reel 1.
    rig.d->writeMemory(0x2200, 0x12);
    EXPECT_EQ(rig.d->reels.r[0].lastLatch, 1);
    EXPECT_EQ(rig.d->reels.r[1].lastLatch, 4);
}

TEST(Scorpion1Map, LampFilterSequences)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t state;
        int32_t level;
    };
    // A column changes only when two writes in a row agree. One 0xFF is not enough, a second
    // lights it fully, and writes that keep alternating give the dim level instead.
    const Case kCases[] = {{"once: still off", {0xFF}, 0, 0},
                           {"twice: on", {0xFF, 0xFF}, 1, 255},
                           {"alternating: dim", {0xFF, 0x00, 0xFF, 0x00}, 1, 60},
                           {"on then off", {0xFF, 0xFF, 0x00, 0x00}, 0, 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Sc1Rig rig;
        TSCORPION1_20& d = *rig.d;
        d.writeMemory(0x2A00, 0x02); // strobe 2, disabled
        // Two equal writes would light the lamps if the strobe were enabled. They must also leave
        // no trace in the filter, or the single 0xFF of the first case would count as a repeat.
        d.writeMemory(0x2A01, 0xFF);
        d.writeMemory(0x2A01, 0xFF);
        EXPECT_EQ(d.lamps.lamp[32].state, 0);
        // 0x0A is strobe 2 with the enable bit 0x08. Strobe 2 selects the lamps from 2 * 16 = 32.
        d.writeMemory(0x2A00, 0x0A);
        for (uint8_t b : c.bytes)
            d.writeMemory(0x2A01, b);
        for (int n = 32; n < 40; ++n) {
            EXPECT_EQ(d.lamps.lamp[static_cast<size_t>(n)].state, c.state);
            // The level is compared for lit lamps only, so the level given in a row with state 0
            // plays no part.
            if (c.state)
                EXPECT_EQ(d.lamps.lamp[static_cast<size_t>(n)].level, c.level);
        }
    }
    // The four lamp ports and their enables.
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    d.writeMemory(0x2A00, 0x09); // mux1Sel 1, enable low halves
    d.writeMemory(0x3408, 0x0B); // mux2Sel 3, enable high halves
    // Every port is written twice because the filter wants two equal bytes before it lights a
    // lamp.
    for (int k = 0; k < 2; ++k) {
        d.writeMemory(0x2A01, 0x01);
        d.writeMemory(0x2A02, 0x01);
        d.writeMemory(0x3409, 0x01);
        d.writeMemory(0x340A, 0x01);
    }
    // A lamp number is 16 times the select, plus 8 for the second half, plus 128 for the upper
    // set: select 1 gives 16 and 24, select 3 gives 176 and 184.
    for (int n : {16, 128 + 48, 16 + 8, 136 + 48})
        EXPECT_EQ(d.lamps.lamp[static_cast<size_t>(n)].state, 1) << n;
    // Four ports written twice make 8 writes, all of them while the two selects differ (1 against
    // 3).
    EXPECT_EQ(d.muxDiff, 8u);
}

TEST(Scorpion1Map, SwitchRowsAndKeys)
{
    Scorpion1Options o;
    o.jackpotKey = 0xFF;
    o.stakeKey = 0x42;
    o.percentKey = 0x01;
    Sc1Rig rig(o);
    rig.matrix = {0xFF, 0x11, 0x22, 0x33, 0x44, 0x80};
    // Bit 7 is lost everywhere, so 0xFF reads 0x7F and the 0x80 of row 5 leaves only the
    // percentage key's 0x01. The other two keys appear shifted right once: 0xFF as 0x7F and 0x42
    // as 0x21.
    const std::array<uint8_t, 8> expected = {0x7F, 0x11, 0x22, 0x33, 0x44, 0x01, 0x7F, 0x21};
    for (int sel = 0; sel < 8; ++sel) {
        SCOPED_TRACE(sel);
        rig.d->writeMemory(0x2A00, static_cast<uint8_t>(sel));
        EXPECT_EQ(rig.d->readMemory(0x2A37), expected[static_cast<size_t>(sel)]);
    }
}

TEST(Scorpion1Map, InhibitLamps)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    auto on = [&](int n) { return d.lamps.lamp[static_cast<size_t>(n)].state; };
    // Bits 0 to 4 drive lamps 256 to 260 directly: 0x05 lights 256 and 258. One write is enough
    // here, with no filter as on the lamp columns.
    d.writeMemory(0x2400, 0x05);
    EXPECT_EQ(on(256), 1);
    EXPECT_EQ(on(257), 0);
    EXPECT_EQ(on(258), 1);
    EXPECT_EQ(d.lamps.lamp[256].level, 255);
    d.writeMemory(0x2400, 0x04);
    EXPECT_EQ(on(256), 0);
    EXPECT_EQ(on(258), 1);
    d.writeMemory(0x2400, 0x1F);
    for (int n = 256; n <= 260; ++n)
        EXPECT_EQ(on(n), 1) << n;
}

TEST(Scorpion1Map, SerialShiftFeedsTheDotMatrixBoard)
{
    Scorpion1Options o;
    o.slaveRomImages = {std::vector<uint8_t>(0x4000, 0x12)}; // NOPs
    Sc1Rig rig(o);
    TSCORPION1_20& d = *rig.d;
    ASSERT_TRUE(d.dm01.loaded);
    const std::array<int32_t, 16> cells = d.alpha.cells;
    const uint32_t pushes = d.dm01.pushes;
    const uint8_t byte = 0xA6;
    d.writeMemory(0x2400, 0xA0); // select, clock high
    // Bits go out highest first and are taken when the clock (0x80) falls, so each is put on the
    // data line while the clock is still high. For 0xA6 the first bit, a 1, is written as 0xA0
    // then 0x20; the second, a 0, as 0xE0 then 0x60.
    for (int i = 7; i >= 0; --i) {
        const uint8_t data = ((byte >> i) & 1) ? 0x00 : 0x40; // active low
        d.writeMemory(0x2400, static_cast<uint8_t>(0xA0 | data));
        d.writeMemory(0x2400, static_cast<uint8_t>(0x20 | data));
    }
    EXPECT_EQ(d.dm01.pushes, pushes + 1);
    EXPECT_EQ(d.shift.byte, byte);
    d.writeMemory(0x2400, 0x00); // select falls: reset request
    EXPECT_EQ(d.dm01.state, Z20BfmDm01::kResetRequested);
    // With a dot matrix board fitted the byte goes there alone; both alpha displays must keep the
    // cells they had.
    EXPECT_EQ(d.alpha.cells, cells);
    EXPECT_EQ(d.alpha2.cells, cells);
}

TEST(Scorpion1Map, TriacsSenseIndexAndPulse)
{
    Scorpion1Options o;
    o.senseList = {20, 21, 22};
    Sc1Rig rig(o);
    TSCORPION1_20& d = *rig.d;
    // Port A belongs to the AY chip: 0x3201 selects a register and 0x3001 writes it. Register 7
    // with bit 6 set turns port A into an output, and register 14 is the port itself.
    auto setPortA = [&](uint8_t v) {
        d.writeMemory(0x3201, 7);
        d.writeMemory(0x3001, 0x7F); // port A output
        d.writeMemory(0x3201, 14);
        d.writeMemory(0x3001, v);
    };
    // The lines are active low, so 0xFF drives nothing even with the triac enable on.
    setPortA(0xFF);
    d.writeMemory(0x2800, 1);
    EXPECT_EQ(d.triacBank.value, 0);
    EXPECT_EQ(d.senseIdx, 0);
    d.writeMemory(0x2800, 0);
    // 0xFB has only bit 2 low, which switches triac 2 and makes 2 the index into senseList.
    setPortA(0xFB);
    d.writeMemory(0x2800, 1);
    EXPECT_EQ(d.triacBank.value, 0x04);
    EXPECT_EQ(d.triac.value, 0x04);
    EXPECT_EQ(d.senseIdx, 2);
    setPortA(0x3E); // bits 6, 7 and 0 low: triacs 0, 4, 5
    EXPECT_EQ(d.triacBank.value, 0x31);
    setPortA(0xFB);
    d.writeMemory(0x2800, 0);
    EXPECT_EQ(d.triacBank.value, 0);
    EXPECT_EQ(d.senseTimer, TSCORPION1_20::kSenseDelay);
    auto closed = [&] { return (rig.matrix[22 / 8] >> (22 % 8)) & 1; };
    // The switch closes about 5,000 cycles after the triacs go off and stays closed for about 500.
    // The runs stop at 4,990, 5,010, 5,490 and 5,520 cycles, just either side of both edges.
    rig.run(4990);
    EXPECT_EQ(closed(), 0);
    rig.run(20);
    EXPECT_EQ(closed(), 1);
    rig.run(480);
    EXPECT_EQ(closed(), 1);
    rig.run(30);
    EXPECT_EQ(closed(), 0);
    EXPECT_EQ(d.senseTimer, 0);
}

TEST(Scorpion1Map, NoSenseSwitchArmsNothing)
{
    Scorpion1Options o;
    o.senseList = {255, 300, -1}; // a value outside 0-254 is no switch
    Sc1Rig rig(o);
    TSCORPION1_20& d = *rig.d;
    EXPECT_EQ(d.senseSw[1], 255);
    EXPECT_EQ(d.senseSw[2], 255);
    d.writeMemory(0x3201, 7);
    d.writeMemory(0x3001, 0x7F);
    d.writeMemory(0x3201, 14);
    // 0xFD drives triac 1, whose list entry 300 was stored as 255. The index still moves to 1, but
    // switching off must not start the pulse timer.
    d.writeMemory(0x3001, 0xFD);
    d.writeMemory(0x2800, 1);
    EXPECT_EQ(d.senseIdx, 1);
    d.writeMemory(0x2800, 0);
    EXPECT_EQ(d.senseTimer, 0);
}

TEST(Scorpion1Map, LampBlankingAfterPortABit5)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    d.writeMemory(0x3201, 7);
    d.writeMemory(0x3001, 0x7F);
    d.writeMemory(0x3201, 14);
    d.writeMemory(0x3001, 0x00);
    EXPECT_EQ(d.lamps.levels, 1);
    EXPECT_EQ(d.blankTimer, 0);
    // Bit 5 going from 0 to 1 starts the delay. The levels stay at 1 through 1,990 cycles and are
    // 0 by 2,010.
    d.writeMemory(0x3001, 0x20);
    EXPECT_EQ(d.blankTimer, TSCORPION1_20::kBlankDelay);
    rig.run(1990);
    EXPECT_EQ(d.lamps.levels, 1);
    rig.run(20);
    EXPECT_EQ(d.lamps.levels, 0);
    EXPECT_EQ(d.blankTimer, 0);
}

TEST(Scorpion1Map, UnmappedCounting)
{
    struct Case {
        const char* name;
        bool write;
        uint16_t address;
        uint32_t reads, writes;
    };
    // Three outcomes are told apart: counted as a read, counted as a write, or accepted in
    // silence. 0x3405 shows that the two directions of one address can differ, since only its
    // write is counted.
    constexpr Case kCases[] = {{"0x3405 read", false, 0x3405, 0, 0}, {"0x3405 write", true, 0x3405, 0, 1},
                               {"even AY data", true, 0x3000, 0, 1}, {"0x2100 read", false, 0x2100, 1, 0},
                               {"0x3C10 read", false, 0x3C10, 0, 0}, {"0x3FFA read", false, 0x3FFA, 0, 0},
                               {"0x3FF8 write", true, 0x3FF8, 0, 0}, {"0x5000 write", true, 0x5000, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new machine for each row keeps the counts down to that single access.
        Sc1Rig rig;
        TSCORPION1_20& d = *rig.d;
        if (c.write)
            d.writeMemory(c.address, 0x55);
        else
            EXPECT_EQ(d.readMemory(c.address), 0);
        EXPECT_EQ(d.unmappedReads, c.reads);
        EXPECT_EQ(d.unmappedWrites, c.writes);
    }
    Sc1Rig rig;
    rig.d->writeMemory(0x3000, 0x55);
    EXPECT_EQ(rig.d->ay.latch, 0);
    rig.d->irqLatch = 1;
    rig.d->irqPending = 1;
    // One write into the ROM area does two jobs: it acknowledges the timer interrupt, latch and
    // pending offer alike, and it kicks the watchdog back to 500.
    rig.d->writeMemory(0x9000, 0);
    EXPECT_EQ(rig.d->irqLatch, 0);
    EXPECT_EQ(rig.d->irqPending, 0);
    EXPECT_EQ(rig.d->watchdog, 500);
}

TEST(Scorpion1Step, FirqWaitsForTheMaskAndDm01GetsTwiceTheCycles)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    // With F set the request from the meter write has to wait: the first step leaves it standing,
    // and the step after F is cleared takes it.
    d.board.cc |= mc6809::CC_F | mc6809::CC_I;
    d.writeMemory(0x2600, 'M');
    d.writeMemory(0x2600, 0x01);
    rig.w.run.step();
    EXPECT_EQ(d.firqReq, 1);
    EXPECT_EQ(d.firqTaken, 0u);
    d.board.cc &= static_cast<uint8_t>(~mc6809::CC_F);
    rig.w.run.step();
    EXPECT_EQ(d.firqReq, 0);
    EXPECT_EQ(d.firqTaken, 1u);

    Scorpion1Options o;
    o.slaveRomImages = {std::vector<uint8_t>(0x4000, 0x12)};
    Sc1Rig dm(o);
    dm.d->board.pc = dm.at("four"); // LDA direct: 4 cycles
    // Both interrupts are masked so that the step is the four-cycle LDA and nothing else.
    dm.d->board.cc |= mc6809::CC_I | mc6809::CC_F;
    const int64_t credit = dm.d->dm01Acc;
    EXPECT_EQ(dm.d->step(), 4);
    // 8 board cycles of credit, spent by whole board instructions: at least 8 cycles ran and
    // the overshoot is less than one instruction.
    const int64_t after = dm.d->dm01Acc;
    // The account counts a million for each board cycle. Starting from 0, a step adds 8,000,000,
    // and if the board then runs 10 cycles, 2,000,000 are owed to the next step. The remainder
    // check below proves that only whole cycles were charged.
    EXPECT_LE(after, 0);
    EXPECT_GT(after, -20 * 1000000);
    EXPECT_EQ((credit + 8 * 1000000 - after) % 1000000, 0);
    EXPECT_GE((credit + 8 * 1000000 - after) / 1000000, 8);
}

TEST(Scorpion1Load, TopAlignedAndMissingFilesSkipped)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    const std::string dir = testing::TempDir();
    const std::string a = dir + "sc1_a.bin", b = dir + "sc1_b.bin";
    std::ofstream(a, std::ios::binary) << std::string(0x4000, 'A');
    std::ofstream(b, std::ios::binary) << std::string(0x4000, 'B');
    d.encryption = 1;
    // Files fill the ROM downwards from the top in list order: the first lands at 0xC000, the
    // missing one takes no room, and the next goes to 0x8000. The result is the number of bytes
    // placed, 2 * 0x4000.
    EXPECT_EQ(d.loadRoms({a, dir + "missing.bin", b}), 0x8000u);
    EXPECT_EQ(d.rom[0x7FFF], 0);
    EXPECT_EQ(d.rom[0x8000], 'B');
    EXPECT_EQ(d.rom[0xBFFF], 'B');
    EXPECT_EQ(d.rom[0xC000], 'A');
    EXPECT_EQ(d.rom[0xFFFF], 'A');
    // A load that finds no file still clears what the load before it had placed.
    EXPECT_EQ(d.loadRoms({dir + "missing.bin"}), 0u);
    EXPECT_EQ(d.rom[0xFFFF], 0);
    // Through the (identity) unscrambler when the image is stored scrambled.
    d.encryption = 0;
    EXPECT_EQ(d.loadRoms({a, b}), 0x8000u);
    EXPECT_EQ(d.rom[0xC000], 'A');
    // The identity wiring is noted once per process, not once per load.
    const int notices = romWiringNotices();
    EXPECT_GE(notices, 1);
    d.loadRoms({a, b});
    EXPECT_EQ(romWiringNotices(), notices);
}

TEST(Scorpion1Step, TimerIrqIsOfferedForTenCycles)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    d.board.cc |= mc6809::CC_I | mc6809::CC_F;
    while (!d.irqPending)
        rig.w.run.step();
    const uint32_t raisedAt = d.Total_cycles;
    while (d.irqPending)
        rig.w.run.step();
    // kIdle's BRA takes 3 cycles and the offer can only end between instructions, so the measured
    // time may fall 3 cycles either side of ten.
    EXPECT_GE(d.Total_cycles - raisedAt, 7u); // the raising step's own cycles count too
    EXPECT_LE(d.Total_cycles - raisedAt, 13u);
    EXPECT_EQ(d.irqLatch & 1, 1); // still seen at 0x2E00
    EXPECT_EQ(d.readMemory(0x2E00), 3);
    // Unmasked after the offer: no interrupt until the next tick.
    d.board.cc &= static_cast<uint8_t>(~mc6809::CC_I);
    // 500 cycles is short of the next tick. The further 600 pass one tick of about 1,024 cycles
    // but not a second, so exactly one interrupt is due.
    rig.run(500);
    EXPECT_EQ(d.irqTaken, 0u);
    rig.run(600);
    EXPECT_EQ(d.irqTaken, 1u);
    EXPECT_EQ(d.ram[0x100], 1);
}

TEST(Scorpion1Step, DatapakRepliesReachTheAciaOnlyWithProtocol1)
{
    for (int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        Scorpion1Options o;
        o.protocol = protocol;
        Sc1Rig rig(o);
        TSCORPION1_20& d = *rig.d;
        d.writeMemory(0x3406, 0x80); // receive interrupt on
        d.datapakReply(0x42);
        if (protocol == 1) {
            // 0x81 is the ACIA's interrupt flag together with its receive-full flag; the same
            // interrupt then shows as bit 1 at 0x2E00.
            EXPECT_EQ(d.readMemory(0x3406) & 0x81, 0x81);
            EXPECT_EQ(d.readMemory(0x2E00) & 2, 2);
            // The first byte has not been read, so the second is lost and only sets the overrun
            // flag, 0x20.
            d.datapakReply(0x43); // still full: overrun only
            EXPECT_EQ(d.acia.rdr, 0x42);
            EXPECT_EQ(d.acia.sr & 0x20, 0x20);
        } else {
            EXPECT_EQ(d.acia.sr & 0x01, 0);
        }
    }
}

TEST(Scorpion1Step, WatchdogResetStopsTheVoicesAndResetsTheBoard)
{
    Sc1Rig rig;
    TSCORPION1_20& d = *rig.d;
    d.sm->voice[3].state = 3;
    d.sm->voice[3].loop = 1;
    d.sm->fxVoice[0].state = 3;
    d.bank = 1;
    d.lock = 0;
    d.sndBusy = 1;
    // The request is acted on at the start of the next step, so a single step is enough to see the
    // whole reset.
    d.resetReq = true;
    rig.w.run.step();
    EXPECT_EQ(d.watchdogResets, 1u);
    EXPECT_EQ(d.sm->voice[3].state, 4);
    EXPECT_EQ(d.sm->voice[3].loop, 0);
    EXPECT_EQ(d.sm->fxVoice[0].state, 4);
    EXPECT_EQ(d.bank, 3);
    EXPECT_EQ(d.lock, 7);
    EXPECT_EQ(d.sndBusy, 0);
    // Zero means not armed: after a reset the watchdog waits for the program's first kick again.
    EXPECT_EQ(d.watchdog, 0);
    EXPECT_NE(rig.w.status.debug().find("wdog=0/1"), std::string::npos);
}

TEST(Scorpion1Load, BadInputIsReportedAndNothingIsLost)
{
    Scorpion1Options o;
    o.slaveRoms = {testing::TempDir() + "no_such_slave.bin"};
    o.soundRoms = {testing::TempDir() + "no_such_sound.bin"};
    o.senseList = {7}; // short: the rest are no switch
    Sc1Rig rig(o);
    EXPECT_FALSE(rig.d->dm01.loaded);
    EXPECT_FALSE(rig.d->useUpd);
    EXPECT_EQ(rig.d->sm->count, 0);
    EXPECT_EQ(rig.d->senseSw[0], 7);
    for (size_t i = 1; i < 10; ++i)
        EXPECT_EQ(rig.d->senseSw[i], 255);
    bool slave = false, sound = false;
    // Missing images do not stop the machine from being built. The messages carry the file names,
    // and each is searched for on its own because their order is not fixed here.
    for (const std::string& m : rig.w.messages) {
        slave |= m.find("no_such_slave.bin not found") != std::string::npos;
        sound |= m.find("no_such_sound.bin not found") != std::string::npos;
    }
    EXPECT_TRUE(slave);
    EXPECT_TRUE(sound);
    Sc1Rig noTag; // tag 99 missing: no sense switches
    for (int32_t v : noTag.d->senseSw)
        EXPECT_EQ(v, 255);
    rig.run(10000);
    EXPECT_EQ(rig.d->soundRead(1), 1); // an empty manager: idle, nothing present
}

} // namespace

namespace {

// The log switch is read once per process, so the case runs in a fresh one of its own, with the
// log's standard output sent where the death test can read it.
constexpr const char* kJumps = R"(
        org $8000
start   lds #$1F00
        orcc #$50
        jmp $8123
        org $8123
        jmp $1000
        org $FFFE
        fdb start
)";

// Runs in the death test's child process. The program jumps from ROM at 0x8123 to RAM at 0x1000
// and from there to 0x1100, where it loops; only the first of these leaves the ROM and should be
// logged.
void runLoggedJumps()
{
    // The variable must be set before the rig is built, because the switch is read once and then
    // kept.
    testsupport::ScopedEnv env;
    env.set("SC1_LOG", "1");
    // A death test matches standard error only, so standard output is pointed there as well.
    dup2(2, 1);
    const asm6809::Result r = asm6809::assemble(kJumps);
    Sc1Rig rig({}, r.image(0x8000, 0x8000));
    // 7E 11 00 is JMP $1100; the two bytes left over are zero.
    const std::array<uint8_t, 5> ram = {0x7E, 0x11, 0x00};
    std::copy(ram.begin(), ram.end(), rig.d->ram.begin() + 0x1000);
    rig.d->ram[0x1100] = 0x20; // BRA *
    rig.d->ram[0x1101] = 0xFE;
    for (int i = 0; i < 10; ++i)
        rig.w.run.step();
    // The log line sits in stdout's buffer and has to be out before the stderr line, since the
    // expected text has them in that order.
    std::fflush(stdout);
    std::fputs(rig.d->board.pc == 0x1100 ? "at 1100\n" : "lost\n", stderr);
    std::exit(0);
}

} // namespace

TEST(Scorpion1LogDeathTest, OnePcLineForAJumpOutOfTheRom)
{
    // The threadsafe style starts the test program afresh for the child, so the log switch has not
    // been read there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runLoggedJumps(), testing::ExitedWithCode(0),
                "\\[sc1\\] PC 8123 -> 1000 \\(bank 3, S 1F00, CC 50\\) at [0-9]+\n(at 1100)");
}
