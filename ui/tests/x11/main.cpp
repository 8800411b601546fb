// The window tests that need a real X server: the screen modes' geometry on a 1920 x 1080 screen
// and the raw mouse motion of the trackball capture. The binary starts its own Xvfb on a free
// display, runs the tests on Qt's xcb platform and stops the server at the end. Without Xvfb it
// says so and ends with the skip code; in a CI run (testsupport::underCi()) a missing server fails instead.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "x11server.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

namespace {

constexpr int kSkipCode = 77; // ctest's SKIP_RETURN_CODE for this binary

pid_t serverPid = -1;

void stopServer()
{
    if (serverPid <= 0)
        return;
    kill(serverPid, SIGTERM);
    int status = 0;
    waitpid(serverPid, &status, 0);
    serverPid = -1;
}

// Starts Xvfb with one 1920 x 1080 screen; the server picks a free display itself and writes its
// number to a pipe once it accepts connections. Empty when there is no server to start.
std::string startServer(std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe for the display number";
        return {};
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return {};
    }
    if (pid == 0) {
        // The server goes with this process, also when a test crashes it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string size =
            std::to_string(x11test::kScreenWidth) + "x" + std::to_string(x11test::kScreenHeight) + "x24";
        if (!std::getenv("ZENDRY_X11_TEST_VERBOSE")) {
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
    serverPid = pid;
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
    if (number.empty()) {
        if (timedOut) {
            why = "Xvfb did not start in time";
            stopServer();
            return {};
        }
        // The pipe closed: the server, or the exec of it, has ended.
        int status = 0;
        waitpid(pid, &status, 0);
        serverPid = -1;
        why =
            WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed" : "Xvfb did not start";
        return {};
    }
    return ":" + number;
}

// A desktop panel along the bottom, as a window manager announces it: the available area of the
// screen then differs from its geometry.
bool announceWorkArea(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    const QRect a = x11test::workArea();
    const long area[4] = {a.x(), a.y(), a.width(), a.height()};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    std::string why;
    const std::string display = startServer(why);
    if (display.empty()) {
        if (testsupport::underCi()) {
            std::fprintf(stderr, "no X server for the X11 window tests: %s (CI needs it)\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "no X server for the X11 window tests: %s - skipped\n", why.c_str());
        return kSkipCode;
    }
    std::atexit(stopServer);
    if (!announceWorkArea(display)) {
        std::fprintf(stderr, "the X server on %s takes no connection\n", display.c_str());
        return 1;
    }
    testsupport::ScopedEnv xcb("DISPLAY", display);
    xcb.set("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            std::fprintf(stderr, "Qt runs on %s, not on the X server\n",
                         qPrintable(QGuiApplication::platformName()));
            return 1;
        }
        result = RUN_ALL_TESTS();
    }
    stopServer();
    return result;
}
