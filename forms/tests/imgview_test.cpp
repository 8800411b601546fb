/*
 * Exercises dfm::Gr32ImgView, a view that scales, centres and scrolls an image between its own two
 * scroll bars. The View helper shows one without putting it on screen and counts its onScroll
 * calls; at the usual 200 x 200 the bars leave a viewport of 184 x 184, on which most expected
 * numbers rest. Tests set an image size, scale or mode and read back the geometry, send mouse
 * events straight to a widget, or grab pixels. The scroll bar look is shared by the whole process,
 * so tests that depend on it hold a LookGuard.
 */
#include "forms/imgview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QRgb px(const QImage& img, int x, int y)
{
    // Drops the alpha byte, so that results compare directly with 0xRRGGBB values.
    return img.pixel(x, y) & 0xFFFFFF;
}

// A shown view of 200 x 200 with bars 16 thick: a viewport of 184 x 184.
struct View {
    dfm::Gr32ImgView view;
    int scrolls = 0;
    explicit View(int w = 200, int h = 200)
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        // Set before the resize, so that the layout done for the final size already uses the
        // thickness of 16.
        view.scrollBarSize = 16;
        view.onScroll = [this] { ++scrolls; };
        view.show();
        view.resize(w, h);
    }
    void send(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButtons held)
    {
        // Qt reports no single button for a move; what is held down goes in the separate button
        // mask. A release likewise passes an empty mask, as the button is already up.
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, p, target->mapToGlobal(p), b, held, {});
        QApplication::sendEvent(target, &e);
    }
};

struct LookGuard {
    // Saved by the member initialiser, which runs before the constructor body overwrites the
    // shared look.
    dfm::ScrollBarTheme saved = dfm::scrollBarTheme();
    explicit LookGuard(bool themed) { dfm::scrollBarTheme() = {true, themed}; }
    ~LookGuard() { dfm::scrollBarTheme() = saved; }
};

} // namespace

TEST(ImgView, Construction)
{
    dfm::Gr32ImgView v;
    EXPECT_EQ(v.size(), QSize(192, 192));
    EXPECT_TRUE(v.hasMouseTracking());
    EXPECT_TRUE(v.layoutReady);
    EXPECT_EQ(v.scaleMode, 2);
    EXPECT_EQ(v.scaleX, 1.0f);
    EXPECT_EQ(v.hBar->kind, 1);
    EXPECT_EQ(v.vBar->kind, 2);
    EXPECT_TRUE(v.hBar->centered);
    EXPECT_FALSE(v.imageSize.isValid());
    EXPECT_TRUE(v.imageRect().isNull());
    EXPECT_EQ(v.checkerColor1, 0xC0C0C0);
    EXPECT_EQ(v.checkerColor2, 0xFFFFFF);
}

TEST(ImgView, EmptyImageSizes)
{
    View v;
    // The view takes the label over by making it a child of its viewport, which then deletes it.
    QLabel* content = new QLabel;
    v.view.setContentWidget(content);
    EXPECT_EQ(content->parentWidget(), v.view.viewport);
    v.view.setImageSize(QSize(20, 10));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->geometry(), v.view.imageRect());
    // One side of zero or less is enough to mean no image. QSize(0, 10) counts as valid in Qt, so
    // the view must turn it into an invalid size itself. Without an image, points are passed back
    // unconverted.
    for (QSize empty : {QSize(0, 10), QSize(10, -1), QSize(0, 0)}) {
        SCOPED_TRACE(empty.width());
        v.view.setImageSize(empty);
        EXPECT_FALSE(v.view.imageSize.isValid());
        EXPECT_FALSE(content->isVisible());
        EXPECT_EQ(v.view.controlToBitmap(QPoint(7, 8)), QPoint(7, 8));
        EXPECT_EQ(v.view.displayedSize(), QSize(0, 0));
        // Restores a shown image, so that the next pass again tests the change to an empty one.
        v.view.setImageSize(QSize(20, 10));
    }
}

