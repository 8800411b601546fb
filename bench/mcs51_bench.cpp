#include "cpu/mcs51.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class BenchBoard final : public Z20Mcs51 {
public:
    std::vector<uint8_t> rom = std::vector<uint8_t>(65536, 0);
    uint8_t readCode(uint16_t a) override { return rom[a]; }
};

} // namespace

// A checksum loop over a code table with a running timer: MOVC, ADD, XRL, RL, INC, MOV @R0 and
// DJNZ, the mix of a display or reel controller's main loop.
static void BM_Mcs51Mix(benchmark::State& state)
{
    BenchBoard b;
    const uint8_t code[] = {
        0x75, 0x89, 0x02, // mov tmod,#2
        0xD2, 0x8C,       // setb tr0
        0x90, 0x01, 0x00, // mov dptr,#0100h
        0x7A, 0x00,       // loop: mov r2,#0
        0x78, 0x30,       // mov r0,#30h
        0xEA,             // inner: mov a,r2
        0x93,             // movc a,@a+dptr
        0x2B,             // add a,r3
        0x63, 0x31, 0x5A, // xrl 31h,#5Ah
        0x23,             // rl a
        0xFB,             // mov r3,a
        0xF6,             // mov @r0,a
        0x08,             // inc r0
        0xB8, 0x40, 0x02, // cjne r0,#40h,+2
        0x78, 0x30,       // mov r0,#30h
        0xDA, 0xEF,       // djnz r2,inner
        0x80, 0xE9,       // sjmp loop
    };
    for (size_t i = 0; i < sizeof code; ++i)
        b.rom[i] = code[i];
    for (int i = 0; i < 256; ++i)
        b.rom[0x100 + i] = static_cast<uint8_t>(i * 37);
    b.reset();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            b.execute();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Mcs51Mix);
