/*
 * Pins the texts made from a build record, then checks the record stamped into this binary. The
 * first test passes hand-made records to versionText and aboutVersionText, so whole strings can be
 * compared. The second reads buildInfo(), whose commit and time change between builds, so it
 * matches patterns and checks fields against each other.
 */
#include "base/buildinfo.h"

#include <gtest/gtest.h>
#include <regex>

using namespace vorn;

namespace {

// The values are positional, so their order must follow the fields of BuildInfo.
BuildInfo sample(bool dirty, int build)
{
    return {"0.1.2",
            "release",
            build,
            "0123456789abcdef0123456789abcdef01234567",
            "0123456789",
            dirty,
            "2026-11-15T18:41:06Z",
            "linux-x64",
            "1",
            "a1b2c3d4e5f6"};
}

} // namespace

TEST(BuildInfo, VersionAndAboutTexts)
{
    struct Case {
        const char* name;
        bool dirty;
        int build;
        const char* version;
        const char* commitLine;
    };
    // A dirty tree shows in both texts, worded differently: "-dirty" after the short commit,
    // "(uncommitted changes)" after the full one.
    const Case cases[] = {
        {"clean", false, 2810, "0.1.2 release build 2810 (0123456789)",
         "Commit: 0123456789abcdef0123456789abcdef01234567"},
        {"dirty", true, 2810, "0.1.2 release build 2810 (0123456789-dirty)",
         "Commit: 0123456789abcdef0123456789abcdef01234567 (uncommitted changes)"},
        {"negative build", false, -7, "0.1.2 release build -7 (0123456789)",
         "Commit: 0123456789abcdef0123456789abcdef01234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildInfo info = sample(c.dirty, c.build);
        EXPECT_EQ(versionText(info), c.version);
        std::string about = aboutVersionText(info);
        std::string expected = std::string("Version: 0.1.2\nChannel: release\nBuild: ") +
                               std::to_string(c.build) + "\n" + c.commitLine +
                               "\nBuilt: 2026-11-15T18:41:06Z\nPlatform: linux-x64\n"
                               "Save state: format 1, schema a1b2c3d4e5f6\n";
        EXPECT_EQ(about, expected);
    }
}

TEST(BuildInfo, ThisBuildIsStamped)
{
    const BuildInfo& b = buildInfo();
    // The version is a literal here, so raising it means editing this line too.
    EXPECT_STREQ(b.version, "0.1.2");
    EXPECT_TRUE(std::regex_match(b.commit, std::regex("[0-9a-f]{40}"))) << b.commit;
    EXPECT_EQ(std::string(b.commit).substr(0, 10), b.shortCommit);
    EXPECT_TRUE(std::regex_match(b.built, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << b.built;
    EXPECT_TRUE(std::regex_match(b.snapshotSchema, std::regex("[0-9a-f]{12}"))) << b.snapshotSchema;
    EXPECT_STREQ(b.snapshotFormat, "1");
    // Called without a record, versionText must describe this stamped one.
    EXPECT_EQ(versionText(), versionText(b));
    EXPECT_EQ(startBanner(), "---- VORN Desktop " + versionText() + " " + b.platform + " ----");
}
