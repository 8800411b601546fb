/*
 * Measures how many emulated seconds two board drivers manage per wall second. Each benchmark
 * builds a driver, wires it with printing off, loads its test program and hands the driver and its
 * wiring to the shared runSeconds() loop. A program that cannot be read comes back empty and is
 * not loaded; runSeconds() then recognises the gap by a zero reset vector and skips the run.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"

namespace {

// A file that fails to open also gives an empty vector, because the stream iterators then yield
// nothing.
std::vector<uint8_t> mpuProgram(const std::string& name)
{
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// One machine second of the drivers' test program, headless, with the speaker toggled on every
// pass of the main loop and the host's sound pull every 20 ms at 64 kHz: machine seconds per
// wall second.
template <class Driver, class Wiring> void runSeconds(benchmark::State& state, Driver& d, Wiring& w)
{
    if (d.peekByte(0xFFFE) == 0 && d.peekByte(0xFFFF) == 0) {
        state.SkipWithError("the test program was not built");
        return;
    }
    // The 300 steps let the program get going after the reset before the poke changes its RAM.
    d.hard_reset();
    for (int i = 0; i < 300; ++i)
        w.run.step();
    d.pokeByte(0x26, 1); // the speaker toggles
    // 20 ms at 64 kHz is 1280 samples.
    std::vector<int16_t> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < Driver::kClock) {
            const int32_t c = d.step();
            done += c;
            slice += c;
            if (slice >= 20000) {
                // Subtracting keeps the overshoot, so the pulls do not drift: a step that ends at
                // 20003 leaves 3 cycles for the next slice.
                slice -= 20000;
                w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        // Adds the cycles really run, since the last step may pass kClock.
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / Driver::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_Mpu2TestProgram(benchmark::State& state)
{
    auto d = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    Mpu2Options o;
    o.print = false;
    BoardWiring w = configureMpu2(*d, o);
    const std::vector<uint8_t> im = mpuProgram("mpu2prog.bin");
    // The program is the second image; the first is 2 KB filled with 0x01.
    if (!im.empty())
        d->loadRomImages({std::vector<uint8_t>(0x800, 0x01), im});
    runSeconds(state, *d, w);
}
BENCHMARK(BM_Mpu2TestProgram)->Unit(benchmark::kMillisecond);

void BM_Mpu1TestProgram(benchmark::State& state)
{
    auto d = std::make_unique<TMPU1>("game.", ".", nullptr);
    Mpu1Options o;
    o.print = false;
    BoardWiring w = configureMpu1(*d, o);
    const std::vector<uint8_t> im = mpuProgram("mpu1prog.bin");
    if (!im.empty())
        d->placeRoms({im});
    runSeconds(state, *d, w);
}
BENCHMARK(BM_Mpu1TestProgram)->Unit(benchmark::kMillisecond);

} // namespace
