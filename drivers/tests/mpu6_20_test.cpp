// The MPU6 ColdFire board on its own program (drivers/tests/programs/mpu6coldfire.s): chip selects,
// the PIT tick and wait loop, Barbus frames that make a Mux and a Reel6 unit, key rows; and its
// parts on small fixtures: the memory map and its bus-error record, the FPGA registers, the I2C
// clock, the Barbus units' slots and lamp bases, the button mapping, ROM placement and scans, the
// RAM file and the recycler record.
#include "drivers/tmpu6_20.h"

#include "base/buswatch.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mpu6test {

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Machine {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6_20> d;
    BoardWiring w;
    int64_t now = 1700000000; // the host clock the board's clock device reads

    Machine()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TMPU6_20>(dir.path() + "/game.", dir.path(), &roms, table);
        w = configureMpu6_20(*d, Mpu6Options{});
        d->board.clockSource = [this] { return now; };
        d->hard_reset();
    }
    MPU6_20& b() { return d->board; }
    uint8_t* matrix() { return store.matrix.data(); }
    // The chip selects as the program sets them: ROM at 0, RAM at 0x40000000, FPGA at 0xC0000000.
    void chipSelects()
    {
        auto& c = b();
        c.write32(0xFC008000, 0);
        c.write32(0xFC008004, 0x007F0001);
        c.write32(0xFC00800C, 0x40000000);
        c.write32(0xFC008010, 0x00070001);
        c.write32(0xFC008024, 0xC0000000);
        c.write32(0xFC008028, 0x00000001);
    }
};

bool loadProgram(Machine& m)
{
    const std::vector<uint8_t> prog = assembledTestProgram("mpu6coldfire.bin");
    if (prog.empty())
        return false;
    writeBytes(m.dir.file("prog.bin"), prog);
    m.roms = {m.dir.file("prog.bin")};
    m.d->load_intelhex();
    m.b().loadRam(m.dir.file("game"));
    m.d->hard_reset();
    return true;
}

uint32_t ram32(MPU6_20& b, uint32_t at)
{
    const uint8_t* r = b.ram() + at;
    return static_cast<uint32_t>(r[0] << 24 | r[1] << 16 | r[2] << 8 | r[3]);
}

void runSteps(Machine& m, uint64_t cycles)
{
    const uint64_t end = m.b().cycles64 + cycles;
    while (m.b().cycles64 < end)
        m.d->step();
}

void runBatches(Machine& m, uint64_t cycles)
{
    const uint64_t end = m.b().cycles64 + cycles;
    while (m.b().cycles64 < end) {
        // The last batch is cut to what is left, so that every runner stops at the same mark.
        const auto budget = static_cast<uint32_t>(std::min<uint64_t>(800000, end - m.b().cycles64));
        int32_t steps = 0;
        m.w.run.sliceStart(budget);
        m.w.run.batch(m.d->Total_cycles, budget, steps);
    }
}

} // namespace mpu6test

using namespace mpu6test;

// ---- the program ------------------------------------------------------------------------------------------

