// The MPU4 plasma machine, headless through the machine host's run slices: the 6809 and the
// plasma board's 68000 interleaved, our own programs sending link bytes and 512-byte frames over
// the Z8530, the host taking the frames: machine seconds per wall second.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tmpu4plasma.h"
#include "machine/host/machinecontext.h"

namespace {

std::vector<uint8_t> plasmaBenchProgram(const char* name)
{
#ifdef ZENDRY_PLASMA_PROGRAMS
    std::ifstream in(std::string(ZENDRY_PLASMA_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

void BM_Mpu4PlasmaMachine(benchmark::State& state)
{
    const std::vector<uint8_t> main = plasmaBenchProgram("plasmamain.bin");
    const std::vector<uint8_t> plasma = plasmaBenchProgram("plasmaprog.bin");
    if (main.empty() || plasma.empty()) {
        state.SkipWithError("the plasma test programs were not built");
        return;
    }
    MachineContext ctx;
    MachineHost& h = ctx.host();
    auto driver = std::make_unique<TMPU4PLASMA>("game.", ".", nullptr, std::vector<std::string>{});
    TMPU4PLASMA* d = driver.get();
    Mpu4Options o;
    o.printTags = false;
    o.outputRate = 48000;
    BoardWiring w = configureMpu4Plasma(*d, o);
    d->placePlasmaRoms({plasma}, false);
    d->master.loadRomImages({main});
    h.attachBoard(std::move(driver), std::move(w));
    d->hard_reset();
    std::array<uint8_t, 512> frame{};
    uint64_t plasmaCycles = 0;
    for (auto _ : state) {
        // The 6809 program sends its bytes once; a reset each machine second keeps the 68000
        // answering with frames.
        d->hard_reset();
        h.runSlice(MPU4_20::kClock);
        while (d->popFrame(frame.data()))
            benchmark::DoNotOptimize(frame.data());
        plasmaCycles += PLASMA68K::kClock;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["plasma_cycles_per_s"] =
        benchmark::Counter(static_cast<double>(plasmaCycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mpu4PlasmaMachine)->Unit(benchmark::kMillisecond);

} // namespace
