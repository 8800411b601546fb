// Save-state passes over the whole demo machine after a second of play, through the portable
// driver table: a save with field names, a bare save, and a check and load pass together.
#include "base/snapshot/snapshotarchive.h"
#include "demo/mpu4demo.h"
#include "drivers/tmpu4.h"
#include "machine/state/driverstate.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// A demo machine that has already played for one second. The driver is given the address of roms
// and the wiring options the address of matrix, so the object has to stay where it was built, and
// roms must be declared before d, whose initializer uses it.
struct StateBenchMachine {
    std::vector<std::string> roms{mpu4demo::imagePath()};
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU4_20> d =
        std::make_unique<TMPU4_20>(mpu4demo::folder() + "mpu4demo.", mpu4demo::folder(), &roms);
    BoardWiring w;
    bool ok = false;

    StateBenchMachine()
    {
        Mpu4Options options;
        options.protocol = 1;
        options.switchMatrix = matrix.data();
        options.printTags = false;
        options.reelSetup = [](Z20Reels& reels) { mpu4demo::fitReels(reels); };
        w = configureMpu4(*d, options);
        ok = d->loadRoms(roms);
        d->clearNvram();
        d->hard_reset();
        // Time is measured as a difference from the count after the reset, so the counter need not
        // start at 0. If the ROMs did not load, ok is false and no step is run.
        const uint32_t start = d->Total_cycles;
        while (ok && d->Total_cycles - start < static_cast<uint32_t>(MPU4_20::kClock))
            w.run.step();
    }
};

void mpu4StateSave(benchmark::State& state, bool names)
{
    StateBenchMachine m;
    if (!m.ok) {
        state.SkipWithError("the demo image is missing");
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        // clear() keeps the vector's capacity, so later passes can reuse the storage of the first.
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        // Set before visitDriver(), which does the actual saving through the archive.
        ar.namesOn = names;
        ar.attachOutput(bytes);
        visitDriver(ar, *m.d);
        if (ar.failed)
            state.SkipWithError(ar.error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_Mpu4StateSaveWithNames(benchmark::State& state)
{
    mpu4StateSave(state, true);
}
BENCHMARK(BM_Mpu4StateSaveWithNames)->Unit(benchmark::kMicrosecond);

void BM_Mpu4StateSaveBare(benchmark::State& state)
{
    mpu4StateSave(state, false);
}
BENCHMARK(BM_Mpu4StateSaveBare)->Unit(benchmark::kMicrosecond);

void BM_Mpu4StateCheckAndLoad(benchmark::State& state)
{
    StateBenchMachine m;
    // The state saved from m is loaded into a second machine built the same way, so m stays as it
    // was when saved.
    StateBenchMachine fresh;
    if (!m.ok || !fresh.ok) {
        state.SkipWithError("the demo image is missing");
        return;
    }
    std::vector<std::uint8_t> bytes;
    SnapshotArchive saver(SnapshotArchive::Save);
    saver.attachOutput(bytes);
    visitDriver(saver, *m.d);
    // The schema gathered during the save goes to each reader along with the bytes.
    const std::vector<SchemaEntry> schema = saver.schema;
    for (auto _ : state) {
        for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load}) {
            // Each mode gets a new archive over the same bytes, with Check run before Load.
            SnapshotArchive ar(mode);
            ar.attachInput(bytes.data(), bytes.size(), &schema);
            visitDriver(ar, *fresh.d);
            // finish() comes before the test of failed, so an error it raises is reported too.
            ar.finish();
            if (ar.failed)
                state.SkipWithError(ar.error.c_str());
        }
    }
}
BENCHMARK(BM_Mpu4StateCheckAndLoad)->Unit(benchmark::kMicrosecond);

} // namespace
