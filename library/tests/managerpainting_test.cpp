// The Game Manager's own painting: row colours read back from a grabbed list, the rating stars
// clipped to their column, the status bar's nine panels, and the money format's patterns.
#include "library/tests/managerwindowfixture.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <limits>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ManagerPainting : public ShownManager {};

namespace {

// Paints the list and returns its viewport as an image. The header is not in it, so a point in the
// image counts from the viewport's corner, as visualItemRect() and sectionViewportPosition() do.
QImage grabList(QTreeWidget& list)
{
    list.viewport()->repaint();
    return list.viewport()->grab().toImage();
}

// The colour inside a row's cell of the given column, left of its text and clear of its grid lines.
QColor cellColour(QTreeWidget& list, const QImage& shot, QTreeWidgetItem* row, int column)
{
    // The row gives the height and the header the x position, so a column that was moved is still
    // found. Both are logical coordinates; the image counts device pixels, hence the factor: at a
    // ratio of 2, x = 3 is read at pixel 6.
    const QRect r = list.visualItemRect(row);
    const int x = list.header()->sectionViewportPosition(column) + 3;
    const qreal dpr = shot.devicePixelRatio();
    return shot.pixelColor(int(x * dpr), int((r.top() + 4) * dpr));
}

// Wide bounds, so that blended star edges still count, yet no row background passes: the pink
// (255, 213, 217) fails on green and blue, the cyan and the pale green on red.
bool orange(const QColor& c)
{
    return c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 90;
}

// Counts the pixel columns with at least one orange pixel, not the pixels themselves, which makes
// the result a width. right and bottom are excluded. Coordinates are image pixels with no scaling,
// so callers need a device pixel ratio of 1.
int orangeColumns(const QImage& shot, int left, int right, int top, int bottom)
{
    int count = 0;
    for (int x = left; x < right; ++x) {
        bool any = false;
        for (int y = top; y < bottom; ++y)
            any = any || orange(shot.pixelColor(x, y));
        count += any ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(ManagerPainting, RowColours)
{
    QTreeWidget& list = *impl.list;
    GameRecord* alpha = impl.records[0].get();
    GameRecord* kilo = impl.records[10].get();
    // One selected and one plain row are needed in the same shot, so the selection comes before
    // the grab.
    list.setCurrentItem(kilo->row);
    QImage shot = grabList(list);
    EXPECT_EQ(cellColour(list, shot, alpha->row, 0), QColor(193, 253, 202)) << "a runner";
    EXPECT_EQ(cellColour(list, shot, kilo->row, 0), QColor(0, 255, 255)) << "the selected row";

    auto* wip = qobject_cast<QAbstractButton*>(impl.filterForm->find(QStringLiteral("ShowWIPs")));
    auto* nonRunners =
        qobject_cast<QAbstractButton*>(impl.filterForm->find(QStringLiteral("ShowNonRunners")));
    // Works in progress and non-runners have no row until their filter boxes are ticked.
    wip->click();
    nonRunners->click();
    // Filled directly, since a click on a filter box only starts the refresh timer. The row
    // pointers below are read after this call, because it is what gives these records their rows.
    impl.fillList(true);
    GameRecord* charlie = impl.records[2].get();
    GameRecord* delta = impl.records[3].get();
    GameRecord* hotel = impl.records[7].get();
    ASSERT_TRUE(charlie->row && delta->row && hotel->row);
    // Selects delta and takes the selection away again, so that the shot proves the row returns to
    // its own colour and does not keep the cyan.
    list.setCurrentItem(delta->row);
    list.setCurrentItem(nullptr);
    list.clearSelection();
    shot = grabList(list);
    EXPECT_EQ(cellColour(list, shot, charlie->row, 0), QColor(176, 210, 255)) << "a runner in the works";
    EXPECT_EQ(cellColour(list, shot, hotel->row, 0), QColor(255, 213, 217)) << "a non-runner in the works";
    EXPECT_EQ(cellColour(list, shot, delta->row, 0), QColor(255, 213, 217)) << "a non-runner, deselected";
    // The selection colour wins over the pink that the same row showed in the shot before.
    list.setCurrentItem(hotel->row);
    shot = grabList(list);
    EXPECT_EQ(cellColour(list, shot, hotel->row, 0), QColor(0, 255, 255)) << "a selected non-runner";
}

TEST_F(ManagerPainting, StarsClippedToTheirColumn)
{
    QTreeWidget& list = *impl.list;
    // Too narrow for a rating of 5: the fifth star would run from 38 to 46.
    list.setColumnWidth(1, 30);
    GameRecord* foxtrot = impl.records[5].get(); // rating 5
    GameRecord* alpha = impl.records[0].get();   // rating 3
    GameRecord* kilo = impl.records[10].get();   // rating 0
    QImage shot = grabList(list);
    // starColumns() uses widget coordinates directly as image pixels, which holds at a ratio of 1
    // alone.
    ASSERT_EQ(shot.devicePixelRatio(), 1.0);
    const int left = list.header()->sectionViewportPosition(1);
    // from and to count from the column's left edge. The shot is captured by reference, so the
    // grab made later in this test is the one the last check reads.
    const auto starColumns = [&](GameRecord* r, int from, int to) {
        const QRect row = list.visualItemRect(r->row);
        return orangeColumns(shot, left + from, left + to, row.top(), row.bottom());
    };
    // Stars are 8 wide, 9 apart from x = 2: three whole ones end at 27; the fourth starts at 29
    // and the cell ends at 29 (its grid line), so nothing of it reaches the next column.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(starColumns(foxtrot, 2 + 9 * i, 10 + 9 * i), 5) << "star " << i;
    // Without clipping, the fourth star (29 to 37) and the fifth (38 to 46) would put orange here,
    // inside the next column.
    EXPECT_EQ(starColumns(foxtrot, 30, 60), 0) << "the stars are clipped to the column";
    // The third star of a rating of 3 covers 20 to 28. More than 5 of its 8 columns must be
    // orange, which leaves room for faint edges.
    EXPECT_GT(starColumns(alpha, 20, 28), 5);
    EXPECT_EQ(starColumns(kilo, 0, 30), 0) << "a rating of 0 shows none";
    // Changes the record in place; the list has to be grabbed again for the new rating to show.
    alpha->strings[kRating] = QStringLiteral("many");
    shot = grabList(list);
    EXPECT_EQ(starColumns(alpha, 0, 30), 0) << "a rating that is no number shows none";
}

TEST_F(ManagerPainting, StatusBarPanels)
{
    // The first eight panels take 80 + 100 + 108 + 148 + 70 + 110 + 90 + 100 = 806, so the window
    // is made wide enough to leave the ninth some room.
    m->window()->resize(1000, 500);
    // Replaces the format taken from the system with the defaults, so that the expected texts hold
    // under any locale.
    impl.money = MoneyFormat{};
    // The panels drop the last digit of a sum: 1234567 is shown as 123,456. The loss is 1000000 -
    // 1234567 = -234567, shown as -23,456, and the percentage is 1000000 / 1234567 = 81.00.
    impl.totalIn = 1234567;
    impl.totalOut = 1000000;
    QWidget& bar = *impl.statusBar;
    const QList<Manager::Impl::StatusPanel> panels = impl.statusPanels(bar.width(), bar.height());
    ASSERT_EQ(panels.size(), 9);
    struct Want {
        const char* caption;
        QString value;
        QColor colour;
        int width;
    };
    const QColor green(0, 128, 0), red(Qt::red), blue(Qt::blue), black(Qt::black);
    const Want want[] = {
        {"Total:", "8", green, 80},
        {"In: ", QStringLiteral("\u00a3123,456"), black, 100},
        {"Out: ", QStringLiteral("\u00a3100,000"), black, 108},
        {"Profit/Loss: ", QStringLiteral("-\u00a323,456"), red, 148},
        {"%: ", "81.00", black, 70},
        {"Non Runners:", "3", red, 110},
        {"WIP's: ", "2", blue, 90},
        {"Random:", "7", blue, 100},
        {"Game: ", "", blue, bar.width() - 806},
    };
    // x adds up the full panel widths, while the rectangle is inset by 2 on either side: the first
    // spans 2 to 78 and the second starts at 80 + 2 = 82.
    int x = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(panels[i].caption, QString::fromUtf8(want[i].caption)) << i;
        EXPECT_EQ(panels[i].value, want[i].value) << i;
        EXPECT_EQ(panels[i].colour, want[i].colour) << i;
        EXPECT_EQ(panels[i].rect, QRect(x + 2, 2, want[i].width - 4, bar.height() - 3)) << i;
        x += want[i].width;
    }
    // The painted bar shows the colours in their panels.
    bar.repaint();
    const QImage shot = bar.grab().toImage();
    // Looks for one pixel of exactly this colour. QRect's right() and bottom() lie inside the
    // rectangle, hence the <= in both loops.
    const auto has = [&](const QRect& r, const QColor& c) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int px = r.left(); px <= r.right(); ++px)
                if (shot.pixelColor(px, y) == c)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(panels[0].rect, green));
    EXPECT_TRUE(has(panels[3].rect, red));
    // The neighbour of the red loss panel must stay free of red, so the colour is tied to its
    // panel and not to the whole bar.
    EXPECT_FALSE(has(panels[2].rect, red));
    EXPECT_TRUE(has(panels[7].rect, blue));

