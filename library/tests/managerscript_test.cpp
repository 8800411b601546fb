// The script steps of the Game Manager over the fixture store: what each command word changes in
// the window, the filter window and the list, the lines it answers with, and the dump's format.
#include "library/tests/managerwindowfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

namespace {

// Drives the manager through uiTest() and gathers its answers. The names are brought into the
// public section so that the checks in the command table can use them through a ManagerScript
// reference.
class ManagerScript : public ShownManager {
public:
    using ShownManager::env;
    using ShownManager::impl;
    using ShownManager::m;
    // The answers since the last run(), without their line ends.
    QStringList lines;
    void SetUp() override
    {
        // The base class goes first; the output hook is set on the manager afterwards, so lines
        // written during the base set-up are not gathered.
        ShownManager::SetUp();
        // Every answer must come as one whole line with its newline. That byte is cut off here, so
        // the expected texts are written without it.
        m->scriptOutput = [this](const QByteArray& line) {
            EXPECT_TRUE(line.endsWith('\n')) << line.toStdString();
            lines << QString::fromLocal8Bit(line.chopped(1));
        };
    }
    // Runs one command and returns what it answered before uiTest() came back. The result is a
    // copy, so an earlier answer stays valid after the next run() has cleared the list.
    QStringList run(const char* command, const QString& argument = {})
    {
        lines.clear();
        m->uiTest(QString::fromLatin1(command), argument);
        return lines;
    }
    // Null if the filter window has no such name or if it belongs to something other than a
    // button.
    QAbstractButton* filterBox(const char* name) const
    {
        return qobject_cast<QAbstractButton*>(impl.filterForm->find(QString::fromLatin1(name)));
    }
    // Finds a platform's check box by its exact title. Entries of techBoxes may be null and are
    // passed over.
    QCheckBox* tech(const char* title) const
    {
        for (const auto& b : impl.techBoxes)
            if (b && b->text() == QLatin1String(title))
                return b;
        return nullptr;
    }
    // Active while a filter change waits to be applied. The tests read it to tell a change that
    // was scheduled from one that has already reached the list.
    QTimer* refreshTimer() const
    {
        return qobject_cast<QTimer*>(impl.filterForm->find(QStringLiteral("RefreshTimer")));
    }
    // The first column of the current row, or an empty string when no row is current, so a check
    // never reads through a null item.
    QString currentName() const
    {
        return impl.list->currentItem() ? impl.list->currentItem()->text(0) : QString();
    }
};

// Lines as one text, so that a failure prints them.
std::string text(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string text(const QString& line)
{
    return line.toStdString();
}

// The index of a technology in the manager's list.
int techIndex(const Manager::Impl& impl, const char* title)
{
    // The same index addresses techExcluded. It is -1 for an unknown title, so pass only titles
    // that the fixture store has.
    return int(impl.technologies.indexOf(QString::fromLatin1(title)));
}

} // namespace

// Works through one table of commands on a single manager. The cases build on each other: a
// refused "sel juliet" is expected to leave the Juliet of the case before. A case added, removed
// or moved must leave the state that the next ones start from.
TEST_F(ManagerScript, CommandsActAsTheUserWouldAndTellWhatTheyMiss)
{
    // said holds the exact answer, where an empty list means the command must stay silent. check
    // looks at the state afterwards and may be null when the answer says enough.
    struct Case {
        const char* name;
        const char* command;
        QString argument;
        QStringList said;
        std::function<void(ManagerScript&)> check;
    };
    // Both pictures go into the environment's own folder, where no earlier run can have left a
    // file of that name.
    const QString shot = QString::fromStdString(env.dir.path()) + QStringLiteral("/manager.png");
    const QString filterShot = QString::fromStdString(env.dir.path()) + QStringLiteral("/filter.png");
    const Case cases[] = {
        {"sel takes the exact name",
         "sel",
         "Juliet",
         {},
         [](ManagerScript& t) {
             EXPECT_EQ(t.currentName(), "Juliet");
             // A failed ASSERT leaves this check only, not the test; it keeps the next line from
             // reading through a null row.
             ASSERT_NE(t.impl.selectedRow(), nullptr);
             EXPECT_EQ(t.impl.selectedRow()->text(0), "Juliet");
         }},
        {"sel in other letter case finds nothing",
         "sel",
         "juliet",
         {"[UITEST] gm: no row juliet"},
         [](ManagerScript& t) { EXPECT_EQ(t.currentName(), "Juliet"); }},
        {"sel of an unlisted game",
         "sel",
         "Charlie Work",
         {"[UITEST] gm: no row Charlie Work"},
         [](ManagerScript& t) { EXPECT_EQ(t.currentName(), "Juliet"); }},
        {"tick clicks the filter box",
         "tick",
         "ShowWIPs",
         {},
         [](ManagerScript& t) {
             // The box changes at once, but the list does not: the click only starts the timer,
             // and the refresh case below applies it.
             EXPECT_TRUE(t.filterBox("ShowWIPs")->isChecked());
             EXPECT_TRUE(t.refreshTimer()->isActive());
         }},
        {"tick of a box that is not there",
         "tick",
         "ShowEverything",
         {"[UITEST] gm: no box ShowEverything"},
         [](ManagerScript& t) { EXPECT_TRUE(t.filterBox("ShowWIPs")->isChecked()); }},
        {"refresh fills the list at once",
         "refresh",
         {},
         {},
         [](ManagerScript& t) {
             // refresh does the timer's work itself and stops it, so the list is not filled a
             // second time. With ShowWIPs ticked the list holds the two works in progress instead
             // of the usual eight games, not in addition to them.
             EXPECT_FALSE(t.refreshTimer()->isActive());
             EXPECT_EQ(rowNames(*t.impl.list), QStringList({"Charlie Work", "Hotel Tinker"}));
         }},
        {"tick again", "tick", "ShowWIPs", {}, [](ManagerScript& t) { t.impl.applyFilterTags(); }},
        {"platform MPU4=0 unticks and excludes",
         "platform",
         "MPU4=0",
         {},
         [](ManagerScript& t) {
             // The part before the = is the box title, the part after it the wanted state.
             // Unticking sets the platform's exclusion flag and schedules a refresh.
             EXPECT_FALSE(t.tech("MPU4")->isChecked());
             EXPECT_TRUE(t.impl.techExcluded[techIndex(t.impl, "MPU4")]);
             EXPECT_TRUE(t.refreshTimer()->isActive());
         }},
        {"platform MPU4=0 again changes nothing",
         "platform",
         "MPU4=0",
         {},
         [](ManagerScript& t) {
             // The command names a state and is no toggle: a plain second click would have ticked
             // the box again.
             EXPECT_FALSE(t.tech("MPU4")->isChecked());
             EXPECT_TRUE(t.impl.techExcluded[techIndex(t.impl, "MPU4")]);
         }},
        {"platform MPU5=1 on a ticked box changes nothing",
         "platform",
         "MPU5=1",
         {},
         [](ManagerScript& t) {
             // The same from the other side: a box that already has the wanted state is left
             // alone, and its flag stays clear.
             EXPECT_TRUE(t.tech("MPU5")->isChecked());
             EXPECT_FALSE(t.impl.techExcluded[techIndex(t.impl, "MPU5")]);
         }},
        {"platform titles count letter case",
         "platform",
         "mpu5=0",
         {"[UITEST] gm: no platform mpu5=0"},
         [](ManagerScript& t) { EXPECT_TRUE(t.tech("MPU5")->isChecked()); }},
        {"platform without = has no title",
         "platform",
         "MPU5",
         {"[UITEST] gm: no platform MPU5"},
         [](ManagerScript& t) { EXPECT_TRUE(t.tech("MPU5")->isChecked()); }},
        {"platform MPU4=1 ticks it again",
         "platform",
         "MPU4=1",
         {},
         [](ManagerScript& t) {
             // Ticking clears the flag again, which puts the platforms back as they were for the
             // filter cases that follow.
             EXPECT_TRUE(t.tech("MPU4")->isChecked());
             EXPECT_FALSE(t.impl.techExcluded[techIndex(t.impl, "MPU4")]);
         }},
        {"name sets the filter and waits for the timer",
         "name",
         "club",
         {},
         [](ManagerScript& t) {
             // The command writes into the filter window's own edit field, so the rest of the way
             // is that of a typed name.
             EXPECT_EQ(
                 qobject_cast<QLineEdit*>(t.impl.filterForm->find(QStringLiteral("FilterName")))->text(),
                 "club");
             EXPECT_TRUE(t.refreshTimer()->isActive());
             // Eight is the unfiltered count. It is back because the check of "tick again" called
             // applyFilterTags() itself, as the cases that empty the name and the tags do.
             EXPECT_EQ(t.impl.listedCount, 8) << "nothing is filtered before the refresh";
         }},
        {"refresh applies the name",
         "refresh",
         {},
         {},
         [](ManagerScript& t) { EXPECT_EQ(rowNames(*t.impl.list), QStringList({"Alpha Club"})); }},
        {"name emptied", "name", "", {}, [](ManagerScript& t) { t.impl.applyFilterTags(); }},
        {"tags sets the edit text and schedules",
         "tags",
         "fruit",
         {},
         [](ManagerScript& t) {
             // The combo box is read through its current text, since the tag is set as edit text
             // and need not be picked from the drop-down list.
             EXPECT_EQ(qobject_cast<QComboBox*>(t.impl.filterForm->find(QStringLiteral("FilterTags")))
                           ->currentText(),
                       "fruit");
             EXPECT_TRUE(t.refreshTimer()->isActive());
         }},
        {"refresh applies the tags",
         "refresh",
         {},
         {},
         [](ManagerScript& t) {
             // Bravo Fruits would also fit by name, but Foxtrot Master can only be here for its
             // tag.
             EXPECT_EQ(rowNames(*t.impl.list), QStringList({"Bravo Fruits", "Foxtrot Master"}));
         }},
        {"tags emptied", "tags", "", {}, [](ManagerScript& t) { t.impl.applyFilterTags(); }},
        {"col sorts by played",
         "col",
         "4",
         {},
         [](ManagerScript& t) {
             // A newly chosen column starts upwards, with direction 1, so the least played game
             // comes first.
             EXPECT_EQ(t.impl.sortedColumn, 4);
             EXPECT_EQ(t.impl.sortDirection, 1);
             EXPECT_EQ(rowNames(*t.impl.list).first(), "Kilo");
         }},
        {"col again turns the order",
         "col",
         "4",
         {},
         [](ManagerScript& t) {
             // Asking for the sorted column again flips the direction from 1 to -1. In the next
             // case 15 is one past the last index, 14, and must leave the sorting alone. The
             // colwidth cases below treat bad input the same way: anything but two parts, or a
             // column that does not exist, changes nothing and gives no answer.
             EXPECT_EQ(t.impl.sortDirection, -1);
             EXPECT_EQ(rowNames(*t.impl.list).first(), "Alpha Club");
         }},
        {"col past the columns",
         "col",
         "15",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.sortedColumn, 4); }},
        {"col back to the names",
         "col",
         "0",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.sortedColumn, 0); }},
        {"colwidth sets one column",
         "colwidth",
         "3=77",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.list->columnWidth(3), 77); }},
        {"colwidth without two parts",
         "colwidth",
         "3",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.list->columnWidth(3), 77); }},
        {"colwidth with three parts",
         "colwidth",
         "3=90=1",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.list->columnWidth(3), 77); }},
        {"colwidth past the columns",
         "colwidth",
         "15=50",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.list->columnWidth(3), 77); }},
        {"tab shows another page",
         "tab",
         "1",
         {},
         [](ManagerScript& t) { EXPECT_EQ(t.impl.managerTab->currentIndex(), 1); }},
        {"act clicks a filter window button",
         "act",
         "ResetButton",
         {},
         [](ManagerScript& t) { EXPECT_TRUE(t.refreshTimer()->isActive()); }},
        {"act triggers a window action",
         "act",
         "ShowFileNames1",
         {},
         [](ManagerScript& t) {
             // The action is a toggle, and the heading of the first column follows it. The next
             // case triggers it once more, so that later cases see game names again.
             EXPECT_TRUE(t.impl.useFileNames);
             EXPECT_EQ(t.impl.list->headerItem()->text(0).toStdString(), "File Name");
         }},
        {"act on the action again",
         "act",
         "ShowFileNames1",
         {},
         [](ManagerScript& t) { EXPECT_FALSE(t.impl.useFileNames); }},
        {"act opens the filter window from the menu bar",
         "act",
         "Filter",
         {},
         [](ManagerScript& t) { EXPECT_TRUE(t.impl.filterForm->window->isVisible()); }},
        {"act on a submenu is no miss",
         "act",
         "Display1",
         {},
         [](ManagerScript& t) { EXPECT_FALSE(t.impl.useFileNames); }},
        {"act of nothing", "act", "NoSuchThing", {"[UITEST] gm: no action NoSuchThing"}, nullptr},
        {"filtershot saves the filter window",
         "filtershot",
         filterShot,
         {},
         [filterShot](ManagerScript& t) {
             // Read back from disk: the picture must load, and its size is the window's logical
             // size times the device pixel ratio.
             const QImage saved(filterShot);
             ASSERT_FALSE(saved.isNull());
             EXPECT_EQ(saved.size(),
                       t.impl.filterForm->window->size() * t.impl.filterForm->window->devicePixelRatio());
         }},
        {"a command word in other letter case", "Dump", {}, {"[UITEST] gm: unknown Dump"}, nullptr},
        {"an empty command word", "", "sel", {"[UITEST] gm: unknown "}, nullptr},
    };
    // The answers are compared as one joined text, so a missing, extra or reordered line shows up
    // in the failure message together with the name of the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(run(c.command, c.argument)), text(c.said));
        // The cases without a check hold an empty std::function, and calling one would throw.
        if (c.check)
            c.check(*this);
    }
    // Kept out of the table because the answer contains the window's size, which is read from the
    // live window.
    const QStringList said = run("shot", shot);
    const QSize size = m->window()->size();
    EXPECT_EQ(text(said),
              text(QStringLiteral("[UITEST] gm: shot %1x%2").arg(size.width()).arg(size.height())));
    const QImage saved(shot);
    ASSERT_FALSE(saved.isNull()) << "the shot is saved under its name";
    // The answer gives the logical size while the file is in device pixels; at a ratio of 2 the
    // picture is twice as wide as the line says.
    EXPECT_EQ(saved.size(), size * m->window()->devicePixelRatio());

    // A name whose format is unknown, or in a folder that is not there: no file, the size told.
    for (const QString& bad :
         {QString::fromStdString(env.dir.path()) + QStringLiteral("/manager.nosuchformat"),
          QString::fromStdString(env.dir.path()) + QStringLiteral("/gone/manager.png")}) {
        SCOPED_TRACE(bad.toStdString());
        // The answer is the same as for a shot that was saved, so the line is no proof of a file:
        // a script has to look for the file itself.
        EXPECT_EQ(text(run("shot", bad)), text(said));
        EXPECT_FALSE(QFileInfo::exists(bad));
    }
}

