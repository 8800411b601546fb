// Instructions per second of the 68340 processor on a flat RAM board, with its modules idle and
// with the PIT, a timer and a serial channel running.
#include "bench/flatram68k.h"
#include "cpu/mc68340.h"

#include <cstdint>
#include <memory>

namespace {

using Bench340 = FlatRam68k<mc68340>;

constexpr uint32_t kBenchWindow = 0x00FFF000;

std::unique_ptr<Bench340> mixedLoopBoard()
{
    auto b = std::make_unique<Bench340>();
    b->loadAndReset(kMixedLoop68k);
    // The window sits where the loop never reaches, so every access still asks for it.
    b->m68k_cpu.dfc = 7;
    b->writeNoFc32(mc68340::kMbarAddress, 7, kBenchWindow | 1);
    return b;
}

void BM_Mc68340MixedLoopIdleModules(benchmark::State& state)
{
    auto b = mixedLoopBoard();
    runInstructionBatches(state, *b);
}
BENCHMARK(BM_Mc68340MixedLoopIdleModules);

void BM_Mc68340MixedLoopBusyModules(benchmark::State& state)
{
    auto b = mixedLoopBoard();
    // Requests stay at level 0 so that the loop is never interrupted: the modules count only.
    b->write16(kBenchWindow + 0x22, 0x0000);  // PICR level 0
    b->write16(kBenchWindow + 0x24, 0x0010);  // PITR
    b->write16(kBenchWindow + 0x60C, 100);    // timer 1 PREL1
    b->write16(kBenchWindow + 0x606, 0x8205); // timer 1 square wave
    b->serial.baudTiming = true;
    b->write8(kBenchWindow + 0x711, 0xFF); // CSRA 1 Mbaud
    b->write8(kBenchWindow + 0x712, 0x05); // receiver and transmitter on
    static const uint8_t reply[48] = {0x7F, 0x05, 0xF1, 0xF0};
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        if (b->serial.send_countA == 0)
            b->serial.setReplyA(reply, sizeof reply);
        b->serial.fifo_countA = 0;
        if (b->serial.sra & 0x04)
            b->write8(kBenchWindow + 0x713, 0x55);
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(b->execute());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Mc68340MixedLoopBusyModules);

} // namespace
