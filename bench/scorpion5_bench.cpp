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

void BM_Scorpion5Headless(benchmark::State& state)
{
    const std::vector<uint8_t> image = scorpion5BenchProgram();
    if (image.empty()) {
        state.SkipWithError("scorpion5prog.bin is missing");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zendry-scorpion5-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> roms{(dir / "p.bin").string()};
    std::ofstream(roms[0], std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = std::make_unique<TSCORPION5_20>(dir.string() + "/game.", dir.string(), &roms, table);
    d->load_intelhex();
    d->hard_reset();
    std::filesystem::remove_all(dir);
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

} // namespace
