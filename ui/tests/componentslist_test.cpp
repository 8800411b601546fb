// The components list, opened through its item of the real main window's Design menu over a
// layout made in code, and driven through its list, header and popup items.
#include "forms/form.h"
#include "ui/designer/zidproperties.h"
#include "ui/tests/propertiesfixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The number passed last ends up in tag 5, which ListWindow::number() reads back, so tests can
// follow a component by its number while its record index shifts.
tamb::RecTags listBox(int type, int x, int y, int w, int h, int number)
{
    return tamb::RecTags::make(type, x, y, w, h, number);
}

// A 20 by 20 component of type 4, the Lamp. With an empty list setLampSlots is not called at all,
// which gives the rows whose lamp cell is empty.
tamb::RecTags listLamp(int x, int y, int number, std::vector<int> lamps)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, 20, 20, number);
    if (!lamps.empty())
        t.setLampSlots(lamps);
    return t;
}

// count - 1 components of one type after the Background, numbered 1 upward, on a grid.
std::vector<tamb::RecTags> listGrid(int count, int type)
{
    // Twelve to a row, 60 apart: component 12 sits at x 670, and component 13 wraps to x 10, y 70.
    // With count 40 the last one, 39, is at x 130, y 190, so the grid stays clear of the layout's
    // bottom right corner that hover(-1) points at.
    std::vector<tamb::RecTags> out;
    for (int i = 1; i < count; ++i)
        out.push_back(listBox(type, 10 + 60 * ((i - 1) % 12), 10 + 60 * ((i - 1) / 12), 40, 40, i));
    return out;
}

// Holds one real main window over a layout file written for the test. Record 0 is the Background,
// so the first record passed in becomes index 1. Call open() before using the list, header or
// popup helpers, since the form behind them is built by the menu item.
struct ListWindow {
    // Declared before lw, so it is destroyed after it and the directory outlives the window that
    // loaded a file from it.
    testsupport::TempDir dir;
    std::unique_ptr<layouttest::LayoutWindow> lw;

