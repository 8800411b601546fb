/*
 * Checks which environment variables count as developer switches, when the clean-up removes them,
 * and how a switch's value is read and kept. The clean-up is run in a probe process that is handed
 * a made-up environment, so this process loses none of its own variables. The other tests set a
 * variable through ScopedEnv here and read it back through the plain functions and the caching
 * DiagSwitch and DiagText.
 */
#include "base/devswitches.h"
#include "base/diagswitch.h"

#include "base/testsupport/scopedenv.h"
#include "probe.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace vorn;

TEST(DeveloperPrefixes, TableAsGiven)
{
    auto p = developerPrefixes();
    // The size is pinned, so adding or dropping a prefix fails here until the number is changed on
    // purpose.
    ASSERT_EQ(p.size(), 74u);
    EXPECT_EQ(p.front(), "TAMB_");
    EXPECT_EQ(p[55], "MP_");
    EXPECT_EQ(p.back(), "QUIZ_BOT");
    // The one entry without a closing underscore is the last, QUIZ_BOT, which is why QUIZ_BOTANY
    // is removed as well.
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](std::string_view s) { return !s.ends_with('_'); }), 1);
    EXPECT_EQ(std::set<std::string_view>(p.begin(), p.end()).size(), 74u);
}

TEST(ClearDebugEnvironment, RemovesExactlyTheListedPrefixesInAChild)
{
    // Names the clean-up must remove, and names it must keep.
    const std::vector<std::string> removed = {
        "TAMB_KEYS",  "VORN_USER_DATA_DIR", "MP_STAGGER_MS", "QUIZ_BOTANY", "QUIZ_BOT",    "MPU4_VFDLOG",
        "CCTALK_LOG", "SUMMITVID_X",        "TAMB_",         "REEL_LOG",    "TAMB_UITEST",
    };
    // Near misses: the case differs, MPX lacks the underscore of MP_, QUIZ_BO stops short of
    // QUIZ_BOT, and XTAMB_KEYS holds a prefix but does not begin with it.
    const std::vector<std::string> kept = {
        "tamb_keys", "MPX",          "QUIZ_BO",         "HOME", "PATH", "XTAMB_KEYS",
        "MPU7_X",    "=TAMB_HIDDEN", "SDL_AUDIODRIVER",
    };
    std::vector<std::string> env;
    for (const auto& n : removed)
        env.push_back(n + "=1");
    for (const auto& n : kept)
        env.push_back(n + "=1");
    env.push_back("TAMB_NOEQUALS");

    struct Case {
        const char* name;
        const char* zid; // value of TAMB_ZID_FEATURES, or none
        bool cleans;
    };
    const Case cases[] = {
        {"switch off", nullptr, true}, {"switch on", "1", false},     {"yes is not on", "yes", true},
        {"01 is not on", "01", true},  {"empty is not on", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto childEnv = env;
        if (c.zid)
            childEnv.push_back(std::string("TAMB_ZID_FEATURES=") + c.zid);
        auto r = probe::run(BASE_PROBE, {"clearenv"}, childEnv);
        ASSERT_EQ(r.status, 0);
        auto lines = probe::lines(r.out);
        ASSERT_FALSE(lines.empty());
        // The first line of output is the number removed; the names still present follow it.
        std::set<std::string> left(lines.begin() + 1, lines.end());
        // The switch begins with TAMB_ too, so a value that does not turn it on is removed with
        // the rest: 11 names when it is unset, 12 for "yes", 0 for "1".
        int expectRemoved = c.cleans ? static_cast<int>(removed.size()) + (c.zid ? 1 : 0) : 0;
        EXPECT_EQ(std::stoi(lines[0]), expectRemoved);
        for (const auto& n : removed)
            EXPECT_EQ(left.count(n), c.cleans ? 0u : 1u) << n;
        for (const auto& n : kept)
            EXPECT_EQ(left.count(n), 1u) << n;
        EXPECT_EQ(left.count("TAMB_NOEQUALS"), 1u) << "an entry without '=' is passed over";
    }
}

TEST(ZidFeatures, SetOverridesTheEnvironment)
{
    // The setting belongs to the whole process, so the old value is put back for the tests that
    // follow.
    bool before = zidFeaturesEnabled();
    setZidFeatures(true);
    EXPECT_TRUE(zidFeaturesEnabled());
    EXPECT_EQ(clearDebugEnvironment(), 0) << "developer runs keep their switches";
    setZidFeatures(before);
}

TEST(DiagSwitch, ReadOnceAndCached)
{
    testsupport::ScopedEnv env;
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            env.set("ZENDRY_TEST_DIAG", c.value);
        else
            env.unset("ZENDRY_TEST_DIAG");
        // A new object for each case, since a switch holds on to its first reading.
        DiagSwitch sw("ZENDRY_TEST_DIAG", EnvMeaning::NotZero);
        EXPECT_EQ(sw.on(), c.on);
        // The variable now says the opposite, so a switch that read it again would give itself
        // away.
        env.set("ZENDRY_TEST_DIAG", c.on ? "0" : "1");
        EXPECT_EQ(sw.on(), c.on) << "changed after the first read";
        sw.refresh();
        EXPECT_EQ(sw.on(), !c.on) << "read again after a refresh";
    }
}

