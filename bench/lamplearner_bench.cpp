// The lamp-name learner's two costs on the GUI thread: one learning tick fed 700 lit lamps while a
// step is being sampled (a tick runs every 20 ms), and the rows concluded from 500 learned steps
// (the status line builds them every tenth tick, the review once). One item per call.
#include "designer/lamplearner.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_LampLearnerFeed(benchmark::State& state)
{
    placement::LampLearner learner;
    std::vector<int> lit(700);
    for (int i = 0; i < 700; ++i)
        lit[static_cast<std::size_t>(i)] = i * 3;
    double ms = 0;
    // Settled on one step, so that every tick counts its lamps.
    for (int i = 0; i < 4; ++i)
        learner.feed(ms += 20, "12 HOLD 2", lit);
    if (learner.current != 0) {
        state.SkipWithError("the step was not entered");
        return;
    }
    for (auto _ : state) {
        learner.feed(ms += 20, "12 HOLD 2", lit);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LampLearnerFeed);

void BM_LampLearnerRows(benchmark::State& state)
{
    placement::LampLearner learner;
    double ms = 0;
    // 500 steps of ten ticks: each its own lamp, two button lamps throughout and twenty attract
    // lamps flashing on every other tick.
    for (int step = 0; step < 500; ++step) {
        const std::string text = std::to_string(step + 1) + " LAMP " + std::to_string(step);
        for (int tick = 0; tick < 10; ++tick) {
            std::vector<int> lit{step, 600, 601};
            if (tick % 2 == 0)
                for (int a = 0; a < 20; ++a)
                    lit.push_back(520 + (step + a) % 60);
            learner.feed(ms += 20, text, lit);
        }
    }
    if (learner.records.size() != 500) {
        state.SkipWithError("the steps were not all learned");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(learner.learnedRows());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LampLearnerRows)->Unit(benchmark::kMicrosecond);

} // namespace
