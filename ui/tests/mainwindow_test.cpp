// The main window offscreen: construction and the game's outcome, the ROM loader's game file, the
// machine's hooks on the worker, attachment, closing, the aspect-keeping resize, the title and the
// status lamp.
#include "ui/tests/windowfixture.h"

#include "base/testsupport/scopedenv.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <QElapsedTimer>

#include <atomic>
#include <map>
#include <thread>

using windowtest::Boxes;
using windowtest::RigWindow;

TEST(MainWindowConstruction, NoGameOpensSilentlyAndHasOneMenuBar)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    windowtest::settle();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.windowTitle(), "VORN Desktop");
    QMenuBar* bar = w.activeMenuBar();
    EXPECT_EQ(bar, w.activeMenuBar());
    EXPECT_EQ(bar, w.menuBar());
    EXPECT_EQ(w.findChildren<QMenuBar*>().size(), 1);
}

namespace {

// A desktop shell that records what the window tells it.
struct FakeShell : DesktopShell {
    int menuBarsTaken = 0, refreshes = 0;
    std::map<QString, std::pair<bool, bool>> keys;
    QString meterIn, meterDrift;
    void takeMenuBar(QMenuBar*) override { ++menuBarsTaken; }
    void placeCabinet(Cabinet*) override {}
    void setKeyState(const QString& key, bool enabled, bool checked) override
    {
        keys[key] = {enabled, checked};
    }
    void setNoteInput(bool, bool) override {}
    void setBezelActive(bool) override {}
    bool libraryShowing() const override { return false; }
    void setMeters(const QString& in, const QString&, const QString&, const QString& drift, bool,
                   const QString&) override
    {
        meterIn = in, meterDrift = drift;
    }
    void refresh() override { ++refreshes; }
};

} // namespace

TEST(MainWindowConstruction, WithAShellTheMenuBarIsHandedOverOnce)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    FakeShell shell;
    w.shell = &shell;
    QMenuBar* bar = w.activeMenuBar();
    EXPECT_EQ(bar, w.activeMenuBar());
    EXPECT_NE(bar, w.menuBar());
    EXPECT_EQ(shell.menuBarsTaken, 1);
    w.refreshToolbar();
    EXPECT_EQ(shell.keys.size(), 8u);
    EXPECT_EQ(shell.keys["service"], std::make_pair(false, false)) << "no game offers no key";
    w.refreshMeters();
    EXPECT_EQ(shell.meterIn, "0");
    w.updateWindowTitle();
    EXPECT_EQ(shell.refreshes, 1);
    w.shell = nullptr;
}

TEST(MainWindowConstruction, FailingGameLogsAtOnceAndBoxesAfterTheLoop)
{
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.gam");
    Boxes boxes;
    testing::internal::CaptureStderr();
    MainWindow w(missing.c_str(), nullptr, boxes.neighbours());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Could not load " + missing), std::string::npos) << err;
    EXPECT_TRUE(boxes.shown.empty()) << "the box waits for the event loop";
    windowtest::settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Load Game");
    EXPECT_TRUE(boxes.shown[0].second.contains(QString::fromStdString(missing)));
}

TEST(MainWindowConstruction, ASetFileOpensOnTheNextTurn)
{
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        Boxes boxes;
        WindowNeighbours n = boxes.neighbours();
        std::vector<std::string> opened;
        n.inProcessSetUsable = [](const std::string&) { return true; };
        n.openInProcessSet = [&](MainWindow&, const std::string& path, bool) {
            opened.push_back(path);
            return opens;
        };
        MainWindow w("/games/pair.gam", nullptr, n);
        EXPECT_FALSE(w.mainCabinet->gameLoaded) << "the cabinet starts without the set's path";
        EXPECT_TRUE(opened.empty());
        windowtest::settle();
        EXPECT_EQ(opened, std::vector<std::string>{"/games/pair.gam"});
        if (opens) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].second, "Could not load pair.gam (unsupported system?).");
        }
    }
}

