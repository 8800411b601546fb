// Machine seconds per wall second of the PHOENIX family at its 6.144 MHz, each running the Z180
// test program headless with eight reels fitted; the host pulls sound every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tphoenix.h"

namespace {

std::vector<uint8_t> phoenixProgram()
{
#ifdef ZENDRY_Z80_PROGRAMS
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/phoenixprog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

constexpr const char* kSystems[] = {"PHOENIX", "PHOENIX2", "OXO"};

void BM_PhoenixTestProgram(benchmark::State& state)
{
    const char* system = kSystems[state.range(0)];
    state.SetLabel(system);
    const std::vector<uint8_t> image = phoenixProgram();
    if (image.empty()) {
        state.SkipWithError("the PHOENIX program is missing");
        return;
    }
    std::unique_ptr<TPHOENIXBASE20> d = makePhoenix(system, "bench.", "", nullptr);
    PhoenixOptions o;
    o.reels.assign(8, Z20LayoutReel{true, 0, 96, 12});
    const BoardWiring w = configurePhoenix(*d, o);
    d->loadRomImages({image});
    d->hard_reset();
    std::vector<int16_t> out(1280);
    constexpr int32_t kClock = 6144000;
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < kClock) {
            const int32_t c = d->step();
            done += c;
            slice += c;
            if (slice >= kClock / 50) {
                slice -= kClock / 50;
                w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_PhoenixTestProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
