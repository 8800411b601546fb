// The SCORPION5 board on its own ColdFire program (drivers/tests/programs/scorpion5prog.s) loaded
// from two odd/even ROM files, and its parts on small fixtures: the memory map and its bus-error
// record, the byte I/O registers (LEDs, reels, the sound chip's ports, the SEC line), the VFD
// lines, the I2C devices, the video chips and their frame queue, ROM placement and the NVRAM files.
#include "drivers/tscorpion5.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/duartfifo.h"
#include "drivers/tests/testprogram.h"
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sc5test {

constexpr uint32_t kCs1 = 0x01000000, kCs2 = 0x02000000, kCs3 = 0x03000000;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine with its own shared-state table; the chip selects placed the way the test program
// places them, so that the bus operations can be called with the addresses a program would use.
struct Machine {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSCORPION5_20> d;

    Machine()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TSCORPION5_20>(dir.path() + "/game.", dir.path(), &roms, table);
        d->board.ygvSize = {640, 480, 640, 480};
        d->hard_reset();
        d->board.sim.csProgrammed = 1;
        d->board.sim.cs[0].mask = 0xFF000000;
        for (uint32_t cs = 1; cs <= 3; ++cs) {
            d->board.sim.cs[cs].base = cs << 24;
            d->board.sim.cs[cs].mask = 0xFF000000;
            d->board.sim.cs[cs].en = 1;
        }
    }
    SCORPION5_20& b() { return d->board; }
    uint8_t* matrix() { return store.matrix.data(); }
};

// The assembled program split into odd and even ROM files the way the board's pairs hold it.
bool loadProgram(Machine& m)
{
    const std::vector<uint8_t> prog = assembledTestProgram("scorpion5prog.bin");
    if (prog.empty())
        return false;
    std::vector<uint8_t> odd, even;
    for (size_t i = 0; i < prog.size(); ++i)
        (i & 1 ? odd : even).push_back(prog[i]);
    writeBytes(m.dir.file("p0.bin"), odd);
    writeBytes(m.dir.file("p1.bin"), even);
    m.roms = {m.dir.file("p0.bin"), m.dir.file("p1.bin")};
    m.d->load_intelhex();
    m.d->loadNvram(m.dir.file("game"));
    m.d->hard_reset();
    return true;
}

uint32_t ram32(SCORPION5_20& b, uint32_t at)
{
    return static_cast<uint32_t>(b.ram[at] << 24 | b.ram[at + 1] << 16 | b.ram[at + 2] << 8 | b.ram[at + 3]);
}

void runCycles(Machine& m, uint64_t cycles)
{
    const uint64_t end = m.d->runCycles + cycles;
    while (m.d->runCycles < end)
        m.d->step();
}

} // namespace sc5test

using namespace sc5test;

TEST(Scorpion5Program, RunsFromOddEvenRomsThroughTheBoard)
{
    Machine m;
    if (!loadProgram(m)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "scorpion5prog.bin was not built";
    }
    m.matrix()[0] = 0x05; // switches 0 and 2 closed
    runCycles(m, 500000);
    SCORPION5_20& b = m.b();
    EXPECT_GT(ram32(b, 4), 100u) << "main loop passes";
    EXPECT_EQ(b.ram[8], static_cast<uint8_t>(~0x05)) << "switch port 0 read inverted";
    // Twelve ticks of 40,960 cycles in 500,000, and the video chip's first vertical blank right
    // after it was enabled (the next one is 1,000,000 cycles after its command), each taken by
    // the level-4 handler.
    EXPECT_EQ(ram32(b, 0), 13u);
    EXPECT_EQ(b.ram[9] & 0x80, 0x80);
    for (int lamp : {0, 2, 4, 6})
        EXPECT_EQ(b.lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
    for (int lamp : {1, 3, 5, 7})
        EXPECT_EQ(b.lamps.lamp[static_cast<size_t>(lamp)].state, 0) << lamp;
    // "HI" on the first VFD line reached the dot and alphanumeric VFDs; reel 0 stepped.
    EXPECT_EQ(b.alpha.cells[0] & 0x3F, 'H' & 0x3F);
    EXPECT_EQ(b.alpha.cells[1] & 0x3F, 'I' & 0x3F);
    EXPECT_EQ(b.vfd1.cursor, 2);
    EXPECT_EQ(b.reels.r[0].pos, 47) << "a first half step, then whole steps";
    // Auxiliary output 1 after its debounce.
    EXPECT_TRUE(b.led.segOn[257]);
    EXPECT_EQ(b.led.segLev[257], 255u);
    // The one 16-bit read of the DUART, recorded and not raised.
    EXPECT_EQ(b.busErrors, 1u);
    EXPECT_EQ(b.beKind, 'R');
    EXPECT_EQ(b.beSize, 16);
    EXPECT_EQ(b.beCs, 1);
    EXPECT_EQ(b.beAddr, kCs1);
    // The new foreground area, then the red block drawn in it 400,000 cycles later, reach the
    // host as two frames.
    EXPECT_EQ(b.videoQueue.queued(), 2);
    int chip = -1, w = 0, h = 0;
    const uint32_t* px = nullptr;
    ASSERT_TRUE(b.takeFrame(chip, px, w, h));
    EXPECT_EQ(px[0], 0xFF000000u);
    ASSERT_TRUE(b.takeFrame(chip, px, w, h));
    EXPECT_EQ(chip, 0);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(px[0], 0xFFF80000u);
    EXPECT_EQ(px[3 * 640 + 3], 0xFFF80000u);
    EXPECT_EQ(px[4], 0xFF000000u);
    EXPECT_EQ(px[4 * 640], 0xFF000000u);
}

// The same program run in quiet windows and in single steps, slice by slice: the interrupts
// fall in the same slices and the machine ends in the same state.
TEST(Scorpion5Program, QuietWindowsRunAsSingleStepsDo)
{
    Machine single, batched;
    if (!loadProgram(single) || !loadProgram(batched)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "scorpion5prog.bin was not built";
    }
    constexpr uint32_t kSlice = 20000;
    constexpr uint64_t kCycles = uint64_t{SCORPION5_20::kClock} * 10; // ten machine seconds
    std::vector<uint32_t> ticksSingle, ticksBatched;
    int32_t steps = 0;
    while (single.d->runCycles < kCycles) {
        const uint32_t start = single.d->Total_cycles;
        while (single.d->Total_cycles - start < kSlice)
            single.d->step();
        ticksSingle.push_back(ram32(single.b(), 0));
        steps = 0;
        batched.b().runBatched(batched.d->Total_cycles, kSlice, steps);
        ticksBatched.push_back(ram32(batched.b(), 0));
    }
    SCORPION5_20& a = single.b();
    SCORPION5_20& b = batched.b();
    EXPECT_EQ(ticksBatched, ticksSingle);
    EXPECT_EQ(batched.d->runCycles, single.d->runCycles);
    EXPECT_EQ(batched.d->Total_cycles, single.d->Total_cycles);
    EXPECT_EQ(b.ram, a.ram);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b.m68k_cpu.dr[i], a.m68k_cpu.dr[i]) << "D" << i;
        EXPECT_EQ(b.m68k_cpu.ar[i], a.m68k_cpu.ar[i]) << "A" << i;
    }
    EXPECT_EQ(b.m68k_cpu.pc, a.m68k_cpu.pc);
    EXPECT_EQ(b.interrupts, a.interrupts);
    EXPECT_EQ(b.led.segOn, a.led.segOn);
    EXPECT_EQ(b.videoQueue.notified, a.videoQueue.notified);
    EXPECT_EQ(b.strobe, a.strobe);
    EXPECT_GT(ram32(a, 0), 9000u) << "ten seconds of ticks";
    EXPECT_GT(b.quietSteps, b.fullSteps) << "most instructions ran inside windows";
}

