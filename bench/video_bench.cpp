/*
 * Measures the CirrusGD5429 model at two jobs: drawing one 640 x 480 frame and copying a rectangle
 * of that size within its own memory. Both benchmarks start from a card prepared by one builder,
 * which programs registers through the index and data ports as a guest program would, then fills
 * memory and palette directly. Set-up stays outside the timed loops, so they time the render call
 * or the register write that starts a copy.
 */
#include "video/gd5429.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The index goes to 0x3C4 first, because a write to 0x3C5 lands in whichever sequencer register
// was selected last.
void gdBenchSeq(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3C4, index);
    g.ioWrite(0x3C5, value);
}

void gdBenchCrtc(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3D4, index);
    g.ioWrite(0x3D5, value);
}

void gdBenchGc(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3CE, index);
    g.ioWrite(0x3CF, value);
}

// The MAYGAYM2 board's 640 x 480 extended 8-bit mode, its memory filled with a busy picture.
std::unique_ptr<CirrusGD5429> makeBenchGd()
{
    auto g = std::make_unique<CirrusGD5429>();
    g->reset();
    g->ioWrite(0x3C2, 0x01);
    gdBenchSeq(*g, 0x06, 0x12);
    gdBenchSeq(*g, 0x07, 0x11);
    gdBenchSeq(*g, 0x04, 0x08);
    // Horizontal values count 8-pixel characters: 79 in register 0x01 means (79 + 1) * 8 = 640
    // pixels. The last visible line is split: 0xDF in 0x12, with bit 1 of 0x07 adding 0x100, gives
    // 0x1DF = 479, hence 480 lines.
    gdBenchCrtc(*g, 0x00, 95);
    gdBenchCrtc(*g, 0x01, 79);
    gdBenchCrtc(*g, 0x06, 0x0B);
    gdBenchCrtc(*g, 0x07, 0x3E);
    gdBenchCrtc(*g, 0x09, 0x40);
    gdBenchCrtc(*g, 0x10, 0xEA);
    gdBenchCrtc(*g, 0x11, 0x0C);
    gdBenchCrtc(*g, 0x12, 0xDF);
    gdBenchCrtc(*g, 0x13, 80);
    gdBenchCrtc(*g, 0x17, 0xC3);
    gdBenchCrtc(*g, 0x18, 0xFF);
    for (size_t i = 0; i < g->vram.size(); ++i) {
        g->vram[i] = uint8_t(i * 7 + (i >> 9));
    }
    // 768 is 256 palette entries of three components; the mask keeps each within the DAC's six
    // bits, 0 to 63.
    for (int i = 0; i < 768; ++i) {
        g->dac.color[size_t(i)] = uint8_t(i & 0x3F);
    }
    return g;
}

// One frame of the board's 640 x 480 mode: a frame a 60 Hz display asks for.
void BM_Gd5429Render640x480(benchmark::State& state)
{
    auto g = makeBenchGd();
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    for (auto _ : state) {
        g->render(picture, w, h);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Read after the loop, since render is what sets w and h from their initial 0.
    state.counters["pixels"] = double(w) * h;
}
BENCHMARK(BM_Gd5429Render640x480)->Unit(benchmark::kMicrosecond);

// A screen-to-screen copy of a 640 x 480 rectangle within the 1 MiB memory, by raster code:
// 0x0D the plain copy a game scrolls with, 0x59 one that reads the destination too.
void BM_Gd5429ScreenToScreen(benchmark::State& state)
{
    auto g = makeBenchGd();
    const uint8_t rop = uint8_t(state.range(0));
    const uint8_t mode = uint8_t(state.range(1));
    constexpr uint32_t kWidth = 640, kHeight = 480;
    // Width and height are written less one, low byte first: 639 is 0x27F, so 0x7F then 0x02. The
    // two pitches below are written as they are: 640 is 0x280, so 0x80 then 0x02.
    gdBenchGc(*g, 0x20, uint8_t(kWidth - 1));
    gdBenchGc(*g, 0x21, uint8_t((kWidth - 1) >> 8));
    gdBenchGc(*g, 0x22, uint8_t(kHeight - 1));
    gdBenchGc(*g, 0x23, uint8_t((kHeight - 1) >> 8));
    gdBenchGc(*g, 0x24, uint8_t(kWidth));
    gdBenchGc(*g, 0x25, uint8_t(kWidth >> 8));
    gdBenchGc(*g, 0x26, uint8_t(kWidth));
    gdBenchGc(*g, 0x27, uint8_t(kWidth >> 8));
    // Bit 0 of mode copies downwards, so both addresses then name the last byte: source 0x4AFFF,
    // destination 0xCAFFF. The two areas do not overlap in either direction.
    const uint32_t dest = (mode & 1) ? 0x80000 + kWidth * kHeight - 1 : 0x80000;
    const uint32_t source = (mode & 1) ? kWidth * kHeight - 1 : 0;
    gdBenchGc(*g, 0x28, uint8_t(dest));
    gdBenchGc(*g, 0x29, uint8_t(dest >> 8));
    gdBenchGc(*g, 0x2A, uint8_t(dest >> 16));
    gdBenchGc(*g, 0x2C, uint8_t(source));
    gdBenchGc(*g, 0x2D, uint8_t(source >> 8));
    gdBenchGc(*g, 0x2E, uint8_t(source >> 16));
    gdBenchGc(*g, 0x30, mode);
    gdBenchGc(*g, 0x32, rop);
    gdBenchGc(*g, 0x34, 0x00);
    gdBenchGc(*g, 0x36, 0x00);
    for (auto _ : state) {
        // Starts the copy; the registers set above are not written again between passes.
        gdBenchGc(*g, 0x31, 0x02);
        benchmark::DoNotOptimize(g->vram.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_Gd5429ScreenToScreen)
    ->Args({0x0D, 0x00})
    ->Args({0x0D, 0x01})
    ->Args({0x59, 0x00})
    ->Args({0x0D, 0x08})
    ->ArgNames({"rop", "mode"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
