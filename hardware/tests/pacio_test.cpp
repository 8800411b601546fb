// The poll and slot engine, the hopper keys, the tests, the worker and the device hooks.
#include "devices/cabinethooks.h"
#include "hardware/tests/pacfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

namespace {

// One entry can name two lamps, and its channel is on while either is lit. Entry values count from
// 1 and lamp numbers from 0, so values 11 and 13 bind lamps 10 and 12, and lamp 11 stays unbound.
TEST(PacIo, BoundLampLightsItsChannelAndTwoLampsOr)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(5, PacKind::Lamp, 11, 13)); // lamps 10 and 12
    f.pac.rebuildOutputMap();
    EXPECT_TRUE(f.pac.lampMapped(10));
    EXPECT_TRUE(f.pac.lampMapped(12));
    EXPECT_FALSE(f.pac.lampMapped(11));

    struct Step {
        const char* name;
        int lamp;
        bool on, channel;
    };
    // The rows build on each other: each starts from the lamps the row before left. The last row
    // still expects the channel on because lamp 12 was lit just before, not because of lamp 11.
    const Step steps[] = {
        {"first lamp on", 10, true, true},   {"second lamp on", 12, true, true},
        {"first lamp off", 10, false, true}, {"second lamp off", 12, false, false},
        {"second alone on", 12, true, true}, {"unbound lamp does nothing", 11, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.pac.setLamp(s.lamp, s.on);
        f.pac.pollOnce();
        EXPECT_EQ(f.channelOn(5), s.channel);
    }
    // Only channel 4 of group 0 ever went out.
    for (const auto& w : f.writer->writes())
        EXPECT_EQ(w.state & ~0x10, 0);
}

// A meter step is paid out as timed pulses, counted in polls. Value 2 binds meter 0, and value2 3
// makes one step owe two pulses.
TEST(PacIo, MeterWithTwoPulsesPerStepShowsOnTwelveOffFourteen)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(3, PacKind::Meter, 2, 3)); // meter 0, each step pays 2
    f.pac.rebuildOutputMap();
    ASSERT_TRUE(f.pac.meterMapped(0));
    f.pac.pulseMeter(0, true);
    std::string trace;
    // Sixty polls cover both pulses and a quiet tail: polls 1 to 12 on, 13 to 26 off, 27 to 38 on,
    // then 22 off. The longer tail shows that no third pulse follows.
    for (int i = 0; i < 60; ++i) {
        f.pac.pollOnce();
        trace += f.channelOn(3) ? '1' : '0';
    }
    const std::string want =
        std::string(12, '1') + std::string(14, '0') + std::string(12, '1') + std::string(22, '0');
    EXPECT_EQ(trace, want);
    // The meter keeps its debt in a slot of its group, just as a hopper does; zero means both
    // pulses were paid.
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 0);
    // A meter step is not logged.
    EXPECT_TRUE(f.lines().empty());
}

// Starts each test with hopper 1 on output 2 already owing three coins. No poll has run yet, so
// the motor is still off when the test body begins.
struct HopperFixture : PacFixture {
    HopperFixture()
    {
        pac.addEntry(pacEntry(2, PacKind::Hopper1, 4)); // three coins per emulated coin
        pac.rebuildOutputMap();
        pac.hopperCoin(0, true);
    }
};

// Plays the coin sensor by hand: a press and release of key 219 is one coin leaving hopper 1.
// Three coins must bring the debt to 0 and stop the motor.
TEST(PacIo, HopperPaysOutWithACoinEveryOtherPoll)
{
    HopperFixture f;
    EXPECT_TRUE(f.logged("Hopper 1 Add Coin(s) 3 To Pay 3 Empty 0"));
    int polls = 0;
    // The limit of 20 turns a hopper that never finishes into a failed check instead of an endless
    // loop.
    for (; polls < 20 && !f.logged("Hopper 1 Stop - All Paid"); ++polls) {
        f.pac.pollOnce();
        if (polls % 2 == 0) {
            f.pac.hopperKey(219);
            f.pac.hopperKeyUp(219);
        }
    }
    // Coins drop after polls 0, 2 and 4, so the third is not out before five polls have run. The
    // upper bound leaves the motor two more polls to stop.
    EXPECT_GE(polls, 5);
    EXPECT_LE(polls, 7);
    EXPECT_TRUE(f.logged("Hopper 1 Start - To Pay 3"));
    EXPECT_TRUE(f.logged("Hopper 1 Coin Payed - To Pay 0"));
    EXPECT_FALSE(f.channelOn(2));
    const PacSlot s = f.pac.group(0, 0).slots[0];
    EXPECT_EQ(s.toPay, 0);
    EXPECT_EQ(s.motorOn, 0);
}

