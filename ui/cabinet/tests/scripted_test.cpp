// Scripted runs: the texts of the variables, and a rig game in the deterministic mode taking its
// save and pictures at exact ticks, the wall-clock picture on an injected clock, and a scripted
// click through the pointer handlers.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinehost.h"
#include "machine/host/setsnapshots.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/scriptedrun.h"
#include "ui/cabinet/tests/glasspackage.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Sets the variables for one test and puts them back after it; the scripted run is read afresh
// by the next test.
struct ScriptEnv {
    // Members are destroyed after the destructor's body, so the scripted run is reset first and
    // the old variable values come back after it. Tests declare this before their Cabinet, so the
    // cabinet is gone by then.
    testsupport::ScopedEnv env;
    void set(const char* name, const std::string& value) { env.set(name, value); }
    ~ScriptEnv() { Cabinet::resetScriptedRun(); }
};

// Flattens the parsed shots to "path@tick;" pieces, so one string compare checks their number,
// order, paths and ticks together. No shots give an empty string.
std::string shotPaths(const std::vector<scriptedrun::TickedPath>& shots)
{
    std::string out;
    for (const auto& s : shots)
        out += s.path + "@" + std::to_string(s.tick) + ";";
    return out;
}

// Ticks a deterministic rig until the run ends or limit ticks have passed; the exit codes seen.
std::vector<int> runScriptedTicks(Cabinet& cab, int limit)
{
    std::vector<int> exits;
    // Takes the place of the real quit, so an ending run hands over its code and the test process
    // lives on. The handler writes to this function's own vector, so it must not be called after
    // the return.
    Cabinet::resetScriptedRun({}, [&exits](int code) { exits.push_back(code); });
    cab.clock.deterministic = true;
    cab.clock.setTurbo(false);
    // Stops right after the tick that reported a code, which lets callers read the ending tick
    // from tickCount. The limit bounds runs that never end, such as one with only a save.
    for (int i = 0; i < limit && exits.empty(); ++i)
        cab.tickOnce();
    return exits;
}

} // namespace

