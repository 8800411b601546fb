#pragma once
// The first-generation boards' benchmark: the configured driver on its test program (assembled
// at build time; an empty board when the program is absent), reported as machine seconds per
// wall second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

template <class Driver>
void runClassicTestProgram(benchmark::State& state, Driver& d, const char* programFile)
{
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/" + programFile, std::ios::binary);
    const std::vector<uint8_t> im{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!im.empty())
        d.placeRoms({im});
#else
    (void)programFile;
#endif
    d.hard_reset();
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t end = d.Total_cycles + Driver::kClock / 10;
        while (static_cast<int32_t>(end - d.Total_cycles) > 0)
            d.board.step();
        cycles += Driver::kClock / 10;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / Driver::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
