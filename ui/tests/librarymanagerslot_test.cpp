// The window's Game Manager slot over the game library: the window on a games tree of our own,
// driven through its keys; Random Game, the loaded game joining the list, the hand-over at exit.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "library/gamepicturecache.h"
#include "library/gamesummary.h"
#include "library/manager.h"
#include "machine/loader/loadgame.h"
#include "ui/gamelibrary.h"
#include "ui/gamepictures.h"
#include "ui/selftestoutput.h"
#include "ui/uitestscript.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <QVariantMap>

namespace {

// Sends straight to the target, so neither focus nor an active window is needed, and both events
// are handled before it returns. The target has to survive its own press, since the release goes
// to it as well.
void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one, so a list that is not there
    // gives no records and fails the callers' size checks.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The list file's records, sixteen texts each.
std::vector<QStringList> listRecords(const QString& file)
{
    const QByteArray data = fileBytes(file);
    std::vector<QStringList> out;
    int pos = 0;
    QStringList r;
    // The reader moves pos on past each record. The loop also stops at the first record it cannot
    // read, so a damaged tail shows as too few records.
    while (pos < data.size() && gamemgr::readListRecord(data, pos, r))
        out.push_back(r);
    return out;
}

// A games tree with copies of the demo machine: two runners, one of them in work, and a game
// that is not listed yet; the list of the tree's store holds the first two.
struct LibraryTree {
    testsupport::TempDir dir;
    // The tree is made first in each test, so these settings are in place before a manager or
    // window looks for its folders.
    windowtest::ScriptedRunEnv env;
    // Full paths: user ends in a slash and games does not, and the last three name the .gam files
    // themselves.
    QString user, games, club, wip, fresh;

    LibraryTree()
    {
        const QString root = QString::fromStdString(dir.path());
        user = root + QStringLiteral("/user/");
        games = root + QStringLiteral("/games");
        QDir().mkpath(user);
        env.set("VORN_USER_DATA_DIR", user.toLocal8Bit().constData());
        env.set("TAMB_MANAGER_FOLDER", games.toLocal8Bit().constData());
        // The run saves, so that the running game's meters are handed over.
        env.set("VORN_TEST_SAVES", "1");
        // The 41 plays stand in the game file alone, as the list entry below is written with 0; a
        // later 42 can therefore only have started from the file.
        club = game(QStringLiteral("Club/club.gam"), "Game Club\nPlayed 41\n");
        wip = game(QStringLiteral("Wip/wip.gam"), "Game In Work\nWIP 1\n");
        // Written to disk but left out of the list below, so that tests have a game the library
        // does not know.
        fresh = game(QStringLiteral("New/fresh.gam"), "Game Fresh\n");
        QByteArray list;
        // The order matters: tests expect the club game as the first entry of the list.
        for (const QString& g : {club, wip}) {
            gamemgr::GameFileSummary s;
            EXPECT_TRUE(gamemgr::readGameSummary(g, QString(), s));
            s.played = 0;
            gamemgr::appendListRecord(list, gamemgr::summaryStrings(s, g));
        }
        const QString store = gamemgr::storeFolder(games);
        QDir().mkpath(store);
        // The file name is joined on directly, as the store folder comes with its closing slash.
        // The file is closed when the constructor ends, so the whole list is on disk before a
        // manager reads it.
        QFile f(store + QLatin1String(gamemgr::kListFileName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(list) == list.size());
    }
    QString game(const QString& relative, const QByteArray& extra) const
    {
        const QString path = games + QLatin1Char('/') + relative;
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        // The macro has to be a string literal, because QStringLiteral works on the literal itself
        // at compile time.
        const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
        // The game text names its ROM and layout without a folder, so each game gets its own
        // copies beside it.
        for (const char* suffix : {".bin", ".kpw"})
            QFile::copy(demo.absolutePath() + QStringLiteral("/mpu4demo") + QLatin1String(suffix),
                        folder + QStringLiteral("/mpu4demo") + QLatin1String(suffix));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The extra lines follow the common three. The file is closed on return, before the
        // constructor reads its summary.
        f.write("System MPU4\nROM mpu4demo.bin\nLayout mpu4demo.kpw\n" + extra);
        return path;
    }
    QString listFile() const { return gamemgr::storeFolder(games) + QLatin1String(gamemgr::kListFileName); }
};

} // namespace

TEST(LibraryManagerSlot, F6PlaysADrawnGameAndTheLoadedGameReachesTheListAtExit)
{
    LibraryTree tree;
    // The manager, the slot and the window are made in this order because each is given the one
    // before it; they go in the reverse order.
    gamemgr::Manager manager;
    std::vector<QString> managerBoxes;
    // Notes the text in place of a message box, which would wait for an answer; the list must stay
    // empty while games are played.
    manager.dialogs.box = [&](QWidget*, gamemgr::ManagerDialogs::Icon, const QString&, const QString& text) {
        managerBoxes.push_back(text);
    };
    LibraryManagerSlot slot(manager);
    installGameLoader();
    windowtest::Boxes boxes;
    // Held by pointer so that the window can be destroyed before the machine's game is closed at
    // the end.
    auto w = std::make_unique<MainWindow>(nullptr, nullptr, boxes.neighbours());
    installGameLibrary(*w, slot);
    ASSERT_EQ(slot.games().size(), 2);

    // The pool holds the one runner without a WIP mark: F6 plays it, then the pool refills.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        pressKey(w->mainCabinet, Qt::Key_F6);
        windowtest::settle();
        EXPECT_EQ(QString::fromLocal8Bit(w->gameFilePath().c_str()), tree.club);
        EXPECT_TRUE(w->mainCabinet->gameLoaded);
    }
    // A box from the window means that loading complained, so each one is reported as a failure
    // with its title and text.
    for (const auto& b : boxes.shown)
        ADD_FAILURE() << b.first.toStdString() << ": " << b.second.toStdString();
    EXPECT_TRUE(managerBoxes.empty());