TEST(Mpu6Program, ProgramsTheBoardAndDrivesItsBarbusUnits)
{
    Machine m;
    if (!loadProgram(m)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "mpu6coldfire.bin was not built";
    }
    m.d->jackpotKey() = 0x05;
    m.d->stakeKey() = 0x03;
    m.d->keyByte(2) = 0x02;
    m.matrix()[0] = 0x11;
    MPU6_20& b = m.b();
    EXPECT_GT(b.romEnd, MPU6_20::kRomBase + 1024);
    EXPECT_NE(b.fastWait.head, 0u) << "the PIT wait loop found";
    EXPECT_EQ(b.fastWait.pitAddr, 0xFC080004u);
    EXPECT_EQ(b.soundBase, 0u);
    EXPECT_EQ(std::memcmp(b.rom(), b.rom() + MPU6_20::kRomBase, 1024), 0) << "vectors copied";

    runBatches(m, MPU6_20::kClock / 2);
    EXPECT_EQ(ram32(b, 0), 1u) << "one boot";
    // The clock read at boot (seconds since 1900, little-endian) and set an hour on; the I2C
    // transfers take 14 ms before the tick starts.
    const uint8_t* t = b.ram() + 0x30;
    EXPECT_EQ(static_cast<uint32_t>(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24),
              static_cast<uint32_t>(m.now + MPU6_20::kSecondsTo1970));
    EXPECT_EQ(b.mspClockOffset, 3600);
    EXPECT_GE(ram32(b, 4), 480u) << "PIT ticks of 1 ms";
    EXPECT_LE(ram32(b, 4), 500u);
    EXPECT_GT(ram32(b, 8), 20u) << "frames sent";
    EXPECT_EQ(b.busErrors, 0u);
    EXPECT_EQ(b.fpgaUnknown, 0u);
    EXPECT_GT(b.barbusMsgs, 20u);
    EXPECT_GT(b.barbusReplies, 20u);
    EXPECT_GT(ram32(b, 0x20), 40u) << "reply bytes reached the program";
    EXPECT_GT(b.fastWait.runs, 0u) << "the frame gaps were fast-forwarded";

    // The units the frames made: Mux units at ids 0 and 1, a Reel6 at id 0.
    ASSERT_NE(b.muxUnit[0], nullptr);
    ASSERT_NE(b.muxUnit[1], nullptr);
    ASSERT_NE(b.reelUnit[0], nullptr);
    EXPECT_EQ(b.reelUnit[0]->unitNum, 9);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(b.lamps.lamp[64 + 8 * j].state, 1) << "lamp " << 64 + 8 * j;
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(b.lamps.lamp[192 + 8 * j].state, 1) << "lamp " << 192 + 8 * j;
    EXPECT_EQ(b.lamps.lamp[65].state, 0);
    EXPECT_EQ(b.lamps.lamp[224].state, 0);
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += static_cast<char>('@' + (b.bus.display[0].chars[static_cast<size_t>(i)] & 0x3F));
    EXPECT_EQ(text, "HELLO");

    // The Reel6's 100 steps moved reel 0 of the bank past its opto.
    EXPECT_NE(b.reels.r[0].pos, 0);
    EXPECT_NE(b.reelUnit[0]->optoSet & 8, 0) << "home seen";

    // Key rows of selects 1, 2, 4, 8 and 3.
    const uint8_t* rows = b.ram() + 0x10;
    EXPECT_EQ(rows[0], static_cast<uint8_t>(~0x05 | 0x40));
    EXPECT_EQ(rows[1], static_cast<uint8_t>((~0x03 & 7) | 0x40));
    EXPECT_EQ(rows[2], static_cast<uint8_t>(~4 | 0x40)) << "percentage code 2 reversed";
    EXPECT_EQ(rows[3], static_cast<uint8_t>(~0x11 | 0x40));
    EXPECT_EQ(rows[4], 0xFF);
}

// 10/7 machine seconds (a mark between two batch ends and between two PIT ticks) as loaded and
// with each of the developer switches that turn the block runner, the wait-loop fast-forward, idle
// skip and the quiet batch off: the same registers, RAM, lamps, reels and Barbus traffic at the end.
TEST(Mpu6Program, RunnersAgree)
{
    struct Mode {
        const char* name;
        bool batch, blocks, fastWait, idleSkip;
    };
    constexpr Mode kModes[] = {
        {"as loaded", true, true, true, true},        {"MPU6_NOBLOCKS", true, false, true, true},
        {"MPU6_NOFASTWAIT", true, true, false, true}, {"MPU6_NOIDLESKIP", true, true, true, false},
        {"MPU6_NOQUIET", false, true, true, true},
    };
    struct End {
        std::vector<uint8_t> ram;
        std::array<uint32_t, 8> d{}, a{};
        uint32_t pc = 0, msgs = 0, replies = 0;
        int32_t reel0 = 0;
        std::vector<int> lamps;
    };
    std::vector<End> ends;
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        Machine m;
        if (!loadProgram(m)) {
            ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
            FAIL() << "mpu6coldfire.bin was not built";
        }
        MPU6_20& b = m.b();
        b.noBlocks = !mode.blocks;
        b.noFastWait = !mode.fastWait;
        b.noIdleSkip = !mode.idleSkip;
        const uint64_t cycles = uint64_t{MPU6_20::kClock} * 10 / 7;
        if (mode.batch)
            runBatches(m, cycles);
        else
            runSteps(m, cycles);
        // Every runner stops a little past the mark: step on to the program's next STOP.
        while (!b.m68k_cpu.stopped)
            m.d->step();
        End e;
        e.ram.assign(b.ram(), b.ram() + 0x200);
        for (int i = 0; i < 8; ++i) {
            e.d[static_cast<size_t>(i)] = b.m68k_cpu.dr[i];
            e.a[static_cast<size_t>(i)] = b.m68k_cpu.ar[i];
        }
        e.pc = b.m68k_cpu.pc;
        e.msgs = b.barbusMsgs;
        e.replies = b.barbusReplies;
        e.reel0 = b.reels.r[0].pos;
        for (int l = 0; l < 560; ++l)
            e.lamps.push_back(b.lamps.lamp[static_cast<size_t>(l)].state);
        ends.push_back(std::move(e));
    }
    for (size_t i = 1; i < ends.size(); ++i) {
        SCOPED_TRACE(kModes[i].name);
        EXPECT_EQ(ends[i].ram[0], ends[0].ram[0]);
        EXPECT_EQ(ends[i].msgs, ends[0].msgs);
        EXPECT_EQ(ends[i].replies, ends[0].replies);
        EXPECT_EQ(ends[i].reel0, ends[0].reel0);
        EXPECT_EQ(ends[i].lamps, ends[0].lamps);
        EXPECT_EQ(ends[i].ram, ends[0].ram);
        EXPECT_EQ(ends[i].d, ends[0].d);
        EXPECT_EQ(ends[i].pc, ends[0].pc);
    }
}

