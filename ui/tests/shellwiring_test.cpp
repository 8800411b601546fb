// The desktop shell's hooks as the window fills them, its library and game panel, its first size
// and the coin tap.
#include "base/testsupport/scopedenv.h"
#include "hostfakes.h"
#include "machine/host/machineapi.h"
#include "machine/host/ticketmutex.h"
#include "ui/cabinet/cabinet.h"
#include "windowfixture.h"

#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A main window on a fake shell and game manager. The window is declared last, so it is destroyed
// first, while the fakes it points to still exist.
struct ShellWindow {
    hostfakes::FakeShell shell;
    hostfakes::FakeManager manager;
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    // With wire false a test can change the hosts or the game list first and call shellWire()
    // itself.
    explicit ShellWindow(bool wire = true)
    {
        w.hosts.gameManager = [this] { return &manager; };
        w.shell = &shell;
        if (wire)
            w.shellWire();
    }
    ~ShellWindow()
    {
        // This body runs before any member is destroyed, so the window lets go of both fakes
        // before its own destructor starts.
        w.shell = nullptr;
        w.hosts = WindowHosts{};
    }
};

// One game list row of 13 columns whose texts carry their own index: entry("b") gives b0 to b12,
// which shows where each column ends up.
QStringList entry(const QString& prefix)
{
    QStringList e;
    for (int i = 0; i < 13; ++i)
        e << prefix + QString::number(i);
    return e;
}

} // namespace

TEST(ShellWiring, FirstWindowSize)
{
    struct Case {
        QRect available;
        const char* sizeText;
        QRect expected;
    };
    // The default 1701 x 956 is centred in the available area: (1920 - 1701) / 2 gives 109 and
    // (1040 - 956) / 2 gives 42, plus the area's own origin. A smaller area is filled whole. A
    // size text counts only with exactly two positive numbers around "x": 1000x700 lands at (1920
    // - 1000) / 2 = 460 and (1040 - 700) / 2 = 170. Surplus "x" characters are skipped, while a
    // zero, a single number, a word or a third number brings the default back.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), "", QRect(109, 42, 1701, 956)},
        {QRect(0, 0, 1280, 720), "", QRect(0, 0, 1280, 720)},
        {QRect(100, 50, 1920, 1040), "", QRect(209, 92, 1701, 956)},
        {QRect(0, 0, 1920, 1040), "1000x700", QRect(460, 170, 1000, 700)},
        {QRect(0, 0, 1920, 1040), "x1000xx700x", QRect(460, 170, 1000, 700)},
        {QRect(0, 0, 1920, 1040), "0x700", QRect(109, 42, 1701, 956)},
        {QRect(0, 0, 1920, 1040), "1000", QRect(109, 42, 1701, 956)},
        {QRect(0, 0, 1920, 1040), "wide x700", QRect(109, 42, 1701, 956)},
        {QRect(0, 0, 1920, 1040), "1000x700x3", QRect(109, 42, 1701, 956)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeText);
        EXPECT_EQ(shellWindowRect(c.available, QLatin1String(c.sizeText)), c.expected);
    }
    ShellWindow sw;
    EXPECT_TRUE(sw.w.sizeShellWindow());
    const QRect first = sw.w.geometry();
    // A rectangle the sizing would not pick, so a second sizing would show.
    sw.w.setGeometry(10, 10, 300, 200);
    EXPECT_TRUE(sw.w.sizeShellWindow()) << "the Cabinet does no fitting of its own";
    EXPECT_EQ(sw.w.geometry(), QRect(10, 10, 300, 200)) << "sized once per run";
    EXPECT_NE(first, QRect(10, 10, 300, 200));
}

