// The demo machine in 20 ms host slices with the debugger installed: off (the gate is asked once
// a slice and adds nothing per instruction), and holding slot 0 with register tracing (the gate
// and a trace entry around every instruction).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "debugger/core/debugger.h"
#include "debugger/core/tests/demotarget.h"
#include "demo/mpu4demohost.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"

namespace {

void runUnderDebugger(benchmark::State& state, bool tracing)
{
    std::string error;
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = mpu4demo::attachToHost(host, error);
    if (!drv) {
        state.SkipWithError(error.c_str());
        return;
    }
    debugger::installHostLink();
    debugger::reset();
    debugger::attachTarget(0, demotarget::make(*drv));
    if (tracing) {
        debugger::setEnabled(0, true);
        debugger::setTraceRegisters(0, true);
    }
    std::vector<int16_t> pulled(882);
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t start = drv->Total_cycles;
        for (int slice = 0; slice < 50; ++slice) {
            host.runSlice(34400);
            drv->board.pullSamples(pulled.data(), static_cast<int32_t>(pulled.size()));
        }
        cycles += drv->Total_cycles - start;
    }
    if (tracing && debugger::traceCount(0) == 0)
        state.SkipWithError("the debugger traced nothing");
    debugger::reset();
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / MPU4_20::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_DemoDebuggerInstalledOff(benchmark::State& state)
{
    runUnderDebugger(state, false);
}
void BM_DemoDebuggerTracingRegisters(benchmark::State& state)
{
    runUnderDebugger(state, true);
}

BENCHMARK(BM_DemoDebuggerInstalledOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoDebuggerTracingRegisters)->Unit(benchmark::kMillisecond);

} // namespace