TEST(MainWindowRomLoader, GameFileText)
{
    struct Case {
        const char* name;
        QList<QString> roms, sounds;
        bool ok;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty lists", {}, {}, true, "System X\r\n"},
        {"one ROM", {"p"}, {}, true, "System X\r\nROM p\r\n"},
        {"ROM and sound", {"p"}, {"s"}, true, "System X\r\nROM p\r\nSound s\r\n"},
        {"line feed in a name", {"p\nSystem MPU4"}, {}, false, ""},
        {"carriage return", {}, {"s\r"}, false, ""},
        {"NUL", {QString("a") + QChar(0) + "b"}, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        EXPECT_EQ(romLoaderGameText("X", c.roms, c.sounds, {}, {}, out), c.ok);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(MainWindowRomLoader, WritesItsGameFileAtomicallyInTheUserFolder)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    const QString expected = QString::fromStdString(vorn::userDataDir()) + "/vorn_romloader/ROM Loader.gam";
    EXPECT_FALSE(w.launchRomLoaderGame("X", {"p"}, {}, {}, {})) << "system X does not exist";
    EXPECT_EQ(w.romLoaderGamePath, expected);
    QFile f(expected);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "System X\r\nROM p\r\n");
    f.close();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "ROM Loader");
    EXPECT_EQ(boxes.shown[0].second, "Could not start that platform.");
    // A second launch overwrites the same file; a refused name leaves it as it was.
    EXPECT_FALSE(w.launchRomLoaderGame("X", {}, {}, {}, {}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "System X\r\n");
    f.close();
    EXPECT_FALSE(w.launchRomLoaderGame("X", {"a\r\nROM b"}, {}, {}, {}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "System X\r\n");
    EXPECT_EQ(boxes.shown.size(), 2u) << "a refused name shows no box";
}

TEST(MainWindowRomLoader, ABarePlatformGetsItsPanel)
{
    const auto goOn = [](MainWindow&, bool) { return 1; };
    // The window's own panel step: the table's row, placed by the Cabinet.
    {
        WindowNeighbours n;
        n.confirmLeaveGame = goOn;
        windowtest::RigWindow rig(std::move(n));
        MainWindow& w = *rig.window;
        ASSERT_TRUE(w.neighbours.addTechPanel);
        Cabinet picture(nullptr);
        picture.designMenuHook = [](const QPoint&, int) {};
        EXPECT_EQ(w.neighbours.addTechPanel(picture, "SYS5"),
                  "SYS5 panel: the display, 11 buttons, Refill on switch 31, Test on switch 28");
        EXPECT_EQ(picture.layout.buttons.size(), 11u);
        picture.setKeySwitch(2, 255);
        picture.setKeySwitch(4, 255);
        // A platform the table does not have gets nothing.
        testing::internal::CaptureStderr();
        const bool started = w.launchRomLoaderGame("TESTRIG", {}, {}, {}, {});
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started) << defaultMachine().lastLoadError();
        EXPECT_EQ(err.find("[ROM Loader] added the"), std::string::npos) << err;
        EXPECT_TRUE(w.cabinet->layout.buttons.empty());
        EXPECT_TRUE(rig.boxes.shown.empty());
        // The ROM loader's game is never saved; the next game loaded is, as before it.
        EXPECT_TRUE(w.isNoSave());
        ASSERT_TRUE(w.mainCabinet->loadGame(rig.game.game, false));
        EXPECT_FALSE(w.isNoSave()) << "a game loaded after the ROM loader's saves again";
    }
    // A layout without buttons asks for the platform's panel and tells what was added.
    WindowNeighbours n;
    n.confirmLeaveGame = goOn;
    std::vector<std::string> asked;
    n.addTechPanel = [&asked](Cabinet& c, const std::string& system) {
        asked.push_back(system + (c.layout.buttons.empty() ? " bare" : " with buttons"));
        return std::string("TESTRIG panel: 2 buttons");
    };
    windowtest::RigWindow rig(std::move(n));
    MainWindow& w = *rig.window;
    testing::internal::CaptureStderr();
    const bool started = w.launchRomLoaderGame("TESTRIG", {}, {}, {}, {});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << defaultMachine().lastLoadError();
    EXPECT_EQ(asked, std::vector<std::string>{"TESTRIG bare"});
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Added the TESTRIG panel: 2 buttons"));
    EXPECT_EQ(w.lastStatusMs, 10000);
    EXPECT_NE(err.find("[ROM Loader] added the TESTRIG panel: 2 buttons\n"), std::string::npos) << err;
    EXPECT_TRUE(rig.boxes.shown.empty());
    defaultMachine().setNoSave(false);
}

TEST(MainWindowHooks, WorkerHooksRunOnTheGuiThreadWithoutWaiting)
{
    RigWindow r;
    ASSERT_TRUE(r.window->worker) << "the default machine runs on its worker";
    ASSERT_TRUE(r.window->worker->isRunning());
    MachineHost& host = defaultMachine();
    host.setMeterTotal(true, 1000);
    // The hooks are fired from a thread that is not the window's, as the worker fires them; the
    // thread ends before the window has run anything, so it never waited for it.
    std::thread machineThread([&] {
        TicketLock held(machineapi::defaultMachineLock());
        host.statusHook(0x25);
        host.metersHook();
    });
    machineThread.join();
    EXPECT_EQ(r.window->pendingHandOvers(), 2);
    EXPECT_EQ(r.statusColour(), QColor(192, 192, 192))
        << "silver until the machine tells; nothing ran on its thread";
    EXPECT_EQ(r.text("TotalInMeter"), "0");
    windowtest::settle();
    EXPECT_EQ(r.window->pendingHandOvers(), 0);
    EXPECT_EQ(r.statusColour(), QColor(0, 255, 0));
    EXPECT_EQ(r.text("TotalInMeter"), "1000");
}

TEST(MainWindowHooks, HooksFiredByTheWorkerRunOnTheGuiThread)
{
    RigWindow r;
    MachineHost& host = defaultMachine();
    std::atomic<int> fired{0};
    std::atomic<bool> onGui{false};
    const std::thread::id gui = std::this_thread::get_id();
    {
        TicketLock held(machineapi::defaultMachineLock());
        host.setMeterTotal(true, 250);
        // The machine's own hooks, fired from inside a slice on whatever thread runs it.
        host.board.run.sliceStart = [&](int32_t) {
            if (fired.load() < 3) {
                onGui = onGui || std::this_thread::get_id() == gui;
                host.statusHook(0x35);
                host.metersHook();
                ++fired;
            }
        };
    }
    QElapsedTimer t;
    t.start();
    while ((fired.load() < 3 || r.window->pendingHandOvers() > 0) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    {
        TicketLock held(machineapi::defaultMachineLock());
        host.board.run.sliceStart = nullptr;
    }
    ASSERT_EQ(fired.load(), 3);
    EXPECT_FALSE(onGui.load()) << "the worker ran the slices";
    EXPECT_EQ(r.window->pendingHandOvers(), 0);
    EXPECT_EQ(r.statusColour(), QColor(255, 255, 0));
    EXPECT_EQ(r.text("TotalInMeter"), "250");
}

TEST(MainWindowHooks, HooksOfAGoneWindowAreDropped)
{
    MachineHost& host = defaultMachine();
    {
        RigWindow r;
        std::thread machineThread([&] {
            TicketLock held(machineapi::defaultMachineLock());
            host.metersHook();
        });
        machineThread.join();
        EXPECT_EQ(r.window->pendingHandOvers(), 1);
    }
    windowtest::settle();
    EXPECT_FALSE(host.metersHook) << "the window took its hooks with it";
    EXPECT_FALSE(host.statusHook);
    EXPECT_FALSE(host.ticketHook);
}

TEST(MainWindowHooks, AttachMachineGivesEveryViewTheWindowsPair)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    MachineContext context;
    TicketMutex lock;
    w.attachMachine(&context, &lock);
    EXPECT_EQ(w.boundMachine(), &context);
    EXPECT_EQ(w.boundLock(), &lock);
    EXPECT_EQ(w.cabinet->boundMachine(), &context);
    EXPECT_EQ(w.cabinet->boundLock(), &lock);
    EXPECT_TRUE(w.mainCabinet->clock.runElsewhere);
    ASSERT_TRUE(w.worker);
    EXPECT_TRUE(w.worker->isPaused()) << "the default machine rests while another is on show";
    EXPECT_EQ(w.mainCabinet->worker(), nullptr);
    EXPECT_TRUE(w.mainCabinet->hostedView) << "a set's view takes no picture shot";
    w.attachMachine(nullptr, &lock);
    EXPECT_FALSE(w.mainCabinet->hostedView);
    EXPECT_EQ(w.mainCabinet->worker(), w.worker.get());
    EXPECT_EQ(w.boundMachine(), nullptr);
    EXPECT_EQ(w.boundLock(), nullptr) << "a null machine goes with a null lock";
    EXPECT_EQ(w.cabinet->boundMachine(), nullptr);
    EXPECT_EQ(w.cabinet->boundLock(), nullptr);
}

TEST(MainWindowHooks, AGoneWindowLeavesNoHookOnEitherMachine)
{
    MachineContext context;
    TicketMutex lock;
    {
        Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        w.attachMachine(&context, &lock);
        EXPECT_TRUE(context.host().metersHook);
        EXPECT_TRUE(defaultMachine().metersHook) << "the default machine keeps the window's first hooks";
    }
    for (MachineHost* host : {&context.host(), &defaultMachine()}) {
        EXPECT_FALSE(host->metersHook);
        EXPECT_FALSE(host->statusHook);
        EXPECT_FALSE(host->ticketHook);
    }
}

TEST(MainWindowEvents, CancelledCloseChangesNothing)
{
    Boxes boxes;
    int asked = 0, setsClosed = 0;
    WindowNeighbours n = boxes.neighbours();
    n.confirmLeaveGame = [&](MainWindow&, bool askExit) {
        ++asked;
        EXPECT_FALSE(askExit);
        return 2;
    };
    n.closeInProcessSet = [&](MainWindow&, bool) { ++setsClosed; };
    MainWindow w(nullptr, nullptr, n);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(setsClosed, 0);
    w.neighbours.confirmLeaveGame = [](MainWindow&, bool) { return 1; };
    EXPECT_TRUE(w.close());
    EXPECT_EQ(setsClosed, 1);
}

TEST(MainWindowEvents, OnlyTheUsersMovesMarkTheGeometry)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.move(10, 10);
    EXPECT_FALSE(w.geometryChanged) << "hidden";
    w.show();
    windowtest::settle();
    w.geometryChanged = false;
    w.screenMode = 1;
    w.move(40, 40);
    windowtest::settle();
    EXPECT_FALSE(w.geometryChanged) << "in a screen mode";
    w.screenMode = 0;
    w.restoringGeometry = true;
    w.move(50, 50);
    windowtest::settle();
    EXPECT_FALSE(w.geometryChanged) << "while restoring";
    w.restoringGeometry = false;
    w.move(60, 60);
    windowtest::settle();
    EXPECT_TRUE(w.geometryChanged);
}

