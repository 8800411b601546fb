#pragma once
// A private Xvfb for the window tests that need a real X server. The server picks a free display
// itself, so that test binaries run side by side; it ends with the test process, also when a
// test crashes it. Header-only and free of Qt: each X11 test binary's main starts one.
#include "base/testsupport/tools.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

namespace testsupport {

// ctest's SKIP_RETURN_CODE for the X11 test binaries.
constexpr int kXvfbSkipCode = 77;

class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts a server with one screen of width x height at 24 bits and returns its display
    // (":N"), or empty with the reason in why. ZENDRY_X11_TEST_VERBOSE keeps its output.
    std::string start(int width, int height, std::string& why)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe for the display number";
            return {};
        }
        // Read before the fork: the child only execs.
        const bool verbose = vorn::environmentSet("ZENDRY_X11_TEST_VERBOSE");
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            why = "fork failed";
            return {};
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
            if (!verbose) {
                const int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, 1);
                    dup2(null, 2);
                }
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pid_ = pid;
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        bool timedOut = true;
        // The server is up in well under a second; ten allow for a loaded machine.
        while (poll(&p, 1, 10000) > 0) {
            char c = 0;
            timedOut = false;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            return ":" + number;
        if (timedOut) {
            why = "Xvfb did not start in time";
            stop();
            return {};
        }
        // The pipe closed: the server, or the exec of it, has ended.
        int status = 0;
        waitpid(pid, &status, 0);
        pid_ = -1;
        why =
            WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed" : "Xvfb did not start";
        return {};
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// What a binary's main returns when no server could be started: a failure in CI, where a green
// run must not hide tests that did not run, the skip code elsewhere.
inline int noXvfb(const std::string& why)
{
    if (underCi()) {
        std::fprintf(stderr, "no X server for the X11 window tests: %s (CI needs it)\n", why.c_str());
        return 1;
    }
    std::fprintf(stderr, "no X server for the X11 window tests: %s - skipped\n", why.c_str());
    return kXvfbSkipCode;
}

} // namespace testsupport