TEST(ImgView, ScaleIsClamped)
{
    View v;
    v.view.setScale(0);
    EXPECT_FLOAT_EQ(v.view.scaleX, 0.001f);
    EXPECT_FLOAT_EQ(v.view.scaleY, 0.001f);
    // Comparisons with NaN are false, so a plain "less than the minimum" test would let it
    // through; it has to end at the minimum too.
    v.view.setScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(v.view.scaleX, 0.001f);
    v.view.setScale(-4);
    EXPECT_FLOAT_EQ(v.view.scaleX, 0.001f);
    v.view.setScale(3);
    EXPECT_FLOAT_EQ(v.view.scaleY, 3);
    v.view.setImageSize(QSize(100, 100));
    // 100 times 1e30 is far beyond an int, and the displayed size must not turn negative.
    v.view.setScale(1e30f);
    EXPECT_GE(v.view.displayedSize().width(), 0);
}

TEST(ImgView, SmallImageIsCentredWithoutScrolling)
{
    View v;
    v.view.setImageSize(QSize(50, 40));
    EXPECT_EQ(v.view.viewRect(), QRect(0, 0, 184, 184));
    // Centred in the viewport: (184 - 50) / 2 = 67 and (184 - 40) / 2 = 72. As the image is
    // smaller than the window of each bar, scrolling leaves it there.
    EXPECT_EQ(v.view.imageRect(), QRect(67, 72, 50, 40));
    EXPECT_EQ(v.view.hBar->range, 50);
    EXPECT_GE(v.view.hBar->effectiveWindow, v.view.hBar->range);
    EXPECT_GE(v.view.vBar->effectiveWindow, v.view.vBar->range);
    v.view.scrollBy(10, 10);
    EXPECT_EQ(v.view.hBar->position, 0);
    EXPECT_EQ(v.view.imageRect().topLeft(), QPoint(67, 72));
}

TEST(ImgView, BarsOnlyWhenNeeded)
{
    View v;
    v.view.setImageSize(QSize(50, 40));
    // Mode 2 shows the bars only when the image does not fit; mode 1, used below, hides them even
    // for a large image. Hidden bars give their 16 pixels back to the viewport.
    v.view.setScrollBarVisibility(2);
    v.view.layoutBars();
    EXPECT_FALSE(v.view.barsVisible());
    EXPECT_TRUE(v.view.hBar->isHidden());
    EXPECT_EQ(v.view.viewRect(), QRect(0, 0, 200, 200));
    EXPECT_TRUE(v.view.cornerRect().isEmpty());
    v.view.setImageSize(QSize(1000, 1000));
    EXPECT_TRUE(v.view.barsVisible());
    EXPECT_FALSE(v.view.hBar->isHidden());
    EXPECT_EQ(v.view.viewRect(), QRect(0, 0, 184, 184));
    v.view.setScrollBarVisibility(1);
    v.view.layoutBars();
    EXPECT_TRUE(v.view.vBar->isHidden());
    EXPECT_EQ(v.view.barThickness(), 0);
}

