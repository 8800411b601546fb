// The games library of the shell: its rows and statistics line, the list and picture views under
// the tabs and the search, the painters of rows and cards, and the details of the chosen game,
// driven through the shell's real widgets on the offscreen platform.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "base/testsupport/tempdir.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "machine/host/settingsstore.h"
#include "shell/glyphs.h"
#include "shell/librarydelegates.h"
#include "shell/libraryrows.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/widgetkit.h"
#include "ui/hosts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vorn::LibraryRow;
using vorn::openSettings;

// Builds a row that counts as running, since the status is exactly "OK", and not as work in
// progress, since wip is empty. Each row gets the system MPU4, so a test that groups by technology
// must set the system itself to obtain another group.
LibraryRow row(const char* title, const char* path, const char* status = "OK", const char* wip = "")
{
    LibraryRow r;
    r.title = QString::fromUtf8(title);
    r.path = QString::fromUtf8(path);
    r.status = QString::fromUtf8(status);
    r.wip = QString::fromUtf8(wip);
    r.system = QStringLiteral("MPU4");
    return r;
}

// The name is what links a machine to a row: a row is matched when exactly one machine bears its
// title. Leaving type or cabinet empty gives a match that fills in the maker alone.
MachineRecord machine(const char* name, const char* maker, const char* type = "", const char* cabinet = "")
{
    MachineRecord m;
    m.name = QString::fromUtf8(name);
    m.manufacturer = QString::fromUtf8(maker);
    m.type = QString::fromUtf8(type);
    m.cabinet = QString::fromUtf8(cabinet);
    return m;
}

// A shell of its own with its own machine database and picture cache, shown 1280 x 900, and
// the library settings cleared before and after.
struct LibraryShell : ::testing::Test {
    MachineDatabase database;
    PictureCache pictures;
    // The widget that the shell is built on. It is declared after database and pictures, which the
    // shell is given by address, and TearDown resets it while both are still alive.
    std::unique_ptr<QWidget> host;
    // Not deleted by the fixture: the shell goes with host. Each makeShell points this at a new
    // shell, so a widget pointer fetched earlier by child(), list() or grid() must be fetched
    // again afterwards.
    vorn::Shell* shell = nullptr;
    testsupport::TempDir folder;

    static void clearSettings()
    {
        // openSettings() can hand back null, so the keys are removed only when there is a store.
        // Whoever adds a library setting that these tests change should add its key here, or the
        // value leaks into the next test.
        if (const std::unique_ptr<QSettings> s = openSettings())
            for (const char* key : {"libraryTab", "libraryView", "libraryShowWip", "libraryShowNonRunners",
                                    "libraryListColumns"})
                s->remove(QLatin1String(key));
    }
    void SetUp() override
    {
        // The settings go first, because the shell reads them while it is being built; a tab or
        // view left over from elsewhere would otherwise decide what the first list shows.
        clearSettings();
        database.replaceMachines({}, {}, {});
        makeShell();
    }
    void TearDown() override
    {
        host.reset();
        clearSettings();
    }
    // Replaces the whole window and shell, which is how the tests imitate a new start of the
    // program: settings written before the call are picked up, while database and pictures carry
    // over. It returns void because the ASSERT macro inside needs that.
    void makeShell()
    {
        host = std::make_unique<QWidget>();
        host->setWindowFlag(Qt::FramelessWindowHint);
        shell = new vorn::Shell(host.get(), &database, &pictures);
        // Pinned to the United Kingdom so that the expected pound amounts do not depend on the
        // locale of the computer running the tests.
        shell->moneyLocale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        host->setGeometry(0, 0, 1280, 900);
        shell->setGeometry(0, 0, 1280, 900);
        host->show();
        // Waits until the window is really shown. The later checks on scroll ranges, section
        // widths and focus need a window that has been laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // Looks a widget up by its object name and type. The result is null when either differs, and
    // the short accessors below use it unchecked, so renaming a widget in the shell means renaming
    // it here too.
    template <typename T> T* child(const char* name) const
    {
        return shell->findChild<T*>(QLatin1String(name));
    }
    QTreeWidget* list() const { return child<QTreeWidget>("vornList"); }
    QListWidget* grid() const { return child<QListWidget>("vornGrid"); }
    QLineEdit* search() const { return child<QLineEdit>("vornSearch"); }
    QString hiddenText() const { return child<QLabel>("vornHiddenText")->text(); }
    QString details() const { return child<QLabel>("vornDetailsText")->text(); }
    // Calls fillList directly after setting the text, so the list and the hidden line already
    // answer the new query when this returns and the test need not wait.
    void setQuery(const QString& q)
    {
        search()->setText(q);
        shell->fillList();
    }
    void checkTab(int i)
    {
        // The order has to follow the tab values, as checkTab takes them as the index:
        // vorn::RatedGames picks the last name here and is saved as 4 under libraryTab.
        static const char* const kTabs[] = {"vornTabAll", "vornTabMaker", "vornTabType", "vornTabTech",
                                            "vornTabRated"};
        child<QAbstractButton>(kTabs[i])->click();
    }
    // Column 0 texts of the list in tree order, groups marked with "#".
    QStringList listed() const
    {
        // Walks parents before their children, so a group is followed by its games. A group is
        // recognised by having children; a game has none and appears under its bare title.
        QStringList out;
        for (QTreeWidgetItemIterator it(list()); *it; ++it)
            out << ((*it)->childCount() > 0 ? QStringLiteral("#") : QString()) + (*it)->text(0);
        return out;
    }
    // Gives a file name inside the test's temporary folder, for the tests that need files on disk
    // rather than the made-up /g/ paths.
    QString path(const QString& name) const
    {
        return QString::fromStdString(folder.file(name.toStdString()));
    }
};

// The empty subclasses only give the tests separate suite names over the same fixture, so that one
// area can be run by filter.
struct ShellLibraryRows : LibraryShell {};
struct ShellLibraryList : LibraryShell {};
struct ShellDelegates : LibraryShell {};
struct ShellDetails : LibraryShell {};

// The label is added outside the pattern, so the percent sign in "%: " never meets arg(). Both
// values go into a single arg() call, so a value that held a marker such as %1 would not be
// replaced in turn.
QString statValue(const char* label, const QString& value, const char* colour)
{
    return QString::fromUtf8(label) +
           QStringLiteral("<b style='color:%1'>%2</b>").arg(QLatin1String(colour), value);
}

} // namespace

