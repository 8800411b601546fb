/*
 * Paints a row of alphanumeric display cells from numeric display codes. Without a glyph strip,
 * each code becomes a character, the character a 16-bit segment mask, and the mask a set of lines
 * in the given colour. With a strip, the cell is copied from the image instead and the colour is
 * not used. Both drawing functions save and restore the painter, so its pen and brush come back
 * unchanged.
 */
#include "ui/cabinet/sixteenseg.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <utility>

// Entries 0-31 move up by 64 and the rest stand for themselves: code 1 gives 'A', code 33 gives
// '!', and 257 gives 'A' again.
char alphaCodeCharacter(int code)
{
    const int i = code & 63;
    return static_cast<char>(i < 32 ? 64 + i : i);
}

std::uint16_t sixteenSegmentMask(char c)
{
    // The bit numbers must match the order of the segments array in drawSixteenSegments. 'T' is
    // 0x4803, bits 0, 1, 11 and 14: both top halves and both centre verticals. Lower-case letters
    // are not in the table and come out blank.
    static constexpr std::pair<char, std::uint16_t> kMasks[] = {
        {'!', 0x0810}, {'"', 0x0804}, {'\'', 0x0800}, {'(', 0x00E1},  {')', 0x001E}, {'*', 0xFF00},
        {'+', 0x4B00}, {'-', 0x0300}, {'/', 0x3000},  {'0', 0x00FF},  {'1', 0x100C}, {'2', 0x0377},
        {'3', 0x033F}, {'4', 0x038C}, {'5', 0x03BB},  {'6', 0x03FB},  {'7', 0x000F}, {'8', 0x03FF},
        {'9', 0x03BF}, {'<', 0x9000}, {'=', 0x0330},  {'>', 0x2400},  {'?', 0x4207}, {'@', 0x09F7},
        {'A', 0x03CF}, {'B', 0x4A3F}, {'C', 0x00F3},  {'D', 0x483F},  {'E', 0x03F3}, {'F', 0x03C3},
        {'G', 0x02FB}, {'H', 0x03CC}, {'I', 0x4833},  {'J', 0x007C},  {'K', 0x91C0}, {'L', 0x00F0},
        {'M', 0x14CC}, {'N', 0x84CC}, {'O', 0x00FF},  {'P', 0x03C7},  {'Q', 0x80FF}, {'R', 0x83C7},
        {'S', 0x03BB}, {'T', 0x4803}, {'U', 0x00FC},  {'V', 0x30C0},  {'W', 0xA0CC}, {'X', 0xB400},
        {'Y', 0x5400}, {'Z', 0x3033}, {'[', 0x00E1},  {'\\', 0x8400}, {']', 0x001E}, {'_', 0x0030},
    };
    for (const auto& [character, mask] : kMasks)
        if (character == c)
            return mask;
    return 0;
}

void drawSixteenSegments(QPainter& p, double x, double y, double w, double h, std::uint16_t mask, bool dot,
                         const QColor& colour)
{
    const double x0 = x, x1 = x + w, xm = x + w / 2, y0 = y, y1 = y + h, ym = y + h / 2;
    const double t = std::min(w, h) * 0.13;
    // Segment k runs between these two points of the cell.
    const std::array<QLineF, 16> segments = {
        QLineF(x0, y0, xm, y0), QLineF(xm, y0, x1, y0), QLineF(x1, y0, x1, ym), QLineF(x1, ym, x1, y1),
        QLineF(xm, y1, x1, y1), QLineF(x0, y1, xm, y1), QLineF(x0, ym, x0, y1), QLineF(x0, y0, x0, ym),
        QLineF(x0, ym, xm, ym), QLineF(xm, ym, x1, ym), QLineF(x0, y0, xm, ym), QLineF(xm, y0, xm, ym),
        QLineF(x1, y0, xm, ym), QLineF(x0, y1, xm, ym), QLineF(xm, y1, xm, ym), QLineF(x1, y1, xm, ym),
    };
    p.save();
    QPen pen(colour, t);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (std::size_t k = 0; k < segments.size(); ++k)
        if ((mask >> k) & 1)
            p.drawLine(segments[k]);
    // The disc's centre lies 0.6 t beyond the right edge and its radius is 0.55 t, so it reaches
    // 1.15 t outside the cell; the caller must leave that room.
    if (dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(x1 + t * 0.6, y1), t * 0.55, t * 0.55);
    }
    p.restore();
}

void drawPlainAlphaDisplay(QPainter& p, const QRect& r, const std::function<int(int)>& code, bool inOrder,
                           int n, const QImage& strip, const QColor& colour)
{
    n = n > 0 ? n : 16;
    p.save();
    p.fillRect(r, QColor(4, 8, 10));
    const double x = r.x(), y = r.y(), W = r.width(), H = r.height();
    if (strip.isNull()) {
        // g is the border, e the pitch, l the character width and m the gap on each side of it.
        // For W = 330, H = 50 and n = 16 they are 5, 20, 16.4 and 1.8.
        const double g = H * 0.1, e = (W - 2 * g) / n, l = e * 0.82, m = (e - l) / 2;
        for (int i = 0; i < n; ++i) {
            const int c = code(inOrder ? i : n - 1 - i);
            drawSixteenSegments(p, x + g + i * e + m, y + g, l, H - 2 * g,
                                sixteenSegmentMask(alphaCodeCharacter(c)), c > 255, colour);
        }
        // This early return needs its own restore to balance the save above.
        p.restore();
        return;
    }
    const int gw = strip.width() / 64;
    auto drawGlyph = [&](int glyph, const QRectF& cell) {
        if (gw > 0 && (glyph + 1) * gw <= strip.width())
            p.drawImage(cell, strip, QRectF(glyph * gw, 0, gw, strip.height()));
    };
    for (int i = 0; gw > 0 && i < n; ++i) {
        const int c = code(inOrder ? i : n - 1 - i);
        const QRectF cell(x + i * W / n, y, W / n, H);
        // Glyph 31 is entry 32, the space; codes below 1 or from 0x10000 up keep it.
        int glyph = 31, punctuation = 0;
        if (c >= 1 && c < 0x10000) {
            // One is subtracted before both the mask and the shift, so 0x2E01 gives glyph 0 with
            // '.', and 0x2F00 still belongs to '.' with glyph 63.
            glyph = (c - 1) & 63;
            punctuation = ((c - 1) >> 8) & 255;
        } else if (c >= 0x10000) {
            punctuation = (c >> 8) & 255;
        }
        drawGlyph(glyph, cell);
        if (punctuation == ',' || punctuation == '.')
            drawGlyph((punctuation - 1) & 63, cell);
    }
    p.restore();
}
