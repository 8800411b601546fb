// The trackball capture's raw mouse input on a real X server: motion made by the server's test
// device arrives as the input extension's raw events, passes the window's native event filter
// and ends in the totals the board reads.
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include "base/trackball.h"
#include "ui/rawmouse.h"
#include "ui/trackballcapture.h"

#include <QCursor>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace {

// A second client of the server that moves the pointer as a mouse would.
struct FakeMouse {
    std::unique_ptr<Display, int (*)(Display*)> d{XOpenDisplay(nullptr), &XCloseDisplay};
    bool usable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return d && XTestQueryExtension(d.get(), &event, &error, &major, &minor);
    }
    void move(int dx, int dy)
    {
        XTestFakeRelativeMotionEvent(d.get(), dx, dy, CurrentTime);
        XSync(d.get(), False);
    }
};

// A shown window on a trackball layout with its buttons on switches 40 and 41.
struct X11TrackballWindow {
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    X11TrackballWindow()
    {
        trackballState() = TrackballState{};
        w.mainCabinet->newLayout(400, 300);
        w.mainCabinet->layout.setHeaderInt(116, 1);
        w.mainCabinet->layout.setHeaderInts(115, {40, 41});
        w.setGeometry(QRect(200, 150, 600, 500));
        w.show();
        EXPECT_TRUE(x11test::waitFor([&] { return w.isVisible() && w.mainCabinet->isVisible(); }));
        windowtest::settle(100);
    }
    ~X11TrackballWindow()
    {
        w.setTrackballCapture(false);
        trackballState() = TrackballState{};
    }
};

} // namespace

TEST(TrackballCapture, X11RawMotionReachesTheTotalsAndStopsWithTheCapture)
{
    FakeMouse mouse;
    ASSERT_TRUE(mouse.usable()) << "the server has no test extension";
    X11TrackballWindow tw;
    const QPoint start = tw.w.mainCabinet->mapToGlobal(QPoint(17, 23));
    QCursor::setPos(start);
    ASSERT_TRUE(x11test::waitFor([&] { return QCursor::pos() == start; }));

    tw.w.setTrackballCapture(true);
    const TrackballState& s = trackballState();
    ASSERT_TRUE(s.captured);
    EXPECT_TRUE(s.rawInput) << "the server has the input extension";
    EXPECT_TRUE(rawMouseRegistered());
    EXPECT_EQ(QWidget::mouseGrabber(), tw.w.mainCabinet) << "the pointer is held in the window";
    EXPECT_EQ(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
    windowtest::settle(50);
    EXPECT_EQ(QCursor::pos(), start) << "with raw input the pointer stays where it was";

    // Each axis that moved is one report; the board's reader moves the motion into its totals.
    mouse.move(7, -4);
    mouse.move(3, 0);
    int reports = 0;
    EXPECT_TRUE(x11test::waitFor([&] {
        reports += readMouseTrackball();
        return trackballState().totalX == 10 && trackballState().totalY == -4;
    })) << trackballState().totalX.load()
        << ", " << trackballState().totalY.load();
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(readMouseTrackball(), 0) << "the motion was taken";

    // Capture off: raw input stops, the grab and the blank pointer go, and motion no longer counts.
    tw.w.setTrackballCapture(false);
    EXPECT_FALSE(s.captured);
    EXPECT_FALSE(s.rawInput);
    EXPECT_FALSE(rawMouseRegistered());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_NE(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
    mouse.move(5, 5);
    windowtest::settle(100);
    const RawMouseMotion after = takeRawMouseMotion();
    EXPECT_EQ(after.reports, 0);
    EXPECT_EQ(trackballState().totalX, 10);

    // A second capture registers again and collects again.
    tw.w.setTrackballCapture(true);
    ASSERT_TRUE(s.rawInput);
    mouse.move(-2, 6);
    EXPECT_TRUE(x11test::waitFor([&] {
        readMouseTrackball();
        return trackballState().totalX == 8 && trackballState().totalY == 2;
    })) << trackballState().totalX.load()
        << ", " << trackballState().totalY.load();
}

TEST(TrackballCapture, X11WindowStillTakesThePointerAfterTheCapture)
{
    // The raw events are selected on the root window; once they are deselected the window's own
    // pointer events must still arrive as before.
    FakeMouse mouse;
    ASSERT_TRUE(mouse.usable());
    X11TrackballWindow tw;
    tw.w.setTrackballCapture(true);
    ASSERT_TRUE(trackballState().rawInput);
    tw.w.setTrackballCapture(false);
    const QPoint target = tw.w.mainCabinet->mapToGlobal(QPoint(50, 60));
    XTestFakeMotionEvent(mouse.d.get(), -1, target.x(), target.y(), CurrentTime);
    XSync(mouse.d.get(), False);
    EXPECT_TRUE(x11test::waitFor([&] { return QCursor::pos() == target; }));
    EXPECT_TRUE(x11test::waitFor([&] { return tw.w.mainCabinet->underMouse(); }))
        << "the Cabinet saw the pointer enter";
}

TEST(TrackballCapture, X11ActivationReleasesAndCapturesUnlessDesigning)
{
    X11TrackballWindow tw;
    tw.w.activateWindow();
    ASSERT_TRUE(x11test::waitFor([&] { return tw.w.isActiveWindow(); }));
    const TrackballState& s = trackballState();
    EXPECT_TRUE(x11test::waitFor([&] { return s.captured; })) << "becoming active captures";
    QWidget other;
    other.setGeometry(QRect(1000, 150, 300, 200));
    other.show();
    ASSERT_TRUE(x11test::waitFor([&] { return other.isVisible(); }));
    struct Step {
        const char* name;
        bool design;
        QWidget* active;
        bool captured;
    };
    const Step steps[] = {
        {"another window takes the activation", false, &other, false},
        {"coming back captures", false, &tw.w, true},
        {"designing: away", true, &other, false},
        {"designing: back does not capture", true, &tw.w, false},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        tw.w.setEditMode(c.design);
        c.active->activateWindow();
        ASSERT_TRUE(x11test::waitFor([&] { return c.active->isActiveWindow(); }));
        windowtest::settle(50);
        EXPECT_EQ(s.captured, c.captured);
        EXPECT_EQ(tw.w.mainCabinet->cursor().shape() == Qt::BlankCursor, c.captured);
        EXPECT_EQ(QWidget::mouseGrabber() == tw.w.mainCabinet, c.captured);
        if (!c.design)
            EXPECT_EQ(trackballState().captureCallback == &readMouseTrackball, c.captured);
    }
    tw.w.setEditMode(false);
    EXPECT_TRUE(s.captured) << "leaving design mode captures";
}
