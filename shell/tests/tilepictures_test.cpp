// The touch shell's tile pictures on copies of the demo game: the picture after 3 s of settled
// running, the picture run over a games folder with its label, watchdog and result line, holding
// Exit to stop it, and deleting every picture before making them again. The clock is the test's
// own, so nothing waits 3 s or 90 s.
#include "base/errorlog.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "demo/mpu4demo.h"
#include "library/portablelibrary.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "shell/touchlauncher.h"
#include "shell/touchshell.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"
#include "ui/gamepictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Fixture with one temporary folder per test for the data, the library and the games. Time for the
// shell moves only when a test adds to now, and the shell acts on it at the next tick(), so the
// usual pattern is tick, advance, tick. Waits with QTest are real time and serve what the test's
// clock does not drive, such as a boot settling.
class TilePictures : public ::testing::Test {
protected:
    // The environment is complete before rereadScriptedRun(), and both come before any shell
    // exists, because tests build theirs later with makeShell(). A fatal failure here keeps the
    // test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(QString::fromStdString(mpu4demo::layoutPath()))) << "build zendry_demo_rom";
        env.set("VORN_USER_DATA_DIR", dir.filePath("data").toStdString().c_str());
        env.set("VORN_LIBRARY_DIR", dir.filePath("data/library").toStdString().c_str());
        env.set("TAMB_GAMES", games().toStdString().c_str());
        env.set("VORN_TEST_SAVES", "1");
        // Switches set in the environment the tests are started from would otherwise start picture
        // runs or a scripted run in every test.
        for (const char* v : {"TAMB_TOUCH_SHOT", "TAMB_TOUCH_PLAY", "TAMB_LAUNCHER_SHOT", "VORN_TOUCH_SIZE",
                              "VORN_MAKE_PICTURES", "VORN_DELETE_PICTURES", "TAMB_UITEST"})
            env.set(v, nullptr);
        vorn::rereadScriptedRun();
        ASSERT_FALSE(vorn::isScriptedRun());
        installGameLoader();
        installSaveStates();
        machineapi::setNoSave(false);
    }
    // The shell goes first, then the game is closed. Muting and no-save belong to the machine and
    // not to the shell, and a picture run turns no-save on, so both are put back for the next
    // test.
    void TearDown() override
    {
        shell.reset();
        machineapi::closeGame();
        machineapi::setMuted(false);
        machineapi::setNoSave(false);
        env.set("VORN_TEST_SAVES", nullptr);
        vorn::rereadScriptedRun();
    }
    QString games() const { return dir.filePath("games"); }
    // A copy of the demo as <folder>/<name>.gam with its ROM and layout.
    QString addDemo(const QString& folder, const QString& name)
    {
        const QString to = games() + "/" + folder;
        QDir().mkpath(to);
        QFile::copy(QString::fromStdString(mpu4demo::imagePath()), to + "/mpu4demo.bin");
        QFile::copy(QString::fromStdString(mpu4demo::layoutPath()), to + "/mpu4demo.kpw");
        const QString gam = to + "/" + name + ".gam";
        // QFile::copy does not overwrite, so adding the same folder and name twice fails here. The
        // ROM and layout keep fixed names whatever the game is called, so each copy needs a folder
        // of its own.
        EXPECT_TRUE(QFile::copy(QString::fromStdString(mpu4demo::gamePath()), gam));
        return gam;
    }
    // A game file that is found and counted like any other but cannot be loaded: its ROM is never
    // written to the folder.
    QString addBroken(const QString& folder, const QString& name)
    {
        const QString gam = games() + "/" + folder + "/" + name + ".gam";
        QDir().mkpath(games() + "/" + folder);
        QFile f(gam);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("System NOSUCHBOARD\nGame Broken\nROM missing.bin\n");
        return gam;
    }
    void makeShell()
    {
        shell = std::make_unique<TouchShell>();
        // Set before the window is shown, so ticks that come from the event loop read the test's
        // time too. The lambda holds this, so the shell must not outlive the fixture.
        shell->clockMs = [this] { return now; };
        shell->resize(1180, 820);
        shell->show();
        // A fatal assertion in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
    // The shown game's boot settles, then 3 s of the test's clock pass in ticks.
    void runShownGameFor3s()
    {
        ASSERT_TRUE(shell->gameCabinet());
        // Boot runs in turbo and takes real time, so this wait is on the wall clock, up to 15 s.
        // While it lasts, now stands still.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->gameCabinet()->clock.turbo; }, 15000))
            << "boot settles";
        // The first tick marks where settled running begins and the second finds 3000 ms gone.
        // With now at 1000 the count starts at 1000 and the picture is due at 4000. Without the
        // first tick there would be no start to count from.
        shell->tick();
        now += 3000;
        shell->tick();
    }
    // Empty when there is no label yet or it is hidden, so comparing with a text also checks that
    // the label can be seen.
    QString labelText() const
    {
        QLabel* l = shell->picturesLabel();
        return l && l->isVisible() ? l->text() : QString();
    }
    QString help() const { return shell->libraryView()->infoText()->text(); }

    QTemporaryDir dir;
    testsupport::ScopedEnv env;
    // Declared after dir and env, so it is destroyed before them if TearDown has not already
    // released it.
    std::unique_ptr<TouchShell> shell;
    // Milliseconds. Two ticks without a change in between see the same time.
    std::int64_t now = 1000;
};

