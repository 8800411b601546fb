#pragma once
// What the X11 window tests know of the server their main starts: one screen of 1920 x 1080
// whose bottom and right edges a desktop panel takes, so that the available area differs from
// the screen.
#include <QRect>
#include <QTest>

namespace x11test {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

inline QRect screenRect()
{
    return QRect(0, 0, kScreenWidth, kScreenHeight);
}

// The work area announced on the root window before the application starts.
inline QRect workArea()
{
    return QRect(0, 0, 1800, 1040);
}

// The server answers a request of the client later: wait until what it should do shows.
template <typename Pred> bool waitFor(Pred pred, int ms = 3000)
{
    return QTest::qWaitFor(pred, ms);
}

} // namespace x11test