TEST(MainWindowEvents, KeysTheCabinetIgnoresEndAtTheWindow)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // F13 has no use in the window (F1 to F12 are its function keys).
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier);
    QApplication::sendEvent(w.mainCabinet, &press);
    EXPECT_FALSE(press.isAccepted())
        << "passed up once and back to the Cabinet's own handler, not sent again";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F13, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_FALSE(release.isAccepted());
}

TEST(MainWindowEvents, ShotRunsCloseWithoutAsking)
{
    testsupport::ScopedEnv env;
    Boxes boxes;
    int asked = 0;
    WindowNeighbours n = boxes.neighbours();
    n.confirmLeaveGame = [&](MainWindow&, bool) {
        ++asked;
        return 2;
    };
    env.set("TAMB_SHOT", "1");
    MainWindow w(nullptr, nullptr, n);
    w.show();
    EXPECT_TRUE(w.close());
    env.unset("TAMB_SHOT");
    EXPECT_EQ(asked, 0);
}

TEST(MainWindowEvents, ResizingKeepsTheLayoutsAspect)
{
    RigWindow r;
    MainWindow& w = *r.window;
    w.show();
    windowtest::settle();
    auto aspectOf = [&] { return double(w.mainCabinet->width()) / w.mainCabinet->height(); };
    // Above the width the menu bar and meter panel take, where the front fills the width.
    w.resize(1000, w.height());
    windowtest::settle();
    struct Step {
        const char* name;
        int dw, dh;
    };
    const Step steps[] = {{"height alone sets the width", 0, 120}, {"width sets the height", 200, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const QSize before = w.size();
        w.resize(before.width() + s.dw, before.height() + s.dh);
        windowtest::settle();
        if (s.dw == 0)
            EXPECT_GT(w.width(), before.width());
        EXPECT_NEAR(aspectOf(), 4.0 / 3.0, 0.02) << w.mainCabinet->width() << "x" << w.mainCabinet->height();
    }
    // In design mode sizing is free.
    w.mainCabinet->editMode = true;
    const QSize before = w.size();
    w.resize(before.width(), before.height() + 150);
    windowtest::settle();
    EXPECT_EQ(w.width(), before.width());
    EXPECT_EQ(w.height(), before.height() + 150);
}

TEST(MainWindowNeighbours, EmptySlotsSayTheToolIsMissing)
{
    Boxes boxes;
    WindowNeighbours n = boxes.neighbours();
    int opened = 0;
    n.showDebugger = [&](MainWindow&) { ++opened; };
    MainWindow w(nullptr, nullptr, n);
    EXPECT_FALSE(w.openTool("Game Manager", w.neighbours.showGameManager));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Game Manager is not available in this version");
    w.statusBar()->clearMessage();
    EXPECT_TRUE(w.openTool("Debugger", w.neighbours.showDebugger));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.statusBar()->currentMessage(), "");
}

