// The debugger's watch window and hex viewer on the X server, over a fake slot with a selection:
// what the screen shows of the memory view is the view as it draws itself (the reference picture,
// made by the test from the same widget), with the address strip, the cyan selection cells and
// the white background where the view's geometry puts them. The pictures are kept beside the
// test's working folder for a look.
#include "x11server.h"

#include "debugger/core/debugger.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "forms/form.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct MemoryBytes {
    std::vector<int> bytes = std::vector<int>(0x2000);
    MemoryBytes()
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = int((i * 37) & 0xFF);
        bytes[0x10] = -1;
        debugger::DebugTarget t;
        t.kind = 3;
        t.read = [this](uint32_t a, int, int) { return a < bytes.size() ? bytes[a] : -1; };
        t.spaceSize = [this](int) -> uint64_t { return bytes.size(); };
        debugger::attachTarget(0, std::move(t));
    }
    ~MemoryBytes() { debugger::reset(); }
};

// The view on the screen against its own drawing, then the colours its geometry promises.
void compareView(debugui::MemView* view, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    view->repaint();
    QTest::qWait(100);
    const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
    const QImage screen =
        view->screen()
            ->grabWindow(view->window()->winId(), origin.x(), origin.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage reference = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(name + QStringLiteral("_screen.png")));
    reference.save(QDir::current().filePath(name + QStringLiteral("_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    const int differ = x11test::differingPixels(screen, reference);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000) << differ << " pixels differ";

    // Row 1 holds the selection from its byte 2 to byte 5; the strip and the space beyond the
    // characters are plain.
    const int cols = view->columns;
    EXPECT_EQ(QColor(screen.pixel(3, 15)), QColor(210, 252, 180));
    EXPECT_EQ(QColor(screen.pixel(3, 15 * 3)), QColor(210, 252, 180));
    EXPECT_EQ(QColor(screen.pixel(70, 20)), QColor(Qt::white));
    const QColor cyan(0, 255, 255);
    EXPECT_EQ(QColor(screen.pixel(80 + 24 * 2 + 21, 15)), cyan) << "the band joins the bytes";
    EXPECT_EQ(QColor(screen.pixel(80 + 24 * 5 + 1, 15)), cyan);
    EXPECT_EQ(QColor(screen.pixel(80 + 24 * 5 + 20, 15)), QColor(Qt::white)) << "the band ends";
    EXPECT_EQ(QColor(screen.pixel(88 + 24 * cols + 8 * 3 + 1, 15)), cyan);
    EXPECT_EQ(QColor(screen.pixel(88 + 24 * cols + 8 * 6 + 4, 15)), QColor(Qt::white));
    EXPECT_EQ(QColor(screen.pixel(80 + 24 * cols + 2, 15)), QColor(Qt::white))
        << "between hex and characters";
}

} // namespace

TEST(MemoryWindows, WatchWindowOnTheScreen)
{
    MemoryBytes memory;
    debugui::WatchWin watch(nullptr, 0, QStringLiteral("100"), QStringLiteral("Watch"), 2, 1, nullptr);
    ASSERT_TRUE(watch.form->window);
    watch.form->window->show();
    watch.view->selectRange(0x112, 4, false);
    compareView(watch.view, QStringLiteral("watch"));
}

TEST(MemoryWindows, HexViewerOnTheScreen)
{
    MemoryBytes memory;
    debugui::HexViewer viewer(nullptr, 0);
    ASSERT_TRUE(viewer.form->window);
    viewer.form->window->show();
    viewer.view->selectRange(0x12, 4, false);
    compareView(viewer.view, QStringLiteral("hexviewer"));
}
