// The Game Manager's filter window over the fixture store: which games each choice lists, the
// exclusive "And" pairs, the delayed name and tag filters, Reset, and after every step the money
// sums and the random pool that belong to the listed games.
#include "library/tests/managerwindowfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

// Drives the filter through its real controls and compares the resulting rows with hand-written
// game names. A step clicks boxes or types text, then either presses Refresh for an immediate fill
// or waits for the timer, and afterwards one shared helper recomputes sums and pool conditions
// from the rows. Clicks toggle, so box states carry over from one step to the next and the steps
// depend on their order. The tests reach into the manager's internals to see flags, counters and
// the pool beside the visible list.
class ManagerFilter : public ShownManager {};

namespace {

// Controls are looked up by name on every call, so the struct holds no widget pointers, just a
// reference to the manager internals that must outlive it.
struct FilterWindow {
    Manager::Impl& impl;
    // The cast to the common button base serves check boxes and push buttons alike. A missing name
    // or another widget type gives null, which callers here dereference, so the first test asserts
    // a sample of the controls up front.
    QAbstractButton* box(const char* name) const
    {
        return qobject_cast<QAbstractButton*>(impl.filterForm->find(QString::fromLatin1(name)));
    }
    QCheckBox* tech(const char* system) const
    {
        // Matches the box's caption exactly, letter case included, and skips null entries. Without
        // a match the result is null.
        for (const auto& b : impl.techBoxes)
            if (b && b->text() == QLatin1String(system))
                return b;
        return nullptr;
    }
    QLineEdit* name() const
    {
        return qobject_cast<QLineEdit*>(impl.filterForm->find(QStringLiteral("FilterName")));
    }
    QComboBox* tags() const
    {
        return qobject_cast<QComboBox*>(impl.filterForm->find(QStringLiteral("FilterTags")));
    }
    QTimer* timer() const
    {
        return qobject_cast<QTimer*>(impl.filterForm->find(QStringLiteral("RefreshTimer")));
    }
    // The Refresh button: the list is filled at once.
    void refresh() const { box("RefreshButton")->click(); }
};

// Takes its own copy, so sorting leaves the caller's list alone. It lets the tests compare which
// games are listed without depending on the row order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The sums, counts and random pool belong to the rows that are listed.
void expectTotalsOfTheListedRows(Manager::Impl& impl, const char* step)
{
    // The expected sums are rebuilt from the records behind the rows, so an error in the manager's
    // running totals cannot hide in both sides of the comparison.
    qint64 in = 0, out = 0;
    QSet<QString> listed;
    for (int i = 0; i < impl.list->topLevelItemCount(); ++i) {
        const GameRecord* r = impl.entryOfRow(impl.list->topLevelItem(i));
        // A fatal assertion leaves just this helper; the calling test carries on with its next
        // line.
        ASSERT_NE(r, nullptr) << step;
        // Row and record must point at each other, because other code goes from the record to its
        // row as well as back.
        EXPECT_EQ(r->row, impl.list->topLevelItem(i)) << step;
        in += r->strings[kMoneyIn].toLongLong();
        out += r->strings[kMoneyOut].toLongLong();
        listed.insert(r->strings[kPath]);
    }
    EXPECT_EQ(impl.totalIn, in) << step;
    EXPECT_EQ(impl.totalOut, out) << step;
    EXPECT_EQ(impl.listedCount, impl.list->topLevelItemCount()) << step;
    // Goes from the pool to the list: whatever can be drawn must be listed, a runner and no slave.
    // The exact content of the pool is compared in the name filter test.
    for (const QString& path : impl.randomPool) {
        const GameRecord* r = impl.findRecord(path);
        ASSERT_NE(r, nullptr) << step;
        EXPECT_TRUE(listed.contains(path)) << step << ": a filtered game in the pool: " << path.toStdString();
        EXPECT_TRUE(r->runner()) << step << ": a non-runner in the pool";
        EXPECT_FALSE(r->strings[kLinkType].startsWith(QLatin1String("Slave")))
            << step << ": a slave in the pool";
    }
    // A record without a row is unlisted, so its path must be absent from the pool.
    for (const auto& r : impl.records)
        if (!r->row)
            EXPECT_FALSE(impl.randomPool.contains(r->strings[kPath])) << step;
}

} // namespace

