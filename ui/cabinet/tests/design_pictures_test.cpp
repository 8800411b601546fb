// Pictures of parts of a record layout drawn through a picture Cabinet, and the lasso that cuts
// a free-form piece of the drawn layout.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The layout's 0x000080 with full alpha added, because QImage::pixel returns the alpha byte too
// and the tests compare whole pixels.
constexpr QRgb kPictureBlue = 0xFF000080u;

// A 100x60 record layout on dark blue with one lamp at (10, 10, 20, 20), in design mode.
std::unique_ptr<Cabinet> picturedCanvas(bool main = false)
{
    auto cab = main ? std::make_unique<Cabinet>(nullptr, nullptr, true) : std::make_unique<Cabinet>(nullptr);
    cab->layout.makeBlank(100, 60, 0x000080);
    cab->layout.records.push_back(rigtest::lampRecord(1, 10, 10, 20, 20));
    cab->designMenuHook = [](const QPoint&, int) {};
    // The layout is filled in directly rather than loaded, so the flag is set by hand before
    // design mode and the refresh rely on it.
    cab->hasLayout = true;
    cab->setEditMode(true);
    cab->refreshAfterRecordEdit(false);
    return cab;
}

// Pixels of the picture that differ from the colour.
int pixelsOtherThan(const QImage& image, QRgb colour)
{
    // Each comparison adds 0 or 1. An image without pixels also counts 0, so a zero means
    // something only together with a known size.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != colour;
    return n;
}

// Hands one Shift+left press straight to recPress, with the same point as widget and layout
// position, so the view mapping plays no part. The first call starts a lasso and later ones extend
// it; no release is sent.
void lassoClick(Cabinet& cab, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::ShiftModifier);
    cab.recPress(&e, QPointF(at));
}

} // namespace

TEST(CabinetPictures, BackgroundComponentAndRegion)
{
    auto cab = picturedCanvas();
    ASSERT_EQ(cab->layoutWidth, 100);
    // The Background is record 0, so the lamp pushed after makeBlank is record 1.
    const int lamp = 1;

    const QImage under = cab->componentImage(lamp, false);
    ASSERT_EQ(under.size(), QSize(20, 20));
    EXPECT_EQ(under.format(), QImage::Format_ARGB32);
    EXPECT_EQ(pixelsOtherThan(under, kPictureBlue), 0) << "the lowest component shows only the background";
    const QImage with = cab->componentImage(lamp, true);
    ASSERT_EQ(with.size(), QSize(20, 20));
    EXPECT_GT(pixelsOtherThan(with, kPictureBlue), 0) << "the component itself is drawn";
    EXPECT_TRUE(cab->componentImage(7, false).isNull()) << "a record out of range";
    EXPECT_TRUE(cab->componentImage(0, false).isNull()) << "the Background has no index rectangle";

    // The -1 leaves no record out. The region lies wholly inside the 100x60 layout, so the green
    // passed along must not show anywhere.
    const QImage region = cab->regionImage(QRect(0, 0, 40, 40), -1, 0xFF00FF00u);
    ASSERT_EQ(region.size(), QSize(40, 40));
    EXPECT_EQ(region.pixel(2, 2), kPictureBlue);
    // The lamp covers 10..29 both ways, so (20, 20) is on it and (2, 2) is beside it.
    EXPECT_NE(region.pixel(20, 20), kPictureBlue);
    const QImage without = cab->regionImage(QRect(0, 0, 40, 40), lamp, 0xFF00FF00u);
    EXPECT_EQ(pixelsOtherThan(without, kPictureBlue), 0);

    // 5..34 encloses the whole lamp, so a lamp drawn by mistake would raise the count.
    const QImage background = cab->backgroundImage(QRect(5, 5, 30, 30));
    ASSERT_EQ(background.size(), QSize(30, 30));
    EXPECT_EQ(pixelsOtherThan(background, kPictureBlue), 0) << "only the background, not the lamp";
    // 90..109 by 50..69 still overlaps the layout in its first 10x10 pixels, yet these stay
    // transparent too: the picture is not partly filled.
    const QImage outside = cab->backgroundImage(QRect(90, 50, 20, 20));
    ASSERT_EQ(outside.size(), QSize(20, 20));
    EXPECT_EQ(pixelsOtherThan(outside, 0), 0) << "an area leaving the layout is transparent";
    // An empty area is raised to one pixel instead of giving a null image.
    EXPECT_EQ(cab->backgroundImage(QRect(0, 0, 0, 0)).size(), QSize(1, 1));
}

