// The window link from the main window: toasts, geometry announcements, the embedding of a
// follower in its leader's display area and the messages other instances send.
#include "windowfixture.h"

#include "ui/windowlink.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Records what the window link would send to other instances.
struct RecordingLink : WindowLink {
    int geometrySends = 0;
    struct HostRect {
        long long pid;
        QRect rect;
        std::size_t host;
    };
    std::vector<HostRect> hostRects;
    bool listen(QString*) override { return true; }
    void sendGeometryToAll() override { ++geometrySends; }
    void sendHostRect(long long pid, const QRect& rect, std::size_t host) override
    {
        hostRects.push_back({pid, rect, host});
    }
};

struct LinkShell : DesktopShell {
    QRect area, own;
    void takeMenuBar(QMenuBar*) override {}
    void placeCabinet(Cabinet*) override {}
    void setKeyState(const QString&, bool, bool) override {}
    void setNoteInput(bool, bool) override {}
    void setBezelActive(bool) override {}
    bool libraryShowing() const override { return false; }
    void setMeters(const QString&, const QString&, const QString&, const QString&, bool,
                   const QString&) override
    {
    }
    void refresh() override {}
};

// The window owns the recorder and link only points at it, so link is good for as long as the
// window keeps it. The pointer is taken before the move, which empties l, and linkSetup runs once
// the recorder is in place.
struct LinkedWindow : windowtest::RigWindow {
    RecordingLink* link = nullptr;
    LinkedWindow()
    {
        auto l = std::make_unique<RecordingLink>();
        link = l.get();
        window->windowLink = std::move(l);
        window->linkSetup();
    }
};

} // namespace

// A Linked message makes the window a follower of pid 4242 and shows the toast. While the toast is
// visible linkReady is false and the state line says toast 1; once it has gone, linkReady is true.
TEST(WindowLinkHost, FollowerToastShowsTwoSecondsWithoutTakingTheFocus)
{
    LinkedWindow lw;
    MainWindow& w = *lw.window;
    w.show();
    windowtest::settle();
    QWidget* before = QApplication::activeWindow();
    QElapsedTimer shown;
    // Started before the message, so the elapsed time covers the toast's whole life and cannot
    // come out shorter than it.
    shown.start();
    lw.link->handleMessage(4242, WindowLink::Linked, 4242);
    ASSERT_TRUE(w.toastWindow);
    EXPECT_TRUE(lw.link->following);
    EXPECT_EQ(lw.link->leaderPid, 4242);
    EXPECT_TRUE(w.toastWindow->isVisible());
    EXPECT_NEAR(w.toastWindow->windowOpacity(), 200.0 / 255.0, 0.005);
    EXPECT_TRUE(w.toastWindow->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::activeWindow(), before);
    auto* label = w.toastWindow->findChild<QLabel*>(QStringLiteral("Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Game Linked"));
    EXPECT_FALSE(w.linkReady());
    EXPECT_TRUE(w.windowStateLine().contains(QStringLiteral(" toast 1 ")));
    // The toast may be hidden or deleted at its end, so both stop the loop; the 30 s only bound a
    // failure.
    while (w.toastWindow && w.toastWindow->isVisible() && shown.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GE(shown.elapsed(), 2000) << "gone before its 2 s";
    EXPECT_FALSE(w.toastWindow && w.toastWindow->isVisible());
    EXPECT_TRUE(w.linkReady());
}

TEST(WindowLinkHost, MovesCloseTogetherSendOneGeometryAfterTheLast)
{
    LinkedWindow lw;
    MainWindow& w = *lw.window;
    lw.link->leading = true;
    // Every move starts the 150 ms wait afresh, so moves closer together than that send nothing yet.
    // The moves come back to back, as from one drag: no event runs between them, however slowly a
    // loaded machine gets through them.
    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        // Restarted before the call, so it never reads less than the timer has run; after the loop
        // it counts from the fifth move.
        sinceLast.start();
        w.scheduleGeometryAnnounce();
        ASSERT_NE(w.geometryAnnounceTimer, nullptr);
        EXPECT_TRUE(w.geometryAnnounceTimer->isSingleShot());
        EXPECT_EQ(w.geometryAnnounceTimer->interval(), 150);
        EXPECT_TRUE(w.geometryAnnounceTimer->isActive());
        // Started afresh: what is left is the whole wait less the time this move took, less the
        // 5 % a coarse timer may fire early.
        EXPECT_GE(w.geometryAnnounceTimer->remainingTime(), 142 - sinceLast.elapsed() - 1);
        EXPECT_EQ(lw.link->geometrySends, 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return lw.link->geometrySends != 0; }, 30000));
    EXPECT_GE(sinceLast.elapsed(), 140) << "sent before the wait after the last move was over";
    // Longer than the 150 ms wait, so a second send still pending would show up.
    windowtest::settle(200);
    EXPECT_EQ(lw.link->geometrySends, 1);

    // Unlinked, moves announce nothing.
    lw.link->leading = false;
    w.scheduleGeometryAnnounce();
    windowtest::settle(250);
    EXPECT_EQ(lw.link->geometrySends, 1);
}

