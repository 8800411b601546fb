#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tscorpion2classic.h"
#include "sound/core/sample.h"

namespace {

// The first-generation SCORPION2 headless on its test program: machine seconds per wall second.
void BM_Scorpion2ClassicTestProgram(benchmark::State& state)
{
    auto engine = std::make_unique<Sample>();
    auto d = std::make_unique<TSCORPION2>("game.", ".", nullptr);
    Scorpion2ClassicConfig config;
    config.engine = engine.get();
    configureScorpion2Classic(*d, config, nullptr);
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/sc2classicprog.bin", std::ios::binary);
    const std::vector<uint8_t> im{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!im.empty())
        d->placeRoms({im});
#endif
    d->hard_reset();
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t end = d->Total_cycles + TSCORPION2::kClock / 10;
        while (static_cast<int32_t>(end - d->Total_cycles) > 0)
            d->board.step();
        cycles += TSCORPION2::kClock / 10;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TSCORPION2::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Scorpion2ClassicTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
