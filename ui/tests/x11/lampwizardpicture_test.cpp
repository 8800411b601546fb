// The lamp wizard on the X server, opened from the lamp creator over a layout of our own, after
// Create All on its mask: the screen shows the window as it draws itself, the made lamps drawn
// with their lit pictures, the layout's own lamp marked lit and the background black. The
// screenshot and the reference are kept beside the test's working folder for a look.
#include "glasswithlamp.h"
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/lamp/lampcreator.h"
#include "editors/lamp/lampwizardimpl.h"
#include "forms/form.h"
#include "render/recimages.h"

#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

TEST(LampWizardPicture, TheWizardAfterCreateAllOnTheScreen)
{
    testsupport::TempDir dir;
    const tamb::Layout layout = glassWithRedLamp();
    const std::string path = dir.file("glass.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, layout));

    layouttest::LayoutWindow l(path);
    MainWindow& w = l.w();
    l.cab().setEditMode(true);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("LampCreator1")))->trigger();
    ASSERT_TRUE(w.lampCreator);
    LampCreator& lc = *w.lampCreator;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lc.widget()));
    // Two lamp areas of our own beside the lamp the mask already shows.
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            lc.maskSheet.pixel(x, y) = 0xFFFFFFFFu;
    for (int y = 50; y < 70; ++y)
        for (int x = 150; x < 170; ++x)
            lc.maskSheet.pixel(x, y) = 0xFFFFFFFFu;
    QTest::mouseClick(qobject_cast<QPushButton*>(lc.form->find(QStringLiteral("LampWizard"))),
                      Qt::LeftButton);
    ASSERT_TRUE(w.lampWizard);
    LampWizard& wz = *w.lampWizard;
    QWidget* window = wz.widget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(qobject_cast<QWidget*>(wz.impl().form->find(QStringLiteral("AutoCreate"))),
                      Qt::LeftButton);
    window->move(20, 20);
    window->raise();
    const x11test::ScreenAndSelf shot = x11test::grabScreenAndSelf(window, QStringLiteral("lamp_wizard"));
    const QImage& screen = shot.screen;
    ASSERT_EQ(screen.size(), QSize(662, 466));
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    // The sheet at scale 1: made lamps show their lit picture (the glass), the layout's lamp its
    // lit red, the rest of the mask black, and the view's checkerboard beyond the sheet.
    QWidget* content = wz.impl().sheetContent.data();
    ASSERT_NE(content, nullptr);
    auto at = [&](int x, int y) { return QColor(screen.pixel(content->mapTo(window, QPoint(x, y)))); };
    EXPECT_EQ(at(30, 30), QColor(0x30, 0x50, 0x70));
    EXPECT_EQ(at(160, 60), QColor(0x30, 0x50, 0x70));
    EXPECT_EQ(at(100, 50), QColor(0xFF, 0, 0));
    EXPECT_EQ(at(5, 5), QColor(0, 0, 0));
    EXPECT_EQ(l.cab().layout.records.size(), layout.records.size() + 2);
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(w.lampWizard);
}
