// The displays the Cabinet draws itself: the sixteen-segment character set and cell, the plain
// alphanumeric display (segments or glyph strip), the 16-character text display, the graphic LCD
// layer and the ACE video screens.
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/sixteenseg.h"
#include "ui/cabinet/tests/rigfixture.h"
#include "ui/cabinet/videofeeds.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using rigtest::rig;
using rigtest::RigGame;

namespace {

QImage blankDisplayImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 0));
    return img;
}

bool segmentLit(const QImage& img, double x, double y)
{
    const QColor c = img.pixelColor(static_cast<int>(x), static_cast<int>(y));
    return c.green() > 128;
}

} // namespace

TEST(SixteenSegments, MaskOfEveryCharacter)
{
    struct Case {
        char c;
        std::uint16_t mask;
    };
    static constexpr Case kCases[] = {
        {'!', 0x0810},
        {'"', 0x0804},
        {'\'', 0x0800},
        {'(', 0x00E1},
        {')', 0x001E},
        {'*', 0xFF00},
        {'+', 0x4B00},
        {'-', 0x0300},
        {'/', 0x3000},
        {'0', 0x00FF},
        {'1', 0x100C},
        {'2', 0x0377},
        {'3', 0x033F},
        {'4', 0x038C},
        {'5', 0x03BB},
        {'6', 0x03FB},
        {'7', 0x000F},
        {'8', 0x03FF},
        {'9', 0x03BF},
        {'<', 0x9000},
        {'=', 0x0330},
        {'>', 0x2400},
        {'?', 0x4207},
        {'@', 0x09F7},
        {'A', 0x03CF},
        {'B', 0x4A3F},
        {'C', 0x00F3},
        {'D', 0x483F},
        {'E', 0x03F3},
        {'F', 0x03C3},
        {'G', 0x02FB},
        {'H', 0x03CC},
        {'I', 0x4833},
        {'J', 0x007C},
        {'K', 0x91C0},
        {'L', 0x00F0},
        {'M', 0x14CC},
        {'N', 0x84CC},
        {'O', 0x00FF},
        {'P', 0x03C7},
        {'Q', 0x80FF},
        {'R', 0x83C7},
        {'S', 0x03BB},
        {'T', 0x4803},
        {'U', 0x00FC},
        {'V', 0x30C0},
        {'W', 0xA0CC},
        {'X', 0xB400},
        {'Y', 0x5400},
        {'Z', 0x3033},
        {'[', 0x00E1},
        {'\\', 0x8400},
        {']', 0x001E},
        {'_', 0x0030},
        // Not in the set: blank.
        {' ', 0},
        {'#', 0},
        {'$', 0},
        {'%', 0},
        {'&', 0},
        {',', 0},
        {'.', 0},
        {':', 0},
        {';', 0},
        {'^', 0},
        {'a', 0},
        {'z', 0},
        {'\0', 0},
        {'\x7F', 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(sixteenSegmentMask(c.c), c.mask);
    }
}

TEST(SixteenSegments, CharacterSetOfTheDisplayCodes)
{
    struct Case {
        int code;
        char c;
    };
    static constexpr Case kCases[] = {
        {0, '@'},  {1, 'A'},  {26, 'Z'}, {27, '['}, {28, '\\'}, {29, ']'}, {30, '^'}, {31, '_'},
        {32, ' '}, {33, '!'}, {48, '0'}, {57, '9'}, {63, '?'},  {64, '@'}, {65, 'A'}, {0x2C41, 'A'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(alphaCodeCharacter(c.code), c.c);
    }
}

// Each bit lights its own segment and no other: the middle of segment k is lit, the middles of
// the others stay dark. The point is a disc past the cell's bottom right.
TEST(SixteenSegments, EachBitLightsItsSegment)
{
    const double x0 = 20, y0 = 20, w = 60, h = 160, x1 = x0 + w, y1 = y0 + h, xm = x0 + w / 2,
                 ym = y0 + h / 2;
    const QPointF ends[16][2] = {
        {{x0, y0}, {xm, y0}}, {{xm, y0}, {x1, y0}}, {{x1, y0}, {x1, ym}}, {{x1, ym}, {x1, y1}},
        {{xm, y1}, {x1, y1}}, {{x0, y1}, {xm, y1}}, {{x0, ym}, {x0, y1}}, {{x0, y0}, {x0, ym}},
        {{x0, ym}, {xm, ym}}, {{xm, ym}, {x1, ym}}, {{x0, y0}, {xm, ym}}, {{xm, y0}, {xm, ym}},
        {{x1, y0}, {xm, ym}}, {{x0, y1}, {xm, ym}}, {{xm, y1}, {xm, ym}}, {{x1, y1}, {xm, ym}},
    };
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        QImage img = blankDisplayImage(120, 220);
        {
            QPainter p(&img);
            drawSixteenSegments(p, x0, y0, w, h, static_cast<std::uint16_t>(1u << k), false,
                                QColor(0, 255, 0));
        }
        for (int j = 0; j < 16; ++j) {
            const QPointF mid = (ends[j][0] + ends[j][1]) / 2;
            EXPECT_EQ(segmentLit(img, mid.x(), mid.y()), j == k) << "segment " << j;
        }
    }
    QImage dot = blankDisplayImage(120, 220);
    {
        QPainter p(&dot);
        drawSixteenSegments(p, x0, y0, w, h, 0, true, QColor(0, 255, 0));
    }
    const double t = w * 0.13;
    EXPECT_TRUE(segmentLit(dot, x1 + t * 0.6, y1));
    EXPECT_FALSE(segmentLit(dot, xm, ym));
}

// The display as drawn equals the glass with each cell drawn on its own at the place the layout
// rule gives it: reversed order shows the machine's last character leftmost, a code above 255
// lights the point.
TEST(PlainAlphaDisplay, SegmentCellsInPlaceAndOrder)
{
    const QRect r(10, 5, 300, 40);
    const std::vector<int> codes = {'H' & 63, 'I' & 63, ' ', '0', 'A' | 0x2E00, '?'};
    const int n = static_cast<int>(codes.size());
    const QColor ink(120, 255, 210);
    struct Case {
        const char* name;
        bool inOrder;
        std::vector<std::uint16_t> masks; // left to right
        std::vector<bool> dots;
    };
    const Case kCases[] = {
        {"in order",
         true,
         {0x03CC, 0x4833, 0, 0x00FF, 0x03CF, 0x4207},
         {false, false, false, false, true, false}},
        {"reversed",
         false,
         {0x4207, 0x03CF, 0x00FF, 0, 0x4833, 0x03CC},
         {false, true, false, false, false, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QImage drawn = blankDisplayImage(320, 50);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            drawPlainAlphaDisplay(
                p, r, [&](int i) { return codes[static_cast<std::size_t>(i)]; }, c.inOrder, n, QImage(), ink);
        }
        QImage expected = blankDisplayImage(320, 50);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(r, QColor(4, 8, 10));
            const double g = r.height() * 0.1, e = (r.width() - 2 * g) / n, l = e * 0.82;
            for (int i = 0; i < n; ++i)
                drawSixteenSegments(p, r.x() + g + i * e + (e - l) / 2, r.y() + g, l, r.height() - 2 * g,
                                    c.masks[static_cast<std::size_t>(i)], c.dots[static_cast<std::size_t>(i)],
                                    ink);
        }
        EXPECT_EQ(drawn, expected);
    }
}

// A glyph strip of 64 cells, each its own colour, with glyphs 43 (the comma) and 45 (the point)
// filled on their right half only: code 0 shows glyph 31, code c glyph (c - 1) & 63, and a comma or point in
// the high byte is drawn over the same cell.
TEST(PlainAlphaDisplay, GlyphStripCells)
{
    auto glyphColour = [](int k) { return QColor(4 * k, 255 - 4 * k, 100); };
    QImage strip(64 * 4, 6, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        for (int k = 0; k < 64; ++k)
            p.fillRect(k == 43 || k == 45 ? QRect(k * 4 + 2, 0, 2, 6) : QRect(k * 4, 0, 4, 6),
                       glyphColour(k));
    }
    const std::vector<int> codes = {0, 1, 0x2C41, 0x12C00, 0x2E05, 0x2345};
    const QRect r(0, 0, 120, 20);
    struct Case {
        const char* name;
        bool inOrder;
        int cell;
        int leftGlyph, rightGlyph; // the glyph seen on the cell's left and right quarter
    };
    static constexpr Case kCases[] = {
        {"code 0", true, 0, 31, 31},
        {"code 1", true, 1, 0, 0},
        {"a comma over A", true, 2, 0, 43},
        {"no glyph byte, a comma", true, 3, 31, 43},
        {"a point over E", true, 4, 4, 45},
        {"another high byte draws nothing over", true, 5, 4, 4},
        {"reversed: the last code first", false, 0, 4, 4},
        {"reversed: the first code last", false, 5, 31, 31},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QImage img = blankDisplayImage(120, 20);
        {
            QPainter p(&img);
            drawPlainAlphaDisplay(
                p, r, [&](int i) { return codes[static_cast<std::size_t>(i)]; }, c.inOrder, 6, strip,
                QColor(255, 255, 255));
        }
        EXPECT_EQ(img.pixelColor(c.cell * 20 + 5, 10), glyphColour(c.leftGlyph));
        EXPECT_EQ(img.pixelColor(c.cell * 20 + 15, 10), glyphColour(c.rightGlyph));
    }
    // A strip narrower than 64 pixels leaves only the glass.
    QImage narrow = blankDisplayImage(120, 20);
    {
        QPainter p(&narrow);
        drawPlainAlphaDisplay(
            p, r, [](int) { return 1; }, true, 6, strip.copy(0, 0, 63, 6), QColor(255, 255, 255));
    }
    for (int x : {5, 50, 115})
        EXPECT_EQ(narrow.pixelColor(x, 10), QColor(4, 8, 10));
}

// The Cabinet's plain display reads the machine's characters: the main display takes the layout's
// character order, count and colour; a display with its own settings is drawn with those.
TEST(PlainAlphaDisplay, CabinetDrawsTheMachineCharacters)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    rig().setAlphaText("AB");
    const QRect r(0, 0, 320, 40);
    auto draw = [&](auto&& paint) {
        QImage img = blankDisplayImage(320, 40);
        QPainter p(&img);
        paint(p);
        return img;
    };
    std::vector<int> chars(16, ' ');
    chars[0] = 'A' & 63;
    chars[1] = 'B' & 63;
    auto code = [&](int i) { return chars[static_cast<std::size_t>(i)]; };
    cab.textDisplay.characters = 16;
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder);
        cab.textDisplay.reversed = inOrder;
        cab.textDisplay.colour = QColor(0, 200, 0);
        cab.textDisplay.picture = QImage();
        const QImage shown =
            draw([&](QPainter& p) { cab.drawAlpha(p, r, -1, !inOrder, 4, nullptr, nullptr); });
        const QImage expected = draw([&](QPainter& p) {
            drawPlainAlphaDisplay(p, r, code, inOrder, 16, QImage(), QColor(0, 200, 0));
        });
        EXPECT_EQ(shown, expected);
    }
    const QColor own(255, 0, 0);
    const QImage none;
    const QImage shown = draw([&](QPainter& p) { cab.drawAlpha(p, r, 0, true, 2, &none, &own); });
    const QImage expected =
        draw([&](QPainter& p) { drawPlainAlphaDisplay(p, r, code, true, 2, QImage(), own); });
    EXPECT_EQ(shown, expected);
}

