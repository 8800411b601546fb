#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "fakemachine.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinecalls.h"
#include "machine/host/machineworker.h"
#include "probe.h"

namespace {

constexpr int64_t kMs = 1000000;
constexpr auto kPatience = std::chrono::seconds(10);
constexpr int32_t kNoRun = -1;

// A clock that stands still while the worker sleeps: each sleep waits until the test moves the
// clock on by the length of the next period, so the test steps the worker one period at a time.
class SteppedClock final : public WorkerClock {
public:
    int64_t now() override
    {
        std::lock_guard<std::mutex> g(m_);
        return t_;
    }
    void sleepUntil(int64_t deadline) override
    {
        std::unique_lock<std::mutex> g(m_);
        deadlines_.push_back(deadline);
        ++asleep_;
        cv_.notify_all();
        cv_.wait(g, [&] { return !steps_.empty() || free_; });
        if (!steps_.empty()) {
            t_ += steps_.front();
            steps_.pop_front();
        } else {
            t_ = std::max(t_, deadline);
        }
    }
    // Waits until the worker has gone to sleep n times in all.
    [[nodiscard]] bool waitAsleep(int n)
    {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, kPatience, [&] { return asleep_ >= n; });
    }
    int asleep()
    {
        std::lock_guard<std::mutex> g(m_);
        return asleep_;
    }
    // Lets the sleeping worker wake with the clock ns later and run one period.
    void advance(int64_t ns)
    {
        std::lock_guard<std::mutex> g(m_);
        steps_.push_back(ns);
        cv_.notify_all();
    }
    // From now on every sleep ends at its deadline at once.
    void runFree()
    {
        std::lock_guard<std::mutex> g(m_);
        free_ = true;
        cv_.notify_all();
    }
    int64_t lastDeadline()
    {
        std::lock_guard<std::mutex> g(m_);
        return deadlines_.back();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int64_t t_ = 0;
    int asleep_ = 0;
    bool free_ = false;
    std::deque<int64_t> steps_;
    std::vector<int64_t> deadlines_;
};

// A context machine on a worker with a stepped clock, logging every slice as the hook sees it
// and the cycles each run is asked for.
struct WorkerRig {
    ScriptedMachine m;
    SteppedClock clock;
    MachineWorker worker{&m.ctx, 1000, &clock};
    // Written on the worker thread, read by the test while the worker sleeps.
    // Per period: the cycles each slice ran, kNoRun for a slice that ran the hook only.
    std::vector<std::vector<int32_t>> periods;
    int hooksOutsideLock = 0;

    explicit WorkerRig(int32_t hz)
    {
        m.cyclesPerStep = 1;
        m.host().cyclesPerSecond = hz;
        m.host().board.run.sliceStart = [this](int32_t c) { periods.back().back() = c; };
        worker.setBeforeSliceHook([this](MachineContext*) {
            if (worker.lock().owner() != TicketMutex::currentThreadId())
                ++hooksOutsideLock;
            periods.back().push_back(kNoRun);
        });
    }
    ~WorkerRig()
    {
        clock.runFree();
        worker.stop();
    }
    // Starts the worker and lets it run its first, empty period.
    void start()
    {
        periods.emplace_back();
        worker.start();
        ASSERT_TRUE(clock.waitAsleep(1)) << "the worker never went to sleep";
    }
    // One period of the given wall length; the slices it ran.
    std::vector<int32_t> period(int64_t ns)
    {
        const int n = clock.asleep();
        periods.emplace_back();
        clock.advance(ns);
        EXPECT_TRUE(clock.waitAsleep(n + 1)) << "the worker did not finish its period";
        return periods.back();
    }
};

} // namespace

