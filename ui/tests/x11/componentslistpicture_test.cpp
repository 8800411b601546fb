// The components list on the X server over a layout of 35 components, opened through the Design
// menu's item: its client area is the form's 784 x 526 with the list's 17 headers, and what the
// screen shows of it is the window as it draws itself. The screenshot and the reference are kept
// in the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "forms/form.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

TEST(ComponentsListPicture, TheListOfThirtyFiveComponentsOnTheScreen)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(800, 600, 0x204060);
    for (int i = 1; i < 35; ++i) {
        tamb::RecTags t =
            tamb::RecTags::make(i % 2 ? 4 : 3, 10 + 60 * ((i - 1) % 12), 10 + 60 * ((i - 1) / 12), 40, 40, i);
        if (i % 2)
            t.setLampSlots({i, i + 100});
        l.records.push_back(*tamb::encodeRecord(t));
    }
    const std::string path = dir.file("list.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, l));
    layouttest::LayoutWindow lw(path);
    MainWindow& w = lw.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setEditMode(true);
    auto* item = qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("ComponentList1")));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_NE(w.componentsForm, nullptr);
    QWidget* win = w.componentsForm->window;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    QTreeWidget* list = w.compListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("35 Components"));
    EXPECT_EQ(win->size(), QSize(784, 526));
    EXPECT_EQ(list->geometry(), QRect(0, 0, 784, 526));
    ASSERT_EQ(list->header()->count(), 17);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Num"));
    EXPECT_EQ(list->headerItem()->text(16), QStringLiteral("Z-Order"));
    EXPECT_EQ(list->topLevelItemCount(), 35);
    EXPECT_TRUE(list->header()->isVisible());
    win->repaint();
    QTest::qWait(100);
    const QImage screen =
        win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = win->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("components_list_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("components_list_reference.png")));
    ASSERT_EQ(screen.size(), QSize(784, 526));
    ASSERT_EQ(reference.size(), screen.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
    // Grid lines: the last pixel of a row's first cell is the grid's colour, a pixel inside the
    // cell the list's background; so is the row's bottom edge.
    const QRect cell = list->visualItemRect(list->topLevelItem(5));
    const int edge = list->header()->sectionViewportPosition(1) - 1;
    const QPoint onLine = list->viewport()->mapTo(win, QPoint(edge, cell.center().y()));
    const QPoint inside = list->viewport()->mapTo(win, QPoint(edge - 3, cell.center().y()));
    const QPoint onBottom = list->viewport()->mapTo(win, QPoint(edge - 3, cell.bottom()));
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    EXPECT_EQ(screen.pixel(inside), base);
    EXPECT_NE(screen.pixel(onLine), base);
    EXPECT_EQ(screen.pixel(onLine), screen.pixel(onBottom));
}
