// View geometry and the classic reel's band arithmetic: tables of the regimes and edge cases.
#include "ui/cabinet/cabinetslots.h"
#include "ui/cabinet/viewgeometry.h"

#include <gtest/gtest.h>

#include <vector>

// The stretched view scales each axis on its own, 1000 / 800 = 1.25 across and 600 / 600 = 1 down,
// so both scales are checked. The plain fit halves the spare width: (1000 - 800) / 2 = 100.
TEST(ViewGeometry, Mappings)
{
    struct Case {
        const char* name;
        ViewInputs v;
        double scaleX, offsetX, offsetY, sy;
    };
    auto fit = [](int ww, int wh, int lw, int lh) {
        ViewInputs v;
        v.widgetWidth = ww, v.widgetHeight = wh, v.layoutWidth = lw, v.layoutHeight = lh;
        return v;
    };
    ViewInputs stretch = fit(1000, 600, 800, 600);
    stretch.viewMode = 1;
    ViewInputs portrait = fit(600, 1000, 1000, 600);
    portrait.portraitFit = true;
    // The copy keeps portraitFit on. Height sets the scale, 1000 / 600, so the layout is 1666.67
    // wide in a 600 wide widget, and a pan of 1.0 shifts it left by the whole surplus.
    ViewInputs panned = portrait;
    panned.panFraction = 1.0;
    ViewInputs picture = fit(1000, 600, 800, 600);
    picture.pictureMode = true, picture.pictureScale = 0.5;
    ViewInputs screen = fit(400, 300, 800, 600);
    screen.screenIndex = 1;
    ViewInputs screenDesign = screen;
    screenDesign.editMode = true;
    // A layout this small still fits at 20: 800 x 600, with 100 left at each side and nothing
    // above.
    ViewInputs zoom = fit(1000, 600, 40, 30);
    zoom.designZoom = true, zoom.zoomLevel = 9;
    ViewInputs pinchIdentity = fit(1000, 600, 800, 600);
    pinchIdentity.userZoomEnabled = true;
    const Case cases[] = {
        {"800x600 in 1000x600", fit(1000, 600, 800, 600), 1.0, 100.0, 0.0, 1.0},
        {"stretched over the widget", stretch, 1.25, 0.0, 0.0, 1.0},
        {"no layout", fit(1000, 600, 0, 0), 1.0, 0.0, 0.0, 1.0},
        {"portrait fit height", portrait, 1000.0 / 600, 0.0, 0.0, 1000.0 / 600},
        {"portrait panned right", panned, 1000.0 / 600, -(1000 * 1000.0 / 600 - 600), 0.0, 1000.0 / 600},
        {"picture cabinet", picture, 0.5, 0.0, 0.0, 0.5},
        {"extra screen stretched", screen, 0.5, 0.0, 0.0, 0.5},
        {"extra screen in design mode", screenDesign, 1.0, 0.0, 0.0, 1.0},
        {"zoom above 7 maps at 20, centred", zoom, 20.0, (1000 - 800) / 2.0, (600 - 600) / 2.0, 20.0},
        {"pinch at identity", pinchIdentity, 1.0, 100.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewMapping m = cabinetview::viewMapping(c.v);
        EXPECT_NEAR(m.scaleX, c.scaleX, 1e-9);
        EXPECT_NEAR(m.offsetX, c.offsetX, 1e-9);
        EXPECT_NEAR(m.offsetY, c.offsetY, 1e-9);
        EXPECT_NEAR(m.sy(), c.sy, 1e-9);
    }
    // The portrait view pans over the surplus width.
    EXPECT_NEAR(1000 * 1000.0 / 600 - 600, 1066.67, 0.01);
    // Its inverse takes a widget point back to the layout.
    const QPointF back = cabinetview::windowToLayout(fit(1000, 600, 800, 600), QPointF(500, 300));
    // The offset comes off before the scale is undone: (500 - 100) / 1 = 400.
    EXPECT_DOUBLE_EQ(back.x(), 400.0);
    EXPECT_DOUBLE_EQ(back.y(), 300.0);
}

TEST(ViewGeometry, ZoomSizeAndFit)
{
    EXPECT_EQ(cabinetview::zoomFactor(7), 20);
    EXPECT_EQ(cabinetview::zoomFactor(12), 20);
    EXPECT_EQ(cabinetview::steppedZoom(7, +1), 7) << "the zoom stops at 7";
    EXPECT_EQ(cabinetview::steppedZoom(6, +1), 7);
    EXPECT_EQ(cabinetview::steppedZoom(0, -1), 0);
    // A step of 0 does not keep the level; it goes back to 0.
    EXPECT_EQ(cabinetview::steppedZoom(5, 0), 0);
    EXPECT_EQ(cabinetview::naturalSize(0, 0), QSize(840, 620));
    EXPECT_EQ(cabinetview::naturalSize(640, 520), QSize(640, 520));
    struct Case {
        const char* name;
        QSize natural, available;
        int chrome, side;
        QSize expected;
    };
    // Chrome adds to the height and the side panel to the width, outside the scaled picture. In
    // the second row 1000 - 70 leaves 930 for 1200, a scale of 0.775, so 800 becomes 620.
    const Case cases[] = {
        {"never enlarged", {640, 520}, {1920, 1080}, 70, 0, {640, 590}},
        {"shrunk to the height less the chrome", {800, 1200}, {1920, 1000}, 70, 0, {620, 1000}},
        {"side panel beside", {640, 520}, {1920, 1080}, 70, 200, {840, 590}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cabinetview::fitWindowSize(c.natural, c.available, c.chrome, 0, 0, c.side), c.expected);
    }
}

TEST(ReelArithmetic, BandOffsetAndFilter)
{
    ReelSlot s;
    // 960 rows over 96 steps make 10 rows a step. Reversing moves the result by 760 rows, the 76
    // steps from position 10 to its mirror 86.
    s.steps = 96, s.offset = 0, s.bandHeight = 960, s.symbols = 20, s.symbolHeight = 48;
    EXPECT_EQ(reelBandOffset(s, 10), 844);
    s.reversed = 1;
    EXPECT_EQ(reelBandOffset(s, 10), 1604);
    s.reversed = 0;
    s.steps = 0; // counts as 96
    EXPECT_EQ(reelBandOffset(s, 10), 844);

    // Offsets span several bands, and negative ones occur: a true modulo.
    struct Wrap {
        int row, height, expected;
    };
    // The first row is the reversed offset from above. C++ % keeps the dividend's sign, so -1925 %
    // 960 is -5 where 955 is wanted, and a height of 0 must not be divided by.
    for (const Wrap& w : {Wrap{1604, 960, 644}, Wrap{2 * 960 + 5, 960, 5}, Wrap{-5, 960, 955},
                          Wrap{-1925, 960, 955}, Wrap{7, 0, 0}}) {
        SCOPED_TRACE(w.row);
        EXPECT_EQ(wrapBandRow(w.row, w.height), w.expected);
    }

    // The filter keeps state, so the order of readings counts: the second 5 falls back to the
    // position before the last and is held at 6, while 7 passes at once.
    ReelSlot f;
    std::vector<int> shown;
    for (int p : {5, 6, 5, 6, 7})
        shown.push_back(f.filter(p));
    EXPECT_EQ(shown, (std::vector<int>{5, 6, 6, 6, 7}));
}