// The driver's 32-bit cycle total wraps every 54 machine seconds: a machine whose total wraps
// early in its run ends as one whose total does not.
TEST(Mpu6Program, TheCycleTotalWrappingChangesNothing)
{
    Machine plain, wrapping;
    if (!loadProgram(plain) || !loadProgram(wrapping)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "mpu6coldfire.bin was not built";
    }
    wrapping.d->Total_cycles = 0xFFF00000u; // wraps after 1,048,576 cycles
    runBatches(plain, MPU6_20::kClock / 2);
    runBatches(wrapping, MPU6_20::kClock / 2);
    EXPECT_EQ(wrapping.d->Total_cycles - 0xFFF00000u, plain.d->Total_cycles);
    EXPECT_LT(wrapping.d->Total_cycles, 0xFFF00000u) << "the total wrapped";
    MPU6_20 &a = plain.b(), &b = wrapping.b();
    EXPECT_EQ(a.cycles64, b.cycles64);
    EXPECT_EQ(a.m68k_cpu.pc, b.m68k_cpu.pc);
    EXPECT_TRUE(std::equal(a.ram(), a.ram() + MPU6_20::kRamSize, b.ram()));
    EXPECT_EQ(a.barbusMsgs, b.barbusMsgs);
    EXPECT_EQ(a.reels.r[0].pos, b.reels.r[0].pos);
    EXPECT_EQ(a.reels.r[0].moving, b.reels.r[0].moving);
    EXPECT_EQ(a.reels.active, b.reels.active);
}

// ---- memory map -------------------------------------------------------------------------------------------

TEST(Mpu6Board, MemoryMapEdges)
{
    Machine m;
    m.chipSelects();
    MPU6_20& b = m.b();

    // A 16-bit FPGA read is an unrecognised access of kind 'w' and reads 0.
    EXPECT_EQ(b.busReadData16(0xC000000A, MPU6_20::kCsFpga), 0);
    EXPECT_EQ(b.fpgaUnknown, 1u);
    EXPECT_EQ(b.fuKind, 'w');
    EXPECT_EQ(b.fuAddr, 0xC000000Au);

    // A byte write through CS1 decodes 19 bits whatever the chip select's size; a word write uses it.
    b.csSize[MPU6_20::kCsRam1] = 0x3FFFF;
    b.busWrite8(0x4007FFFF, 0xA5, MPU6_20::kCsRam1);
    EXPECT_EQ(b.ram()[0x7FFFF], 0xA5);
    b.busWrite16(0x4007FFF0, 0x1234, MPU6_20::kCsRam1);
    EXPECT_EQ(b.ram()[0x3FFF0], 0x12);
    EXPECT_EQ(b.ram()[0x3FFF1], 0x34);
    EXPECT_EQ(b.ram()[0x7FFF0], 0x00);

    // The word at the array's last byte: that byte high, 0 low.
    b.csSize[MPU6_20::kCsRam1] = 0x7FFFF;
    b.ram()[0x7FFFF] = 0x9C;
    EXPECT_EQ(b.busReadData16(0x4007FFFF, MPU6_20::kCsRam1), 0x9C00);
    EXPECT_EQ(b.busReadProgram32(0x4007FFFF, MPU6_20::kCsRam1), 0x9C000000u);

    struct CsCase {
        uint32_t cs;
        bool programError;
    };
    constexpr CsCase kCases[] = {{0, false}, {5, true}, {6, true}, {7, true}};
    for (const CsCase& c : kCases) {
        SCOPED_TRACE(c.cs);
        const uint32_t before = b.busErrors;
        EXPECT_EQ(b.busReadData8(0x50000000, c.cs), 0);
        EXPECT_EQ(b.busReadData32(0x50000000, c.cs), 0u);
        EXPECT_EQ(b.busErrors, before) << "data reads record nothing";
        EXPECT_EQ(b.busReadProgram16(0x50000010, c.cs), 0);
        EXPECT_EQ(b.busErrors, before + (c.programError ? 1u : 0u));
        if (c.programError) {
            EXPECT_EQ(b.beKind, 'w');
            EXPECT_EQ(b.beAddr, 0x50000010u);
            EXPECT_EQ(b.beCs, static_cast<int32_t>(c.cs));
        }
    }

    // Writes to the ROM are bus errors of the write kinds; program reads of the FPGA too.
    struct ErrCase {
        int size;
        char kind;
    };
    for (const ErrCase& c : {ErrCase{1, 'B'}, ErrCase{2, 'W'}, ErrCase{4, 'L'}}) {
        SCOPED_TRACE(c.kind);
        if (c.size == 1)
            b.busWrite8(0x1000, 1, MPU6_20::kCsRom);
        else if (c.size == 2)
            b.busWrite16(0x1000, 1, MPU6_20::kCsRom);
        else
            b.busWrite32(0x1000, 1, MPU6_20::kCsRom);
        EXPECT_EQ(b.beKind, c.kind);
    }
    EXPECT_EQ(b.rom()[0x1000], 0);
    b.busReadOpcode16(0xC0000000, MPU6_20::kCsFpga);
    EXPECT_EQ(b.beKind, 'i');
    b.stopOnBusError = 1;
    b.busReadProgram8(0xC0000000, MPU6_20::kCsFpga);
    EXPECT_EQ(b.beKind, 'b');
    EXPECT_EQ(b.stopReason, 4);
}

