/*
 * Paints the shell's pictograms, LED meter digits and rating stars from plain geometry, with no
 * image data. Each painting function works in fractions of the rectangle it is given, so a drawing
 * scales with its target. The painter's state is saved on entry and restored at the end, so a
 * caller's pen, brush and render hints survive the call. Pictograms share one pen width that
 * follows their size, and the search icon is simply one of them painted into a pixmap.
 */
#include "shell/glyphs.h"

#include "shell/look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn {

// One eleventh of the side, but at least 1.2 so that small glyphs keep a visible line: a side of
// 22 gives 2, while a side of 11 would give 1 and is raised to 1.2.
double glyphPenWidth(double s)
{
    return std::max(s / 11, 1.2);
}

// Sets up a unit square inside rect and then draws the one glyph asked for in those coordinates.
// Most glyphs are stroked in colour; the folder and the cherries use fixed colours and ignore it.
void drawGlyph(QPainter& p, int glyph, const QRectF& rect, const QColor& colour)
{
    // Runs before save(), so an unknown number leaves the painter untouched. GlyphReset serves as
    // the upper limit, so a glyph numbered after it is not drawn until this test is widened.
    if (glyph <= 0 || glyph > GlyphReset)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The shorter side sets the scale and the square is centred: a 40 by 20 rectangle at the
    // origin gives s = 20, L = 10 and T = 0.
    const double s = std::min(rect.width(), rect.height());
    const double L = rect.center().x() - s / 2;
    const double T = rect.center().y() - s / 2;
    // These helpers take positions from 0 to 1 across the square. Sizes passed straight to Qt,
    // such as corner radii and pen widths, must be multiplied by s by hand.
    auto pt = [&](double x, double y) { return QPointF(L + x * s, T + y * s); };
    auto box = [&](double x1, double y1, double x2, double y2) { return QRectF(pt(x1, y1), pt(x2, y2)); };
    auto circle = [&](double x, double y, double radius) { p.drawEllipse(pt(x, y), radius * s, radius * s); };
    const double baseWidth = glyphPenWidth(s);
    const QPen base(QBrush(colour), baseWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(base);
    p.setBrush(Qt::NoBrush);

    switch (glyph) {
    case GlyphPlay:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({pt(0.22, 0.12), pt(0.88, 0.5), pt(0.22, 0.88)}));
        break;
    case GlyphScreen:
        p.drawRoundedRect(box(0.06, 0.12, 0.94, 0.70), 0.04 * s, 0.04 * s);
        p.drawLine(pt(0.5, 0.70), pt(0.5, 0.84));
        p.drawLine(pt(0.3, 0.88), pt(0.7, 0.88));
        break;
    case GlyphFullScreen:
        // Each corner's arms point inwards: at 0.1 the offset is +0.3 and the arm reaches 0.4, at
        // 0.9 it is -0.3 and the arm reaches 0.6.
        for (const auto& [cx, cy] : {std::pair{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}}) {
            const double dx = cx < 0.5 ? 0.3 : -0.3;
            const double dy = cy < 0.5 ? 0.3 : -0.3;
            p.drawPolyline(QPolygonF({pt(cx + dx, cy), pt(cx, cy), pt(cx, cy + dy)}));
        }
        break;
    case GlyphCoins: {
        QColor fill = colour;
        fill.setAlpha(40);
        p.setBrush(fill);
        // Drawn from the bottom up. The ellipses are 0.2 high with centres 0.2 apart, so
        // neighbours just touch, the lowest two at 0.58.
        for (double y : {0.68, 0.48, 0.28})
            p.drawEllipse(box(0.14, y - 0.1, 0.86, y + 0.1));
        break;
    }
    case GlyphNotes:
        p.drawRoundedRect(box(0.16, 0.08, 0.84, 0.92), 0.05 * s, 0.05 * s);
        for (double y : {0.32, 0.5, 0.68})
            p.drawLine(pt(0.3, y), pt(0.7, y));
        break;
    case GlyphSpanner:
        // The thick pen is for the handle only; the base pen must be back before the jaw is drawn.
        p.setPen(QPen(QBrush(colour), 0.16 * s, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        p.drawLine(pt(0.18, 0.86), pt(0.58, 0.46));
        p.setPen(base);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 200 and sweeping 260 degrees leaves the jaw open from 100 to 200, towards
        // the upper left.
        p.drawArc(box(0.5, 0.08, 0.92, 0.5), 200 * 16, 260 * 16);
        break;
    case GlyphDoor:
        p.drawRect(box(0.24, 0.06, 0.76, 0.94));
        p.setBrush(colour);
        circle(0.64, 0.52, 0.05);
        break;
    case GlyphSliders: {
        const double knobs[] = {0.34, 0.66, 0.5};
        for (int j = 0; j < 3; ++j) {
            // The three rows fall at 0.24, 0.50 and 0.76.
            const double y = 0.24 + 0.26 * j;
            p.drawLine(pt(0.1, y), pt(0.9, y));
            p.setBrush(colour);
            circle(knobs[j], y, 0.07);
            p.setBrush(Qt::NoBrush);
        }
        break;
    }
    case GlyphDisplay:
        p.drawRoundedRect(box(0.14, 0.14, 0.86, 0.66), 0.03 * s, 0.03 * s);
        p.drawLine(pt(0.04, 0.82), pt(0.96, 0.82));
        break;
    case GlyphSpeaker:
        p.setBrush(colour);
        p.drawPolygon(QPolygonF(
            {pt(0.1, 0.38), pt(0.28, 0.38), pt(0.5, 0.18), pt(0.5, 0.82), pt(0.28, 0.62), pt(0.1, 0.62)}));
        p.setBrush(Qt::NoBrush);
        // Both waves run from 50 degrees below three o'clock to 50 above it, so they bulge to the
        // right, away from the cone.
        p.drawArc(box(0.42, 0.3, 0.72, 0.7), -50 * 16, 100 * 16);
        p.drawArc(box(0.4, 0.14, 0.92, 0.86), -50 * 16, 100 * 16);
        break;
    case GlyphKeyboard:
        p.drawRoundedRect(box(0.04, 0.24, 0.96, 0.78), 0.06 * s, 0.06 * s);
        // A point takes the shape of the pen's round cap, so each key is a dot as wide as the base
        // pen.
        for (double x : {0.2, 0.4, 0.6, 0.8})
            p.drawPoint(pt(x, 0.42));
        p.drawLine(pt(0.3, 0.6), pt(0.7, 0.6));
        break;
    case GlyphGear: {
        circle(0.5, 0.5, 0.16);
        auto polar = [&](double radius, double angle) {
            return pt(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
        };
        QPainterPath path;
        // Each 45 degree step adds four corners: two on the tooth's tip at radius 0.44 and two on
        // the root at 0.32. The first corner opens the path, and closing it joins the last root to
        // the first tooth.
        for (int j = 0; j < 8; ++j) {
            const double a = j * std::numbers::pi / 4;
            const QPointF first = polar(0.44, a - 0.18);
            if (j == 0)
                path.moveTo(first);
            else
                path.lineTo(first);
            path.lineTo(polar(0.44, a + 0.18));
            path.lineTo(polar(0.32, a + 0.3));
            path.lineTo(polar(0.32, a + std::numbers::pi / 8 + 0.3));
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case GlyphFolder: {
        QPainterPath path;
        path.moveTo(pt(0.06, 0.24));
        path.lineTo(pt(0.38, 0.24));
        path.lineTo(pt(0.46, 0.34));
        path.lineTo(pt(0.94, 0.34));
        path.lineTo(pt(0.94, 0.82));
        path.lineTo(pt(0.06, 0.82));
        path.closeSubpath();
        p.setBrush(QColor(232, 179, 48));
        p.setPen(
            QPen(QBrush(QColor(122, 85, 16)), 0.8 * baseWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawPath(path);
        break;
    }
    case GlyphMagnifier:
        circle(0.42, 0.42, 0.28);
        p.drawLine(pt(0.63, 0.63), pt(0.9, 0.9));
        break;
    case GlyphCherries: {
        QPainterPath stalks;
        stalks.moveTo(pt(0.3, 0.62));
        stalks.quadTo(pt(0.45, 0.25), pt(0.72, 0.1));
        stalks.moveTo(pt(0.68, 0.66));
        stalks.quadTo(pt(0.66, 0.3), pt(0.72, 0.1));
        p.setPen(QPen(QBrush(QColor(94, 158, 42)), baseWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawPath(stalks);
        p.setPen(Qt::NoPen);
        for (const auto& [x, y] : {std::pair{0.3, 0.7}, {0.68, 0.74}}) {
            // The gradient's centre sits up and to the left of the cherry's, which places the
            // highlight there. Beyond the gradient's radius the dark end colour continues, so the
            // far rim stays dark red.
            QRadialGradient g(pt(x - 0.06, y - 0.06), 0.24 * s);
            g.setColorAt(0, QColor(255, 106, 90));
            g.setColorAt(1, QColor(160, 10, 10));
            p.setBrush(g);
            circle(x, y, 0.2);
        }
        break;
    }
    case GlyphList:
        for (int j = 0; j < 3; ++j) {
            const double y = 0.24 + 0.26 * j;
            p.setBrush(colour);
            circle(0.14, y, 0.045);
            p.setBrush(Qt::NoBrush);
            p.drawLine(pt(0.3, y), pt(0.9, y));
        }
        break;
    case GlyphGrid:
        // Squares 0.36 wide starting at 0.1 and 0.54 leave a gap of 0.08 between them.
        for (const auto& [x, y] : {std::pair{0.1, 0.1}, {0.54, 0.1}, {0.1, 0.54}, {0.54, 0.54}})
            p.drawRect(box(x, y, x + 0.36, y + 0.36));
        break;
    case GlyphMore:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (double y : {0.2, 0.5, 0.8})
            circle(0.5, y, 0.08);
        break;
    case GlyphReset: {
        // The arc starts at 60 degrees and sweeps 290, leaving a gap of 70 degrees on the right
        // for the arrow.
        p.drawArc(box(0.16, 0.16, 0.84, 0.84), 60 * 16, 290 * 16);
        const double rad = std::numbers::pi / 3;
        // The arc's starting end, on the same circle of radius 0.34. The sine is subtracted
        // because y grows downwards on the painter. Both strokes of the arrowhead leave from here.
        const QPointF P = pt(0.5 + 0.34 * std::cos(rad), 0.5 - 0.34 * std::sin(rad));
        p.drawLine(P, P + QPointF(-0.2 * s, -0.02 * s));
        p.drawLine(P, P + QPointF(-0.02 * s, 0.2 * s));
        break;
    }
    default: break;
    }
    p.restore();
}

// Draws all seven segments every time, the unlit ones in their dark colour, and the decimal point
// likewise. Bit i of segments lights shape i: the value 6 sets bits 1 and 2, the two right-hand
// bars, which read as a 1. Bits above 6 are ignored, and an empty cell draws nothing.
void drawSevenSegmentDigit(QPainter& p, const QRectF& R, int segments, bool point, bool glow)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    constexpr double t = 0.2;
    const double scaleX = 0.78 * R.width();
    // Digit space is 0 to 2 from top to bottom, and one unit of x is 0.78 of the cell's width
    // after a margin of 0.08. The slant moves the top right by 0.22 units and the bottom not at
    // all. In a cell 100 wide, x = 0.9 at the top becomes 1.12 and lands at 95.36.
    auto place = [&](double x, double y, bool slant) {
        if (slant)
            x += (2 - y) * 0.11;
        return QPointF(R.left() + 0.08 * R.width() + x * scaleX, R.top() + y * 0.5 * R.height());
    };
    // A bar of thickness t with pointed ends, lying on the centre line y from x1 to x2; the next
    // helper builds the upright form.
    auto horizontal = [&](double x1, double x2, double y) {
        return QPolygonF({place(x1, y, true), place(x1 + t / 2, y - t / 2, true),
                          place(x2 - t / 2, y - t / 2, true), place(x2, y, true),
                          place(x2 - t / 2, y + t / 2, true), place(x1 + t / 2, y + t / 2, true)});
    };
    auto vertical = [&](double x, double y1, double y2) {
        return QPolygonF({place(x, y1, true), place(x + t / 2, y1 + t / 2, true),
                          place(x + t / 2, y2 - t / 2, true), place(x, y2, true),
                          place(x - t / 2, y2 - t / 2, true), place(x - t / 2, y1 + t / 2, true)});
    };
    // The order is that of the bits, a to g: top, upper right, lower right, bottom, lower left,
    // upper left, middle. Reordering the entries would change which digits the bit patterns show.
    const QPolygonF shapes[7] = {
        horizontal(0.135, 0.865, 0.1), vertical(0.9, 0.135, 0.965), vertical(0.9, 1.035, 1.865),
        horizontal(0.135, 0.865, 1.9), vertical(0.1, 1.035, 1.865), vertical(0.1, 0.135, 0.965),
        horizontal(0.135, 0.865, 1.0),
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    QColor halo = ledLit;
    halo.setAlpha(70);
    for (int i = 0; i < 7; ++i) {
        const bool on = (segments >> i) & 1;
        // The halo goes down before the solid fill, which then covers its inner half. The pen is
        // switched off again so that neither this fill nor the next segment gets an outline.
        if (on && glow) {
            p.setPen(QPen(QBrush(halo), 0.14 * scaleX, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(shapes[i]);
            p.setPen(Qt::NoPen);
        }
        p.setBrush(on ? ledLit : ledUnlit);
        p.drawPolygon(shapes[i]);
    }
    const double radius = 0.09 * scaleX;
    p.setBrush(point ? ledLit : ledUnlit);
    // The point is not slanted. In a cell 100 wide its centre is at about 100 and its radius about
    // 7, so it reaches past the cell's right edge.
    p.drawEllipse(place(1.18, 1.9, false), radius, radius);
    p.restore();
}

// Stars are as high as the row but at most 15, with 2 between them: in a row 20 high starting at 0
// the centres are at 7.5, 24.5 and 41.5. The height limit is repeated in drawStars, and the two
// must agree for the spacing to fit the stars.
QPointF starCentre(const QRectF& rect, int i)
{
    const double h = std::min(rect.height(), 15.0);
    return QPointF(rect.left() + h / 2 + i * (h + 2), rect.center().y());
}

// Draws total stars with the first count in gold and the rest dark. A count of zero or less draws
// nothing, not a row of dark stars, and a count above total simply fills them all.
void drawStars(QPainter& p, const QRectF& rect, int count, int total)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double h = std::min(rect.height(), 15.0);
    if (total > 0 && count > 0 && h > 0) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < total; ++i) {
            const QPointF c = starCentre(rect, i);
            QPolygonF star;
            // Ten corners, 36 degrees apart from the top, alternate between the outer radius and
            // 0.42 of it: 7.5 and 3.15 for a star 15 high.
            for (int k = 0; k < 10; ++k) {
                const double angle = k * std::numbers::pi / 5 - std::numbers::pi / 2;
                const double d = (k % 2 == 0 ? h / 2 : 0.42 * h / 2);
                star << c + QPointF(d * std::cos(angle), d * std::sin(angle));
            }
            p.setBrush(i < count ? starGold : QColor(58, 60, 64));
            p.drawPolygon(star);
        }
    }
    p.restore();
}

// The ratio is set before the painter opens, so painting is in logical units and the 36 pixel
// square is addressed as 18 by 18. The transparent fill is needed because a new pixmap's contents
// are undefined.
QPixmap searchIcon()
{
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawGlyph(p, GlyphMagnifier, QRectF(0, 0, 18, 18), textDim);
    return pixmap;
}

} // namespace vorn