TEST(ScriptedRunTexts, ShotsSavesAndViews)
{
    // Entries are cut at ";" and empty ones dropped. The last "@" splits path from tick, so
    // "dir@x/pic.png@7" keeps "dir@x" in its path; a missing or unreadable tick counts as 0.
    const struct {
        const char* text;
        const char* shots;
    } shotCases[] = {
        {"a.png@100;b.png@100", "a.png@100;b.png@100;"},
        {"a.png@100;;b.png@200", "a.png@100;b.png@200;"},
        {"dir@x/pic.png@7", "dir@x/pic.png@7;"},
        {"noat.png", "noat.png@0;"},
        {";;", ""},
        {"bad@tick", "bad@0;"},
    };
    for (const auto& c : shotCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shotPaths(scriptedrun::parseShots(c.text)), c.shots);
    }
    // Unlike shots, an empty view between two separators is kept, because views are matched to
    // shots by position and an empty one has its own meaning: the layout's size.
    EXPECT_EQ(scriptedrun::parseViews("a;;b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(scriptedrun::parseViews("").empty());

    const scriptedrun::TickedPath save = scriptedrun::parseSave("s@1.qsnap@42");
    EXPECT_EQ(save.path, "s");
    EXPECT_EQ(save.tick, 1);
    EXPECT_EQ(scriptedrun::parseSave("plain.qsnap").tick, 0);

    // Blanks around the text are ignored. The z word holds zoom, x shift and y shift separated by
    // colons, so "z2:0.1:0" is zoom 2 moved by 0.1 across and 0 down.
    const scriptedrun::ShotView z = scriptedrun::parseView(" 800x600,touch,z2:0.1:0 ");
    EXPECT_FALSE(z.layoutSize);
    EXPECT_EQ(z.width, 800);
    EXPECT_EQ(z.height, 600);
    EXPECT_TRUE(z.touch);
    EXPECT_DOUBLE_EQ(z.zoom, 2.0);
    EXPECT_DOUBLE_EQ(z.shiftX, 0.1);
    EXPECT_DOUBLE_EQ(z.shiftY, 0.0);
    // The word touch is not in this text, yet the touch flag is expected; shifts left out after
    // the zoom stay 0.
    const scriptedrun::ShotView partial = scriptedrun::parseView("40x30,nobg,clip,z3");
    EXPECT_TRUE(partial.noBackground && partial.clip && partial.touch);
    EXPECT_DOUBLE_EQ(partial.zoom, 3.0);
    EXPECT_DOUBLE_EQ(partial.shiftX, 0.0);
    EXPECT_TRUE(scriptedrun::parseView("1:1").layoutSize);
    EXPECT_TRUE(scriptedrun::parseView("").layoutSize);
    // A word that is neither a size nor "1:1" gives no usable size, seen here as height 0.
    EXPECT_EQ(scriptedrun::parseView("wide").height, 0);

    // The last comma splits path from delay, so "a,b.png,1" keeps its first comma in the path.
    // Without a comma, or with nothing before it, the path is empty and there is no picture to
    // take; a delay that is no finite number becomes 0.
    const struct {
        const char* text;
        const char* path;
        double delay;
    } pictureCases[] = {
        {"out.png,2.5", "out.png", 2.5}, {"out.png", "", 0.0},          {",5", "", 0.0},
        {"a,b.png,1", "a,b.png", 1.0},   {"out.png,x", "out.png", 0.0}, {"out.png,nan", "out.png", 0.0},
    };
    for (const auto& c : pictureCases) {
        SCOPED_TRACE(c.text);
        const scriptedrun::PictureShot p = scriptedrun::parsePictureShot(c.text);
        EXPECT_EQ(p.path, c.path);
        EXPECT_DOUBLE_EQ(p.delaySeconds, c.delay);
    }
    // The fields are count, x, y, width and height. The rectangle counts only when all four of its
    // numbers are present, and a negative count is held at 0.
    const scriptedrun::Series s = scriptedrun::parseSeries("3,1,2,30,40");
    EXPECT_EQ(s.count, 3);
    EXPECT_TRUE(s.hasRect);
    EXPECT_EQ(s.h, 40);
    EXPECT_FALSE(scriptedrun::parseSeries("3,1,2").hasRect);
    EXPECT_EQ(scriptedrun::parseSeries("-4").count, 0);
    // Only a .png ending is removed, in upper or lower case; any other ending stays part of the
    // base name.
    EXPECT_EQ(scriptedrun::seriesBase("dir/Out.PNG"), "dir/Out");
    EXPECT_EQ(scriptedrun::seriesBase("out.jpg"), "out.jpg");
}

TEST(ScriptedRun, ShotsAtTheirTicksThenQuit)
{
    rigtest::RigGame g;
    ScriptEnv env;
    const std::string a = g.dir.file("a.png"), b = g.dir.file("b.png"), clip = g.dir.file("clip.png");
    // The doubled ";" adds no shot, so the order is clip, a, b. The views below pair with them in
    // that order: the empty second view gives a the layout's own size, and b gets 800x600.
    env.set("TAMB_EMU_SHOT", clip + "@40;" + a + "@100;;" + b + "@100");
    env.set("TAMB_EMU_SHOT_VIEWS", "50x40,nobg,clip;;800x600,touch,z2:0.1:0");
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    const std::vector<int> exits = runScriptedTicks(cab, 150);
    // Two shots fall due at tick 100, yet a single code is expected: the run quits once, after
    // both are written.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(cab.clock.tickCount, 100) << "the run ends at the shots' tick";
    EXPECT_EQ(QImage(QString::fromStdString(a)).size(), QSize(200, 150)) << "the layout at its own size";
    EXPECT_EQ(QImage(QString::fromStdString(b)).size(), QSize(800, 600));
    const QImage clipped(QString::fromStdString(clip));
    EXPECT_EQ(clipped.size(), QSize(50, 40));
    EXPECT_TRUE(clipped.hasAlphaChannel()) << "rendered into a see-through picture";
    // The clip shot at tick 40 had switched the background off. The last view does not name nobg,
    // so the flag must be clear again, while that view's zoom and shifts remain on the cabinet.
    EXPECT_FALSE(cab.shotNoBackground) << "each sized view sets its options afresh";
    EXPECT_TRUE(cab.userZoomEnabled);
    EXPECT_DOUBLE_EQ(cab.userZoom, 2.0);
    EXPECT_DOUBLE_EQ(cab.userShiftX, 0.1);
    EXPECT_DOUBLE_EQ(cab.userShiftY, 0.0);
}

TEST(ScriptedRun, LaterShotWaitsAndUnsavablePictureFails)
{
    rigtest::RigGame g;
    {
        ScriptEnv env;
        env.set("TAMB_EMU_SHOT", g.dir.file("first.png") + "@3;" + g.dir.file("second.png") + "@5");
        Cabinet cab(g.game.c_str(), nullptr, false);
        EXPECT_EQ(runScriptedTicks(cab, 50), std::vector<int>{0});
        EXPECT_EQ(cab.clock.tickCount, 5);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(g.dir.file("first.png"))));
    }
    {
        ScriptEnv env;
        // The folder does not exist, so the first save fails. The run must end there at tick 2
        // with code 1, without going on to the shot due at tick 9.
        env.set("TAMB_EMU_SHOT", g.dir.file("no/such/folder/x.png") + "@2;" + g.dir.file("late.png") + "@9");
        Cabinet cab(g.game.c_str(), nullptr, false);
        testing::internal::CaptureStderr();
        const std::vector<int> exits = runScriptedTicks(cab, 50);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exits, std::vector<int>{1}) << "a picture that was not saved fails the run";
        EXPECT_EQ(cab.clock.tickCount, 2);
        EXPECT_NE(err.find("x.png FAILED"), std::string::npos) << err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(g.dir.file("late.png"))));
    }
}