// Checks each case twice, once through libraryStatistics itself and once through the label that
// setGames fills, so the function and its display cannot drift apart.
TEST_F(ShellLibraryRows, StatisticsLine)
{
    const QString sep = QStringLiteral("&nbsp;<span style='color:#3A3D42'>|</span>&nbsp;");
    auto line = [&](const QStringList& parts) { return parts.join(sep); };
    // Green is the normal colour and the one for a zero count. Red marks non-runners, a loss and a
    // percentage that goes with it; blue marks work in progress.
    const QString g = QStringLiteral("#52d03a"), r = QStringLiteral("#ff4a3a"), b = QStringLiteral("#5aa8ff");
    auto part = [](const char* label, const char* value, const QString& colour) {
        return statValue(label, QString::fromUtf8(value), colour.toLatin1().constData());
    };
    // Carries money on purpose: the expected line still says In £0, which shows that a game in
    // progress is left out of the sums as well as out of the total.
    LibraryRow wipRunning = row("W", "/g/w.gam", "OK", "Yes");
    wipRunning.moneyIn = QStringLiteral("500");
    // Amounts are in tenths of a pound, and the result is seen from the player's side, out minus
    // in: 10000 - 12345 = -2345, shown as -£234. The percentage is out over in: 10000 / 12345
    // gives 81.00.
    LibraryRow money = row("M", "/g/m.gam");
    money.moneyIn = QStringLiteral("12345");
    money.moneyOut = QStringLiteral("10000");
    // "lots" is no number and counts as 0, while the 9 coming out is less than one pound and shows
    // as £0. With nothing paid in there is nothing to divide by, and the percentage stays 0.00.
    LibraryRow junk = row("J", "/g/j.gam");
    junk.moneyIn = QStringLiteral("lots");
    junk.moneyOut = QStringLiteral("9");
    struct Case {
        const char* name;
        std::vector<LibraryRow> rows;
        QString expected;
    };
    const Case cases[] = {
        {"empty",
         {},
         line({part("Total: ", "0", g), part("In: ", "£0", g), part("Out: ", "£0", g),
               part("Profit/Loss: ", "£0", g), part("%: ", "0.00", g), part("Non Runners: ", "0", g),
               part("WIP's: ", "0", g)})},
        {"a running WIP game counts as WIP only",
         {wipRunning},
         line({part("Total: ", "0", g), part("In: ", "£0", g), part("Out: ", "£0", g),
               part("Profit/Loss: ", "£0", g), part("%: ", "0.00", g), part("Non Runners: ", "0", g),
               part("WIP's: ", "1", b)})},
        {"a WIP non-runner counts twice",
         {row("X", "/g/x.gam", "ROM missing", "Yes")},
         line({part("Total: ", "0", g), part("In: ", "£0", g), part("Out: ", "£0", g),
               part("Profit/Loss: ", "£0", g), part("%: ", "0.00", g), part("Non Runners: ", "1", r),
               part("WIP's: ", "1", b)})},
        {"ok in lower case does not run",
         {row("L", "/g/l.gam", "ok")},
         line({part("Total: ", "0", g), part("In: ", "£0", g), part("Out: ", "£0", g),
               part("Profit/Loss: ", "£0", g), part("%: ", "0.00", g), part("Non Runners: ", "1", r),
               part("WIP's: ", "0", g)})},
        {"in 12345 out 10000",
         {money},
         line({part("Total: ", "1", g), part("In: ", "£1,234", g), part("Out: ", "£1,000", g),
               part("Profit/Loss: ", "-£234", r), part("%: ", "81.00", r), part("Non Runners: ", "0", g),
               part("WIP's: ", "0", g)})},
        {"text that is no number counts 0",
         {junk},
         line({part("Total: ", "1", g), part("In: ", "£0", g), part("Out: ", "£0", g),
               part("Profit/Loss: ", "£0", g), part("%: ", "0.00", g), part("Non Runners: ", "0", g),
               part("WIP's: ", "0", g)})},
    };
    auto* label = child<QLabel>("vornStatistics");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vorn::libraryStatistics(c.rows, shell->moneyLocale), c.expected);
        shell->setGames(c.rows);
        EXPECT_EQ(label->text(), c.expected);
    }
}

// The amounts are tenths of a pound and the tenths are cut off, not rounded: 12345 becomes £1,234
// and -2345 becomes -£234. Nine tenths either way give £0, with no minus sign left on the zero.
// INT64_MIN is there because its positive counterpart does not fit in 64 bits, so simply negating
// it first would overflow.
TEST_F(ShellLibraryRows, MoneyTextAndColouredValue)
{
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        std::int64_t amount;
        const char* expected;
    };
    const Case cases[] = {
        {0, "£0"},
        {-9, "£0"},
        {9, "£0"},
        {-2345, "-£234"},
        {12345, "£1,234"},
        {123456789, "£12,345,678"},
        {INT64_MIN, "-£922,337,203,685,477,580"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(vorn::moneyText(gb, c.amount), QString::fromUtf8(c.expected));
    }
    // Each locale brings its own symbol and grouping.
    EXPECT_EQ(vorn::moneyText(QLocale(QLocale::German, QLocale::Germany), 12345670),
              QString::fromUtf8("€1.234.567"));
    EXPECT_EQ(vorn::colouredValue(QStringLiteral("<a&b>"), QColor(0xAB, 0x0C, 0xEF)),
              QStringLiteral("<b style='color:#ab0cef'>&lt;a&amp;b&gt;</b>"));
    // Sums are 64-bit: two amounts beyond 32 bits add up.
    LibraryRow big = row("B", "/g/b.gam");
    // 30000000000 twice makes 60000000000 tenths, thus £6,000,000,000. A single one of these
    // amounts already exceeds 32 bits, so both the parsing and the adding must be 64-bit.
    big.moneyIn = QStringLiteral("30000000000");
    LibraryRow big2 = row("C", "/g/c.gam");
    big2.moneyIn = QStringLiteral("30000000000");
    EXPECT_TRUE(vorn::libraryStatistics({big, big2}, gb).contains(QString::fromUtf8("£6,000,000,000")));
}

