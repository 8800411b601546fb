// The GUAB, SYS5 and MAYGAYM2 machines headless through the host's run slices, each on its own test
// program loaded through the game loader from a game folder made here: GUAB reading its floppy,
// its tone chip clocked every cycle and its picture rendered 60 times a machine second; SYS5 with
// its YM2413 sampled every 181 cycles and its speech chip; both with their timer interrupting
// 1,000 times a machine second and the sound pulled 50 times a machine second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tguab.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

namespace {

std::string m68kProgram(const char* name)
{
#ifdef ZENDRY_M68K_PROGRAMS
    std::ifstream in(std::string(ZENDRY_M68K_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// Runs whole machine seconds of the game the folder holds.
void runGame(benchmark::State& state, const testsupport::TempDir& dir, int32_t clock)
{
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    table.isContext = 0;
    auto host = std::make_unique<MachineHost>(table, true);
    if (!loadGame(*host, dir.file("game.gam"))) {
        state.SkipWithError("the game did not load");
        return;
    }
    std::vector<int16_t> out(1280);
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            host->runSlice(clock / 100);
            if (i % 2 == 1)
                host->board.sound.fill(out.data(), static_cast<int>(out.size()));
        }
        cycles += clock;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / clock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}

void BM_GuabMachineSecond(benchmark::State& state)
{
    const std::string image = m68kProgram("guabprog.bin");
    if (image.empty()) {
        state.SkipWithError("guabprog.bin is missing");
        return;
    }
    testsupport::TempDir dir;
    const auto [even, odd] = byteLanes(image);
    std::ofstream(dir.file("guab.p1"), std::ios::binary) << even;
    std::ofstream(dir.file("guab.p2"), std::ios::binary) << odd;
    std::ofstream(dir.file("guab.dsk"), std::ios::binary) << std::string(TGUAB::kDiskSize, '\x5A');
    std::ofstream(dir.file("game.gam"))
        << "System GUAB\r\nGame G\r\nROM guab.p1\r\nROM guab.p2\r\nDisk guab.dsk\r\n";
    runGame(state, dir, TGUAB::kClock);
}
BENCHMARK(BM_GuabMachineSecond)->Unit(benchmark::kMillisecond);

void BM_Sys5MachineSecond(benchmark::State& state)
{
    const std::string image = m68kProgram("sys5prog.bin");
    if (image.empty()) {
        state.SkipWithError("sys5prog.bin is missing");
        return;
    }
    testsupport::TempDir dir;
    std::ofstream(dir.file("s5.p1"), std::ios::binary) << image;
    std::string speech(0x100, '\0');
    speech[6] = 0x20;
    speech.replace(0x41, 4, "\x84\x03\x77\x80");
    std::ofstream(dir.file("s5.snd"), std::ios::binary) << speech;
    std::ofstream(dir.file("game.gam")) << "System SYS5\r\nGame S\r\nROM s5.p1\r\nSound s5.snd\r\n";
    runGame(state, dir, 8000000);
}
BENCHMARK(BM_Sys5MachineSecond)->Unit(benchmark::kMillisecond);

// MAYGAYM2 with both PICs running their programs (the I/O PIC at 4 million and the sound PIC at
// 1 million instruction cycles a machine second), the VGA beam moved every instruction and its
// 640 x 480 picture scanned out at each frame, and the DUART's timer at level 7.
void BM_MaygayM2MachineSecond(benchmark::State& state)
{
    const std::string image = m68kProgram("m2prog.bin");
    const std::string io = m68kProgram("m2iopic.bin");
    const std::string snd = m68kProgram("m2sndpic.bin");
    if (image.empty() || io.empty() || snd.empty()) {
        state.SkipWithError("the MAYGAYM2 test programs are missing");
        return;
    }
    testsupport::TempDir dir;
    const auto [even, odd] = byteLanes(image);
    std::ofstream(dir.file("m2.u28"), std::ios::binary) << even;
    std::ofstream(dir.file("m2.u27"), std::ios::binary) << odd;
    std::ofstream(dir.file("io.bin"), std::ios::binary) << io;
    std::ofstream(dir.file("snd.bin"), std::ios::binary) << snd;
    std::ofstream(dir.file("speech.bin"), std::ios::binary) << std::string(0x1000, '\0');
    std::ofstream(dir.file("game.gam")) << "System MAYGAYM2\r\nGame M\r\nROM m2.u28\r\nROM m2.u27\r\n"
                                           "SLAVEROM io.bin\r\nSLAVEROM snd.bin\r\nSound speech.bin\r\n";
    runGame(state, dir, 16000000);
}
BENCHMARK(BM_MaygayM2MachineSecond)->Unit(benchmark::kMillisecond);

} // namespace
