#include "cpu/mc6800.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Mc6800BenchBoard final : public mc6800 {
public:
    std::vector<uint8_t> mem = std::vector<uint8_t>(65536, 0);
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
};

} // namespace

// A copy-and-checksum loop (indexed loads and stores, 8- and 16-bit arithmetic, compare and
// branch), the shape of a 6800 game's main loop.
static void BM_Mc6800Mix(benchmark::State& state)
{
    Mc6800BenchBoard b;
    b.m6800_subtype = state.range(0);
    const uint8_t code[] = {
        0x8E, 0x01, 0xFF, // lds #$01ff
        0xCE, 0x20, 0x00, // loop: ldx #$2000
        0x4F,             // clra
        0xE6, 0x00,       // next: ldab 0,x
        0x1B,             // aba
        0x49,             // rola
        0xE7, 0x40,       // stab $40,x
        0x08,             // inx
        0x8C, 0x20, 0x40, // cpx #$2040
        0x26, 0xF4,       // bne next
        0x97, 0x80,       // staa $80
        0x20, 0xEC,       // bra loop
    };
    for (size_t i = 0; i < sizeof code; ++i)
        b.mem[0x1000 + i] = code[i];
    b.mem[0xFFFE] = 0x10;
    b.reset();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            b.execute();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Mc6800Mix)->Arg(0)->Arg(1);
