// Glyphs, LED digits and stars, read back from pictures painted into images.
#include "shell/glyphs.h"
#include "shell/look.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has undefined pixels, so blank checks would be meaningless without
    // the fill.
    img.fill(Qt::transparent);
    return img;
}

QImage glyphImage(int glyph, const QRectF& rect, const QColor& colour, QSize size = {60, 60})
{
    QImage img = blank(size.width(), size.height());
    QPainter p(&img);
    vorn::drawGlyph(p, glyph, rect, colour);
    return img;
}

// Only alpha is looked at, so a pixel painted in any visible colour counts as ink.
bool isBlank(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return false;
    return true;
}

// The smallest rectangle holding every painted pixel.
QRect inkBox(const QImage& img)
{
    // Starts as a null rectangle, which a union ignores, so the first inked pixel sets the box. A
    // blank image gives the null rectangle back.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ShellGlyphs, SegmentTableAndPenWidths)
{
    // Bit i lights segment i. The digit 1 is 6 = 2 + 4, the two right-hand segments, and 8 is 127,
    // all seven.
    const std::array<uint8_t, 10> digits{63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
    EXPECT_EQ(vorn::sevenSegmentTable, digits);
    // The width is an eleventh of the size, but no thinner than 1.2: 9 / 11 would be about 0.82.
    EXPECT_DOUBLE_EQ(vorn::glyphPenWidth(9), 1.2);
    EXPECT_DOUBLE_EQ(vorn::glyphPenWidth(26), 26.0 / 11);
}

TEST(ShellGlyphs, EveryNumberedGlyphDrawsAndOthersDrawNothing)
{
    for (int g = 1; g <= 19; ++g) {
        SCOPED_TRACE(g);
        EXPECT_FALSE(isBlank(glyphImage(g, QRectF(10, 10, 40, 40), Qt::white)));
    }
    for (int g : {0, 20, 21, -1, 1000}) {
        SCOPED_TRACE(g);
        QImage img = blank(60, 60);
        QPainter p(&img);
        // A pen unlike any default shows whether drawGlyph leaves the painter as it found it, even
        // for a number it does not draw.
        p.setPen(QPen(Qt::green, 3));
        vorn::drawGlyph(p, g, QRectF(10, 10, 40, 40), Qt::white);
        EXPECT_EQ(p.pen().color(), QColor(Qt::green));
        EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
        p.end();
        EXPECT_TRUE(isBlank(img));
    }
}

TEST(ShellGlyphs, NonSquareRectangleUsesTheCentredSquare)
{
    for (int g : {3, 12, 17}) {
        SCOPED_TRACE(g);
        // In a 60 x 20 rectangle the centred square has side 20 and starts at (60 - 20) / 2 = 20,
        // the one drawn next.
        const QImage wide = glyphImage(g, QRectF(0, 20, 60, 20), Qt::white);
        const QImage square = glyphImage(g, QRectF(20, 20, 20, 20), Qt::white);
        EXPECT_EQ(wide, square);
        const QRect ink = inkBox(wide);
        // The square covers columns 20 to 39; two more on each side are allowed for strokes that
        // reach past it.
        EXPECT_GE(ink.left(), 18);
        EXPECT_LE(ink.right(), 41);
    }
}

TEST(ShellGlyphs, FolderAndCherriesIgnoreTheColour)
{
    for (int g : {13, 15}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(glyphImage(g, QRectF(10, 10, 40, 40), Qt::red),
                  glyphImage(g, QRectF(10, 10, 40, 40), Qt::blue));
    }
    // The counterpart: glyph 14 does follow the colour, so the equal pictures above are not due to
    // the colour being ignored everywhere.
    EXPECT_NE(glyphImage(14, QRectF(10, 10, 40, 40), Qt::red),
              glyphImage(14, QRectF(10, 10, 40, 40), Qt::blue));
}

QImage digitImage(int segments, bool point, bool glow = false)
{
    QImage img(120, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    vorn::drawSevenSegmentDigit(p, QRectF(0, 0, 100, 200), segments, point, glow);
    return img;
}

TEST(ShellGlyphs, SevenSegmentDigitLightsItsBits)
{
    // Segment centres in a 100 x 200 cell: the unit point slanted, then placed.
    auto at = [](double x, double y) {
        // Leans the digit to the right, more towards the top. For the top segment 0.5 becomes 0.5
        // + 1.9 * 0.11 = 0.709, which lands at pixel 63, 10.
        x += (2 - y) * 0.11;
        return QPoint(static_cast<int>(8 + x * 78), static_cast<int>(y * 100));
    };
    // Listed in bit order: top, the right side downwards, bottom, the left side upwards, then the
    // middle.
    const QPoint centres[7] = {at(0.5, 0.1),  at(0.9, 0.55), at(0.9, 1.45), at(0.5, 1.9),
                               at(0.1, 1.45), at(0.1, 0.55), at(0.5, 1.0)};
    const QPoint dot(static_cast<int>(8 + 1.18 * 78), 190);
    // The last value sets bit 7, which must light nothing: the point follows its own argument
    // only.
    for (int segments : {0, 1, 8, 64, 127, 0x80 | 6}) {
        SCOPED_TRACE(segments);
        for (bool point : {false, true}) {
            const QImage img = digitImage(segments, point);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(img.pixelColor(centres[i]), ((segments >> i) & 1) ? vorn::ledLit : vorn::ledUnlit)
                    << i;
            EXPECT_EQ(img.pixelColor(dot), point ? vorn::ledLit : vorn::ledUnlit);
        }
    }
    EXPECT_EQ(digitImage(0x80 | 91, true), digitImage(91, true));
    // The glow strokes a halo around lit segments only.
    const QImage glowing = digitImage(1, false, true);
    const QImage plain = digitImage(1, false, false);
    EXPECT_NE(glowing, plain);
    // Only the top segment is lit, so the lower half has to stay the same with the glow on.
    EXPECT_EQ(glowing.copy(0, 100, 120, 100), plain.copy(0, 100, 120, 100));
}

TEST(ShellGlyphs, StarsPlaceAndColourTheirRow)
{
    const QRectF row(0, 0, 100, 10);
    // Stars are as wide as the row is high, with a gap of 2: centres start at 5 and step by 12.
    // Above 15 the size stops growing, so the step is 17.
    const double centres[] = {5, 17, 29, 41, 53};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(vorn::starCentre(row, i).x(), centres[i]);
        EXPECT_DOUBLE_EQ(vorn::starCentre(row, i).y(), 5);
    }
    // Taller rows keep 15 px stars.
    EXPECT_DOUBLE_EQ(vorn::starCentre(QRectF(10, 0, 100, 40), 1).x(), 10 + 7.5 + 17);

    struct Case {
        const char* name;
        int count, total, gold, grey;
    };
    // Gold is the count limited to the total, and grey fills the rest. A count of zero or less
    // draws no grey stars either.
    const Case cases[] = {
        {"none lit draws none", 0, 5, 0, 0},
        {"below zero draws none", -2, 5, 0, 0},
        {"three of five", 3, 5, 3, 2},
        {"more than the total", 7, 5, 5, 0},
        {"no total", 3, 0, 0, 0},
    };
    const QRectF big(0, 0, 200, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(200, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        vorn::drawStars(p, big, c.count, c.total);
        p.end();
        int gold = 0, grey = 0;
        // Looks at two places beyond the five stars, so a count of 7 that was not limited would
        // show up as gold there.
        for (int i = 0; i < 7; ++i) {
            const QPointF centre = vorn::starCentre(big, i);
            const QColor px = img.pixelColor(centre.toPoint());
            gold += px == vorn::starGold;
            grey += px == QColor(58, 60, 64);
            if (i >= c.gold + c.grey)
                EXPECT_EQ(px, QColor(Qt::black)) << i;
        }
        EXPECT_EQ(gold, c.gold);
        EXPECT_EQ(grey, c.grey);
    }
}

TEST(ShellGlyphs, SearchIconIsTheMagnifierAtTwiceTheResolution)
{
    const QPixmap icon = vorn::searchIcon();
    EXPECT_EQ(icon.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), 2);
    QImage expected(36, 36, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the 18 x 18 rectangle below spans all 36 pixels. It has to be set before
    // the painter starts.
    expected.setDevicePixelRatio(2);
    expected.fill(Qt::transparent);
    QPainter p(&expected);
    vorn::drawGlyph(p, vorn::GlyphMagnifier, QRectF(0, 0, 18, 18), vorn::textDim);
    p.end();
    // A pixmap may keep its pixels in another format, and images are compared like with like only
    // in the same one.
    const QImage got = icon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(got, expected);
    // The glyph covers all 36 device pixels, not the top-left quarter.
    EXPECT_GT(qAlpha(got.pixel(30, 30)), 0);
    // The handle runs to the lower right, so the lower left corner stays clear and shows the
    // background is transparent.
    EXPECT_EQ(qAlpha(got.pixel(0, 35)), 0);
}

} // namespace