TEST_F(TilePictures, GameWithoutAPictureGetsOneAfter3sOfSettledUnpausedRunningOnce)
{
    const QString demo = addDemo("demo", "mpu4demo");
    makeShell();
    shell->play(demo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->gameCabinet()->clock.turbo; }, 15000));
    Cabinet* cab = shell->gameCabinet();
    // Paused time does not count.
    cab->setPaused(true);
    shell->tick();
    // More than three times the 3000 ms needed, so a count that ran on through the pause would
    // show up as a picture at the next tick.
    now += 10000;
    shell->tick();
    EXPECT_FALSE(touchui::hasTilePicture(demo));
    cab->setPaused(false);
    shell->tick();
    // The two sides of the limit: 2999 ms after the tick that followed the pause there is no
    // picture, and 1 ms more brings it.
    now += 2999;
    shell->tick();
    EXPECT_FALSE(touchui::hasTilePicture(demo)) << "not before 3 s";
    now += 1;
    shell->tick();
    ASSERT_TRUE(touchui::hasTilePicture(demo));
    EXPECT_LE(QImageReader(touchui::tileJpegPath(demo)).size().width(), 680);
    // An unreadable file gives a width of -1, which would pass the upper limit above; this line
    // rules that out.
    EXPECT_GT(QImageReader(touchui::tileJpegPath(demo)).size().width(), 0);

    // Once per game shown: gone again, it is not taken a second time.
    ASSERT_TRUE(QFile::remove(touchui::tileJpegPath(demo)));
    now += 10000;
    shell->tick();
    EXPECT_FALSE(touchui::hasTilePicture(demo));

    // A game that has one keeps it.
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(demo), red));
    // The bytes are compared and not just the size, so even a fresh picture of the same dimensions
    // would be noticed.
    const QByteArray before = [&] {
        QFile f(touchui::tileJpegPath(demo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    shell->play(demo);
    runShownGameFor3s();
    QFile f(touchui::tileJpegPath(demo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TilePictures, ScriptedRunMakesNone)
{
    const QString demo = addDemo("demo", "mpu4demo");
    // Test saves would let the scripted switch save; without them it is a scripted run.
    env.set("VORN_TEST_SAVES", nullptr);
    env.set("TAMB_UITEST", "1");
    vorn::rereadScriptedRun();
    // Without this check a switch that had no effect would only show later as an unexpected
    // picture.
    ASSERT_TRUE(vorn::isScriptedRun());
    makeShell();
    shell->play(demo);
    runShownGameFor3s();
    // Another 10 s on top of the 3 s, so a picture that is merely late would be caught as well.
    now += 10000;
    shell->tick();
    EXPECT_FALSE(touchui::hasTilePicture(demo));
}

TEST_F(TilePictures, RunOverThreeGamesOfWhichOneDoesNotLoad)
{
    const QString a = addDemo("a", "A");
    const QString b = addBroken("b", "B");
    const QString c = addDemo("c", "C");
    makeShell();
    // Capturing starts before the run, since the line with the number of games is written when it
    // starts.
    testsupport::StderrCapture err;
    shell->startPictures();
    ASSERT_TRUE(shell->picturesRunning());
    // The first game is loaded inside startPictures() itself: no event loop runs between the call
    // and these checks.
    EXPECT_EQ(shell->shownGame(), a);
    EXPECT_EQ(labelText(), QStringLiteral("Making pictures: 1 of 3 - hold Exit to stop"));
    EXPECT_EQ(shell->picturesLabel()->pos().y(), 52);
    EXPECT_TRUE(machineapi::isNoSave()) << "a game of the run saves only after its picture";

    // The label is the shell's, not the machine's: the picture leaves it out.
    Cabinet* cab = shell->gameCabinet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cab->clock.turbo; }, 15000));
    // With the boot settled and the machine paused, its image stands still between the two grabs,
    // so a difference at the label's place comes from the label.
    cab->setPaused(true);
    const QImage withoutLabel = shell->grabMachinePicture();
    EXPECT_TRUE(shell->picturesLabel()->isVisible()) << "shown again after the grab";
    // The layout's area clipped to the cabinet, the same area the machine picture covers; the size
    // check below depends on that.
    const QRect source = cab->layoutViewRect().toRect() & cab->rect();
    const QImage dressed = cab->grab(source).toImage();
    ASSERT_EQ(withoutLabel.size(), dressed.size());
    // From the cabinet's coordinates to the picture's, whose origin is the top left corner of
    // source.
    const QRect labelInPicture = shell->picturesLabel()->geometry().translated(-source.topLeft());
    ASSERT_TRUE(labelInPicture.intersects(QRect(QPoint(), dressed.size())));
    const QPoint probe = labelInPicture.center();
    EXPECT_NE(withoutLabel.pixel(probe), dressed.pixel(probe)) << "the label is not in the picture";
    cab->setPaused(false);

    runShownGameFor3s();
    EXPECT_TRUE(touchui::hasTilePicture(a));
    // One tick took A's picture, tried B and loaded C, so the label goes from 1 straight to 3: a
    // game that fails still uses up its number.
    EXPECT_EQ(shell->shownGame(), c) << "B did not load and was passed over";
    EXPECT_EQ(labelText(), QStringLiteral("Making pictures: 3 of 3 - hold Exit to stop"));
    runShownGameFor3s();
    EXPECT_TRUE(touchui::hasTilePicture(c));
    EXPECT_FALSE(touchui::hasTilePicture(b));
    EXPECT_FALSE(shell->picturesRunning());
    EXPECT_TRUE(shell->showingLibrary());
    EXPECT_FALSE(shell->picturesLabel()->isVisible());
    // The last game stays loaded behind the library but no longer runs.
    EXPECT_TRUE(shell->gameCabinet()->paused);
    EXPECT_FALSE(machineapi::isNoSave()) << "the next game played saves again";
    EXPECT_EQ(help(),
              QStringLiteral(
                  "Pictures made: 2 of 3. The rest did not load or did not finish starting up in time."));
    const std::string log = err.text();
    EXPECT_NE(log.find("[pictures] VORN_MAKE_PICTURES: 3 games without a picture\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[pictures] " + b.toStdString() + " did not load: passed over\n"), std::string::npos)
        << log;
    // Each picture came with one save of its machine.
    machineapi::waitSnapshotWriter();
    EXPECT_TRUE(QFile::exists(a + ".qsnap"));
    EXPECT_TRUE(QFile::exists(c + ".qsnap"));
}

TEST_F(TilePictures, HoldingExitStopsTheRun)
{
    const QString a = addDemo("a", "A");
    addDemo("b", "B");
    addDemo("c", "C");
    makeShell();
    shell->startPictures();
    // Completes A and moves on to B, so the stop comes in the middle of the second game with
    // exactly one picture made.
    runShownGameFor3s();
    ASSERT_TRUE(touchui::hasTilePicture(a));
    EXPECT_EQ(labelText(), QStringLiteral("Making pictures: 2 of 3 - hold Exit to stop"));
    Cabinet* cab = shell->gameCabinet();
    touchui::OverlayButton* exit = shell->overlay("exit");
    ASSERT_TRUE(exit && exit->isVisible());
    const QPoint at = exit->geometry().center();
    // The press goes to the cabinet, at the button's centre in the cabinet's coordinates. now does
    // not move during the wait below, so the hold is not timed by the test's clock.
    QTest::mousePress(cab, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->showingLibrary(); }, 3000)) << "the held Exit stops";
    QTest::mouseRelease(cab, Qt::LeftButton, {}, at);
    EXPECT_FALSE(shell->picturesRunning());
    // The library came up while the mouse was still down; the machine must not be left with a
    // button held.
    EXPECT_TRUE(cab->heldButtons.empty());
    EXPECT_TRUE(cab->paused);
    // B was stopped before its picture, and a game of the run saves only after that.
    EXPECT_TRUE(shell->saveBlocked());
    EXPECT_EQ(help(), QStringLiteral("Stopped. Pictures made: 1 of 3."));
    EXPECT_FALSE(touchui::hasTilePicture(games() + "/b/B.gam"));
    EXPECT_FALSE(touchui::hasTilePicture(games() + "/c/C.gam"));
}

