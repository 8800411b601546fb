// The classic debugger window on the demo machine (loaded through the game loader, so the host
// builds its real 6809 target) and over a fake slot: run control, the code list, the register,
// stack and statistics panels, the pattern search, the write box, watches and the wheel.
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "demo/mpu4demo.h"
#include "demoform.h"
#include "drivers/tmpu4.h"
#include "faketarget.h"
#include "forms/form.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include "base/testsupport/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

using debugui::DebugForm;

using namespace debugformtest;

// Opens the window on the loaded demo and follows the tab bar through detach, close, load and
// attach. Attached, the statistics page is tab 3 of four; detached, it is the only tab, at index
// 0. For index 3 to come back, the form has to remember the chosen page and not the number of the
// tab.
TEST(DebugFormWindow, RegisterTabsFollowTheProcessorAndKeepTheStatisticsPage)
{
    DemoForm rig;
    rig.form->open();
    EXPECT_EQ(rig.form->window()->windowTitle(), QStringLiteral("Main CPU"));
    EXPECT_EQ(rig.tabTitles(), (QStringList{"6809", "6840", "6850", "Updates"}));
    EXPECT_EQ(rig.tabs()->currentIndex(), 0);
    // Tab indexes and panel numbers are separate numberings: the first tab of this processor shows
    // panel 4, so neither may be used in place of the other.
    EXPECT_EQ(rig.impl().currentPanel, 4);
    EXPECT_TRUE(rig.get<QWidget>("Panel_6809")->isVisible());
    EXPECT_FALSE(rig.get<QWidget>("Panel_Update")->isVisible());

    // The user picks the statistics page; a game close and a new load keep it.
    rig.tabs()->setCurrentIndex(3);
    EXPECT_EQ(rig.impl().currentPanel, DebugForm::kStatisticsPanel);
    EXPECT_TRUE(rig.get<QWidget>("Panel_Update")->isVisible());
    // The form lets go of the slot before the game is closed. With no processor bound, the
    // register tabs go and the cycle field is emptied, so no old figure stays on show.
    rig.form->detach();
    EXPECT_EQ(rig.tabTitles(), QStringList{"Updates"});
    EXPECT_TRUE(rig.get<QLineEdit>("TotalCycles")->text().isEmpty());
    rig.host.closeGame();
    rig.load();
    // A new load is announced by a changed generation, which has to be raised before the attach.
    // The breakpoint tests rely on the same counter to tell a fresh load from a mere second
    // attach.
    ++rig.generation;
    rig.form->attach();
    EXPECT_EQ(rig.tabTitles(), (QStringList{"6809", "6840", "6850", "Updates"}));
    EXPECT_EQ(rig.tabs()->currentIndex(), 3);
    EXPECT_EQ(rig.impl().currentPanel, DebugForm::kStatisticsPanel);

    // A game close alone does not make the page the user's choice.
    rig.tabs()->setCurrentIndex(0);
    // While detached, the statistics page is the current tab simply because no other exists. The
    // attach must not take that for a choice and has to return to tab 0.
    rig.form->detach();
    rig.form->attach();
    EXPECT_EQ(rig.tabs()->currentIndex(), 0);

    // The second slot of a board without a second processor.
    rig.slave->open();
    EXPECT_EQ(rig.slave->window()->windowTitle(), QStringLiteral("Slave CPU"));
    EXPECT_EQ(rig.slave->window()->objectName(), QStringLiteral("SlaveDebugWindow"));
    // With no processor behind the slot the window still opens, but it stays unattached: only the
    // statistics tab is there and all five run buttons are disabled.
    EXPECT_EQ(rig.tabTitles(rig.slave.get()), QStringList{"Updates"});
    EXPECT_EQ(rig.runButtons(rig.slave.get()), std::vector<bool>(5, false));
    EXPECT_FALSE(rig.slave->impl().attached);
}

