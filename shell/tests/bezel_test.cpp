// The bezel's placement of the machine view, its face, its repaints and its loading plate.
#include "shell/bezel.h"
#include "shell/widgetkit.h"

#include "base/testsupport/scopedenv.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tallies the paint and resize events that reach the object it filters. Adding the comparison's
// bool counts 0 or 1, and returning false lets the event go on, so the watched widget behaves as
// it would without the filter.
struct Counter : QObject {
    int paints = 0;
    int resizes = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        resizes += e->type() == QEvent::Resize;
        return false;
    }
};

// The window owns the bezel, and the bezel becomes the parent of the machine widget in SetUp, so
// nothing here is deleted by hand.
struct ShellBezel : ::testing::Test {
    QWidget window;
    vorn::Bezel* bezel = new vorn::Bezel(&window);
    QWidget* machine = new QWidget;
    int placements = 0;

    void SetUp() override
    {
        // Set before the machine widget goes in, so that a placement caused by setMachineWidget is
        // counted too. Tests therefore compare against a count they took themselves.
        bezel->placed = [this] { ++placements; };
        bezel->setMachineWidget(machine);
    }
    // No layout ties the two together, so the window and the bezel are each given the size.
    void sized(int w, int h)
    {
        window.resize(w, h);
        bezel->setGeometry(0, 0, w, h);
    }
};

