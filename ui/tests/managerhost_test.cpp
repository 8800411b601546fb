// The records the window lends the Game Manager and the update check.
#include "hostfakes.h"
#include "machine/host/settingsstore.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// The fakes are declared before the window, so they are destroyed after it and outlive whatever it
// still does while closing. The reference w can be bound in place because rw stands above it.
struct ManagerRig {
    hostfakes::FakeManager manager;
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    ManagerRig()
    {
        // The lambda hands out the address of a member, so a rig must stay where it was built.
        // Tests use manager.host straight after construction, which is why the callbacks are
        // requested here.
        w.hosts.gameManager = [this] { return &manager; };
        w.managerHost();
    }
    ~ManagerRig()
    {
        // The destructor's body runs before the members go, so the window drops its ways to
        // manager and link while both still exist. Saving is turned on again for tests that
        // switched it off.
        w.hosts = WindowHosts{};
        w.setNoSave(false);
    }
    void appendLine(const std::string& line) const
    {
        // The stream is a temporary that closes at the end of the statement, so the line is in the
        // file before the next call reads it.
        std::ofstream(rw.game.game, std::ios::app) << line << "\n";
    }
    // A layout header string as the layout files hold it: its bytes and a NUL.
    void setHeaderText(int tag, const char* text)
    {
        const std::string s(text);
        tamb::Bytes bytes(s.begin(), s.end());
        // An empty text is therefore stored as one NUL byte and not as zero bytes.
        bytes.push_back(0);
        w.mainCabinet->layout.setHeaderBytes(tag, bytes);
    }
};

} // namespace

TEST(ManagerHost, LiveGameTitleFromTheLayoutOrTheGameLine)
{
    ManagerRig m;
    struct Case {
        const char* tag44;
        const char* tag12;
        const char* title;
    };
    // Tag 12 is the title when it has text. When it is empty, the game's own title steps in only
    // if tag 44 is empty or starts with a blank: "Named" with an empty tag 12 gives an empty
    // title, not "Test Rig". The layout name is tag 44 unchanged, leading blank included.
    const Case cases[] = {
        {" blank first", "", "Test Rig"},
        {"", "", "Test Rig"},
        {"Named", "", ""},
        {"Named", "Layout Title", "Layout Title"},
        {" blank first", "Layout Title", "Layout Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag44) + "|" + c.tag12);
        // Both tags are written each round, as the rounds share one rig and would otherwise see
        // the former row's text.
        m.setHeaderText(44, c.tag44);
        m.setHeaderText(12, c.tag12);
        gamemgr::LiveGame live;
        ASSERT_TRUE(m.w.fillLiveGame(live));
        EXPECT_EQ(live.title, QString::fromUtf8(c.title));
        EXPECT_EQ(live.layoutName, QString::fromUtf8(c.tag44));
        EXPECT_EQ(live.path, QString::fromStdString(m.rw.game.game));
        EXPECT_EQ(live.rating, -1) << "never rated";
        EXPECT_FALSE(live.readOnly);
    }
    // The layout still holds the last row's headers, so a title is found; the test never set a
    // version.
    m.w.noteLayoutTitles();
    EXPECT_TRUE(m.w.layoutHadTitle);
    EXPECT_FALSE(m.w.layoutHadVersion);

    // These lines reach the file after the game was loaded. The rating going from -1 to 4 shows
    // that fillLiveGame reads the file at the time of the call.
    m.appendLine("Rating 4");
    m.appendLine("WIP 1");
    m.w.setNoSave(true);
    gamemgr::LiveGame live;
    ASSERT_TRUE(m.w.fillLiveGame(live));
    EXPECT_EQ(live.rating, 4);
    EXPECT_TRUE(live.wip);
    EXPECT_FALSE(live.dx);
    EXPECT_TRUE(live.readOnly) << "a game that runs without saving is read-only";
}

TEST(ManagerHost, NoLiveGameWithoutAGame)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    gamemgr::LiveGame live;
    // The marker text shows that a refused call leaves the caller's record as it was.
    live.title = QStringLiteral("untouched");
    EXPECT_FALSE(w.fillLiveGame(live));
    EXPECT_EQ(live.title, QStringLiteral("untouched"));
    EXPECT_TRUE(w.managerCallbacks.currentGame().isEmpty());
}