TEST(MachineWorker, CyclesDuePerPeriodAndTheirSlices)
{
    struct Case {
        const char* name;
        int32_t hz;
        std::vector<int64_t> periods;
        std::vector<std::vector<int32_t>> slices;
    };
    const std::vector<int32_t> stall(50, 4000);
    const Case cases[] = {
        {"4 MHz, 1.0 ms", 4000000, {kMs}, {{4000}}},
        {"4 MHz, 2.5 ms: three lock holds", 4000000, {5 * kMs / 2}, {{4000, 4000, 2000}}},
        {"1,500 Hz carries the fraction", 1500, {kMs, kMs, kMs, kMs}, {{1}, {1, 1}, {1}, {1, 1}}},
        {"rate 0: one zero-cycle slice", 0, {kMs, kMs}, {{kNoRun}, {kNoRun}}},
        {"a 300 ms stall makes up 50 ms", 4000000, {300 * kMs}, {stall}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRig rig(c.hz);
        rig.start();
        EXPECT_EQ(rig.periods[0], std::vector<int32_t>{kNoRun}); // the first period measures nothing
        for (size_t i = 0; i < c.periods.size(); ++i)
            EXPECT_EQ(rig.period(c.periods[i]), c.slices[i]) << "period " << i;
        EXPECT_EQ(rig.hooksOutsideLock, 0);
    }
}

TEST(MachineWorker, AStallMovesTheDeadlineToNow)
{
    WorkerRig rig(4000000);
    rig.start();
    rig.period(kMs);
    EXPECT_EQ(rig.clock.lastDeadline(), 2 * kMs);
    rig.period(5 * kMs / 2); // 0.5 ms late: the deadline keeps its beat
    EXPECT_EQ(rig.clock.lastDeadline(), 3 * kMs);
    rig.period(300 * kMs);
    EXPECT_EQ(rig.clock.lastDeadline(), rig.clock.now());
}

TEST(MachineWorker, PauseRunsTheHookOnlyAndDropsTheFraction)
{
    WorkerRig rig(1500);
    rig.start();
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{1}); // 0.5 carried
    rig.worker.setPaused(true);
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{kNoRun});
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{kNoRun});
    rig.worker.setPaused(false);
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{1}); // 1.5, not 2.0: the fraction went
    EXPECT_EQ(rig.period(kMs), (std::vector<int32_t>{1, 1}));
}

TEST(MachineWorker, SpeedFactorMultipliesTheCyclesNotTheSlice)
{
    WorkerRig rig(4000000);
    rig.worker.setSpeedFactor(2.5);
    rig.start();
    EXPECT_EQ(rig.period(kMs), (std::vector<int32_t>{4000, 4000, 2000}));
    rig.worker.setSpeedFactor(-3.0);
    EXPECT_EQ(rig.worker.speedFactor(), 0.0);
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{kNoRun});
}

TEST(MachineWorker, FlatOutRunsSlicesBackToBackUntilSwitchedOff)
{
    WorkerRig rig(4000000);
    std::vector<int32_t> after;
    int afterOutsideLock = 0;
    rig.worker.setAfterSliceHook([&](int32_t cycles) {
        afterOutsideLock += rig.worker.lock().owner() != TicketMutex::currentThreadId() ? 1 : 0;
        after.push_back(cycles);
        if (after.size() == 5)
            rig.worker.setFlatOut(false);
    });
    rig.start();
    rig.worker.setFlatOut(true);
    // The clock stands still, yet five slices of 16 ms of machine time run with no sleep between
    // them; then the period owes nothing for the time spent flat out.
    const int32_t s = 64000;
    EXPECT_EQ(rig.period(kMs), (std::vector<int32_t>{s, s, s, s, s, kNoRun}));
    EXPECT_EQ(after, (std::vector<int32_t>{s, s, s, s, s}));
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{4000});
    // Paused wins over flat out.
    rig.worker.setPaused(true);
    rig.worker.setFlatOut(true);
    EXPECT_EQ(rig.period(kMs), std::vector<int32_t>{kNoRun});
    EXPECT_EQ(after.size(), 6u);
    EXPECT_EQ(rig.hooksOutsideLock, 0);
    EXPECT_EQ(afterOutsideLock, 0);
}

