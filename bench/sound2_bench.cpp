// The machine render path: samples per second of machine sound through the hooks, the
// sampled-sound engine with two tune voices and busy YMZ280B and MPU5 voices, the effect buffer
// and the output levels.
#include "sound/core/machineaudio.h"
#include "sound/core/sample.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void buildEngine(Sample& engine)
{
    std::vector<std::uint8_t> rom(480, 0);
    rom[5] = 2;
    rom.resize(0x200);
    for (int k = 0; k < 200; ++k) {
        rom.push_back(127);
        for (int i = 0; i < 127; ++i)
            rom.push_back(static_cast<std::uint8_t>(i * 37));
    }
    rom.push_back(0);
    engine.decodeImage(rom, 15);

    std::vector<std::uint8_t> pcm(65536);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::uint8_t>(i * 7);
    engine.ymz.setRom(pcm.data(), pcm.size());
    auto reg = [&](int r, int v) {
        engine.ymz.writeAddress(static_cast<std::uint8_t>(r));
        engine.ymz.writeData(static_cast<std::uint8_t>(v));
    };
    reg(0xFF, 0x80);
    for (int n = 0; n < 4; ++n) {
        reg(0x00 + 4 * n, 0x7F);
        reg(0x02 + 4 * n, 200);
        reg(0x03 + 4 * n, 8);
        reg(0x43 + 4 * n, 0x80); // end 0x8000, loop 0 .. 0x8000
        reg(0x42 + 4 * n, 0x80);
        reg(0x01 + 4 * n, 0x80 | 0x40 | 0x10);
    }
}

void BM_MachineRenderPerSecond(benchmark::State& state)
{
    Z20MachineAudio audio;
    Sample engine;
    buildEngine(engine);
    std::uint8_t flag = 1;
    audio.sampledFlag = &flag;
    audio.engine = &engine;
    audio.hostSm = std::make_unique<Z20SoundManager>();
    audio.renderHookA = [](std::int16_t* b, int n) {
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<std::int16_t>(i * 13);
    };
    audio.volumePercent = 80;
    audio.outputGain = 1.5f;
    constexpr std::int64_t kClock = 1000000;
    std::vector<std::int16_t> out(4096);
    std::uint32_t cycles = 0;
    std::int64_t samples = 0;
    for (auto _ : state) {
        // One second of machine time in 10 ms slices, as the run loop renders it.
        for (int slice = 0; slice < 100; ++slice) {
            if (!engine.voice[0].active)
                engine.play(1, 0);
            if (!engine.voice[1].active)
                engine.play(1, 1);
            cycles += 10000;
            audio.mixHostVoices(10000, kClock);
            samples += audio.renderAudio(out.data(), 4096, cycles, kClock);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(samples);
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineRenderPerSecond)->Unit(benchmark::kMillisecond);

} // namespace
