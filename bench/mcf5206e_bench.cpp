// Instructions per second of the ColdFire 5206e core on a flat RAM board: the batch runner over the
// page caches, the plain execute() step, and an idle clockPeripherals().
#include "cpu/mcf5206e.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// 1 MB of big-endian RAM with page pointers for batch mode.
class CfBenchBoard final : public mcf5206e {
public:
    // Addresses wrap every 1 MB in the bus functions below: 0x100004 & kMask is 4, so the access
    // lands on the fifth byte of RAM.
    static constexpr uint32_t kMask = 0xFFFFF;
    // The four bytes past the mask are out of reach of rd() and wr(), which mask each address.
    // They give slack to a wide access through a page pointer that starts at the top: four bytes
    // from 0xFFFFF end at index 0x100002, still inside the vector.
    std::vector<uint8_t> mem = std::vector<uint8_t>(kMask + 1 + 4);

    void code(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            w16(at, w);
            at += 2;
        }
    }
    // Keeps the low 16 bits of v and drops the rest in the casts; w32() relies on this when it
    // passes its whole value for the second half.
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
    // Builds the value from the most significant byte down, so n may be at most 4. The mask is
    // applied to each byte, which lets an access that starts at the top continue at address 0.
    uint32_t rd(uint32_t a, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | mem[(a + static_cast<uint32_t>(i)) & kMask];
        return v;
    }
    // Works from the last byte back, taking the low byte of v each time: wr(a, 0x1234, 2) stores
    // 0x34 at a + 1, then 0x12 at a.
    void wr(uint32_t a, uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            mem[(a + static_cast<uint32_t>(i)) & kMask] = static_cast<uint8_t>(v);
    }

    // The page value is a byte address and indexes the RAM directly. Above 1 MB there is no page,
    // while the bus functions would wrap the same address.
    uint8_t* provideFetchPage(uint32_t page, uint32_t) override
    {
        return page <= kMask ? &mem[page] : nullptr;
    }
    // The three pointers alias the same bytes the bus functions use, so a store by either route is
    // seen by the other.
    void provideDataPage(uint32_t page, uint32_t, uint8_t*& r, uint8_t*& w, uint8_t*& b,
                         bool& watched) override
    {
        r = w = b = page <= kMask ? &mem[page] : nullptr;
        watched = false;
    }
    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return static_cast<uint8_t>(rd(a, 1)); }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return rd(a, 4); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t) override { wr(a, v, 1); }
    void busWrite16(uint32_t a, uint16_t v, uint32_t) override { wr(a, v, 2); }
    void busWrite32(uint32_t a, uint32_t v, uint32_t) override { wr(a, v, 4); }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return static_cast<uint8_t>(rd(a, 1)); }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return rd(a, 4); }
};

// The mix: a copy loop of MOVE.L (A0)+,(A1)+, ALU work, compare and branch, MOVEM, MULS.L and a
// subroutine call, repeated forever.
std::unique_ptr<CfBenchBoard> cfMixBoard()
{
    auto b = std::make_unique<CfBenchBoard>();
    // The reset vectors must be in RAM before reset(): the stack pointer comes from address 0 and
    // the program counter from address 4, here the top of the mix.
    b->w32(0, 0x8000);
    b->w32(4, 0x1000);
    b->reset();
    b->sim.cs[0].ws = 0;
    // One pass runs 105 instructions: 3 of set-up, 16 rounds of the 6-instruction loop, and 6 more
    // for MOVEM, MULS, JSR, ADDQ, RTS and BRA. The loop copies 64 bytes, which leaves A0 at
    // $20040, so MOVEM writes behind the source block and does not change it.
    b->code(0x1000, {
                        0x41F9, 0x0002, 0x0000, // top: LEA $20000,A0
                        0x43F9, 0x0003, 0x0000, //      LEA $30000,A1
                        0x7010,                 //      MOVEQ #16,D0
                        0x22D8,                 // loop: MOVE.L (A0)+,(A1)+
                        0xD283,                 //      ADD.L D3,D1
                        0x8481,                 //      OR.L D1,D2
                        0x5380,                 //      SUBQ.L #1,D0
                        0xB084,                 //      CMP.L D4,D0
                        0x66F4,                 //      BNE loop
                        0x48D0, 0x00FF,         //      MOVEM.L D0-D7,(A0)
                        0x4C01, 0x0800,         //      MULS.L D1,D0
                        0x4EB9, 0x0000, 0x1100, //      JSR sub
                        0x60D6,                 //      BRA top
                    });
    b->code(0x1100, {0x5285, 0x4E75}); // sub: ADDQ.L #1,D5; RTS
    b->m68k_cpu.dr[3] = 3;
    // D4 is the value D0 is compared with, so it must be 0 for the loop to end after 16 rounds.
    // The program writes neither D3 nor D4, so setting them once is enough.
    b->m68k_cpu.dr[4] = 0;
    return b;
}

void BM_Mcf5206eRunBatch(benchmark::State& state)
{
    auto b = cfMixBoard();
    b->batchMode = 1;
    uint64_t total = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        // The budget and pending cycles are set afresh for each batch, while total carries on from
        // one batch to the next.
        b->batchBudget = 0xFFFFFFFF;
        b->pendingCycles = 0;
        uint32_t steps = 0, last = 0;
        b->runBatch(total, 1000000, steps, total, 0xFFFFFFFF, last);
        instructions += steps + 1;
    }
    state.counters["instr/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mcf5206eRunBatch);

void BM_Mcf5206eExecute(benchmark::State& state)
{
    auto b = cfMixBoard();
    uint64_t instructions = 0;
    for (auto _ : state) {
        // A thousand steps per pass keep the cost of the benchmark's own loop small beside the
        // work measured.
        for (int i = 0; i < 1000; ++i)
            b->execute();
        instructions += 1000;
    }
    state.counters["instr/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mcf5206eExecute);

void BM_Mcf5206eIdleClockPeripherals(benchmark::State& state)
{
    auto b = cfMixBoard();
    for (auto _ : state) {
        // No instruction runs between these calls, so the peripherals stay as cfMixBoard() left
        // them.
        b->clockPeripherals(3);
        benchmark::DoNotOptimize(b->m68k_cpu.int_mask);
    }
}
BENCHMARK(BM_Mcf5206eIdleClockPeripherals);

} // namespace
