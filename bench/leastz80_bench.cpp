// Machine seconds per wall second of the seven early Z80 machines, each running its own test
// program headless: the host pulls sound (where the board has any) and the video boards' frame
// every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/leastz80.h"

namespace {

std::vector<uint8_t> leastZ80Program(const Z80BoardMap& map)
{
#ifdef ZENDRY_Z80_PROGRAMS
    const std::string set = &map == &kSummitVidMap ? "summit" : &map == &kMarianVidMap ? "marian" : "top";
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/leastz80_" + set + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)map;
    return {};
#endif
}

void BM_LeastZ80TestProgram(benchmark::State& state)
{
    const Z80BoardMap& map = *kLeastZ80Maps[static_cast<size_t>(state.range(0))];
    state.SetLabel(map.system);
    const std::vector<uint8_t> image = leastZ80Program(map);
    if (image.empty()) {
        state.SkipWithError("the least Z80 program is missing");
        return;
    }
    std::unique_ptr<TLeastZ80> d = makeLeastZ80(map.system, "bench.", "", nullptr);
    const BoardWiring w = configureLeastZ80(*d, {});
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
                if (w.displays.videoFrame) {
                    int width = 0, height = 0;
                    benchmark::DoNotOptimize(w.displays.videoFrame(width, height));
                }
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_LeastZ80TestProgram)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
