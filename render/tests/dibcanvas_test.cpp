// The canvas over a copy of an image: defaults, font settings, and drawing taken back.
#include "render/dibcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Img32 solid(int w, int h, std::uint32_t c)
{
    Img32 i;
    i.setSize(w, h, c);
    return i;
}

TEST(DibCanvas, DefaultsAndFonts)
{
    Img32 img = solid(8, 8, 0xFF000000u);
    DibCanvas c(img);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.penColour, 0u);
    EXPECT_EQ(c.penWidth, 1);
    EXPECT_EQ(c.brushColour, 0xFFFFFFu);
    EXPECT_EQ(c.fontHeight, -11);
    EXPECT_EQ(c.charset, 1);

    c.setFont({true, "Bold Face", 10, 0, static_cast<std::int32_t>(0xFF000010u), 1 | 8});
    EXPECT_EQ(c.faceName, u"Bold Face");
    EXPECT_EQ(c.fontHeight, -13);
    EXPECT_EQ(c.charset, 0);
    EXPECT_EQ(c.textColour, 0xA0A0A0u);
    EXPECT_TRUE(c.bold && c.strikeOut);
    EXPECT_FALSE(c.italic || c.underline);

    c.setFont({});
    EXPECT_EQ(c.faceName, DibCanvas::defaultFace());
    EXPECT_EQ(c.fontHeight, -11);
    EXPECT_EQ(c.textColour, 0u);
    EXPECT_FALSE(c.bold);

    // A long face name is kept whole here and cut to 31 units when the font is made; text still draws.
    c.faceName = std::u16string(40, u'x');
    int l = 0, t = 0, r = 8, b = 8;
    EXPECT_GT(c.drawText(u"W", l, t, r, b, textfmt::CalcRect), 0);
}

TEST(DibCanvas, EmptyImageMakesEveryCallANoOp)
{
    Img32 empty;
    DibCanvas c(empty);
    EXPECT_FALSE(c.isValid());
    c.ellipse(0, 0, 4, 4);
    c.fillRect(0, 0, 4, 4);
    c.takeBack();
    int l = 0, t = 0, r = 4, b = 4;
    EXPECT_EQ(c.drawText(u"x", l, t, r, b, 0), 0);
    EXPECT_TRUE(empty.pixels.empty());
}

TEST(DibCanvas, DrawingIsTakenBackOnlyWhenAsked)
{
    Img32 img = solid(12, 12, 0xFF000000u);
    DibCanvas c(img);
    c.brushColour = 0x0000FF; // red
    c.penColour = 0x00FF00;   // green
    c.ellipse(0, 0, 12, 12);
    EXPECT_EQ(img.pixel(6, 6), 0xFF000000u);
    c.takeBack();
    EXPECT_EQ(img.pixel(6, 6) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFFu, 0u); // outside the ellipse
    EXPECT_EQ(img.pixel(0, 6) & 0xFFFFFFu, 0x00FF00u);

    Img32 clear = solid(4, 4, 0xFF000000u);
    DibCanvas d(clear);
    d.brushClear = true;
    d.fillRect(0, 0, 4, 4);
    d.takeBack();
    EXPECT_EQ(clear, solid(4, 4, 0xFF000000u));
    d.brushClear = false;
    d.brushColour = 0xFFFFFF;
    d.fillRect(1, 1, 3, 2); // right and bottom exclusive
    d.takeBack();
    EXPECT_EQ(clear.pixel(1, 1) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(clear.pixel(2, 1) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(clear.pixel(3, 1) & 0xFFFFFFu, 0u);
    EXPECT_EQ(clear.pixel(1, 2) & 0xFFFFFFu, 0u);
}

TEST(DibCanvas, WidePensAndPolylines)
{
    Img32 img = solid(20, 10, 0xFF000000u);
    DibCanvas c(img);
    c.penColour = 0xFFFFFF;
    c.penWidth = 3;
    const CanvasPoint line[] = {{2, 5}, {17, 5}};
    c.polyline(line, 2);
    c.penStyle = penstyle::Null;
    const CanvasPoint other[] = {{2, 1}, {17, 1}};
    c.polyline(other, 2); // a null pen draws nothing
    c.takeBack();
    int rows = 0;
    for (int y = 0; y < 10; ++y)
        rows += (img.pixel(10, y) & 0xFFFFFFu) != 0;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(img.pixel(10, 1) & 0xFFFFFFu, 0u);
}

} // namespace

namespace {

// The box (right and bottom exclusive) of the pixels that are not the background; empty as 0s.
struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

TextBox textBoxOf(const Img32& img, std::uint32_t background)
{
    TextBox b{img.width, img.height, 0, 0};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.pixel(x, y) != background) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b.right == 0 ? TextBox{} : b;
}

TEST(DibCanvas, TextCellsExtentsAndOpaqueBackgrounds)
{
    Img32 img = solid(120, 60, 0xFFFFFFFFu);
    DibCanvas c(img);
    c.fontHeight = -20;
    const CanvasPoint w = c.textExtent(u"W");
    EXPECT_GT(w.x, 0);
    EXPECT_GE(w.y, 20);
    EXPECT_EQ(c.textExtent(u"").x, 0);
    // A positive height is the cell: the font is made smaller until its cells fit.
    c.fontHeight = 30;
    EXPECT_LE(c.textExtent(u"W").y, 30);
    EXPECT_GE(c.textExtent(u"W").y, 28);
    c.fontHeight = -20;

    struct Case {
        const char* name;
        bool withBrush, clear;
        bool cellFilled;
    };
    for (const Case& k : {Case{"opaque", true, false, true}, Case{"clear brush", true, true, false},
                          Case{"no brush", false, false, false}}) {
        SCOPED_TRACE(k.name);
        img = solid(120, 60, 0xFFFFFFFFu);
        DibCanvas d(img);
        d.fontHeight = -20;
        d.brushColour = 0x0000FF;
        d.brushClear = k.clear;
        d.textColour = 0x00FF00;
        const CanvasPoint size = d.textExtent(u"88");
        d.textOut(10, 5, u"88", k.withBrush);
        d.takeBack();
        const TextBox b = textBoxOf(img, 0xFFFFFFFFu);
        if (k.cellFilled) {
            // The whole cell of the text takes the background, its corner included.
            EXPECT_EQ(b.left, 10);
            EXPECT_EQ(b.top, 5);
            EXPECT_EQ(b.right, 10 + size.x);
            EXPECT_EQ(b.bottom, 5 + size.y);
            EXPECT_EQ(img.pixel(10, 5), 0xFFFF0000u);
        } else {
            EXPECT_GE(b.left, 10);
            EXPECT_GE(b.top, 5);
            EXPECT_LE(b.right, 10 + size.x);
            EXPECT_LE(b.bottom, 5 + size.y);
            EXPECT_EQ(img.pixel(10, 5), 0xFFFFFFFFu);
        }
    }

    // Centred in a box without a single line: at the box's top, the background clipped to the box.
    img = solid(120, 60, 0xFFFFFFFFu);
    DibCanvas e(img);
    e.fontHeight = -20;
    e.brushColour = 0x0000FF;
    int l = 20, t = 10, r = 100, bottom = 20;
    e.drawText(u"88", l, t, r, bottom, textfmt::Centre | textfmt::VCentre, true);
    e.takeBack();
    const TextBox b = textBoxOf(img, 0xFFFFFFFFu);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.bottom, 20);
    EXPECT_NEAR((b.left + b.right) / 2.0, 60.0, 1.0);
}

} // namespace
