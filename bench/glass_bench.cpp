// Glass lighting and keystoned video: milliseconds per lit 1080 x 1920 glass (120 openings over
// about a third of it, five of them filtered, 150 lamps lit) at 1, 2, 4 and 8 threads, and
// milliseconds per 504 x 296 video frame warped onto a skewed quad.
#include "render/glasslight.h"
#include "render/videodraw.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void putRgba(QImage& img, int x, int y, int r, int g, int b, int a)
{
    // Format_RGBA8888 keeps red, green, blue and alpha in that byte order on any machine, so the
    // bytes are written singly; x and y must lie inside the image, as nothing here checks them.
    uchar* p = img.scanLine(y) + 4 * x;
    p[0] = static_cast<uchar>(r);
    p[1] = static_cast<uchar>(g);
    p[2] = static_cast<uchar>(b);
    p[3] = static_cast<uchar>(a);
}

// Built on the first call and shared by later ones, so each thread count lights the same glass;
// the fixed seed repeats it from run to run.
const glow::Lighting& bigGlass()
{
    static const glow::Lighting lighting = [] {
        constexpr int w = 1080, h = 1920, cols = 8, rows = 15;
        std::mt19937 rng(120);
        QImage art(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(art.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = rng() | 0xFF000000u;
        }
        QImage black(w, h, QImage::Format_RGB32);
        black.fill(0xFF000000u);
        QImage map(w, h, QImage::Format_RGBA8888), cover(w, h, QImage::Format_RGBA8888);
        map.fill(Qt::transparent);
        cover.fill(Qt::transparent);
        std::vector<QRect> openings;
        glow::GlassInputs in;
        // Cells are 135 x 128 and openings at most 100 on a side, so centred openings cannot
        // touch: a width of 81 leaves (135 - 81) / 2 = 27 pixels at the left.
        const int cw = w / cols, ch = h / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Ids run from 1 to 120, which keeps them apart from the zeros of the transparent
                // map; row 2, column 3 gives 2 * 8 + 3 + 1 = 20.
                const int id = r * cols + c + 1;
                const int ow = 60 + static_cast<int>(rng() % 41), oh = 60 + static_cast<int>(rng() % 41);
                const QRect o(c * cw + (cw - ow) / 2, r * ch + (ch - oh) / 2, ow, oh);
                openings.push_back(o);
                const bool filtered = id % 24 == 0;
                if (filtered)
                    in.filteredDomains.push_back(id);
                for (int y = o.top(); y <= o.bottom(); ++y)
                    for (int x = o.left(); x <= o.right(); ++x) {
                        black.setPixel(x, y, 0xFFFF0000u);
                        // The id's low byte goes in red and its high byte in green: 120 is stored
                        // as 120, 0, and 300 would be 44, 1.
                        putRgba(map, x, y, id & 0xFF, id >> 8, 255, 255);
                        if (filtered)
                            putRgba(cover, x, y, x < o.center().x() ? 255 : 0, x < o.center().x() ? 0 : 255,
                                    0, 255);
                    }
            }
        in.art = art;
        in.lastBlack = black;
        in.openingMap = map;
        in.coverageMap = cover;
        glow::Lighting l;
        QString error;
        if (!l.build(in, 1.0, 0.6, &error))
            qFatal("glass benchmark fixture: %s", qPrintable(error));
        for (int n = 0; n < 150; ++n) {
            // With 150 lamps over 120 openings, at least one opening holds several; the remainders
            // below keep each lamp inside its opening.
            const QRect& o = openings[static_cast<std::size_t>(rng() % openings.size())];
            glow::Lamp lamp;
            lamp.number = n;
            lamp.x = o.left() + rng() % o.width();
            lamp.y = o.top() + rng() % o.height();
            lamp.spread = 20 + rng() % 40;
            lamp.colour = rng() | 0xFF000000u;
            l.addLamp(lamp);
        }
        return l;
    }();
    return lighting;
}

void BM_GlassRender(benchmark::State& state)
{
    const glow::Lighting& lighting = bigGlass();
    glow::WorkerPool pool(static_cast<int>(state.range(0)));
    QImage out;
    const auto level = [](int) { return 0.8; };
    for (auto _ : state) {
        lighting.render(level, out, pool);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.counters["lamps"] = static_cast<double>(lighting.lamps.size());
}
// Real time is needed because CPU time is taken from the calling thread and would leave out work
// done on the pool's threads.
BENCHMARK(BM_GlassRender)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarpVideoFrame(benchmark::State& state)
{
    Mpu4VideoDraw video;
    video.setup(504, 296, 20, -15);
    Img32 frame;
    frame.setSize(504, 296, 0);
    std::uint32_t s = 1;
    for (auto& p : frame.pixels) {
        s = s * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which fill the colour exactly and leave the alpha opaque.
        p = 0xFF000000u | (s >> 8);
    }
    for (auto _ : state) {
        video.draw(frame);
        benchmark::DoNotOptimize(video.image.pixels.data());
    }
    // The 1 is multiplied by the iterations and divided by the time: 600 frames in 2 seconds read
    // as 300.
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WarpVideoFrame)->Unit(benchmark::kMillisecond);

} // namespace
