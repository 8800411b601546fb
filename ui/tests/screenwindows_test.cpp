/*
 * Tests the separate windows that a MainWindow opens for the numbered screens of a layout:
 * placing, closing, hiding, rebuilding, removing, adding and mirroring them. The main Cabinet's
 * layout holds one header record per screen, while an entry of screens pairs a window with a
 * Cabinet that carries its own copy of the layout. A test puts the headers in place first, opens
 * windows with addScreenWindow, rebuildScreenWindows or newScreen, and then checks records and
 * windows against each other. A close by hand in design mode goes through the stubbed message box,
 * whose answer and call count live in the fixture.
 */
#include "windowfixture.h"

#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenmodes.h"
#include "ui/screenwindow.h"

#include <QMessageBox>

#include <stdexcept>

namespace {

// A main window whose layout declares extra screens 1..count.
struct ScreensWindow {
    // Must stay declared before w: members are built in the order of declaration, and the
    // initializer of w already calls boxes.neighbours().
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    // Counts the calls of the message box stub, so that a test can also prove that no question was
    // put.
    int asked = 0;
    // What the stub returns. With No a screen survives a close in design mode, so a test that
    // wants the removal has to switch to Yes first.
    int answer = QMessageBox::No;
    // The headers go behind whatever newLayout put into the list. Their indexes are therefore
    // looked up by number with findScreenRecord, and a pop_back on the list takes the header of
    // the highest screen.
    explicit ScreensWindow(int count)
    {
        w.mainCabinet->newLayout(800, 600);
        for (int n = 1; n <= count; ++n) {
            tamb::ScreenHeader h;
            h.number = n;
            h.width = 640;
            h.height = 480;
            w.mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
        }
        // The stub captures this, so it is valid only while the fixture stays at its address. Its
        // expectations run on each question, whichever test caused it.
        w.messageBox = [this](int, const QString& title, const QString& text, int, int defaultButton) {
            ++asked;
            EXPECT_EQ(title, QStringLiteral("Confirm Delete"));
            EXPECT_EQ(text, QStringLiteral("Are you sure?"));
            EXPECT_EQ(defaultButton, int(QMessageBox::No));
            return answer;
        };
    }
    // Reads the flag from the main layout, not from a screen's copy. A missing header fails the
    // expectation and then yields false, because the negative index must not reach the cast to
    // size_t.
    bool hiddenFlag(int number) const
    {
        tamb::ScreenHeader h;
        const int index = w.findScreenRecord(number);
        EXPECT_GE(index, 0);
        return index >= 0 && w.mainCabinet->layout.records[std::size_t(index)].toScreenHeader(h) && h.hidden;
    }
};

} // namespace

