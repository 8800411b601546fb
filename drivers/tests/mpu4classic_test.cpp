// The first-generation MPU4 machine: our own program through its map, the run states, the
// watches and the edge cases of its map and loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/statushooks.h"
#include "drivers/firstgenrun.h"
#include "drivers/tests/testprogram.h"
#include "drivers/tmpu4classic.h"
#include "sound/core/sample.h"

namespace {

// Builds a machine around the assembled test program. The order matters: configuration first, then
// the ROM image, then the reset, so that the processor can take its start address from the image.
// The machine is handed a pointer to the matrix array, which is why tests can change switches
// through the rig after construction.
struct Mpu4ClassicRig {
    std::unique_ptr<TMPU4> d = std::make_unique<TMPU4>("game.", "", nullptr);
    std::array<uint8_t, 32> matrix{};

    explicit Mpu4ClassicRig(const Mpu4ClassicConfig& config = {})
    {
        configureMpu4Classic(*d, config, matrix.data());
        // An empty image is passed over here without an error. The boot test asserts the size
        // itself, so a program that failed to assemble is reported there by name.
        const auto image = assembledTestProgram("mpu4classicprog.bin");
        if (!image.empty())
            d->placeRoms({image});
        d->hard_reset();
    }
    // Looks straight into the memory array, not through the board's read, so a check cannot trip a
    // read watch or an undecoded-access halt.
    uint8_t ram(int a) const { return d->board.memory[static_cast<size_t>(a)]; }
    // The program's interrupt count, high byte first: 0x01 at 0x10 and 0x02 at 0x11 give 0x0102.
    // It holds 16 bits, so a difference between two readings is good only if it has not wrapped
    // between them.
    int irqs() const { return ram(0x10) << 8 | ram(0x11); }
    // Runs whole instructions until at least n cycles have gone by, so it can overshoot by part of
    // the last one. The signed difference keeps the comparison right when the cycle counter wraps,
    // provided n stays below 2^31.
    void runCycles(uint32_t n)
    {
        const uint32_t end = d->Total_cycles + n;
        // A held machine runs nothing: stop there.
        while (static_cast<int32_t>(end - d->Total_cycles) > 0 && d->state == 0)
            d->board.step();
    }
};

TEST(Mpu4Classic, ProgramBootsAndRoundTripsItsDevices)
{
    ASSERT_EQ(assembledTestProgram("mpu4classicprog.bin").size(), 0x4000u)
        << "the test program was not assembled";
    Mpu4ClassicConfig config;
    config.dip1 = 0x5A;
    config.dip2 = 0xC3;
    config.k3 = 1;
    config.k4 = 1;
    config.k5 = 0x08;
    config.column2Mask = 0x0F;
    Mpu4ClassicRig rig(config);
    // The pattern repeats every four columns, so columns 6 and 7 hold 0x04 and 0x08. Neither may
    // appear in the results, because those two columns must return the DIP banks instead.
    for (int c = 0; c < 8; ++c)
        rig.matrix[static_cast<size_t>(c)] = static_cast<uint8_t>(0x01 << (c % 4));
    // Meter pulses go to the machine's status hooks.
    StatusHooks meterHooks;
    std::vector<int> meterPulses;
    meterHooks.meterPulseA = [&meterPulses](int m) { meterPulses.push_back(m); };
    rig.d->board.meterBank.hooks = &meterHooks;
    rig.runCycles(200000);
    EXPECT_EQ(rig.ram(0x40), 1);
    // Column 2 holds 0x04 and its mask 0x0F inverts the low four bits, giving 0x0B. Columns 0 and
    // 4 show their matrix bit 0x01 with 0x20 added, columns 1 and 5 show 0x02 with 0x18 added, and
    // column 3 is the plain matrix value.
    const uint8_t expected[8] = {0x21, 0x1A, 0x04 ^ 0x0F, 0x08, 0x21, 0x1A, 0x5A, 0xC3};
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rig.ram(0x30 + c), expected[c]);
    }
    const auto& lamp = rig.d->board.lampRecord.lamp;
    // Lamps 8, 10, 13 and 15 are bits 0, 2, 5 and 7 of one group of eight, the pattern 0xA5. The
    // dark lamps checked below are the other bits of that group, so a shifted or reversed column
    // would fail.
    for (int n : {8, 10, 13, 15, 0x48, 0x4F})
        EXPECT_NE(lamp[static_cast<size_t>(n)], 0) << n;
    for (int n : {9, 11, 12, 14, 0x49})
        EXPECT_EQ(lamp[static_cast<size_t>(n)], 0) << n;
    // The program counts its reel steps here: 24 turns of 8 phases make 192, which still fits in
    // one byte.
    EXPECT_EQ(rig.ram(0x41), 24 * 8);
    // The expected position comes from replaying the same phases on a fresh set of reels, so the
    // test needs no position constant. The high nibble is 0 in each phase, which is why reel 1
    // must stay unchanged.
    reels expectedReels;
    for (int turn = 0; turn < 24; ++turn)
        for (uint8_t phase : {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09})
            expectedReels.writeReels01(phase);
    EXPECT_EQ(rig.d->board.reelRecord.pos, expectedReels.pos);
    EXPECT_TRUE(rig.d->board.reelRecord.changed[0]);
    EXPECT_FALSE(rig.d->board.reelRecord.changed[1]);
    // The meter byte carries CB2, an input pulled high, in bit 7.
    EXPECT_EQ(rig.d->board.meterLevel.level, 0x85);
    // Bit 7 (CB2) is high from the first write of the port, before the program's meter byte.
    EXPECT_EQ(meterPulses, (std::vector<int>{7, 0, 2})) << "each held line counts once";
    EXPECT_EQ(rig.d->board.meterLines.state, 0x85);
    // The hooks are declared after the rig and so are destroyed before it. Unhooking them keeps
    // the machine from holding a dangling pointer, and the long run below from adding pulses to
    // the list.
    rig.d->board.meterBank.hooks = nullptr;
    const auto& cells = rig.d->board.alphaRecord.chs;
    // Only the low byte of a cell is compared, and the character code is cut to six bits: 'M' is
    // 0x4D and is stored as 0x0D.
    EXPECT_EQ(cells[0] & 0xFF, 'M' & 0x3F);
    EXPECT_EQ(cells[1] & 0xFF, 'P' & 0x3F);
    EXPECT_EQ(cells[2] & 0xFF, 'U' & 0x3F);

    // The timer's period sets the IRQ rate.
    const int before = rig.irqs();
    // One second of machine time at 1720 cycles an interrupt. The tolerance of 2 covers the
    // partial periods at both ends and the overshoot of the last instruction.
    rig.runCycles(TMPU4::kClock);
    EXPECT_NEAR(rig.irqs() - before, TMPU4::kClock / 1720, 2);
}

