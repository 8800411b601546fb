// An in-process set of 1, 4 and 16 demo machines, each with its own machine context.
// Paced: every machine on its own worker in real time (1 ms periods) for three wall seconds; the
// machine seconds run per wall second in total, and each machine's lag behind wall time (the worst
// and the mean, in ms). Flat out: every machine on a thread of its own running 1 ms slices as fast
// as it can; the machine seconds per wall second of all of them together and of the slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/loadgame.h"

namespace {

using Clock = std::chrono::steady_clock;

// One machine of the set, on a copy of the demo's folder of its own.
struct DemoSetMachine {
    testsupport::TempDir dir;
    MachineContext ctx;
    bool loaded = false;
    DemoSetMachine()
    {
        const std::string gam = mpu4demo::copyTo(dir.path() + "/");
        loaded = !gam.empty() && ctx.loadGame(gam);
    }
    double seconds() { return static_cast<double>(ctx.totalCycles()) / ctx.clockRate(); }
};

bool buildSet(benchmark::State& state, std::vector<std::unique_ptr<DemoSetMachine>>& set)
{
    installGameLoader();
    for (int64_t i = 0; i < state.range(0); ++i) {
        set.push_back(std::make_unique<DemoSetMachine>());
        if (!set.back()->loaded) {
            state.SkipWithError(("the demo did not load: " + set.back()->ctx.lastLoadError()).c_str());
            return false;
        }
    }
    return true;
}

void BM_DemoSetPaced(benchmark::State& state)
{
    std::vector<std::unique_ptr<DemoSetMachine>> set;
    if (!buildSet(state, set))
        return;
    double total = 0, worstLag = 0, meanLag = 0, wallSeconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<MachineWorker>> workers;
        std::vector<double> before;
        for (auto& m : set) {
            before.push_back(m->seconds());
            workers.push_back(std::make_unique<MachineWorker>(&m->ctx, 1000));
        }
        const auto t0 = Clock::now();
        for (auto& w : workers)
            w->start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        for (auto& w : workers)
            w->stop();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        wallSeconds += wall;
        double sumLag = 0;
        for (std::size_t i = 0; i < set.size(); ++i) {
            const double ran = set[i]->seconds() - before[i];
            total += ran;
            const double lag = std::max(0.0, wall - ran) * 1000.0;
            worstLag = std::max(worstLag, lag);
            sumLag += lag;
        }
        meanLag = sumLag / static_cast<double>(set.size());
    }
    state.counters["machine_s_per_s"] = total / wallSeconds;
    state.counters["worst_lag_ms"] = worstLag;
    state.counters["mean_lag_ms"] = meanLag;
}

void BM_DemoSetFlatOut(benchmark::State& state)
{
    std::vector<std::unique_ptr<DemoSetMachine>> set;
    if (!buildSet(state, set))
        return;
    double total = 0, slowest = 0, wallSeconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<double> ran(set.size(), 0.0);
        std::vector<std::thread> threads;
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < set.size(); ++i) {
            threads.emplace_back([&, i] {
                DemoSetMachine& m = *set[i];
                const double start = m.seconds();
                const int32_t slice = m.ctx.clockRate() / 1000;
                while (!stop.load(std::memory_order_relaxed))
                    m.ctx.runSlice(slice);
                ran[i] = m.seconds() - start;
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop.store(true);
        for (std::thread& t : threads)
            t.join();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        wallSeconds += wall;
        for (double r : ran)
            total += r;
        slowest = *std::min_element(ran.begin(), ran.end()) / wall;
    }
    state.counters["machine_s_per_s"] = total / wallSeconds;
    state.counters["slowest_machine_s_per_s"] = slowest;
}

// Sets of 1, 4 and 16 machines, each run once over its wall time.
void demoSets(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_DemoSetPaced)->Apply(demoSets);
BENCHMARK(BM_DemoSetFlatOut)->Apply(demoSets);

} // namespace
