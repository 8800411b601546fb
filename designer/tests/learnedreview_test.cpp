/*
 * Checks the dialog in which learned lamp names are reviewed before they are written. A test
 * builds records with learnSteps and then gives reviewWith a callback that works on the open
 * dialog: it reads the table, ticks or edits rows and clicks buttons. Each callback ends by
 * getting the dialog closed, and the checks after it look at the names file, the status line or
 * the learner's records. ToolBoxes catches the message boxes and supplies their answers, while a
 * failed write is reported through the fixture's own answers.
 */
#include "designer/panelstyle.h"
#include "learnfixture.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>

using learntest::buttonNamed;
using learntest::LearnCase;
using learntest::reviewWith;
using learntest::ToolBoxes;

namespace {

struct ReviewStep {
    const char* text;
    std::set<int> lit;
};

// A panel that has learned the steps (ten ticks each) for a game in dir, learning still on.
void learnSteps(LearnCase& f, const testsupport::TempDir& dir, const std::vector<ReviewStep>& steps)
{
    // The game has to be set before learning starts: a change of game stops learning and forgets
    // the records. It also decides where the names file goes, here g.placement.tsv in dir.
    f.p().setGame(dir.file("g.gam"), {});
    f.learnButton()->setChecked(true);
    for (const ReviewStep& s : steps)
        f.show(QString::fromLatin1(s.text), 10, s.lit);
}

QTableWidget* reviewTable(QDialog* d)
{
    return d->findChild<QTableWidget*>(QStringLiteral("learnedTable"));
}

// A cell without an item reads as empty text, so this cannot tell a missing item from an empty
// one.
QString reviewCell(QTableWidget* t, int row, int column)
{
    return t->item(row, column) ? t->item(row, column)->text() : QString();
}

// Also gives Unchecked for a row that has no tick box at all. Where that difference matters, the
// test looks at whether the item holds a CheckStateRole value.
Qt::CheckState tickOf(QTableWidget* t, int row)
{
    return t->item(row, 0)->checkState();
}

// Tells whether the user may change the tick. The flag does not stop setCheckState called from
// code, which the tests use to force a tick onto a row that should not have one.
bool tickable(QTableWidget* t, int row)
{
    return (t->item(row, 0)->flags() & Qt::ItemIsUserCheckable) != 0;
}

// Keeps only the section and lamp lines, in file order, so that the other lines of the names file
// do not matter to the comparison.
QStringList lampLines(const std::string& path)
{
    QStringList out;
    for (const QString& line : QString::fromUtf8(paneltest::readText(path)).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("lamp\t")) || line.startsWith(QLatin1String("section\t")))
            out << line;
    return out;
}

} // namespace

