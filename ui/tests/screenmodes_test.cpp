#include "windowfixture.h"

#include "forms/form.h"
#include "layout/rectags.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenmodes.h"

#include <QAction>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

QAction* screenModeAction(MainWindow& w, const char* name)
{
    return w.formAction(QLatin1String(name));
}

} // namespace

TEST(ScreenModes, EnlargedFrontIsScaledWithItsAspectAndCentred)
{
    struct Case {
        const char* name;
        QSize target, screen;
        double aspect;
        bool portrait;
        QRect expected;
    };
    const Case cases[] = {
        {"landscape front on a wide screen",
         {1920, 1080},
         {1920, 1080},
         800.0 / 600.0,
         false,
         {240, 0, 1440, 1080}},
        {"wide front fits the width", {1920, 1080}, {1920, 1080}, 2.0, false, {0, 60, 1920, 960}},
        {"portrait front keeps the height",
         {1920, 1080},
         {1920, 1080},
         600.0 / 800.0,
         true,
         {555, 0, 810, 1080}},
        {"portrait front too wide for the screen", {1000, 500}, {1000, 500}, 4.0, true, {0, 125, 1000, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enlargedViewRect(c.target, c.screen, c.aspect, c.portrait), c.expected);
    }
}

TEST(ScreenModes, TargetAreaFollowsModeAndWholeDesktop)
{
    // Two screens side by side; the primary one loses 40 pixels to a panel at the bottom.
    ScreenAreas a;
    a.geometry = QRect(0, 0, 1920, 1080);
    a.available = QRect(0, 0, 1920, 1040);
    a.virtualGeometry = QRect(0, 0, 3840, 1080);
    a.primaryAvailable = QRect(0, 0, 1920, 1040);
    ScreenAreas tall = a;
    tall.virtualGeometry = QRect(0, 0, 3840, 1000);
    struct Case {
        const char* name;
        const ScreenAreas& areas;
        bool whole;
        int mode;
        QRect expected;
    };
    const Case cases[] = {
        {"window modes use the available area", a, false, 1, {0, 0, 1920, 1040}},
        {"full-screen modes the whole screen", a, false, 3, {0, 0, 1920, 1080}},
        {"whole desktop cut to the primary height", a, true, 1, {0, 0, 3840, 1040}},
        {"whole desktop cut at the right when the height fits", tall, true, 2, {0, 0, 1920, 1000}},
        {"whole desktop uncut from mode 3", a, true, 5, {0, 0, 3840, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenTargetRectOf(c.areas, c.whole, c.mode), c.expected);
    }
}

TEST(ScreenModes, FullScreenWindowFitsTheLayoutIntoTheArea)
{
    const QRect area(0, 0, 1920, 1040);
    const QRect screen(0, 0, 1920, 1080);
    // A 4:3 front: the height decides, the window is centred on its old frame and stays inside.
    const QRect frame(600, 100, 810, 700); // 5 px frame each side, 30 px title
    const FittedWindow f = fitFullScreenWindow(area, screen, frame, QSize(800, 665), 65, 4.0 / 3.0);
    const int cw = static_cast<int>((1040 - 65 - 35) * 4.0 / 3.0);
    EXPECT_EQ(f.size, QSize(cw, 1040 - 35));
    EXPECT_EQ(f.topLeft, QPoint(600 - (cw + 10 - 810) / 2, 0));
    // A front too wide for the screen takes the area's width.
    const FittedWindow wide =
        fitFullScreenWindow(area, QRect(0, 0, 1000, 1080), frame, QSize(800, 665), 65, 4.0);
    EXPECT_EQ(wide.size.width(), 1920 - 10);
    EXPECT_EQ(wide.size.height(), (1910 + 3) / 4 + 65);
    EXPECT_EQ(wide.topLeft, QPoint(0, (1040 - 578) / 2));
}

TEST(ScreenModes, BorderlessAndBackRestoresTheExactGeometry)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.show();
    w.setGeometry(QRect(50, 60, 500, 400));
    windowtest::settle();
    const QRect before = w.geometry();
    w.setScreenMode(2);
    EXPECT_EQ(w.screenMode, 2);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.statusBar()->isVisible());
    EXPECT_EQ(w.mainCabinet->viewMode, 1);
    EXPECT_TRUE(w.layoutScreenRect.isValid());
    EXPECT_EQ(w.normalGeometry, before);
    w.setScreenMode(0);
    windowtest::settle();
    EXPECT_EQ(w.geometry(), before);
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_EQ(w.mainCabinet->viewMode, 0);
    EXPECT_EQ(w.previousScreenMode, 2);
    // 7 goes back to the mode before: 2 again; the same mode again changes nothing.
    w.setScreenMode(7);
    EXPECT_EQ(w.screenMode, 2);
    w.setScreenMode(2);
    EXPECT_EQ(w.previousScreenMode, 0);
    w.setScreenMode(0);
}

