// The PLUTO5 board with its Calypso card, headless and with its frames not read: machine seconds
// per wall second and instructions per second of our test program (idling and taking the card's
// vertical-sync interrupts); and the card's fast renderer on an 800 x 600 picture of four layers,
// with every frame changed and with nothing changed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "devices/calypsobus.h"
#include "drivers/pluto5.h"

namespace {

// Without a program path at build time the result is empty, as it is for a file that can't be
// opened; the benchmark then skips itself.
std::vector<uint8_t> pluto5BenchProgram()
{
#ifdef ZENDRY_PLUTO5_PROGRAM
    std::ifstream in(ZENDRY_PLUTO5_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void BM_Pluto5CalypsoHeadless(benchmark::State& state)
{
    std::vector<uint8_t> image = pluto5BenchProgram();
    if (image.empty()) {
        state.SkipWithError("pluto5prog.bin is missing");
        return;
    }
    // Padding to 64 KiB also makes the size even, so the two lanes below come out equal at 32 KiB
    // each.
    image.resize(0x10000, 0xFF);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zendry-pluto5-bench";
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> lanes[2];
    // Even bytes go to lane 0 and odd ones to lane 1: byte 5 of the image becomes byte 2 of p1.
    for (size_t i = 0; i < image.size(); ++i)
        lanes[i % 2].push_back(image[i]);
    std::vector<std::string> roms;
    for (int l = 0; l < 2; ++l) {
        roms.push_back((dir / (l ? "p1" : "p0")).string());
        std::ofstream(roms.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(lanes[l].data()),
                   static_cast<std::streamsize>(lanes[l].size()));
    }
    const std::string video = (dir / "v0").string();
    std::ofstream(video, std::ios::binary).put(0);
    // The options carry a bare pointer to this array. It is declared before the driver, so it is
    // destroyed after it.
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<TPluto5>(dir.string() + "/game.", dir.string(), &roms);
    Pluto5Options options;
    options.switchMatrix = matrix.data();
    options.videoRoms = {video};
    configurePluto5(*d, options); // headless: no host takes the rows
    d->load_intelhex();
    d->hard_reset();
    // The ROM files can go only once the load and the reset are done; nothing after this point may
    // need them on disk.
    std::filesystem::remove_all(dir);
    int64_t cycles = 0, instructions = 0;
    for (auto _ : state) {
        const uint32_t start = d->Total_cycles;
        // Runs at least one machine second. Calls of execute are counted apart from cycles, as the
        // two rates are reported separately.
        while (d->Total_cycles - start < Pluto5::kClock) {
            d->board.execute();
            ++instructions;
        }
        cycles += d->Total_cycles - start;
    }
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / Pluto5::kClock, benchmark::Counter::kIsRate);
    state.counters["instructions_per_s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    // A plain total, not a rate: it grows with the number of iterations.
    state.counters["vsyncs"] = d->board.calypso->vsyncs;
}
BENCHMARK(BM_Pluto5CalypsoHeadless)->Unit(benchmark::kMillisecond);

// Stores the value low byte first: 0x80190257 becomes 57 02 19 80. The caller must keep o + 3
// inside the bank, as nothing checks it.
void put32(std::vector<uint8_t>& bank, uint32_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bank[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Low byte first as in put32; bits above the lower 16 are dropped.
void put16(std::vector<uint8_t>& bank, uint32_t o, uint32_t v)
{
    bank[o] = static_cast<uint8_t>(v);
    bank[o + 1] = static_cast<uint8_t>(v >> 8);
}

// 800 x 600: an 8-bit bottom layer, a 16-bit keyed middle layer, a window and a blended 8-bit top.
std::unique_ptr<CalypsoCard> fourLayerCard()
{
    auto c = std::make_unique<CalypsoCard>();
    c->build(0x1000000, 0x1000000);
    // The fixed seed gives the same picture in every run, so timings can be compared. The colour
    // words further down draw from the same generator, so changing the size of gmem changes them
    // too.
    std::mt19937 rng(5);
    for (auto& b : c->gmem)
        b = static_cast<uint8_t>(rng());
    auto& disp = c->disp;
    // The size registers hold the last index, not the count: 799 and 599 for 800 x 600.
    put16(disp, 0x08, 799);
    put16(disp, 0x16, 599);
    put16(disp, 0x0A, 399);
    // Both register groups get the same pair of words, and so do the two groups of the next loop,
    // with their own values.
    for (uint32_t off : {0x70u, 0x88u})
        put32(disp, off, 13u << 16 | 599), put32(disp, off + 4, 0x000000);
    for (uint32_t off : {0x40u, 0x58u})
        put32(disp, off, 0x80000000u | 25u << 16 | 599), put32(disp, off + 4, 0x100000);
    put32(disp, 0x20, 13u << 16 | 599);
    put32(disp, 0x24, 0x300000);
    put16(disp, 0x18, 100), put16(disp, 0x1A, 100), put16(disp, 0x1C, 200), put16(disp, 0x1E, 150);
    disp[0x32] = 7;
    put32(disp, 0x38, 0x400000);
    put16(disp, 0xBC, 0x8000 | 0x11);
    put16(disp, 0xC0, 0x8000 | 0x1234);
    put16(disp, 0xC2, 0x8000 | 0x0042);
    put16(disp, 0xB4, 0x80);
    disp[0xB6] = 1;
    // Two tables of 256 four-byte words, at 0x400 to 0x7FF and 0x800 to 0xBFF, filled side by side
    // without overlapping.
    for (uint32_t i = 0; i < 256; ++i) {
        put32(disp, 0x400 + 4 * i, static_cast<uint32_t>(rng()));
        put32(disp, 0x800 + 4 * i, static_cast<uint32_t>(rng()));
    }
    put32(disp, 0x00, 0x80000000u | 0xF0000u);
    return c;
}

void BM_CalypsoRenderFastFourLayers(benchmark::State& state)
{
    auto c = fourLayerCard();
    // Kept outside the loop, so the calls share one frame object instead of building a new one
    // each time.
    CalypsoCard::Frame f;
    for (auto _ : state) {
        // Called directly, without the serial that renderFrame takes, so the drawing itself is
        // timed in each iteration.
        c->renderFast(f);
        benchmark::DoNotOptimize(f.pixels.data());
    }
}
BENCHMARK(BM_CalypsoRenderFastFourLayers)->Unit(benchmark::kMillisecond);

void BM_CalypsoRenderFrameUnchanged(benchmark::State& state)
{
    auto c = fourLayerCard();
    uint64_t serial = 0;
    // The first call is made before the clock starts, with the same serial variable. Nothing
    // writes to the card afterwards, so the timed calls measure asking again for a picture that
    // has not changed.
    c->renderFrame(serial);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->renderFrame(serial).pixels.data());
}
BENCHMARK(BM_CalypsoRenderFrameUnchanged);

} // namespace