TEST_F(ShellLibraryRows, RowsComeFromTheWindowsCopyAndMatchTheDatabase)
{
    // Fills every text with its own index, so that a swapped pair of columns in libraryRowFrom
    // shows up as two wrong values. The twelfth text must not reach any field of the row.
    ShellGame g;
    for (int i = 0; i < 11; ++i)
        g.text[static_cast<std::size_t>(i)] = QStringLiteral("t%1").arg(i);
    g.text[11] = QStringLiteral("ignored");
    const LibraryRow r = vorn::libraryRowFrom(g);
    // Lists the fields in the order of the copied texts: index 0 must land in title, 5 in moneyIn,
    // 9 in status and 10 in path. Extending the copy means extending this list at the same place.
    const QString got[] = {r.title,    r.rating, r.version, r.system, r.played, r.moneyIn,
                           r.moneyOut, r.wip,    r.link,    r.status, r.path};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(got[i], QStringLiteral("t%1").arg(i));
    EXPECT_TRUE(r.maker.isEmpty() && !r.matched && r.candidates == 0);

    database.replaceMachines(
        {machine("Gold Rush", "Acme", "AWP", "Upright"), machine("Twin", "A"), machine("Twin", "B")},
        QStringLiteral("list.xlsx"), {});
    // The summary line on the error output is expected with this variable set. Both it and the
    // capture are in place before setGames, since the matching and its message happen inside that
    // call.
    const testsupport::ScopedEnv diag("VORN_IMPORT_FMDB", "1");
    const testsupport::StderrCapture err;
    shell->setGames(
        {row("Gold Rush", "/g/gold.gam"), row("Twin", "/g/twin.gam"), row("Nothing Like It", "/g/n.gam")});
    const QString said = QString::fromStdString(err.text());
    EXPECT_TRUE(said.contains(
        QStringLiteral("[vorn] library: 3 games; 1 match one machine, 1 share a name, 1 not found\n")))
        << said.toStdString();
    const std::vector<LibraryRow>& rows = shell->libraryRows();
    ASSERT_EQ(rows.size(), 3u);
    // The three rows show the three outcomes: one machine of that name fills in the facts, two
    // machines leave the row unmatched with candidates 2, and none leaves it at 0. An ambiguous
    // name is never settled by picking one.
    EXPECT_TRUE(rows[0].matched);
    EXPECT_EQ(rows[0].maker, QStringLiteral("Acme"));
    EXPECT_EQ(rows[0].machineType, QStringLiteral("AWP"));
    EXPECT_EQ(rows[0].cabinet, QStringLiteral("Upright"));
    EXPECT_EQ(rows[0].candidates, 1);
    EXPECT_FALSE(rows[1].matched);
    EXPECT_EQ(rows[1].candidates, 2);
    EXPECT_EQ(rows[2].candidates, 0);
    // Forgetting the database and matching again clears what the last match wrote.
    database.replaceMachines({}, {}, {});
    // setGames is not called again, so the rows are the same ones that carried Acme before.
    // Matching must empty the facts first, otherwise a maker from the forgotten database would
    // stay.
    shell->rematchRows();
    EXPECT_TRUE(shell->libraryRows()[0].maker.isEmpty());
    EXPECT_FALSE(shell->libraryRows()[0].matched);
}

// Follows the line under the list that counts hidden games: 15 rows of which 10 run, 2 are in
// progress and 3 do not run give 5 hidden, split over two links. The second half repeats this for
// one game that is both.
TEST_F(ShellLibraryList, HiddenGamesAndTheirLinks)
{
    std::vector<LibraryRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(row(QStringLiteral("Runner %1").arg(i).toUtf8().constData(),
                           QStringLiteral("/g/r%1.gam").arg(i).toUtf8().constData()));
    rows.push_back(row("Wip A", "/g/wa.gam", "OK", "Yes"));
    rows.push_back(row("Wip B", "/g/wb.gam", "OK", "Yes"));
    for (int i = 0; i < 3; ++i)
        rows.push_back(row(QStringLiteral("Broken %1").arg(i).toUtf8().constData(),
                           QStringLiteral("/g/b%1.gam").arg(i).toUtf8().constData(), "ROM missing"));
    shell->setGames(rows);
    EXPECT_EQ(list()->topLevelItemCount(), 10);
    EXPECT_EQ(hiddenText(), QStringLiteral("5 games hidden:"));
    auto* wip = child<QAbstractButton>("vornShowWip");
    auto* notRunning = child<QAbstractButton>("vornShowNonRunners");
    EXPECT_EQ(wip->text(), QStringLiteral("2 work in progress - show"));
    EXPECT_EQ(notRunning->text(), QStringLiteral("3 not running - show"));
    EXPECT_FALSE(child<QWidget>("vornHiddenLine")->isHidden());

    // A WIP non-runner counts as WIP and shows once either flag is on.
    struct Case {
        bool showWip, showNonRunners;
        int listed;
        const char* line;
    };
    const Case cases[] = {
        {false, false, 1, "1 game hidden:"},
        {true, false, 2, ""},
        {false, true, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showWip << c.showNonRunners);
        // Each case starts from cleared keys and writes both flags before makeShell, because the
        // flags have to be in the store when the new shell reads them.
        LibraryShell::clearSettings();
        if (const std::unique_ptr<QSettings> s = openSettings()) {
            s->setValue(QStringLiteral("libraryShowWip"), c.showWip);
            s->setValue(QStringLiteral("libraryShowNonRunners"), c.showNonRunners);
        }
        makeShell();
        shell->setGames({row("Fine", "/g/f.gam"), row("Both", "/g/both.gam", "ROM missing", "Yes")});
        EXPECT_EQ(list()->topLevelItemCount(), c.listed);
        EXPECT_EQ(hiddenText(), QLatin1String(c.line));
        // The game that is both is counted under work in progress, so its link vanishes as soon as
        // either flag shows the game. The link for non-runners has nothing of its own to count and
        // stays hidden in all three cases.
        EXPECT_EQ(child<QWidget>("vornShowWip")->isHidden(), c.showWip || c.showNonRunners);
        EXPECT_TRUE(child<QWidget>("vornShowNonRunners")->isHidden());
    }
    // The link shows them and remembers it.
    LibraryShell::clearSettings();
    makeShell();
    shell->setGames({row("Fine", "/g/f.gam"), row("Both", "/g/both.gam", "ROM missing", "Yes")});
    child<QAbstractButton>("vornShowWip")->click();
    EXPECT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_TRUE(child<QWidget>("vornHiddenLine")->isHidden());
    EXPECT_TRUE(openSettings()->value(QStringLiteral("libraryShowWip")).toBool());
}

