/*
 * Checks the ticket lock by itself, then the machine calls that take it, then the separation of
 * machine contexts. The lock tests read its ticket counters, which show who entered and how often
 * without relying on timing. The call tests use the same counters to prove that a call on a bound
 * machine takes the lock once and gives it back, even when it throws.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fakemachine.h"
#include "machine/host/machinecalls.h"

namespace {
// Counts only threads that have stopped spinning and gone to sleep, so on return the newest one
// has surely drawn its ticket. It loops for ever if the count is never reached.
void waitFor(TicketMutex& m, uint32_t waiting)
{
    while (m.waiters() != waiting)
        std::this_thread::yield();
}

struct Calls : MachineCalls {
    using MachineCalls::MachineCalls;
};
} // namespace

TEST(TicketMutex, ReentryCountsAndOnlyTheLastUnlockReleases)
{
    TicketMutex m;
    const uint64_t serving = m.nowServing();
    m.lock();
    m.lock();
    m.lock();
    EXPECT_EQ(m.owner(), TicketMutex::currentThreadId());
    EXPECT_EQ(m.depth(), 3u);
    // The first lock drew ticket 0, so the next is 1; three draws would have made it 3.
    EXPECT_EQ(m.nextTicket(), 1u); // re-entry draws no ticket
    m.unlock();
    m.unlock();
    EXPECT_EQ(m.owner(), TicketMutex::currentThreadId());
    EXPECT_EQ(m.nowServing(), serving);
    m.unlock();
    EXPECT_EQ(m.owner(), 0u);
    EXPECT_EQ(m.depth(), 0u);
    EXPECT_EQ(m.nowServing(), serving + 1);
}

// Each worker starts only once the one before it sleeps in the queue, which fixes the tickets as
// B, C, D. The order they enter in must then match in every round.
TEST(TicketMutex, WaitersEnterInTicketOrderWhileTheOwnerReenters)
{
    for (int round = 0; round < 20; ++round) {
        TicketMutex m;
        std::mutex orderLock;
        std::vector<char> order;
        m.lock();
        m.lock();
        auto worker = [&](char name) {
            m.lock();
            m.lock();
            {
                // Keeps the vector sound even if the lock under test let two threads in at once.
                std::lock_guard<std::mutex> g(orderLock);
                order.push_back(name);
            }
            m.unlock();
            m.unlock();
        };
        std::thread b(worker, 'B');
        waitFor(m, 1);
        std::thread c(worker, 'C');
        waitFor(m, 2);
        std::thread d(worker, 'D');
        waitFor(m, 3);
        m.unlock();
        EXPECT_EQ(m.waiters(), 3u); // the first unlock of a re-entered lock hands nothing over
        m.unlock();
        b.join();
        c.join();
        d.join();
        EXPECT_EQ(order, (std::vector<char>{'B', 'C', 'D'}));
    }
}

// The counter is a plain long, so two threads inside at once could lose an increment. Four threads
// of 500 rounds give 2000, and nowServing is also 2000, not 4000, because the inner lock draws no
// ticket.
TEST(TicketMutex, ManyThreadsKeepTheCountExact)
{
    TicketMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                TicketLock outer(m);
                TicketLock inner(m);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 2000);
    EXPECT_EQ(m.owner(), 0u);
    EXPECT_EQ(m.nowServing(), 2000u);
}

TEST(MachineCalls, AThrowingOperationReleasesTheLock)
{
    ScriptedMachine sm;
    TicketMutex lock;
    Calls calls(&sm.ctx, &lock);
    sm.host().board.inputs.keypad = [](int, int) -> bool { throw std::runtime_error("keypad failed"); };
    EXPECT_THROW(calls.buttonAction(5, 0, 0, nullptr), std::runtime_error);
    EXPECT_EQ(lock.owner(), 0u);
    // This must be another thread: the calling thread would simply re-enter a lock it still held,
    // while this one would block.
    std::thread other([&] {
        TicketLock g(lock);
        EXPECT_EQ(lock.owner(), TicketMutex::currentThreadId());
    });
    other.join();
    // One turn for the call that threw and one for the other thread.
    EXPECT_EQ(lock.nowServing(), 2u);
}

TEST(MachineCalls, BoundCallsReachTheirMachineUnboundTheDefault)
{
    ScriptedMachine sm;
    TicketMutex lock;
    Calls bound(&sm.ctx, &lock);
    bound.setSwitch(5, true);
    EXPECT_TRUE(sm.closed(5));
    EXPECT_EQ(lock.nowServing(), 1u);

    // Unbound: a lock handed over with no machine is dropped and never touched.
    Calls unbound(nullptr, &lock);
    EXPECT_EQ(unbound.boundLock(), nullptr);
    EXPECT_EQ(unbound.totalCycles(), defaultMachine().totalCycles());
    unbound.setVolume(150);
    EXPECT_EQ(defaultMachine().volume(), 150);
    // The default machine is shared by the whole process, so its volume is put back for later
    // tests.
    defaultMachine().setVolume(100);
    // Still 1, from setSwitch on the bound calls: the unbound ones drew no ticket.
    EXPECT_EQ(lock.nextTicket(), 1u);
    EXPECT_EQ(bound.volume(), 100);

    // A callback passed through stays empty when empty.
    bound.setMetersHook(nullptr);
    EXPECT_FALSE(sm.host().metersHook);
    int calls = 0;
    bound.setMetersHook([&] { ++calls; });
    sm.host().clearDrift();
    EXPECT_EQ(calls, 1);
}

TEST(MachineContext, ContextsAreIsolated)
{
    ScriptedMachine a, b;
    a.host().setSwitch(5, true);
    // Switch 5 is bit 5 of the first matrix byte: 1 << 5 = 0x20.
    EXPECT_EQ(a.host().matrix()[0], 0x20);
    EXPECT_EQ(b.host().matrix()[0], 0);
    EXPECT_EQ(machineGlobals().matrix[0] & 0x20, 0);

    const auto ea = a.ctx.globals().entries();
    const auto eb = b.ctx.globals().entries();
    const auto ep = machineGlobals().entries();
    // Entry by entry, the two contexts and the process-wide block must point to different storage;
    // one shared address would let machines change each other.
    for (int i = 0; i < MachineGlobals::kEntries; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NE(ea[i], nullptr);
        EXPECT_NE(ea[i], eb[i]);
        EXPECT_NE(ea[i], ep[i]);
        EXPECT_NE(eb[i], ep[i]);
    }
    EXPECT_EQ(a.ctx.globals().isContext, 1);
    EXPECT_EQ(b.ctx.globals().isContext, 1);
    EXPECT_EQ(machineGlobals().isContext, 0);
    // The block's pointer slot starts at its big buffer; its list is empty; its engine is reset.
    EXPECT_EQ(*a.ctx.globals().pointerSlot, a.ctx.globals().buffer30k);
    EXPECT_EQ(a.ctx.globals().listHead->next, a.ctx.globals().listHead);
    EXPECT_EQ(a.sample()->resets, 1);
    EXPECT_EQ(*a.ctx.globals().attachedDriver, a.drv);
    EXPECT_EQ(a.drv->statusHooks, a.ctx.globals().statusHooks);
}
