// The Game Manager's list view: the row order of every column kind, header clicks, the selection
// after a sort, the saved column order, widths and sort, and the technology boxes.
#include "library/tests/managerwindowfixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

namespace {

// Checks sorting at two levels: the row comparison is called directly with made-up items, and the
// shown list is sorted by simulated mouse clicks on its header. Results are read from the visible
// rows and from the manager's sort state together. The tests build their own environment and
// manager, in that order, so nothing carries over between them. Saved settings have to be written
// between those two, because the manager picks them up while it is being set up.
int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Takes the logical column number, so it still hits the right header after columns were moved. The
// event goes to the header's viewport, where a scrolling view receives its mouse input.
void clickHeader(QTreeWidget& list, int column)
{
    QHeaderView* h = list.header();
    // Aims at the middle of the section, away from the edges where a press would start a resize. A
    // section starting at 260 with width 75 is hit at x = 260 + 37 = 297.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QStringList columnTexts(const QTreeWidget& list, int column)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(column);
    return out;
}

} // namespace

TEST(ManagerListView, CompareRowsTable)
{
    WindowEnv env;
    TestManager m;
    Manager::Impl& impl = m.impl();
    struct Case {
        int column;
        const char *a, *b, *nameA, *nameB;
        // Equal signs in both fields mean the rule ignores the direction, as for values that go
        // last both ways. Opposite signs mean the direction turns the result round.
        int ascending, descending; // sign of compareRows in each direction
    };
    const Case cases[] = {
        {1, "0", "3", "a", "b", 1, 1}, // a rating of 0 goes last both ways
        {1, "3", "0", "a", "b", -1, -1},
        {1, "0", "0", "b", "a", 1, 1}, // two zeros: by name ascending
        {1, "2", "4", "a", "b", -1, 1},
        {1, "x", "2", "a", "b", -1, 1}, // no number counts as -1
        {2, "", "1.0", "a", "b", 1, 1}, // an empty version goes last both ways
        {2, "1.0", "", "a", "b", -1, -1},
        {2, "", "", "b", "a", 1, 1},
        {2, "1.0", "2.0", "a", "b", -1, 1},
        {10, "", "Master", "a", "b", 1, 1}, // an empty link role goes last both ways
        {10, "Slave 1", "", "a", "b", -1, -1},
        {4, "100", "20", "a", "b", 1, -1}, // integers, not texts
        {5, " 7 ", "7", "b", "a", 1, 1},   // equal once trimmed: by name ascending
        {13, "zz", "0", "a", "b", -1, -1}, // no number counts as 0: a tie, then the name
        {6, "-5", "3", "a", "b", -1, 1},
        {7, "9.5", "10.25", "a", "b", -1, 1}, // real numbers
        {7, "abc", "0", "b", "a", 1, 1},      // no number is 0: a tie, by name
        {3, "MPU4", "Impact", "a", "b", 1, -1},
        {0, "same", "same", "same", "same", 0, 0}, // a tie in the name column stays one
    };
    for (const Case& c : cases) {
        for (int direction : {1, -1}) {
            QTreeWidgetItem a, b;
            a.setText(0, QString::fromUtf8(c.nameA));
            b.setText(0, QString::fromUtf8(c.nameB));
            // In column 0 the name is itself the compared text, so it must not be overwritten by
            // the case's values.
            if (c.column != 0) {
                a.setText(c.column, QString::fromUtf8(c.a));
                b.setText(c.column, QString::fromUtf8(c.b));
            }
            // An entry holds column and direction in one number: column 4 ascending is 5,
            // descending is -5. The added one lets column 0 carry a sign too.
            impl.sortEntries[c.column] = direction * (c.column + 1);
            // The comparison takes no direction argument and finds it in the entry set above. Just
            // the sign of its result is compared, so its size is free to change.
            EXPECT_EQ(sign(impl.compareRows(&a, &b, c.column)), direction > 0 ? c.ascending : c.descending)
                << "column " << c.column << " '" << c.a << "' vs '" << c.b << "' direction " << direction;
        }
    }
}