// Without an engine of the machine's, the sound controller plays on the driver's own.
TEST(Mpu4Classic, WithoutAnEngineThePhrasesPlayOnTheDriversOwn)
{
    // Two machines are needed to show that each makes an engine of its own and that they do not
    // share one.
    Mpu4ClassicRig a, b;
    ASSERT_EQ(a.d->board.config.engine, nullptr);
    Sample& own = a.d->sampleEngine();
    EXPECT_EQ(a.d->board.msm.engine, &own);
    EXPECT_EQ(&a.d->sampleEngine(), &own) << "one engine for the driver's life";
    EXPECT_NE(b.d->board.msm.engine, &own);
    EXPECT_NE(&Sample::instanceOrDefault(nullptr), &own) << "not the process's";
    Sample given;
    Mpu4ClassicConfig config;
    config.engine = &given;
    Mpu4ClassicRig c(config);
    EXPECT_EQ(c.d->board.msm.engine, &given) << "the machine's engine when it has one";
}

TEST(Mpu4Classic, RunStates)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t stateAfter;
        bool runs;
        bool stopped;
    };
    // Each row gives the state before one step, the state after it, whether an instruction ran and
    // whether the driver stopped. Resuming from 6 only clears the state: that call returns no
    // cycles, and the next one executes.
    constexpr Case kCases[] = {
        {"one step parks in 7", 1, 7, true, false},
        {"read hit holds", 2, 2, false, false},
        {"write hit holds", 3, 3, false, false},
        {"halt holds", 4, 4, false, false},
        {"resume", 6, 0, false, false},
        {"above 6 stops", 8, 8, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Mpu4ClassicRig rig;
        rig.runCycles(1000);
        const uint32_t pc = rig.d->getPC();
        rig.d->state = c.state;
        const int32_t cycles = rig.d->board.step();
        EXPECT_EQ(rig.d->state, c.stateAfter);
        EXPECT_EQ(cycles > 0, c.runs);
        EXPECT_EQ(rig.d->getPC() != pc, c.runs);
        EXPECT_EQ(rig.d->Stopped, c.stopped);
    }
    // 5 resets and resumes: the program boots again.
    Mpu4ClassicRig rig;
    rig.runCycles(1000);
    rig.d->state = 5;
    EXPECT_EQ(rig.d->board.step(), 0);
    EXPECT_EQ(rig.d->state, 0);
    EXPECT_EQ(rig.d->getPC(), 0xC000u);
    rig.runCycles(1000);
    // The boot counter reads 2, not 1, because the reset leaves RAM alone and the program adds to
    // the value from its first boot.
    EXPECT_EQ(rig.ram(0x40), 2);
}

