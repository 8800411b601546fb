// The SCORPION1 and SYS85 machines running their test programs headless, the AY clocked every
// cycle with a tone and noise playing, the sound rendered 50 times a machine second.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tscorpion1.h"
#include "drivers/tsys85.h"

namespace {

// Reads a whole program image, or gives an empty vector when the file cannot be opened or no
// program folder was compiled in; the cases then stop with an error instead of timing an empty
// board. Otherwise each case configures its driver with a zeroed switch matrix, loads the image,
// resets, starts the AY and enters the timed loop. That loop steps the driver and pulls sound
// through the wiring the configure call returned, so driver and matrix stay alive in the case's
// own scope until it ends.
std::vector<uint8_t> testProgram(const std::string& name)
{
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// Tone A, noise on B, both loud: the AY's output changes all the time.
template <class Driver> void startAy(Driver& d, uint16_t address, uint16_t data)
{
    // Pairs of register and value. In register 7, the mixer, a 0 bit switches a source on: 0x2E is
    // 101110 in binary, which leaves just bit 0 (tone A) and bit 4 (noise on B) on.
    const std::array<std::array<uint8_t, 2>, 5> regs = {{{0, 0x40}, {6, 0x08}, {7, 0x2E}, {8, 15}, {9, 15}}};
    for (const auto& r : regs) {
        d.writeMemory(address, r[0]);
        d.writeMemory(data, r[1]);
    }
}

template <class Driver, class Wiring>
void runMachineSeconds(benchmark::State& state, Driver& d, const Wiring& w)
{
    std::vector<int16_t> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < Driver::kClock) {
            const int32_t c = d.step();
            done += c;
            slice += c;
            if (slice >= 20000) {
                // Subtracting keeps the remainder, so sound calls do not drift: a slice of 20003
                // cycles leaves 3 for the next.
                slice -= 20000;
                w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        // The last step can run past kClock, so the cycles really done are summed, not the nominal
        // second.
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(d.cycles64);
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / Driver::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_Scorpion1TestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = testProgram("sc1prog.bin");
    if (image.empty()) {
        state.SkipWithError("sc1prog.bin is missing");
        return;
    }
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TSCORPION1_20>("bench.", "", nullptr);
    Scorpion1Options o;
    o.switchMatrix = matrix.data();
    o.print = false;
    o.layoutTag = [](int tag, int fallback) { return tag == 83 ? 1 : fallback; };
    const BoardWiring w = configureScorpion1(*d, o);
    // The image goes in before the reset, so the processor starts with its program in place; the
    // AY is written after it, so the reset cannot undo the tone.
    d->loadRomImages({image});
    d->hard_reset();
    startAy(*d, 0x3201, 0x3001);
    runMachineSeconds(state, *d, w);
}
BENCHMARK(BM_Scorpion1TestProgram)->Unit(benchmark::kMillisecond);

void BM_Sys85TestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = testProgram("sys85prog.bin");
    if (image.empty()) {
        state.SkipWithError("sys85prog.bin is missing");
        return;
    }
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TSYS85_20>("bench.", "", nullptr);
    Sys85Options o;
    o.switchMatrix = matrix.data();
    o.print = false;
    const BoardWiring w = configureSys85(*d, o);
    d->loadRomImages({image});
    d->hard_reset();
    startAy(*d, 0x3200, 0x3000);
    runMachineSeconds(state, *d, w);
}
BENCHMARK(BM_Sys85TestProgram)->Unit(benchmark::kMillisecond);

} // namespace