TEST(ImgView, ScaleModes)
{
    struct Case {
        const char* name;
        int mode;
        QSize image;
        float scale;
        QSize shown;
    };
    // Mode 3 fits the image to the viewport whatever the scale: the smaller of 184 / 100 and 184 /
    // 50 is 1.84, giving 184 x 92. Mode 4 shrinks only what is too large, so 400 x 100 becomes 184
    // x 46. Mode 5 does the same after scaling: 200 x 100 exceeds 184 and is fitted. An unknown
    // mode acts like 2.
    const Case cases[] = {
        {"normal", 0, {100, 50}, 2, {100, 50}},
        {"stretch", 1, {100, 50}, 2, {184, 184}},
        {"scale", 2, {100, 50}, 2, {200, 100}},
        {"unknown mode scales", 9, {100, 50}, 2, {200, 100}},
        {"resize", 3, {100, 50}, 2, {184, 92}},
        {"resize tall", 3, {50, 100}, 1, {92, 184}},
        {"optimal small", 4, {100, 50}, 2, {100, 50}},
        {"optimal large", 4, {400, 100}, 1, {184, 46}},
        {"optimal scaled large", 5, {100, 50}, 2, {184, 92}},
        {"optimal scaled small", 5, {100, 50}, 1, {100, 50}},
        {"fixed", 6, {100, 50}, 2, {30, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        v.view.fixedSize = QSize(30, 20);
        v.view.setImageSize(c.image);
        v.view.setScale(c.scale);
        v.view.setScaleMode(c.mode);
        EXPECT_EQ(v.view.displayedSize(), c.shown);
        EXPECT_EQ(v.view.imageRect().size(), c.shown);
    }
}

TEST(ImgView, ScrollingByCodeAndByBar)
{
    View v;
    v.view.setImageSize(QSize(1000, 1000));
    // A large image starts at its middle: half of 1000 less half of the viewport, 92. Offsets are
    // the negated bar positions.
    EXPECT_FLOAT_EQ(v.view.hBar->position, 500 - 92);
    EXPECT_FLOAT_EQ(v.view.offsetX, -408);
    v.view.scrollBy(10, 5);
    EXPECT_FLOAT_EQ(v.view.hBar->position, 418);
    EXPECT_FLOAT_EQ(v.view.vBar->position, 413);
    EXPECT_FLOAT_EQ(v.view.offsetY, -413);
    v.view.setRangeBars(0, 2000);
    // 2000 is limited to the last position that still fills the viewport, 1000 - 184 = 816. None
    // of these moves by code calls onScroll.
    EXPECT_FLOAT_EQ(v.view.vBar->position, 1000 - 184);
    EXPECT_EQ(v.scrolls, 0);

    // Back to the middle, so that the handle has room to move right. The drag must then report one
    // scroll, for the move and not for press or release.
    v.view.setRangeBars(418, 413);
    const QRect handle = v.view.hBar->handleRect();
    ASSERT_FALSE(handle.isEmpty());
    const QPoint grab = handle.center();
    v.send(v.view.hBar, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    v.send(v.view.hBar, QEvent::MouseMove, grab + QPoint(10, 0), Qt::LeftButton);
    v.send(v.view.hBar, QEvent::MouseButtonRelease, grab + QPoint(10, 0), Qt::NoButton);
    EXPECT_EQ(v.scrolls, 1);
    EXPECT_GT(v.view.hBar->position, 418);
    EXPECT_FLOAT_EQ(v.view.offsetX, -v.view.hBar->position);

    // Centring the image's corner would need a negative position, which is limited to 0.
    v.view.scrollToCenter(0, 0);
    EXPECT_EQ(v.view.hBar->position, 0);
    EXPECT_EQ(v.view.imageRect().topLeft(), QPoint(0, 0));
}

TEST(ImgView, ControlToBitmapAtSeveralZooms)
{
    struct Case {
        float scale;
        QPoint control, bitmap;
    };
    // Points are divided by the scale and cut towards zero: 7 / 4 gives 1 and -3 / 2 gives -1,
    // where rounding down would give -2.
    const Case cases[] = {
        {1, {30, 40}, {30, 40}},   {2, {50, 50}, {25, 25}}, {2, {-3, -3}, {-1, -1}},
        {0.5, {10, 10}, {20, 20}}, {4, {7, 9}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        View v;
        v.view.setImageSize(QSize(100, 100));
        // Uncentred, so that the image starts at (0, 0) at every scale, even at 0.5 where it is
        // smaller than the viewport.
        v.view.setCentered(false);
        v.view.setScale(c.scale);
        EXPECT_EQ(v.view.imageRect().topLeft(), QPoint(0, 0));
        EXPECT_EQ(v.view.controlToBitmap(c.control), c.bitmap);
    }
    View shifted;
    shifted.view.setImageSize(QSize(100, 100)); // centred at (42, 42)
    EXPECT_EQ(shifted.view.controlToBitmap(QPoint(42, 52)), QPoint(0, 10));
}

TEST(ImgView, CheckerboardAndBackground)
{
    View v;
    v.view.setCheckerboard(true, 10, 0xC0C0C0, 0xFFFFFF);
    QImage img = v.view.viewport->grab().toImage();
    // Squares whose column and row numbers add up to an even number take the first colour: (15,
    // 15) is square (1, 1), (25, 5) is (2, 0).
    EXPECT_EQ(px(img, 5, 5), 0xC0C0C0u);
    EXPECT_EQ(px(img, 15, 5), 0xFFFFFFu);
    EXPECT_EQ(px(img, 15, 15), 0xC0C0C0u);
    EXPECT_EQ(px(img, 25, 5), 0xC0C0C0u);
    EXPECT_EQ(px(img, 5, 15), 0xFFFFFFu);
    // A size of 0 is raised to 1, which avoids dividing by zero. Colours hold red in the lowest
    // byte, so 0x0000FF is painted as 0xFF0000.
    v.view.setCheckerboard(true, 0, 0x0000FF, 0x00FF00);
    EXPECT_EQ(v.view.checkerSize, 1);
    img = v.view.viewport->grab().toImage();
    EXPECT_EQ(px(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(px(img, 1, 0), 0x00FF00u);
    v.view.setCheckerboard(false, 10, 0, 0);
    v.view.setBackgroundColor(0x00FFFF);
    img = v.view.viewport->grab().toImage();
    EXPECT_EQ(px(img, 100, 100), 0xFFFF00u);
}

TEST(ImgView, CornerAndSizeGrip)
{
    // The pixel colours below belong to the unthemed look. Declared before the view, the guard
    // restores the old look only after the view is gone.
    LookGuard look(false);
    View v;
    QImage img = v.view.grab().toImage();
    EXPECT_EQ(px(img, 190, 190), 0xF0F0F0u); // bars shown, no grip: button face
    // Grip mode 2 shows the grip, 1 turns it off, and 0 leaves it to gripAllowed. The corner is
    // the 16 x 16 square from (184, 184).
    v.view.setSizeGrip(2);
    img = v.view.grab().toImage();
    EXPECT_EQ(px(img, 198, 199), 0xFFFFFFu);
    EXPECT_EQ(px(img, 197, 199), 0xA0A0A0u);

    // The grip changes the view's own cursor and gives it back; the application's stays alone.
    v.send(&v.view, QEvent::MouseMove, QPoint(192, 192), Qt::NoButton);
    EXPECT_EQ(v.view.cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    v.send(&v.view, QEvent::MouseMove, QPoint(50, 192), Qt::NoButton);
    EXPECT_EQ(v.view.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Automatic grips show only where the owner allows them.
    v.view.setSizeGrip(0);
    EXPECT_FALSE(v.view.gripShown());
    v.view.gripAllowed = true;
    EXPECT_TRUE(v.view.gripShown());
    v.view.setSizeGrip(1);
    v.send(&v.view, QEvent::MouseMove, QPoint(192, 192), Qt::NoButton);
    EXPECT_EQ(v.view.cursor().shape(), Qt::ArrowCursor);
}

TEST(ImgView, StyleChangeReloadsTheLook)
{
    LookGuard look(false);
    View v;
    // The guard has set themed to false, so finding it true afterwards proves that the event made
    // the view read the look again.
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(&v.view, &change);
    EXPECT_TRUE(dfm::scrollBarTheme().checked);
    EXPECT_TRUE(dfm::scrollBarTheme().themed);
}

TEST(ImgView, ZeroSizeWidget)
{
    View v(0, 0);
    v.view.setImageSize(QSize(100, 100));
    EXPECT_EQ(v.view.displayedSize(), QSize(0, 0));
    EXPECT_TRUE(v.view.imageRect().isEmpty());
    EXPECT_EQ(v.view.controlToBitmap(QPoint(3, 4)), QPoint(3, 4));
    // These two calls have nothing to show for themselves; they must merely survive an empty
    // viewport. The resize then brings the image back.
    v.view.setScaleMode(4);
    v.view.scrollBy(5, 5);
    v.view.resize(100, 100);
    EXPECT_FALSE(v.view.imageRect().isEmpty());
}

namespace {

// Counts the presses that reach it, i.e. those its child did not take.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(ImgView, GripTakesPressesInTheCornerOnly)
{
    PressCounter top;
    top.setAttribute(Qt::WA_DontShowOnScreen);
    top.resize(300, 300);
    auto* view = new dfm::Gr32ImgView(&top);
    view->scrollBarSize = 16;
    view->setGeometry(0, 0, 200, 200);
    view->setSizeGrip(2);
    top.show();
    auto press = [&](QPointF p) {
        // The fractional position is kept, so that the hit test also meets points between whole
        // pixels.
        QMouseEvent e(QEvent::MouseButtonPress, p, view->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(press(QPointF(190.4, 190.6)));
    EXPECT_EQ(top.presses, 0);
    // Qt passes a press that a widget ignores on to its parent, whose handler accepts it. The
    // accepted flag therefore cannot tell who took it, and the parent's counter is compared
    // instead.
    press(QPointF(50, 50));
    EXPECT_EQ(top.presses, 1);
    view->setSizeGrip(1);
    press(QPointF(190, 190));
    EXPECT_EQ(top.presses, 2);
}
