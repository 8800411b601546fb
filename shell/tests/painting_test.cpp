// The widgets' painting read back from offscreen grabs: the states that change the look and the
// bezel's face at three sizes.
#include "shell/bezel.h"
#include "shell/look.h"
#include "shell/widgetkit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Paints widgets on a parent of one known colour, grabs the parent's picture of that area and
// reads pixels back, so translucent and unpainted parts show the backdrop. A typical test fixes
// the geometry, grabs, changes one state and grabs again, then compares ink boxes, single pixels
// or whole areas. Expected positions are worked out from the same margins and fonts the widgets
// are meant to use, so a layout change has to be made in both places. The backdrop's channels add
// up to 80, far below the light thresholds used here, so it never counts as ink.
const QColor kBackdrop(0, 0, 80);

// A parent of one solid colour, so that what a widget leaves unpainted shows as that colour.
struct Backdrop : QWidget {
    Backdrop()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kBackdrop);
        setPalette(pal);
        setAutoFillBackground(true);
    }
};

// The widget must be a direct child of parent, because geometry() is in the parent's coordinates.
// The picture starts at the widget's own top left corner, so the tests can use widget coordinates.
// RGB32 drops alpha, which lets pictures be compared exactly.
QImage grabOf(QWidget& parent, QWidget& w)
{
    return parent.grab(w.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The sum runs from 0 to 765, which is why thresholds are written as three times a channel level.
int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

// The rows and columns holding light pixels (text and glyphs) inside an area.
QRect lightBox(const QImage& img, const QRect& area, int threshold = 3 * 150)
{
    // Starts empty and grows by one pixel at a time into the bounding box. If nothing is light
    // enough it stays empty, which callers test with isEmpty(). The area has to lie inside the
    // picture.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (brightness(img.pixel(x, y)) > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The match is exact, so a single blended pixel makes it false.
bool allOf(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != c)
                return false;
    return true;
}

TEST(ShellPainting, PressedMetalButtonSinksAndLosesItsHighlight)
{
    Backdrop host;
    host.resize(200, 80);
    vorn::MetalButton button(1, QStringLiteral("PLAY"), &host);
    button.setGeometry(10, 10, 136, 44);
    const QImage up = grabOf(host, button);
    button.setDown(true);
    const QImage down = grabOf(host, button);
    // Released first, so that the last grab shows the checked state alone. The button has to be
    // made checkable before setChecked, which otherwise does nothing.
    button.setDown(false);
    button.setCheckable(true);
    button.setChecked(true);
    const QImage checked = grabOf(host, button);

    // Covers columns 5 to 130 and rows 5 to 38, which leaves out the border and the highlight at
    // row 4, so that the box holds caption ink.
    const QRect inner(5, 5, 126, 34);
    const QRect upInk = lightBox(up, inner);
    const QRect downInk = lightBox(down, inner);
    ASSERT_FALSE(upInk.isEmpty());
    EXPECT_EQ(downInk, upInk.translated(0, 1));
    EXPECT_EQ(down, checked);
    // The highlight is the line at row 4 of the face.
    const int x = 60;
    // The differences are sums over three channels: more than 15 means over 5 levels per channel,
    // and at most 6 means about 2, which is no visible line.
    EXPECT_GT(brightness(up.pixel(x, 4)) - brightness(up.pixel(x, 5)), 15);
    EXPECT_LE(std::abs(brightness(down.pixel(x, 4)) - brightness(down.pixel(x, 5))), 6);
}

TEST(ShellPainting, DisabledMetalButtonIsPaintedAt38PerCent)
{
    Backdrop host;
    host.resize(200, 80);
    vorn::MetalButton button(4, QStringLiteral("COIN IN"), &host, vorn::MetalButton::Amber);
    button.setGeometry(10, 10, 136, 44);
    const QImage enabled = grabOf(host, button);
    button.setEnabled(false);
    const QImage disabled = grabOf(host, button);
    // Blue is the telling channel, because the backdrop has no red or green. An enabled level of
    // 200 should fade to 76 in red but to 76 + 49.6, about 126, in blue; merely darkening the
    // button would miss that. The tolerance of 2 absorbs rounding.
    for (const QPoint& pt : {QPoint(100, 22), QPoint(120, 30), QPoint(8, 22)}) {
        SCOPED_TRACE(pt.x());
        const QColor on = enabled.pixelColor(pt);
        const QColor off = disabled.pixelColor(pt);
        EXPECT_NEAR(off.red(), 0.38 * on.red() + 0.62 * kBackdrop.red(), 2);
        EXPECT_NEAR(off.green(), 0.38 * on.green() + 0.62 * kBackdrop.green(), 2);
        EXPECT_NEAR(off.blue(), 0.38 * on.blue() + 0.62 * kBackdrop.blue(), 2);
    }
}

TEST(ShellPainting, TwoLineCaptionAndKeyTextAreCentredAsOneBlock)
{
    Backdrop host;
    host.resize(260, 140);
    vorn::MetalButton button(2, QStringLiteral("FOCUS ON\nMACHINE"), &host, vorn::MetalButton::Metal,
                             QStringLiteral("BORDERLESS  F1"));
    button.setGeometry(10, 10, 200, 110);
    const QImage img = grabOf(host, button);
    // The text area starts right of the 26 px glyph square.
    const QRectF a = QRectF(0, 0, 200, 110).adjusted(3, 3, -3, -3);
    // Inset 3, margin 12, glyph 26 and gap 10 put the text at column 51, so the area searched is
    // 143 pixels wide and cannot pick up the glyph.
    const int left = static_cast<int>(a.left() + 12 + 26 + 10);
    const QRect textArea(left, 4, 200 - left - 6, 102);
    const QRect ink = lightBox(img, textArea, 3 * 110);
    ASSERT_FALSE(ink.isEmpty());
    const QFontMetricsF caption(vorn::shellFont(14.5, 600, true, 3));
    const QFontMetricsF key(vorn::shellFont(11.5, 400, true, 6));
    // Two caption lines, a gap of 3 and the key line. The fonts above must be asked for with the
    // button's own sizes, weights and spacing, or the limits below are wrong.
    const double block = 2 * caption.height() + 3 + key.height();
    // The lower limit adds up three ascents, so a dropped line shows as too little ink.
    EXPECT_GT(ink.height(), 2 * caption.ascent() + key.ascent() - 2);
    EXPECT_LE(ink.height(), block + 1);
    const double blockTop = a.top() + (a.height() - block) / 2;
    EXPECT_GE(ink.top(), blockTop - 1);
    EXPECT_LE(ink.bottom(), blockTop + block + 1);
    // The ink sits in the middle: no more than the fonts' descents apart at either end.
    EXPECT_LE(std::abs((ink.top() - a.top()) - (a.bottom() - ink.bottom())),
              caption.descent() + key.descent() + 3);
}

TEST(ShellPainting, TaglineIsBlankBelow150Pixels)
{
    Backdrop host;
    host.resize(400, 100);
    vorn::TaglinePlate tagline(&host);
    // 149 and 150 sit on either side of the limit, so moving it by one pixel fails one of the two
    // checks.
    tagline.setGeometry(0, 0, 149, 60);
    EXPECT_TRUE(allOf(grabOf(host, tagline), kBackdrop));
    tagline.setGeometry(0, 0, 150, 60);
    const QImage drawn = grabOf(host, tagline);
    EXPECT_FALSE(allOf(drawn, kBackdrop));
    EXPECT_FALSE(lightBox(drawn, QRect(10, 4, 130, 24), 3 * 120).isEmpty());  // the title
    EXPECT_FALSE(lightBox(drawn, QRect(10, 30, 130, 24), 3 * 100).isEmpty()); // the subtitle
}

// Drawn from x = 0, the returned right edge is the width itself. The one-pixel image is just
// something to paint on; its content is not used.
double wordmarkWidth(double h)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&one);
    return vorn::drawWordmark(p, QPointF(0, 0), h, QStringLiteral("DESKTOP"));
}

