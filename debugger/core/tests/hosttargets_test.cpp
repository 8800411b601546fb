// The debug targets the host builds after a load: the demo machine through the game loader, the
// ELECTRO machine's node listing, and the shared builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "demo/mpu4demo.h"
#include "drivers/mpu4.h"
#include "drivers/telectro20.h"
#include "drivers/tguab.h"
#include "drivers/tm1a.h"
#include "drivers/tmaygaym2.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu5.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "tools/asm6809.h"

namespace {

// Returns the address of a label in the demo program, so that tests follow the source instead of
// fixed numbers. An unknown name fails the test and gives 0.
uint16_t hostTargetSym(const char* name)
{
    // Being static, the result is assembled on the first call and reused by later ones.
    static const asm6809::Result r = [] {
        std::string src;
        EXPECT_TRUE(vorn::readWholeFile(mpu4demo::sourcePath(), src));
        return asm6809::assemble(src, mpu4demo::sourcePath());
    }();
    const auto it = r.symbols.find(name);
    EXPECT_NE(it, r.symbols.end()) << name;
    return it == r.symbols.end() ? 0 : static_cast<uint16_t>(it->second);
}

// Loads the demo game into the default machine through the real game loader, from a temporary
// folder, and gives the tests the host and its driver. The host and the debugger slots are shared
// beyond one test, so TearDown closes the game and clears the slots.
struct DemoTargets : ::testing::Test {
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    // Borrowed from the host in SetUp; the fixture never deletes it.
    TMPU4_20* drv = nullptr;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The game, its image and its layout are copied side by side into the temporary folder, so
        // the load works on copies.
        fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
        fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
        fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
        installGameLoader();
        // No test here calls attachDriver: the load does it through this link, so the link must be
        // installed and the slots emptied before loadGame.
        debugger::installHostLink();
        debugger::reset();
        ASSERT_TRUE(host.loadGame(dir.file("mpu4demo.gam"))) << host.lastLoadError();
        // The cast gives null if the loader built another kind of driver, and the assertion then
        // keeps the test body from running.
        drv = dynamic_cast<TMPU4_20*>(host.driver());
        ASSERT_NE(drv, nullptr);
    }
    void TearDown() override
    {
        // The game is closed while its target is still in the slot; the slots are cleared
        // afterwards.
        host.closeGame();
        debugger::reset();
    }
};

TEST_F(DemoTargets, TheLoadAttachesTheMpu4Target)
{
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 2);
    EXPECT_FALSE(debugger::cpuInfo(1, &info));
    ASSERT_EQ(debugger::registerCount(0), 11);
    const debugger::RegisterInfo* table = debugger::registerTable(0);
    EXPECT_STREQ(table[10].name, "Pagelatch");
    EXPECT_TRUE(table[10].writable);
    // Register 10 is the board's page latch, so one write must show both in the board and in the
    // debugger's own page query.
    debugger::setRegister(0, 10, 1);
    EXPECT_EQ(drv->board.page, 1);
    EXPECT_EQ(debugger::page(0), 1);
    debugger::setRegister(0, 10, 0);
    EXPECT_EQ(debugger::getRegister(0, 8), drv->board.s & 0xFFFF);

    // Disassembly carries the bank; the stack window runs from S to the end of RAM's mirror.
    char line[200];
    const int n = debugger::disassemble(0, debugger::pc(0), line, sizeof line);
    EXPECT_GE(n, 1);
    // The prefix is the bank in two hex digits, 00 because the latch was just set back to 0.
    EXPECT_TRUE(std::regex_search(line, std::regex("^00:"))) << line;
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(debugger::stackRange(0, &from, &to));
    EXPECT_EQ(from, drv->board.s & 0xFFFF);
    EXPECT_EQ(to, 0x2000u);
    EXPECT_EQ(debugger::memorySize(0, 0), 0x10000u);
    EXPECT_EQ(debugger::memorySize(0, 2), 2048u);
    EXPECT_EQ(debugger::memorySize(0, 3), 0u);
}

