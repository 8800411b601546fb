/*
 * Tests the ball unit, the magnifier and the boot screen first by the geometry they compute, then
 * by painting them into off-screen images and reading single pixels back. The ball unit's probes
 * are derived from its own geometry, while the others are fixed coordinates. A painter has to end
 * before its image is read or painted by another.
 */
#include "ui/cabinet/cabinetmarks.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(CabinetMarks, BallUnitCellsHolesAndBall)
{
    const QRect unit(10, 20, 200, 90);
    const BallUnitGeometry g = ballUnitGeometry(unit);
    EXPECT_EQ(g.cellWidth, 50);
    EXPECT_EQ(g.cellHeight, 30);
    EXPECT_EQ(g.hole(unit, 0).size(), QSize(46, 26));
    EXPECT_DOUBLE_EQ(g.ballRadius, 9.0);
    // Four columns cannot each get a whole pixel out of a width of 3.
    EXPECT_FALSE(ballUnitGeometry(QRect(0, 0, 3, 90)).drawable());

    QImage img(230, 130, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintBallUnit(p, unit, 5, false, {});
    p.end();
    // Cell 5 is the second hole of the middle row and holds the ball: red around the ball.
    EXPECT_EQ(kBallUnitHoles[5], 1);
    const QRect hole5 = g.hole(unit, 5);
    // The ball reaches 9 pixels from the middle of a 46 pixel wide hole; this probe is about 19
    // away and so shows the hole's colour.
    EXPECT_EQ(img.pixelColor(hole5.left() + 4, hole5.center().y()), QColor(216, 40, 48));
    const QRect hole4 = g.hole(unit, 4);
    EXPECT_EQ(img.pixelColor(hole4.left() + 4, hole4.center().y()), QColor(42, 44, 52));
}

TEST(CabinetMarks, MagnifierStrength)
{
    struct Case {
        int strength;
        double magnification;
    };
    for (const Case c : {Case{10, 1.25}, Case{25, 2.0}}) {
        SCOPED_TRACE(c.strength);
        const MagnifierGeometry g = magnifierGeometry(QPointF(200, 200), 150, c.strength, 1.0);
        EXPECT_EQ(g.square, QRect(50, 50, 300, 300));
        EXPECT_DOUBLE_EQ(g.magnification(), c.magnification);
    }
    EXPECT_EQ(magnifierGeometry(QPointF(5, 5), 0, 10, 1.0).square.size(), QSize(2, 2));

    // A frame half red (left) and half blue: the disc's centre shows the pointer's pixel, its
    // corners stay as they were and its rim is white.
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::blue);
    QPainter p(&frame);
    p.fillRect(0, 0, 200, 400, Qt::red);
    p.end();
    paintMagnifier(frame, QPointF(150, 200), 100, 10, Qt::black);
    EXPECT_EQ(frame.pixelColor(150, 200), QColor(Qt::red));
    // At 1.25 times, a point 80 right of the pointer shows the frame at 150 + 80 / 1.25 = 214,
    // past the colour edge at 200.
    EXPECT_EQ(frame.pixelColor(230, 200), QColor(Qt::blue));
    EXPECT_EQ(frame.pixelColor(51, 101), QColor(Qt::red)) << "outside the disc nothing changes";
}

TEST(CabinetMarks, BootBlockSwings)
{
    const QSize w(900, 600);
    const int wt = 300, x0 = 300;
    EXPECT_EQ(bootBlockRect(w, 0), QRect(x0, 334, wt / 4, 8));
    EXPECT_EQ(bootBlockRect(w, 700), QRect(x0 + wt - wt / 4, 334, wt / 4, 8));
    // The swing repeats after 1400, so the block is back at the left end.
    EXPECT_EQ(bootBlockRect(w, 1400), bootBlockRect(w, 0));
    QImage img(w, QImage::Format_ARGB32);
    QPainter p(&img);
    paintBootScreen(p, w, QStringLiteral("Game"), 0);
    p.end();
    EXPECT_EQ(img.pixelColor(x0 + 2, 338), QColor(78, 158, 240));
    EXPECT_EQ(img.pixelColor(x0 + wt - 4, 338), QColor(40, 44, 56));
}