TEST(ManagerListView, HeaderClicksSortAndSelectTheLoadedGame)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    const QString juliet = env.game(QStringLiteral("Juliet"));
    // Set before the window is shown. The lambda holds its own copy of the path.
    m->host.currentGame = [juliet] { return juliet; };
    m->show();
    QTreeWidget& list = *impl.list;
    ASSERT_TRUE(list.isVisible());

    clickHeader(list, 4); // Played ascending
    EXPECT_EQ(impl.sortedColumn, 4);
    EXPECT_EQ(impl.sortDirection, 1);
    // Another column in between makes the next click on Played start afresh. Two clicks in a row
    // on the same header, as further down, reverse the direction instead.
    clickHeader(list, 2); // Version
    clickHeader(list, 4); // Played again: ascending, the earlier choice is not remembered
    EXPECT_EQ(impl.sortedColumn, 4);
    EXPECT_EQ(impl.sortDirection, 1);
    const QStringList played = columnTexts(list, 4);
    // Compares neighbours as numbers, since as texts "100" would come before "20". Equal values
    // are allowed.
    for (qsizetype i = 1; i < played.size(); ++i)
        EXPECT_LE(played[i - 1].toInt(), played[i].toInt()) << played.join(',').toStdString();
    ASSERT_NE(impl.selectedRow(), nullptr);
    EXPECT_EQ(impl.entryOfRow(impl.selectedRow())->strings[kName], QStringLiteral("Juliet"))
        << "the loaded game's row is selected after the sort";

    clickHeader(list, 1);
    clickHeader(list, 1); // ratings descending, zeros still last
    EXPECT_EQ(impl.sortDirection, -1);
    EXPECT_EQ(columnTexts(list, 1), (QStringList{"5", "3", "3", "2", "1", "0", "0", "0"}));
    // Rows 5 to 7 are the three zero ratings. They stay in ascending name order although the
    // column is sorted descending.
    EXPECT_EQ(rowNames(list).mid(5), (QStringList{"Bravo Fruits", "Golf Mpu Deluxe", "Kilo"}));

    clickHeader(list, 2);
    clickHeader(list, 2); // versions descending, empty ones still last
    EXPECT_EQ(columnTexts(list, 2).mid(5), (QStringList{"", "", ""}));
    // Row 4 still has a version, which shows that exactly the last three are empty.
    EXPECT_FALSE(columnTexts(list, 2)[4].isEmpty());
    m->hide();
}

TEST(ManagerListView, EqualTotalsStayByNameAndTheSelectionStaysWithoutAGame)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    m->show();
    QTreeWidget& list = *impl.list;
    int details = 0;
    QObject::connect(&list, &QTreeWidget::itemSelectionChanged, [&] { ++details; });
    QTreeWidgetItem* kilo = impl.records[10]->row;
    // A record has a row just while it is listed, and the selection below needs one.
    ASSERT_NE(kilo, nullptr);
    list.setCurrentItem(kilo);
    // Making the row current has raised the signal itself, so counting starts again before the
    // sort.
    details = 0;
    clickHeader(list, 5);
    clickHeader(list, 5); // Total In descending
    EXPECT_EQ(impl.sortDirection, -1);
    const QStringList names = rowNames(list);
    // Alpha Club, Golf Mpu Deluxe and Juliet all took 1000: by name ascending.
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Alpha Club", "Golf Mpu Deluxe", "Juliet"}));
    // Compares item pointers: sorting must move the existing rows, not replace them.
    EXPECT_EQ(impl.selectedRow(), kilo) << "without a loaded game the selected row stays";
    EXPECT_EQ(details, 0) << "no selection change was handled";
    m->hide();
}

TEST(ManagerListView, SavedColumnsAndSortTable)
{
    struct Case {
        const char* what;
        // Keys left out of a case stand for settings that were not saved, so their defaults apply.
        std::map<std::string, QString> settings;
        QList<int> order; // expected logical column at each visual position (empty: natural)
        std::map<int, int> widths;
        int sortedColumn, direction;
    };
    QList<int> natural;
    for (int n = 0; n < 15; ++n)
        natural << n;
    QList<int> swapped = natural;
    // Matches the case that saves just positions 1 and 4. The other positions have no key and must
    // fall back to their own number for the order to count as whole.
    std::swap(swapped[1], swapped[4]);
    // In the first case column 2 appears twice and 3 is missing, so the whole order is dropped. In
    // the last, 15 is beyond the final column 14: the sort goes to column 0, not to the older
    // key's 5, and the direction -3 is reduced to -1.
    const Case cases[] = {
        {"a repeated column gives the natural order",
         {{"ManagerColumn0", "0"},
          {"ManagerColumn1", "1"},
          {"ManagerColumn2", "2"},
          {"ManagerColumn3", "2"},
          {"ManagerColumn4", "4"}},
         natural,
         {},
         0,
         1},
        {"a whole order is applied", {{"ManagerColumn1", "4"}, {"ManagerColumn4", "1"}}, swapped, {}, 0, 1},
        {"widths 15 and 4001 are ignored, 16 and 4000 applied",
         {{"ManagerColumnWidth0", "15"},
          {"ManagerColumnWidth1", "4001"},
          {"ManagerColumnWidth2", "16"},
          {"ManagerColumnWidth3", "4000"}},
         natural,
         {{0, 260}, {1, 75}, {2, 16}, {3, 4000}},
         0,
         1},
        {"the older sort key when the newer is absent", {{"ManagerSortedColumn", "5"}}, natural, {}, 5, 1},
        {"a sort column out of range sorts by name",
         {{"ManagerSortedColumnV19", "15"}, {"ManagerSortedColumn", "5"}, {"ManagerSortedDirection", "-3"}},
         natural,
         {},
         0,
         -1},
    };
    for (const Case& c : cases) {
        WindowEnv env;
        // Written before the manager is created, as nothing afterwards asks it to load them again.
        for (const auto& [k, v] : c.settings)
            setSetting(k.c_str(), v);
        TestManager m;
        Manager::Impl& impl = m.impl();
        ASSERT_TRUE(impl.list) << c.what;
        QHeaderView* h = impl.list->header();
        QList<int> shown;
        // Walks the visual positions and asks which logical column stands there, the same form as
        // the expected order.
        for (int n = 0; n < 15; ++n)
            shown << h->logicalIndex(n);
        EXPECT_EQ(shown, c.order) << c.what;
        // Widths belong to logical columns, so they are looked up by column number and not by
        // position.
        for (const auto& [column, width] : c.widths)
            EXPECT_EQ(impl.list->columnWidth(column), width) << c.what << " column " << column;
        EXPECT_EQ(impl.sortedColumn, c.sortedColumn) << c.what;
        EXPECT_EQ(impl.sortDirection, c.direction) << c.what;
        // Column 5 ascending must give 6, and column 0 descending -1.
        EXPECT_EQ(impl.sortEntries[c.sortedColumn], c.direction * (c.sortedColumn + 1)) << c.what;
        EXPECT_EQ(impl.iconColumn, c.sortedColumn) << c.what;
    }
}

