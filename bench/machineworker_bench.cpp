// The demo machine on its worker thread while the benchmark thread plays the user interface:
// every 16.7 ms it takes the machine's lock and reads a frame's outputs (lamps, reels, alpha
// display, LED digits). Reports how long the interface waited for the lock (p99 and worst, in
// ms) and how far machine time strayed from wall time times the speed factor (in per cent).
// Run it long for the figures: --benchmark_filter=OnWorker --benchmark_min_time=10
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demo/mpu4demohost.h"
#include "drivers/mpu4.h"
#include "drivers/tmpu4.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/machineworker.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_DemoMachineOnWorker(benchmark::State& state)
{
    const double speed = static_cast<double>(state.range(0));
    std::string error;
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = nullptr;
    {
        TicketLock held(machineapi::defaultMachineLock());
        drv = mpu4demo::attachToHost(host, error);
    }
    if (!drv) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int32_t hz = host.clockRate();
    std::vector<double> waits;
    int64_t machineCycles = 0;
    int checksum = 0;

    MachineWorker worker(nullptr, 1000);
    worker.setSpeedFactor(speed);
    uint32_t lastCycles = 0;
    {
        TicketLock held(worker.lock());
        lastCycles = host.totalCycles();
    }
    worker.start();
    const auto frame = std::chrono::microseconds(16667);
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (auto _ : state) {
        next += frame;
        std::this_thread::sleep_until(next);
        const Clock::time_point asked = Clock::now();
        TicketLock held(worker.lock());
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        for (int lamp = 0; lamp < 640; ++lamp)
            checksum += host.lampOn(lamp) ? 1 : 0;
        for (int reel = 0; reel < 6; ++reel)
            checksum += host.reelPosition(reel);
        for (int position = 0; position < 16; ++position)
            checksum += host.alphaChar(position);
        for (int digit = 0; digit < 64; ++digit)
            checksum += host.ledDigit(digit);
        const uint32_t now = host.totalCycles();
        machineCycles += now - lastCycles; // the 32-bit count wraps; differences do not
        lastCycles = now;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    worker.stop();
    {
        TicketLock held(worker.lock());
        machineCycles += host.totalCycles() - lastCycles;
    }
    benchmark::DoNotOptimize(checksum);

    std::sort(waits.begin(), waits.end());
    const size_t p99 = std::min(waits.size() - 1, waits.size() * 99 / 100);
    state.counters["wait_p99_ms"] = waits[p99];
    state.counters["wait_max_ms"] = waits.back();
    state.counters["frames"] = static_cast<double>(waits.size());
    const double machineSeconds = static_cast<double>(machineCycles) / hz;
    state.counters["machine_vs_wall_pct"] = (machineSeconds / (wall * speed) - 1.0) * 100.0;
    state.counters["machine_s"] = machineSeconds;
}

BENCHMARK(BM_DemoMachineOnWorker)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