// A motor that runs without any coin passing must give up, keep its debt and stay off until the
// hoppers are refilled.
TEST(PacIo, HopperWithoutCoinsStopsEmptyUntilRefilled)
{
    HopperFixture f;
    f.polls(1);
    EXPECT_TRUE(f.channelOn(2));
    // With the poll above this makes 1000, and the motor must still be trying. The next one, poll
    // 1001, gives up.
    f.polls(999);
    EXPECT_FALSE(f.logged("Hopper 1 Stop Empty - To Pay 3"));
    f.polls(1);
    EXPECT_TRUE(f.logged("Hopper 1 Stop Empty - To Pay 3"));
    EXPECT_FALSE(f.channelOn(2));
    f.polls(50);
    EXPECT_FALSE(f.channelOn(2)) << "an empty hopper stays stopped";
    EXPECT_EQ(f.pac.group(0, 0).slots[0].empty, 1);
    // The three coins are still owed, and the empty flag is what holds the motor back. Refilling
    // lifts it, so the next poll starts the motor without a new coin event.
    f.pac.refillHoppers();
    f.polls(1);
    EXPECT_TRUE(f.channelOn(2));
}

// A count from a layout tag may be any 32-bit number: what the slot owes saturates.
TEST(PacIo, ExtremeCoinCountsSaturate)
{
    // One event adds the entry's count less one. INT_MIN less one stays at INT_MIN, and so does
    // the debt after the second event. INT_MAX gives 2147483646 per event: the first leaves that
    // much owed, the second would pass the limit and stops at 2147483647, and the third changes
    // nothing.
    const struct {
        int count;
        int events;
        int toPay;
        const char* line;
    } cases[] = {
        {INT_MIN, 2, INT_MIN, "Hopper 1 Add Coin(s) -2147483648 To Pay -2147483648 Empty 0"},
        {INT_MAX, 3, INT_MAX, "Hopper 1 Add Coin(s) 2147483646 To Pay 2147483647 Empty 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PacFixture f;
        f.pac.addEntry(pacEntry(2, PacKind::Hopper1, c.count));
        f.pac.rebuildOutputMap();
        // Each event raises the coin line and drops it again, so the next one begins from a low
        // line.
        for (int i = 0; i < c.events; ++i) {
            f.pac.hopperCoin(0, true);
            f.pac.hopperCoin(0, false);
        }
        EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, c.toPay);
        EXPECT_TRUE(f.logged(c.line));
    }
}

// The keyboard repeats a held key, so only the first press after a release may count as a coin.
// Three presses in a row take the debt from 3 to 2; after the release one more press takes it to
// 1.
TEST(PacIo, HeldOptoKeyCountsOneCoin)
{
    HopperFixture f;
    f.polls(1);
    EXPECT_TRUE(f.pac.hopperKey(219));
    EXPECT_TRUE(f.pac.hopperKey(219)); // auto-repeat
    EXPECT_TRUE(f.pac.hopperKey(219));
    f.polls(3);
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 2);
    EXPECT_TRUE(f.pac.hopperKeyUp(219));
    f.pac.hopperKey(219);
    f.polls(1);
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 1);
    // The result tells the caller whether the key belongs to a hopper, not whether a coin was
    // counted. Keys 219 and 221 are taken, 220 and 82 are left to others.
    EXPECT_FALSE(f.pac.hopperKey(220));
    EXPECT_FALSE(f.pac.hopperKeyUp(82));
    // Hopper 2 has no slot: the key is still taken and changes nothing.
    EXPECT_TRUE(f.pac.hopperKey(221));
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 1);
}

// The test pattern is held apart from the lamp state and laid over it when a group is sent, so
// ending a test brings back what the lamps show.
TEST(PacIo, TestsLightOverLampsAndTestOffKeepsThem)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(1, PacKind::Lamp, 1));
    f.pac.addEntry(pacEntry(20, PacKind::Triac, 2));
    f.pac.rebuildOutputMap();
    f.pac.setLamp(0, true);
    // Kind 0 selects all channels, including those without an entry, so both groups go out as
    // 0xFFFF.
    f.pac.testByKind(0);
    f.pac.pollOnce();
    EXPECT_EQ(f.writer->lastState(0, 0), 0xFFFF);
    EXPECT_EQ(f.writer->lastState(0, 1), 0xFFFF);
    f.pac.testOff();
    f.pac.pollOnce();
    EXPECT_EQ(f.writer->lastState(0, 0), 0x0001) << "the lit lamp stays lit";
    EXPECT_EQ(f.writer->lastState(0, 1), 0);

    // With a real kind only the matching entries light. The triac is on output 20, which is group
    // 1, bit 3.
    f.pac.testByKind(int(PacKind::Triac));
    f.pac.pollOnce();
    EXPECT_EQ(f.writer->lastState(0, 1), 1 << 3);
    // The argument is a position in the entry list, not an output number: position 0 holds output
    // 1, hence bit 0.
    f.pac.testSelected(0);
    EXPECT_EQ(f.pac.group(0, 0).test, 0x0001);
    f.pac.testOff();
    f.pac.testHoppers(); // no hopper slots: nothing owed
    f.polls(2);
    EXPECT_EQ(f.writer->lastState(0, 1), 0);
}

