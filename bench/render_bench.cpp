// Drawing speed: stretched transfers in destination megapixels per second, and building the
// static layer of a front (300 parts set up and composed) in parts per second.
#include "bench/benchgui.h"
#include "render/buttondraw.h"
#include "render/staticparts.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Builds an opaque test picture from a fixed seed, so each run draws the same pixels. The state
// wraps modulo 2^32, as unsigned arithmetic does.
Img32 noise(int w, int h)
{
    Img32 img;
    img.setSize(w, h, 0);
    std::uint32_t s = 12345;
    for (auto& p : img.pixels) {
        s = s * 1664525u + 1013904223u;
        // The colour comes from the upper 24 bits of the state, since the lowest bits of such a
        // generator repeat after short cycles.
        p = 0xFF000000u | (s >> 8);
    }
    return img;
}

// Times one transfer of the whole source onto the whole destination per iteration. The benchmark's
// argument picks the filter, and both images are made before the loop so that their set-up isn't
// timed.
void stretch(benchmark::State& state, int sw, int sh, int dw, int dh)
{
    const int filter = static_cast<int>(state.range(0));
    const Img32 src = noise(sw, sh);
    Img32 dst;
    dst.setSize(dw, dh, 0);
    for (auto _ : state) {
        gr32::Rect clip{0, 0, dw, dh};
        dst.transfer({0, 0, dw, dh}, clip, src, {0, 0, sw, sh}, filter, 0, 0, 255);
        benchmark::DoNotOptimize(dst.pixels.data());
    }
    const double pixels = static_cast<double>(dw) * dh;
    // This kind of counter is multiplied by the iterations and divided by the time: 1280 x 600 is
    // 0.768 megapixels, so 1 ms per iteration reads as 768.
    state.counters["Mpix/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["src Mpix/s"] =
        benchmark::Counter(static_cast<double>(sw) * sh / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_StretchEnlarge640x300To1280x600(benchmark::State& state)
{
    stretch(state, 640, 300, 1280, 600);
}
BENCHMARK(BM_StretchEnlarge640x300To1280x600)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_StretchShrink2000To200(benchmark::State& state)
{
    stretch(state, 2000, 2000, 200, 200);
}
// Each destination pixel stands for 100 source pixels here (4,000,000 to 40,000), so the source
// rate reads 100 times the destination rate.
BENCHMARK(BM_StretchShrink2000To200)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

// 300 parts of a 1280 x 720 front: 60 each of bitmaps, frames, labels, check boxes and buttons,
// set up and composed over the background in layout order.
void BM_StaticLayer300(benchmark::State& state)
{
    ensureBenchGuiApp();
    PartCommon plain;
    plain.present = true;
    PartCommon text = plain;
    text.font = {true, "Arial", 9, 1, 0, 0};
    text.caption.bytes = "Collect";
    Img32 picture = noise(64, 48);
    std::vector<std::uint8_t> bmp(54 + picture.pixels.size() * 4, 0);
    // Only the low byte of each little-endian header field is written, which is enough because
    // each value is below 256.
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[28] = 32;
    bmp[18] = 64, bmp[22] = 48;
    std::memcpy(bmp.data() + 54, picture.pixels.data(), picture.pixels.size() * 4);
    ButtonPart button;
    button.width = 60, button.height = 30, button.common = text;
    Img32 front;
    front.setSize(1280, 720, 0xFF203040u);
    for (auto _ : state) {
        // A fresh copy each time keeps one iteration's parts from showing under the next; the copy
        // is part of the measured time.
        Img32 layer = front;
        for (int i = 0; i < 60; ++i) {
            // Ten columns by six rows: part 37 lands at x 840, y 330. The last cell starts at
            // 1080, 550, so its parts still end inside 1280 x 720.
            const int x = (i % 10) * 120, y = (i / 10) * 110;
            BitmapDraw b;
            BitmapDraw::setup(b, {96, 64, plain, bmp, false, 2, {}});
            layer.composite(b.image, x, y, true, false);
            FrameDraw f;
            FrameDraw::setup(f, {100, 70, plain, 1, i % 2 == 0});
            layer.composite(f.image, x, y, false, false);
            LabelDraw l;
            LabelDraw::setup(l, {80, 20, text, false, 0, true}, nullptr);
            layer.composite(l.litImage, x, y + 70, false, false);
            CheckboxDraw c;
            CheckboxDraw::setup(c, {90, 16, text, true}, nullptr);
            layer.composite(c.image, x, y + 90, false, false);
            ButtonDraw bd;
            button.shape = i % 6;
            ButtonDraw::setup(bd, button);
            layer.composite(bd.output, x + 40, y + 20, false, false);
        }
        benchmark::DoNotOptimize(layer.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 300);
    // Counts the front's area once per iteration, not the pixels of the parts drawn on it.
    state.counters["Mpix/s"] =
        benchmark::Counter(1280.0 * 720 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StaticLayer300)->Unit(benchmark::kMillisecond);

} // namespace
