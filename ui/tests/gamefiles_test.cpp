/*
 * Tests a main window's handling of game files: leaving a game, Save Game with the files beside
 * it, the recent-games list, missing-file reports, window settings lines and random games. Many
 * tests walk a table of cases, replace the window's callable members with lambdas that answer and
 * record, call one window method, then compare the recorded texts and what is on disk. The
 * recorders are captured by pointer or reference, so they have to stay alive while the window may
 * call them. Tests that depend on whether a run may save start a disabled test in a child process
 * with chosen environment variables.
 */
#include "hostfakes.h"
#include "windowfixture.h"

#include "ui/sessionend.h"
#include "ui/windowlink.h"

#include "base/errorlog.h"
#include "base/testsupport/childtest.h"
#include "base/testsupport/tempdir.h"
#include "machine/host/machineapi.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/gamesettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>

namespace {

// The boxes a window asked, each answered from a queue (No when it runs dry).
struct GameFilesAsked {
    // Filled in the order asked, before the answer is picked, so a question nobody expected still
    // shows up when a test compares or counts the texts.
    std::vector<QString> texts;
    std::vector<int> answers;
    // The lambda holds this object's address, so the object must not be copied or moved after the
    // call and expected to go on recording.
    void install(MainWindow& w)
    {
        w.messageBox = [this](int, const QString&, const QString& text, int, int) {
            texts.push_back(text);
            if (answers.empty())
                return int(QMessageBox::No);
            // The value is copied out first because erase destroys the front element.
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
};

// Slots are blanked by storing an empty string; the keys run from history0 to history9.
void gameFilesClearHistory()
{
    for (int i = 0; i < 10; ++i)
        vorn::settingsSet("history" + std::to_string(i), "");
}

// The string starts empty and the result of the read is not checked, so callers test for a blank
// slot by comparing with an empty string.
std::string gameFilesHistory(int i)
{
    std::string v;
    vorn::settingsGet("history" + std::to_string(i), v);
    return v;
}

} // namespace

// The table shows what confirmLeaveGame returns: 1 when the game may be left, 2 when the window
// stays. At most one question is put. An edited layout answered No gives 1 with only the layout
// question, even though the exit question was requested.
TEST(GameFileCommands, LeavingAsksByLayoutStateAndRequest)
{
    const QString editedQ = QStringLiteral("Layout has changed, Save before exit?");
    const QString readOnlyQ = QStringLiteral("Layout has changed, But is Read-Only, Exit anyway?");
    const QString exitQ = QStringLiteral("Exit Game, Are you sure?");
    struct Case {
        const char* name;
        bool edited, readOnly, askExit;
        int answer;
        bool saverWorks;
        // An empty string means that no question is expected.
        QString asked;
        int result;
    };
    const Case cases[] = {
        {"untouched, no exit question", false, false, false, QMessageBox::Yes, true, QString(), 1},
        {"untouched, exit yes", false, false, true, QMessageBox::Yes, true, exitQ, 1},
        {"untouched, exit no", false, false, true, QMessageBox::No, true, exitQ, 2},
        {"edited, cancel", true, false, true, QMessageBox::Cancel, true, editedQ, 2},
        {"edited, no leaves without the exit question", true, false, true, QMessageBox::No, true, editedQ, 1},
        {"edited, yes saves", true, false, false, QMessageBox::Yes, true, editedQ, 1},
        {"edited, yes but the save fails", true, false, false, QMessageBox::Yes, false, editedQ, 2},
        {"read-only, yes", true, true, true, QMessageBox::Yes, true, readOnlyQ, 1},
        {"read-only, no", true, true, false, QMessageBox::No, true, readOnlyQ, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        GameFilesAsked asked;
        asked.install(w);
        asked.answers = {c.answer};
        int saves = 0;
        w.layoutSaver = [&saves, &c] {
            ++saves;
            return c.saverWorks;
        };
        w.layoutEdited = c.edited;
        const QString layoutFile = QString::fromLocal8Bit(w.mainCabinet->layoutPath.c_str());
        // The permission changes below need a real path, so the test stops here if the rig's
        // layout has none.
        ASSERT_FALSE(layoutFile.isEmpty());
        // Read-only is produced through the file's permissions rather than a flag on the window,
        // so the window has to find it out from the file itself.
        if (c.readOnly)
            QFile::setPermissions(layoutFile, QFile::ReadOwner | QFile::ReadUser);
        EXPECT_EQ(w.confirmLeaveGame(c.askExit), c.result);
        EXPECT_EQ(asked.texts, c.asked.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.asked});
        // The conditional covers the whole && chain, so one save is expected for an edited,
        // writable layout answered Yes. A read-only layout answered Yes leaves without saving,
        // which gives 0.
        EXPECT_EQ(saves, c.edited && !c.readOnly && c.answer == QMessageBox::Yes ? 1 : 0);
        // A failed save is reported through the rig's own boxes, not through the messageBox hook,
        // so it does not appear among the asked texts.
        EXPECT_EQ(rig.boxes.shown.size(), c.saverWorks ? 0u : 1u);
        // Write permission is given back before the rig goes, and also in passes that did not take
        // it away, where it changes nothing that matters.
        QFile::setPermissions(layoutFile, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// One window serves all the cases. That works because the rename is replaced by a recorder that
// moves nothing, so the current game should be the same at the start of each pass.
TEST(GameFileCommands, SaveGameSuffixAndQuestions)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    const QString current = QString::fromLocal8Bit(w.gameFilePath().c_str());
    const QString folder = QFileInfo(current).absolutePath();
    struct Case {
        QString chosen;
        bool otherExists;
        std::vector<int> answers;
        QString renamedTo; // empty: no rename asked of the machine
        // The first question confirms the rename and the second confirms replacing another game,
        // so 2 is expected where the target already exists.
        int questions;
    };
    // A chosen "copy" becomes "copy.gam", while "upper.GAM" already has the suffix in another case
    // and is kept as typed. With other.gam present, Yes then No asks twice and renames nothing.
    // Choosing the current file asks nothing and requests no rename.
    const Case cases[] = {
        {folder + "/copy", false, {QMessageBox::Yes}, folder + "/copy.gam", 1},
        {folder + "/upper.GAM", false, {QMessageBox::Yes}, folder + "/upper.GAM", 1},
        {folder + "/copy", false, {QMessageBox::No}, QString(), 1},
        {folder + "/other.gam", true, {QMessageBox::Yes, QMessageBox::No}, QString(), 2},
        {folder + "/other.gam", true, {QMessageBox::Yes, QMessageBox::Yes}, folder + "/other.gam", 2},
        {current, false, {}, QString(), 0},
        // A name that differs only by case is another file here.
        {folder + "/RIG.gam", false, {QMessageBox::Yes}, folder + "/RIG.gam", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // The file is made for the cases that need it and removed at the end of the pass, so the
        // next case does not meet a second question by accident.
        if (c.otherExists)
            std::ofstream((folder + "/other.gam").toStdString()) << "System TESTRIG\n";
        GameFilesAsked asked;
        asked.install(w);
        asked.answers = c.answers;
        w.fileDialog = [&c](const QString&, const QString&, const QString&, bool) { return c.chosen; };
        // Stays null when the hook is not called, and a null QString compares equal to the empty
        // renamedTo of those cases.
        QString renamed;
        w.renameGameFiles = [&renamed](const std::string& target) {
            renamed = QString::fromLocal8Bit(target.c_str());
            return true;
        };
        // An empty name sends the save through the file dialog hook; a name given here would be
        // used directly.
        w.saveGame(QString());
        EXPECT_EQ(renamed, c.renamedTo);
        EXPECT_EQ(int(asked.texts.size()), c.questions);
        QFile::remove(folder + "/other.gam");
    }
}

std::string gameFilesRead(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
}

// Unlike the suffix test, the rename hook is left unset here, so real files move and the checks
// read them back from disk.
TEST(GameFileCommands, SaveGameMovesTheCompanionsThroughTheMachine)
{
    enum Target { NewName, OtherGame, MissingFolder };
    struct Case {
        const char* name;
        Target target;
        // When false, the target is passed straight to saveGame. Those cases queue no answers, and
        // since a dry queue answers No, a move there also shows that no rename question stood in
        // the way.
        bool throughDialog;
        std::vector<int> answers;
        bool moved;
        int errorBoxes;
    };
    const Case cases[] = {
        {"named by the test player", NewName, false, {}, true, 0},
        {"chosen and confirmed", NewName, true, {QMessageBox::Yes}, true, 0},
        {"rename refused", NewName, true, {QMessageBox::No}, false, 0},
        {"another game kept", OtherGame, true, {QMessageBox::Yes, QMessageBox::No}, false, 0},
        {"another game replaced", OtherGame, true, {QMessageBox::Yes, QMessageBox::Yes}, true, 0},
        {"folder that does not exist", MissingFolder, false, {}, false, 1},
    };
    // Each is appended to a base name without suffix, so the snapshot of rig.gam is rig.gam.qsnap
    // while the RAM file is rig.ram.
    const char* const companions[] = {".ram", ".eep", ".gam.qsnap"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        const QString current = QString::fromLocal8Bit(w.gameFilePath().c_str());
        const QString folder = QFileInfo(current).absolutePath();
        const QString oldBase = folder + "/rig";
        // The base carries no suffix and is what the dialog returns. For "other" the save
        // therefore has to add ".gam" before it can notice that other.gam exists. The folder
        // "gone" is not created, so a move into it must fail.
        const QString newBase = c.target == MissingFolder ? folder + "/gone/saved"
                                : c.target == OtherGame   ? folder + "/other"
                                                          : folder + "/saved";
        // Each file holds its own extension, for example "old.ram", so companions swapped during
        // the move would be caught as well as lost ones.
        for (const char* ext : companions)
            std::ofstream((oldBase + ext).toStdString()) << "old" << ext;
        if (c.target == OtherGame) {
            std::ofstream((newBase + ".gam").toStdString()) << "System TESTRIG\nGame Other\n";
            for (const char* ext : companions)
                std::ofstream((newBase + ext).toStdString()) << "other" << ext;
        }
        GameFilesAsked asked;
        asked.install(w);
        asked.answers = c.answers;
        w.fileDialog = [&newBase](const QString&, const QString&, const QString&, bool) { return newBase; };
        // Confirms that no rename hook is installed, since with one the file checks below would
        // say nothing about the machine's own move.
        ASSERT_FALSE(w.renameGameFiles);
        w.saveGame(c.throughDialog ? QString() : newBase + ".gam");

        // After a refusal or a failure the window must still be on the game it started with.
        const QString expectedGame = c.moved ? newBase + ".gam" : current;
        EXPECT_EQ(QString::fromLocal8Bit(w.gameFilePath().c_str()), expectedGame);
        for (const char* ext : companions) {
            SCOPED_TRACE(ext);
            // Both ends are checked: the new name holds the old contents, and the old name is
            // gone, so a plain copy would not pass.
            if (c.moved) {
                EXPECT_EQ(gameFilesRead(newBase + ext), std::string("old") + ext);
                EXPECT_FALSE(QFileInfo::exists(oldBase + ext));
            } else {
                // Without a move neither side may change: the old companions keep their text, and
                // the target's are either the other game's or absent.
                EXPECT_EQ(gameFilesRead(oldBase + ext), std::string("old") + ext);
                EXPECT_EQ(gameFilesRead(newBase + ext),
                          c.target == OtherGame ? std::string("other") + ext : std::string("<none>"));
            }
        }
        if (c.moved) {
            // The target must now hold the rig's own game text, also where it replaced the other
            // game, and the new path must lead the recent list.
            EXPECT_NE(gameFilesRead(newBase + ".gam").find("Game Test Rig"), std::string::npos);
            EXPECT_EQ(w.recentGames.value(0), newBase + ".gam");
        } else if (c.target == OtherGame) {
            EXPECT_NE(gameFilesRead(newBase + ".gam").find("Game Other"), std::string::npos);
        }
        // The hook receives questions and error messages alike, so errors are picked out by the
        // end of their text.
        EXPECT_EQ(std::count_if(asked.texts.begin(), asked.texts.end(),
                                [](const QString& t) { return t.endsWith(" not writable!"); }),
                  c.errorBoxes);
    }
}

// Files this process writes may grow no larger than a few bytes while it lives, as on a full
// disk; the signal that would end the process is ignored, so the write fails with EFBIG.
class GameFilesFullDisk {
public:
    GameFilesFullDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit drops, so there is no moment at which an
        // oversized write could end the process.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved_;
        // Only the soft limit is lowered. An unprivileged process cannot raise a lowered hard
        // limit again, and the destructor has to put the old value back.
        tiny.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // Undoes the constructor in reverse order: the limit is lifted while the signal is still
    // ignored, then the old handler returns.
    ~GameFilesFullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    // A copy would restore the limit and the handler a second time, possibly while another
    // instance still relies on them.
    GameFilesFullDisk(const GameFilesFullDisk&) = delete;
    GameFilesFullDisk& operator=(const GameFilesFullDisk&) = delete;

private:
    // Both limits as they were before construction; the tiny limit is built from a copy of it.
    rlimit saved_{};
    void (*oldSignal_)(int) = nullptr;
};

// Saving a game onto its own file needs no rename, so it comes down to writing the settings. The
// test follows one changed value through a failed write, a later flush and a second save that
// succeeds.
TEST(GameFileCommands, SaveGameOnItsOwnFileReportsAFailedWriteAndTheSettingsAreWrittenLater)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    MachineHost& h = defaultMachine();
    h.setPersistent(true);
    h.timesPlayed = 4321; // a line the game file does not hold yet
    const QString current = QString::fromLocal8Bit(w.gameFilePath().c_str());
    const std::string before = gameFilesRead(current);
    // Without this check the later search for the line could succeed on text that was there from
    // the start.
    ASSERT_EQ(before.find("Played 4321"), std::string::npos);
    GameFilesAsked asked;
    asked.install(w);
    w.fileDialog = [&current](const QString&, const QString&, const QString&, bool) { return current; };
    {
        // The limit applies to the whole process, so it is confined to this block around the one
        // save that should fail; the flush and the second save below need it lifted.
        GameFilesFullDisk full;
        w.saveGame(QString());
    }
    // The list holds the error alone, which also shows that choosing the current file raised no
    // rename question.
    EXPECT_EQ(asked.texts,
              std::vector<QString>{QStringLiteral("Game file rig.gam was not saved: file too large.")});
    EXPECT_EQ(gameFilesRead(current), before) << "the old file stays whole";
    EXPECT_TRUE(gameSettingsState(h).settingsDirty) << "the settings still count as changed";

    // The next flush (another game, the close, the quit) writes them.
    h.flushGameSettings();
    // The value was not lost with the failed write: it reaches the file now, and the dirty mark is
    // cleared by the write that succeeded.
    EXPECT_NE(gameFilesRead(current).find("Played 4321"), std::string::npos);
    EXPECT_FALSE(gameSettingsState(h).settingsDirty);

    // Save Game itself, once the disk has room, writes and says nothing.
    asked.texts.clear();
    // A new number gives the save something to write and tells its result apart from what the
    // flush wrote.
    h.timesPlayed = 4322;
    w.saveGame(QString());
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_NE(gameFilesRead(current).find("Played 4322"), std::string::npos);
    EXPECT_EQ(w.recentGames.value(0), current);
    // Persistence was switched on for the machine returned by reference at the top, so it is
    // switched off again here.
    h.setPersistent(false);
}

// Run inside a child process that may save (see ListKeepsTenAndDropsMissingGames).
TEST(RecentGames, DISABLED_ChildListKeepsTenAndDropsMissingGames)
{
    // The stored slots are checked below, so the test has no meaning in a run that may not save.
    ASSERT_FALSE(vorn::isScriptedRun());
    gameFilesClearHistory();
    testsupport::TempDir dir;
    std::vector<QString> games;
    // Eleven games, g0 to g10, are one more than the list holds.
    for (int i = 0; i < 11; ++i) {
        games.push_back(QString::fromStdString(dir.file("g" + std::to_string(i) + ".gam")));
        std::ofstream(games.back().toStdString()) << "Game Number " << i << "\n";
    }
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    for (const QString& g : games)
        w.addRecentGame(g);
    // Newest comes first. After adding g0 to g10 the front is g10, the back is g1, and g0 has
    // fallen off.
    ASSERT_EQ(w.recentGames.size(), 10);
    EXPECT_EQ(w.recentGames.front(), games[10]);
    EXPECT_EQ(w.recentGames.back(), games[1]);
    EXPECT_EQ(gameFilesHistory(0), games[10].toStdString());
    // The menu shows the file's base name, not the "Game Number 10" line inside it. Menu actions
    // count from H1 while stored slots count from 0, so H10 goes with history9.
    EXPECT_EQ(w.formAction(QStringLiteral("H1"))->text(), QStringLiteral("g10"));
    EXPECT_TRUE(w.formAction(QStringLiteral("H10"))->isVisible());

    // A game added again moves to the front.
    w.addRecentGame(games[5]);
    // The size stays at ten because the old entry is moved, not duplicated.
    EXPECT_EQ(w.recentGames.size(), 10);
    EXPECT_EQ(w.recentGames.front(), games[5]);

    // A vanished game chosen from the menu is dropped, the list stored, and one box says why.
    QFile::remove(games[10]);
    // Looked up rather than assumed, since moving g5 to the front pushed g10 from index 0 to 1.
    const int index = int(w.recentGames.indexOf(games[10]));
    ASSERT_GE(index, 0);
    w.loadRecentGame(index);
    EXPECT_FALSE(w.recentGames.contains(games[10]));
    EXPECT_EQ(boxes.shown.size(), 1u);
    // All ten slots are read, so a stale copy left behind in any position would be found.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(gameFilesHistory(i), games[10].toStdString());

    // An empty slot in the middle of the stored list is skipped.
    gameFilesClearHistory();
    // Slot 0 stays blank and slot 1 holds the game, which makes the gap the loader has to step
    // over.
    vorn::settingsSet("history1", games[3].toStdString());
    w.loadRecentGames();
    EXPECT_EQ(w.recentGames, QList<QString>{games[3]});
    // The next change stores the list from the first slot on.
    w.updateHistoryMenu(true);
    // The game has moved from slot 1 to slot 0, and slot 1 must be blanked, or the game would be
    // stored twice.
    EXPECT_EQ(gameFilesHistory(0), games[3].toStdString());
    EXPECT_EQ(gameFilesHistory(1), std::string());
    gameFilesClearHistory();
}

// The last Game line wins, with surrounding blanks, tabs and a carriage return trimmed. A Game
// line with no text falls back to the System line, and with neither the file's base name is used,
// which also covers a file that does not exist.
TEST(RecentGames, DisplayNameOfAGameFile)
{
    testsupport::TempDir dir;
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"System MPU4\r\nGame  Big Win\r\n", "Big Win"},
        {"Game First\nGame Second\n", "Second"},
        {"Game \nSystem SCORPION2\n", "SCORPION2"},
        {"  Game\tTabbed Name\r\n", "Tabbed Name"},
        {"Rom a.bin\n", "my game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same path is rewritten in each pass; its base name, "my game", is what the last case
        // expects.
        const std::string path = dir.file("my game.gam");
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(gameDisplayName(path), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(gameDisplayName(dir.file("absent.gam")), QStringLiteral("absent"));
}

namespace {

// Counts over the whole log, which may hold lines from earlier work, so callers take a count
// before and compare the difference. A log that cannot be opened counts as 0.
int gameFilesMissingLines()
{
    std::ifstream in(vorn::errorLogPath());
    std::string line;
    int n = 0;
    // The comparison yields a bool that is added as 0 or 1, so a log line counts once however
    // often it contains the text.
    while (std::getline(in, line))
        n += line.find("missing file for ") != std::string::npos;
    return n;
}

} // namespace

TEST(GameFileCommands, MissingFilesGiveOneLineEachAndOneBox)
{
    windowtest::RigWindow rig;
    Cabinet& cab = *rig.window->mainCabinet;
    std::vector<QString> boxes;
    cab.missingFilesBoxHook = [&boxes](const QString& text) { boxes.push_back(text); };
    // The log gets its lines in both modes, while the box is left out when pictureBatch is set.
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        boxes.clear();
        cab.pictureBatch = batch;
        const int before = gameFilesMissingLines();
        cab.reportMissingFiles({"a.bin", "b.bin", "snd.wav"});
        EXPECT_EQ(gameFilesMissingLines(), before + 3);
        ASSERT_EQ(boxes.size(), batch ? 0u : 1u);
        if (!batch) {
            // The text is checked from both ends because the folder named between them belongs to
            // the rig and differs from run to run.
            EXPECT_TRUE(
                boxes[0].startsWith(QStringLiteral("Some of this game's files are missing, so it may not "
                                                   "start or may have no sound:\n\n    a.bin\n    "
                                                   "b.bin\n    snd.wav\n\nVORN looked for them in:\n    ")));
            EXPECT_TRUE(boxes[0].endsWith(
                QStringLiteral("\n\nCopy the files into that folder, then load the game again.\n")));
        }
    }
    // Nothing missing, nothing said.
    cab.pictureBatch = false;
    boxes.clear();
    // Counted afresh, since the two passes above have added six lines.
    const int before = gameFilesMissingLines();
    cab.reportMissingFiles({});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(gameFilesMissingLines(), before);
}

namespace {

// Gives an empty string for a file that cannot be opened, unlike gameFilesRead with its marker.
std::string gameFilesText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(RecentGames, WindowLinesInTheGameFile)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    const std::string game = w.gameFilePath();
    // Puts a crop line in place first, so the save below has to remove it when there is no crop
    // rectangle, not merely refrain from adding one.
    w.setGameSetting("CroppedPosition", "1 2 3 4 5 6 7 8 9");
    // A title with a line break and a NUL would break the game file's lines.
    const std::string title("Big\r\nWin\0x", 11);
    // The title was built with an explicit length so that the NUL inside it is kept; a plain C
    // string would have ended at "Win".
    w.mainCabinet->layout.setHeaderBytes(12, tamb::Bytes(title.begin(), title.end()));
    w.mainCabinet->cropRect = QRect();
    w.saveWindowSettings();
    std::string text = gameFilesText(game);
    EXPECT_EQ(text.find("CroppedPosition"), std::string::npos);
    // The carriage return and the line feed each become a space, hence two spaces, and everything
    // from the first NUL on is dropped, including the "x".
    EXPECT_NE(text.find("Game Big  Win\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\0'), std::string::npos);

    // The rectangle is given as position and size but saved as edges: 10 + 30 = 40 and 20 + 40 =
    // 60 give "10 20 40 60". The null croppedGeometry gives the four zeros, and the layout seed
    // ends the line.
    w.mainCabinet->cropRect = QRect(10, 20, 30, 40);
    w.croppedGeometry = QRect();
    w.saveWindowSettings();
    text = gameFilesText(game);
    const std::string line = "CroppedPosition 10 20 40 60 0 0 0 0 " + std::to_string(layoutSeed());
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The inner break turns into a space, and the trailing one is trimmed away.
    EXPECT_EQ(gameLineText(QStringLiteral("a\nb\r")), QStringLiteral("a b"));
}

TEST(GameFileCommands, LayoutLoadFailureAndTheGameFolder)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    testsupport::TempDir dir;
    const std::string broken = dir.file("broken.kpw");
    std::ofstream(broken) << "not a layout";
    // The hook checks its own arguments before answering: the caption, the filter, and that it is
    // asked to open rather than save.
    w.fileDialog = [&broken](const QString& caption, const QString&, const QString& filter, bool save) {
        EXPECT_EQ(caption, QStringLiteral("Load Layout"));
        EXPECT_EQ(filter, QStringLiteral("TAMB Layout (*.dat *.kpw);;All files (*.*)"));
        EXPECT_FALSE(save);
        return QString::fromStdString(broken);
    };
    w.loadLayoutClick();
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].first, QStringLiteral("Load Layout"));
    EXPECT_EQ(rig.boxes.shown[0].second, QStringLiteral("Could not load/parse that layout file."));

    QString opened;
    w.openFolder = [&opened](const QString& folder) {
        opened = folder;
        return true;
    };
    w.showGameInExplorer();
    // The opener must receive the absolute folder of the game, not the path of the game file.
    EXPECT_EQ(opened, QFileInfo(QString::fromStdString(rig.game.game)).absolutePath());
}

// Runs one disabled test of this binary in a child process with the given variables set
// (an empty value removes the variable); true when it passed.
static bool gameFilesRunChild(const char* test, const std::vector<std::pair<QString, QString>>& vars,
                              std::string& out)
{
    testsupport::ChildEnv env;
    // An empty value becomes nullopt, which stands for removing the variable, so a setting in the
    // parent's environment does not reach the child.
    for (const auto& [name, value] : vars)
        env.emplace_back(name.toStdString(),
                         value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString()));
    // A name without a dot is taken as a RecentGames test; one such as
    // "ProgramStartUp.DISABLED_ChildDeactivationSave" is used as given.
    const std::string name = std::strchr(test, '.') ? std::string(test) : "RecentGames." + std::string(test);
    const testsupport::ChildRun run = testsupport::runChildTest(name, env);
    // The output is handed over on success as well as failure, so the caller can attach it to its
    // own message.
    out = run.out;
    return run.passed;
}

TEST(RecentGames, ListKeepsTenAndDropsMissingGames)
{
    // Whether a run may save is settled once per process, so the saving run is a child.
    std::string out;
    EXPECT_TRUE(gameFilesRunChild("DISABLED_ChildListKeepsTenAndDropsMissingGames",
                                  {{QStringLiteral("TAMB_UITEST"), QStringLiteral("1")},
                                   {QStringLiteral("VORN_TEST_SAVES"), QStringLiteral("1")}},
                                  out))
        << out;
}

// Run inside the child processes of DeactivationSavesOnlyWhenTheRunMaySave.
TEST(ProgramStartUp, DISABLED_ChildDeactivationSave)
{
    windowtest::RigWindow rig;
    const QString game = QString::fromLocal8Bit(rig.window->gameFilePath().c_str());
    const QString ram = QFileInfo(game).absolutePath() + "/rig.ram";
    const QString snapshot = game + ".qsnap";
    struct Case {
        // The last member says whether the RAM file is expected; the snapshot also needs a machine
        // that can make one.
        bool gameClosed, setView, saves;
    };
    // The same body runs in both kinds of child, and this alone changes what the last case
    // expects. The first three cases must not save in either, because the game is closed or a set
    // view is showing.
    const bool mayWrite = !vorn::isScriptedRun();
    const Case cases[] = {
        {true, false, false}, {false, true, false}, {true, true, false}, {false, false, mayWrite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameClosed) + "/" + std::to_string(c.setView));
        // Removing both files first means that a file found afterwards was written in this pass.
        QFile::remove(ram);
        QFile::remove(snapshot);
        const bool saved = saveOnDeactivate(c.gameClosed, c.setView);
        // The snapshot may still be on its way to disk when the save returns, so checking for the
        // file without waiting would be a race.
        machineapi::waitSnapshotWriter();
        // A machine without a portable state writes its RAM file alone and says it did not save both.
        const bool snapshots = machineapi::canSnapshot();
        EXPECT_EQ(saved, c.saves && snapshots);
        EXPECT_EQ(QFileInfo::exists(ram), c.saves);
        EXPECT_EQ(QFileInfo::exists(snapshot), c.saves && snapshots);
    }
}

TEST(ProgramStartUp, DeactivationSavesOnlyWhenTheRunMaySave)
{
    // Whether a run may save is settled once per process, so each kind of run is a child.
    const std::vector<std::pair<QString, QString>> runs[] = {
        {{QStringLiteral("TAMB_UITEST"), QStringLiteral("1")},
         {QStringLiteral("VORN_TEST_SAVES"), QStringLiteral("1")}},
        {{QStringLiteral("TAMB_UITEST"), QStringLiteral("1")}},
    };
    for (const auto& vars : runs) {
        // The number of variables names the run in a failure message: 2 is the run that may save,
        // 1 the scripted one.
        SCOPED_TRACE(int(vars.size()));
        std::string out;
        EXPECT_TRUE(gameFilesRunChild("ProgramStartUp.DISABLED_ChildDeactivationSave", vars, out)) << out;
    }
}

// Run only inside the child process of the test below, where the run counts as scripted.
TEST(RecentGames, DISABLED_ScriptedChildWritesNoHistory)
{
    ASSERT_TRUE(vorn::isScriptedRun());
    testsupport::TempDir dir;
    const QString game = QString::fromStdString(dir.file("scripted.gam"));
    std::ofstream(game.toStdString()) << "Game Scripted\n";
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.addRecentGame(game);
    // The window still keeps the game in its own list; it is the stored slot that must stay blank.
    EXPECT_EQ(w.recentGames.value(0), game);
    EXPECT_EQ(gameFilesHistory(0), std::string());
}

TEST(RecentGames, ScriptedRunsWriteNoHistory)
{
    gameFilesClearHistory();
    std::string out;
    EXPECT_TRUE(gameFilesRunChild("DISABLED_ScriptedChildWritesNoHistory",
                                  {{QStringLiteral("TAMB_UITEST"), QStringLiteral("1")},
                                   {QStringLiteral("VORN_TEST_SAVES"), QString()}},
                                  out))
        << out;
    // The slots were blanked before the child started, so text found here would have been written
    // during this test.
    EXPECT_EQ(gameFilesHistory(0), std::string());
}

namespace {

// A library that lists what the test gives it and records its "No Games Found!" boxes.
struct RandomLibrary : hostfakes::FakeManager {
    // When null, boxes are expected over the main window instead; the library-view test sets it to
    // a widget of its own.
    QWidget* own = nullptr;
    std::vector<QWidget*> noGamesParents;
    QWidget* window() const override { return own; }
    void noGamesBox(QWidget* parent) override { noGamesParents.push_back(parent); }
    // Fills thirteen columns with c0 to c12 and then overwrites the path column, so code that
    // reads a wrong column gets a recognisable filler instead of an empty string. kGameListPath
    // must be below 13.
    static QStringList entry(const QString& path)
    {
        QStringList e;
        for (int i = 0; i < 13; ++i)
            e << QStringLiteral("c%1").arg(i);
        e[kGameListPath] = path;
        return e;
    }
};

// Records the messages a window link would send to other instances.
struct RandomLink : WindowLink {
    struct Message {
        long long pid;
        int code, value;
        // The defaulted comparison lets a test compare whole vectors of messages at once.
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> sent;
    void sendMessage(long long pid, int code, int value) override { sent.push_back({pid, code, value}); }
};

// Records each warning with its parent, so a test can check which window the box stood over as
// well as what it said.
struct BoxParents {
    std::vector<std::pair<QWidget*, QString>> shown;
    // The lambda keeps a pointer to this object, so it is declared ahead of the rig in the tests
    // and outlives the window.
    WindowNeighbours neighbours()
    {
        WindowNeighbours n;
        n.warningBox = [this](QWidget* parent, const QString& title, const QString& text) {
            shown.emplace_back(parent, title + QStringLiteral(": ") + text);
        };
        return n;
    }
};

} // namespace

// Each case stops at a different point: no library, nothing listed, leaving cancelled, a failed
// load, a successful load, or the request handed to the leader.
TEST(GameFileCommands, RandomGameDrawsFromTheLibrary)
{
    enum Draw { Drawn, Missing };
    struct Case {
        const char* name;
        bool library, listed, follower;
        Draw draw;
        int answer; // to "Layout has changed, Save before exit?"
        bool loads;
        // Tested below as *c.box, which is the terminating zero, and so false, for an empty
        // string.
        const char* box; // start of the failure box, empty for none
        int noGamesBoxes;
        bool asked, sentToLeader;
    };
    const Case cases[] = {
        {"no library", false, true, false, Drawn, QMessageBox::No, false, "", 0, false, false},
        {"an empty library warns", true, false, false, Drawn, QMessageBox::No, false, "", 1, false, false},
        {"leaving cancelled", true, true, false, Drawn, QMessageBox::Cancel, false, "", 0, true, false},
        {"the drawn game loads", true, true, false, Drawn, QMessageBox::No, true, "", 0, true, false},
        {"a game that does not load", true, true, false, Missing, QMessageBox::No, false,
         "Random Game: Could not load missing.gam", 0, true, false},
        {"a follower asks its leader", true, true, true, Drawn, QMessageBox::No, false, "", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxParents boxes;
        windowtest::RigWindow rig(boxes.neighbours());
        MainWindow& w = *rig.window;
        const QString original = QString::fromLocal8Bit(w.gameFilePath().c_str());
        const QString folder = QFileInfo(original).absolutePath();
        const QString drawn = folder + (c.draw == Drawn ? "/drawn.gam" : "/missing.gam");
        // The copy makes the drawn game loadable; missing.gam is left uncreated, which is what
        // makes its load fail.
        if (c.draw == Drawn)
            ASSERT_TRUE(QFile::copy(original, drawn));
        RandomLibrary library;
        if (c.listed)
            library.list = {RandomLibrary::entry(drawn)};
        if (c.library)
            w.hosts.gameManagerInstance = [&library]() -> GameManagerSlot* { return &library; };
        auto link = std::make_unique<RandomLink>();
        // The reference is taken before the pointer is moved into the window, because the test
        // still needs the link afterwards to read what was sent.
        RandomLink& sent = *link;
        link->following = c.follower;
        link->leaderPid = c.follower ? 4711 : 0;
        w.windowLink = std::move(link);
        GameFilesAsked asked;
        asked.install(w);
        asked.answers = {c.answer};
        // The layout is edited in every case, so reaching the leave step always asks. Cases with
        // asked set to false thereby show that the path ended before it.
        w.layoutEdited = true;
        // Cleared so that text left from building the rig is not taken for the result of this
        // call.
        w.lastStatusText.clear();

        w.randomGame();

        // A load that fails leaves what the machine's load left.
        if (!*c.box)
            EXPECT_EQ(QString::fromLocal8Bit(w.gameFilePath().c_str()), c.loads ? drawn : original);
        EXPECT_EQ(w.recentGames.value(0) == drawn, c.loads);
        // The edit mark goes once the game is left, whether or not the new one loads.
        EXPECT_EQ(w.layoutEdited, !(c.loads || *c.box));
        // Worked through for the edit mark above: a cancelled leave has neither a load nor a box,
        // so the mark stays, while the missing game has a box, so it is gone.
        EXPECT_EQ(asked.texts.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(int(library.noGamesParents.size()), c.noGamesBoxes);
        for (QWidget* parent : library.noGamesParents)
            EXPECT_EQ(parent, &w);
        if (*c.box) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].first, &w);
            EXPECT_TRUE(boxes.shown[0].second.startsWith(QLatin1String(c.box)))
                << boxes.shown[0].second.toStdString();
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        // A follower sends exactly one message to its leader's pid and draws nothing itself; the
        // other cases send none.
        EXPECT_EQ(sent.sent, (c.sentToLeader ? std::vector<RandomLink::Message>{{4711, 8, 0}}
                                             : std::vector<RandomLink::Message>{}));
        EXPECT_EQ(w.lastStatusText,
                  c.library ? QString() : QStringLiteral("Random Game is not available in this version"));
    }
}

TEST(GameFileCommands, RandomGameFromTheLibraryView)
{
    BoxParents boxes;
    windowtest::RigWindow rig(boxes.neighbours());
    MainWindow& w = *rig.window;
    const QString original = QString::fromLocal8Bit(w.gameFilePath().c_str());
    const QString folder = QFileInfo(original).absolutePath();
    QWidget libraryWindow;
    RandomLibrary library;
    // With a window of its own, the library becomes the expected parent of the boxes while its
    // view is showing.
    library.own = &libraryWindow;
    w.hosts.gameManagerInstance = [&library]() -> GameManagerSlot* { return &library; };
    w.screenMode = 6;

    // Boxes stand over the library while it shows in place of the window.
    w.randomGame();
    // The list is still empty here, so this first call raises the no-games box.
    EXPECT_EQ(library.noGamesParents, std::vector<QWidget*>{&libraryWindow});
    // A listed game whose file does not exist gets past the empty check and fails in loading,
    // which raises the warning instead.
    library.list = {RandomLibrary::entry(folder + "/missing.gam")};
    w.randomGame();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, &libraryWindow);

