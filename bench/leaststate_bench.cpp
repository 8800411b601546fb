// Save-state passes of the largest least machine (COINMASTER, with its 64 KiB memory and its
// frame) on its own test program, and of an MPU5 machine whose Barbus holds all 16 units: a save
// with field names, and a check and a load pass together, through the machine's visitor.
#include "base/snapshot/snapshotarchive.h"
#include "devices/barbus.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tmpu5.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/state/driverstate.h"
#include "machine/state/savestates.h"
#include "machine/state/tests/barbusrig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Brings two machines into a running state and times their state passes through SnapshotArchive.
// Each machine struct does all its setup in the constructor and reports through ok or full()
// whether it is fit to measure, which the benchmarks test before timing. The two templates hold
// the timed loops and take the machine's visitor as a callable, so the driver alone and a whole
// host go through the same code. The loading benchmarks save from one machine and read into a
// second one. The program comes back empty when it was not built or cannot be opened.
std::vector<uint8_t> leastStateProgram()
{
#ifdef ZENDRY_Z80_PROGRAMS
    std::ifstream in(std::string(ZENDRY_Z80_PROGRAMS) + "/leastz80_coinmaster.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// Runs the test program for 600,000 cycles after reset, so the saved state is that of a machine at
// work. Without a program the setup still completes but no step is run, and ok stays false.
struct LeastStateBenchMachine {
    std::unique_ptr<TCOINMASTER20> d =
        std::make_unique<TCOINMASTER20>("game.", ".", nullptr, nullptr, nullptr);
    BoardWiring w;
    bool ok = false;
    LeastStateBenchMachine()
    {
        const std::vector<uint8_t> program = leastStateProgram();
        ok = !program.empty();
        w = configureCoinmaster(*d, {});
        d->sound.stream.core.init(48000, d->map->clock);
        d->loadRomImages({program});
        d->loadQuestionImages({{1, 2, 3}});
        d->hard_reset();
        // Counting from the value the reset leaves means the run length does not depend on where
        // the counter begins.
        const uint32_t start = d->Total_cycles;
        while (ok && d->Total_cycles - start < 600000)
            w.run.step();
    }
};

// The MPU5 board with the host's Barbus, every Mux5 and Reel5 slot addressed.
struct Mpu5BarbusBenchMachine {
    MachineContext ctx;
    // Not owning: the host takes over the driver, so this pointer is good only while ctx lives.
    TMPU5* d = nullptr;
    Mpu5BarbusBenchMachine()
    {
        installSaveStates();
        MachineHost& host = ctx.host();
        auto drv = std::make_unique<TMPU5>("game.", ".", nullptr, host.globals);
        configureMpu5(*drv, {});
        drv->hard_reset();
        // The pointer must be taken before the driver is moved into the host below.
        d = drv.get();
        BoardWiring bare;
        // The callable keeps this, so the struct must stay where it was constructed; a copy or
        // move would leave it stepping through the old object.
        bare.run.step = [this] { d->step(); };
        host.attachBoard(std::move(drv), std::move(bare));
        host.snapshotsEnabled = true;
        auto bus = std::make_unique<Z20Mpu5Barbus>();
        // The bus works on the driver's lamps and LEDs and on the host's matrix through pointers,
        // so the driver has to exist first and stay alive as long as the bus is used.
        bus->lamp = &d->board.z20lamps;
        bus->led = &d->board.z20led;
        bus->swMatrix = host.matrix();
        bus->swMatrixSize = 32;
        // The address byte holds the type from bit 4 and the slot from bit 1: type 1, slot 3 gives
        // 0x16.
        for (int type = 0; type < 2; ++type)
            for (int id = 0; id < Z20Mpu5Barbus::kSlots; ++id)
                statetest::sendBarbusStatusRequest(*bus, static_cast<uint8_t>(type << 4 | id << 1));
        host.setMpu5Barbus(std::move(bus));
    }
    // Guards the benchmark's premise, since the units come from the requests sent above and not
    // from a fixed table.
    bool full() { return ctx.host().mpu5Barbus->bus.units.size() == 16; }
};

// The bytes counter reports the size of the last save, not a sum over the iterations.
template <class Visit> void leastStateSave(benchmark::State& state, Visit visit)
{
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes write into memory the first one
        // already obtained.
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        visit(ar);
        if (ar.failed)
            state.SkipWithError(ar.error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The save runs once, outside the timing; each iteration then reads the same bytes twice, first in
// Check mode and then in Load mode.
template <class Saver, class Reader>
void leastStateCheckAndLoad(benchmark::State& state, Saver save, Reader read)
{
    std::vector<std::uint8_t> bytes;
    SnapshotArchive saver(SnapshotArchive::Save);
    saver.attachOutput(bytes);
    save(saver);
    // Taken after the save, because the visit is what fills the saver's schema; both reading modes
    // are given it.
    const std::vector<SchemaEntry> schema = saver.schema;
    for (auto _ : state) {
        for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load}) {
            // Each mode gets its own archive, so the load starts again at the first byte and
            // carries no failure over from the check.
            SnapshotArchive ar(mode);
            ar.attachInput(bytes.data(), bytes.size(), &schema);
            read(ar);
            // Called before failed is read, so that an error found on finishing is reported too.
            ar.finish();
            if (ar.failed)
                state.SkipWithError(ar.error.c_str());
        }
    }
}

void BM_LeastStateSaveOfTheLargestLeastMachine(benchmark::State& state)
{
    LeastStateBenchMachine m;
    if (!m.ok) {
        state.SkipWithError("the COINMASTER test program was not built");
        return;
    }
    leastStateSave(state, [&](SnapshotArchive& ar) { visitDriver(ar, *m.d); });
}
BENCHMARK(BM_LeastStateSaveOfTheLargestLeastMachine)->Unit(benchmark::kMicrosecond);

void BM_LeastStateCheckAndLoadOfTheLargestLeastMachine(benchmark::State& state)
{
    // Loading goes into fresh, which leaves the saved machine untouched. Both read the same
    // program file, so testing one of them is enough.
    LeastStateBenchMachine m, fresh;
    if (!m.ok) {
        state.SkipWithError("the COINMASTER test program was not built");
        return;
    }
    leastStateCheckAndLoad(
        state, [&](SnapshotArchive& ar) { visitDriver(ar, *m.d); },
        [&](SnapshotArchive& ar) { visitDriver(ar, *fresh.d); });
}
BENCHMARK(BM_LeastStateCheckAndLoadOfTheLargestLeastMachine)->Unit(benchmark::kMicrosecond);

void BM_LeastStateSaveOfAnMpu5WithSixteenUnits(benchmark::State& state)
{
    Mpu5BarbusBenchMachine m;
    if (!m.full()) {
        state.SkipWithError("the frames made too few units");
        return;
    }
    // The visit goes through the host and not the driver alone, because the bus with its units was
    // handed to the host.
    leastStateSave(state, [&](SnapshotArchive& ar) { m.ctx.host().visitMachine(ar); });
}
BENCHMARK(BM_LeastStateSaveOfAnMpu5WithSixteenUnits)->Unit(benchmark::kMicrosecond);

void BM_LeastStateCheckAndLoadOfAnMpu5WithSixteenUnits(benchmark::State& state)
{
    // The second machine is built the same way, so it already has its own bus and units when the
    // first load arrives, and every later iteration loads over the previous one.
    Mpu5BarbusBenchMachine m, fresh;
    if (!m.full()) {
        state.SkipWithError("the frames made too few units");
        return;
    }
    leastStateCheckAndLoad(
        state, [&](SnapshotArchive& ar) { m.ctx.host().visitMachine(ar); },
        [&](SnapshotArchive& ar) { fresh.ctx.host().visitMachine(ar); });
}
BENCHMARK(BM_LeastStateCheckAndLoadOfAnMpu5WithSixteenUnits)->Unit(benchmark::kMicrosecond);

} // namespace