    // In 0: 0.00; a profit is black; the selected game's path; nothing listed is all green.
    impl.totalIn = 0;
    // totalOut is still 1000000, so with nothing put in the result is a profit, and the percentage
    // would otherwise be a division by zero.
    impl.list->setCurrentItem(impl.records[0]->row);
    QList<Manager::Impl::StatusPanel> again = impl.statusPanels(bar.width(), bar.height());
    EXPECT_EQ(again[4].value, QStringLiteral("0.00"));
    EXPECT_EQ(again[3].colour, black);
    EXPECT_EQ(again[8].value, impl.records[0]->strings[kPath]);

    // A bar narrower than its panels leaves the last one no room.
    again = impl.statusPanels(800, bar.height());
    // 800 - 806 is negative; the rectangle must end up with width 0 and not with a negative one.
    EXPECT_EQ(again[8].rect.width(), 0);

    // The panels are read from the form at each paint: an item without a width is 50 wide.
    for (dfm::Node& child : impl.form->root->children)
        if (child.name == "StatusBar")
            for (dfm::Collection& c : child.collections)
                if (c.name == "Panels")
                    std::erase_if(c.items[0], [](const dfm::Pair& p) { return p.first == "Width"; });
    again = impl.statusPanels(bar.width(), bar.height());
    // With the default of 50 the first panel is 50 - 4 = 46 wide, and the second moves up to 50 +
    // 2 = 52.
    EXPECT_EQ(again[0].rect, QRect(2, 2, 46, bar.height() - 3));
    EXPECT_EQ(again[1].rect.left(), 52);
}

