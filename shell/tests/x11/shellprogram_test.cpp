// The program as a user starts it with the desktop shell asked for, on the X server: one frameless
// window placed where the shell's first rectangle says, the demo running in its bezel, the chrome
// looking as it should, F1 and Escape going to the machine alone and back, and the loading plate's
// picture written when a game loads; and, as the program's default face, its games library over a
// library of our own with pictures, as a list and as cards, running the game a double click or
// Enter in the search field chooses. The program is not built in the sanitizer builds: there the
// file holds no test.
#ifdef ZENDRY_PROGRAM
#include "base/testsupport/programstart.h"
#include "base/testsupport/tempdir.h"
#include "library/gamerecord.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
// The X11 headers come after Qt's: they define names Qt uses.
#include "shell/tests/x11/programwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace x11program;

bool hasWindowTitled(Display* d, pid_t pid, const std::string& title)
{
    for (const TopWindow& w : windowsOf(d, pid))
        if (w.title == title)
            return true;
    return false;
}

// Whether the window asks the window manager for no decorations (Motif hints, flag 2).
bool askedForNoFrame(Display* d, unsigned long window)
{
    const Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", True);
    if (hints == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool none = false;
    if (XGetWindowProperty(d, window, hints, 0, 5, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items >= 3) {
        const long* v = reinterpret_cast<long*>(data);
        none = (v[0] & 2) != 0 && v[2] == 0;
    }
    if (data)
        XFree(data);
    return none;
}

void pressKey(Display* d, unsigned long window, KeySym key)
{
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

// The shell's chrome as a coarse picture: the mean grey of each cell of a 32 x 18 grid laid over
// the window, 0 to 255. The cells that cover the bezel's well are left out (-1): the machine
// runs there.
constexpr int kCols = 32, kRows = 18;
using ChromePicture = std::array<int, kCols * kRows>;

ChromePicture chromePicture(const QImage& img, const QRect& well)
{
    ChromePicture out{};
    const int cw = img.width() / kCols, ch = img.height() / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const QRect cell(col * cw, row * ch, cw, ch);
            if (cell.intersects(well)) {
                out[row * kCols + col] = -1;
                continue;
            }
            long sum = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    sum += qGray(img.pixel(x, y));
            out[row * kCols + col] = static_cast<int>(sum / (cw * ch));
        }
    return out;
}

// A cabinet sound effect in the user data folder, so that the library carries no offer to copy
// them: the looks below were taken without that line.
bool giveCabinetSounds(const QString& userData)
{
    if (!QDir().mkpath(userData + QStringLiteral("/DefaultSounds")))
        return false;
    QFile wav(userData + QStringLiteral("/DefaultSounds/CoinIn.wav"));
    return wav.open(QIODevice::WriteOnly) && wav.write("RIFF", 4) == 4;
}

// What the chrome of the 1766 x 993 shell window showed on this server when the test was written.
// Run with SHELL_X11_PRINT=1 to print it again.
constexpr ChromePicture kChromeLook = {
    31, 68, 69, 76, 56, 43, 40,  45,  35, 29, 29, 27, 17,  28, 20,  23, 21, 28, 28, 28, 20, 27, 29,  29,
    36, 67, 82, 61, 48, 53, 32,  34,  26, 43, 42, 42, 36,  51, 51,  44, 35, 26, 26, 18, 18, 19, 16,  22,
    28, 20, 16, 17, 21, 25, 26,  26,  31, 45, 46, 42, 41,  48, 26,  26, 35, 49, 53, 49, 54, 33, 39,  34,
    36, 37, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, 84, 84,  88,
    61, 90, 59, 56, 44, 41, 42,  46,  38, 41, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, 98, 104, 105, 27, 27, 27, 26, 27,  26, 28,  30, 47, 40, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  81, 96,  79, 33, 61, 72, 67, 62, 69, 62,  68,
    69, 69, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, 58, 66,  49,
    25, 26, 28, 28, 28, 28, 28,  28,  28, 28, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, 59, 72,  45,  23, 21, 21, 21, 21,  21, 21,  21, 21, 21, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  53, 62,  44, 23, 21, 21, 21, 21, 21, 21,  21,
    21, 21, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, 51, 63,  54,
    23, 21, 21, 21, 21, 21, 21,  21,  21, 21, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, 52, 62,  54,  23, 21, 21, 21, 21,  21, 21,  21, 21, 21, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  51, 63,  46, 23, 21, 21, 21, 21, 21, 21,  21,
    21, 21, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, 55, 68,  52,
    23, 21, 21, 21, 21, 21, 21,  21,  21, 21, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, 57, 71,  49,  28, 26, 26, 26, 26,  26, 26,  26, 26, 26, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  41, 45,  39, 13, 2,  19, 71, 67, 69, 40,  31,
    31, 31, -1, -1, -1, -1, -1,  -1,  -1, -1, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, 23, 23,  23,
    11, 0,  15, 41, 35, 44, 42,  31,  31, 31, -1, -1, -1,  -1, -1,  -1, -1, -1, -1, -1, -1, -1, -1,  -1,
    -1, -1, -1, -1, -1, 23, 23,  23,  14, 3,  15, 31, 31,  31, 31,  31, 31, 31, 34, 36, 31, 33, 25,  20,
    20, 20, 20, 20, 20, 20, 20,  20,  20, 41, 44, 39, 100, 95, 105, 96, 28, 25, 26, 28, 28, 25, 29,  28,
    27, 27, 31, 39, 29, 32, 26,  18,  18, 18, 18, 18, 18,  18, 18,  18, 18, 40, 20, 21, 84, 99, 100, 77,
};
constexpr int kChromeTolerance = 6;

std::string programOutput;

} // namespace

TEST(ShellProgram, TheFramelessShellWindowRunsTheDemoAndGoesToTheMachineAloneAndBack)
{
    testsupport::TempDir dir;
    // A copy of the demo for the load the script asks for, so that nothing is written beside the
    // built one.
    const QFileInfo shipped(QStringLiteral(ZENDRY_DEMO_GAME));
    for (const char* suffix : {".gam", ".kpw", ".bin"}) {
        const QString from = shipped.absolutePath() + QStringLiteral("/mpu4demo") + QLatin1String(suffix);
        ASSERT_TRUE(QFile::copy(from, QString::fromStdString(dir.file("mpu4demo")) + QLatin1String(suffix)))
            << from.toStdString();
    }
    // The chrome's look is kept for one font: DejaVu Sans is what the program's sans serif means.
    const std::string fonts = dir.file("fonts.conf");
    ASSERT_TRUE(writeDejaVuFontConfig(fonts));
    ASSERT_TRUE(giveCabinetSounds(QString::fromStdString(dir.file("userdata"))));
    const std::string shot = dir.file("loading.png");
    const testsupport::ChildEnv env = {{"VORN_SHELL", "1"},
                                       {"TAMB_ZID_FEATURES", "1"},
                                       {"FONTCONFIG_FILE", fonts},
                                       {"TAMB_TOUCH_UI", std::nullopt},
                                       {"VORN_SHELL_SIZE", std::nullopt},
                                       {"TAMB_TIMING", "1"},
                                       {"TAMB_QUIT_AFTER", "40"},
                                       {"VORN_LOADING_SHOT", shot},
                                       {"TAMB_UITEST", "3.5:loadgame:" + dir.file("mpu4demo.gam")},
                                       {"VORN_USER_DATA_DIR", dir.file("userdata")}};
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM, env, "[timing] first playable frame",
                                                   std::chrono::milliseconds(8000)));
    testsupport::TimedStart& s = run.s;
    ASSERT_TRUE(s.seen) << s.out;

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const QRect expected = shellWindowRect(QRect(0, 0, 1920, 1080), QString());
    TopWindow main;
    ASSERT_TRUE(waitFor(
        [&] {
            main = mainWindowOf(d, s.pid);
            return main.rect == expected;
        },
        3000))
        << main.rect.x() << "," << main.rect.y() << " " << main.rect.width() << "x" << main.rect.height();
    EXPECT_TRUE(askedForNoFrame(d, main.id));

    // The chrome, once the first paints have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const QImage grab = grabScreen(d, expected);
    ASSERT_FALSE(grab.isNull());
    // The well: right of the library column, left of the controls, between the menu strip and the
    // bottom panel, less the bezel's frame.
    const QRect well(6 + 560 + 8 + 22, 6 + 92 + 6 + 28 + 6 + 22, expected.width() - 6 - 160 - 8 - 574 - 44,
                     expected.height() - 138 - 6 - 104 - 8 - 44);
    const ChromePicture look = chromePicture(grab, well);
    if (const char* print = std::getenv("SHELL_X11_PRINT")) {
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col)
                std::printf("%d, ", look[row * kCols + col]);
            std::printf("\n");
        }
        if (QString::fromLocal8Bit(print).endsWith(QLatin1String(".png")))
            grab.save(QString::fromLocal8Bit(print));
    }
    int worst = 0;
    for (std::size_t i = 0; i < look.size(); ++i)
        worst = std::max(worst, std::abs(look[i] - kChromeLook[i]));
    EXPECT_LE(worst, kChromeTolerance);
    // The demo runs in the well: its picture is not the bezel's own dark face.
    const QImage inWell = grab.copy(well);
    int coloured = 0;
    for (int y = 0; y < inWell.height(); y += 4)
        for (int x = 0; x < inWell.width(); x += 4) {
            const QColor c = inWell.pixelColor(x, y);
            coloured += c.hsvSaturation() > 80 && c.value() > 60 ? 1 : 0;
        }
    EXPECT_GT(coloured, 200);

    // F1: the machine alone, borderless, and the way back on its plate.
    pressKey(d, main.id, XK_F1);
    EXPECT_TRUE(waitFor([&] { return hasWindowTitled(d, s.pid, "VORN Desktop - the way back"); }, 3000));
    EXPECT_TRUE(waitFor([&] { return mainWindowOf(d, s.pid).rect != expected; }, 2000));
    // Escape: the shell again, where it was, and no plate.
    pressKey(d, mainWindowOf(d, s.pid).id, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return mainWindowOf(d, s.pid).rect == expected; }, 3000));
    EXPECT_TRUE(waitFor([&] { return !hasWindowTitled(d, s.pid, "VORN Desktop - the way back"); }, 2000));

    // The script's load shows the loading plate, whose picture is the whole window.
    QImage loading;
    EXPECT_TRUE(waitFor([&] { return loading.load(QString::fromStdString(shot)); }, 8000));
    EXPECT_EQ(loading.size(), expected.size());
    XCloseDisplay(d);
}
namespace {

void moveAndClick(Display* d, QPoint at, int clicks)
{
    XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

// A library of three games that run (copies of the demo, each with its own layout file name so
// that the program's log says which one loaded) and their pictures, listed in the Game Manager's
// own list file of the games folder's store.
struct FixtureLibrary {
    QString games, user;
    QStringList names{QStringLiteral("Alpha Fruits"), QStringLiteral("Beta Bells"),
                      QStringLiteral("Gamma Gold")};
    QList<QColor> colours{QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200)};

    bool make(const std::string& root)
    {
        games = QString::fromStdString(root) + QStringLiteral("/games");
        user = QString::fromStdString(root) + QStringLiteral("/userdata");
        const QFileInfo shipped(QStringLiteral(ZENDRY_DEMO_GAME));
        QByteArray list;
        for (int i = 0; i < names.size(); ++i) {
            const QString base = names[i].section(QLatin1Char(' '), 0, 0).toLower();
            const QString folder = games + QLatin1Char('/') + base;
            if (!QDir().mkpath(folder) ||
                !QFile::copy(shipped.absolutePath() + QStringLiteral("/mpu4demo.bin"),
                             folder + QStringLiteral("/game.bin")) ||
                !QFile::copy(shipped.absolutePath() + QStringLiteral("/mpu4demo.kpw"),
                             folder + QLatin1Char('/') + base + QStringLiteral(".kpw")))
                return false;
            const QString gam = folder + QLatin1Char('/') + base + QStringLiteral(".gam");
            QFile g(gam);
            if (!g.open(QIODevice::WriteOnly))
                return false;
            g.write("System MPU4\nGame " + names[i].toUtf8() + "\nROM game.bin\nLayout " + base.toUtf8() +
                    ".kpw\n");
            g.close();
            // A picture of two bands, so that fitting and placing it show in the grab.
            QImage pic(120, 160, QImage::Format_RGB32);
            pic.fill(colours[i]);
            QPainter(&pic).fillRect(0, 100, 120, 60, Qt::white);
            if (!pic.save(folder + QLatin1Char('/') + base + QStringLiteral(".png")))
                return false;
            gamemgr::appendListRecord(
                list, {names[i], QString::number(i + 2), QStringLiteral("1.%1").arg(i),
                       QStringLiteral("MPU4"), QString::number(i), QStringLiteral("100"),
                       QStringLiteral("80"), QStringLiteral("80.00"), QString(), QString(), QString(),
                       QString(), QString(), QStringLiteral("0"), QStringLiteral("OK"), gam});
        }
        const QString store =
            user + QStringLiteral("/GameManager/") + gamemgr::storeKey(games) + QLatin1Char('/');
        QFile f(store + QLatin1String(gamemgr::kListFileName));
        return QDir().mkpath(store) && f.open(QIODevice::WriteOnly) && f.write(list) == list.size();
    }
    std::string layoutOf(int i) const
    {
        const QString base = names[i].section(QLatin1Char(' '), 0, 0).toLower();
        return (games + QLatin1Char('/') + base + QLatin1Char('/') + base + QStringLiteral(".kpw"))
            .toStdString();
    }
};

// What the library column showed on this server when the test was written, as list and as
// pictures. Run with SHELL_X11_PRINT=1 to print them again.
const std::vector<int> kLibraryListLook = {
    42, 44, 36, 33, 33, 33, 34, 45, 33, 38, 41, 32, 42, 33, 66, 44, 44, 43, 30, 26, 27, 42, 30, 32,
    32, 26, 46, 32, 67, 44, 42, 40, 24, 24, 24, 42, 31, 29, 28, 24, 44, 29, 71, 52, 54, 54, 47, 38,
    38, 56, 51, 43, 42, 38, 58, 43, 21, 48, 86, 87, 80, 72, 72, 72, 72, 72, 72, 72, 89, 76, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21};
const std::vector<int> kLibraryGridLook = {
    17, 70,  79,  42, 21, 43, 85,  77,  15,  16,  72,  72,  28,  22,  12,  82, 95, 45,  18,  46, 103,
    92, 10,  10,  85, 85, 26, 22,  12,  194, 223, 106, 18,  100, 225, 201, 10, 14, 221, 221, 70, 22,
    42, 123, 136, 64, 31, 85, 142, 101, 21,  46,  135, 137, 51,  22,  36,  34, 30, 30,  28,  33, 25,
    25, 23,  33,  27, 25, 25, 21,  16,  1,   1,   1,   24,  21,  21,  21,  21, 21, 21,  21,  21, 21,
    15, 4,   6,   2,  23, 21, 21,  21,  21,  21,  21,  21,  21,  21,  15,  0,  0,  0,   23,  21, 21,
    21, 21,  21,  21, 21, 21, 21,  49,  55,  53,  35,  27,  21,  21,  21,  21, 21, 21,  21,  21, 21,
    34, 31,  27,  27, 24, 21, 21,  21,  21,  21,  21,  21,  21,  21,  21,  21, 21, 21,  21,  21, 21,
    21, 21,  21,  21, 21, 21, 21,  21,  21,  21,  21,  21,  21,  21,  21,  21, 21, 21,  21,  21, 21};
constexpr int kLibraryCols = 14, kLibraryRows = 12;

} // namespace

