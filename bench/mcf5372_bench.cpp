// The ColdFire 5372 core on a flat RAM board: instructions per second on the 5206e's realistic mix
// through the plain execute() step and through batches (lazy peripheral clock, with and without
// recorded traces), and bus ticks per wall second of small timer-driven firmwares.
#include "cpu/mcf5372.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace {

class Cf5372BenchBoard final : public mcf5372 {
public:
    static constexpr uint32_t kMask = 0xFFFFF;
    std::vector<uint8_t> mem = std::vector<uint8_t>(kMask + 1);

    void code(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            wr(at, w, 2);
            at += 2;
        }
    }
    uint32_t rd(uint32_t a, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | mem[(a + static_cast<uint32_t>(i)) & kMask];
        return v;
    }
    void wr(uint32_t a, uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            mem[(a + static_cast<uint32_t>(i)) & kMask] = static_cast<uint8_t>(v);
    }
    bool hostPages = false;
    // The board has no devices of its own, so only the chip's events bound a skip.
    uint32_t idleBudget() override { return 0xFFFFFFFF; }
    void memoryWindow(uint32_t cs, uint32_t base, PageEntry& e) override
    {
        if (!hostPages)
            return;
        uint8_t* p = cs == 0 ? sram5372.data() : mem.data() + (base & kMask);
        e.read = p;
        e.write32 = e.write16 = e.write8 = p;
    }
    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return static_cast<uint8_t>(rd(a, 1)); }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return rd(a, 4); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override
    {
        if (cs)
            wr(a, v, 1);
    }
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override
    {
        if (cs)
            wr(a, v, 2);
    }
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override
    {
        if (cs)
            wr(a, v, 4);
    }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return static_cast<uint8_t>(rd(a, 1)); }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(rd(a, 2)); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return rd(a, 4); }
};

std::unique_ptr<Cf5372BenchBoard> cf5372Board()
{
    auto b = std::make_unique<Cf5372BenchBoard>();
    b->wr(0, 0x8000, 4);
    b->wr(4, 0x1000, 4);
    return b;
}

