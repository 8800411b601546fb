// The main window wearing the real shell: frameless, the cabinet in the bezel, the screen modes'
// chrome and way-back plate, the toolbar refresh's control states and the loading plate.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "library/tests/libraryfixture.h"
#include "shell/bezel.h"
#include "shell/shell.h"
#include "shell/widgetkit.h"
#include "ui/gamelibrary.h"
#include "ui/tests/hostfakes.h"
#include "ui/tests/windowfixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

WindowNeighbours shellFace(vorn::Shell*& made)
{
    WindowNeighbours n;
    n.makeShell = [&made](MainWindow& w) -> DesktopShell* {
        made = new vorn::Shell(&w);
        return made;
    };
    return n;
}

struct ShellRig {
    vorn::Shell* shell = nullptr;
    windowtest::RigWindow rig{shellFace(shell)};
    MainWindow& w = *rig.window;
    vorn::Bezel* bezel() const { return shell->findChild<vorn::Bezel*>(QStringLiteral("vornBezel")); }
};

} // namespace

TEST(ShellMainWindow, TheWindowWearsTheShellWithTheCabinetInTheBezel)
{
    ShellRig r;
    ASSERT_NE(r.shell, nullptr);
    EXPECT_EQ(r.w.shell, static_cast<DesktopShell*>(r.shell));
    EXPECT_EQ(r.w.centralWidget(), r.shell);
    EXPECT_TRUE(r.w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(r.w.mainCabinet->objectName(), QStringLiteral("vornMachine"));
    EXPECT_EQ(r.w.mainCabinet->parentWidget(), r.bezel());
    // The menu bar sits in the shell's menu strip, and every hook the window owns is filled.
    auto* strip = r.shell->findChild<QWidget*>(QStringLiteral("vornMenuStrip"));
    EXPECT_NE(strip->findChild<QMenuBar*>(), nullptr);
    EXPECT_TRUE(r.shell->shellHooks.onBezelChanged);
    EXPECT_TRUE(r.shell->shellHooks.onPlay);
    EXPECT_TRUE(r.shell->shellHooks.windowMenu);
}

TEST(ShellMainWindow, TheClassicWindowWithoutAShell)
{
    windowtest::RigWindow rig;
    EXPECT_EQ(rig.window->shell, nullptr);
    EXPECT_EQ(rig.window->centralWidget(), rig.window->mainCabinet);
    EXPECT_FALSE(rig.window->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(ShellMainWindow, ToolbarRefreshFollowsTheLoadedGame)
{
    ShellRig r;
    r.w.refreshToolbar();
    EXPECT_FALSE(r.bezel()->faceShown);
    EXPECT_TRUE(r.shell->controlWidget(QStringLiteral("focus"))->isEnabled());
    EXPECT_TRUE(r.shell->controlWidget(QStringLiteral("fullscreen"))->isEnabled());
    // The rig has no note acceptor: NOTE IN stays away.
    EXPECT_TRUE(r.shell->controlWidget(QStringLiteral("notein"))->isHidden());
    // A window linked to other program instances keeps its place: no full screen.
    hostfakes::FakeLink link;
    link.following = true;
    r.w.hosts.linkPort = &link;
    r.w.refreshToolbar();
    EXPECT_TRUE(r.shell->controlWidget(QStringLiteral("focus"))->isEnabled());
    EXPECT_FALSE(r.shell->controlWidget(QStringLiteral("fullscreen"))->isEnabled());
    r.w.hosts.linkPort = nullptr;
    r.w.refreshToolbar();
    EXPECT_TRUE(r.shell->controlWidget(QStringLiteral("fullscreen"))->isEnabled());
    // Design mode takes the machine-alone modes away.
    r.w.mainCabinet->editMode = true;
    r.w.refreshToolbar();
    EXPECT_FALSE(r.shell->controlWidget(QStringLiteral("focus"))->isEnabled());
    EXPECT_FALSE(r.shell->controlWidget(QStringLiteral("fullscreen"))->isEnabled());
    r.w.mainCabinet->editMode = false;
    r.w.exitGame();
    r.w.refreshToolbar();
    EXPECT_TRUE(r.bezel()->faceShown);
    EXPECT_FALSE(r.shell->controlWidget(QStringLiteral("focus"))->isEnabled());
    // A layout opened alone, to be designed, is shown rather than the empty face.
    ASSERT_TRUE(r.w.mainCabinet->loadLayoutFile(r.rig.game.dir.file("rig.kpw")));
    r.w.refreshToolbar();
    EXPECT_FALSE(r.bezel()->faceShown);
    EXPECT_FALSE(r.w.mainCabinet->isHidden());
    EXPECT_FALSE(r.shell->controlWidget(QStringLiteral("focus"))->isEnabled());
}

TEST(ShellMainWindow, ScreenModesHideTheChromeAndShowTheWayBack)
{
    ShellRig r;
    r.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.w));
    // The game's own display settings are applied once the window runs.
    windowtest::settle(400);
    r.w.setScreenMode(2);
    EXPECT_FALSE(r.shell->chromeShown);
    EXPECT_TRUE(r.shell->findChild<QWidget*>(QStringLiteral("vornMasthead"))->isHidden());
    EXPECT_TRUE(r.bezel()->edgeToEdge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.shell->hintPlate() != nullptr; }, 2000));
    auto* plate = static_cast<vorn::HintPlate*>(r.shell->hintPlate());
    EXPECT_EQ(plate->key, QStringLiteral("ESC"));
    EXPECT_EQ(plate->text, QStringLiteral("back to VORN Desktop  -  or click the top-left corner"));
    EXPECT_TRUE(r.w.statusBar()->isHidden());
    QPointer<QWidget> guard = plate;
    r.w.setScreenMode(0);
    EXPECT_TRUE(r.shell->chromeShown);
    EXPECT_FALSE(r.shell->findChild<QWidget*>(QStringLiteral("vornMasthead"))->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);

    // F9 hides the controls column in the normal mode; showing the chrome brings it back.
    QTest::keyClick(&r.w, Qt::Key_F9);
    EXPECT_FALSE(r.shell->controlsVisible());
    r.w.setScreenMode(2);
    r.w.setScreenMode(0);
    EXPECT_TRUE(r.shell->controlsVisible());
}

