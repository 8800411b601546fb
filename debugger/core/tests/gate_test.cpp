// The run gate, breakpoints, trace ring and services on a toy processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "debugger/core/debugger.h"
#include "debugger/core/tests/toytarget.h"

namespace {

// Drives a toy processor through the debugger's gate and checks the rules that callers rely on. A
// step is beforeStep, which may refuse it, then the instruction, then afterStep, which adds its
// cycles, records the trace and tests execute breakpoints. Read and write breakpoints are instead
// tested in busAccess, in the middle of an instruction, and hold the processor at the next
// beforeStep. The debugger's state is global, so the fixture resets it around each test and
// collects reports and run modes in vectors.
struct Core : ::testing::Test {
    toy::Cpu cpu;
    std::vector<std::string> reports;
    std::vector<int> seenModes;

    // Reset comes first so that nothing from an earlier test remains in the slots. The sink also
    // checks the code of each report, so a test that sends other codes has to install its own
    // sink.
    void SetUp() override
    {
        debugger::reset();
        debugger::setReportSink([this](int code, const std::string& text) {
            EXPECT_EQ(code, debugger::kReportCode);
            reports.push_back(text);
        });
        debugger::setStopNotifier([this](int slot) { seenModes.push_back(debugger::runMode(slot)); });
        debugger::attachTarget(0, toy::target(cpu));
        // The flag outlives resets, as the ring does; every case starts without it.
        debugger::setTraceRegisters(0, false);
    }
    // The sink and the notifier capture this fixture and would outlive it if they were left
    // installed.
    void TearDown() override
    {
        debugger::reset();
        debugger::setReportSink(nullptr);
        debugger::setStopNotifier(nullptr);
    }
    // Leaves the other fields at their defaults, with which a breakpoint both stops the processor
    // and logs a report.
    static debugger::Breakpoint bp(int kind, uint32_t address)
    {
        debugger::Breakpoint b;
        b.kind = kind;
        b.address = address;
        return b;
    }
};

TEST_F(Core, PresentButDisabledSlotRunsFreelyAndRecordsNothing)
{
    debugger::addBreakpoint(0, bp(debugger::kExecute, 2));
    // Both the breakpoint at 2 and the stopped mode would hold an enabled slot. Neither counts
    // here, since the slot has a target but was not enabled.
    debugger::setRunMode(0, debugger::kStopped);
    EXPECT_TRUE(toy::run(cpu, 10));
    EXPECT_EQ(cpu.executed, 10u);
    EXPECT_EQ(debugger::traceCount(0), 0);
    EXPECT_EQ(debugger::totalCycles(0), 0u);
    EXPECT_TRUE(seenModes.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(debugger::active());
}

TEST_F(Core, SingleStepRunsExactlyOneInstructionAndNotifiesTwice)
{
    debugger::setEnabled(0, true);
    EXPECT_TRUE(debugger::active());
    EXPECT_TRUE(debugger::sliceGates());
    debugger::setRunMode(0, debugger::kSingleStep);
    // Five instructions are asked for and one runs: the stop follows the first, and the gate
    // refuses the second.
    EXPECT_FALSE(toy::run(cpu, 5));
    EXPECT_EQ(cpu.executed, 1u);
    // The first notification still sees the mode that caused the stop, 1 for single step, and the
    // second sees 7, stopped. Other stops follow the same pattern with their own first number.
    EXPECT_EQ(seenModes, (std::vector<int>{1, 7}));
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    EXPECT_EQ(debugger::lastStepCycles(0), 2u);

    // Stopped modes refuse without a word; 8 like 7.
    seenModes.clear();
    // The processor is already held, so refusing another step is no new stop and the notifier
    // stays quiet.
    debugger::setRunMode(0, debugger::kStoppedListing);
    EXPECT_FALSE(toy::run(cpu, 1));
    EXPECT_TRUE(seenModes.empty());

    // Leaving single step while the instruction runs: no stop follows it.
    debugger::setRunMode(0, debugger::kSingleStep);
    // The two halves of the gate are called by hand so that the mode can change between them, as
    // it would if the user acted during the instruction.
    ASSERT_TRUE(debugger::beforeStep(0));
    debugger::setRunMode(0, debugger::kRunning);
    debugger::afterStep(0, static_cast<uint32_t>(cpu.step()));
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_TRUE(seenModes.empty());
}

TEST_F(Core, StopSetFromOutsideNotifiesTwiceAndRefuses)
{
    debugger::setEnabled(0, true);
    EXPECT_TRUE(toy::run(cpu, 3));
    // Setting a break mode only asks for a stop. The next beforeStep carries it out: it notifies
    // with 4, then with 7, and refuses the step, so the count stays at 3.
    debugger::setRunMode(0, debugger::kExecuteBreak);
    EXPECT_FALSE(toy::run(cpu, 3));
    EXPECT_EQ(cpu.executed, 3u);
    EXPECT_EQ(seenModes, (std::vector<int>{4, 7}));
}

TEST_F(Core, ExecuteBreakpointStopsBeforeItsAddressAndReports)
{
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kExecute, 0xa));
    // Execute breakpoints are tested after a step, against the new pc. Ten nops take pc from 0 to
    // 0xa, so the instruction at 0xa has not run when the processor stops.
    EXPECT_FALSE(toy::run(cpu, 100));
    EXPECT_EQ(cpu.pc, 0xa);
    EXPECT_EQ(cpu.executed, 10u);
    EXPECT_EQ(seenModes, (std::vector<int>{4, 7}));
    ASSERT_EQ(reports.size(), 1u);
    // Ten nops at 2 cycles each make the 20. In "1(1)" the first number is the breakpoint's place
    // in its list, counted from 1, and the one in parentheses is its hit count.
    EXPECT_EQ(reports[0], "**** Execute BP 1(1) @ 00:a cycles 20(20) last 20 ****");
    // Starts at -2, a value that is neither an index nor the -1 for no hit, so the 0 below must
    // have been written by breakHit.
    int hit = -2;
    EXPECT_TRUE(debugger::breakHit(0, debugger::kExecute, &hit));
    EXPECT_EQ(hit, 0);