TEST(ShellWiring, HooksLibraryAndChrome)
{
    const testsupport::ScopedEnv noUpdates("VORN_UPDATE_URL", "");
    ShellWindow sw(false);
    // Filled before shellWire(), which hands the list to the shell for the first time.
    sw.manager.list = {entry("a"), entry("b")};
    sw.w.show();
    sw.w.shellWire();
    const ShellHooks& h = sw.shell.shellHooks;
    EXPECT_TRUE(h.onPlay && h.onBorderless && h.onFullScreen && h.onCoin && h.onSound && h.onShowFile &&
                h.onCommand && h.onMachineKey && h.onKeyHints && h.onAbout && h.onReportProblem);
    EXPECT_FALSE(h.onCheckUpdates) << "no update feed, no \"Check for updates...\"";
    EXPECT_FALSE(h.onMakePictures) << "no picture maker in this build";
    EXPECT_TRUE(sw.w.statusBar()->isHidden());
    ASSERT_EQ(sw.shell.games.size(), 2);
    const ShellGame& row = sw.shell.games[1];
    EXPECT_EQ(row.text[0], QStringLiteral("b0"));
    EXPECT_EQ(row.text[7], QStringLiteral("b7"));
    // From here on the shell's columns no longer match the list's: 8, 9 and 10 come from list
    // columns 9, 11 and 12. A change to either column order has to keep this mapping.
    EXPECT_EQ(row.text[8], QStringLiteral("b9"));
    EXPECT_EQ(row.text[9], QStringLiteral("b11"));
    EXPECT_EQ(row.text[10], QStringLiteral("b12"));
    EXPECT_TRUE(row.text[11].isEmpty() && row.text[14].isEmpty());
    EXPECT_EQ(row.first, 0);

    // A burst of list changes refreshes the library once, 60 ms after the last.
    sw.manager.list = {entry("c")};
    // shellWire() has put its own callback into the manager, and calling it stands for a change of
    // the list.
    ASSERT_TRUE(sw.manager.listChanged);
    sw.manager.listChanged();
    sw.manager.listChanged();
    EXPECT_TRUE(sw.w.shellTimer->isActive());
    // The shell still holds the two old rows, because the refresh waits for the timer.
    EXPECT_EQ(sw.shell.games.size(), 2);
    // 150 ms leaves ample room for the 60 ms timer.
    windowtest::settle(150);
    ASSERT_EQ(sw.shell.games.size(), 1);
    EXPECT_EQ(sw.shell.games[0].text[0], QStringLiteral("c0"));

    // The sound control brings up the volume window, the keys control the hints.
    h.onSound();
    EXPECT_TRUE(sw.w.volumeForm);
}

TEST(ShellWiring, UpdateCheckOnlyWithAFeed)
{
    int checks = 0;
    bool hostComplete = false;
    ShellWindow sw(false);
    // Both hosts are replaced before shellWire(), because the update hook is filled only when a
    // feed exists at that moment.
    sw.w.hosts.updateFeedUrl = [] { return QStringLiteral("https://updates.example/feed.json"); };
    // Takes the place of the real check, so no feed is fetched. It records that the window passes
    // itself as parent and fills the host callbacks tested here.
    sw.w.hosts.checkForUpdates = [&](QWidget* parent, const updatecheck::Host& host) {
        ++checks;
        hostComplete = parent == &sw.w && host.closeGame && host.hide && host.show && host.closeAndQuit &&
                       host.otherInstances;
    };
    sw.w.shellWire();
    ASSERT_TRUE(sw.shell.shellHooks.onCheckUpdates);
    sw.shell.shellHooks.onCheckUpdates();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(hostComplete);
}

TEST(ShellWiring, IdleShellKeepsTheWindowAndTheGamePanel)
{
    ShellWindow sw;
    EXPECT_TRUE(sw.w.shellIdle());
    EXPECT_TRUE(sw.shell.bezel);
    // Both hooks can be called without a game, but the screen mode has to stay 0.
    sw.shell.shellHooks.onBorderless();
    sw.shell.shellHooks.onFullScreen();
    EXPECT_EQ(sw.w.screenMode, 0) << "nothing to show: the bezel covers the front";
    ASSERT_EQ(sw.shell.info.size(), 6);
    EXPECT_TRUE(sw.shell.info[0].isEmpty() && sw.shell.info[2].isEmpty());
    EXPECT_FALSE(sw.shell.coin.isEnabled());
}

TEST(ShellWiring, GamePanelOfARunningGame)
{
    // Declared before the rig window, so it outlives the window that points to it.
    hostfakes::FakeShell shell;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.shell = &shell;
    // The hooks are not wired here: refreshShell() alone has to fill the panel and take the bezel
    // away.
    w.refreshShell();
    EXPECT_FALSE(w.shellIdle());
    EXPECT_FALSE(shell.bezel);
    ASSERT_EQ(shell.info.size(), 6);
    EXPECT_EQ(shell.info[1], QStringLiteral("TESTRIG"));
    EXPECT_EQ(shell.info[2], QString::fromStdString(rw.game.game));
    EXPECT_TRUE(shell.info[3].isEmpty()) << "the game names no ROM";
    EXPECT_TRUE(shell.info[4].endsWith(QStringLiteral("rig.kpw")));
    EXPECT_EQ(shell.info[5], QString::number(w.meters().timesPlayed));
    w.shell = nullptr;
}

TEST(ShellWiring, ShowInFolderHandsTheFolderToTheDesktop)
{
    ShellWindow sw;
    QStringList opened;
    // Replaces the call to the desktop. The window has to pass the folder alone, without the file
    // name, as one unquoted string.
    sw.w.openFolder = [&](const QString& folder) {
        opened << folder;
        return true;
    };
    // Characters a command line would act on stay part of the name.
    sw.shell.shellHooks.onShowFile(QStringLiteral("/games/a;b & \"c\"/x.gam"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/games/a;b & \"c\"")});
}

