// The Game Manager's window over the fixture store on the X server: the server shows it as its
// widgets draw themselves, its look matches the small picture kept below, and the saved place
// puts it on the server's screen.
#include "library/tests/managerwindowfixture.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

namespace {

// The kept picture has 24 x 16 = 384 values. When either size changes, managerthumb.inc must be
// made anew: surplus values do not compile, and missing ones silently become black cells.
constexpr int kThumbWidth = 24;
constexpr int kThumbHeight = 16;

// The window's picture as the server showed it, 900 x 560, averaged down to 24 x 16: one RGB
// value per cell, row by row.
const unsigned kManagerThumb[kThumbWidth * kThumbHeight] = {
#include "managerthumb.inc"
};

// The largest of the three colour differences, with alpha ignored. For (10, 20, 30) and (12, 15,
// 30) it is 5.
int channelGap(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of two pictures of one size that differ by more than 3 in a channel.
int differingPixels(const QImage& a, const QImage& b)
{
    // The loops run over the size of the first picture, so the second must be at least as large.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += channelGap(a.pixel(x, y), b.pixel(x, y)) > 3 ? 1 : 0;
    return n;
}

// Reads the window's rectangle from the screen rather than from the widget, so it shows what the
// server really holds there. RGB32 lets it be compared pixel by pixel with the widget's own
// drawing.
QImage serverPicture(QWidget* w)
{
    QScreen* screen = w->screen();
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The settings must be written before the window is shown, as its place comes from them.
TEST(ManagerOnTheServer, TheWindowAsItDrawsItselfAndAsKeptHere)
{
    WindowEnv env;
    setSetting("ManagerLeft", QStringLiteral("120"));
    setSetting("ManagerTop", QStringLiteral("90"));
    setSetting("ManagerWidth", QStringLiteral("900"));
    setSetting("ManagerHeight", QStringLiteral("560"));
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    impl.money = MoneyFormat{};
    m->show();
    QWidget* w = m->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The same 900 x 560 is expected of the frame here and of the contents below, which holds as
    // long as no window frame is added.
    EXPECT_EQ(w->frameGeometry(), QRect(120, 90, 900, 560)) << "the saved place on the server's screen";
    impl.list->setCurrentItem(impl.records[9]->row); // Juliet
    QTest::qWait(200);
    // Kept outside the wait so that the later checks use the very picture that passed it.
    QImage shown;
    // Painting reaches the server with a delay, so each try repaints, handles events and grabs
    // again for up to three seconds. Of 504000 pixels fewer than 2520, half a percent, may differ.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            w->repaint();
            QCoreApplication::processEvents();
            shown = serverPicture(w);
            return differingPixels(shown, w->grab().toImage().convertToFormat(QImage::Format_RGB32)) <
                   shown.width() * shown.height() / 200;
        },
        3000))
        << "the server shows the window as its widgets draw it";
    ASSERT_EQ(shown.size(), QSize(900, 560));

    // Rows painted on the server in their colours.
    const QPoint listAt = impl.list->viewport()->mapTo(w, QPoint(0, 0));
    // Takes the colour five pixels into the first column at half the row's height. The item
    // rectangle is relative to the viewport, and adding listAt turns it into a position in the
    // picture.
    const auto rowColour = [&](GameRecord* r) {
        const QRect row = impl.list->visualItemRect(r->row);
        return QColor(shown.pixel(listAt.x() + impl.list->header()->sectionViewportPosition(0) + 5,
                                  listAt.y() + row.center().y()));
    };
    EXPECT_EQ(rowColour(impl.records[0].get()), QColor(193, 253, 202));
    EXPECT_EQ(rowColour(impl.records[9].get()), QColor(0, 255, 255));

    // A cell averages 37.5 x 35 pixels, so small shifts in the text hardly change it.
    const QImage thumb =
        shown.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Prints the values row by row in the form managerthumb.inc needs. The comparison below still
    // uses the picture compiled in.
    if (vorn::environmentSet("ZENDRY_PRINT_MANAGER_THUMB")) {
        for (int y = 0; y < kThumbHeight; ++y) {
            for (int x = 0; x < kThumbWidth; ++x)
                std::printf("0x%06x,%s", thumb.pixel(x, y) & 0xffffffu, x + 1 < kThumbWidth ? " " : "\n");
        }
    }
    // A cell counts as different from a gap of 25 on, and 4 of the 384 may be; the worst gap
    // serves the message alone.
    int off = 0, worst = 0;
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            const int gap =
                channelGap(thumb.pixel(x, y), QRgb(0xff000000u | kManagerThumb[y * kThumbWidth + x]));
            worst = std::max(worst, gap);
            off += gap > 24 ? 1 : 0;
        }
    EXPECT_LE(off, 4) << "cells of the kept picture that differ; the worst by " << worst;
    m->hide();
}

// A window 700 wide at -5000 ends at -4300, left of the screen. The saved top of 300 would be
// visible but is given up too, while the size is kept.
TEST(ManagerOnTheServer, APlaceOnNoScreenMovesToThePrimaryScreen)
{
    WindowEnv env;
    setSetting("ManagerLeft", QStringLiteral("-5000"));
    setSetting("ManagerTop", QStringLiteral("300"));
    setSetting("ManagerWidth", QStringLiteral("700"));
    setSetting("ManagerHeight", QStringLiteral("500"));
    TestManager m;
    m->show();
    QWidget* w = m->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The move is waited for because the server confirms it later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().topLeft() == available.topLeft(); }, 2000))
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
    EXPECT_EQ(w->frameGeometry().size(), QSize(700, 500));
    m->hide();
}
