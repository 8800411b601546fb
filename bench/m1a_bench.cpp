#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tm1a.h"

namespace {

std::vector<uint8_t> m1aImage(const std::string& name)
{
#ifdef ZENDRY_M1A_PROGRAMS
    std::ifstream in(std::string(ZENDRY_M1A_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// A sound ROM with a phrase area and one long ADPCM phrase.
std::vector<uint8_t> okiRom()
{
    std::vector<uint8_t> f(0x10000, 0);
    f[5] = 0x02;
    f[6] = 0x20;
    f[7] = 0x00; // phrase 1 at 0x220
    size_t at = 0x220;
    while (at + 128 < f.size()) {
        f[at++] = 0xFF;
        for (int i = 0; i < 127; ++i)
            f[at++] = static_cast<uint8_t>(0x17 + i);
    }
    return f;
}

} // namespace

// Machine seconds per wall second of a whole M1A: the main program (lamps, reels, serial,
// watchdog, NMI) beside the dot board's frames, the AY clocked every cycle, a YM2413 voice keyed
// and the MSM6376 playing throughout.
static void BM_M1AMachine(benchmark::State& state)
{
    const std::vector<uint8_t> main = m1aImage("m1aprog.bin");
    std::vector<uint8_t> dot = m1aImage("m1adotprog.bin");
    if (main.empty() || dot.empty()) {
        state.SkipWithError("M1A test programs not assembled");
        return;
    }
    dot.resize(0x10000, 0);
    auto d = std::make_unique<TM1A>("game.", ".", nullptr);
    M1AOptions o;
    o.dotRomImages = {dot};
    o.soundRomImages = {okiRom()};
    Z20LayoutReel reel;
    reel.present = true;
    reel.steps = 96;
    o.reels = {reel};
    o.print = false;
    BoardWiring w = configureM1A(*d, o);
    d->loadRomImages({main});
    d->hard_reset();
    M1A& b = d->board;
    const uint8_t ym[][2] = {{0x30, 0x10}, {0x10, 0x80}, {0x20, 0x18}};
    for (const auto& r : ym) {
        b.writeMemory(0x2400, r[0]);
        b.writeMemory(0x2401, r[1]);
    }
    std::vector<int16_t> pcm(1280);
    uint64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < 40000) { // 1/50 s
            if (!b.oki.voices[0].active)
                b.oki.play(1, 0, 0, b.cycles64);
            w.run.step();
        }
        cycles += d->Total_cycles - start;
        d->board.mixSound(pcm.data(), static_cast<int>(pcm.size()));
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / M1A::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_M1AMachine)->Unit(benchmark::kMillisecond);
