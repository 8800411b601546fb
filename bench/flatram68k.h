#pragma once
// The 68000-family benchmarks' board: 1 MB of big-endian RAM mirrored over the address space,
// for any core of the family, and the mixed loop of moves, arithmetic and a DBF they all run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

template <class Cpu> class FlatRam68k final : public Cpu {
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

    // Stack at $8000 and the program at $1000, then the reset that takes them.
    void loadAndReset(std::initializer_list<uint16_t> program)
    {
        w32(0, 0x8000);
        w32(4, 0x1000);
        code(0x1000, program);
        this->reset();
    }
};

// Moves, arithmetic, a compare and a DBF over 256 long words, then round again.
inline constexpr std::initializer_list<uint16_t> kMixedLoop68k = {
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
};

// Instructions per second: the core runs in batches of a thousand between the timer's looks.
template <class Board> void runInstructionBatches(benchmark::State& state, Board& board)
{
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(board.execute());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