TEST_F(ShellLibraryList, SearchFindsFileTitleAndFacts)
{
    // Gives Cash Cow a maker and a type that appear neither in its title nor in its file name, so
    // a hit on "BARCREST" or "club" can only come from the matched facts.
    database.replaceMachines({machine("Cash Cow", "Barcrest", "Club")}, QStringLiteral("list.xlsx"), {});
    // "gold" finds Fortune through its file GoldRush.gam. The title with two spaces is listed with
    // one.
    shell->setGames({row("Fortune", "/g/GoldRush.gam"), row("Gold  Rush", "/g/two.gam"),
                     row("Cash Cow", "/g/cow.gam"), row("Hidden Gold", "/g/hg.gam", "ROM missing")});
    struct Case {
        const char* query;
        QStringList expected;
        const char* line;
    };
    // The query is trimmed and compared without regard to case, but as one piece: "gold rush" is
    // neither in GoldRush nor in the title that holds two spaces. The hidden count covers only
    // games that match too, so "gold" reports the broken game and "club" reports nothing.
    const Case cases[] = {
        {"gold", {QStringLiteral("Fortune"), QStringLiteral("Gold Rush")}, "1 game hidden:"},
        {"  gold ", {QStringLiteral("Fortune"), QStringLiteral("Gold Rush")}, "1 game hidden:"},
        {"gold rush", {}, "No game matches \u201Cgold rush\u201D."},
        {"BARCREST", {QStringLiteral("Cash Cow")}, ""},
        {"club", {QStringLiteral("Cash Cow")}, ""},
        {"hidden", {}, "No listed game matches \u201Chidden\u201D, but 1 hidden game does:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(hiddenText(), QString::fromUtf8(c.line));
    }
}

// On the rated tab a game without a rating is passed over altogether, whether it runs or not. The
// rated ones come with the highest rating first: Beta with 5 stands before Alpha with 2, against
// the alphabet.
TEST_F(ShellLibraryList, RatedTabPassesOverUnratedGames)
{
    LibraryRow a = row("Alpha", "/g/a.gam"), b = row("Beta", "/g/b.gam"), c = row("Gamma", "/g/c.gam");
    a.rating = QStringLiteral("2");
    b.rating = QStringLiteral("5");
    LibraryRow brokenUnrated = row("Delta", "/g/d.gam", "ROM missing");
    shell->setGames({a, b, c, brokenUnrated});
    checkTab(vorn::RatedGames);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    EXPECT_TRUE(hiddenText().isEmpty()) << "the unrated non-runner is not counted";
    EXPECT_EQ(openSettings()->value(QStringLiteral("libraryTab")).toInt(), 4);
    // With no rated game left the line is not empty but explains the blank list, and it has to be
    // visible although no hidden game is being counted.
    shell->setGames({c, brokenUnrated});
    EXPECT_EQ(hiddenText(), QStringLiteral("No game has a rating yet."));
    EXPECT_FALSE(child<QWidget>("vornHiddenLine")->isHidden());
}

// Covers how groups are named and ordered, first by maker with and without a database, then by
// technology, and ends with the second line of the cards, which depends on the same tab.
TEST_F(ShellLibraryList, GroupsOrderAndMissingTexts)
{
    LibraryRow up = row("Zed", "/g/z.gam"), low = row("Able", "/g/a.gam"), none = row("Mid", "/g/m.gam");
    LibraryRow other = row("Bee", "/g/b.gam");
    // Matching rewrites the makers, so the database is what holds them.
    database.replaceMachines({machine("Zed", "ACME"), machine("Able", "Acme"), machine("Other Acme", "Acme"),
                              machine("Bee", "Bell")},
                             QStringLiteral("list.xlsx"), {});
    shell->setGames({up, none, low, other});
    checkTab(vorn::ByManufacturer);
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("#Acme"), QStringLiteral("Able"), QStringLiteral("Zed"),
                           QStringLiteral("#Bell"), QStringLiteral("Bee"),
                           QStringLiteral("#Not in your machine database"), QStringLiteral("Mid")}));
    database.replaceMachines({}, {}, {});
    // Both calls are made here: rematchRows renews the facts in the rows, and fillList then builds
    // the groups from them. With the database empty all four games fall into a single group whose
    // heading says why.
    shell->rematchRows();
    shell->fillList();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("#No machine database imported (library menu)"),
                                     QStringLiteral("Able"), QStringLiteral("Bee"), QStringLiteral("Mid"),
                                     QStringLiteral("Zed")}));

    // "(no system)" sorts among the systems; equal titles keep the given order.
    LibraryRow s1 = row("One", "/g/1.gam"), s2 = row("Two", "/g/2.gam"), s3 = row("Three", "/g/3.gam");
    s1.system = QStringLiteral("MPU4");
    s2.system.clear();
    s3.system = QStringLiteral("Scorpion");
    // The two titles differ only in case and so sort as equal. The path checked below tells them
    // apart: twin-a was given first and must stay first, right after One in the MPU4 group.
    LibraryRow twinA = row("Twin", "/g/twin-a.gam"), twinB = row("twin", "/g/twin-b.gam");
    shell->setGames({s3, s1, s2, twinA, twinB});
    checkTab(vorn::ByTechnology);
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("#(no system)"), QStringLiteral("Two"), QStringLiteral("#MPU4"),
                           QStringLiteral("One"), QStringLiteral("Twin"), QStringLiteral("twin"),
                           QStringLiteral("#Scorpion"), QStringLiteral("Three")}));
    QTreeWidgetItem* mpu4 = list()->topLevelItem(1);
    EXPECT_EQ(mpu4->child(1)->data(0, vorn::LibraryPathRole).toString(), QStringLiteral("/g/twin-a.gam"));
    // Group rows cannot be selected, which is what keeps the selection on games alone. They must
    // also start out expanded, since a rebuilt list would otherwise show headings without games.
    EXPECT_EQ(mpu4->flags() & Qt::ItemIsSelectable, Qt::ItemFlags());
    EXPECT_TRUE(mpu4->isExpanded());
    EXPECT_TRUE(mpu4->isFirstColumnSpanned());

    // The picture view's cards carry the second line of their tab.
    child<QAbstractButton>("vornViewGrid")->click();
    // The picture view has no group rows, so the count is the five games. Item 0 is Two, which has
    // neither system nor maker and hence an empty second line.
    ASSERT_EQ(grid()->count(), 5);
    EXPECT_EQ(grid()->item(0)->data(vorn::LibrarySecondLineRole).toString(), QString());
    EXPECT_EQ(grid()->item(1)->data(vorn::LibrarySecondLineRole).toString(), QStringLiteral("MPU4"));
    EXPECT_EQ(openSettings()->value(QStringLiteral("libraryView")).toString(), QStringLiteral("pictures"));
    // This card never goes through setGames, so maker and type can be set by hand without the
    // matching wiping them.
    LibraryRow card = row("Card", "/g/card.gam", "ROM missing");
    card.maker = QStringLiteral("Acme");
    card.machineType = QStringLiteral("AWP");
    // The fact that the tab sorts by comes first and is not repeated later: by type the line
    // begins with AWP, by technology with MPU4, and under all games the type is left out.
    EXPECT_EQ(vorn::gridSecondLine(card, vorn::ByType),
              QString::fromUtf8("AWP  ·  Acme  ·  MPU4  ·  non-runner"));
    EXPECT_EQ(vorn::gridSecondLine(card, vorn::ByTechnology),
              QString::fromUtf8("MPU4  ·  Acme  ·  non-runner"));
    EXPECT_EQ(vorn::gridSecondLine(card, vorn::AllGames), QString::fromUtf8("Acme  ·  MPU4  ·  non-runner"));
}