TEST(ManagerListView, TechnologyBoxesAndTheirIndexes)
{
    WindowEnv env;
    TestManager m;
    std::vector<FixtureGame> games = fixtureGames();
    // 21 technologies in all: the fixture's six and fifteen more.
    static const char* const extra[] = {"T01", "T02", "T03", "T04", "T05", "T06", "T07", "T08",
                                        "T09", "T10", "T11", "T12", "T13", "T14", "T15"};
    // One complete game per extra technology, because the technology list is built from the loaded
    // games.
    for (const char* system : extra)
        games.push_back({system, system, "OK", "", "", "", "", "", "1", "1", 0, 0, 0});
    loadGames(m, env, games);
    Manager::Impl& impl = m.impl();
    // Fatal on purpose, since the boxes at index 19 and 20 are accessed directly below.
    ASSERT_EQ(impl.technologies.size(), 21);
    ASSERT_EQ(impl.techBoxes.size(), 21);
    const int mpu4 = int(impl.technologies.indexOf(QStringLiteral("MPU4")));
    ASSERT_GE(mpu4, 0);
    // The two spellings differ in letter case alone and must share one index, otherwise there
    // would be 22 technologies.
    EXPECT_EQ(impl.records[1]->techIndex, mpu4) << "mpu4 is MPU4";
    for (qsizetype i = 0; i < impl.techBoxes.size(); ++i) {
        QCheckBox* box = impl.techBoxes[i];
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), impl.technologies[i]);
        // Box position, caption and tag must agree on one index, so that a click can be traced
        // back to its technology.
        EXPECT_EQ(box->property("Tag").toInt(), int(i));
        EXPECT_TRUE(box->isChecked());
    }
    // Twenty boxes fill a column, 20 pixels apart from y = 16, and columns are 110 apart from x =
    // 10. Index 20 is therefore row 0 of the second column, at 10 + 110 = 120.
    EXPECT_EQ(impl.techBoxes[20]->geometry(), QRect(120, 16, 97, 17)) << "the 21st starts a second column";
    // Index 19 is the last of the first column, at y = 19 * 20 + 16 = 396.
    EXPECT_EQ(impl.techBoxes[19]->geometry(), QRect(10, 19 * 20 + 16, 97, 17));
}

TEST(ManagerListView, DefaultRowsWhenTheFilterListedNothing)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    auto* name = qobject_cast<QLineEdit*>(impl.filterForm->find(QStringLiteral("FilterName")));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("no such game"));
    // Fills directly, so the test needs neither the Refresh button nor the timer.
    impl.fillList(true);
    EXPECT_EQ(impl.list->topLevelItemCount(), 0);
    // Showing the window with an empty list has to bring in the default rows, although the name
    // that matched nothing is still in its field.
    m->show();
    // Every runner without a WIP mark, whatever the filter says.
    EXPECT_EQ(rowNames(*impl.list).size(), 8);
    EXPECT_EQ(impl.listedCount, 8);
    // The counts over the whole library are the same as with a working filter.
    EXPECT_EQ(impl.wipCount, 2);
    EXPECT_EQ(impl.nonRunnerCount, 3);
    m->hide();
}