    // Running on without clearing the break hit: it counts and reports, but does not stop.
    cpu.pc = 0;
    // Only the mode changes here. The break hit from the first stop is still set, and while it is,
    // a further match does not stop the processor.
    debugger::setRunMode(0, debugger::kRunning);
    EXPECT_TRUE(toy::run(cpu, 12));
    ASSERT_EQ(reports.size(), 2u);
    // The second pass reaches 0xa after ten more nops, at 40 cycles in total, 20 after the first
    // hit. The remaining two of the 12 instructions then run as well.
    EXPECT_EQ(reports[1], "**** Execute BP 1(2) @ 00:a cycles 40(20) last 20 ****");
}

TEST_F(Core, TwoExecuteBreakpointsAtOneAddressBothCountTheFirstStops)
{
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kExecute, 3));
    debugger::Breakpoint other = bp(debugger::kExecute, 3);
    // The toy runs in page 0, so a breakpoint for page 5 must not count even though its address
    // matches.
    other.page = 5; // another bank: never matches
    debugger::addBreakpoint(0, other);
    debugger::addBreakpoint(0, bp(debugger::kExecute, 3));
    EXPECT_FALSE(toy::run(cpu, 10));
    debugger::Breakpoint b;
    ASSERT_TRUE(debugger::getBreakpoint(0, debugger::kExecute, 2, &b));
    // The entry at index 2 counts although index 0 has already asked for the stop: the search goes
    // on to the end of the list.
    EXPECT_EQ(b.hits, 1u);
    ASSERT_TRUE(debugger::getBreakpoint(0, debugger::kExecute, 1, &b));
    EXPECT_EQ(b.hits, 0u);
    int hit = -1;
    debugger::breakHit(0, debugger::kExecute, &hit);
    // The later match does not replace the first one as the break hit.
    EXPECT_EQ(hit, 0);
    // One report from each of the two entries that match, none from the one in page 5.
    EXPECT_EQ(reports.size(), 2u);
}

// One breakpoint, one bus access and whether they should match. The fields are in the order of the
// table's columns, so a new field has to be added to each row too.
struct AccessCase {
    const char* name;
    // breakpoint
    uint32_t address, addressMask, value, valueMask;
    bool negate, onChange, port;
    // access
    bool write;
    // Width of the access in bytes: 1, 2 or 4.
    int size;
    uint32_t at, data;
    bool accessPort;
    bool matches;
};

// With mask FFF0, 0x123F becomes 0x1230 and matches, while 0x1240 does not. A memory access
// matches if any of its bytes lies on the address: a long at 0x1000 covers 0x1000 to 0x1003, so
// 0x1003 matches and 0x1004 does not. Data is masked before it is compared, so 0x105 under 0xFF
// equals 0x05. With onChange the data is compared with the last value seen, which starts at 0, and
// the value field is ignored: 3 matches although the value asked for is 9.
constexpr AccessCase kAccessCases[] = {
    {"exact byte", 0x1230, 0xFFFFFFFF, 0, 0, false, false, false, false, 1, 0x1230, 7, false, true},
    {"other byte", 0x1230, 0xFFFFFFFF, 0, 0, false, false, false, false, 1, 0x1231, 7, false, false},
    {"mask FFF0 low end", 0x1230, 0xFFF0, 0, 0, false, false, false, false, 1, 0x1230, 7, false, true},
    {"mask FFF0 high end", 0x1230, 0xFFF0, 0, 0, false, false, false, false, 1, 0x123F, 7, false, true},
    {"mask FFF0 past it", 0x1230, 0xFFF0, 0, 0, false, false, false, false, 1, 0x1240, 7, false, false},
    {"word covers the address", 0x1001, 0xFFFFFFFF, 0, 0, false, false, false, true, 2, 0x1000, 7, false,
     true},
    {"byte below it", 0x1001, 0xFFFFFFFF, 0, 0, false, false, false, true, 1, 0x1000, 7, false, false},
    {"long covers the address", 0x1003, 0xFFFFFFFF, 0, 0, false, false, false, true, 4, 0x1000, 7, false,
     true},
    {"long ends before it", 0x1004, 0xFFFFFFFF, 0, 0, false, false, false, true, 4, 0x1000, 7, false, false},
    {"word starting after it", 0x1000, 0xFFFFFFFF, 0, 0, false, false, false, true, 2, 0x1001, 7, false,
     false},
    {"value condition", 0x10, 0xFFFFFFFF, 0x05, 0xFF, false, false, false, true, 1, 0x10, 0x105, false, true},
    {"value condition fails", 0x10, 0xFFFFFFFF, 0x05, 0xFF, false, false, false, true, 1, 0x10, 0x06, false,
     false},
    {"negate, value not 0", 0x10, 0xFFFFFFFF, 0, 0xFF, true, false, false, true, 1, 0x10, 0x01, false, true},
    {"negate, value 0", 0x10, 0xFFFFFFFF, 0, 0xFF, true, false, false, true, 1, 0x10, 0x100, false, false},
    {"onChange from 0", 0x10, 0xFFFFFFFF, 9, 0xFF, false, true, false, true, 1, 0x10, 3, false, true},
    {"onChange same as 0", 0x10, 0xFFFFFFFF, 0, 0, false, true, false, true, 1, 0x10, 0, false, false},
    {"port against port", 0x40, 0xFFFFFFFF, 0, 0, false, false, true, false, 1, 0x40, 1, true, true},
    {"port against memory", 0x40, 0xFFFFFFFF, 0, 0, false, false, true, false, 1, 0x40, 1, false, false},
    {"memory against port", 0x40, 0xFFFFFFFF, 0, 0, false, false, false, false, 1, 0x40, 1, true, false},
    {"wide port compares exactly", 0x41, 0xFFFFFFFF, 0, 0, false, false, true, false, 2, 0x40, 1, true,
     false},
    {"read list ignores writes", 0x10, 0xFFFFFFFF, 0, 0, false, false, false, false, 1, 0x10, 0, false, true},
};

