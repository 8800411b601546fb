// Machine seconds per wall second of the PHOENIX family at its 6.144 MHz, each running the Z180
// test program headless with eight reels fitted, and of IGTS+ running its 8051 program with five;
// the host pulls sound every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tigtsplus.h"
#include "drivers/tphoenix.h"

namespace {

// Gives an empty vector both when the program directory is not defined at build time and when the
// file can't be opened, so callers need just one test for a missing program.
std::vector<uint8_t> phoenixProgram(const char* name)
{
#ifdef ZENDRY_Z80_PROGRAMS
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// Runs the board a machine second an iteration, pulling sound every 20 ms.
template <class Driver>
void runMachineSeconds(benchmark::State& state, Driver& d, const BoardWiring& w, int32_t clock)
{
    std::vector<int16_t> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        // Both counts start again with each iteration, so cycles run past the end of one machine
        // second are not taken off the next; they still count in the total.
        int64_t done = 0, slice = 0;
        while (done < clock) {
            const int32_t c = d.step();
            done += c;
            slice += c;
            if (slice >= clock / 50) {
                // Subtracting the period instead of clearing keeps the overshoot of the last step,
                // so the pulls don't drift later. At 6144000 Hz the period is 122880 cycles: a
                // step that brings the slice to 122885 leaves 5 for the next one.
                slice -= clock / 50;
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

// Indexed by the benchmark's argument, so the DenseRange of the registration below must end at the
// last index here.
constexpr const char* kSystems[] = {"PHOENIX", "PHOENIX2", "OXO"};

void BM_PhoenixTestProgram(benchmark::State& state)
{
    const char* system = kSystems[state.range(0)];
    state.SetLabel(system);
    const std::vector<uint8_t> image = phoenixProgram("phoenixprog.bin");
    if (image.empty()) {
        state.SkipWithError("the PHOENIX program is missing");
        // SkipWithError only marks the run as failed; without the return the board would be set up
        // with an empty image.
        return;
    }
    std::unique_ptr<TPHOENIXBASE20> d = makePhoenix(system, "bench.", "", nullptr);
    PhoenixOptions o;
    o.reels.assign(8, Z20LayoutReel{true, 0, 96, 12});
    // The wiring is kept for the whole run because the timed loop pulls sound through it. The
    // board is configured first, then gets its ROM image, and is reset last so that it starts from
    // the loaded program.
    const BoardWiring w = configurePhoenix(*d, o);
    d->loadRomImages({image});
    d->hard_reset();
    runMachineSeconds(state, *d, w, 6144000);
}
BENCHMARK(BM_PhoenixTestProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_IgtsPlusTestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = phoenixProgram("igtsplusprog.bin");
    if (image.empty()) {
        state.SkipWithError("the IGTS+ program is missing");
        return;
    }
    auto d = std::make_unique<TIGTSPLUS_20>("bench.", "", nullptr, nullptr);
    IgtsPlusOptions o;
    o.reels.assign(5, Z20LayoutReel{true, 0, 96, 12});
    const BoardWiring w = configureIgtsPlus(*d, o);
    d->loadRomImages({image});
    d->hard_reset();
    // The clock passed here sets both the length of the machine second and the 20 ms sound period,
    // so it has to be the clock of the board being run.
    runMachineSeconds(state, *d, w, TIGTSPLUS_20::kClock);
}
BENCHMARK(BM_IgtsPlusTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