TEST(Mpu4Classic, WatchesBreakpointsAndErrors)
{
    {
        SCOPED_TRACE("write watch");
        Mpu4ClassicRig rig;
        // The watched byte is the reel step counter, which passes through 1 and 2 first. With full
        // masks both address and value must match, so the machine holds at the third step, with
        // the write already done.
        rig.d->write_bp = 0x41;
        rig.d->write_mask = 0xFFFF;
        rig.d->write_value_bp = 3;
        rig.d->write_value_mask = 0xFF;
        rig.d->writebp = true;
        rig.runCycles(20000);
        EXPECT_EQ(rig.d->state, firstgen::kWriteHit);
        EXPECT_EQ(rig.d->write_addr, 0x41);
        EXPECT_EQ(rig.d->write_value, 3);
        EXPECT_EQ(rig.ram(0x41), 3);
    }
    {
        SCOPED_TRACE("read watch stops after the instruction");
        Mpu4ClassicRig rig;
        rig.d->read_bp = 0x0F00;
        rig.d->read_mask = 0xFFFF;
        rig.d->read_value_bp = 0;
        // A zero value mask leaves no bits to compare, so a read of any value at this address is a
        // hit.
        rig.d->read_value_mask = 0;
        rig.d->readbp = true;
        rig.runCycles(20000);
        EXPECT_EQ(rig.d->state, firstgen::kReadHit);
        EXPECT_EQ(rig.d->read_addr, 0x0F00);
        EXPECT_EQ(rig.ram(0x30), 0); // the store after the read has not run
    }
    {
        SCOPED_TRACE("breakpoint");
        Mpu4ClassicRig rig;
        // The first instruction takes four bytes from 0xC000. One step executes it and then holds
        // with the program counter on the breakpoint, before the instruction there has run.
        rig.d->bp = 0xC004; // after the first instruction
        rig.d->board.step();
        EXPECT_EQ(rig.d->state, firstgen::kHalt);
        EXPECT_EQ(rig.d->getPC(), 0xC004u);
    }
    {
        SCOPED_TRACE("undecoded access");
        Mpu4ClassicRig rig;
        EXPECT_EQ(rig.d->board.read(0x0A10), 0);
        EXPECT_EQ(rig.d->state, 0);
        rig.d->errors = true;
        EXPECT_EQ(rig.d->board.read(0x0A10), 0);
        EXPECT_EQ(rig.d->state, firstgen::kHalt);
        // The halt left by the read has to be cleared, or the next check would pass even if the
        // write raised none.
        rig.d->state = 0;
        rig.d->board.write(0x2000, 0x77);
        EXPECT_EQ(rig.d->state, firstgen::kHalt);
        EXPECT_EQ(rig.d->board.memory[0x2000], 0);
    }
}