TEST_F(DemoTargets, TheMemoryViewFollowsTheBankAndTheMemoryMode)
{
    MPU4_20& b = drv->board;
    // Guards the direct indexing below, which goes as high as 0x87000.
    ASSERT_GE(b.memory.size(), MPU4_20::kMemorySize);
    EXPECT_EQ(debugger::readMemory(0, 0x0900), -1); // the I/O page
    EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
    b.memory[0x0123] = 0x42;
    EXPECT_EQ(debugger::readMemory(0, 0x0123), 0x42);
    // Kept to show that the poke into the I/O page leaves the byte beneath it in the array
    // unchanged.
    const uint8_t io = b.memory[0x0900];
    debugger::writeMemory(0, 0x0900, 0x99);
    EXPECT_EQ(b.memory[0x0900], io);

    struct WriteCase {
        const char* name;
        uint8_t latch;
        uint32_t address;
        // Where the byte should land in the array: bank * 0x10000 + address, so bank 3 at 0x2000
        // gives 0x32000. The RAM row ignores the bank and stays at 0x0100.
        uint32_t index;
        bool stored;
    };
    const WriteCase writes[] = {{"bank 3", 3, 0x2000, 0x32000, true},
                                {"bank 8, below the array's end", 8, 0x7000, 0x87000, true},
                                {"bank 9, past the array", 9, 0x7000, 0x97000, false},
                                {"RAM whatever the bank", 9, 0x0100, 0x0100, true}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        b.page = w.latch;
        // The whole array is copied so that the comparison at the end of the loop also catches a
        // byte written to the wrong place.
        const std::vector<uint8_t> before = b.memory;
        debugger::writeMemory(0, w.address, 0xA7);
        if (w.stored) {
            EXPECT_EQ(b.memory[w.index], 0xA7);
            // Puts the one expected change back; after that the array must equal the copy exactly.
            b.memory[w.index] = before[w.index];
        }
        EXPECT_TRUE(b.memory == before);
    }
    b.page = 0;

    // Memory mode 1 maps 0x4000-0xBFFF to the video RAM whatever the page.
    b.memory[0x80000] = 0x5C;
    b.videoMode = 1;
    // Page 5 is passed on purpose: in mode 1 it must be ignored and the byte must come from
    // 0x80000.
    EXPECT_EQ(debugger::readMemory(0, 0x4000, 0, 5), 0x5C);
    b.videoMode = 0;
    // The page argument picks the bank of a ROM read.
    b.memory[0x18000 & b.addrMask] = 0x3D;
    // Bank 1 at 0x8000 is 0x10000 + 0x8000 = 0x18000, the place just filled, although the latch
    // itself is at 0.
    EXPECT_EQ(debugger::readMemory(0, 0x8000, 0, 1), 0x3D);
}

// A memory array shorter than the bank and mask reach: reads past it answer -1 and writes past
// it are dropped, instead of reaching beyond the array.
TEST_F(DemoTargets, TheViewNeverReachesPastAShortArray)
{
    MPU4_20& b = drv->board;
    const std::vector<uint8_t> saved = b.memory;
    const uint32_t savedMask = b.addrMask;
    // The array holds two banks while the mask lets addresses up to 0xFFFFF through, so the mask
    // alone cannot keep an access inside it.
    b.memory.assign(0x20000, 0x11);
    b.addrMask = 0xFFFFF;
    EXPECT_EQ(debugger::readMemory(0, 0x8000, 0, 1), 0x11);
    // Bank 5 gives 0x58000, beyond the 0x20000 bytes; bank 1 above gives 0x18000 and fits.
    EXPECT_EQ(debugger::readMemory(0, 0x8000, 0, 5), -1);
    b.page = 3;
    // Bank 3 gives 0x38000. The array must neither grow nor receive the byte at a wrapped index,
    // hence the count over all of it.
    debugger::writeMemory(0, 0x8000, 0x22);
    EXPECT_EQ(b.memory.size(), 0x20000u);
    EXPECT_EQ(std::count(b.memory.begin(), b.memory.end(), 0x22), 0);
    b.page = 1;
    debugger::writeMemory(0, 0x8000, 0x22);
    EXPECT_EQ(b.memory[0x18000], 0x22);
    b.page = 0;
    // The game is still loaded until TearDown, so the driver gets its full array and mask back.
    b.memory = saved;
    b.addrMask = savedMask;
}

