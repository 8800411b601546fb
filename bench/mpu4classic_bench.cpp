#include "bench/classicboard.h"
#include "drivers/tmpu4classic.h"

#include <memory>

namespace {

// The first-generation MPU4 headless on its test program: machine seconds per wall second.
void BM_Mpu4ClassicTestProgram(benchmark::State& state)
{
    auto d = std::make_unique<TMPU4>("game.", ".", nullptr);
    configureMpu4Classic(*d, {}, nullptr);
    runClassicTestProgram(state, *d, "mpu4classicprog.bin");
}
BENCHMARK(BM_Mpu4ClassicTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
