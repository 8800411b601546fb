// The SCORPION4 machine on its own test program (the strobe interrupt, lamps and LEDs), headless:
// the board alone (at least 10 machine seconds per second wanted), then with the Adder4 drawing
// and the DM01 sending frames (at least 4). machine_s_per_s is machine seconds per second.
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "drivers/tscorpion4.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the whole file, or an empty vector when the file can't be opened or no program folder
// was compiled in. The caller tests for empty.
std::vector<uint8_t> sc4BenchProgram(const char* name)
{
#ifdef ZENDRY_SC4_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC4_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// driver comes to read it.
void writeSc4Bench(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void runScorpion4(benchmark::State& state, bool satellites)
{
    const std::vector<uint8_t> prog = sc4BenchProgram("sc4prog.bin");
    const std::vector<uint8_t> video = sc4BenchProgram("adder4prog.bin");
    const std::vector<uint8_t> dm = sc4BenchProgram("dm01prog.bin");
    // All three programs are required even for the run of the board alone.
    if (prog.empty() || video.empty() || dm.empty()) {
        state.SkipWithError("the SCORPION4 test programs were not assembled");
        return;
    }
    // Declared before the driver, as are the globals below, so that they are destroyed after it.
    testsupport::TempDir dir;
    std::vector<uint8_t> odd, even;
    // Splits the program into two byte-wide ROM images: bytes 10 20 30 40 put 20 40 into p1.bin
    // and 10 30 into p2.bin.
    for (size_t i = 0; i < prog.size(); ++i)
        (i & 1 ? odd : even).push_back(prog[i]);
    writeSc4Bench(dir.file("p1.bin"), odd);
    writeSc4Bench(dir.file("p2.bin"), even);
    writeSc4Bench(dir.file("vid.bin"), video);
    std::vector<std::string> roms{dir.file("p1.bin"), dir.file("p2.bin")};
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    auto d = std::make_unique<TSCORPION4>(dir.path() + "/game.", dir.path(), &roms, table);
    Scorpion4Options o;
    // The video program is handed over as a file path, the slave's as the bytes themselves.
    if (satellites) {
        o.videoRoms = {dir.file("vid.bin")};
        o.slaveRoms = {dm};
    }
    configureScorpion4(*d, o);
    d->load_intelhex();
    d->hard_reset();
    uint64_t cycles = 0;
    for (auto _ : state) {
        // An iteration is a tenth of a machine second. The last step may run past the mark, so the
        // cycles really run are added up, not the nominal slice.
        const uint64_t start = d->runCycles;
        while (d->runCycles - start < SCORPION4::kClock / 10)
            d->step();
        cycles += d->runCycles - start;
    }
    // A machine that never got going would still report a speed, so the run is marked as failed
    // unless its strobe count moved.
    if (d->board.mux_int == 0)
        state.SkipWithError("the program took no strobe");
    if (satellites && (!d->board.adder4 || d->board.adder4->frameSeq == 0))
        state.SkipWithError("the Adder4 drew no frame");
    // The total is divided by the measured time: ten iterations make one machine second, and if
    // they took 0.05 s the counter reads 20.
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / SCORPION4::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
}

void BM_Scorpion4Board(benchmark::State& state)
{
    runScorpion4(state, false);
}
BENCHMARK(BM_Scorpion4Board)->Unit(benchmark::kMillisecond);

void BM_Scorpion4WithAdder4AndDm01(benchmark::State& state)
{
    runScorpion4(state, true);
}
BENCHMARK(BM_Scorpion4WithAdder4AndDm01)->Unit(benchmark::kMillisecond);

} // namespace
