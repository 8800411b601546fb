// The canvas layer: colours, code page 1252, font sizes, and the drawing rules the renderers
// rely on (end point left out, exclusive boxes, counter-clockwise arcs, at most 16 polygon points).
#include "render/cp1252.h"
#include "render/gdicanvas.h"
#include "render/syscolours.h"

#include <gtest/gtest.h>

namespace {

// Draws on small GdiCanvas surfaces with known pens, brushes and fonts and reads the pixels back
// to see which ones changed; the colour, text and size conversions are checked without a surface.
// A drawing test first creates the canvas, then writes an opaque background made by canvasImage,
// draws, reads the surface into an Img32 and hands that to drawn. The canvas must be created
// first, because canvasImage takes its size from it. The same fill must go to canvasImage and
// drawn, or the whole background would count as drawn.
Img32 canvasImage(GdiCanvas& c, std::uint32_t fill = 0xFF000000u)
{
    Img32 img;
    img.setSize(c.width(), c.height(), fill);
    return img;
}

// Colour bits of the pixels that differ from `fill`, as a set of (x, y).
std::vector<std::pair<int, int>> drawn(const Img32& img, std::uint32_t fill = 0xFF000000u)
{
    std::vector<std::pair<int, int>> out;
    // Rows form the outer loop, so points come out top to bottom and left to right within a row;
    // expected lists compared with the result must keep that order.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != (fill & 0xFFFFFFu))
                out.emplace_back(x, y);
    return out;
}

TEST(Colours, VclToArgb)
{
    struct Case {
        std::int32_t vcl;
        std::uint32_t argb;
    };
    // The input has red in its low byte and blue in its third, the reverse of ARGB, and the result
    // is made opaque: the low three bytes of 0x12345678 become 0x785634 under alpha FF.
    const Case cases[] = {
        {0x000000FF, 0xFFFF0000u},
        {0, 0xFF000000u},
        {0x00FF0000, 0xFF0000FFu},
        {0x12345678, 0xFF785634u}, // top byte of a colour ignored
        {kClBtnFace, 0xFFF0F0F0u},
        {kClBtnShadow, 0xFFA0A0A0u},
        {kCl3DDkShadow, 0xFF696969u},
        {kCl3DLight, 0xFFE3E3E3u},
        {static_cast<std::int32_t>(0xFF000018u), 0xFFFFFFE1u}, // tooltip background, R/B order
        {static_cast<std::int32_t>(0xFF0000F0u), 0xFF000000u}, // no such system colour
    };
    for (const auto& c : cases)
        EXPECT_EQ(vclColourToArgb(c.vcl), c.argb) << std::hex << c.vcl;
    // These two helpers keep red in the low byte, so the tooltip background reads 0xE1FFFF here
    // and 0xFFFFE1 in the table above.
    EXPECT_EQ(resolveSysColour(kClBtnShadow), 0xA0A0A0u);
    EXPECT_EQ(resolveSysColour(0x00123456), 0x123456u);
    EXPECT_EQ(resolveSysColour(static_cast<std::int32_t>(0xFF000018u)), 0xE1FFFFu);
    EXPECT_EQ(fontTextColour(static_cast<std::int32_t>(0xFF000010u)), 0xA0A0A0u);
    EXPECT_EQ(fontTextColour(0x7F0000FF), 0x0000FFu);
}

TEST(Colours, CodePage1252)
{
    // 0x80 to 0x9F is where the code page departs from Latin-1: 0x80 becomes U+20AC. 0x81 has no
    // character there and passes through as U+0081, and from 0xA0 up byte and code point are
    // equal.
    const std::string bytes = "A\x80\x81\x8A\x9F\xA0\xE9\xFF";
    EXPECT_EQ(cp1252ToUtf16(bytes),
              (std::u16string{u'A', 0x20AC, 0x0081, 0x0160, 0x0178, 0x00A0, 0x00E9, 0x00FF}));
    // The leading flag means opposite things to the two functions: true selects the wide text in
    // layoutTextToWide but the byte text in lampTextToWide.
    EXPECT_EQ(layoutTextToWide({false, "Caf\xE9", u"ignored"}), u"Caf\u00E9");
    EXPECT_EQ(layoutTextToWide({true, "ignored", u"\u20AC1"}), u"\u20AC1");
    EXPECT_EQ(layoutTextToWide({false, "", u"x"}), u"");
    EXPECT_EQ(lampTextToWide({true, "\x80", u"x"}), u"\u20AC");
    EXPECT_EQ(lampTextToWide({false, "x", u"Win"}), u"Win");
}

TEST(Fonts, SizesAndStyles)
{
    // Points times 96 over 72, rounded and negated: 8 gives 10.67 and so -11, 10 gives 13.33 and
    // so -13, 9 gives exactly -12. In GDI a negative height asks for the character height without
    // the internal leading.
    EXPECT_EQ(gdiFontHeight(8), -11);
    EXPECT_EQ(gdiFontHeight(10), -13);
    EXPECT_EQ(gdiFontHeight(9), -12);
    EXPECT_EQ(mulDiv(-8, 96, 72), -11);
    EXPECT_EQ(mulDiv(1, 3, 2), 2); // halves away from zero
    EXPECT_EQ(mulDiv(1, 1, 0), -1);

    GdiCanvas c;
    ASSERT_TRUE(c.create(4, 4));
    // All four style bits go in together, so the checks show that each style reaches the font, not
    // which bit stands for which style.
    c.setFont({true, "A face name longer than thirty-one characters", 10, 1, 0x000000FF, 1 | 2 | 4 | 8});
    ASSERT_TRUE(c.font().has_value());
    EXPECT_EQ(c.font()->pixelSize(), 13);
    EXPECT_EQ(c.font()->weight(), QFont::Bold);
    EXPECT_TRUE(c.font()->italic());
    EXPECT_TRUE(c.font()->underline());
    EXPECT_TRUE(c.font()->strikeOut());
    EXPECT_EQ(c.font()->family().size(), 31);
}

TEST(Canvas, CreateAndPixels)
{
    GdiCanvas c;
    EXPECT_FALSE(c.create(0, 10));
    EXPECT_FALSE(c.isValid());
    c.lineTo(5, 5); // no surface: nothing happens
    Img32 untouched;
    c.readPixels(untouched);
    EXPECT_TRUE(untouched.isEmpty());

    ASSERT_TRUE(c.create(3, 2));
    Img32 img;
    img.setSize(3, 2, 0);
    // The alpha bytes differ on purpose (00, 80, FF): the copy in and out must keep them as they
    // are, neither forced opaque nor premultiplied.
    img.pixels = {0x00112233u, 0x80445566u, 0xFF778899u, 1, 2, 3};
    c.writePixels(img);
    Img32 other;
    other.setSize(2, 2, 0xFFFFFFFFu);
    c.writePixels(other); // another size: ignored
    Img32 back;
    c.readPixels(back);
    EXPECT_EQ(back, img);
    c.release();
    EXPECT_FALSE(c.isValid());
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    GdiCanvas c;
    ASSERT_TRUE(c.create(8, 8));
    c.writePixels(canvasImage(c));
    c.setPenColor(0x00FFFFFF);
    c.moveTo(1, 1);
    // lineTo also moves the current position, so the second line starts at (4, 1) and paints the
    // pixel the first one left out. The last end point, (4, 3), stays unpainted.
    c.lineTo(4, 1);
    c.lineTo(4, 3);
    c.moveTo(6, 6);
    c.lineTo(6, 6); // a line to its own start draws nothing
    c.moveTo(-2, 7);
    // The line covers x -2 to 1, of which 0 and 1 lie on the surface.
    c.lineTo(2, 7); // clipped on the left
    Img32 img;
    c.readPixels(img);
    EXPECT_EQ(drawn(img),
              (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {0, 7}, {1, 7}}));
    // Compared with its alpha byte, which drawn masks away: a pixel touched by the pen must still
    // be opaque.
    EXPECT_EQ(img.pixel(1, 1), 0xFFFFFFFFu);