TEST(Mpu6Board, MemoryWindowGivesNoPointersForAWatchedDirection)
{
    Machine m;
    m.chipSelects();
    MPU6_20& b = m.b();
    mcf5372::PageEntry e;
    b.memoryWindow(MPU6_20::kCsRam1, 0x40008000, e);
    EXPECT_EQ(e.read, b.ram() + 0x8000);
    EXPECT_EQ(e.write16, b.ram() + 0x8000);
    EXPECT_EQ(e.write8, b.ram() + 0x8000);
    vorn::busWatch.writeWatch[0] = 1;
    mcf5372::PageEntry w;
    b.memoryWindow(MPU6_20::kCsRam1, 0x40008000, w);
    vorn::busWatch.writeWatch[0] = 0;
    EXPECT_EQ(w.read, b.ram() + 0x8000);
    EXPECT_EQ(w.write32, nullptr);
    EXPECT_EQ(w.write8, nullptr);
    vorn::busWatch.readWatch[0] = 1;
    mcf5372::PageEntry r;
    b.memoryWindow(MPU6_20::kCsRom, 0x8000, r);
    vorn::busWatch.readWatch[0] = 0;
    EXPECT_EQ(r.read, nullptr);
    mcf5372::PageEntry rom;
    b.memoryWindow(MPU6_20::kCsRom, 0x8000, rom);
    EXPECT_EQ(rom.read, b.rom() + 0x8000);
    EXPECT_EQ(rom.write32, nullptr) << "the ROM takes no writes";
}

// ---- FPGA -------------------------------------------------------------------------------------------------

TEST(Mpu6Board, KeyRowsFollowKeySelect)
{
    Machine m;
    MPU6_20& b = m.b();
    m.d->jackpotKey() = 0x21;
    m.d->stakeKey() = 0x0E;
    m.matrix()[0] = 0x80;
    struct Case {
        uint8_t pins, percentage, row;
    };
    constexpr Case kCases[] = {
        {0x04, 0, static_cast<uint8_t>(~0x21 | 0x40)},
        {0x08, 0, static_cast<uint8_t>((~0x0E & 7) | 0x40)},
        {0x10, 1, static_cast<uint8_t>(~8 | 0x40)},
        {0x10, 11, static_cast<uint8_t>(~13 | 0x40)},
        {0x10, 16, static_cast<uint8_t>(~0 | 0x40)}, // no wiring past 15: code 0
        {0x20, 0, static_cast<uint8_t>(~0x80 | 0x40)},
        {0x0C, 0, 0xFF}, // two selects at once
        {0x00, 0, 0xFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.pins));
        m.d->keyByte(2) = c.percentage;
        b.portOutput6(c.pins, 0xFF, 6);
        EXPECT_EQ(b.keySel, (c.pins >> 2) & 0x3F);
        EXPECT_EQ(b.busReadData8(0xC000000A, MPU6_20::kCsFpga), c.row);
    }
}

TEST(Mpu6Board, FpgaRegisters)
{
    Machine m;
    MPU6_20& b = m.b();
    EXPECT_EQ(b.busReadData8(0xC0000009, MPU6_20::kCsFpga), 8);
    b.irqStatus = 0x21;
    EXPECT_EQ(b.busReadData8(0xC000000B, MPU6_20::kCsFpga), 0x21);
    b.busWrite16(0xC0000006, 0xBEEF, MPU6_20::kCsFpga);
    EXPECT_EQ(b.irqMask, 0xBEEF);
    b.busWrite8(0xC0000003, 0x5A, MPU6_20::kCsFpga);
    EXPECT_EQ(b.last03, 0x5A);
    // The SEC control: enable, then reset (bit 5) raises the reset flag read at +4.
    b.busWrite8(0xC0000008, 0x40, MPU6_20::kCsFpga);
    EXPECT_EQ(b.sec.enabled, 1);
    EXPECT_EQ(b.secLineLow, 0);
    EXPECT_EQ(b.busReadData8(0xC0000004, MPU6_20::kCsFpga), 0);
    b.busWrite8(0xC0000008, 0x20, MPU6_20::kCsFpga);
    EXPECT_EQ(b.sec.enabled, 0);
    EXPECT_EQ(b.secLineLow, 1);
    EXPECT_EQ(b.busReadData8(0xC0000004, MPU6_20::kCsFpga), 2);
    EXPECT_EQ(b.last08, 0x20);
    EXPECT_EQ(b.fpgaUnknown, 0u);
    // Registers the FPGA does not have, and every long access.
    b.busReadData8(0xC0000001, MPU6_20::kCsFpga);
    EXPECT_EQ(b.fuKind, 'b');
    b.busWrite32(0xC0000008, 0, MPU6_20::kCsFpga);
    EXPECT_EQ(b.fuKind, 'L');
    EXPECT_EQ(b.fpgaUnknown, 2u);
}

