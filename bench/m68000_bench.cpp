// Instructions per second of the 68000-family core on a flat RAM board.
#include "cpu/m68000.h"
#include "cpu/m68000_dasm.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// 1 MB of big-endian RAM, mirrored over the address space.
class BenchBoard final : public mc68000 {
public:
    static constexpr uint32_t kMask = 0xFFFFF;
    std::vector<uint8_t> mem = std::vector<uint8_t>(kMask + 1);

    void code(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            w16(at, w);
            at += 2;
        }
    }
    void w16(uint32_t a, uint32_t v)
    {
        mem[a & kMask] = static_cast<uint8_t>(v >> 8);
        mem[(a + 1) & kMask] = static_cast<uint8_t>(v);
    }
    void w32(uint32_t a, uint32_t v)
    {
        w16(a, v >> 16);
        w16(a + 2, v);
    }
    uint16_t r16(uint32_t a) const
    {
        a &= kMask;
        if (a < kMask) [[likely]] {
            uint16_t v;
            std::memcpy(&v, &mem[a], 2);
            return __builtin_bswap16(v);
        }
        return static_cast<uint16_t>(mem[a] << 8 | mem[0]);
    }
    uint32_t r32(uint32_t a) const
    {
        a &= kMask;
        if (a < kMask - 2) [[likely]] {
            uint32_t v;
            std::memcpy(&v, &mem[a], 4);
            return __builtin_bswap32(v);
        }
        return static_cast<uint32_t>(r16(a)) << 16 | r16(a + 2);
    }

    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return mem[a & kMask]; }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return r32(a); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return r16(a); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t) override { mem[a & kMask] = v; }
    void busWrite16(uint32_t a, uint16_t v, uint32_t) override { w16(a, v); }
    void busWrite32(uint32_t a, uint32_t v, uint32_t) override { w32(a, v); }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return mem[a & kMask]; }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return r32(a); }
};

void runLoop(benchmark::State& state, std::initializer_list<uint16_t> program)
{
    auto b = std::make_unique<BenchBoard>();
    b->w32(0, 0x8000);
    b->w32(4, 0x1000);
    b->code(0x1000, program);
    b->reset();
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(b->execute());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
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
    runLoop(state, {
                       0x41F9, 0x0001, 0x0000, // start: LEA $10000,A0
                       0x43F9, 0x0002, 0x0000, //        LEA $20000,A1
                       0x303C, 0x00FF,         //        MOVE.W #255,D0
                       0x22D8,                 // loop:  MOVE.L (A0)+,(A1)+
                       0xD481,                 //        ADD.L D1,D2
                       0x9843,                 //        SUB.W D3,D4
                       0xCC85,                 //        AND.L D5,D6
                       0xB282,                 //        CMP.L D2,D1
                       0x5287,                 //        ADDQ.L #1,D7
                       0x51C8, 0xFFF2,         //        DBF D0,loop
                       0x60E0,                 //        BRA start
                   });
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
