// The debugger windows the main window hosts and the core's stop notice reaching them.
#include "badgamefiles.h"
#include "base/debugreport.h"
#include "debugger/core/debugger.h"
#include "debugger/core/state.h"
#include "debugger/ui/vorndebugger.h"
#include "hostfakes.h"
#include "machine/loader/loadgame.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

#include <thread>

namespace {

struct DebugWindow {
    windowtest::Boxes boxes;
    std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>(nullptr, nullptr, boxes.neighbours());
    std::vector<hostfakes::FakeDebugForm*> forms;
    std::vector<int> formSlots;
    hostfakes::FakeMachineDebugger* machine = nullptr;
    int machinesMade = 0;
    DebugWindow()
    {
        // Some tests load the demo game: a test run alone has no loader installed yet.
        installGameLoader();
        debugger::reset();
        w->hosts.makeDebugForm = [this](MainWindow&, int slot, DebugFormSlot::Host host) {
            auto f = std::make_unique<hostfakes::FakeDebugForm>();
            f->host = std::move(host);
            forms.push_back(f.get());
            formSlots.push_back(slot);
            return f;
        };
        w->hosts.makeMachineDebugger = [this](MainWindow& window) -> MachineDebuggerSlot* {
            ++machinesMade;
            machine = new hostfakes::FakeMachineDebugger(&window);
            return machine;
        };
    }
    ~DebugWindow()
    {
        w.reset();
        debugger::reset();
    }
    // The core's notice as a machine thread raises it.
    static void stopFromMachineThread(int slot)
    {
        std::thread t([slot] { debugger::state().stopNotifier(slot); });
        t.join();
    }
};

} // namespace

TEST(DebuggerWindows, OneFormPerSlotMadeOnce)
{
    DebugWindow d;
    d.w->openDebugger(1);
    d.w->openDebugger(0);
    d.w->openDebugger(1);
    d.w->openDebugger(2);
    ASSERT_EQ(d.forms.size(), 2u);
    EXPECT_EQ(d.formSlots, (std::vector<int>{1, 0}));
    EXPECT_EQ(d.forms[0]->shown, 2);
    EXPECT_EQ(d.forms[1]->shown, 1);
    EXPECT_EQ(d.forms[0]->host.loadCount(), d.w->mainCabinet->loadGeneration);
}

TEST(DebuggerWindows, WithoutTheWindowsTheCommandsSaySo)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // Both debuggers are in this build; a window without their makers says so.
    w.hosts.makeMachineDebugger = nullptr;
    w.openMachineDebugger();
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Debugger is not available in this version"));
    w.lastStatusText.clear();
    w.hosts.makeDebugForm = nullptr;
    w.openDebugger(0);
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Debugger is not available in this version"));
    EXPECT_FALSE(w.debugForms[0]);
}

TEST(DebuggerWindows, TheMenuOpensTheClassicFormsAndLoadsAndClosesReachThem)
{
    DebugWindow d;
    const char* items[] = {"ClassicDebugger2", "ClassicDebugger1"};
    for (const char* item : items) {
        QAction* a = d.w->formAction(QLatin1String(item));
        ASSERT_TRUE(a) << item;
        a->trigger();
    }
    ASSERT_EQ(d.forms.size(), 2u);
    EXPECT_EQ(d.formSlots, (std::vector<int>{1, 0}));
    EXPECT_EQ(d.forms[0]->shown, 1);
    EXPECT_EQ(d.forms[1]->shown, 1);

    badgames::DemoCopy demo;
    ASSERT_TRUE(d.w->mainCabinet->loadGame(demo.game.toStdString(), false))
        << defaultMachine().lastLoadError();
    for (auto* f : d.forms) {
        EXPECT_EQ(f->attached, 1);
        EXPECT_EQ(f->detached, 0);
    }
    // A second load leaves the first game and attaches again.
    ASSERT_TRUE(d.w->mainCabinet->loadGame(demo.game.toStdString(), false));
    for (auto* f : d.forms) {
        EXPECT_EQ(f->attached, 2);
        EXPECT_EQ(f->detached, 1);
    }
    d.w->exitGame();
    for (auto* f : d.forms)
        EXPECT_EQ(f->detached, 2);
}

TEST(DebuggerWindows, TheClassicFormFollowsTheDemoMachine)
{
    windowtest::Boxes boxes;
    auto w = std::make_unique<MainWindow>(nullptr, nullptr, boxes.neighbours());
    // The program's start puts the core's gate into the host, so that loads build the targets.
    debugger::installHostLink();
    installGameLoader();
    badgames::DemoCopy demo;
    ASSERT_TRUE(w->mainCabinet->loadGame(demo.game.toStdString(), false)) << defaultMachine().lastLoadError();
    w->openDebugger(0);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("MainDebugWindow"))
            window = top;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Main CPU"));
    QTabBar* tabs = window->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    auto titles = [tabs] {
        QStringList t;
        for (int i = 0; i < tabs->count(); ++i)
            t << tabs->tabText(i);
        return t;
    };
    EXPECT_EQ(titles(), (QStringList{"6809", "6840", "6850", "Updates"}));
    EXPECT_TRUE(debugger::enabled(0));
    w->exitGame();
    EXPECT_EQ(titles(), QStringList{"Updates"});
    w.reset();
    // One list: two calls give two lists, whose ends do not meet.
    const QWidgetList tops = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(tops.cbegin(), tops.cend(), [](QWidget* top) {
        return top->objectName() == QLatin1String("MainDebugWindow");
    }));
    debugger::reset();
}