TEST_F(Core, ReadAndWriteBreakpointsMatchByAddressValueAndKind)
{
    for (const AccessCase& c : kAccessCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list, so its breakpoint has index 0, no hits and a last
        // value of 0. The reset also drops the target, which is why it is attached again.
        debugger::reset();
        debugger::attachTarget(0, toy::target(cpu));
        debugger::setEnabled(0, true);
        debugger::Breakpoint b = bp(c.write ? debugger::kWrite : debugger::kRead, c.address);
        b.addressMask = c.addressMask;
        b.value = c.value;
        b.valueMask = c.valueMask;
        b.negate = c.negate;
        b.onChange = c.onChange;
        b.port = c.port;
        ASSERT_TRUE(debugger::addBreakpoint(0, b));
        // An access of the other direction never reaches this list.
        debugger::busAccess(0, !c.write, c.size, c.at, c.data, 0x55, c.accessPort);
        // Had the wrong direction matched, the slot would now be in a break mode, and the cause
        // would be clear before the real access is made.
        EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
        debugger::busAccess(0, c.write, c.size, c.at, c.data, 0x55, c.accessPort);
        debugger::Breakpoint after;
        ASSERT_TRUE(debugger::getBreakpoint(0, b.kind, 0, &after));
        EXPECT_EQ(after.hits, c.matches ? 1u : 0u);
        // The mode names the direction: 3 for a write, 2 for a read, and 0, still running, without
        // a match.
        EXPECT_EQ(debugger::runMode(0), c.matches ? (c.write ? 3 : 2) : 0);
        if (c.matches) {
            // The data is kept unmasked. The value condition case stores 0x105, not the 0x05 that
            // was compared.
            EXPECT_EQ(after.lastValue, c.data);
            EXPECT_EQ(after.lastAddress, c.at);
            // A port access is recorded with size 2 whatever its width, so the one-byte port case
            // expects 2.
            EXPECT_EQ(after.lastSize, c.accessPort ? 2 : c.size);
            int hit = -1;
            EXPECT_TRUE(debugger::breakHit(0, b.kind, &hit));
            EXPECT_EQ(hit, 0);
        }
    }
}

TEST_F(Core, AccessReportsNameTheirWidth)
{
    debugger::setEnabled(0, true);
    debugger::Breakpoint b = bp(debugger::kWrite, 0x1000);
    // Without breaks, an entry still counts and reports but leaves the run mode alone, so one test
    // can send several accesses in a row.
    b.breaks = false;
    b.addressMask = 0xFFFFF000;
    debugger::addBreakpoint(0, b);
    // The same settings again as a port breakpoint. It is second in the list, hence the 2 in its
    // report, and it keeps a hit count of its own.
    b.port = true;
    debugger::addBreakpoint(0, b);
    debugger::busAccess(0, true, 1, 0x1000, 0xAB, 0x8123, false);
    debugger::busAccess(0, true, 2, 0x1000, 0xABCD, 0x8123, false);
    debugger::busAccess(0, true, 4, 0x1000, 0x12345678, 0x8123, false);
    debugger::busAccess(0, true, 1, 0x1000, 0x5, 0x8123, true);
    ASSERT_EQ(reports.size(), 4u);
    // The value is printed with two hex digits per byte of the access, and a memory address with
    // eight digits.
    EXPECT_EQ(reports[0], "**** Write BP 1(1) ab 00001000 @ 00008123 cycles 0 last 0 ****");
    EXPECT_EQ(reports[1], "**** Write BP 1(2) abcd 00001000 @ 00008123 cycles 0 last 0 ****");
    EXPECT_EQ(reports[2], "**** Write BP 1(3) 12345678 00001000 @ 00008123 cycles 0 last 0 ****");
    // Port reports carry the word Port and a four-digit address. Only the port entry answers this
    // access, so the count of the memory entry stays at 3.
    EXPECT_EQ(reports[3], "**** Write BP Port 2(1) 05 1000 @ 00008123 cycles 0 last 0 ****");
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning); // none of them breaks
}

