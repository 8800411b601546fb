#pragma once
// What the X11 window tests know of the server their main starts: one screen of 1920 x 1080
// whose bottom and right edges a desktop panel takes, so that the available area differs from
// the screen.
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// A window as the server shows it and as it draws itself, after settleMs and a repaint; both are
// kept in the working folder as "<name>_screen.png" and "<name>_reference.png".
struct ScreenAndSelf {
    QImage screen, self;
};
inline ScreenAndSelf grabScreenAndSelf(QWidget* window, const QString& name, int settleMs = 100)
{
    QTest::qWait(settleMs);
    window->repaint();
    QTest::qWait(100);
    ScreenAndSelf shot;
    shot.screen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    shot.self = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.screen.save(QDir::current().filePath(name + QStringLiteral("_screen.png")));
    shot.self.save(QDir::current().filePath(name + QStringLiteral("_reference.png")));
    return shot;
}

// The server shows what the window draws: one size, at most one pixel in a thousand apart.
inline void expectScreenIsSelf(const ScreenAndSelf& shot)
{
    ASSERT_EQ(shot.screen.size(), shot.self.size());
    QPoint first(-1, -1);
    const int differ = differingPixels(shot.screen, shot.self, &first);
    EXPECT_LE(differ, shot.screen.width() * shot.screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
}

// A picture brought down to width x height cells of its mean colours: what a test keeps of a
// window, coarse enough that a glyph drawn a pixel aside does not count.
inline QImage thumbnail(const QImage& picture, int width, int height)
{
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// The cells of a thumbnail that differ from the kept one (0xRRGGBB, row by row) by more than 24
// in a channel; the largest difference in worst. With ZENDRY_PRINT_THUMBS set the thumbnail is
// printed as a kept table is written, to make one anew.
inline int cellsOffTheKept(const QImage& thumb, const unsigned* kept, int* worst = nullptr)
{
    if (std::getenv("ZENDRY_PRINT_THUMBS")) {
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                std::printf("0x%06x,%s", thumb.pixel(x, y) & 0xffffffu, x + 1 < thumb.width() ? " " : "\n");
    }
    int off = 0, most = 0;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x) {
            const QRgb a = thumb.pixel(x, y), b = kept[y * thumb.width() + x];
            const int gap = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
            most = std::max(most, gap);
            off += gap > 24 ? 1 : 0;
        }
    if (worst)
        *worst = most;
    return off;
}

} // namespace x11test
