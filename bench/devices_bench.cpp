#include "devices/lamps.h"
#include "devices/ptm6840.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCycles = 10'000'000;

// The timers as a running MPU4 program leaves them: timer 1 a tone, timer 2 the periodic
// interrupt, timer 3 on its prescaler; each call advances one processor cycle.
void BM_Ptm6840ClockPerCycle(benchmark::State& state)
{
    Z20Ptm6840 ptm;
    ptm.reset(1720000);
    ptm.write(1, 0x01); // CR2 bit 0 set: address 0 reaches CR1
    ptm.write(0, 0x82); // CR1: output, internal clock, out of reset
    ptm.write(1, 0xC2); // CR2: output, interrupt, internal clock; address 0 now reaches CR3
    ptm.write(0, 0x83); // CR3: output, internal clock, prescaler
    ptm.write(2, 0x00);
    ptm.write(3, 0x40);
    ptm.write(4, 0x08);
    ptm.write(5, 0x00);
    ptm.write(6, 0x01);
    ptm.write(7, 0x00);
    for (auto _ : state) {
        for (int c = 0; c < kCycles; ++c) {
            ptm.clock(1);
        }
        benchmark::DoNotOptimize(ptm.status);
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
}
BENCHMARK(BM_Ptm6840ClockPerCycle)->Unit(benchmark::kMillisecond);

// An 8-lamp strobe integrator fed every cycle: a new strobe every 1,000 cycles, with lamps
// switching within the strobe so that the integration has pulses to measure.
void BM_LampStrobe8PerCycle(benchmark::State& state)
{
    auto lamps = std::make_unique<Z20Lamps>();
    uint32_t time = 0;
    for (auto _ : state) {
        for (int c = 0; c < kCycles; ++c, ++time) {
            int strobe = static_cast<int>((time / 1000) & 7);
            uint32_t data = (time % 1000) < 300 ? 0xFFu : ((time >> 10) & 0x55u);
            lamps->strobe8(static_cast<int>((time >> 13) & 3), strobe, data, time);
        }
        lamps->drainRing([](const Z20Lamps::Rec&) {});
        benchmark::DoNotOptimize(lamps->lamp[0].level);
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
}
BENCHMARK(BM_LampStrobe8PerCycle)->Unit(benchmark::kMillisecond);

// Draining a ring holding the most changes it can without lapping the reader.
void BM_LampRingDrainFull(benchmark::State& state)
{
    auto lamps = std::make_unique<Z20Lamps>();
    for (int i = 0; i < Z20Lamps::kRing - 1; ++i) {
        lamps->setBits(i & 1 ? 0u : 1u, i % Z20Lamps::kLamps, 1);
    }
    lamps->drainRing([](const Z20Lamps::Rec&) {});
    int64_t sum = 0;
    for (auto _ : state) {
        lamps->qHead = lamps->qTail == Z20Lamps::kRing - 1 ? 0 : lamps->qTail + 1;
        lamps->qUnread = Z20Lamps::kRing - 1;
        bool complete = lamps->drainRing([&](const Z20Lamps::Rec& r) { sum += r.level + r.on; });
        benchmark::DoNotOptimize(complete);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (Z20Lamps::kRing - 1));
}
BENCHMARK(BM_LampRingDrainFull);

} // namespace
