// One refresh of a debugger window's code view: 400 lines of the demo program disassembled
// through the MPU4 target the host builds (banked, so each line also gets its bank prefix).
#include <benchmark/benchmark.h>

#include <string>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "demo/mpu4demohost.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"

namespace {

void BM_DebugTargetDisassemble400(benchmark::State& state)
{
    std::string error;
    MachineHost& host = defaultMachine();
    TMPU4_20* drv = mpu4demo::attachToHost(host, error);
    if (!drv || !debugger::attachDriver(drv)) {
        state.SkipWithError(error.empty() ? "no target" : error.c_str());
        return;
    }
    char line[200];
    for (auto _ : state) {
        uint32_t address = 0x8000;
        for (int i = 0; i < 400; ++i)
            address += static_cast<uint32_t>(debugger::disassemble(0, address, line, sizeof line));
        benchmark::DoNotOptimize(address);
    }
    state.SetItemsProcessed(state.iterations() * 400);
    debugger::reset();
}
BENCHMARK(BM_DebugTargetDisassemble400)->Unit(benchmark::kMicrosecond);

} // namespace
