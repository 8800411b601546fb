// The ASTRASYSA1 machine on its own test program's busiest part: the periodic timer interrupting,
// the ADPCM voice fed by DMA and the lamps multiplexed through the FPGA, headless, with the sound
// frames made. machine_s_per_s is machine seconds per second (at least 10 wanted).
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tsysa1.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_Sysa1TestProgram(benchmark::State& state)
{
#ifdef ZENDRY_SYSA1_PROGRAM
    std::ifstream in(ZENDRY_SYSA1_PROGRAM, std::ios::binary);
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    std::vector<uint8_t> rom;
#endif
    if (rom.empty()) {
        state.SkipWithError("the ASTRASYSA1 test program was not assembled");
        return;
    }
    rom.resize(0x12000, 0);
    rom[0x10000] = 5;
    for (uint32_t i = 0; i < 0x400; ++i)
        rom[0x11000 + i] = static_cast<uint8_t>(0x17 + i * 13);
    testsupport::TempDir dir;
    std::ofstream(dir.file("prog.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    std::vector<std::string> roms{dir.file("prog.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = std::make_unique<TSYSA1>(dir.path() + "/game.", dir.path(), &roms, table);
    configureSysa1(*d, {});
    d->setSampleRate(44100);
    d->load_intelhex();
    d->hard_reset();
    uint64_t cycles = 0;
    for (auto _ : state) {
        const uint64_t start = d->cycles64;
        while (d->cycles64 - start < static_cast<uint64_t>(TSYSA1::kClock / 10))
            d->frameStep();
        cycles += d->cycles64 - start;
    }
    const auto& ram = d->board.ram;
    if (!d->sndPlaying || d->lampChanges == 0 || (ram[4] | ram[5] | ram[6] | ram[7]) == 0)
        state.SkipWithError("the program did not run its voice, lamps and timer");
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TSYSA1::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_Sysa1TestProgram)->Unit(benchmark::kMillisecond);

} // namespace
