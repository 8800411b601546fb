#pragma once
// A test whose body runs in a fresh process of the same test binary. The body is a test named
// DISABLED_Child...: a normal run never counts it as a pass, and the parent starts it on its own
// with --gtest_also_run_disabled_tests. Header-only, for the tests of every library.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// Variables for the child: set to the value, or removed when there is none.
using ChildEnv = std::vector<std::pair<std::string, std::optional<std::string>>>;

namespace detail {

// This process's environment with VARS applied, and without the shard variables: a sharded run's
// shard would filter the child's own test out of the new process.
inline std::vector<std::string> childEnvironment(const ChildEnv& vars)
{
    auto changed = [&vars](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "GTEST_TOTAL_SHARDS" || name == "GTEST_SHARD_INDEX")
            return true;
        for (const auto& v : vars)
            if (v.first == name)
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!changed(*e))
            env.emplace_back(*e);
    for (const auto& [name, value] : vars)
        if (value)
            env.push_back(name + "=" + *value);
    return env;
}

// Replaces this (forked) process by the binary running only TEST, with ENV as its environment.
[[noreturn]] inline void execChild(const std::string& test, std::vector<std::string>& env)
{
    const std::string filter = "--gtest_filter=" + test;
    const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve("/proc/self/exe", const_cast<char* const*>(argv), envp.data());
    std::_Exit(127);
}

} // namespace detail

// Replaces this (forked) process by the binary running only TEST (a full "Suite.DISABLED_Child..."
// name) with VARS applied to its environment. Call it in the child of a fork only: it never
// returns.
[[noreturn]] inline void execChildTest(const std::string& test, const ChildEnv& vars)
{
    std::vector<std::string> env = detail::childEnvironment(vars);
    detail::execChild(test, env);
}

struct ChildRun {
    bool passed = false; // exited with 0 after its one test passed
    std::string out;     // its standard output
};

// Runs TEST (a full "Suite.DISABLED_Child..." name) in a fresh process of this binary with VARS
// applied, and waits for it at most LIMIT; a child still running then is killed and fails.
inline ChildRun runChildTest(const std::string& test, const ChildEnv& vars,
                             std::chrono::seconds limit = std::chrono::seconds(120))
{
    ChildRun run;
    std::vector<std::string> env = detail::childEnvironment(vars);
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        detail::execChild(test, env);
    }
    ::close(out[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.out.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.passed = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 run.out.find("[  PASSED  ] 1 test") != std::string::npos;
    return run;
}

} // namespace testsupport
