// The demo machine headless: machine seconds per wall second of the MPU4 board running our own
// program, with PTM IC2, the timer tone and the AY stepped every cycle, the sound frames mixed
// and drained every 20 ms as the host would.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/mpu4demo.h"
#include "demo/mpu4demohost.h"
#include "drivers/mpu4.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"

namespace {

// attract: the machine left alone; play: a player feeding coins and pressing start, so the reels,
// meters, display and the win tune keep running.
void runDemo(benchmark::State& state, bool play)
{
    auto b = std::make_unique<MPU4_20>();
    uint32_t total = 0;
    std::string error;
    if (!mpu4demo::startBoard(*b, &total, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    b->setSampleRate(44100);
    std::vector<int16_t> pulled(882);
    uint8_t& coins = b->switches[mpu4demo::kCoinSwitch[3] >> 3];
    uint8_t& start = b->switches[mpu4demo::kStartSwitch >> 3];
    const auto coinBit = static_cast<uint8_t>(1u << (mpu4demo::kCoinSwitch[3] & 7));
    const auto startBit = static_cast<uint8_t>(1u << (mpu4demo::kStartSwitch & 7));
    int64_t cycles = 0;
    int64_t frame = 0;
    int frames = 0;
    for (auto _ : state) {
        // One machine second, drained every 20 ms; the player acts on the frame boundaries.
        int64_t done = 0;
        while (done < MPU4_20::kClock) {
            const int32_t c = b->step();
            done += c;
            frame += c;
            if (frame >= 34400) {
                frame -= 34400;
                b->pullSamples(pulled.data(), static_cast<int32_t>(pulled.size()));
                ++frames;
                if (play) {
                    // A coin every 4 s, start pressed for 100 ms every 1.6 s.
                    coins = (frames % 200) < 5 ? static_cast<uint8_t>(coins | coinBit)
                                               : static_cast<uint8_t>(coins & ~coinBit);
                    start = (frames % 80) < 5 ? static_cast<uint8_t>(start | startBit)
                                              : static_cast<uint8_t>(start & ~startBit);
                }
            }
        }
        cycles += done;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / MPU4_20::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_DemoMachineAttract(benchmark::State& state)
{
    runDemo(state, false);
}
void BM_DemoMachinePlaying(benchmark::State& state)
{
    runDemo(state, true);
}

// The same machine attached to the process's machine host and run in 20 ms slices, as the
// program runs it: the host's step loop and its per-step services on top of the board.
void BM_DemoMachineHostSlices(benchmark::State& state)
{
    std::string error;
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = mpu4demo::attachToHost(host, error);
    if (!drv) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int16_t> pulled(882);
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t start = drv->Total_cycles;
        for (int slice = 0; slice < 50; ++slice) {
            host.runSlice(34400);
            drv->board.pullSamples(pulled.data(), static_cast<int32_t>(pulled.size()));
        }
        cycles += drv->Total_cycles - start;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / MPU4_20::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

BENCHMARK(BM_DemoMachineAttract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoMachinePlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoMachineHostSlices)->Unit(benchmark::kMillisecond);

} // namespace
