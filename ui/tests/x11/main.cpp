// The window tests that need a real X server: the screen modes' geometry on a 1920 x 1080 screen
// and the raw mouse motion of the trackball capture. The binary starts its own Xvfb on a free
// display, runs the tests on Qt's xcb platform and stops the server at the end. Without Xvfb it
// says so and ends with the skip code; in a CI run (testsupport::underCi()) a missing server fails instead.
// A child process of a Wayland test runs on the compositor that test started instead.
#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/xvfb.h"
#include "x11server.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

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
    // A child a test starts on its own Wayland compositor: Qt on Wayland, and no X server.
    if (vorn::environmentSet("ZENDRY_TEST_WAYLAND")) {
        testsupport::ScopedEnv wayland("QT_QPA_PLATFORM", "wayland");
        QApplication app(argc, argv);
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            std::fprintf(stderr, "Qt runs on %s, not on the Wayland compositor\n",
                         qPrintable(QGuiApplication::platformName()));
            return 1;
        }
        return RUN_ALL_TESTS();
    }
    std::string why;
    static testsupport::Xvfb server;
    const std::string display = server.start(x11test::kScreenWidth, x11test::kScreenHeight, why);
    if (display.empty())
        return testsupport::noXvfb(why);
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
    server.stop();
    return result;
}
