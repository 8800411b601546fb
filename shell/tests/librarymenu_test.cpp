// The library's menu with the machine-database import, the menu of one game and the welcome
// panel, driven through the shell's real widgets with the menus, boxes and file dialogs answered
// by the test.
#include "base/errorlog.h"
#include "base/files.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "base/testsupport/tempdir.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "library/tests/xlsxfixture.h"
#include "machine/host/settingsstore.h"
#include "shell/bezel.h"
#include "shell/libraryrows.h"
#include "shell/shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using vorn::LibraryRow;

// The defaults describe a game that runs and is no WIP, so a test names only what makes its game
// different: "ROM missing" as status makes a non-runner, "Yes" as wip a WIP game. The system is
// fixed to MPU4; a test that needs two technology groups changes it on the returned row.
LibraryRow row(const QString& title, const QString& path, const char* status = "OK", const char* wip = "")
{
    LibraryRow r;
    r.title = title;
    r.path = path;
    r.status = QString::fromUtf8(status);
    r.wip = QString::fromUtf8(wip);
    r.system = QStringLiteral("MPU4");
    return r;
}

// Only name and manufacturer are filled. The name is what a game's title is matched against, so
// two records with one name make that title ambiguous.
MachineRecord machine(const QString& name, const char* maker = "Barcrest")
{
    MachineRecord m;
    m.name = name;
    m.manufacturer = QString::fromUtf8(maker);
    return m;
}

// A word of letters only for a number, so that every generated title is its own.
QString word(int n)
{
    // The number is written in base 26, lowest digit first, and each letter goes in front of the
    // last: 57 gives 'f' (57 % 26 = 5), then 'c' (2), then 'a', so "acf". Three letters stay
    // distinct up to 26 * 26 * 26 = 17576 numbers; from there on the words repeat.
    QString w;
    for (int i = 0; i < 3; ++i, n /= 26)
        w.prepend(QChar('a' + n % 26));
    return w;
}

// One menu entry as plain values, copied while the menu is open, so that a test can compare it
// after the actions themselves are gone.
struct MenuEntry {
    QString text;
    bool enabled = false;
    bool checked = false;
    QString tip;
    // Compares all four fields, which lets a whole menu be checked in one EXPECT_EQ on vectors; a
    // changed order or an extra entry fails as well.
    bool operator==(const MenuEntry&) const = default;
};

// GoogleTest prints the entries through this when a comparison fails. The tip is only marked as
// present, so two entries that differ just in the wording of their tips print the same.
std::ostream& operator<<(std::ostream& os, const MenuEntry& e)
{
    return os << '"' << e.text.toStdString() << "\" " << (e.enabled ? "on" : "off")
              << (e.checked ? " checked" : "") << (e.tip.isEmpty() ? "" : " tip");
}

// The shell's own database, pictures and dialogs; every menu, box and file dialog it runs is
// recorded and answered from the fixture.
struct MenuShell : ::testing::Test {
    // Declared first and so destroyed last: the database, the pictures and the widgets that may
    // use files in it are gone before the folder object is.
    testsupport::TempDir folder;
    testsupport::ScopedEnv library{"VORN_LIBRARY_DIR"};
    testsupport::ScopedEnv userData{"VORN_USER_DATA_DIR"};
    // The shell gets plain pointers to the database and the pictures, so both must outlive it.
    // They stand before the host, and TearDown destroys the host while they still exist.
    MachineDatabase database;
    PictureCache pictures;
    std::unique_ptr<QWidget> host;
    // Owned by the host as its child widget, never deleted here. It dangles once the host is reset
    // or replaced, and so does each widget pointer a test took from it.
    vorn::Shell* shell = nullptr;
    QStringList log;
    // The menus as they opened, and the entry the next menu answers (empty: none chosen).
    std::vector<std::vector<MenuEntry>> menus;
    // Compared with the full text of an entry, dots included. A text that matches nothing acts
    // like closing the menu without a choice.
    QString choose;
    std::vector<vorn::ShellBox> boxes;
    // The index of the pressed button in the box's list: with "Yes" and "No", 0 is Yes and 1 is
    // No. The default therefore agrees to any question.
    int boxAnswer = 0;
    // The path the file dialog returns; left empty it stands for a cancelled dialog.
    QString openAnswer;