TEST(ManagerHost, GameEndGoesToThePeerOrIsSavedHere)
{
    struct Case {
        const char* name;
        bool linked, sendWorks;
        int sent, saves;
        bool markLeft;
    };
    // In the third row the failed send still counts as one attempt, and the save here follows it,
    // giving 1 and 1. No row may leave changedMark set.
    const Case cases[] = {
        {"unlinked: saved here", false, true, 0, 1, false},
        {"linked: totals to the peer", true, true, 1, 0, false},
        {"linked, peer unreachable: saved here", true, false, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig each round starts the counters of both fakes anew.
        ManagerRig m;
        m.link.following = c.linked;
        m.link.updateGoes = c.sendWorks;
        m.w.hosts.linkPort = &m.link;
        m.w.updateManagerGame();
        ASSERT_EQ(m.manager.updates.size(), 1u);
        EXPECT_EQ(m.link.count("update"), c.sent);
        EXPECT_EQ(m.manager.saves, c.saves);
        EXPECT_EQ(m.manager.changedMark, c.markLeft);
        if (c.sent)
            EXPECT_EQ(m.link.updatePath, QString::fromStdString(m.rw.game.game));
    }
    // A read-only game changes nothing, so nothing goes and nothing is saved.
    ManagerRig m;
    // The link is up, so the zero sends below come from the read-only game and not from a missing
    // peer.
    m.link.following = true;
    m.w.hosts.linkPort = &m.link;
    m.w.setNoSave(true);
    m.w.updateManagerGame();
    EXPECT_TRUE(m.manager.updates.empty());
    EXPECT_EQ(m.link.count("update"), 0);
    EXPECT_EQ(m.manager.saves, 0);
}

TEST(ManagerHost, ForgetFindsTheSameFileInAnotherSpelling)
{
    ManagerRig m;
    const QString absolute = QString::fromStdString(m.rw.game.game);
    const QString other = QString::fromStdString(m.rw.game.dir.file("other.gam"));
    std::ofstream(other.toStdString()) << "System TESTRIG\n";
    m.w.recentGames = {other, absolute};
    const QString before = QDir::currentPath();
    // The path given to forget is relative, so it means the rig's game only while that folder is
    // the current one. The former folder is restored before the checks.
    QDir::setCurrent(QString::fromStdString(m.rw.game.dir.path()));
    const QString folderName = QFileInfo(absolute).dir().dirName();
    // For a folder named "abc" this is "../abc/./rig.gam": up, down again, and the same file.
    // Comparing the plain text with the absolute entry would miss it.
    m.manager.host.forget(QStringLiteral("../") + folderName + QStringLiteral("/./rig.gam"));
    QDir::setCurrent(before);
    EXPECT_EQ(m.w.recentGames, QList<QString>{other});
    m.manager.host.forget(QStringLiteral("/nowhere/else.gam"));
    EXPECT_EQ(m.w.recentGames.size(), 1);
}

TEST(ManagerHost, HideVtpAndCurrentGame)
{
    ManagerRig m;
    EXPECT_EQ(m.manager.host.currentGame(), QString::fromStdString(m.rw.game.game));
    EXPECT_FALSE(m.manager.host.hiddenFromManager());
    m.manager.host.hideThisGame();
    EXPECT_TRUE(m.w.isHiddenFromManager());
    EXPECT_TRUE(m.manager.host.hiddenFromManager());
    QAction* hidden = m.w.formAction(QStringLiteral("HiddenFromManager"));
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->isChecked());
    m.manager.host.setVtp(1234);
    EXPECT_EQ(m.w.meters().vtp, 1234);
    m.w.setHiddenFromManager(false);
}

TEST(ManagerHost, ListNoticeOncePerFolder)
{
    // The folders already told are kept in a setting and not in a window, so the test resets it at
    // both ends.
    vorn::settingsSet("GameListNotice", "");
    EXPECT_TRUE(takeGameListNotice(QStringLiteral("/games/one")));
    EXPECT_FALSE(takeGameListNotice(QStringLiteral("/games/one")));
    EXPECT_TRUE(takeGameListNotice(QStringLiteral("/games/two")));
    EXPECT_FALSE(takeGameListNotice(QStringLiteral("/games/two")));
    // A scripted run never shows it.
    ManagerRig m;
    m.manager.older = true;
    // This folder has not been told yet, so the once-per-folder rule cannot be what keeps the box
    // away.
    m.manager.folder = QStringLiteral("/games/three");
    m.w.showGameListNotice(&m.w);
    EXPECT_TRUE(m.w.findChildren<QMessageBox*>().isEmpty());
    vorn::settingsSet("GameListNotice", "");
}

