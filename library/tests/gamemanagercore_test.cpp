// The manager's operations: the random pool, the running game's statistics, the game commands
// and the line-keeping rewrite of a game file.
#include "library/tests/libraryfixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace librarytest;
using namespace gamemgr;

namespace {

// A manager holding the given games of the environment, as a scan would have listed them.
void listGames(TestManager& m, const std::vector<QStringList>& records)
{
    // Records join in the order given, so a test can reach each one by its index in the list
    // afterwards.
    for (const QStringList& r : records)
        m.impl().addRecord(r);
}

// The name serves both as the record's name and as the base name of a runnable file written into
// the games folder. Status, work-in-progress and link texts are set in the record alone: a game
// given "ROM entry missing" still has a complete file on disk, so the tests using it show that the
// manager goes by the record.
QStringList game(const LibraryEnv& env, const char* name, const char* status = "OK", const char* wip = "",
                 const char* link = "")
{
    QStringList r =
        recordTexts(QString::fromUtf8(name), env.runner(QString::fromUtf8(name) + QStringLiteral(".gam")));
    r[kStatus] = QString::fromUtf8(status);
    r[kWip] = QString::fromUtf8(wip);
    r[kLinkType] = QString::fromUtf8(link);
    return r;
}

} // namespace

// Seven games are listed and four may be drawn: a, b, c and master. A status other than OK, a
// work-in-progress mark and a slave link each keep a game out of the pool, while a master link
// does not.
TEST(GameManagerCore, RandomPoolDrainsOnceThenRefills)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "a"), game(env, "b"), game(env, "c"), game(env, "broken", "ROM entry missing"),
                  game(env, "wip", "OK", "Yes"), game(env, "slave", "OK", "", "Slave 1"),
                  game(env, "master", "OK", "", "Master")});
    EXPECT_EQ(m->randomGame(), QString()) << "nothing drawn before the pool is filled";
    // hasGames fills the pool as well as answering, so it has to come before the first draw;
    // randomGame does not fill the pool itself.
    ASSERT_TRUE(m->hasGames(nullptr));
    std::set<QString> drawn;
    // Four rounds match the four eligible games. A fifth would get an empty string and stop at the
    // assertion below.
    for (int i = 0; i < 4; ++i) {
        const QString g = m->randomGame();
        ASSERT_FALSE(g.isEmpty());
        // The order of draws is random, so repeats are caught by the set: insert reports false in
        // second when the name is already there.
        EXPECT_TRUE(drawn.insert(QFileInfo(g).completeBaseName()).second)
            << "drawn twice: " << g.toStdString();
    }
    EXPECT_EQ(drawn, (std::set<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                        QStringLiteral("master")}));
    // The fifth draw returns an empty string and leaves the pool empty; the next hasGames call
    // refills it with the same four games.
    EXPECT_EQ(m->randomGame(), QString()) << "the pool is drained";
    EXPECT_TRUE(m->hasGames(nullptr)) << "an empty pool refills";
    EXPECT_EQ(m->randomPool().size(), 4);
    EXPECT_TRUE(m.boxes.empty());
}

// The list holds a record here, but its status is not OK. Having no playable game is enough for
// the warning, even with a list that isn't empty.
TEST(GameManagerCore, NoGamesWarns)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "broken", "x missing")});
    EXPECT_FALSE(m->hasGames(nullptr));
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(m.boxes[0].text,
              QStringLiteral("No Games Found!\r\n\r\nPerform a Database Scan or Clear Filters"));
}

