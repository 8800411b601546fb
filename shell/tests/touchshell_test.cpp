// The touch shell window on the demo game: leaving with a held Exit, the foreground, the top box
// without money buttons, a game that does not load and the touch shot switch, through the real
// Cabinet and its overlay buttons on the offscreen platform.
#include "base/errorlog.h"
#include "base/testsupport/scopedenv.h"
#include "demo/mpu4demo.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "shell/touchlauncher.h"
#include "shell/touchshell.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The demo game copied into a games folder of the test's own, saves allowed.
class TouchShellWindow : public ::testing::Test {
protected:
    // The order matters: the variables are set before the scripted-run answer is read again, and
    // both come before the shell is built. A failed ASSERT here keeps the test body from running,
    // so the tests can rely on the copied files and on an exposed window.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(QString::fromStdString(mpu4demo::layoutPath()))) << "build zendry_demo_rom";
        QDir().mkpath(dir.filePath("games/demo"));
        env.set("VORN_USER_DATA_DIR", dir.filePath("data").toStdString().c_str());
        env.set("TAMB_GAMES", dir.filePath("games").toStdString().c_str());
        env.set("VORN_TEST_SAVES", "1");
        // These switches may be set in the environment the tests are started from and must not
        // reach the shell under test; VORN_TOUCH_SIZE, for one, changes what startSize() returns.
        for (const char* v : {"TAMB_TOUCH_SHOT", "TAMB_TOUCH_PLAY", "TAMB_LAUNCHER_SHOT", "VORN_TOUCH_SIZE"})
            env.set(v, nullptr);
        vorn::rereadScriptedRun();
        ASSERT_FALSE(vorn::isScriptedRun());
        // The demo files get fixed names because the tests build other names from them, such as
        // "mpu4demo.gam.qsnap" and "mpu4demo.ram". QFile::copy() does not overwrite and returns
        // false if the target exists.
        for (const auto& [from, to] : {std::pair{mpu4demo::gamePath(), "mpu4demo.gam"},
                                       std::pair{mpu4demo::imagePath(), "mpu4demo.bin"},
                                       std::pair{mpu4demo::layoutPath(), "mpu4demo.kpw"}})
            ASSERT_TRUE(QFile::copy(QString::fromStdString(from), demoFolder() + "/" + to));
        installGameLoader();
        installSaveStates();
        machineapi::setNoSave(false);
        shell = std::make_unique<TouchShell>();
        // The expected button positions below are worked out from this width of 1180.
        shell->resize(1180, 820);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
    // The shell goes before the game it shows is closed. VORN_TEST_SAVES is cleared by hand
    // because env, a member, is destroyed after this function: without that, the reread here would
    // still see "1".
    void TearDown() override
    {
        shell.reset();
        machineapi::closeGame();
        env.set("VORN_TEST_SAVES", nullptr);
        vorn::rereadScriptedRun();
    }
    QString demoFolder() const { return dir.filePath("games/demo"); }
    QString demo() const { return demoFolder() + "/mpu4demo.gam"; }
    // Starts a game and waits up to 15 seconds for the clock to leave turbo, so that a test acts
    // on a booted machine. A failed ASSERT returns from this helper alone; the calling test
    // carries on after it.
    void playSettled(const QString& path)
    {
        shell->play(path);
        ASSERT_TRUE(shell->gameCabinet());
        ASSERT_TRUE(shell->gameCabinet()->gameLoaded);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->gameCabinet()->clock.turbo; }, 15000))
            << "boot settles";
    }
    // geometry() is in the parent's coordinates, so the point suits mouse events sent to the
    // cabinet, not to the button itself.
    QPoint centreOf(const QWidget* w) const { return w->geometry().center(); }

    // Members are destroyed in reverse order, so the folder is deleted after the shell and the
    // environment are gone.
    QTemporaryDir dir;
    testsupport::ScopedEnv env;
    std::unique_ptr<TouchShell> shell;
};

