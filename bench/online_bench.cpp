#include "online/problemreport.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

// Hashes per second of the report's proof of work: each round looks for a 16-bit nonce under a
// fresh token, about 65536 hashes, and counts the tries it took.
void BM_ReportProofOfWork(benchmark::State& state)
{
    const std::atomic<bool> cancel{false};
    std::int64_t tries = 0;
    int round = 0;
    for (auto _ : state) {
        const QByteArray nonce =
            problemreport::proofOfWork("bench-token-" + QByteArray::number(round++), 16, cancel);
        benchmark::DoNotOptimize(nonce.data());
        tries += nonce.toLongLong() + 1;
    }
    state.SetItemsProcessed(tries);
}
BENCHMARK(BM_ReportProofOfWork)->Unit(benchmark::kMillisecond);

} // namespace