TEST(Scorpion5Program, StarvedWatchdogResetsAndRamSurvivesAReload)
{
    Machine m;
    if (!loadProgram(m)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "scorpion5prog.bin was not built";
    }
    runCycles(m, 20000);
    EXPECT_EQ(ram32(m.b(), 12), 1u);
    // The clock's watchdog at 10,000,000 cycles, nearly run out.
    m.b().i2c.rtcBlock = 0x10;
    m.b().mbusStart();
    EXPECT_EQ(m.b().i2c.watchdog, 10000000);
    m.b().i2c.watchdog = 10;
    m.d->step();
    m.d->step();
    EXPECT_EQ(m.b().i2c.watchdog, 0) << "the reset stops the watchdog";
    runCycles(m, 20000);
    EXPECT_EQ(ram32(m.b(), 12), 2u) << "the program started again";
    ASSERT_TRUE(m.d->saveNvramFiles());
    // A fresh machine on the same files finds the RAM as it was left.
    Machine again;
    again.roms = m.roms;
    again.d->load_intelhex();
    again.d->loadNvram(m.dir.file("game"));
    EXPECT_EQ(ram32(again.b(), 12), 2u);
}

TEST(Scorpion5Board, MemoryMapEdges)
{
    struct Case {
        const char* what;
        char kind; // 'r' read, 'w' write
        int bits;
        uint32_t address;
        uint32_t value;
        uint32_t expect; // reads
        uint32_t busErrors;
        uint32_t unmapped;
    };
    const Case cases[] = {
        {"16-bit DUART read", 'r', 16, kCs1, 0, 0, 1, 0},
        {"8-bit read past the DUART", 'r', 8, kCs1 + 40, 0, 0xFF, 0, 0},
        {"8-bit write past the DUART", 'w', 8, kCs1 + 40, 1, 0, 1, 0},
        {"write to ROM", 'w', 32, 0x100, 0x12345678, 0, 1, 0},
        {"16-bit read past every window", 'r', 16, kCs2 + 0x400000, 0, 0, 0, 0},
        {"32-bit read past every window", 'r', 32, kCs2 + 0x400000, 0, 0, 1, 0},
        {"I/O register with nothing behind it", 'w', 8, kCs2 + 0x010250, 1, 0, 0, 1},
        {"8-bit write past every window", 'w', 8, kCs2 + 0x040000, 1, 0, 1, 1},
        {"16-bit write past every window", 'w', 16, kCs2 + 0x040000, 1, 0, 1, 0},
        {"32-bit RAM read at its end", 'r', 32, kCs2 + 0xFFFE, 0, 0xABCD0000, 0, 0},
        {"32-bit ROM read at its end", 'r', 32, 0xFFFFFE, 0, 0x1234FFFF, 0, 0},
        {"unmapped chip select", 'r', 8, 0x07000000, 0, 0xFF, 1, 0},
    };
    for (const Case& c : cases) {
        Machine m;
        SCORPION5_20& b = m.b();
        b.ram[0xFFFE] = 0xAB;
        b.ram[0xFFFF] = 0xCD;
        b.rom[0xFFFFFE] = 0x12;
        b.rom[0xFFFFFF] = 0x34;
        const std::vector<uint8_t> romBefore(b.rom.begin(), b.rom.begin() + 0x200);
        const uint32_t cs = c.address >> 24 == 7 ? 5 : c.address >> 24;
        uint32_t got = 0;
        if (c.kind == 'r')
            got = c.bits == 8    ? b.busReadData8(c.address, cs)
                  : c.bits == 16 ? b.busReadData16(c.address, cs)
                                 : b.busReadData32(c.address, cs);
        else if (c.bits == 8)
            b.busWrite8(c.address, static_cast<uint8_t>(c.value), cs);
        else if (c.bits == 16)
            b.busWrite16(c.address, static_cast<uint16_t>(c.value), cs);
        else
            b.busWrite32(c.address, c.value, cs);
        if (c.kind == 'r')
            EXPECT_EQ(got, c.expect) << c.what;
        EXPECT_EQ(b.busErrors, c.busErrors) << c.what;
        EXPECT_EQ(b.unmapped, c.unmapped) << c.what;
        EXPECT_TRUE(std::equal(romBefore.begin(), romBefore.end(), b.rom.begin())) << c.what;
        if (c.busErrors) {
            EXPECT_EQ(b.beAddr, c.address) << c.what;
            EXPECT_EQ(b.beSize, c.bits) << c.what;
            EXPECT_EQ(b.beKind, c.kind == 'r' ? 'R' : 'W') << c.what;
        }
    }
}

