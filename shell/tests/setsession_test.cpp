// In-process linked sets of the test machine in the main window: the decision, the opening with
// station windows or banks in the shell's bezel, the closing, the placement rules of windows,
// banks and the touch page, and the set's diagnostics.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "base/testsupport/tempdir.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "machine/loader/testrig.h"
#include "shell/bezel.h"
#include "shell/mainwindowsets.h"
#include "shell/setdiagnostics.h"
#include "shell/setsession.h"
#include "shell/shell.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/tests/rigfixture.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tests/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Reads a whole text file; empty when it does not open.
std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder with a top box and its slaves, all of the test machine on the rig's 200 x 150 layout.
struct SetFolder {
    testsupport::TempDir dir;
    std::string top;

    // A slave's game file and its Instance line in the top box's file. A case that names only the
    // file and the net id gets the default tail, a 300 x 200 place at 10,20, and the test
    // machine's system.
    struct Slave {
        std::string name;
        int netId = 0;
        std::string instanceTail = "-X 10 -Y 20 -Mode 0 -W 300 -H 200";
        std::string system = "TESTRIG";
    };

    explicit SetFolder(const std::vector<Slave>& slaves, const std::string& topLines = "")
    {
        installGameLoader();
        installTestRig();
        rigtest::writeLayout(dir.file("rig.kpw"), rigtest::standardLayout());
        std::string instances;
        for (const Slave& s : slaves) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before anything tries to load it.
            std::ofstream(dir.file(s.name))
                << "System " << s.system << "\nLayout rig.kpw\nTestNetId " << s.netId << "\n";
            // The order of the Instance lines decides the station numbers: the top box is station
            // 0 and the first slave here becomes station 1. The tests rely on that when they pair
            // station i with the file m<i>.gam.
            instances += "Instance \"" + s.name + "\" " + s.instanceTail + "\n";
        }
        top = dir.file("top.gam");
        std::ofstream(top) << "System TESTRIG\nGame Top Box\nLayout rig.kpw\n" << topLines << instances;
    }
};

std::vector<SetFolder::Slave> slaves(int n)
{
    std::vector<SetFolder::Slave> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({"m" + std::to_string(i) + ".gam", i});
    return out;
}

// A main window without a game, with the sets in its slots; the shell when asked for.
struct SetWindow {
    windowtest::Boxes boxes;
    // Not owned here. It is filled in by the makeShell callback while the window is being built,
    // stays null without a shell, and must not be used once the window is gone.
    vorn::Shell* shell = nullptr;
    std::unique_ptr<MainWindow> window;

    // The callback captures this, so the fixture has to stay where it was built; its declared
    // destructor and the unique_ptr member rule out copies and moves.
    explicit SetWindow(bool withShell)
    {
        WindowNeighbours n = boxes.neighbours();
        // The set slots have to be filled in before the neighbours are moved into the window,
        // since n is no longer usable afterwards.
        installInProcessSets(n);
        if (withShell)
            n.makeShell = [this](MainWindow& w) -> DesktopShell* {
                shell = new vorn::Shell(&w);
                return shell;
            };
        window = std::make_unique<MainWindow>(nullptr, nullptr, std::move(n));
        // The window without a game settles its empty face from the event loop first, as at
        // the program's start.
        windowtest::settle();
    }
    ~SetWindow()
    {
        // The window goes first, while the game it may be showing is still loaded. The default
        // machine is not part of this fixture, so a plain game left in it would still be there
        // when the next test starts.
        window.reset();
        defaultMachine().closeGame();
    }
    MainWindow& w() { return *window; }
    MainWindowSets* sets() { return MainWindowSets::find(*window); }
    // Null when the window has no sets or no set is open. The session ends with a close or with
    // the next game, so a pointer from here has to be fetched again after each opening.
    SetSession* set() { return sets() ? sets()->session() : nullptr; }
    bool open(const std::string& path) { return window->loadGameFile(path, false); }
};

StationState stateOf(SetSession& s, int i)
{
    return s.stationStatus(i).state;
}

