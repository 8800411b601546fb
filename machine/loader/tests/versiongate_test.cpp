/*
 * Checks that a game or a layout package needing a newer version is refused with the exact
 * message, first by calling checkLayoutVersion directly and then through a whole machine load. The
 * direct cases fix the running version at 2.0, so their results don't depend on the build, while
 * the load cases compare with runningVersion(). A last test loads package layouts and checks that
 * header values from the component stream reach the loader's configuration.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "layout/versiontext.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/versiongate.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

TEST(VersionGate, GameAndPackageVersions)
{
    testsupport::TempDir dir;
    const std::string running = "2.0";
    // An empty minimum gives the message used when only the package's format number is too new.
    const std::string newer = newerVersionMessage("", running);
    struct Case {
        const char* name;
        const char* minVorn;  // the game file's MinVORN
        const char* layout;   // layout file name; empty: none
        const char* manifest; // its content; null: no file
        std::string error;    // empty: the game may load
    };
    // Expected layout messages swap the first three characters of the plain message for "its
    // layout ", as the gate does. With 2.0 running, a minimum of 1.5 is satisfied, so that package
    // is refused for its version 3, yet the message still names 1.5. The text "3.1" counts as 3,
    // and 1e300 must compare as too new without overflowing. The value named minVorn and the
    // escaped text check that real keys are read, not matching text.
    const Case cases[] = {
        {"no minimum", "", "", nullptr, ""},
        {"MinVORN 2 pads to 2.0.0", "2", "", nullptr, ""},
        {"MinVORN newer", "2.1", "", nullptr, newerVersionMessage("2.1", running)},
        {"package version 3", "", "a.tzk", R"({"format": "tamb-zendry-layout", "version": 3})",
         "its layout " + newer.substr(3)},
        {"version as text", "", "b.TZK", R"({"version": "3.1", "size": [1, 1]})",
         "its layout " + newer.substr(3)},
        {"package minimum", "", "c.tzk", R"({"version": 2, "minVorn": "2.1"})",
         "its layout " + newerVersionMessage("2.1", running).substr(3)},
        {"version 3 names the minimum", "", "d.tzk", R"({"version": 3, "minVorn": "1.5"})",
         "its layout " + newerVersionMessage("1.5", running).substr(3)},
        {"mixed case is a package too", "", "e.Tzk", R"({"version": 1, "minVorn": "9"})",
         "its layout " + newerVersionMessage("9", running).substr(3)},
        {"satisfied package", "", "f.tzk", R"({"version": 2, "minVorn": "1.9.9"})", ""},
        {"a value named minVorn is no key", "", "g.tzk",
         R"({"version": 1, "cabinet": {"profile": "minVorn"}, "names": "\"minVorn\": \"9\""})", ""},
        {"unreadable manifest", "", "h.tzk", nullptr, ""},
        {"not JSON", "", "i.tzk", "\"minVorn\": \"9\", \"version\": 3", ""},
        {"huge version number", "", "m.tzk", R"({"version": 1e300})", "its layout " + newer.substr(3)},
        {"not a package", "", "j.kpw", R"({"version": 3, "minVorn": "9"})", ""},
        {"game refused first", "3", "k.tzk", R"({"version": 1, "minVorn": "9"})",
         newerVersionMessage("3", running)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFileInfo game;
        game.minVersion = c.minVorn;
        // An empty name leaves layoutPath empty, which is how a game without a layout looks to the
        // gate.
        if (*c.layout)
            game.layoutPath = dir.file(c.layout);
        // A null manifest writes nothing, so the path points to a file that doesn't exist; such a
        // package is let through here.
        if (c.manifest)
            writeBytes(game.layoutPath, c.manifest);
        std::string error;
        // An empty expected error means acceptance, so the result and the text are checked against
        // the same field, and an accepted game must leave the error untouched.
        EXPECT_EQ(checkLayoutVersion(game, error, running), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    // Without a given version the build's own is the running one.
    GameFileInfo game;
    // High enough to be refused by the build's own version, which the overload without a version
    // argument uses.
    game.minVersion = "9999";
    std::string error;
    EXPECT_FALSE(checkLayoutVersion(game, error));
    EXPECT_EQ(error, newerVersionMessage("9999", runningVersion()));
}

TEST(VersionGate, RefusedLoadLeavesTheRunningGame)
{
    // The fixture's event list and branch plan are reached through functions and outlast a single
    // machine, so they are reset before one is built.
    events().clear();
    plan() = BranchPlan{};
    testsupport::TempDir dir;
    writeBytes(dir.file("prog.bin"), std::string(64, '\x01'));
    writeBytes(dir.file("running.gam"), "System MPU4\nGame Running\nROM prog.bin\n");
    writeBytes(dir.file("newer.tzk"), R"({"format": "tamb-zendry-layout", "version": 3, "size": [1, 1]})");
    writeBytes(dir.file("newer.gam"), "System MPU4\nGame Newer\nROM prog.bin\nLayout newer.tzk\n");
    writeBytes(dir.file("minimum.gam"), "System MPU4\nGame Minimum\nROM prog.bin\nMinVORN 9999.1\n");
    Machine m;
    m.host->setPersistent(true);
    ASSERT_TRUE(m.load(dir.file("running.gam"))) << m.host->lastLoadError();
    // Kept to compare after each refusal: the same pointer means the running driver was not
    // replaced.
    const TSystem* drv = m.host->driver();
    struct Case {
        const char* game;
        std::string error;
    };
    const Case cases[] = {
        {"newer.gam", "its layout " + newerVersionMessage("", runningVersion()).substr(3)},
        {"minimum.gam", newerVersionMessage("9999.1", runningVersion())},
    };
    // Both refusals hit the same machine in turn, one caused by the layout's format and one by the
    // game file's MinVORN, so the second also starts from a state that has already survived a
    // refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_FALSE(m.load(dir.file(c.game)));
        EXPECT_EQ(m.host->lastLoadError(), c.error);
        EXPECT_EQ(m.host->driver(), drv);
        EXPECT_EQ(m.host->gameFilePath(), dir.file("running.gam"));
        EXPECT_EQ(m.host->gameName(), "Running");
    }
}

} // namespace

namespace {

// A package layout, named in any case, gives the machine the tags of its component stream.
TEST(PackageLayout, MachineTagsFromThePackage)
{
    // The suffix has to be recognised in lower, mixed and upper case; each round has its own
    // folder and machine.
    for (const char* name : {"game.tzk", "game.Tzk", "GAME.TZK"}) {
        SCOPED_TRACE(name);
        events().clear();
        plan() = BranchPlan{};
        testsupport::TempDir dir;
        writeBytes(dir.file("prog.bin"), std::string(64, '\x01'));
        tamb::Layout l;
        l.makeBlank(640, 480, 0);
        // Header entries 6 and 31 are expected back as reelType 3 and doorSwitch 50 after loading.
        l.setHeaderInt(6, 3);
        l.setHeaderInt(31, 50);
        const tamb::Bytes stream = l.encode();
        writeBytes(dir.file("components.z20"), std::string(stream.begin(), stream.end()));
        // The manifest names the stream by a bare file name, found beside the package file.
        writeBytes(dir.file(name), R"({"format": "tamb-zendry-layout", "version": 1, "size": [640, 480],
                                       "components": "components.z20"})");
        writeBytes(dir.file("game.gam"), "System MPU4\nROM prog.bin\nLayout " + std::string(name) + "\n");
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = m.load(dir.file("game.gam"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        EXPECT_EQ(loaderState(*m.host).config.reelType, 3);
        EXPECT_EQ(loaderState(*m.host).config.doorSwitch, 50);
    }
}

} // namespace