TEST(Scorpion5Board, VideoSelectAndWideRamAccesses)
{
    Machine m;
    SCORPION5_20& b = m.b();
    b.busWrite8(kCs2 + 0x130000, 1, 2);
    b.busWrite16(kCs3 + 0x1000, 0xBEEF, 3);
    EXPECT_EQ(b.ygv2.vram[0x1000], 0xBE);
    EXPECT_EQ(b.ygv1.vram[0x1000], 0);
    b.busWrite8(kCs2 + 0x130000, 0, 2);
    EXPECT_EQ(b.busReadData16(kCs3 + 0x1000, 3), 0);
    // A 32-bit write across the end of RAM keeps what fits and drops the rest.
    b.busWrite32(kCs2 + 0xFFFE, 0x11223344, 2);
    EXPECT_EQ(b.ram[0xFFFE], 0x11);
    EXPECT_EQ(b.ram[0xFFFF], 0x22);
    EXPECT_EQ(b.ram[0], 0);
    // peek reads stored bytes only.
    EXPECT_EQ(b.peek8(kCs2 + 0xFFFE), 0x11);
}

TEST(Scorpion5Io, InputsAndStatus)
{
    Machine m;
    SCORPION5_20& b = m.b();
    m.matrix()[0] = 0x1F;
    m.matrix()[8] = 0;
    EXPECT_EQ(b.busReadData8(kCs2 + 0x020000, 2), 0xE0);
    m.matrix()[8] = 0x01;
    EXPECT_EQ(b.busReadData8(kCs2 + 0x020000, 2), 0xC0) << "extension byte in bits 5-7";
    b.strobe = 5;
    b.tick = 1;
    EXPECT_EQ(b.busReadData8(kCs2 + 0x0202E0, 2), 0xAB);
    EXPECT_EQ(b.busReadData8(kCs2 + 0x020290, 2), 0xFF);
    EXPECT_EQ(b.tick, 0);
    EXPECT_EQ(b.busReadData8(kCs2 + 0x0202E0, 2), 0xA8);
    // DIP bank 1 bits 0-2 on port 0, with the door bits.
    b.dip1 = 0x05;
    b.door = 0x01;
    EXPECT_EQ(b.busReadData8(kCs2 + 0x010000, 2), static_cast<uint8_t>(~(0x01 | 0xA0)));
    EXPECT_EQ(b.busErrors, 0u);
    // The ccTalk line control: auxiliary bit 0 follows bit 2, a falling bit 0 is timed.
    m.d->Total_cycles = 1234;
    b.busWrite8(kCs2 + 0x010300, 0x06, 2);
    EXPECT_EQ(b.vcnTime, 1234);
    EXPECT_EQ(b.vcn, 0x06);
    EXPECT_EQ(b.i2c.auxPending & 1, 1);
    EXPECT_EQ(b.i2c.ledCountdown, SCORPION5_20::kAuxDebounce);
}

