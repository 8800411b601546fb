#include "forms/rangebar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb k3DLight = 0xE3E3E3, kDkShadow = 0x696969, kHighlight = 0xFFFFFF, kShadow = 0xA0A0A0,
               kFace = 0xF0F0F0, kScrollBar = 0xC8C8C8, kFrame = 0x646464, kText = 0x000000;

QRgb px(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Sets the classic or the style look for one test and puts the previous choice back.
struct LookGuard {
    dfm::ScrollBarTheme saved = dfm::scrollBarTheme();
    explicit LookGuard(bool themed) { dfm::scrollBarTheme() = {true, themed}; }
    ~LookGuard() { dfm::scrollBarTheme() = saved; }
};

// A horizontal bar of 116 x 16: buttons of 16, a track of 84 from 16 to 100.
struct Bar {
    dfm::Gr32RangeBar bar{dfm::Gr32RangeBar::Horizontal};
    int changes = 0, userChanges = 0;
    Bar(int range, int window, int w = 116, int h = 16)
    {
        bar.setGeometry(QRect(0, 0, w, h));
        bar.onChange = [this] { ++changes; };
        bar.onUserChange = [this] { ++userChanges; };
        bar.setParams(range, window);
        // A new range keeps the centre; the tests start from the beginning.
        bar.setPosition(0);
        changes = userChanges = 0;
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, p, bar.mapToGlobal(p), b, b, {});
        QApplication::sendEvent(&bar, &e);
    }
    void move(QPoint p, Qt::MouseButtons held)
    {
        QMouseEvent e(QEvent::MouseMove, p, bar.mapToGlobal(p), Qt::NoButton, held, {});
        QApplication::sendEvent(&bar, &e);
    }
    void release(QPoint p)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, p, bar.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(&bar, &e);
    }
    void fire() { QMetaObject::invokeMethod(&bar.timer, "timeout", Qt::DirectConnection); }
};

} // namespace

TEST(RoundHalfEven, Values)
{
    const std::pair<double, int> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {2.4, 2},
        {2.6, 3},
        {1e20, INT_MAX},
        {-1e20, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [v, r] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(dfm::roundHalfEven(v), r);
    }
}