TEST_F(ManagerPainting, MoneyPatterns)
{
    // positive and negative are pattern numbers; the sign of the amount decides which of the two
    // is used, and 0 counts as positive.
    struct Case {
        int positive, negative;
        qint64 amount;
        const char* symbol;
        const char* want;
    };
    // Beyond the known patterns, a negative 99 is laid out like 15 and a positive 7 like 0. 999
    // and 1000 sit on either side of the first separator. The smallest qint64 has no positive
    // counterpart in its type, so its digits cannot be had by plain negation.
    const Case cases[] = {
        {0, 0, -1234567, "\u00a3", "(\u00a31,234,567)"},
        {0, 1, -1234567, "\u00a3", "-\u00a31,234,567"},
        {0, 2, -1234567, "\u00a3", "\u00a3-1,234,567"},
        {0, 3, -1234567, "\u00a3", "\u00a31,234,567-"},
        {0, 4, -1234567, "\u00a3", "(1,234,567\u00a3)"},
        {0, 5, -1234567, "\u00a3", "-1,234,567\u00a3"},
        {0, 6, -1234567, "\u00a3", "1,234,567-\u00a3"},
        {0, 7, -1234567, "\u00a3", "1,234,567\u00a3-"},
        {0, 8, -1234567, "\u00a3", "-1,234,567 \u00a3"},
        {0, 9, -1234567, "\u00a3", "-\u00a3 1,234,567"},
        {0, 10, -1234567, "\u00a3", "1,234,567 \u00a3-"},
        {0, 11, -1234567, "\u00a3", "\u00a3 1,234,567-"},
        {0, 12, -1234567, "\u00a3", "\u00a3 -1,234,567"},
        {0, 13, -1234567, "\u00a3", "1,234,567- \u00a3"},
        {0, 14, -5, "\u20ac", "(\u20ac 5)"},
        {0, 15, -1234567, "\u00a3", "(1,234,567 \u00a3)"},
        {0, 99, -12, "\u00a3", "(12 \u00a3)"},
        {0, 1, 0, "\u00a3", "\u00a30"},
        {0, 1, 999, "\u00a3", "\u00a3999"},
        {0, 1, 1000, "\u00a3", "\u00a31,000"},
        {1, 1, 1234567, "\u00a3", "1,234,567\u00a3"},
        {2, 1, 1234567, "\u00a3", "\u00a3 1,234,567"},
        {3, 1, 1234567, "\u00a3", "1,234,567 \u00a3"},
        {7, 1, 1234567, "\u00a3", "\u00a31,234,567"},
        {0, 1, std::numeric_limits<qint64>::min(), "\u00a3", "-\u00a39,223,372,036,854,775,808"},
        {0, 1, std::numeric_limits<qint64>::max(), "\u00a3", "\u00a39,223,372,036,854,775,807"},
    };
    for (const Case& c : cases) {
        // A fresh format for each case keeps the default separator, the comma of the expected
        // texts.
        MoneyFormat f;
        f.symbol = QString::fromUtf8(c.symbol);
        f.positive = c.positive;
        f.negative = c.negative;
        EXPECT_EQ(formatMoney(c.amount, f), QString::fromUtf8(c.want)) << c.amount << " " << c.negative;
    }
    // Only the separator is set; symbol and negative pattern come from the defaults, the pound
    // sign and a leading minus.
    MoneyFormat spaced;
    spaced.separator = QStringLiteral(".");
    EXPECT_EQ(formatMoney(-1234567, spaced), QStringLiteral("-\u00a31.234.567"));

    // Whatever the user's locale gives, the format is one the table knows.
    const MoneyFormat system = systemMoneyFormat();
    EXPECT_FALSE(system.symbol.isEmpty());
    EXPECT_FALSE(system.separator.isEmpty());
    EXPECT_TRUE(system.positive >= 0 && system.positive <= 3);
    EXPECT_TRUE(system.negative >= 0 && system.negative <= 15);
}