TEST(DiagSwitch, EnvironmentTextTellsUnsetFromEmpty)
{
    testsupport::ScopedEnv env;
    env.unset("ZENDRY_TEST_TEXT");
    EXPECT_EQ(environmentText("ZENDRY_TEST_TEXT"), std::nullopt);
    EXPECT_EQ(environmentText(nullptr), std::nullopt);
    env.set("ZENDRY_TEST_TEXT", "");
    EXPECT_EQ(environmentText("ZENDRY_TEST_TEXT"), std::string());
    env.set("ZENDRY_TEST_TEXT", "12 threads");
    EXPECT_EQ(environmentText("ZENDRY_TEST_TEXT"), std::string("12 threads"));
}

// Each variable keeps its own meaning: set at all, not "" or "0", or exactly "1".
TEST(DiagSwitch, MeaningsOfAValue)
{
    testsupport::ScopedEnv env;
    struct Case {
        const char* value;
        bool set, notZero, one;
    };
    // Only "1" satisfies all three readings; "0" and the empty text count as set and no more, and
    // "10" shows that the last reading compares the whole value.
    const Case cases[] = {
        {nullptr, false, false, false}, {"", true, false, false}, {"0", true, false, false},
        {"1", true, true, true},        {"2", true, true, false}, {"10", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            env.set("ZENDRY_TEST_DIAG", c.value);
        else
            env.unset("ZENDRY_TEST_DIAG");
        EXPECT_EQ(environmentSet("ZENDRY_TEST_DIAG"), c.set);
        EXPECT_EQ(environmentFlag("ZENDRY_TEST_DIAG"), c.notZero);
        EXPECT_EQ(environmentIsOne("ZENDRY_TEST_DIAG"), c.one);
        DiagSwitch set("ZENDRY_TEST_DIAG", EnvMeaning::Set), one("ZENDRY_TEST_DIAG", EnvMeaning::One);
        EXPECT_EQ(set.on(), c.set);
        EXPECT_EQ(one.on(), c.one);
        EXPECT_EQ(environmentText("ZENDRY_TEST_DIAG").has_value(), c.set);
        DiagText text("ZENDRY_TEST_DIAG");
        EXPECT_EQ(text.value(), environmentText("ZENDRY_TEST_DIAG"));
        // The value() call above has already fixed the text, so this change must not reach it, not
        // even where the variable was unset.
        env.set("ZENDRY_TEST_DIAG", "changed");
        EXPECT_EQ(text.isSet(), c.set) << "a kept text is read once";
        if (c.value)
            EXPECT_EQ(*text.value(), c.value);
    }
    env.unset("ZENDRY_TEST_DIAG");
    EXPECT_FALSE(environmentSet(nullptr));
    EXPECT_FALSE(environmentText(nullptr));
}
