/*
 * Times one energise call on the 64-stage relay circuit, clearing the powered mark of each node on
 * the LAll list first so that no pass starts from the last one's result.
 */
#include "bench/emcircuit.h"
#include "em/model/emmodel.h"

#include <benchmark/benchmark.h>

using namespace z20em;

using embench::buildCircuit;

static void BM_EmSettlePass(benchmark::State& state)
{
    Model m;
    buildCircuit(m);
    m.reset();
    for (auto _ : state) {
        for (Node* n : m.lists[LAll])
            n->powered = 0;
        benchmark::DoNotOptimize(m.energise());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = static_cast<double>(m.lists[LAll].size());
    state.counters["groups"] = static_cast<double>(m.groups.size());
}
BENCHMARK(BM_EmSettlePass);