// Two steps may have seen the same lamp. The later row then starts unticked with a note naming the
// earlier one, but it can still be ticked, so saving has to check for duplicates again. A refused
// or failed save leaves the dialog open with its ticks.
TEST(LearnedNamesReview, SameLampForTwoNamesIsRefused)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    // Lamp 10 on two steps of five is no button lamp.
    learnSteps(
        f, dir,
        {{"1 HOLD 1", {10}}, {"2 HOLD 2", {11}}, {"3 START", {10}}, {"4 COLLECT", {12}}, {"5 CANCEL", {13}}});
    reviewWith(f, [&](QDialog* d) {
        EXPECT_FALSE(f.learnButton()->isChecked()) << "learning stops while the review is open";
        EXPECT_EQ(d->size(), QSize(820, 660));
        EXPECT_EQ(d->styleSheet(), placement::panelStyleSheet());
        QTableWidget* t = reviewTable(d);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->columnCount(), 4);
        EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Test"));
        EXPECT_EQ(t->horizontalHeaderItem(3)->text(), QStringLiteral("Note"));
        EXPECT_TRUE(t->verticalHeader()->isHidden());
        EXPECT_EQ(t->selectionMode(), QAbstractItemView::NoSelection);
        auto* save = d->findChild<QPushButton*>(QStringLiteral("learnSave"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isDefault());
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral(
            "5 rows from the lamp test: 5 lamps named, 0 to choose, 0 groups.\nTicked rows are saved as "
            "g.placement.tsv beside the game. Untick a row to leave it out; a name can be edited.")));

        ASSERT_EQ(t->rowCount(), 5);
        EXPECT_EQ(tickOf(t, 0), Qt::Checked);
        EXPECT_EQ(reviewCell(t, 0, 0), QStringLiteral("1"));
        EXPECT_EQ(reviewCell(t, 0, 2), QStringLiteral("10"));
        EXPECT_EQ(reviewCell(t, 0, 3), QString());
        EXPECT_EQ(tickOf(t, 2), Qt::Unchecked);
        EXPECT_TRUE(tickable(t, 2));
        EXPECT_EQ(reviewCell(t, 2, 3), QStringLiteral("same lamp as HOLD 1"));

        // Rows 0 and 2 are now both ticked for lamp 10, which the save must refuse before anything
        // is written.
        t->item(2, 0)->setCheckState(Qt::Checked);
        save->click();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0],
                  QStringLiteral("Lamp 10 is given to two names, HOLD 1 and START. Untick one of them."));
        EXPECT_EQ(boxes.icons[0], QMessageBox::Warning);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(tickOf(t, 2), Qt::Checked) << "the ticks stay as they were";

        // A write that fails is reported by the writer and keeps the dialog with its rows.
        t->item(0, 0)->setCheckState(Qt::Unchecked);
        // With row 0 unticked, lamp 10 belongs to START alone and the save gets past the duplicate
        // check as far as the writer, which is made to fail.
        f.p().dialogs.writeFile = [](const QString&, const QByteArray&) { return false; };
        save->click();
        ASSERT_EQ(f.answers.warnings.size(), 1u);
        EXPECT_TRUE(f.answers.warnings[0].startsWith(QStringLiteral("Could not write ")));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(t->rowCount(), 5);
        EXPECT_EQ(tickOf(t, 2), Qt::Checked);
        buttonNamed(d, QStringLiteral("Close"))->click();
    });
    // Neither the refused save nor the failed one may leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("g.placement.tsv"))));
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn more"));
    EXPECT_TRUE(f.status()->text().startsWith(QStringLiteral("Stopped: 5 lamps named")));
    EXPECT_TRUE(f.p().findChildren<QDialog*>().isEmpty()) << "the review goes when it closes";
}

// Lamps 90 and 91 are lit on all three steps, so they count as the test's own button lamps. START
// lights nothing besides them, which leaves it without a lamp of its own, and its row offers the
// two in a combo box instead.
TEST(LearnedNamesReview, ButtonLampIsChosenFromTheCombo)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    f.m.captions = {{90, QStringLiteral("Start")}};
    learnSteps(f, dir, {{"1 HOLD 1", {10, 90, 91}}, {"2 HOLD 2", {11, 90, 91}}, {"3 START", {90, 91}}});
    reviewWith(f, [&](QDialog* d) {
        QTableWidget* t = reviewTable(d);
        ASSERT_EQ(t->rowCount(), 3);
        // The combo's object name ends in the index of its row, so row 2 has "learnPick2".
        auto* pick = d->findChild<QComboBox*>(QStringLiteral("learnPick2"));
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(t->cellWidget(2, 2), pick);
        ASSERT_EQ(pick->count(), 3);
        EXPECT_EQ(pick->itemText(0), QStringLiteral("choose..."));
        EXPECT_EQ(pick->itemText(1), QStringLiteral("90 · Start button"));
        EXPECT_EQ(pick->itemText(2), QStringLiteral("91"));
        EXPECT_EQ(reviewCell(t, 2, 3),
                  QStringLiteral("the test lights its own buttons on every step, so which one this is "
                                 "cannot be seen: choose it"));
        EXPECT_EQ(tickOf(t, 2), Qt::Unchecked);
        // Choosing a lamp ticks the row and going back to "choose..." unticks it, so in normal use
        // the tick agrees with the combo.
        pick->setCurrentIndex(1);
        EXPECT_EQ(tickOf(t, 2), Qt::Checked);
        pick->setCurrentIndex(0);
        EXPECT_EQ(tickOf(t, 2), Qt::Unchecked);

        // Ticked by hand with "choose..." still shown: left out, and nothing else is ticked.
        t->item(0, 0)->setCheckState(Qt::Unchecked);
        t->item(1, 0)->setCheckState(Qt::Unchecked);
        t->item(2, 0)->setCheckState(Qt::Checked);
        auto* save = d->findChild<QPushButton*>(QStringLiteral("learnSave"));
        save->click();
        // A ticked row without a chosen lamp has nothing to write and is skipped. As it is the
        // only ticked row, the save ends with this message and the dialog stays open.
        ASSERT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("No rows are ticked.")});
        EXPECT_EQ(boxes.icons[0], QMessageBox::Information);
        EXPECT_TRUE(d->isVisible());

        // Index 2 is lamp 91. Row 1 stays unticked, so the file gets HOLD 1 with lamp 10 and START
        // with lamp 91, but not HOLD 2.
        pick->setCurrentIndex(2);
        t->item(0, 0)->setCheckState(Qt::Checked);
        save->click();
        EXPECT_FALSE(d->isVisible()) << "a successful save closes the review";
    });
    EXPECT_EQ(lampLines(dir.file("g.placement.tsv")),
              (QStringList{QStringLiteral("section\tOther lamps"), QStringLiteral("lamp\t10\tHOLD 1\t1"),
                           QStringLiteral("lamp\t91\tSTART\t3")}));
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn more"));
    // The status counts what was learned and not what was picked in the dialog, so START is still
    // one to choose although its lamp has been saved.
    EXPECT_EQ(f.status()->text(),
              QStringLiteral("Stopped: 2 lamps named, 1 to choose\nSaved 2 lamp names in g.placement.tsv."));
}

