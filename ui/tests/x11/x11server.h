#pragma once
// What the X11 window tests know of the server their main starts: one screen of 1920 x 1080
// whose bottom and right edges a desktop panel takes, so that the available area differs from
// the screen.
#include <QImage>
#include <QPoint>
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

// How many pixels of two pictures of one size differ by more than 3 in a colour channel; the
// first of them in first when given.
inline int differingPixels(const QImage& a, const QImage& b, QPoint* first = nullptr)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                std::abs(qBlue(p) - qBlue(q)) > 3) {
                if (differ++ == 0 && first)
                    *first = QPoint(x, y);
            }
        }
    return differ;
}

} // namespace x11test