TEST(MachineWorker, StopBeforeStartAndOnItsOwnThread)
{
    WorkerRig rig(4000000);
    rig.worker.stop(); // never started: returns at once
    EXPECT_FALSE(rig.worker.isRunning());

    std::atomic<bool> refused{false};
    rig.m.host().board.run.sliceStart = nullptr; // this test keeps no log of periods
    rig.worker.setBeforeSliceHook([&](MachineContext*) {
        try {
            rig.worker.stop();
        } catch (const std::system_error& e) {
            refused = e.code() == std::errc::resource_deadlock_would_occur;
        }
    });
    rig.worker.start();
    ASSERT_TRUE(rig.clock.waitAsleep(1));
    EXPECT_TRUE(rig.worker.isRunning());
    EXPECT_TRUE(refused);
    rig.clock.runFree();
    rig.worker.stop();
    EXPECT_FALSE(rig.worker.isRunning());
}

TEST(MachineWorker, TwoWorkersHoldTheTimerResolutionOnce)
{
    int begins = 0, ends = 0;
    setTimerResolutionObserver({[&] { ++begins; }, [&] { ++ends; }});
    {
        WorkerRig a(1000), b(1000);
        a.start();
        b.start();
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(timerResolutionCount(), 2);
        a.clock.runFree();
        a.worker.stop();
        EXPECT_EQ(ends, 0);
        b.clock.runFree();
        b.worker.stop();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(timerResolutionCount(), 0);
    }
    highTimerResolution(false); // off with a count of 0 changes nothing
    EXPECT_EQ(ends, 1);
    setTimerResolutionObserver({});
}

// The slice request keeps what the user chose for the thread (its nice value), and a worker
// makes it for its own thread. Kernels without custom slices report none and change nothing.
TEST(MachineWorker, PromptWakeupsShortenTheSliceAndKeepTheNiceValue)
{
    struct Seen {
        bool taken = false;
        std::uint64_t sliceBefore = 0, sliceAfter = 0;
        int niceBefore = 0, niceAfter = 0;
    } seen;
    std::thread([&] {
        // A thread may always lower its own priority; the request must not raise it back. The
        // tests may run under nice already, so the value is read rather than assumed.
        errno = 0;
        (void)::nice(5);
        errno = 0;
        seen.niceBefore = ::nice(0);
        seen.sliceBefore = currentThreadSliceNs();
        seen.taken = preferPromptWakeups();
        seen.sliceAfter = currentThreadSliceNs();
        errno = 0;
        seen.niceAfter = ::nice(0);
    }).join();
    EXPECT_GE(seen.niceBefore, 5);
    EXPECT_EQ(seen.niceAfter, seen.niceBefore);
    if (seen.sliceBefore == 0) {
        EXPECT_EQ(seen.sliceAfter, 0u) << "a kernel without custom slices";
    } else {
        EXPECT_TRUE(seen.taken);
        EXPECT_EQ(seen.sliceAfter, kPromptSliceNs);
    }

    WorkerRig rig(1000);
    std::atomic<std::uint64_t> workerSlice{1};
    rig.m.host().board.run.sliceStart = nullptr; // this test keeps no log of periods
    rig.worker.setBeforeSliceHook([&](MachineContext*) { workerSlice = currentThreadSliceNs(); });
    rig.start();
    EXPECT_EQ(workerSlice.load(), seen.sliceBefore == 0 ? 0u : kPromptSliceNs);
}

TEST(MachineWorker, ACallWaitingDuringASliceIsServedBeforeTheNextSlice)
{
    ScriptedMachine m;
    m.host().cyclesPerSecond = 100000;
    SteppedClock clock;
    MachineWorker worker(&m.ctx, 1000, &clock);
    std::vector<std::string> log; // under the machine's lock
    std::mutex flagMutex;
    std::condition_variable flagCv;
    bool inSlice = false;
    int slices = 0;
    bool sawWaiter = false;
    worker.setBeforeSliceHook([&](MachineContext*) {
        log.push_back("slice " + std::to_string(++slices));
        if (slices != 3)
            return;
        {
            std::lock_guard<std::mutex> g(flagMutex);
            inSlice = true;
        }
        flagCv.notify_all();
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (worker.lock().waiters() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        sawWaiter = worker.lock().waiters() == 1;
    });
    clock.runFree();
    worker.start();
    {
        std::unique_lock<std::mutex> g(flagMutex);
        ASSERT_TRUE(flagCv.wait_for(g, kPatience, [&] { return inSlice; }));
    }
    {
        TicketLock held(worker.lock());
        log.push_back("ui");
    }
    {
        // Until the worker has run on past the call.
        const auto until = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            TicketLock held(worker.lock());
            if (slices >= 5 || std::chrono::steady_clock::now() > until)
                break;
        }
    }
    worker.stop();
    EXPECT_TRUE(sawWaiter);
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[2], "slice 3");
    EXPECT_EQ(log[3], "ui");
    EXPECT_EQ(log[4], "slice 4");
}