// Embedding saves the mode and the rectangle, switches to mode 2 and hands the window to host 77;
// an empty rectangle with host 0 undoes it. The row from mode 3 shows the mode coming back, the
// row from mode 2 the rectangle.
TEST(WindowLinkHost, EmbeddedFollowerGetsItsModeAndPlaceBack)
{
    struct Case {
        const char* name;
        int mode;
        bool rectBack;
    };
    const Case cases[] = {{"from mode 3", 3, false}, {"from mode 2", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedWindow lw;
        MainWindow& w = *lw.window;
        w.show();
        lw.link->following = true;
        w.setScreenMode(c.mode);
        ASSERT_EQ(w.screenMode, c.mode);
        // Taken after setScreenMode, as the rectangle saved on embedding is the one the window has
        // in that mode.
        const QRect own = w.geometry();
        std::vector<std::pair<std::size_t, bool>> owners;
        w.linkHooks.setWindowOwner = [&owners](std::size_t host, bool top) {
            owners.emplace_back(host, top);
        };
        const QRect host(5, 6, 300, 200);
        w.embedInHost(host, 77);
        EXPECT_TRUE(w.embeddedInHost);
        EXPECT_EQ(w.screenMode, 2);
        EXPECT_EQ(w.savedScreenMode, c.mode);
        EXPECT_EQ(w.savedWindowRect, own);
        ASSERT_EQ(owners.size(), 1u);
        EXPECT_EQ(owners[0], std::make_pair(std::size_t(77), false));
        // Its reported geometry stays what it was before it was embedded.
        EXPECT_EQ(w.linkGeometry().rect, w.hostGeometry);

        w.embedInHost(QRect(), 0);
        EXPECT_FALSE(w.embeddedInHost);
        EXPECT_EQ(w.screenMode, c.mode);
        ASSERT_EQ(owners.size(), 2u);
        EXPECT_EQ(owners[1], std::make_pair(std::size_t(0), true)) << "a follower is topmost again";
        if (c.rectBack)
            EXPECT_EQ(w.geometry(), own);

        // A second release does nothing.
        w.embedInHost(QRect(), 0);
        EXPECT_EQ(owners.size(), 2u);
    }
}

TEST(WindowLinkHost, AFollowerClosedWhileEmbeddedStaysClosedWhenItsHostGoes)
{
    // A slave closes when its top box goes, and the host's window goes at the same moment: its
    // release must not show the closed window again, or the program would never end.
    LinkedWindow lw;
    MainWindow& w = *lw.window;
    w.show();
    lw.link->following = true;
    ASSERT_EQ(w.screenMode, 0);
    w.linkHooks.setWindowOwner = [](std::size_t, bool) {};
    w.embedInHost(QRect(5, 6, 300, 200), 77);
    ASSERT_EQ(w.screenMode, 2);
    // Hides the window but leaves the object alive, so the release below still reaches it and
    // restores its mode.
    ASSERT_TRUE(w.close());
    ASSERT_FALSE(w.isVisible());

    w.embedInHost(QRect(), 0);
    EXPECT_FALSE(w.embeddedInHost);
    EXPECT_EQ(w.screenMode, 0) << "its own mode comes back";
    EXPECT_FALSE(w.isVisible());
}

// Calls arrangeLinkedScreens in three states: one geometry unknown embeds nobody, both known
// embeds both, one lost again releases both.
TEST(WindowLinkHost, LeaderEmbedsOnlyWhenEveryFollowerGeometryIsKnown)
{
    LinkedWindow lw;
    LinkShell shell;
    MainWindow& w = *lw.window;
    w.shell = &shell;
    w.normalGeometry = QRect(100, 100, 400, 300);
    w.linkHooks.setLinkedArea = [&shell](const QRect& area, const QRect& own) {
        shell.area = area;
        shell.own = own;
    };
    RecordingLink& l = *lw.link;
    l.leading = true;
    // The last value of each entry says whether its rectangle is known. That of peer 12 is not,
    // and this alone keeps peer 11 from being embedded too.
    l.peers = {{11, QStringLiteral("a.gam"), 0, 1, QRect(500, 100, 200, 300), 2, true},
               {12, QStringLiteral("b.gam"), 0, 2, QRect(), 0, false}};
    w.arrangeLinkedScreens();
    EXPECT_TRUE(l.hostRects.empty());
    EXPECT_FALSE(w.peersEmbedded);

    l.peers[1].rect = QRect(0, 100, 100, 300);
    l.peers[1].geometryKnown = true;
    w.arrangeLinkedScreens();
    ASSERT_EQ(l.hostRects.size(), 2u);
    EXPECT_TRUE(w.peersEmbedded);
    EXPECT_EQ(l.hostRects[0].pid, 11);
    EXPECT_EQ(l.hostRects[0].rect, QRect(500, 100, 200, 300));
    EXPECT_NE(l.hostRects[0].host, 0u);
    // The area is the union of the three windows: x runs from peer 12 at 0 to the end of peer 11
    // at 500 + 200 = 700, y from 100 to 400.
    EXPECT_EQ(shell.area, QRect(0, 100, 700, 300));
    EXPECT_EQ(shell.own, QRect(100, 100, 400, 300));

    // A follower whose geometry is lost releases everybody.
    l.peers[0].geometryKnown = false;
    l.hostRects.clear();
    w.arrangeLinkedScreens();
    // A release goes out as an empty rectangle with host 0, the same pair that makes embedInHost
    // undo an embedding. Peer 12 gets it too, although its own geometry is still known.
    ASSERT_EQ(l.hostRects.size(), 2u);
    for (const auto& r : l.hostRects) {
        EXPECT_TRUE(r.rect.isEmpty());
        EXPECT_EQ(r.host, 0u);
    }
    EXPECT_FALSE(w.peersEmbedded);
    EXPECT_TRUE(shell.area.isEmpty());
    w.shell = nullptr;
}

TEST(WindowLinkHost, StayOnTopMessageActsOnFollowersOnly)
{
    struct Case {
        const char* name;
        bool leading;
        bool onTopAfter;
    };
    const Case cases[] = {{"follower", false, false}, {"leader", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedWindow lw;
        MainWindow& w = *lw.window;
        w.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        lw.link->leading = c.leading;
        lw.link->following = !c.leading;
        // Makes pid 9 a member of the table. Without this the follower would ignore the message,
        // as it comes from neither its leader nor a member.
        lw.link->peers.push_back(WindowLink::Peer::of(9));
        lw.link->handleMessage(9, WindowLink::StayOnTop, 1);
        EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTopAfter);
    }
}

// The value holds the key code in its low 16 bits and the modifiers above them: (4 << 16) | 0x26
// is 0x40026 and comes out as key 0x26 with modifiers 4. The first key arrives while volume is
// hidden and goes to the cabinet; after show() the next one goes to volume.
TEST(WindowLinkHost, ForwardedKeyGoesToAnOpenVolumeWindow)
{
    LinkedWindow lw;
    MainWindow& w = *lw.window;
    QWidget volume;
    std::vector<std::tuple<QWidget*, int, int>> sent;
    w.linkHooks.volumeWindow = [&volume] { return &volume; };
    w.linkHooks.sendKey = [&sent](QWidget* to, int vk, int mods) { sent.emplace_back(to, vk, mods); };
    lw.link->leaderPid = 9;
    lw.link->following = true;
    lw.link->handleMessage(9, WindowLink::Key, (4 << 16) | 0x26);
    volume.show();
    lw.link->handleMessage(9, WindowLink::Key, (1 << 16) | 0x28);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<0>(sent[0]), static_cast<QWidget*>(w.mainCabinet)) << "hidden volume window";
    EXPECT_EQ(std::get<1>(sent[0]), 0x26);
    EXPECT_EQ(std::get<2>(sent[0]), 4);
    EXPECT_EQ(std::get<0>(sent[1]), &volume);
    EXPECT_EQ(std::get<1>(sent[1]), 0x28);
    EXPECT_EQ(std::get<2>(sent[1]), 1);
}