// The position belongs to what is being listed. Giving the same games again keeps it, while a
// changed query starts at the top even though "game" matches all 80 titles and leaves the list as
// it was.
TEST_F(ShellLibraryList, ScrollPositionSurvivesOnlyTheSameKey)
{
    std::vector<LibraryRow> rows;
    for (int i = 0; i < 80; ++i)
        rows.push_back(row(QStringLiteral("Game %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(),
                           QStringLiteral("/g/%1.gam").arg(i).toUtf8().constData()));
    shell->setGames(rows);
    QScrollBar* bar = list()->verticalScrollBar();
    // Makes sure that 200 is a reachable position. Were the maximum smaller, the bar would clamp
    // the value and the comparison below would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    shell->setGames(rows);
    EXPECT_EQ(bar->value(), 200) << "a new list under the same key";
    setQuery(QStringLiteral("game"));
    EXPECT_EQ(bar->value(), 0) << "a new query";
}

TEST_F(ShellLibraryList, EnterAndDownInTheSearchFieldAndOnGroups)
{
    // Title and system run against each other: Alpha comes first by title, but Beta is in the
    // first group. Choosing Beta therefore shows that Down goes by the rows on screen.
    LibraryRow a = row("Beta", "/g/beta.gam"), b = row("Alpha", "/g/alpha.gam");
    a.system = QStringLiteral("AAA");
    b.system = QStringLiteral("ZZZ");
    shell->setGames({b, a});
    checkTab(vorn::ByTechnology);
    std::vector<QString> played;
    shell->shellHooks.onPlay = [&](const QString& p) { played.push_back(p); };
    // The group row current and nothing selected: Enter plays nothing.
    list()->setFocus();
    // A group can be the current row without being selected. Enter has to go by a game, so it must
    // neither play the group's first game nor change the selection.
    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(shell->selectedGame().isEmpty());
    // Down in the search field selects the first game of the first group, Enter plays it.
    list()->setCurrentItem(nullptr);
    // Focus is put back before each key, since Down in the search field may hand it on to the
    // list.
    search()->setFocus();
    QTest::keyClick(search(), Qt::Key_Down);
    EXPECT_EQ(shell->selectedGame(), QStringLiteral("/g/beta.gam"));
    EXPECT_TRUE(played.empty());
    search()->setFocus();
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_EQ(played, std::vector<QString>{QStringLiteral("/g/beta.gam")});
    // focusSearch brings the selected game back into the views and selects the search text.
    search()->setText(QStringLiteral("a"));
    // Both titles contain an "a", so Beta is still listed after the rebuild, which replaces the
    // items. focusSearch must then find the game again by its path.
    shell->fillList();
    shell->focusSearch();
    EXPECT_TRUE(search()->hasSelectedText());
    EXPECT_EQ(list()->currentItem()->data(0, vorn::LibraryPathRole).toString(),
              QStringLiteral("/g/beta.gam"));
}

TEST_F(ShellLibraryList, ColumnMenuHidesShowsResetsAndSavesOnlyAChoice)
{
    QHeaderView* header = list()->header();
    // Picks the entry of the open menu with the given text, or closes it when text is null.
    auto choose = [&](const char* text) {
        QTimer::singleShot(50, [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            if (!text) {
                menu->close();
                return;
            }
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String(text)) {
                    a->trigger();
                    menu->close();
                    return;
                }
            ADD_FAILURE() << "no entry " << text;
            menu->close();
        });
        shell->showColumnMenu(QPoint(10, 5));
    };
    // The stretching name column writes the state as the list is laid out; from here on only a
    // choice may.
    QTest::qWait(50);
    openSettings()->remove(QStringLiteral("libraryListColumns"));
    choose(nullptr);
    EXPECT_FALSE(openSettings()->contains(QStringLiteral("libraryListColumns"))) << "closed without a choice";
    choose("Version");
    EXPECT_TRUE(header->isSectionHidden(2));
    const QByteArray saved = openSettings()->value(QStringLiteral("libraryListColumns")).toByteArray();
    EXPECT_FALSE(saved.isEmpty());
    // Changing a width is not a choice in the menu. It gets stored along with the next choice,
    // which is why the new shell further down comes back with 140 for this column.
    header->resizeSection(1, 140);
    choose("Version");
    EXPECT_FALSE(header->isSectionHidden(2));
    choose("Tech");
    EXPECT_TRUE(header->isSectionHidden(3));
    // The next start restores the hidden column.
    makeShell();
    EXPECT_TRUE(list()->header()->isSectionHidden(3));
    EXPECT_FALSE(list()->header()->isSectionHidden(0));
    EXPECT_EQ(list()->header()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(list()->header()->sectionSize(1), 140);
    header = list()->header();
    choose("Reset the columns");
    // The reset has to bring back Tech, which was hidden, as well as the initial widths; column 1
    // is the telling one, since it stood at 140 and must return to 100.
    for (int c = 1; c <= 3; ++c)
        EXPECT_FALSE(header->isSectionHidden(c));
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 96);
    EXPECT_EQ(header->sectionSize(3), 82);
}

namespace {

// Paints one item of a view through its delegate into an image of the item's size.
QImage paintItem(QAbstractItemView* view, const QModelIndex& index, QSize size, bool selected)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // Magenta is a colour none of the checks expect, so a spot the delegate fails to paint cannot
    // pass by accident.
    img.fill(Qt::magenta);
    QPainter p(&img);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = QRect(QPoint(0, 0), size);
    // Replaces the state that initFrom took from the viewport, so focus or the mouse position
    // cannot change the picture; only the selected flag varies.
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    view->itemDelegate()->paint(&p, option, index);
    // The painter has to finish before the image is returned, because it still refers to img.
    p.end();
    return img;
}

// Counts exact matches with alpha ignored. Smoothed text has just some pixels in its pure colour,
// hence the low limits such as "more than 5" in the checks. QRect's bottom and right are
// inclusive, and the area must lie within the image.
int countColour(const QImage& img, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(img.pixel(x, y)).rgb() == colour.rgb() ? 1 : 0;
    return n;
}

} // namespace