// The LED register decode: which digit, bank and write each register reaches, against the LED
// device given that write by hand.
TEST(Scorpion5Io, LedRegistersReachTheirDigits)
{
    struct Case {
        const char* name;
        int32_t ledMode;
        int32_t strobe;
        uint32_t offset;
        void (*expected)(Z20Led&, uint8_t v);
    };
    const Case cases[] = {
        {"digit 5", 0, 0, 0x010050, [](Z20Led& l, uint8_t v) { l.writeSegments(5, 0, v, 0); }},
        {"digit 5 of bank 1", 2, 0, 0x010150, [](Z20Led& l, uint8_t v) { l.writeSegments(5, 1, v, 2); }},
        {"two-step write in mode 1", 1, 0, 0x010030,
         [](Z20Led& l, uint8_t v) { l.writeWordLatched(v, 3, 0); }},
        {"upper digits in mode 1: both writes", 1, 0, 0x010190,
         [](Z20Led& l, uint8_t v) {
             l.writeSegments(9, 1, v, 1);
             l.writeWordLatched(v, 9, 1);
         }},
        {"mirror 0x400 up", 0, 0, 0x010450, [](Z20Led& l, uint8_t v) { l.writeSegments(5, 0, v, 0); }},
        {"mask 0x200 on an even strobe", 0, 4, 0x010200, [](Z20Led& l, uint8_t v) { l.writeDimMask(8, v); }},
        {"mask 0x210 on an odd strobe: ignored", 0, 5, 0x010210, [](Z20Led&, uint8_t) {}},
        {"mask 0x220 on an odd strobe", 0, 5, 0x010220, [](Z20Led& l, uint8_t v) { l.writeDimMask(10, v); }},
        {"mask 0x230 on an even strobe", 0, 4, 0x010230, [](Z20Led& l, uint8_t v) { l.writeDimMask(11, v); }},
        {"brightness of the strobe's column", 0, 3, 0x010360,
         [](Z20Led& l, uint8_t v) { l.writeBrightness(3, v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        SCORPION5_20& b = m.b();
        b.ledMode = c.ledMode;
        b.strobe = c.strobe;
        Z20Led expected = b.led;
        for (uint8_t v : {0x5B, 0x06}) {
            b.busWrite8(kCs2 + c.offset, v, 2);
            c.expected(expected, v);
        }
        EXPECT_EQ(b.led.segs, expected.segs);
        EXPECT_EQ(b.led.segOn, expected.segOn);
        EXPECT_EQ(b.led.segLev, expected.segLev);
        EXPECT_EQ(b.led.blk, expected.blk);
        EXPECT_EQ(b.unmapped, 0u);
        EXPECT_EQ(b.busErrors, 0u);
    }
}

TEST(Scorpion5Io, ReelDrivesAndTheirOptos)
{
    Machine m;
    SCORPION5_20& b = m.b();
    // The same pattern twice steps the reel once.
    b.busWrite8(kCs2 + 0x0102F0, 0x02, 2);
    const Z20Reels::Reel once = b.reels.r[2];
    EXPECT_EQ(b.reelPat[2], 1);
    EXPECT_EQ(once.lastLatch, 1);
    b.busWrite8(kCs2 + 0x0102F0, 0x02, 2);
    EXPECT_EQ(b.reels.r[2].lastLatch, once.lastLatch);
    EXPECT_EQ(b.reels.r[2].pos, once.pos);
    EXPECT_EQ(b.reels.r[2].stepCount, once.stepCount);

    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t value;
        std::array<uint8_t, 4> patterns; // reels 0-3 as the board last applied them
        uint8_t reel1Bits;
    };
    const Case cases[] = {
        // Bits 1 and 2 of the pattern cross on the way to a four-phase reel.
        {"reel 0 and reel 1's low bits", 0x020330, 0x32, {2, 0, 0, 0}, 3},
        {"reel 1's high bits and reel 3", 0x010330, 0x8A, {0, 0, 0, 0xA}, 0},
        {"reel 2 from bits 1-4", 0x0102F0, 0x1E, {0, 0, 0xF, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine fresh;
        SCORPION5_20& r = fresh.b();
        r.busWrite8(kCs2 + c.offset, c.value, 2);
        EXPECT_EQ(r.reelPat, c.patterns);
        EXPECT_EQ(r.reel1Bits, c.reel1Bits);
        EXPECT_EQ(r.unmapped, 0u);
    }
    // Reel 1 takes its low bits from the write at 0x020330 and its high bits at 0x010330.
    b.busWrite8(kCs2 + 0x020330, 0x10, 2);
    b.busWrite8(kCs2 + 0x010330, 0x20, 2);
    EXPECT_EQ(b.reelPat[1], 0x09);
    EXPECT_EQ(b.reels.r[1].lastLatch, 0x09) << "four-phase: bits 1 and 2 crossed (9 stays 9)";

    // The DUART's output port drives reels 4 and 5, inverted; the input port shows the optos
    // with bits 6 and 7 held high, and a change of bits 0-3 is noted in the change register.
    b.busWrite8(kCs1 + 28, 0x21, 1); // set output bits 0 and 5: pins go low
    EXPECT_EQ(b.reels.r[4].lastLatch, 0x01);
    EXPECT_EQ(b.reels.r[5].lastLatch, 0x04) << "pattern 2 with bits 1 and 2 crossed";
    b.reels.optos = 0x05;
    EXPECT_EQ(b.busReadData8(kCs1 + 26, 1), 0x85) << "the chip has six input pins";
    EXPECT_EQ(b.duart1.s.ip, 0xC5);
    EXPECT_EQ(b.duart1.s.ipcrDelta & 0xF0, 0x50);
    EXPECT_EQ(b.busErrors, 0u);
}

TEST(Scorpion5Io, SoundChipPortsAndTheSecLine)
{
    Machine m;
    SCORPION5_20& b = m.b();
    Z20Ymz280b& chip = b.ymz();
    b.busWrite8(kCs2 + 0x010240, 0x84, 2);
    EXPECT_EQ(chip.index, 0x84);
    // The sample memory's read port: the byte at the chip's read address, which advances.
    const std::vector<uint8_t> samples = {0x11, 0x22, 0x33};
    chip.setRom(samples.data(), samples.size());
    chip.readAddr = 1;
    EXPECT_EQ(b.busReadData8(kCs2 + 0x010244, 2), 0x22);
    EXPECT_EQ(b.busReadData8(kCs2 + 0x010244, 2), 0x33);
    EXPECT_EQ(b.busReadData8(kCs2 + 0x010244, 2), 0x00) << "past the sample memory";
    EXPECT_EQ(b.busReadData8(kCs2 + 0x010246, 2), 0x00) << "no channel ended";
    EXPECT_EQ(b.busErrors, 0u);

    // SEC control: bit 2 enables the unit (its data line goes low), clearing it resets it;
    // the data line is bit 1 of the parallel port.
    b.busWrite8(kCs2 + 0x020300, 0x04, 2);
    EXPECT_EQ(b.sec.enabled, 1);
    EXPECT_EQ(b.sec.dataOut, 0);
    EXPECT_EQ(b.readParallelPort(0xFF), 0xFD);
    b.busWrite8(kCs2 + 0x020300, 0x0C, 2);
    EXPECT_EQ(b.i2c.auxPending & 8, 8) << "bit 3 is auxiliary output 3";
    b.busWrite8(kCs2 + 0x020300, 0x08, 2);
    EXPECT_EQ(b.sec.enabled, 0);
    EXPECT_EQ(b.sec.dataOut, 1);
    EXPECT_EQ(b.readParallelPort(0x00), 0x02);
    EXPECT_EQ(b.lastSecCtl, 0x08);
}

namespace sc5test {

// Sends a byte on the first VFD line, most significant bit first: enable (bit 2), data
// inverted (bit 1), falling clock (bit 0). The board inverts bits 0 and 2 for alpha type 1.
void sendFirstLine(SCORPION5_20& b, uint8_t byte)
{
    const uint8_t flip = b.alphaType == 1 ? 5 : 0;
    for (int i = 7; i >= 0; --i) {
        const auto data = static_cast<uint8_t>((byte >> i & 1) ? 0 : 2);
        b.busWrite8(kCs2 + 0x0202F0, static_cast<uint8_t>((4 | data | 1) ^ flip), 2);
        b.busWrite8(kCs2 + 0x0202F0, static_cast<uint8_t>((4 | data) ^ flip), 2);
    }
}

void sendSecondLine(SCORPION5_20& b, uint8_t byte)
{
    for (int i = 7; i >= 0; --i) {
        const auto data = static_cast<uint8_t>((byte >> i & 1) ? 0 : 0x10);
        b.busWrite8(kCs2 + 0x0202F0, static_cast<uint8_t>(0x20 | data | 8), 2);
        b.busWrite8(kCs2 + 0x0202F0, static_cast<uint8_t>(0x20 | data), 2);
    }
}

} // namespace sc5test

TEST(Scorpion5Vfd, TheFirstLineFeedsTheDotAndAlphanumericVfds)
{
    Machine m;
    SCORPION5_20& b = m.b();
    const Z20BfmDotVfd::Screen blank = b.vfd1.cols;
    for (char c : std::string("HI"))
        sendFirstLine(b, static_cast<uint8_t>(c));
    EXPECT_EQ(b.alpha.enabled, 1);
    EXPECT_NE(b.vfd1.cols, blank);
    EXPECT_EQ(b.alpha.cells[0] & 0x3F, 'H' & 0x3F);
    EXPECT_EQ(b.alpha.cells[1] & 0x3F, 'I' & 0x3F);
    EXPECT_EQ(b.vfd2.cols, blank) << "the second display hears nothing of the first line";
    // Dropping the enable resets both and stops the alphanumeric display taking bytes.
    b.busWrite8(kCs2 + 0x0202F0, 0x00, 2);
    EXPECT_EQ(b.alpha.enabled, 0);
    EXPECT_EQ(b.shift.resetSeen, 1);
    EXPECT_EQ(b.vfd1.cols, blank);
    EXPECT_EQ(b.alpha.cells[0] & 0x3F, ' ' & 0x3F);

    sendSecondLine(b, 'Z');
    EXPECT_NE(b.vfd2.cols, blank);
    EXPECT_EQ(b.vfd2Running, 1);
    b.busWrite8(kCs2 + 0x0202F0, 0x00, 2);
    EXPECT_EQ(b.vfd2.cols, blank);
    EXPECT_EQ(b.vfd2Running, 0);
}

TEST(Scorpion5Vfd, AlphaTypeOneFeedsTheBetcomDisplay)
{
    Machine m;
    SCORPION5_20& b = m.b();
    b.alphaType = 1;
    // 0x00 then 0x01 (bits 0 and 2 inverted): the enable rises with the clock high, then the
    // clock falls with the data line low, shifting in a 1.
    b.busWrite8(kCs2 + 0x0202F0, 0x00, 2);
    b.busWrite8(kCs2 + 0x0202F0, 0x01, 2);
    EXPECT_EQ(b.shift.count, 1);
    EXPECT_EQ(b.shift.shift, 1);
    EXPECT_EQ(b.betcom.running, 1);
    b.busWrite8(kCs2 + 0x0202F0, 0x05, 2); // enable off: the receiver clears
    EXPECT_EQ(b.shift.count, 0);

    const Z20BfmDotVfd::Screen blank = b.vfd1.cols;
    sendFirstLine(b, 'A');
    EXPECT_EQ(b.betcom.shown[1], b.betcom.font['A']);
    EXPECT_EQ(b.vfd1.cols, blank) << "the dot VFD is not on this line for alpha type 1";
    // Stopping the line resets the display.
    b.busWrite8(kCs2 + 0x0202F0, 0x05, 2);
    EXPECT_EQ(b.betcom.running, 0);
    EXPECT_EQ(b.betcom.shown, Z20BetcomVfd::Cells{});
}

namespace sc5test {

// Clocks the board's devices as its steps would, n cycles at a time.
void clock(Machine& m, int steps, uint32_t n = 100)
{
    for (int i = 0; i < steps; ++i) {
        m.b().clockDevices(n);
        m.d->Total_cycles += n;
    }
}

using duarttest::drainFifo;

} // namespace sc5test

TEST(Scorpion5Serial, TheCcTalkLineEchoesBeforeTheReply)
{
    Machine m;
    SCORPION5_20& b = m.b();
    b.duart1.writeRegister(1, 0xBB); // channel A at 9600 baud
    b.duart1.writeRegister(2, 0x05); // receiver and transmitter on
    // A simple poll of the coin acceptor: destination 2, no data, source 1, header 254.
    const std::vector<uint8_t> poll = {2, 0, 1, 254, 255};
    std::vector<uint8_t> heard;
    for (uint8_t byte : poll) {
        b.duart1.transmit[0](byte);
        for (uint8_t e : drainFifo(b.duart1, 0))
            heard.push_back(e);
    }
    EXPECT_EQ(heard, poll) << "the program hears its own bytes first";
    // The reply waits three character times after the last echo before its first byte moves.
    const int32_t charCycles = b.duart1.s.charTime[0] / 64;
    ASSERT_GT(charCycles, 0);
    clock(m, 1, static_cast<uint32_t>(charCycles));
    EXPECT_TRUE(drainFifo(b.duart1, 0).empty());
    std::vector<uint8_t> reply;
    for (int i = 0; i < 4000 && reply.size() < 5; ++i) {
        clock(m, 1, 200);
        for (uint8_t r : drainFifo(b.duart1, 0))
            reply.push_back(r);
    }
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[0], 1) << "to the host";
    EXPECT_EQ(reply[2], 2) << "from the acceptor";
    uint8_t sum = 0;
    for (uint8_t r : reply)
        sum = static_cast<uint8_t>(sum + r);
    EXPECT_EQ(sum, 0);

    // A disabled receiver hears nothing, and its FIFO stays empty.
    b.duart1.writeRegister(2, 0x02);
    b.duart1.transmit[0](0x55);
    EXPECT_TRUE(drainFifo(b.duart1, 0).empty());
}

TEST(Scorpion5Serial, CoinsAndNotesFromTheHost)
{
    Machine m;
    SCORPION5_20& b = m.b();
    struct Case {
        const char* name;
        uint32_t at;      // machine cycles at the insertion
        uint16_t enables; // the acceptor's enable mask
        int coin;
        bool accepted;
        uint8_t resultB, resultA;
    };
    const Case cases[] = {
        {"within the first 400,000 cycles", 400000, 0xFFFF, 1, false, 0, 0},
        {"coin 3 not enabled", 400001, 0x0003, 3, false, 130, 0},
        {"again within 400,000 cycles", 800001, 0xFFFF, 1, false, 130, 0},
        {"coin 1 enabled", 800002, 0x0001, 1, true, b.coin->paths[0][1], 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.d->Total_cycles = c.at;
        b.coin->r.inhibitMask = c.enables;
        EXPECT_EQ(b.insertCoin(c.coin), c.accepted);
        EXPECT_EQ(b.coin->r.evPending[0], c.resultB);
        EXPECT_EQ(b.coin->r.evPending[1], c.resultA);
    }
    // The acceptor's lamp word shows on lamps 512-527 at the next clocking.
    b.coin->r.effInhibit = 0x8005;
    b.coin->r.inhibitChanged = 1;
    clock(m, 1);
    EXPECT_EQ(b.coin->r.inhibitChanged, 0);
    EXPECT_EQ(b.lamps.lamp[512].state, 1);
    EXPECT_EQ(b.lamps.lamp[513].state, 0);
    EXPECT_EQ(b.lamps.lamp[514].state, 1);
    EXPECT_EQ(b.lamps.lamp[527].state, 1);
    // A note the validator has not been told to take is refused; one it takes is in progress.
    EXPECT_TRUE(b.insertNote(1));
    EXPECT_EQ(b.note->r.evPending[2], 0);
    b.note->r.masterInhibit = 1;
    b.note->r.inhibitMask = 1;
    EXPECT_TRUE(b.insertNote(1));
    EXPECT_EQ(b.note->r.evPending[1], 1);
    // The line control's bit 0 holds the devices in reset while low.
    b.busWrite8(kCs2 + 0x010300, 0x02, 2);
    EXPECT_EQ(b.coin->r.hwReset, 1);
    b.busWrite8(kCs2 + 0x010300, 0x03, 2);
    EXPECT_EQ(b.note->r.hwReset, 0);
}

TEST(Scorpion5Serial, TheResponderAndTheDatapak)
{
    Machine m;
    SCORPION5_20& b = m.b();
    b.duart2.writeRegister(10, 0x05); // channel B on
    b.duart2.writeRegister(14, 0x02); // output pin 1 low: the responder may send
    b.duart2.transmit[1]('G');
    EXPECT_EQ(b.rng.left, 4);
    std::vector<std::vector<uint8_t>> feeds;
    for (int i = 0; i < 6; ++i) {
        b.feedSerial();
        feeds.push_back(duarttest::takeQueue(b.duart2, 1));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(feeds[static_cast<size_t>(i)].size(), 2u) << "feed " << i;
    EXPECT_EQ(feeds[4].size(), 1u);
    std::vector<uint8_t> frame;
    for (const auto& f : feeds)
        frame.insert(frame.end(), f.begin(), f.end());
    ASSERT_GE(frame.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(frame[8], 0);
    EXPECT_EQ(frame[9], 4) << "the next frame starts again";
    // The draws come from the ccTalk line's generator once the loader shares it.
    b.rng.rng = &b.bus.seed;
    const uint32_t before = b.bus.seed;
    b.rng.draw();
    EXPECT_NE(b.bus.seed, before);
    // Output pin 1 of DUART2 high holds the responder back.
    b.duart2.writeRegister(15, 0x02);
    b.feedSerial();
    EXPECT_EQ(b.duart2.s.queueRd[1], b.duart2.s.queueWr[1]);

    // The ColdFire UART's bytes frame a datapak message: header 0x65 with a second byte of 4
    // completes with its seventh byte (the checksum), and under protocol 1 its acknowledgement
    // comes back into the UART's receiver.
    b.protocol = 1;
    b.uart.ch[0].rxEn = 1;
    for (uint8_t byte : {0x65, 4, 1, 2, 3, 4})
        b.uart.transmitted[0](byte);
    EXPECT_EQ(b.datapak.count, 6);
    EXPECT_EQ(b.datapak.acked, 0);
    b.uart.transmitted[0](0x73);
    EXPECT_EQ(b.datapak.count, 0);
    EXPECT_EQ(b.datapak.acked, 1);
    EXPECT_GT(b.datapak.timer, 0);
    clock(m, 100, 1000);
    ASSERT_EQ(b.uart.ch[0].fifoCount, 1);
    EXPECT_EQ(b.uart.ch[0].fifo[0], Z20Datapak::kAck);
}

TEST(Scorpion5I2C, Devices)
{
    Z20Led led;
    Z20Scorpion5I2C i2c;
    i2c.led = &led;
    int volume = -1;
    i2c.volume = [&](int v) { volume = v; };
    auto write = [&](uint8_t dev, std::initializer_list<uint8_t> bytes) {
        uint8_t index = dev;
        for (uint8_t byte : bytes)
            i2c.writeData(dev, index++, byte);
    };
    auto read = [&](uint8_t dev) {
        uint8_t v = 0;
        i2c.readData(dev, dev, v);
        return v;
    };
    // EEPROM writes need write enable; the pointer moves either way.
    write(0xAE, {0x00, 0x10, 0x42});
    EXPECT_EQ(i2c.eeprom[0x10], 0xFF);
    EXPECT_EQ(i2c.rtcPointer, 0x11);
    EXPECT_EQ(i2c.eepromWritten, 0);
    write(0xDE, {0x00, 0x3F, 0x06});
    EXPECT_EQ(i2c.rtcStatus, 0x06);
    write(0xAE, {0x00, 0x10, 0x42});
    EXPECT_EQ(i2c.eeprom[0x10], 0x42);
    EXPECT_EQ(i2c.eepromWritten, 1);
    // A pointer above 511 stays inside the EEPROM: the second EEPROM is not reached.
    const auto e2Before = i2c.eeprom2;
    write(0xAE, {0x02, 0x10, 0x77});
    EXPECT_EQ(i2c.eeprom[0x10], 0x77);
    EXPECT_EQ(i2c.eeprom2, e2Before);
    write(0xAE, {0x05, 0x3F, 0x01, 0x02});
    EXPECT_EQ(i2c.eeprom[0x13F], 0x01);
    EXPECT_EQ(i2c.eeprom[0x100], 0x02) << "page wrap";
    // Register writes: 0x13 keeps three bits; the watchdog setting of register 0x10.
    write(0xDE, {0x00, 0x13, 0x0F});
    i2c.rtcPointer = 0x13;
    EXPECT_EQ(read(0xDE), 0x07);
    struct Dog {
        uint8_t block;
        int32_t before, after;
    };
    for (const Dog& c : {Dog{0x10, 5, 10000000}, Dog{0x08, 5, 30000000}, Dog{0x00, 5, 70000000},
                         Dog{0x18, 5, 5}, Dog{0x20, 5, 0}}) {
        i2c.rtcBlock = c.block;
        i2c.watchdog = c.before;
        i2c.start();
        EXPECT_EQ(i2c.watchdog, c.after) << int(c.block);
    }
    // The clock reads the time source: 17:05 is 0x97 with the 24-hour bit.
    i2c.timeSource = [] {
        std::tm t{};
        t.tm_hour = 17;
        t.tm_min = 5;
        t.tm_year = 126;
        return t;
    };
    i2c.rtcPointer = 0x32;
    EXPECT_EQ(read(0xDE), 0x97);
    EXPECT_EQ(read(0xDE), 0x00) << "day of month";
    EXPECT_EQ(read(0xDE), 0x01) << "month";
    EXPECT_EQ(read(0xDE), 0xA6) << "year";
    // The RGB driver: LED 5 through the 0xFF escape.
    write(0x06, {3, 0xFF, 0x80, 0x00, 0xFF, 5});
    i2c.stop(0x06);
    EXPECT_EQ(led.segLev[405], 0xFF8000u);
    EXPECT_TRUE(led.segOn[405]);
    // 41 bytes: the 41st goes nowhere.
    std::vector<uint8_t> many(41, 0x33);
    for (size_t i = 0; i < many.size(); ++i)
        i2c.writeData(0x06, static_cast<uint8_t>(0x06 + i), many[i]);
    EXPECT_EQ(i2c.rgbCount, 40);
    EXPECT_EQ(i2c.ledMode, 0);
    // Volume: (51 - b) x 5 within 0-255.
    struct Vol {
        uint8_t b;
        int expect;
    };
    for (const Vol& v : {Vol{0x7F, 0}, Vol{51, 0}, Vol{1, 250}, Vol{0, 255}, Vol{100, 0}}) {
        write(0x20, {3, v.b});
        EXPECT_EQ(volume, v.expect) << int(v.b);
    }
    // The second EEPROM.
    write(0x36, {0, 0xFF, 0xAA, 0xBB});
    EXPECT_EQ(i2c.eeprom2[0xFF], 0xAA);
    EXPECT_EQ(i2c.eeprom2[0x00], 0xBB);
    EXPECT_EQ(i2c.eeprom2Written, 1);
    EXPECT_TRUE(i2c.addressByte(0xAE));
    EXPECT_FALSE(i2c.addressByte(0xA0));
}

TEST(Scorpion5Ygv, Drawing)
{
    Z20Ygv y;
    std::vector<std::string> log;
    y.log = [&](const std::string& l) { log.push_back(l); };
    auto px = [&](int x, int yy, uint32_t base) {
        const size_t o = base + static_cast<size_t>(yy) * 2048 + 2 * static_cast<size_t>(x);
        return static_cast<uint16_t>(y.vram[o] << 8 | y.vram[o + 1]);
    };
    // Fill: 3 rows of widthBytes 10 set 4 pixels each, and the odd row count is reported.
    y.writeRegister32(0x64, 0x80000000u + 0x1000);
    y.writeRegister16(0x84, 0x1234);
    y.writeRegister16(0x70, 3);
    y.writeRegister16(0x72, 10);
    y.writeRegister8(0x8F, 0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(px(3, r, 0x1000), 0x1234);
        EXPECT_EQ(px(4, r, 0x1000), 0);
    }
    EXPECT_EQ(px(0, 3, 0x1000), 0);
    EXPECT_EQ(log.back(), "0 Fill Odd number of words! 3");
    EXPECT_EQ(y.busy, 1);
    // Copy with dstY -2: rows 2.. of the source land from destination row 0; the key colour is
    // left out.
    y.writeRegister32(0x60, 0x80000000u + 0x1000);
    y.writeRegister32(0x64, 0x80000000u + 0x100000);
    y.writeRegister16(0x68, 0);
    y.writeRegister16(0x6A, 0);
    y.writeRegister16(0x6C, static_cast<uint16_t>(-2));
    y.writeRegister16(0x6E, 0);
    y.writeRegister16(0x70, 3);
    y.writeRegister16(0x72, 8);
    y.writeRegister16(0x82, 0);
    y.vram[0x1000 + 2 * 2048] = 0x56; // row 2, pixel 0 = 0x5634
    y.writeRegister8(0x8F, 3);
    EXPECT_EQ(px(0, 0, 0x100000), 0x5634);
    EXPECT_EQ(px(1, 0, 0x100000), 0x1234);
    EXPECT_EQ(px(0, 1, 0x100000), 0);
    // Pattern in mode 4: bit 31 first, 1 bits foreground and 0 bits background.
    y.writeRegister32(0x64, 0x80000000u + 0x200000);
    y.writeRegister16(0x6C, 0);
    y.writeRegister16(0x70, 1);
    y.writeRegister16(0x72, 8);
    y.writeRegister16(0x84, 0xF800);
    y.writeRegister16(0x86, 0x001F);
    y.writeRegister16(0x8A, 0x0400);
    y.writeRegister8(0x8F, 4);
    y.writeRegister32(0xAC, 0xA0000000);
    y.writeRegister32(0xAC, 0xFFFFFFFF); // odd word: draws nothing
    y.writeRegister32(0xAC, 0xFFFFFFFF); // past 2 x rows: ignored
    EXPECT_EQ(px(0, 0, 0x200000), 0xF800);
    EXPECT_EQ(px(1, 0, 0x200000), 0x001F);
    EXPECT_EQ(px(2, 0, 0x200000), 0xF800);
    EXPECT_EQ(px(3, 0, 0x200000), 0x001F);
    EXPECT_EQ(px(0, 1, 0x200000), 0);
    // Other modes draw only the set bits.
    y.writeRegister16(0x8A, 0);
    y.writeRegister32(0x64, 0x80000000u + 0x300000);
    y.writeRegister8(0x8F, 4);
    y.writeRegister32(0xAC, 0x40000000);
    EXPECT_EQ(px(0, 0, 0x300000), 0);
    EXPECT_EQ(px(1, 0, 0x300000), 0xF800);
    // Registers.
    y.writeRegister8(0x2B, 0x2B);
    EXPECT_EQ(y.enabled, 1);
    y.vblank = 1;
    EXPECT_EQ(y.readRegister(0x5A), 2u);
    y.writeRegister32(0x58, 2);
    EXPECT_EQ(y.readRegister(0x5A), 0u);
    EXPECT_EQ(y.readRegister(0x5E), 8u);
    y.tick(2500);
    EXPECT_EQ(y.readRegister(0x5E), 0u);
}

TEST(Scorpion5Ygv, FramesKeyPortraitAndQueue)
{
    Z20Ygv a;
    a.reset(0, 4, 2);
    // Background at 0x10000 (a zero base becomes it), foreground at 0x20000 keyed at pixel 1.
    a.writeVram32(16, 0x20000, 0);
    auto put = [&](uint32_t at, uint16_t v) {
        a.vram[at] = static_cast<uint8_t>(v >> 8);
        a.vram[at + 1] = static_cast<uint8_t>(v);
    };
    put(0x20000, 0xF800);
    put(0x20002, 0xF81E);
    put(0x10002, 0x07E0);
    ASSERT_TRUE(a.renderFrame());
    EXPECT_EQ(a.base[0], 0x10000u);
    EXPECT_EQ(a.work[0], 0xFFF80000u);
    EXPECT_EQ(a.work[1], 0xFF00F800u) << "background through the key; the low green bit dropped";
    EXPECT_FALSE(a.renderFrame()) << "unchanged";
    // Portrait: frame row 0 reads VRAM column height (offset 2 x height) of rows 0..width-1.
    Z20Ygv p;
    p.reset(0, 2, 3);
    p.base[0] = 0x10000;
    p.base[1] = 0;
    p.vram[6] = 0x00;
    p.vram[7] = 0x1F; // row 0, column 3
    p.vram[2048 + 6] = 0xF8;
    ASSERT_TRUE(p.renderFrame());
    EXPECT_EQ(p.work[0], 0xFF0000F8u);
    EXPECT_EQ(p.work[1], 0xFFF80000u);
    // The same base twice pushes one frame.
    Z20YgvVideoQueue q;
    Z20Ygv* chips[2] = {&a, nullptr};
    EXPECT_TRUE(a.writeVram32(16, 0x30000, 0));
    EXPECT_FALSE(a.writeVram32(16, 0x30000, 0));
    // Five frames queued: the query takes the fifth and empties the queue.
    for (int i = 0; i < 5; ++i) {
        put(0x30000, static_cast<uint16_t>(0x0800 * (i + 1)));
        q.push(a);
    }
    EXPECT_EQ(q.queued(), 5);
    int chip = -1, w = 0, h = 0;
    const uint32_t* px = nullptr;
    ASSERT_TRUE(q.take(chips, chip, px, w, h));
    EXPECT_EQ(px[0], Z20Ygv::colourOf(0x2800));
    EXPECT_EQ(q.queued(), 0);
    EXPECT_FALSE(q.take(chips, chip, px, w, h));
    // Sixteen pushes without a query: the oldest is dropped and counted, fifteen stay.
    for (int i = 0; i < 16; ++i) {
        put(0x30000, static_cast<uint16_t>(0x0041 * (i + 1)));
        q.push(a);
    }
    EXPECT_EQ(q.dropped, 1u);
    EXPECT_EQ(q.queued(), 15);
    EXPECT_EQ(q.full, 1);
    // An entry that names no chip is refused.
    q.reset();
    q.entries[0] = {1, 1};
    q.wr = 1;
    EXPECT_FALSE(q.take(chips, chip, px, w, h));
    // Sizes from a layout are clamped.
    EXPECT_EQ(Z20Ygv::clampSize(0), 1);
    EXPECT_EQ(Z20Ygv::clampSize(-5), 1);
    EXPECT_EQ(Z20Ygv::clampSize(100000), 2048);
    EXPECT_EQ(Z20Ygv::clampSize(800), 800);
}

TEST(Scorpion5Loading, RomPlacementAndNvramFiles)
{
    Machine m;
    writeBytes(m.dir.file("a.bin"), {0xA0, 0xA1, 0xA2, 0xA3});
    writeBytes(m.dir.file("b.bin"), {0xB0, 0xB1, 0xB2, 0xB3});
    EXPECT_EQ(m.d->loadRomFiles({m.dir.file("a.bin"), m.dir.file("b.bin")}), 8u);
    const std::vector<uint8_t> first(m.b().rom.begin(), m.b().rom.begin() + 8);
    EXPECT_EQ(first, (std::vector<uint8_t>{0xB0, 0xA0, 0xB1, 0xA1, 0xB2, 0xA2, 0xB3, 0xA3}));
    // A missing file is skipped and named.
    EXPECT_EQ(m.d->loadRomFiles({m.dir.file("a.bin"), m.dir.file("none.bin")}), 4u);
    EXPECT_EQ(m.b().romSize, 4u);
    ASSERT_EQ(m.d->loadProblems.size(), 1u);
    EXPECT_NE(m.d->loadProblems[0].find("none.bin"), std::string::npos);
    // One file: linear.
    EXPECT_EQ(m.d->loadRomFiles({m.dir.file("b.bin")}), 4u);
    EXPECT_EQ(m.b().rom[1], 0xB1);

    struct Case {
        const char* what;
        std::vector<uint8_t> file; // empty with absent: no file
        bool absent;
        bool zero;
        std::vector<uint8_t> expect;
        size_t taken;
        size_t problems;
    };
    const Case cases[] = {
        {"absent, zeroed", {}, true, true, {0, 0, 0, 0}, 0, 0},
        {"absent, kept", {}, true, false, {9, 9, 9, 9}, 0, 0},
        {"empty, zeroed", {}, false, true, {0, 0, 0, 0}, 0, 0},
        {"short", {1, 2}, false, true, {1, 2, 9, 9}, 2, 0},
        {"exact", {1, 2, 3, 4}, false, true, {1, 2, 3, 4}, 4, 0},
        {"too long: its last bytes", {1, 2, 3, 4, 5, 6}, false, true, {3, 4, 5, 6}, 4, 1},
    };
    for (const Case& c : cases) {
        const std::string path = m.dir.file("nv.bin");
        std::remove(path.c_str());
        if (!c.absent)
            writeBytes(path, c.file);
        std::vector<uint8_t> target(4, 9);
        std::vector<std::string> problems;
        EXPECT_EQ(readNvramFile(path, target.data(), target.size(), c.zero, &problems), c.taken) << c.what;
        EXPECT_EQ(target, c.expect) << c.what;
        EXPECT_EQ(problems.size(), c.problems) << c.what;
    }

    // The EEPROM file is written only once the EEPROM was.
    m.d->loadNvram(m.dir.file("g"));
    ASSERT_TRUE(m.d->saveNvramFiles());
    EXPECT_TRUE(readBytes(m.dir.file("g.eep")).empty());
    EXPECT_EQ(readBytes(m.dir.file("g.ram")).size(), 65536u);
    m.b().i2c.rtcStatus = 2;
    m.b().mbusWriteData(0xAE, 0xAE, 0);
    m.b().mbusWriteData(0xAE, 0xAF, 5);
    m.b().mbusWriteData(0xAE, 0xB0, 0x5A);
    ASSERT_TRUE(m.d->saveNvramFiles());
    const auto eep = readBytes(m.dir.file("g.eep"));
    ASSERT_EQ(eep.size(), 512u);
    EXPECT_EQ(eep[5], 0x5A);
    Machine other;
    other.d->loadNvram(m.dir.file("g"));
    EXPECT_EQ(other.b().i2c.eeprom[5], 0x5A);
}