// Presses the buttons and then runs a slice by hand, since a press only sets the run mode and the
// instruction itself is executed in the next slice. The growth of the trace count serves as the
// number of instructions executed.
TEST(DebugFormWindow, StepAndStopRunOneInstructionAndHighlightThePc)
{
    DemoForm rig;
    rig.form->open();
    ASSERT_EQ(debugger::runMode(0), debugger::kRunning);
    rig.slice(5);
    // Taken after five free-running slices, whose instruction count is not known here, so every
    // later check is relative to this value.
    const int before = debugger::traceCount(0);

    // Holds after every stop: the list starts at the pc, that first line alone has the highlight
    // colour, and the PC edit shows the same address as four hex digits. The address of a line is
    // kept in its UserRole data, so the check does not depend on the disassembly text.
    auto highlighted = [&rig] {
        QListWidget* code = rig.code();
        EXPECT_GT(code->count(), 0);
        const uint32_t pc = debugger::pc(0);
        EXPECT_EQ(code->item(0)->data(Qt::UserRole).toUInt(), pc);
        EXPECT_EQ(code->item(0)->background().color(), QColor(255, 255, 192));
        for (int i = 1; i < code->count(); ++i)
            EXPECT_NE(code->item(i)->background().color(), QColor(255, 255, 192)) << i;
        EXPECT_TRUE(rig.get<QLineEdit>("M6809_PC")->text() == debugui::hexText(pc, 4));
    };

    // STOP while running: one more instruction, then stopped.
    rig.click("Stop");
    rig.slice();
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    // Exactly one more than before: the slice after STOP must not run on to its end as a
    // free-running slice would.
    EXPECT_EQ(debugger::traceCount(0), before + 1);
    highlighted();

    // STEP: one instruction per press, and the stop notice refreshed the list at the new pc.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        const uint32_t pc = debugger::pc(0);
        rig.click("Step");
        rig.slice();
        // The extra 1 is the instruction that STOP ran, so the third step ends at before + 4.
        EXPECT_EQ(debugger::traceCount(0), before + 1 + step);
        // This holds as long as none of the three stepped instructions branches to itself, which
        // is worth knowing when the demo program is changed.
        EXPECT_NE(debugger::pc(0), pc);
        highlighted();
    }
    EXPECT_EQ(rig.runButtons(), (std::vector<bool>{true, true, true, false, true}));
}

// Fast stepping is a timer that asks for one single step per tick. The test separates the two
// halves, the tick that requests the step and the slice that performs it, and checks the state
// after each.
TEST(DebugFormWindow, FastStepStepsOncePerTickUntilStop)
{
    DemoForm rig;
    rig.openStopped();
    const int before = debugger::traceCount(0);
    rig.click("FastStep");
    EXPECT_TRUE(rig.impl().stepTimer->isActive());
    EXPECT_EQ(rig.impl().stepTimer->interval(), 100);
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        // The timeout signal is invoked directly, so a tick comes exactly where the test wants it,
        // without waiting out the 100 ms interval.
        QMetaObject::invokeMethod(rig.impl().stepTimer, "timeout");
        // The tick only sets the mode. The slice below executes the instruction and drops the mode
        // back to stopped, ready for the next tick.
        EXPECT_EQ(debugger::runMode(0), debugger::kSingleStep);
        rig.slice();
        EXPECT_EQ(debugger::traceCount(0), before + tick);
        EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
        // Between two ticks the core is stopped, yet the buttons must show a running machine: STOP
        // has to stay enabled, or the user could not end the stepping.
        EXPECT_EQ(rig.runButtons(), (std::vector<bool>{false, false, false, true, true}));
        EXPECT_EQ(rig.code()->item(0)->data(Qt::UserRole).toUInt(), debugger::pc(0));
    }
    // Without a tick the processor stays where it is.
    rig.slice();
    EXPECT_EQ(debugger::traceCount(0), before + 3);

    rig.click("Stop");
    EXPECT_FALSE(rig.impl().stepTimer->isActive());
    rig.slice();
    // Three ticks and one more: STOP runs its single instruction here too, although the processor
    // was already standing between ticks.
    EXPECT_EQ(debugger::traceCount(0), before + 4);
    EXPECT_EQ(rig.runButtons(), (std::vector<bool>{true, true, true, false, true}));
}

