// The canvas over a copy of an image: defaults, font settings, and drawing taken back.
#include "render/dibcanvas.h"

#include <gtest/gtest.h>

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
