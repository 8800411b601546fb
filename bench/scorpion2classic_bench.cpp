#include "bench/classicboard.h"
#include "drivers/tscorpion2classic.h"
#include "sound/core/sample.h"

#include <memory>

namespace {

// The first-generation SCORPION2 headless on its test program: machine seconds per wall second.
void BM_Scorpion2ClassicTestProgram(benchmark::State& state)
{
    auto engine = std::make_unique<Sample>();
    auto d = std::make_unique<TSCORPION2>("game.", ".", nullptr);
    Scorpion2ClassicConfig config;
    config.engine = engine.get();
    configureScorpion2Classic(*d, config, nullptr);
    runClassicTestProgram(state, *d, "sc2classicprog.bin");
}
BENCHMARK(BM_Scorpion2ClassicTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