TEST(ShellMainWindow, EveryGameLoadShowsTheLoadingPlateAndEndsBusyFree)
{
    ShellRig r;
    testsupport::TempDir out;
    const testsupport::ScopedEnv shot("VORN_LOADING_SHOT", out.file("loading.png"));
    const std::string game = r.rig.game.game;
    EXPECT_TRUE(r.w.mainCabinet->loadGame(game, false));
    EXPECT_FALSE(r.shell->busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_NE(r.bezel()->loadingPlate, nullptr);
    EXPECT_EQ(r.bezel()->loadingPlate->text, QStringLiteral("rig"));
    EXPECT_FALSE(r.bezel()->loadingPlate->isVisible());
    EXPECT_GT(QFileInfo(QString::fromStdString(out.file("loading.png"))).size(), 0);
    // A load that fails ends the busy time as well.
    EXPECT_FALSE(r.w.mainCabinet->loadGame(out.file("missing.gam"), false));
    EXPECT_FALSE(r.shell->busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(r.bezel()->loadingPlate->text, QStringLiteral("missing"));
}

TEST(ShellMainWindow, TheLibraryTakesItsRowsFromTheGameManager)
{
    // The window's fake manager: thirteen texts per game, copied into the first eleven fields.
    {
        ShellRig r;
        hostfakes::FakeManager fake;
        QStringList entry;
        for (int i = 0; i < 13; ++i)
            entry << QStringLiteral("e%1").arg(i);
        entry[11] = QStringLiteral("OK");
        fake.list = {entry};
        r.w.hosts.gameManager = [&fake] { return &fake; };
        r.w.shellWire();
        const std::vector<vorn::LibraryRow>& rows = r.shell->libraryRows();
        ASSERT_EQ(rows.size(), 1u);
        const vorn::LibraryRow& row = rows[0];
        const QString got[] = {row.title,    row.rating, row.version, row.system, row.played, row.moneyIn,
                               row.moneyOut, row.wip,    row.link,    row.status, row.path};
        const char* const expected[] = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e9", "OK", "e12"};
        for (std::size_t i = 0; i < std::size(expected); ++i)
            EXPECT_EQ(got[i], QLatin1String(expected[i])) << i;
        r.w.hosts.gameManager = nullptr;
    }
    // The real manager over a games folder of our own: one game that runs, one whose ROM is missing.
    librarytest::LibraryEnv env;
    librarytest::TestManager manager;
    const QString lucky = env.runner(QStringLiteral("Lucky/Lucky Star.gam"));
    const QString broken = env.game(QStringLiteral("Broken/Broken.gam"));
    ASSERT_TRUE(librarytest::writeBytes(broken, "System MPU4\nGame Broken\nROM gone.bin\nLayout gone.kpw\n"));
    manager->addGame(lucky);
    manager->addGame(broken);
    LibraryManagerSlot slot(*manager.manager);
    ShellRig r;
    r.w.hosts.gameManager = [&slot] { return &slot; };
    r.w.shellWire();
    const std::vector<vorn::LibraryRow>& rows = r.shell->libraryRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(gamemgr::samePath(rows[0].path, lucky));
    EXPECT_EQ(rows[0].status, QStringLiteral("OK"));
    EXPECT_EQ(rows[0].system, QStringLiteral("MPU4"));
    EXPECT_NE(rows[1].status, QStringLiteral("OK"));
    auto* list = r.shell->findChild<QTreeWidget*>(QStringLiteral("vornList"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Lucky Star"));
    EXPECT_EQ(r.shell->findChild<QLabel*>(QStringLiteral("vornHiddenText"))->text(),
              QStringLiteral("1 game hidden:"));
    EXPECT_TRUE(r.shell->findChild<QLabel*>(QStringLiteral("vornStatistics"))
                    ->text()
                    .startsWith(QStringLiteral("Total: <b style='color:#52d03a'>1</b>")));
    r.w.hosts.gameManager = nullptr;
}
