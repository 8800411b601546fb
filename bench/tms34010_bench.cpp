#include "video/tms34010.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

namespace {

// 1 MB of flat word memory from bit address 0; the reset vector points at 0x1000.
struct Tms34010BenchBoard {
    Tms34010BenchBoard() : mem(1 << 19)
    {
        cpu.m_readCallback = [this](uint32_t a) { return mem[(a >> 4) & (mem.size() - 1)]; };
        cpu.m_writeCallback = [this](uint32_t a, uint16_t v) { mem[(a >> 4) & (mem.size() - 1)] = v; };
        cpu.m_outputIntCallback = [](int) {};
        const uint32_t vector = (0xFFFFFFE0u >> 4) & (mem.size() - 1);
        mem[vector] = 0x1000;
        mem[vector + 1] = 0;
    }
    void load(std::initializer_list<uint16_t> words)
    {
        uint32_t at = 0x1000 >> 4;
        for (uint16_t w : words)
            mem[at++] = w;
        cpu.reset();
        cpu.sp() = 0x00080000;
    }
    std::vector<uint16_t> mem;
    tms34010_device cpu;
};

// ADD A1,A2; SUB A3,A4; MOVE A2,A5; DSJS A0,back 4: 4 instructions in 5 cycles.
void BM_Tms34010RegisterLoop(benchmark::State& state)
{
    Tms34010BenchBoard b;
    b.load({0x4022, 0x4064, 0x4C45, 0x3C80});
    int64_t cycles = 0;
    for (auto _ : state)
        cycles += b.cpu.runCycles(10000);
    state.SetItemsProcessed(cycles * 4 / 5);
}
BENCHMARK(BM_Tms34010RegisterLoop);

// CALLR +1; JRUC back 2; RETS: 3 instructions in 12 cycles.
void BM_Tms34010CallReturnLoop(benchmark::State& state)
{
    Tms34010BenchBoard b;
    b.load({0x0D3F, 0x0001, 0xC0FD, 0x0960});
    int64_t cycles = 0;
    for (auto _ : state)
        cycles += b.cpu.runCycles(12000);
    state.SetItemsProcessed(cycles * 3 / 12);
}
BENCHMARK(BM_Tms34010CallReturnLoop);

} // namespace
