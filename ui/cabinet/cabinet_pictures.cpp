// Pictures of parts of the layout for the designer's image tools, drawn by a short-lived picture
// Cabinet from a chosen subset of the records; the lasso that cuts a free-form piece of the
// drawn layout; and the designer's cursors.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <algorithm>

namespace {

// Draws pictures of the layout by copying chosen records into a temporary Cabinet, rendering that
// at full layout size and cutting out the wanted rectangle. The image methods differ in which
// records they choose and in what lies under the drawing. The lasso gathers clamped points;
// finishing it takes such a region picture, clears what lies outside the outlined shape and passes
// the rest to lassoCutHook. The cursor functions stand apart: each painted cursor is made at its
// first request and kept in a function-local static.
constexpr std::uint32_t kBackgroundType = 1;

// Only a record that decodes and gives 0 for tag 7 is hidden; one that fails to decode counts as
// visible.
bool recordVisible(const tamb::LayoutRecord& r)
{
    tamb::RecTags t;
    return !r.decode(t) || tamb::tagInt(t.base, 7, 1) != 0;
}

// A side of 0 is widened to 1 pixel, since an empty QRect intersects nothing: a 0x0 record at (10,
// 10) still meets an area over that point. A record without bounds meets no area.
bool recordMeets(const tamb::LayoutRecord& r, const QRect& area)
{
    int x = 0, y = 0, w = 0, h = 0;
    return r.bounds(x, y, w, h) && QRect(x, y, std::max(w, 1), std::max(h, 1)).intersects(area);
}

} // namespace

namespace {
// Draws a layout made of the given records through a picture Cabinet of the layout's size, on
// transparent. The picture Cabinet lives only for this call.
QImage renderRecords(const Cabinet& from, std::vector<tamb::LayoutRecord> records)
{
    // At least one pixel each way, as a QImage with a zero side is null and cannot be painted on.
    const int w = std::max(from.layoutWidth, 1), h = std::max(from.layoutHeight, 1);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    Cabinet picture(nullptr);
    picture.fillWidgetBackground = false;
    picture.layout.headerRaw = from.layout.headerRaw;
    picture.layout.tail = from.layout.tail;
    picture.layout.records = std::move(records);
    picture.layout.group = from.layout.group;
    // The subset must be in place before rebuild, and the renderers are then built from the
    // rebuilt layout.
    picture.layout.rebuild();
    picture.hasLayout = true;
    picture.buildComponentRenderers(picture.layout);
    picture.rebuildComponentIndex();
    picture.resize(w, h);
    // DrawWindowBackground is left out of the flags, so the window background is not painted into
    // the transparent image.
    picture.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}
} // namespace

// Uses the first background record alone. An area that is empty or reaches past the layout gives a
// transparent picture: with a 640x480 layout, a 100x50 area at (600, 0) comes back as 100x50 clear
// pixels.
QImage Cabinet::backgroundImage(QRect area) const
{
    QImage out(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_ARGB32);
    out.fill(0);
    if (!QRect(0, 0, layoutWidth, layoutHeight).contains(area) || area.isEmpty())
        return out;
    std::vector<tamb::LayoutRecord> subset;
    for (const tamb::LayoutRecord& r : layout.records)
        if (r.type == kBackgroundType) {
            subset.push_back(r);
            break;
        }
    const QImage drawn = renderRecords(*this, std::move(subset));
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), drawn, area);
    return out;
}

// Without includeAbove the subset stops before the component, so record 5 yields what records 0 to
// 4 draw in its rectangle; with it, the component and all later records join in. A bad index or an
// invalid rectangle gives a null image.
QImage Cabinet::componentImage(int record, bool includeAbove) const
{
    if (record < 0 || static_cast<std::size_t>(record) >= layout.records.size())
        return {};
    const QRect r = componentRect(record);
    if (!r.isValid())
        return {};
    std::vector<tamb::LayoutRecord> subset;
    const std::size_t end = includeAbove ? layout.records.size() : static_cast<std::size_t>(record);
    for (std::size_t i = 0; i < end; ++i) {
        const tamb::LayoutRecord& rec = layout.records[i];
        // Background records are taken without the bounds and visibility tests.
        if (rec.type == kBackgroundType || (recordMeets(rec, r) && recordVisible(rec)))
            subset.push_back(rec);
    }
    return renderRecords(*this, std::move(subset)).copy(r).convertToFormat(QImage::Format_ARGB32);
}

// The subset is blended over the fill colour, so clear spots show the fill and half-clear ones mix
// with it. An excludedRecord of -1 leaves nothing out, because indices start at 0.
QImage Cabinet::regionImage(QRect area, int excludedRecord, QRgb fill) const
{
    std::vector<tamb::LayoutRecord> subset;
    for (std::size_t i = 0; i < layout.records.size(); ++i) {
        const tamb::LayoutRecord& rec = layout.records[i];
        if (static_cast<int>(i) == excludedRecord)
            continue;
        if (rec.type == kBackgroundType || (recordMeets(rec, area) && recordVisible(rec)))
            subset.push_back(rec);
    }
    QImage out(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_ARGB32);
    out.fill(fill);
    const QImage drawn = renderRecords(*this, std::move(subset));
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), drawn, area);
    return out;
}

// ---- lasso