// Drives the debugger through the host's run slice: stop, a single step, then a run up to a
// breakpoint.
TEST_F(DemoTargets, StepAndBreakThroughTheRunSlice)
{
    // Processor cycles in one millisecond, the unit the slices are given in.
    constexpr int32_t kMs = MPU4_20::kClock / 1000;
    debugger::setEnabled(0, true);
    host.runSlice(50 * kMs);
    debugger::setRunMode(0, debugger::kStopped);
    host.runSlice(kMs);
    // Read after a slice in the stopped mode, so these values are the starting point of the step
    // itself.
    const uint32_t pc = drv->board.pc;
    const uint32_t cycles = drv->Total_cycles;
    debugger::setRunMode(0, debugger::kSingleStep);
    // The slice has room for a whole millisecond, yet one instruction runs and the mode falls back
    // to stopped. The cycles the driver counted must match those the debugger recorded for the
    // step.
    host.runSlice(kMs);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    EXPECT_NE(drv->board.pc, pc);
    EXPECT_EQ(drv->Total_cycles - cycles, debugger::lastStepCycles(0));

    debugger::Breakpoint bp;
    bp.address = hostTargetSym("IRQ");
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    // Clears earlier hits so that the one found below comes from this run.
    debugger::clearBreakHits(0);
    debugger::setRunMode(0, debugger::kRunning);
    // Ends as soon as the breakpoint changes the run mode, and after 20 ms at the latest, so a
    // breakpoint that is never reached fails the test instead of hanging it.
    for (int i = 0; i < 20 && debugger::runMode(0) == debugger::kRunning; ++i)
        host.runSlice(kMs);
    int hit = -1;
    EXPECT_TRUE(debugger::breakHit(0, debugger::kExecute, &hit));
    // The index of the breakpoint that was hit; 0 is the one just added.
    EXPECT_EQ(hit, 0);
    // The processor stands on the breakpoint's address, with that instruction still to run.
    EXPECT_EQ(debugger::pc(0), bp.address);
    debugger::clearBreakpoints(0, debugger::kExecute);
    debugger::setEnabled(0, false);
}

TEST_F(DemoTargets, LoadingAnotherGameResetsBothSlots)
{
    // The enabled flag and the breakpoint are state that must not survive the second load.
    debugger::setEnabled(0, true);
    debugger::Breakpoint bp;
    bp.address = 0x1234;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    ASSERT_TRUE(host.loadGame(dir.file("mpu4demo.gam"))) << host.lastLoadError();
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 0);
    EXPECT_FALSE(debugger::enabled(0));
    // The slot is filled again after being cleared: one target is present, with the MPU4's 11
    // registers.
    EXPECT_EQ(debugger::presentCount(), 1);
    EXPECT_EQ(debugger::registerCount(0), 11);
}

// Three top-level records, none with parts of its own: nodes 0 to 2.
const char* kThreeNodes = R"(Rail "Supply" "T" 24
End Rail

Rail "Ground" "G" 0
End Rail

Lamp "L1" "A" "B" 24 100
End Lamp
)";

} // namespace

