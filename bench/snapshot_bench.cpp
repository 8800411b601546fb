/*
 * Times the encoding of one data section, the reading of a whole snapshot from memory, and an
 * archive pass over an array of records. The two section benchmarks share the same mostly zero
 * state, while the archive pass walks Block records through snapshotVisit. Inputs are built before
 * the timed loops from fixed seeds, so runs can be compared with each other.
 */
#include "base/snapshot/snapshotfile.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

// 4 MiB of machine state as a snapshot usually holds it: mostly zero, with a few pages of
// working RAM and video memory in use.
std::vector<std::uint8_t> mostlyZeroState()
{
    std::vector<std::uint8_t> data(4u << 20, 0);
    std::mt19937 rng(5);
    // Of the 1,024 pages every 16th is used, 64 in all, and in each of them every third byte,
    // 1,366 a page, gets a value from 0 to 31. About 2% of the state is written.
    for (std::size_t page = 0; page < data.size() / 4096; page += 16) {
        for (std::size_t i = 0; i < 4096; i += 3)
            data[page * 4096 + i] = static_cast<std::uint8_t>(rng() & 0x1F);
    }
    return data;
}

struct Block {
    std::uint8_t ram[64];
    std::uint16_t regs[32];
    std::uint32_t timers[16];
    bool lines[32];
    std::int32_t counter;
    std::uint64_t cycles;
    double phase;
    std::int16_t level;
};

// Hands over each member by itself, so the padding in Block is left out: the fields hold 246 of
// its usual 256 bytes. A member added to Block needs a line here and a change to the 8 in the item
// count of BM_SnapshotSavePass.
void snapshotVisit(SnapshotArchive& ar, Block& b)
{
    ar.field("ram", b.ram);
    ar.field("regs", b.regs);
    ar.field("timers", b.timers);
    ar.field("lines", b.lines);
    ar.field("counter", b.counter);
    ar.field("cycles", b.cycles);
    ar.field("phase", b.phase);
    ar.field("level", b.level);
}

// With the usual alignment a Block takes 256 bytes, which gives 1,048,576 / 256 = 4,096 records.
constexpr std::size_t kBlocks = (1u << 20) / sizeof(Block);

} // namespace

static void BM_SnapshotEncodeData(benchmark::State& state)
{
    const auto data = mostlyZeroState();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later passes do not pay for growing the buffer again.
        out.clear();
        writeSnapshotSection(out, "DATA", data.data(), data.size(), true, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["stored"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SnapshotEncodeData)->Unit(benchmark::kMillisecond);

static void BM_SnapshotDecodeData(benchmark::State& state)
{
    SnapshotImage image;
    image.setMeta("format", "1");
    image.data = mostlyZeroState();
    std::vector<std::uint8_t> file;
    (void)writeSnapshot(image, file);
    for (auto _ : state) {
        // A new image each pass, so its allocation and release are part of the measured time.
        SnapshotImage back;
        std::string error;
        if (!readSnapshot(file, back, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(back.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.data.size()));
}
BENCHMARK(BM_SnapshotDecodeData)->Unit(benchmark::kMillisecond);

// A save pass over 1 MiB of fields in 4096 records of eight members each; arg 1 tracks paths
// and the field list as a snapshot does, arg 0 gives bare state bytes.
static void BM_SnapshotSavePass(benchmark::State& state)
{
    std::vector<Block> blocks(kBlocks);
    std::mt19937 rng(1);
    for (auto& b : blocks) {
        b.counter = static_cast<std::int32_t>(rng());
        b.lines[3] = true;
    }
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.namesOn = state.range(0) != 0;
        ar.attachOutput(out);
        ar.pushName("board");
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Each pushIndex is paired with a popName, and the last popName after the loop takes
            // off "board", so the path is empty again at the end of a pass.
            ar.pushIndex(i);
            ar.visit(blocks[i]);
            ar.popName();
        }
        ar.popName();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks.size() * 8));
}
BENCHMARK(BM_SnapshotSavePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
