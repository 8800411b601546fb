// The program playing a linked set of three demo machines in this one process, on the X server:
// the banks beside the top box in the desktop shell's bezel and the touch shell's set page, each
// compared with a picture kept here, and the set shot's pictures and link statistics before the
// program ends. The program is not built in the sanitizer builds: there the file holds no test.
#ifdef ZENDRY_PROGRAM
#include "base/testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
// The X11 headers come after Qt's: they define names Qt uses.
#include "shell/tests/x11/programwindows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace x11program;

constexpr int kCols = 16, kRows = 12;
constexpr int kTolerance = 24;

// What the two pages showed when the test was written. Run with SET_X11_PRINT=1 to print them
// again (a path ending in ".png" keeps the grabs as well).
const std::vector<int> kBanksLook = {
    45, 71,  66,  55,  54,  26,  22,  19,  25,  24,  20, 42, 76,  53,  54,  33,  30, 34,  32,  31,  31,  31,
    29, 30,  30,  30,  29,  27,  30,  29,  44,  47,  67, 67, 57,  38,  41,  38,  18, 13,  32,  34,  34,  41,
    25, 8,   96,  110, 32,  28,  28,  31,  34,  42,  18, 13, 133, 150, 149, 165, 53, 7,   73,  75,  29,  70,
    56, 54,  54,  64,  20,  13,  151, 178, 182, 206, 60, 7,  50,  49,  22,  20,  20, 20,  20,  20,  16,  13,
    84, 110, 113, 68,  34,  7,   54,  48,  22,  21,  21, 21, 21,  21,  16,  13,  84, 108, 109, 105, 29,  7,
    53, 59,  22,  21,  21,  21,  21,  21,  15,  56,  65, 63, 33,  70,  72,  21,  52, 54,  25,  24,  24,  24,
    24, 24,  16,  138, 170, 151, 64,  183, 188, 35,  57, 60, 9,   23,  59,  56,  31, 31,  17,  70,  108, 58,
    37, 105, 85,  20,  49,  50,  7,   14,  32,  40,  34, 31, 31,  30,  30,  24,  23, 27,  39,  44,  58,  56,
    24, 25,  28,  27,  29,  28,  32,  31,  29,  18,  18, 23, 29,  55,  97,  91,
};
const std::vector<int> kTouchSetLook = {
    0,   0,   0,   0,   17,  50,  43,  34,  40,  42,  40,  18,  0,   0,   0,   0,   0,   0,   0,   0,
    20,  120, 166, 124, 141, 135, 123, 18,  0,   0,   0,   0,   0,   0,   0,   0,   12,  131, 220, 161,
    186, 178, 160, 18,  0,   0,   0,   0,   0,   0,   0,   0,   12,  102, 146, 129, 143, 139, 123, 18,
    0,   0,   0,   0,   0,   0,   0,   0,   12,  58,  84,  106, 99,  31,  32,  18,  0,   0,   0,   0,
    0,   0,   0,   0,   12,  76,  112, 115, 115, 115, 76,  18,  0,   0,   0,   0,   0,   27,  37,  41,
    31,  36,  56,  98,  33,  39,  40,  34,  34,  59,  92,  0,   0,   28,  157, 122, 158, 123, 152, 61,
    39,  162, 123, 158, 123, 152, 50,  0,   0,   28,  214, 163, 217, 163, 208, 74,  41,  222, 163, 217,
    163, 208, 58,  0,   0,   28,  147, 128, 170, 129, 170, 63,  39,  155, 130, 170, 129, 166, 51,  0,
    0,   28,  79,  83,  103, 66,  40,  33,  33,  90,  89,  103, 58,  29,  33,  0,   0,   28,  115, 116,
    118, 113, 125, 34,  34,  122, 114, 118, 115, 118, 33,  0,
};