// This machine has no processor or memory to show, so the target offers its node list as the
// disassembly, with the address as node index, and its counters as read-only registers.
TEST(HostTargets, ElectroListsItsNodesAndCounters)
{
    TELECTRO20 d("", "", nullptr);
    ASSERT_TRUE(d.model.readNodeListText(kThreeNodes));
    ASSERT_EQ(d.model.lists[z20em::LAll].size(), 3u);
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 41);
    EXPECT_EQ(debugger::readMemory(0, 0), -1);
    EXPECT_EQ(debugger::memorySize(0, 0), 0u);

    char line[200];
    // Index 5 lies past the three nodes. It still gives a line and a length of 1, so a listing can
    // move on.
    EXPECT_EQ(debugger::disassemble(0, 5, line, sizeof line), 1);
    EXPECT_STREQ(line, "0005  -");
    EXPECT_EQ(debugger::disassemble(0, 2, line, sizeof line), 1);
    // Node 2 is the lamp from the text above, listed as off with its 24 V and 100 ohms.
    EXPECT_TRUE(std::regex_match(line, std::regex("0002  \\S+ +L1 +off  24V 100R"))) << line;

    d.swCount = 7;
    d.swCur = 0x80000001u;
    d.settles = 12;
    d.cycles64 = 0x123456789ull;
    // The registers hold 32 bits: 0x123456789 loses its top digit and shows as 0x23456789.
    const uint32_t expected[] = {7, 0, 0x80000001u, 0, 3, 12, 0, 0x23456789u};
    ASSERT_EQ(debugger::registerCount(0), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(debugger::getRegister(0, i), expected[i]) << debugger::registerTable(0)[i].name;
        EXPECT_FALSE(debugger::registerTable(0)[i].writable);
    }
    debugger::reset();
}

// Checks the null driver, then the helper functions on a bare target with no machine behind it.
TEST(HostTargets, DriversWithoutARowAndTheSharedBuilders)
{
    EXPECT_FALSE(debugger::attachDriver(nullptr));
    EXPECT_EQ(debugger::presentCount(), 0);

    debugger::DebugTarget t;
    // A leftover register, there to show that initTarget empties the table.
    t.registers.push_back({"X", 2, false, true});
    debugger::initTarget(
        t, 9, [] { return 0x1234u; }, [](uint32_t a) { return a < 4 ? int(a) + 10 : -1; }, 0x4000);
    EXPECT_TRUE(t.registers.empty());
    EXPECT_EQ(t.kind, 9);
    // The reader passed in takes just an address, so space 2 and page 7 make no difference: 2 + 10
    // = 12. Address 9 is outside its four bytes and gives -1.
    EXPECT_EQ(t.read(2, 3, 7), 12);
    EXPECT_EQ(t.read(9, 0, 0), -1);
    EXPECT_EQ(t.spaceSize(5), 0x4000u);

    struct StackCase {
        uint32_t sp;
        uint64_t limit;
        uint32_t to;
    };
    // The window is 0x80 bytes long but stops at the limit: 0xFFC0 + 0x80 would be 0x10040 and is
    // cut to 0x10000, and 0x1F90 + 0x80 would be 0x2010 and is cut to 0x2000.
    for (const auto& c : {StackCase{0x100, 0x10000, 0x180}, StackCase{0xFFC0, 0x10000, 0x10000},
                          StackCase{0x1F90, 0x2000, 0x2000}}) {
        // The lambda holds c by reference, so the window has to be asked for within the same pass
        // of the loop.
        debugger::stackFromSp(
            t, [&c] { return c.sp; }, c.limit);
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(t.stackRange(from, to));
        EXPECT_EQ(from, c.sp);
        EXPECT_EQ(to, c.to);
    }

    // The bank is given as 0x1AB to show that two hex digits remain, AB. The old contents of the
    // text are replaced, not added to.
    auto banked = debugger::bankedDisassembler(
        [](uint32_t, std::string& text) {
            text = "NOP";
            return 1;
        },
        [] { return 0x1AB; });
    std::string text = "stale";
    EXPECT_EQ(banked(0, text), 1);
    EXPECT_EQ(text, "AB:NOP");
}