// Checks the dump line by line. The notes file is given with its length, 27, because it contains
// zero bytes at which a plain C string would end: 19 letters of name, a zero, 5 letters and two
// more zeros.
TEST_F(ManagerScript, DumpTellsTheWholeState)
{
    // The details panel shows the name from the game's notes file.
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/Juliet.db"),
                           QByteArray("Juliet of the Reels\0Maker\0\0\0\0\0\0\0\0", 27)));
    run("sel", QStringLiteral("Juliet"));
    const QStringList said = run("dump");
    const QString head =
        QStringLiteral(
            "[UITEST] gm: folder %1 db %2 records 12 listed 8 in 4740 out 3705 nonrunners 3 wips 2 "
            "random 7 sort 0/1 platforms [Impact,MPU3,MPU4,MPU5,Scorpion 4,System 80] excluded "
            "[000000] tags [club,clubland,fruit] visible 1")
            .arg(m->mainFolder(), m->storeFolder() + QStringLiteral("/gamesZ20.0.db"));
    // One head line, eight rows, seven games of the random pool and one info line make 17. The
    // indexes below rest on this: rows at 1 to 8, pool at 9 to 15, info at 16.
    ASSERT_EQ(said.size(), 1 + 8 + 7 + 1) << said.join('\n').toStdString();
    EXPECT_EQ(text(said[0]), text(head));
    // The rows in view order, fifteen columns each, the selected one marked.
    QStringList rows = said.mid(1, 8);
    // Cuts each row at its first separator, which leaves the prefix and the name. The order can
    // then be checked without the other columns.
    for (QString& r : rows)
        r = r.section(QStringLiteral(" | "), 0, 0);
    EXPECT_EQ(text(rows), text(QStringList({"[UITEST] gm:   Alpha Club", "[UITEST] gm:   Bravo Fruits",
                                            "[UITEST] gm:   Echo Slave", "[UITEST] gm:   Foxtrot Master",
                                            "[UITEST] gm:   Golf Mpu Deluxe", "[UITEST] gm:   India Classic",
                                            "[UITEST] gm:   Juliet", "[UITEST] gm:   Kilo"})));
    // Fifteen columns have fourteen separators between them; empty columns must keep theirs, or
    // the fields of a row would shift.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(said[i].count(QStringLiteral(" | ")), 14) << said[i].toStdString();
    // Juliet is the seventh row. Its 45.00 is 450 of 1000 as a percentage, and the mark for the
    // selection follows the last column.
    EXPECT_EQ(text(said[7]),
              text(QStringLiteral(
                  "[UITEST] gm:   Juliet | 3 |  | MPU3 | 8 | 1000 | 450 | 45.00 |  |  |  |  |  | 0 | OK"
                  "   <selected>")));
    // The mark must be on row 7 and on no other.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(said[i].endsWith(QStringLiteral("   <selected>")), i == 7) << said[i].toStdString();
    QStringList pool;
    // The expected lines are built from the pool itself, so the test asks for the pool's own order
    // without fixing which games are in it.
    for (const QString& path : impl.randomPool)
        pool << QStringLiteral("[UITEST] gm:   random ") + path;
    EXPECT_EQ(text(said.mid(9, 7)), text(pool));
    EXPECT_EQ(text(said[16]), "[UITEST] gm:   info name 'Juliet of the Reels' runGame 1");

    // A platform left out shows in its flag, and the listed rows and sums follow the refresh.
    run("platform", QStringLiteral("MPU3=0"));
    // The platform command alone only schedules the change; without this refresh the dump would
    // still show the old rows and sums.
    run("refresh");
    const QStringList after = run("dump");
    ASSERT_FALSE(after.isEmpty());
    // Leaving out MPU3 takes Juliet away with its 1000 in and 450 out: 4740 becomes 3740, 3705
    // becomes 3255, and eight listed games become seven. The record count stays at 12.
    EXPECT_TRUE(after[0].contains(QStringLiteral(" records 12 listed 7 in 3740 out 3255 ")))
        << after[0].toStdString();
    // The flags stand in the order of the platforms, so the second one belongs to MPU3, which
    // follows Impact.
    EXPECT_TRUE(after[0].contains(QStringLiteral(" excluded [010000] "))) << after[0].toStdString();
}