TEST(MainWindowTitle, StatesInOrder)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    struct Case {
        const char* name;
        bool muted, edited, design, toolbarHidden, cropped, autoplay;
        int zoom;
        const char* title;
    };
    const Case cases[] = {
        {"none", false, false, false, false, false, false, 0, "VORN Desktop"},
        {"muted, edited, zoom 2", true, true, false, false, false, false, 2,
         "VORN Desktop [Muted, Edited, Zoom x3]"},
        {"zoom 6", false, false, false, false, false, false, 6, "VORN Desktop [Zoom x10]"},
        {"zoom past the list", false, false, false, false, false, false, 9, "VORN Desktop [Zoom x20]"},
        {"design with the toolbar", false, false, true, false, false, false, 0, "VORN Desktop"},
        {"design without the toolbar", false, false, true, true, false, false, 0, "VORN Desktop [Edit Mode]"},
        {"cropped", false, false, false, false, true, false, 0, "VORN Desktop [Cropped]"},
        {"cropped in design", false, false, true, false, true, false, 0, "VORN Desktop"},
        {"autoplay", false, false, false, false, false, true, 0, "VORN Desktop [Autoplay]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.muted = c.muted, w.layoutEdited = c.edited, w.autoplayOn = c.autoplay;
        w.mainCabinet->editMode = c.design;
        w.mainCabinet->cropEnabled = c.cropped;
        w.mainCabinet->zoomLevel = c.zoom;
        w.meterToolBar->setHidden(c.toolbarHidden);
        w.updateWindowTitle();
        EXPECT_EQ(w.windowTitle(), c.title);
    }
}