TEST_F(Core, ProgramAccessesStopTheProcessorAtItsNextInstruction)
{
    // ld a,(40); st a,(41); nop ...
    cpu.mem = {0x01, 0x40, 0x02, 0x41, 0x00, 0x00};
    cpu.mem[0x40] = 9;
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kWrite, 0x41));
    // The bus calls back only for directions being watched. One write breakpoint on an enabled
    // slot raises the write flag and leaves reads unwatched.
    EXPECT_EQ(vorn::busWatch.writeWatch[0], 1);
    EXPECT_EQ(vorn::busWatch.readWatch[0], 0);
    EXPECT_FALSE(toy::run(cpu, 10));
    EXPECT_EQ(cpu.executed, 2u); // the store completes; the next instruction is held
    EXPECT_EQ(cpu.mem[0x41], 9);
    EXPECT_EQ(seenModes, (std::vector<int>{3, 7}));
    ASSERT_EQ(reports.size(), 1u);
    // The report is made during the store at pc 2, before afterStep adds its cycles, so the 3
    // cycles shown are those of the load alone.
    EXPECT_EQ(reports[0], "**** Write BP 1(1) 09 00000041 @ 00000002 cycles 3 last 3 ****");
}

TEST_F(Core, DebuggerReadsNeverTriggerBreakpoints)
{
    cpu.mem[0x40] = 0x77;
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kRead, 0x40));
    EXPECT_EQ(debugger::readMemory(0, 0x40), 0x77);
    char text[32];
    debugger::disassemble(0, 0x40, text, sizeof text);
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_TRUE(reports.empty());
    // The depth is raised during the debugger's own accesses and must return to 0, or the
    // program's accesses would be taken for the debugger's too.
    EXPECT_EQ(debugger::accessDepth(), 0);
    // The same read made by the program stops it.
    cpu.load(0x40);
    // busAccess sets the break mode at once. There is no step here, so the change to stopped,
    // which the next beforeStep makes, has not happened yet.
    EXPECT_EQ(debugger::runMode(0), debugger::kReadBreak);
}

TEST_F(Core, BlockReadsGiveWhatSingleReadsGive)
{
    // A readable pattern that depends on address, space and page, so a block read that mixed up
    // its arguments would differ. Addresses with remainder 3 modulo 5 answer -1, which puts
    // unreadable bytes among the others.
    debugger::DebugTarget t;
    t.read = [](uint32_t a, int space, int page) {
        return a % 5 == 3 ? -1 : int((a + space * 16 + page) & 0xFF);
    };
    debugger::attachTarget(1, std::move(t));
    std::vector<int> block(40, 7);
    // The block crosses the end of the 32-bit address space: 16 bytes remain from 0xFFFFFFF0, so
    // entry 16 is read from address 0. Unreadable bytes count as delivered, and the result is the
    // full 40.
    EXPECT_EQ(debugger::readMemoryBlock(1, 0xFFFFFFF0u, 2, 1, block.data(), 40), 40);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block[size_t(i)], debugger::readMemory(1, 0xFFFFFFF0u + uint32_t(i), 2, 1));
    }
    EXPECT_EQ(debugger::accessDepth(), 0);
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        std::fill(block.begin(), block.end(), 7);
        // A slot number out of range reads nothing and returns 0, but it still fills the requested
        // entries with -1. Entry 3 lies past the three requested and keeps its 7.
        EXPECT_EQ(debugger::readMemoryBlock(bad, 0, 0, 0, block.data(), 3), 0);
        EXPECT_EQ(block[0], -1);
        EXPECT_EQ(block[2], -1);
        EXPECT_EQ(block[3], 7);
    }
}

TEST_F(Core, AThrowingHookLeavesTheAccessDepthAsItWas)
{
    debugger::DebugTarget t;
    t.read = [](uint32_t, int, int) -> int { throw std::runtime_error("bus error"); };
    t.write = [](uint32_t, uint8_t, int) { throw std::runtime_error("bus error"); };
    t.disassemble = [](uint32_t, std::string&) -> int { throw std::runtime_error("bad"); };
    debugger::attachTarget(1, std::move(t));
    // The exception reaches the caller unchanged. The depth has to be lowered on that way out as
    // well, which the check at the end covers for all three calls.
    EXPECT_THROW(debugger::readMemory(1, 0), std::runtime_error);
    EXPECT_THROW(debugger::writeMemory(1, 0, 1), std::runtime_error);
    char text[8];
    EXPECT_THROW(debugger::disassemble(1, 0, text, sizeof text), std::runtime_error);
    EXPECT_EQ(debugger::accessDepth(), 0);
}