// One long session whose steps depend on each other: play, drag a button, compare pictures, hold
// Exit, play again and leave again. The cab, exit and coin pointers are used across both plays, so
// the test also relies on the cabinet and its buttons being kept.
TEST_F(TouchShellWindow, ExitHeldSavesPausesAndPlayingAgainResumes)
{
    EXPECT_TRUE(shell->showingLibrary());
    EXPECT_EQ(shell->windowTitle(), QString("VORN Desktop"));
    EXPECT_EQ(shell->libraryView()->tiles()->count(), 1);
    playSettled(demo());
    Cabinet* cab = shell->gameCabinet();
    EXPECT_FALSE(shell->showingLibrary());
    EXPECT_FALSE(cab->paused);
    touchui::OverlayButton* exit = shell->overlay("exit");
    touchui::OverlayButton* coin = shell->overlay("coin");
    ASSERT_TRUE(exit && coin);
    EXPECT_TRUE(exit->isVisible());
    EXPECT_TRUE(coin->isVisible()) << "the demo has a coin button";
    // The bytes are the UTF-8 pound sign. The literal is split because a hex escape takes every
    // hex digit that follows, so "\xa31" would be read as one escape.
    EXPECT_EQ(coin->caption(), QString::fromUtf8("\xc2\xa3"
                                                 "1"));
    EXPECT_EQ(exit->pos(), QPoint(8, 52));

    // The coin button dragged by the mouse stays where it was left, for this game.
    const QPoint from = centreOf(coin);
    // The events go to the cabinet, at the button's place in it. Subtracting (200, -150) moves the
    // pointer 200 left and 150 down.
    QTest::mousePress(cab, Qt::LeftButton, {}, from);
    QTest::mouseMove(cab, from - QPoint(200, -150));
    QTest::mouseRelease(cab, Qt::LeftButton, {}, from - QPoint(200, -150));
    const QPoint left = coin->pos();
    // The coin button starts 8 pixels from the right edge at y 52, so the drag must leave it 200
    // further left and at y 202.
    EXPECT_EQ(left, QPoint(1180 - coin->width() - 8 - 200, 52 + 150));

    // The picture of the machine has no overlay button in it.
    cab->setPaused(true);
    // The cabinet is paused first so that the machine looks the same in both pictures; a lamp
    // changing between the two grabs would count as a difference outside the buttons.
    const QImage bare = shell->grabMachinePicture();
    EXPECT_TRUE(exit->isVisible()) << "the buttons come back";
    const QRect source = cab->layoutViewRect().toRect() & cab->rect();
    const QImage dressed = cab->grab(source).toImage();
    ASSERT_EQ(bare.size(), dressed.size());
    // Moves the button from cabinet coordinates into those of the picture, whose origin is the top
    // left of source, and clips it to the picture.
    const QRect exitInPicture = exit->geometry().translated(-source.topLeft()) & QRect(QPoint(), bare.size());
    ASSERT_FALSE(exitInPicture.isEmpty()) << "the exit button lies over the machine";
    int differing = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x)
            if (bare.pixel(x, y) != dressed.pixel(x, y)) {
                ++differing;
                const QPoint p(x, y);
                const bool onButton =
                    exitInPicture.contains(p) || coin->geometry().translated(-source.topLeft()).contains(p);
                // ASSERT rather than EXPECT stops at the first stray pixel instead of reporting
                // thousands.
                ASSERT_TRUE(onButton) << "only the buttons differ: " << x << "," << y;
            }
    // Without this the comparison would also pass if neither picture had any button in it.
    EXPECT_GT(differing, 100);
    cab->setPaused(false);

    // The RAM file is removed so that finding it later proves the leave wrote it.
    const QStringList ram = touchui::ramFiles(demo(), demoFolder());
    QFile::remove(ram[0]);
    // The button stays pressed until the library shows, so it is the length of the hold that
    // leaves the game, not the release.
    QTest::mousePress(cab, Qt::LeftButton, {}, centreOf(exit));
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit->progress() > 0.2; }, 2000)) << "the hold fills the button";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->showingLibrary(); }, 3000))
        << "a half-second hold leaves";
    QTest::mouseRelease(cab, Qt::LeftButton, {}, centreOf(exit));
    // The snapshot may still be on its way to disk when the library appears; checking for the file
    // before this wait would be a race.
    machineapi::waitSnapshotWriter();
    EXPECT_TRUE(QFile::exists(ram[0])) << "the RAM written";
    EXPECT_TRUE(QFile::exists(demo() + ".qsnap")) << "the snapshot written";
    EXPECT_TRUE(cab->paused);
    EXPECT_TRUE(cab->gameLoaded) << "the game waits, loaded";
    const QImage tile(touchui::tileJpegPath(demo()));
    ASSERT_FALSE(tile.isNull()) << "the tile picture replaced at the leave";
    // Wide pictures are scaled down to 680 and narrower ones keep their width: 900 gives 680, 500
    // stays 500.
    EXPECT_EQ(tile.width(), std::min(680, bare.width()));

    // Another leave replaces the picture, and a ".png" one goes.
    QFile png(touchui::tilePngPath(demo()));
    // An empty file will do, since the test looks at nothing but whether it exists.
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.close();
    playSettled(demo());
    EXPECT_FALSE(cab->paused);
    EXPECT_TRUE(cab->clock.booted) << "resumed from the state saved at the leave";
    EXPECT_EQ(coin->pos(), left) << "the buttons where they were left";
    shell->leaveGame();
    EXPECT_FALSE(QFile::exists(touchui::tilePngPath(demo())));
    EXPECT_TRUE(QFile::exists(touchui::tileJpegPath(demo())));
}