// The default machine on a worker: the interface thread's calls go through the unbound calling
// interface and so take the default machine's lock; the steps always run under it.
TEST(MachineWorker, DefaultMachineTakesCallsFromAnotherThread)
{
    MachineHost& h = defaultMachine();
    auto driver = std::make_unique<FakeDriver>();
    FakeDriver* d = driver.get();
    std::atomic<int> unlockedSteps{0};
    uint8_t nvram[16] = {};
    BoardWiring wiring;
    wiring.run.step = [&] {
        if (machineapi::defaultMachineLock().owner() != TicketMutex::currentThreadId())
            ++unlockedSteps;
        d->Total_cycles += 10;
    };
    wiring.persistence.nvram = nvram;
    wiring.persistence.nvramLength = sizeof nvram;
    h.attachBoard(std::move(driver), std::move(wiring));
    h.cyclesPerSecond = 2000000;

    struct View : MachineCalls {};
    View view;
    EXPECT_FALSE(view.runsOnWorker());
    {
        MachineWorker worker(nullptr, 1000);
        worker.start();
        EXPECT_TRUE(view.runsOnWorker());
        const uint32_t before = view.totalCycles();
        uint32_t seen = before;
        int reads = 0;
        const auto until = std::chrono::steady_clock::now() + kPatience;
        // Calls interleave with at least a hundred of the worker's periods (200,000 cycles).
        for (int i = 0; (i < 20000 || seen - before < 200000) && std::chrono::steady_clock::now() < until;
             ++i) {
            const int sw = i % 64;
            view.pressSwitch(sw);
            EXPECT_TRUE(view.switchByte(sw / 8) & (1 << (sw % 8)));
            view.releaseSwitch(sw);
            reads += view.alphaChar(i % 16) >= -1;
            reads += view.lampOn(i % 640) ? 1 : 0;
            const uint32_t now = view.totalCycles();
            EXPECT_GE(now - before, seen - before); // machine time never runs backwards
            seen = now;
        }
        EXPECT_GE(view.totalCycles() - before, 200000u);
        EXPECT_GT(reads, 0);
        worker.stop();
    }
    EXPECT_FALSE(view.runsOnWorker());
    EXPECT_EQ(unlockedSteps, 0);
    for (int sw = 0; sw < 64; ++sw)
        EXPECT_FALSE(view.switchByte(sw / 8) & (1 << (sw % 8))) << sw;
    h.attachBoard(nullptr, BoardWiring{});
}

TEST(MachineWorker, SlowSliceLogIsSwitchedByItsVariable)
{
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* ms;
        bool logged;
    };
    const Case cases[] = {
        {"switched on, 25 ms", {"TAMB_WORKER_LOG=1"}, "25", true},
        {"switched on, 20 ms is not slow", {"TAMB_WORKER_LOG=1"}, "20", false},
        {"switched off", {}, "25", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const probe::Result r = probe::run(HOST_PROBE, {"slow-slice", c.ms}, c.env);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = probe::lines(r.out);
        ASSERT_EQ(lines.size(), c.logged ? 2u : 1u) << r.out;
        EXPECT_EQ(lines.back(), "sliced");
        if (c.logged) {
            EXPECT_EQ(lines[0].rfind("[worker 0x", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("] slow slice 25.0 ms: step 0.0 (0 cycles), audio 0.0, work 25.0"),
                      std::string::npos)
                << lines[0];
        }
    }
}
