// The main window with the layout designer panel docked, on the X server: the screen shows what
// the window draws, and a lamp the game lights is drawn in gold in the panel's list.
#include "x11server.h"

#include "designer/panel.h"
#include "designer/picklist.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

// Feeds the panel made-up machine reads instead of a running game, ticks it once by hand, then
// compares the window on the screen with its own drawing and counts gold pixels in two rows of the
// list.
TEST(DesignerPanelPicture, DockedPanelShowsALitRowInGold)
{
    MainWindow w(nullptr, nullptr);
    w.mainCabinet->newLayout(400, 300);
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.openPlacement();
    placement::Panel* panel = w.placementPanel;
    ASSERT_NE(panel, nullptr);
    // Lamp 0 alone reads as lit. The reads have to be in place before liveTick, which is the call
    // that brings them into the list.
    panel->setMachineReads({[](int lamp) { return lamp == 0; }, [](int) { return 0; }});
    panel->liveTick();
    w.raise();
    QTest::qWait(200);
    w.repaint();
    QTest::qWait(100);

    const QImage screen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("designer_panel_screen.png")));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    // One pixel in a thousand may differ, which is 700 for a window of 1000 x 700.
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();

    auto* list = panel->findChild<placement::PickList*>(QStringLiteral("palette"));
    ASSERT_NE(list, nullptr);
    auto goldIn = [&](int row) {
        // The item's rectangle is in viewport coordinates; it is moved to the window's, which are
        // also those of the grabbed picture.
        const QRect r = list->visualItemRect(list->item(row));
        const QRect onWindow(list->viewport()->mapTo(&w, r.topLeft()), r.size());
        int count = 0;
        for (int y = onWindow.top(); y <= onWindow.bottom(); ++y)
            for (int x = onWindow.left(); x <= onWindow.right(); ++x) {
                // A row partly outside the picture is counted only where it shows.
                if (!screen.rect().contains(x, y))
                    continue;
                const QColor c(screen.pixel(x, y));
                // Red above 235, green 186 to 234 and blue 56 to 124 pass, which leaves room for
                // the blended edges of smoothed text.
                if (std::abs(c.red() - 255) < 20 && std::abs(c.green() - 210) < 25 &&
                    std::abs(c.blue() - 90) < 35)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(goldIn(0), 5) << "the lit row's text is gold";
    EXPECT_EQ(goldIn(1), 0) << "an unlit row has none";
}