// ---- the clock device -------------------------------------------------------------------------------------

TEST(Mpu6Board, ClockDevice)
{
    Machine m;
    MPU6_20& b = m.b();
    auto readReg = [&](uint8_t reg) {
        b.mbusWriteData(0x02, 2, reg);
        uint8_t v = 0;
        b.mbusReadData(0x03, 3, v);
        return v;
    };
    struct Case {
        uint8_t reg, value;
    };
    b.door = 0x04;
    m.matrix()[2] = 0x10;
    for (const Case& c : {Case{0, 0x55}, Case{1, 0x55}, Case{24, 0xDD}, Case{25, 2}, Case{33, 2},
                          Case{32, 0x66}, Case{40, 0x14}, Case{41, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.reg));
        EXPECT_EQ(readReg(c.reg), c.value);
    }
    // Registers 16-19 are one value latched at 16, whatever the host time does meanwhile.
    const uint64_t since1900 = static_cast<uint64_t>(m.now) + MPU6_20::kSecondsTo1970;
    b.mbusWriteData(0x02, 2, 16);
    uint8_t bytes[4] = {};
    b.mbusReadData(0x03, 3, bytes[0]);
    m.now += 255;
    for (int i = 1; i < 4; ++i)
        b.mbusReadData(0x03, static_cast<uint8_t>(3 + i), bytes[i]);
    const uint32_t latched =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    EXPECT_EQ(latched, static_cast<uint32_t>(since1900));

    // Setting the clock to the host's own time gives offset 0; an hour on, 3600.
    auto setClock = [&](uint32_t value) {
        b.mbusWriteData(0x02, 2, 12);
        for (int i = 0; i < 4; ++i)
            b.mbusWriteData(0x02, static_cast<uint8_t>(3 + i), static_cast<uint8_t>(value >> (8 * i)));
    };
    setClock(static_cast<uint32_t>(m.now + MPU6_20::kSecondsTo1970));
    EXPECT_EQ(b.mspClockOffset, 0);
    setClock(static_cast<uint32_t>(m.now + MPU6_20::kSecondsTo1970 + 3600));
    EXPECT_EQ(b.mspClockOffset, 3600);
    b.mbusWriteData(0x02, 2, 16);
    uint8_t low = 0;
    b.mbusReadData(0x03, 3, low);
    EXPECT_EQ(low, static_cast<uint8_t>(m.now + MPU6_20::kSecondsTo1970 + 3600));
    // Other I2C addresses are not this device.
    b.mbusWriteData(0xA0, 2, 40);
    EXPECT_EQ(b.i2cPtr, 17u);
}

// ---- the Barbus units -------------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> frame(uint8_t address, uint8_t command, std::vector<uint8_t> data = {})
{
    std::vector<uint8_t> f{0x7F, address, command};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0);
    f.push_back(0);
    return f;
}

void send(MPU6_20& b, const std::vector<uint8_t>& f)
{
    b.barbusFrame(f.data(), static_cast<int>(f.size()));
}

} // namespace

TEST(Mpu6Barbus, UnitSlotsAndReplies)
{
    Machine m;
    MPU6_20& b = m.b();
    // A Mux5 at id 2 keeps the slot: a Mux6 frame for id 2 reaches it.
    send(b, frame(0x04, 0xD0));
    ASSERT_NE(b.muxUnit[2], nullptr);
    EXPECT_EQ(b.muxUnit[2]->unitNum, 0);
    send(b, frame(0x85, 0xD0));
    EXPECT_EQ(b.bus.units.size(), 1u);
    EXPECT_EQ(b.bus.byNumber[8 * 8 + 2], b.muxUnit[2]);
    EXPECT_EQ(b.barbusReplies, 2u);
    EXPECT_EQ(b.uart5372[0].feedLen > 0, true) << "the reply queued for UART 0";

    // A second AWDS frame with another id reaches the one AWDS unit.
    send(b, frame(0xA0, 0xD0));
    send(b, frame(0xA6, 0xD0));
    EXPECT_EQ(b.bus.units.size(), 2u);
    EXPECT_EQ(b.bus.byNumber[10 * 8 + 3], b.bus.byNumber[10 * 8]);
    const size_t units = b.bus.units.size();
    // A broadcast: no reply, though units build one.
    const uint32_t replies = b.barbusReplies;
    send(b, frame(0xFF, 0xF1, {16}));
    EXPECT_EQ(b.barbusReplies, replies);
    EXPECT_EQ(b.bus.units.size(), units);
    // An unknown type is counted with its address byte; type 14 is ignored.
    send(b, frame(0x52, 0xD0));
    EXPECT_EQ(b.nodeUnknown, 1u);
    EXPECT_EQ(b.nodeUnknownAddr, 0x52);
    send(b, frame(0xE0, 0xD0));
    EXPECT_EQ(b.nodeUnknown, 1u);
    // A frame without its start byte is not a frame.
    const uint32_t msgs = b.barbusMsgs;
    std::vector<uint8_t> bad = frame(0x00, 0xD0);
    bad[0] = 0x7E;
    send(b, bad);
    send(b, {0x7F, 0x00});
    EXPECT_EQ(b.barbusMsgs, msgs);
}