TEST(DebuggerWindows, StopNoticeArrivesOnTheGuiThread)
{
    DebugWindow d;
    d.w->openDebugger(0);
    d.w->openDebugger(1);
    ASSERT_TRUE(debugger::state().stopNotifier);
    d.stopFromMachineThread(0);
    EXPECT_EQ(d.forms[0]->notified, 0) << "posted, not run on the machine's thread";
    windowtest::settle();
    EXPECT_EQ(d.forms[0]->notified, 1);
    EXPECT_EQ(d.forms[1]->notified, 0);
    d.stopFromMachineThread(2);
    windowtest::settle();
    EXPECT_EQ(d.forms[0]->notified + d.forms[1]->notified, 1) << "slot 2 has no form";
    // Report lines (breakpoint logs) reach the diagnostics window the same way.
    std::vector<std::pair<int, std::string>> lines;
    d.w->neighbours.dataWindowLog = [&](int code, const std::string& text) {
        lines.emplace_back(code, text);
    };
    std::thread([] { debugger::report(debugger::kReportCode, "bp hit"); }).join();
    EXPECT_TRUE(lines.empty());
    windowtest::settle();
    EXPECT_EQ(lines, (std::vector<std::pair<int, std::string>>{{debugger::kReportCode, "bp hit"}}));
    // The window removes its hooks when it goes.
    d.w.reset();
    EXPECT_FALSE(debugger::state().stopNotifier);
    EXPECT_FALSE(debugger::hasReportSink());
}

TEST(DebuggerWindows, StopRemovesTheRunToBreakpointAndPendingStepsGoOn)
{
    DebugWindow d;
    debugger::attachTarget(0, debugger::DebugTarget{});
    debugger::attachTarget(1, debugger::DebugTarget{});
    d.w->openMachineDebugger();
    ASSERT_TRUE(d.machine);
    EXPECT_EQ(d.machine->filled, 1);
    EXPECT_TRUE(d.machine->isVisible());
    d.w->openMachineDebugger();
    EXPECT_EQ(d.machinesMade, 1);
    EXPECT_EQ(d.machine->filled, 1) << "already visible: the processor list stays";

    debugger::Breakpoint bp;
    bp.address = 0x1234;
    ASSERT_TRUE(debugger::addBreakpoint(0, bp));
    d.machine->tempBreakpoint = 0;
    d.machine->tempBreakpointSlot = 0;
    d.machine->currentSlot = 1;
    d.w->debugStopped(0);
    EXPECT_EQ(debugger::breakpointCount(0, debugger::kExecute), 0) << "removed although another slot shows";
    EXPECT_EQ(d.machine->tempBreakpoint, -1);
    windowtest::settle();
    EXPECT_EQ(d.machine->refreshed, 0) << "not the slot on show";

    d.machine->currentSlot = 0;
    d.machine->stepsLeft = 2;
    d.w->debugStopped(0);
    EXPECT_EQ(d.machine->stepped, 0) << "on the next turn";
    windowtest::settle();
    EXPECT_EQ(d.machine->stepped, 1);
    EXPECT_EQ(d.machine->refreshed, 0);
    d.machine->stepsLeft = 0;
    d.w->debugStopped(0);
    windowtest::settle();
    EXPECT_EQ(d.machine->refreshed, 1);

    d.machine->hide();
    d.w->debugStopped(0);
    windowtest::settle();
    EXPECT_EQ(d.machine->refreshed, 1) << "a hidden debugger ignores the notice";
}

TEST(DebuggerWindows, TheDebugMenuOpensTheDebuggerWindowOnEitherProcessor)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    debugger::reset();
    debugger::attachTarget(0, debugger::DebugTarget{});
    debugger::attachTarget(1, debugger::DebugTarget{});
    ASSERT_NE(w.formAction(QStringLiteral("MainBoard1")), nullptr);
    w.formAction(QStringLiteral("MainBoard1"))->trigger();
    auto* dbg = qobject_cast<debugui::VornDebugger*>(w.machineDebuggerWidget.data());
    ASSERT_NE(dbg, nullptr) << "the window of this build, not a notice";
    EXPECT_TRUE(w.lastStatusText.isEmpty()) << qPrintable(w.lastStatusText);
    EXPECT_TRUE(dbg->isVisible());
    EXPECT_EQ(dbg->windowTitle(), QStringLiteral("VORN Debugger"));
    EXPECT_EQ(dbg->cpuList->count(), 2);
    EXPECT_EQ(dbg->selectedSlot, 0);
    EXPECT_EQ(debugger::runMode(0), debugger::kStopped);
    EXPECT_EQ(dbg->status->text(), QStringLiteral("stopped"));

    w.formAction(QStringLiteral("DotMatrixBoard1"))->trigger();
    EXPECT_EQ(w.machineDebuggerWidget.data(), dbg) << "made once";
    EXPECT_EQ(dbg->selectedSlot, 1);
    EXPECT_EQ(dbg->cpuList->currentData().toInt(), 1);

    // A game load rebuilds the visible list without holding.
    dbg->close();
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    w.formAction(QStringLiteral("MainBoard1"))->trigger();
    debugger::setRunMode(0, debugger::kRunning);
    w.refreshDebuggers();
    EXPECT_EQ(debugger::runMode(0), debugger::kRunning);
    EXPECT_EQ(dbg->cpuList->count(), 2);
    dbg->close();
    debugger::reset();
}

TEST(DebuggerWindows, OnlyTheFinalNoticeOfAStopReachesTheMachineDebugger)
{
    DebugWindow d;
    debugger::attachTarget(0, debugger::DebugTarget{});
    d.w->openMachineDebugger();
    ASSERT_TRUE(d.machine);
    d.machine->currentSlot = 0;
    d.machine->stepsLeft = 3;
    d.w->debugStopped(0, false);
    d.w->debugStopped(0, true);
    windowtest::settle();
    EXPECT_EQ(d.machine->stepped, 1) << "two notices, one stop, one step";
}
