// The GUAB machine headless through the host's run slices: its own test program loaded through
// the game loader from a game folder made here, reading its floppy, its timer interrupting 1,000
// times a machine second, the tone chip clocked every cycle and the picture rendered 60 times a
// machine second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tguab.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

namespace {

std::vector<char> guabProgram()
{
#ifdef ZENDRY_M68K_PROGRAMS
    std::ifstream in(std::string(ZENDRY_M68K_PROGRAMS) + "/guabprog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void writeFile(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_GuabMachineSecond(benchmark::State& state)
{
    const std::vector<char> image = guabProgram();
    if (image.empty()) {
        state.SkipWithError("guabprog.bin is missing");
        return;
    }
    testsupport::TempDir dir;
    std::vector<char> even, odd;
    for (size_t i = 0; i < image.size(); ++i)
        (i & 1 ? odd : even).push_back(image[i]);
    writeFile(dir.file("guab.p1"), even);
    writeFile(dir.file("guab.p2"), odd);
    writeFile(dir.file("guab.dsk"), std::vector<char>(TGUAB::kDiskSize, '\x5A'));
    std::ofstream(dir.file("guab.gam"))
        << "System GUAB\r\nGame G\r\nROM guab.p1\r\nROM guab.p2\r\nDisk guab.dsk\r\n";

    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    table.isContext = 0;
    auto host = std::make_unique<MachineHost>(table, true);
    if (!loadGame(*host, dir.file("guab.gam"))) {
        state.SkipWithError("the GUAB game did not load");
        return;
    }
    std::vector<int16_t> out(1280);
    const int32_t slice = TGUAB::kClock / 100;
    int64_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            host->runSlice(slice);
            if (i % 2 == 1)
                host->board.sound.fill(out.data(), static_cast<int>(out.size()));
        }
        cycles += TGUAB::kClock;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TGUAB::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_GuabMachineSecond)->Unit(benchmark::kMillisecond);

} // namespace
