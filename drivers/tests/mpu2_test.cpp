/*
 * Runs an MPU2 machine on a small ROM program and checks its interrupts, lamps, triacs, reels,
 * coin inputs, memory map, ROM placement and sound against worked-out values. A typical test
 * builds the rig, writes a command byte into a RAM mailbox or a switch byte into the matrix, steps
 * the machine, then reads the board's fields. Machine time passes in steps, so a mailbox value
 * needs enough cycles for the program to pick it up and drive the PIAs. The CRC and ROM placement
 * tests need no program and work on byte images, some of them forged to a wanted checksum.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/romcrc.h"
#include "drivers/tests/forgecrc.h"
#include "drivers/tmpu2.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which the
// rig's size check then reports.
std::vector<uint8_t> program(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An MPU2 machine built by its configure function around the crasm-built test program, which
// runs from ROM 3 (and ROM 2) and mirrors RAM mailboxes onto the PIAs.
struct Mpu2Rig {
    // The board is given this array's address, so it is declared before the machine and outlives
    // it. Tests press switches by writing here; the board notices when it next steps.
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU2_20> d = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    BoardWiring w;

    explicit Mpu2Rig(Mpu2Options o = {})
    {
        // These two options are set after the caller's, so a test cannot override them through its
        // own Mpu2Options.
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureMpu2(*d, o);
        const std::vector<uint8_t> im = program("mpu2prog.bin");
        EXPECT_EQ(im.size(), 0x800u);
        // With no mask ROM among the files they are placed by order: the filler goes to 0x0800 and
        // the program to 0x1000 and 0x1800, where it also supplies the reset vector. The reset
        // must follow the load to pick that vector up.
        d->loadRomImages({std::vector<uint8_t>(0x800, 0x01), im});
        d->hard_reset();
        run(1000); // past the program's set-up
    }
    // Steps whole instructions until at least the wanted cycles have passed, so it can overshoot
    // by part of an instruction; the return value is the true count.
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

} // namespace

TEST(Mpu2Crc, ForgedImagesHaveTheWantedCrc)
{
    // Python's zlib.crc32(b"123456789") is the published check value.
    const std::string check = "123456789";
    EXPECT_EQ(romCrc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    for (uint32_t want : {kMpuMaskRomCrc, 0x12345678u, 0u}) {
        SCOPED_TRACE(want);
        // The offsets put the forged bytes at the start, in the middle and at the very end: 0x7FC
        // leaves exactly four bytes of a 0x800 image, the size of a CRC-32.
        for (size_t at : {size_t{0}, size_t{0x100}, size_t{0x7FC}})
            EXPECT_EQ(romCrc32(forgeCrc(std::vector<uint8_t>(0x800, 0x5A), want, at)), want);
    }
}

TEST(Mpu2Program, InterruptsComeEveryTenThousandCyclesFromTheFirstStep)
{
    {
        // The rig has already run about 1000 cycles, far short of the 10,000 to a second NMI, so a
        // count of one means it came at the start.
        Mpu2Rig fresh;
        EXPECT_EQ(fresh.d->nmis, 1u); // nmiCount starts at 0
    }
    TMPU2_20 first("game.", ".", nullptr);
    // Only the high byte of the reset vector is written; the low byte at 0xFFFF has to be zero for
    // the start address to be 0xF800.
    first.mem[0xFFFE] = 0xF8; // an idle loop (BRA *) at 0xF800
    first.mem[0xF800] = 0x20;
    first.mem[0xF801] = 0xFE;
    first.hard_reset();
    first.step();
    EXPECT_EQ(first.nmis, 1u);
    Mpu2Rig r;
    const uint32_t nmis0 = r.d->nmis;
    const uint8_t count0 = r.ram(0x11);
    std::vector<uint32_t> at;
    uint32_t seen = r.d->nmis;
    // Four arrival times give three intervals to measure.
    while (at.size() < 4) {
        r.w.run.step();
        if (r.d->nmis != seen) {
            seen = r.d->nmis;
            at.push_back(r.d->Total_cycles);
        }
    }
    for (size_t i = 1; i < at.size(); ++i) {
        // An arrival is noticed at the end of an instruction, so an interval may differ from
        // 10,000 by a few cycles either way.
        EXPECT_GE(at[i] - at[i - 1], 9990u);
        EXPECT_LE(at[i] - at[i - 1], 10010u);
    }
    r.run(100); // the handler of the last NMI counts
    // The program's counter is one byte and may wrap during the test. The cast keeps the
    // difference right: from 250 to 3 it gives 9.
    EXPECT_EQ(static_cast<uint8_t>(r.ram(0x11) - count0), r.d->nmis - nmis0); // the program's own count
}

TEST(Mpu2Program, IrqComesOnlyFromPia0AndPia1)
{
    Mpu2Rig r;
    r.run(20000);
    EXPECT_EQ(r.d->irqs, 0u);
    // PIA 2 and PIA 3 flags do not reach the processor.
    r.d->pia[2].cra |= 0x01;
    r.d->pia[2].setCa1(0);
    r.d->pia[2].setCa1(1);
    r.d->pia[3].setCa1(1);
    EXPECT_EQ(r.d->irqWord, 0u);
    r.run(5000);
    EXPECT_EQ(r.d->irqs, 0u);
    // A coin on switch bit 2 raises PIA 1 CA1, which interrupts once.
    r.matrix[2] = 0x04;
    // The switch stays closed for the whole run, yet both the board's count and the program's own
    // count stop at one: the rise interrupts, not the level.
    r.run(30000);
    EXPECT_EQ(r.d->irqs, 1u);
    EXPECT_EQ(r.ram(0x13), 1);
    EXPECT_EQ(r.d->pia[1].ca1, 1);
}

TEST(Mpu2Program, OutputsAndSwitchesRoundTrip)
{
    Mpu2Rig r;
    r.run(2000);
    r.poke(0x21, 0xA5); // group A, relay off: lamps 0-7 and 24-31
    r.poke(0x22, 0x0F); // group C: lamps 16-23 and 40-47
    r.poke(0x23, 0x81); // lamps 96-103
    r.poke(0x24, 0x21); // lamps 88-93
    r.matrix[0] = 0x3C;
    r.matrix[1] = 0xC3;
    r.matrix[3] = 0x02;
    r.run(2000);
    struct LampCase {
        int lamp;
        bool on;
    };
    // Each lamp is its bank's first number plus a bit number. 0xA5 has bits 0, 2, 5 and 7 set, so
    // lamps 0, 2, 7, 24 and 31 are on and 1 is off; 0x0F lights 16 to 19 but not 20; 0x21 lights
    // 88 and 93. Lamp 48 belongs to group A's other bank, reached with the relay on.
    const LampCase lamps[] = {{0, true},   {1, false},  {2, true},   {7, true},   {24, true}, {31, true},
                              {48, false}, {16, true},  {19, true},  {20, false}, {40, true}, {64, false},
                              {96, true},  {103, true}, {97, false}, {88, true},  {93, true}, {89, false}};
    for (const LampCase& c : lamps) {
        SCOPED_TRACE(c.lamp);
        EXPECT_EQ(r.lamp(c.lamp), c.on);
    }
    // The program stores the first two columns crosswise: matrix byte 1 arrives at 0x30 and byte 0
    // at 0x31.
    EXPECT_EQ(r.ram(0x30), 0xC3);
    EXPECT_EQ(r.ram(0x31), 0x3C);
    EXPECT_EQ(r.ram(0x33) & 0xC0, 0x80);
    EXPECT_EQ(r.ram(0x32) & 0x80, 0x80); // no coin
}

TEST(Mpu2Program, TriacSelectAndRelay)
{
    Mpu2Rig r;
    r.poke(0x21, 0xFF);
    // Bit 7 of this mailbox selects the upper triacs, which moves outputs 0 to 6 up by seven: 0x05
    // with bit 7 set becomes triac bits 7 and 9.
    r.poke(0x20, 0x85);
    r.run(500);
    EXPECT_EQ(r.d->triacWord, (1u << 7) | (1u << 9));
    EXPECT_EQ(*r.w.outputs.triacPort, (1u << 7) | (1u << 9));
    EXPECT_EQ(r.d->relay, 0);
    EXPECT_TRUE(r.lamp(24));
    r.poke(0x20, 0x05); // outputs 0 and 2 on: triac 3 is output 2, the relay
    r.run(500);
    EXPECT_EQ(r.d->triacWord, 0x05u);
    EXPECT_EQ(r.d->relay, 1);
    EXPECT_EQ(r.d->relaySwitches, 1u);
    // Group A still holds 0xFF; the relay moves it from lamps 24-31 to lamps 48-55, so one bank
    // must go dark as the other lights.
    for (int n = 24; n < 32; ++n)
        EXPECT_FALSE(r.lamp(n)) << n;
    for (int n = 48; n < 56; ++n)
        EXPECT_TRUE(r.lamp(n)) << n;
    EXPECT_EQ(r.d->emDir, -1); // triac 0 came on
}

TEST(Mpu2Program, RelayTriacOutsideOneToSixteenWiresNoRelay)
{
    for (int tag : {0, 17, 40, -3}) {
        SCOPED_TRACE(tag);
        Mpu2Options o;
        // Tag 89 carries the relay's triac number, counted from one. Other tags keep their
        // fallback, so the rest of the board is wired as usual.
        o.layoutTag = [tag](int t, int fallback) { return t == 89 ? tag : fallback; };
        Mpu2Rig r(o);
        // Together the two writes switch on all seven outputs in the lower and then the upper
        // triac bank, so a relay wired to one of those triacs would show.
        r.poke(0x20, 0x7F);
        r.run(500);
        r.poke(0x20, 0xFF);
        r.run(500);
        EXPECT_EQ(r.d->relay, 0);
        EXPECT_EQ(r.d->relaySwitches, 0u);
    }
}

TEST(Mpu2Program, TriacLampsFollowTheSettleTick)
{
    Mpu2Rig r;
    r.run(1000);
    r.poke(0x20, 0x03);
    r.run(1000);
    EXPECT_FALSE(r.lamp(72));
    const uint32_t ticks = r.d->triacTicks;
    // Waits by the board's own tick count, since the lamps change on those ticks and not a fixed
    // number of cycles after the write.
    while (r.d->triacTicks < ticks + 5)
        r.w.run.step();
    EXPECT_TRUE(r.lamp(72));
    EXPECT_TRUE(r.lamp(73));
    EXPECT_FALSE(r.lamp(74));
}

TEST(Mpu2Program, CoinDebounceCountsOnlyInTheWindow)
{
    Mpu2Rig r;
    // The rig's constructor has already run the machine, so a second reset is needed to bring back
    // the state in which a coin is accepted at once.
    r.d->hard_reset();
    r.matrix[2] = 0x01; // the first coin after a reset rises at once
    r.w.run.step();
    EXPECT_EQ(r.d->pia[0].ca1, 1);
    r.run(1000);
    EXPECT_EQ(r.ram(0x32) & 0x80, 0);
    r.matrix[2] = 0;
    r.run(16000);
    // After 16,000 cycles with the switch open the accumulator stands at 15,000, its ceiling.
    EXPECT_EQ(r.d->coinAcc, 15000);
    EXPECT_EQ(r.d->pia[0].ca1, 0);
    struct HoldCase {
        int32_t held;
        bool rises;
    };
    for (const HoldCase& c : {HoldCase{4000, false}, HoldCase{6000, true}}) {
        // Starting each hold just after an NMI fixes its place in the debounce window, so the two
        // lengths fall reliably on either side of the limit.
        SCOPED_TRACE(c.held);
        // Wait for a fresh NMI, then hold the switch.
        const uint32_t n = r.d->nmis;
        while (r.d->nmis == n)
            r.w.run.step();
        r.matrix[2] = 0x02;
        r.run(c.held);
        r.matrix[2] = 0;
        // The matrix is already cleared, but no step has run since, so CB1 still shows the level
        // reached during the hold.
        EXPECT_EQ(r.d->pia[0].cb1 == 1, c.rises);
        r.run(40000);
        EXPECT_EQ(r.d->coinAcc, 15000);
    }
}

TEST(Mpu2Board, ReadAndWriteMaps)
{
    Mpu2Rig r;
    // The ROM lives at 0xE800-0xFFFF in mem and is seen again lower down: 0x9810 and 0x1810 both
    // read 0xF810, while 0x8810 and 0x0810 read 0xE810.
    r.d->mem[0xF800 + 0x10] = 0xAB;
    r.d->mem[0xE800 + 0x10] = 0xCD;
    struct ReadCase {
        uint16_t a;
        uint8_t v;
        bool unmapped;
    };
    const ReadCase reads[] = {{0x9810, 0xAB, false}, {0x1810, 0xAB, false}, {0xF810, 0xAB, false},
                              {0x8810, 0xCD, false}, {0x0810, 0xCD, false}, {0x5000, 0, true},
                              {0xD000, 0, true},     {0x6800, 0, true}};
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.a);
        const uint32_t before = r.d->unmappedReads;
        EXPECT_EQ(r.d->board.read(c.a), c.v);
        EXPECT_EQ(r.d->unmappedReads - before, c.unmapped ? 1u : 0u);
    }
    // RAM is 128 bytes, so 0x0080 is the first address past it. A refused write must leave mem
    // alone and be counted once.
    for (uint16_t a : {0x0080, 0xE000, 0x1000}) {
        SCOPED_TRACE(a);
        const uint32_t before = r.d->unmappedWrites;
        const uint8_t old = r.d->mem[a];
        r.d->board.write(a, 0x77);
        EXPECT_EQ(r.d->mem[a], old);
        EXPECT_EQ(r.d->unmappedWrites - before, 1u);
    }
    r.d->board.write(0x007F, 0x42);
    EXPECT_EQ(r.d->mem[0x7F], 0x42);
    EXPECT_EQ(r.d->peek(0x10000), -1);
    EXPECT_EQ(r.d->peekByte(0x2000), 0); // a PIA row peeks as 0
}

TEST(Mpu2Board, StopNumbersOfAnElectromechanicalReel)
{
    Mpu2Options o;
    Z20LayoutReel rec;
    rec.present = true;
    rec.steps = 96;
    rec.stops = 12;
    o.reels = {rec, rec, rec};
    Mpu2Rig r(o);
    r.poke(0x25, 0x20); // reel select 1
    struct StopCase {
        int32_t pos;
        uint8_t stop;
    };
    // With 96 steps and 12 stops a stop is 8 steps wide, and stop numbers rise as the position
    // falls. Position 95 is one step below the wrap and still stop 1; 88 is a full 8 steps below
    // it, so stop 2.
    for (const StopCase& c : {StopCase{0, 1}, StopCase{95, 1}, StopCase{88, 2}}) {
        SCOPED_TRACE(c.pos);
        r.d->reels.r[0].pos = c.pos;
        r.run(200);
        EXPECT_EQ(r.ram(0x32) & 0x1F, c.stop);
    }
}

TEST(Mpu2Board, ElectromechanicalReelStepsAndStopsAtTheNextSymbol)
{
    Mpu2Options o;
    Z20LayoutReel rec;
    rec.present = true;
    rec.steps = 96;
    rec.stops = 12;
    o.reels = {rec};
    Mpu2Rig r(o);
    EXPECT_EQ(r.d->reels.fittedMask, 0x01u);
    // The direction is given before the motor starts, so the first step already goes forward.
    r.poke(0x20, 0x20); // triac 5: direction +1
    r.run(100);
    r.poke(0x20, 0x22); // triac 1: reel 0's motor
    r.run(100);
    // Drops the cycles gathered so far, so that the three periods below, each a little over 6000
    // cycles, give exactly three steps.
    r.d->emAcc = 0;
    const int32_t from = r.d->reels.r[0].pos;
    r.run(6001 * 3);
    EXPECT_EQ(r.d->reels.r[0].pos, from + 3);
    EXPECT_EQ(r.d->reels.r[0].emDir, 1);
    r.poke(0x20, 0x20);
    // With the motor off the reel runs on to the next multiple of 8 steps, then stops. Eight
    // periods are more than it needs from position 3, so resting at 8 shows that it does not run
    // past.
    r.run(6001 * 8);
    EXPECT_EQ(r.d->reels.r[0].pos, 8);
    EXPECT_EQ(r.d->reels.r[0].emStop, 1);
}

TEST(Mpu2Board, Pia2LineNibbleSetsLampsAfterThirtyCycles)
{
    Mpu2Rig r;
    // The program leaves the C2 lines as inputs, which read high.
    EXPECT_EQ(r.d->lineNibble, 0x05);
    EXPECT_TRUE(r.lamp(104));
    // 0x34 sets control bits 5 and 4 with bit 3 clear, which drives CA2 low. That clears bit 0 of
    // the nibble at once, while lamp 104 waits for the 30-cycle delay; bit 2, lamp 106, is
    // untouched.
    r.d->pokeByte(0x4001, 0x34); // PIA 2 CA2 an output, low
    EXPECT_EQ(r.d->lineNibble, 0x04);
    EXPECT_EQ(r.d->lineDelay, 30);
    EXPECT_TRUE(r.lamp(104));
    r.run(40);
    EXPECT_FALSE(r.lamp(104));
    EXPECT_TRUE(r.lamp(106));
}

TEST(Mpu2Rom, PlacementByRoleAndByOrder)
{
    // The mask: IRQ to 0x0900 and NMI to 0x0A00, reset to 0x0800.
    std::vector<uint8_t> mask(0x800, 0x11);
    mask[0x7F8] = 0x09;
    mask[0x7F9] = 0x00;
    mask[0x7FC] = 0x0A;
    mask[0x7FD] = 0x00;
    mask[0x7FE] = 0x08;
    mask[0x7FF] = 0x00;
    // Forged after the vectors are written, and at 0x400, so that the patch does not overwrite
    // them. The loader knows the mask by this CRC.
    mask = forgeCrc(mask, kMpuMaskRomCrc, 0x400);
    ASSERT_EQ(romCrc32(mask), kMpuMaskRomCrc);
    // 0x7E is the 6800's JMP. At 0x0800 this file puts one at 0x0900 and one at 0x0A00, just where
    // the mask's IRQ and NMI vectors point, which marks it as the entry ROM.
    std::vector<uint8_t> entry(0x800, 0x22);
    entry[0x100] = 0x7E;
    entry[0x200] = 0x7E;
    std::vector<uint8_t> vectors(0x800, 0x33);
    std::copy(mask.begin() + 0x7F8, mask.end(), vectors.begin() + 0x7F8);
    const std::vector<uint8_t> plain(0x800, 0x44);

    struct RomCase {
        const char* name;
        std::vector<std::vector<uint8_t>> files;
        // The bytes expected at the start of the three 2 KiB slots; each file has its own fill
        // value, so they tell which file landed there.
        uint8_t at0800, at1000, at1800;
        int32_t romSize;
    };
    const RomCase cases[] = {
        {"three by role", {entry, vectors, mask}, 0x22, 0x11, 0x33, 0x1800},
        {"two by role", {mask, entry}, 0x22, 0x11, 0x11, 0x1800},
        {"no mask: by order", {plain, entry}, 0x44, 0x22, 0x22, 0x1800},
        {"a short second file", {plain, std::vector<uint8_t>(100, 0x66)}, 0x44, 0x66, 0x66, 0x800 + 200},
        // 6,145 bytes from 0xE7FF up, the last file first: the mask, then the odd file, then entry.
        {"a 2,049-byte file", {entry, std::vector<uint8_t>(0x801, 0x55), mask}, 0x11, 0x55, 0x22, 0x1801},
    };
    for (const RomCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMPU2_20 d("game.", ".", nullptr);
        d.loadRomImages(c.files);
        EXPECT_EQ(d.peekByte(0x0800), c.at0800);
        EXPECT_EQ(d.peekByte(0x1000), c.at1000);
        EXPECT_EQ(d.peekByte(0x1800), c.at1800);
        EXPECT_EQ(d.romSize, c.romSize);
    }
}

TEST(Mpu2Rom, MissingFilesAndNoFiles)
{
    TMPU2_20 d("game.", ".", nullptr);
    // Files that cannot be read are skipped without an error, and the ROM size and reset vector
    // stay zero.
    d.loadRoms({"/nonexistent/a.bin", "/nonexistent/b.bin", "/nonexistent/c.bin"});
    EXPECT_EQ(d.romSize, 0);
    d.loadRoms({});
    EXPECT_EQ(d.romSize, 0);
    EXPECT_EQ(d.peekByte(0xFFFE), 0);
}

TEST(Mpu2Sound, SpeakerEdgesReachTheStream)
{
    Mpu2Rig r;
    r.poke(0x26, 1);
    r.run(100000);
    // Checked before the stream, so a failure here means that the program made no tone, not that
    // the samples were lost.
    EXPECT_GT(r.d->speakerEdges, 100u);
    std::vector<int16_t> out(2560);
    r.w.sound.fill(out.data(), static_cast<int>(out.size()));
    int nonZero = 0;
    for (int16_t s : out)
        nonZero += s != 0;
    EXPECT_GT(nonZero, 100);
}

TEST(Mpu2Board, StepperReelsTakeReversedCoilPatterns)
{
    Mpu2Options o;
    o.layoutTag = [](int tag, int fallback) { return tag == 101 ? 1 : fallback; };
    Mpu2Rig r(o);
    ASSERT_EQ(r.d->bbReelType, 1);
    // The program's C2 inputs read high on PIA 2 CA2 and PIA 3 CA2: nibble 0101, reel 0 gets 1010.
    Z20Reels ref;
    ref.step(0, 0x0A);
    EXPECT_EQ(r.d->reels.r[0].pos, ref.r[0].pos);
    EXPECT_FALSE(r.lamp(104));
    r.poke(0x23, 0xC4); // reel 1 gets reverse(0100) = 0010, reel 2 reverse(1100) = 0011
    r.run(500);
    ref.step(1, 0x02);
    ref.step(2, 0x03);
    EXPECT_EQ(r.d->reels.r[1].pos, ref.r[1].pos);
    EXPECT_EQ(r.d->reels.r[2].pos, ref.r[2].pos);
    // Keeps the comparison above from passing merely because neither reel set moved.
    EXPECT_NE(r.d->reels.r[2].pos, 0);
    // With stepper reels fitted these lines carry coil patterns, so the lamps they would otherwise
    // light stay off.
    for (int n = 96; n < 104; ++n)
        EXPECT_FALSE(r.lamp(n)) << n;
}
