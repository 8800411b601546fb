// The MPU4 machine with the Dealem video extension, headless through the machine host's run
// slices: our own 6809 program beside the CRT controller, an NMI and a whole 320 x 248 frame
// rendered at every vertical sync (about 52 a second): machine seconds per wall second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "drivers/tmpu4dealem.h"
#include "machine/host/machinecontext.h"

namespace {

std::vector<uint8_t> dealemBenchProgram()
{
#ifdef ZENDRY_DEALEM_PROGRAM
    std::ifstream in(ZENDRY_DEALEM_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void BM_DealemMachine(benchmark::State& state)
{
    const std::vector<uint8_t> program = dealemBenchProgram();
    if (program.empty()) {
        state.SkipWithError("the Dealem test program was not built");
        return;
    }
    MachineContext ctx;
    MachineHost& h = ctx.host();
    auto driver = std::make_unique<TMPU4DEALEM>("game.", ".", nullptr);
    TMPU4DEALEM* d = driver.get();
    Mpu4Options o;
    o.printTags = false;
    o.outputRate = 48000;
    BoardWiring w = configureMpu4Dealem(*d, o);
    std::vector<uint8_t> tiles(65536), prom(16);
    for (size_t i = 0; i < tiles.size(); ++i)
        tiles[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < prom.size(); ++i)
        prom[i] = static_cast<uint8_t>(i * 17);
    d->setTiles(tiles.data(), tiles.size());
    d->setColourProm(prom.data(), prom.size());
    d->board.loadRomImages({program});
    h.attachBoard(std::move(driver), std::move(w));
    d->hard_reset();
    uint32_t frames = 0;
    for (auto _ : state) {
        const uint32_t before = d->frames;
        h.runSlice(MPU4_20::kClock);
        frames += d->frames - before;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DealemMachine)->Unit(benchmark::kMillisecond);

} // namespace
