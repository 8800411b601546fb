// The lamp mask tool on the X server, opened from a graphic editor: the screen shows the window as
// it draws itself, and its preview shows the mask scaled into the preview's square. The
// screenshot and the reference are kept beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/graphic/grapheditorimpl.h"
#include "editors/mask/lampmask.h"
#include "forms/form.h"

#include <QAction>
#include <QScreen>
#include <QWindow>

TEST(LampMaskPicture, TheToolOnTheScreenShowsItsPreview)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    devtool::Bmp32 picture;
    picture.setSize(50, 50);
    picture.fill(0xFF808080u);
    GraphicEditor* editor = w.openGraphicEditor(&w, &picture, nullptr, {}, true, {}, {});
    ASSERT_NE(editor, nullptr);
    qobject_cast<QAction*>(editor->impl().form->find(QStringLiteral("LampMask1")))->trigger();
    ASSERT_TRUE(w.lampMaskTool);
    QWidget* window = w.lampMaskTool->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Clear of the editor, which stays on top.
    editor->window()->move(0, 0);
    window->move(1100, 100);
    window->raise();
    const x11test::ScreenAndSelf shot = x11test::grabScreenAndSelf(window, QStringLiteral("lamp_mask"));
    const QImage& screen = shot.screen;
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    // The 50 x 50 mask fills the 125 x 125 preview: white around the origin at its centre, the
    // edge grey 0 beyond the fade, the dark level 255 at the bottom-left pixel.
    auto* preview = qobject_cast<QWidget*>(w.lampMaskTool->form()->find(QStringLiteral("Preview")));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->size(), QSize(125, 125));
    auto at = [&](int x, int y) { return QColor(screen.pixel(preview->mapTo(window, QPoint(x, y)))); };
    EXPECT_EQ(at(63, 63), QColor(0xFF, 0xFF, 0xFF)); // image pixel (25, 25), the origin
    EXPECT_EQ(at(3, 3), QColor(0, 0, 0));
    EXPECT_EQ(at(1, 123), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(at(6, 118), QColor(0, 0, 0));
    // Half-way out the fade ring is grey.
    const QColor ring = at(63 + 30, 63);
    EXPECT_GT(ring.red(), 0);
    EXPECT_LT(ring.red(), 255);
    window->close();
    editor->window()->close();
}