// The M1A's own interleaved step asks the gate for both processors, so the host hands the gate to
// the driver and keeps the run slice out; each slot sees its own processor's memories.
TEST(HostTargets, M1aHandsTheGateToItsInterleavedStep)
{
    TM1A m("", "", nullptr);
    std::vector<uint8_t> rom(0x10000, 0x12);                           // NOP
    // The JMP sits at 0xE004 and jumps to itself, so the main processor settles there after the
    // LDS.
    const uint8_t boot[] = {0x10, 0xCE, 0x1F, 0x00, 0x7E, 0xE0, 0x04}; // LDS #$1F00; JMP $E004
    std::copy(std::begin(boot), std::end(boot), rom.begin() + 0xE000);
    // The 6809 reads its reset vector high byte first, which gives 0xE000.
    rom[0xFFFE] = 0xE0;
    rom[0xFFFF] = 0x00;
    m.loadRomImages({rom});
    m.loadDotImages({{0x80, 0xFE}}); // top-aligned: the 8051 walks up through zero bytes (NOP)
    m.hard_reset();

    ASSERT_TRUE(debugger::attachDriver(&m));
    EXPECT_EQ(debugger::presentCount(), 2);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 4);
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 46);
    // With a dot program loaded, the driver holds the debugger's gate itself; the last part of the
    // test shows the opposite case.
    EXPECT_EQ(m.dbgGate, debugger::gate());
    debugger::setEnabled(0, true);
    EXPECT_FALSE(debugger::sliceGates()) << "the driver gates its main processor itself";

    EXPECT_EQ(debugger::readMemory(0, 0xE000), 0x10);
    EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
    EXPECT_EQ(debugger::memorySize(0, 2), 0x10000u);
    char line[200];
    debugger::disassemble(0, 0xE000, line, sizeof line);
    // Searching backwards from position 0 can match at the very start only, so this checks the
    // bank prefix.
    EXPECT_EQ(std::string(line).rfind("00:", 0), 0u) << line;

    struct SpaceCase {
        int space;
        uint32_t address;
        uint64_t size;
    };
    // The sizes are those of the 8051's code, external RAM and internal RAM. An address equal to
    // the size is the first one outside and must read -1.
    for (const auto& c :
         {SpaceCase{0, 0x0002, 0x10000}, SpaceCase{1, 0x1FFF, 0x2000}, SpaceCase{2, 0xFF, 256}}) {
        SCOPED_TRACE(c.space);
        EXPECT_EQ(debugger::memorySize(1, c.space), c.size);
        debugger::writeMemory(1, c.address, 0x5A, c.space);
        EXPECT_EQ(debugger::readMemory(1, c.address, c.space), 0x5A);
        EXPECT_EQ(debugger::readMemory(1, static_cast<uint32_t>(c.size), c.space), -1);
    }
    // The pokes must have landed in three separate arrays, which reading them back through the
    // debugger could not prove alone.
    EXPECT_EQ(m.dot.code[2], 0x5A);
    EXPECT_EQ(m.dot.xram[0x1FFF], 0x5A);
    EXPECT_EQ(m.dot.iram[0xFF], 0x5A);
    EXPECT_EQ(debugger::memorySize(1, 3), 0u);
    // The dot processor runs through these low code addresses below, so the zero byte goes back
    // first.
    m.dot.code[2] = 0x00;

    // A stopped dot processor stays where it is while the main one runs on.
    debugger::setEnabled(1, true);
    debugger::setRunMode(1, debugger::kStopped);
    const uint16_t dotPc = m.dot.pc;
    const uint32_t mainPc = m.getPC();
    for (int i = 0; i < 200; ++i)
        m.stepInterleaved();
    EXPECT_EQ(m.dot.pc, dotPc);
    // The main program counter leaves 0xE000 for the loop at 0xE004, so it differs from its start
    // although it no longer moves on.
    EXPECT_NE(m.getPC(), mainPc);
    debugger::setRunMode(1, debugger::kRunning);
    for (int i = 0; i < 200; ++i)
        m.stepInterleaved();
    EXPECT_NE(m.dot.pc, dotPc);

    // Without a dot-matrix program the main board steps on its own, and the run slice gates it.
    m.loadDotImages({});
    // The gate is handed over when a driver is attached, so the change of dot program takes effect
    // with a new attach.
    ASSERT_TRUE(debugger::attachDriver(&m));
    EXPECT_EQ(m.dbgGate, nullptr);
    debugger::setEnabled(0, true);
    EXPECT_TRUE(debugger::sliceGates());
    debugger::reset();
}