// A folder with the demo as the top box and two demo slaves beneath it.
struct SetProgram : ::testing::Test {
    testsupport::TempDir dir;
    std::string fonts = dir.file("fonts.conf");
    std::string top = dir.file("set/top.gam");

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("set"))));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("shots"))));
        const QFileInfo shipped(QStringLiteral(ZENDRY_DEMO_GAME));
        for (const char* suffix : {".kpw", ".bin"}) {
            const QString from = shipped.absolutePath() + QStringLiteral("/mpu4demo") + QLatin1String(suffix);
            ASSERT_TRUE(
                QFile::copy(from, QString::fromStdString(dir.file("set/mpu4demo")) + QLatin1String(suffix)));
        }
        std::ifstream in(shipped.absoluteFilePath().toStdString());
        std::stringstream text;
        text << in.rdbuf();
        for (const char* slave : {"slave1.gam", "slave2.gam"})
            std::ofstream(dir.file("set/") + slave) << text.str();
        // Two slaves side by side, the top box centred above them in its own size.
        std::ofstream(top) << text.str() << "Instance \"slave1.gam\" -X 0 -Y 620 -Mode 0 -W 420 -H 310\n"
                           << "Instance \"slave2.gam\" -X 420 -Y 620 -Mode 0 -W 420 -H 310\n";
        ASSERT_TRUE(writeDejaVuFontConfig(fonts));
    }
    testsupport::ChildEnv env(testsupport::ChildEnv more) const
    {
        testsupport::ChildEnv e = {{"TAMB_ZID_FEATURES", "1"},
                                   {"FONTCONFIG_FILE", fonts},
                                   {"TAMB_NOAUDIO", "1"},
                                   {"MP_STAGGER_MS", "0"},
                                   {"VORN_TOUCH_SIZE", std::nullopt},
                                   {"VORN_SHELL_SIZE", std::nullopt},
                                   {"TAMB_TOUCH_UI", std::nullopt},
                                   {"VORN_LINK_INPROCESS", std::nullopt},
                                   {"VORN_USER_DATA_DIR", dir.file("userdata")}};
        e.insert(e.end(), more.begin(), more.end());
        return e;
    }
    static std::vector<int> look(const char* name, const QImage& grab)
    {
        const char* print = std::getenv("SET_X11_PRINT");
        if (print && QString::fromLocal8Bit(print).endsWith(QLatin1String(".png")))
            grab.save(QString::fromLocal8Bit(print).replace(
                QLatin1String(".png"), QLatin1String("_") + QLatin1String(name) + QLatin1String(".png")));
        const std::vector<int> p = regionPicture(grab, grab.rect(), kCols, kRows);
        if (print)
            printPicture(name, p, kCols);
        return p;
    }
};

} // namespace

TEST_F(SetProgram, TheBanksStandBesideTheTopBoxAndTheShotEndsTheRun)
{
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM,
                                                   env({{"VORN_SHELL", "1"},
                                                        {"VORN_SHELL_SIZE", "1280x900"},
                                                        {"VORN_SET_SHOT", dir.file("shots") + ",4"},
                                                        {"TAMB_UITEST", "1:loadgame:" + top}}),
                                                   "machines in this process",
                                                   std::chrono::milliseconds(20000)));
    ASSERT_TRUE(run.s.seen) << run.s.out;
    EXPECT_NE(run.s.out.find("[set] " + top + ": 3 machines in this process"), std::string::npos)
        << run.s.out;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    TopWindow main, seen;
    ASSERT_TRUE(waitFor(
        [&] {
            main = mainWindowOf(d, run.s.pid);
            if (main.rect.width() > 0)
                seen = main;
            return main.rect.height() == 900;
        },
        5000))
        << seen.rect.width() << "x" << seen.rect.height() << "\n"
        << run.log;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // The banks are children of the one window: no station window of their own.
    for (const TopWindow& w : windowsOf(d, run.s.pid))
        EXPECT_TRUE(w.title != "slave1" && w.title != "slave2") << w.title;
    main = mainWindowOf(d, run.s.pid);
    const QImage grab = grabScreen(d, main.rect);
    XCloseDisplay(d);
    ASSERT_FALSE(grab.isNull());
    EXPECT_LE(worstDifference(look("banks", grab), kBanksLook), kTolerance)
        << "the set in the bezel looks as it did";

    // The shot: one picture per machine, the link statistics, and the end of the program.
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(run.s.pid, &status, WNOHANG) == run.s.pid; }, 15000))
        << run.log;
    run.s.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* name : {"m0.png", "m1.png", "m2.png"}) {
        SCOPED_TRACE(name);
        const QImage picture(QString::fromStdString(dir.file("shots/") + name));
        EXPECT_FALSE(picture.isNull());
    }
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(run.logged("[set] m" + std::to_string(j) + " position ")) << run.log;
    EXPECT_TRUE(run.logged(" state 2 link sent ")) << run.log;
    // A shot run saves nothing of the set.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("set/slave1.ram"))));
}

TEST_F(SetProgram, TheTouchShellShowsTheSetOnOnePage)
{
    const std::string shot = dir.file("touch.png");
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM,
                                                   env({{"TAMB_TOUCH_UI", "1"},
                                                        {"TAMB_GAMES", dir.file("set")},
                                                        {"TAMB_TOUCH_PLAY", top},
                                                        {"TAMB_TOUCH_SHOT", shot + ",5"}}),
                                                   "machines in this process",
                                                   std::chrono::milliseconds(20000)));
    ASSERT_TRUE(run.s.seen) << run.s.out;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    TopWindow main;
    ASSERT_TRUE(waitFor(
        [&] {
            main = mainWindowOf(d, run.s.pid);
            return main.rect.size() == QSize(1180, 820);
        },
        5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const QImage grab = grabScreen(d, main.rect);
    XCloseDisplay(d);
    ASSERT_FALSE(grab.isNull());
    EXPECT_LE(worstDifference(look("touch", grab), kTouchSetLook), kTolerance)
        << "the set page looks as it did";
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(run.s.pid, &status, WNOHANG) == run.s.pid; }, 15000))
        << run.log;
    run.s.pid = -1;
    // A touch shot saves nothing of the set.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("set/slave1.ram"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("set/top.ram"))));
}
#endif
