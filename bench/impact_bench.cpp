/*
 * Times an emulated IMPACT board running a program read from a path fixed at build time. The
 * driver is wired, given the program and reset, in that order, then stepped directly without a
 * machine host while its sound is pulled at intervals. A program that is absent or empty skips the
 * benchmark before a driver is made.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/timpact.h"

namespace {

std::vector<uint8_t> impactBenchProgram()
{
#ifdef ZENDRY_IMPACT_PROGRAM
    std::ifstream in(ZENDRY_IMPACT_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// One machine second of the IMPACT test program (timer interrupts, VFD, lamp strobes), headless,
// with the host's sound pull every 20 ms at 48 kHz: machine seconds per wall second.
void BM_ImpactTestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> prog = impactBenchProgram();
    if (prog.empty()) {
        state.SkipWithError("the IMPACT test program was not built");
        return;
    }
    std::vector<std::string> roms;
    auto d = std::make_unique<TIMPACT>("game.", ".", &roms);
    BoardWiring w = configureImpact(*d, ImpactOptions{});
    d->placeRoms({prog});
    d->hard_reset();
    std::vector<int16_t> out(960);
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < TIMPACT::kClock) {
            const int32_t c = d->step();
            done += c;
            slice += c;
            if (slice >= 200000) {
                // Subtracting keeps the overshoot, so pulls don't drift: a slice ending at 200,006
                // cycles starts the next one at 6. Each pull fills 960 samples, 48000 / 50.
                slice -= 200000;
                w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TIMPACT::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_ImpactTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