TEST(ScriptedRun, SaveAtItsTickOnce)
{
    rigtest::RigGame g;
    ScriptEnv env;
    env.set("TAMB_EMU_SAVE", g.dir.file("s.qsnap") + "@4");
    Cabinet cab(g.game.c_str(), nullptr, false);
    testing::internal::CaptureStderr();
    const std::vector<int> exits = runScriptedTicks(cab, 20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exits.empty()) << "a save alone does not end the run";
    EXPECT_EQ(cab.clock.tickCount, 20);
    const std::string line = "[STATE] save at tick 4: ";
    const std::size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    // Searches again from just past the first match, so a second save line in any of the 16 later
    // ticks would be found.
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "saved once";
    // Without the save-state code the machine has no portable state: the reason, and the run goes on.
    EXPECT_NE(err.find("FAILED this board has no portable state yet", at), std::string::npos) << err;
}

TEST(ScriptedRun, PictureShotOnTheWallClock)
{
    rigtest::RigGame g;
    // The clock below moves in steps of 1 ms from 0, and the picture is due only once more than
    // the delay has passed: 2.5 s fires at 2501, not at 2500. A value without a delay parses to an
    // empty path and never fires, and neither does a hosted view.
    const struct {
        const char* name;
        std::string value;
        bool layout;
        qint64 fireAfter; // -1: never
    } cases[] = {
        {"after 2.5 s", g.dir.file("out.png") + ",2.5", true, 2501},
        {"window picture", g.dir.file("win.png") + ",1", false, 1001},
        {"no delay", g.dir.file("none.png"), true, -1},
        {"hosted view", g.dir.file("hosted.png") + ",1", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEnv env;
        env.set("TAMB_SHOT", c.value);
        if (c.layout)
            env.set("TAMB_SHOT_LAYOUT", "1");
        Cabinet cab(g.game.c_str(), nullptr, false);
        cab.clock.setTurbo(false);
        cab.hostedView = std::string(c.name) == "hosted view";
        qint64 now = 0;
        std::vector<int> exits;
        // The injected clock reads the loop's own variable, so seconds of waiting pass without
        // sleeping. It is set after the variables and before the first step, which starts the wait
        // at 0.
        Cabinet::resetScriptedRun([&now] { return now; }, [&exits](int code) { exits.push_back(code); });
        qint64 firedAt = -1;
        // Running on to 4000 ms takes the cases marked -1 well past their delay of 1 s, so they
        // are shown not to fire rather than to be late.
        for (now = 0; now <= 4000 && exits.empty(); now += 1) {
            cab.pictureShotStep();
            if (!exits.empty())
                firedAt = now;
        }
        EXPECT_EQ(firedAt, c.fireAfter);
        if (c.fireAfter >= 0) {
            EXPECT_EQ(exits, std::vector<int>{0});
            const QImage shot(QString::fromStdString(scriptedrun::parsePictureShot(c.value).path));
            EXPECT_FALSE(shot.isNull());
            if (c.layout)
                EXPECT_EQ(shot.size(), QSize(200, 150));
        }
    }
}

TEST(ScriptedRun, ClickPressesThenReleases)
{
    rigtest::RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    // The window has the size of the rig's layout, so layout and window points are equal and the
    // log line below shows (110.0,110.0) three times.
    cab.resize(200, 150);
    cab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cab));
    // Leaves one known button, spanning 100 to 140 across and 100 to 130 down, so the click at
    // (110, 110) can only hit switch 9.
    cab.buttonSlots.clear();
    ButtonSlot b;
    b.switchNumber = 9;
    b.x = 100, b.y = 100, b.width = 40, b.height = 30;
    cab.buttonSlots.push_back(b);
    testing::internal::CaptureStderr();
    // Started before the click, so the time measured at the end includes the whole hold and cannot
    // come out shorter than it.
    QElapsedTimer held;
    held.start();
    cab.clickAtLayoutPoint(QPointF(110, 110), 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[click] layout (110.0,110.0) -> window (110.0,110.0) -> layout (110.0,110.0)\n"),
              std::string::npos)
        << err;
    const auto pressed = [&cab] {
        const auto it = cab.heldButtons.find(Cabinet::kMouseKey);
        return it != cab.heldButtons.end() && it->second.switchNumber == 9;
    };
    EXPECT_TRUE(pressed()) << "pressed at once";
    // Released by the hold's timer, never before the hold is over; a loaded machine may be late.
    QTRY_VERIFY_WITH_TIMEOUT(!pressed(), 30000);
    EXPECT_GE(held.elapsed(), 200);
}

