// The program with the touch shell asked for, on the X server: the launcher's own picture of
// itself compared with one kept here, a click on a tile through XTest playing the demo, and the
// focus going to another process's window saving the game. The program is not built in the
// sanitizer builds: there the file holds no test.
#ifdef ZENDRY_PROGRAM
#include "base/testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
// The X11 headers come after Qt's: they define names Qt uses.
#include "shell/tests/x11/programwindows.h"

#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace x11program;

constexpr int kTouchCols = 16, kTouchRows = 12;

// What the 1180 x 820 launcher over one game showed when the test was written. Run with
// TOUCH_X11_PRINT=1 to print it again.
const std::vector<int> kLauncherLook = {
    51, 70, 59, 56, 53, 29, 29, 29, 29, 29, 29, 29, 29, 29, 34, 40, 38, 44, 43, 43, 43, 41, 40, 42,
    41, 41, 41, 41, 40, 35, 35, 34, 25, 7,  7,  7,  7,  29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29,
    23, 6,  24, 18, 6,  28, 29, 29, 28, 29, 29, 28, 29, 29, 29, 28, 23, 6,  6,  6,  6,  28, 29, 29,
    29, 29, 29, 29, 29, 29, 29, 29, 28, 26, 43, 40, 26, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29,
    28, 29, 28, 28, 29, 29, 28, 28, 29, 28, 28, 29, 29, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29,
    29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29,
    29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 28, 29, 28, 28, 28, 28, 28, 28,
    29, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29,
};
constexpr int kLauncherTolerance = 6;

// A games folder holding a copy of the demo, and the program's environment over it.
struct TouchProgram : ::testing::Test {
    testsupport::TempDir dir;
    std::string fonts = dir.file("fonts.conf");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("games/demo"))));
        const QFileInfo shipped(QStringLiteral(ZENDRY_DEMO_GAME));
        for (const char* suffix : {".gam", ".kpw", ".bin"}) {
            const QString from = shipped.absolutePath() + QStringLiteral("/mpu4demo") + QLatin1String(suffix);
            ASSERT_TRUE(QFile::copy(from, QString::fromStdString(dir.file("games/demo/mpu4demo")) +
                                              QLatin1String(suffix)))
                << from.toStdString();
        }
        ASSERT_TRUE(writeDejaVuFontConfig(fonts));
    }
    testsupport::ChildEnv env(testsupport::ChildEnv more) const
    {
        testsupport::ChildEnv e = {{"TAMB_TOUCH_UI", "1"},
                                   {"TAMB_ZID_FEATURES", "1"},
                                   {"TAMB_GAMES", dir.file("games")},
                                   {"FONTCONFIG_FILE", fonts},
                                   {"VORN_TOUCH_SIZE", std::nullopt},
                                   {"TAMB_UITEST", std::nullopt},
                                   {"TAMB_KEYS", "1"},
                                   {"VORN_USER_DATA_DIR", dir.file("userdata")}};
        e.insert(e.end(), more.begin(), more.end());
        return e;
    }
};

TEST_F(TouchProgram, LauncherWritesItsOwnPicture)
{
    const std::string shot = dir.file("launcher.png");
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM, env({{"TAMB_LAUNCHER_SHOT", shot + ",2"}}),
                                                   "no such line", std::chrono::milliseconds(1)));
    ASSERT_GT(run.s.pid, 0);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QString::fromStdString(shot)); }, 20000)) << run.log;
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(run.s.pid, &status, WNOHANG) == run.s.pid; }, 10000))
        << "the program quits after its picture";
    run.s.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QImage img(QString::fromStdString(shot));
    if (const char* keep = std::getenv("TOUCH_X11_PRINT"); keep && QString(keep).endsWith(".png"))
        img.save(keep);
    ASSERT_EQ(img.size(), QSize(1180, 820));
    const std::vector<int> look = regionPicture(img, img.rect(), kTouchCols, kTouchRows);
    if (std::getenv("TOUCH_X11_PRINT"))
        printPicture("launcher", look, kTouchCols);
    EXPECT_LE(worstDifference(look, kLauncherLook), kLauncherTolerance) << "the launcher looks as it did";
}