// Reads single pixels and colour counts off painted cells, 38 pixels high. The background is
// probed near the right edge, where no text reaches, and the text is sought from x = 62 on, to the
// right of the thumbnail box.
TEST_F(ShellDelegates, RowsGroupsStarsAndStripes)
{
    LibraryRow rated = row("Rated", "/g/rated.gam");
    rated.rating = QStringLiteral("3");
    rated.system = QStringLiteral("AAA");
    // In lower case "ok" does not count as running, so this row is painted grey, and it is listed
    // at all only because the setting below shows non-runners.
    LibraryRow lower = row("Lower", "/g/lower.gam", "ok");
    lower.system = QStringLiteral("AAA");
    LibraryRow third = row("Third", "/g/third.gam");
    third.system = QStringLiteral("BBB");
    if (const std::unique_ptr<QSettings> s = openSettings())
        s->setValue(QStringLiteral("libraryShowNonRunners"), true);
    makeShell();
    shell->setGames({rated, lower, third});
    checkTab(vorn::ByTechnology);
    QTreeWidget* tree = list();
    EXPECT_EQ(tree->itemDelegate()->sizeHint(QStyleOptionViewItem(), tree->model()->index(0, 0)).height(),
              38);
    const QSize cell(200, 38);
    const QModelIndex group = tree->model()->index(0, 0);
    const QImage group0 = paintItem(tree, group, cell, false);
    const QImage group2 = paintItem(tree, group.siblingAtColumn(2), cell, false);
    EXPECT_EQ(QColor(group0.pixel(199, 1)), QColor(34, 37, 41));
    EXPECT_GT(countColour(group0, group0.rect(), vorn::accentAmber), 5) << "amber text in column 0";
    // A heading's text belongs to column 0. The other columns must be filled with plain background
    // over all 200 x 38 pixels.
    EXPECT_EQ(countColour(group2, group2.rect(), QColor(34, 37, 41)), 200 * 38) << "column 2 only filled";

    // Under the first group: "Lower" (row 0, the "ok" game) and "Rated" (row 1).
    const QModelIndex lowerIndex = tree->model()->index(0, 0, group);
    const QModelIndex ratedIndex = tree->model()->index(1, 0, group);
    ASSERT_EQ(lowerIndex.data().toString(), QStringLiteral("Lower"));
    const QImage lowerTitle = paintItem(tree, lowerIndex, QSize(300, 38), false);
    EXPECT_GT(countColour(lowerTitle, QRect(62, 0, 230, 37), QColor(138, 140, 144)), 5) << "grey text";
    EXPECT_EQ(countColour(lowerTitle, lowerTitle.rect(), vorn::textBright), 0);
    EXPECT_EQ(QColor(lowerTitle.pixel(299, 2)), QColor(27, 29, 33)) << "even row";
    EXPECT_EQ(QColor(lowerTitle.pixel(299, 37)), QColor(10, 11, 12)) << "separator";
    EXPECT_EQ(QColor(lowerTitle.pixel(10, 10)), QColor(Qt::black)) << "the empty thumbnail box";
    const QImage ratedTitle = paintItem(tree, ratedIndex, QSize(300, 38), false);
    EXPECT_EQ(QColor(ratedTitle.pixel(299, 2)), QColor(23, 25, 28)) << "odd row";
    EXPECT_GT(countColour(ratedTitle, QRect(62, 0, 230, 37), vorn::textBright), 5);
    // The first game of the second group starts with the even grey again.
    const QModelIndex thirdIndex = tree->model()->index(0, 0, tree->model()->index(1, 0));
    EXPECT_EQ(QColor(paintItem(tree, thirdIndex, cell, false).pixel(199, 2)), QColor(27, 29, 33));
    // Selected: the red gradient and white text.
    const QImage selected = paintItem(tree, ratedIndex, QSize(300, 38), true);
    // The gradient runs over rows 0 to 36, from about 224 down to about 176 in red, with a
    // tolerance of 2 for rounding. Row 37 is the separator, which has its own dark red when
    // selected.
    EXPECT_NEAR(QColor(selected.pixel(299, 0)).red(), 224, 2);
    EXPECT_NEAR(QColor(selected.pixel(299, 36)).red(), 176, 2);
    EXPECT_EQ(QColor(selected.pixel(299, 37)), QColor(122, 10, 10));
    EXPECT_GT(countColour(selected, QRect(62, 0, 230, 37), QColor(Qt::white)), 5);

    // Three gold and two grey stars.
    const QImage stars = paintItem(tree, ratedIndex.siblingAtColumn(1), QSize(100, 38), false);
    // Repeats the margins of the rating cell, 8 on the left and 4 on the right, leaving 88 of 100
    // pixels. If the delegate's margins change, these must follow, or the probes miss the star
    // centres.
    const QRectF starRect = QRectF(QRect(0, 0, 100, 38).adjusted(8, 0, -4, 0));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QColor at(stars.pixel(vorn::starCentre(starRect, i).toPoint()));
        // Compares two truths, so it fails both when one of the first three stars is not gold and
        // when one of the last two is.
        EXPECT_EQ(at == vorn::starGold, i < 3) << at.name().toStdString();
    }
    const QImage noStars = paintItem(tree, lowerIndex.siblingAtColumn(1), QSize(100, 38), false);
    EXPECT_EQ(countColour(noStars, noStars.rect(), vorn::starGold), 0);
}

