/*
 * Draws three things: a ball unit of twelve cells, a round magnifier pasted into an image, and a
 * start-up screen with a sliding block. For each, a small function works out positions from sizes
 * alone and the paint function asks it for them, so placement can be computed without painting. No
 * state is kept between calls; the caller passes the ball position, the centre or the elapsed time
 * each time.
 */
#include "ui/cabinet/cabinetmarks.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

QRect BallUnitGeometry::hole(const QRect& unit, int cell) const
{
    // Column is cell % 4 and row is cell / 4. With 50 by 40 cells, cell 6 starts at offset (102,
    // 42) and is 46 by 36, which leaves 4 pixels between holes.
    return QRect(unit.x() + cellWidth * (cell % 4) + 2, unit.y() + cellHeight * (cell / 4) + 2, cellWidth - 4,
                 cellHeight - 4);
}

QPointF BallUnitGeometry::cellCentre(const QRect& unit, int cell) const
{
    return QPointF(unit.x() + cellWidth * (cell % 4) + cellWidth / 2,
                   unit.y() + cellHeight * (cell / 4) + cellHeight / 2);
}

BallUnitGeometry ballUnitGeometry(const QRect& unit)
{
    BallUnitGeometry g;
    // Whole-number division: a width of 203 gives cells of 50 and leaves 3 pixels unused at the
    // right. A unit under 4 wide or 3 high gives a zero cell, on which paintBallUnit draws
    // nothing.
    g.cellWidth = unit.width() / 4;
    g.cellHeight = unit.height() / 3;
    g.ballRadius = std::min(g.cellWidth, g.cellHeight) * 0.3;
    return g;
}

void paintBallUnit(QPainter& p, const QRect& unit, int restCell, bool flying, QPointF ball)
{
    const BallUnitGeometry g = ballUnitGeometry(unit);
    if (!g.drawable())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 20, 26));
    p.drawRoundedRect(unit.adjusted(-4, -4, 4, 4), 6, 6);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(std::max(g.cellHeight / 3, 8));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    for (int c = 0; c < 12; ++c) {
        const QRect hole = g.hole(unit, c);
        const bool here = c == restCell;
        p.setPen(QPen(QColor(70, 72, 80), 1));
        p.setBrush(here ? QColor(216, 40, 48) : QColor(42, 44, 52));
        p.drawEllipse(hole);
        p.setPen(here ? QColor(Qt::white) : QColor(150, 152, 160));
        p.drawText(hole, Qt::AlignCenter, QString::number(kBallUnitHoles[static_cast<std::size_t>(c)]));
    }
    // A flying ball goes to the caller's point, in the same coordinates as unit, even when
    // restCell is set; that cell still shows red.
    if (flying || restCell >= 0) {
        const QPointF centre = flying ? ball : g.cellCentre(unit, restCell);
        const double r = g.ballRadius;
        p.setPen(QPen(QColor(120, 30, 40), 1));
        p.setBrush(QColor(232, 84, 98));
        p.drawEllipse(centre, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawEllipse(centre - QPointF(r * 0.3, r * 0.3), r * 0.3, r * 0.3);
    }
    p.restore();
}

MagnifierGeometry magnifierGeometry(QPointF centre, int radius, int strength, double d)
{
    MagnifierGeometry g;
    int r = static_cast<int>(std::lround(radius * d));
    if (r < 2)
        r = 1;
    const int n = 2 * r;
    const int cx = static_cast<int>(std::lround(centre.x() * d)),
              cy = static_cast<int>(std::lround(centre.y() * d));
    g.square = QRect(cx - r, cy - r, n, n);
    // Strength is the percentage of the width trimmed from each side: r = 50 and strength 25 give
    // an inset of 25, so the middle 50 of 100 pixels is enlarged twice.
    g.inset = (r * strength * 2) / 100;
    return g;
}

void paintMagnifier(QImage& frame, QPointF centre, int radius, int strength, const QColor& fill)
{
    const double d = frame.devicePixelRatio();
    const MagnifierGeometry g = magnifierGeometry(centre, radius, strength, d);
    const int n = g.square.width(), r = n / 2, f = g.inset;
    QImage patch(n, n, QImage::Format_ARGB32);
    QColor solid = fill;
    solid.setAlpha(255);
    patch.fill(solid);
    // Where the magnifier hangs over the frame's edge nothing is copied and the patch keeps the
    // fill colour.
    const QRect inside = g.square.intersected(frame.rect());
    const QImage source = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            patch.setPixel(x - g.square.left(), y - g.square.top(), source.pixel(x, y) | 0xFF000000u);
    QImage zoomed(n, n, QImage::Format_ARGB32);
    zoomed.fill(Qt::transparent);
    const QRect inner(f, f, n - 2 * f, n - 2 * f);
    if (!inner.isEmpty()) {
        QPainter zp(&zoomed);
        zp.setRenderHint(QPainter::SmoothPixmapTransform);
        zp.drawImage(zoomed.rect(), patch, inner);
    }
    // The circle is cut in straight-alpha ARGB32, where alpha can change without touching the
    // colour bytes, so the conversion to premultiplied has to follow this loop.
    for (int i = 0; i < n; ++i) {
        auto* line = reinterpret_cast<QRgb*>(zoomed.scanLine(i));
        for (int j = 0; j < n; ++j) {
            const double q = std::hypot(j - r, i - r);
            if (q > r)
                line[j] &= 0x00FFFFFFu;
            else if (q > 0.985 * r)
                line[j] = 0xA0FFFFFFu;
            else
                line[j] |= 0xFF000000u;
        }
    }
    QPainter p(&frame);
    p.resetTransform();
    p.drawImage(QPointF(g.square.left() / d, g.square.top() / d),
                zoomed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QRect bootBlockRect(QSize widget, std::int64_t elapsedMs)
{
    const int W = widget.width(), H = widget.height();
    const int wt = W / 3, x0 = (W - wt) / 2, y0 = H / 2 + 34;
    // The cosine swings from 1 to -1 and back in 1400 ms, slowing the block at both ends. At width
    // 1200 the 100 wide block moves from x = 400 to 700 on a track ending at 800.
    const double p = std::cos(static_cast<double>(elapsedMs % 1400) / 1400 * 6.2831853);
    return QRect(x0 + static_cast<int>((0.5 - p * 0.5) * (wt - wt / 4)), y0, wt / 4, 8);
}

void paintBootScreen(QPainter& p, QSize widget, const QString& title, std::int64_t elapsedMs)
{
    const int W = widget.width(), H = widget.height();
    p.save();
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor(22, 24, 32));
    g.setColorAt(1, QColor(8, 8, 12));
    p.fillRect(QRect(0, 0, W, H), g);
    QFont font = p.font();
    font.setPointSize(26);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(232, 232, 242));
    p.drawText(QRect(0, H / 2 - 90, W, 60), Qt::AlignCenter, title);
    font.setPointSize(12);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setPen(QColor(150, 160, 182));
    p.drawText(QRect(0, H / 2 - 18, W, 28), Qt::AlignCenter, QStringLiteral("Starting up\u2026"));
    // These track numbers repeat those in bootBlockRect; change both together or the block leaves
    // its track.
    const int wt = W / 3, x0 = (W - wt) / 2, y0 = H / 2 + 34;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 56));
    p.drawRoundedRect(QRect(x0, y0, wt, 8), 4, 4);
    p.setBrush(QColor(78, 158, 240));
    p.drawRoundedRect(bootBlockRect(widget, elapsedMs), 4, 4);
    p.restore();
}
