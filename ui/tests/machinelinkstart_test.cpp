// The machine link's start after a game load: the launch position from the game's Position line,
// the link clock's cycles, the link type and the Instance lines a leader writes.
#include "windowfixture.h"

#include "link/machinelink.h"
#include "ui/cabinet/linkclock.h"
#include "ui/commandline.h"
#include "ui/windowlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(MachineLinkStart, PositionLineKeepsTheWindowOnScreen)
{
    struct Case {
        const char* line;
        bool used;
        QPoint position;
    };
    const QRect desktop(0, 0, 1920, 1080);
    const Case cases[] = {
        {"2000 100 640 480", true, {0, 100}},  // right of the screen
        {"100 1200 640 480", true, {100, 0}},  // below it
        {"-700 50 640 480", true, {0, 50}},    // wholly left of it
        {"-600 50 640 480", true, {-600, 50}}, // partly on it
        {"300 200", true, {300, 200}},         {"5", false, {}}, {"", false, {}}, {"abc 5", false, {}},
        {"99999999999 5", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QPoint p(-1, -1);
        EXPECT_EQ(linkedPositionOf(c.line, desktop, p), c.used);
        if (c.used)
            EXPECT_EQ(p, c.position);
    }
}

TEST(MachineLinkStart, LinkClockCyclesFollowTheWallTime)
{
    struct Case {
        const char* name;
        std::int64_t gapNs;
        std::int32_t rate;
        double carryIn;
        bool running;
        std::int32_t cycles;
        double carryOut;
    };
    const Case cases[] = {
        {"1 ms at 4 MHz", 1000000, 4000000, 0.0, true, 4000, 0.0},
        {"200 ms runs 50 ms", 200000000, 4000000, 0.0, true, 200000, 0.0},
        {"carry added", 1000000, 4000000, 0.75, true, 4000, 0.75},
        {"fraction kept", 1000000, 1500, 0.0, true, 1, 0.5},
        {"less than a cycle kept whole", 100000, 1500, 0.0, false, 0, 0.0},
        {"paused drops the carry", 1000000, 4000000, 0.9, false, 0, 0.0},
        {"clock going back owes nothing", -5000000, 4000000, 0.0, true, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkClock clock;
        clock.restart(1000000000);
        clock.carry = c.carryIn;
        EXPECT_EQ(clock.tick(1000000000 + c.gapNs, c.rate, 1.0, c.running), c.cycles);
        EXPECT_NEAR(clock.carry, c.carryOut, 1e-9);
        EXPECT_EQ(clock.lastTickNs, 1000000000 + c.gapNs);
    }
    // Less than one cycle owed is carried, not lost: 0.15 + 0.15 + ... reaches a cycle.
    LinkClock slow;
    int total = 0;
    for (int ms = 1; ms <= 10; ++ms)
        total += slow.tick(std::int64_t(ms) * 1000000, 150, 1.0, true);
    EXPECT_EQ(total, 1);
}

TEST(MachineLinkStart, CabinetLinkClockRunsLockStepAndPausesDropCarry)
{
    windowtest::RigWindow rw;
    Cabinet& c = *rw.window->mainCabinet;
    std::int64_t now = 0;
    std::vector<int> runs;
    c.linkClockNowHook = [&now] { return now; };
    c.linkLockStepHook = [&runs](int n) { runs.push_back(n); };
    const bool ranElsewhere = c.clock.runElsewhere;
    c.setTurbo(true);
    c.setLinkClock(true);
    EXPECT_TRUE(c.linkClockActive());
    EXPECT_FALSE(c.clock.turbo) << "a linked machine does not boot in turbo";
    EXPECT_TRUE(c.clock.runElsewhere) << "the 16 ms tick only repaints";
    const std::int64_t before = linkRunStats().runs;
    now = 1000000;
    c.linkClockTick();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], c.clockRate() / 1000);
    EXPECT_EQ(linkRunStats().runs, before + 1);

    c.linkClock.carry = 0.5;
    c.clock.held = true;
    now = 2000000;
    c.linkClockTick();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(c.linkClock.carry, 0.0);
    c.clock.held = false;

    c.setLinkClock(false);
    EXPECT_FALSE(c.linkClockActive());
    EXPECT_EQ(c.clock.runElsewhere, ranElsewhere);
}

