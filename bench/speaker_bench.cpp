#include <benchmark/benchmark.h>

#include <vector>

#include "sound/core/speakerstream.h"

namespace {

// A board's speaker line toggling every 325 cycles of a 1 MHz clock (a 1.5 kHz beep), the board
// stepping 4 cycles at a time, the host pulling every 20 ms at 64 kHz.
void BM_SpeakerStreamMachineSeconds(benchmark::State& state)
{
    Z20SpeakerStream s;
    s.setSampleRate(64000);
    std::vector<int16_t> out(1280);
    int32_t toggle = 325;
    bool level = false;
    int64_t samples = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 50; ++frame) {
            for (int32_t t = 0; t < Z20SpeakerStream::kFrame; t += 4) {
                toggle -= 4;
                if (toggle <= 0) {
                    toggle += 325;
                    level = !level;
                    s.setLevel(level);
                }
                s.clock(4);
            }
            s.pull(out.data(), static_cast<int32_t>(out.size()));
            samples += static_cast<int64_t>(out.size());
        }
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_SpeakerStreamMachineSeconds)->Unit(benchmark::kMillisecond);

} // namespace
