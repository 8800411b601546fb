// Machine seconds per wall second of the seven early Z80 machines, each running its own test
// program headless: the host pulls sound (where the board has any) and the video boards' frame
// every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/leastz80run.h"

namespace {

void BM_LeastZ80TestProgram(benchmark::State& state)
{
    const Z80BoardMap& map = *kLeastZ80Maps[static_cast<size_t>(state.range(0))];
    state.SetLabel(map.system);
    const std::vector<uint8_t> image = leastz80bench::testProgram(&map == &kSummitVidMap   ? "summit"
                                                                  : &map == &kMarianVidMap ? "marian"
                                                                                           : "top");
    if (image.empty()) {
        state.SkipWithError("the least Z80 program is missing");
        return;
    }
    std::unique_ptr<TLeastZ80> d = makeLeastZ80(map.system, "bench.", "", nullptr);
    const BoardWiring w = configureLeastZ80(*d, {});
    d->loadRomImages({image});
    d->hard_reset();
    leastz80bench::runMachineSeconds(state, *d, w, map.clock, true);
}
BENCHMARK(BM_LeastZ80TestProgram)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