TEST_F(Core, DeletingEntriesKeepsTheBreakHitOnItsBreakpoint)
{
    struct Case {
        const char* name;
        int deleted;
        int hitAfter;
    };
    // Four breakpoints stand at 0x10 to 0x13 and the hit is on index 2. Deleting index 0 moves it
    // to 1, deleting index 2 ends it with -1, and deleting index 3 leaves it at 2. Index 4 does
    // not exist, so nothing is deleted.
    constexpr Case kCases[] = {{"before it", 0, 1}, {"itself", 2, -1}, {"after it", 3, 2}, {"outside", 4, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's entries and its hit, so that the indexes start at 0 again.
        debugger::clearBreakpoints(0, debugger::kWrite);
        debugger::setEnabled(0, true);
        for (uint32_t a = 0x10; a < 0x14; ++a)
            debugger::addBreakpoint(0, bp(debugger::kWrite, a));
        debugger::busAccess(0, true, 1, 0x12, 0, 0, false);
        int hit = -1;
        ASSERT_TRUE(debugger::breakHit(0, debugger::kWrite, &hit));
        ASSERT_EQ(hit, 2);
        EXPECT_EQ(debugger::deleteBreakpoint(0, debugger::kWrite, c.deleted), c.deleted < 4);
        // The result is not checked, since it depends on the case. The index is written either
        // way, as -1 once the hit is gone.
        debugger::breakHit(0, debugger::kWrite, &hit);
        EXPECT_EQ(hit, c.hitAfter);
    }
    // Clearing a list ends its hit and its bus watch.
    debugger::clearBreakpoints(0, debugger::kWrite);
    EXPECT_FALSE(debugger::breakHit(0, debugger::kWrite, nullptr));
    EXPECT_EQ(vorn::busWatch.writeWatch[0], 0);
}

TEST_F(Core, UpdateKeepsCountersAndFlagsApplyToAllLists)
{
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kRead, 0x10));
    debugger::addBreakpoint(0, bp(debugger::kExecute, 0x20));
    debugger::busAccess(0, false, 1, 0x10, 3, 0, false);
    // The new settings carry another kind and a false hit count, to show that an update takes
    // neither.
    debugger::Breakpoint changed = bp(debugger::kWrite, 0x30);
    changed.hits = 99;
    EXPECT_TRUE(debugger::updateBreakpoint(0, debugger::kRead, 0, changed));
    debugger::Breakpoint b;
    ASSERT_TRUE(debugger::getBreakpoint(0, debugger::kRead, 0, &b));
    EXPECT_EQ(b.address, 0x30u);
    EXPECT_EQ(b.hits, 1u);
    // The kind belongs to the list that holds the entry. An update cannot turn a read breakpoint
    // into a write breakpoint.
    EXPECT_EQ(b.kind, debugger::kRead);
    EXPECT_EQ(b.lastValue, 3u);
    EXPECT_TRUE(debugger::resetBreakpointHits(0, debugger::kRead, 0));
    // One call sets both breaks and logs in each list, here to false for the read and the execute
    // entry.
    debugger::setAllBreakpointFlags(0, false);
    debugger::getBreakpoint(0, debugger::kRead, 0, &b);
    EXPECT_EQ(b.hits, 0u);
    EXPECT_FALSE(b.breaks || b.logs);
    debugger::getBreakpoint(0, debugger::kExecute, 0, &b);
    EXPECT_FALSE(b.breaks || b.logs);
}

TEST_F(Core, BusWatchFollowsEnabledStateAndLists)
{
    // Added before the slot is enabled: the entry is kept, and the watch flag follows once the
    // slot is switched on.
    debugger::addBreakpoint(0, bp(debugger::kRead, 0x10));
    EXPECT_EQ(vorn::busWatch.readWatch[0], 0); // slot not enabled
    debugger::setEnabled(0, true);
    EXPECT_EQ(vorn::busWatch.readWatch[0], 1);
    EXPECT_EQ(vorn::busWatch.writeWatch[0], 0);
    EXPECT_EQ(vorn::busWatch.readWatch[1], 0);
    debugger::setEnabled(0, false);
    EXPECT_EQ(vorn::busWatch.readWatch[0], 0);
    EXPECT_FALSE(debugger::active());
    debugger::setEnabled(0, true);
    // Reset while the flag is up. It must clear the flag, or the bus would keep calling for a list
    // that is gone, but it leaves the callback installed.
    debugger::reset();
    EXPECT_EQ(vorn::busWatch.readWatch[0], 0);
    EXPECT_EQ(vorn::busWatch.callback, &debugger::busAccess);
}

