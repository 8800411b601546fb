#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tests/m1vrig.h"
#include "drivers/tm1video.h"

namespace {

std::vector<uint8_t> m1vImage(const std::string& name)
{
#ifdef ZENDRY_M1V_PROGRAMS
    std::ifstream in(std::string(ZENDRY_M1V_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

} // namespace

// Machine seconds per wall second of the whole M1 video machine, headless: the 68000 program
// (lamps through the 8279, the watchdog, the DUART link) beside the reel board's program, frames
// rendered, the YM2413 sounding and the mix pulled every 1/50 s.
static void BM_M1VideoMachine(benchmark::State& state)
{
    m1vrig::Rig m(m1vImage("m1vprog.bin"), m1vImage("m1vreelprog.bin"));
    if (!m.ready) {
        state.SkipWithError("M1 video test programs not assembled");
        return;
    }
    for (const auto& reg : {std::array<uint8_t, 2>{0x30, 0x10}, {0x10, 0x80}, {0x20, 0x18}}) {
        m.d->write8(0x800000, reg[0]); // a YM2413 voice keyed
        m.d->write8(0x800002, reg[1]);
    }
    std::vector<int16_t> pcm(960);
    uint64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t start = m.d->clock68;
        while (m.d->clock68 - start < TM1VIDEO::kClock / 50)
            m.w.run.step();
        cycles += m.d->clock68 - start;
        m.w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TM1VIDEO::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_M1VideoMachine)->Unit(benchmark::kMillisecond);

// One frame render of the object chip: 300 lines of the tests' scene (one 4 bpp object on the
// first 100 lines) plus fifteen more objects across the whole screen, 2 and 4 bits per pixel.
static void BM_M1VideoRenderFrame(benchmark::State& state)
{
    TM1VIDEO d("", "", nullptr, {});
    d.objRegs[0] = 0xE008;
    d.objRegs[3] = 0x83F8;
    d.objRegs[7] = 0x100;
    d.objRegs[8] = 0x1000;
    d.objRegs[9] = 0x40;
    for (uint16_t k = 0; k < 16; ++k)
        d.dram[0x40 + k] = static_cast<uint16_t>((k * 0x1111 & 0xFFF0) | k);
    d.dram[0x1000] = 0x0000; // all sixteen objects shown
    for (uint32_t y = 1; y < 300; ++y)
        d.dram[0x1000 + y] = 0xFFFF;
    for (int j = 0; j < 16; ++j) {
        const uint32_t at = 0x100 + 4 * static_cast<uint32_t>(j);
        d.dram[at] = static_cast<uint16_t>((j & 1 ? 0x0400 : 0x0600) | (j & 2 ? 0x04 : 0));
        d.dram[at + 1] = static_cast<uint16_t>((20 * j) | (4 << 10)); // 32 positions wide
        d.dram[at + 2] = static_cast<uint16_t>(0x2000 + 0x1000 * (j & 7));
    }
    for (uint32_t i = 0x2000; i < 0x10000; ++i)
        d.dram[i] = static_cast<uint16_t>(i * 2654435761u >> 8);
    for (auto _ : state) {
        d.renderFrame();
        benchmark::DoNotOptimize(d.frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_M1VideoRenderFrame)->Unit(benchmark::kMicrosecond);