void Cabinet::addLassoPoint(QPoint p)
{
    // With a width of 640, x is held to 0..639, so 700 becomes 639. The inner max keeps the upper
    // limit from falling below 0, for which std::clamp is undefined.
    const QPoint q(std::clamp(p.x(), 0, std::max(layoutWidth - 1, 0)),
                   std::clamp(p.y(), 0, std::max(layoutHeight - 1, 0)));
    lassoStroke.push_back(q);
    lassoPolygon.push_back(q);
    update();
}

void Cabinet::finishLasso()
{
    if (!lassoActive)
        return;
    // Cleared before the hook runs, so a nested call from the hook returns at once.
    lassoActive = false;
    if (!lassoPolygon.empty()) {
        int minX = lassoPolygon.front().x(), maxX = minX, minY = lassoPolygon.front().y(), maxY = minY;
        for (const QPoint& q : lassoPolygon) {
            minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
            minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
        }
        // Both end pixels belong to the box: x from 10 to 14 is 5 wide, and a single point gives
        // 1x1.
        const QRect box(minX, minY, maxX - minX + 1, maxY - minY + 1);
        // Opaque green goes under the drawing, so clear spots inside the shape come out solid
        // green, while pixels outside it later get the same green with alpha 0.
        QImage picture = regionImage(box, -1, 0xFF00FF00u);
        QImage mask(box.size(), QImage::Format_ARGB32);
        mask.fill(0xFFC9B1D3u);
        {
            QPainter p(&mask);
            // The mask is tested below for exact white; smoothed edge pixels would fail that test
            // and be cut away.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::white, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.setBrush(Qt::white);
            QPolygon shape;
            for (const QPoint& q : lassoPolygon)
                shape << q - QPoint(minX, minY);
            // Winding fill keeps an area filled where the stroke circles it twice in the same
            // direction; odd-even fill would leave a hole there.
            p.drawPolygon(shape, Qt::WindingFill);
        }
        for (int y = 0; y < box.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < box.width(); ++x)
                if (m[x] != 0xFFFFFFFFu)
                    out[x] = 0x0000FF00u;
        }
        if (lassoCutHook)
            lassoCutHook(box, picture);
    }
    lassoStroke.clear();
    lassoPolygon.clear();
    update();
}

// ---- cursors

namespace {
QPixmap cursorCanvas()
{
    // A new QPixmap has undefined content, so it is cleared before use.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

// Bars drawn white (or black) with a one-pixel outline of the other colour.
void outlinedBars(QPainter& p, const std::vector<QRect>& bars, const QColor& fill, const QColor& outline)
{
    // All outlines come before any fill; otherwise the second bar's outline would cut across the
    // first bar where they cross.
    for (const QRect& r : bars)
        p.fillRect(r.adjusted(-1, -1, 1, 1), outline);
    for (const QRect& r : bars)
        p.fillRect(r, fill);
}
} // namespace

QCursor designCrossCursor()
{
    // Made on the first call rather than at program start, because a QPixmap needs the GUI
    // application to exist.
    static const QCursor cursor = [] {
        QPixmap pm = cursorCanvas();
        QPainter p(&pm);
        // Four arms 10 pixels long and 3 wide around the hot spot (15, 15).
        p.fillRect(QRect(2, 14, 10, 3), Qt::black);
        // The horizontal arms cover x 2..11 and 19..28, leaving 12..18 open around the hot spot.
        p.fillRect(QRect(19, 14, 10, 3), Qt::black);
        p.fillRect(QRect(14, 2, 3, 10), Qt::black);
        p.fillRect(QRect(14, 19, 3, 10), Qt::black);
        // The painter is ended by hand because its destructor would run only after the pixmap had
        // been handed to QCursor.
        p.end();
        return QCursor(pm, 15, 15);
    }();
    return cursor;
}

// An unknown name gives the plain arrow.
QCursor designCursor(const QString& name)
{
    if (name == QLatin1String("cross"))
        return designCrossCursor();
    if (name == QLatin1String("add")) {
        static const QCursor add = [] {
            QPixmap pm = cursorCanvas();
            QPainter p(&pm);
            outlinedBars(p, {QRect(5, 15, 22, 2), QRect(15, 5, 2, 22)}, Qt::white, Qt::black);
            p.end();
            return QCursor(pm, 15, 15);
        }();
        return add;
    }
    if (name == QLatin1String("delete")) {
        static const QCursor del = [] {
            QPixmap pm = cursorCanvas();
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing, false);
            // Both black strokes go down before the white ones; 5 against 3 pixels leaves a rim of
            // about one pixel on each side.
            p.setPen(QPen(Qt::black, 5));
            p.drawLine(6, 6, 25, 25);
            p.drawLine(25, 6, 6, 25);
            p.setPen(QPen(Qt::white, 3));
            p.drawLine(6, 6, 25, 25);
            p.drawLine(25, 6, 6, 25);
            p.end();
            return QCursor(pm, 15, 15);
        }();
        return del;
    }
    if (name == QLatin1String("press")) {
        static const QCursor press = [] {
            QPixmap pm = cursorCanvas();
            QPainter p(&pm);
            // A raised index finger at the upper left, then the palm.
            outlinedBars(p, {QRect(6, 1, 4, 14), QRect(6, 12, 16, 14)}, Qt::white, Qt::black);
            p.end();
            // The hot spot lies at the fingertip, in the top row of the bar that covers x 6..9.
            return QCursor(pm, 7, 1);
        }();
        return press;
    }
    return QCursor(Qt::ArrowCursor);
}