TEST_F(TilePictures, GameWithAPictureByItsTurnIsSkippedSilently)
{
    const QString a = addDemo("a", "A");
    const QString b = addDemo("b", "B");
    makeShell();
    testsupport::StderrCapture err;
    shell->startPictures();
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Written after the run has already listed A and B, so it has to be noticed at B's turn. B
    // still counts in the total, which gives 1 of 2 below.
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(b), red));
    runShownGameFor3s();
    EXPECT_FALSE(shell->picturesRunning());
    EXPECT_EQ(help(),
              QStringLiteral("Pictures made: 1 of 2. The rest did not load or did not finish starting up in "
                             "time."));
    EXPECT_EQ(QImage(touchui::tileJpegPath(b)).size(), QSize(200, 100)) << "B's own picture kept";
    EXPECT_EQ(err.text().find(b.toStdString()), std::string::npos) << "no line for B";
    EXPECT_NE(shell->shownGame(), b) << "B was never played";
}

TEST_F(TilePictures, GameWithoutItsPictureIn90sIsPassedOver)
{
    const QString a = addDemo("a", "A");
    const QString b = addDemo("b", "B");
    makeShell();
    testsupport::StderrCapture err;
    shell->startPictures();
    Cabinet* cab = shell->gameCabinet();
    // Paused time is not counted against it.
    cab->setPaused(true);
    // Beyond the 90 s in a single step. The boot is not waited for, and no unpaused tick has come
    // before, so no 3 s of settled running can have been counted for a picture.
    now += 95000;
    shell->tick();
    EXPECT_EQ(shell->shownGame(), a);
    cab->setPaused(false);
    // now has not moved since the paused tick: lifting the pause is enough for the same 95000 ms
    // to pass A over.
    shell->tick();
    EXPECT_EQ(shell->shownGame(), b) << "passed over";
    EXPECT_NE(
        err.text().find("[pictures] no screenshot from " + a.toStdString() + " after 90 s: passed over\n"),
        std::string::npos)
        << err.text();
    EXPECT_EQ(labelText(), QStringLiteral("Making pictures: 2 of 2 - hold Exit to stop"));
    // B has its own 90 s. It starts with now at 96000, and its picture comes at 99000.
    runShownGameFor3s();
    EXPECT_FALSE(touchui::hasTilePicture(a));
    EXPECT_TRUE(touchui::hasTilePicture(b));
    EXPECT_EQ(help(),
              QStringLiteral("Pictures made: 1 of 2. The rest did not load or did not finish starting up in "
                             "time."));
}