TEST(MainWindowTitle, StatusLampTakesBitsFourAndFive)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    auto* shape = qobject_cast<dfm::VclShape*>(w.mainForm->find("Status"));
    ASSERT_NE(shape, nullptr);
    const std::pair<int, QColor> cases[] = {
        {0x25, {0, 255, 0}}, {0x0F, {240, 240, 240}}, {0x10, {255, 0, 0}}, {0xF3, {255, 255, 0}}};
    for (const auto& [code, colour] : cases) {
        SCOPED_TRACE(code);
        w.showMachineStatus(code);
        EXPECT_EQ(shape->brushColour, colour);
    }
}

TEST(MainWindowStatusBar, ThreeLabelsWithTheirFirstTexts)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    ASSERT_NE(w.mainCabinet->ledLabel, nullptr);
    EXPECT_EQ(w.mainCabinet->ledLabel->text(), "  LED  ");
    EXPECT_EQ(w.mainCabinet->reelsLabel->text(), "  reels  ");
    EXPECT_EQ(w.mainCabinet->speedLabel->text(), "  --  ");
}

TEST(MainWindowStatusBar, TicksOnTheWorkerWriteTheLedText)
{
    RigWindow r;
    TTestRig* rig = r.rig();
    ASSERT_NE(rig, nullptr);
    {
        TicketLock held(machineapi::defaultMachineLock());
        rig->ledDigits[0] = 63;
        rig->ledDigits[1] = 6;
    }
    r.window->mainCabinet->clock.setTurbo(false);
    windowtest::settle(100);
    EXPECT_TRUE(r.window->mainCabinet->ledLabel->text().startsWith("  LED [01"))
        << r.window->mainCabinet->ledLabel->text().toStdString();
}