TEST_F(TouchShellWindow, TopBoxHasNoMoneyButtons)
{
    // The copy has the same content as the demo, so the missing money buttons can come from
    // nothing but the file name.
    ASSERT_TRUE(QFile::copy(demo(), demoFolder() + "/Club_TopBox.gam"));
    playSettled(demoFolder() + "/Club_TopBox.gam");
    EXPECT_TRUE(shell->overlay("exit")->isVisible());
    EXPECT_FALSE(shell->overlay("coin")->isVisible());
    EXPECT_FALSE(shell->overlay("note")->isVisible());
    EXPECT_FALSE(shell->overlay("tbleft")->isVisible()) << "the demo has no trackball";
    // Going back to the demo shows that the buttons are chosen anew for each game and do not stay
    // hidden.
    playSettled(demo());
    EXPECT_TRUE(shell->overlay("coin")->isVisible());
}

TEST_F(TouchShellWindow, ForegroundSavesPausesAndResumesWithoutCatchingUp)
{
    playSettled(demo());
    Cabinet* cab = shell->gameCabinet();
    const QString ram = touchui::ramFiles(demo(), demoFolder())[0];
    QFile::remove(ram);
    // The state handler is called directly, so the test does not depend on the platform reporting
    // a change of focus.
    shell->onApplicationState(Qt::ApplicationInactive);
    EXPECT_TRUE(cab->paused);
    EXPECT_TRUE(QFile::exists(ram)) << "saved on losing the foreground";
    const auto cyclesBefore = cab->clock.tickCount;
    QTest::qWait(400);
    shell->onApplicationState(Qt::ApplicationActive);
    EXPECT_FALSE(cab->paused);
    EXPECT_EQ(cab->clock.lastTickNs, 0) << "the clock starts again from now";
    EXPECT_EQ(cab->clock.cycleCarry, 0.0);
    cab->tickOnce();
    // A clock that still counted from before the wait would stand at 400'000'000 ns or more after
    // this tick.
    EXPECT_LT(cab->clock.lastTickNs, 200'000'000) << "the 400 ms away are not caught up";
    (void)cyclesBefore;

    // In the library, coming back rescans the games folder.
    shell->leaveGame();
    // Copied after the return to the library, so a second tile has to come from the rescan on
    // becoming active.
    ASSERT_TRUE(QFile::copy(demo(), demoFolder() + "/Second.gam"));
    shell->onApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(shell->libraryView()->tiles()->count(), 2);
}

