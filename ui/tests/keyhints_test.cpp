// The shortcut hints over the layout's buttons.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "windowfixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Only position, size and shortcut are set; the slot's other fields keep whatever ButtonSlot gives
// them by default.
ButtonSlot keyButton(int x, int y, int w, int h, int shortcut)
{
    ButtonSlot b;
    b.x = x, b.y = y, b.width = w, b.height = h, b.shortcut = shortcut;
    return b;
}

// boxes is declared before w because w's initializer calls boxes.neighbours(); members are
// destroyed in reverse order, so the window also goes before the boxes it was given.
struct HintWindow {
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    HintWindow()
    {
        w.mainCabinet->newLayout(200, 150);
        w.show();
        windowtest::settle();
    }
    // The body runs before the members are destroyed, so the hints are withdrawn while the window
    // still exists, also when a failed ASSERT has left the test early.
    ~HintWindow() { w.showKeyHints(false); }
};

} // namespace

TEST(KeyHints, OneHintPerVisibleButtonWithAShortcut)
{
    HintWindow hw;
    Cabinet* c = hw.w.mainCabinet;
    const ViewMapping map = c->viewMapping();
    // Layout x of the first column right of the visible front.
    const int pastRight = static_cast<int>((c->width() - map.offsetX) / map.scaleX) + 2;
    // The mapping is inverted here: layout = (widget - offset) / scale. The + 2 makes up for the
    // truncating cast. With a height of 401, offset 0 and scale 2 the quotient 200.5 becomes 200,
    // which still maps inside at 400, while 202 maps to 404 and is past the edge.
    const int pastBottom = static_cast<int>((c->height() - map.offsetY) / map.sy()) + 2;
    c->buttonSlots = {
        keyButton(10, 10, 20, 20, 65),         // inside: "A"
        keyButton(pastRight, 10, 20, 20, 66),  // starts right of the front: none
        keyButton(10, pastBottom, 20, 20, 67), // starts below it: none
        keyButton(190, 140, 300, 300, 116),    // starts inside, reaches past the edge: "F5"
        keyButton(50, 50, 20, 20, 0),          // no shortcut
        keyButton(60, 60, 20, 20, -1),         // no shortcut
    };
    hw.w.showKeyHints(true);
    // An ASSERT, since the next lines index the list. Entries 0 and 1 are the first and fourth
    // slots, so the hints keep the order of the slots.
    ASSERT_EQ(hw.w.keyHints.size(), 2);
    auto* first = static_cast<Cabinet::HintWindow*>(hw.w.keyHints[0]);
    auto* second = static_cast<Cabinet::HintWindow*>(hw.w.keyHints[1]);
    EXPECT_EQ(first->text(), QStringLiteral("A"));
    EXPECT_EQ(second->text(), QStringLiteral("F5"));
    // A hint that took the activation would draw the keyboard away from the main window.
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // Centred on the button, two pixels high.
    const int bx = static_cast<int>(10 * map.scaleX + map.offsetX),
              by = static_cast<int>(10 * map.sy() + map.offsetY);
    // Position and size are truncated separately, as the expected centre needs whole pixels. With
    // scale 2 and offset 0 the button spans 20 to 60, and a hint 12 wide starts at 20 + (40 - 12)
    // / 2 = 34.
    const int bw = static_cast<int>(20 * map.scaleX), bh = static_cast<int>(20 * map.sy());
    const QPoint global = c->mapToGlobal(QPoint(bx, by));
    EXPECT_EQ(first->pos(),
              QPoint(global.x() + (bw - first->width()) / 2, global.y() + (bh - first->height()) / 2 - 2));

    // Withdrawn hints leave the screen at once, not when their deletion comes round.
    const QPointer<QWidget> shown = first;
    hw.w.showKeyHints(false);
    EXPECT_TRUE(hw.w.keyHints.isEmpty());
    // QPointer turns null when its widget is deleted, so this proves that the hint is hidden but
    // not yet destroyed, and that isVisible() may be called on it.
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
}

TEST(KeyHints, NoneWithoutShortcuts)
{
    HintWindow hw;
    hw.w.mainCabinet->buttonSlots = {keyButton(10, 10, 20, 20, 0)};
    hw.w.showKeyHints(true);
    EXPECT_TRUE(hw.w.keyHints.isEmpty());
}

TEST(KeyHints, CtrlYShowsThemUntilYIsLetGoOrTheProgramIsLeft)
{
    HintWindow hw;
    hw.w.mainCabinet->buttonSlots = {keyButton(10, 10, 20, 20, 65)};
    QKeyEvent ctrlY(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(hw.w.handleKeyPress(&ctrlY));
    ASSERT_EQ(hw.w.keyHints.size(), 1);
    QWidget* shown = hw.w.keyHints[0];
    // Auto-repeat of the held key keeps the same hints.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier, QString(), true);
    hw.w.handleKeyPress(&again);
    ASSERT_EQ(hw.w.keyHints.size(), 1);
    EXPECT_EQ(hw.w.keyHints[0], shown);
    // The release carries no Ctrl modifier: letting go of Ctrl before Y must still take the hints
    // down.
    QKeyEvent y(QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier);
    hw.w.handleKeyRelease(&y);
    EXPECT_TRUE(hw.w.keyHints.isEmpty());

    hw.w.showKeyHints(true);
    ASSERT_EQ(hw.w.keyHints.size(), 1);
    // The signal is emitted by hand, so no real change of focus is needed. No events are processed
    // before the check, so the hints have to go within the emit itself.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(hw.w.keyHints.isEmpty());
}

TEST(KeyHints, BuiltForTheScreenThatHasTheKey)
{
    HintWindow hw;
    hw.w.mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader([] {
        tamb::ScreenHeader h;
        h.number = 1;
        h.width = 320;
        h.height = 240;
        return h;
    }()));
    MainWindow::ScreenWin& screen = hw.w.addScreenWindow(1, QRect(50, 50, 320, 240));
    windowtest::settle();
    Cabinet* s = screen.cabinet;
    ASSERT_TRUE(s->keyPressHook) << "the screen's Cabinet has the window's key hooks";
    // The two cabinets differ in both count and letters: two hints starting with "B" can only come
    // from the screen's slots, while one hint reading "A" would mean the main cabinet was used.
    hw.w.mainCabinet->buttonSlots = {keyButton(10, 10, 20, 20, 65)};
    s->buttonSlots = {keyButton(10, 10, 20, 20, 66), keyButton(40, 10, 20, 20, 67)};
    QKeyEvent ctrlY(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier);
    // Sent to the screen's Cabinet rather than to handleKeyPress, so the key has to travel through
    // the hook checked above.
    QApplication::sendEvent(s, &ctrlY);
    ASSERT_EQ(hw.w.keyHints.size(), 2);
    EXPECT_EQ(static_cast<Cabinet::HintWindow*>(hw.w.keyHints[0])->text(), QStringLiteral("B"));
    EXPECT_EQ(hw.w.cabinet, hw.w.mainCabinet) << "the window's current cabinet is put back";
    hw.w.closeScreenWindows();
}