TEST_F(ManagerScript, RandomDrawsFromThePoolAndRefillsIt)
{
    // The size is taken before the draw, as drawing changes the pool.
    const qsizetype before = impl.randomPool.size();
    QStringList said = run("random");
    ASSERT_EQ(said.size(), 1);
    ASSERT_TRUE(said[0].startsWith(QStringLiteral("[UITEST] gm: random -> ")));
    // The fixed text "[UITEST] gm: random -> " is 23 characters long; the rest is the path of the
    // drawn game.
    const QString first = said[0].mid(23);
    EXPECT_NE(m->findRecord(first), nullptr);
    // A drawn game leaves the pool, so it cannot come up again until the pool has been refilled.
    EXPECT_EQ(impl.randomPool.size(), before - 1);
    EXPECT_FALSE(impl.randomPool.contains(first));

    // A pool of one game: that game, then the pool is filled again and gives it once more.
    run("name", QStringLiteral("Juliet"));
    run("refresh");
    // The refresh rebuilds the pool from the filtered list, so a single listed game leaves exactly
    // one path to draw.
    ASSERT_EQ(impl.randomPool, QStringList{env.game(QStringLiteral("Juliet"))});
    // The first draw empties the pool. The second finds it empty, fills it from the list and takes
    // Juliet again, so the pool is empty after both.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(run("random")), text(QStringLiteral("[UITEST] gm: random -> ") + env.game("Juliet")));
        EXPECT_TRUE(impl.randomPool.isEmpty());
    }
    // An empty pool is no reason for a warning as long as there are listed games to refill it
    // from.
    EXPECT_TRUE(m.boxes.empty());

    // Nothing listed: the warning, and no line.
    run("name", QStringLiteral("no game is called this"));
    run("refresh");
    // Now the refill finds nothing either. The user gets a message box and the script gets no
    // line, so a script must not wait for an answer here.
    EXPECT_EQ(text(run("random")), "");
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].icon, ManagerDialogs::Warning);
    EXPECT_EQ(m.boxes[0].title, "Warning");
    EXPECT_EQ(m.boxes[0].text, "No Games Found!\r\n\r\nPerform a Database Scan or Clear Filters");
}