    // These settings are not tied to the temporary folder, so what one test switches on would show
    // up in the next. They are removed before the shell is built, and again at the end so that
    // nothing stays behind. Without a settings store there is nothing to remove.
    static void clearSettings()
    {
        if (const std::unique_ptr<QSettings> s = vorn::openSettings())
            for (const char* key : {"libraryTab", "libraryView", "libraryShowWip", "libraryShowNonRunners",
                                    "libraryListColumns", "cabinetSoundsOfferDismissed", "cabinetSoundsFrom"})
                s->remove(QLatin1String(key));
    }
    // The order matters: the environment and the base folder must point into the temporary folder
    // before the shell exists, because building it already acts on its surroundings, as the
    // start-up import shows. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        clearSettings();
        library.set(folder.file("library").c_str());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("base"))));
        vorn::setBaseFolder(folder.file("base"));
        userData.set(folder.file("user").c_str());
        database.replaceMachines({}, {}, {});
        makeShell();
    }
    // The shell goes first, while the base folder and the database it was built on are still in
    // place; only then are the global base folder and the settings put back to empty.
    void TearDown() override
    {
        host.reset();
        vorn::setBaseFolder("");
        clearSettings();
    }
    // Can be called again inside a test to start a second shell on the same database and pictures.
    // The assignment destroys the old host together with its shell, so hooks and replaced dialogs
    // are lost and must be set anew.
    void makeShell()
    {
        host = std::make_unique<QWidget>();
        shell = new vorn::Shell(host.get(), &database, &pictures);
        host->setGeometry(0, 0, 1280, 900);
        shell->setGeometry(0, 0, 1280, 900);
        host->show();
        // Checks with isVisible() and with item rectangles need a window that is really shown.
        // When this fails, the assertion leaves only this method, and the dialogs below stay
        // unreplaced.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Stands in for running the menu: it notes the entries and returns the chosen action, or
        // null for none. The dialogs are replaced only after the constructor has run, so a dialog
        // opened during construction would not be recorded.
        shell->dialogs.menu = [this](QMenu& m, const QPoint&) -> QAction* {
            std::vector<MenuEntry> entries;
            QAction* chosen = nullptr;
            for (QAction* a : m.actions()) {
                if (a->isSeparator())
                    continue;
                // An entry without a tool tip of its own shows its text without the dots.
                QString tip = a->toolTip();
                // QAction makes up a tool tip from the text when none was set. "Main game
                // folder..." would report "Main game folder", which counts as no tip here;
                // otherwise each expected entry would have to repeat its text.
                if (tip == QString(a->text()).remove(QStringLiteral("...")))
                    tip.clear();
                // The state is copied before the chosen action takes effect, so a test that picks
                // a check entry sees the mark as it was before the click.
                entries.push_back({a->text(), a->isEnabled(), a->isChecked(), tip});
                // The enabled state is not looked at: a disabled entry is returned too if its text
                // is asked for.
                if (a->text() == choose)
                    chosen = a;
            }
            menus.push_back(entries);
            return chosen;
        };
        shell->dialogs.box = [this](QWidget*, const vorn::ShellBox& b) {
            boxes.push_back(b);
            return boxAnswer;
        };
        shell->dialogs.openFile = [this](QWidget*, const QString& title, const QString&,
                                         const QString& filter) {
            // The title and the filter go into the log, so a test can prove that the right dialog
            // was opened even when it is then cancelled.
            log << QStringLiteral("open ") + title + QStringLiteral(" ") + filter;
            return openAnswer;
        };
    }
    QString path(const QString& name) const
    {
        return QString::fromStdString(folder.file(name.toStdString()));
    }
    // Finds a widget at any depth below the shell by its object name, and gives null if there is
    // none of that name and type. The names are thus a contract between the shell and these tests.
    template <typename T> T* child(const char* name) const
    {
        return shell->findChild<T*>(QLatin1String(name));
    }
    QTreeWidget* list() const { return child<QTreeWidget>("vornList"); }
    // Walks the whole tree from top to bottom and takes the first column. Group rows are items as
    // well, so in a grouped view their captions would be among the titles.
    QStringList listed() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(list()); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    // Sets the answer anew on each call, so a call without an entry also clears the choice of the
    // call before. The result is empty if no menu opened; comparing the count before and after
    // keeps an older menu from being returned by mistake.
    std::vector<MenuEntry> openLibraryMenu(const QString& entry = {})
    {
        choose = entry;
        const std::size_t before = menus.size();
        shell->showLibraryMenu(child<QWidget>("vornLibraryMenu"));
        return menus.size() > before ? menus.back() : std::vector<MenuEntry>{};
    }
    // Works like openLibraryMenu, for the game with this path. The path need not belong to a
    // listed game, and the position does not matter because the menu is never really shown.
    std::vector<MenuEntry> openGameMenu(const QString& game, const QString& entry = {})
    {
        choose = entry;
        const std::size_t before = menus.size();
        shell->showGameMenu(QPoint(10, 10), game);
        return menus.size() > before ? menus.back() : std::vector<MenuEntry>{};
    }
    // Gives the shell a hook for each thing its library menu can ask for, each leaving one line in
    // the log. The check for older settings leaves none, because the shell asks it just to build
    // the menu.
    void setAllLibraryHooks()
    {
        vorn::Shell::Hooks& h = shell->shellHooks;
        // The path is put in quotes so that an empty one is visible in the log: a command for the
        // whole library reads "command '' ScanDirectoryClick". Returning true means the command
        // was accepted.
        h.onCommand = [this](const QString& p, const QString& c) {
            log << QStringLiteral("command '%1' %2").arg(p, c);
            return true;
        };
        h.onMakePictures = [this] { log << QStringLiteral("pictures"); };
        h.canImportSettings = [] { return true; };
        h.onImportSettings = [this] { log << QStringLiteral("settings"); };
        h.onReportProblem = [this] { log << QStringLiteral("report"); };
        h.onCheckUpdates = [this] { log << QStringLiteral("updates"); };
        h.onAbout = [this] { log << QStringLiteral("about"); };
    }
};

// GoogleTest takes the name of a suite from its fixture class, so each group of tests needs a type
// of its own even though nothing is added.
struct ShellLibraryMenu : MenuShell {};
struct ShellGameMenu : MenuShell {};
struct ShellWelcome : MenuShell {};

