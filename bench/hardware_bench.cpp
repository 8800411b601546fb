// The cabinet hardware's lamp hook as the emulation calls it: the query for an unmapped lamp, and
// a change of a mapped lamp (query and set), each through the device layer's slots.
#include "devices/cabinethooks.h"
#include "hardware/pacio.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct PacBenchCabinet {
    PacIo pac;
    PacBenchCabinet()
    {
        pac.installBoard(1, 0, 4, std::make_shared<FakeBoardWriter>());
        PacAssignment e;
        e.output = 3;
        e.kind = int(PacKind::Lamp);
        e.value = 11; // lamp 10
        pac.addEntry(e);
        pac.rebuildOutputMap();
        installPacHooks();
        pacIo = &pac;
    }
    ~PacBenchCabinet()
    {
        pacIo = nullptr;
        clearCabinetHooks();
    }
};

void BM_PacLampUnmapped(benchmark::State& state)
{
    PacBenchCabinet cab;
    CabinetMappedHook mapped = cabinetLampMapped.load();
    int lamp = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mapped(lamp));
        lamp = lamp == 200 ? 100 : lamp + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PacLampUnmapped);

void BM_PacLampMappedChange(benchmark::State& state)
{
    PacBenchCabinet cab;
    CabinetMappedHook mapped = cabinetLampMapped.load();
    CabinetSetHook set = cabinetSetLamp.load();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        if (mapped(10))
            set(10, on);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PacLampMappedChange);

} // namespace