// The MPU5 row: the 68340's registers through the table with the board's MBAR; the memory view
// and the disassembly leave the DUART's receive FIFO and the ASIC as they were.
TEST(HostTargets, Mpu5RegistersAndSideEffectFreeViews)
{
    // Declared before the table and the driver that use it, so it is destroyed after them.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TMPU5 d("", "", nullptr, table);
    configureMpu5(d, {});
    d.hard_reset();
    MPU5& b = d.board;
    // ROM on chip select 0, the I/O page at 0xA00000, RAM at 0x900000.
    b.sim40.writeLong(95 - 0x40, 0x007FFFF0);
    b.sim40.writeLong(95 - 0x44, 0x00000001);
    b.sim40.writeLong(95 - 0x48, 0x000000F0);
    // The second long of a pair holds the base address, with bit 0 marking the chip select as
    // valid: 0x00A00001 is base 0xA00000.
    b.sim40.writeLong(95 - 0x4C, 0x00A00001);
    b.sim40.writeLong(95 - 0x50, 0x0000FFF0);
    b.sim40.writeLong(95 - 0x54, 0x00900001);
    b.mbar = 0x00FFF000;
    b.rom[0x400] = 0x4E;
    b.rom[0x401] = 0x71; // NOP
    b.ram[0x10] = 0x5A;
    b.m68k_cpu.dr[3] = 0xCAFE0003u;
    b.m68k_cpu.pc = 0x400;

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 18);
    // The count is not fixed here; the checks rest on the program counter being first and MBAR
    // last.
    const int n = debugger::registerCount(0);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(debugger::registerTable(0)[0].name, "M68340PC");
    EXPECT_STREQ(debugger::registerTable(0)[n - 1].name, "M68340MBAR");
    EXPECT_EQ(debugger::getRegister(0, 0), 0x400u);
    // Index 0 is the program counter, so data register n is at index n + 1: D3 is at 4, and D0 at
    // 1 is written below.
    EXPECT_EQ(debugger::getRegister(0, 4), 0xCAFE0003u);
    EXPECT_EQ(debugger::getRegister(0, n - 1), 0x00FFF000u);
    debugger::setRegister(0, 1, 0x11u);
    EXPECT_EQ(b.m68k_cpu.dr[0], 0x11u);

    // Sets up a waiting byte, its interrupt flag and an ASIC status, to be compared after the
    // views.
    b.duart.s.rxFifo[0] = 0x41;
    b.duart.s.rxCount[0] = 1;
    b.duart.s.isr = 0x02;
    b.z20asic.dspCmd = 0x03;
    b.z20asic.dspStatus = 0x55;
    EXPECT_EQ(debugger::readMemory(0, 0x400), 0x4E);
    EXPECT_EQ(debugger::readMemory(0, 0x900010), 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0xA000E3), -1) << "the I/O page is not in the view";
    EXPECT_EQ(debugger::readMemory(0, 0xC00000), -1);
    char line[200];
    // These two run over device addresses. What they print is left open; they must return at least
    // one instruction word and disturb nothing.
    EXPECT_GE(debugger::disassemble(0, 0xA000E0, line, sizeof line), 2);
    EXPECT_GE(debugger::disassemble(0, 0xA000F0, line, sizeof line), 2);
    EXPECT_EQ(debugger::disassemble(0, 0x400, line, sizeof line), 2);
    EXPECT_NE(std::string(line).find("nop"), std::string::npos) << line;
    EXPECT_EQ(b.duart.s.rxCount[0], 1);
    EXPECT_EQ(b.duart.s.isr, 0x02);
    EXPECT_EQ(b.z20asic.dspStatus, 0x55);
    debugger::reset();
}

