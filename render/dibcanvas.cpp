/*
 * Draws GDI-style shapes, lines and text onto an image through a QPainter working on a private
 * QImage copy. The constructor copies the pixels in, each drawing call uses the pen, brush and
 * font fields as they stand at that moment, and takeBack copies the result to the image. Without
 * takeBack the drawing is lost, since the destructor only drops the copy. The image is held by
 * pointer and must still exist when takeBack runs. While isValid() is false, drawing calls do
 * nothing.
 */
#include "render/dibcanvas.h"

#include "render/cp1252.h"
#include "render/privatefonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

// The low byte is red, the reverse of the image's pixel order: 0x00FF8000 is red 0, green 128,
// blue 255.
QColor qColour(std::uint32_t ref)
{
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>(ref >> 8 & 0xFF),
                  static_cast<int>(ref >> 16 & 0xFF));
}

// Angle of the ray from the centre through a point, measured after scaling the ellipse to a
// circle. y is flipped because it grows downwards, so angles run counter-clockwise: in a 100 by 50
// box the top middle (50, 0) gives 90. A zero half-axis is replaced by 1 to avoid dividing by
// zero.
double radialDegrees(double cx, double cy, double a, double b, int px, int py)
{
    const double dx = (px - cx) / (a > 0 ? a : 1), dy = (cy - py) / (b > 0 ? b : 1);
    double deg = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    return deg < 0 ? deg + 360.0 : deg;
}

// Start and counter-clockwise span of an arc in degrees; equal radials make a whole ellipse.
std::pair<double, double> arcAngles(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, bb = (b - t) / 2.0;
    const double start = radialDegrees(cx, cy, a, bb, xs, ys);
    double span = radialDegrees(cx, cy, a, bb, xe, ye) - start;
    // The end may lie past the zero angle: from 350 to 10 the difference is -340, which becomes a
    // span of 20.
    if (span <= 0)
        span += 360.0;
    return {start, span};
}

} // namespace

const std::u16string& DibCanvas::defaultFace()
{
    // The desktop's dialog font substitute is not on this machine; this is its fallback.
    static const std::u16string face = u"MS Sans Serif";
    return face;
}

DibCanvas::DibCanvas(Img32& image) : image_(&image)
{
    // An empty or too large image leaves surface_ null. The product is taken in 64 bits so that it
    // can't overflow before the comparison.
    if (image.isEmpty() || static_cast<std::int64_t>(image.width) * image.height > kMaxImagePixels)
        return;
    surface_ = QImage(image.width, image.height, QImage::Format_RGB32);
    if (surface_.isNull())
        return;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(surface_.scanLine(y), image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * 4);
}

DibCanvas::~DibCanvas()
{
    release();
}

void DibCanvas::release()
{
    surface_ = QImage();
    faceName.clear();
}

void DibCanvas::setFont(const FontRecord& font)
{
    registerPrivateFonts();
    if (font.set) {
        faceName = cp1252ToUtf16(font.face);
        fontHeight = gdiFontHeight(font.size);
        charset = font.charset;
        textColour = fontTextColour(font.colour);
        // Style is a set of bits: 5 means bold and underlined.
        bold = font.style & 1;
        italic = font.style & 2;
        underline = font.style & 4;
        strikeOut = font.style & 8;
    } else {
        faceName = defaultFace();
        fontHeight = gdiFontHeight(8);
        charset = 1;
        textColour = 0;
        bold = italic = underline = strikeOut = false;
    }
}