TEST_F(ManagerFilter, TruthTableOverTheFixture)
{
    FilterWindow f{impl};
    ASSERT_TRUE(f.box("ShowWIPs") && f.box("DXs") && f.name() && f.tags() && f.timer());
    impl.filterForm->window->show();

    const QStringList runners = {"Alpha Club",      "Bravo Fruits",  "Echo Slave", "Foxtrot Master",
                                 "Golf Mpu Deluxe", "India Classic", "Juliet",     "Kilo"};
    // Works on a copy of the names, so the shared list of eight runners stays whole for later
    // steps.
    const auto without = [&](QStringList names, const QStringList& gone) {
        for (const QString& g : gone)
            names.removeAll(g);
        return names;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList listed;
    };
    // The steps form one sequence. For example WIP is ticked in the second step, still ticked in
    // the third, and the fourth step's click unticks it, leaving Non Runner alone.
    const std::vector<Step> steps = {
        {"no box: the complete runners", [] {}, runners},
        {"WIP", [&] { f.box("ShowWIPs")->click(); }, {"Charlie Work", "Hotel Tinker"}},
        {"WIP and Non Runner",
         [&] { f.box("ShowNonRunners")->click(); },
         {"Charlie Work", "Delta Broken", "Hotel Tinker", "Lima Stub"}},
        {"Non Runner", [&] { f.box("ShowWIPs")->click(); }, {"Delta Broken", "Hotel Tinker", "Lima Stub"}},
        {"Non Runner with MPU3 off keeps its non-runner",
         [&] { f.tech("MPU3")->click(); },
         {"Delta Broken", "Hotel Tinker", "Lima Stub"}},
        {"WIP and Non Runner with Scorpion 4 off: its runner goes, its non-runner stays",
         [&] {
             // MPU3 comes back before Scorpion 4 goes, so one technology is off at a time.
             // Compared with the earlier step that had both boxes ticked, just Charlie Work
             // disappears.
             f.tech("MPU3")->click();
             f.tech("Scorpion 4")->click();
             f.box("ShowWIPs")->click();
         },
         {"Delta Broken", "Hotel Tinker", "Lima Stub"}},
        {"MPU3 off without Non Runner",
         [&] {
             f.tech("Scorpion 4")->click();
             f.tech("MPU3")->click();
             f.box("ShowWIPs")->click();
             f.box("ShowNonRunners")->click();
         },
         without(runners, {"Juliet"})},
        {"DX",
         [&] {
             f.tech("MPU3")->click();
             f.box("DXs")->click();
         },
         {"Bravo Fruits", "Golf Mpu Deluxe"}},
        {"Classic unticks DX", [&] { f.box("NotDXs")->click(); },
         without(runners, {"Bravo Fruits", "Golf Mpu Deluxe"})},
        {"Multi Player with Classic", [&] { f.box("MultiPlayers")->click(); }, {"Foxtrot Master"}},
        {"Single Player keeps the slave",
         [&] {
             // Classic must be off here because the expected rows include the DX games Bravo
             // Fruits and Golf Mpu Deluxe. Multi Player gets no click of its own: ticking its
             // opposite releases it.
             f.box("NotDXs")->click();
             f.box("NotMultiPlayers")->click();
         },
         without(runners, {"Foxtrot Master"})},
        {"Lo Tech",
         [&] {
             f.box("NotMultiPlayers")->click();
             f.box("LoTechs")->click();
         },
         {"Golf Mpu Deluxe", "India Classic"}},
        {"Hi Tech unticks Lo Tech", [&] { f.box("NotLoTechs")->click(); },
         without(runners, {"Golf Mpu Deluxe", "India Classic"})},
        {"Lo Tech again unticks Hi Tech",
         [&] { f.box("LoTechs")->click(); },
         {"Golf Mpu Deluxe", "India Classic"}},
    };
    for (const Step& s : steps) {
        s.act();
        // Refresh avoids waiting for the delayed fill after each step.
        f.refresh();
        EXPECT_EQ(sorted(rowNames(*impl.list)), sorted(s.listed)) << s.what;
        expectTotalsOfTheListedRows(impl, s.what);
        // These two counts cover the whole library, whatever is listed. Hotel Tinker is in both:
        // two WIPs are Charlie Work and Hotel Tinker, three non-runners are Delta Broken, Hotel
        // Tinker and Lima Stub.
        EXPECT_EQ(impl.wipCount, 2) << s.what;
        EXPECT_EQ(impl.nonRunnerCount, 3) << s.what;
    }
    // The pairs stay exclusive, the "Or" boxes do not.
    EXPECT_TRUE(f.box("LoTechs")->isChecked());
    EXPECT_FALSE(f.box("NotLoTechs")->isChecked());
    EXPECT_FALSE(f.box("DXs")->isChecked());
    EXPECT_FALSE(f.box("NotDXs")->isChecked());
    f.box("ShowWIPs")->click();
    f.box("ShowNonRunners")->click();
    EXPECT_TRUE(f.box("ShowWIPs")->isChecked() && f.box("ShowNonRunners")->isChecked());
    EXPECT_TRUE(f.timer()->isActive()) << "a box click refills later";
    EXPECT_EQ(f.timer()->interval(), 500);
}

