#include <benchmark/benchmark.h>

#include <memory>

#include "drivers/mpu4.h"
#include "tools/asm6809.h"

namespace {

// A program shaped like a game's idle loop: a 1 kHz PTM interrupt that strobes the lamps and
// reads the switches, the AY playing a tone, and a main loop working on RAM.
const char* kProgram = R"(
        org $8000
start   lds #$07F0
        lda #$00
        sta $0A01
        lda #$FF
        sta $0A00            ; IC3 port A outputs
        lda #$04
        sta $0A01
        ldd #1719
        std $0902
        lda #$01
        sta $0901
        lda #$42
        sta $0900
        andcc #$EF
main    ldx #$0100
        ldb #$40
copy    lda ,x
        adda #3
        sta ,x+
        decb
        bne copy
        bra main
irq     lda $0901
        lda $0902
        inc $0200
        lda $0200
        sta $0A00
        lda $0F00
        rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)";

void BM_Mpu4BoardMachineSeconds(benchmark::State& state)
{
    const asm6809::Result r = asm6809::assemble(kProgram);
    if (!r.ok()) {
        state.SkipWithError("program does not assemble");
        return;
    }
    auto b = std::make_unique<MPU4_20>();
    uint32_t total = 0;
    b->wire(&total);
    b->loadRomImages({r.image(0x8000, 0x8000)});
    b->reset();
    b->setSampleRate(44100);
    // A tone on channel A so that the AY's output changes through the run.
    b->ay.writeRegister(0, 0x40);
    b->ay.writeRegister(7, 0x3E);
    b->ay.writeRegister(8, 0x0F);
    std::vector<int16_t> pulled(882);
    int64_t cycles = 0;
    for (auto _ : state) {
        // One machine second, drained by the host every 20 ms.
        int64_t done = 0;
        int64_t frame = 0;
        while (done < MPU4_20::kClock) {
            const int32_t c = b->step();
            done += c;
            frame += c;
            if (frame >= 34400) {
                frame -= 34400;
                b->pullSamples(pulled.data(), static_cast<int32_t>(pulled.size()));
            }
        }
        cycles += done;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / MPU4_20::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu4BoardMachineSeconds)->Unit(benchmark::kMillisecond);

} // namespace
