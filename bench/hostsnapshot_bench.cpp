// Whole-machine snapshots on a running board (a SYS85 machine on the drivers' test program, and
// the demo machine): what the autosave costs the thread that drives the
// machine (the encoding and the disk write happen on the writer's thread), and a whole restore
// from the snapshot file (read, checks, check pass, load pass, host state rebuilt).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/machineglobals.h"
#include "base/snapshot/snapshotwriter.h"
#include "base/testsupport/tempdir.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#if defined(ZENDRY_SC2_PROGRAMS) && !defined(STATE_TEST_PROGRAMS)
#define STATE_TEST_PROGRAMS ZENDRY_SC2_PROGRAMS
#endif
#include "machine/state/tests/hostmachine.h"

namespace {

void BM_HostAutosaveOnTheDrivingThread(benchmark::State& state)
{
    if (statetest::sys85Program().empty()) {
        state.SkipWithError("the drivers' test programs were not built");
        return;
    }
    installSaveStates();
    testsupport::TempDir dir;
    statetest::Sys85Machine m(dir.path());
    for (int t = 0; t < 100; ++t)
        m.tick(t);
    int handed = 0;
    for (auto _ : state) {
        handed += m.h().autosaveSnapshot() ? 1 : 0;
        state.PauseTiming();
        m.tick(1000);
        state.ResumeTiming();
    }
    m.h().waitSnapshotWriter();
    if (handed != static_cast<int>(state.iterations()))
        state.SkipWithError("an autosave was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostAutosaveOnTheDrivingThread)->Unit(benchmark::kMicrosecond);

void BM_HostWholeRestore(benchmark::State& state)
{
    if (statetest::sys85Program().empty()) {
        state.SkipWithError("the drivers' test programs were not built");
        return;
    }
    installSaveStates();
    testsupport::TempDir dir;
    statetest::Sys85Machine m(dir.path());
    for (int t = 0; t < 100; ++t)
        m.tick(t);
    if (!m.h().saveSnapshot()) {
        state.SkipWithError("the snapshot was not saved");
        return;
    }
    std::string message;
    for (auto _ : state) {
        if (m.h().restoreSnapshot(m.h().snapshotPath(), true, message) != 0) {
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostWholeRestore)->Unit(benchmark::kMillisecond);

} // namespace

// The same on the demo machine, loaded through the game loader from a copy of its folder and
// played a little (a coin and a spin) before the first save.
namespace {

struct BenchDemoMachine {
    testsupport::TempDir dir;
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::unique_ptr<MachineHost> host;
    bool ok = false;

    BenchDemoMachine()
    {
        MachineGlobals::bindContext(table, store);
        table.isContext = 0;
        host = std::make_unique<MachineHost>(table, true);
#ifdef ZENDRY_BENCH_DEMO_FOLDER
        for (const char* name : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"}) {
            std::error_code ec;
            std::filesystem::copy_file(std::string(ZENDRY_BENCH_DEMO_FOLDER) + name, dir.file(name), ec);
        }
#endif
        installSaveStates();
        ok = loadGame(*host, dir.file("mpu4demo.gam"));
        for (int t = 0; ok && t < 300; ++t) {
            if (t == 20)
                host->pressSwitch(40); // coin 1
            if (t == 30)
                host->releaseSwitch(40);
            if (t == 120)
                host->pressSwitch(24); // start
            if (t == 130)
                host->releaseSwitch(24);
            host->runSlice(host->cyclesPerSecond / 100);
        }
    }
};

void BM_DemoAutosaveOnTheDrivingThread(benchmark::State& state)
{
    BenchDemoMachine m;
    if (!m.ok) {
        state.SkipWithError("the demo machine did not load");
        return;
    }
    int handed = 0;
    for (auto _ : state) {
        handed += m.host->autosaveSnapshot() ? 1 : 0;
        state.PauseTiming();
        m.host->runSlice(m.host->cyclesPerSecond / 100);
        state.ResumeTiming();
    }
    m.host->waitSnapshotWriter();
    if (handed != static_cast<int>(state.iterations()))
        state.SkipWithError("an autosave was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoAutosaveOnTheDrivingThread)->Unit(benchmark::kMicrosecond);

void BM_DemoWholeRestore(benchmark::State& state)
{
    BenchDemoMachine m;
    if (!m.ok || !m.host->saveSnapshot()) {
        state.SkipWithError("the demo machine did not load or save");
        return;
    }
    std::string message;
    for (auto _ : state) {
        if (m.host->restoreSnapshot(m.host->snapshotPath(), true, message) != 0) {
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoWholeRestore)->Unit(benchmark::kMillisecond);

} // namespace
