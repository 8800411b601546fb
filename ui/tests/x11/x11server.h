#pragma once
// What the X11 window tests know of the server their main starts: one screen of 1920 x 1080
// whose bottom and right edges a desktop panel takes, so that the available area differs from
// the screen.
#include <QImage>
#include <QRect>
#include <QTest>

#include <cstdlib>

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

// How many pixels of two pictures of one size differ by more than tolerance in a colour channel:
// the screen's picture of a window against the window's own drawing.
inline int differingPixels(const QImage& screen, const QImage& reference, int tolerance = 3)
{
    int differ = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb a = screen.pixel(x, y), b = reference.pixel(x, y);
            differ += std::abs(qRed(a) - qRed(b)) > tolerance ||
                      std::abs(qGreen(a) - qGreen(b)) > tolerance ||
                      std::abs(qBlue(a) - qBlue(b)) > tolerance;
        }
    return differ;
}

} // namespace x11test
