// The debugger on the demo machine, through the default machine's run slice.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/files.h"
#include "debugger/core/debugger.h"
#include "debugger/core/tests/demotarget.h"
#include "demo/mpu4demo.h"
#include "demo/mpu4demohost.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"
#include "tools/asm6809.h"

namespace {

// Runs the demo program on the default machine with the debugger on slot 0 and checks what
// breakpoints, traces and slice timing show of it. The fixture attaches the driver, wraps it in a
// debug target and collects reports, run modes and idle cycles in vectors, which the tests read
// after host.runSlice. Addresses come from sym(), which assembles the demo source and looks a
// label up, so no test holds a fixed one. An unknown label fails the test and yields 0.
uint16_t sym(const char* name)
{
    // A function-local static, so the source is read and assembled at the first lookup and later
    // lookups share the result.
    static const asm6809::Result r = [] {
        std::string src;
        EXPECT_TRUE(vorn::readWholeFile(mpu4demo::sourcePath(), src));
        return asm6809::assemble(src, mpu4demo::sourcePath());
    }();
    const auto it = r.symbols.find(name);
    EXPECT_NE(it, r.symbols.end()) << name;
    return it == r.symbols.end() ? 0 : static_cast<uint16_t>(it->second);
}

// Processor cycles in one millisecond, the unit of each slice length below.
constexpr int32_t kMs = MPU4_20::kClock / 1000;

struct Demo : ::testing::Test {
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = nullptr;
    std::vector<std::string> reports;
    std::vector<int> seenModes;
    std::vector<int32_t> idle;

    // The reset comes before attachTarget because it clears the slots. The three callbacks capture
    // this fixture, so TearDown has to remove them before it goes away.
    void SetUp() override
    {
        std::string error;
        drv = mpu4demo::attachToHost(host, error);
        ASSERT_NE(drv, nullptr) << error;
        debugger::installHostLink();
        debugger::reset();
        debugger::attachTarget(0, demotarget::make(*drv));
        debugger::setReportSink([this](int, const std::string& text) { reports.push_back(text); });
        debugger::setStopNotifier([this](int slot) { seenModes.push_back(debugger::runMode(slot)); });
        host.board.run.stopRemainder = [this](int32_t cycles) { idle.push_back(cycles); };
    }
    void TearDown() override
    {
        host.board.run.stopRemainder = nullptr;
        debugger::reset();
        debugger::setReportSink(nullptr);
        debugger::setStopNotifier(nullptr);
    }
    // Runs 1 ms slices until the debugger stops the machine or ms have passed; the slices run.
    int runUntilStopped(int ms)
    {
        // Returns the number of slices run, the stopping one included. A stop in the last slice
        // also returns ms, so callers require a result below their limit.
        for (int i = 0; i < ms; ++i) {
            host.runSlice(kMs);
            if (debugger::runMode(0) != debugger::kRunning)
                return i + 1;
        }
        return ms;
    }
};

TEST_F(Demo, AWriteBreakpointOnTheCreditsStopsTheMachine)
{
    debugger::setEnabled(0, true);
    host.runSlice(300 * kMs); // attract: no credits written
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_TRUE(idle.empty());

    const uint16_t credits = sym("CREDITS");
    debugger::Breakpoint bp;
    bp.kind = debugger::kWrite;
    bp.address = credits;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    // The switch stays closed while the slices run, so that the program can see the coin, and
    // opens only after the stop.
    host.pressSwitch(mpu4demo::kCoinSwitch[1]); // 2 credits
    const int slices = runUntilStopped(400);
    host.releaseSwitch(mpu4demo::kCoinSwitch[1]);
    ASSERT_LT(slices, 400);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    // The notifier runs twice per stop: first while the mode still names the cause, 3 for a write
    // break, then once it is 7, stopped.
    EXPECT_EQ(seenModes, (std::vector<int>{3, 7}));
    ASSERT_EQ(reports.size(), 1u);
    std::smatch m;
    // The captures are the address written, the pc of the writing instruction, and the two cycle
    // counts. The 02 before them is the value stored.
    ASSERT_TRUE(
        std::regex_match(reports[0], m,
                         std::regex(R"(\*\*\*\* Write BP 1\(1\) 02 0000([0-9a-f]{4}) @ 0000([0-9a-f]{4}) )"
                                    R"(cycles (\d+) last (\d+) \*\*\*\*)")))
        << reports[0];
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), credits);
    EXPECT_GE(std::stoul(m[2].str(), nullptr, 16), mpu4demo::kImageBase); // written by the program
    EXPECT_EQ(debugger::readMemory(0, credits), 2);
    EXPECT_GT(debugger::traceCount(0), 0);

    // The slice that stopped passed what it did not run to the idle hook, and a held machine's
    // slices pass all of theirs.
    ASSERT_EQ(idle.size(), 1u);
    // The stop fell inside a slice, so the unrun part is above 0 and at most one whole slice.
    EXPECT_GT(idle[0], 0);
    EXPECT_LE(idle[0], kMs);
    const uint32_t pc = drv->board.pc;
    const uint32_t cycles = drv->Total_cycles;
    host.runSlice(kMs);
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[1], kMs);
    EXPECT_EQ(drv->board.pc, pc);
    EXPECT_EQ(drv->Total_cycles, cycles);

    // Single step from the stop: exactly one instruction.
    debugger::clearBreakHits(0);
    seenModes.clear();
    debugger::setRunMode(0, debugger::kSingleStep);
    host.runSlice(kMs);
    EXPECT_EQ(seenModes, (std::vector<int>{1, 7}));
    EXPECT_NE(drv->board.pc, pc);
    // The machine's own cycle counter must advance by just what the debugger recorded for the
    // step.
    EXPECT_EQ(drv->Total_cycles - cycles, debugger::lastStepCycles(0));
}

