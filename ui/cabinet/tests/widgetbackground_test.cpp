// The picture round the layout: tiled unscaled, or cut to the widget's shape and stretched; the
// plain fills without one.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Four bands of ten columns: green, red, blue, green.
QImage surroundBands()
{
    QImage picture(40, 10, QImage::Format_RGB32);
    // The outer bands are both green, so green showing at either side of a stretched picture means
    // that side was not cut.
    const QColor bands[] = {Qt::green, Qt::red, Qt::blue, Qt::green};
    for (int b = 0; b < 4; ++b)
        for (int x = 10 * b; x < 10 * b + 10; ++x)
            for (int y = 0; y < 10; ++y)
                picture.setPixelColor(x, y, bands[b]);
    return picture;
}

// Paints the whole background anew for each pixel asked for. The image starts white, so a spot
// left unpainted does not pass for a band colour or black.
QColor surroundAt(Cabinet& cab, int x, int y)
{
    QImage shown(cab.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The painter's scope ends before the pixel is read, so painting on the image is finished
        // by then.
        QPainter p(&shown);
        cab.paintWidgetBackground(p);
    }
    return shown.pixelColor(x, y);
}

} // namespace

TEST(CabinetPainting, WidgetBackgroundTilesOrCutsToTheWidgetsShape)
{
    rigtest::RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.resize(600, 300);
    struct Case {
        const char* name;
        bool picture, tiled;
        int viewMode;
        bool black;
    };
    // Asked of the cabinet instead of written as a number, so the expected colour follows the
    // loaded layout.
    const QColor layoutFill = QColor::fromRgb(0xFF000000u | cab.backgroundColour(7, 0xFF000000u));
    const Case cases[] = {
        // 600x300 is twice as wide as high: 40x10 loses ten columns each side, the green bands.
        {"stretched after the cut", true, false, 0, true},
        {"tiled from the corner", true, true, 0, true},
        {"no picture, full screen black", false, false, 2, true},
        {"no picture, the layout's colour", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cab.widgetBackground = c.picture ? surroundBands() : QImage();
        cab.widgetBackgroundTiled = c.tiled;
        cab.viewMode = c.viewMode;
        cab.fullScreenBlack = c.black;
        if (!c.picture) {
            // Black needs both view mode 2 and the switch; otherwise the layout's colour fills the
            // widget.
            const QColor plain = c.viewMode == 2 && c.black ? QColor(Qt::black) : layoutFill;
            EXPECT_EQ(surroundAt(cab, 5, 5), plain);
            EXPECT_EQ(surroundAt(cab, 595, 295), plain);
        } else if (c.tiled) {
            EXPECT_EQ(surroundAt(cab, 5, 5), QColor(Qt::green));
            EXPECT_EQ(surroundAt(cab, 15, 5), QColor(Qt::red));
            // Tiles are 40x10, so (45, 15) is (5, 5) of the tile one to the right and one down,
            // and (55, 15) is its (15, 5).
            EXPECT_EQ(surroundAt(cab, 45, 15), QColor(Qt::green)) << "the next tile, right and down";
            EXPECT_EQ(surroundAt(cab, 55, 15), QColor(Qt::red));
        } else {
            EXPECT_EQ(surroundAt(cab, 5, 5), QColor(Qt::red)) << "no green: the sides were cut";
            EXPECT_EQ(surroundAt(cab, 595, 295), QColor(Qt::blue));
            // The 20x10 that remain are enlarged 30 times: red covers x = 0..299 and blue
            // 300..599. Both samples keep 50 pixels from the seam, clear of any smoothing there.
            EXPECT_EQ(surroundAt(cab, 250, 150), QColor(Qt::red));
            EXPECT_EQ(surroundAt(cab, 350, 150), QColor(Qt::blue));
        }
    }
}
