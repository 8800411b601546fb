#pragma once
// A program started in a child process and timed from just before the start to a line it writes
// on its standard error. Header-only, for the tests and the benchmarks that time a start.
#include "base/testsupport/childtest.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

struct TimedStart {
    pid_t pid = -1;
    int err = -1;                    // read end of the child's standard error
    bool seen = false;               // the line came
    std::chrono::nanoseconds took{}; // from just before the start to the end of the line
    std::string out;                 // what the child wrote on its standard error so far
};

// Starts PROGRAM with VARS applied to this process's environment and its standard output thrown
// away, then reads its standard error until a whole line holding MARK has come or LIMIT has
// passed. The program is left running: endProgram ends it.
inline TimedStart startUntilLine(const std::string& program, const ChildEnv& vars, const std::string& mark,
                                 std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    TimedStart s;
    std::vector<std::string> env = detail::childEnvironment(vars);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    int fds[2];
    if (::pipe(fds) != 0)
        return s;
    const auto started = Clock::now();
    s.pid = ::fork();
    if (s.pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return s;
    }
    if (s.pid == 0) {
        ::dup2(fds[1], 2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execve(argv[0], argv, envp.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    s.err = fds[0];
    const auto deadline = started + limit;
    for (;;) {
        const std::size_t at = s.out.find(mark);
        if (at != std::string::npos && s.out.find('\n', at) != std::string::npos) {
            s.seen = true;
            s.took = Clock::now() - started;
            return s;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return s;
        pollfd p{s.err, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(s.err, buffer, sizeof buffer);
        if (n <= 0)
            return s; // the program ended without the line
        s.out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Asks the program to end, and kills it when it has not within ten seconds.
inline void endProgram(TimedStart& s)
{
    if (s.pid > 0) {
        ::kill(s.pid, SIGTERM);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(s.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(s.pid, SIGKILL);
                ::waitpid(s.pid, &status, 0);
                break;
            }
            ::usleep(10000);
        }
        s.pid = -1;
    }
    if (s.err >= 0)
        ::close(s.err);
    s.err = -1;
}

} // namespace testsupport
