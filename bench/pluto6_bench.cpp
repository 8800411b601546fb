// The PLUTO6 board running its own ColdFire test program headless: the main loop reading inputs,
// latching lamps, stepping reels, reading a card sector, talking ccTalk to the coin acceptor and
// taking random-number frames each pass, with its display text written and its DMA sound blocks
// playing, and the hopper and ticket motors running at first. One machine second per iteration,
// in slices of 10 ms as the machine host runs them, through the board's batch steps (bounded by
// the 64-cycle service points) or through single steps; the host's sound pull of each slice runs
// too. The counters give machine seconds per wall second (1 is real time; 2 is 80 million cycles
// a second). A second case measures the sound pull alone: items are output samples at 48 kHz.
#include "drivers/tests/pluto6rig.h"
#include "drivers/tpluto6.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string pluto6BenchProgram()
{
#ifdef ZENDRY_PLUTO6_PROGRAM
    std::ifstream in(ZENDRY_PLUTO6_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void runPluto6(benchmark::State& state, bool batch)
{
    const std::string text = pluto6BenchProgram();
    if (text.empty()) {
        state.SkipWithError("pluto6prog.s19 is missing");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zendry-pluto6-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> roms{(dir / "p.s19").string()};
    std::ofstream(roms[0], std::ios::binary) << text;
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = std::make_unique<TPluto6>(dir.string() + "/game.", dir.string(), &roms, table);
    PLUTO6& b = d->board;
    wirePluto6TestBoard(b);
    b.ata.disk.assign(8 * 512, 0x5A);
    d->load_intelhex();
    d->hard_reset();
    std::filesystem::remove_all(dir);
    constexpr uint64_t kSlice = PLUTO6::kClock / 100;
    std::vector<int32_t> mix(480);
    uint64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t start = b.cycles64;
        for (int s = 0; s < 100; ++s) {
            if (batch) {
                uint64_t total = 0;
                uint32_t steps = 0;
                while (total < kSlice && steps < mcf5206e::kStepLimit)
                    if (!b.batchStep(0, kSlice, steps, total))
                        break;
                b.leaveBatch();
            } else {
                const uint64_t end = b.cycles64 + kSlice;
                while (b.cycles64 < end)
                    d->step();
            }
            std::fill(mix.begin(), mix.end(), 0);
            b.soundPull(mix.data(), static_cast<int>(mix.size()), 48000);
        }
        cycles += b.cycles64 - start;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / PLUTO6::kClock, benchmark::Counter::kIsRate);
    state.counters["cycles_per_s"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

void BM_Pluto6HeadlessBatch(benchmark::State& state)
{
    runPluto6(state, true);
}
void BM_Pluto6HeadlessSteps(benchmark::State& state)
{
    runPluto6(state, false);
}
// The pull on a ring kept full: 1,000 samples at 48 kHz per call.
void BM_Pluto6SoundPull(benchmark::State& state)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto b = std::make_unique<PLUTO6>(table);
    for (uint32_t i = 0; i < PLUTO6::kSoundRing; ++i)
        b->sndRing[i] = static_cast<int16_t>(i * 7);
    std::vector<int32_t> mix(1000);
    for (auto _ : state) {
        b->sndRd = 0;
        b->sndWr = PLUTO6::kSoundRing;
        b->soundPull(mix.data(), 1000, 48000);
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

BENCHMARK(BM_Pluto6HeadlessBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pluto6SoundPull);
BENCHMARK(BM_Pluto6HeadlessSteps)->Unit(benchmark::kMillisecond);

} // namespace