TEST(ScriptedRun, LitGlassSeries)
{
    const struct {
        const char* name;
        const char* base; // inside the package folder
        int exitCode;
        int framesSaved;
    } cases[] = {{"three frames", "out", 0, 3}, {"a frame not saved fails the run", "no/such/out", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glasstest::GlassPackage pkg;
        ScriptEnv env;
        env.set("TAMB_SHOT", (pkg.file(c.base) + QStringLiteral(".png,1")).toStdString());
        env.set("TAMB_SHOT_LAYOUT", "1");
        // Three frames of the rectangle at (10, 5), 20 wide and 10 high, which lies inside the 40
        // x 20 glass; the saved frames are therefore 20 x 10.
        env.set("TAMB_SHOT_SERIES", "3,10,5,20,10");
        // No game is loaded here: the layout fields a load would fill are set by hand, and the
        // glass is built from the package directly.
        Cabinet cab(nullptr);
        cab.nativeLayoutActive = true;
        cab.nativeLayout = pkg.native;
        cab.layoutWidth = 40, cab.layoutHeight = 20;
        testing::internal::CaptureStderr();
        cab.glass.build(pkg.native, QSize(40, 20));
        ASSERT_TRUE(cab.glass.glassBuilt);
        qint64 now = 0;
        std::vector<int> exits;
        Cabinet::resetScriptedRun([&now] { return now; }, [&exits](int code) { exits.push_back(code); });
        // This first step at time 0 starts the wait. The next, at 1001 ms, is past the delay of 1
        // s and begins the series instead of taking one picture and quitting.
        cab.pictureShotStep();
        now = 1001;
        cab.pictureShotStep();
        EXPECT_EQ(cab.glass.seriesCount, 3);
        EXPECT_EQ(cab.size(), QSize(40, 20));
        // Each pass draws the glass and then lets the script step. Five passes leave room beyond
        // the three frames, and the loop ends as soon as a code arrives.
        for (int frame = 0; frame < 5 && exits.empty(); ++frame) {
            cab.renderGlass();
            cab.pictureShotStep();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exits, std::vector<int>{c.exitCode}) << err;
        int saved = 0;
        for (const char* n : {"_000.png", "_001.png", "_002.png"}) {
            // A missing file loads as a null image, so the count of non-null images is the number
            // of frames written.
            const QImage frame(pkg.file(c.base) + QLatin1String(n));
            saved += frame.isNull() ? 0 : 1;
            if (!frame.isNull())
                EXPECT_EQ(frame.size(), QSize(20, 10));
        }
        EXPECT_EQ(saved, c.framesSaved);
        if (c.exitCode != 0)
            EXPECT_NE(err.find("out_000.png NOT SAVED"), std::string::npos) << err;
        EXPECT_FALSE(QFileInfo::exists(pkg.file(c.base) + QStringLiteral("_003.png")));
    }
}

TEST(ScriptedRun, DemoSaveWritesASnapshotThatRestores)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    ASSERT_TRUE(fs::exists(mpu4demo::layoutPath())) << "build the target zendry_demo_rom";
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
    installGameLoader();
    installSaveStates();
    // The other runs of this binary play the rig, which has no portable state.
    struct Uninstall {
        // Done in a destructor because a failing ASSERT returns from the test early; the empty
        // operations are put back on that path too.
        ~Uninstall() { setSnapshotOps() = SetSnapshotOps{}; }
    } uninstall;

    const std::string snapshot = dir.file("s.qsnap");
    ScriptEnv env;
    env.set("TAMB_EMU_SAVE", snapshot + "@50");
    Cabinet cab(dir.file("mpu4demo.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    testing::internal::CaptureStderr();
    const std::vector<int> exits = runScriptedTicks(cab, 60);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exits.empty());
    EXPECT_NE(err.find("[STATE] save at tick 50: ok"), std::string::npos) << err;
    EXPECT_EQ(err.find("FAILED"), std::string::npos) << err;
    ASSERT_TRUE(fs::exists(snapshot));
    EXPECT_GT(fs::file_size(snapshot), 0u);
    std::string message;
    // The machine has run ten ticks past the save by now, so this loads an earlier state into a
    // running game. A result of 0 means success; otherwise the message is printed with the
    // failure.
    EXPECT_EQ(cab.restoreSnapshot(snapshot, false, message), 0) << message;
}
