/*
 * Draws GDI-style lines, shapes and text into a QImage whose pixels pass in and out through an
 * Img32. Drawing calls do nothing until create has succeeded. Pen and brush may be set earlier,
 * but create drops the font, so setFont has to follow it. Lines and rectangles are written pixel
 * by pixel, while ellipses, arcs, polygon fills and text use a QPainter made for the one call.
 * Colours stay COLORREFs until the moment of drawing.
 */
#include "render/gdicanvas.h"

#include "render/cp1252.h"
#include "render/privatefonts.h"
#include "render/syscolours.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A COLORREF keeps red in its low byte: 0x0000FF gives red 255, 0xFF0000 gives blue 255.
QColor qColour(std::uint32_t colorRef)
{
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>(colorRef >> 8 & 0xFF),
                  static_cast<int>(colorRef >> 16 & 0xFF));
}

// Centre wins when Right is set as well.
int qtTextFlags(unsigned format)
{
    int f = 0;
    if (format & textfmt::Centre)
        f |= Qt::AlignHCenter;
    else if (format & textfmt::Right)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    // Vertical placing counts only together with SingleLine; VCentre or Bottom without it falls
    // back to the top.
    if ((format & textfmt::SingleLine) && (format & textfmt::VCentre))
        f |= Qt::AlignVCenter;
    else if ((format & textfmt::SingleLine) && (format & textfmt::Bottom))
        f |= Qt::AlignBottom;
    else
        f |= Qt::AlignTop;
    if ((format & textfmt::WordBreak) && !(format & textfmt::SingleLine))
        f |= Qt::TextWordWrap;
    if (format & textfmt::SingleLine)
        f |= Qt::TextSingleLine;
    // The sense turns round here: '&' marks a mnemonic unless NoPrefix is set.
    if (!(format & textfmt::NoPrefix))
        f |= Qt::TextShowMnemonic;
    if (format & textfmt::NoClip)
        f |= Qt::TextDontClip;
    return f;
}

// Angle in Qt's sixteenths of a degree of the point where the radial through (px, py) meets the
// ellipse inscribed in the box; Qt's arc angles are parametric, so scale to the unit circle.
double radialAngle(double cx, double cy, double a, double b, int px, int py)
{
    // Screen y grows downwards, so cy - py makes the angles run counter-clockwise. In a 10 x 10
    // box at the origin the point (5, 0) gives dx 0, dy 1 and so 90 degrees.
    const double dx = (px - cx) / (a > 0 ? a : 1), dy = (cy - py) / (b > 0 ? b : 1);
    double deg = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (deg < 0)
        deg += 360.0;
    // Plain degrees; arc multiplies by 16 when it calls Qt.
    return deg;
}

} // namespace

// Works on magnitudes in 64 bits and puts the sign back last: -5 * 3 / 2 gives (15 + 1) / 2 = 8,
// then -8.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -c : c) / 2;
    const bool negative = (p < 0) != (c < 0);
    const long long q = ((p < 0 ? -p : p) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -q : q);
}

std::uint32_t fontTextColour(std::int32_t colour)
{
    const auto c = static_cast<std::uint32_t>(colour);
    if ((c >> 24) == 0xFF)
        return sysColour(static_cast<int>(c & 0xFF));
    return c & 0x00FFFFFFu;
}

bool GdiCanvas::create(int w, int h)
{
    // Released first, so a refused size leaves an invalid canvas and not the old picture.
    release();
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxImagePixels)
        return false;
    image_ = QImage(w, h, QImage::Format_RGB32);
    if (image_.isNull())
        return false;
    // A new QImage holds undefined pixels until it is filled.
    image_.fill(0u);
    return true;
}

// The colours and the current point survive; a later create starts with them.
void GdiCanvas::release()
{
    image_ = QImage();
    font_.reset();
}

void GdiCanvas::writePixels(const Img32& img)
{
    // The sizes must match exactly, otherwise nothing is copied.
    if (image_.isNull() || img.width != image_.width() || img.height != image_.height())
        return;
    for (int y = 0; y < img.height; ++y)
        std::memcpy(image_.scanLine(y), img.pixels.data() + static_cast<std::size_t>(y) * img.width,
                    static_cast<std::size_t>(img.width) * 4);
}

void GdiCanvas::readPixels(Img32& img) const
{
    if (image_.isNull())
        return;
    img.setSize(image_.width(), image_.height(), 0);
    for (int y = 0; y < img.height; ++y)
        std::memcpy(img.pixels.data() + static_cast<std::size_t>(y) * img.width, image_.constScanLine(y),
                    static_cast<std::size_t>(img.width) * 4);
}

void GdiCanvas::setPenColor(std::int32_t vcl)
{
    penColour_ = resolveSysColour(vcl);
}

// A clear brush still stores its colour, but ellipse, polygon, fillRect and drawText then paint no
// fill.
void GdiCanvas::setBrush(std::int32_t vcl, bool clear)
{
    brushColour_ = resolveSysColour(vcl);
    brushClear_ = clear;
}