TEST(ScreenWindows, OuterFrameLiesOnTheAskedRectangle)
{
    ScreensWindow sw(1);
    MainWindow::ScreenWin& s = sw.w.addScreenWindow(1, QRect(100, 100, 800, 600));
    ASSERT_TRUE(s.window);
    windowtest::settle();
    // The asked rectangle includes the title bar and borders. QWidget::geometry() leaves those
    // out, so the native frame is compared instead.
    EXPECT_EQ(nativeFrameRect(s.window), QRect(100, 100, 800, 600));
    EXPECT_EQ(s.cabinet->screenIndex, 1);
    EXPECT_EQ(s.cabinet->parentWidget(), s.window.data());
    EXPECT_EQ(sw.w.mainCabinet->screenCabinets.back().data(), s.cabinet);
    EXPECT_EQ(s.cabinet->layout.records.size(), sw.w.mainCabinet->layout.records.size())
        << "the layout mirrored";
    EXPECT_TRUE(s.window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(s.window->windowFlags() & Qt::WindowMinimizeButtonHint);
}

// Outside design mode a close drops just the window: no question, and the header stays for the
// next rebuild. In design mode the same close means deleting the screen, so it asks first, and No
// must leave both window and header alone.
TEST(ScreenWindows, ClosingByHandKeepsTheScreenOutsideDesignMode)
{
    struct Case {
        const char* name;
        bool design;
        int answer;
        int asked;
        bool windowStays;
        bool headerStays;
    };
    const Case cases[] = {
        {"outside design mode", false, QMessageBox::Yes, 0, false, true},
        {"design mode, No", true, QMessageBox::No, 1, true, true},
        {"design mode, Yes", true, QMessageBox::Yes, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensWindow sw(2);
        sw.answer = c.answer;
        sw.w.addScreenWindow(1, QRect(10, 10, 300, 200));
        // Closing may delete the window. A QPointer then turns null, where a plain pointer would
        // dangle in the checks below.
        QPointer<MainWindow::ScreenWindow> window = sw.w.addScreenWindow(2, QRect(400, 10, 300, 200)).window;
        sw.w.mainCabinet->editMode = c.design;
        window->close();
        windowtest::settle();
        EXPECT_EQ(sw.asked, c.asked);
        // A window stays only if it both exists and is visible, so closing by hiding and closing
        // by deleting both count as gone.
        EXPECT_EQ(!window.isNull() && window->isVisible(), c.windowStays);
        EXPECT_EQ(sw.w.screens.size(), c.windowStays ? 2u : 1u);
        EXPECT_EQ(sw.w.findScreenRecord(2) >= 0, c.headerStays);
        // The layout is edited exactly when the header went; closing a mere view is no edit.
        EXPECT_EQ(sw.w.layoutEdited, !c.headerStays);
        // A close in design mode asks and may delete the screen, so the mode is left before sw
        // goes out of scope.
        sw.w.mainCabinet->editMode = false;
    }
}

TEST(ScreenWindows, HidingTwiceRestoresWindowsAndHeaders)
{
    ScreensWindow sw(2);
    sw.w.addScreenWindow(1, QRect(10, 10, 300, 200));
    sw.w.addScreenWindow(2, QRect(400, 10, 300, 200));
    sw.w.toggleScreensHidden();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(sw.hiddenFlag(n));
        // The position n - 1 works because the windows were added in the order 1, 2.
        EXPECT_FALSE(sw.w.screens[std::size_t(n - 1)].window->isVisible());
        tamb::ScreenHeader h;
        // The index comes from the main layout but is used on screen 1's copy. That holds only as
        // long as both lists have the same records in the same order.
        ASSERT_TRUE(
            sw.w.screens[0].cabinet->layout.records[std::size_t(sw.w.findScreenRecord(n))].toScreenHeader(h));
        EXPECT_TRUE(h.hidden) << "the screens' own layouts follow";
    }
    sw.w.toggleScreensHidden();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(sw.hiddenFlag(n));
        EXPECT_TRUE(sw.w.screens[std::size_t(n - 1)].window->isVisible());
    }
    // Hiding changes header records, yet it must not mark the layout as edited.
    EXPECT_FALSE(sw.w.layoutEdited);
    // A window without a header is shown.
    sw.w.mainCabinet->layout.records.pop_back();
    // Header 2 was last in the list and is now gone, so this third toggle hides screen 1 but finds
    // no flag for window 2.
    sw.w.toggleScreensHidden();
    EXPECT_TRUE(sw.w.screens[1].window->isVisible());
    EXPECT_FALSE(sw.w.screens[0].window->isVisible());
}

