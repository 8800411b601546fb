#include "video/tests/tms34010_board.h"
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

// One 8-bit replace block op of 400 x 300 pixels, run to completion; items are pixels.
void runBlock(benchmark::State& state, uint16_t op)
{
    tms34010test::FixtureBoard b;
    b.boot({op});
    b.cpu.writeIoRegister(tms340x0_device::REG_PSIZE, 8, 0xFFFF);
    b.cpu.writeIoRegister(tms340x0_device::REG_CONVSP, 0x0012, 0xFFFF);
    b.cpu.writeIoRegister(tms340x0_device::REG_CONVDP, 0x0012, 0xFFFF);
    b.cpu.writeIoRegister(tms340x0_device::REG_CONTROL, 0, 0xFFFF);
    int64_t pixels = 0;
    for (auto _ : state) {
        b.cpu.regB(0) = 0x00000000u;       // source (0, 0)
        b.cpu.regB(2) = (320u << 16) | 8u; // destination (8, 320)
        b.cpu.regB(7) = (300u << 16) | 400u;
        b.cpu.regB(9) = 0x5A5A5A5Au;
        b.cpu.m_pc = tms34010test::FixtureBoard::kDrawCode;
        b.cpu.m_icount = 1 << 30;
        b.cpu.dispatch(b.cpu.fetchWord());
        pixels += 400 * 300;
    }
    state.SetItemsProcessed(pixels);
}
void BM_Tms34010PixbltXyXy8(benchmark::State& state)
{
    runBlock(state, 0x0F60);
}
BENCHMARK(BM_Tms34010PixbltXyXy8);
void BM_Tms34010FillXy8(benchmark::State& state)
{
    runBlock(state, 0x0FE0);
}
BENCHMARK(BM_Tms34010FillXy8);

// The drawing program on the board at the IMPACT video rates; one iteration is one machine
// second (5,000,000 cycles, 10,000,000 video ticks) in 20,000-cycle slices. Real time is the
// machine seconds per wall second.
void BM_Tms34010DrawingBoardSecond(benchmark::State& state)
{
    tms34010test::FixtureBoard b;
    b.boot(tms34010test::drawingProgram(true));
    b.programImpactTiming();
    for (auto _ : state)
        b.runFor(5000000, 20000);
    state.counters["machine_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = double(b.displayCalls) / double(state.iterations());
}
BENCHMARK(BM_Tms34010DrawingBoardSecond)->Unit(benchmark::kMillisecond);

} // namespace