TEST(ShellWiring, CoinTapReleasesOnceUnlessAnotherGameLoaded)
{
    windowtest::RigWindow rw;
    Cabinet* c = rw.window->mainCabinet;
    // Shortcuts are character codes: 48 is '0' and 49 is '1', so of the three buttons below the
    // first and third share the coin key.
    auto button = [](int sw, int shortcut) {
        ButtonSlot b;
        b.switchNumber = sw, b.width = b.height = 10, b.shortcut = shortcut;
        return b;
    };
    // Eight switches share a byte: switch 20 is bit 4 of byte 2, and switch 21 is bit 5 of the
    // same byte.
    auto closed = [&](int sw) { return (c->switchByte(sw / 8) >> (sw % 8) & 1) != 0; };
    // The plain tap comes first. The second pass changes the load generation while the tap is
    // held.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "a load between tap and release" : "plain tap");
        c->buttonSlots = {button(20, 48), button(22, 49), button(21, 48)};
        ASSERT_EQ(c->coinButtonIndex(), 0);
        ASSERT_TRUE(c->tapCoin());
        EXPECT_EQ(c->tapHeld.size(), 2u) << "every button on the '0' key";
        EXPECT_TRUE(closed(20) && closed(21));
        EXPECT_FALSE(closed(22));
        EXPECT_FALSE(c->tapCoin()) << "a second tap while the first one holds does nothing";
        EXPECT_EQ(c->tapHeld.size(), 2u);
        if (reload)
            ++c->loadGeneration;
        // Outlasts the tap's hold time, so the release step has run by the next check.
        windowtest::settle(600);
        EXPECT_TRUE(c->tapHeld.empty());
        // After a load the release step empties tapHeld without opening the switches, since the
        // numbers may mean something else in the new game. They therefore stay closed in that
        // pass.
        EXPECT_EQ(closed(20), reload) << "the release step drops what an earlier game held";
        EXPECT_EQ(closed(21), reload);
        // Opens what the reload pass left closed.
        c->setSwitch(20, false);
        c->setSwitch(21, false);
    }
    c->buttonSlots.clear();
    EXPECT_FALSE(c->tapCoin()) << "no coin button";
}

TEST(ShellWiring, MachineKeysWorkTheToolbar)
{
    constexpr int kDoor = 10, kTest = 11, kTest2 = 12, kRefill = 13;
    hostfakes::FakeShell shell;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    {
        // The machine's settings are changed under its lock, and the block ends before the window
        // is used, so the lock is free again by then.
        TicketLock held(machineapi::defaultMachineLock());
        MachineHost& h = defaultMachine();
        h.cabinetType = 40; // test keys 4 and 6 latch
        // 255 fills the slots of keys this cabinet lacks. The others get distinct switches, so a
        // key that works the wrong one is noticed.
        h.keySwitch = {kDoor, 255, kRefill, 255, kTest, 255, kTest2, 255};
    }
    w.shell = &shell;
    w.shellWire();
    w.refreshToolbar();
    // Reads the switch straight from the machine's matrix: switch 10 is bit 2 of byte 1.
    auto on = [](int sw) { return ((defaultMachine().matrix()[sw / 8] >> (sw % 8)) & 1) != 0; };
    const ShellHooks& h = shell.shellHooks;
    h.onService();
    EXPECT_TRUE(on(kDoor));
    // The service key toggles: one call closes the door switch and the next opens it.
    h.onService();
    EXPECT_FALSE(on(kDoor));
    h.onRefill();
    EXPECT_TRUE(on(kRefill));
    h.onMachineKey(QStringLiteral("test2"), true);
    EXPECT_FALSE(on(kTest2)) << "a latching key turns on its release";
    h.onMachineKey(QStringLiteral("test2"), false);
    EXPECT_TRUE(on(kTest2));
    // A second press and release turns the latched key off again.
    h.onMachineKey(QStringLiteral("test2"), true);
    h.onMachineKey(QStringLiteral("test2"), false);
    EXPECT_FALSE(on(kTest2));
    // Unlike the "test2" presses above, this hook closes its switch on the press already, and the
    // release leaves it closed.
    h.onTestKey(true);
    EXPECT_TRUE(on(kTest));
    h.onTestKey(false);
    EXPECT_TRUE(on(kTest)) << "latched";
    // Keys the cabinet lacks, and names the shell does not have, change nothing.
    const std::vector<std::uint8_t> before(defaultMachine().matrix(), defaultMachine().matrix() + 32);
    h.onMachineKey(QStringLiteral("topup"), true);
    h.onMachineKey(QStringLiteral("topup"), false);
    h.onMachineKey(QStringLiteral("cdoor"), true);
    h.onMachineKey(QStringLiteral("bogus"), true);
    // Compares the whole 32-byte matrix, 256 switches, so a key that hits some unrelated switch
    // also fails.
    EXPECT_EQ(std::vector<std::uint8_t>(defaultMachine().matrix(), defaultMachine().matrix() + 32), before);
    // The window is destroyed after this line and must not reach the shell while it goes.
    w.shell = nullptr;
}
