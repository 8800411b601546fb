// The program started as a user starts it, given nothing, on the X server: the demo is playable
// (its window shown on the server, the boot screen gone) soon after the process starts, in every
// one of ten starts from a fresh user data folder. A bound on each start, not a measure of it:
// the benchmark BM_StartToPlayable measures. The program is not built in the sanitizer builds:
// there the file holds no test.
#ifdef ZENDRY_PROGRAM
#include "base/testsupport/programstart.h"
#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr auto kPlayableBound = std::chrono::milliseconds(1500);
constexpr int kStarts = 10;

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

} // namespace

TEST(ProgramStart, TheDemoIsPlayableSoonAfterTheProcessStartsInEveryStart)
{
    testsupport::TempDir dir;
    std::vector<long long> took;
    for (int run = 0; run < kStarts; ++run) {
        SCOPED_TRACE(run);
        // A user who asked for the start-up timing, with a user data folder of a first start; a
        // test script would make it something other than a user's start.
        const testsupport::ChildEnv env = {
            {"TAMB_UITEST", std::nullopt},
            {"TAMB_ZID_FEATURES", "1"},
            {"TAMB_TIMING", "1"},
            {"TAMB_QUIT_AFTER", "20"},
            {"VORN_USER_DATA_DIR", dir.file("userdata" + std::to_string(run))}};
        // Past the bound the start has failed; a little longer lets the message say by how much.
        testsupport::TimedStart s = testsupport::startUntilLine(
            ZENDRY_PROGRAM, env, "[timing] first playable frame", 3 * kPlayableBound);
        const bool shown = s.seen && windowShown(s.pid);
        testsupport::endProgram(s);
        ASSERT_TRUE(s.seen) << "no playable frame within " << 3 * kPlayableBound.count() << " ms:\n" << s.out;
        took.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(s.took).count());
        EXPECT_LE(s.took, kPlayableBound) << "playable after " << took.back() << " ms:\n" << s.out;
        EXPECT_TRUE(shown) << "the window is not on the screen";
    }
    std::string line;
    for (long long ms : took)
        line += " " + std::to_string(ms);
    std::printf("start to playable, ms:%s\n", line.c_str());
}
#endif
