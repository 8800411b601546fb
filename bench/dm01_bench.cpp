#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "drivers/bfmdm01.h"
#include "tools/asm6809.h"

namespace {

// A display program shaped like a game's: the 1,000-cycle timer acknowledged first thing, the
// FIFO emptied by its IRQ handler, and a main loop that builds a changing frame in RAM and
// sends it, 189 bytes, to the display latch, raising and dropping the handshake between frames.
const char* kProgram = R"(
        org $4000
start   lds #$1F00
        andcc #$EF
main    ldx #$0100
        ldb #189
        inc $0010
        lda $0010
build   sta ,x+
        adda #7
        decb
        bne build
        lda #$08
        sta $2000
        ldx #$0100
        ldb #189
send    lda ,x+
        sta $2800
        decb
        bne send
        lda #$01
        sta $2000
        bra main
nmi     sta $3800
        inc $0020
        rti
irq     lda $3000
        sta $0030
        rti
        org $FFF8
        fdb irq
        org $FFFC
        fdb nmi
        org $FFFE
        fdb start
)";

void BM_Dm01BoardCycles(benchmark::State& state)
{
    const asm6809::Result r = asm6809::assemble(kProgram);
    if (!r.ok()) {
        state.SkipWithError("program does not assemble");
        return;
    }
    auto b = std::make_unique<Z20BfmDm01>();
    std::array<uint8_t, 32> matrix{};
    b->type = 7;
    b->matrix = matrix.data();
    b->loadRomImages({r.image(0x4000, 0xC000)});
    bfm6809Reset(*b);
    Z20BfmDm01Clock clock;
    std::array<uint8_t, Z20BfmDm01::kFrameBytes> frame{};
    int64_t cycles = 0;
    for (auto _ : state) {
        // One board second on a SCORPION2 host (cycle for cycle), in host instructions of 4
        // cycles, with a command byte every 2,000 and the display drained every 20 ms.
        for (int32_t done = 0; done < Z20BfmDm01::kClock; done += 4) {
            clock.run(*b, 4, Z20BfmDm01::kClock);
            if (done % 2000 == 0)
                b->push(static_cast<uint8_t>(done));
            if (done % 40000 == 0)
                while (b->nextFrame(frame.data())) {
                }
        }
        cycles += Z20BfmDm01::kClock;
    }
    benchmark::DoNotOptimize(frame);
    state.counters["board_cycles_per_s"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Dm01BoardCycles)->Unit(benchmark::kMillisecond);

} // namespace