TEST_F(TilePictures, AllGamesWithPicturesMakeNone)
{
    const QString a = addDemo("a", "A");
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(a), red));
    // Set before the shell is made, so that the shell finds it while starting up; the capture is
    // in place by then too.
    env.set("VORN_MAKE_PICTURES", "1");
    testsupport::StderrCapture err;
    makeShell();
    ASSERT_TRUE(QTest::qWaitFor([&] { return help().startsWith("Pictures made"); }, 3000))
        << "started at 1 s";
    // An empty run ends at once with a result. The sentence about the rest is left out because
    // made and total are equal.
    EXPECT_EQ(help(), QStringLiteral("Pictures made: 0 of 0."));
    EXPECT_NE(err.text().find("[pictures] VORN_MAKE_PICTURES: 0 games without a picture\n"),
              std::string::npos);
    // There is no cabinet until a first game is played.
    EXPECT_FALSE(shell->gameCabinet()) << "nothing was played";
}

TEST_F(TilePictures, PictureThatCannotBeWrittenCountsAsNotMade)
{
    const QString a = addDemo("a", "A");
    const QString b = addDemo("b", "B");
    // The picture's part file cannot be made: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(touchui::tileJpegPath(a) + ".part"));
    makeShell();
    shell->startPictures();
    runShownGameFor3s();
    // A failed write neither ends the run nor counts as made, so the result has the same wording
    // as for a game that did not load.
    EXPECT_FALSE(touchui::hasTilePicture(a));
    EXPECT_EQ(shell->shownGame(), b) << "the run goes on";
    runShownGameFor3s();
    EXPECT_TRUE(touchui::hasTilePicture(b));
    EXPECT_EQ(help(),
              QStringLiteral("Pictures made: 1 of 2. The rest did not load or did not finish starting up in "
                             "time."));
}

