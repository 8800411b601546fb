/*
 * Measures the emulated speed of the video board with both of its programs running. The two images
 * are read from disk, the video one is split into two ROM halves, and the driver is reset and
 * stepped one machine second per pass. Sound is pulled along the way and finished frames are
 * counted. If either image is empty, the benchmark is skipped before a driver is built.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tmpu4vid.h"

namespace {

std::vector<uint8_t> mpu4VidBenchProgram(const char* name)
{
#ifdef ZENDRY_MPU4VID_PROGRAMS
    std::ifstream in(std::string(ZENDRY_MPU4VID_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// One machine second of the MPU4 video test programs, headless: both processors interleaved, the
// SCN2674's interrupts writing row palettes, a frame built about every 20 ms, the SAA1099 sampled
// every 226 video cycles, and the host's sound pull every 20 ms at 48 kHz: machine seconds per
// wall second.
void BM_Mpu4VideoTestPrograms(benchmark::State& state)
{
    const std::vector<uint8_t> main = mpu4VidBenchProgram("mpu4vidmain.bin");
    const std::vector<uint8_t> video = mpu4VidBenchProgram("mpu4vidvideo.bin");
    if (main.empty() || video.empty()) {
        state.SkipWithError("the MPU4 video test programs were not built");
        return;
    }
    std::vector<std::string> roms;
    auto d = std::make_unique<TMPU4VID>("game.", ".", &roms, std::vector<std::string>{});
    Mpu4VidOptions o;
    o.printTags = false;
    o.main.outputRate = 48000;
    BoardWiring w = configureMpu4Vid(*d, o);
    // Even offsets go to one ROM and odd offsets to the other: 12 34 56 78 becomes 12 56 and 34
    // 78.
    std::vector<uint8_t> even, odd;
    for (size_t i = 0; i < video.size(); ++i)
        (i % 2 ? odd : even).push_back(video[i]);
    d->placeVideoRoms({even, odd});
    d->master.loadRomImages({main});
    // The reset follows the loading of both ROM sets, so the processors start from the programs'
    // own vectors.
    d->hard_reset();
    // 20 ms at the 48000 Hz set in outputRate is 960 samples; the two have to change together.
    std::vector<int16_t> out(960);
    int64_t cycles = 0;
    uint32_t frames = 0;
    for (auto _ : state) {
        const uint32_t frames0 = d->video.frames;
        int64_t done = 0, slice = 0;
        while (done < MPU4_20::kClock) {
            const int32_t c = d->step();
            done += c;
            slice += c;
            if (slice >= MPU4_20::kClock / 50) {
                // The remainder is carried over, which keeps the average at 50 pulls per machine
                // second.
                slice -= MPU4_20::kClock / 50;
                w.sound.fill(out.data(), static_cast<int>(out.size()));
            }
        }
        cycles += done;
        frames += d->video.frames - frames0;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / MPU4_20::kClock, benchmark::Counter::kIsRate);
    // This rate is per wall second: at 50 frames per machine second and ten times real speed it
    // would show 500.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu4VideoTestPrograms)->Unit(benchmark::kMillisecond);

} // namespace