// The Pluto6 and MPU6 text display: the LCD's green glass with its outline, dark characters in
// the cells that hold one and none in a blank cell.
TEST(TextDisplay, CellsOnTheGreenGlass)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    const std::string text = "W               ";
    defaultMachine().displays.textDisplayChar = [&](int i) {
        return i == 15 ? 7 : text[static_cast<std::size_t>(i)];
    };
    QImage img = blankDisplayImage(340, 50);
    {
        QPainter p(&img);
        cab.drawTextDisplay(p, QRect(10, 5, 320, 40));
    }
    defaultMachine().displays.textDisplayChar = nullptr;
    EXPECT_EQ(img.pixelColor(10, 20), QColor(70, 95, 35)) << "the outline";
    EXPECT_EQ(img.pixelColor(5, 20), QColor(0, 0, 0)) << "nothing outside";
    auto darkIn = [&](int cell) {
        int dark = 0;
        for (int y = 6; y < 44; ++y)
            for (int x = 11 + cell * 20; x < 9 + (cell + 1) * 20; ++x)
                dark += img.pixelColor(x, y).green() < 120 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn(0), 10) << "the W";
    EXPECT_EQ(darkIn(1), 0) << "a space";
    EXPECT_EQ(darkIn(15), 0) << "a control code shows as a space";
    EXPECT_EQ(img.pixelColor(30, 40), QColor(150, 200, 70));
}

