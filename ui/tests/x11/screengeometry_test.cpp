// The screen modes and screen windows on a real X server: where the windows end up once the
// server has placed them, on a 1920 x 1080 screen whose panel leaves 1800 x 1040 available.
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include "layout/rectags.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenmodes.h"
#include "ui/screenwindow.h"

#include <QScreen>
#include <QStatusBar>

#include <cmath>

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A window without a game on an 800 x 600 layout, shown at a normal place of the screen.
struct X11Window {
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    QRect home; // where the window settled in mode 0
    explicit X11Window(const QRect& at = QRect(300, 200, 900, 700))
    {
        w.mainCabinet->newLayout(800, 600);
        // Shown first: the window fits itself to the layout once, then goes where it is put.
        w.show();
        EXPECT_TRUE(x11test::waitFor([&] { return w.isVisible(); }));
        windowtest::settle(200);
        // The window keeps the layout's aspect: the height follows the asked width.
        w.setGeometry(at);
        EXPECT_TRUE(x11test::waitFor([&] {
            return w.geometry().topLeft() == at.topLeft() && w.geometry().width() == at.width();
        })) << "shown at "
            << qPrintable(rectText(w.geometry()));
        windowtest::settle(100);
        home = w.geometry();
    }
    ~X11Window()
    {
        w.setScreenMode(0);
        vorn::writeSettingInt("UseWholeDesktop", 0);
        vorn::writeSettingInt("RandomTiles", 0);
    }
    bool placed(const QRect& r)
    {
        return x11test::waitFor([&] { return w.geometry() == r; });
    }
    // Where the Cabinet shows on the screen.
    QRect cabinetOnScreen() const
    {
        return QRect(w.mainCabinet->mapToGlobal(QPoint(0, 0)), w.mainCabinet->size());
    }
};

} // namespace

TEST(ScreenModes, X11ServerGivesTheScreenAndItsWorkArea)
{
    // The cases below depend on this: one screen, its panel announced by the root window.
    QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->geometry(), x11test::screenRect());
    EXPECT_EQ(s->availableGeometry(), x11test::workArea());
    EXPECT_EQ(s->virtualGeometry(), x11test::screenRect());
}

TEST(ScreenModes, X11EnlargedModeViewsTheFrontScaledAndCentred)
{
    X11Window xw;
    ASSERT_GT(xw.w.mainCabinet->width(), xw.w.mainCabinet->height()) << "a front wider than high";
    xw.w.setScreenMode(4);
    ASSERT_TRUE(xw.placed(x11test::screenRect())) << qPrintable(rectText(xw.w.geometry()));
    EXPECT_TRUE(xw.w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(x11test::waitFor([&] { return xw.cabinetOnScreen() == x11test::screenRect(); }))
        << "no chrome left: " << qPrintable(rectText(xw.cabinetOnScreen()));
    EXPECT_EQ(xw.w.mainCabinet->viewMode, 2);
    EXPECT_EQ(xw.w.mainCabinet->viewRect, QRect(240, 0, 1440, 1080));
    EXPECT_EQ(xw.w.mainCabinet->layoutViewRect(), QRectF(240, 0, 1440, 1080));
}

TEST(ScreenModes, X11BorderlessCoversTheFrontAndEscapeRestoresTheWindow)
{
    X11Window xw(QRect(123, 77, 911, 633));
    const QRect before = xw.w.geometry();
    const QRectF view = xw.w.mainCabinet->layoutViewRect();
    const QPoint origin = xw.w.mainCabinet->mapToGlobal(QPoint(0, 0));
    const QRect front(origin.x() + int(std::lround(view.x())), origin.y() + int(std::lround(view.y())),
                      int(std::lround(view.width())), int(std::lround(view.height())));
    QTest::keyClick(xw.w.mainCabinet, Qt::Key_F1);
    EXPECT_EQ(xw.w.screenMode, 2);
    ASSERT_TRUE(xw.placed(front)) << qPrintable(rectText(xw.w.geometry())) << " for the front at "
                                  << qPrintable(rectText(front));
    EXPECT_TRUE(x11test::waitFor([&] { return xw.cabinetOnScreen() == front; }))
        << "the Cabinet covers the window: " << qPrintable(rectText(xw.cabinetOnScreen()));
    EXPECT_FALSE(xw.w.statusBar()->isVisible());
    // Escape in a screen mode goes back to the window.
    QTest::keyClick(xw.w.mainCabinet, Qt::Key_Escape);
    EXPECT_EQ(xw.w.screenMode, 0);
    ASSERT_TRUE(xw.placed(before)) << qPrintable(rectText(xw.w.geometry()));
    EXPECT_FALSE(xw.w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(xw.w.statusBar()->isVisible());
    EXPECT_TRUE(xw.w.isVisible());
    // Still there once the server has answered everything.
    windowtest::settle(100);
    EXPECT_EQ(xw.w.geometry(), before);
}

TEST(ScreenModes, X11FullScreenModesCoverTheScreenAndPickASurround)
{
    X11Window xw;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::red);
    xw.w.tilePicture = tile;
    ASSERT_TRUE(vorn::writeSettingInt("RandomTiles", 1));
    struct Case {
        int mode;
        bool surround;
    };
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.mode);
        xw.w.setScreenMode(0);
        ASSERT_TRUE(xw.placed(xw.home)) << qPrintable(rectText(xw.w.geometry()));
        const QRect front = xw.cabinetOnScreen();
        xw.w.setScreenMode(c.mode);
        // The whole screen, not only its available area.
        ASSERT_TRUE(xw.placed(x11test::screenRect())) << qPrintable(rectText(xw.w.geometry()));
        EXPECT_EQ(xw.w.mainCabinet->widgetBackground.isNull(), !c.surround);
        EXPECT_EQ(xw.w.mainCabinet->widgetBackgroundTiled, c.surround);
        if (c.mode == 3) {
            // The front keeps its place and size on the screen.
            const QRectF v = xw.w.mainCabinet->layoutViewRect();
            EXPECT_EQ(v, QRectF(xw.w.layoutScreenRect));
            EXPECT_TRUE(front.contains(xw.w.layoutScreenRect));
        }
        if (c.mode == 5)
            EXPECT_EQ(xw.w.mainCabinet->layoutViewRect(), QRectF(x11test::screenRect()));
    }
}

