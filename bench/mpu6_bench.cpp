// The MPU6 machine headless through the host's run slices on its test program (a 1 kHz PIT tick,
// STOP between ticks, frame gaps in the PIT wait loop and a Barbus frame every fourth tick),
// loaded through the game loader from a game folder made here. The first case runs as the loader
// sets it up (block runner, wait-loop fast-forward and idle skip on); the others with one of the
// developer switches that turn them off. machine_s_per_s is machine seconds per second (2 wanted,
// 4 hoped for); items are bus ticks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/machineglobals.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tmpu6_20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

namespace {

constexpr const char* kSwitches[] = {nullptr, "MPU6_NOBLOCKS", "MPU6_NOFASTWAIT", "MPU6_NOIDLESKIP",
                                     "MPU6_NOQUIET"};

// A game folder with the program as its ROM, loaded into a host of its own.
struct Mpu6BenchGame {
    testsupport::TempDir dir;
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::unique_ptr<MachineHost> host;
    Mpu6BenchGame(const std::string& rom, const std::string& extraLines)
    {
        std::ofstream(dir.file("prog.bin"), std::ios::binary) << rom;
        std::ofstream(dir.file("game.gam")) << "System MPU6\r\nGame Six\r\nROM prog.bin\r\n" << extraLines;
        MachineGlobals::bindContext(table, store);
        table.isContext = 0;
        host = std::make_unique<MachineHost>(table, true);
    }
    MachineHost* load() { return loadGame(*host, dir.file("game.gam")) ? host.get() : nullptr; }
};

void BM_Mpu6MachineSecond(benchmark::State& state)
{
#ifdef ZENDRY_MPU6_COLDFIRE
    std::ifstream in(ZENDRY_MPU6_COLDFIRE, std::ios::binary);
    const std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    const std::string rom;
#endif
    if (rom.empty()) {
        state.SkipWithError("the MPU6 test program was not assembled");
        return;
    }
    const char* off = kSwitches[state.range(0)];
    state.SetLabel(off ? off : "as loaded");
    testsupport::ScopedEnv env;
    env.set("TAMB_MPU6_OLD", nullptr);
    for (const char* s : kSwitches)
        if (s)
            env.set(s, s == off ? "1" : nullptr);
    Mpu6BenchGame game(rom, "");
    MachineHost* host = game.load();
    if (!host) {
        state.SkipWithError("the game did not load");
        return;
    }
    constexpr int32_t kClock = TMPU6_20::kClock;
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            host->runSlice(kClock / 100);
        cycles += kClock;
    }
    auto* d = dynamic_cast<TMPU6_20*>(host->driver());
    if (!d || d->board.barbusMsgs == 0)
        state.SkipWithError("the program sent no Barbus frame");
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu6MachineSecond)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The same program with its serial side on: ccTalk on three FPGA UARTs, the LCD, the datapak and
// the SSI interrupting at some 14.6 kHz, with the host pulling 44.1 kHz audio every slice; timed
// from its third machine second.
void BM_Mpu6SerialMachineSecond(benchmark::State& state)
{
#ifdef ZENDRY_MPU6_COLDFIRE
    std::ifstream in(ZENDRY_MPU6_COLDFIRE, std::ios::binary);
    std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    std::string rom;
#endif
    if (rom.size() < 0x400) {
        state.SkipWithError("the MPU6 test program was not assembled");
        return;
    }
    rom[0x3FC] = 1;
    testsupport::ScopedEnv env;
    env.set("TAMB_MPU6_OLD", nullptr);
    Mpu6BenchGame game(rom, "Protocol 1\r\n");
    MachineHost* host = game.load();
    if (!host || !host->board.sound.mix) {
        state.SkipWithError("the game did not load");
        return;
    }
    constexpr int32_t kClock = TMPU6_20::kClock;
    std::vector<float> out(441);
    // Past the boot and the hopper's payout, which keeps every pass awake while it runs: the
    // serial side as it goes on, polling its devices.
    for (int i = 0; i < 200; ++i) {
        host->runSlice(kClock / 100);
        host->board.sound.mix(out.data(), 441, 44100);
    }
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            host->runSlice(kClock / 100);
            host->board.sound.mix(out.data(), 441, 44100);
        }
        cycles += kClock;
    }
    auto* d = dynamic_cast<TMPU6_20*>(host->driver());
    if (!d || d->board.ccRx[1] == 0 || d->board.dac.made == 0)
        state.SkipWithError("the serial side did not run");
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu6SerialMachineSecond)->Unit(benchmark::kMillisecond);

// The host's audio pull from the SSI converter: 1,000 samples a call from a ring kept filled.
void BM_Mpu6SsiPull(benchmark::State& state)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    TMPU6_20 d("game.", ".", nullptr, table);
    MPU6_20& b = d.board;
    std::vector<int32_t> mix(1000, 0);
    b.ssiPull(mix.data(), 1000, 48000);
    uint64_t t = b.cycles64;
    int16_t v = 0;
    auto fill = [&](int samples) {
        // Frames at 48 kHz: one every 1,667 bus ticks.
        for (int i = 0; i < samples; ++i) {
            t += 1667;
            v = static_cast<int16_t>(v + 97);
            b.ssiFrame(v, static_cast<int16_t>(-v), true, t);
        }
        b.cycles64 = t;
    };
    fill(3000);
    // Only the pull is timed: the frames that keep the ring filled are made outside the clock.
    for (auto _ : state) {
        fill(1000);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.ssiPull(mix.data(), 1000, 48000));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (b.dac.under != 0)
        state.SkipWithError("the ring ran empty");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_Mpu6SsiPull)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