// Seven rows: HOLD 1, HOLD 2 and START have one lamp each, REELS is the group, and MENU, SERVICE
// and MULTI have no number. MULTI lit two lamps but counts as not numbered, not as a second group.
TEST(LearnedNamesReview, GroupsUnnumberedStepsAndEditedNames)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    learnSteps(f, dir,
               {{"1 HOLD 1", {10}},
                {"2 HOLD 2", {11}},
                {"3 REELS", {20, 21}},
                {"MENU", {12}},
                {"SERVICE", {}},
                {"MULTI", {14, 15}},
                {"4 START", {13}}});
    reviewWith(f, [&](QDialog* d) {
        QTableWidget* t = reviewTable(d);
        ASSERT_EQ(t->rowCount(), 7);
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("7 rows from the lamp test: 3 lamps named, 0 to choose, 1 "
                                                   "group, 3 not numbered.\nTicked rows are "
                                                   "saved as g.placement.tsv beside the game. Untick a row "
                                                   "to leave it out; a name can be edited.")));

        struct RowCase {
            int row;
            const char* test;
            const char* lamp;
            bool hasTick;
            bool usable;
            const char* note;
        };
        const char* const kNotNumbered =
            "not one of the test's numbered steps (a menu text, or a key's message)";
        // Only a row with exactly one lamp can be ticked. The group has no box at all, SERVICE and
        // MULTI have a box that cannot be used, and MENU can be ticked but starts unticked since
        // it may not be a lamp's name.
        const RowCase rows[] = {
            {2, "3", "2 lamps", false, false, "a group of lamps: not written"},
            {3, "", "12", true, true, kNotNumbered},
            {4, "", "", true, false, kNotNumbered},
            {5, "", "2 lamps", true, false, kNotNumbered},
        };
        for (const RowCase& r : rows) {
            SCOPED_TRACE(r.row);
            EXPECT_EQ(reviewCell(t, r.row, 0), QString::fromLatin1(r.test));
            EXPECT_EQ(reviewCell(t, r.row, 2), QString::fromLatin1(r.lamp));
            // Asks for the role's value itself, because checkState() would report a missing box as
            // unticked.
            EXPECT_EQ(t->item(r.row, 0)->data(Qt::CheckStateRole).isValid(), r.hasTick);
            EXPECT_EQ(tickable(t, r.row), r.usable);
            EXPECT_EQ(reviewCell(t, r.row, 3), QString::fromLatin1(r.note));
            if (r.hasTick)
                EXPECT_EQ(tickOf(t, r.row), Qt::Unchecked);
        }
        EXPECT_EQ(t->item(2, 1)->flags(), Qt::ItemIsEnabled) << "a group's name is not edited";
        EXPECT_TRUE(t->item(0, 1)->flags() & Qt::ItemIsEditable);

        // A tab separates the columns of the names file, so one inside a name would shift the test
        // number into the wrong column. It becomes a space and the ends are trimmed, which turns
        // this back into "HOLD 1". The blank name in the next row is trimmed to nothing.
        t->item(0, 1)->setText(QStringLiteral(" HOLD\t1 "));
        t->item(1, 1)->setText(QStringLiteral("   "));
        t->item(3, 0)->setCheckState(Qt::Checked);
        // Rows that cannot be ticked are not written even when their box says so.
        t->item(2, 0)->setCheckState(Qt::Checked);
        t->item(5, 0)->setCheckState(Qt::Checked);
        d->findChild<QPushButton*>(QStringLiteral("learnSave"))->click();
    });
    EXPECT_TRUE(boxes.texts.empty());
    // HOLD 2 keeps its line with an empty name, because its lamp and number still count. MENU has
    // no test number, so its line ends after the name. The forced ticks on rows 2 and 5 add
    // nothing.
    EXPECT_EQ(lampLines(dir.file("g.placement.tsv")),
              (QStringList{QStringLiteral("section\tOther lamps"), QStringLiteral("lamp\t10\tHOLD 1\t1"),
                           QStringLiteral("lamp\t11\t\t2"), QStringLiteral("lamp\t12\tMENU"),
                           QStringLiteral("lamp\t13\tSTART\t4")}));
}