// A card has two states without a picture: an empty black box while the answer is outstanding, and
// a placeholder text once the cache knows there is none. Painting the text too early would make
// cards flicker as they load.
TEST_F(ShellDelegates, CardsWaitForTheCacheAndShowNoPictureOnlyOnceItIsKnown)
{
    const QString gamePath = path(QStringLiteral("nopic.gam"));
    {
        // The game is a real file here, with no picture beside it, so the cache can look and come
        // to a definite result.
        QFile f(gamePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("game\n");
    }
    if (const std::unique_ptr<QSettings> s = openSettings()) {
        s->setValue(QStringLiteral("libraryView"), QStringLiteral("pictures"));
        s->setValue(QStringLiteral("libraryShowNonRunners"), true);
    }
    makeShell();
    shell->setGames({row("Broken", gamePath.toUtf8().constData(), "ok")});
    QListWidget* cards = grid();
    ASSERT_EQ(cards->count(), 1);
    const QModelIndex card = cards->model()->index(0, 0);
    EXPECT_EQ(cards->itemDelegate()->sizeHint(QStyleOptionViewItem(), card), QSize(168, 182));
    const QRect box(12, 12, 144, 119);
    // Inside its one-pixel border the 144 x 119 box measures 142 x 117, and all of these pixels
    // have to be black at this point.
    const QImage loading = paintItem(cards, card, QSize(168, 182), false);
    EXPECT_EQ(countColour(loading, box.adjusted(1, 1, -1, -1), QColor(Qt::black)), 142 * 117)
        << "an empty box";
    // Asks with the very size of the box, as the cache is queried by path and size. It waits up to
    // five seconds and goes on as soon as the answer is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.isCached(gamePath, box.size()); }, 5000));
    const QImage known = paintItem(cards, card, QSize(168, 182), false);
    // The darkened placeholder text: (94, 98, 104) under black at alpha 140.
    EXPECT_GT(countColour(known, box, QColor(0, 0, 0)), 100);
    EXPECT_LT(countColour(known, box.adjusted(1, 1, -1, -1), QColor(Qt::black)), 142 * 117)
        << "NO PICTURE drawn";

    // A selected non-runner card: the dark red face, the red frame, a white title, a pink second line.
    const QImage selected = paintItem(cards, card, QSize(168, 182), true);
    EXPECT_EQ(QColor(selected.pixel(84, 170)), QColor(42, 20, 20));
    EXPECT_GT(countColour(selected, QRect(5, 5, 158, 4), vorn::accentRed), 50);
    EXPECT_GT(countColour(selected, QRect(13, 136, 140, 20), QColor(Qt::white)), 5);
    EXPECT_GT(countColour(selected, QRect(13, 156, 140, 18), QColor(240, 200, 192)), 3);
    // Painted once more without the selection, to show that the dark red face and white title
    // belong to the selected state and that a non-runner's title is otherwise grey.
    const QImage plain = paintItem(cards, card, QSize(168, 182), false);
    EXPECT_EQ(QColor(plain.pixel(84, 170)), QColor(28, 30, 34));
    EXPECT_GT(countColour(plain, QRect(13, 136, 140, 20), QColor(138, 140, 144)), 5);
}

namespace {

void writeNotes(const QString& gamePath, const QByteArray& bytes)
{
    // The notes lie beside the game under the name that gameNotesPath gives. The file is closed
    // when f goes out of scope, so the bytes are on disk before the test reads them.
    QFile f(vorn::gameNotesPath(gamePath));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int tableRows(const QString& html)
{
    // Counts bare row tags, so it holds as long as the details write their table rows without
    // attributes.
    return static_cast<int>(html.count(QStringLiteral("<tr>")));
}

} // namespace

TEST_F(ShellDetails, NotesDatabaseStarsAndRows)
{
    EXPECT_TRUE(details().contains(QStringLiteral("No games are listed yet.")));
    const QString gold = path(QStringLiteral("Gold Rush.gam"));
    EXPECT_EQ(vorn::gameNotesPath(gold), path(QStringLiteral("Gold Rush.db")));
    // Only a dot in the file name starts a suffix. The one in the folder a.b is left alone, and
    // the ending is appended.
    EXPECT_EQ(vorn::gameNotesPath(QStringLiteral("/a.b/game")), QStringLiteral("/a.b/game.db"));
    // A notes file is read up to a mebibyte: a field beyond it is not one.
    const QString big = path(QStringLiteral("big.gam"));
    // The length is passed along since the text begins with a zero byte, at which a plain C string
    // would end. "Late" starts past the first 1048576 bytes and is cut off, leaving just field 0,
    // which yields no note.
    writeNotes(big, QByteArray(1 << 20, 'n') + QByteArray("\0Late", 5));
    EXPECT_TRUE(vorn::readGameNotes(big).isEmpty());
    // 1048576 - 6 bytes of filling plus the six of "\0Early" end exactly at the limit, so the
    // field is still read in full. It also shows that the last field needs no closing zero byte.
    writeNotes(big, QByteArray((1 << 20) - 6, 'n') + QByteArray("\0Early", 6));
    ASSERT_EQ(vorn::readGameNotes(big).size(), 1);
    EXPECT_EQ(vorn::readGameNotes(big)[0].value, QStringLiteral("Early"));
    EXPECT_TRUE(vorn::readGameNotes(path(QStringLiteral("none.gam"))).isEmpty());
    // Field 1 the maker, field 6 the prizes with the Windows-1252 euro sign.
    writeNotes(gold, QByteArray("Gold Rush\0  Acme \0\0\0\0\0\x80"
                                "5 jackpot\0comments",
                                35));
    // The ampersand in the list's name is there to check escaping: the note under the details has
    // to show it as &amp;.
    database.replaceMachines({machine("Gold Rush", "ACME Games", "AWP")}, QStringLiteral("list & co.xlsx"),
                             {});
    LibraryRow r = row("Gold Rush", gold.toUtf8().constData());
    r.rating = QStringLiteral("3");
    shell->setGames({r, row("Plain", path(QStringLiteral("plain.gam")).toUtf8().constData())});
    // Setting the games selects none of them, so the details ask for a choice and Play stays off
    // until a row is made current.
    EXPECT_TRUE(details().contains(QStringLiteral("Choose a game in the library.")));
    EXPECT_FALSE(shell->controlWidget(QStringLiteral("play"))->isEnabled());
    list()->setCurrentItem(list()->topLevelItem(0));
    EXPECT_EQ(shell->selectedGame(), gold);
    const QString html = details();
    EXPECT_TRUE(
        html.startsWith(QString::fromUtf8("<span style='color:#F7BC2E; font-size:16px'>★★★</span><br>")));
    // The player's own notes win over the database: Acme is shown, trimmed, and ACME Games does
    // not appear. Type is missing from the notes, so it comes from the database and carries the
    // diamond.
    EXPECT_TRUE(html.contains(QStringLiteral("Manufacturer:</td><td>Acme</td>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("ACME Games")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("Prizes:</td><td>€5 jackpot</td>")));
    // Manufacturer, Prizes, Type (database), Technology, Played, File: four shown when rated.
    EXPECT_EQ(tableRows(html), 4);
    EXPECT_TRUE(
        html.contains(QStringLiteral("Type:</td><td>AWP <span style='color:#C9A25A'>&#9670;</span>")));
    EXPECT_EQ(
        child<QLabel>("vornDatabaseNote")->text(),
        QStringLiteral("<span style='color:#C9A25A'>&#9670;</span> from your machine database (list &amp; "
                       "co.xlsx)"));
    const QString tip = child<QLabel>("vornDetailsText")->toolTip();
    // Five line breaks mean six facts: the tooltip lists all of them, including the two for which
    // the rated view has no row.
    EXPECT_EQ(tip.count(QLatin1Char('\n')), 5);
    EXPECT_TRUE(tip.contains(QStringLiteral("Type: AWP  (machine database)")));
    EXPECT_EQ(child<QLabel>("vornGameName")->text(), QStringLiteral("Gold Rush"));
    EXPECT_TRUE(shell->controlWidget(QStringLiteral("play"))->isEnabled());

    // Unrated: at most six rows and no stars.
    r.rating.clear();
    // The chosen game stays selected when the list is given again, so the details below are still
    // those of Gold Rush. Without the line of stars there is room for all six rows.
    shell->setGames({r});
    EXPECT_FALSE(details().contains(QString::fromUtf8("★")));
    EXPECT_EQ(tableRows(details()), 6);
}

TEST_F(ShellDetails, NonRunnersSharedNamesAndFactsBeyondTheRows)
{
    database.replaceMachines({machine("Twin", "A"), machine("Twin", "B"), machine("Twin", "C"),
                              machine("Full", "Maker", "", "Slant")},
                             QStringLiteral("list.xlsx"), {});
    const QString full = path(QStringLiteral("full.gam"));
    // Fills fields 1 to 6, which together with the status row uses up the six rows. The cabinet
    // from the database then finds no place in the table and shows up in the tooltip alone.
    writeNotes(full, QByteArray("n\0m\0d\0t\0s\0st\0p\0", 14));
    if (const std::unique_ptr<QSettings> s = openSettings())
        s->setValue(QStringLiteral("libraryShowNonRunners"), true);
    makeShell();
    shell->setGames({row("Twin", "/g/twin.gam"), row("Full", full.toUtf8().constData(), "ROM missing")});
    auto* note = child<QLabel>("vornDatabaseNote");
    // Chooses by path, without a click in the list. Three machines are called Twin, so no database
    // fact is shown and the note gives the reason instead.
    shell->showDetails(QStringLiteral("/g/twin.gam"));
    EXPECT_FALSE(details().contains(QStringLiteral("&#9670;")));
    EXPECT_EQ(note->text(), QStringLiteral("3 machines in your database share this name; none is picked"));

    shell->showDetails(full);
    const QString html = details();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<tr><td style='color:#A6A9AD; padding-right:16px'>Status:</td><td "
                                     "style='color:#FF6A5A'>Non-runner: ROM "
                                     "missing</td></tr>")))
        << html.toStdString();
    EXPECT_EQ(tableRows(html), 6);
    EXPECT_FALSE(html.contains(QStringLiteral("&#9670;")));
    // The note explains the diamond, so it stays empty when no visible row carries one, even
    // though the tooltip does hold a fact from the database.
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_TRUE(child<QLabel>("vornDetailsText")
                    ->toolTip()
                    .contains(QStringLiteral("Cabinet: Slant  (machine database)")));
    // The details of a game that does not run can be read, but it cannot be started from here.
    EXPECT_FALSE(shell->controlWidget(QStringLiteral("play"))->isEnabled());
}

TEST_F(ShellDetails, RunningGameStripAndTheSelection)
{
    shell->setGames({row("Cash Cow", "/g/cow.gam"), row("Reel Deal", "/g/reel.gam")});
    auto* tagline = child<vorn::TaglinePlate>("vornRunningGame");
    // A game outside the library without a layout title is named by its file.
    shell->showRunningGame(QString(), QStringLiteral("Mpu4"), QStringLiteral("/x/Lucky Seven.gam"),
                           QStringLiteral("/x/roms/l7.p1"), QStringLiteral("/x/l7.lay"),
                           QStringLiteral("12"));
    EXPECT_EQ(tagline->subtitle, QString::fromUtf8("LUCKY SEVEN  ·  MPU4"));
    EXPECT_EQ(tagline->accessibleName(), tagline->subtitle);
    EXPECT_EQ(child<vorn::Field>("vornRomField")->text, QStringLiteral("l7.p1"));
    EXPECT_EQ(child<vorn::Field>("vornLayoutField")->text, QStringLiteral("l7.lay"));
    EXPECT_EQ(child<vorn::LedMeter>("vornPlayed")->value, QStringLiteral("12"));
    EXPECT_EQ(child<QLabel>("vornGameName")->text(), QStringLiteral("Lucky Seven"));
    // A library game: its row's title, and the library selects it.
    shell->showRunningGame(QStringLiteral("LAYOUT NAME"), QString(), QStringLiteral("/g/./reel.gam"), {}, {},
                           QStringLiteral("1"));
    EXPECT_EQ(tagline->subtitle, QStringLiteral("REEL DEAL"));
    EXPECT_EQ(shell->selectedGame(), QStringLiteral("/g/reel.gam"));
    EXPECT_EQ(list()->currentItem()->text(0), QStringLiteral("Reel Deal"));
    // While the list has the focus the user's selection stays.
    host->activateWindow();
    list()->setFocus();
    // A widget has the focus only in an active window, and activation can take a moment, so the
    // test waits here; otherwise the next call would move the selection as it did before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->hasFocus(); }, 1000));
    shell->showRunningGame(QString(), QString(), QStringLiteral("/g/cow.gam"), {}, {}, QStringLiteral("2"));
    EXPECT_EQ(shell->selectedGame(), QStringLiteral("/g/reel.gam"));
    // The strip follows the running game regardless. Only the selection is left where the user put
    // it, so the two name different games for a while.
    EXPECT_EQ(tagline->subtitle, QStringLiteral("CASH COW"));
    // No game: the tagline's own text comes back.
    shell->showRunningGame(QString(), QString(), QString(), {}, {}, QString());
    EXPECT_TRUE(tagline->subtitle.isEmpty());
    EXPECT_EQ(tagline->accessibleName(), tagline->title);
}

// Keys have to reach the running machine: it gets the focus when placed and again when the chrome
// disappears while the search field holds it.
TEST_F(ShellLibraryList, TheMachineTakesTheKeysWhenPlacedAndWhenTheChromeGoes)
{
    auto* machine = new QWidget;
    machine->setFocusPolicy(Qt::StrongFocus);
    host->activateWindow();
    shell->setMachineWidget(machine);
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine->hasFocus(); }, 1000));
    search()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return search()->hasFocus(); }, 1000));
    shell->setChromeVisible(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine->hasFocus(); }, 1000))
        << "the search field went with the chrome";
    // Bringing the chrome back must not return the focus to the search field, or typing meant for
    // the machine would end up as a query.
    shell->setChromeVisible(true);
    EXPECT_TRUE(machine->hasFocus());
}
