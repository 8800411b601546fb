// The MPU6 bring-up board on its own ColdFire test program's busy part: a loop over SDRAM with
// PIT 0 interrupting every 1,000 steps, headless. machine_s_per_s is machine seconds per second
// (at least 10 wanted); items are instructions and interrupts.
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tmpu6.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_Mpu6OldTestProgram(benchmark::State& state)
{
#ifdef ZENDRY_MPU6_PROGRAM
    std::ifstream in(ZENDRY_MPU6_PROGRAM, std::ios::binary);
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    std::vector<uint8_t> rom;
#endif
    if (rom.empty()) {
        state.SkipWithError("the MPU6 test program was not assembled");
        return;
    }
    // The image gets a fixed 8 KiB, with 0xFF after the program, so the write to 0x1000 below lies
    // inside it however short the program is; a longer one would be cut at 0x2000.
    rom.resize(0x2000, 0xFF);
    rom[0x1000] = 5;
    testsupport::TempDir dir;
    std::ofstream(dir.file("prog.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    std::vector<std::string> roms{dir.file("prog.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = std::make_unique<TMPU6>(dir.path() + "/game.", dir.path(), &roms, table);
    configureMpu6(*d);
    d->load_intelhex();
    d->hard_reset();
    int64_t cycles = 0;
    // Taken after the reset, so the items reported at the end hold just what the timed loop ran.
    const uint64_t firstStep = d->board.steps();
    for (auto _ : state) {
        // Only the unsigned 32-bit difference from this start is tested, so the count may wrap in
        // a long run. The last step can pass the tenth of a second, so the cycles really run are
        // added, not the nominal number.
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < static_cast<uint32_t>(TMPU6::kClock / 10))
            d->step();
        cycles += d->Total_cycles - start;
    }
    // Read once after the loop, so the check adds nothing to the timing.
    if (d->board.peek32(0x20000000) == 0)
        state.SkipWithError("the program took no PIT interrupt");
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TMPU6::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(d->board.steps() - firstStep));
}
BENCHMARK(BM_Mpu6OldTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