TEST(MachineLinkStart, StartTurnsTheLinkClockOnForAFollower)
{
    struct Case {
        const char* server;
        bool clock;
    };
    const Case cases[] = {{"", false}, {"vorn-link-123-1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        windowtest::RigWindow rw;
        MainWindow& w = *rw.window;
        MachineLink link;
        link.setServerName(QString::fromLatin1(c.server));
        ASSERT_TRUE(w.setGameSetting("Position", "30 40 640 480"));
        w.startMachineLink(link, QString());
        EXPECT_EQ(w.mainCabinet->linkClockActive(), c.clock);
        EXPECT_EQ(link.gameLoads(), 1);
        EXPECT_TRUE(w.positionGiven);
        EXPECT_TRUE(w.keepLinkedPosition);
        EXPECT_EQ(w.linkedPosition, QPoint(30, 40));
        EXPECT_FALSE(w.windowLink->leading) << "a game without screen placements leads nothing";
        w.mainCabinet->setLinkClock(false);
    }
}

TEST(MachineLinkStart, LinkTypeFromTheGameLine)
{
    struct Case {
        const char* line;
        int type;
    };
    const Case cases[] = {{"3", 3}, {"12abc", 12}, {"x", 0}, {"", 0}};
    windowtest::RigWindow rw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(rw.window->setGameSetting("LinkType", c.line));
        EXPECT_EQ(rw.window->linkType(), c.type);
    }
}

TEST(MachineLinkStart, InstanceLinesOnlyWhenEveryFollowerIsKnown)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    const QString folder = QFileInfo(QString::fromStdString(rw.game.game)).absolutePath();
    std::vector<std::vector<std::string>> written;
    w.linkHooks.setInstanceLines = [&written](const std::vector<std::string>& lines) {
        written.push_back(lines);
        return true;
    };
    WindowLink& l = *w.windowLink;
    l.leading = true;
    l.expected = 3;
    w.linkedPosition = QPoint(100, 50);
    l.peers = {{1, folder + QStringLiteral("/sub/b.gam"), 0, 1, QRect(740, 50, 640, 480), 2, true},
               {2, QString(), 0, 2, QRect(0, 0, 10, 10), 0, true},
               {3, folder + QStringLiteral("/c.gam"), 0, 3, QRect(90, 30, 320, 240), 0, true}};
    w.writeInstanceLines();
    EXPECT_TRUE(written.empty()) << "one follower has no game path";

    l.peers[1].gamePath = folder + QStringLiteral("/d.gam");
    l.peers[2].geometryKnown = false;
    w.writeInstanceLines();
    EXPECT_TRUE(written.empty()) << "one follower's geometry is unknown";

    l.peers[2].geometryKnown = true;
    l.expected = 4;
    w.writeInstanceLines();
    EXPECT_TRUE(written.empty()) << "a follower is still missing";

    l.expected = 3;
    w.writeInstanceLines();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), 3u);
    EXPECT_EQ(written[0][0], "\"sub\\b.gam\" -X 640 -Y 0 -Mode 2 -W 640 -H 480");
    EXPECT_EQ(written[0][1], "\"d.gam\" -X -100 -Y -50 -Mode 0 -W 10 -H 10");
    EXPECT_EQ(written[0][2], "\"c.gam\" -X -10 -Y -20 -Mode 0 -W 320 -H 240");
}

TEST(MachineLinkStart, InstanceLinesReachTheGameFile)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    WindowLink& l = *w.windowLink;
    l.leading = true;
    l.expected = 1;
    const QString folder = QFileInfo(QString::fromStdString(rw.game.game)).absolutePath();
    l.peers = {{1, folder + QStringLiteral("/b.gam"), 0, 1, QRect(10, 20, 30, 40), 0, true}};
    // Through the save-settings hook's own writer, as a game save runs it.
    w.saveWindowSettings();
    w.flushGameSettings();
    QFile f(QString::fromStdString(rw.game.game));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Instance \"b.gam\" -X 10 -Y 20 -Mode 0 -W 30 -H 40")) << text.toStdString();
    EXPECT_TRUE(text.contains("System TESTRIG")) << "other lines stay";
}

TEST(MachineLinkStart, ASlaveFollowsTheTopBoxThatStartedIt)
{
    struct Case {
        const char* name;
        QStringList args;
        bool following;
        long long leader;
    };
    const Case cases[] = {
        {"slave of a top box", {"-i", "vorn-link-4321-2", "-slave"}, true, 4321},
        {"linked machine that is no slave", {"-i", "vorn-link-4321-2"}, false, 4321},
        {"a server name of another form", {"-i", "other-link-4321-2", "-slave"}, true, 0},
        {"a plain start", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        ASSERT_TRUE(w.windowLink);
        w.applyLaunchOptions(
            instanceOptionsOf(parseCommandLine(QStringList{"zendry"} + c.args, QDir::tempPath())));
        EXPECT_EQ(w.windowLink->following, c.following);
        EXPECT_EQ(w.windowLink->leaderPid, c.leader);
        EXPECT_EQ(w.linkPort()->leaderProcess(), c.leader) << "the keys ask the same link";
        // A reload resets the link with the game; the machine link's start after it gives the
        // launch's leader and following back.
        w.windowLink->resetState();
        MachineLink link;
        w.startMachineLink(link, QString());
        EXPECT_EQ(w.windowLink->following, c.following) << "after a reload";
        EXPECT_EQ(w.windowLink->leaderPid, c.leader) << "after a reload";
        w.mainCabinet->setLinkClock(false);
    }
}
