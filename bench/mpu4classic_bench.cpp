#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tmpu4classic.h"

namespace {

// The first-generation MPU4 headless on its test program: machine seconds per wall second.
void BM_Mpu4ClassicTestProgram(benchmark::State& state)
{
    auto d = std::make_unique<TMPU4>("game.", ".", nullptr);
    configureMpu4Classic(*d, {}, nullptr);
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/mpu4classicprog.bin", std::ios::binary);
    const std::vector<uint8_t> im{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!im.empty())
        d->placeRoms({im});
#endif
    d->hard_reset();
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t end = d->Total_cycles + TMPU4::kClock / 10;
        while (static_cast<int32_t>(end - d->Total_cycles) > 0)
            d->board.step();
        cycles += TMPU4::kClock / 10;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TMPU4::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu4ClassicTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