TEST(GameManagerCore, UpdateStatsAndUpdateFromLive)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "a"), game(env, "b")});
    const QString a = m.impl().records[0]->strings[kPath];
    // The path is spelled with "./" and still finds the record, so paths are matched in a cleaned
    // form. The arguments arrive as 400, 300, 17 but are stored as 17, 400, 300, followed by the
    // percentage 300 / 400 * 100 = 75.00.
    m->updateStats(env.game(QStringLiteral("./a.gam")), 400, 300, 17);
    const QStringList& s = m.impl().records[0]->strings;
    EXPECT_EQ(s.mid(kPlayed, 4), (QStringList{QStringLiteral("17"), QStringLiteral("400"),
                                              QStringLiteral("300"), QStringLiteral("75.00")}));
    EXPECT_TRUE(m->changed());
    EXPECT_EQ(m.listChanges, 1);
    // Clears the changed flag; otherwise the check after the next call would still see the first
    // update.
    m->takeChanged();
    m->updateStats(env.game(QStringLiteral("nothere.gam")), 1, 1, 1);
    EXPECT_FALSE(m->changed()) << "an unlisted game changes nothing";

    // The values are picked for their conversions: a layout name with a leading space, a title
    // with spaces around it, a rating of -1 and an output above the input.
    LiveGame live;
    live.path = a;
    live.layoutName = QStringLiteral(" Fruit");
    live.title = QStringLiteral("  Title Name ");
    live.version = QStringLiteral("v9");
    live.rating = -1;
    live.lastMeter = 30;
    live.totalIn = 1000;
    live.totalOut = 1234;
    live.linkType = 4;
    live.wip = true;
    live.loTech = true;
    live.readOnly = true;
    m->updateFromLive(live);
    EXPECT_FALSE(m->changed()) << "a read-only game hands over nothing";
    // Still the 17 from updateStats and not the live meter's 30, so the read-only check comes
    // before any field is copied.
    EXPECT_EQ(s[kPlayed], QStringLiteral("17"));
    live.readOnly = false;
    m->updateFromLive(live);
    EXPECT_TRUE(m->changed());
    // The new name moves the record behind b, so index 0 no longer leads to this game and it is
    // read from the back.
    const QStringList& after = m.impl().records.back()->strings;
    EXPECT_EQ(after[kPath], a) << "a renamed game moves to the end of the list";
    // The trimmed title becomes the name because " Fruit" is passed over, the rating of -1 becomes
    // an empty text, and link type 4 reads "Slave 3". The percentage is 1234 / 1000 * 100 =
    // 123.40, with no cap at 100. System and status keep the record's own texts.
    EXPECT_EQ(after, (QStringList{QStringLiteral("Title Name"), QString(), QStringLiteral("v9"),
                                  QStringLiteral("MPU4"), QStringLiteral("30"), QStringLiteral("1000"),
                                  QStringLiteral("1234"), QStringLiteral("123.40"), QStringLiteral("Yes"),
                                  QString(), QStringLiteral("Slave 3"), QStringLiteral("Yes"), QString(),
                                  QStringLiteral("0"), QStringLiteral("OK"), a}));
    // A layout name without the leading space wins over the title, which is still set.
    live.layoutName = QStringLiteral("Short");
    m->updateFromLive(live);
    EXPECT_EQ(m.impl().records.back()->strings[kName], QStringLiteral("Short"));
}

// The rewrite works on bytes in memory: it drops the lines whose key the filter refuses, then puts
// the extra line after the first Played line, or at the end when there is none. An empty extra
// line adds nothing, which is how the dropping rows use it.
TEST(GameManagerCore, RewriteKeepsLinesAndLineEnds)
{
    const auto all = [](const QByteArray&) { return true; };
    // The filter is given the key alone, not the line. The row with "\tTags\tb" shows that leading
    // white space is skipped and that a tab ends a key as a space does.
    const auto noTags = [](const QByteArray& key) { return key != "Tags"; };
    struct Case {
        const char* name;
        QByteArray in;
        std::function<bool(const QByteArray&)> keep;
        QByteArray line;
        QByteArray out;
    };
    // A missing final line end is treated in two ways. Behind a last line "Played 3" the new line
    // takes over the missing end, giving "Played 3\r\nHidden"; behind another last line such as
    // "Game G" the new line gets an end of its own. Added ends follow the file's style, and an
    // empty file gets LF.
    const Case cases[] = {
        {"after Played, LF", "System MPU4\nPlayed 3\nGame G\n", all, "Hidden",
         "System MPU4\nPlayed 3\nHidden\nGame G\n"},
        {"after Played, CR LF", "System MPU4\r\nPlayed 3\r\nGame G\r\n", all, "Hidden",
         "System MPU4\r\nPlayed 3\r\nHidden\r\nGame G\r\n"},
        {"at the end", "System MPU4\nGame G\n", all, "Hidden", "System MPU4\nGame G\nHidden\n"},
        {"at the end without a final line end", "System MPU4\nGame G", all, "Hidden",
         "System MPU4\nGame G\nHidden\n"},
        {"CR LF without a final line end", "System MPU4\r\nGame G", all, "Hidden",
         "System MPU4\r\nGame G\r\nHidden\r\n"},
        {"Played last without a final line end", "System MPU4\r\nPlayed 3", all, "Hidden",
         "System MPU4\r\nPlayed 3\r\nHidden"},
        {"dropping lines keeps the missing line end", "System MPU4\nTags a b\nGame G", noTags, "",
         "System MPU4\nGame G"},
        {"dropping lines, CR LF", "Tags a\r\nSystem MPU4\r\n\tTags\tb\r\n", noTags, "", "System MPU4\r\n"},
        {"only the first Played", "Played 1\nPlayed 2\n", all, "Hidden", "Played 1\nHidden\nPlayed 2\n"},
        {"empty file", "", all, "Hidden", "Hidden\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrittenGameBytes(c.in, c.keep, c.line), c.out);
    }
}

// The command has two routes. The loaded game is handed to the host through hideThisGame and its
// file is left alone; another game's file gets a Hidden line. Both routes remove the record and
// call forget.
TEST(GameManagerCore, RemoveAndHide)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "loaded"), game(env, "other"), game(env, "plain")});
    const QString loaded = m.impl().records[0]->strings[kPath];
    const QString other = m.impl().records[1]->strings[kPath];
    const QByteArray loadedBytes = readBytes(loaded);
    // CR LF line ends and a last line without one, so the byte comparison below also proves that
    // the rewrite leaves the other lines as they were.
    writeBytes(other, "System MPU4\r\nPlayed 5\r\nROM prog.bin\r\nLayout look.kpw");
    int hid = 0;
    QStringList forgotten;
    // The answer of currentGame decides the route: the command compares its own path with it.
    m->host.currentGame = [loaded] { return loaded; };
    m->host.hideThisGame = [&hid] { ++hid; };
    m->host.forget = [&forgotten](const QString& p) { forgotten << p; };

    EXPECT_TRUE(m->runCommand(loaded, QStringLiteral("RemoveAndHide1Click")));
    EXPECT_EQ(hid, 1);
    EXPECT_EQ(readBytes(loaded), loadedBytes) << "the loaded game's file is not touched";
    EXPECT_TRUE(m->runCommand(other, QStringLiteral("RemoveAndHide1Click")));
    EXPECT_EQ(readBytes(other),
              QByteArray("System MPU4\r\nPlayed 5\r\nHidden\r\nROM prog.bin\r\nLayout look.kpw"));
    EXPECT_EQ(forgotten, (QStringList{loaded, other}));
    ASSERT_EQ(m->games().size(), 1);
    // The rewrite goes through a file named like the game plus ".tmp", which must be gone once the
    // command has finished.
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral(".tmp")));
    GameFileSummary s;
    EXPECT_FALSE(readGameSummary(other, QString(), s)) << "the hidden game is skipped from now on";
    EXPECT_TRUE(m.boxes.empty());
    // One notification for each of the two commands, whichever route it took.
    EXPECT_EQ(m.listChanges, 2);
}