TEST(Mpu4Classic, MapEdges)
{
    Mpu4ClassicRig rig;
    auto& b = rig.d->board;
    // 0x0858 reaches the same page register as 0x0850, as the read shows. The neighbouring 0x0851
    // changes neither the page nor the memory.
    b.write(0x0858, 0x03);
    EXPECT_EQ(b.page, 3);
    EXPECT_EQ(b.read(0x0850), 0x03);
    b.write(0x0851, 0x01);
    EXPECT_EQ(b.page, 3);
    EXPECT_EQ(b.memory[0x0851], 0);

    b.write(0x0850, 0x02);
    b.write(0x2000, 0x5E); // the page is not added to a write
    EXPECT_EQ(b.memory[0x2000], 0x5E);
    EXPECT_EQ(b.memory[0x22000], 0);
    // Page 2 adds 0x20000 to reads above 0x0800: 0x0801 comes from 0x20801 and 0x3000 from
    // 0x23000, while 0x0800 itself still comes from the unpaged memory.
    b.memory[0x20801] = 0x11;
    b.memory[0x0800] = 0x22;
    EXPECT_EQ(rig.d->peekByte(0x0801), 0x11);
    EXPECT_EQ(rig.d->peekByte(0x0800), 0x22);
    b.memory[0x23000] = 0x33;
    EXPECT_EQ(b.read(0x3000), 0x33);

    // Strobe column 6 reads DIP bank 1.
    b.config.dip1 = 0x96;
    // The values drive each PIA's CA2 as an output, 0x34 low and 0x3C high. One line low and two
    // high select column 6, that is 4 + 2. Bit 2 is set in both values, so the later read of
    // 0x0F00 returns the port and not its direction register.
    b.write(0x0E01, 0x34);
    b.write(0x0B01, 0x3C);
    b.write(0x0F01, 0x3C);
    EXPECT_EQ(b.strobe.column, 6);
    EXPECT_EQ(b.read(0x0F00), 0x96);
}

TEST(Mpu4Classic, ReelType5StepsTwoReelsFromIc5)
{
    Mpu4ClassicConfig config;
    config.reelType = 5;
    Mpu4ClassicRig rig(config);
    auto& b = rig.d->board;
    b.write(0x0C01, 0x00);
    b.write(0x0C00, 0xFF); // DDRA
    b.write(0x0C01, 0x04);
    // The low nibble, 1, goes to reel 1 and the high nibble, 2, to reel 2.
    b.write(0x0C00, 0x21);
    reels expected;
    expected.stepReel(1, 1);
    expected.stepReel(2, 2);
    EXPECT_EQ(b.reelRecord.pos, expected.pos);
    // Guards the comparison above, which would also hold if neither set of reels had moved.
    EXPECT_NE(b.reelRecord.pos[2], 0);
}

TEST(Mpu4Classic, InstructionCountAndRefresh)
{
    Mpu4ClassicRig rig;
    auto& b = rig.d->board;
    b.instrCount = 99999;
    b.step();
    EXPECT_EQ(b.instrCount, 0);
    b.lampRecord.lamp[3] = 3;
    // Lamps fade one level each time the count reaches a multiple of 1000. The first step brings
    // it to 999 and changes nothing; the second reaches 1000 and takes the lamp from 3 to 2.
    b.instrCount = 998;
    b.step();
    EXPECT_EQ(b.lampRecord.lamp[3], 3);
    b.step();
    EXPECT_EQ(b.lampRecord.lamp[3], 2);
}