TEST_F(Core, TraceRingKeepsTheLast65536Instructions)
{
    debugger::setEnabled(0, true);
    // Every byte a nop, so the pc of step s is s mod 256.
    ASSERT_TRUE(toy::run(cpu, 70000));
    // Of the 70000 steps the first 4464 have been overwritten, so index 0 is step 4464, whose pc
    // is 4464 mod 256 = 112.
    EXPECT_EQ(debugger::traceCount(0), 65536);
    // The page starts at 7 so that the 0 read back must have been written by traceLine.
    uint32_t pc = 0, page = 7;
    char line[64];
    ASSERT_TRUE(debugger::traceLine(0, 0, line, sizeof line, &pc, &page));
    EXPECT_EQ(pc, (70000u - 65536u) % 256u);
    EXPECT_EQ(page, 0u);
    // The newest entry's offset is minus the last instruction's cycles.
    ASSERT_TRUE(debugger::traceLine(0, 65535, line, sizeof line, &pc));
    EXPECT_STREQ(line, "-2       op 00");
    EXPECT_EQ(pc, 69999u % 256u);
    ASSERT_TRUE(debugger::traceLine(0, 65534, line, sizeof line));
    // Offsets add up backwards from now: the newest nop is at -2, the one before it at -4.
    EXPECT_STREQ(line, "-4       op 00");
    EXPECT_FALSE(debugger::traceLine(0, 65536, line, sizeof line));
    // A failed read empties the buffer, so the caller does not show the previous line again.
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(debugger::traceLine(0, -1, line, sizeof line));

    // A reset keeps the ring but reads see nothing.
    debugger::setTraceRegisters(0, true);
    debugger::reset();
    debugger::attachTarget(0, toy::target(cpu));
    EXPECT_EQ(debugger::traceCount(0), 0);
    // Must be fatal, because the checks below dereference the slot.
    ASSERT_NE(debugger::slot(0), nullptr);
    EXPECT_NE(debugger::slot(0)->traceRing, nullptr);
    EXPECT_TRUE(debugger::slot(0)->traceRegisters);
}

TEST_F(Core, TraceLinesPadTo44ColumnsBeforeRegisters)
{
    cpu.mem = {0x03, 0x03};
    debugger::setEnabled(0, true);
    ASSERT_TRUE(toy::run(cpu, 1));
    char line[128];
    ASSERT_TRUE(debugger::traceLine(0, 0, line, sizeof line));
    EXPECT_STREQ(line, "-1       op 03"); // without register tracing: no padding

    debugger::setTraceRegisters(0, true);
    ASSERT_TRUE(toy::run(cpu, 1));
    ASSERT_TRUE(debugger::traceLine(0, 1, line, sizeof line));
    // The offset column and "op 03" take 14 characters, and 30 blanks bring the line to column 44,
    // where the registers begin. A is 2 because this is the second of the two 03 instructions.
    EXPECT_EQ(std::string(line), std::string("-1       op 03").append(30, ' ') + "A=02");
    EXPECT_EQ(std::strlen(line), 48u);

    // A line already past column 44 gets no padding; a short buffer cuts the line.
    debugger::DebugTarget t = toy::target(cpu);
    // The offset takes 9 columns and this text 40, so the line is at 49, already past 44, and the
    // registers follow without a blank.
    t.disassemble = [](uint32_t, std::string& text) {
        text.assign(40, 'x');
        return 1;
    };
    debugger::reset();
    debugger::attachTarget(0, std::move(t));
    debugger::setEnabled(0, true);
    ASSERT_TRUE(toy::run(cpu, 1));
    ASSERT_TRUE(debugger::traceLine(0, 0, line, sizeof line));
    EXPECT_EQ(std::string(line), "-2       " + std::string(40, 'x') + "A=02");
    // Six bytes hold five characters and the terminator. A one-byte buffer has no room for text,
    // and traceLine then returns false.
    ASSERT_TRUE(debugger::traceLine(0, 0, line, 6));
    EXPECT_STREQ(line, "-2   ");
    EXPECT_FALSE(debugger::traceLine(0, 0, line, 1));
}

TEST_F(Core, PartialStepsAddUpInOneTraceEntry)
{
    debugger::DebugTarget t = toy::target(cpu);
    // Boundaries before the first of four steps and after the fourth only.
    int phase = 0;
    // Some processors need several steps for one instruction. This hook says whether the last step
    // ended at an instruction boundary, which the test sets by hand through phase.
    t.instructionDone = [&phase] { return phase == 0; };
    debugger::attachTarget(0, std::move(t));
    debugger::setEnabled(0, true);
    debugger::addBreakpoint(0, bp(debugger::kExecute, 0)); // pc stays 0 through the partial steps
    debugger::setRunMode(0, debugger::kSingleStep);
    const uint32_t cycles[] = {3, 5, 7, 11};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(debugger::beforeStep(0)) << i;
        // The phase changes between the gate's two halves, as it would in the step itself. After
        // the first three steps the instruction is unfinished, after the fourth it is done.
        phase = i == 3 ? 0 : 1;
        debugger::afterStep(0, cycles[i]);
        if (i < 3) {
            EXPECT_EQ(debugger::runMode(0), debugger::kSingleStep) << i;
            EXPECT_TRUE(reports.empty());
        }
    }
    EXPECT_EQ(debugger::traceCount(0), 1);
    // 3 + 5 + 7 + 11 = 26: the cycles of the partial steps are gathered into one instruction.
    EXPECT_EQ(debugger::lastStepCycles(0), 26u);
    EXPECT_EQ(debugger::totalCycles(0), 26u);
    // The ring's own storage holds the first recorded instruction at element 1, whereas traceLine
    // counts the oldest entry as 0.
    EXPECT_EQ(debugger::slot(0)->traceRing->at(1).stepCycles, 26u);
    EXPECT_EQ(reports.size(), 1u); // only the fourth step checks execute breakpoints
    // The breakpoint's stop request comes first, so the notifier sees it rather than the step.
    EXPECT_EQ(seenModes, (std::vector<int>{4, 7}));
}

