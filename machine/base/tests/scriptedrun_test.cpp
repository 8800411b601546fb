#include "probe.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ProgramStartUp, ScriptedRunTruthTable)
{
    struct Case {
        const char* name;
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
        {"touch shot without the touch shell", {"TAMB_TOUCH_SHOT=1", "TAMB_TOUCH_UI=1"}, "0"},
        {"saves kept alone", {"VORN_TEST_SAVES=1"}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = probe::run(BASE_PROBE, {"scripted"}, c.env);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(c.scripted) + "\n");
    }
}