    // A game loaded from outside the list joins it with the next load's hand-over.
    ASSERT_TRUE(w->loadGameFile(tree.fresh.toLocal8Bit().toStdString(), true));
    windowtest::settle();
    // Stops the test on null, as the next line dereferences the same lookup.
    ASSERT_NE(manager.findRecord(tree.fresh), nullptr);
    EXPECT_EQ(manager.findRecord(tree.fresh)->strings[gamemgr::kName], QStringLiteral("Fresh"));
    // The club game was handed over when it was left: its plays (the file's 41 and this one).
    EXPECT_EQ(manager.findRecord(tree.club)->strings[gamemgr::kPlayed], QStringLiteral("42"));

    // At exit the running game is handed over and the list saved.
    w->updateManagerGame();
    // Read from the disk and not from the manager, so this checks what was really saved.
    const std::vector<QStringList> saved = listRecords(tree.listFile());
    ASSERT_EQ(saved.size(), 3u);
    QStringList paths;
    for (const QStringList& r : saved)
        paths << r[gamemgr::kPath];
    EXPECT_TRUE(paths.contains(tree.fresh));
    // Found by its path, so the test does not depend on the order in which the list was saved.
    for (const QStringList& r : saved)
        if (r[gamemgr::kPath] == tree.club)
            EXPECT_EQ(r[gamemgr::kPlayed], QStringLiteral("42"));
    // With the list written, the slot has no change left to save.
    EXPECT_FALSE(slot.changed());
    w.reset();
    // The machine outlives the window, so its game is closed here and not carried into the next
    // test.
    defaultMachine().closeGame();
}