TEST(GameManagerCore, FailedHiddenRewriteSaysSoAndKeepsTheFile)
{
    LibraryEnv env;
    TestManager m;
    const QString path = env.runner(QStringLiteral("ro/g.gam"));
    listGames(m, {recordTexts(QStringLiteral("g"), path)});
    const QByteArray before = readBytes(path);
    // The rewrite's temporary name is taken by a folder, so the new file cannot be written.
    ASSERT_TRUE(writeBytes(path + QStringLiteral(".tmp/inside"), "x"));
    // True means that the command was carried out, not that the file was rewritten; the failure is
    // told in the box.
    EXPECT_TRUE(m->runCommand(path, QStringLiteral("RemoveAndHide1Click")));
    EXPECT_EQ(readBytes(path), before);
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(m.boxes[0].text.contains(path));
    EXPECT_TRUE(m.boxes[0].text.contains(QStringLiteral("the game returns at the next scan")));
    // The record goes although the Hidden line could not be written. The file still lacks the
    // line, which is why the message says that the game comes back with the next scan.
    EXPECT_TRUE(m->games().isEmpty());
}

TEST(GameManagerCore, CommandsByName)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "a"), game(env, "broken", "ROM entry missing")});
    const QString a = m.impl().records[0]->strings[kPath];
    const QString broken = m.impl().records[1]->strings[kPath];
    struct Case {
        const char* command;
        QString path;
        bool result;
    };
    // Each row must be refused without touching the list. Command names are matched with their
    // exact case, so the lower and upper case forms of RemoveEntry1Click are unknown, and the
    // correct name fails for a path that is not listed.
    const Case cases[] = {
        {"removeentry1click", a, false},
        {"REMOVEENTRY1CLICK", a, false},
        {"NoSuchCommand", a, false},
        {"RemoveEntry1Click", env.game(QStringLiteral("unlisted.gam")), false},
        {"vornimportgamelist", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(m->runCommand(c.path, QString::fromUtf8(c.command)), c.result);
        EXPECT_EQ(m->games().size(), 2);
    }
    EXPECT_EQ(m.listChanges, 0);
    // The additional folders dialog runs by name too; closed at once, it keeps the folders.
    m.impl().additionalFolders = {QStringLiteral("/data/one")};
    QString shownTitle;
    QTimer closer;
    // runCommand does not return while the modal dialog is open, so the closing has to come from a
    // timer that fires inside the dialog's own event loop. It repeats because a tick may come
    // before the dialog is active; such a tick finds no dialog and does nothing.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shownTitle = d->windowTitle();
            d->close();
        }
    });
    closer.start();
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("SetGameDirectoryClick")));
    // Stopped right away, so that it cannot close anything a later command opens.
    closer.stop();
    EXPECT_EQ(shownTitle, QStringLiteral("Additional Game Folders"));
    EXPECT_EQ(m.impl().additionalFolders, QStringList{QStringLiteral("/data/one")});
    // Run in a new instance: the program with the game as its one argument, in the game's folder.
    QStringList started;
    m->dialogs.startDetached = [&](const QString& program, const QStringList& args, const QString& folder) {
        started << program << args << folder;
        return true;
    };
    EXPECT_TRUE(m->runCommand(a, QStringLiteral("RuninnewInstance1Click")));
    // Program, arguments and folder are joined into one list, so a second argument would make the
    // comparison fail too.
    EXPECT_EQ(started,
              (QStringList{QCoreApplication::applicationFilePath(), a, QFileInfo(a).absolutePath()}));
    // A non-runner is reported in a box and the command still counts as handled, as it does when
    // the start itself fails below.
    EXPECT_TRUE(m->runCommand(broken, QStringLiteral("RuninnewInstance1Click")));
    m->dialogs.startDetached = [](const QString&, const QStringList&, const QString&) { return false; };
    EXPECT_TRUE(m->runCommand(a, QStringLiteral("RuninnewInstance1Click")));
    ASSERT_EQ(m.boxes.size(), 2u);
    EXPECT_EQ(m.boxes[0].text, QStringLiteral("Game is a non-runner!"));
    EXPECT_EQ(m.boxes[1].text, QStringLiteral("Cannot create new VORN instance"));
    // Rescan re-reads the file; remove takes the record and saves the list.
    writeBytes(a, "System MPU4\nGame Again\nROM prog.bin\nLayout look.kpw\n");
    // The file now says "Game Again" under an unchanged path, so the record is looked up by path
    // and its name goes from "a" to "Again".
    EXPECT_TRUE(m->runCommand(a, QStringLiteral("RescanEntryClick")));
    EXPECT_EQ(m->findRecord(a)->strings[kName], QStringLiteral("Again"));
    EXPECT_TRUE(m->runCommand(a, QStringLiteral("RemoveEntry1Click")));
    EXPECT_EQ(m->findRecord(a), nullptr);
    EXPECT_TRUE(QFileInfo(a).isFile()) << "the game file stays";
    EXPECT_TRUE(QFileInfo(m.impl().listFile()).isFile());
}

