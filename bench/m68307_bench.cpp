// Instructions per second of the 68307 processor on a flat RAM board with its modules idle.
#include "bench/flatram68k.h"
#include "cpu/mc68307.h"

#include <memory>

namespace {

using Bench307 = FlatRam68k<mc68307>;

std::unique_ptr<Bench307> mixedLoopBoard307()
{
    auto b = std::make_unique<Bench307>();
    b->loadAndReset(kMixedLoop68k);
    // The window sits where the loop never reaches; the chip selects cover the loop's memory.
    b->write16(0xF2, 0x0FFF);
    b->write16(0xFFF040, 0x0001); // BR0: 1 MB at 0
    b->write16(0xFFF042, 0x1E00);
    return b;
}

void BM_Mc68307MixedLoopIdleModules(benchmark::State& state)
{
    auto b = mixedLoopBoard307();
    runInstructionBatches(state, *b);
}
BENCHMARK(BM_Mc68307MixedLoopIdleModules);

} // namespace
