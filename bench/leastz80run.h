#pragma once
// One machine second of a board on the Z80 board base, run headless, as the least Z80 machines'
// benchmarks measure it: the host pulls sound (and, when asked, the video frame) every 20 ms of
// machine time. Reports machine seconds per wall second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/leastz80.h"

namespace leastz80bench {

// The test program leastz80_<set>.bin the build assembled, or empty.
inline std::vector<uint8_t> testProgram(const std::string& set)
{
#ifdef ZENDRY_Z80_PROGRAMS
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/leastz80_" + set + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)set;
    return {};
#endif
}

// Driver: any driver whose step runs one instruction (with what it clocks) and gives its cycles.
template <class Driver>
inline void runMachineSeconds(benchmark::State& state, Driver& d, const BoardWiring& w, int32_t clock,
                              bool pullFrames)
{
    std::vector<int16_t> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < clock) {
            const int32_t c = d.step();
            done += c;
            slice += c;
            if (slice >= clock / 50) {
                slice -= clock / 50;
                if (w.sound.fill)
                    w.sound.fill(out.data(), static_cast<int>(out.size()));
                if (pullFrames && w.displays.videoFrame) {
                    int width = 0, height = 0;
                    benchmark::DoNotOptimize(w.displays.videoFrame(width, height));
                }
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

} // namespace leastz80bench
