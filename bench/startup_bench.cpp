// The program started as a user starts it, given nothing: from just before the process starts to
// its first frame of the demo past the boot (offscreen), a fresh user data folder each start. The
// counters add the machine time the boot took and the median and longest start.
#include "base/testsupport/programstart.h"
#include "base/testsupport/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The machine seconds of "[timing] boot settled at N ms (S s of machine time)", or -1.
double bootMachineSeconds(const std::string& text)
{
    const std::size_t line = text.find("[timing] boot settled at ");
    const std::size_t at = line == std::string::npos ? line : text.find(" ms (", line);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 5, nullptr);
}

void BM_StartToPlayable(benchmark::State& state)
{
    testsupport::TempDir dir;
    std::vector<double> ms;
    double bootMachineS = 0.0;
    for (auto _ : state) {
        const testsupport::ChildEnv env = {
            {"TAMB_UITEST", std::nullopt},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"TAMB_ZID_FEATURES", "1"},
            {"TAMB_TIMING", "1"},
            {"TAMB_QUIT_AFTER", "30"},
            {"VORN_USER_DATA_DIR", dir.file("userdata" + std::to_string(ms.size()))}};
        testsupport::TimedStart s = testsupport::startUntilLine(
            ZENDRY_PROGRAM, env, "[timing] first playable frame", std::chrono::seconds(30));
        testsupport::endProgram(s);
        if (!s.seen) {
            state.SkipWithError("the program showed no playable frame");
            return;
        }
        const double took = std::chrono::duration<double>(s.took).count();
        state.SetIterationTime(took);
        ms.push_back(took * 1000.0);
        bootMachineS = bootMachineSeconds(s.out);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["boot_machine_s"] = bootMachineS;
}
BENCHMARK(BM_StartToPlayable)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