void loadMix5372(Cf5372BenchBoard& b)
{
    b.code(0x1000, {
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
    b.code(0x1100, {0x5285, 0x4E75}); // sub: ADDQ.L #1,D5; RTS
    b.reset();
    b.m68k_cpu.dr[3] = 3;
}

void BM_Mcf5372ExecuteMix(benchmark::State& state)
{
    auto b = cf5372Board();
    loadMix5372(*b);
    uint64_t instructions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            b->execute();
        instructions += 1000;
    }
    state.counters["instr/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mcf5372ExecuteMix);

// The same mix in batches of 100,000 bus ticks on host pages: range 0 plain execute, 1 the lazy
// clock without traces, 2 with traces.
void BM_Mcf5372BatchMix(benchmark::State& state)
{
    auto b = cf5372Board();
    loadMix5372(*b);
    b->hostPages = true;
    b->noBlocks = state.range(0) == 1;
    uint64_t instructions = 0, ticks = 0;
    for (auto _ : state) {
        uint32_t steps = 0;
        ticks += b->runBatchTicks(100000, state.range(0) != 0, &steps);
        instructions += steps;
    }
    state.counters["instr/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["bus ticks/s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mcf5372BatchMix)->Arg(0)->Arg(1)->Arg(2);

void BM_Mcf5372ExecuteTimerFirmware(benchmark::State& state)
{
    auto b = cf5372Board();
    b->wr(0x2AC, 0x1100, 4); // vector 171: PIT 0
    b->code(0x1000, {
                        0x203C, 0x2000, 0x0001, // MOVE.L #$20000001,D0
                        0x4E7B, 0x0C05,         // MOVEC D0,RAMBAR
                        0x41F9, 0xFC04, 0xC000, // LEA INTC1,A0
                        0x7203, 0x1141, 0x006B, // ICR43 = 3
                        0x722B, 0x1141, 0x001D, // CIMR: unmask source 43
                        0x43F9, 0xFC08, 0x0000, // LEA PIT0,A1
                        0x7263, 0x3341, 0x0002, // PMR = 99
                        0x32BC, 0x000B,         // PCSR: EN, RLD, PIE
                        0x46FC, 0x2000,         // MOVE #$2000,SR
                        0x3429, 0x0004,         // wait: MOVE.W 4(A1),D2
                        0x5283,                 //      ADDQ.L #1,D3
                        0x60F8,                 //      BRA wait
                    });
    b->code(0x1100, {0x32BC, 0x000F, 0x5287, 0x4E73}); // clear PIF, ADDQ.L #1,D7, RTE
    b->reset();
    uint64_t ticks = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            ticks += b->execute();
    }
    state.counters["bus ticks/s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["interrupts"] = static_cast<double>(b->m68k_cpu.dr[7]);
}
BENCHMARK(BM_Mcf5372ExecuteTimerFirmware);

// The firmware's PIT wait loop in the shape the board finds, waiting 5,000 counts again and again,
// with the fast-forward on (range 1) or off (range 0).
void BM_Mcf5372WaitLoopFirmware(benchmark::State& state)
{
    auto b = cf5372Board();
    b->code(0x1000, {0x247C, 0xFC08, 0x0000, 0x34BC, 0x0001, 0x3239, 0xFC08, 0x0004, 0x0281, 0x0000,
                     0xFFFF, 0x23C1, 0x0001, 0x3000, 0x243C, 0x0000, 0x1388, 0x207C, 0xFC08, 0x0004,
                     0x3039, 0xFC08, 0x0004, 0x0280, 0x0000, 0xFFFF, 0x2279, 0x0001, 0x3000, 0x93C0,
                     0xB3FC, 0x0000, 0x0000, 0x6B00, 0x0006, 0xB489, 0x6ED8, 0x4E71, 0x60B2});
    b->reset();
    b->fastWait.head = 0x1022;
    b->fastWait.pitAddr = 0xFC080004;
    b->noFastWait = state.range(0) == 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            ticks += b->execute();
    }
    state.counters["bus ticks/s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["skips"] = static_cast<double>(b->fastWait.runs);
}
BENCHMARK(BM_Mcf5372WaitLoopFirmware)->Arg(0)->Arg(1);

#ifdef ZENDRY_CF5372_FIRMWARE
// The cpu tests' synthetic firmware (PIT tick and SSI interrupts, the PIT wait loop, UART traffic and
// STOP), restarted whenever it finishes its rounds. Range: bit 0 fast-forward, bit 1 idle skip; bits
// 3-2 the runner: 0 plain execute, 1 batches with the lazy clock only, 2 batches with traces.
void BM_Mcf5372SyntheticFirmware(benchmark::State& state)
{
    auto b = cf5372Board();
    std::ifstream in(ZENDRY_CF5372_FIRMWARE, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < 0x400) {
        state.SkipWithError("firmware image missing");
        return;
    }
    uint32_t head = 0, done = 0;
    for (size_t i = 0; i < image.size(); ++i)
        b->wr(static_cast<uint32_t>(i), static_cast<uint8_t>(image[i]), 1);
    for (uint32_t a = 0x400; a + 1 < image.size(); a += 2) {
        if (b->rd(a, 2) == 0x6ED8)
            head = a - 38;
        if (b->rd(a, 2) == 0x60FE && !done)
            done = a;
    }
    uint64_t skips = 0, rounds = 0;
    const auto restart = [&] {
        skips += b->fastWait.runs;
        ++rounds;
        // Reset leaves the data and address registers alone; the firmware counts its rounds in them.
        std::fill(std::begin(b->m68k_cpu.dr), std::end(b->m68k_cpu.dr), 0u);
        std::fill(std::begin(b->m68k_cpu.ar), std::end(b->m68k_cpu.ar), 0u);
        b->reset();
        b->fastWait = {};
        b->fastWait.head = head;
        b->fastWait.pitAddr = 0xFC084004;
        b->noFastWait = !(state.range(0) & 1);
        b->noIdleSkip = !(state.range(0) & 2);
    };
    const auto runner = state.range(0) >> 2;
    // The batches stop where the firmware's rounds end rather than spin at its end.
    restart();
    uint64_t end = 0;
    for (int i = 0; i < 10000000 && b->m68k_cpu.pc != done; ++i)
        end += b->execute();
    if (b->m68k_cpu.pc != done) {
        state.SkipWithError("firmware never finished");
        return;
    }
    b->hostPages = runner != 0;
    b->noBlocks = runner == 1;
    const uint64_t busStart = b->busClock;
    restart();
    uint64_t ticks = 0, base = busStart;
    for (auto _ : state) {
        if (runner) {
            for (int i = 0; i < 5; ++i) {
                const uint64_t left = base + end - b->busClock;
                ticks += b->runBatchTicks(static_cast<uint32_t>(std::min<uint64_t>(left, 20000)));
                if (b->busClock >= base + end) {
                    for (int k = 0; k < 16 && b->m68k_cpu.pc != done; ++k)
                        ticks += b->execute();
                    base = b->busClock;
                    restart();
                }
            }
            continue;
        }
        for (int i = 0; i < 1000; ++i) {
            ticks += b->execute();
            if (b->m68k_cpu.pc == done)
                restart();
        }
    }
    state.counters["bus ticks/s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["skips/round"] = static_cast<double>(skips) / static_cast<double>(rounds);
    state.counters["runs"] = static_cast<double>(b->runs);
}
BENCHMARK(BM_Mcf5372SyntheticFirmware)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(7)->Arg(11)->Arg(8);
#endif

} // namespace