TEST(CabinetPictures, LassoCutsThePointsAfterItsStart)
{
    auto cab = picturedCanvas(true);
    cab->resize(100, 60);
    std::vector<bool> modes;
    cab->lassoModeHook = [&modes](bool on) { modes.push_back(on); };
    ASSERT_TRUE(cab->designShortcut(Qt::Key_L));
    EXPECT_TRUE(cab->lassoMode);
    EXPECT_EQ(cab->cursor().shape(), Qt::BitmapCursor) << "the cross hair";

    QRect cutRect;
    QImage cut;
    int cuts = 0;
    cab->lassoCutHook = [&](QRect r, QImage picture) {
        cutRect = r;
        cut = picture;
        ++cuts;
    };
    // A square's corners in clockwise order. Without the first, the polygon is the triangle (50,
    // 10), (50, 50), (10, 50).
    for (QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(50, 50), QPoint(10, 50)})
        lassoClick(*cab, p);
    EXPECT_TRUE(cab->lassoActive);
    EXPECT_EQ(cab->lassoStroke.size(), 4u);
    EXPECT_EQ(cab->lassoPolygon.size(), 3u) << "the start point is drawn, not cut";
    EXPECT_TRUE(cab->selection.empty()) << "presses in lasso mode hit no component";
    cab->finishLasso();
    ASSERT_EQ(cuts, 1);
    // The three points span 10..50 both ways with both ends included, hence 41 and not 40.
    EXPECT_EQ(cutRect, QRect(10, 10, 41, 41));
    ASSERT_EQ(cut.size(), QSize(41, 41));
    // The triangle's long side runs along x + y = 60. Picture pixel (2, 2) is layout point (12,
    // 12) with sum 24, outside; (39, 39) is (49, 49) with sum 98, inside.
    EXPECT_EQ(cut.pixel(2, 2), 0x0000FF00u) << "outside the triangle";
    EXPECT_EQ(cut.pixel(39, 39), kPictureBlue) << "inside: the drawn layout";
    EXPECT_FALSE(cab->lassoActive);
    EXPECT_TRUE(cab->lassoStroke.empty());

    // A lasso of its start point alone cuts nothing; letting Shift go ends it.
    lassoClick(*cab, QPoint(20, 20));
    ASSERT_TRUE(cab->lassoActive);
    // Sent through the event system so that the widget's own key handler ends the lasso, where the
    // first cut called finishLasso directly.
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(cab.get(), &shiftUp);
    EXPECT_FALSE(cab->lassoActive);
    EXPECT_EQ(cuts, 1);

    // A point outside the layout is held at its edge.
    lassoClick(*cab, QPoint(5, 5));
    cab->addLassoPoint(QPoint(500, -3));
    // 500 becomes the last column, 99, and -3 becomes row 0.
    EXPECT_EQ(cab->lassoPolygon.back(), QPoint(99, 0));

    // Switching the mode off with a lasso still open has to drop its points as well.
    ASSERT_TRUE(cab->designShortcut(Qt::Key_L));
    EXPECT_FALSE(cab->lassoMode);
    EXPECT_FALSE(cab->lassoActive);
    EXPECT_TRUE(cab->lassoPolygon.empty());
    EXPECT_EQ(cab->cursor().shape(), Qt::ArrowCursor);
    // The hook hears the two switches and nothing for the presses and cuts between them.
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
}

TEST(CabinetPictures, DesignMarksOverTheLayout)
{
    auto cab = picturedCanvas(true);
    cab->resize(100, 60);
    // With scale 1 the pixels of the grabbed picture are layout coordinates, on which the checks
    // below depend.
    ASSERT_EQ(cab->viewMapping().scaleX, 1.0);
    cab->setSelection({1});
    // The band and the stroke are set as plain state, so only the painting is tested, without
    // mouse events.
    cab->bandActive = true;
    cab->bandStart = QPoint(50, 30);
    cab->bandEnd = QPoint(70, 50);
    cab->lassoStroke = {QPoint(80, 5), QPoint(95, 5)};
    cab->showGrid = true;
    cab->gridX = cab->gridY = 10;
    const QImage shot = cab->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::black)) << "a corner handle of the selection";
    // x = 15 is off the 10-pixel grid, so no grid point can darken this pixel. High red along with
    // high blue tells white from the background, whose red is 0.
    EXPECT_GT(shot.pixelColor(15, 20).blue(), 200) << "the white veil over the selected lamp";
    EXPECT_GT(shot.pixelColor(15, 20).red(), 200);
    EXPECT_GT(shot.pixelColor(60, 40).red(), 150) << "the rubber band";
    EXPECT_EQ(shot.pixelColor(87, 5), QColor(255, 0, 0)) << "the lasso stroke";
    EXPECT_EQ(shot.pixelColor(90, 50), QColor(Qt::black)) << "a grid point";
    // One pixel beside the grid point the background is untouched.
    EXPECT_EQ(shot.pixelColor(91, 51), QColor(0, 0, 0x80));

    // Alt held: only the corners show, the component shows through.
    cab->selectionPeek = true;
    const QImage peek = cab->grab().toImage();
    EXPECT_EQ(peek.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_LT(peek.pixelColor(15, 20).red(), 200);
}

TEST(CabinetPictures, PickedClassicItemIsMarked)
{
    Cabinet cab(nullptr, nullptr, true);
    cab.resize(100, 60);
    cab.layout.width = 100;
    cab.layout.height = 60;
    cab.layout.backgroundColour = 0x000080;
    tamb::LayoutLamp lamp;
    lamp.x = 20, lamp.y = 20, lamp.width = lamp.height = 20;
    cab.layout.lamps.push_back(lamp);
    cab.hasLayout = true;
    cab.setEditMode(true);
    // Runs once the lamp and the flag are in place, since the item has to exist before it can be
    // picked.
    cab.refreshRenderers();
    ASSERT_TRUE(cab.highlightItem(2, 0));
    const QImage shot = cab.grab().toImage();
    // The lamp starts at (20, 20), so this pixel lies two outside its corner: the mark surrounds
    // the item.
    EXPECT_EQ(shot.pixelColor(18, 18), QColor(0, 200, 255)) << "a corner square of the picked item";
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 0, 0x80));
}