TEST(ManagerHost, LibraryRequestFollowsTheLink)
{
    struct Case {
        const char* name;
        bool following, top, empty;
        bool toPeer;
        std::vector<hostfakes::Sent> sent;
        bool shown;
    };
    // A follower passes the request on and shows nothing itself. Of the other rows, the top box
    // with an empty link does neither, while the two that broadcast 7 with 1 also bring the shell
    // forward once.
    const Case cases[] = {
        {"follower to its leader", true, false, true, true, {{"message", 4242, 7, 0}}, false},
        {"follower to the table", true, false, true, false, {{"broadcast", 7, 0, 0}}, false},
        {"top box without windows", false, true, true, false, {}, false},
        {"top box with windows", false, true, false, false, {{"broadcast", 7, 1, 0}}, true},
        {"unlinked", false, false, true, false, {{"broadcast", 7, 1, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostfakes::FakeLink link;
        hostfakes::FakeShell shell;
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        w.shell = &shell;
        w.hosts.linkPort = &link;
        link.following = c.following;
        link.top = c.top;
        link.empty = c.empty;
        w.requestLibrary(c.toPeer);
        EXPECT_EQ(link.sent, c.sent);
        EXPECT_EQ(shell.focused, c.shown ? 1 : 0);
        w.hosts.linkPort = nullptr;
        w.shell = nullptr;
    }
}

TEST(ManagerHost, UpdateHostClosesOnlyWhatMayClose)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    updatecheck::Host host;
    w.updateHost(host);
    ASSERT_TRUE(host.closeGame && host.hide && host.show && host.closeAndQuit && host.otherInstances);
    EXPECT_TRUE(host.closeGame()) << "nothing runs and nothing was edited";
    EXPECT_EQ(host.otherInstances(), 0);
    // The slot is filled after updateHost made the callbacks, and the answer still changes from 0
    // to 3, so the callback looks the slot up when it is called.
    w.hosts.otherInstances = [] { return 3; };
    EXPECT_EQ(host.otherInstances(), 3);
    int asked = 0;
    w.layoutEdited = true;
    // Answer 2 cancels and must keep the edited mark; answer 1 below lets the layout go and clears
    // it.
    w.neighbours.confirmLeaveGame = [&](MainWindow&, bool) {
        ++asked;
        return 2;
    };
    EXPECT_FALSE(host.closeGame()) << "cancelled";
    EXPECT_TRUE(w.layoutEdited);
    w.neighbours.confirmLeaveGame = [&](MainWindow&, bool) {
        ++asked;
        return 1;
    };
    EXPECT_TRUE(host.closeGame());
    EXPECT_FALSE(w.layoutEdited);
    EXPECT_EQ(asked, 2);
}

TEST(ManagerHost, PlayAsksFirstAndTellsAFailure)
{
    ManagerRig m;
    // The lambda holds answer by reference, so changing it later changes the reply without a new
    // hook.
    int asked = 0, answer = 2;
    m.w.neighbours.confirmLeaveGame = [&](MainWindow&, bool askExit) {
        EXPECT_FALSE(askExit);
        ++asked;
        return answer;
    };
    const std::string running = m.w.gameFilePath();
    const QString missing = QString::fromStdString(m.rw.game.dir.file("missing.gam"));
    m.manager.host.play(missing);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m.w.gameFilePath(), running) << "cancelled: the game goes on";
    // Cancelling comes before any loading: the file is missing, yet no failure is reported.
    EXPECT_TRUE(m.rw.boxes.shown.empty());

    answer = 1;
    m.w.layoutEdited = true;
    m.manager.host.play(missing);
    EXPECT_FALSE(m.w.layoutEdited);
    ASSERT_EQ(m.rw.boxes.shown.size(), 1u);
    EXPECT_EQ(m.rw.boxes.shown[0].first, QStringLiteral("Game Manager"));
    // The message names the file without its folder. Only the start is compared, as more text may
    // follow.
    EXPECT_TRUE(m.rw.boxes.shown[0].second.startsWith(QStringLiteral("Could not load missing.gam")))
        << m.rw.boxes.shown[0].second.toStdString();

    m.manager.host.play(QString::fromStdString(m.rw.game.game));
    EXPECT_EQ(m.w.gameFilePath(), running);
    EXPECT_TRUE(m.w.isGameLoaded());
    // The count is still 1, so this load added no box to the earlier failure.
    EXPECT_EQ(m.rw.boxes.shown.size(), 1u);

    // Ctrl+A puts the running game's folder into the manager's list.
    m.w.hosts.gameManagerInstance = [&m] { return &m.manager; };
    // The event goes straight to the window's handler, so the check needs no keyboard focus.
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(m.w.handleKeyPress(&ctrlA));
    EXPECT_EQ(m.manager.scans, 1);
}