TEST(ShellProgram, TheLibraryListsPicturesAndRunsTheChosenGame)
{
    testsupport::TempDir dir;
    FixtureLibrary lib;
    ASSERT_TRUE(lib.make(dir.path()));
    const std::string fonts = dir.file("fonts.conf");
    ASSERT_TRUE(writeDejaVuFontConfig(fonts));
    ASSERT_TRUE(giveCabinetSounds(lib.user));
    const testsupport::ChildEnv env = {
        {"VORN_SHELL", std::nullopt},      {"TAMB_ZID_FEATURES", "1"},
        {"FONTCONFIG_FILE", fonts},        {"TAMB_TOUCH_UI", std::nullopt},
        {"VORN_SHELL_SIZE", std::nullopt}, {"TAMB_TIMING", "1"},
        {"TAMB_QUIT_AFTER", "40"},         {"TAMB_MANAGER_FOLDER", lib.games.toStdString()},
        {"TAMB_UITEST", "39:link"},        {"VORN_USER_DATA_DIR", lib.user.toStdString()}};
    // The program plays its demo; the script only keeps this run from saving anything beside it.
    DrainedProgram run(testsupport::startUntilLine(ZENDRY_PROGRAM, env, "[timing] first playable frame",
                                                   std::chrono::milliseconds(8000)));
    testsupport::TimedStart& s = run.s;
    ASSERT_TRUE(s.seen) << s.out;
    auto loaded = [&](int i) { return run.logged("[LAYOUT] " + lib.layoutOf(i) + " loaded=1"); };

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const QRect expected = shellWindowRect(QRect(0, 0, 1920, 1080), QString());
    TopWindow main;
    ASSERT_TRUE(waitFor(
        [&] {
            main = mainWindowOf(d, s.pid);
            return main.rect == expected;
        },
        3000));
    const QPoint at = expected.topLeft();
    // The library panel below its tabs and search row, down to the details panel.
    const QRect listArea = QRect(6 + 12, 268, 532, 456).translated(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const QImage listGrab = grabScreen(d, listArea);
    // The Pictures button, then the grid once its pictures have come.
    moveAndClick(d, at + QPoint(489, 239), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const QImage gridGrab = grabScreen(d, listArea);
    const std::vector<int> listLook = regionPicture(listGrab, listGrab.rect(), kLibraryCols, kLibraryRows);
    const std::vector<int> gridLook = regionPicture(gridGrab, gridGrab.rect(), kLibraryCols, kLibraryRows);
    if (const char* print = std::getenv("SHELL_X11_PRINT")) {
        printPicture("list", listLook, kLibraryCols);
        printPicture("grid", gridLook, kLibraryCols);
        if (QString::fromLocal8Bit(print).endsWith(QLatin1String(".png"))) {
            listGrab.save(QString::fromLocal8Bit(print) + QStringLiteral(".list.png"));
            gridGrab.save(QString::fromLocal8Bit(print) + QStringLiteral(".grid.png"));
        }
    }
    EXPECT_LE(worstDifference(listLook, kLibraryListLook), kChromeTolerance);
    EXPECT_LE(worstDifference(gridLook, kLibraryGridLook), kChromeTolerance);

    // Back to the list: a double click on the second row runs Beta Bells.
    moveAndClick(d, at + QPoint(444, 239), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(loaded(1));
    moveAndClick(d, at + QPoint(160, 319 + 38), 2);
    EXPECT_TRUE(waitFor([&] { return loaded(1); }, 8000));
    // Enter in the search field runs the first match.
    moveAndClick(d, at + QPoint(218, 239), 1);
    for (KeySym k : {XK_g, XK_a, XK_m, XK_m})
        pressKey(d, main.id, k);
    pressKey(d, main.id, XK_Return);
    EXPECT_TRUE(waitFor([&] { return loaded(2); }, 8000));
    XCloseDisplay(d);
}
#endif
