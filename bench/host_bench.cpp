// Overhead of the machine host's run slice around a driver step that does nothing: what every
// machine pays per instruction before its own processor core runs.
#include <benchmark/benchmark.h>

#include <memory>

#include "machine/host/machinecontext.h"

namespace {

class IdleDriver final : public TSystem {
public:
    IdleDriver() : TSystem("", "", nullptr) {}
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char*, int) override { return 0; }
    void clearNvram() override {}
};

// A step that never advances the cycle total runs the slice to its cap of 3,999,999 steps.
void BM_HostSliceEmptyStep(benchmark::State& state)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    long steps = 0;
    BoardWiring wiring;
    wiring.run.step = [&steps] { benchmark::DoNotOptimize(++steps); };
    h.attachBoard(std::make_unique<IdleDriver>(), std::move(wiring));
    for (auto _ : state)
        h.runSlice(1000000);
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_HostSliceEmptyStep)->Unit(benchmark::kMillisecond);

// The same with the per-step services a coinless classic board keeps on: a triac port and a
// note pulse generator.
void BM_HostSlicePerStepServices(benchmark::State& state)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    long steps = 0;
    uint16_t port = 0x55;
    BoardWiring wiring;
    wiring.run.step = [&steps] { benchmark::DoNotOptimize(++steps); };
    wiring.outputs.triacPort = &port;
    h.attachBoard(std::make_unique<IdleDriver>(), std::move(wiring));
    h.noteActive = true;
    for (auto _ : state)
        h.runSlice(1000000);
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_HostSlicePerStepServices)->Unit(benchmark::kMillisecond);

} // namespace