// Expected entries with no tool tip of their own; an entry that has one fails the comparison.
MenuEntry on(const char* text, bool checked = false)
{
    return {QString::fromUtf8(text), true, checked, {}};
}
MenuEntry off(const char* text)
{
    return {QString::fromUtf8(text), false, false, {}};
}

} // namespace

// Checks the complete menu, in order, at its two extremes. Most entries are greyed out when their
// hook is missing, but the update check is left out altogether: 14 entries without hooks, 15 with
// them. Scan and the folder entries stay enabled either way.
TEST_F(ShellLibraryMenu, EntriesFollowTheHooksTheDatabaseAndTheSounds)
{
    // 1200 machines; 57 of the 80 games name one of them.
    std::vector<MachineRecord> machines;
    // The count of 1200 in the menu's first entry comes from here. Titles 0 to 56 are shared with
    // the games, which gives the 57 of 80; the other 23 games begin with "Quux" and match nothing.
    for (int i = 0; i < 1200; ++i)
        machines.push_back(machine(QStringLiteral("Fruit ") + word(i)));
    std::vector<LibraryRow> rows;
    for (int i = 0; i < 80; ++i)
        rows.push_back(row(i < 57 ? QStringLiteral("Fruit ") + word(i) : QStringLiteral("Quux ") + word(i),
                           QStringLiteral("/g/%1.gam").arg(i)));
    struct Case {
        const char* name;
        bool machines;
        bool hooks;
        bool sounds;
        std::vector<MenuEntry> entries;
    };
    const Case cases[] = {
        {"nothing set",
         false,
         false,
         false,
         {off("No machine database imported"), on("Import a machine database (.xlsx)..."),
          off("Forget the machine database"), on("Show non-runners"), on("Show work in progress (WIP)"),
          on("Scan the game folders"), on("Additional game folders..."), on("Main game folder..."),
          off("Make missing pictures..."), on("Cabinet sound effects: find my TAMB folder..."),
          on("Import a Game Manager list (TAMB's gamesZ20.0.db)..."), off("Import TAMB 20.1 settings..."),
          off("Report a problem..."), off("About VORN Desktop...")}},
        {"a database, every hook and the sounds",
         true,
         true,
         true,
         {off("Machine database: machines.xlsx  (1200 machines, 57 of 80 games matched)"),
          on("Import the machine database again..."), on("Forget the machine database"),
          on("Show non-runners"), on("Show work in progress (WIP)"), on("Scan the game folders"),
          on("Additional game folders..."), on("Main game folder..."), on("Make missing pictures..."),
          on("Cabinet sound effects: copy again from my TAMB folder..."),
          on("Import a Game Manager list (TAMB's gamesZ20.0.db)..."), on("Import TAMB 20.1 settings..."),
          on("Report a problem..."), on("Check for updates..."), on("About VORN Desktop...")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case passes a file name but no machines, and the menu must still say that no
        // database is imported: the machines decide, not the name. This comes before setGames,
        // which matches the rows against the database.
        database.replaceMachines(c.machines ? machines : std::vector<MachineRecord>{},
                                 QStringLiteral("machines.xlsx"), {});
        // Drops the hooks of the case before, so that each case starts from none.
        shell->shellHooks = {};
        if (c.hooks)
            setAllLibraryHooks();
        if (c.sounds) {
            // An empty file at this place is enough for the entry to change to "copy again". It is
            // not removed between the cases, so a case without sounds has to come before this one.
            QFile wav(path(QStringLiteral("base/DefaultSounds/CoinIn.wav")));
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("base/DefaultSounds"))));
            ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        }
        shell->setGames(rows);
        EXPECT_EQ(openLibraryMenu(), c.entries);
    }
    // The settings entry wants both hooks and a yes from the first.
    shell->shellHooks.canImportSettings = [] { return false; };
    // Entry 11, counted from 0, is "Import TAMB 20.1 settings..." in the menu of the last case,
    // with all hooks and the database still set.
    EXPECT_FALSE(openLibraryMenu()[11].enabled);
    EXPECT_TRUE(log.isEmpty()) << "opening and closing the menu runs nothing";
}