// With an empty list no entry can match kind 3, yet the test lights every channel instead of none.
TEST(PacIo, TestByKindWithoutAssignmentsLightsEveryGroup)
{
    PacFixture f;
    f.pac.testByKind(3);
    f.pac.pollOnce();
    EXPECT_EQ(f.writer->lastState(0, 0), 0xFFFF);
    EXPECT_EQ(f.writer->lastState(0, 1), 0xFFFF);
}

// The test debt is a fixed five coins and does not depend on the entry, whose value 2 would owe
// one coin per event.
TEST(PacIo, TestHoppersOwesFiveCoins)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(2, PacKind::Hopper1, 2));
    f.pac.rebuildOutputMap();
    f.pac.testHoppers();
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 5);
}

// Messages are formatted into a queue and handed to the hook only by a flush, in the order they
// were queued. With no hook set they are dropped at once, so nothing piles up.
TEST(PacIo, MessagesNeedAHookAndAreCut)
{
    PacIo pac;
    pac.queueMessage("dropped %d", 1);
    EXPECT_TRUE(pac.queuedMessages().empty());
    std::vector<std::string> got;
    pac.messageHook = [&](const std::string& t) { got.push_back(t); };
    // 400 characters go in and 255 come out. The argument is a temporary that dies at the end of
    // this statement, so the text has to be formatted before the call returns.
    pac.queueMessage("%s", std::string(400, 'x').c_str());
    pac.queueMessage("second");
    pac.flushMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 255u);
    EXPECT_EQ(got[1], "second");
    EXPECT_TRUE(pac.queuedMessages().empty());
}

// A failing board is retried on each poll, but the user must not get a box for each failure: one
// report, then silence until a write goes through.
TEST(PacIo, FailingBoardReportsOnceUntilAWriteSucceeds)
{
    PacFixture f;
    int boxes = 0;
    std::string text;
    f.pac.errorHook = [&](const std::string& t) {
        ++boxes;
        text = t;
    };
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOn));
    f.pac.rebuildOutputMap();
    f.writer->setFailWrites(true, "PacSetLEDStates failed");
    f.polls(20);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text, "PacSetLEDStates failed");
    // A failed state does not count as sent, so the very next poll writes it again without any new
    // change.
    f.writer->setFailWrites(false);
    f.polls(1);
    EXPECT_EQ(f.writer->lastState(0, 0), 1);
    // An unchanged group is not written, so the second failure needs a new state to send. Without
    // this pattern no write would be tried and the count would stay at 1.
    f.pac.testByKind(0);
    f.writer->setFailWrites(true, "again");
    f.polls(5);
    EXPECT_EQ(boxes, 2);
}

// Entries bind only to outputs of an installed board, so the lamp stays unmapped and setting it or
// polling must do no harm. Asking for the size of a board that is not there gives 16, one group.
TEST(PacIo, NoBoardMeansNoBindingsAndNoOutput)
{
    PacIo pac;
    pac.addEntry(pacEntry(1, PacKind::Lamp, 1));
    pac.rebuildOutputMap();
    EXPECT_FALSE(pac.lampMapped(0));
    pac.setLamp(0, true);
    pac.pollOnce();
    EXPECT_EQ(pac.discoverBoards(), 0);
    EXPECT_FALSE(pac.workerRunning());
    EXPECT_EQ(pac.outputsOnBoardOf(1), 16);
}