TEST_F(TilePictures, BothSwitchesDeleteInStepsOf8ThenMakeAgain)
{
    QStringList all;
    // Two digits padded with zero give g00 to g19, so the first entry of all lies in g00, the
    // folder named again further down.
    for (int i = 0; i < 20; ++i)
        all << addDemo(QStringLiteral("g%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("G"));
    // One settled machine saved and its files given to every game: each then starts from a state
    // with its boot settled, and the run does not wait out twenty boots.
    makeShell();
    shell->play(all[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->gameCabinet()->clock.turbo; }, 15000));
    // Leaving the game saves it. The writer is waited for before the files are copied, or they
    // could be missing or incomplete.
    shell->leaveGame();
    machineapi::waitSnapshotWriter();
    shell.reset();
    // These lists can name files that were never written, hence the check for existence in the
    // loop.
    const QStringList saved = touchui::stateFiles(all[0]) + touchui::ramFiles(all[0], games() + "/g00");
    // Every game file is called G.gam in a folder of its own, so the saved files fit the other
    // games under their own names and only the folder changes.
    for (const QString& g : all.mid(1))
        for (const QString& f : saved)
            if (QFile::exists(f))
                ASSERT_TRUE(QFile::copy(f, QFileInfo(g).absolutePath() + "/" + QFileInfo(f).fileName()));
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (const QString& g : all)
        ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(g), red));
    // Looks at the disk anew on each call, so it follows the deleting and the making step by step.
    const auto withPictures = [&] {
        return int(std::count_if(all.begin(), all.end(),
                                 [](const QString& g) { return touchui::hasTilePicture(g); }));
    };
    makeShell();
    env.set("VORN_MAKE_PICTURES", "1");
    testsupport::StderrCapture err;
    shell->collectGameFiles();
    EXPECT_EQ(withPictures(), 20) << "nothing before the event loop";
    // Called directly with no event loop in between, so the counts are exact: 20 less 8 is 12,
    // less 8 is 4, and the third step takes the last 4.
    shell->deletePicturesStep();
    EXPECT_EQ(withPictures(), 12);
    shell->deletePicturesStep();
    EXPECT_EQ(withPictures(), 4);
    shell->deletePicturesStep();
    EXPECT_EQ(withPictures(), 0);
    // The line gives the total over the three steps, 8 + 8 + 4, and not the 4 of the last one.
    EXPECT_NE(err.text().find("[pictures] VORN_DELETE_PICTURES: 20 tile pictures deleted\n"),
              std::string::npos);
    EXPECT_EQ(shell->libraryView()->tiles()->count(), 20);
    // A second later every game is made again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->picturesRunning(); }, 3000));
    // Each pass completes one game. The limit of 20 keeps the loop from going on forever if the
    // run fails to end, and the second condition stops it as soon as the run is over.
    for (int i = 0; i < 20 && shell->picturesRunning(); ++i)
        runShownGameFor3s();
    EXPECT_EQ(withPictures(), 20);
    EXPECT_EQ(help(), QStringLiteral("Pictures made: 20 of 20."));
}

