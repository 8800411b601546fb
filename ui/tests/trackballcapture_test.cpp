/*
 * Checks how the main window takes over the mouse pointer and turns its movement into trackball
 * motion. The parts meet in one shared TrackballState: while captured is set, trackballMouse
 * collects movement there, and readMouseTrackball, installed as captureCallback, drains it into
 * totalX and totalY as the board's poll does. Capture has to be on before a move counts, and
 * design mode, lost activation or Escape ends it. As the state and the TrackballResolution setting
 * outlive a window, the tests put them back for whichever test runs next.
 */
#include "base/testsupport/childtest.h"
#include "base/testsupport/scopedenv.h"
#include "windowfixture.h"

#include "base/trackball.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/trackballcapture.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A window on a layout with a trackball (header tag 116) and buttons on switches 40 and 41.
struct TrackballWindow {
    // Declared before w because w is built from boxes.neighbours(); members are destroyed in
    // reverse order, so the boxes also outlive the window.
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    explicit TrackballWindow(bool trackball = true)
    {
        // The state is shared by the whole process, so totals or a callback left by an earlier
        // test would show up here without this reset.
        trackballState() = TrackballState{};
        w.mainCabinet->newLayout(400, 300);
        w.mainCabinet->layout.setHeaderInt(116, trackball ? 1 : 0);
        w.mainCabinet->layout.setHeaderInts(115, {40, 41});
        w.show();
        windowtest::settle();
    }
    ~TrackballWindow()
    {
        // The destructor body runs while w still exists, so the window can undo its own capture
        // before the shared state is wiped.
        w.setTrackballCapture(false);
        trackballState() = TrackballState{};
    }
};

} // namespace

