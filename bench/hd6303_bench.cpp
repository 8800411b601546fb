// Machine seconds per wall second of the HD6303 machines running our own programs headless: the
// default spACE driver with both AY chips rendered every 1/50 s, and MACH2000E with both its
// processors meeting in the shared RAM.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/mach2000.h"
#include "drivers/tspace20.h"

namespace {

// Reads a whole program into memory from the folder named at build time. A file that can't be
// opened, or a build without that folder, gives an empty vector, which both benchmarks test before
// they create a driver.
std::vector<uint8_t> hd6303BenchProgram(const char* name)
{
#ifdef ZENDRY_SPACE_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SPACE_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

void BM_Space20TestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = hd6303BenchProgram("spaceprog.bin");
    if (image.empty()) {
        state.SkipWithError("spaceprog.bin is missing");
        return;
    }
    // The options carry only pointers to these two arrays. Declared ahead of the driver, they are
    // destroyed after it.
    std::array<uint8_t, 8> matrix{};
    std::array<uint8_t, 2> dips{};
    auto d = std::make_unique<TSPACE20>("bench.", "", nullptr);
    Space20Options o;
    o.romImages = {image};
    o.switchMatrix = matrix.data();
    o.dips = dips.data();
    const BoardWiring w = configureSpace20(*d, o);
    constexpr int32_t kSlice = SPACE::kClock / 50;
    // 64000 / 50 = 1280 samples, the sound of one slice at 64 kHz.
    std::vector<float> out(64000 / 50);
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t from = d->cycles64;
        // The last step may run past the slice, so the cycles really run are added below, not
        // kSlice.
        while (d->cycles64 - from < static_cast<uint64_t>(kSlice))
            d->step();
        w.sound.mix(out.data(), static_cast<int>(out.size()), 64000);
        cycles += static_cast<int64_t>(d->cycles64 - from);
    }
    benchmark::DoNotOptimize(out.data());
    // Fifty slices make about one machine second; if they take 0.01 s to run, the counter shows
    // about 100.
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / SPACE::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Space20TestProgram)->Unit(benchmark::kMillisecond);

void BM_Mach2000eTestPrograms(benchmark::State& state)
{
    const std::vector<uint8_t> main = hd6303BenchProgram("mach2000e_main.bin");
    const std::vector<uint8_t> sub = hd6303BenchProgram("mach2000e_sub.bin");
    if (main.empty() || sub.empty()) {
        state.SkipWithError("the MACH2000E programs are missing");
        return;
    }
    auto d = std::make_unique<TMACH2000E20>("bench.", "", nullptr, std::vector<std::string>{});
    const BoardWiring w = configureMach2000(*d, {});
    // Both images go in before the reset, because an HD6303 fetches its start address from a
    // vector in memory.
    d->loadRomImages({main});
    d->loadSubRomImages({sub});
    d->hard_reset();
    // The clock comes from the configured driver's map, so the slice and the rate below follow the
    // same figure.
    const int32_t clock = d->map->clock;
    const int32_t slice = clock / 50;
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t from = d->cycles64;
        while (d->cycles64 - from < static_cast<uint64_t>(slice))
            d->step();
        cycles += static_cast<int64_t>(d->cycles64 - from);
    }
    benchmark::DoNotOptimize(d->ram.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mach2000eTestPrograms)->Unit(benchmark::kMillisecond);

} // namespace
