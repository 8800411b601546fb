// The game configuration window on the X server: the demo machine's MPU4 page as the screen
// shows it, its panels told from the page area by colour, against the picture of where the page
// puts them (kept here, one character a cell of 8 x 8 pixels, sampled at the cell's centre). The
// screenshot is kept in the test's working folder for a look.
#include "x11server.h"

#include "demo/mpu4demohost.h"
#include "forms/form.h"
#include "layout/layout.h"
#include "machine/host/machineapi.h"
#include "ui/tools/configform.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

// Side of a table cell in pixels. Column c, row r is sampled at (8c + 4, 8r + 4), half a cell in
// from its edges, so a panel edge may move by a few pixels before a cell changes.
constexpr int kConfigCell = 8;
// '#' where a panel of the MPU4 page covers the cell's centre, '.' where the page area shows.
const char* const kMpu4Page[] = {
    "............................................................................",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############........................",
    "######################################...............#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    ".......................................#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############.#############..........",
    "######################################.#############........................",
    "#######################.############...#############.#############..........",
    "#######################.############...#############.#############..........",
    "#######################.############.................#############..........",
    "#######################.############.................#############..........",
    "#######################.############.................#############..........",
    "#######################.############.................#############..........",
    "#######################.############.................#############..........",
    "#######################..............................#############..........",
    "#######################..............................#############..........",
    ".......................................#############.#############..........",
    "##############################.#######.#############.#############..........",
    "##############################.#######.#############.#############..........",
    "##############################.#######.#############.#############..........",
    "##############################.#######.#############.#############..........",
    "##############################.#######.#############.#############..........",
    "##############################.#######......................................",
    "..............################.#######......................................",
    "............................................................................",
};

// Puts the demo game on the default machine for the life of the object and closes it in the
// destructor, which also runs when a failed ASSERT leaves the test early. The order of the fields
// matters: attachToHost writes into error from the initialiser of attached, so error has to be
// declared, and so constructed, before it.
struct ConfigDemoMachine {
    struct Calls final : MachineCalls {
    } calls;
    std::string error;
    // Taken from whether attachToHost returned a pointer. The test asserts it before building the
    // form and prints error when it is false.
    bool attached = mpu4demo::attachToHost(defaultMachine(), error) != nullptr;
    ~ConfigDemoMachine() { defaultMachine().closeGame(); }
};

} // namespace

TEST(ConfigFormOnScreen, TheMpu4PagePlacesItsPanels)
{
    // Declared ahead of layout and form because locals go in reverse order: the form is destroyed
    // first, then the layout it reaches by reference, and the game closes last.
    ConfigDemoMachine demo;
    ASSERT_TRUE(demo.attached) << demo.error;
    tamb::Layout layout;
    layout.makeBlank(320, 240, 0);
    // The form gets its layout through a callback that hands out the local object by reference, so
    // layout must outlive it. The other callback does nothing, as this test only looks at where
    // the panels are.
    ConfigForm form(
        nullptr, [&layout]() -> tamb::Layout& { return layout; }, [] {}, demo.calls);
    ASSERT_TRUE(form.built());
    form.load(2, true, true);
    auto* page = qobject_cast<QWidget*>(form.form->find(QStringLiteral("TabPanel")));
    ASSERT_NE(page, nullptr);
    // The page area and its panels in colours of their own.
    auto paint = [](QWidget* w, QColor c) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paint(page, QColor(255, 0, 255));
    // Direct children only, as these are the panels the table describes. Controls nested inside a
    // panel need no colour of their own: whatever they draw is not the page's magenta, so their
    // cells still count as panel.
    for (QWidget* panel : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        paint(panel, QColor(0, 255, 255));
    QWidget* w = form.window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The repaint draws the new colours at once, and the wait leaves time for them to reach the
    // server, which is where the grab reads its pixels from.
    w->repaint();
    QTest::qWait(100);
    // The page's corner in window coordinates. Cropping the grab there makes pixel (0, 0) of the
    // picture the page's own corner, so the table's cells line up without a further offset.
    const QPoint at = page->mapTo(w, QPoint(0, 0));
    const QImage screen = w->screen()
                              ->grabWindow(w->winId(), at.x(), at.y(), page->width(), page->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("configform_mpu4_screen.png")));
    // The whole window, for a look only; the checks below use the cropped picture.
    w->screen()
        ->grabWindow(w->winId())
        .save(QDir::current().filePath(QStringLiteral("configform_window.png")));
    // The width is taken from the first string and used for each row, so the strings must all be
    // of one length; a shorter one would be read past its end.
    const int rows = int(std::size(kMpu4Page));
    const int columns = int(std::strlen(kMpu4Page[0]));
    // The page may be larger than the table, and what lies beyond is not compared. It must not be
    // smaller, or the samples would fall outside the picture. With 76 columns and 54 rows it needs
    // 608 x 432 pixels, the last sample being at (604, 428).
    ASSERT_GE(screen.width(), columns * kConfigCell);
    ASSERT_GE(screen.height(), rows * kConfigCell);
    const QRgb area = qRgb(255, 0, 255);
    int differ = 0;
    QString firstAt;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // For example, column 38 of row 1 is read at (308, 12), in the gap between the first
            // two panels, where the table has a '.'.
            const QRgb px =
                screen.pixel(c * kConfigCell + kConfigCell / 2, r * kConfigCell + kConfigCell / 2);
            // Only the exact page colour counts as '.', and anything else is '#'. Rebuilding the
            // pixel with qRgb gives it full alpha, so the comparison rests on red, green and blue
            // alone.
            const char shown = qRgb(qRed(px), qGreen(px), qBlue(px)) == area ? '.' : '#';
            if (shown != kMpu4Page[r][c]) {
                // The count is still 0 only at the first mismatch, so firstAt keeps the topmost
                // differing row and the leftmost cell in it, while the loop goes on to count the
                // rest.
                if (differ++ == 0)
                    firstAt = QStringLiteral("%1, %2").arg(c).arg(r);
            }
        }
    EXPECT_EQ(differ, 0) << "cells differ, the first at column, row " << firstAt.toStdString();
}