// HOLD 2 lit no lamp and no lamp was lit on both steps, so there are no button lamps to offer. The
// row gets a note in place of a combo and cannot be ticked, as it has no lamp to save.
TEST(LearnedNamesReview, WithoutButtonLampsNothingToChoose)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    learnSteps(f, dir, {{"1 HOLD 1", {10}}, {"2 HOLD 2", {}}});
    reviewWith(f, [&](QDialog* d) {
        QTableWidget* t = reviewTable(d);
        ASSERT_EQ(t->rowCount(), 2);
        EXPECT_EQ(t->cellWidget(1, 2), nullptr);
        EXPECT_EQ(reviewCell(t, 1, 2), QString());
        EXPECT_EQ(reviewCell(t, 1, 3), QStringLiteral("no lamp seen for it"));
        EXPECT_EQ(tickOf(t, 1), Qt::Unchecked);
        EXPECT_FALSE(tickable(t, 1));
        buttonNamed(d, QStringLiteral("Close"))->click();
    });
    EXPECT_TRUE(boxes.texts.empty());
}

// Clearing the records cannot be undone, so the dialog asks first. No leaves the dialog and both
// records as they were; Yes closes it and puts the panel back to its state before learning.
TEST(LearnedNamesReview, StartAgainAsksFirst)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    learnSteps(f, dir, {{"1 HOLD 1", {10}}, {"2 HOLD 2", {11}}});
    reviewWith(f, [&](QDialog* d) {
        // The answer has to be set before the click, because the question is asked and answered
        // while the click is being handled.
        boxes.answer = QMessageBox::No;
        buttonNamed(d, QStringLiteral("Start again"))->click();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Forget everything learned so far?"));
        EXPECT_EQ(boxes.icons[0], QMessageBox::Question);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(f.p().learner.records.size(), 2u);
        boxes.answer = QMessageBox::Yes;
        buttonNamed(d, QStringLiteral("Start again"))->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(f.p().learner.records.empty());
    EXPECT_EQ(f.p().machineMs, 0);
    EXPECT_EQ(f.p().lastTextMs, -1);
    EXPECT_TRUE(f.p().learnedLampNames().empty());
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn from test mode"));
    EXPECT_FALSE(f.reviewButton()->isEnabled());
    EXPECT_TRUE(f.status()->isHidden());
}

// Opening the review stops learning, and this button closes it and turns learning on again. That
// must neither clear the records nor add machine time, so the next step is appended as the third
// record.
TEST(LearnedNamesReview, KeepLearningGoesOnWithTheRecords)
{
    testsupport::TempDir dir;
    ToolBoxes boxes;
    LearnCase f;
    learnSteps(f, dir, {{"1 HOLD 1", {10}}, {"2 HOLD 2", {11}}});
    const double ms = f.p().machineMs;
    reviewWith(f, [&](QDialog* d) { buttonNamed(d, QStringLiteral("Keep learning"))->click(); });
    EXPECT_TRUE(f.learnButton()->isChecked());
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Stop learning"));
    EXPECT_EQ(f.p().learner.records.size(), 2u);
    EXPECT_EQ(f.p().machineMs, ms);
    f.show(QStringLiteral("3 START"), 10, {12});
    EXPECT_EQ(f.p().learner.records.size(), 3u);
    // One sample for each of the ten ticks, which shows that the new step was counted from its own
    // beginning.
    EXPECT_EQ(f.p().learner.records[2].samples, 10);
}