TEST(MainWindowWorker, DeterministicRunsKeepTheGuiClock)
{
    testsupport::ScopedEnv env;
    for (const char* name : {"TAMB_DETERMINISTIC", "TAMB_SHOT", "VORN_SET_SHOT"}) {
        SCOPED_TRACE(name);
        env.set(name, "1");
        {
            Boxes boxes;
            MainWindow w(nullptr, nullptr, boxes.neighbours());
            EXPECT_FALSE(w.worker);
            EXPECT_FALSE(machineapi::defaultMachineOnWorker());
        }
        env.unset(name);
    }
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    ASSERT_TRUE(w.worker);
    EXPECT_TRUE(machineapi::defaultMachineOnWorker());
    EXPECT_TRUE(w.mainCabinet->clock.runElsewhere);
}

TEST(MainWindowWorker, TurboBootRunsTheWorkerFlatOut)
{
    RigWindow r;
    MainCabinet& c = *r.window->mainCabinet;
    ASSERT_TRUE(r.window->worker);
    c.clock.setTurbo(true);
    c.driveWorker();
    EXPECT_TRUE(r.window->worker->isFlatOut());
    c.clock.setTurbo(false);
    c.driveWorker();
    EXPECT_FALSE(r.window->worker->isFlatOut()) << "a settled boot runs in real time";
    c.clock.held = true;
    c.driveWorker();
    EXPECT_TRUE(r.window->worker->isPaused());
    EXPECT_NEAR(r.window->worker->speedFactor(), 1.0, 0.006) << "real time with the audio trim";
    c.clock.held = false;
    c.driveWorker();
    EXPECT_FALSE(r.window->worker->isPaused());
}

TEST(MainWindowWorker, TheLinkClockRunsTheMachineWhileTheWorkerWaits)
{
    // On the link clock the machine runs on this thread through the link's lock step; the worker
    // waits paused, and takes over again when the clock goes off.
    RigWindow r;
    MainCabinet& c = *r.window->mainCabinet;
    ASSERT_TRUE(r.window->worker);
    c.clock.setTurbo(false);
    c.driveWorker();
    ASSERT_FALSE(r.window->worker->isPaused());
    std::int64_t now = 0;
    int stepped = 0;
    c.linkClockNowHook = [&now] { return now; };
    c.linkLockStepHook = [&stepped](int cycles) { stepped += cycles; };
    c.setLinkClock(true);
    c.driveWorker();
    EXPECT_TRUE(r.window->worker->isPaused());
    now += 2000000; // 2 ms
    c.linkClockTick();
    EXPECT_GT(stepped, 0) << "the link clock runs the machine";
    c.setLinkClock(false);
    c.driveWorker();
    EXPECT_FALSE(r.window->worker->isPaused());
    c.linkLockStepHook = nullptr;
    c.linkClockNowHook = nullptr;
}
