// The SCORPION5 board running its own ColdFire test program headless: the program's main loop
// with the tick interrupt every 40,960 cycles and the video chip enabled, one machine second per
// iteration through the driver's step. The counters give machine seconds per wall second (1 is
// real time) and instructions per second.
#include "drivers/tscorpion5.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> scorpion5BenchProgram()
{
#ifdef ZENDRY_SCORPION5_PROGRAM
    std::ifstream in(ZENDRY_SCORPION5_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// The driver with the program loaded; null when the program is missing.
std::unique_ptr<TSCORPION5_20> scorpion5BenchMachine(MachineGlobals& table)
{
    const std::vector<uint8_t> image = scorpion5BenchProgram();
    if (image.empty())
        return nullptr;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zendry-scorpion5-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> roms{(dir / "p.bin").string()};
    std::ofstream(roms[0], std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    auto d = std::make_unique<TSCORPION5_20>(dir.string() + "/game.", dir.string(), &roms, table);
    d->load_intelhex();
    d->hard_reset();
    std::filesystem::remove_all(dir);
    return d;
}

void BM_Scorpion5Headless(benchmark::State& state)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = scorpion5BenchMachine(table);
    if (!d) {
        state.SkipWithError("scorpion5prog.bin is missing");
        return;
    }
    uint64_t cycles = 0, instructions = 0;
    for (auto _ : state) {
        const uint64_t end = d->runCycles + TSCORPION5_20::kClock;
        const uint64_t start = d->runCycles;
        while (d->runCycles < end) {
            d->step();
            ++instructions;
        }
        cycles += d->runCycles - start;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TSCORPION5_20::kClock, benchmark::Counter::kIsRate);
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["interrupts"] = static_cast<double>(d->board.interrupts);
}
BENCHMARK(BM_Scorpion5Headless)->Unit(benchmark::kMillisecond);

// The same program in the host's run slices of 10 ms through the board's batch entry: quiet
// windows run back to back. The counters add the speed log's: instructions inside windows,
// steps that clocked every device, and why windows ended.
void BM_Scorpion5Batched(benchmark::State& state)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = scorpion5BenchMachine(table);
    if (!d) {
        state.SkipWithError("scorpion5prog.bin is missing");
        return;
    }
    constexpr int32_t kSlice = TSCORPION5_20::kClock / 100;
    uint64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t start = d->runCycles;
        while (d->runCycles - start < TSCORPION5_20::kClock) {
            int32_t steps = 0;
            d->board.runBatched(d->Total_cycles, kSlice, steps);
        }
        cycles += d->runCycles - start;
    }
    const SCORPION5_20& b = d->board;
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TSCORPION5_20::kClock, benchmark::Counter::kIsRate);
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(b.quietSteps + b.fullSteps), benchmark::Counter::kIsRate);
    state.counters["quiet"] = static_cast<double>(b.quietSteps);
    state.counters["full"] = static_cast<double>(b.fullSteps);
    for (int i = 0; i < SCORPION5_20::kReasons; ++i)
        if (b.reasons[static_cast<size_t>(i)])
            state.counters["reason" + std::to_string(i)] =
                static_cast<double>(b.reasons[static_cast<size_t>(i)]);
}
BENCHMARK(BM_Scorpion5Batched)->Unit(benchmark::kMillisecond);

} // namespace
