// Instructions per second of the 68000-family core on a flat RAM board.
#include "bench/flatram68k.h"
#include "cpu/m68000.h"
#include "cpu/m68000_dasm.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using BenchBoard = FlatRam68k<mc68000>;

void runLoop(benchmark::State& state, std::initializer_list<uint16_t> program)
{
    auto b = std::make_unique<BenchBoard>();
    b->loadAndReset(program);
    runInstructionBatches(state, *b);
}

void BM_M68000NopDbfLoop(benchmark::State& state)
{
    runLoop(state, {
                       0x4E71,         // loop: NOP
                       0x51C8, 0xFFFC, //       DBF D0,loop
                       0x60F8,         //       BRA loop
                   });
}
BENCHMARK(BM_M68000NopDbfLoop);

void BM_M68000MixedLoop(benchmark::State& state)
{
    runLoop(state, kMixedLoop68k);
}
BENCHMARK(BM_M68000MixedLoop);

void BM_M68000TableBuild(benchmark::State& state)
{
    auto table = std::make_unique<m68k_opcode_table>();
    for (auto _ : state) {
        buildOpcodeTable(m68k_handler_list(), &m68kIllegal, *table);
        benchmark::DoNotOptimize(table->data());
    }
}
BENCHMARK(BM_M68000TableBuild)->Unit(benchmark::kMillisecond);

void BM_M68000ShiftMulDivBitLoop(benchmark::State& state)
{
    runLoop(state, {
                       0x303C, 0x00FF, // start: MOVE.W #255,D0
                       0xE789,         // loop:  LSL.L #3,D1
                       0xE473,         //        ROXR.W D2,D3
                       0x0905,         //        BTST D4,D5
                       0x08C6, 0x0003, //        BSET #3,D6
                       0xC4C1,         //        MULU.W D1,D2
                       0x86FC, 0x0007, //        DIVU.W #7,D3
                       0xE9C6, 0x1708, //        BFEXTU D6{28:8},D1
                       0x51C8, 0xFFEA, //        DBF D0,loop
                       0x60E2,         //        BRA start
                   });
}
BENCHMARK(BM_M68000ShiftMulDivBitLoop);

void BM_M68000DisasmTableBuild(benchmark::State& state)
{
    auto table = std::make_unique<m68kdasm::DisasmTable>();
    for (auto _ : state) {
        m68kdasm::buildDisasmTable(*table);
        benchmark::DoNotOptimize(table->data());
    }
}
BENCHMARK(BM_M68000DisasmTableBuild)->Unit(benchmark::kMillisecond);

// Lines per second over 64 KB of varied words, read in sequence as a listing would.
void BM_M68000Disassemble(benchmark::State& state)
{
    auto b = std::make_unique<BenchBoard>();
    uint32_t x = 0x12345678;
    for (uint32_t a = 0; a < 0x10000; a += 2) {
        x = x * 1664525 + 1013904223;
        b->w16(a, x >> 16);
    }
    std::string line;
    uint32_t at = 0;
    for (auto _ : state) {
        at = (at + b->disassemble(at, line)) & 0xFFFF;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_M68000Disassemble);

} // namespace