TEST_F(TilePictures, DeleteSwitchAloneStartsFromTheEventLoop)
{
    const QString a = addDemo("a", "A");
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(a), red));
    env.set("VORN_DELETE_PICTURES", "1");
    testsupport::StderrCapture err;
    makeShell();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !touchui::hasTilePicture(a); }, 2000));
    // A picture run would start after about 1 s, so the wait goes past that moment before checking
    // that there is none.
    QTest::qWait(1300);
    EXPECT_FALSE(shell->picturesRunning()) << "no picture run without its own switch";
    EXPECT_NE(err.text().find("[pictures] VORN_DELETE_PICTURES: 1 tile pictures deleted\n"),
              std::string::npos);
}

// The launcher over the portable library: names, play times and deleted games.
using TouchLibraryNames = TilePictures;

TEST_F(TouchLibraryNames, StoredNameLastPlayedAndDeletedEntry)
{
    const QString a = addDemo("a", "A");
    const QString b = addDemo("b", "B");
    const QString folder = games();
    PortableLibrary& lib = portableLibrary(folder);
    // The second field is there for the end of the test, where B's whole entry, not just its name,
    // must be unchanged.
    ASSERT_TRUE(
        lib.setGameEntry(libraryKey(b, folder), QJsonObject{{"name", "My own name"}, {"favourite", true}}));
    // An entry without a game file in the folder. It must not become a tile, so two titles are
    // expected, and it must survive the deletion of A.
    ASSERT_TRUE(lib.setGameEntry(QStringLiteral("elsewhere/Other.gam"), QJsonObject{{"name", "Other"}}));
    makeShell();
    QStringList titles;
    for (int i = 0; i < shell->libraryView()->tiles()->count(); ++i)
        titles << shell->libraryView()->tiles()->item(i)->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("My own name"))) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.count(QStringLiteral("My own name")), 1);
    EXPECT_TRUE(titles.contains(touchui::readGameHeader(a).title)) << "without a stored name, the Game line";
    // Guards the checks above: if the Game line held the same words, finding the stored name would
    // prove nothing.
    EXPECT_NE(touchui::readGameHeader(a).title, QStringLiteral("My own name"));

    // Played from the launcher: the time is kept once the game shows.
    shell->libraryView()->play(a);
    ASSERT_TRUE(shell->gameCabinet() && shell->shownGame() == a);
    const QString played =
        portableLibrary(folder).gameEntry(libraryKey(a, folder)).value("lastPlayed").toString();
    EXPECT_TRUE(QDateTime::fromString(played, Qt::ISODateWithMs).isValid()) << played.toStdString();
    shell->leaveGame();

    // Deleting A takes its entry and leaves every other as it was.
    const QJsonObject otherB = portableLibrary(folder).gameEntry(libraryKey(b, folder));
    touchui::deleteGame(a);
    EXPECT_TRUE(portableLibrary(folder).gameEntry(libraryKey(a, folder)).isEmpty());
    EXPECT_EQ(portableLibrary(folder).gameEntry(libraryKey(b, folder)), otherB);
    EXPECT_EQ(portableLibrary(folder).gameName(QStringLiteral("elsewhere/Other.gam")),
              QStringLiteral("Other"));
    // Reads the library's file itself, so the deletion is shown to have reached the disk and not
    // just the object in memory.
    const QJsonObject onDisk = QJsonDocument::fromJson([&] {
                                   QFile f(portableLibrary(folder).file());
                                   return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                               }())
                                   .object();
    EXPECT_FALSE(onDisk.value("games").toObject().contains(libraryKey(a, folder)));
    // Also covers an unreadable file: that would give an empty object, and the check for A's
    // absence alone would pass.
    EXPECT_TRUE(onDisk.value("games").toObject().contains(libraryKey(b, folder)));
}