TEST_F(ManagerFilter, NameAndTagsAfterTheDelayAndReset)
{
    FilterWindow f{impl};
    impl.filterForm->window->show();
    ASSERT_EQ(impl.list->topLevelItemCount(), 8);

    // Only a pause of 500 ms after the last key refills.
    f.name()->setFocus();
    QTest::keyClicks(f.name(), QStringLiteral("mp"));
    EXPECT_TRUE(f.timer()->isActive());
    QTest::qWait(300);
    QTest::keyClicks(f.name(), QStringLiteral("u"));
    QTest::qWait(300);
    // The second key must restart the timer. Had the first key's 500 ms run on, the list would
    // already have been narrowed by now.
    EXPECT_EQ(impl.list->topLevelItemCount(), 8) << "600 ms after the first key, 300 after the last";
    QTRY_COMPARE_WITH_TIMEOUT(impl.list->topLevelItemCount(), 1, 1000);
    EXPECT_EQ(rowNames(*impl.list), (QStringList{"Golf Mpu Deluxe"})) << "the name in any letter case";
    EXPECT_FALSE(f.timer()->isActive());
    expectTotalsOfTheListedRows(impl, "name mpu");
    EXPECT_EQ(impl.randomPool, (QStringList{env.game(QStringLiteral("Golf Mpu Deluxe"))}))
        << "a typed change refills the pool";

    // The tag list offers every tag once, ignoring case.
    QStringList offered;
    for (int i = 0; i < f.tags()->count(); ++i)
        offered << f.tags()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"club", "clubland", "fruit"}));

    // The leftover name would still narrow the list to Golf Mpu Deluxe, which is not among the
    // games expected for the tags.
    f.name()->clear();
    f.tags()->setFocus();
    // The two spaces are deliberate: splitting must not yield an empty word between them.
    QTest::keyClicks(f.tags()->lineEdit(), QStringLiteral("club  fruit"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.timer()->isActive(), 1000);
    EXPECT_EQ(impl.tagWords, (QStringList{"club", "fruit"}));
    EXPECT_EQ(sorted(rowNames(*impl.list)),
              (QStringList{"Alpha Club", "Bravo Fruits", "Foxtrot Master", "India Classic"}))
        << "either word as part of the tags, games without tags never";
    expectTotalsOfTheListedRows(impl, "tags");

    // Reset clears every box and text but leaves the technology boxes.
    f.tech("Impact")->click();
    f.box("ShowWIPs")->click();
    f.box("DXs")->click();
    f.box("ResetButton")->click();
    for (const char* name : {"ShowWIPs", "ShowNonRunners", "DXs", "NotDXs", "LoTechs", "NotLoTechs",
                             "MultiPlayers", "NotMultiPlayers"})
        EXPECT_FALSE(f.box(name)->isChecked()) << name;
    EXPECT_TRUE(f.name()->text().isEmpty());
    EXPECT_TRUE(f.tags()->currentText().isEmpty());
    EXPECT_TRUE(impl.tagWords.isEmpty());
    EXPECT_FALSE(f.tech("Impact")->isChecked()) << "Reset leaves the technology boxes";
    f.refresh();
    // Seven of the eight runners: India Classic is missing because Impact is still off.
    EXPECT_EQ(sorted(rowNames(*impl.list)),
              (QStringList{"Alpha Club", "Bravo Fruits", "Echo Slave", "Foxtrot Master", "Golf Mpu Deluxe",
                           "Juliet", "Kilo"}));
    expectTotalsOfTheListedRows(impl, "reset");

    // Clear All and Select All set every box and flag at once.
    f.box("ClearAllButton")->click();
    EXPECT_TRUE(std::none_of(impl.techBoxes.begin(), impl.techBoxes.end(),
                             [](const auto& b) { return b->isChecked(); }));
    // The flags are the inverse of the boxes, true meaning excluded, and they change before any
    // refresh.
    EXPECT_TRUE(std::all_of(impl.techExcluded.begin(), impl.techExcluded.end(), [](bool x) { return x; }));
    f.refresh();
    EXPECT_EQ(impl.list->topLevelItemCount(), 0);
    // With no rows both expected sums are 0, and a single path left in the pool would fail.
    expectTotalsOfTheListedRows(impl, "clear all");
    EXPECT_FALSE(m->hasGames(nullptr));
    EXPECT_EQ(m.boxes.size(), 1u) << "no games to draw: the warning";
    f.box("SelectAllButton")->click();
    EXPECT_TRUE(std::none_of(impl.techExcluded.begin(), impl.techExcluded.end(), [](bool x) { return x; }));
    f.refresh();
    // Eight again rather than seven, since Select All also ticked Impact.
    EXPECT_EQ(impl.list->topLevelItemCount(), 8);
    expectTotalsOfTheListedRows(impl, "select all");
}