TEST(LibraryManagerSlot, HostsAndAnswersReachTheManager)
{
    LibraryTree tree;
    gamemgr::Manager manager;
    LibraryManagerSlot slot(manager);
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    installGameLibrary(w, slot);
    // Checked before the calls, since calling an empty std::function throws.
    ASSERT_TRUE(w.hosts.gameManager && w.hosts.gameManagerInstance);
    EXPECT_EQ(w.hosts.gameManager(), &slot);
    EXPECT_EQ(w.hosts.gameManagerInstance(), &slot);
    EXPECT_TRUE(manager.host.currentGame && manager.host.play && manager.host.forget)
        << "the window's callbacks";
    ASSERT_TRUE(w.pictureLibrary.games);
    // The wip game is in this list too: its mark keeps it out of the random draw, not out of the
    // pictures.
    const std::vector<PictureLibrary::Entry> pictures = w.pictureLibrary.games();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].path, tree.club);
    EXPECT_EQ(pictures[0].status, QStringLiteral("OK"));
    // Pictures follow the library's rule (a "3.png" form the window's own rule lacked) and its
    // cache forgets a game whose picture was written.
    ASSERT_TRUE(w.pictureLibrary.hasPicture && w.pictureLibrary.forget);
    EXPECT_FALSE(w.pictureLibrary.hasPicture(tree.club));
    const QFileInfo club(tree.club);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // For Club/club.gam this writes Club/club3.png, next to the game file.
    ASSERT_TRUE(picture.save(club.absolutePath() + QLatin1Char('/') + club.completeBaseName() +
                             QStringLiteral("3.png")));
    EXPECT_TRUE(w.pictureLibrary.hasPicture(tree.club));
    EXPECT_TRUE(gamePictureExists(tree.club));
    pictureCache().thumbnail(tree.club, QSize(8, 6));
    // The thumbnail is not taken to be ready when the request returns; the wait runs the event
    // loop for up to five seconds until the cache has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureCache().isCached(tree.club, QSize(8, 6)); }, 5000));
    w.pictureLibrary.forget(tree.club);
    EXPECT_FALSE(pictureCache().isCached(tree.club, QSize(8, 6)));
    ASSERT_TRUE(w.linkHooks.libraryHasGame && w.linkHooks.updateMeters);
    EXPECT_TRUE(w.linkHooks.libraryHasGame(tree.club));
    EXPECT_FALSE(w.linkHooks.libraryHasGame(tree.fresh));
    w.linkHooks.updateMeters(tree.club, 500, 400, 9);
    // The call gives the plays last, but the record holds them first: 9, then 500 and 400, then
    // their ratio as a percentage, 400 / 500 = 80.00.
    EXPECT_EQ(manager.findRecord(tree.club)->strings.mid(gamemgr::kPlayed, 4),
              (QStringList{QStringLiteral("9"), QStringLiteral("500"), QStringLiteral("400"),
                           QStringLiteral("80.00")}));
    EXPECT_TRUE(slot.changed());
    EXPECT_EQ(slot.listLocation(), manager.storeFolder());
    EXPECT_EQ(slot.mainFolder(), tree.games);
    EXPECT_TRUE(slot.hasMainFolder());
    EXPECT_FALSE(slot.hasOlderList());
    EXPECT_EQ(slot.games()[0].value(kGameListPath), tree.club);
    const QVariantMap before = slot.lastScanResult().toMap();
    EXPECT_EQ(before.value(QStringLiteral("done")).toBool(), false);
    // All five keys are there even before a scan. QVariantMap keeps its keys sorted, so the
    // expected list is in alphabetical order.
    EXPECT_EQ(before.keys(),
              (QStringList{QStringLiteral("added"), QStringLiteral("done"), QStringLiteral("files"),
                           QStringLiteral("folder"), QStringLiteral("found")}));
    // The script steps reach the manager by name.
    EXPECT_FALSE(slot.runCommand(tree.club, QStringLiteral("removeentry1click")));
    // Step names are matched with their case: the lower-case spelling above is refused and removes
    // nothing, this one removes the club game.
    EXPECT_TRUE(slot.runCommand(tree.club, QStringLiteral("RemoveEntry1Click")));
    EXPECT_EQ(slot.games().size(), 1);
    // The library view stands the manager's own window in for this one, and boxes stand over
    // it; its title bar's close, its Exit and F4 in its list come back.
    w.show();
    w.showLibrary();
    // Mode 6 goes with the library view and 0 with the main window; in each check just one of the
    // two windows is visible.
    EXPECT_EQ(w.screenMode, 6);
    EXPECT_TRUE(manager.isVisible());
    EXPECT_FALSE(w.isVisible());
    ASSERT_NE(slot.window(), nullptr);
    EXPECT_EQ(slot.window(), manager.window());
    // Closing the manager's window is a way back to the main window, not the end of the program.
    manager.window()->close();
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(manager.isVisible());
    auto* menuItem = qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("GameManager1")));
    ASSERT_NE(menuItem, nullptr);
    // Entering a second time shows that the close left the manager's window fit to be shown again.
    menuItem->trigger();
    EXPECT_EQ(w.screenMode, 6);
    EXPECT_TRUE(manager.isVisible());
    auto* list = manager.window()->findChild<QTreeWidget*>(QStringLiteral("GameList"));
    ASSERT_NE(list, nullptr);
    // The key goes to the list itself, the widget that would have the focus while a user picks a
    // game.
    pressKey(list, Qt::Key_F4);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_FALSE(manager.isVisible());
    EXPECT_TRUE(w.isVisible());
}

