#pragma once
// A test whose body runs in a fresh process of the same test binary. The body is a test named
// DISABLED_Child...: a normal run never counts it as a pass, and the parent starts it on its own
// with --gtest_also_run_disabled_tests. Header-only, for the tests of every library.
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

using ChildEnv = std::vector<std::pair<std::string, std::string>>;

// Replaces this (forked) process by the binary running only TEST (a full "Suite.DISABLED_Child..."
// name) with VARS added to its environment. Call it in the child of a fork only: it changes the
// environment of the process it runs in and never returns.
[[noreturn]] inline void execChildTest(const std::string& test, const ChildEnv& vars)
{
    for (const auto& [name, value] : vars)
        ::setenv(name.c_str(), value.c_str(), 1);
    // A sharded run's shard would filter the child's own test out of the new process.
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    const std::string filter = "--gtest_filter=" + test;
    const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    std::_Exit(127);
}

} // namespace testsupport