    // A diagonal covers one pixel per step, the end still left out.
    ASSERT_TRUE(c.create(5, 5));
    // The white pen set before the second create is still in use; were it reset to black, the
    // diagonal could not be told from the background.
    c.writePixels(canvasImage(c));
    c.moveTo(0, 0);
    c.lineTo(4, 4);
    c.readPixels(img);
    EXPECT_EQ(drawn(img), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(Canvas, BoxesExcludeRightAndBottom)
{
    GdiCanvas c;
    ASSERT_TRUE(c.create(12, 10));
    c.writePixels(canvasImage(c));
    c.setBrush(0x000000FF, false);
    c.fillRect(2, 3, 5, 5);
    Img32 img;
    c.readPixels(img);
    EXPECT_EQ(drawn(img), (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(img.pixel(2, 3), 0xFFFF0000u);

    c.setBrush(0x000000FF, true);
    c.fillRect(0, 0, 12, 10); // a clear brush paints nothing
    c.readPixels(img);
    EXPECT_EQ(drawn(img).size(), 6u);

    c.writePixels(canvasImage(c));
    c.setBrush(0x0000FF00, false);
    c.setPenColor(0x00FFFFFF);
    c.ellipse(1, 1, 11, 9);
    c.readPixels(img);
    // The starting values lie outside the 12 by 10 surface, so the first drawn pixel replaces
    // them, and an ellipse that draws nothing fails the four checks.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : drawn(img)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 10);
    EXPECT_EQ(minY, 1);
    EXPECT_EQ(maxY, 8);
    EXPECT_EQ(img.pixel(6, 5), 0xFF00FF00u);    // filled inside with the brush
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFFu, 0u); // corner outside
}

TEST(Canvas, ArcsRunCounterClockwise)
{
    GdiCanvas c;
    ASSERT_TRUE(c.create(21, 21));
    c.setPenColor(0x00FFFFFF);
    struct Case {
        const char* name;
        int xs, ys, xe, ye;
        bool upperRight, lowerLeft;
    };
    // The start and end points sit on the edges of the 21 by 21 box. Swapping them selects the
    // rest of the circle, so a clockwise arc would fail both cases.
    const Case cases[] = {
        {"east to north: the upper right quarter", 21, 10, 10, 0, true, false},
        {"north to east: the other three quarters", 10, 0, 21, 10, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.writePixels(canvasImage(c));
        c.arc(0, 0, 21, 21, k.xs, k.ys, k.xe, k.ye);
        Img32 img;
        c.readPixels(img);
        bool ur = false, ll = false;
        for (auto [x, y] : drawn(img)) {
            // The centre is at 10; the margins around it keep pixels near the axes, where two
            // quarters meet, from counting for either one.
            ur |= x > 12 && y < 8;
            ll |= x < 8 && y > 12;
        }
        EXPECT_EQ(ur, k.upperRight);
        EXPECT_EQ(ll, k.lowerLeft);
    }
}

TEST(Canvas, PolygonTakesItsFirstSixteenPoints)
{
    GdiCanvas c;
    ASSERT_TRUE(c.create(40, 10));
    c.writePixels(canvasImage(c));
    c.setBrush(0x00FFFFFF, false);
    c.setPenColor(0x00FFFFFF);
    std::vector<CanvasPoint> pts;
    for (int i = 0; i < 16; ++i)
        pts.push_back({i, i % 2 == 0 ? 1 : 5}); // a zigzag over x 0..15
    // If these were used, the outline would run out to x 33 and break the bound of 16 checked
    // below.
    for (int i = 0; i < 4; ++i)
        pts.push_back({30 + i, 8}); // points 17..20 far to the right
    c.polygon(pts.data(), static_cast<int>(pts.size()));
    Img32 img;
    c.readPixels(img);
    for (auto [x, y] : drawn(img))
        EXPECT_LT(x, 16) << x << "," << y;
    // Without this, a polygon that draws nothing would pass the loop above.
    EXPECT_FALSE(drawn(img).empty());
    c.polygon(pts.data(), 0);
}

TEST(Canvas, TextIsMeasuredAndDrawnInItsRectangle)
{
    GdiCanvas c;
    ASSERT_TRUE(c.create(120, 40));
    c.writePixels(canvasImage(c, 0xFFFFFFFFu));
    c.setFont({true, "Arial", 10, 1, 0, 0});
    c.setBrush(0, true);
    int l = 0, t = 0, r = 120, b = 40;
    // With CalcRect the call writes the measured box back into l, t, r and b and returns its
    // height. The bounds below are loose because the exact size depends on the installed font.
    const int th =
        c.drawText(u"Collect", l, t, r, b, textfmt::CalcRect | textfmt::WordBreak | textfmt::NoPrefix);
    EXPECT_GT(th, 5);
    EXPECT_LT(th, 40);
    EXPECT_EQ(b - t, th);
    EXPECT_GT(r - l, 10);
    EXPECT_LT(r - l, 120);
    Img32 before;
    c.readPixels(before);
    EXPECT_TRUE(drawn(before, 0xFFFFFFFFu).empty()); // measuring draws nothing
    const int tw = r - l;
    l = 30;
    r = 30 + tw;
    t = 10;
    b = 10 + th;
    c.drawText(u"Collect", l, t, r, b, textfmt::Centre | textfmt::WordBreak | textfmt::NoPrefix);
    Img32 img;
    c.readPixels(img);
    const auto px = drawn(img, 0xFFFFFFFFu);
    // Enough pixels to show that real glyphs were drawn, so the bounds in the loop are put to use.
    EXPECT_GT(px.size(), 20u);
    for (auto [x, y] : px) {
        EXPECT_GE(x, 30);
        EXPECT_LT(x, 30 + tw);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + th);
    }
}

} // namespace