// Waits with the event loop running, so timers and queued calls of the window's thread go on while
// the condition is polled; a plain sleep would hold them up. It returns as soon as the condition
// holds, and false when the time runs out, so the generous default costs nothing in a passing
// test.
bool eventually(const std::function<bool()>& condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

// The environment every set test runs in: no sound device.
struct QuietSet {
    // Both variables hold as long as the object lives. Tests declare it before the window, so by
    // reverse destruction it also covers the closing of a set. A stagger of 0 starts the slaves
    // without the usual half second between them.
    testsupport::ScopedEnv noAudio{"TAMB_NOAUDIO", "1"};
    testsupport::ScopedEnv stagger{"MP_STAGGER_MS", "0"};
};

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(SetSessionMain, WhichFilesOpenAsASet)
{
    QuietSet quiet;
    struct Case {
        const char* name;
        std::vector<SetFolder::Slave> slaves;
        const char* inProcess; // VORN_LINK_INPROCESS, null: unset
        bool usable;
        const char* reason; // part of the "[set] " line, null: no line
    };
    // An unset variable counts as switched on, while both "0" and "off" switch sets off. Only the
    // refused board is an actual complaint; being switched off or having no Instance line is a
    // normal answer without a message.
    const Case cases[] = {
        {"two slaves", slaves(2), nullptr, true, nullptr},
        {"switched off", slaves(2), "0", false, nullptr},
        {"switched off by text", slaves(1), "off", false, nullptr},
        {"switched on", slaves(1), "1", true, nullptr},
        {"no instance line", {}, nullptr, false, nullptr},
        {"a board that cannot share a process",
         std::vector<SetFolder::Slave>{SetFolder::Slave{"m1.gam", 1, "-X 0 -Y 0 -Mode 0 -W 0 -H 0", "SYS5"}},
         nullptr, false, "board cannot yet run as one machine among several"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFolder f(c.slaves);
        testsupport::ScopedEnv env("VORN_LINK_INPROCESS", c.inProcess);
        testsupport::StderrCapture err;
        std::string reason;
        EXPECT_EQ(inProcessSetUsable(f.top, &reason), c.usable);
        const std::string text = err.text();
        if (c.reason) {
            // The refusal is told twice: on stderr with the path of the slave at fault and its
            // system, and through the reason argument for the caller.
            EXPECT_NE(text.find("[set] " + f.dir.file("m1.gam") + ": the SYS5"), std::string::npos) << text;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        } else {
            // For a plain yes or a silent no, neither channel may carry anything, so a caller can
            // take a non-empty reason as a real refusal.
            EXPECT_EQ(text.find("[set] "), std::string::npos) << text;
            EXPECT_TRUE(reason.empty());
        }
    }
}

TEST(SetSessionMain, ASetOfFourOpensInThisProcessAndAPlainGameReplacesIt)
{
    QuietSet quiet;
    SetFolder f(slaves(3));
    SetWindow sw(false);
    testsupport::StderrCapture err;
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    ASSERT_NE(set, nullptr);
    EXPECT_NE(err.text().find("[set] " + f.top + ": 4 machines in this process\n"), std::string::npos);
    // The count includes the top box: three slaves and the top box make four stations. Views exist
    // for the slaves only, so views[i] belongs to station i + 1, while audioSources is indexed by
    // the station number itself.
    ASSERT_EQ(set->stationCount(), 4u);
    EXPECT_EQ(set->audioSources, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(set->views.size(), 3u);
    // The top box is the window's machine, shown in its own cabinet.
    EXPECT_EQ(sw.w().boundMachine(), set->station(0).machine.get());
    EXPECT_EQ(sw.w().gameFilePath(), f.top);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(eventually([&] { return stateOf(*set, i) == StationState::Running; })) << i;

    // Another game closes the set first and plays in the window's cabinet again.
    rigtest::RigGame plain;
    ASSERT_TRUE(sw.open(plain.game));
    // The earlier set pointer is dead from here on. A null bound machine means the window is back
    // on its default machine and no longer shows a station of a set.
    EXPECT_EQ(sw.set(), nullptr);
    EXPECT_EQ(sw.w().boundMachine(), nullptr);
    EXPECT_EQ(sw.w().gameFilePath(), plain.game);
}

TEST(SetSessionMain, WithoutTheTopBoxNothingOpensAndNothingIsSaved)
{
    QuietSet quiet;
    SetFolder f(slaves(1));
    SetWindow sw(false);
    rigtest::RigGame plain;
    ASSERT_TRUE(sw.open(plain.game));
    QFile::remove(QString::fromStdString(f.top));
    testsupport::StderrCapture err;
    // The set opening is called directly instead of through the window's game loading, so the
    // false comes from the set code itself. The plain game loaded before makes sure that the
    // window had something else to show when the attempt failed.
    EXPECT_FALSE(MainWindowSets::of(sw.w()).openInProcessSet(f.top, false));
    EXPECT_NE(err.text().find("[set] cannot load " + f.top), std::string::npos) << err.text();
    EXPECT_EQ(sw.set(), nullptr);
    EXPECT_EQ(sw.w().boundMachine(), nullptr);
    // The slave that did load was thrown away unsaved: it wrote no RAM file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.dir.file("m1.ram"))));
}

TEST(SetSessionMain, TheStaggerSpacesTheSlavesStarts)
{
    struct Case {
        const char* name;
        const char* stagger;
        int minimumGapMs;
    };
    const Case cases[] = {{"zero starts them together", "0", 0}, {"unset is half a second", nullptr, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QuietSet is not used here because it would pin the stagger to 0, which is the very value
        // under test; only its sound switch is repeated.
        testsupport::ScopedEnv noAudio("TAMB_NOAUDIO", "1");
        testsupport::ScopedEnv stagger("MP_STAGGER_MS", c.stagger);
        SetFolder f(slaves(2));
        SetWindow sw(false);
        ASSERT_TRUE(sw.open(f.top));
        SetSession* set = sw.set();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->options.startDelayMs, c.stagger ? 0 : 500);
        // A negative time means that the machine has not made its first step yet. The wait below
        // needs one from each of the three stations before the gap can be computed.
        std::vector<int64_t> first(3, -1);
        ASSERT_TRUE(eventually([&] {
            for (int i = 0; i < 3; ++i)
                first[i] = testRigOf(set->station(i).machine->host())->firstStepNs.load();
            return first[0] >= 0 && first[1] >= 0 && first[2] >= 0;
        }));
        // The gap is taken between the two slaves, stations 1 and 2, since the stagger spaces
        // slaves; the top box's own start is left out. The times are in nanoseconds, so 500000000
        // becomes 500.
        const int64_t gapMs = (first[2] - first[1]) / 1000000;
        // Without a stagger either slave may step first, hence the absolute value. The bounds of
        // 400 and 450 ms leave room for scheduling, yet do not overlap, so no single gap can
        // satisfy both cases.
        if (c.minimumGapMs == 0)
            EXPECT_LT(std::abs(gapMs), 400) << gapMs;
        else
            EXPECT_GE(gapMs, c.minimumGapMs);
    }
}

TEST(SetSessionMain, ASavedStateASlaveDoesNotShareReopensTheSetWithBoot)
{
    struct Case {
        const char* name;
        int resumingOpenings; // openings in which the top box resumes a saved state
        int openings;
        bool bootFresh, snapshots;
    };
    // With one resuming opening, the first attempt is refused and the second, booted fresh,
    // stands: two openings, snapshots still on. With 100, the second attempt is refused as well,
    // and the third goes through with snapshots off even though the top box still names the
    // foreign set.
    const Case cases[] = {
        {"the second opening boots", 1, 2, true, true},
        {"a second refusal boots without the saved state", 100, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietSet quiet;
        windowtest::ScriptedRunEnv scripted;
        // Without this variable the run counts as a user's run, not a scripted one; the closing
        // test below tells the two apart in the same way.
        scripted.unset("TAMB_UITEST");
        SetFolder f(slaves(1));
        SetWindow sw(false);
        // The top box comes back from a saved state of a set its slave never joined.
        int openings = 0;
        // Runs on each load into the main cabinet and plays the part of a resumed state by putting
        // a foreign set id into the top box. Loads without a bound machine are neither counted nor
        // changed, because the && stops before the increment.
        sw.w().mainCabinet->onGameLoaded = [&] {
            if (MachineContext* m = sw.w().boundMachine(); m && openings++ < c.resumingOpenings)
                m->host().currentSetId = "20261230T120000-00000000000000aa";
        };
        testsupport::StderrCapture err;
        ASSERT_TRUE(sw.open(f.top));
        EXPECT_EQ(openings, c.openings);
        SetSession* set = sw.set();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->options.bootFresh, c.bootFresh);
        EXPECT_EQ(set->options.snapshots, c.snapshots);
        EXPECT_NE(err.text().find("[session] linked set 20261230T120000-00000000000000aa not resumed"),
                  std::string::npos);
        EXPECT_TRUE(eventually([&] { return stateOf(*set, 1) == StationState::Running; }));
        // The handler refers to openings and the case, and openings is destroyed before the
        // window. Clearing it keeps the window's teardown from calling into dead locals.
        sw.w().mainCabinet->onGameLoaded = {};
    }
}

TEST(SetSessionMain, ClosingTheWindowSavesAndFlushesUnlessScripted)
{
    struct Case {
        const char* name;
        bool scripted;
    };
    for (const Case c : {Case{"a user's run", false}, Case{"a scripted run", true}}) {
        SCOPED_TRACE(c.name);
        QuietSet quiet;
        windowtest::ScriptedRunEnv scripted;
        // A null value unsets the variable, which makes the run a user's run. VORN_TEST_SAVES is
        // unset as well, so that the environment the tests were started from cannot decide whether
        // the close saves.
        scripted.set("TAMB_UITEST", c.scripted ? "1" : nullptr);
        scripted.unset("VORN_TEST_SAVES");
        SetFolder f(slaves(1));
        SetWindow sw(false);
        ASSERT_TRUE(sw.open(f.top));
        SetSession* set = sw.set();
        ASSERT_TRUE(eventually([&] { return stateOf(*set, 1) == StationState::Running; }));
        // The slave's meters moved while it ran: the close writes them into its game file.
        {
            // The worker's thread runs this machine, so its host may only be touched under the
            // worker's lock. The inner block releases the lock before the window is closed.
            TicketLock held(set->station(1).worker->lock());
            set->station(1).machine->host().meterTotalIn = 4321;
        }
        testsupport::StderrCapture err;
        sw.w().show();
        EXPECT_TRUE(sw.w().close());
        EXPECT_EQ(sw.set(), nullptr);
        const std::string slave = slurp(f.dir.file("m1.gam"));
        // Both sides are booleans, so one line covers both cases: a user's run must have written
        // the new meter into m1.gam, and a scripted run must have left the file without it. The
        // RAM file follows the same rule.
        EXPECT_EQ(slave.find("TotalIn 4321") != std::string::npos, !c.scripted) << slave;
        EXPECT_EQ(QFile::exists(QString::fromStdString(f.dir.file("m1.ram"))), !c.scripted);
        // A user's run tries the save as one first (the test machine keeps no snapshots).
        EXPECT_EQ(err.text().find("[session] the set is not saved as one") != std::string::npos, !c.scripted)
            << err.text();
    }
}

// ---------------------------------------------------------------------------------------------

TEST(StationWindows, EachSlaveGetsAWindowWhereItsInstanceLineSays)
{
    QuietSet quiet;
    SetFolder f({{"m1.gam", 1, "-X 10 -Y 20 -Mode 0 -W 300 -H 200"},
                 {"m2.gam", 2, "-X 400 -Y 30 -Mode 0 -W 0 -H 0"}});
    SetWindow sw(false);
    // The Instance places are offsets from this point: 10,20 becomes 110,70 and 400,30 becomes
    // 500,80. The second line has no size of its own, so its window takes the layout's 200 x 150.
    sw.w().linkedPosition = QPoint(100, 50);
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->views.size(), 2u);
    struct Want {
        QRect geometry;
        QString title;
    };
    const Want want[] = {{QRect(110, 70, 300, 200), QStringLiteral("m1")},
                         {QRect(500, 80, 200, 150), QStringLiteral("m2")}}; // natural: the layout's size
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        StationView& v = set->views[i];
        ASSERT_NE(v.window, nullptr);
        EXPECT_EQ(v.cabinet, v.window->cabinet);
        EXPECT_TRUE(v.window->isVisible());
        // Qt ends the program when the last window with this attribute closes; a station window
        // must not count towards that, as it can be closed by hand while the set plays on.
        EXPECT_FALSE(v.window->testAttribute(Qt::WA_QuitOnClose));
        // pos() includes the window frame and size() does not, so the Instance line places the
        // outer corner of the window but sizes the area inside the frame.
        EXPECT_EQ(QRect(v.window->pos(), v.window->size()), want[i].geometry);
        EXPECT_EQ(v.rect, want[i].geometry);
        EXPECT_EQ(v.window->windowTitle(), want[i].title);
        EXPECT_TRUE(v.cabinet->hostedView);
    }
}

TEST(StationWindows, ClosingOneByHandStopsOnlyItsMachine)
{
    QuietSet quiet;
    SetFolder f(slaves(2));
    SetWindow sw(false);
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(eventually([&] { return stateOf(*set, i) == StationState::Running; }));
    // A QPointer turns null when its object is deleted, which lets the end of the test tell a
    // window that is merely closed from one that is gone. views[0] is the window of station 1.
    QPointer<StationWindow> closed = set->views[0].window;
    ASSERT_TRUE(closed->close());
    // Checked without waiting: the machine has to be stopped by the time close() returns.
    EXPECT_EQ(stateOf(*set, 1), StationState::Stopped);
    EXPECT_EQ(stateOf(*set, 0), StationState::Running);
    EXPECT_EQ(stateOf(*set, 2), StationState::Running);
    // Only its sound is muted.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(set->pump->sourceMuted(set->audioSources[static_cast<size_t>(i)]), i == 1) << i;
    // The others go on, linked: the top box's and the last slave's steps keep counting.
    TTestRig* top = testRigOf(set->station(0).machine->host());
    TTestRig* other = testRigOf(set->station(2).machine->host());
    // The step counters are atomic and can be read without the worker's lock. Growth beyond these
    // starting values proves that both machines still run after the close, which their state alone
    // would not show.
    const uint64_t t0 = top->steps.load(), o0 = other->steps.load();
    EXPECT_TRUE(eventually([&] { return top->steps.load() > t0 && other->steps.load() > o0; }));
    EXPECT_TRUE(set->linkBus().isOnline(set->station(2).port));
    EXPECT_FALSE(set->linkBus().isOnline(set->station(1).port));
    // The window stays until the set closes; closing the set closes it without stopping again.
    EXPECT_NE(closed, nullptr);
    sw.sets()->closeInProcessSet(false);
    EXPECT_EQ(closed, nullptr);
}

// ---------------------------------------------------------------------------------------------

TEST(SetViewLayout, StationSizes)
{
    struct Case {
        const char* name;
        int w, h;
        QSize natural, station, window;
    };
    // The line's size counts only when both sides are given; 300 x 0 falls back to the natural
    // size as a whole. stationSize hands an unusable natural size through unchanged, and only
    // stationWindowSize replaces it by 640 x 480, so that a window can be opened at all.
    const Case cases[] = {
        {"the line's size", 300, 200, QSize(200, 150), QSize(300, 200), QSize(300, 200)},
        {"-W 0 -H 0: natural", 0, 0, QSize(200, 150), QSize(200, 150), QSize(200, 150)},
        {"one side 0: natural", 300, 0, QSize(200, 150), QSize(200, 150), QSize(200, 150)},
        {"natural below 1 wide", 0, 0, QSize(0, 150), QSize(0, 150), QSize(640, 480)},
        {"natural below 1 high", 0, 0, QSize(200, -3), QSize(200, -3), QSize(640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenPlacement p;
        p.width = c.w;
        p.height = c.h;
        EXPECT_EQ(stationSize(p, c.natural), c.station);
        EXPECT_EQ(stationWindowSize(p, c.natural), c.window);
    }
}

TEST(SetViewLayout, TopBoxAmongTheBanks)
{
    struct Case {
        const char* name;
        const char* position;
        QRect banks;
        QRect want;
    };
    const QPoint game(7, 9);
    const QSize natural(600, 400);
    // Only the size is taken from Position, never its 10,20; the place is the game's 7,9. Without
    // a usable Position the box is centred on the banks and stands on their top edge: x is (800 -
    // 600) / 2 = 100 and y is 300 - 400 = -100, so negative coordinates are a normal result.
    const Case cases[] = {
        {"its Position's size at the game's place", "10 20 800 600", QRect(0, 300, 800, 300),
         QRect(7, 9, 800, 600)},
        {"centred above two banks", "", QRect(0, 300, 800, 300), QRect(100, -100, 600, 400)},
        {"a Position without a size", "10 20 0 600", QRect(0, 300, 800, 300), QRect(100, -100, 600, 400)},
        {"a Position of three numbers", "10 20 800", QRect(0, 300, 800, 300), QRect(100, -100, 600, 400)},
        {"no banks: natural at the game's place", "", QRect(), QRect(7, 9, 600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topBoxRect(c.position, game, c.banks, natural), c.want);
    }
}

TEST(SetViewLayout, ThePageOfASet)
{
    struct Case {
        const char* name;
        QSize view;
        std::optional<QSize> top;
        std::vector<QSize> banks;
        QRect wantTop;
        std::vector<QRect> wantBanks;
    };
    // In the first case the two banks, 800 x 300 side by side, grow by 1.25 to 1000 x 375 and
    // start at y 400. The top box, also 4:3, is held to 375 high and so 500 wide, at x 250 with
    // its bottom edge on the banks. The lone box grows by 2.5 to 1000 x 500, which leaves 150
    // above and below.
    const Case cases[] = {
        {"a top box taller than the banks is cut to their height",
         QSize(1000, 800),
         QSize(800, 600),
         {QSize(400, 300), QSize(400, 300)},
         QRect(250, 25, 500, 375),
         {QRect(0, 400, 500, 375), QRect(500, 400, 500, 375)}},
        {"a lone top box fits and is centred",
         QSize(1000, 800),
         QSize(400, 200),
         {},
         QRect(0, 150, 1000, 500),
         {}},
        {"a bank without a size counts as 640 x 480",
         QSize(1280, 960),
         std::nullopt,
         {QSize(0, 0)},
         QRect(),
         {QRect(0, 0, 1280, 960)}},
        {"nothing to show", QSize(1000, 800), std::nullopt, {}, QRect(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetViewRects r = setViewRects(c.view, c.top, c.banks);
        EXPECT_EQ(r.top, c.wantTop);
        EXPECT_EQ(r.bank, c.wantBanks);
    }
}

TEST(SetViewLayout, TheBankFollowsTheLinkPositions)
{
    struct Case {
        const char* name;
        std::vector<int> positions;
        std::vector<int> want;
    };
    // The result lists station numbers, not positions. With positions 3, 1, 2, station 2 has the
    // lowest position, then station 3, then station 1. With 2, 1, 2, 1, stations 2 and 4 tie and
    // keep their order ahead of 1 and 3, so the sort has to be stable.
    const Case cases[] = {
        {"3, 1, 2 show as 1, 2, 3", {3, 1, 2}, {2, 3, 1}},
        {"equal positions keep their order", {2, 1, 2, 1}, {2, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> stations;
        // Station numbers start at 1 because the top box, station 0, never stands in the bank.
        for (size_t i = 0; i < c.positions.size(); ++i)
            stations.push_back(static_cast<int>(i + 1));
        EXPECT_EQ(bankOrder(stations, c.positions), c.want);
    }
}

TEST(SetViewLayout, TheWidgetPlacesItsCabinets)
{
    rigtest::RigGame g;
    SetView view;
    // The parent set below owns the cabinet, so the view's destructor deletes it and the test must
    // not.
    auto* top = new Cabinet(nullptr, nullptr, true);
    top->setParent(&view);
    view.top = top;
    view.resize(1000, 800);
    // Called by hand because the view is never shown, and Qt holds back the resize event of a
    // hidden widget.
    view.layoutMachines();
    // A cabinet without a layout wants 840 x 620.
    EXPECT_EQ(top->geometry(), setViewRects(QSize(1000, 800), QSize(840, 620), {}).top);
    // The black ground needs both settings: Qt paints the palette's window colour behind a child
    // widget's content only when autoFillBackground is on.
    EXPECT_EQ(view.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(view.autoFillBackground());
}

// ---------------------------------------------------------------------------------------------

TEST(SetBanks, BanksStandInTheBezelAndFollowTheWindow)
{
    QuietSet quiet;
    testsupport::TempDir logDir;
    const std::string logPath = logDir.file("banks.log");
    testsupport::ScopedEnv bankLog("VORN_BANK_LOG", logPath.c_str());
    SetFolder f({{"m1.gam", 1, "-X 0 -Y 150 -Mode 0 -W 200 -H 150"},
                 {"m2.gam", 2, "-X 200 -Y 150 -Mode 0 -W 200 -H 150"}});
    SetWindow sw(true);
    sw.w().resize(1200, 900);
    sw.w().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw.w()));
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    ASSERT_NE(set, nullptr);
    MainWindowSets* sets = sw.sets();
    // The top box (natural 200 x 150) stands centred above the two banks.
    EXPECT_EQ(sets->setTopRect, QRect(100, 0, 200, 150));
    auto* bezel = sw.shell->findChild<vorn::Bezel*>(QStringLiteral("vornBezel"));
    ASSERT_NE(bezel, nullptr);
    EXPECT_TRUE(bezel->fitted);
    EXPECT_EQ(bezel->canvas, QRect(0, 0, 400, 300));
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        StationView& v = set->views[i];
        ASSERT_NE(v.cabinet, nullptr);
        EXPECT_EQ(v.window, nullptr);
        EXPECT_EQ(v.cabinet->parentWidget(), bezel);
        EXPECT_EQ(v.cabinet->objectName(), QStringLiteral("vornStation%1").arg(i + 1));
        // View rectangles stay in the canvas's own coordinates; machineRect turns them into the
        // bezel's pixels. A resize therefore changes the cabinets' geometry but not v.rect, which
        // is why the same comparison works again afterwards.
        EXPECT_EQ(v.cabinet->geometry(), bezel->machineRect(v.rect));
        EXPECT_TRUE(v.cabinet->isVisible());
    }
    EXPECT_EQ(sw.w().mainCabinet->geometry(), bezel->machineRect(sets->setTopRect));

    // A resize moves the bezel; the banks follow within the arrangement's 30 ms.
    sw.w().resize(900, 700);
    ASSERT_TRUE(eventually(
        [&] { return set->views[0].cabinet->geometry() == bezel->machineRect(set->views[0].rect); }, 2000));
    // Only the first bank was waited for. The second is checked at once, so one arrangement has to
    // move both.
    EXPECT_EQ(set->views[1].cabinet->geometry(), bezel->machineRect(set->views[1].rect));

    const std::string log = slurp(logPath);
    // The opening is logged before the first arrangement, so its rectangles are still empty. The
    // arrange line then carries the real canvas and the top box's place.
    EXPECT_NE(log.find("opened: mode 0 shell 1 whole 0,0 0x0 top 0,0 0x0 -> view "), std::string::npos)
        << log;
    EXPECT_NE(log.find("arrange: mode 0 shell 1 whole 0,0 400x300 top 100,0 200x150 -> view "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" | st bank "), std::string::npos) << log;
    EXPECT_NE(log.find(" shown | st bank "), std::string::npos) << log;

    // Closing gives the bezel back to the window's one machine.
    sets->closeInProcessSet(false);
    EXPECT_FALSE(bezel->fitted);
    EXPECT_EQ(bezel->canvas, QRect());
    // The bank's cabinet has to be gone from the bezel when the close returns, not at some later
    // turn of the event loop.
    EXPECT_EQ(bezel->findChild<Cabinet*>(QStringLiteral("vornStation1")), nullptr);
    EXPECT_EQ(sets->setTopRect, QRect());
}

// ---------------------------------------------------------------------------------------------

TEST(SetDiagnostics, TheInputScriptReadsAsItSays)
{
    // An item reads machine:seconds:action and its arguments, and items are separated by
    // semicolons. Five of these are dropped: the empty one, a click with one coordinate, the
    // machine x, a switch without a hold time, and an unknown action. Machine 9 is kept, since the
    // parser does not know how many stations there are.
    const std::vector<SetInputItem> items =
        parseSetInput(QStringLiteral("1:2.5:switch:12:300;0:4:coin1;;2:1:click:120,340;2:1:hold:120,340:1500;"
                                     "2:1:hold:120,340;2:1:click:120;1:3:note;1:3.25:clickcoin;0:1:coin7;"
                                     "9:1:coinx;x:1:note;1:1:switch:4;1:1:dance"));
    using K = SetInputItem::Kind;
    struct Want {
        int machine, delayMs;
        K kind;
        QPointF point;
        int holdMs, number;
    };
    // A hold comes out as a Click with its own duration, and 200 ms stands in when none is given.
    // An unreadable coin number, as in coinx, does not drop the item but leaves the number at 0.
    const Want want[] = {
        {1, 2500, K::Switch, {}, 300, 12},       {0, 4000, K::Coin, {}, 200, 1},
        {2, 1000, K::Click, {120, 340}, 200, 0}, {2, 1000, K::Click, {120, 340}, 1500, 0},
        {2, 1000, K::Click, {120, 340}, 200, 0}, {1, 3000, K::Note, {}, 200, 0},
        {1, 3250, K::ClickCoin, {}, 200, 0},     {0, 1000, K::Coin, {}, 200, 7},
        {9, 1000, K::Coin, {}, 200, 0},
    };
    // Has to be an ASSERT: the loop runs over items and indexes want with the same i, so a longer
    // result would read past the array.
    ASSERT_EQ(items.size(), std::size(want));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].machine, want[i].machine);
        EXPECT_EQ(items[i].delayMs, want[i].delayMs);
        EXPECT_EQ(items[i].kind, want[i].kind);
        EXPECT_EQ(items[i].point, want[i].point);
        EXPECT_EQ(items[i].holdMs, want[i].holdMs);
        EXPECT_EQ(items[i].number, want[i].number);
    }
}

TEST(SetDiagnostics, TheShotsReadAsTheySay)
{
    struct Case {
        const char* value;
        QString base;
        QStringList times;
    };
    // The numbers at the end are the times, and whatever stands before them is the base, so
    // "a,b,5" keeps its comma in "a,b". Without a base or without a time the whole plan stays
    // empty, base included.
    const Case cases[] = {
        {"shots,5,10", QStringLiteral("shots"), {QStringLiteral("5"), QStringLiteral("10")}},
        {"shots,5", QStringLiteral("shots"), {QStringLiteral("5")}},
        {"a,b,5", QStringLiteral("a,b"), {QStringLiteral("5")}},
        {"shots", QString(), {}},
        {",5", QString(), {}},
        {"shots,later", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SetShotPlan p = parseSetShots(QString::fromLatin1(c.value));
        EXPECT_EQ(p.base, c.base);
        EXPECT_EQ(p.times, c.times);
    }
}

TEST(SetDiagnostics, TheScriptReachesTheMachinesAtItsTimes)
{
    QuietSet quiet;
    testsupport::ScopedEnv script("VORN_SET_INPUT",
                                  "1:0.2:switch:12:300;0:0.4:coin1;1:0.1:coin7;5:0.1:coin1;1:0.1:note;"
                                  "1:0.1:clickcoin;0:0.1:click:100,75;1:0.1:hold:10,20:50");
    SetFolder f(slaves(1));
    SetWindow sw(false);
    testsupport::StderrCapture err;
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    TTestRig* slave = testRigOf(set->station(1).machine->host());
    // Returns a copy made under the worker's lock, because the machine's thread may add lines at
    // the same moment. The searches then run on the copy without holding up the machine.
    auto logOf = [&](int i, TTestRig* r) {
        TicketLock held(set->station(i).worker->lock());
        return r->log;
    };
    auto has = [](const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    // The switch goes on after 0.2 s and off 300 ms later. Waiting for the off line makes the on
    // line certain to be there, so the next check needs no wait.
    ASSERT_TRUE(eventually([&] { return has(logOf(1, slave), "switch 12 off"); }, 5000));
    EXPECT_TRUE(has(logOf(1, slave), "switch 12 on"));
    // The coins are told (the test machine has no coin path of the view's kind).
    ASSERT_TRUE(eventually([&] { return err.text().find("through m0's view") != std::string::npos; }, 5000));
    const std::string text = err.text();
    EXPECT_NE(text.find("[set] input: switch 12 of m1 held 300 ms\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[set] input: coin 1 through m0's view\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[set] input: coin 7 through m1's view\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("through m5's view"), std::string::npos) << "a machine beyond the set";
    EXPECT_NE(text.find("[set] input: note through m1's view (note input 0, ready 0)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[set] input: click on m0's layout at 100,75, held 200 ms\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[set] input: click on m1's layout at 10,20, held 50 ms\n"), std::string::npos)
        << text;
    // The test machine's layout has no coin button: the coin-area click does nothing.
    EXPECT_EQ(text.find("coin area"), std::string::npos) << text;
}

TEST(SetDiagnostics, TheShotsPictureEveryMachineAndEndTheRun)
{
    QuietSet quiet;
    testsupport::TempDir shots;
    const std::string value = shots.path() + ",0.3";
    testsupport::ScopedEnv shot("VORN_SET_SHOT", value.c_str());
    windowtest::ScriptedRunEnv scripted;
    scripted.set("VORN_SET_SHOT", value.c_str());
    SetFolder f(slaves(2));
    SetWindow sw(false);
    int quits = 0;
    // Installed before the opening, because the shot timer starts with the set. It counts the
    // requests to end the run, so the test can go on and look at the pictures.
    MainWindowSets::of(sw.w()).quitHook = [&] { ++quits; };
    testsupport::StderrCapture err;
    ASSERT_TRUE(sw.open(f.top));
    ASSERT_TRUE(eventually([&] { return quits == 1; }, 5000));
    for (const char* name : {"m0.png", "m1.png", "m2.png"}) {
        SCOPED_TRACE(name);
        // A QImage is null when the file is missing or cannot be decoded, so this one check covers
        // both. The pictures are read only after the quit request, when they must have been
        // written.
        QImage picture(QString::fromStdString(shots.file(name)));
        EXPECT_FALSE(picture.isNull());
    }
    const std::string text = err.text();
    for (int j = 0; j < 3; ++j)
        EXPECT_NE(text.find("[set] m" + std::to_string(j) + " position " + std::to_string(j) +
                            " state 2 link sent "),
                  std::string::npos)
            << text;
}

TEST(SetDiagnostics, TheLogWritesALineASecondPerRunningMachine)
{
    QuietSet quiet;
    testsupport::TempDir logs;
    testsupport::ScopedEnv log("VORN_SET_LOG", logs.path().c_str());
    SetFolder f(slaves(1));
    SetWindow sw(false);
    ASSERT_TRUE(sw.open(f.top));
    SetSession* set = sw.set();
    {
        // The text is set under the worker's lock right after the opening, ahead of the first log
        // line a second later, so that line already shows it.
        TicketLock held(set->station(0).worker->lock());
        testRigOf(set->station(0).machine->host())->setAlphaText("HELLO");
    }
    ASSERT_TRUE(
        eventually([&] { return slurp(logs.file("m1.log")).find("s | alpha") != std::string::npos; }, 3000));
    // Only m1.log was waited for; the top box's line has to be there as well by the time the
    // slave's has been written.
    const std::string m0 = slurp(logs.file("m0.log"));
    const std::string m1 = slurp(logs.file("m1.log"));
    // rfind with position 0 tests for a prefix without searching further: the header must be the
    // very first line of the log.
    EXPECT_EQ(m0.rfind("game " + f.top + ", link position 0, top box / single\n", 0), 0u) << m0;
    EXPECT_EQ(m1.rfind("game " + f.dir.file("m1.gam") + ", link position 1, linked machine\n", 0), 0u) << m1;
    EXPECT_NE(m0.find("| alpha [HELLO           ] | LED "), std::string::npos) << m0;
    EXPECT_NE(m0.find("| top box, bytes sent "), std::string::npos) << m0;
    EXPECT_NE(m1.find("| linked machine (connected), bytes sent "), std::string::npos) << m1;
    // Once the set is gone the log stops.
    sw.sets()->closeInProcessSet(true);
    const std::string before = slurp(logs.file("m0.log"));
    // Longer than the one-second period, so a log timer that outlived the set would have added at
    // least one line by now.
    windowtest::settle(1300);
    EXPECT_EQ(slurp(logs.file("m0.log")), before);
}

TEST(SetDiagnostics, TheStatusLine)
{
    SetStatusLine s;
    s.seconds = 3.04;
    s.alpha = "HELLO           ";
    s.leds = std::string(32, '0');
    s.moneyIn = 120;
    s.moneyOut = 40;
    s.soundPushed = 9;
    s.soundTaken = 8;
    s.topBox = true;
    s.sent = 5;
    s.received = 6;
    s.linkText = "ok";
    EXPECT_EQ(formatSetStatus(s),
              "  3.0s | alpha [HELLO           ] | LED 00000000000000000000000000000000 | money in 120 "
              "out 40 | sound pushed 9 taken 8 | top box, bytes sent 5 received 6; ok\n");
    // The ticket part appears only with this flag and sits between the money and the sound; the
    // travel is given with two decimals, 1.5 as 1.50. Clearing topBox switches the role text to
    // the linked machine's.
    s.tickets = true;
    s.ticketsOut = 2;
    s.travel = 1.5;
    s.topBox = false;
    EXPECT_NE(formatSetStatus(s).find(
                  "out 40 | tickets out 2 travel 1.50 | sound pushed 9 taken 8 | linked machine "
                  "(connected), bytes"),
              std::string::npos);
    struct Char {
        int code;
        char want;
    };
    // Codes 0 to 31 map to the characters 64 places higher, so 1 becomes 'A' (65) and 31 becomes
    // '_' (95). Codes 32 to 63 are already their own ASCII characters. The cases sit at the edges
    // of both ranges.
    for (const Char c :
         {Char{0, '@'}, Char{1, 'A'}, Char{31, '_'}, Char{32, ' '}, Char{48, '0'}, Char{63, '?'}})
        EXPECT_EQ(alphaDisplayChar(c.code), c.want) << c.code;
}

// ---------------------------------------------------------------------------------------------

TEST(SetStress, SetsOpenAndCloseWhileEveryStationIsPressed)
{
    QuietSet quiet;
    SetFolder f(slaves(3));
    SetWindow sw(true);
    sw.w().resize(1000, 800);
    sw.w().show();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sw.open(f.top));
        SetSession* set = sw.set();
        ASSERT_NE(set, nullptr);
        // Collected anew in each round, because the slaves' cabinets belong to the set just
        // opened. The main cabinet is station 0's view, which makes four with the three banks.
        std::vector<Cabinet*> views{sw.w().mainCabinet};
        for (StationView& v : set->views)
            views.push_back(v.cabinet);
        ASSERT_EQ(views.size(), 4u);
        // Switches pressed through every station's view while its worker runs it and the slaves
        // still start; a resize rearranges the banks meanwhile.
        auto allSawASwitch = [&] {
            for (size_t i = 0; i < set->stationCount(); ++i) {
                SetStation& st = set->station(static_cast<int>(i));
                TicketLock held(st.worker->lock());
                if (testRigOf(st.machine->host())->log.empty())
                    return false;
            }
            return true;
        };
        QElapsedTimer pressing;
        pressing.start();
        // Runs at least 40 steps, then goes on until each station has logged a switch or 5 seconds
        // have passed. Slaves that start late are thus still pressed, and one that never answers
        // cannot hang the test.
        for (int step = 0; step < 40 || (!allSawASwitch() && pressing.elapsed() < 5000); ++step) {
            for (Cabinet* c : views) {
                // An even step presses a switch and the next odd step releases the same one: steps
                // 0 and 1 use 20, steps 14 and 15 use 27, and step 16 starts again at 20.
                if (step % 2 == 0)
                    c->pressSwitch(20 + step / 2 % 8);
                else
                    c->releaseSwitch(20 + step / 2 % 8);
            }
            // Even rounds go to 900 wide and odd rounds to 1000. As the window starts at 1000,
            // each round is a real change of size and not a resize to the same width.
            if (step == 20)
                sw.w().resize(round % 2 ? 1000 : 900, 800);
            // Lets the event loop run between the steps; without it the delayed rearrangement of
            // the banks would not happen while the switches are pressed.
            windowtest::settle(5);
        }
        for (size_t i = 0; i < set->stationCount(); ++i) {
            EXPECT_TRUE(eventually([&] {
                return stateOf(*set, static_cast<int>(i)) == StationState::Running;
            })) << i;
            TTestRig* rig = testRigOf(set->station(static_cast<int>(i)).machine->host());
            EXPECT_TRUE(eventually([&] {
                TicketLock held(set->station(static_cast<int>(i)).worker->lock());
                return !rig->log.empty();
            })) << "station "
                << i << " saw no switch";
        }
        // Every other round a new opening replaces the set, else it is closed by hand.
        if (round % 2)
            sw.sets()->closeInProcessSet(false);
        EXPECT_TRUE(round % 2 == 0 || sw.set() == nullptr);
    }
    // The last round, 5, is odd and has already closed its set, so this call also shows that
    // closing with no set open does no harm.
    sw.sets()->closeInProcessSet(false);
    EXPECT_EQ(sw.set(), nullptr);
    EXPECT_EQ(sw.w().boundMachine(), nullptr);
}