TEST_F(Core, DriverGatedSlotsLeaveTheSliceUngated)
{
    debugger::setEnabled(0, true);
    // The drivers now call the gate themselves, so the slice must not gate as well, yet the
    // debugger still counts as active.
    debugger::setDriverGated(true);
    EXPECT_FALSE(debugger::sliceGates());
    EXPECT_TRUE(debugger::active());
    // The drivers' gate forwards to the same slots.
    debugger::setRunMode(0, debugger::kStopped);
    EXPECT_FALSE(debugger::gate()->beforeStep(0));
    // Slot 1 has no target, and a slot without one lets its processor run.
    EXPECT_TRUE(debugger::gate()->beforeStep(1));
    debugger::setRunMode(0, debugger::kRunning);
    ASSERT_TRUE(debugger::gate()->beforeStep(0));
    debugger::gate()->afterStep(0, 9);
    EXPECT_EQ(debugger::totalCycles(0), 9u);
}

TEST_F(Core, SlotNumbersOutsideTheTwoSlotsDoNothing)
{
    // Slot 0 gets a mode and a breakpoint that the calls below would disturb if a bad number were
    // mapped onto it.
    debugger::setEnabled(0, true);
    debugger::setRunMode(0, debugger::kStopped);
    debugger::addBreakpoint(0, bp(debugger::kWrite, 0x10));
    for (int n : {-1, 2, 1000, -1000}) {
        SCOPED_TRACE(n);
        debugger::DebugTarget t = toy::target(cpu);
        debugger::attachTarget(n, std::move(t));
        debugger::setEnabled(n, true);
        EXPECT_TRUE(debugger::beforeStep(n));
        debugger::afterStep(n, 5);
        // The access would match slot 0's breakpoint at 0x10. The empty report list and the
        // unchanged mode at the end show that it did not get there.
        debugger::busAccess(n, true, 1, 0x10, 0, 0, false);
        debugger::setRunMode(n, 4);
        EXPECT_EQ(debugger::runMode(n), 0);
        EXPECT_FALSE(debugger::addBreakpoint(n, bp(debugger::kRead, 1)));
        EXPECT_FALSE(debugger::deleteBreakpoint(n, 0, 0));
        EXPECT_FALSE(debugger::breakHit(n, 0, nullptr));
        EXPECT_EQ(debugger::readMemory(n, 0), -1);
        EXPECT_EQ(debugger::memorySize(n, 0), 0u);
        EXPECT_EQ(debugger::traceCount(n), 0);
        EXPECT_EQ(debugger::totalCycles(n), 0u);
        EXPECT_EQ(debugger::pc(n), 0u);
        char text[8] = "junk";
        // The answer is a length of 1 rather than 0, so a listing that steps by the result moves
        // on even here.
        EXPECT_EQ(debugger::disassemble(n, 0, text, sizeof text), 1);
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(debugger::traceLine(n, 0, text, sizeof text));
        EXPECT_EQ(debugger::slot(n), nullptr);
    }
    EXPECT_EQ(debugger::presentCount(), 1);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped); // slot 0 untouched
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kWrite), 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(Core, EmptyHooksFallBack)
{
    // A target without a single hook: each service has to give its neutral answer instead of
    // calling an empty function.
    debugger::attachTarget(1, debugger::DebugTarget{});
    debugger::setEnabled(1, true);
    ASSERT_TRUE(debugger::beforeStep(1));
    debugger::afterStep(1, 4);
    EXPECT_EQ(debugger::traceCount(1), 1);
    EXPECT_EQ(debugger::pc(1), 0u);
    EXPECT_EQ(debugger::page(1), 0);
    EXPECT_EQ(debugger::readMemory(1, 0), -1);
    debugger::writeMemory(1, 0, 1);
    EXPECT_EQ(debugger::memorySize(1, 0), 0u);
    uint32_t from = 5, to = 6;
    EXPECT_FALSE(debugger::stackRange(1, &from, &to));
    // On failure the caller's variables keep their values, here the 5 set above.
    EXPECT_EQ(from, 5u);
    char text[16] = "junk";
    EXPECT_EQ(debugger::disassemble(1, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    ASSERT_TRUE(debugger::traceLine(1, 0, text, sizeof text));
    // The cycles are still recorded, so the line has its offset column with nothing after it.
    EXPECT_STREQ(text, "-4       ");
    debugger::resetCpu(1);
    debugger::addBreakpoint(1, bp(debugger::kExecute, 0));
    ASSERT_TRUE(debugger::beforeStep(1));
    debugger::afterStep(1, 4);
    EXPECT_TRUE(reports.empty()); // no pc hook: execute breakpoints are not tested
}

TEST_F(Core, DisassemblerAnsweringZeroOrLessStillAdvances)
{
    // Lengths of 0 and -3 are raised to 1, or a listing would stand still or run backwards. The
    // valid length 4 passes through.
    for (int answer : {0, -3, 4}) {
        SCOPED_TRACE(answer);
        debugger::DebugTarget t;
        t.disassemble = [answer](uint32_t, std::string& text) {
            text = "ill";
            return answer;
        };
        debugger::attachTarget(1, std::move(t));
        char text[16];
        EXPECT_EQ(debugger::disassemble(1, 0, text, sizeof text), answer > 0 ? answer : 1);
        EXPECT_STREQ(text, "ill");
        // Three bytes hold "il" and the terminator. Cutting the text does not change the length
        // returned.
        EXPECT_EQ(debugger::disassemble(1, 0, text, 3), answer > 0 ? answer : 1);
        EXPECT_STREQ(text, "il");
    }
    // A hook that writes more than an instruction's text is cut, not trusted.
    debugger::DebugTarget t;
    t.disassemble = [](uint32_t, std::string& text) {
        text.assign(2000, 'y');
        return 2;
    };
    debugger::attachTarget(1, std::move(t));
    std::vector<char> big(4000);
    EXPECT_EQ(debugger::disassemble(1, 0, big.data(), static_cast<int>(big.size())), 2);
    EXPECT_EQ(std::strlen(big.data()), static_cast<size_t>(debugger::kDisassemblyMax));
}

TEST_F(Core, ServicesReachTheTarget)
{
    cpu.mem[0x20] = 0x5A;
    EXPECT_EQ(debugger::readMemory(0, 0x20), 0x5A);
    // The toy has 256 bytes, so 0x100 is the first address outside and reads as -1, which no byte
    // value can equal.
    EXPECT_EQ(debugger::readMemory(0, 0x100), -1);
    // Only the low byte is stored: 0x1A5 becomes 0xA5.
    debugger::writeMemory(0, 0x21, 0x1A5);
    EXPECT_EQ(cpu.mem[0x21], 0xA5);
    EXPECT_EQ(debugger::memorySize(0, 0), 256u);
    EXPECT_EQ(debugger::memorySize(0, 1), 0u);
    EXPECT_EQ(debugger::readMemory(1, 0), -1); // no second processor

    std::string text = "ld a,(12)";
    // Puts the low two hex digits of the page before the text, so 0x11A gives "1A:", and hands
    // back the length passed in.
    EXPECT_EQ(debugger::prefixPage(0x11A, 2, text), 2);
    EXPECT_EQ(text, "1A:ld a,(12)");

    // An empty text means no annotation. It adds nothing here and removes the existing entry
    // further down.
    debugger::setAnnotation(0, 0x30, "");
    std::vector<std::pair<uint32_t, std::string>> list = {{1, "stale"}};
    EXPECT_EQ(debugger::annotations(0, list), 0);
    EXPECT_TRUE(list.empty());
    debugger::setAnnotation(0, 0x30, "main loop");
    debugger::setAnnotation(0, 0x10, "entry");
    debugger::setAnnotation(0, 0x30, "loop");
    EXPECT_EQ(debugger::annotation(0, 0x30), "loop");
    EXPECT_EQ(debugger::annotation(0, 0x31), "");
    EXPECT_EQ(debugger::annotations(0, list), 2);
    // The list is ordered by address: 0x10 comes first although it was set after 0x30.
    EXPECT_EQ(list.front().first, 0x10u);
    debugger::setAnnotation(0, 0x10, "");
    list = {{1, "stale"}};
    // A bad slot number also empties the caller's list, so stale entries do not pass for results.
    EXPECT_EQ(debugger::annotations(5, list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(debugger::annotations(0, list), 1);

    uint32_t from = 1, to = 2;
    EXPECT_FALSE(debugger::stackRange(0, &from, &to)); // the toy has no stack
    debugger::DebugTarget stacked;
    // The hook gets both bounds as 0, not the 1 and 2 held by the caller, and either result
    // pointer may be null.
    stacked.stackRange = [](uint32_t& a, uint32_t& b) {
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 0u);
        a = 0x7F0;
        b = 0x7FF;
        return true;
    };
    debugger::attachTarget(1, std::move(stacked));
    EXPECT_TRUE(debugger::stackRange(1, &from, nullptr));
    EXPECT_EQ(from, 0x7F0u);
    EXPECT_TRUE(debugger::stackRange(1, nullptr, &to));
    EXPECT_EQ(to, 0x7FFu);

    debugger::setEnabled(0, true);
    ASSERT_TRUE(toy::run(cpu, 3));
    debugger::markCycles(0);
    // Three nops of 2 cycles each. The mark belongs to its slot, so slot 1 stays at 0.
    EXPECT_EQ(debugger::cycleMark(0), 6u);
    EXPECT_EQ(debugger::cycleMark(1), 0u);
}

TEST_F(Core, LongReportsAreCut)
{
    std::vector<std::pair<int, std::string>> seen;
    // Replaces the fixture's sink, which would fail on codes 3 and 4. It refers to a local vector,
    // so it has to be removed before the test returns.
    debugger::setReportSink([&seen](int code, const std::string& text) { seen.emplace_back(code, text); });
    debugger::reportf("%s", std::string(600, 'r').c_str());
    debugger::report(3, std::string(300, 's'));
    debugger::report(4, "short");
    debugger::report(5, static_cast<const char*>(nullptr));
    // Four calls give three reports, because a null text is dropped. Both report and reportf cut
    // at kReportMax.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(debugger::kReportCode, std::string(debugger::kReportMax, 'r')));
    EXPECT_EQ(seen[1], std::make_pair(3, std::string(debugger::kReportMax, 's')));
    EXPECT_EQ(seen[2], std::make_pair(4, std::string("short")));
    // Without a sink reports go nowhere.
    debugger::setReportSink(nullptr);
    debugger::reportf("dropped %d", 1);
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