// The graphic LCD: one picture dot a screen dot, driven and clear colours from the layout, made
// again only for a new frame; nothing without the controller, and nothing on an extra screen.
TEST(GraphicLcd, DotsInTheLayoutColours)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    tamb::LayoutGraphicLcd& lcd = cab.layout.graphicLcd;
    lcd.present = true;
    lcd.x = 10, lcd.y = 20, lcd.width = 80, lcd.height = 40;
    lcd.drivenColour = 0xFF102030;
    lcd.clearColour = 0xFFC0D0E0;
    MachineHost& h = defaultMachine();
    std::uint32_t changes = 1;
    int renders = 0;
    h.displays.lcdState = [&](int& w, int& hh, std::uint32_t& c) {
        w = 8, hh = 4, c = changes;
        return true;
    };
    h.displays.lcdRender = [&](std::uint32_t* px, int w, int hh) {
        ++renders;
        for (int i = 0; i < w * hh; ++i)
            px[i] = (i % w) == (i / w) + (changes > 1 ? 1 : 0) ? 1u : 0u; // a diagonal
    };
    auto paint = [&] {
        QImage img = blankDisplayImage(100, 70);
        QPainter p(&img);
        cab.drawGraphicLcd(p);
        return img;
    };
    QImage img = paint();
    // Dot (column, row) covers a 10 x 10 square of the 80 x 40 panel.
    auto dot = [&](const QImage& i, int column, int row) {
        return i.pixel(10 + column * 10 + 5, 20 + row * 10 + 5);
    };
    EXPECT_EQ(dot(img, 0, 0), 0xFF102030u);
    EXPECT_EQ(dot(img, 3, 3), 0xFF102030u);
    EXPECT_EQ(dot(img, 1, 0), 0xFFC0D0E0u);
    EXPECT_EQ(dot(img, 7, 3), 0xFFC0D0E0u);
    EXPECT_EQ(img.pixel(5, 5), 0xFF000000u) << "outside the panel";
    paint();
    EXPECT_EQ(renders, 1) << "an unchanged screen is not rendered again";
    changes = 2;
    img = paint();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(dot(img, 0, 0), 0xFFC0D0E0u);
    EXPECT_EQ(dot(img, 1, 0), 0xFF102030u);

    cab.screenIndex = 1;
    EXPECT_EQ(paint().pixel(15, 25), 0xFF000000u) << "an extra screen draws no LCD";
    cab.screenIndex = 0;
    h.displays.lcdState = nullptr;
    h.displays.lcdRender = nullptr;
    EXPECT_EQ(paint().pixel(15, 25), 0xFF000000u) << "no controller, no LCD";
}