// withCabinet makes another Cabinet the current one while a callback runs. The main Cabinet has to
// come back on each way out, a thrown exception included, or later work would go to the wrong
// screen.
TEST(ScreenWindows, CurrentCabinetIsRestoredAfterAHookThrows)
{
    ScreensWindow sw(1);
    Cabinet* s = sw.w.addScreenWindow(1, QRect(10, 10, 300, 200)).cabinet;
    Cabinet* seen = nullptr;
    // The switch can be seen only from inside the callback, so the current Cabinet is noted there
    // and compared afterwards.
    sw.w.withCabinet(s, [&] { seen = sw.w.cabinet; });
    EXPECT_EQ(seen, s);
    EXPECT_EQ(sw.w.cabinet, sw.w.mainCabinet);
    EXPECT_THROW(sw.w.withCabinet(s, [] { throw std::runtime_error("hook failed"); }), std::runtime_error);
    EXPECT_EQ(sw.w.cabinet, sw.w.mainCabinet);
    // A design hook of the screen runs on the screen's Cabinet.
    ASSERT_TRUE(s->designMenuHook);
    // The hook belongs to the screen's Cabinet, but the mark has to arrive in the MainWindow's
    // layoutEdited.
    s->layoutEditedHook();
    EXPECT_TRUE(sw.w.layoutEdited);
    // Closing all by the program asks nothing and keeps the screens.
    sw.w.mainCabinet->editMode = true;
    // Design mode is on and the stub would answer No. Had this taken the path of a close by hand,
    // asked would be 1 and the screen would still be listed.
    sw.w.closeScreenWindows();
    EXPECT_TRUE(sw.w.screens.empty());
    EXPECT_EQ(sw.asked, 0);
    EXPECT_GE(sw.w.findScreenRecord(1), 0);
    sw.w.mainCabinet->editMode = false;
}

TEST(ScreenWindows, EveryHeaderGetsAWindowOnRebuild)
{
    struct Case {
        const char* name;
        int count;
        bool design;
    };
    for (const Case& c : {Case{"no headers", 0, false}, Case{"three headers", 3, false},
                          Case{"design mode carried", 2, true}}) {
        SCOPED_TRACE(c.name);
        ScreensWindow sw(c.count);
        if (c.count > 0) {
            // Screen 1 starts hidden ('G').
            tamb::ScreenHeader h;
            // The cast is valid because count > 0 guarantees a header with number 1;
            // findScreenRecord gives a negative index for an unknown number.
            const std::size_t index = std::size_t(sw.w.findScreenRecord(1));
            ASSERT_TRUE(sw.w.mainCabinet->layout.records[index].toScreenHeader(h));
            h.hidden = true;
            sw.w.mainCabinet->layout.records[index] = tamb::LayoutRecord::fromScreenHeader(h);
        }
        sw.w.mainCabinet->editMode = c.design;
        // No header has number 9, so the rebuild must drop this window. With three headers, 4
        // entries afterwards would mean that it survived.
        sw.w.addScreenWindow(9, QRect(0, 0, 100, 100));
        sw.w.rebuildScreenWindows();
        ASSERT_EQ(sw.w.screens.size(), std::size_t(c.count)) << "the old window closed";
        EXPECT_EQ(sw.w.mainCabinet->screenCabinets.size(), std::size_t(c.count));
        EXPECT_EQ(sw.w.cabinet, sw.w.mainCabinet);
        for (int i = 0; i < c.count; ++i) {
            const MainWindow::ScreenWin& s = sw.w.screens[std::size_t(i)];
            EXPECT_EQ(s.cabinet->screenIndex, i + 1);
            // Only screen 1, at i = 0, was flagged hidden. Its window is still created and listed,
            // just not shown.
            EXPECT_EQ(s.window->isVisible(), i != 0);
            EXPECT_EQ(s.cabinet->editMode, c.design);
        }
        sw.w.mainCabinet->editMode = false;
    }
}