TEST(PacIo, WorkerWritesChangesAndStopsQuickly)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(7, PacKind::Lamp, 6));
    f.pac.rebuildOutputMap();
    f.pac.startWorker();
    ASSERT_TRUE(f.pac.workerRunning());
    // Starting clears the groups and rebuilds: the lamp is still bound.
    ASSERT_TRUE(f.pac.lampMapped(5));
    // The first poll clears the lamps of the reset boards: light the lamp after it.
    const auto firstPoll = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The wait is bounded, and it is needed: a lamp lit before the first poll would be wiped and
    // the channel below would never come on.
    while (f.pac.pollCount() == 0 && std::chrono::steady_clock::now() < firstPoll)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.pac.setLamp(5, true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!f.channelOn(7) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(f.channelOn(7));
    // Writes fail from here on, so stop() is timed against a board that refuses everything. It
    // must still make its final report and its all-off call once each.
    f.writer->setFailWrites(true);
    f.pac.errorHook = nullptr; // set before start in real use; here no box
    const auto t0 = std::chrono::steady_clock::now();
    f.pac.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_FALSE(f.pac.workerRunning());
    EXPECT_EQ(f.writer->finalReportCount(), 1);
    EXPECT_EQ(f.writer->allOffCount(), 1);
    EXPECT_EQ(f.pac.group(0, 0).lamp, 0);
}

TEST(PacIo, StopWithAnErrorPendingReturnsQuickly)
{
    PacFixture f;
    // The worker's thread raises this count while the test thread waits on it, so it has to be
    // atomic.
    std::atomic<int> boxes{0};
    // The host queues the box; the hook must not wait for it.
    f.pac.errorHook = [&](const std::string&) { ++boxes; };
    f.writer->setFailWrites(true);
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOn));
    // No rebuildOutputMap() call is needed before this, because starting the worker rebuilds the
    // map itself.
    f.pac.startWorker();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (boxes == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(boxes, 1);
    const auto t0 = std::chrono::steady_clock::now();
    f.pac.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
}

TEST(PacIo, HooksReachThePublishedObject)
{
    // The hooks are global, so any left by an earlier test are cleared first.
    clearCabinetHooks();
    PacFixture f;
    f.pac.addEntry(pacEntry(1, PacKind::Lamp, 3));
    f.pac.addEntry(pacEntry(2, PacKind::Triac, 2));
    f.pac.addEntry(pacEntry(3, PacKind::Meter, 3));
    f.pac.addEntry(pacEntry(4, PacKind::Hopper2, 3));
    f.pac.rebuildOutputMap();
    installPacHooks();
    EXPECT_FALSE(cabinetLampMapped.load()(2)) << "nothing published yet";
    // Installing the hooks and publishing the object are separate steps. While the pointer is null
    // the hooks answer that nothing is mapped.
    pacIo = &f.pac;
    EXPECT_TRUE(cabinetLampMapped.load()(2));
    EXPECT_FALSE(cabinetLampMapped.load()(3));
    cabinetSetLamp.load()(2, true);
    cabinetSetLed.load()(0, true);
    EXPECT_TRUE(cabinetOutputMapped.load()(1));
    EXPECT_FALSE(cabinetOutputMapped.load()(0));
    cabinetSetOutput.load()(1, true);
    hopperOpticHook.load()(1, 1); // ccTalk hopper at address 4
    f.pac.pollOnce();
    // Bits 0 to 3 are outputs 1 to 4: lamp, triac, meter and hopper motor. 0xF therefore needs all
    // four signals to have arrived through their hooks.
    EXPECT_EQ(f.writer->lastState(0, 0) & 0xF, 0xF);
    // The meter drives its channel directly; the hopper's slot owes two coins per emulated coin.
    EXPECT_EQ(f.pac.group(0, 0).slotCount, 1);
    EXPECT_EQ(f.pac.group(0, 0).slots[0].toPay, 2);
    EXPECT_EQ(f.pac.group(0, 0).slots[0].type, 2);
    // The pointer must be cleared before the fixture goes out of scope, or the hooks would reach a
    // destroyed object.
    pacIo = nullptr;
    clearCabinetHooks();
}