TEST(Mpu4Classic, ReelLampCell)
{
    struct Case {
        int lamp, r0, c0, b;
        bool ok;
        int reel, row;
    };
    constexpr Case kCases[] = {
        {22, 0, 0, 0, true, 6, 2}, {7, 0, 0, 0, false, 0, 0},  {23, 0, 0, 0, false, 0, 0},
        {0, 0, 0, 0, true, 0, 0},  {3, 1, 0, 0, false, 0, 0},  {8, 0, 1, 0, false, 0, 0},
        {9, 0, 0, 1, true, 1, 2},  {17, 0, 0, 1, false, 0, 0}, {-1, 0, 0, 0, false, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.lamp);
        Mpu4ClassicConfig config;
        config.r0 = c.r0;
        config.c0 = c.c0;
        config.b = c.b;
        Mpu4ClassicRig rig(config);
        // No case expects -9, so an accepted lamp whose outputs were left unwritten fails the
        // checks. For refused lamps the outputs are not looked at.
        int reel = -9, row = -9;
        EXPECT_EQ(rig.d->reelLampCell(c.lamp, reel, row), c.ok);
        if (c.ok) {
            EXPECT_EQ(reel, c.reel);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST(Mpu4Classic, HopperControl)
{
    Mpu4ClassicConfig config;
    config.hopperType = 1;
    Mpu4ClassicRig rig(config);
    auto& b = rig.d->board;
    b.write(0x08ED, 0x42);
    EXPECT_EQ(b.hopperCtl.data, 0x42);
    b.write(0x08EE, 0x09);
    EXPECT_EQ(b.hopperCtl.control, 0x09);
    EXPECT_EQ(b.hopperCtl.invertA, 1);
    EXPECT_EQ(b.read(0x08ED), 0x10); // optic A off, inverted
    // A write to 0x08EF clears the bits it names, where 0x08EE set them: 0x09 without 0x08 leaves
    // 0x01. The inversion goes with that bit, so the idle optic now reads 0.
    b.write(0x08EF, 0x08);
    EXPECT_EQ(b.hopperCtl.control, 0x01);
    EXPECT_EQ(b.read(0x08ED), 0x00);
    EXPECT_EQ(b.read(0x08E0), 0x00);
    b.hopperCtl.setMotorA(true);
    // With the motor on, the optic stays dark for the start count, then lights for the on count.
    // The reads after each loop catch it exactly at the two changes.
    for (int i = 0; i < Mpu4HopperCtl::kStartCount; ++i)
        b.hopperCtl.tick();
    EXPECT_EQ(b.read(0x08ED), 0x10);
    for (int i = 0; i < Mpu4HopperCtl::kOnCount; ++i)
        b.hopperCtl.tick();
    EXPECT_EQ(b.read(0x08ED), 0x00);
    Mpu4ClassicRig other; // hopper type 0: the registers are not there
    other.d->board.write(0x08ED, 0x42);
    EXPECT_EQ(other.d->board.hopperCtl.data, 0);
}

TEST(Mpu4Classic, RomAndRamLoading)
{
    Mpu4ClassicRig rig;
    std::vector<uint8_t> a(0x4000, 0xAA), b(0x4000, 0xBB);
    // A leftover byte outside both ROM images, to show that placing a set clears the rest of the
    // memory.
    rig.d->board.memory[0x0900] = 0x99;
    // The first image goes to the top of the 64K space and the second directly below it, so the
    // vectors come from the first.
    rig.d->placeRoms({a, b});
    EXPECT_EQ(rig.d->board.memory[0x8000], 0xBB);
    EXPECT_EQ(rig.d->board.memory[0xBFFF], 0xBB);
    EXPECT_EQ(rig.d->board.memory[0xC000], 0xAA);
    EXPECT_EQ(rig.d->board.memory[0xFFFF], 0xAA);
    EXPECT_EQ(rig.d->board.memory[0x0900], 0);

    // A set larger than the memory block is cut at its end.
    rig.d->placeRoms({std::vector<uint8_t>(0x90000, 0x5C)});
    EXPECT_EQ(rig.d->board.memory.size(), MPU4::kMemorySize);
    EXPECT_EQ(rig.d->board.memory[MPU4::kMemorySize - 1], 0x5C);

    // Files from a folder whose name has a dot; the RAM file is the game's own.
    const auto dir =
        std::filesystem::temp_directory_path() / ("mpu4classic.v1-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = dir.string() + "/";
    {
        std::ofstream(base + "a.bin", std::ios::binary) << std::string(0x4000, '\x12');
        std::ofstream(base + "game.ram", std::ios::binary) << std::string(0x800, '\x34');
    }
    // The missing file must not stop the load or take up room: the one that exists still lands at
    // 0xC000.
    std::vector<std::string> roms = {base + "a.bin", base + "missing.bin"};
    TMPU4 d(base + "game.", base, &roms);
    EXPECT_EQ(d.ramFileName(), base + "game.ram");
    d.load_intelhex();
    EXPECT_EQ(d.board.memory[0xC000], 0x12);
    // The RAM file is 0x800 bytes long, so this is its last byte; clearing must reach it too.
    EXPECT_EQ(d.board.memory[0x07FF], 0x34);
    d.clearNvram();
    EXPECT_EQ(d.board.memory[0x07FF], 0);
    std::filesystem::remove_all(dir);
}

} // namespace