TEST(GameManagerCore, PlaySelected)
{
    LibraryEnv env;
    TestManager m;
    listGames(m, {game(env, "a"), game(env, "broken", "x missing")});
    QStringList played;
    m->host.play = [&played](const QString& p) { played << p; };
    // A plain pointer to a record that the list owns; it has to be set again once that record is
    // gone.
    m.impl().selected = m.impl().records[1].get();
    m.impl().playSelected();
    // Playing a non-runner is silent, unlike running it in a new instance, which shows a box.
    EXPECT_TRUE(played.isEmpty()) << "a non-runner does nothing";
    EXPECT_TRUE(m.boxes.empty());
    m.impl().selected = m.impl().records[0].get();
    m.impl().playSelected();
    EXPECT_EQ(played, QStringList{m.impl().records[0]->strings[kPath]});
    // The record still says OK, so the message proves that the file is looked for at the moment of
    // playing.
    QFile::remove(m.impl().records[0]->strings[kPath]);
    m.impl().playSelected();
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_TRUE(m.boxes[0].text.startsWith(QStringLiteral("Cannot find game file!\r\n")));
}

TEST(GameManagerCore, AddGameJoinsTheListOnce)
{
    LibraryEnv env;
    TestManager m;
    const QString g = env.runner(QStringLiteral("new.gam"));
    m->addGame(g);
    // The same file under another spelling: "/./" is cleaned away before the comparison, so the
    // second call adds no record and sends no notification.
    m->addGame(env.games + QStringLiteral("/./new.gam"));
    ASSERT_EQ(m->games().size(), 1);
    // The rows of games() have the path at index 12, while a record's own sixteen texts have it
    // last.
    EXPECT_EQ(m->games()[0][12], g);
    EXPECT_FALSE(m->changed()) << "the record reaches the file with the next save that has changes";
    EXPECT_EQ(m.listChanges, 1);
    m->addGame(QString());
    EXPECT_EQ(m->games().size(), 1);
}
