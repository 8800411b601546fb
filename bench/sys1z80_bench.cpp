// Machine seconds per wall second of the second-generation SYS1 and PROCONN, COINMASTER and
// ELECTROCOIN (both its processors), each running its own test program headless; the host pulls
// the sound (and COINMASTER's frame) every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/leastz80run.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"

namespace {

// Argument 0 runs SYS1 with the "ace1" program and argument 1 runs PROCONN with its own. Both
// boards come from the same factory and are set up by the same steps.
void BM_Sys1FamilyTestProgram(benchmark::State& state)
{
    const bool proconn = state.range(0) == 1;
    state.SetLabel(proconn ? "PROCONN" : "SYS1");
    const std::vector<uint8_t> image = leastz80bench::testProgram(proconn ? "proconn" : "ace1");
    if (image.empty()) {
        state.SkipWithError("the Z80 test program is missing");
        return;
    }
    std::unique_ptr<TSys1Family> d = makeSys1Family(proconn ? "PROCONN" : "SYS1", "bench.", "", nullptr);
    const BoardWiring w = configureSys1Family(*d, {});
    // The stream needs both rates before any sound is pulled: 48,000 samples a second out, and the
    // board's own clock for the times going in.
    d->sound.stream.core.init(48000, d->map->clock);
    d->loadRomImages({image});
    // Reset comes after the ROM is loaded, so the processor starts on the program.
    d->hard_reset();
    leastz80bench::runMachineSeconds(state, *d, w, d->map->clock, false);
}
BENCHMARK(BM_Sys1FamilyTestProgram)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_CoinmasterTestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = leastz80bench::testProgram("coinmaster");
    if (image.empty()) {
        state.SkipWithError("the Z80 test program is missing");
        return;
    }
    auto d = std::make_unique<TCOINMASTER20>("bench.", "", nullptr, nullptr, nullptr);
    const BoardWiring w = configureCoinmaster(*d, {});
    d->sound.stream.core.init(48000, d->map->clock);
    d->loadRomImages({image});
    d->hard_reset();
    // The last argument is true here alone, as this board has a frame to pull along with its
    // sound.
    leastz80bench::runMachineSeconds(state, *d, w, d->map->clock, true);
}
BENCHMARK(BM_CoinmasterTestProgram)->Unit(benchmark::kMillisecond);

void BM_EcoinBothProcessors(benchmark::State& state)
{
    // The main processor runs the same "ace1" program as SYS1, while the sound processor has one
    // of its own. If either is missing the benchmark is skipped, so a result always covers both
    // processors.
    const std::vector<uint8_t> main = leastz80bench::testProgram("ace1");
    const std::vector<uint8_t> sound = leastz80bench::testProgram("ecoinsnd");
    if (main.empty() || sound.empty()) {
        state.SkipWithError("the Z80 test programs are missing");
        return;
    }
    auto d = std::make_unique<TECOIN20>("bench.", "", nullptr, nullptr);
    const BoardWiring w = configureEcoin(*d, {});
    // Taken by reference so that the board's own streams are set up, and not copies of them.
    for (Z20CoreStream& s : d->streams)
        s.core.init(48000, TECOIN20::kClock);
    d->loadRomImages({main});
    d->loadSoundImages({sound});
    // One reset after both sets of ROM images are in, so neither processor starts without its
    // program.
    d->hard_reset();
    leastz80bench::runMachineSeconds(state, *d, w, TECOIN20::kClock, false);
}
BENCHMARK(BM_EcoinBothProcessors)->Unit(benchmark::kMillisecond);

} // namespace