    explicit ListWindow(const std::vector<tamb::RecTags>& records, int width = 800, int height = 600)
    {
        const std::string path = dir.file("layout.kpw");
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(layouttest::writeKpw(path, propstest::layoutWith(records, width, height)));
        lw = std::make_unique<layouttest::LayoutWindow>(path);
        // The Component List item does nothing outside design mode, so every test starts with it
        // switched on.
        w().setEditMode(true);
        cab().refreshAfterRecordEdit(false);
        // Cleared last, so that a later check of layoutEdited sees only what the test itself did
        // and not the preparation above.
        w().layoutEdited = false;
    }
    MainWindow& w() { return lw->w(); }
    Cabinet& cab() { return lw->cab(); }
    QAction* mainItem(const char* name)
    {
        // Gives null both when no object has the name and when the object is no QAction.
        return qobject_cast<QAction*>(w().mainForm->find(QLatin1String(name)));
    }
    // The Design menu's "Component List".
    void open()
    {
        QAction* a = mainItem("ComponentList1");
        // A fatal failure here leaves only open(), not the calling test, which carries on with no
        // window.
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    // Null until the list has been opened for the first time. Hiding the window later does not
    // make it null.
    QWidget* window() { return w().componentsForm ? w().componentsForm->window.data() : nullptr; }
    QTreeWidget* list() { return w().compListView(); }
    QString title() { return window() ? window()->windowTitle() : QStringLiteral("<no window>"); }
    // The record index each row stands for, top to bottom.
    std::vector<int> order()
    {
        std::vector<int> out;
        if (QTreeWidget* l = list())
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                out.push_back(l->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return out;
    }
    // Finds the row by the record index kept in column 0's user role, because its position changes
    // with each sort. A missing row is a non-fatal failure and gives null, so callers check the
    // result.
    QTreeWidgetItem* rowOf(int record)
    {
        if (QTreeWidget* l = list())
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                if (l->topLevelItem(i)->data(0, Qt::UserRole).toInt() == record)
                    return l->topLevelItem(i);
        ADD_FAILURE() << "no row for record " << record;
        return nullptr;
    }
    QStringList cells(int record)
    {
        QStringList out;
        if (QTreeWidgetItem* item = rowOf(record))
            for (int c = 0; c < item->columnCount(); ++c)
                out << item->text(c);
        return out;
    }
    // Selects by record index, whatever the current sort. Use selectRows when the position on
    // screen is what matters: after a sort by name, row 1 may stand for record 4.
    void selectRecords(const std::vector<int>& records)
    {
        list()->clearSelection();
        for (int r : records)
            if (QTreeWidgetItem* item = rowOf(r))
                item->setSelected(true);
    }
    // Counts positions from the top of the list as now sorted. Each row must exist, since
    // topLevelItem gives null beyond the last one.
    void selectRows(const std::vector<int>& rows)
    {
        list()->clearSelection();
        for (int r : rows)
            list()->topLevelItem(r)->setSelected(true);
    }
    // A click on the header of a column, as the user makes it.
    void clickHeader(int column)
    {
        QHeaderView* h = list()->header();
        // The middle of the section, because QHeaderView can take a press near a section's edge as
        // the start of a resize instead of a click.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QAction* item(const char* name)
    {
        // The name must exist in the components form: a miss is reported but null is still
        // returned, and the callers use the result at once.
        auto* a = qobject_cast<QAction*>(w().componentsForm->find(QLatin1String(name)));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The popup prepared as it opens, then one of its items (none: only prepared).
    void popup(const char* name)
    {
        QMenu* m = w().componentsForm->findMenu(QStringLiteral("PopupMenu"));
        ASSERT_NE(m, nullptr);
        // Emitting the signal runs the code that sets the items' enabled and checked states
        // without really showing the menu, which would need a user to close it.
        Q_EMIT m->aboutToShow();
        if (QAction* a = name ? item(name) : nullptr) {
            // Triggering a disabled QAction does nothing, so without this check a wrongly disabled
            // item would only show up as a missing effect further on.
            EXPECT_TRUE(a->isEnabled()) << name;
            a->trigger();
        }
    }
    // A record appended after loading, the Cabinet refreshed.
    void add(const tamb::RecTags& t)
    {
        // The new record goes to the end, so its index is the old count(): after the Background
        // and five lamps it is 6. The refresh must follow, as the Cabinet is not told about a
        // direct push.
        cab().layout.records.push_back(propstest::encoded(t));
        cab().refreshAfterRecordEdit(false);
    }
    std::size_t count() { return cab().layout.records.size(); }
    tamb::RecTags tags(int i)
    {
        // A decoded copy for reading. Changing it does not change the layout's record.
        tamb::RecTags t;
        EXPECT_TRUE(cab().layout.records[static_cast<std::size_t>(i)].decode(t)) << i;
        return t;
    }
    int number(int i) { return tamb::tagInt(tags(i).base, 5, -1); }
    std::vector<int> numbers()
    {
        // Numbers in record order, which is how the tests read off deletions and moves. The
        // leading 0 in the expected lists is the Background.
        std::vector<int> out;
        for (std::size_t i = 0; i < count(); ++i)
            out.push_back(number(static_cast<int>(i)));
        return out;
    }
    // Tag 7 is the flag behind the list's Visible column: 0 shows there as No.
    int visible(int i) { return tamb::tagInt(tags(i).base, 7, 1); }
    // The pointer moved onto the centre of record i, or onto a point with no component.
    void hover(int i)
    {
        // The default point lies just inside the bottom right corner of an 800 by 600 layout and
        // is used for a negative i. It counts as empty only if the test places nothing there.
        QPointF p(795, 595);
        if (i >= 0) {
            const QRect r = cab().componentRect(i);
            p = QPointF(r.center());
        }
        QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Handed straight to the Cabinet, so the real mouse position and the event queue play no
        // part.
        cab().designMove(&e, p);
    }
};

QStringList row(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QLatin1String(t);
    return out;
}

} // namespace

TEST(ComponentsList, EachRowShowsTheSeventeenCellsOfItsRecord)
{
    // 780 + 20 = 800 and 580 + 20 = 600, so the lamp ends exactly on the layout's edges and still
    // counts as in view. The button below reaches 790 + 20 = 810 and does not. Of the four slots,
    // 40 falls to the limit of 3 and 700 to the upper bound, leaving "12, 13".
    tamb::RecTags touching = listLamp(780, 580, 7, {12, 700, 13, 40});
    tamb::setTagInt(touching.base, 28, 3); // the lamp 40 lies past the assigned slots
    tamb::RecTags button = listBox(5, 790, 10, 20, 20, 3);
    for (int flag : {21, 23, 25, 41, 42})
        tamb::setTagByte(button.base, flag, 1);
    // The key cells show names, not codes: 65 appears as "A" and 116 as "F5", as in the Windows
    // virtual-key codes.
    for (auto [tag, value] : {std::pair{24, 9}, {22, 65}, {43, 116}})
        tamb::setTagInt(button.base, tag, value);
    tamb::setTagByte(button.base, 7, 0);
    tamb::RecTags reel = listBox(3, 100, 100, 80, 140, 2);
    tamb::setTagByte(reel.base, 25, 1);
    // Tags 22 and 24 carry values here, but the flags the button had besides 25 are not set, so
    // those cells must stay empty. Tag 73 gives the coin cell its 5.
    for (auto [tag, value] : {std::pair{73, 5}, {22, 65}, {24, 4}})
        tamb::setTagInt(reel.base, tag, value);
    tamb::RecTags elsewhere = listBox(4, 50, 50, 20, 20, 8);
    tamb::setTagInt(elsewhere.base, 61, 1);
    ListWindow lw({touching, button, reel, elsewhere});
    // Selected before opening, so that the first fill already shows Yes in the lamp's group cell,
    // column 4.
    lw.cab().setSelection({1});
    lw.open();
    ASSERT_NE(lw.list(), nullptr);
    ASSERT_EQ(lw.list()->topLevelItemCount(), 5);

    struct Case {
        const char* name;
        int record;
        QStringList cells;
    };
    const Case cases[] = {
        {"the Background at the origin", 0,
         row({"0", "Background", "Yes", "Yes", "No", "0", "0", "800", "600", "", "", "", "", "", "", "0",
              "0"})},
        {"a lamp touching the layout's edges, lamps past the slots and above 623 left out", 1,
         row({"7", "Lamp", "Yes", "Yes", "Yes", "780", "580", "20", "20", "12, 13", "", "", "", "", "", "0",
              "1"})},
        {"a hidden button across the right edge, with button, keys, coin and lock", 2,
         row({"3", "Button", "No", "No", "No", "790", "10", "20", "20", "", "9", "A", "F5", "71", "yes", "0",
              "2"})},
        {"flags off keep the button and key cells empty, the coin its own value", 3,
         row({"2", "Reel", "Yes", "Yes", "No", "100", "100", "80", "140", "", "", "", "", "5", "", "0",
              "3"})},
        {"a component of another screen has no rectangle", 4,
         row({"8", "Lamp", "No", "Yes", "No", "0", "0", "0", "0", "", "", "", "", "", "", "0", "4"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked twice, against the widget and against the main window's own row texts, so that
        // the two cannot drift apart.
        EXPECT_EQ(lw.cells(c.record), c.cells);
        EXPECT_EQ(lw.w().compRowTexts(c.record), c.cells);
    }
    // Only the number column stands at the left.
    QTreeWidgetItem* first = lw.rowOf(1);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->textAlignment(0) & Qt::AlignRight);
    for (int col = 1; col < 17; ++col)
        EXPECT_TRUE(first->textAlignment(col) & Qt::AlignRight) << col;
    // The window keeps to the top as a tool window of the main window, at its form's size.
    QWidget* win = lw.window();
    EXPECT_TRUE(win->windowFlags() & Qt::Tool);
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(win->parentWidget(), &lw.w());
    EXPECT_EQ(win->size(), QSize(784, 526));
    EXPECT_EQ(lw.w().lastStatusText.contains(QStringLiteral("not available")), false);
}

TEST(ComponentsList, TheTitleCountsTheRowsAndNamesTheComponentUnderThePointer)
{
    {
        // Even without records passed in, the Background remains, which gives the singular title.
        ListWindow one({});
        one.open();
        EXPECT_EQ(one.title(), QStringLiteral("1 Component"));
        EXPECT_EQ(one.cells(0).value(1), QStringLiteral("Background"));
    }
    // The Background is counted too, so this makes 34 lamps. The grid numbers component i as i, so
    // the number in the title equals the index given to hover().
    ListWindow lamps(listGrid(35, 4));
    lamps.open();
    EXPECT_EQ(lamps.title(), QStringLiteral("35 Components"));
    lamps.hover(7);
    EXPECT_EQ(lamps.title(), QStringLiteral("35 Components - 7 Lamp"));

    ListWindow reels(listGrid(40, 3));
    reels.open();
    QTreeWidget* list = reels.list();
    ASSERT_NE(list, nullptr);
    // Far down the list first, so that the row must be scrolled to.
    for (int record : {39, 12}) {
        SCOPED_TRACE(record);
        reels.hover(record);
        EXPECT_EQ(reels.title(), QStringLiteral("40 Components - %1 Reel").arg(record));
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.front()->data(0, Qt::UserRole).toInt(), record);
        // Scrolled into view: the row lies between the viewport's top and bottom.
        const QRect shown = list->visualItemRect(chosen.front());
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), list->viewport()->height());
    }
    reels.hover(-1);
    EXPECT_EQ(reels.cab().hoverIndex, -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(reels.title(), QStringLiteral("40 Components"));
    // A hidden list does not follow the pointer.
    reels.window()->hide();
    reels.hover(5);
    // The value -1 stands for no hovered row: the move onto record 5 was not taken up.
    EXPECT_EQ(reels.w().compHovered, -1);
}

TEST(ComponentsList, SortingPutsEmptyCellsLastBothWaysAndKeepsEqualRowsInOrder)
{
    // Records 1 to 6: lamps 30; 12, 13; none; 5; none; and a second number 3 beside record 2's.
    ListWindow lw({listLamp(10, 10, 3, {30}), listLamp(40, 10, 3, {12, 13}), listLamp(70, 10, 9, {}),
                   listLamp(100, 10, 1, {5}), listLamp(130, 10, 4, {}), listLamp(160, 10, 3, {})});
    lw.open();
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> order;
    };
    // The steps build on one another and cannot be reordered. Equal rows keep the order they had
    // on screen, not their record order: sorted by lamp, the empty rows come as 0, 6, 5, 3 because
    // the number sort before had left them so.
    const Step steps[] = {
        {"opening sorts by number ascending, equal numbers in record order", [] {}, {0, 4, 1, 2, 6, 5, 3}},
        {"by first lamp number", [&] { lw.clickHeader(9); }, {4, 2, 1, 0, 6, 5, 3}},
        {"descending, the rows without lamps still last", [&] { lw.clickHeader(9); }, {1, 2, 4, 0, 6, 5, 3}},
        {"another column starts ascending", [&] { lw.clickHeader(0); }, {0, 4, 1, 2, 6, 5, 3}},
        {"number descending, equal numbers still in their order",
         [&] { lw.clickHeader(0); },
         {3, 5, 1, 2, 6, 4, 0}},
        {"the menu item on the open window refills in record order",
         [&] { lw.open(); },
         {0, 1, 2, 3, 4, 5, 6}},
        {"reopening the hidden window turns the number order round",
         [&] {
             // Leaving design mode hides the window, and it must be entered again before open()
             // has any effect. The direction is remembered between openings, so this one sorts by
             // number ascending and the next descending.
             lw.w().setEditMode(false);
             EXPECT_FALSE(lw.window()->isVisible());
             lw.w().setEditMode(true);
             lw.open();
         },
         {0, 4, 1, 2, 6, 5, 3}},
        {"and again",
         [&] {
             // Hiding the window directly must count the same as leaving design mode.
             lw.window()->hide();
             lw.open();
         },
         {3, 5, 1, 2, 6, 4, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The first step does nothing, since it checks the order left by open() above.
        s.act();
        EXPECT_EQ(lw.order(), s.order);
    }
}

TEST(ComponentsList, ThePopupOffersOnlyWhatTheFirstSelectedRowAllows)
{
    {
        ListWindow one({});
        one.open();
        one.selectRows({0});
        // With null the popup is only prepared, so the item states can be read without running a
        // command.
        one.popup(nullptr);
        for (const char* name : {"Delete", "AddToGroup1", "SendToBack1", "BringToFront1"})
            EXPECT_FALSE(one.item(name)->isEnabled()) << name;
        EXPECT_TRUE(one.item("Properties")->isEnabled());
        EXPECT_TRUE(one.item("Visible1")->isChecked());
    }
    tamb::RecTags hidden = listLamp(40, 10, 2, {});
    tamb::setTagByte(hidden.base, 7, 0);
    ListWindow lw({listLamp(10, 10, 1, {}), hidden});
    lw.open();
    struct Case {
        const char* name;
        std::vector<int> records;
        bool single, zOrder, visible;
    };
    // With two rows selected, the single-component items go off, while the Visible tick follows
    // the first row: lamp 1 is visible, so it is set although record 2 is hidden.
    const Case cases[] = {
        {"one lamp", {1}, true, true, true},
        {"one hidden lamp", {2}, true, true, false},
        {"two lamps", {1, 2}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lw.selectRecords(c.records);
        lw.popup(nullptr);
        EXPECT_TRUE(lw.item("Delete")->isEnabled());
        EXPECT_TRUE(lw.item("AddToGroup1")->isEnabled());
        EXPECT_EQ(lw.item("Properties")->isEnabled(), c.single);
        EXPECT_EQ(lw.item("SendToBack1")->isEnabled(), c.zOrder);
        EXPECT_EQ(lw.item("BringToFront1")->isEnabled(), c.zOrder);
        EXPECT_EQ(lw.item("Visible1")->isChecked(), c.visible);
    }
}

TEST(ComponentsList, DeleteRemovesFromTheHighestIndexWithOneUndoStepEach)
{
    // Records 1 to 5 are lamps numbered 11 to 15; record 6 a Block over lamps 11 and 12.
    std::vector<tamb::RecTags> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(listLamp(10 + 40 * i, 10, 11 + i, {}));
    ListWindow lw(records);
    // Appended as index 6. Its rectangle alone does not make the lamps members; addGroupMembers
    // does that, for records 1 and 2.
    lw.add(listBox(29, 0, 0, 100, 40, 50));
    lw.cab().addGroupMembers(6, {1, 2});
    ASSERT_TRUE(lw.cab().isBlockMember(1));
    lw.w().layoutEdited = false;
    lw.open();

    // Background and Block members are refused, and nothing is marked edited. The popup's items
    // follow only the first selected row; the command itself looks at every row.
    lw.selectRecords({0, 1, 2});
    // Called directly because the popup would have Delete disabled with the Background as first
    // row.
    lw.w().compDelete();
    EXPECT_EQ(lw.count(), 7u);
    EXPECT_TRUE(lw.cab().deleteUndo.empty());
    EXPECT_FALSE(lw.w().layoutEdited);

    lw.cab().setSelection({3});
    // Records 3, 5 and 4 carry the numbers 13, 15 and 14. Removing 5, then 4, then 3 keeps the
    // remaining indices valid; taking 3 first would turn record 4 into 3. The undo steps therefore
    // read 15, 14, 13.
    lw.selectRecords({3, 5, 4});
    lw.popup("Delete");
    EXPECT_EQ(lw.numbers(), (std::vector<int>{0, 11, 12, 50}));
    ASSERT_EQ(lw.cab().deleteUndo.size(), 3u);
    const int expected[] = {15, 14, 13};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(lw.cab().deleteUndo[k].size(), 1u);
        tamb::RecTags t;
        ASSERT_TRUE(lw.cab().deleteUndo[k].front().decode(t));
        EXPECT_EQ(tamb::tagInt(t.base, 5, -1), expected[k]);
    }
    // The selection held record index 3, which no longer means the same component after the
    // removal.
    EXPECT_TRUE(lw.cab().selection.empty());
    EXPECT_TRUE(lw.w().layoutEdited);
    EXPECT_EQ(lw.order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(lw.title(), QStringLiteral("4 Components"));

    // The Block's step holds the Block itself; its members stay, and an undo brings back only it.
    lw.selectRecords({3});
    // The Block was record 6 and is now 3, since three records before it are gone.
    lw.popup("Delete");
    EXPECT_EQ(lw.numbers(), (std::vector<int>{0, 11, 12}));
    ASSERT_EQ(lw.cab().deleteUndo.size(), 4u);
    ASSERT_EQ(lw.cab().deleteUndo.back().size(), 1u);
    EXPECT_EQ(lw.cab().deleteUndo.back().front().type, 29u);
    EXPECT_FALSE(lw.cab().isBlockMember(1));
    ASSERT_TRUE(lw.cab().undoDelete());
    EXPECT_EQ(lw.numbers(), (std::vector<int>{0, 11, 12, 50}));
}

TEST(ComponentsList, VisibleAfterSortingByNameTogglesTheSelectedRowsComponents)
{
    // Lamp, Reel, Lamp, Button, Reel after the Background.
    ListWindow lw({listLamp(10, 10, 1, {}), listBox(3, 40, 10, 20, 40, 2), listLamp(70, 10, 3, {}),
                   listBox(5, 100, 10, 20, 20, 4), listBox(3, 130, 10, 20, 40, 5)});
    lw.open();
    lw.cab().setSelection({3});
    lw.clickHeader(1);
    ASSERT_EQ(lw.order(), (std::vector<int>{0, 4, 1, 3, 2, 5}));
    // The rows of the Button and the first Reel, and of the Background, which stays as it is.
    lw.selectRows({0, 1, 4});
    // After the sort by name, rows 0, 1 and 4 stand for records 0, 4 and 2. Taking row positions
    // for record indices would toggle 1 instead of 2.
    lw.popup("Visible1");
    const int expected[] = {1, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lw.visible(i), expected[i]) << i;
    EXPECT_EQ(lw.cab().selection, (std::vector<int>{3}));
    EXPECT_TRUE(lw.w().layoutEdited);
    // The command refills the list in record order, so the sort by name is gone. That is why the
    // next selection goes by record.
    EXPECT_EQ(lw.order(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(lw.cells(2).value(3), QStringLiteral("No"));
    // Toggled back.
    lw.selectRecords({2, 4});
    lw.popup("Visible1");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lw.visible(i), 1) << i;
}

TEST(ComponentsList, AddRemoveGroupTogglesTheSelectedRowsInTheCabinetsSelection)
{
    ListWindow lw({listLamp(10, 10, 1, {}), listLamp(40, 10, 2, {}), listLamp(70, 10, 3, {})});
    lw.open();
    lw.cab().setSelection({1});
    lw.selectRecords({1, 3});
    lw.popup("AddToGroup1");
    // Each selected row is switched on its own: record 1 was in the selection and leaves it,
    // record 3 was not and joins.
    EXPECT_EQ(lw.cab().selection, (std::vector<int>{3}));
    // The Background never joins, whatever the popup allowed.
    lw.selectRecords({0});
    // Called directly, as the popup disables this item for the Background.
    lw.w().compToggleGroup();
    EXPECT_EQ(lw.cab().selection, (std::vector<int>{3}));
    const char* inGroup[] = {"No", "No", "No", "Yes"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lw.cells(i).value(4), QLatin1String(inGroup[i])) << i;
    EXPECT_FALSE(lw.w().layoutEdited);
}

TEST(ComponentsList, SendToBackAndBringToFrontMoveOneComponentButNotBordersOrBlocks)
{
    struct Case {
        const char* name;
        const char* item;
        int record;
        std::vector<int> numbers;
    };
    // Background 0, lamps 11 and 12, a Border 20 and a Block 21 far from them, lamp 13.
    const std::vector<int> unchanged{0, 11, 12, 20, 21, 13};
    const Case cases[] = {
        {"to the back, behind the Background's successor", "SendToBack1", 5, {0, 13, 11, 12, 20, 21}},
        {"to the front", "BringToFront1", 1, {0, 12, 20, 21, 13, 11}},
        {"a Border stays", "SendToBack1", 3, unchanged},
        {"a Block stays", "BringToFront1", 4, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, because a move changes the record order that the next case
        // counts on.
        ListWindow lw({listLamp(10, 10, 11, {}), listLamp(40, 10, 12, {}),
                       listBox(27, 400, 300, 100, 100, 20), listBox(29, 600, 300, 100, 100, 21),
                       listLamp(70, 10, 13, {})});
        lw.open();
        lw.cab().setSelection({2});
        lw.selectRecords({c.record});
        // popup() also expects the item to be enabled, so for a Border or a Block the refusal has
        // to come from the command and not from the menu.
        lw.popup(c.item);
        EXPECT_EQ(lw.numbers(), c.numbers);
        const bool moved = c.numbers != unchanged;
        EXPECT_EQ(lw.w().layoutEdited, moved);
        // A move shifts record indices, so the old selection {2} is dropped. A refused move leaves
        // it alone.
        EXPECT_EQ(lw.cab().selection.empty(), moved);
        if (moved)
            EXPECT_EQ(lw.order(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
}

TEST(ComponentsList, PropertiesHighlightsTheRowsComponentButNotTheBackground)
{
    struct Case {
        const char* name;
        int record;
        bool picked;
    };
    const Case cases[] = {{"a lamp", 2, true}, {"the Background", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow lw({listLamp(10, 10, 1, {}), listLamp(40, 10, 2, {})});
        lw.open();
        // Something is highlighted beforehand, so that the Background case proves the highlight is
        // taken away and not merely never set.
        lw.cab().highlightItem(9, 1);
        ASSERT_TRUE(lw.cab().picked);
        lw.selectRecords({c.record});
        lw.popup("Properties");
        EXPECT_EQ(lw.cab().picked, c.picked);
        if (c.picked)
            EXPECT_EQ(lw.cab().pickNumber, c.record);
        ASSERT_NE(lw.w().propertiesHost, nullptr);
        EXPECT_TRUE(lw.w().propertiesHost->window()->isVisible());
    }
}

TEST(ComponentsList, DeleteOffscreenCompsRunsTheMainCommandAndRefills)
{
    // The lamp at x 900 lies wholly outside the 800 wide layout and is the only one to go.
    ListWindow lw({listLamp(10, 10, 1, {}), listLamp(900, 10, 2, {}), listLamp(40, 10, 3, {})});
    lw.open();
    ASSERT_EQ(lw.list()->topLevelItemCount(), 4);
    lw.popup("DeleteNotInView");
    EXPECT_EQ(lw.numbers(), (std::vector<int>{0, 1, 3}));
    // Numbers keep their gap, 0, 1, 3, while the refilled rows hold the new indices 0, 1, 2.
    EXPECT_EQ(lw.order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(lw.title(), QStringLiteral("3 Components"));
    // The main command reports through a message box, which the test window records instead of
    // waiting for an answer.
    ASSERT_FALSE(lw.lw->asked.boxes.empty());
    EXPECT_EQ(lw.lw->asked.boxes.back().text, QStringLiteral("1 Component(s) Deleted"));
}

TEST(ComponentsList, TheMenuItemOpensOnlyInDesignModeOnALayoutWithRecords)
{
    ListWindow lw({listLamp(10, 10, 1, {})});
    lw.w().setEditMode(false);
    lw.open();
    // Outside design mode the form is not even built, not just kept hidden.
    EXPECT_EQ(lw.w().componentsForm, nullptr);
    lw.w().setEditMode(true);
    lw.open();
    ASSERT_NE(lw.window(), nullptr);
    EXPECT_TRUE(lw.window()->isVisible());
    // Leaving design mode hides the window and keeps it; the item does nothing until designing again.
    QWidget* built = lw.window();
    lw.w().setEditMode(false);
    EXPECT_FALSE(built->isVisible());
    lw.open();
    EXPECT_FALSE(built->isVisible());
    // The same window object is kept for the next opening, not built anew.
    EXPECT_EQ(lw.window(), built);

    // An empty layout opens nothing.
    layouttest::LayoutWindow empty;
    empty.w().setEditMode(true);
    // Removes the Background as well. A layout holding only that still opens the list, with one
    // row.
    empty.cab().layout.records.clear();
    qobject_cast<QAction*>(empty.w().mainForm->find(QStringLiteral("ComponentList1")))->trigger();
    EXPECT_EQ(empty.w().componentsForm, nullptr);
}
