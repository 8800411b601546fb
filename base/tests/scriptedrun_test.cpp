/*
 * Runs the program named by BASE_PROBE once per table row, with that row's environment entries,
 * and compares its exit status and exact output with the row. The first table covers the plain 0
 * or 1 answer for combinations of switches. The second also takes in the clean-up, so one output
 * line shows the answer on both sides of it and what was removed.
 */
#include "probe.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ProgramStartUp, ScriptedRunTruthTable)
{
    struct Case {
        const char* name;
        // NAME=value entries. Being present is enough for TAMB_UITEST (even "0") and TAMB_SHOT
        // (even empty), while TAMB_TOUCH_UI=0 counts as off.
        std::vector<std::string> env;
        const char* scripted;
    };
    const Case cases[] = {
        {"ordinary run", {}, "0"},
        {"forms test", {"TAMB_FORMSTEST=all"}, "1"},
        {"UI test, even set to 0", {"TAMB_UITEST=0"}, "1"},
        {"UI test that keeps its saves", {"TAMB_UITEST=s.txt", "VORN_TEST_SAVES=1"}, "0"},
        {"forms test that keeps its saves", {"TAMB_FORMSTEST=x", "VORN_TEST_SAVES="}, "0"},
        {"saves kept do not undo a shot", {"TAMB_UITEST=s", "VORN_TEST_SAVES=1", "TAMB_SHOT=1"}, "1"},
        {"shot", {"TAMB_SHOT="}, "1"},
        {"deterministic", {"TAMB_DETERMINISTIC=1"}, "1"},
        {"set shot", {"VORN_SET_SHOT=1"}, "1"},
        {"touch shot", {"TAMB_TOUCH_SHOT=1", "TAMB_TOUCH_UI=1"}, "1"},
        {"touch shot without the touch shell", {"TAMB_TOUCH_SHOT=1"}, "0"},
        {"touch shot with the touch shell off", {"TAMB_TOUCH_SHOT=1", "TAMB_TOUCH_UI=0"}, "0"},
        {"saves kept alone", {"VORN_TEST_SAVES=1"}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = probe::run(BASE_PROBE, {"scripted"}, c.env);
        // A bad status ends the whole test, so later rows do not run; a wrong output fails only
        // its own row.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(c.scripted) + "\n");
    }
}

// The start-up clean-up and the scripted-run decision agree: a switch the clean-up removes makes
// nothing scripted, even when something asked before the clean-up ran.
TEST(ProgramStartUp, ScriptedRunFollowsTheCleanUp)
{
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* out; // before, after, the switches that make it scripted, the names removed
    };
    // Switches survive only in the rows with TAMB_ZID_FEATURES=1. The last row removes nothing and
    // still answers 0, because VORN_TEST_SAVES cancels TAMB_UITEST.
    const Case cases[] = {
        {"ordinary run", {}, "0 0 [] []\n"},
        {"stray shot", {"TAMB_SHOT=1"}, "0 0 [] [TAMB_SHOT]\n"},
        {"stray UI test", {"TAMB_UITEST=1"}, "0 0 [] [TAMB_UITEST]\n"},
        {"stray deterministic", {"TAMB_DETERMINISTIC="}, "0 0 [] [TAMB_DETERMINISTIC]\n"},
        {"developer shot", {"TAMB_ZID_FEATURES=1", "TAMB_SHOT=1"}, "1 1 [TAMB_SHOT] []\n"},
        {"developer UI test and set shot",
         {"TAMB_ZID_FEATURES=1", "TAMB_UITEST=s", "VORN_SET_SHOT=1"},
         "1 1 [TAMB_UITEST, VORN_SET_SHOT] []\n"},
        {"developer UI test that saves",
         {"TAMB_ZID_FEATURES=1", "TAMB_UITEST=s", "VORN_TEST_SAVES=1"},
         "0 0 [] []\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = probe::run(BASE_PROBE, {"cleanscripted"}, c.env);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}
