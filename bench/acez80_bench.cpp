// Machine seconds per wall second of ACEVIDEO and the first-generation ACE1 and Proconn, each
// running its own test program headless; the host pulls ACEVIDEO's samples every 20 ms of machine
// time.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/leastz80run.h"
#include "drivers/acez80.h"

namespace {

constexpr const Z80BoardMap* kAceMaps[] = {&kAceVideoMap, &kAce1Map, &kProconnMap};

void BM_AceZ80TestProgram(benchmark::State& state)
{
    const Z80BoardMap& map = *kAceMaps[static_cast<size_t>(state.range(0))];
    state.SetLabel(map.system);
    const std::vector<uint8_t> image = leastz80bench::testProgram(&map == &kAceVideoMap ? "acevideo"
                                                                  : &map == &kAce1Map   ? "ace1"
                                                                                        : "proconn");
    if (image.empty()) {
        state.SkipWithError("the Z80 test program is missing");
        return;
    }
    std::unique_ptr<TLeastZ80> d = makeAceZ80(map.system, "bench.", "", nullptr, nullptr);
    const BoardWiring w = configureAceZ80(*d, {});
    d->loadRomImages({image});
    d->hard_reset();
    leastz80bench::runMachineSeconds(state, *d, w, map.clock, false);
}
BENCHMARK(BM_AceZ80TestProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