// Both picture writers go through a part file and one rename: a write that fails leaves the
// older picture whole, and a good one leaves no part file behind.
TEST(TilePictureFiles, WrittenWholeOrNotAtAll)
{
    using Writer = bool (*)(const QString&, const QImage&);
    struct WriterCase {
        const char* name;
        Writer write;
    };
    // The two functions take file and picture in opposite order; the lambdas give them one
    // signature, and as they capture nothing they convert to plain function pointers.
    const WriterCase writers[] = {
        {"tile picture", [](const QString& f, const QImage& i) { return touchui::saveTilePicture(f, i); }},
        {"game picture", [](const QString& f, const QImage& i) { return writeGamePicture(i, f); }},
    };
    // One picture is wider than the limit of 680 and the other below it, so the size of the file
    // also tells which of them was written.
    QImage older(900, 300, QImage::Format_RGB32), newer(300, 200, QImage::Format_RGB32);
    older.fill(Qt::red);
    newer.fill(Qt::blue);
    const auto bytesOf = [](const QString& f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    for (const WriterCase& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("Game.gam.jpg");
        ASSERT_TRUE(w.write(file, older));
        // Scaled to 680 wide with its proportions kept: 300 * 680 / 900 = 226.67, rounded to 227.
        EXPECT_EQ(QImage(file).size(), QSize(680, 227));
        const QByteArray first = bytesOf(file);
        // A folder with the part file's name makes the next write fail before it can touch the
        // finished picture.
        ASSERT_TRUE(QDir().mkpath(file + ".part"));
        EXPECT_FALSE(w.write(file, newer));
        EXPECT_EQ(bytesOf(file), first) << "the older picture whole";
        ASSERT_TRUE(QDir().rmdir(file + ".part"));
        EXPECT_TRUE(w.write(file, newer));
        // Narrower than 680, so it keeps its size: pictures are made smaller but not larger. The
        // older file was still there, so this write also had to replace it.
        EXPECT_EQ(QImage(file).size(), QSize(300, 200));
        EXPECT_FALSE(QFile::exists(file + ".part"));
        // A null picture is refused, and the file already there stays as it was.
        EXPECT_FALSE(w.write(file, QImage()));
        EXPECT_EQ(QImage(file).size(), QSize(300, 200));
    }
}

} // namespace