// Walks through the run modes and checks that the buttons and the refresh timer change together;
// the display needs polling only while the processor runs freely.
TEST(DebugFormWindow, RunButtonsAndTheRefreshTimerFollowTheRunMode)
{
    DemoForm rig;
    // One situation with the action that reaches it and the state expected afterwards; the button
    // flags are in the order that runButtons returns them.
    struct Case {
        const char* situation;
        std::function<void()> reach;
        std::vector<bool> buttons; // RUN, STEP, FAST STEP, STOP, RESET
        bool refreshing;
    };
    // The order matters, since each action starts from the state left by the one before: "running"
    // opens the detached form, "stopped" needs it running, and "running again" needs it stopped.
    const Case cases[] = {
        {"detached", [&rig] { rig.form->detach(); }, {false, false, false, false, false}, false},
        {"running", [&rig] { rig.form->open(); }, {false, false, false, true, true}, true},
        {"stopped",
         [&rig] {
             rig.click("Stop");
             // Without this slice the STOP press would still be pending and the buttons would be
             // compared too early.
             rig.slice();
         },
         {true, true, true, false, true},
         false},
        {"running again", [&rig] { rig.click("Run"); }, {false, false, false, true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        c.reach();
        EXPECT_EQ(rig.runButtons(), c.buttons);
        EXPECT_EQ(rig.impl().refreshTimer->isActive(), c.refreshing);
    }
    // "Update" freezes the display while running and starts it again.
    ASSERT_EQ(debugger::runMode(0), debugger::kRunning);
    // The button is a toggle that starts switched on, so the first click stops the timer and the
    // second starts it, while the processor keeps running throughout.
    rig.click("Update");
    EXPECT_FALSE(rig.impl().refreshTimer->isActive());
    rig.click("Update");
    EXPECT_TRUE(rig.impl().refreshTimer->isActive());
    EXPECT_EQ(rig.impl().refreshTimer->interval(), 100);

    // TRACE follows "Trace" while stopped.
    rig.click("Stop");
    rig.slice();
    EXPECT_FALSE(rig.get<QWidget>("Trace")->isEnabled());
    rig.click("Traceon");
    EXPECT_TRUE(rig.get<QWidget>("Trace")->isEnabled());
    // The box does more than enable the TRACE button: it also sets the slot's own flag in the
    // core.
    EXPECT_TRUE(debugger::slot(0)->traceRegisters);
}

// Compares the number of code lines with the height of the list, then follows the addresses from
// line to line, and last moves the list by typing an address.
TEST(DebugFormWindow, CodeLinesFitTheListAndFollowTheAddress)
{
    DemoForm rig;
    rig.openStopped();
    QListWidget* code = rig.code();
    // Measured anew at each call, because the viewport changes with the window. The division drops
    // a partly visible row, so room for two and a half rows gives 2, and max keeps at least one
    // line in a very low list.
    auto lines = [code] { return std::max(1, code->viewport()->height() / DebugForm::kCodeRowHeight); };
    EXPECT_EQ(code->count(), lines());

    QWidget* w = rig.form->window();
    // The heights go down and then up, so both removing surplus lines and adding new ones are
    // covered.
    for (int height : {900, 700, 1000}) {
        SCOPED_TRACE(height);
        w->resize(w->width(), height);
        // Lets the layout pass the new window height on to the list; without it the old viewport
        // height would be measured.
        QApplication::processEvents();
        EXPECT_EQ(code->count(), lines());
        EXPECT_GT(code->count(), 1);
    }
    // Each line starts where the previous instruction ended.
    for (int i = 1; i < code->count(); ++i) {
        char text[512];
        const uint32_t at = code->item(i - 1)->data(Qt::UserRole).toUInt();
        const int length = debugger::disassemble(0, at, text, sizeof text);
        // The step is the instruction length, but at least 1, so an address that disassembles to
        // length 0 still moves the list on. A two-byte instruction at 8000 puts the next line at
        // 8002.
        EXPECT_EQ(code->item(i)->data(Qt::UserRole).toUInt(), at + uint32_t(std::max(1, length)));
    }

    QLineEdit* address = rig.get<QLineEdit>("CodeAddress");
    address->clear();
    // Typed key by key into an emptied edit, so the form sees each partial text as well; only the
    // end result counts. The part before the colon is the page and the part after it the address,
    // both hexadecimal.
    QTest::keyClicks(address, QStringLiteral("1F:8000"));
    EXPECT_EQ(rig.impl().codePage, 0x1F);
    EXPECT_EQ(rig.impl().codeAddress, 0x8000);
    EXPECT_EQ(code->item(0)->data(Qt::UserRole).toUInt(), 0x8000u);
    // Looking at another address must not change the run mode.
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
}

// A running refresh compares the processor's cycle count with the one it drew last and leaves the
// list alone when they are equal; codeFills counts how often the list was really rebuilt.
TEST(DebugFormWindow, ARunningRefreshWithoutCyclesDrawsNothing)
{
    DemoForm rig;
    rig.form->open();
    ASSERT_EQ(debugger::runMode(0), debugger::kRunning);
    // This first refresh brings the form up to the current cycle count. Only after it can the next
    // two be expected to find nothing new.
    rig.impl().refresh();
    const int fills = rig.impl().codeFills;
    rig.impl().refresh();
    rig.impl().refresh();
    EXPECT_EQ(rig.impl().codeFills, fills);
    rig.slice();
    QMetaObject::invokeMethod(rig.impl().refreshTimer, "timeout");
    // One slice has advanced the cycles, so a single tick fills the list exactly once and then
    // remembers the new count as its base.
    EXPECT_EQ(rig.impl().codeFills, fills + 1);
    EXPECT_EQ(rig.impl().cycleBase, debugger::totalCycles(0));
}

// The wheel over the code list has two targets. Normally it scrolls the memory view beside the
// list; in the trace listing mode it scrolls the list itself. Each half also checks that the other
// target stayed where it was.
TEST(DebugFormWindow, TheWheelOverTheCodeListScrollsMemoryOrTheListing)
{
    DemoForm rig;
    rig.openStopped();
    QListWidget* code = rig.code();
    QWidget* viewport = code->viewport();
    debugui::MemView* view = rig.impl().memView;
    QApplication::processEvents();
    // The view knows its number of rows only after it has been laid out, hence the event
    // processing above; with 0 rows the scroll checks would prove nothing.
    ASSERT_GT(view->rows, 0);
    const uint32_t top = view->topAddress;
    const int lines = code->count();

    // The enter event goes first because wheelToMemory is expected to be settled by it, before any
    // turn of the wheel arrives.
    enter(viewport);
    EXPECT_TRUE(rig.impl().wheelToMemory);
    // In Qt one notch of a common wheel is 120, and a negative value means turning towards the
    // user, which moves on to higher addresses.
    wheel(viewport, -120);
    EXPECT_GT(view->topAddress, top);
    EXPECT_EQ(code->count(), lines);
    EXPECT_EQ(code->verticalScrollBar()->value(), 0);

    // The trace listing (run mode 8) holds more lines than fit: the wheel moves it a line a turn.
    debugger::setRunMode(0, debugger::kStoppedListing);
    for (int i = 0; i < 200; ++i)
        code->addItem(QString::number(i));
    QApplication::processEvents();
    const uint32_t memoryTop = view->topAddress;
    // Entered again, since the run mode has changed since the last enter event and the target has
    // to be chosen anew.
    enter(viewport);
    EXPECT_FALSE(rig.impl().wheelToMemory);
    wheel(viewport, -120);
    wheel(viewport, -120);
    // Two notches down move the listing from 0 to 2 and one notch up brings it back to 1, so each
    // notch counts as a single line and not as the usual several.
    EXPECT_EQ(code->verticalScrollBar()->value(), 2);
    wheel(viewport, 120);
    EXPECT_EQ(code->verticalScrollBar()->value(), 1);
    EXPECT_EQ(view->topAddress, memoryTop);
}

// The form has to work with any of these controls gone. They are deleted after the window has
// opened, so a plain pointer to one of them, kept from the opening, would dangle at the next
// refresh.
TEST(DebugFormWindow, MissingControlsAreSkipped)
{
    DemoForm rig;
    rig.openStopped();
    for (const char* name : {"Stack", "Cycles", "SearchData", "Value", "LoadBar", "M6809_B", "Traceon"})
        delete rig.get<QWidget>(name);
    // A step refreshes all panels. The fields checked below stand beside deleted ones, for
    // instance A beside B, which shows that one absent control does not end the refresh early.
    rig.click("Step");
    rig.slice();
    EXPECT_EQ(rig.code()->item(0)->data(Qt::UserRole).toUInt(), debugger::pc(0));
    EXPECT_EQ(rig.get<QLineEdit>("TotalCycles")->text(), QString::number(debugger::totalCycles(0)));
    EXPECT_EQ(rig.get<QLineEdit>("M6809_A")->text(), debugui::hexText(rig.drv->board.a(), 2));
    // Without a pattern edit nothing is searched; without a value edit 0 is written.
    const int fills = rig.impl().codeFills;
    rig.click("Search");
    EXPECT_FALSE(rig.form->searching());
    EXPECT_EQ(rig.impl().codeFills, fills);
    // The byte is set to 0x55 first, so that reading 0 afterwards can only come from the write
    // button.
    debugger::writeMemory(0, 0x0123, 0x55);
    rig.get<QLineEdit>("WriteAddress")->setText(QStringLiteral("123"));
    rig.click("Write");
    EXPECT_EQ(debugger::readMemory(0, 0x0123), 0);
    // Detach and attach touch the whole set of controls once more, now with several of them gone.
    rig.form->detach();
    EXPECT_EQ(rig.runButtons(), std::vector<bool>(5, false));
    rig.form->attach();
    EXPECT_EQ(rig.runButtons(), (std::vector<bool>{true, true, true, false, true}));
}

// Types into the register edits and looks at the processor after each key, since there is no
// confirming Enter: every intermediate text is a value that gets written.
TEST(DebugFormRegisters, EditsWriteOnEveryKeystrokeUnlessReadOnly)
{
    DemoForm rig;
    rig.openStopped();
    MPU4_20& b = rig.drv->board;
    QLineEdit* a = rig.get<QLineEdit>("M6809_A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), debugui::hexText(b.a(), 2));
    a->clear();
    // Real key presses are needed here. QLineEdit signals an edit by the user for them but not for
    // clear or setText, so the clearing above does not write a value by itself.
    QTest::keyClick(a, Qt::Key_3);
    EXPECT_EQ(b.a(), 0x03);
    QTest::keyClick(a, Qt::Key_C);
    // The whole text is read again after each key: "3" gives 03, then "3C" gives 3C.
    EXPECT_EQ(b.a(), 0x3C);

    // No digits write 0; binary entries read their 0 and 1 characters.
    QLineEdit* bEdit = rig.get<QLineEdit>("M6809_B");
    bEdit->setText(QStringLiteral("zz"));
    // setText alone would not count as typing, so one more key sets off the write; the text still
    // has no hex digit and reads as 0.
    QTest::keyClick(bEdit, Qt::Key_Z);
    EXPECT_EQ(b.b(), 0x00);
    QLineEdit* flags = rig.get<QLineEdit>("M6809_flags");
    flags->clear();
    QTest::keyClicks(flags, QStringLiteral("10x000001"));
    // The x is skipped, which leaves the binary digits 10000001, or 0x81.
    EXPECT_EQ(b.cc, 0x81u);

    // The direct page is shown but not written.
    const int dp = rig.registerIndex("M6809_DP");
    // A negative index would mean that the register is not in the list, and the comparison below
    // would then say nothing about it.
    ASSERT_GE(dp, 0);
    const uint32_t dpBefore = debugger::getRegister(0, dp);
    QLineEdit* dpEdit = rig.get<QLineEdit>("M6809_DP");
    dpEdit->clear();
    QTest::keyClicks(dpEdit, QStringLiteral("5A"));
    EXPECT_EQ(debugger::getRegister(0, dp), dpBefore);

    // The page latch moves the code list to the new bank.
    const int fills = rig.impl().codeFills;
    QLineEdit* latch = rig.get<QLineEdit>("Pagelatch");
    latch->clear();
    QTest::keyClick(latch, Qt::Key_1);
    EXPECT_EQ(debugger::page(0), 1);
    // Writing the page refills the list once, for the one key pressed. Each line keeps its page in
    // the role after UserRole, next to its address.
    EXPECT_EQ(rig.impl().codeFills, fills + 1);
    EXPECT_EQ(rig.code()->item(0)->data(Qt::UserRole + 1).toInt(), 1);
}

// While the user is typing in a register edit, a refresh must not replace the text under the
// cursor, but it still has to update the other edits.
TEST(DebugFormRegisters, ARefreshLeavesTheEditBeingTyped)
{
    DemoForm rig;
    rig.openStopped();
    QWidget* w = rig.form->window();
    w->activateWindow();
    // A widget reports keyboard focus only when its window is the active one, so the window is
    // activated explicitly before the focus is checked.
    QApplication::setActiveWindow(w);
    QLineEdit* a = rig.get<QLineEdit>("M6809_A");
    a->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(a->hasFocus());
    // Set from code, this text is not written to the processor. That leaves the edit and the
    // register different on purpose, with 7 in the edit and 12 in A.
    a->setText(QStringLiteral("7"));
    debugger::setRegister(0, rig.registerIndex("M6809_A"), 0x12);
    debugger::setRegister(0, rig.registerIndex("M6809_B"), 0x34);
    rig.impl().refresh();
    EXPECT_EQ(a->text(), QStringLiteral("7"));
    EXPECT_EQ(rig.get<QLineEdit>("M6809_B")->text(), QStringLiteral("34"));
    // The refresh works in one direction only: it must not write the unfinished text into the
    // register either.
    EXPECT_EQ(rig.drv->board.a(), 0x12);
}

// Builds the expected second line piece by piece and compares it whole, because the columns of the
// stack list depend on exact spacing.
TEST(DebugFormRegisters, TheStackListShowsTheStackWindowInLinesOfSixteen)
{
    DemoForm rig;
    rig.openStopped();
    // The demo's stack window runs from S to 0x2000: 20 bytes.
    debugger::setRegister(0, rig.registerIndex("M6809_S"), 0x2000 - 20);
    // Stores the 20 values 0x41 to 0x54, the letters A to T, from 0x1FEC upwards.
    for (uint32_t i = 0; i < 20; ++i)
        debugger::writeMemory(0, 0x2000 - 20 + i, int(0x41 + i));
    rig.impl().refresh();
    QListWidget* stack = rig.get<QListWidget>("Stack");
    // 20 bytes make one full line of 16 and a rest of 4, so the second line starts at 0x1FEC + 16
    // = 0x1FFC.
    ASSERT_EQ(stack->count(), 2);
    QString second = QStringLiteral("00001FFC ");
    QString chars;
    for (uint32_t i = 16; i < 20; ++i) {
        // The expectation is built from what the core reads back, not from the values written
        // above, so it describes the memory as the list sees it.
        const int byte = debugger::readMemory(0, 0x2000 - 20 + i, 0, 0);
        second += QLatin1Char(' ') + debugui::hexText(uint32_t(byte), 2);
        chars += byte >= 32 && byte <= 126 ? QChar(char16_t(byte)) : QLatin1Char('.');
    }
    // Each of the 12 absent bytes is replaced by three spaces, the width of a blank and two
    // digits, so the characters stay in the same column as in a full line.
    second += QString(12 * 3, QLatin1Char(' ')) + QStringLiteral("  ") + chars;
    EXPECT_EQ(stack->item(1)->text(), second);
    EXPECT_TRUE(stack->item(0)->text().startsWith(QStringLiteral("00001FEC ")));
    // Eight address digits and a blank, 16 bytes of three characters, two blanks and 16
    // characters: 75 in all.
    EXPECT_EQ(stack->item(0)->text().size(), 9 + 48 + 2 + 16);
}

// Checks the figures computed by the form: cycles per second from a replaced clock, the total from
// a movable mark, and the load from slice times set by hand.
TEST(DebugFormRegisters, CycleFieldsAndStatistics)
{
    DemoForm rig;
    qint64 now = 1000;
    // The form asks this function for the time, so the test alone decides how many milliseconds
    // lie between two refreshes.
    rig.impl().clock = [&now] { return now; };
    rig.form->open();
    rig.slice();
    rig.impl().refresh();
    // No time has passed on the replaced clock, so there is no interval to divide by and the field
    // shows 0.
    EXPECT_EQ(rig.get<QLineEdit>("CyclesPerSecond")->text(), QStringLiteral("0"));
    const uint32_t base = rig.impl().cycleBase;
    rig.slice(2);
    now += 10;
    rig.impl().refresh();
    const uint64_t ran = debugger::totalCycles(0) - base;
    // Cycles since the last refresh, scaled from 10 milliseconds to a second: 500 cycles would
    // show as 50000.
    EXPECT_EQ(rig.get<QLineEdit>("CyclesPerSecond")->text(), QString::number(ran * 1000 / 10));
    EXPECT_EQ(rig.get<QLineEdit>("TotalCycles")->text(), QString::number(debugger::totalCycles(0)));
    rig.click("Button1");
    EXPECT_EQ(rig.get<QLineEdit>("TotalCycles")->text(), QStringLiteral("0"));
    // The button does not reset the processor's counter. It moves the mark up to the current
    // total, and the field shows the distance from the mark.
    EXPECT_EQ(debugger::cycleMark(0), debugger::totalCycles(0));

    struct Timing {
        double executeMs, freeMs;
        const char* load;
        const char* execute;
        const char* idle;
    };
    // Load is the execute time as a percentage of execute plus free time, and the two times are
    // shown in microseconds: 3 ms and 1 ms give 75, 3000 and 1000. With both at zero there is
    // nothing to divide, and the load shows as 100.
    const Timing timings[] = {
        {0, 0, "100", "0", "0"}, {3, 1, "75", "3000", "1000"}, {0.5, 9.5, "5", "500", "9500"}};
    // The statistics page is the last tab for every processor, so it is reached by the tab count
    // and not by a fixed index.
    rig.tabs()->setCurrentIndex(rig.tabs()->count() - 1);
    for (const Timing& t : timings) {
        SCOPED_TRACE(t.load);
        debugger::setSliceTiming(t.executeMs, t.freeMs);
        rig.impl().refreshStatistics();
        EXPECT_EQ(rig.get<QLineEdit>("Load")->text(), QLatin1String(t.load));
        EXPECT_EQ(rig.get<QLineEdit>("ExecuteTime")->text(), QLatin1String(t.execute));
        EXPECT_EQ(rig.get<QLineEdit>("FreeTime")->text(), QLatin1String(t.idle));
        EXPECT_EQ(rig.get<QProgressBar>("LoadBar")->value(), QString::fromLatin1(t.load).toInt());
        EXPECT_FALSE(rig.get<QLineEdit>("LampUpdates")->text().isEmpty());
    }
    EXPECT_EQ(debugui::binaryText(0x81, 8), QStringLiteral("10000001"));
    // Only the lowest digits are kept: 5 is 101 in binary, and a width of 2 leaves 01.
    EXPECT_EQ(debugui::binaryText(5, 2), QStringLiteral("01"));
}

// Places similar byte runs in the fake memory so that each pattern has a near miss beside its
// match, then checks the address fields that a match moves and a failed search leaves alone.
TEST(DebugFormMemory, ThePatternSearchSkipsWildcardsAndStartsAfterTheAddress)
{
    FakeForm rig;
    rig.put(0x00, {0x12, 0x55, 0x34});
    rig.put(0x10, {0x12, 0x00, 0x35});
    rig.put(0x40, {0x12, 0x99, 0x34});
    rig.put(0x1FE, {0x12, 0x77});
    rig.attachFake();
    struct Case {
        const char* pattern;
        const char* from;
        const char* found; // empty: no match, nothing moves
    };
    // From 0, "12**34" passes over the run at 0 itself and the 35 at 10, and finds 40. From 40 it
    // finds nothing, so the search does not wrap round to 0. "1277" matches the last bytes at 1FE,
    // but "127700" has no third byte there. A single digit makes no whole byte and finds nothing.
    const Case cases[] = {
        {"12**34", "0", "40"}, {"12**3", "0", "10"}, {"12**34", "40", ""},
        {"1277", "0", "1FE"},  {"127700", "0", ""},  {"1", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Put back to 0 for each case, so that a leftover from an earlier match cannot pass for
        // this one's result.
        rig.get<QLineEdit>("MemAddress")->setText(QStringLiteral("0"));
        rig.searchFor(c.pattern, c.from);
        const QString expected = *c.found ? QLatin1String(c.found) : QLatin1String(c.from);
        EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), expected);
        EXPECT_EQ(rig.get<QLineEdit>("MemAddress")->text(), *c.found ? expected : QStringLiteral("0"));
        if (*c.found) {
            EXPECT_EQ(rig.get<QLineEdit>("CodeAddress")->text(), expected);
            EXPECT_EQ(rig.impl().codeAddress, int(debugui::parseHex(expected)));
        }
    }
    // Searching on from a match finds the next one.
    rig.searchFor("12", "10");
    // The 12 at 10 is the starting point and is passed over, so repeated searches move forward
    // from match to match.
    EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), QStringLiteral("40"));

    // While the machine runs with "Update" on the search does nothing.
    debugger::setRunMode(0, debugger::kRunning);
    rig.get<QLineEdit>("SearchAddress")->setText(QStringLiteral("0"));
    // The count of memory reads shows that the search did not even start, which an unchanged
    // address field alone would not prove.
    const int reads = rig.spaces.reads;
    rig.searchFor("12**34", "0");
    EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.spaces.reads, reads);
    // With "Update" off it runs.
    rig.click("Update");
    rig.searchFor("12**34", "0");
    EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), QStringLiteral("40"));
}

