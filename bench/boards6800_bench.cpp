// Machine seconds per wall second of the 1 MHz 6800-family boards, each running its own test
// program headless: the host pulls sound every 20 ms of machine time.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/mpu3.h"
#include "drivers/tblackbox20.h"
#include "drivers/tsys83_20.h"

namespace {

// Loads a program image and runs it on one of three boards, with one timed loop shared by all. An
// image that is absent comes back as an empty vector, and the case stops with an error before any
// driver is made. The image and a zeroed switch matrix travel in the options, so the configure
// call receives everything the board needs. Each case then passes two callbacks to runSeconds, one
// that steps its board and one that renders its sound, which hides their different step and sound
// interfaces from the loop.
std::vector<uint8_t> program6800(const std::string& name)
{
#ifdef ZENDRY_6800_PROGRAMS
    std::ifstream in(std::string(ZENDRY_6800_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// One iteration is at least one machine second. step must return the cycles it used, since these
// drive both the end of the second and the sound calls; mix is called with a buffer and its length
// after every fiftieth of the clock rate.
template <class Step, class Mix>
void runSeconds(benchmark::State& state, int32_t clock, Step&& step, Mix&& mix)
{
    std::vector<float> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < clock) {
            const int32_t c = step();
            done += c;
            slice += c;
            if (slice >= clock / 50) {
                // The excess is carried over: at a clock of 1000000 the slice is 20000, and
                // reaching 20004 leaves 4 for the next.
                slice -= clock / 50;
                mix(out.data(), static_cast<int>(out.size()));
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_Mpu3TestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = program6800("mpu3prog.bin");
    if (image.empty()) {
        state.SkipWithError("mpu3prog.bin is missing");
        return;
    }
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TMPU3>("bench.", "", nullptr);
    Mpu3Options o;
    o.romImages = {image};
    o.switchMatrix = matrix.data();
    const BoardWiring w = configureMpu3(*d, o);
    // 1280 values 50 times a machine second make the 64000 passed to mix.
    runSeconds(
        state, MPU3::kClock, [&] { return d->board.step(); },
        [&](float* out, int n) { w.sound.mix(out, n, 64000); });
}
BENCHMARK(BM_Mpu3TestProgram)->Unit(benchmark::kMillisecond);

void BM_BlackboxTestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = program6800("bbprog.bin");
    if (image.empty()) {
        state.SkipWithError("bbprog.bin is missing");
        return;
    }
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TBLACKBOX20>("bench.", "", nullptr);
    BlackboxOptions o;
    o.romImages = {image};
    o.switchMatrix = matrix.data();
    o.boardOptions = {{104, 1}};
    const BoardWiring w = configureBlackbox(*d, o);
    // This board's sound is filled as 16-bit samples, so the loop's float buffer goes unused. pcm
    // must hold at least the n values the loop asks for, which is 1280.
    std::vector<int16_t> pcm(1280);
    runSeconds(
        state, TBLACKBOX20::kClock, [&] { return d->step(); },
        [&](float*, int n) { w.sound.fill(pcm.data(), n); });
}
BENCHMARK(BM_BlackboxTestProgram)->Unit(benchmark::kMillisecond);

void BM_Sys83TestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = program6800("sys83prog.bin");
    if (image.empty()) {
        state.SkipWithError("sys83prog.bin is missing");
        return;
    }
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TSYS83_20>("bench.", "", nullptr);
    Sys83Options o;
    o.romImages = {image};
    o.switchMatrix = matrix.data();
    const BoardWiring w = configureSys83(*d, o);
    std::vector<int16_t> pcm(1280);
    // As with the Blackbox, the callback ignores the float buffer and takes only its length.
    runSeconds(
        state, TSYS83_20::kClock, [&] { return d->step(); },
        [&](float*, int n) { w.sound.fill(pcm.data(), n); });
}
BENCHMARK(BM_Sys83TestProgram)->Unit(benchmark::kMillisecond);

} // namespace