namespace {

struct AceVideoMachine {
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(256 * 512, 0xFF0000FFu);
    int counter = 1, asks = 0;
    VideoFrameSource source()
    {
        VideoFrameSource s;
        s.aceVideoFrame = [this](const std::uint32_t*& pixels, int& w, int& h) {
            ++asks;
            pixels = counter ? frame.data() : nullptr;
            w = counter ? 256 : 0;
            h = counter ? 512 : 0;
            return counter;
        };
        return s;
    }
};

tamb::LayoutVideo aceVideoScreen(int x, bool visible)
{
    tamb::LayoutVideo v;
    v.x = x, v.y = 0, v.width = 16, v.height = 32, v.visible = visible;
    return v;
}

} // namespace

// ACE video screens take the board's frame, resampled to their size, when its counter moves on;
// only a live Cabinet asks; a hidden screen is not drawn.
TEST(AceVideo, FramesIntoEveryScreen)
{
    VideoFeeds feeds;
    feeds.build({}, {}, {}, {},
                {aceVideoScreen(0, true), aceVideoScreen(20, false), aceVideoScreen(40, true)});
    ASSERT_EQ(feeds.aceVideos.size(), 3u);
    EXPECT_FALSE(feeds.empty());
    AceVideoMachine m;
    auto front = [&](bool live) {
        feeds.pullAceVideo(m.source(), live);
        QImage img(60, 32, QImage::Format_RGB32);
        img.fill(QColor(1, 2, 3));
        QPainter p(&img);
        feeds.draw(p, m.source(), live, [](int, int, int, int) { return true; });
        return img;
    };
    QImage img = front(false);
    EXPECT_EQ(m.asks, 0) << "a picture or extra-screen Cabinet never asks";
    EXPECT_EQ(img.pixelColor(8, 16), QColor(0, 0, 0)) << "a screen waiting for its first frame";
    img = front(true);
    EXPECT_EQ(img.pixelColor(8, 16), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(48, 16), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(28, 16), QColor(1, 2, 3)) << "hidden";
    // The same counter: the pictures are not touched even when the board's memory changed.
    std::fill(m.frame.begin(), m.frame.end(), 0xFF00FF00u);
    EXPECT_EQ(front(true).pixelColor(8, 16), QColor(0, 0, 255));
    m.counter = 2;
    EXPECT_EQ(front(true).pixelColor(8, 16), QColor(0, 255, 0));
    // The board gone: the last picture stays.
    m.counter = 0;
    EXPECT_EQ(front(true).pixelColor(48, 16), QColor(0, 255, 0));
    feeds.clear();
    EXPECT_TRUE(feeds.empty());
    EXPECT_EQ(feeds.lastAceFrame, 0);
}