// GUAB: the 68000's register table is read-only, the view shows ROM and memories only and never
// reads a device, and a poke lands only in memory.
TEST(HostTargets, GuabViewsItsMemoriesWithoutTouchingTheDevices)
{
    TGUAB d("", "", nullptr);
    d.rom[0x0004] = 0x11;
    d.rom[0x1FFFF] = 0x22;
    d.ram0[0x10] = 0x33;
    d.ram1[0xFFFF] = 0x44;
    d.ram2[0] = 0x55;
    // The bytes are planted before the reset and must still be there for the views below.
    d.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 10);
    EXPECT_EQ(debugger::memorySize(0, 0), 0x1000000u);
    struct ViewCase {
        uint32_t address;
        int value;
    };
    // The rows with -1 are addresses where the view has no memory to show. The last one has an
    // address bit above the 24-bit bus, which is dropped: 0x1B80000 reads as 0xB80000.
    const ViewCase views[] = {
        {0x000004, 0x11}, {0x04FFFF, 0x22}, {0x080010, 0x33}, {0xB1FFFF, 0x44}, {0xB80000, 0x55},
        {0x050000, -1},   {0x0C0081, -1},   {0x100001, -1},   {0x800000, -1},   {0x1B80000, 0x55},
    };
    for (const auto& c : views) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address), c.value);
    }
    // A view of the serial port's address leaves a received byte waiting.
    d.acia1.receive(0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x0C0083), -1);
    EXPECT_TRUE(d.acia1.sr & 0x01);

    const int count = debugger::registerCount(0);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(debugger::registerTable(0)[i].writable) << debugger::registerTable(0)[i].name;
    // The register may hold more than 24 bits; the debugger reports it cut to the bus width,
    // 0x040010.
    d.board.m68k_cpu.pc = 0x1040010;
    EXPECT_EQ(debugger::pc(0), 0x40010u);
    debugger::writeMemory(0, 0x080011, 0x66);
    // This byte of the ROM was never filled in and stays 0xFF, so a poke that got through would
    // show as 0x77.
    debugger::writeMemory(0, 0x000005, 0x77);
    EXPECT_EQ(d.ram0[0x11], 0x66);
    EXPECT_EQ(d.rom[5], 0xFF) << "a poke never writes the ROM";
    debugger::reset();
}