TEST(ScreenModes, X11FullScreenWindowFitsTheAreaOfTheDesktopSetting)
{
    // The window starts at the right edge of the screen: the fitted window is pushed back inside
    // the area, which with "UseWholeDesktop" reaches past the panel's edge at 1800.
    struct Case {
        const char* name;
        int wholeDesktop;
        QRect area;
    };
    const Case cases[] = {
        {"the screen's available area", 0, x11test::workArea()},
        {"the whole desktop, cut to the primary screen's available height", 1, QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11Window xw(QRect(1500, 300, 400, 400));
        ASSERT_TRUE(vorn::writeSettingInt("UseWholeDesktop", c.wholeDesktop));
        xw.w.setScreenMode(1);
        ASSERT_TRUE(x11test::waitFor([&] { return xw.w.frameGeometry().height() == c.area.height(); }))
            << qPrintable(rectText(xw.w.frameGeometry()));
        const QRect f = xw.w.frameGeometry();
        EXPECT_EQ(f.top(), c.area.top());
        EXPECT_EQ(f.right(), c.area.right()) << qPrintable(rectText(f));
        // The Cabinet has the layout's shape: 4:3 within a pixel.
        const QSize cab = xw.w.mainCabinet->size();
        EXPECT_LE(std::abs(cab.width() - cab.height() * 4 / 3), 1) << cab.width() << " x " << cab.height();
        // The borderless full-screen modes cover the virtual desktop either way.
        xw.w.setScreenMode(5);
        EXPECT_TRUE(xw.placed(x11test::screenRect())) << qPrintable(rectText(xw.w.geometry()));
    }
}

TEST(ScreenWindows, X11OuterFrameLiesOnTheAskedRectangle)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(800, 600);
    tamb::ScreenHeader h;
    h.number = 1;
    h.width = 800;
    h.height = 600;
    w.mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    const QRect asked(100, 100, 800, 600);
    MainWindow::ScreenWin& s = w.addScreenWindow(1, asked);
    ASSERT_TRUE(s.window);
    EXPECT_TRUE(x11test::waitFor([&] { return nativeFrameRect(s.window) == asked; }))
        << qPrintable(rectText(nativeFrameRect(s.window)));
    EXPECT_TRUE(s.window->isVisible());
    EXPECT_EQ(QRect(s.cabinet->mapToGlobal(QPoint(0, 0)), s.cabinet->size()), asked)
        << "the screen's Cabinet fills it";
    // The screen's Cabinet stretches its screen over the window.
    EXPECT_EQ(s.cabinet->viewMapping().scaleX, 1.0);
    w.closeScreenWindows();
}

TEST(ScreenModes, X11EmbeddedFollowerIsOwnedByTheLeadersWindowUntilReleased)
{
    X11Window follower;
    QWidget leader;
    leader.setGeometry(50, 50, 600, 400);
    leader.show();
    ASSERT_TRUE(x11test::waitFor([&] { return leader.isVisible(); }));
    const auto leaderId = static_cast<std::size_t>(leader.winId());
    follower.w.embedInHost(QRect(100, 100, 400, 300), leaderId);
    QWindow* own = follower.w.windowHandle();
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->transientParent());
    EXPECT_EQ(static_cast<std::size_t>(own->transientParent()->winId()), leaderId);
    EXPECT_TRUE(follower.placed(QRect(100, 100, 400, 300)));
    follower.w.embedInHost(QRect(), 0);
    EXPECT_EQ(own->transientParent(), nullptr);
    EXPECT_FALSE(follower.w.embeddedInHost);
}