TEST_F(ShellLibraryMenu, EntriesCallTheirHooksAndCommands)
{
    setAllLibraryHooks();
    struct Case {
        const char* entry;
        QString logged;
    };
    // Commands for the whole library carry an empty path. The log is compared as a whole, so a
    // hook called twice or a second hook called along with it fails too. The import entry is the
    // one that opens a dialog instead.
    const Case cases[] = {
        {"Scan the game folders", QStringLiteral("command '' ScanDirectoryClick")},
        {"Additional game folders...", QStringLiteral("command '' SetGameDirectoryClick")},
        {"Main game folder...", QStringLiteral("command '' SetMainFolder1Click")},
        {"Make missing pictures...", QStringLiteral("pictures")},
        {"Import a Game Manager list (TAMB's gamesZ20.0.db)...",
         QStringLiteral("command '' VornImportGameList")},
        {"Import TAMB 20.1 settings...", QStringLiteral("settings")},
        {"Report a problem...", QStringLiteral("report")},
        {"Check for updates...", QStringLiteral("updates")},
        {"About VORN Desktop...", QStringLiteral("about")},
        {"Import a machine database (.xlsx)...",
         QStringLiteral("open Import machine database Spreadsheets (*.xlsx)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        log.clear();
        openLibraryMenu(QString::fromUtf8(c.entry));
        EXPECT_EQ(log, QStringList{c.logged});
    }
    EXPECT_TRUE(boxes.empty()) << "a cancelled file dialog imports nothing";

    // Scan and the main folder refresh the welcome panel, also without the command hook.
    QString folderNow;
    shell->shellHooks.onCommand = {};
    shell->shellHooks.mainFolder = [&] { return folderNow; };
    auto* title = child<QLabel>("vornWelcomeTitle");
    for (const char* entry : {"Scan the game folders", "Main game folder..."}) {
        SCOPED_TRACE(entry);
        // With no folder the panel asks for one. The folder is then set without telling the shell,
        // so the title can only change if choosing the entry itself refreshes the panel.
        folderNow.clear();
        shell->updateWelcome();
        ASSERT_EQ(title->text(), QStringLiteral("Add your games"));
        folderNow = QStringLiteral("/games");
        openLibraryMenu(QString::fromUtf8(entry));
        EXPECT_EQ(title->text(), QStringLiteral("No games listed yet"));
    }
}

TEST_F(ShellLibraryMenu, ForgetAsksFirstAndShowNonRunnersListsThemAtOnce)
{
    database.replaceMachines({machine(QStringLiteral("Cash Cow"))}, QStringLiteral("machines.xlsx"), {});
    // Writes the library's copy to disk, so that the checks on the file below mean something: it
    // must survive No and be gone after Yes.
    ASSERT_TRUE(database.save());
    const QString file = (libraryFolder() + QStringLiteral("machine_database.json"));
    shell->setGames({row(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam")),
                     row(QStringLiteral("Broken"), QStringLiteral("/g/broken.gam"), "ROM missing")});
    ASSERT_TRUE(shell->libraryRows()[0].matched);

    // Answers with the second button, No.
    boxAnswer = 1;
    openLibraryMenu(QStringLiteral("Forget the machine database"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Forget machine database"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral(
                  "VORN forgets its copy of machines.xlsx: games no longer show manufacturer, type, year or "
                  "cabinet from it.\nYour spreadsheet is not touched; it can be imported again."));
    EXPECT_EQ(boxes[0].buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(database.count(), 1) << "No changes nothing";
    EXPECT_TRUE(shell->libraryRows()[0].matched);
    EXPECT_TRUE(QFile::exists(file));
    boxAnswer = 0;
    openLibraryMenu(QStringLiteral("Forget the machine database"));
    EXPECT_EQ(database.count(), 0);
    EXPECT_FALSE(shell->libraryRows()[0].matched);
    EXPECT_FALSE(QFile::exists(file));

    // "Broken" is in the library but not listed, because non-runners are hidden until they are
    // asked for.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Cash Cow")});
    // The entry is unchecked in this result although it was just chosen, since the menu was noted
    // before the action ran. The list shows the effect at once, and the next menu shows the check
    // mark. Index 3 is "Show non-runners".
    EXPECT_FALSE(openLibraryMenu(QStringLiteral("Show non-runners"))[3].checked);
    // In order of title, not in the order the games were handed over.
    EXPECT_EQ(listed(), QStringList({QStringLiteral("Broken"), QStringLiteral("Cash Cow")}));
    EXPECT_TRUE(vorn::openSettings()->value(QStringLiteral("libraryShowNonRunners")).toBool());
    EXPECT_TRUE(openLibraryMenu()[3].checked);
    openLibraryMenu(QStringLiteral("Show work in progress (WIP)"));
    EXPECT_TRUE(vorn::openSettings()->value(QStringLiteral("libraryShowWip")).toBool());
    openLibraryMenu(QStringLiteral("Show non-runners"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Cash Cow")});
    EXPECT_FALSE(vorn::openSettings()->value(QStringLiteral("libraryShowNonRunners")).toBool());
}

// Each game falls into one of three groups: Cash Cow names one machine, Twin Peaks names two, from
// Barcrest and JPM, and Unknown names none. That is the 1, 1 and 1 of the message. Reel Deal has
// no game and counts only among the 4 machines; the heading row is not counted.
TEST_F(ShellLibraryMenu, ImportReportsMatchedSharedAndTheRest)
{
    const QString sheet = path(QStringLiteral("my machines.xlsx"));
    ASSERT_TRUE(xlsxtest::writeArchive(
        sheet,
        xlsxtest::workbook({xlsxtest::sheetXml({{QStringLiteral("Name"), QStringLiteral("Manufacturer")},
                                                {QStringLiteral("Cash Cow"), QStringLiteral("Barcrest")},
                                                {QStringLiteral("Twin Peaks"), QStringLiteral("Barcrest")},
                                                {QStringLiteral("Twin Peaks"), QStringLiteral("JPM")},
                                                {QStringLiteral("Reel Deal"), QStringLiteral("Maygay")}})})));
    shell->setGames({row(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam")),
                     row(QStringLiteral("Twin Peaks"), QStringLiteral("/g/twin.gam")),
                     row(QStringLiteral("Unknown"), QStringLiteral("/g/unknown.gam"))});
    openAnswer = sheet;
    openLibraryMenu(QStringLiteral("Import a machine database (.xlsx)..."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Import machine database"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral(
                  "Imported 4 machines from my machines.xlsx.\n\n1 of your 3 games match one machine "
                  "clearly: they now show its manufacturer, type, year and cabinet, where your database "
                  "has them.\n1 share a name with several machines and 1 are not in it: they show none - "
                  "nothing is guessed.\n\nThe spreadsheet was only read. VORN keeps its own copy in ") +
                  QDir::toNativeSeparators(path(QStringLiteral("library")) + QLatin1Char('/')) +
                  QLatin1Char('.'));
    EXPECT_EQ(shell->libraryRows()[0].maker, QStringLiteral("Barcrest"));
    // The import saves the copy itself; the test never calls save() here.
    EXPECT_TRUE(QFile::exists((libraryFolder() + QStringLiteral("machine_database.json"))));

    // A file that is no spreadsheet: the warning box with the import's message, nothing lost.
    const QString junk = path(QStringLiteral("junk.xlsx"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    // False asks for the result in a box, true for a line on standard error. The failed import
    // must leave both the database and the matches of the rows as they were.
    shell->importMachineDatabase(junk, false);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].title, QStringLiteral("Import machine database"));
    EXPECT_FALSE(boxes[1].text.isEmpty());
    EXPECT_EQ(database.count(), 4);
    EXPECT_TRUE(shell->libraryRows()[0].matched);

    // Quiet: standard error only.
    const testsupport::StderrCapture err;
    // The same sheet is read a second time; the box count stays at the two from before.
    shell->importMachineDatabase(sheet, true);
    EXPECT_NE(err.text().find("[vorn] machine database: 4 machines from my machines.xlsx\n"),
              std::string::npos)
        << err.text();
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ShellLibraryMenu, StartUpImportAndTheMenuShot)
{
    const QString junk = path(QStringLiteral("junk.xlsx"));
    {
        // The block closes the file, so its content is on disk before it is read.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK no archive");
    }
    QString message;
    {
        std::vector<MachineRecord> none;
        // Reads the same file directly to learn the error message. The start-up line is then
        // compared with it, so this test need not know the wording.
        ASSERT_FALSE(readSpreadsheetMachines(junk, none, message));
    }
    std::string text;
    {
        // The variable has to be set before the shell is built, because the import runs while it
        // starts. The captured text is copied out, since the capture ends with the block.
        const testsupport::ScopedEnv import("VORN_IMPORT_FMDB", junk.toLocal8Bit().toStdString());
        const testsupport::StderrCapture err;
        makeShell();
        text = err.text();
    }
    EXPECT_NE(text.find("[vorn] machine database: " + message.toStdString() + "\n"), std::string::npos)
        << text;
    EXPECT_TRUE(child<QWidget>("vornWelcomeArea")->isVisible()) << "the shell started as usual";
    EXPECT_EQ(database.count(), 0);

    // The real menu, grabbed into the named file and closed by the shot.
    const QString shot = path(QStringLiteral("menu.png"));
    // Set after the shell was built, so the shot works only because the variable is looked at when
    // the menu opens.
    const testsupport::ScopedEnv menuShot("VORN_MENU_SHOT", shot.toLocal8Bit().toStdString());
    // With no replacement set, the shell runs its real menu, which blocks in an event loop of its
    // own until the menu is closed. The guard's timer still fires inside that loop.
    shell->dialogs.menu = {};
    // Should the shot not close it, the test must not hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    guard.start(10000);
    shell->showLibraryMenu(child<QWidget>("vornLibraryMenu"));
    // A single-shot timer turns inactive once it has fired. Still active means the menu was closed
    // by something other than the guard.
    EXPECT_TRUE(guard.isActive()) << "the shot closed the menu";
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 200);
    EXPECT_GT(picture.height(), 300);
}

TEST_F(ShellGameMenu, EntriesFollowTheGameAndItsRow)
{
    shell->setGames({row(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam")),
                     row(QStringLiteral("Broken"), QStringLiteral("/g/broken.gam"), "ROM missing"),
                     row(QStringLiteral("Draft"), QStringLiteral("/g/draft.gam"), "OK", "Yes")});
    const QString tip =
        QStringLiteral("Not for this game: it is not in the Game Manager's list (a non-runner or WIP)");
    // Builds the expected menu from two independent facts: whether the game can be played, and
    // whether the Game Manager lists it. Only entries that need the list explain themselves in a
    // tip; a disabled Play has none.
    auto entries = [&](bool play, bool listed) {
        const QString t = listed ? QString() : tip;
        return std::vector<MenuEntry>{
            {QStringLiteral("Play"), play, false, {}},
            {QStringLiteral("Play in a new window"), listed, false, t},
            {QStringLiteral("Show in its folder"), true, false, {}},
            {QStringLiteral("Game notes..."), listed, false, t},
            {QStringLiteral("Read its .gam again"), listed, false, t},
            {QStringLiteral("Remove from the library"), listed, false, t},
            {QStringLiteral("Remove and hide (writes Hidden into its .gam)"), listed, false, t}};
    };
    struct Case {
        const char* name;
        QString path;
        bool play;
        bool listed;
    };
    // The first path is written with "/./" and must still find the row "/g/cow.gam". The WIP game
    // shows why the two facts are separate: its status is OK, so it plays, yet its commands stay
    // off. Show in its folder is enabled throughout, even for a game outside the library.
    const Case cases[] = {
        {"a listed game", QStringLiteral("/g/./cow.gam"), true, true},
        {"a non-runner", QStringLiteral("/g/broken.gam"), false, false},
        {"a running WIP game", QStringLiteral("/g/draft.gam"), true, false},
        {"a game outside the library", QStringLiteral("/x/other.gam"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openGameMenu(c.path), entries(c.play, c.listed));
    }
}

TEST_F(ShellGameMenu, ChoicesReachTheirHooksAndTheGameManager)
{
    const QString cow = path(QStringLiteral("cow.gam"));
    shell->setGames({row(QStringLiteral("Cash Cow"), cow),
                     row(QStringLiteral("Reel Deal"), QStringLiteral("/g/reel.gam"))});
    bool accept = true;
    QString selectedAtCommand;
    shell->shellHooks.onPlay = [this](const QString& p) { log << QStringLiteral("play ") + p; };
    shell->shellHooks.onShowFile = [this](const QString& p) { log << QStringLiteral("show ") + p; };
    shell->shellHooks.onCommand = [&](const QString& p, const QString& c) {
        log << QStringLiteral("command ") + c;
        // Taken while the command runs, which shows whether the shell let go of the game before or
        // after handing over the command.
        selectedAtCommand = shell->selectedGame();
        if (c == QLatin1String("AddNotes1Click")) {
            // Plays the part of the notes editor. The file object ends with this block, so the
            // notes are written out before the command returns and the shell reads them.
            QFile notes(vorn::gameNotesPath(p));
            EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
            // The length is given because the text holds zero bytes, and without it the array
            // would stop after "Cash Cow": 8 + 1 + 10 + 1 = 20 bytes.
            notes.write(QByteArray("Cash Cow\0Acme Fruit\0", 20));
        }
        return accept;
    };
    struct Case {
        const char* entry;
        QString logged;
        bool clearsSelection;
    };
    // Play and Show have hooks of their own and get the path; the others go through the command
    // hook. Both ways of removing a game must clear the selection before the command runs.
    const Case cases[] = {
        {"Play", QStringLiteral("play ") + cow, false},
        {"Show in its folder", QStringLiteral("show ") + cow, false},
        {"Play in a new window", QStringLiteral("command RuninnewInstance1Click"), false},
        {"Read its .gam again", QStringLiteral("command RescanEntryClick"), false},
        {"Remove from the library", QStringLiteral("command RemoveEntry1Click"), true},
        {"Remove and hide (writes Hidden into its .gam)", QStringLiteral("command RemoveAndHide1Click"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        log.clear();
        // A value no selection can have here, so a command that never ran is not mistaken for one
        // that found an empty selection.
        selectedAtCommand = QStringLiteral("unset");
        // Setting an item that is already current signals nothing. Going through none first makes
        // each round a real change, which brings back the selection that a removal cleared.
        list()->setCurrentItem(nullptr);
        list()->setCurrentItem(list()->topLevelItem(0));
        ASSERT_EQ(shell->selectedGame(), cow);
        openGameMenu(cow, QString::fromUtf8(c.entry));
        EXPECT_EQ(log, QStringList{c.logged});
        if (c.logged.startsWith(QStringLiteral("command")))
            EXPECT_EQ(selectedAtCommand, c.clearsSelection ? QString() : cow);
    }
    EXPECT_TRUE(boxes.empty());

    // Notes: the details are read again after the command, refused or not.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "accepted" : "refused");
        accept = ok;
        // Removes the notes of the round before and shows the details without them; otherwise the
        // second round would find "Acme Fruit" even if nothing had been read again.
        QFile::remove(vorn::gameNotesPath(cow));
        shell->showDetails(cow);
        ASSERT_FALSE(child<QLabel>("vornDetailsText")->text().contains(QStringLiteral("Acme Fruit")));
        boxes.clear();
        openGameMenu(cow, QStringLiteral("Game notes..."));
        EXPECT_TRUE(child<QLabel>("vornDetailsText")->text().contains(QStringLiteral("Acme Fruit")));
        // Only a refused command brings up a box, and the notes are shown in both rounds because
        // the handler writes them before it answers.
        ASSERT_EQ(boxes.size(), ok ? 0u : 1u);
        if (!ok) {
            EXPECT_EQ(boxes[0].title, QStringLiteral("Games library"));
            EXPECT_EQ(
                boxes[0].text,
                QStringLiteral("This game is not in the Game Manager's list (a non-runner or WIP), so this "
                               "command is not available for it."));
            EXPECT_EQ(boxes[0].buttons, QStringList{QStringLiteral("OK")});
        }
    }

    // Without the command hook the Game Manager's entries do nothing.
    shell->shellHooks.onCommand = {};
    log.clear();
    openGameMenu(cow, QStringLiteral("Read its .gam again"));
    EXPECT_TRUE(log.isEmpty());
    // The one box is left from the refused round; no new one was added.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ShellGameMenu, TheViewsOpenItForGamesOnly)
{
    LibraryRow a = row(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam"));
    LibraryRow b = row(QStringLiteral("Reel Deal"), QStringLiteral("/g/reel.gam"));
    // A second system gives the technology tab two groups with one game each, so there is a group
    // row to click on as well as a game.
    b.system = QStringLiteral("Scorpion4");
    shell->setGames({a, b});
    child<QAbstractButton>("vornTabTech")->click();
    QTreeWidget* tree = list();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* group = tree->topLevelItem(1);
    ASSERT_EQ(group->childCount(), 1);
    const QPoint groupAt = tree->visualItemRect(group).center();
    // Emits the signal directly, in place of a right click. The point is in viewport coordinates,
    // which is also what visualItemRect gives.
    tree->customContextMenuRequested(groupAt);
    EXPECT_TRUE(menus.empty()) << "a group row opens no menu";

    QTreeWidgetItem* game = group->child(0);
    tree->customContextMenuRequested(tree->visualItemRect(game).center());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(shell->selectedGame(), QStringLiteral("/g/reel.gam")) << "the game is made current first";
    EXPECT_EQ(tree->currentItem(), game);

    child<QAbstractButton>("vornViewGrid")->click();
    auto* grid = child<QListWidget>("vornGrid");
    ASSERT_EQ(grid->count(), 2);
    // Lays the cards out now instead of at the next event, so that their rectangles are valid in
    // the next step.
    grid->doItemsLayout();
    grid->customContextMenuRequested(grid->visualItemRect(grid->item(0)).center());
    ASSERT_EQ(menus.size(), 2u);
    // The card keeps the path of its game under this role, and that game must have become the
    // selected one.
    EXPECT_EQ(shell->selectedGame(), grid->item(0)->data(Qt::UserRole + 1).toString());
    // Two pixels inside the lower right corner, which two cards do not reach.
    grid->customContextMenuRequested(QPoint(grid->viewport()->width() - 2, grid->viewport()->height() - 2));
    EXPECT_EQ(menus.size(), 2u) << "no card under the pointer, no menu";
}

TEST_F(ShellWelcome, TextsFollowTheFolderAndTheLastScan)
{
    // Hides the fixture's temporary folder of the same name in this test. The hooks read both
    // variables by reference, so changing them is all it takes to change what the shell is told.
    QString folder;
    QVariant scan;
    shell->shellHooks.mainFolder = [&] { return folder; };
    shell->shellHooks.lastScan = [&] { return scan; };
    // The result of a finished scan: how many files were looked at and how many of them were .gam
    // files. The folder name holds angle brackets to prove that it is escaped before it goes into
    // the rich text of the note.
    auto scanOf = [](int files, int found) {
        return QVariant(QVariantMap{{QStringLiteral("done"), true},
                                    {QStringLiteral("folder"), QStringLiteral("/games/scanned <here>")},
                                    {QStringLiteral("files"), files},
                                    {QStringLiteral("found"), found},
                                    {QStringLiteral("added"), 0}});
    };
    const QString shown = QStringLiteral("/games/scanned &lt;here&gt;");
    struct Case {
        const char* name;
        QString folder;
        QVariant scan;
        QString title;
        QString textStart;
        QString note;
        QString folderButton;
        QString scanButton;
    };
    // The scan's numbers choose the note: 0 files means empty or unreadable, files but 0 found
    // means the wrong folder, and found above 0 means that none could be listed. The cases with 1
    // check the singular. The note names the folder that was scanned, not the one set now.
    const Case cases[] = {
        {"no folder, no scan", QString(), QVariant(), QStringLiteral("Add your games"),
         QStringLiteral("VORN Desktop plays the TAMB games you already have - it comes with none."),
         QString(), QStringLiteral("ADD YOUR GAMES FOLDER..."), QString()},
        {"a folder not scanned", QStringLiteral("/games/mine"), QVariant(),
         QStringLiteral("No games listed yet"),
         QStringLiteral("Your games folder is <b style='color:#E8E8E6'>/games/mine</b>.<br><br>"), QString(),
         QStringLiteral("CHOOSE ANOTHER FOLDER..."), QStringLiteral("SCAN THIS FOLDER")},
        {"an empty folder", QStringLiteral("/games/mine"), scanOf(0, 0),
         QStringLiteral("No games listed yet"), QStringLiteral("Your games folder is"),
         QStringLiteral("<b>No games were found.</b> ") + shown +
             QStringLiteral(" is empty, or VORN could not read it."),
         QStringLiteral("CHOOSE ANOTHER FOLDER..."), QStringLiteral("SCAN IT AGAIN")},
        {"1 file and no .gam", QStringLiteral("/games/mine"), scanOf(1, 0),
         QStringLiteral("No games listed yet"), QStringLiteral("Your games folder is"),
         QStringLiteral("<b>No games were found</b> in ") + shown +
             QStringLiteral(
                 ".<br>VORN looked at 1 file there and in the folders inside it; none is a .gam file, the "
                 "file every TAMB game has. Choose the folder that holds your game folders."),
         QStringLiteral("CHOOSE ANOTHER FOLDER..."), QStringLiteral("SCAN IT AGAIN")},
        {"3 .gam files none listed", QStringLiteral("/games/mine"), scanOf(40, 3),
         QStringLiteral("No games listed yet"), QStringLiteral("Your games folder is"),
         QStringLiteral("<b>No games could be listed.</b> VORN found 3 .gam files in ") + shown +
             QStringLiteral(
                 ", but none could be read as an TAMB game (or all are marked hidden from the Game "
                 "Manager)."),
         QStringLiteral("CHOOSE ANOTHER FOLDER..."), QStringLiteral("SCAN IT AGAIN")},
        {"1 .gam file", QStringLiteral("/games/mine"), scanOf(2, 1), QStringLiteral("No games listed yet"),
         QStringLiteral("Your games folder is"),
         QStringLiteral("<b>No games could be listed.</b> VORN found 1 .gam file in ") + shown +
             QStringLiteral(
                 ", but none could be read as an TAMB game (or all are marked hidden from the Game "
                 "Manager)."),
         QStringLiteral("CHOOSE ANOTHER FOLDER..."), QStringLiteral("SCAN IT AGAIN")},
    };
    auto* title = child<QLabel>("vornWelcomeTitle");
    auto* text = child<QLabel>("vornWelcomeText");
    auto* note = child<QLabel>("vornWelcomeNote");
    auto* folderButton = child<QAbstractButton>("vornWelcomeAdd");
    auto* scanButton = child<QAbstractButton>("vornWelcomeScan");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder = c.folder;
        scan = c.scan;
        // Handing over an empty library makes the panel read the hooks again.
        shell->setGames(std::vector<LibraryRow>{});
        EXPECT_EQ(title->text(), c.title);
        EXPECT_TRUE(text->text().startsWith(c.textStart)) << text->text().toStdString();
        EXPECT_EQ(note->text(), c.note);
        // An empty note must be hidden, not just blank. The same goes for the scan button, which
        // has no use without a folder.
        EXPECT_EQ(note->isHidden(), c.note.isEmpty());
        EXPECT_EQ(folderButton->text(), c.folderButton);
        EXPECT_EQ(scanButton->isHidden(), c.scanButton.isEmpty());
        if (!c.scanButton.isEmpty())
            EXPECT_EQ(scanButton->text(), c.scanButton);
        // Checked in each case, so the width must also be right while the note is hidden.
        EXPECT_EQ(note->width(), child<QWidget>("vornLibraryColumn")->width() - 88);
    }
}

TEST_F(ShellWelcome, ButtonsAndGamesArriving)
{
    auto* importSettings = child<QAbstractButton>("vornWelcomeImportSettings");
    shell->updateWelcome();
    EXPECT_TRUE(importSettings->isHidden()) << "no settings hooks";
    bool older = false;
    QString folder;
    shell->shellHooks.canImportSettings = [&] { return older; };
    // The import also supplies a folder. The title checked after the click can therefore only
    // change if the shell refreshes the panel by itself once the hook returns.
    shell->shellHooks.onImportSettings = [&] {
        log << QStringLiteral("settings");
        folder = QStringLiteral("/from/tamb");
    };
    shell->shellHooks.mainFolder = [&] { return folder; };
    shell->updateWelcome();
    EXPECT_TRUE(importSettings->isHidden()) << "no older settings";
    older = true;
    // The shell does not watch the hook's answer; the button follows it only when the panel is
    // updated.
    shell->updateWelcome();
    EXPECT_FALSE(importSettings->isHidden());

    // The buttons do nothing without the command hook, then run their commands; folder, scan and
    // settings show their outcome at once.
    child<QAbstractButton>("vornWelcomeAdd")->click();
    EXPECT_TRUE(log.isEmpty());
    importSettings->click();
    EXPECT_EQ(log, QStringList{QStringLiteral("settings")});
    EXPECT_EQ(child<QLabel>("vornWelcomeTitle")->text(), QStringLiteral("No games listed yet"));
    log.clear();
    shell->shellHooks.onCommand = [&](const QString& p, const QString& c) {
        log << QStringLiteral("'%1' %2").arg(p, c);
        // Only adding a folder changes it; the scan and the list import leave "/new" in place.
        folder = c == QLatin1String("VornAddGamesFolder") ? QStringLiteral("/new") : folder;
        return true;
    };
    child<QAbstractButton>("vornWelcomeAdd")->click();
    EXPECT_TRUE(child<QLabel>("vornWelcomeText")->text().contains(QStringLiteral("/new")));
    child<QAbstractButton>("vornWelcomeScan")->click();
    child<QAbstractButton>("vornWelcomeImportList")->click();
    EXPECT_EQ(log,
              QStringList({QStringLiteral("'' VornAddGamesFolder"), QStringLiteral("'' ScanDirectoryClick"),
                           QStringLiteral("'' VornImportGameList")}));

    // The panel stands in for the views and the details exactly while the library is empty.
    auto* area = child<QWidget>("vornWelcomeArea");
    // The cast does not check the type. It keeps null as null, so the assertion catches a missing
    // widget but not one of another class under this name.
    auto* bezel = static_cast<vorn::Bezel*>(child<QWidget>("vornBezel"));
    ASSERT_NE(bezel, nullptr);
    EXPECT_TRUE(area->isVisible());
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(child<QWidget>("vornDetails")->isVisible());
    EXPECT_EQ(bezel->message, QStringLiteral("Add your games folder to begin"));
    shell->setGames({row(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam"))});
    EXPECT_FALSE(area->isVisible());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(child<QWidget>("vornDetails")->isVisible());
    EXPECT_EQ(bezel->message, QStringLiteral("Choose a game from the library"));
    // Changing the view with games present swaps list and grid and must not bring the panel back.
    child<QAbstractButton>("vornViewGrid")->click();
    EXPECT_TRUE(child<QWidget>("vornGrid")->isVisible());
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(area->isVisible());
    // Emptying the library hides the grid although it is still the chosen view: an empty library
    // takes precedence.
    shell->setGames(std::vector<LibraryRow>{});
    EXPECT_TRUE(area->isVisible());
    EXPECT_FALSE(child<QWidget>("vornGrid")->isVisible());
}