// Source numbers come from outside and index tables, so one below zero, one past the end and one
// very large must be dropped by every setter. No state changes, and so the poll writes nothing.
TEST(PacIo, OutOfRangeSourcesAreIgnored)
{
    PacFixture f;
    struct Case {
        const char* name;
        int n;
    };
    const Case cases[] = {{"negative", -1}, {"past the table", 666}, {"far", 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.pac.setLamp(c.n, true);
        f.pac.setTriac(c.n, true);
        f.pac.pulseMeter(c.n, true);
        f.pac.hopperCoin(c.n, true);
        EXPECT_FALSE(f.pac.lampMapped(c.n));
        EXPECT_FALSE(f.pac.meterMapped(c.n));
    }
    f.pac.pollOnce();
    EXPECT_TRUE(f.writer->writes().empty());
}

// The machine's thread drives the hooks while the worker polls and the GUI thread edits the list:
// the run must leave consistent state (and is what the thread sanitizer looks at).
TEST(PacIo, HooksWorkerAndEditsRunTogether)
{
    clearCabinetHooks();
    PacFixture f;
    f.pac.addEntry(pacEntry(1, PacKind::Lamp, 1, 2));
    f.pac.addEntry(pacEntry(2, PacKind::Meter, 2, 2));
    f.pac.addEntry(pacEntry(3, PacKind::Hopper1, 2));
    f.pac.rebuildOutputMap();
    installPacHooks();
    pacIo = &f.pac;
    f.pac.startWorker();
    std::atomic<bool> done{false};
    // Bit 0 of the counter picks lamp 0 or 1 and bit 1 turns it on or off. The map can be rebuilt
    // between the mapped check and the set call, so the set must cope with a lamp that has just
    // lost its channel.
    std::thread machine([&] {
        for (int i = 0; !done; ++i) {
            if (cabinetLampMapped.load()(i & 1))
                cabinetSetLamp.load()(i & 1, i & 2);
            if (cabinetOutputMapped.load()(0))
                cabinetSetOutput.load()(0, true);
            cabinetHopperCoin.load()(0, true);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Entry 0 switches between lamps 0 and 1 together and lamp 1 alone, so the binding of lamp
        // 0 comes and goes under the machine thread.
        f.pac.replaceEntry(0, pacEntry(1, PacKind::Lamp, 1 + (i & 1), 2));
        f.pac.rebuildOutputMap();
        f.pac.hopperKey(219);
        f.pac.hopperKeyUp(219);
        f.pac.testByKind(i & 3);
        f.pac.testOff();
    }
    // The order matters: the machine thread ends first, then the worker, and only then is the
    // pointer cleared, because the machine thread calls through the hooks until it is joined.
    done = true;
    machine.join();
    f.pac.stop();
    pacIo = nullptr;
    clearCabinetHooks();
    EXPECT_EQ(f.pac.entryCount(), 3);
    EXPECT_FALSE(f.pac.workerRunning());
    EXPECT_EQ(f.pac.group(0, 0).sent, 0) << "all off at stop";
}

} // namespace

namespace {

// A board reset (at start, and at every all-off while the worker runs) clears the lamps but not
// the channels that are always on.
TEST(PacIo, AlwaysOnSurvivesABoardReset)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(6, PacKind::AlwaysOn));
    f.pac.addEntry(pacEntry(1, PacKind::Lamp, 1));
    f.pac.rebuildOutputMap();
    f.pac.startWorker();
    f.pac.allOff();
    f.pac.rebuildOutputMap();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Waits for three polls beyond the reset, so that at least one full poll has run after it.
    const uint64_t seen = f.pac.pollCount();
    while (f.pac.pollCount() < seen + 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.pac.stop();
    EXPECT_EQ(f.writer->lastState(0, 0), 0) << "all off at stop";
    bool lit = false;
    // The board ends dark, so the proof lies in the write history. No lamp is ever set, and output
    // 6 alone is exactly 1 << 5.
    for (const auto& w : f.writer->writes())
        lit |= w.state == (1 << 5);
    EXPECT_TRUE(lit);
}

} // namespace

namespace {

// The owner may drop a running object: the worker ends before the hooks go, and the boards end
// dark.
TEST(PacIo, DestroyingARunningObjectEndsTheWorkerFirst)
{
    // The writer and the line count live outside the inner scope: the writer is read after the
    // object is gone, and the hook may still count lines while the destructor runs.
    auto writer = std::make_shared<FakeBoardWriter>();
    std::atomic<int> lines{0};
    {
        PacIo pac;
        pac.messageHook = [&](const std::string&) { ++lines; };
        pac.installBoard(1, 0, 1, writer);
        pac.addEntry(pacEntry(1, PacKind::Hopper1, 3));
        pac.addEntry(pacEntry(2, PacKind::AlwaysOn));
        pac.startWorker();
        pac.hopperCoin(0, true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (writer->lastState(0, 0) != 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Output 1 is the motor and output 2 the always-on channel, so both together are 3. No
        // coin ever passes, so the motor is still running when the object is destroyed.
        EXPECT_EQ(writer->lastState(0, 0), 3) << "the hopper motor and the always-on channel";
    }
    EXPECT_EQ(writer->finalReportCount(), 1);
    EXPECT_EQ(writer->allOffCount(), 1);
    EXPECT_EQ(writer->lastState(0, 0), 0);
    EXPECT_GE(lines.load(), 2);
}

} // namespace