// The plain displays take the layout's alpha elements: fewer than one character counts as 16, a
// colour of 0 keeps the default, and the last element is the main display.
TEST(PlainAlphaDisplay, EntriesFromTheLayout)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    tamb::Layout l;
    l.width = 400;
    l.height = 300;
    tamb::LayoutAlpha first;
    first.number = 1, first.x = 10, first.y = 20, first.width = 160, first.height = 20;
    first.count = 0, first.colour = 0, first.reversed = true;
    tamb::LayoutAlpha second = first;
    second.number = 2, second.y = 60, second.count = 8, second.colour = 0x0000FF, second.reversed = false;
    l.alphas = {first, second};
    cab.clearComponentRenderers();
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.alphaDisplays.size(), 2u);
    const AlphaDisplayEntry& a = cab.alphaDisplays[0];
    const AlphaDisplayEntry& b = cab.alphaDisplays[1];
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.rect, QRect(10, 20, 160, 20));
    EXPECT_TRUE(a.inOrder);
    EXPECT_EQ(a.characters, 16);
    EXPECT_EQ(a.colour, QColor(120, 255, 210));
    EXPECT_TRUE(a.picture.isNull());
    EXPECT_FALSE(b.inOrder);
    EXPECT_EQ(b.characters, 8);
    EXPECT_EQ(b.colour, QColor(0, 0, 255));
    EXPECT_EQ(cab.mainAlphaIndex, 1);
}
