/*
 * Checks the table of general settings in this process and the stored settings through a probe
 * program. Tests that store values point the probe at a temporary data folder by an environment
 * variable and run it again to read them, so a value passes from one run to the next through the
 * file in that folder.
 */
#include "machine/host/generalsettings.h"

#include "base/files.h"

#include "probe.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs all the commands in one probe process and returns its output line by line. A bad exit
// status fails the test, but the lines are still returned.
std::vector<std::string> generalSettingsRun(const std::vector<std::string>& env,
                                            const std::vector<std::string>& commands)
{
    auto r = probe::run(HOST_PROBE, commands, env);
    EXPECT_EQ(r.status, 0);
    return probe::lines(r.out);
}

} // namespace

TEST(GeneralSettings, TableOrderAndDefaults)
{
    auto table = vorn::generalSettings();
    ASSERT_EQ(table.size(), 45u);
    EXPECT_STREQ(table.front().name, "DragReels");
    EXPECT_STREQ(table.back().name, "LimitDrag");
    int nonZero = 0;
    for (const auto& row : table)
        nonZero += row.defaultValue != 0;
    // A changed default shows here when it moves between zero and non-zero; a change from one
    // non-zero value to another does not.
    EXPECT_EQ(nonZero, 18);
}

TEST(GeneralSettings, ReadsWordsNumbersAndDefaults)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path()};
    struct Case {
        const char* name;
        const char* setting;
        const char* stored; // nullptr: never stored
        const char* expected;
    };
    // Text that is neither a word nor a number counts as 0, while empty or absent text falls back
    // to the table: many gives 0, but an empty DisplayBrightness gives 7.
    const Case cases[] = {
        {"unset takes the table default", "EffectsVolume", nullptr, "127"},
        {"capital TRUE is no word", "ButtonEffects", "TRUE", "0"},
        {"True is a word", "Muted", "True", "1"},
        {"false is a word", "ReelBounce", "false", "0"},
        {"leading digits", "XGrid", "12ab", "12"},
        {"negative number", "YGrid", "-3", "-3"},
        {"empty text takes the default", "DisplayBrightness", "", "7"},
        {"outside the table", "DeveloperFeatures", nullptr, "0"},
        {"text that is no number reads 0, not the default", "MagnifierScale2", "many", "0"},
    };
    std::vector<std::string> sets;
    // Rows with nullptr are left out, which keeps a setting that was never stored apart from one
    // stored as empty text.
    for (const auto& c : cases)
        if (c.stored)
            sets.insert(sets.end(), {"set", c.setting, c.stored});
    generalSettingsRun(env, sets);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(generalSettingsRun(env, {"flag", c.setting}), std::vector<std::string>{c.expected});
    }
}

TEST(GeneralSettings, WritesDecimalText)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path()};
    // set-int answers 1, get answers 1 and the stored text, and flag answers the number read from
    // it.
    EXPECT_EQ(
        generalSettingsRun(env, {"set-int", "ScreenMode", "-5", "get", "ScreenMode", "flag", "ScreenMode"}),
        (std::vector<std::string>{"1", "1 -5", "-5"}));
}

TEST(GeneralSettings, NamesMatchWithoutRegardToCase)
{
    probe::TempFolder tmp;
    const std::vector<std::string> env = {"VORN_USER_DATA_DIR=" + tmp.path()};
    EXPECT_EQ(generalSettingsRun(env, {"set", "TrackballResolution", "3", "flag", "TrackBallResolution",
                                       "set-int", "TRACKBALLRESOLUTION", "4", "get", "TrackballResolution"}),
              (std::vector<std::string>{"1", "3", "1", "1 4"}));
    // One value, in the spelling first stored.
    const std::vector<std::string> stored = {"1 4"};
    EXPECT_EQ(generalSettingsRun(env, {"get", "trackballresolution"}), stored);
    std::string file;
    // The path is joined without a slash, so tmp.path() must end in one.
    ASSERT_TRUE(vorn::readWholeFile(tmp.path() + "settings.ini", file));
    EXPECT_NE(file.find("TrackballResolution=4"), std::string::npos) << file;
    EXPECT_EQ(file.find("TRACKBALLRESOLUTION"), std::string::npos) << file;
}