TEST_F(ManagerScript, WidthsAndKeys)
{
    // moveSection() takes visual positions, hence the lookup. Column 2 goes to the front, which
    // pushes columns 0 and 1 to positions 1 and 2 and makes column number and position differ.
    impl.list->header()->moveSection(impl.list->header()->visualIndex(2), 0);
    run("colwidth", QStringLiteral("0=120"));
    // The number is the column's own and not its place on screen: this sets the column that now
    // stands first.
    run("colwidth", QStringLiteral("2=33"));
    const QStringList said = run("widths");
    ASSERT_EQ(said.size(), 1);
    ASSERT_TRUE(said[0].startsWith(QStringLiteral("[UITEST] gm: widths ")));
    // The fixed text before the first item is 20 characters long. The items follow in column
    // order, each as width@position, so "33@0" stands third although its column is shown first.
    const QStringList items = said[0].mid(20).split(QLatin1Char(' '));
    ASSERT_EQ(items.size(), kListColumns);
    EXPECT_EQ(items[0], "120@1");
    EXPECT_EQ(items[1], QStringLiteral("%1@2").arg(impl.list->columnWidth(1)));
    EXPECT_EQ(items[2], "33@0");

    // F4 in the list leaves the manager for the main window.
    int back = 0;
    // Stands in for the main window's side: it counts the calls and hides the manager, which the
    // dump below then reports.
    m->host.back = [this, &back] {
        ++back;
        m->hide();
    };
    EXPECT_EQ(text(run("key", QStringLiteral("F4"))), "");
    EXPECT_EQ(back, 1);
    // "visible 0" is the last nine characters of the head line. value(0) yields an empty string if
    // there was no line, so the check fails without reading past the end.
    EXPECT_EQ(text(run("dump").value(0).right(9)), "visible 0");
}