// Pid 5 is neither the leader nor in the table, while pid 6 is in it, so what is refused from 5
// can be set against what 6 may do.
TEST(WindowLinkHost, OtherProcessesCannotStepOutsideTheTable)
{
    LinkedWindow lw;
    MainWindow& w = *lw.window;
    const QRect before = w.geometry();
    int metersSeen = 0;
    w.linkHooks.updateMeters = [&metersSeen](const QString&, int, int, int) { ++metersSeen; };
    w.linkHooks.libraryHasGame = [](const QString& path) { return path == QLatin1String("listed.gam"); };

    // Codes without a meaning here change nothing.
    for (int code : {11, 18, 21, 255, -1})
        lw.link->handleMessage(5, code, 1);
    EXPECT_FALSE(lw.link->following);
    EXPECT_FALSE(w.toastWindow);

    // What acts on the window comes only from the master or a member of the table.
    int resets = 0;
    bool closed = false;
    // Set after linkSetup has run, so an accepted Reset or Close is recorded here without acting
    // on the window.
    lw.link->reset = [&resets] { ++resets; };
    lw.link->resetReload = [&resets] { ++resets; };
    lw.link->closeWindow = [&closed] { closed = true; };
    lw.link->peers.push_back(WindowLink::Peer::of(6));
    for (int code : {WindowLink::Close, WindowLink::Reset, WindowLink::ResetReload, WindowLink::Key,
                     WindowLink::Library, WindowLink::StayOnTop})
        lw.link->handleMessage(5, code, 0);
    lw.link->handleMove(5, 40, 40);
    EXPECT_FALSE(closed);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(w.geometry(), before);
    // The same message from a member goes through, so the silence above came from the sender and
    // not from the callbacks.
    lw.link->handleMessage(6, WindowLink::Reset, 0);
    EXPECT_EQ(resets, 1) << "a member of the table resets";

    // A rectangle outside every screen does not embed.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Sent by the member, so the rectangle alone is the reason to refuse: it starts to the right
    // of the area that spans the screens.
    lw.link->handleHostRect(6, QRect(desktop.right() + 100, 0, 300, 200), 77, desktop);
    EXPECT_FALSE(w.embeddedInHost);
    EXPECT_EQ(w.geometry(), before);
    // Nor one from outside the link, wherever it lies.
    lw.link->handleHostRect(5, QRect(desktop.x(), desktop.y(), 300, 200), 77, desktop);
    EXPECT_FALSE(w.embeddedInHost);
    EXPECT_EQ(w.geometry(), before);

    // Meters only for a game the library lists.
    lw.link->meters(QStringLiteral("/etc/passwd"), 1, 2, 3);
    lw.link->meters(QStringLiteral("listed.gam"), 1, 2, 3);
    EXPECT_EQ(metersSeen, 1);
}

TEST(WindowLinkHost, StateLineNamesRoleAndPeers)
{
    LinkedWindow lw;
    lw.link->leading = true;
    lw.link->expected = 1;
    // The last value is the pid a peer reports, 41 under the table key 31, so the line shows that
    // the two are kept apart. Peer 32 has no known geometry, so the text goes from peer 31's place
    // straight to the toast.
    lw.link->peers = {{31, QStringLiteral("b.gam"), 1, 2, QRect(1, 2, 3, 4), 0, true, 41},
                      {32, QStringLiteral("c.gam"), 2, 3, QRect(), 0, false, 32}};
    const QString line = lw.window->windowStateLine();
    // The entry's key, then what the peer said of itself; the geometry follows the table.
    EXPECT_TRUE(line.startsWith(QStringLiteral("window %1 master master-window 0 expected 1 table 2: "
                                               "[31 role 1 NetId 2 pid 41 b.gam] [32 role 2 NetId 3 "
                                               "pid 32 c.gam] peer 31 at 1,2 3x4 toast ")
                                    .arg(QCoreApplication::applicationPid())))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" toast 0 mode 0 "))) << line.toStdString();
}
