// The award ladder added through the design popup, on the X server: what the screen shows of
// the main Cabinet is the Cabinet as it draws itself and the picture of it kept here in 12 x 24
// cells (awdsladderthumb.inc), and the ladder's digits and bars are in it where their records say.
// The screenshot and the reference are kept beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QWindow>

namespace {

// The Cabinet with the ladder as the server showed it, in 12 x 24 cells (see
// x11test::cellsOffTheKept for how it is made).
constexpr int kThumbWidth = 12, kThumbHeight = 24;
const unsigned kAwdsLadderThumb[kThumbWidth * kThumbHeight] = {
#include "awdsladderthumb.inc"
};

} // namespace

TEST(AwdsLadderPicture, TheLadderOnTheScreenIsTheCabinetAsItDrawsItself)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    Cabinet& c = l.cab();
    c.newLayout(420, 820);
    w.setEditMode(true);
    // The design grid's lines would cross the spot the background is read from.
    c.showGrid = false;
    c.menuPoint = QPoint(20, 10);
    QAction* ladder = nullptr;
    if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("NewMenu")) : nullptr)
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("AWDS Award Ladder (MPU6)"))
                ladder = a;
    ASSERT_NE(ladder, nullptr);
    const std::size_t before = c.layout.records.size();
    ladder->trigger();
    ASSERT_EQ(c.layout.records.size(), before + 181);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    c.repaint();
    QTest::qWait(100);

    const QImage screen = c.screen()
                              ->grabWindow(w.winId(), c.mapTo(&w, QPoint(0, 0)).x(),
                                           c.mapTo(&w, QPoint(0, 0)).y(), c.width(), c.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage reference = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("awds_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("awds_reference.png")));
    ASSERT_EQ(reference.size(), screen.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
    int worst = 0;
    EXPECT_LE(x11test::cellsOffTheKept(x11test::thumbnail(screen, kThumbWidth, kThumbHeight),
                                       kAwdsLadderThumb, &worst),
              4)
        << "cells of the kept picture that differ; the worst by " << worst;

    // Every digit's and bar's rectangle on the screen holds pixels other than the background's.
    // The widget point of a layout point, from the Cabinet's own mapping the other way (a scale
    // and an offset).
    const QPointF o = c.windowToLayout(QPointF(0, 0)), far = c.windowToLayout(QPointF(100, 100));
    const double sx = (far.x() - o.x()) / 100.0, sy = (far.y() - o.y()) / 100.0;
    ASSERT_GT(sx, 0.0);
    ASSERT_GT(sy, 0.0);
    auto toWidget = [&](QPoint p) { return QPoint(int((p.x() - o.x()) / sx), int((p.y() - o.y()) / sy)); };
    // The layout's own background, beside the ladder (the window around the layout is black).
    const QPoint beside = toWidget(QPoint(400, 800));
    ASSERT_TRUE(screen.rect().contains(beside));
    const QRgb background = screen.pixel(beside);
    EXPECT_NE(QColor(background), QColor(Qt::black));
    int shown = 0, records = 0;
    for (std::size_t i = before; i < before + 180; ++i) {
        const QRect r = c.componentRect(static_cast<int>(i));
        const QRect onScreen = QRect(toWidget(r.topLeft()), toWidget(r.bottomRight()))
                                   .adjusted(1, 1, -1, -1)
                                   .intersected(screen.rect());
        if (onScreen.isEmpty())
            continue;
        ++records;
        bool other = false;
        for (int y = onScreen.top(); y <= onScreen.bottom() && !other; ++y)
            for (int x = onScreen.left(); x <= onScreen.right() && !other; ++x)
                other = screen.pixel(x, y) != background;
        shown += other ? 1 : 0;
    }
    EXPECT_GT(records, 0);
    EXPECT_EQ(shown, records);
}