// Deleting screen 2 of four must close the gap in three places at once: header numbers, tag 61 of
// the components and the screenIndex of the open Cabinets. Old 3 becomes 2 and old 4 becomes 3.
TEST(ScreenWindows, RemovingAScreenRenumbersHeadersComponentsAndWindows)
{
    ScreensWindow sw(4);
    // One component on each screen (tag 61), one on the main glass.
    for (int n = 0; n <= 4; ++n) {
        tamb::RecTags tags = tamb::RecTags::make(2, 10 * n, 10, 20, 20, 0);
        // The component for n = 0 gets no tag 61. Read with the default 0 it counts as the main
        // glass, and the scan below leaves it out.
        if (n > 0)
            tamb::setTagInt(tags.base, 61, n);
        tamb::LayoutRecord r;
        r.type = 2;
        ASSERT_TRUE(r.fromRecTags(tags));
        sw.w.mainCabinet->layout.records.push_back(r);
    }
    sw.w.rebuildScreenWindows();
    ASSERT_EQ(sw.w.screens.size(), 4u);
    sw.answer = QMessageBox::Yes;
    sw.w.mainCabinet->editMode = true;
    // Entry 1 is screen 2, as the rebuild listed the windows in header order.
    sw.w.screens[1].window->close();
    windowtest::settle();
    sw.w.mainCabinet->editMode = false;
    ASSERT_EQ(sw.w.screens.size(), 3u);
    std::vector<int> headers, componentScreens;
    // Both lists are gathered in record order, so the comparison with {1, 2, 3} also shows that
    // the surviving records kept their order.
    for (const tamb::LayoutRecord& r : sw.w.mainCabinet->layout.records) {
        tamb::ScreenHeader h;
        tamb::RecTags tags;
        if (r.type == tamb::kScreenHeaderType && r.toScreenHeader(h))
            headers.push_back(h.number);
        else if (r.decode(tags) && tamb::tagInt(tags.base, 61, 0) != 0)
            componentScreens.push_back(tamb::tagInt(tags.base, 61, 0));
    }
    EXPECT_EQ(headers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(componentScreens, (std::vector<int>{1, 2, 3}))
        << "screen 2's component went, 3 and 4 moved down";
    std::vector<int> shown;
    for (const MainWindow::ScreenWin& s : sw.w.screens)
        shown.push_back(s.cabinet->screenIndex);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    // The last window was screen 4 before. Its copy must have followed the removal as well, which
    // the equal record counts show.
    EXPECT_EQ(sw.w.screens[2].cabinet->layout.records.size(), sw.w.mainCabinet->layout.records.size());
    EXPECT_TRUE(sw.w.layoutEdited);
}

TEST(ScreenWindows, NewScreenIsCentredAndMirroringStopsAtOnePass)
{
    ScreensWindow empty(0);
    empty.w.mainCabinet->layout.records.clear();
    empty.w.newScreen();
    EXPECT_TRUE(empty.w.screens.empty()) << "nothing without component records";

    ScreensWindow sw(1);
    sw.w.rebuildScreenWindows();
    sw.w.newScreen();
    ASSERT_EQ(sw.w.screens.size(), 2u);
    const QRect area = screenAreasOf(&sw.w).available;
    tamb::ScreenHeader h;
    ASSERT_TRUE(sw.w.mainCabinet->layout.records[std::size_t(sw.w.findScreenRecord(2))].toScreenHeader(h));
    // The offset is half of the space left over. An available area of 1920 x 1040 at 0,0 gives
    // left (1920 - 1024) / 2 = 448 and top (1040 - 768) / 2 = 136; on an area smaller than the
    // screen the offsets turn negative.
    EXPECT_EQ(QRect(h.left, h.top, h.width, h.height),
              QRect(area.x() + (area.width() - 1024) / 2, area.y() + (area.height() - 768) / 2, 1024, 768));
    // Nothing in this test turns design mode on, so newScreen must have done it.
    EXPECT_TRUE(sw.w.screens[1].cabinet->editMode);
    EXPECT_TRUE(sw.w.layoutEdited);
    // A copy's own hook coming back during the pass does nothing.
    Cabinet* first = sw.w.screens[0].cabinet;
    int passes = 0;
    // The hook calls the mirroring again from within a mirroring pass. Without a guard the two
    // would call each other over and over.
    sw.w.mainCabinet->layoutChangedHook = [&](Cabinet* c) {
        ++passes;
        sw.w.mirrorLayoutToViews(c);
    };
    // One record fewer in the first screen's copy makes the direction of the pass visible: the
    // main layout and the second screen must both shrink to this size.
    first->layout.records.pop_back();
    sw.w.mirrorLayoutToViews(first);
    EXPECT_EQ(sw.w.mainCabinet->layout.records.size(), first->layout.records.size());
    EXPECT_EQ(sw.w.screens[1].cabinet->layout.records.size(), first->layout.records.size());
    EXPECT_FALSE(sw.w.mirroring);
    // One call of the hook is allowed but not required; a second one would mean that the nested
    // call had started a pass of its own.
    EXPECT_LE(passes, 1);
}
