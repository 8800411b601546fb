// The debug targets of the seven early Z80 machines: kind, registers, memory views and a
// breakpoint that stops the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/leastz80.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

namespace {

// Runs the same checks on each machine in turn, with a fresh driver per pass, so one table row
// holds all that differs between the boards.
TEST(LeastZ80Targets, KindsRegistersAndViews)
{
    struct Case {
        const char* system;
        int kind;
        int registers; // the Z80 table, with "Z80_IM" on MMM
        uint64_t space2;
        uint16_t ramByte; // a RAM address of space 0
        int space2Of;     // space 2 address 0 mirrors this space 0 address, or -1: space 2 is peek
    };
    const Case cases[] = {
        {"MMM", 23, 16, 256, 0x8000, -1},
        {"INDER", 44, 15, 2048, 0xF800, -1},
        {"WHITTAKER", 23, 15, 2048, 0xF800, -1},
        {"TRIDENT", 23, 15, 2048, 0xF800, -1},
        {"CLEARTONE", 23, 15, 256, 0xFF00, -1},
        {"SUMMITVIDEO", 23, 15, 512, 0x3000, 0x3000},
        {"MARIANVIDEO", 23, 15, 2048, 0x4000, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TLeastZ80> d = makeLeastZ80(c.system, "", "", nullptr);
        ASSERT_TRUE(d->loadRomImages({{0x3E, 0x42}})); // LD A,42h
        d->hard_reset();
        ASSERT_TRUE(debugger::attachDriver(d.get()));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind);
        ASSERT_EQ(debugger::registerCount(0), c.registers);
        const debugger::RegisterInfo* table = debugger::registerTable(0);
        // No row of the table may be writable, which is why the setRegister call on SP below must
        // leave 0xF900 in place.
        for (int i = 0; i < c.registers; ++i)
            EXPECT_FALSE(table[i].writable) << table[i].name;
        // Compares two truths: the last row is Z80_IM exactly when the system is MMM, so an extra
        // row elsewhere fails as well as a missing one here.
        EXPECT_EQ(std::string(table[c.registers - 1].name) == "Z80_IM", c.system == std::string("MMM"));
        // Set straight in the CPU, since the debugger cannot write it; index 7 of the table is SP.
        d->board.regs.SP = 0xF900;
        EXPECT_EQ(debugger::getRegister(0, 7), 0xF900u);
        debugger::setRegister(0, 7, 0x1234); // read-only
        EXPECT_EQ(d->board.regs.SP, 0xF900u);
        uint32_t from = 0, to = 0;
        // The range starts at SP and spans 0x80 bytes upwards, towards older stack entries: 0xF900
        // to 0xF980.
        ASSERT_TRUE(debugger::stackRange(0, &from, &to));
        EXPECT_EQ(from, 0xF900u);
        EXPECT_EQ(to, 0xF980u);

        EXPECT_EQ(debugger::memorySize(0, 0), 0x10000u);
        EXPECT_EQ(debugger::memorySize(0, 1), 0x10000u);
        EXPECT_EQ(debugger::memorySize(0, 2), c.space2);
        EXPECT_EQ(debugger::memorySize(0, 3), 0u);
        EXPECT_EQ(debugger::readMemory(0, 1), 0x42);
        // Also sets up the mirror check below: on the video boards ramByte is the address that
        // space 2 shows as its address 0, so this 0x5A must appear there.
        debugger::writeMemory(0, c.ramByte, 0x5A);
        EXPECT_EQ(debugger::readMemory(0, c.ramByte), 0x5A);
        EXPECT_EQ(d->peekByte(c.ramByte), 0x5A);
        // On SUMMITVIDEO space 2 is 512 bytes from 0x3000: address 512 answers -1, and a write to
        // address 1 lands at 0x3001.
        if (c.space2Of >= 0) {
            EXPECT_EQ(debugger::readMemory(0, 0, 2), 0x5A);
            EXPECT_EQ(debugger::readMemory(0, static_cast<uint32_t>(c.space2), 2), -1);
            debugger::writeMemory(0, 1, 0x77, 2);
            EXPECT_EQ(d->peekByte(static_cast<uint32_t>(c.space2Of + 1)), 0x77);
            EXPECT_EQ(debugger::readMemory(0, 0x3800), -1); // the video boards' views show holes
        }
        // LD A,n takes two bytes, 3E 42, and the return value is that length.
        char line[96];
        EXPECT_EQ(debugger::disassemble(0, 0, line, sizeof line), 2);
        debugger::reset();
    }
}

#ifdef DEBUGGER_Z80_PROGRAMS

// Goes through the host and a game file instead of attaching a driver by hand. The host link must
// be installed before loadGame, as nothing else here attaches the new driver to slot 0.
TEST(LeastZ80Targets, ABreakpointOnTheLoopStopsTheRun)
{
    testsupport::TempDir dir;
    {
        // Both output streams are temporaries that close at the end of their statements, so the
        // loader finds complete files.
        std::ifstream in(std::string(DEBUGGER_Z80_PROGRAMS) + "/leastz80_top.bin", std::ios::binary);
        std::ofstream(dir.file("prog.bin"), std::ios::binary) << in.rdbuf();
        std::ofstream(dir.file("least.gam"), std::ios::binary) << "System TRIDENT\r\nROM prog.bin\r\n";
    }
    MachineHost& host = defaultMachine();
    installGameLoader();
    debugger::installHostLink();
    debugger::reset();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host.loadGame(dir.file("least.gam"))) << host.lastLoadError();
    testing::internal::GetCapturedStderr();
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 23);

    debugger::setEnabled(0, true);
    debugger::Breakpoint bp;
    bp.address = 0x0009; // the program's loop
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    // Clears earlier hits so that the one read after the loop can only come from this run.
    debugger::clearBreakHits(0);
    debugger::setRunMode(0, debugger::kRunning);
    // Ends as soon as the breakpoint stops the slot; the limit of ten slices keeps a breakpoint
    // that never fires from hanging the test.
    for (int i = 0; i < 10 && debugger::runMode(0) == debugger::kRunning; ++i)
        host.runSlice(4000);
    int hit = -1;
    // The hit reports the breakpoint's index, 0 for the only one added.
    EXPECT_TRUE(debugger::breakHit(0, debugger::kExecute, &hit));
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    // The stop comes before the instruction at 0x0009 runs, and the debugger and the driver must
    // agree on that PC.
    EXPECT_EQ(debugger::pc(0), 0x0009u);
    EXPECT_EQ(host.driver()->getPC(), 0x0009u);
    debugger::clearBreakpoints(0, debugger::kExecute);
    debugger::setEnabled(0, false);
    host.closeGame();
    debugger::reset();
}

#endif

} // namespace