TEST(ShellPainting, BezelFaceLogoFollowsTheWellWidth)
{
    const struct {
        int well;
        double logo;
    } cases[] = {{400, 40}, {700, 50}, {1400, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.well);
        // The logo does not grow in proportion to the well: it is a tenth of the width at 400 but
        // about a nineteenth at 1400.
        EXPECT_DOUBLE_EQ(vorn::Bezel::logoHeight(c.well), c.logo);
        Backdrop host;
        // The frame takes 15 pixels on either side, so the widget is 30 wider than the well. The
        // height of 400 leaves a well 370 high with its centre at row 200.
        const QSize size(c.well + 30, 400);
        host.resize(size);
        vorn::Bezel bezel(&host);
        bezel.setGeometry(QRect(QPoint(0, 0), size));
        bezel.setBezelActive(true);
        const QImage img = grabOf(host, bezel);

        // The word-mark alone on the well's colour, where the bezel puts it.
        const QRectF well = QRectF(0, 0, size.width(), size.height()).adjusted(15, 15, -15, -15);
        // Repeats the bezel's own drawing: same flat colour, opacity, smoothing and position. Any
        // change to these in the bezel has to be copied here, because the pictures are compared
        // exactly.
        auto reference = [&](double h) {
            QImage ref(size, QImage::Format_RGB32);
            ref.fill(QColor(4, 4, 5));
            QPainter p(&ref);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setOpacity(0.55);
            vorn::drawWordmark(p, QPointF(well.center().x() - wordmarkWidth(h) / 2, well.center().y() - h), h,
                               QStringLiteral("DESKTOP"));
            return ref;
        };
        // The band stops short of the message. For the 400 well it begins at row 200 - 40 - 12 =
        // 148 and is 40 + 12 + 14 - 2 = 64 rows high, ending at row 211, while the message area
        // starts at 214.
        const QRect band(static_cast<int>(well.left()) + 4, static_cast<int>(well.center().y() - c.logo - 12),
                         static_cast<int>(well.width()) - 8,
                         static_cast<int>(c.logo + 12 + 0.35 * c.logo) - 2);
        EXPECT_EQ(img.copy(band), reference(c.logo).copy(band));
        // A logo 2 pixels smaller must differ, which shows that the band really holds the logo and
        // that the comparison notices its size.
        EXPECT_NE(img.copy(band), reference(c.logo - 2).copy(band));
        // The message sits below it.
        const QRect message(static_cast<int>(well.left()),
                            static_cast<int>(well.center().y() + 0.35 * c.logo),
                            static_cast<int>(well.width()), 30);
        EXPECT_FALSE(lightBox(img, message, 3 * 100).isEmpty());
    }
}

