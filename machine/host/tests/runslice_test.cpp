/*
 * Exercises how a MachineHost spends a budget of CPU cycles on a scripted machine whose step just
 * adds to Total_cycles. The tests set hooks on h.board.run, call runSlice with a cycle count and
 * then read what moved: the step count, the cycle total, switch countdowns, the note train and the
 * coin mech. Host pulses are measured in emulated cycles, so they advance through runSlice and not
 * with the wall clock. The last test installs hooks in the process-wide debugger gate and must
 * clear them again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testsupport/scopedenv.h"
#include "fakemachine.h"

TEST(RunSlice, ZeroCyclesMakesNoStepButServesTheSliceWork)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    int started = -1;
    uint32_t assisted = 99;
    h.board.run.sliceStart = [&](int32_t c) { started = c; };
    h.board.run.bootAssist = [&](uint32_t done) { assisted = done; };
    bool deferred = false;
    h.deferredCountdown = 5;
    h.board.run.deferred = [&] { deferred = true; };
    // The pulse leaves a countdown pending, so the checks below can show that a slice of zero
    // cycles takes nothing off it.
    h.pulseSwitch(9);
    const int32_t pending = h.releaseCountdown[9];

    h.runSlice(0);
    EXPECT_EQ(m.steps, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(assisted, 0u);
    EXPECT_FALSE(deferred);
    EXPECT_EQ(h.deferredCountdown, 5);
    EXPECT_EQ(h.releaseCountdown[9], pending);
    EXPECT_TRUE(m.closed(9));
}

TEST(RunSlice, StopsOnceTheCyclesAreUsed)
{
    ScriptedMachine m;
    // The budget is tested between steps, so the last step may overshoot: at 10 cycles a step,
    // nine steps give 90, which is below 95, and the tenth ends the slice at 100.
    m.host().runSlice(95);
    EXPECT_EQ(m.steps, 10);
    EXPECT_EQ(m.drv->Total_cycles, 100u);
}

TEST(RunSlice, AStepThatNeverAdvancesEndsAtTheCap)
{
    ScriptedMachine m;
    // With no cycles added the budget is never used up, so only the step cap can end the loop.
    m.cyclesPerStep = 0;
    m.host().runSlice(1000);
    EXPECT_EQ(m.steps, 3999999);
}

TEST(RunSlice, NothingRunsWithoutStepHookWhenClosedOrHeld)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.setPaused = true;
    h.runSlice(100);
    h.setPaused = false;
    h.closed = true;
    h.runSlice(100);
    h.closed = false;
    // The hook is moved out and then set to nullptr explicitly, because a moved-from callable is
    // not guaranteed to be empty.
    auto step = std::move(h.board.run.step);
    h.board.run.step = nullptr;
    h.runSlice(100);
    EXPECT_EQ(m.steps, 0);
}

TEST(RunSlice, WrappedCycleTotalStillMeasuresTheSlice)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    // Four steps of 0x80 take the 32-bit total from 0xFFFFFF00 past zero to 0x100. The unsigned
    // difference from the start is still 0x200, which ends the slice and uses up the deferred
    // countdown exactly.
    m.drv->Total_cycles = 0xFFFFFF00u;
    m.cyclesPerStep = 0x80;
    bool deferred = false;
    h.deferredCountdown = 0x200;
    h.board.run.deferred = [&] { deferred = true; };
    h.runSlice(0x200);
    EXPECT_EQ(m.steps, 4);
    EXPECT_EQ(m.drv->Total_cycles, 0x100u);
    EXPECT_TRUE(deferred);
}

TEST(RunSlice, ReleaseAfterMinimumHoldWaitsForTheMissingCycles)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    ASSERT_EQ(h.cyclesPerSecond, 1000000);
    m.cyclesPerStep = 1000;
    // The hold is in milliseconds: 50 ms at 1,000,000 cycles a second is 50,000 cycles. The 1,000
    // already run are credited, which leaves 49,000 at the release.
    h.board.run.minHold = [](int sw) { return sw == 3 ? 50 : 0; };
    h.pressSwitch(3);
    h.runSlice(1000); // 1 ms
    h.releaseSwitch(3);
    EXPECT_TRUE(m.closed(3));
    EXPECT_EQ(h.releaseCountdown[3], 49000);
    // Stops one step short of the opening, so the switch must still be closed with 1,000 cycles to
    // go.
    h.runSlice(48000);
    EXPECT_TRUE(m.closed(3));
    EXPECT_EQ(h.releaseCountdown[3], 1000);
    h.runSlice(1000);
    EXPECT_FALSE(m.closed(3));
    EXPECT_EQ(h.releaseCountdown[3], 0);

    // Held long enough: opens at once; a new press cancels a pending opening.
    h.pressSwitch(4);
    h.runSlice(1000);
    h.releaseSwitch(4);
    EXPECT_FALSE(m.closed(4));
    h.pressSwitch(3);
    h.releaseSwitch(3);
    // The release one line up queued an opening. This press has to clear that countdown, otherwise
    // the long slice below would open a switch that is being held.
    h.pressSwitch(3);
    EXPECT_EQ(h.releaseCountdown[3], 0);
    h.runSlice(100000);
    EXPECT_TRUE(m.closed(3));
}

TEST(RunSlice, ExactSliceOfFortyNineThousandCyclesOpensTheSwitch)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    m.cyclesPerStep = 1000;
    h.board.run.minHold = [](int) { return 50; };
    h.pressSwitch(3);
    h.runSlice(1000);
    h.releaseSwitch(3);
    // The slice equals the remaining hold, 50,000 minus 1,000, so the countdown must open the
    // switch on reaching zero and not one slice later.
    h.runSlice(49000);
    EXPECT_FALSE(m.closed(3));
}

TEST(RunSlice, PulseLengthFromTheEnvironmentOnlyWhenAPositiveNumber)
{
    testsupport::ScopedEnv env;
    struct Case {
        const char* env;
        int32_t countdown;
    };
    // Zero, plain text and a number with trailing text fall back to 100 ms, which is 100,000
    // cycles. "25" gives 25,000.
    const Case cases[] = {{nullptr, 100000}, {"0", 100000}, {"abc", 100000}, {"25x", 100000}, {"25", 25000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "unset");
        if (c.env)
            env.set("PLUTO5_COINMS", c.env);
        else
            env.unset("PLUTO5_COINMS");
        ScriptedMachine m;
        m.host().pulseSwitch(7);
        EXPECT_TRUE(m.closed(7));
        EXPECT_EQ(m.host().releaseCountdown[7], c.countdown);
    }
}

TEST(RunSlice, NoteTrainKeepsItsBitsThenStaysBusy)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    m.cyclesPerStep = 1000;
    h.noteActive = true;
    h.hostNote.row = 2;
    h.hostNote.length = 5;
    h.hostNote.clearAt = 2;
    h.hostNote.period = 1000;
    ASSERT_TRUE(h.hostNote.start(0x10));
    // Row 2 and mask 0x10, which is bit 4, make switch 2 * 8 + 4 = 20.
    EXPECT_TRUE(m.closed(20));
    // The countdown goes 5, 4, 3, 2, 1, 0. The bit drops when it reaches clearAt, 2, after the
    // third period, while the train stays busy until zero.
    const bool bitAfter[] = {true, true, false, false, false};
    const bool busyAfter[] = {true, true, true, true, false};
    for (int period = 0; period < 5; ++period) {
        SCOPED_TRACE(period);
        h.runSlice(1000);
        EXPECT_EQ(m.closed(20), bitAfter[period]);
        EXPECT_EQ(h.hostNote.countdown != 0, busyAfter[period]);
    }
    EXPECT_EQ(h.hostNote.timer, 0);
    EXPECT_TRUE(h.hostNote.start(0x10));
    // Ends the running train by hand, so the two refusals below come from the row alone. Rows 16
    // and -1 lie outside the 16 switch bytes.
    h.hostNote.countdown = 0;
    h.hostNote.row = 16;
    EXPECT_FALSE(h.hostNote.start(0x10));
    h.hostNote.row = -1;
    EXPECT_FALSE(h.hostNote.start(0x10));
}

TEST(RunSlice, CoinMechTicksOnceAMillisecondOfSteps)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    Z20CoinMech& mech = h.hostMech;
    mech.configure(2, 3, 1, 0); // byte 2, raised 3 ticks, released 1
    mech.period = 1000;
    h.mechActive = true;
    m.cyclesPerStep = 100;
    ASSERT_TRUE(mech.insertCoin(0x05, 1));
    EXPECT_EQ(h.switchByte(2), 0x05);
    EXPECT_FALSE(mech.insertCoin(0x05, 1)); // busy
    h.runSlice(2500);                       // two ticks
    // The coin lasts 3 raised ticks plus 1 released tick. Two of the four are gone after 2,500
    // cycles, and the odd 500 wait in the timer for the next slice.
    EXPECT_EQ(mech.countdown, 2);
    EXPECT_EQ(h.switchByte(2), 0x05);
    EXPECT_FALSE(h.atQuietMoment());
    h.runSlice(5000); // the third tick releases, the fourth ends the coin
    EXPECT_EQ(h.switchByte(2), 0);
    EXPECT_EQ(mech.state, 0);
    EXPECT_EQ(mech.timer, 0);
    EXPECT_TRUE(h.atQuietMoment());
    // The tick period follows the clock hook at the next slice: 4,000,000 cycles a second make
    // 4,000 cycles a millisecond.
    h.board.run.clock = [] { return 4000000; };
    h.runSlice(100);
    EXPECT_EQ(mech.period, 4000);
    ASSERT_TRUE(mech.insertCoin(0x01, 1));
    // A reset in the middle of a coin has to drop the pulse, or the host would never count as
    // quiet again without further slices.
    h.reset(1);
    EXPECT_EQ(mech.countdown, 0);
    EXPECT_EQ(mech.state, 0);
    EXPECT_TRUE(h.atQuietMoment());
}

TEST(RunSlice, BatchEntryRunsTheSliceAndServesEveryStep)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    int batches = 0;
    // The batch hook replaces the step loop: it gets the starting total and the budget, advances
    // the total itself and reports its steps through the reference. The step hook is therefore not
    // called.
    h.board.run.batch = [&](uint32_t start, int32_t cycles, int32_t& steps) {
        ++batches;
        EXPECT_EQ(steps, 0);
        m.drv->Total_cycles = start + static_cast<uint32_t>(cycles);
    };
    h.runSlice(500);
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(m.steps, 0);

    // A batch built on the host's step loop serves the triac and AUX watches after every step,
    // as the step row does.
    uint16_t port = 0x0101;
    h.board.outputs.triacPort = &port;
    // Odd steps show 0x10 and even steps 0x20, so the collected value 0x30 proves that the port
    // was sampled after separate steps and the bits were joined, not just read once at the end.
    h.board.outputs.aux1 = [&] { return uint32_t{m.steps & 1 ? 0x10u : 0x20u}; };
    int32_t counted = 0;
    h.board.run.batch = [&](uint32_t start, int32_t cycles, int32_t& steps) {
        ++batches;
        steps = h.runSteps(start, static_cast<uint32_t>(cycles), [&] {
            ++m.steps;
            m.drv->Total_cycles += m.cyclesPerStep;
        });
        counted = steps;
    };
    h.runSlice(30);
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(m.steps, 3);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(h.readTriacSeen(), 0x0101u);
    EXPECT_EQ(h.readAux1Seen(), 0x30u);
    h.clearSeen();
    EXPECT_EQ(h.readTriacSeen(), 0u);
    EXPECT_EQ(h.aux2Port(), -1);
}

namespace {
// The gate hooks below are free functions without captures, so the test steers them and reads
// their results through these variables.
bool gateAnswer = true;
int stepsSeen = 0;
// Starts below zero, so a value of zero or more shows that the timing hook was called.
double sliceMs = -1;
bool gateOn()
{
    return true;
}
bool before(int)
{
    return gateAnswer;
}
void after(int, uint32_t)
{
    ++stepsSeen;
}
void timing(double s, double)
{
    sliceMs = s;
}
} // namespace

TEST(RunSlice, DebuggerGateStopsTheDefaultMachineOnly)
{
    DebuggerGate& g = debuggerGate();
    g.gateEnabled = gateOn;
    g.active = gateOn;
    g.beforeStep = before;
    g.afterStep = after;
    g.noteSliceTiming = timing;

    // A second host on the process's table plays the default machine.
    MachineHost h(machineGlobals(), true);
    long steps = 0;
    auto d = std::make_unique<FakeDriver>();
    // Kept because ownership goes to the host in attachBoard, while the step hook still has to
    // advance this driver's total.
    FakeDriver* drv = d.get();
    BoardWiring wiring;
    wiring.run.step = [&] {
        ++steps;
        drv->Total_cycles += 10;
    };
    h.attachBoard(std::move(d), std::move(wiring));
    int32_t remainder = -1;
    h.board.run.stopRemainder = [&](int32_t c) { remainder = c; };
    gateAnswer = false;
    h.runSlice(300);
    EXPECT_EQ(steps, 0);
    // The gate refused before the first step, so the whole budget of 300 is handed back as the
    // remainder.
    EXPECT_EQ(remainder, 300);
    EXPECT_GE(sliceMs, 0.0);

    gateAnswer = true;
    h.runSlice(30);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(stepsSeen, 3);

    // A context machine never asks the gate.
    ScriptedMachine m;
    gateAnswer = false;
    m.host().runSlice(30);
    EXPECT_EQ(m.steps, 3);
    // The gate belongs to the process. Left installed, these hooks would go on steering default
    // machines in later tests.
    g = DebuggerGate{};
}
