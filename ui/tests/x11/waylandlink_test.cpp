// Wayland lets a client neither place its window nor take another client's window as owner: a
// linked follower given a place inside its master's window keeps its own window there, and says
// so once. The window runs in a child process on a headless Weston of the test's own.
#include "ui/tests/windowfixture.h"

#include "base/testsupport/childtest.h"
#include "base/testsupport/tools.h"
#include "base/testsupport/weston.h"
#include "ui/windowlink.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(WaylandLink, AFollowerKeepsItsOwnWindowAndSaysSoOnce)
{
    ZENDRY_REQUIRE_TOOLS("weston");
    testsupport::Weston weston;
    std::string why;
    const std::string socket = weston.start(why);
    ASSERT_FALSE(socket.empty()) << why;
    const testsupport::ChildRun run = testsupport::runChildTest(
        "WaylandLink.DISABLED_ChildFollowerGivenAHostRect", {{"ZENDRY_TEST_WAYLAND", "1"},
                                                             {"WAYLAND_DISPLAY", socket},
                                                             {"XDG_RUNTIME_DIR", weston.runtimeDir()},
                                                             {"DISPLAY", std::nullopt}});
    EXPECT_TRUE(run.passed) << run.out;
    EXPECT_EQ(occurrences(run.out, "keeps its own window: Wayland places no window inside another"), 1u)
        << run.out;
    // Both rectangles came, and were read, before the window declined them.
    EXPECT_EQ(occurrences(run.out, "<- 4242 host 10,20 300x200"), 2u) << run.out;
}

TEST(WaylandLink, DISABLED_ChildFollowerGivenAHostRect)
{
    // The link's lines go to the standard error; the parent reads only the standard output.
    ::dup2(1, 2);
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    ASSERT_TRUE(w.windowLink);
    WindowLink& link = *w.windowLink;
    w.show();
    windowtest::settle();
    int hostRects = 0;
    link.hostRect = [&hostRects, own = link.hostRect](const QRect& r, std::size_t host) {
        ++hostRects;
        if (own)
            own(r, host);
    };
    link.handleMessage(4242, WindowLink::Linked, 4242);
    ASSERT_TRUE(link.following);
    const QRect before = w.geometry();
    const QRect desktop(0, 0, 1920, 1080);
    for (int i = 0; i < 2; ++i)
        link.handleHostRect(4242, QRect(10, 20, 300, 200), 77, desktop);
    windowtest::settle();
    EXPECT_EQ(hostRects, 0);
    EXPECT_FALSE(w.embeddedInHost);
    EXPECT_EQ(w.geometry(), before);
    EXPECT_TRUE(w.isVisible());
    std::fflush(stderr);
}