TEST_F(Demo, TheDebuggersOwnReadsNeverTriggerABreakpoint)
{
    debugger::setEnabled(0, true);
    host.runSlice(100 * kMs);
    const uint16_t credits = sym("CREDITS");
    debugger::Breakpoint bp;
    bp.kind = debugger::kRead;
    bp.address = credits;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    ASSERT_EQ(debugger::runMode(0), debugger::kRunning);
    // Covers the addresses that the target reads through the board's bus, where an unguarded read
    // could set the breakpoint off.
    for (uint32_t a = 0; a < 0x800; ++a)
        debugger::readMemory(0, a);
    char line[256];
    // Steps by the returned instruction length, which is at least 1, so the loop ends.
    for (uint32_t a = 0x8000; a < 0x8100;)
        a += static_cast<uint32_t>(debugger::disassemble(0, a, line, sizeof line));
    // A stride of 97 samples the ring without formatting each of its lines.
    for (int k = 0; k < debugger::traceCount(0); k += 97)
        ASSERT_TRUE(debugger::traceLine(0, k, line, sizeof line));
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_TRUE(reports.empty());

    // The program's own read of the credits, for the display, does stop it.
    const int slices = runUntilStopped(400);
    ASSERT_LT(slices, 400);
    EXPECT_EQ(seenModes, (std::vector<int>{2, 7}));
    ASSERT_EQ(reports.size(), 1u);
    // rfind from position 0 tests for a prefix. The value is 00 because no coin has been inserted.
    EXPECT_EQ(reports[0].rfind("**** Read BP 1(1) 00 ", 0), 0u) << reports[0];
}

TEST_F(Demo, EverySliceOfTheDefaultMachineIsTimed)
{
    debugger::setActivityCounters([](debugger::SliceStats& s) { s.lampUpdates = 5; });
    debugger::SliceStats stats;
    // An impossible time, so the check below proves the field was filled in.
    stats.executeMs = -1;
    host.runSlice(50 * kMs); // the debugger off: the slice is timed all the same
    debugger::sliceTiming(&stats);
    EXPECT_TRUE(stats.valid);
    EXPECT_GT(stats.executeMs, 0.0);
    EXPECT_GE(stats.freeMs, 0.0);
    EXPECT_EQ(stats.lampUpdates, 5);
    EXPECT_EQ(stats.reelUpdates, 0);
    debugger::setActivityCounters(nullptr);
    debugger::sliceTiming(nullptr); // nothing to fill
    // The struct still holds 5 from before, so reading 0 shows that the count is written even
    // without a counter callback.
    debugger::sliceTiming(&stats);
    EXPECT_EQ(stats.lampUpdates, 0);
}

TEST_F(Demo, RegisterTracingListsTheInstructionsRun)
{
    debugger::setEnabled(0, true);
    debugger::setTraceRegisters(0, true);
    host.runSlice(200 * kMs);
    // 200 ms fills the ring, which makes kTraceSize - 1 the index of the newest entry.
    ASSERT_EQ(debugger::traceCount(0), debugger::kTraceSize);
    char line[256];
    uint32_t pc = 0;
    ASSERT_TRUE(debugger::traceLine(0, debugger::kTraceSize - 1, line, sizeof line, &pc));
    const std::string s = line;
    ASSERT_GT(s.size(), 44u);
    EXPECT_EQ(s.substr(44, 2), "A=") << s;
    EXPECT_GE(pc, mpu4demo::kImageBase);
    // The line opens with the entry's cycle offset from now. For the newest entry that is minus
    // the cycles of its own step.
    EXPECT_EQ(std::stoi(s.substr(0, 8)), -static_cast<int>(debugger::lastStepCycles(0)));
    // Switched off again, the machine runs as before: the slice no longer gates.
    debugger::setEnabled(0, false);
    EXPECT_FALSE(debugger::sliceGates());
    const int count = debugger::traceCount(0);
    host.runSlice(kMs);
    EXPECT_EQ(debugger::traceCount(0), count);
}

} // namespace