TEST_F(ManagerFilter, StatsOfListedAndUnlistedGamesAndRemoval)
{
    const qint64 in = impl.totalIn;
    m->updateStats(env.game(QStringLiteral("Kilo")), 190, 95, 3);
    // The sum moves by the difference, not the new value: Kilo had taken 90, and 190 - 90 = 100.
    EXPECT_EQ(impl.totalIn, in + 100) << "a listed game's new takings are in the sum";
    EXPECT_EQ(impl.records[10]->row->text(5), QStringLiteral("190"));
    // Charlie Work is a WIP and has no row under the default filter, so its 5000 must stay out of
    // the total.
    m->updateStats(env.game(QStringLiteral("Charlie Work")), 5000, 0, 3);
    EXPECT_EQ(impl.totalIn, in + 100) << "an unlisted game's are not";
    expectTotalsOfTheListedRows(impl, "stats");
    impl.list->setCurrentItem(impl.records[0]->row);
    // Removal acts on the selected record, so making the row current must first have set it.
    ASSERT_EQ(impl.selected, impl.records[0].get());
    impl.removeSelected();
    EXPECT_EQ(impl.list->topLevelItemCount(), 7);
    // The pointer has to be cleared, as the record it referred to is gone from the list.
    EXPECT_EQ(impl.selected, nullptr);
    expectTotalsOfTheListedRows(impl, "removed");
}
