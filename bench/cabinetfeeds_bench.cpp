// One painted front of the Cabinet's own layers: a 1024 x 768 lit glass of 40 lamp lights in
// front of the components, with a plasma and a DotMatrix frame drained and drawn. Must stay below
// half a 16 ms tick.
#include "base/testsupport/tempdir.h"
#include "bench/benchgui.h"
#include "ui/cabinet/cabinetglass.h"
#include "ui/cabinet/displayfeeds.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>

namespace {

// Prepares everything costly before the clock starts: a noise picture, a black picture with white
// lamp squares, the glass built from both, and one plasma and one dot matrix feed. Each timed pass
// then makes new display bytes, marks them as queued, renders the glass with a shifted lamp
// pattern, drains the feeds and paints displays and glass into one image. The frame source and the
// loop share the frame arrays and the two queued flags, so the flags must be set before drain is
// called.
void BM_CabinetGlassAndFeedsFrame(benchmark::State& state)
{
    ensureBenchGuiApp();
    constexpr int w = 1024, h = 768;
    testsupport::TempDir dir;
    const QDir folder(QString::fromStdString(dir.path()));
    // A fixed seed gives the same noise, and so the same work, on every run.
    std::mt19937 rng(40);
    QImage art(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            art.setPixel(x, y, rng() | 0xFF000000u);
    QImage black(w, h, QImage::Format_RGB32);
    black.fill(Qt::black);
    NativeLayout native;
    for (int i = 0; i < 40; ++i) {
        // Eight columns 120 apart and five rows 150 apart. With squares of 80 the white areas
        // never touch, and they span x 24 to 943 and y 40 to 719, inside the picture.
        const int cx = 64 + (i % 8) * 120, cy = 80 + (i / 8) * 150;
        for (int y = cy - 40; y < cy + 40; ++y)
            for (int x = cx - 40; x < cx + 40; ++x)
                black.setPixel(x, y, qRgb(255, 255, 255));
        NativeLampLight light;
        light.output = i;
        light.x = cx;
        light.y = cy;
        native.lamps.push_back(light);
    }
    art.save(folder.filePath("art.png"));
    black.save(folder.filePath("black.png"));
    // Both pictures are named without a folder, and this path lies in the folder they were saved
    // to.
    native.path = folder.filePath("bench.tzk");
    native.art = QStringLiteral("art.png");
    native.lastBlack = QStringLiteral("black.png");
    native.glassRect = QRect(0, 0, w, h);
    native.front = true;
    CabinetGlass glass;
    std::fflush(stderr);
    if (!glass.build(native, QSize(w, h))) {
        state.SkipWithError("glass not built");
        return;
    }
    tamb::LayoutPlasma plasma;
    plasma.x = 100;
    plasma.y = 600;
    tamb::LayoutDotMatrix dots;
    dots.x = 100;
    dots.y = 400;
    DisplayFeeds feeds;
    feeds.build({plasma}, {dots}, {});
    std::array<std::uint8_t, 512> plasmaFrame{};
    std::array<std::uint8_t, 189> dotFrame{};
    int frameNo = 0;
    bool plasmaQueued = false, dotQueued = false;
    DisplayFrameSource source;
    // Hands out one frame per pass. Clearing the flag makes the next call return false, so a drain
    // that asks again because of more comes to an end.
    source.plasmaFrame = [&](std::uint8_t* out, bool& more) {
        if (!plasmaQueued)
            return false;
        plasmaQueued = false;
        std::copy(plasmaFrame.begin(), plasmaFrame.end(), out);
        more = true;
        return true;
    };
    source.dotMatrixFrame = [&](std::uint8_t* out) {
        if (!dotQueued)
            return false;
        dotQueued = false;
        std::copy(dotFrame.begin(), dotFrame.end(), out);
        return true;
    };
    QImage front(w, h, QImage::Format_ARGB32_Premultiplied);
    front.fill(Qt::darkGray);
    for (auto _ : state) {
        ++frameNo;
        for (auto& b : plasmaFrame)
            b = static_cast<std::uint8_t>(rng());
        for (auto& b : dotFrame)
            b = static_cast<std::uint8_t>(rng());
        plasmaQueued = dotQueued = true;
        // Every fourth lamp is dark and the gap moves down by one each frame: lamps 3, 7, 11 in
        // frame 1, then 2, 6, 10 in frame 2. So 20 of the 40 lamps change each time.
        glass.render(native, 0.016, [frameNo](int lamp) { return ((lamp + frameNo) & 3) ? 1.0f : 0.0f; }, {});
        feeds.drain(source, {});
        QPainter p(&front);
        // The QImage only wraps the record's pixels without copying them, so they must stay in
        // place until drawImage returns.
        for (const PlasmaRecord& r : feeds.plasmaDisplays)
            p.drawImage(r.x, r.y,
                        QImage(reinterpret_cast<const uchar*>(r.picture.pixels.data()), r.picture.width,
                               r.picture.height, QImage::Format_ARGB32));
        for (const DotMatrixRecord& r : feeds.dotMatrices)
            p.drawImage(r.x, r.y,
                        QImage(reinterpret_cast<const uchar*>(r.picture.pixels.data()), r.picture.width,
                               r.picture.height, QImage::Format_ARGB32));
        // Drawn last, because the glass lies in front of the displays.
        p.drawImage(glass.rect, glass.lit);
        // Ends painting before the pixels are read.
        p.end();
        benchmark::DoNotOptimize(front.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CabinetGlassAndFeedsFrame)->Unit(benchmark::kMillisecond);

} // namespace