TEST(TrackballCapture, SetUpReadsResolutionButtonsAndWritesTheLayoutLine)
{
    struct Case {
        const char* stored;
        std::vector<std::int32_t> buttons;
        int step;
        int button0, button1;
    };
    // A stored resolution below 1 counts as 1. The buttons are taken from the two-entry list only:
    // with three entries or with one, both end up as 255.
    const Case cases[] = {
        {"0", {40, 41}, 1, 40, 41},
        {"-3", {40, 41, 42}, 1, 255, 255},
        {"4", {7}, 4, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TrackballWindow tw;
        tw.w.mainCabinet->layout.setHeaderInts(115, c.buttons);
        ASSERT_TRUE(vorn::settingsSet("TrackballResolution", c.stored));
        // Capturing starts right before the call, so err holds what setupTrackball wrote and
        // nothing from building the window.
        testing::internal::CaptureStderr();
        tw.w.setupTrackball();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(trackballState().resolution, c.step);
        // The scaled copy has to follow the clamped step, not the stored text: "4" gives 2000, and
        // "-3" gives 500.
        EXPECT_EQ(trackballState().resolution500, c.step * 500);
        EXPECT_EQ(trackballState().buttons[0], c.button0);
        EXPECT_EQ(trackballState().buttons[1], c.button1);
        EXPECT_NE(err.find("[TRACKBALL] layout: No Cursor, buttons " + std::to_string(c.button0) + " / " +
                           std::to_string(c.button1) + ", resolution " + std::to_string(c.step)),
                  std::string::npos)
            << err;
    }
    vorn::settingsSet("TrackballResolution", "1");
}

TEST(TrackballCapture, CapturedPointerBecomesTrackballMotion)
{
    TrackballWindow tw;
    tw.w.setTrackballCapture(true);
    // A reference to the shared state, so the later checks of s.captured see the current value and
    // not a snapshot.
    const TrackballState& s = trackballState();
    ASSERT_TRUE(s.captured);
    EXPECT_EQ(trackballState().captureCallback, &readMouseTrackball);
    EXPECT_EQ(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(toQPoint(s.captureCentre), tw.w.mainCabinet->rect().center())
        << "without raw input the pointer goes to the centre";
    EXPECT_EQ(QCursor::pos(), tw.w.mainCabinet->mapToGlobal(toQPoint(s.captureCentre)));
    EXPECT_TRUE(s.pointerWarps);
    // The pointer is put back after a move, so both positions are measured from the centre: x is 5
    // + 2 = 7 and y is -3 + 0 = -3. Measured from the position before it, the second move would
    // have brought x back to 2.
    EXPECT_TRUE(tw.w.trackballMouse(2, Qt::NoButton, toQPoint(s.captureCentre) + QPoint(5, -3)));
    EXPECT_TRUE(tw.w.trackballMouse(2, Qt::NoButton, toQPoint(s.captureCentre) + QPoint(2, 0)));
    // The return value counts reports and is no distance; the distance goes into the totals.
    EXPECT_EQ(readMouseTrackball(), 3);
    EXPECT_EQ(trackballState().totalX, 7);
    EXPECT_EQ(trackballState().totalY, -3);
    EXPECT_EQ(readMouseTrackball(), 0) << "the motion was taken";
    // Design mode gives the pointer back; leaving it captures again.
    tw.w.setEditMode(true);
    EXPECT_FALSE(s.captured);
    EXPECT_EQ(trackballState().captureCallback, nullptr);
    // Without capture the move is not consumed: false leaves it to the normal mouse handling.
    EXPECT_FALSE(tw.w.trackballMouse(2, Qt::NoButton, QPoint(1, 1)));
    tw.w.setEditMode(false);
    EXPECT_TRUE(s.captured);
}

TEST(TrackballCapture, ActivationReleasesAndCapturesUnlessDesigning)
{
    TrackballWindow tw;
    tw.w.setTrackballCapture(true);
    ASSERT_TRUE(trackballState().captured);
    // Another window takes the activation.
    QWidget other;
    other.show();
    other.activateWindow();
    windowtest::settle();
    // The event does not say which way the activation went. The same object serves for both
    // directions below, so the window has to ask isActiveWindow() itself.
    QEvent change(QEvent::ActivationChange);
    if (tw.w.isActiveWindow())
        GTEST_SKIP() << "the platform keeps the window active";
    QApplication::sendEvent(&tw.w, &change);
    EXPECT_FALSE(trackballState().captured);
    EXPECT_NE(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
    tw.w.activateWindow();
    windowtest::settle();
    QApplication::sendEvent(&tw.w, &change);
    // A platform may refuse to hand the activation back, so capture is expected only when the
    // window really is active again.
    if (tw.w.isActiveWindow())
        EXPECT_TRUE(trackballState().captured);
}

TEST(TrackballCapture, LayoutWithoutTrackballNeverCaptures)
{
    TrackballWindow tw(false);
    tw.w.setTrackballCapture(true);
    EXPECT_FALSE(trackballState().captured);
    EXPECT_EQ(trackballState().captureCallback, nullptr);
    EXPECT_NE(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
}

TEST(TrackballCapture, TheTouchShellNeverCaptures)
{
    // Only TAMB_TOUCH_UI as a number other than 0 is the touch shell; there the mouse stays free.
    const testsupport::ScopedEnv touch("TAMB_TOUCH_UI");
    struct Case {
        const char* value; // nullptr: unset
        bool captured;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", true}, Case{"1", false}, Case{"2", false}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // Set before the window is built, so the value is in place for construction as well as for
        // the capture call.
        touch.set(c.value);
        TrackballWindow tw;
        tw.w.setTrackballCapture(true);
        const TrackballState& s = trackballState();
        EXPECT_EQ(s.captured, c.captured);
        // Flag, callback and cursor have to agree: a blank cursor without capture would leave the
        // user with no visible pointer.
        EXPECT_EQ(s.captureCallback == &readMouseTrackball, c.captured);
        EXPECT_EQ(tw.w.mainCabinet->cursor().shape() == Qt::BlankCursor, c.captured);
    }
}

TEST(TrackballCapture, ArrowsSteerAndEscapeReleases)
{
    TrackballWindow tw;
    tw.w.setTrackballCapture(true);
    ASSERT_TRUE(trackballState().captured);
    struct Case {
        Qt::Key key;
        // A pointer to member lets one loop check a different direction flag for each key.
        vorn::AtomicField<std::uint8_t> TrackballState::*flag;
    };
    for (const Case& c :
         {Case{Qt::Key_Left, &TrackballState::left}, Case{Qt::Key_Up, &TrackballState::up},
          Case{Qt::Key_Right, &TrackballState::right}, Case{Qt::Key_Down, &TrackballState::down}}) {
        SCOPED_TRACE(int(c.key));
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(tw.w.mainCabinet, &press);
        // The flag follows the key while it is held: 1 from the press, 0 again from the release.
        EXPECT_EQ(trackballState().*c.flag, 1);
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QApplication::sendEvent(tw.w.mainCabinet, &release);
        EXPECT_EQ(trackballState().*c.flag, 0);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tw.w.mainCabinet, &escape);
    EXPECT_FALSE(trackballState().captured);
    EXPECT_EQ(trackballState().captureCallback, nullptr);
    EXPECT_NE(tw.w.mainCabinet->cursor().shape(), Qt::BlankCursor);
}

TEST(TrackballCapture, MotionAddedWhileTheBoardPollsIsNeverLost)
{
    // The interface adds motion on its thread while the board's poll takes it on the machine's
    // worker: every unit added reaches the totals once, whichever way the two interleave.
    struct Source {
        const char* name;
        std::function<void(int)> add;
        // Both readers empty their own counters into the same totals and return the number of
        // reports taken.
        std::int32_t (*reader)();
    };
    const Source sources[] = {
        {"mouse",
         [](int d) {
             // A poll can fall between these additions, so x, y and the count of one move may be
             // taken by different polls. The test therefore compares sums at the end and no single
             // poll.
             trackballState().mouseX += d;
             trackballState().mouseY -= d;
             trackballState().mouseReports += 1;
         },
         &readMouseTrackball},
        {"touch",
         [](int d) {
             trackballState().touchX += d;
             trackballState().touchY -= d;
             trackballState().touchMoves += 1;
         },
         &touchTrackballPoll},
    };
    constexpr int kAdds = 20000;
    for (const Source& c : sources) {
        SCOPED_TRACE(c.name);
        // Both sources feed the same totals, so the second one has to start from zero again.
        trackballState() = TrackballState{};
        std::atomic<bool> done{false};
        long long reports = 0;
        // The plain counter reports belongs to this thread until join(); only after that may the
        // test's thread touch it.
        std::thread board([&] {
            while (!done.load())
                reports += c.reader();
        });
        // The steps run 1, 2, 3, 1 and so on, so a lost or doubled addition changes the sum. For
        // 20000 additions that is 6666 * 6 + 1 + 2 = 39999.
        for (int i = 0; i < kAdds; ++i)
            c.add(1 + i % 3);
        done = true;
        board.join();
        // The thread may have made its last poll before the last addition, so one more read
        // collects the rest.
        reports += c.reader();
        long long expected = 0;
        for (int i = 0; i < kAdds; ++i)
            expected += 1 + i % 3;
        EXPECT_EQ(trackballState().totalX.load(), expected);
        EXPECT_EQ(trackballState().totalY.load(), -expected);
        EXPECT_EQ(reports, kAdds);
        EXPECT_EQ(c.reader(), 0) << "nothing left behind";
    }
    trackballState() = TrackballState{};
}

// The DISABLED_ prefix keeps GoogleTest from running this in a normal pass, where the platform may
// well move the pointer.
TEST(TrackballCapture, DISABLED_ChildPointerThatCannotBePutBack)
{
    // Run by the test below on a platform that moves no pointer, as Wayland does.
    TrackballWindow tw;
    tw.w.setTrackballCapture(true);
    const TrackballState& s = trackballState();
    ASSERT_TRUE(s.captured);
    ASSERT_FALSE(s.rawInput);
    EXPECT_FALSE(s.pointerWarps);
    const QPoint centre = toQPoint(s.captureCentre);
    // The pointer stays where each move left it: the next move counts only its own distance.
    EXPECT_TRUE(tw.w.trackballMouse(2, Qt::NoButton, centre + QPoint(5, 0)));
    // Measured from the position before: 5, then 8 - 5 = 3, makes 8. Measuring from the centre
    // again would give 13.
    EXPECT_TRUE(tw.w.trackballMouse(2, Qt::NoButton, centre + QPoint(8, -2)));
    EXPECT_EQ(readMouseTrackball(), 3);
    EXPECT_EQ(trackballState().totalX, 8);
    EXPECT_EQ(trackballState().totalY, -2);
}

TEST(TrackballCapture, PointerThatCannotBePutBackKeepsTheMotion)
{
    // Qt picks its platform plugin when the application object is made, so another platform needs
    // a process of its own.
    const testsupport::ChildRun run = testsupport::runChildTest(
        "TrackballCapture.DISABLED_ChildPointerThatCannotBePutBack", {{"QT_QPA_PLATFORM", "minimal"}});
    EXPECT_TRUE(run.passed) << run.out;
}

TEST(TrackballCapture, LoadingATrackballGameWritesTheLayoutLine)
{
    // The line comes from the window's own load path, without the trackball log switched on.
    trackballState() = TrackballState{};
    // Stored before the window exists, because loading the game reads it.
    ASSERT_TRUE(vorn::settingsSet("TrackballResolution", "3"));
    tamb::Layout layout = rigtest::standardLayout();
    layout.setHeaderInt(116, 1);
    layout.setHeaderInts(115, {40, 41});
    rigtest::RigGame game("rig.kpw", true, layout);
    // Starts before the window is built, since the constructor is given the game and the line may
    // be written from there on.
    testing::internal::CaptureStderr();
    {
        // The block destroys the window before the game is closed and the captured text is read.
        windowtest::Boxes boxes;
        MainWindow w(game.game.c_str(), nullptr, boxes.neighbours());
        windowtest::settle(100);
        EXPECT_TRUE(w.mainCabinet->gameLoaded);
        EXPECT_EQ(trackballState().trackballLayout, 1);
        EXPECT_EQ(trackballState().resolution, 3);
        w.setTrackballCapture(false);
    }
    defaultMachine().closeGame();
    const std::string err = testing::internal::GetCapturedStderr();
    // The newline in the expected text pins the end of the line, so a resolution of 30 would not
    // pass for 3.
    EXPECT_NE(err.find("[TRACKBALL] layout: No Cursor, buttons 40 / 41, resolution 3\n"), std::string::npos)
        << err;
    vorn::settingsSet("TrackballResolution", "1");
    trackballState() = TrackballState{};
}
