// Machine seconds per wall second of ACEVIDEO and the first-generation ACE1 and Proconn, each
// running its own test program headless; the host pulls ACEVIDEO's samples every 20 ms of machine
// time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/acez80.h"

namespace {

constexpr const Z80BoardMap* kAceMaps[] = {&kAceVideoMap, &kAce1Map, &kProconnMap};

std::vector<uint8_t> aceZ80Program(const Z80BoardMap& map)
{
#ifdef ZENDRY_Z80_PROGRAMS
    const std::string set = &map == &kAceVideoMap ? "acevideo" : &map == &kAce1Map ? "ace1" : "proconn";
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/leastz80_" + set + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)map;
    return {};
#endif
}

void BM_AceZ80TestProgram(benchmark::State& state)
{
    const Z80BoardMap& map = *kAceMaps[static_cast<size_t>(state.range(0))];
    state.SetLabel(map.system);
    const std::vector<uint8_t> image = aceZ80Program(map);
    if (image.empty()) {
        state.SkipWithError("the Z80 test program is missing");
        return;
    }
    std::unique_ptr<TLeastZ80> d = makeAceZ80(map.system, "bench.", "", nullptr, nullptr);
    const BoardWiring w = configureAceZ80(*d, {});
    d->loadRomImages({image});
    d->hard_reset();
    std::vector<int16_t> out(1280);
    const int32_t clock = map.clock;
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < clock) {
            const int32_t c = d->step();
            done += c;
            slice += c;
            if (slice >= clock / 50) {
                slice -= clock / 50;
                if (w.sound.fill)
                    w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_AceZ80TestProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
