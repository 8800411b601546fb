/*
 * Times normalizePath on one short path with backslashes, inner spaces, and a trailing dot and
 * space.
 */
#include "base/files.h"

#include <benchmark/benchmark.h>

static void BM_NormalizePath(benchmark::State& state)
{
    const std::string p = "games\\Some Machine.\\roms\\program. ";
    for (auto _ : state)
        benchmark::DoNotOptimize(vorn::normalizePath(p));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalizePath);