void GdiCanvas::setFont(const FontRecord& rec)
{
    registerPrivateFonts();
    std::u16string face = cp1252ToUtf16(rec.face);
    if (face.size() > 31)
        face.resize(31);
    QFont f(QString::fromStdU16String(face));
    const int h = gdiFontHeight(rec.size);
    // The height is negative while Qt wants a positive pixel size: 10 points give -13, hence 13.
    // Size 0 becomes 1.
    f.setPixelSize(std::max(1, h < 0 ? -h : h));
    f.setWeight((rec.style & 1) ? QFont::Bold : QFont::Normal);
    f.setItalic(rec.style & 2);
    f.setUnderline(rec.style & 4);
    f.setStrikeOut(rec.style & 8);
    font_ = f;
    textColour_ = fontTextColour(rec.colour);
}

// Drops points outside the picture, so lineTo can cross the edges without clipping of its own.
void GdiCanvas::plot(int x, int y, std::uint32_t argb)
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    reinterpret_cast<std::uint32_t*>(image_.scanLine(y))[x] = argb;
}

void GdiCanvas::moveTo(int x, int y)
{
    curX_ = x;
    curY_ = y;
}

void GdiCanvas::lineTo(int x, int y)
{
    if (image_.isNull())
        return;
    // Bresenham from the current point, the end point left out.
    const std::uint32_t c = colorRefToArgb(penColour_);
    int x0 = curX_, y0 = curY_;
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 3 - 1 = 2 and the loop plots (0, 0), (1, 0) and (2, 1).
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plot(x0, y0, c);
        // Both tests use err as it was before the step, so x and y can move together for a
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    curX_ = x;
    curY_ = y;
}

void GdiCanvas::ellipse(int left, int top, int right, int bottom)
{
    if (image_.isNull() || right - left < 1 || bottom - top < 1)
        return;
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(qColour(penColour_), 0));
    p.setBrush(brushClear_ ? QBrush(Qt::NoBrush) : QBrush(qColour(brushColour_)));
    // An aliased one-pixel outline of QRect(x, y, w, h) covers x .. x + w, so the box of GDI's
    // exclusive right and bottom is one narrower.
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void GdiCanvas::arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (image_.isNull() || right - left < 1 || bottom - top < 1)
        return;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a = (right - left) / 2.0, b = (bottom - top) / 2.0;
    const double start = radialAngle(cx, cy, a, b, xs, ys);
    double span = radialAngle(cx, cy, a, b, xe, ye) - start;
    // Equal radials give the whole ellipse. A start of 350 and an end of 10 give -340, hence a
    // span of 20 degrees.
    if (span <= 0)
        span += 360.0;
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(qColour(penColour_), 0));
    p.drawArc(QRect(left, top, right - left - 1, bottom - top - 1), static_cast<int>(std::lround(start * 16)),
              static_cast<int>(std::lround(span * 16)));
}

void GdiCanvas::polygon(const CanvasPoint* points, int count)
{
    if (image_.isNull() || points == nullptr || count <= 0)
        return;
    // Points after the sixteenth are dropped.
    count = std::min(count, 16);
    if (!brushClear_) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x, points[i].y);
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(qColour(brushColour_));
        p.drawPolygon(poly, Qt::OddEvenFill);
    }
    const int sx = curX_, sy = curY_;
    // Starting at the last point closes the outline, and since each line leaves out its end, a
    // corner is plotted by the line that starts there. The caller's current point is put back
    // afterwards.
    moveTo(points[count - 1].x, points[count - 1].y);
    for (int i = 0; i < count; ++i)
        lineTo(points[i].x, points[i].y);
    moveTo(sx, sy);
}

void GdiCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (image_.isNull() || brushClear_)
        return;
    const std::uint32_t c = colorRefToArgb(brushColour_);
    // Clipped by hand because the rows are written directly; an inverted box leaves the loops
    // empty.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image_.width());
    bottom = std::min(bottom, image_.height());
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
        for (int x = left; x < right; ++x)
            row[x] = c;
    }
}

int GdiCanvas::drawText(const std::u16string& text, int& left, int& top, int& right, int& bottom,
                        unsigned format)
{
    if (image_.isNull())
        return 0;
    const QFont f = font_ ? *font_ : QFont();
    QString s = QString::fromStdU16String(text);
    // Cut before measuring, so CalcRect reports the size of the shortened text.
    if (format & textfmt::EndEllipsis)
        s = QFontMetrics(f).elidedText(s, Qt::ElideRight, std::max(right - left, 0));
    const int flags = qtTextFlags(format);
    const QRect box(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
    const QRect used = QFontMetrics(f).boundingRect(box, flags, s);
    // Measuring only: right and bottom are moved to fit the text and nothing is painted.
    if (format & textfmt::CalcRect) {
        right = left + used.width();
        bottom = top + used.height();
        return used.height();
    }
    QPainter p(&image_);
    p.setFont(f);
    // The background covers just the measured text within the box, not the whole box.
    if (!brushClear_)
        p.fillRect(used.intersected(box), qColour(brushColour_));
    p.setPen(qColour(textColour_));
    p.drawText(box, flags, s);
    return used.height();
}
