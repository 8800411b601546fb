// The cabinet look's two costs: one frame painted through a fitted profile into a 1920 x 1080
// view (glasses in perspective, frame, deck buttons, strip panel; nothing recoloured), and the
// recolouring of a 2000 x 1500 frame, which happens only when the fit is made or the paint
// changes.
#include "bench/benchgui.h"
#include "ui/cabinet/cabinetlook.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A 2000 x 1500 cabinet of wood with its top and lower glass cut out, seen at a slant.
CabinetProfile benchCabinetProfile()
{
    CabinetProfile p;
    p.viewBox = QSizeF(2000, 1500);
    p.colour = QColor(160, 60, 90);
    p.top = p.topOpening = QPolygonF(QList<QPointF>{{300, 100}, {1700, 100}, {1760, 700}, {240, 700}});
    p.lower = p.lowerOpening = QPolygonF(QList<QPointF>{{260, 760}, {1740, 760}, {1740, 1200}, {260, 1200}});
    p.deck = QPolygonF(QList<QPointF>{{200, 1260}, {1800, 1260}, {1850, 1450}, {150, 1450}});
    QImage frame(2000, 1500, QImage::Format_ARGB32_Premultiplied);
    // Shades of the wood, so that every pixel goes through the paint test and most are paint.
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = qRgb(110 + (x + y) % 120, 40 + y % 30, 70 + x % 50);
    }
    QPainter cut(&frame);
    cut.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const QPolygonF& hole : {p.topOpening, p.lowerOpening})
        cut.drawPolygon(hole);
    cut.end();
    p.frame = frame;
    p.valid = true;
    return p;
}

void BM_CabinetFitPaint1080(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    CabinetFit fit;
    QString error;
    std::vector<QRectF> deck, strip;
    for (int i = 0; i < 8; ++i) {
        deck.emplace_back(20 + i * 95, 620, 80, 30);
        strip.emplace_back(20 + i * 95, 680, 80, 30);
    }
    if (!fit.fit(benchCabinetProfile(), QStringLiteral("bench"), QRectF(0, 0, 800, 400),
                 QRectF(0, 400, 800, 200), QRectF(0, 600, 800, 60), QRectF(0, 660, 800, 60), QRectF(),
                 QColor(40, 90, 160), deck, strip, QImage(), QRectF(), error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QImage view(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    fit.setView(QSizeF(view.size()));
    const double scale = fit.renderScale();
    QImage layout(static_cast<int>(800 * scale), static_cast<int>(720 * scale),
                  QImage::Format_ARGB32_Premultiplied);
    layout.fill(QColor(20, 120, 40));
    for (auto _ : state) {
        QPainter p(&view);
        fit.paint(p, layout, scale);
        p.end();
        benchmark::DoNotOptimize(view.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["renderScale"] = scale;
}
BENCHMARK(BM_CabinetFitPaint1080)->Unit(benchmark::kMillisecond);

void BM_RecolourPaint2000x1500(benchmark::State& state)
{
    const CabinetProfile p = benchCabinetProfile();
    const QColor to(40, 90, 160);
    for (auto _ : state) {
        QImage out = recolourPaint(p.frame, p.colour, to);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations() * p.frame.width() * p.frame.height());
}
BENCHMARK(BM_RecolourPaint2000x1500)->Unit(benchmark::kMillisecond);

} // namespace