namespace {

// Pen, brush and font of a canvas, selected into a painter for one drawing call.
struct Selection {
    // The painter stays active on the surface until the Selection goes out of scope, and an image
    // takes one painter at a time, so two must not overlap. A pen or brush not asked for is
    // switched off.
    Selection(QImage& surface, const DibCanvas& c, bool pen, bool brush, bool font) : p(&surface)
    {
        p.setRenderHint(QPainter::Antialiasing, false);
        if (pen) {
            if (c.penStyle == penstyle::Null) {
                p.setPen(Qt::NoPen);
            } else {
                static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                           Qt::DashDotLine, Qt::DashDotDotLine};
                // Width 0 is Qt's cosmetic pen, always one pixel wide.
                QPen qp(qColour(c.penColour), c.penWidth <= 1 ? 0 : c.penWidth);
                qp.setStyle(c.penStyle >= 0 && c.penStyle < 5 ? kStyles[c.penStyle] : Qt::SolidLine);
                p.setPen(qp);
            }
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(brush && !c.brushClear ? QBrush(qColour(c.brushColour)) : QBrush(Qt::NoBrush));
        if (font)
            p.setFont(c.currentFont());
    }
    QPainter p;
};

// The cells of one or more lines of text as the painter lays them out in the box.
void fillTextCells(QPainter& p, const QRect& box, int flags, const QString& text, const QColor& colour)
{
    p.fillRect(p.fontMetrics().boundingRect(box, flags, text), colour);
}

QRect gdiBox(int l, int t, int r, int b)
{
    // QPainter's outline reaches one pixel beyond the rectangle's width and height, while r and b
    // are exclusive. A box from 0 to 10 becomes width 9, and a one-pixel outline covers columns 0
    // to 9.
    return QRect(l, t, r - l - 1, b - t - 1);
}

} // namespace

void DibCanvas::arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    const auto [start, span] = arcAngles(l, t, r, b, xs, ys, xe, ye);
    Selection s(surface_, *this, true, true, false);
    // Qt takes angles in sixteenths of a degree, so 90 degrees is passed as 1440.
    s.p.drawArc(gdiBox(l, t, r, b), static_cast<int>(std::lround(start * 16)),
                static_cast<int>(std::lround(span * 16)));
}

void DibCanvas::chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    const auto [start, span] = arcAngles(l, t, r, b, xs, ys, xe, ye);
    Selection s(surface_, *this, true, true, false);
    s.p.drawChord(gdiBox(l, t, r, b), static_cast<int>(std::lround(start * 16)),
                  static_cast<int>(std::lround(span * 16)));
}

void DibCanvas::ellipse(int l, int t, int r, int b)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    Selection s(surface_, *this, true, true, false);
    s.p.drawEllipse(gdiBox(l, t, r, b));
}

void DibCanvas::polygon(const CanvasPoint* points, int count)
{
    if (!isValid() || points == nullptr || count <= 0)
        return;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    Selection s(surface_, *this, true, true, false);
    s.p.drawPolygon(poly, Qt::OddEvenFill);
}

void DibCanvas::polyline(const CanvasPoint* points, int count)
{
    if (!isValid() || points == nullptr || count < 2)
        return;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    Selection s(surface_, *this, true, false, false);
    s.p.drawPolyline(poly);
}

void DibCanvas::fillRect(int l, int t, int r, int b)
{
    // Corners may come in either order here; frameRect draws nothing when they are reversed. No
    // pen is involved, so the full r - l by b - t is filled.
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (!isValid() || brushClear || r <= l || b <= t)
        return;
    QPainter p(&surface_);
    p.fillRect(QRect(l, t, r - l, b - t), qColour(brushColour));
}

void DibCanvas::rectangle(int l, int t, int r, int b)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    Selection s(surface_, *this, true, true, false);
    s.p.drawRect(gdiBox(l, t, r, b));
}

void DibCanvas::roundRect(int l, int t, int r, int b, int cw, int ch)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    Selection s(surface_, *this, true, true, false);
    // cw and ch are the full size of the corner ellipse, and Qt wants radii, so 20 becomes 10.
    s.p.drawRoundedRect(gdiBox(l, t, r, b), std::abs(cw) / 2.0, std::abs(ch) / 2.0, Qt::AbsoluteSize);
}

void DibCanvas::pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!isValid() || r - l < 1 || b - t < 1)
        return;
    const auto [start, span] = arcAngles(l, t, r, b, xs, ys, xe, ye);
    Selection s(surface_, *this, true, true, false);
    s.p.drawPie(gdiBox(l, t, r, b), static_cast<int>(std::lround(start * 16)),
                static_cast<int>(std::lround(span * 16)));
}

void DibCanvas::frameRect(int l, int t, int r, int b)
{
    if (!isValid() || brushClear || r <= l || b <= t)
        return;
    QPainter p(&surface_);
    const QColor c = qColour(brushColour);
    p.fillRect(QRect(l, t, r - l, 1), c);
    p.fillRect(QRect(l, b - 1, r - l, 1), c);
    p.fillRect(QRect(l, t, 1, b - t), c);
    p.fillRect(QRect(r - 1, t, 1, b - t), c);
}

