// The cabinet hardware's lamp hook as the emulation calls it: the query for an unmapped lamp, and
// a change of a mapped lamp (query and set), each through the device layer's slots. And the
// discovery at start on a cabinet with no board at all, which every start of the program waits
// for.
#include "devices/cabinethooks.h"
#include "hardware/hidtransport.h"
#include "hardware/pacio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

// No maker's library in the program's folder and no I/O board on the system's HID layer: the
// library lookup, the USB search over hidapi and the "no output board found" line.
void BM_PacDiscoveryWithoutBoards(benchmark::State& state)
{
    char pattern[] = "/tmp/zendry-pacbench-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("no temporary folder");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        PacIo pac;
        pac.libraryFolder = folder;
        pac.hidTransport = systemHidTransport();
        pac.messageHook = [](const std::string&) {};
        found += pac.discoverBoards();
        pac.stop();
    }
    std::filesystem::remove_all(folder);
    state.counters["boards"] = found;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PacDiscoveryWithoutBoards)->Unit(benchmark::kMillisecond);