TEST(Mpu6Barbus, MuxLampBases)
{
    struct Case {
        int32_t tag51;
        int second;
    };
    for (const Case& c : {Case{1, 256}, Case{0, 192}}) {
        SCOPED_TRACE(c.tag51);
        Machine m;
        MPU6_20& b = m.b();
        b.tag51 = c.tag51;
        // Row 0 of lamp column 1 on each unit: its first lamp.
        send(b, frame(0x00, 0xB5, {0, 0, 0x80, 0, 0x01}));
        send(b, frame(0x02, 0xB5, {0, 0, 0x80, 0, 0x01}));
        EXPECT_EQ(b.lamps.lamp[64].state, 1);
        EXPECT_EQ(b.lamps.lamp[static_cast<size_t>(c.second)].state, 1);
        EXPECT_EQ(b.muxLampNext, 64 + 2 * (c.tag51 ? 192 : 128));
    }
}

TEST(Mpu6Barbus, InputToNodeButton)
{
    struct Case {
        int input;
        bool ok;
        int node, button;
    };
    constexpr Case kCases[] = {
        {483, true, 3, 0},  {485, false, 0, 0}, {514, true, 7, 1},  {480, true, 0, 0},
        {500, true, 4, 2},  {503, false, 0, 0}, {504, true, 5, 0},  {524, true, 9, 2},
        {527, false, 0, 0}, {479, false, 0, 0}, {528, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        int node = -1, button = -1;
        EXPECT_EQ(MPU6_20::inputToNodeButton(c.input, node, button), c.ok);
        if (c.ok) {
            EXPECT_EQ(node, c.node);
            EXPECT_EQ(button, c.button);
        }
    }
}

TEST(Mpu6Barbus, ReelUnitLampWordsAndAwdsData)
{
    Machine m;
    MPU6_20& b = m.b();
    int told = 0;
    const uint8_t* toldData = nullptr;
    b.awdsMade = [&](const uint8_t* data) {
        ++told;
        toldData = data;
    };
    send(b, frame(0x12, 0xD0)); // a Reel5 at id 1
    send(b, frame(0x90, 0xD0)); // a Reel6 at id 0 whose lamps stay dark
    // A Reel6 at id 5: lamp 0 (504) from items 8-11, lamp 2 (520) from items 0-3.
    send(b, frame(0x9A, 0xEA, {0xF0, 0x11, 0x22, 0x33, 0xFF, 0xF0, 0x44, 0x55, 0x66, 0x80}));
    struct Case {
        int unit, row;
        bool ok;
        uint32_t word;
    };
    constexpr Case kCases[] = {
        {5, 0, true, 0x66554480}, {5, 1, true, 0},   {5, 2, true, 0x332211FF}, {0, 0, true, 0},
        {1, 0, false, 0},         {2, 0, false, 0},  {5, 3, false, 0},         {-1, 0, false, 0},
        {8, 0, false, 0},         {5, -1, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " row " << c.row);
        uint32_t word = 0xDEADBEEF;
        EXPECT_EQ(b.reelUnitLampWord(c.unit, c.row, word), c.ok);
        EXPECT_EQ(word, c.ok ? c.word : 0xDEADBEEF);
    }
    // The lamp numbers of those words map back to the unit and row.
    int node = -1, row = -1;
    ASSERT_TRUE(MPU6_20::inputToNodeButton(520, node, row));
    EXPECT_EQ(node, 5);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(b.lamps.lamp[504].level, 0x80);
    EXPECT_EQ(b.lamps.lamp[504].state, 1);
    EXPECT_EQ(b.lamps.lamp[520].level, 0xFF);

    // The AWDS unit's bytes are told once, when its first frame makes it.
    EXPECT_EQ(b.awdsData(), nullptr);
    send(b, frame(0xA0, 0xE4, {0x80, 0x80, 0xC0, 0x80}));
    ASSERT_NE(b.awdsData(), nullptr);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldData, b.awdsData());
    EXPECT_EQ(b.awdsData()[0], 0xC0);
    EXPECT_EQ(b.awdsData()[8], 0x80);
    send(b, frame(0xA7, 0xE4, {0x80, 0x00, 0x01}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(b.awdsData()[0], 0x01) << "another id reaches the same unit";
    EXPECT_EQ(b.awdsData()[8], 0x01);
}

// ---- ROM, RAM and reset -----------------------------------------------------------------------------------

TEST(Mpu6Board, RomPlacementAndScans)
{
    Machine m;
    MPU6_20& b = m.b();
    std::vector<uint8_t> one(0x2000, 0);
    for (size_t i = 0; i < one.size(); ++i)
        one[i] = static_cast<uint8_t>(i * 7);
    // The sound routine at 0x400 with its table address after it, the PIT loop of PIT 1 at 0x800.
    const uint8_t sound[] = {0x20, 0x7C, 0xFC, 0x0B, 0xC0, 0x14, 0x20, 0x10, 0x08, 0x00,
                             0x00, 0x0C, 0x67, 0x00, 0x00, 0xE2, 0x78, 0x04, 0x42, 0x82,
                             0x42, 0x83, 0x47, 0xF9, 0x20, 0x00, 0x12, 0x34};
    std::memcpy(one.data() + 0x400, sound, sizeof sound);
    const uint8_t loop[] = {0x20, 0x7C, 0xFC, 0x08, 0x40, 0x04, 0x30, 0x10, 0x02, 0x80,
                            0x00, 0x00, 0xFF, 0xFF, 0x22, 0x41, 0x93, 0xC0, 0x4A, 0x89,
                            0x6C, 0x0E, 0x55, 0x88, 0x30, 0x10, 0x02, 0x80, 0x00, 0x00,
                            0xFF, 0xFF, 0x43, 0xF1, 0x08, 0x01, 0xB4, 0x89, 0x6E, 0xD8};
    std::memcpy(one.data() + 0x800, loop, sizeof loop);
    writeBytes(m.dir.file("one.bin"), one);
    m.roms = {m.dir.file("one.bin")};
    m.d->load_intelhex();
    EXPECT_TRUE(m.d->loadProblems.empty());
    EXPECT_EQ(b.romEnd, MPU6_20::kRomBase + 0x2000);
    EXPECT_EQ(std::memcmp(b.rom() + MPU6_20::kRomBase, one.data(), one.size()), 0);
    EXPECT_EQ(std::memcmp(b.rom(), one.data(), 1024), 0) << "the vector table copied to 0";
    EXPECT_EQ(b.rom()[1024], 0);
    EXPECT_EQ(b.soundBase, 0x20001234u);
    EXPECT_EQ(b.fastWait.head, MPU6_20::kRomBase + 0x800);
    EXPECT_EQ(b.fastWait.pitAddr, 0xFC084004u);
    EXPECT_EQ(b.fastWait.steps, 99);
    EXPECT_EQ(b.fastWait.chkLeft, -1);

    // A register byte with a low bit set is not the loop; an odd address is never looked at.
    one[0x804] = 0x41;
    std::memmove(one.data() + 0xC01, loop, sizeof loop);
    writeBytes(m.dir.file("one.bin"), one);
    m.d->load_intelhex();
    EXPECT_EQ(b.fastWait.head, 0u);

    // Two files: the even and odd bytes of the first bank; a missing third keeps its place, the
    // fourth fills the odd bytes of the second bank.
    writeBytes(m.dir.file("e.bin"), {1, 2, 3});
    writeBytes(m.dir.file("o.bin"), {4, 5});
    writeBytes(m.dir.file("o2.bin"), {9});
    m.roms = {m.dir.file("e.bin"), m.dir.file("o.bin"), m.dir.file("none.bin"), m.dir.file("o2.bin")};
    m.d->load_intelhex();
    const uint8_t* r = b.rom() + MPU6_20::kRomBase;
    EXPECT_EQ((std::vector<uint8_t>{r[0], r[1], r[2], r[3], r[4]}), (std::vector<uint8_t>{1, 4, 2, 5, 3}));
    EXPECT_EQ(b.rom()[0x200001], 9);
    EXPECT_EQ(b.romEnd, MPU6_20::kRomBase + 6);
    ASSERT_EQ(m.d->loadProblems.size(), 1u);
    EXPECT_NE(m.d->loadProblems[0].find("none.bin"), std::string::npos);

    // No ROM at all: nothing matches, the vectors are zero.
    m.roms.clear();
    m.d->load_intelhex();
    EXPECT_EQ(b.romEnd, MPU6_20::kRomBase);
    EXPECT_EQ(b.soundBase, 0u);
    EXPECT_EQ(b.rom()[4], 0);

    // A single file beyond the program ROM is cut with a line saying so.
    std::vector<uint8_t> big(MPU6_20::kRomSize - MPU6_20::kRomBase + 16, 0x11);
    writeBytes(m.dir.file("big.bin"), big);
    m.roms = {m.dir.file("big.bin")};
    m.d->load_intelhex();
    EXPECT_EQ(b.romEnd, MPU6_20::kRomSize);
    ASSERT_EQ(m.d->loadProblems.size(), 1u);
    EXPECT_NE(m.d->loadProblems[0].find("16 bytes left out"), std::string::npos);
    EXPECT_EQ(b.ram()[0], 0) << "nothing spilled into the RAM";
}

TEST(Mpu6Board, RamFile)
{
    Machine m;
    MPU6_20& b = m.b();
    const std::string base = m.dir.file("game");
    b.ram()[5] = 7;
    EXPECT_TRUE(b.loadRam(base)) << "no file: a zero RAM";
    EXPECT_EQ(b.ram()[5], 0);
    writeBytes(base + ".ram", {1, 2, 3});
    EXPECT_TRUE(b.loadRam(base));
    EXPECT_EQ(b.ram()[2], 3);
    EXPECT_EQ(b.ram()[3], 0);
    writeBytes(base + ".ram", std::vector<uint8_t>(MPU6_20::kRamSize + 1, 9));
    std::string problem;
    EXPECT_FALSE(b.loadRam(base, &problem));
    EXPECT_NE(problem.find("larger"), std::string::npos) << problem;
    EXPECT_EQ(b.ram()[0], 0);
}

TEST(Mpu6Board, ResetKeepsRamUnitsAndFlash)
{
    Machine m;
    MPU6_20& b = m.b();
    send(b, frame(0x00, 0xD0));
    b.ram()[100] = 0x42;
    b.nodeFlash[0].version = 3;
    b.keySel = 4;
    b.irqStatus = 1;
    b.bus.display[3].brightness = 9;
    b.bus.display[0].chars[0] = 5;
    m.d->hard_reset();
    EXPECT_EQ(b.ram()[100], 0x42);
    EXPECT_EQ(b.bus.units.size(), 1u);
    EXPECT_EQ(b.nodeFlash[0].version, 3);
    EXPECT_EQ(b.keySel, 0);
    EXPECT_EQ(b.irqStatus, 0);
    EXPECT_EQ(b.bus.display[0].chars[0], 0);
    EXPECT_EQ(b.bus.display[0].enabled, 1);
    EXPECT_EQ(b.bus.display[3].brightness, 9) << "the spare display is not reset";
}

// A reset through a reference to the base core runs the 5372's own reset.
TEST(Mpu6Board, ResetThroughTheBaseCore)
{
    Machine m;
    MPU6_20& b = m.b();
    b.pit[0].pcsr = 0x0B;
    mcf5206e& base = b;
    base.reset();
    EXPECT_EQ(b.pit[0].pcsr, 0);
}

// ---- the recycler record ----------------------------------------------------------------------------------

TEST(Mpu6Recycler, Record)
{
    Mpu6RecyclerRecord r;
    r.route = 3;
    r.value = 1000;
    r.enabled = true;
    r.channel = 2;
    r.level = -4;
    r.capacity = 30;
    r.dispensed = 12;
    r.notes = {5, 10, 20};
    const std::string text = r.format();
    EXPECT_EQ(text, "RC1 3 1000 1 2 -4 30 12 3 5 10 20\n");
    Mpu6RecyclerRecord back;
    ASSERT_TRUE(back.parse(text));
    EXPECT_EQ(back.format(), text);
    EXPECT_TRUE(back.parse("RC1\t3 1000 1 2 -4 30 12 0"));
    EXPECT_TRUE(back.notes.empty());

    struct Case {
        const char* name;
        const char* text;
    };
    std::string thirtyOne = "RC1 0 0 0 0 0 0 0 31";
    for (int i = 0; i < 31; ++i)
        thirtyOne += " 1";
    const Case kBad[] = {
        {"count 31", thirtyOne.c_str()},
        {"wrong word", "RC2 3 1000 1 2 -4 30 12 0"},
        {"word longer", "RC1x 3 1000 1 2 -4 30 12 0"},
        {"a number missing", "RC1 3 1000 1 2 -4 30 12"},
        {"a note missing", "RC1 3 1000 1 2 -4 30 12 2 7"},
        {"flag of 2", "RC1 3 1000 2 2 -4 30 12 0"},
        {"byte too big", "RC1 256 1000 1 2 -4 30 12 0"},
        {"not a number", "RC1 3 1e3 1 2 -4 30 12 0"},
        {"empty", ""},
    };
    for (const Case& c : kBad) {
        SCOPED_TRACE(c.name);
        Mpu6RecyclerRecord kept = r;
        EXPECT_FALSE(kept.parse(c.text));
        EXPECT_EQ(kept.format(), text) << "unchanged";
    }
}