// The search works through memory in chunks and returns to the event loop between them. The test
// needs a space far too large for one go and a timer that counts how often the loop got its turn.
TEST(DebugFormMemory, ASearchOverFourGigabytesKeepsTheEventLoopTurning)
{
    FakeForm rig;
    rig.spaces.bigSpace = 0;
    // The size needs 64 bits, since 2 to the power of 32 no longer fits in 32 and would become 0.
    rig.spaces.bigSize = uint64_t{1} << 32;
    // Five bytes into the fourth chunk, so three whole chunks have to be searched without a match
    // first.
    constexpr uint32_t at = 3 * uint32_t(DebugForm::kSearchChunk) + 5;
    // The bytes are computed on request, so no memory of that size is allocated. All are 0 except
    // the two of the pattern.
    rig.spaces.bigByte = [](uint64_t a) { return a == at ? 0xA5 : a == at + 1 ? 0x5A : 0; };
    rig.attachFake();
    rig.get<QLineEdit>("SearchData")->setText(QStringLiteral("A55A"));
    rig.click("Search");
    ASSERT_TRUE(rig.form->searching());
    // The same button starts and stops the search, and its caption tells which of the two a press
    // will do.
    EXPECT_EQ(rig.get<QAbstractButton>("Search")->text(), QStringLiteral("Stop"));
    int turns = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&turns] { ++turns; });
    // A timer with interval 0 fires whenever the event loop gets round to it, so it stands for the
    // user's own events waiting during the search.
    beat.start(0);
    while (rig.form->searching())
        QApplication::processEvents();
    EXPECT_GE(turns, 2);
    EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), debugui::hexText(at, 1));
    EXPECT_EQ(rig.get<QAbstractButton>("Search")->text(), QStringLiteral("Search"));

    // A search with no match can be stopped part way.
    rig.get<QLineEdit>("SearchData")->setText(QStringLiteral("FFEE"));
    rig.click("Search");
    // Lets part of the search run. The pattern occurs nowhere in the space, so the search is still
    // busy when the second press comes.
    QApplication::processEvents();
    ASSERT_TRUE(rig.form->searching());
    rig.click("Search");
    EXPECT_FALSE(rig.form->searching());
    // Stopping counts as finding nothing: the address of the previous match stays in the field.
    EXPECT_EQ(rig.get<QLineEdit>("SearchAddress")->text(), debugui::hexText(at, 1));
}