// Uses its own environment and manager in place of the fixture, because it needs a store without
// records and a window that was not shown.
TEST(ManagerScriptEmpty, DumpOfAnEmptyList)
{
    // Declared before the manager, so it is destroyed after it and outlives it.
    WindowEnv env;
    TestManager m;
    QStringList lines;
    m->scriptOutput = [&lines](const QByteArray& line) { lines << QString::fromLocal8Bit(line.chopped(1)); };
    m->uiTest(QStringLiteral("dump"), QString());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(
        text(lines[0]),
        text(QStringLiteral("[UITEST] gm: folder %1 db %2 records 0 listed 0 in 0 out 0 nonrunners 0 wips 0 "
                            "random 0 sort 0/1 platforms [] excluded [] tags [] visible 0")
                 .arg(m->mainFolder(), m->storeFolder() + QStringLiteral("/gamesZ20.0.db"))));
    // With no rows and no random pool to list, one line remains after the head.
    EXPECT_EQ(lines.size(), 2) << text(lines);
    lines.clear();
    m->uiTest(QStringLiteral("sel"), QStringLiteral("Anything"));
    m->uiTest(QStringLiteral("random"), QString());
    // A missing row is told in the output, while the draw from an empty list answers with the
    // message box checked below, so the two commands together give a single line.
    EXPECT_EQ(text(lines), "[UITEST] gm: no row Anything");
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].title, "Warning");
}
