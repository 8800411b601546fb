// The program started as a user starts it, given nothing, on the X server: the demo is playable
// (its window shown on the server, the boot screen gone) soon after the process starts, in every
// one of ten starts from a fresh user data folder. A bound on each start, not a measure of it:
// the benchmark BM_StartToPlayable measures. The program is not built in the sanitizer builds:
// there the file holds no test.
#ifdef ZENDRY_PROGRAM
#include "machine/base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <poll.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPlayableBound = std::chrono::milliseconds(1500);
constexpr int kStarts = 10;
constexpr char kPlayableLine[] = "[timing] first playable frame at ";

struct Start {
    pid_t pid = -1;
    int err = -1; // the child's standard error
};

// The program with the environment of a user who asked for the start-up timing, and a user data
// folder of its own; its standard error comes back through a pipe.
Start startProgram(const std::string& userData)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // A test script or another folder would make this something other than a user's start.
        if (entry.rfind("TAMB_UITEST", 0) == 0 || entry.rfind("VORN_USER_DATA_DIR=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    for (const char* add : {"TAMB_ZID_FEATURES=1", "TAMB_TIMING=1", "TAMB_QUIT_AFTER=20"})
        env.emplace_back(add);
    env.push_back("VORN_USER_DATA_DIR=" + userData);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ZENDRY_PROGRAM;
    char* argv[] = {program.data(), nullptr};

    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        dup2(fds[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Reads the child's standard error until the playable line shows or the time is up; everything
// read is kept for the failure message.
bool waitForLine(int fd, Clock::time_point deadline, std::string& out)
{
    for (;;) {
        if (out.find(kPlayableLine) != std::string::npos &&
            out.find('\n', out.find(kPlayableLine)) != std::string::npos)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return out.find(kPlayableLine) != std::string::npos;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// Whether a top-level window of the process is mapped and viewable on the server.
bool windowShown(pid_t pid)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    bool shown = false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (pidAtom != None && XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !shown; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 1 && format == 32 &&
                static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid) {
                XWindowAttributes a{};
                shown = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                        a.width > 0 && a.height > 0;
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(d);
    return shown;
}

void endProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(10000);
    }
}

} // namespace

TEST(ProgramStart, TheDemoIsPlayableSoonAfterTheProcessStartsInEveryStart)
{
    testsupport::TempDir dir;
    std::vector<long long> took;
    for (int run = 0; run < kStarts; ++run) {
        SCOPED_TRACE(run);
        const auto started = Clock::now();
        const Start s = startProgram(dir.file("userdata" + std::to_string(run)));
        ASSERT_GT(s.pid, 0) << "the program did not start";
        std::string out;
        // Past the bound the start has failed; a little longer lets the message say by how much.
        const bool playable = waitForLine(s.err, started + 3 * kPlayableBound, out);
        const auto at = Clock::now() - started;
        const bool shown = playable && windowShown(s.pid);
        endProgram(s.pid);
        close(s.err);
        ASSERT_TRUE(playable) << "no playable frame within " << 3 * kPlayableBound.count() << " ms:\n" << out;
        took.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(at).count());
        EXPECT_LE(at, kPlayableBound) << "playable after " << took.back() << " ms:\n" << out;
        EXPECT_TRUE(shown) << "the window is not on the screen";
    }
    std::string line;
    for (long long ms : took)
        line += " " + std::to_string(ms);
    std::printf("start to playable, ms:%s\n", line.c_str());
}
#endif
