// The graphic editor on the X server, opened on a picture with a transparent band: what the
// screen shows is the window as it draws itself, the picture's pixels stand where the view puts
// them and the band shows the checkerboard behind the picture. The screenshot and the reference
// are kept beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/graphic/grapheditorimpl.h"
#include "forms/imgview.h"

#include <QScreen>
#include <QWindow>

namespace {

constexpr QRgb kPicture = 0xFF2060A0u;

} // namespace

TEST(GraphicEditorPicture, TheEditorOnTheScreenShowsThePictureOverTheCheckerboard)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    devtool::Bmp32 picture;
    picture.setSize(60, 40);
    picture.fill(kPicture);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            picture.pixel(x, y) = 0x00000000u;
    GraphicEditor* editor = w.openGraphicEditor(&w, &picture, nullptr, {}, true, {}, {});
    ASSERT_NE(editor, nullptr);
    QWidget* window = editor->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const x11test::ScreenAndSelf shot = x11test::grabScreenAndSelf(window, QStringLiteral("graphic_editor"));
    const QImage& screen = shot.screen;
    EXPECT_GE(screen.width(), 631);
    EXPECT_GE(screen.height(), 661);
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    QWidget* content = editor->impl().content;
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->size(), QSize(60, 40));
    auto at = [&](int x, int y) { return QColor(screen.pixel(content->mapTo(window, QPoint(x, y)))); };
    for (const QPoint p : {QPoint(20, 0), QPoint(40, 20), QPoint(59, 39)})
        EXPECT_EQ(at(p.x(), p.y()), QColor(kPicture)) << p.x() << "," << p.y();
    // The transparent band: squares of ten pixels in the two checkerboard colours, by the
    // content's place in the viewport.
    const QPoint origin = content->pos();
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 15), QPoint(12, 3), QPoint(19, 39)}) {
        const int px = origin.x() + p.x(), py = origin.y() + p.y();
        const QColor want =
            ((px / 10 ^ py / 10) & 1) != 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0);
        EXPECT_EQ(at(p.x(), p.y()), want) << p.x() << "," << p.y();
    }
    // Around the picture the view's own checkerboard.
    const QPoint outside = content->mapTo(window, QPoint(-5, -5));
    const QColor around(screen.pixel(outside));
    EXPECT_TRUE(around == QColor(0xC0, 0xC0, 0xC0) || around == QColor(0xFF, 0xFF, 0xFF))
        << around.name().toStdString();
    window->close();
}
