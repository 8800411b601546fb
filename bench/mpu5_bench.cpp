// The MPU5 machine on its own test program's busiest part: the DUART timer interrupting, the
// lamp matrix strobed through the ASIC and Barbus frames to a display, lamps and a reel node,
// headless. machine_s_per_s is machine seconds per second (at least 10 wanted).
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tmpu5.h"
#include "sound/core/sample.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_Mpu5TestProgram(benchmark::State& state)
{
#ifdef ZENDRY_MPU5_PROGRAMS
    std::ifstream in(std::string(ZENDRY_MPU5_PROGRAMS) + "/mpu5prog.bin", std::ios::binary);
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    std::vector<uint8_t> rom;
#endif
    if (rom.empty()) {
        state.SkipWithError("the MPU5 test program was not assembled");
        return;
    }
    rom.resize(0x20000, 0xFF);
    rom[0x10000] = 4;
    testsupport::TempDir dir;
    std::ofstream(dir.file("prog.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    std::vector<std::string> roms{dir.file("prog.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    Sample snd;
    auto d = std::make_unique<TMPU5>(dir.path() + "/game.", dir.path(), &roms, table);
    Mpu5Options o;
    o.sound = &snd;
    configureMpu5(*d, o);
    d->load_intelhex();
    d->hard_reset();
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < static_cast<uint32_t>(TMPU5::kClock / 10))
            d->step();
        cycles += d->Total_cycles - start;
    }
    if (d->board.barbusFrames == 0)
        state.SkipWithError("the program sent no Barbus frame");
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TMPU5::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_Mpu5TestProgram)->Unit(benchmark::kMillisecond);

} // namespace