    // A game that loads there is placed at once: no window turns the event loop for it.
    ASSERT_TRUE(QFile::copy(original, folder + "/drawn.gam"));
    library.list = {RandomLibrary::entry(folder + "/drawn.gam")};
    // Set again so that the check for 0 below depends on the successful load alone and not on what
    // the failed one left.
    w.screenMode = 6;
    w.randomGame();
    EXPECT_EQ(QString::fromLocal8Bit(w.gameFilePath().c_str()), folder + "/drawn.gam");
    EXPECT_FALSE(w.displaySettingsPending);
    EXPECT_EQ(w.screenMode, 0) << "the placement leaves the library view";
}

TEST(GameFileCommands, TheLibraryDrawsEveryListedGame)
{
    RandomLibrary library;
    // The qualified call bypasses any override in the fake and runs the GameManagerSlot
    // implementation itself.
    EXPECT_EQ(library.GameManagerSlot::randomGame(), QString()) << "an empty list draws nothing";
    library.list = {RandomLibrary::entry("a.gam"), RandomLibrary::entry("b.gam"),
                    RandomLibrary::entry("c.gam")};
    std::set<QString> drawn;
    // With even draws the chance of missing a given game 200 times is (2/3)^200, about 6e-36, so
    // the test does not fail by bad luck. Comparing whole sets also rules out a draw from outside
    // the list.
    for (int i = 0; i < 200; ++i)
        drawn.insert(library.GameManagerSlot::randomGame());
    EXPECT_EQ(drawn, (std::set<QString>{"a.gam", "b.gam", "c.gam"}));
    QWidget parent;
    // The check is silent when games are listed. With an empty list it returns false and raises
    // the box over the parent it was given.
    EXPECT_TRUE(library.GameManagerSlot::hasGames(&parent));
    EXPECT_TRUE(library.noGamesParents.empty());
    library.list.clear();
    EXPECT_FALSE(library.GameManagerSlot::hasGames(&parent));
    EXPECT_EQ(library.noGamesParents, std::vector<QWidget*>{&parent});
}

TEST(GameFileCommands, SaveGameOntoAReadOnlyFileMakesItWritableFirst)
{
    struct Case {
        const char* name;
        bool madeWritable;
        std::vector<QString> texts; // the boxes in order
        bool renamed;
    };
    const QString renameQ = QStringLiteral("Rename game file, Are you sure?");
    // A refusal ends the save before the rename question is reached. With permission, both
    // questions follow in this order and both are answered Yes.
    const Case cases[] = {
        {"permission refused", false, {QStringLiteral("Cannot set game file writable")}, false},
        {"permission given",
         true,
         {renameQ, QStringLiteral("locked.gam is another game; its saved RAM, EEPROM and snapshot will be "
                                  "replaced. Go on?")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rig;
        MainWindow& w = *rig.window;
        const QString current = QString::fromLocal8Bit(w.gameFilePath().c_str());
        const QString locked = QFileInfo(current).absolutePath() + "/locked.gam";
        std::ofstream(locked.toStdString()) << "System TESTRIG\nGame Locked\n";
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadUser));
        QStringList asked;
        w.makeFileWritable = [&](const QString& file) {
            asked << file;
            // Only the locked file can be refused; the current game is granted in both cases. The
            // hook changes no permission, it merely reports an outcome.
            return c.madeWritable || file != locked;
        };
        GameFilesAsked boxes;
        boxes.install(w);
        boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};
        QString renamed;
        w.renameGameFiles = [&renamed](const std::string& target) {
            renamed = QString::fromLocal8Bit(target.c_str());
            return true;
        };
        w.fileDialog = [&locked](const QString&, const QString&, const QString&, bool) { return locked; };
        w.saveGame(QString());
        EXPECT_EQ(boxes.texts, c.texts);
        EXPECT_EQ(renamed, c.renamed ? locked : QString());
        // The current game file is made writable too before its text moves.
        EXPECT_EQ(asked, (c.renamed ? QStringList{locked, current} : QStringList{locked}));
        // The text survives in the permitted case too, because the replaced rename records its
        // target and moves nothing.
        EXPECT_NE(gameFilesRead(locked).find("Game Locked"), std::string::npos)
            << "a refused save writes nothing";
    }
}