TEST(LibraryManagerSlot, OlderListIsTheNoticeAndTheImport)
{
    LibraryTree tree;
    // TAMB's list in the main folder, and no list of this system yet.
    QFile::rename(tree.listFile(), tree.games + QLatin1Char('/') + QLatin1String(gamemgr::kListFileName));
    // Made after the list was moved away, so it starts with no list in its own store.
    gamemgr::Manager manager;
    std::vector<QString> texts;
    manager.dialogs.box = [&](QWidget*, gamemgr::ManagerDialogs::Icon, const QString&, const QString& text) {
        texts.push_back(text);
    };
    LibraryManagerSlot slot(manager);
    EXPECT_TRUE(slot.hasOlderList());
    EXPECT_TRUE(slot.games().isEmpty());
    // The import concerns no single game, so the path is empty. The older list had been noticed
    // but not read: the slot showed no games until this step.
    EXPECT_TRUE(slot.runCommand(QString(), QStringLiteral("VornImportGameList")));
    EXPECT_FALSE(slot.hasOlderList());
    EXPECT_EQ(slot.games().size(), 2);
    ASSERT_EQ(texts.size(), 1u);
    // Compared by its start, because what follows the line break differs with the temporary
    // folder.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("2 game(s) added to VORN's list from\n")));
}

TEST(LibraryManagerSlot, ScriptStepsReachTheLibrary)
{
    LibraryTree tree;
    const QString older = tree.games + QStringLiteral("/Old/") + QLatin1String(gamemgr::kListFileName);
    // QFile::rename makes no folders, so the target's has to be there first.
    QDir().mkpath(QFileInfo(older).absolutePath());
    // Unlike a list in the main folder itself, one in this subfolder is not offered, hence the
    // "offered 0" in the lines below.
    QFile::rename(tree.listFile(), older);
    gamemgr::Manager manager;
    manager.dialogs.box = [](QWidget*, gamemgr::ManagerDialogs::Icon, const QString&, const QString&) {};
    LibraryManagerSlot slot(manager);
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    installGameLibrary(w, slot);
    QStringList said;
    const auto previous = selfTestOutput();
    // The sink is shared by the whole program and this one refers to a local list, so the previous
    // one is put back at the end. The loop uses EXPECT and not ASSERT, which would return before
    // that.
    selfTestOutput() = [&said](const QByteArray& l) { said << QString::fromLocal8Bit(l).trimmed(); };
    struct Case {
        const char* command;
        QString argument;
        QString line;
    };
    // The steps share one manager and build on each other: no games, an import, two games, a
    // removal refused for its spelling, then the same removal done.
    const Case cases[] = {
        {"gmlist", QString(),
         QStringLiteral("[UITEST] gmlist %1 | 0 games | main folder %2 | folder list offered 0")
             .arg(manager.storeFolder(), tree.games)},
        {"importlist", older, QStringLiteral("[UITEST] importlist 1")},
        {"gmlist", QString(),
         QStringLiteral("[UITEST] gmlist %1 | 2 games | main folder %2 | folder list offered 0")
             .arg(manager.storeFolder(), tree.games)},
        {"gmcmd", QStringLiteral("removeentry1click=") + tree.club, QStringLiteral("[UITEST] gmcmd 0")},
        {"gmcmd", QStringLiteral("RemoveEntry1Click=") + tree.club, QStringLiteral("[UITEST] gmcmd 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared for each step, or a line said by an earlier one could satisfy this check.
        said.clear();
        UiTestStep step;
        step.window = &w;
        step.command = QLatin1String(c.command);
        step.argument = c.argument;
        runUiTestScript(step);
        EXPECT_TRUE(said.contains(c.line)) << said.join(QLatin1Char('\n')).toStdString();
    }
    selfTestOutput() = previous;
    // Two games imported and one removed leave the wip game; the refused spelling took nothing
    // away.
    EXPECT_EQ(slot.games().size(), 1);
    EXPECT_EQ(manager.findRecord(tree.club), nullptr);
}
