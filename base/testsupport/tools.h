#pragma once
// Outside programs the tests run as black boxes (assemblers, simulators, binutils). A developer
// machine without one skips the tests that need it; in a CI run (underCi()) the same test
// fails and names the program, so that a green run never hides a test that did not run.
// Header-only, for the tests of every library.
#include "base/diagswitch.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace testsupport {

inline bool haveTool(const std::string& name)
{
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// The first of NAMES that is not on PATH, or "" when all are.
inline std::string missingTool(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (!haveTool(n))
            return n;
    return {};
}

// The run is a CI run: CI set to anything but "", "0" or "false" (CI services set "true"). The
// one test for it: a CI run fails where a developer run skips.
inline bool underCi()
{
    const auto v = vorn::environmentText("CI");
    return v && !v->empty() && *v != "0" && *v != "false";
}

} // namespace testsupport

// Ends the current test when one of the named programs is missing: a failure in CI, a skip
// elsewhere. Use at the top of a test body or in a fixture's SetUp.
#define ZENDRY_REQUIRE_TOOLS(...)                                                                            \
    do {                                                                                                     \
        const std::string zendryMissingTool = testsupport::missingTool({__VA_ARGS__});                       \
        if (!zendryMissingTool.empty()) {                                                                    \
            if (testsupport::underCi())                                                                      \
                FAIL() << zendryMissingTool << " is not installed, and CI runs every oracle test";           \
            else                                                                                             \
                GTEST_SKIP() << zendryMissingTool << " is not installed";                                    \
        }                                                                                                    \
    } while (false)