TEST(GameFileCommands, ALinkedSetFileOpensAsASetOnlyOutsideAFollower)
{
    for (bool following : {false, true}) {
        SCOPED_TRACE(following);
        std::vector<std::string> opened;
        WindowNeighbours n;
        // Any path ending in "/set.gam" counts as a usable set, so the content can be a plain copy
        // of the rig's game, which a follower can load the ordinary way.
        n.inProcessSetUsable = [](const std::string& path) { return path.ends_with("/set.gam"); };
        // Returning true tells the window that the set has been opened.
        n.openInProcessSet = [&opened](MainWindow&, const std::string& path, bool) {
            opened.push_back(path);
            return true;
        };
        windowtest::RigWindow rig(std::move(n));
        MainWindow& w = *rig.window;
        const std::string game = w.gameFilePath();
        const std::string copy =
            QFileInfo(QString::fromStdString(game)).absolutePath().toStdString() + "/set.gam";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(game), QString::fromStdString(copy)));
        // Switched on the link the window already has, after construction, so both passes start
        // from the same kind of window.
        w.windowLink->following = following;
        EXPECT_TRUE(w.loadGameFile(copy, false));
        // Outside a follower the set opener receives the path and the window keeps its own game. A
        // follower skips the opener and loads the file itself, so its game path changes. The load
        // reports success either way.
        EXPECT_EQ(opened, following ? std::vector<std::string>{} : std::vector<std::string>{copy});
        EXPECT_EQ(w.gameFilePath(), following ? copy : game);
    }
}
