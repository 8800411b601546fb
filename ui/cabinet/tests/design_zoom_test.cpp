// Design zoom with its scroll bars: the middle of the viewport stays under a zoom step, and a
// middle press centres the zoomed view on the pressed point.
#include "forms/rangebar.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QPointF viewportMiddle(const Cabinet& cab)
{
    return cab.windowToLayout(QPointF(cab.viewportWidth() / 2.0, cab.viewportHeight() / 2.0));
}

} // namespace

TEST(CabinetZoom, StepsKeepTheMiddleAndAMiddlePressCentres)
{
    Cabinet cab(nullptr, nullptr, true);
    cab.resize(300, 200);
    cab.layout.makeBlank(200, 100, 0x000080);
    cab.layout.records.push_back(rigtest::lampRecord(1, 10, 10, 20, 20));
    cab.hasLayout = true;
    cab.designMenuHook = [](const QPoint&, int) {};
    cab.setEditMode(true);
    cab.refreshAfterRecordEdit(false);
    ASSERT_EQ(cab.layoutWidth, 200);
    EXPECT_EQ(cab.zoomBarThickness(), 0);

    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(cab.designKey(&pageUp), 1);
    ASSERT_EQ(cab.zoomLevel, 3);
    ASSERT_TRUE(cab.designZoomActive());
    ASSERT_NE(cab.zoomBarH, nullptr);
    EXPECT_TRUE(cab.zoomBarH->isVisibleTo(&cab));
    EXPECT_GT(cab.zoomBarThickness(), 0);
    EXPECT_EQ(cab.zoomBarH->range, 4 * 200);
    EXPECT_EQ(cab.zoomBarV->range, 4 * 100);
    const QPointF middle = viewportMiddle(cab);
    EXPECT_NEAR(middle.x(), 100, 1.5) << "the layout's middle stays in the middle";
    EXPECT_NEAR(middle.y(), 50, 1.5);

    cab.centreZoomOn(QPointF(120, 60));
    EXPECT_NEAR(viewportMiddle(cab).x(), 120, 1.0);
    EXPECT_NEAR(viewportMiddle(cab).y(), 60, 1.0);
    // Past the edge the bars stop at their ends.
    cab.centreZoomOn(QPointF(0, 0));
    EXPECT_EQ(cab.zoomBarH->position, 0.0f);
    EXPECT_EQ(cab.zoomBarV->position, 0.0f);

    // A middle press on a widget point centres the view on the layout point under it.
    const QPointF target = cab.windowToLayout(QPointF(250, 150));
    QTest::mousePress(&cab, Qt::MiddleButton, Qt::NoModifier, QPoint(250, 150));
    QTest::mouseRelease(&cab, Qt::MiddleButton, Qt::NoModifier, QPoint(250, 150));
    EXPECT_NEAR(viewportMiddle(cab).x(), target.x(), 1.0);
    EXPECT_NEAR(viewportMiddle(cab).y(), target.y(), 1.0);

    // Leaving design mode ends the zoom and hides the bars.
    cab.setEditMode(false);
    EXPECT_EQ(cab.zoomLevel, 0);
    EXPECT_FALSE(cab.zoomBarH->isVisibleTo(&cab));
    EXPECT_EQ(cab.zoomBarThickness(), 0);
}