void DibCanvas::moveTo(int x, int y)
{
    curX_ = x;
    curY_ = y;
}

void DibCanvas::lineTo(int x, int y)
{
    if (isValid() && penStyle != penstyle::Null) {
        Selection s(surface_, *this, true, false, false);
        s.p.drawLine(curX_, curY_, x, y);
    }
    // The position moves even when nothing was drawn, so the next line still starts from here.
    curX_ = x;
    curY_ = y;
}

QFont DibCanvas::currentFont() const
{
    // A Windows font record holds 32 characters with the terminator, so a longer name is matched
    // by its first 31.
    QFont f(QString::fromStdU16String(faceName.substr(0, 31)));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    // A negative height is the character height and is used directly; 0 becomes 1, as Qt needs a
    // pixel size above 0.
    f.setPixelSize(std::max(1, std::abs(fontHeight)));
    if (fontHeight > 0) {
        // A cell height: the character height is what is left once the font's leading is taken.
        const int cell = QFontMetrics(f).height();
        // If size 16 gives a cell of 20, the size becomes 16 * 16 / 20 = 12.8, rounded to 13.
        if (cell > fontHeight)
            f.setPixelSize(
                std::max(1, static_cast<int>(std::lround(double(fontHeight) * fontHeight / cell))));
    }
    return f;
}

CanvasPoint DibCanvas::textExtent(const std::u16string& text) const
{
    if (!isValid())
        return {};
    const QFontMetrics m(currentFont());
    return {m.horizontalAdvance(QString::fromStdU16String(text)), m.height()};
}

void DibCanvas::textOut(int x, int y, const std::u16string& text, bool withBrush)
{
    if (!isValid() || text.empty())
        return;
    Selection s(surface_, *this, false, false, true);
    const QString str = QString::fromStdU16String(text);
    const QFontMetrics m = s.p.fontMetrics();
    if (withBrush && !brushClear)
        s.p.fillRect(QRect(x, y, m.horizontalAdvance(str), m.height()), qColour(brushColour));
    s.p.setPen(qColour(textColour));
    // y is the top of the text but Qt draws from the baseline, hence the ascent.
    s.p.drawText(QPoint(x, y + m.ascent()), str);
}

int DibCanvas::drawText(const std::u16string& text, int& l, int& t, int& r, int& b, unsigned format,
                        bool withBrush)
{
    if (!isValid())
        return 0;
    Selection s(surface_, *this, false, false, true);
    const QString str = QString::fromStdU16String(text);
    // Centre wins over right when both bits are set. Vertical centring counts only for a single
    // line, and word wrapping only without it.
    int flags = (format & textfmt::Centre)  ? Qt::AlignHCenter
                : (format & textfmt::Right) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    if ((format & textfmt::SingleLine) && (format & textfmt::VCentre))
        flags |= Qt::AlignVCenter;
    else
        flags |= Qt::AlignTop;
    if ((format & textfmt::WordBreak) && !(format & textfmt::SingleLine))
        flags |= Qt::TextWordWrap;
    if (!(format & textfmt::NoPrefix))
        flags |= Qt::TextShowMnemonic;
    const QRect box(l, t, std::max(r - l, 0), std::max(b - t, 0));
    const QRect used = s.p.fontMetrics().boundingRect(box, flags, str);
    // Measuring only: l and t stay, r and b are moved to fit the text, and nothing is drawn.
    if (format & textfmt::CalcRect) {
        r = l + used.width();
        b = t + used.height();
        return used.height();
    }
    if (withBrush && !brushClear && !str.isEmpty()) {
        // This clip is for the background alone; restore drops it before the text is drawn.
        s.p.save();
        s.p.setClipRect(box);
        fillTextCells(s.p, box, flags, str, qColour(brushColour));
        s.p.restore();
    }
    s.p.setPen(qColour(textColour));
    s.p.drawText(box, flags, str);
    return used.height();
}

void DibCanvas::takeBack()
{
    // If the image was resized since the copy was made, the rows no longer match and nothing is
    // copied.
    if (!isValid() || image_->width != surface_.width() || image_->height != surface_.height())
        return;
    for (int y = 0; y < image_->height; ++y)
        std::memcpy(image_->pixels.data() + static_cast<std::size_t>(y) * image_->width,
                    surface_.constScanLine(y), static_cast<std::size_t>(image_->width) * 4);
}
