// Whole-machine snapshots on a running board: what the autosave costs the thread that drives the
// machine (the encoding and the disk write happen on the writer's thread), and a whole restore
// from the snapshot file (read, checks, check pass, load pass, host state rebuilt).
#include <benchmark/benchmark.h>

#include <string>

#include "machine/base/testsupport/tempdir.h"
#include "machine/snapshot/snapshotwriter.h"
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