TEST(ShellPainting, EdgeToEdgeBezelPaintsOnlyAFittedLetterbox)
{
    Backdrop host;
    host.resize(400, 300);
    vorn::Bezel bezel(&host);
    bezel.setGeometry(0, 0, 400, 300);
    auto* machine = new QWidget;
    machine->setAutoFillBackground(true);
    QPalette green = machine->palette();
    green.setColor(QPalette::Window, Qt::green);
    machine->setPalette(green);
    bezel.setMachineWidget(machine);
    bezel.setBezelActive(true);
    bezel.setEdgeToEdge(true);
    bezel.setMachineRects(QRect(0, 0, 400, 300), QRect(0, 0, 400, 300), false);
    // With the machine hidden, what is grabbed is the bezel's own painting, and here that must be
    // nothing.
    machine->hide();
    EXPECT_TRUE(allOf(grabOf(host, bezel), kBackdrop));

    machine->show();
    bezel.setMachineRects(QRect(0, 0, 100, 300), QRect(0, 0, 100, 300), true);
    // The fitted rectangle is centred: (400 - 100) / 2 = 150, so the machine covers columns 150 to
    // 249 and the samples at 20 and 380 fall in the bars.
    EXPECT_EQ(machine->geometry(), QRect(150, 0, 100, 300));
    const QImage fitted = grabOf(host, bezel);
    EXPECT_EQ(fitted.pixelColor(20, 150), QColor(Qt::black));
    EXPECT_EQ(fitted.pixelColor(380, 150), QColor(Qt::black));
    EXPECT_EQ(fitted.pixelColor(200, 150), QColor(Qt::green));

    // Framed, the frame surrounds the machine and the well is dark.
    bezel.setEdgeToEdge(false);
    bezel.setBezelActive(false);
    const QImage framed = grabOf(host, bezel);
    EXPECT_EQ(framed.pixelColor(200, 150), QColor(Qt::green));
    EXPECT_NE(framed.pixelColor(5, 150), kBackdrop);
    EXPECT_EQ(framed.pixelColor(0, 150), vorn::edgeBlack);
}

// Looks for an exact match, so a blended edge pixel does not count as the colour.
bool containsColour(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

TEST(ShellPainting, DegenerateSizesPaintWhatFitsAndNothingElse)
{
    Backdrop host;
    host.resize(300, 200);
    // No digits: the well, and no segment at all.
    vorn::LedMeter none(QString(), 0, &host);
    // A value is set although there is no digit to show it, so the test also covers text longer
    // than the meter.
    none.setValue(QStringLiteral("88"));
    none.setGeometry(0, 0, 60, 38);
    const QImage well = grabOf(host, none);
    EXPECT_FALSE(containsColour(well, vorn::ledUnlit));
    EXPECT_TRUE(containsColour(well, QColor(6, 6, 7)));
    // Shorter than its label band: the label only.
    vorn::LedMeter squat(QStringLiteral("BANK"), 4, &host);
    squat.setValue(QStringLiteral("88"));
    squat.setGeometry(0, 0, 92, 12);
    EXPECT_FALSE(containsColour(grabOf(host, squat), vorn::ledUnlit));
    // Narrower than its margins: the cells shrink to nothing rather than turn inside out.
    vorn::LedMeter narrow(QString(), 4, &host);
    narrow.setValue(QStringLiteral("88"));
    narrow.setGeometry(0, 0, 10, 38);
    const QImage thin = grabOf(host, narrow);
    EXPECT_EQ(thin.size(), QSize(10, 38));
    EXPECT_FALSE(containsColour(thin, vorn::ledLit));

    // Primitives on empty and inverted rectangles leave the picture as it was.
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(kBackdrop);
    {
        QPainter p(&img);
        vorn::drawWell(p, QRectF(), 3);
        vorn::drawBevel(p, QRectF(10, 10, 0, 0), Qt::white, Qt::white, 0);
        vorn::drawStars(p, QRectF(0, 0, 40, 0), 3, 5);
        // This rectangle has room to draw in; the negative count alone must stop it.
        vorn::drawStars(p, QRectF(0, 0, 40, 20), 3, -1);
        vorn::drawFitted(p, QRectF(0, 0, 40, 40), QPixmap(0, 10));
        vorn::drawSevenSegmentDigit(p, QRectF(0, 0, 0, 0), 127, true, true);
    }
    EXPECT_TRUE(allOf(img, kBackdrop));
}

} // namespace