// MAYGAYM2: the view follows the board's decode as the program set its chip selects, and never
// moves what a read would: the system byte's bit 7, the sound status flag, a DUART register.
TEST(HostTargets, MaygayM2ViewsTheDecodeWithoutSideEffects)
{
    TMAYGAYM2 d("", "", nullptr);
    d.rom[0x0004] = 0x11;
    d.data[0x20] = 0x22;
    d.hard_reset();
    // The chip selects are programmed after the reset, as a game's program would do it, and the
    // view then has to use them.
    d.write16(0xFFFFC2, 0xE6EE); // CS0: 256 KiB of program only
    d.write16(0xFFFFC4, 0x0011); // CS1: the battery RAM at 0x100000
    d.write16(0xFFFFC6, 0xE6FE);
    d.write16(0xFFFFCC, 0x0015); // CS3: the sound PIC at 0x140000
    d.write16(0xFFFFCE, 0xE6FE);
    d.sram[0x10] = 0x33;
    d.sim.system = 0x84;
    d.sndStatus = 0x5A;
    d.sndFull = 1;
    d.duart.s.isr = 0x08;
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 10);
    EXPECT_EQ(debugger::memorySize(0, 0), 0x1000000u);
    struct ViewCase {
        uint32_t address;
        int value;
    };
    // 256 KiB end at 0x3FFFF, so 0x040004 selects nothing and reads 0xFF. 0x104010 shows the
    // battery RAM again 0x4000 higher, 0xFFFFC5 is the low byte of the 0x0011 written to CS1, and
    // 0x1100010 loses its bit 24.
    const ViewCase views[] = {
        {0x000004, 0x11}, {0x040004, 0xFF}, {0x100010, 0x33}, {0x104010, 0x33}, {0x400020, 0x22},
        {0x140001, 0x5A}, {0x140000, 0xFF}, {0xFFFFFE, 0x84}, {0xFFFFC5, 0x11}, {0x1100010, 0x33},
    };
    for (const auto& c : views) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address), c.value);
    }
    EXPECT_EQ(d.sim.system, 0x84);
    EXPECT_EQ(d.sndFull, 1);
    // The value is dropped on purpose; what counts is that the DUART's interrupt flags stay as
    // they were.
    debugger::readMemory(0, 0xFFF01F); // the DUART's stop-counter command, were it a read
    EXPECT_EQ(d.duart.s.isr, 0x08);
    // Still zero although two of the views lie in the sound PIC's range.
    EXPECT_EQ(d.cs3Reads, 0u);

    const int count = debugger::registerCount(0);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(debugger::registerTable(0)[i].writable) << debugger::registerTable(0)[i].name;
    debugger::writeMemory(0, 0x100011, 0x66);
    debugger::writeMemory(0, 0x000005, 0x77);
    EXPECT_EQ(d.sram[0x11], 0x66);
    EXPECT_EQ(d.rom[5], 0xFF) << "a poke never writes the ROM";
    debugger::reset();
}

// SYS5: ROM and RAM through the view, nothing past them, and a read-only register table.
TEST(HostTargets, Sys5ViewsRomAndRamOnly)
{
    TSYS5 d("", "", nullptr);
    d.board.rom[0x3FFFF] = 0x12;
    d.board.ram[0x3FFF] = 0x34;
    d.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 10);
    struct ViewCase {
        uint32_t address;
        int value;
    };
    // RAM follows the ROM at 0x40000 and is 0x4000 bytes long, so 0x043FFF is its last byte and
    // 0x044000 the first address past it. 0x1043FFF comes back to the same byte once cut to 24
    // bits.
    const ViewCase views[] = {{0x03FFFF, 0x12}, {0x043FFF, 0x34}, {0x044000, -1},
                              {0x04C101, -1},   {0x048013, -1},   {0x1043FFF, 0x34}};
    for (const auto& c : views) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(debugger::readMemory(0, c.address), c.value);
    }
    for (int i = 0; i < debugger::registerCount(0); ++i)
        EXPECT_FALSE(debugger::registerTable(0)[i].writable) << debugger::registerTable(0)[i].name;
    debugger::writeMemory(0, 0x040010, 0x66);
    EXPECT_EQ(d.board.ram[0x10], 0x66);
    debugger::reset();
}

// SYS5VIDEO takes the SYS5 row; its paged video ROM shows from 0x20000.
TEST(HostTargets, Sys5VideoShowsItsRomPage)
{
    TSYS5V d("", "", nullptr);
    d.vrom[0xC0000] = 0x5C;
    d.hard_reset();
    // Selects video ROM page 5, which brings vrom[0xC0000] to 0x20000: 0x20000 + 5 * 0x20000 =
    // 0xC0000. It follows the reset so that the page is in force when the view looks.
    d.write8(0x1FFFF, 5);
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 10);
    EXPECT_EQ(debugger::readMemory(0, 0x20000), 0x5C);
    EXPECT_EQ(debugger::readMemory(0, 0x800000), -1) << "the video controller is never read by a view";
    // The -1 alone would not show that the controller was left alone; its read counter does.
    EXPECT_EQ(d.tmsReads, 0u);
    debugger::reset();
}