// A game that was left stays loaded, so starting another could save it once more and bring back
// files of a game just deleted. The block set before the removal prevents that, and showing the
// next game lifts it.
TEST_F(TouchShellWindow, RemovedGameIsNotSavedAgain)
{
    playSettled(demo());
    shell->leaveGame();
    machineapi::waitSnapshotWriter();
    shell->libraryView()->aboutToRemoveFiles(demo());
    EXPECT_TRUE(shell->saveBlocked());
    touchui::deleteGame(demo());
    ASSERT_FALSE(QFile::exists(demo()));
    // Copied from the demo's source, as the copy in the games folder has just been deleted.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(mpu4demo::gamePath()), demoFolder() + "/Other.gam"));
    shell->play(demoFolder() + "/Other.gam");
    // Without the wait, the missing snapshot could simply mean that it had not been written yet.
    machineapi::waitSnapshotWriter();
    EXPECT_FALSE(QFile::exists(demo() + ".qsnap")) << "no snapshot for the removed game";
    EXPECT_FALSE(QFile::exists(demoFolder() + "/mpu4demo.ram"));
    EXPECT_FALSE(shell->saveBlocked()) << "cleared when a game is shown";
}

TEST_F(TouchShellWindow, GameThatDoesNotLoad)
{
    const QString broken = demoFolder() + "/Broken.gam";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("System NOSUCHBOARD\nGame Broken\nROM missing.bin\n");
    f.close();
    shell->play(broken);
    EXPECT_TRUE(shell->showingLibrary());
    const QString help = shell->libraryView()->infoText()->text();
    EXPECT_TRUE(help.startsWith("cannot load " + QDir::toNativeSeparators(broken) + ": "))
        << help.toStdString();
    // Swapping separators keeps the length, so a longer text means that something follows the
    // prefix.
    EXPECT_GT(help.size(), QString("cannot load " + broken + ": ").size()) << "with its reason";
    // And once a cabinet exists, through the other road.
    playSettled(demo());
    // The first attempt ran before any game had been shown; this one runs with a cabinet already
    // there and must report the failure in the same way.
    shell->play(broken);
    EXPECT_TRUE(shell->libraryView()->infoText()->text().startsWith("cannot load "));
}

TEST(TouchShellSwitches, TouchShotAndSize)
{
    struct Case {
        const char* value;
        const char* file;
        int delayMs;
    };
    // The text splits at its last comma, the rest being seconds: "a,b.png,1" gives "a,b.png" and
    // 1000 ms. Without a comma the delay is 8000 ms, and ",5" has no name before its comma, so it
    // is taken whole as the file.
    for (const Case& c : {Case{"shot.png,2.5", "shot.png", 2500}, Case{"shot.png", "shot.png", 8000},
                          Case{",5", ",5", 8000}, Case{"a,b.png,1", "a,b.png", 1000}}) {
        SCOPED_TRACE(c.value);
        const TouchShell::ShotRequest r = TouchShell::parseTouchShot(c.value);
        EXPECT_EQ(r.file, QString(c.file));
        EXPECT_EQ(r.delayMs, c.delayMs);
    }
    struct Size {
        const char* value;
        QSize size;
    };
    // An unset value, a zero side, a missing height and text that is no number all fall back to
    // 1180 x 820.
    for (const Size& s : {Size{nullptr, {1180, 820}}, Size{"800x600", {800, 600}}, Size{"0x600", {1180, 820}},
                          Size{"800", {1180, 820}}, Size{"axb", {1180, 820}}}) {
        SCOPED_TRACE(s.value ? s.value : "(unset)");
        const testsupport::ScopedEnv e("VORN_TOUCH_SIZE", s.value);
        EXPECT_EQ(TouchShell::startSize(), s.size);
    }
}

} // namespace
