// The derivation of glass artwork from a 6000 x 4000 glass and its last black (read from
// a PNG and a BMP file, halved to 3000 x 2000, 40 openings and 5 reel windows): milliseconds per
// derivation and the peak of the heap while it runs, sampled every millisecond from the heap's
// own totals (glibc's mallinfo2, which counts the large pictures' mapped blocks).
#include "designer/glassartwork.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <malloc.h>
#include <thread>

namespace {

struct BigGlassFiles {
    QTemporaryDir dir;
    QString glass, lastBlack;
    BigGlassFiles()
    {
        constexpr int w = 6000, h = 4000;
        QImage g(w, h, QImage::Format_ARGB32);
        g.fill(0xFF996633u);
        QImage l(w, h, QImage::Format_RGB32);
        l.fill(0xFF000000u);
        {
            QPainter pg(&g), pl(&l);
            pg.setCompositionMode(QPainter::CompositionMode_Source);
            for (int r = 0; r < 5; ++r)
                pg.fillRect(600 + r * 1000, 2400, 800, 1200, Qt::transparent);
            for (int i = 0; i < 40; ++i)
                pl.fillRect(200 + (i % 10) * 560, 200 + (i / 10) * 500, 300, 300, Qt::white);
        }
        glass = dir.filePath(QStringLiteral("glass.png"));
        lastBlack = dir.filePath(QStringLiteral("lastblack.bmp"));
        g.save(glass);
        l.save(lastBlack);
    }
};

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_GlassArtworkDerivation(benchmark::State& state)
{
    static const BigGlassFiles files;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t base = heapInUse();
        std::atomic<bool> running{true};
        std::atomic<std::size_t> high{0};
        std::thread sampler([&] {
            while (running.load()) {
                const std::size_t now = heapInUse();
                if (now > high.load())
                    high.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        GlassArtwork art = glassArtworkFromPictures(files.glass, files.lastBlack);
        running.store(false);
        sampler.join();
        if (!art.ok || art.reels.size() != 5 || art.openingMap.size() != 40)
            state.SkipWithError("the derivation did not give 40 openings and 5 reels");
        benchmark::DoNotOptimize(art);
        peak = std::max(peak, high.load() > base ? high.load() - base : 0);
    }
    state.counters["peak_bytes"] = double(peak);
}

} // namespace

BENCHMARK(BM_GlassArtworkDerivation)->Unit(benchmark::kMillisecond)->Iterations(3);
