#include "base/statushooks.h"
#include "devices/alpha.h"
#include "devices/bfmdotvfd.h"
#include "devices/sec.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// A game's attract text on the dot-matrix VFD: a 16-character message rewritten over and over,
// each character a published frame, with the renderer draining the ring now and then.
void BM_BfmDotVfdTextBytes(benchmark::State& state)
{
    auto vfd = std::make_unique<Z20BfmDotVfd>();
    vfd->reset(1000);
    static constexpr char kText[] = "INSERT COIN  ";
    constexpr int kBytes = 1 << 16;
    for (auto _ : state) {
        for (int i = 0; i < kBytes; ++i) {
            if (i % 16 == 0) {
                vfd->write(0x90);
            }
            vfd->write(static_cast<uint8_t>(kText[(i + i / 16) % 13]));
            if (i % 256 == 0) {
                vfd->drainRing([](const Z20BfmDotVfd::RingEntry& e) { benchmark::DoNotOptimize(e.bright); });
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_BfmDotVfdTextBytes)->Unit(benchmark::kMillisecond);

// The serial VFD clocked bit by bit, as the first-generation boards feed it; items are bytes.
void BM_AlphaBitClock(benchmark::State& state)
{
    alpha a;
    constexpr int kBytes = 1 << 16;
    for (auto _ : state) {
        for (int i = 0; i < kBytes; ++i) {
            const uint8_t b = static_cast<uint8_t>(i % 64);
            for (int bit = 7; bit >= 0; --bit) {
                a.clockIn(1, (b >> bit) & 1);
                a.clockIn(0, (b >> bit) & 1);
            }
        }
        benchmark::DoNotOptimize(a.chs);
    }
    state.SetItemsProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AlphaBitClock)->Unit(benchmark::kMillisecond);

// Status polls of the SEC meter unit, command and reply clocked bit by bit; items are frames.
void BM_SecStatusPoll(benchmark::State& state)
{
    Z20Sec sec;
    StatusHooks hooks;
    std::array<int32_t, Z20Sec::kCounters> counters{};
    sec.hooks = &hooks;
    sec.counters = counters.data();
    sec.timeout = 1 << 30;
    sec.reset(1);
    int32_t now = 0;
    constexpr int kFrames = 4096;
    static constexpr uint8_t kPoll[] = {0x20, 0x05, 0x00, 0x25, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            for (uint8_t b : kPoll) {
                for (int bit = 7; bit >= 0; --bit) {
                    sec.receiveByte((b >> bit) & 1, 1, ++now);
                    sec.receiveByte((b >> bit) & 1, 0, ++now);
                }
            }
        }
        benchmark::DoNotOptimize(sec.dataOut);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SecStatusPoll)->Unit(benchmark::kMillisecond);

} // namespace
