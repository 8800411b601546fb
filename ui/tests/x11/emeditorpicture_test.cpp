// The circuit editor's window on the X server, on a circuit of the test's own with its cam
// selected: the screen shows the window as it draws itself, and the cam row shows the profile's
// picture (the reference, made here from the profile: the degrees it names red, where the cam is
// off, the others green).
// The screenshot is kept in the test's working folder for a look.
#include "x11server.h"

#include "base/testsupport/tempdir.h"
#include "em/editorwindow/emeditorwindow.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>

namespace {

const char kEmPictureCircuit[] = R"(Rail "Supply" "T" 24
End Rail
Motor "M" "p" "n" 24 50 60 0
  Cam "C" "0-89,180-269"
    Contact "K" "c" "no" "nc"
    End Contact
  End Cam
End Motor
)";

} // namespace

TEST(EmEditorWindow, TheScreenShowsTheEditorAndItsCamPicture)
{
    testsupport::TempDir dir;
    std::ofstream(dir.path() + "/circuit.txt", std::ios::binary) << kEmPictureCircuit;
    EmEditorWindow editor(nullptr, EmEditor::Host{});
    ASSERT_TRUE(editor.hasWindow());
    ASSERT_EQ(editor.test(QString::fromStdString("load:" + dir.path() + "/circuit.txt")),
              QStringLiteral("nodes 4 groups 0 edited 0 attached 0"));
    ASSERT_EQ(editor.test(QStringLiteral("select:M.C")), QStringLiteral("selected C"));
    QWidget* win = editor.window();
    editor.showWindow();
    win->move(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    QTest::qWait(100);

    const QImage screen =
        win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = win->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("emeditor_screen.png")));
    ASSERT_EQ(screen.size(), reference.size());
    EXPECT_GE(screen.width(), 944);
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();

    auto* cam = win->findChild<QLabel*>(QStringLiteral("Cam"));
    ASSERT_NE(cam, nullptr);
    const QPoint origin = cam->mapTo(win, QPoint(0, 0));
    QImage expected(360, 16, QImage::Format_RGB32);
    for (int x = 0; x < 360; ++x) {
        // A range names its first degree and the degree after its last.
        const bool named = x < 89 || (x >= 180 && x < 269);
        for (int y = 0; y < 16; ++y)
            expected.setPixel(x, y, named ? 0xFFFF0000u : 0xFF00FF00u);
    }
    const QImage shown = screen.copy(QRect(origin, QSize(360, 16)));
    first = QPoint(-1, -1);
    EXPECT_EQ(x11test::differingPixels(shown, expected, &first), 0)
        << "the cam row differs first at " << first.x() << ", " << first.y();
    auto* tree = win->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "C");
}