// Writes the same value in each width and compares four bytes, so both the byte order and the
// number of bytes stored are seen.
TEST(DebugFormMemory, TheWriteBoxStoresMostSignificantByteFirst)
{
    FakeForm rig;
    rig.attachFake();
    struct Case {
        const char* width;
        int type;
        std::vector<int> stored; // bytes at 100..103
    };
    // The narrower widths take the low end of the value: of 12345678 a word stores 56 78 and a
    // byte 78. The last case repeats the word in space 2, to show that the space list decides
    // where it goes.
    const Case cases[] = {{"DWordWise", 0, {0x12, 0x34, 0x56, 0x78}},
                          {"WordWise", 0, {0x56, 0x78, 0, 0}},
                          {"ByteWise", 0, {0x78, 0, 0, 0}},
                          {"WordWise", 2, {0x56, 0x78, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        for (int space : {0, 2})
            std::fill(rig.spaces.bytes[size_t(space)].begin(), rig.spaces.bytes[size_t(space)].end(), 0);
        rig.get<QComboBox>("Type")->setCurrentIndex(c.type);
        // The handler is called by name after the index is set, so the panel has taken over the
        // new space before anything is written.
        rig.form->form()->dispatch(QStringLiteral("TypeChange"), QStringLiteral("OnChange"), nullptr,
                                   nullptr);
        rig.get<QAbstractButton>(c.width)->setChecked(true);
        rig.get<QLineEdit>("WriteAddress")->setText(QStringLiteral("100"));
        rig.get<QLineEdit>("Value")->setText(QStringLiteral("12345678"));
        rig.click("Write");
        const auto& mem = rig.spaces.bytes[size_t(c.type)];
        EXPECT_EQ(std::vector<int>(mem.begin() + 0x100, mem.begin() + 0x104), c.stored);
        // 2 - type names the other one of the two spaces, 2 for 0 and 0 for 2. It was cleared
        // above and must still be empty.
        EXPECT_EQ(rig.spaces.bytes[size_t(2 - c.type)][0x100], 0);
    }
    EXPECT_EQ(rig.get<QLineEdit>("Value")->maxLength(), 8);
}

// The one edit menu serves many controls, and what a command does depends on the control it was
// opened over. The test runs it over the memory address and over a register edit, then closes,
// detaches and deletes in turn.
TEST(DebugFormMemory, PopupCommandsOpenWatchesAndMoveThePanels)
{
    FakeForm rig;
    rig.attachFake();
    QMenu* menu = rig.form->form()->findMenu(QStringLiteral("EditMenu"));
    ASSERT_TRUE(menu);
    auto run = [&](const char* item, QWidget* on) {
        // The form reads this property to learn which control the menu was opened over, so it has
        // to be set before the command is dispatched.
        menu->setProperty("PopupComponent", QVariant::fromValue(on));
        rig.form->form()->dispatch(QLatin1String(item), QStringLiteral("OnClick"), nullptr, nullptr);
    };
    QLineEdit* mem = rig.get<QLineEdit>("MemAddress");
    mem->setText(QStringLiteral("1A0"));
    rig.get<QComboBox>("Type")->setCurrentIndex(2);
    run("AddWatch1Click", mem);
    QLineEdit* x = rig.get<QLineEdit>("M68000D0");
    x->setText(QStringLiteral("00000120"));
    run("AddWatch1Click", x);
    auto& watches = rig.impl().watches;
    ASSERT_EQ(watches.size(), 2u);
    // Opened over the memory address, the watch takes its space from the type list; opened over
    // the register, it gets space 0 and the register's text as its address, even though the list
    // still stands at 2.
    EXPECT_EQ(watches[0]->type, 2);
    EXPECT_EQ(watches[0]->startAddress, 0x1A0u);
    EXPECT_EQ(watches[1]->type, 0);
    EXPECT_EQ(watches[1]->startAddress, 0x120u);
    EXPECT_EQ(watches[1]->view->slot, 0);
    EXPECT_TRUE(watches[1]->form->window->isVisible());

    // Create takes the memory panel's address and space.
    rig.form->form()->dispatch(QStringLiteral("CreateWatchClick"), QStringLiteral("OnClick"), nullptr,
                               nullptr);
    ASSERT_EQ(watches.size(), 3u);
    // The memory edit still holds 1A0, because adding a watch from a register does not move the
    // memory panel.
    EXPECT_EQ(watches[2]->startAddress, 0x1A0u);

    // Display Memory and Display Code move the panels to the control's text.
    run("DisplayMemoryClick", x);
    EXPECT_EQ(mem->text(), QStringLiteral("00000120"));
    run("DisplayCodeClick", x);
    EXPECT_EQ(rig.get<QLineEdit>("CodeAddress")->text(), QStringLiteral("00000120"));
    EXPECT_EQ(rig.impl().codeAddress, 0x120);

    // Closing the form hides the watches; a detach points them at no slot; Delete closes them.
    rig.form->window()->close();
    // Closing only hides the watches: they stay in the list, still bound to their slot, and the
    // checks below go on using them.
    EXPECT_FALSE(watches[0]->form->window->isVisible());
    EXPECT_FALSE(rig.impl().refreshTimer->isActive());
    rig.form->detach();
    // Slot -1 means no slot. It is set in the watches as well as in the main view, so nothing goes
    // on reading a slot that was given up.
    EXPECT_EQ(watches[0]->view->slot, -1);
    EXPECT_EQ(rig.impl().memView->slot, -1);
    rig.form->form()->dispatch(QStringLiteral("DeleteWatchClick"), QStringLiteral("OnClick"), nullptr,
                               nullptr);
    EXPECT_TRUE(watches.empty());
}