TEST(ScreenModes, FullScreenModesPlaceTheFrontAndPickASurround)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.show();
    windowtest::settle();
    ASSERT_TRUE(vorn::writeSettingInt("RandomTiles", 1));
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::red);
    w.tilePicture = tile;
    struct Case {
        int mode;
        bool surround;
    };
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.mode);
        w.setScreenMode(0);
        w.setScreenMode(c.mode);
        const QRect t = screenTargetRect(&w, c.mode);
        EXPECT_EQ(w.geometry(), t);
        EXPECT_EQ(w.mainCabinet->viewMode, 2);
        EXPECT_EQ(w.surroundPicture.isNull(), !c.surround);
        EXPECT_EQ(w.surroundTiled, c.surround);
        EXPECT_EQ(w.mainCabinet->widgetBackground.isNull(), !c.surround) << "the Cabinet draws it";
        EXPECT_EQ(w.mainCabinet->widgetBackgroundTiled, c.surround);
        if (c.mode == 5)
            EXPECT_EQ(w.mainCabinet->viewRect, QRect(0, 0, t.width(), t.height()));
        if (c.mode == 3)
            EXPECT_EQ(w.mainCabinet->viewRect, w.layoutScreenRect.translated(-t.topLeft()));
        if (c.mode == 4)
            EXPECT_EQ(w.mainCabinet->viewRect, enlargedViewRect(t.size(), t.size(), w.layoutAspect(), false));
    }
    w.setScreenMode(0);
    EXPECT_TRUE(w.surroundPicture.isNull());
    EXPECT_TRUE(w.mainCabinet->widgetBackground.isNull());
    vorn::writeSettingInt("RandomTiles", 0);
}

TEST(ScreenModes, WindowMenuItemsSwitchTheModes)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.show();
    windowtest::settle();
    struct Case {
        const char* item;
        int mode;
    };
    const Case cases[] = {{"Normal", 2},
                          {"FullScreen2", 3},
                          {"FullScreenMax", 4},
                          {"FullScreenStretch1", 5},
                          {"FullScreen1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        w.setScreenMode(0);
        QAction* a = screenModeAction(w, c.item);
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_EQ(w.screenMode, c.mode);
    }
    // "Full Screen" toggles back, and does nothing while designing.
    screenModeAction(w, "FullScreen1")->trigger();
    EXPECT_EQ(w.screenMode, 0);
    w.setEditMode(true);
    screenModeAction(w, "FullScreen1")->trigger();
    EXPECT_EQ(w.screenMode, 0);
    w.setEditMode(false);
}

TEST(ScreenModes, ScreenRecordsAndAspect)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(800, 600);
    EXPECT_DOUBLE_EQ(w.layoutAspect(), 800.0 / 600.0);
    w.mainCabinet->cropEnabled = true;
    w.mainCabinet->cropRect = QRect(0, 0, 300, 100);
    EXPECT_DOUBLE_EQ(w.layoutAspect(), 3.0);
    w.mainCabinet->cropEnabled = false;
    EXPECT_EQ(w.findScreenRecord(2), -1);
    for (int n : {1, 2}) {
        tamb::ScreenHeader h;
        h.number = n;
        h.width = 640;
        h.height = 480;
        w.mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    }
    EXPECT_EQ(w.findScreenRecord(2), static_cast<int>(w.mainCabinet->layout.records.size()) - 1);
    EXPECT_EQ(w.findScreenRecord(3), -1);
}

TEST(ScreenModes, HintSaysHowToGetBack)
{
    struct Case {
        bool escapeFree, following, shown;
        const char* key;
        const char* message;
    };
    const Case cases[] = {
        {true, false, true, "ESC", "back to VORN Desktop  -  or click the top-left corner"},
        {true, true, true, "ESC", "back to VORN Desktop"},
        {false, false, true, "", "Click the top-left corner to return to VORN Desktop"},
        {false, true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ScreenModeHint h = screenModeHintOf(c.escapeFree, c.following);
        EXPECT_EQ(h.shown, c.shown);
        EXPECT_EQ(h.keyText, QLatin1String(c.key));
        EXPECT_EQ(h.message, QLatin1String(c.message));
    }
}
