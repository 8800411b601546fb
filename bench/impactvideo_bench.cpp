// The IMPACT machine with its video board, headless through the machine host's run slices: the
// 68000 beside the GSP at half its cycles, the GSP's program drawn and its scan lines put through
// the Bt477 every frame: machine seconds per wall second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "drivers/tests/impactvgsp.h"
#include "drivers/timpactv.h"
#include "machine/host/machinecontext.h"

namespace {

void BM_ImpactVideoMachine(benchmark::State& state)
{
    constexpr uint32_t kOrigin = 0xFF800000u;
    MachineContext ctx;
    MachineHost& h = ctx.host();
    auto driver = std::make_unique<TIMPACTV>("game.", ".", nullptr);
    TIMPACTV* d = driver.get();
    BoardWiring w = configureImpactVideo(*d, ImpactOptions{});
    // The 68000 spins in NOPs; the GSP's program goes in through the host port as the 68000
    // program of the tests puts it.
    const uint8_t head[] = {0x00, 0x40, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), d->board.rom.begin());
    const uint8_t loop[] = {0x4E, 0x71, 0x4E, 0x71, 0x60, 0xFA};
    std::copy(std::begin(loop), std::end(loop), d->board.rom.begin() + 0x400);
    h.attachBoard(std::move(driver), std::move(w));
    d->hard_reset();
    impactvgsp::loadThroughHostPort(*d, kOrigin, impactvgsp::gspProgram(kOrigin));
    int fw = 0, fh = 0;
    for (auto _ : state) {
        h.runSlice(TIMPACT::kClock);
        benchmark::DoNotOptimize(d->videoFrame(fw, fh));
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImpactVideoMachine)->Unit(benchmark::kMillisecond);

} // namespace
