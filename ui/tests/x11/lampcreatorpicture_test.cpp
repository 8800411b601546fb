// The lamp creator on the X server, opened from the design menu over a layout of our own: the
// screen shows the window as it draws itself, with its four views each showing its sheet fitted
// into the view on the yellow ground. The screenshot and the reference are kept beside the test's
// working folder for a look.
#include "glasswithlamp.h"
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/lamp/lampcreator.h"
#include "forms/form.h"
#include "render/recimages.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QWindow>

TEST(LampCreatorPicture, TheCreatorOnTheScreenShowsItsFourViews)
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
    QWidget* window = w.lampCreator->widget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->move(20, 20);
    window->raise();
    const x11test::ScreenAndSelf shot = x11test::grabScreenAndSelf(window, QStringLiteral("lamp_creator"));
    const QImage& screen = shot.screen;
    ASSERT_EQ(screen.size(), QSize(972, 371));
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    // Each 236 x 166 view fits the 2:1 sheet into 236 x 118, centred: yellow bands above and
    // below, the glass at the edge and the lamp at the centre (dark off, red lit, white in the
    // mask).
    struct View {
        const char* name;
        QColor centre, glass;
    };
    // The lamp has no second lit picture: the on2 sheet is the glass alone.
    const View views[] = {{"On2Image", QColor(0x30, 0x50, 0x70), QColor(0x30, 0x50, 0x70)},
                          {"OnImage", QColor(0xFF, 0, 0), QColor(0x30, 0x50, 0x70)},
                          {"Background", QColor(0x20, 0x20, 0x20), QColor(0x30, 0x50, 0x70)},
                          {"Result", QColor(0xFF, 0xFF, 0xFF), QColor(0, 0, 0)}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        auto* view = qobject_cast<QWidget*>(w.lampCreator->form->find(QLatin1String(v.name)));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->size(), QSize(236, 166));
        auto at = [&](int x, int y) { return QColor(screen.pixel(view->mapTo(window, QPoint(x, y)))); };
        EXPECT_EQ(at(118, 83), v.centre);
        EXPECT_EQ(at(5, 83), v.glass);
        EXPECT_EQ(at(118, 5), QColor(0xFF, 0xFF, 0));
        EXPECT_EQ(at(118, 160), QColor(0xFF, 0xFF, 0));
    }
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(w.lampCreator);
}