TEST_F(ShellBezel, PlacesTheMachineView)
{
    struct Case {
        const char* name;
        QSize bezelSize;
        bool edgeToEdge;
        QRect canvas, view;
        bool fitted;
        QRect expected;
    };
    // The frame takes 22 on each side: 844 - 44 = 800 and 644 - 44 = 600. A 1600 x 600 canvas fits
    // that at scale 0.5, is 300 high and starts at 22 + (600 - 300) / 2 = 172; its right half
    // starts at 22 + 800 * 0.5 = 422. Fitted edge to edge, 400 x 300 scales by 1080 / 300 = 3.6 to
    // 1440 wide, leaving (1920 - 1440) / 2 = 240 on the left.
    const Case cases[] = {
        {"framed, no canvas", {844, 644}, false, {}, {}, false, {22, 22, 800, 600}},
        {"framed, half of a two-machine canvas",
         {844, 644},
         false,
         {0, 0, 1600, 600},
         {800, 0, 800, 600},
         false,
         {422, 172, 400, 300}},
        {"edge to edge, not fitted",
         {844, 644},
         true,
         {0, 0, 1600, 600},
         {800, 0, 800, 600},
         false,
         {0, 0, 844, 644}},
        {"edge to edge, fitted",
         {1920, 1080},
         true,
         {0, 0, 400, 300},
         {0, 0, 400, 300},
         true,
         {240, 0, 1440, 1080}},
        {"negative canvas fills the area",
         {844, 644},
         false,
         {0, 0, -5, 300},
         {0, 0, 400, 300},
         false,
         {22, 22, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sized(c.bezelSize.width(), c.bezelSize.height());
        bezel->setEdgeToEdge(c.edgeToEdge);
        bezel->setMachineRects(c.canvas, c.view, c.fitted);
        bezel->placeMachine();
        EXPECT_EQ(machine->geometry(), c.expected);
    }
    EXPECT_GT(placements, 0);
    EXPECT_EQ(machine->parentWidget(), bezel);
    // Smaller than its frame: the machine view gets no size at all, framed or with a canvas.
    for (const QRect& canvas : {QRect(), QRect(0, 0, 400, 300)}) {
        // The two frame sides need 44, so 30 would leave an inner width of -14.
        sized(30, 30);
        bezel->setEdgeToEdge(false);
        bezel->setMachineRects(canvas, canvas, false);
        bezel->placeMachine();
        EXPECT_TRUE(machine->geometry().isEmpty()) << machine->geometry().width();
        EXPECT_TRUE(bezel->machineRect(QRect(0, 0, 400, 300)).isEmpty());
    }
}

TEST_F(ShellBezel, MachineRectCarriesEveryCanvasRectangle)
{
    sized(844, 644);
    bezel->setMachineRects(QRect(0, 0, 1600, 600), QRect(800, 0, 800, 600), false);
    // Both machines' halves share the canvas's scale of 0.5 and its top at 172, so this one ends
    // where the other begins, at 22 + 400 = 422.
    EXPECT_EQ(bezel->machineRect(QRect(0, 0, 800, 600)), QRect(22, 172, 400, 300));
    EXPECT_EQ(bezel->machineRect(QRect(0, 0, 1600, 600)), QRect(22, 172, 800, 300));
    window.move(100, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect local = bezel->machineRect(QRect(800, 0, 800, 600));
    // The expected position comes from mapToGlobal, not from the 100, 50 asked for, as the window
    // system may put the window elsewhere.
    const QRect global = bezel->screenRectFor(QRect(800, 0, 800, 600));
    EXPECT_EQ(global.size(), local.size());
    EXPECT_EQ(global.topLeft(), bezel->mapToGlobal(local.topLeft()));
}

TEST_F(ShellBezel, GeometryIsSetOnlyWhenItDiffers)
{
    sized(844, 644);
    Counter counter;
    machine->installEventFilter(&counter);
    bezel->placeMachine();
    // Taken after one placement has settled the geometry. The two further calls each run the
    // placed callback, yet must send the machine no resize.
    const int before = placements;
    bezel->placeMachine();
    bezel->placeMachine();
    QApplication::processEvents();
    EXPECT_EQ(counter.resizes, 0);
    EXPECT_EQ(placements, before + 2);
    // The same rectangles again run no placement at all.
    bezel->setMachineRects({}, {}, false);
    EXPECT_EQ(placements, before + 2);
}

TEST_F(ShellBezel, FaceHidesTheMachineOnlyWhenFramed)
{
    sized(844, 644);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the paints of the first showing pass before the counter goes in, so the single paint
    // below belongs to setBezelActive.
    QApplication::processEvents();
    Counter counter;
    bezel->installEventFilter(&counter);

    bezel->setBezelActive(true);
    QApplication::processEvents();
    EXPECT_TRUE(machine->isHidden());
    EXPECT_EQ(counter.paints, 1);
    bezel->setBezelActive(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    // The face stays active throughout: going edge to edge only brings the machine back, and
    // returning to the frame hides it again.
    bezel->setEdgeToEdge(true);
    EXPECT_FALSE(machine->isHidden());
    bezel->setEdgeToEdge(false);
    EXPECT_TRUE(machine->isHidden());
    bezel->setBezelActive(false);
    EXPECT_FALSE(machine->isHidden());
    EXPECT_EQ(bezel->message, QStringLiteral("Choose a game from the library"));
}

TEST_F(ShellBezel, LoadingPlateCoversTheMachineOrTheFramedArea)
{
    sized(844, 644);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bezel->showLoading(QString());
    // The plate is made at the first showing with a name, not by a call with an empty one.
    EXPECT_EQ(bezel->loadingPlate, nullptr);

    bezel->setMachineRects(QRect(0, 0, 1600, 600), QRect(800, 0, 800, 600), false);
    bezel->showLoading(QStringLiteral("Sample Game"));
    ASSERT_NE(bezel->loadingPlate, nullptr);
    EXPECT_TRUE(bezel->loadingPlate->isVisible());
    EXPECT_EQ(bezel->loadingPlate->geometry(), QRect(422, 172, 400, 300));
    EXPECT_EQ(bezel->loadingPlate->text, QStringLiteral("Sample Game"));

    // With the face up the plate takes the whole framed area, 800 x 600 at 22, 22, in place of the
    // machine's rectangle. The same plate object is reused.
    bezel->setBezelActive(true);
    vorn::LoadingPlate* plate = bezel->loadingPlate;
    bezel->showLoading(QStringLiteral("Other"));
    EXPECT_EQ(bezel->loadingPlate, plate);
    EXPECT_EQ(plate->geometry(), QRect(22, 22, 800, 600));

    bezel->showLoading(QString());
    EXPECT_TRUE(plate->isHidden());
}

TEST_F(ShellBezel, LoadingShotGrabsTheWindowOnEveryShowing)
{
    sized(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath(QStringLiteral("loading.png"));
    const testsupport::ScopedEnv env("VORN_LOADING_SHOT");
    env.set(shot.toLocal8Bit().constData());
    bezel->showLoading(QStringLiteral("First"));
    // Read straight after showLoading, with no event loop between, so the picture must be written
    // before that call returns.
    QImage first(shot);
    ASSERT_FALSE(first.isNull());
    // The grab is in device pixels: a 400 x 300 window at ratio 2 gives 800 x 600.
    EXPECT_EQ(first.size(), window.size() * window.devicePixelRatio());
    // Without the removal the file of the first showing would satisfy the last check.
    QFile::remove(shot);
    bezel->showLoading(QString());
    EXPECT_FALSE(QFile::exists(shot));
    bezel->showLoading(QStringLiteral("Second"));
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
