// The displays the Cabinet draws itself from the machine's characters and dots: the plain
// sixteen-segment (or glyph-strip) alphanumeric display, the 16-character text display of the
// Pluto6 and MPU6 boards, and the graphic LCD of a technician panel.
#include "ui/cabinet/cabinet.h"

#include "base/diagswitch.h"
#include "render/programfonts.h"
#include "ui/cabinet/sixteenseg.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// MPU6_VFDDBG: a number, read once; not 0 traces the plain display's codes now and then.
int vfdTraceLevel()
{
    // The variable is read on the first call, and the value then holds for the life of the
    // process. Unset, or text that doesn't start with a number, gives 0 and so no trace.
    static const int level = [] {
        const auto v = vorn::environmentText("MPU6_VFDDBG");
        return v ? std::atoi(v->c_str()) : 0;
    }();
    return level;
}

// Every plain display drawn counts, so that a trace comes on the first and every 120th.
std::atomic<std::uint64_t> plainAlphaDraws{0};

} // namespace

// Draws one plain alphanumeric display. A negative display number means the cabinet's main
// display, and then textDisplay replaces the caller's order, count, glyphs and colour. A null
// glyphs or colour for a numbered display also falls back to those of textDisplay.
void Cabinet::drawAlpha(QPainter& p, const QRect& r, int display, bool inOrder, int count,
                        const QImage* glyphs, const QColor* colour)
{
    if (display < 0) {
        inOrder = textDisplay.reversed;
        count = textDisplay.characters;
        glyphs = nullptr;
        colour = nullptr;
    }
    const QImage& strip = glyphs ? *glyphs : textDisplay.picture;
    const QColor& ink = colour ? *colour : textDisplay.colour;
    // A count below 1 means the usual 16 characters.
    const int n = count > 0 ? count : 16;
    const std::function<int(int)> code = [&](int i) {
        return display >= 0 ? alphaCharOf(display, i) : alphaChar(i);
    };
    // The level is tested first, so draws are counted only while tracing is on; the trace comes on
    // draws 0, 120, 240 and so on.
    if (vfdTraceLevel() != 0 && plainAlphaDraws.fetch_add(1) % 120 == 0) {
        std::string cells;
        for (int i = 0; i < n; ++i) {
            const int c = code(i);
            // Codes outside printable ASCII show as dots, which keeps one mark per cell in the
            // trace.
            cells += c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
        }
        std::fprintf(stderr, "[VFD] rev=%d cells=[%s]\n", inOrder ? 1 : 0, cells.c_str());
        std::fflush(stderr);
    }
    drawPlainAlphaDisplay(p, r, code, inOrder, n, strip, ink);
}

void Cabinet::drawTextDisplay(QPainter& p, const QRect& r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.fillRect(r, QColor(150, 200, 70));
    QFont font(textDisplayFamily());
    // Text takes 78 percent of the height; the minimum of 1 is there because Qt needs a pixel size
    // above 0.
    font.setPixelSize(std::max(1, static_cast<int>(r.height() * 0.78)));
    p.setFont(font);
    // The width of "0" stands for the width of any character and is divided by below, so it is
    // kept at 1 or more.
    const double a = std::max(1.0, QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')));
    const double cellWidth = r.width() / 16.0;
    p.setPen(QColor(20, 34, 14));
    for (int i = 0; i < 16; ++i) {
        const int c = textDisplayChar(i);
        const QChar shown = c >= 32 && c <= 126 ? QChar(c) : QChar(' ');
        p.save();
        // Leaves 2.5 percent of the cell free on each side. In a 320 wide display a cell is 20, so
        // the character starts 0.5 in and is stretched to 19. The scale is horizontal only, so the
        // height stays that of the font.
        p.translate(r.x() + i * cellWidth + cellWidth * 0.025, r.y());
        p.scale(cellWidth * 0.95 / a, 1.0);
        p.drawText(QRectF(0, 0, a, r.height()), Qt::AlignLeft | Qt::AlignVCenter, QString(shown));
        p.restore();
    }
    p.setPen(QColor(70, 95, 35));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.restore();
}

// Shows the machine's dot frame in the layout's rectangle. Nothing is drawn without a usable
// rectangle, without a frame, or in a secondary view.
void Cabinet::drawGraphicLcd(QPainter& p)
{
    const tamb::LayoutGraphicLcd& lcd = layout.graphicLcd;
    if (!lcd.present || lcd.width <= 0 || lcd.height <= 0 || isSecondaryView())
        return;
    int w = 0, h = 0, frame = 0;
    const std::uint8_t* dots = graphicLcdFrame(w, h, frame);
    if (!dots || w <= 0 || h <= 0)
        return;
    GraphicLcdPicture& shown = graphicLcdPicture;
    // The picture is kept between paints and filled again only when the frame number, the size or
    // one of the two colours differs.
    if (shown.picture.isNull() || shown.picture.size() != QSize(w, h) || shown.frame != frame ||
        shown.lit != lcd.drivenColour || shown.dark != lcd.clearColour) {
        if (shown.picture.size() != QSize(w, h))
            shown.picture = QImage(w, h, QImage::Format_RGB32);
        for (int row = 0; row < h; ++row) {
            auto* line = reinterpret_cast<QRgb*>(shown.picture.scanLine(row));
            // The frame has one byte per dot and w bytes per row, with no padding; a byte other
            // than 0 is a lit dot.
            const std::uint8_t* src = dots + static_cast<std::size_t>(row) * w;
            for (int col = 0; col < w; ++col)
                line[col] = src[col] ? lcd.drivenColour : lcd.clearColour;
        }
        shown.frame = frame;
        shown.lit = lcd.drivenColour;
        shown.dark = lcd.clearColour;
    }
    p.save();
    // Enlarged dots keep hard edges instead of being blended into their neighbours.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(lcd.x, lcd.y, lcd.width, lcd.height), shown.picture);
    p.restore();
}