TEST(RangeBar, ColoursAndMetrics)
{
    EXPECT_EQ(dfm::vclColourToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(dfm::vclColourToQColor(static_cast<std::int32_t>(0xFF00000Fu)), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(dfm::vclColourToQColor(0x7F00FF00).alpha(), 255);
    EXPECT_EQ(dfm::systemScrollBarHeight(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_GT(dfm::systemScrollBarHeight(), 0);
}

TEST(RangeBar, ParamsAndPosition)
{
    Bar b(100, 0, 50, 16);
    EXPECT_EQ(b.bar.effectiveWindow, 50);
    b.bar.setPosition(80);
    EXPECT_EQ(b.bar.position, 50);
    EXPECT_EQ(b.changes, 1);
    b.bar.setPosition(80);
    b.bar.setPosition(50);
    EXPECT_EQ(b.changes, 1);
    b.bar.setPosition(-3);
    EXPECT_EQ(b.bar.position, 0);
    EXPECT_EQ(b.changes, 2);
    b.bar.setPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(b.bar.position, 0);
    EXPECT_EQ(b.userChanges, 0);

    // The relative centre stays when the range grows.
    b.bar.setPosition(25); // centre at 50 of 100
    b.bar.setParams(200, 0);
    EXPECT_FLOAT_EQ(b.bar.position, 75);

    // Negative values count as 0; a window covering the range pins the position at 0.
    b.bar.setParams(-5, -3);
    EXPECT_EQ(b.bar.range, 0);
    EXPECT_EQ(b.bar.window, 0);
    EXPECT_EQ(b.bar.effectiveWindow, 50);
    EXPECT_EQ(b.bar.position, 0);

    // A resize recomputes a window that follows the length.
    b.bar.setParams(400, 0);
    b.bar.setGeometry(QRect(0, 0, 100, 16));
    EXPECT_EQ(b.bar.effectiveWindow, 100);
    EXPECT_EQ(b.bar.lastSize, QSize(100, 16));
}

TEST(RangeBar, HandleGeometry)
{
    struct Case {
        const char* name;
        int length, range, window;
        float position;
        QPoint span; // start, length
    };
    const Case cases[] = {
        {"proportional", 116, 200, 100, 0, {16, 42}},
        {"proportional at the end", 116, 200, 100, 100, {58, 42}},
        {"small handle drawn 17 long", 116, 840, 100, 0, {16, 17}},
        {"small handle reaches the track end", 116, 840, 100, 740, {83, 17}},
        {"window covers the range", 116, 50, 100, 0, {16, 84}},
        {"track of 17", 49, 840, 100, 0, {16, 0}},
        {"track of 18", 50, 840, 100, 0, {16, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b(c.range, c.window, c.length);
        b.bar.setPosition(c.position);
        EXPECT_EQ(b.bar.handleSpan(), c.span);
    }
    Bar b(840, 100);
    b.bar.setPosition(740);
    EXPECT_EQ(b.bar.handleRect().right() + 1, 100);
    EXPECT_TRUE(Bar(840, 100, 49).bar.handleRect().isNull());

    // Button lengths: the thickness, half the length on a short bar, none below 2 or without arrows.
    EXPECT_EQ(Bar(1, 1, 116, 16).bar.buttonLength(), 16);
    EXPECT_EQ(Bar(1, 1, 20, 16).bar.buttonLength(), 10);
    EXPECT_EQ(Bar(1, 1, 3, 16).bar.buttonLength(), 0);
    EXPECT_EQ(Bar(1, 1, 300, 50).bar.buttonLength(), 32);
    Bar noArrows(1, 1);
    noArrows.bar.showArrows = false;
    EXPECT_EQ(noArrows.bar.buttonLength(), 0);
}

TEST(RangeBar, Zones)
{
    Bar b(200, 100);       // handle 16..58
    b.bar.setPosition(20); // handle moves to 16 + 8
    const std::pair<int, int> cases[] = {{0, 1},  {15, 1}, {16, 2},  {23, 2},  {24, 3},  {65, 3},
                                         {66, 4}, {99, 4}, {100, 5}, {115, 5}, {116, 0}, {-1, 0}};
    for (const auto& [x, zone] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(b.bar.zoneAt(QPoint(x, 5)), zone);
    }
}

TEST(RangeBar, ButtonRepeat)
{
    Bar b(1000, 100);
    b.press(QPoint(110, 8));
    EXPECT_EQ(b.bar.dragZone, 5);
    EXPECT_EQ(b.bar.position, 8); // one step at once
    EXPECT_EQ(b.bar.timerState, 1);
    EXPECT_EQ(b.bar.timer.interval(), 600);
    EXPECT_TRUE(b.bar.timer.isActive());
    b.fire();
    EXPECT_EQ(b.bar.position, 16);
    EXPECT_EQ(b.bar.timerState, 2);
    EXPECT_EQ(b.bar.timer.interval(), 100);
    b.fire();
    EXPECT_EQ(b.bar.position, 24);
    EXPECT_EQ(b.bar.timer.interval(), 100);
    EXPECT_EQ(b.userChanges, 3);
    EXPECT_EQ(b.changes, 3);
    b.release(QPoint(110, 8));
    EXPECT_EQ(b.bar.dragZone, 0);
    EXPECT_EQ(b.bar.timerState, 3);
    EXPECT_EQ(b.bar.timer.interval(), 150);

    // At the end of the range the held button stops stepping and the timer turns to hot tracking.
    b.bar.setPosition(896);
    b.press(QPoint(110, 8));
    EXPECT_EQ(b.bar.position, 900);
    b.fire();
    EXPECT_EQ(b.bar.position, 900);
    EXPECT_EQ(b.bar.timerState, 3);
    EXPECT_EQ(b.bar.timer.interval(), 150);
    b.release(QPoint(110, 8));

    // Code changes never count as the user's.
    const int before = b.userChanges;
    b.bar.setPosition(10);
    EXPECT_EQ(b.userChanges, before);
    b.press(QPoint(3, 8));
    EXPECT_EQ(b.bar.position, 2);
    EXPECT_EQ(b.userChanges, before + 1);
}

TEST(RangeBar, TrackPagesWhileTheCursorStaysOnItsSide)
{
    Bar b(1000, 100); // handle 17 long at 16
    b.press(QPoint(80, 8));
    EXPECT_EQ(b.bar.dragZone, 4);
    EXPECT_EQ(b.bar.position, 100);
    b.fire();
    EXPECT_EQ(b.bar.position, 200);
    // Once the handle has passed the cursor, paging stops.
    b.bar.setPosition(880);
    b.fire();
    EXPECT_EQ(b.bar.position, 880);
    b.release(QPoint(80, 8));
    b.press(QPoint(20, 8)); // before the handle
    EXPECT_EQ(b.bar.dragZone, 2);
    EXPECT_EQ(b.bar.position, 780);
}

TEST(RangeBar, HandleDragAndHotTracking)
{
    Bar b(200, 100); // proportional handle of 42 on a track of 84
    b.press(QPoint(30, 8));
    EXPECT_EQ(b.bar.dragZone, 3);
    EXPECT_EQ(b.bar.timerState, 3);
    EXPECT_EQ(b.bar.timer.interval(), 150);
    b.move(QPoint(51, 8), Qt::LeftButton);
    EXPECT_FLOAT_EQ(b.bar.position, 200.0f * 21 / 84);
    EXPECT_EQ(b.userChanges, 1);
    b.release(QPoint(51, 8));

    Bar small(1000, 100); // a 17-pixel handle on a track of 84
    small.press(QPoint(20, 8));
    ASSERT_EQ(small.bar.dragZone, 3);
    small.move(QPoint(40, 8), Qt::LeftButton);
    EXPECT_EQ(small.bar.position, dfm::roundHalfEven(900.0 * 20 / 67));
    small.release(QPoint(40, 8));

    Bar hot(200, 100);
    hot.move(QPoint(30, 8), Qt::NoButton);
    EXPECT_EQ(hot.bar.hotZone, 3);
    EXPECT_EQ(hot.bar.timerState, 3);
    EXPECT_TRUE(hot.bar.timer.isActive());
    hot.move(QPoint(5, 8), Qt::NoButton);
    EXPECT_EQ(hot.bar.hotZone, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hot.bar, &leave);
    EXPECT_EQ(hot.bar.hotZone, 0);
    EXPECT_FALSE(hot.bar.timer.isActive());

    // A bar whose window covers the range ignores presses and hovering.
    Bar idle(50, 100);
    idle.press(QPoint(110, 8));
    EXPECT_EQ(idle.bar.dragZone, 0);
    EXPECT_FALSE(idle.bar.timer.isActive());
    idle.move(QPoint(30, 8), Qt::NoButton);
    EXPECT_EQ(idle.bar.hotZone, 0);
}

TEST(RangeBar, ClassicPixels)
{
    LookGuard look(false);
    Bar b(840, 100);
    QImage img = b.bar.renderImage();
    ASSERT_EQ(img.size(), QSize(116, 16));
    // First arrow button: raised rings and a black arrow.
    EXPECT_EQ(px(img, 0, 0), k3DLight);
    EXPECT_EQ(px(img, 15, 15), kDkShadow);
    EXPECT_EQ(px(img, 1, 1), kHighlight);
    EXPECT_EQ(px(img, 14, 14), kShadow);
    EXPECT_EQ(px(img, 7, 7), kText);
    EXPECT_EQ(px(img, 3, 3), kFace);
    // Handle of 17 at 16, raised.
    EXPECT_EQ(px(img, 16, 0), k3DLight);
    EXPECT_EQ(px(img, 32, 15), kDkShadow);
    EXPECT_EQ(px(img, 24, 8), kFace);
    // Track dither: highlight where x and y differ in parity, the bar colour elsewhere.
    EXPECT_EQ(px(img, 50, 5), kHighlight);
    EXPECT_EQ(px(img, 50, 4), kScrollBar);
    EXPECT_EQ(px(img, 100, 0), k3DLight);

    b.bar.dragZone = 4;
    img = b.bar.renderImage();
    EXPECT_EQ(px(img, 50, 5), kFrame);
    EXPECT_EQ(px(img, 24, 8), kFace);
    b.bar.dragZone = 1;
    img = b.bar.renderImage();
    EXPECT_EQ(px(img, 0, 0), kShadow); // flat and pushed
    EXPECT_EQ(px(img, 8, 8), kText);   // the arrow one pixel down and right
    b.bar.dragZone = 0;

    // A bar colour equal to the highlight gives a solid track.
    b.bar.color = 0xFFFFFF;
    img = b.bar.renderImage();
    EXPECT_EQ(px(img, 50, 4), kHighlight);

    // Disabled: no handle, embossed arrows.
    Bar idle(50, 100);
    img = idle.bar.renderImage();
    EXPECT_EQ(px(img, 24, 8), ((24 ^ 8) & 1) ? kHighlight : kScrollBar);
    EXPECT_EQ(px(img, 7, 7), kShadow);
    EXPECT_EQ(px(img, 9, 11), kHighlight);

    const QImage grip = dfm::sizeGripImage(QSize(16, 16), nullptr);
    ASSERT_EQ(grip.size(), QSize(16, 16));
    EXPECT_EQ(px(grip, 15, 15), kFace);
    EXPECT_EQ(px(grip, 14, 15), kHighlight);
    EXPECT_EQ(px(grip, 13, 15), kShadow);
    EXPECT_EQ(px(grip, 11, 15), kFace);
    EXPECT_EQ(px(grip, 0, 0), kFace);
    EXPECT_TRUE(dfm::sizeGripImage(QSize(0, 16), nullptr).isNull());
}

TEST(RangeBar, StyleLookSmoke)
{
    LookGuard look(true);
    Bar b(840, 100);
    b.bar.hotZone = 3;
    const QImage img = b.bar.renderImage();
    ASSERT_EQ(img.size(), QSize(116, 16));
    bool varied = false;
    for (int x = 1; x < img.width() && !varied; ++x)
        varied = px(img, x, 8) != px(img, 0, 8);
    EXPECT_TRUE(varied);
    EXPECT_EQ(dfm::sizeGripImage(QSize(16, 16), &b.bar).size(), QSize(16, 16));
    dfm::Gr32RangeBar vertical(dfm::Gr32RangeBar::Vertical);
    vertical.setGeometry(QRect(0, 0, 16, 100));
    vertical.setParams(500, 0);
    EXPECT_EQ(vertical.effectiveWindow, 100);
    EXPECT_EQ(vertical.renderImage().size(), QSize(16, 100));
}

TEST(RangeBar, ZeroSize)
{
    Bar b(100, 10, 0, 0);
    EXPECT_TRUE(b.bar.renderImage().isNull());
    EXPECT_EQ(b.bar.zoneAt(QPoint(0, 0)), 0);
    EXPECT_EQ(b.bar.buttonLength(), 0);
    EXPECT_TRUE(b.bar.handleRect().isNull());
    b.press(QPoint(0, 0));
    b.move(QPoint(5, 0), Qt::LeftButton);
    EXPECT_EQ(b.bar.position, 0);
}
