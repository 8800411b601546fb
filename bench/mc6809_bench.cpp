#include "cpu/mc6809.h"
#include "cpu/mc6809_exec.h"

#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace {

// Flat 64 KB board with its own execute, as every 6809 board of the tree has: what remains is the
// core and the board's plain reads and writes.
class Mc6809BenchBoard final : public Z20M6809 {
public:
    int32_t execute() override { return executeOn(*this); }
    uint8_t read(uint16_t address) override { return mem[address]; }
    void write(uint16_t address, uint8_t value) override { mem[address] = value; }
    void load(uint16_t at, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t v : bytes)
            mem[at++] = v;
    }
    std::array<uint8_t, 0x10000> mem{};
};

// A mix typical of a fruit-machine program's main loop: indexed copies, direct-page variables,
// immediate arithmetic, a stack round trip, a subroutine call and a counted branch.
void loadMix(Mc6809BenchBoard& b)
{
    b.load(0x1000, {
                       0x8E, 0x20, 0x00, // 1000 LDX #$2000
                       0xCE, 0x30, 0x00, // 1003 LDU #$3000
                       0xC6, 0x40,       // 1006 LDB #$40
                       0xA6, 0x80,       // 1008 loop: LDA ,X+
                       0x8B, 0x03,       // 100A ADDA #3
                       0xA7, 0xC0,       // 100C STA ,U+
                       0x97, 0x10,       // 100E STA <$10
                       0x9B, 0x11,       // 1010 ADDA <$11
                       0x44,             // 1012 LSRA
                       0x34, 0x06,       // 1013 PSHS A,B
                       0x35, 0x06,       // 1015 PULS A,B
                       0xBD, 0x10, 0x30, // 1017 JSR $1030
                       0x5A,             // 101A DECB
                       0x26, 0xEB,       // 101B BNE loop
                       0x7E, 0x10, 0x00, // 101D JMP $1000
                   });
    b.load(0x1030, {
                       0x10, 0x9E, 0x12, // 1030 LDY <$12
                       0x31, 0x21,       // 1033 LEAY 1,Y
                       0x10, 0x9F, 0x12, // 1035 STY <$12
                       0x39,             // 1038 RTS
                   });
    b.load(0xFFFE, {0x10, 0x00});
}

} // namespace

// Argument 0: every read through the board's read. 1: reads through a table of plain pages, as
// the MPU4, M1A, SCORPION2 and DM01 boards give the core.
static void BM_Mc6809InstructionMix(benchmark::State& state)
{
    auto board = std::make_unique<Mc6809BenchBoard>();
    Mc6809BenchBoard& b = *board;
    loadMix(b);
    std::array<const uint8_t*, 256> pages{};
    for (size_t n = 0; n < pages.size(); ++n)
        pages[n] = b.mem.data() + n * 256;
    if (state.range(0) != 0)
        b.readPages = pages.data();
    b.s = 0x8000;
    b.reset();
    constexpr int perRound = 10000;
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < perRound; ++i)
            cycles += b.execute();
        benchmark::DoNotOptimize(cycles);
    }
    state.SetItemsProcessed(state.iterations() * perRound);
    state.counters["cycles/instr"] = static_cast<double>(cycles) / double(state.iterations() * perRound);
}
BENCHMARK(BM_Mc6809InstructionMix)->Arg(0)->Arg(1);
