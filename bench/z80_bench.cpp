// Instructions per second of z80cpu and, on the same program in the same run, of libz80ex;
// run calls per second of Z20Z180 on the same program (one instruction each without DMA).
#include "cpu/z180.h"
#include "cpu/z80.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

namespace {

// A mixed loop: loads, ALU, 16-bit arithmetic, an indexed access, a call and a block copy.
constexpr uint8_t kProgram[] = {
    0x31, 0x00, 0xF0,       // ld sp,0xf000
    0x21, 0x00, 0x80,       // loop: ld hl,0x8000
    0x06, 0x20,             // ld b,32
    0x7E,                   // inner: ld a,(hl)
    0x80,                   // add a,b
    0xEE, 0x5A,             // xor 0x5a
    0x77,                   // ld (hl),a
    0x23,                   // inc hl
    0xDD, 0x21, 0x00, 0x90, // ld ix,0x9000
    0xDD, 0x86, 0x03,       // add a,(ix+3)
    0xCB, 0x27,             // sla a
    0x10, 0xF1,             // djnz inner
    0xCD, 0x30, 0x00,       // call sub
    0x11, 0x00, 0xA0,       // ld de,0xa000
    0x01, 0x04, 0x00,       // ld bc,4
    0xED, 0xB0,             // ldir
    0xC3, 0x03, 0x00,       // jp loop
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, // sub (0x30): add hl,bc
    0xC9, // ret
};

class BenchBoard final : public z80cpu {
public:
    BenchBoard()
    {
        // As the boards without an interrupt source run it; z80ex is not asked either.
        pollInterrupts = false;
        for (size_t i = 0; i < sizeof kProgram; ++i)
            mem[i] = kProgram[i];
        reset();
    }
    int in(uint16_t) override { return 0xFF; }
    void out(uint16_t, uint8_t) override {}
    int read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
    int fetchOpcode(uint16_t a) override { return read(a); }
    void writeStack(uint16_t a, uint8_t v) override { write(a, v); }
    void patch(Z80_Regs&) override {}
    void onReti() override {}
    void onRetn() override {}
    bool spare() override { return false; }
    int pendingInterrupt() override { return -1; }
    std::array<uint8_t, 65536> mem{};
};

void BM_Z80Execute(benchmark::State& state)
{
    BenchBoard b;
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(b.execute());
        n += 1000;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_Z80Execute);

struct Z80exMem {
    std::array<uint8_t, 65536> mem{};
};

void BM_Z80exStep(benchmark::State& state)
{
    Z80exMem m;
    for (size_t i = 0; i < sizeof kProgram; ++i)
        m.mem[i] = kProgram[i];
    auto rd = [](Z80EX_CONTEXT*, Z80EX_WORD a, int, void* u) -> Z80EX_BYTE {
        return static_cast<Z80exMem*>(u)->mem[a];
    };
    auto wr = [](Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void* u) {
        static_cast<Z80exMem*>(u)->mem[a] = v;
    };
    auto pr = [](Z80EX_CONTEXT*, Z80EX_WORD, void*) -> Z80EX_BYTE { return 0xFF; };
    auto pw = [](Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {};
    auto ir = [](Z80EX_CONTEXT*, void*) -> Z80EX_BYTE { return 0xFF; };
    Z80EX_CONTEXT* cpu = z80ex_create(rd, &m, wr, &m, pr, nullptr, pw, nullptr, ir, nullptr);
    int64_t n = 0;
    for (auto _ : state) {
        // Whole instructions, as z80cpu counts them: z80ex stops after each prefix byte.
        for (int i = 0; i < 1000; ++i) {
            do {
                benchmark::DoNotOptimize(z80ex_step(cpu));
            } while (z80ex_last_op_type(cpu) != 0);
        }
        n += 1000;
    }
    z80ex_destroy(cpu);
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_Z80exStep);

class BenchZ180 final : public Z20Z180 {
public:
    BenchZ180() : mem(1 << 20, 0)
    {
        for (size_t i = 0; i < sizeof kProgram; ++i)
            mem[i] = kProgram[i];
        reset();
        // A running reload timer, as the boards use it for their tick.
        writeInternal(0x0E, 0x10);
        writeInternal(0x10, 0x01);
    }
    uint8_t readMemory(uint32_t a) override { return mem[a]; }
    void writeMemory(uint32_t a, uint8_t v) override { mem[a] = v; }
    uint8_t readPort(uint16_t) override { return 0xFF; }
    void writePort(uint16_t, uint8_t) override {}
    std::vector<uint8_t> mem;
};

void BM_Z180Run(benchmark::State& state)
{
    BenchZ180 b;
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(b.run());
        n += 1000;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_Z180Run);

} // namespace