// A touch shot of a game played at start: the window's picture after the delay, then the quit; a
// shot run saves nothing of the game.
TEST_F(TouchProgram, TouchShotOfAGamePlayedAtStart)
{
    const std::string shot = dir.file("touch.png");
    const std::string game = dir.file("games/demo/mpu4demo.gam");
    DrainedProgram run(testsupport::startUntilLine(
        ZENDRY_PROGRAM, env({{"TAMB_TOUCH_SHOT", shot + ",1.5"}, {"TAMB_TOUCH_PLAY", game}}), "no such line",
        std::chrono::milliseconds(1)));
    ASSERT_GT(run.s.pid, 0);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QString::fromStdString(shot)); }, 20000)) << run.log;
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(run.s.pid, &status, WNOHANG) == run.s.pid; }, 10000));
    run.s.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(run.logged("loaded=1")) << "the game was played";
    const QImage img(QString::fromStdString(shot));
    ASSERT_EQ(img.size(), QSize(1180, 820));
    EXPECT_GT(worstDifference(regionPicture(img, img.rect(), kTouchCols, kTouchRows), kLauncherLook), 40)
        << "the machine, not the library";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(game + ".qsnap")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("games/demo/mpu4demo.ram"))));
}

TEST_F(TouchProgram, ClickOnATilePlaysAndAnotherWindowTakingTheFocusSaves)
{
    DrainedProgram run(
        testsupport::startUntilLine(ZENDRY_PROGRAM, env({}), "no such line", std::chrono::milliseconds(1)));
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    TopWindow top;
    ASSERT_TRUE(waitFor(
        [&] {
            top = mainWindowOf(d, run.s.pid);
            return top.rect.width() == 1180 && top.rect.height() == 820;
        },
        10000))
        << run.log;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The first tile: the grid starts below the heading and the help line, 24 pixels in.
    const QPoint tile = top.rect.topLeft() + QPoint(24 + 187, 260);
    XTestFakeMotionEvent(d, -1, tile.x(), tile.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    ASSERT_TRUE(waitFor([&] { return run.logged("-> play"); }, 5000)) << run.log;
    ASSERT_TRUE(waitFor([&] { return run.logged("loaded=1"); }, 10000)) << "the demo plays: " << run.log;
    // The game running, the focus goes to a window of this process.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const QString ram = QString::fromStdString(dir.file("games/demo/mpu4demo.ram"));
    QFile::remove(ram);
    ASSERT_FALSE(run.logged("[gm] foreground lost"));
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 1300, 100, 200, 200, 0, 0, 0);
    XMapRaised(d, other);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XSetInputFocus(d, other, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(waitFor([&] { return run.logged("[gm] foreground lost: saved and paused"); }, 5000))
        << run.log;
    EXPECT_TRUE(QFile::exists(ram)) << "the RAM written on losing the foreground";
    // The focus back on the program resumes the game.
    XSetInputFocus(d, top.id, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(waitFor([&] { return run.logged("[gm] foreground back: resumed"); }, 5000)) << run.log;
    XDestroyWindow(d, other);
    XCloseDisplay(d);
}

// A picture run over three games: each gets its picture beside it, at most 680 pixels wide, and
// the result is the launcher's help line (echoed on the standard error stream).
TEST_F(TouchProgram, PictureRunOverThreeGames)
{
    const QString folder = QString::fromStdString(dir.file("games/demo"));
    for (const char* name : {"Second", "Third"})
        ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/mpu4demo.gam"),
                                folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".gam")));
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM, env({{"VORN_MAKE_PICTURES", "1"}}),
                                                   "no such line", std::chrono::milliseconds(1)));
    ASSERT_GT(run.s.pid, 0);
    ASSERT_TRUE(waitFor([&] { return run.logged("[pictures] Pictures made: "); }, 90000)) << run.log;
    EXPECT_TRUE(run.logged("[pictures] VORN_MAKE_PICTURES: 3 games without a picture\n")) << run.log;
    EXPECT_TRUE(run.logged("[pictures] Pictures made: 3 of 3.\n")) << run.log;
    for (const char* name : {"mpu4demo", "Second", "Third"}) {
        SCOPED_TRACE(name);
        const QString picture = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".gam.jpg");
        const QSize size = QImageReader(picture).size();
        EXPECT_GT(size.width(), 0);
        EXPECT_LE(size.width(), 680);
    }
}

} // namespace
#endif
