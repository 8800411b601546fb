// The window link's dispatcher: what each message read from another instance does to the table
// and the roles, and what it sends on.
#include "ui/windowlink.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Feeds messages to a window link as if other instances had sent them, then checks the peer table,
// the roles, the hooks called and the messages sent in return. Input goes in through handleMessage
// for plain codes or handleWire for typed records, and replies come out through the overridden
// sendWire, which appends them to a list. No second process takes part, so pids such as 500 or 801
// are plain numbers. The order of calls matters within a test, since a link keeps its peers, its
// leader and its recorded sends from one message to the next.
struct LinkSent {
    long long pid;
    int type;
    int code;
    long long value;
    QByteArray payload;
    // The payload is left out of the comparison, so an expected value written with {} matches a
    // send that carries a record. Tests that care about the bytes decode them separately with the
    // wlink readers.
    bool operator==(const LinkSent& o) const
    {
        return std::tie(pid, type, code, value) == std::tie(o.pid, o.type, o.code, o.value);
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkSent; without it a failed comparison prints raw bytes.
void PrintTo(const LinkSent& s, std::ostream* os)
{
    *os << "{" << s.pid << " type " << s.type << " code " << s.code << " value " << s.value << "}";
}

// A link whose sends are recorded instead of written to sockets.
struct RecorderLink : WindowLink {
    std::vector<LinkSent> out;
    std::vector<QString> toasts;
    // The hooks return fixed values that the tests look for again in decoded payloads. The toast
    // hook captures this, so a copied RecorderLink would still write its toasts into the original.
    RecorderLink()
    {
        toast = [this](const QString& t) { toasts.push_back(t); };
        gamePath = [] { return QStringLiteral("/games/b.gam"); };
        linkType = [] { return 2; };
        geometry = [] { return Geometry{QRect(10, 20, 300, 200), 2}; };
    }
    bool listen(QString*) override { return true; }
    bool sendWire(long long pid, std::uint8_t type, std::int32_t code, std::int64_t value,
                  const QByteArray& payload) override
    {
        // Returning true reports the send as delivered, which sendGameStats passes on to its
        // caller in the last test.
        out.push_back({pid, type, code, value, payload});
        return true;
    }
};

long long linkSelf()
{
    return currentProcessId();
}

LinkSent linkMsg(long long pid, int code, long long value)
{
    return {pid, wlink::TypeMessage, code, value, {}};
}

} // namespace

TEST(WindowLinkMessages, LinkedFollowerAnnouncesItselfToTheMaster)
{
    RecorderLink l;
    l.handleMessage(500, WindowLink::Linked, 500);
    EXPECT_TRUE(l.following);
    EXPECT_TRUE(l.linkedFollower);
    EXPECT_EQ(l.leaderPid, 500);
    EXPECT_EQ(l.toasts, std::vector<QString>{QStringLiteral("Game Linked")});
    ASSERT_EQ(l.out.size(), 2u);
    // This compares pid, type, code and value; the path, pid, role and net id inside the record
    // are checked after decoding.
    EXPECT_EQ(l.out[0], (LinkSent{500, wlink::TypeCopyData, wlink::RecordAnnounce, 0, {}}));
    wlink::AnnounceRecord r;
    ASSERT_TRUE(wlink::readAnnounce(l.out[0].payload, r));
    EXPECT_EQ(r.path, QStringLiteral("/games/b.gam"));
    EXPECT_EQ(r.pid, linkSelf());
    EXPECT_EQ(r.role, 2) << "a follower announces itself as slave";
    // The net id 2 comes from the linkType hook, while the role 2 above is the link's own choice
    // for a follower.
    EXPECT_EQ(r.netId, 2);
    EXPECT_EQ(l.out[1], (LinkSent{500, wlink::TypeGeometry, 0, 0, {}}));
    QRect rect;
    std::int32_t mode = 0;
    ASSERT_TRUE(wlink::readGeometry(l.out[1].payload, rect, mode));
    EXPECT_EQ(rect, QRect(10, 20, 300, 200));
    EXPECT_EQ(mode, 2);
}

TEST(WindowLinkMessages, HandshakeCodes)
{
    struct Case {
        const char* name;
        int code;
        long long value;
        std::vector<int> typesSent;
        long long sentTo;
    };
    const Case cases[] = {
        {"announce asked by another",
         WindowLink::Announce,
         700,
         {wlink::TypeCopyData, wlink::TypeGeometry},
         700},
        {"announce naming this process", WindowLink::Announce, linkSelf(), {}, 0},
        {"introduce: ask the member to announce itself", WindowLink::Member, 700, {wlink::TypeMessage}, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderLink l;
        // The sender is 600 but the cases carry 700 as value, so replies addressed to 700 show
        // that the value, not the sender, names the process to answer.
        l.handleMessage(600, c.code, c.value);
        // This has to be an ASSERT, because the loop below indexes typesSent by the position in
        // out.
        ASSERT_EQ(l.out.size(), c.typesSent.size());
        for (std::size_t i = 0; i < l.out.size(); ++i) {
            EXPECT_EQ(l.out[i].type, c.typesSent[i]);
            EXPECT_EQ(l.out[i].pid, c.sentTo);
        }
        // The request carries this process's own pid as its value. By the first case above, a
        // receiver answers such an Announce by sending its record and geometry to the pid named
        // there.
        if (c.code == WindowLink::Member)
            EXPECT_EQ(l.out[0], linkMsg(700, WindowLink::Announce, linkSelf()));
        EXPECT_TRUE(l.peers.empty());
    }
}

TEST(WindowLinkMessages, JoinsCompleteTheSetAndIntroduceEveryMember)
{
    RecorderLink l;
    l.leading = true;
    // With two members expected, the first Join is just stored; the second completes the set and
    // sets off the introductions.
    l.expected = 2;
    l.handleMessage(801, WindowLink::Join, 801);
    EXPECT_TRUE(l.out.empty()) << "the set is not complete yet";
    EXPECT_FALSE(l.ready());
    l.handleMessage(802, WindowLink::Join, 802);
    ASSERT_EQ(l.peers.size(), 2u);
    EXPECT_EQ(l.peers[0].role, 2);
    EXPECT_EQ(l.peers[1].pid, 802);
    EXPECT_TRUE(l.ready());
    // Each member gets an Announce and then one Member message per table entry, and in its own
    // place in the table it is given the master's pid instead. So 801 is told self, 802 and 802 is
    // told 801, self: three messages for each of two members, six in all.
    const std::vector<LinkSent> want = {
        linkMsg(801, WindowLink::Announce, linkSelf()), linkMsg(801, WindowLink::Member, linkSelf()),
        linkMsg(801, WindowLink::Member, 802),          linkMsg(802, WindowLink::Announce, linkSelf()),
        linkMsg(802, WindowLink::Member, 801),          linkMsg(802, WindowLink::Member, linkSelf()),
    };
    EXPECT_EQ(l.out, want);

    // The same process joining twice takes two entries, and geometry reaches both.
    RecorderLink twice;
    twice.expected = 2;
    twice.handleMessage(801, WindowLink::Join, 801);
    twice.handleMessage(801, WindowLink::Join, 801);
    EXPECT_EQ(twice.peers.size(), 2u);
    EXPECT_EQ(twice.out.size(), 6u);
    // The wire message starts with type and then pid, the reverse of LinkSent. Both entries hold
    // pid 801, so an update that stopped at the first match would fail the loop below.
    twice.handleWire({wlink::TypeGeometry, 801, 0, 0, wlink::geometryPayload(QRect(1, 2, 30, 40), 2)});
    for (const WindowLink::Peer& p : twice.peers) {
        EXPECT_TRUE(p.geometryKnown);
        EXPECT_EQ(p.rect, QRect(1, 2, 30, 40));
        EXPECT_EQ(p.mode, 2);
    }
    // Drop removes the first entry of that process only.
    twice.handleMessage(801, WindowLink::Drop, 801);
    EXPECT_EQ(twice.peers.size(), 1u);
}

TEST(WindowLinkMessages, UnlinkedEmptiesTheTableAndForgetsTheMaster)
{
    RecorderLink l;
    l.handleMessage(500, WindowLink::Linked, 500);
    // A peer is added by hand so that the table has something to lose when Unlinked arrives.
    l.peers.push_back(WindowLink::Peer::of(501));
    l.handleMessage(500, WindowLink::Unlinked, 500);
    EXPECT_TRUE(l.peers.empty());
    EXPECT_FALSE(l.following);
    EXPECT_FALSE(l.linkedFollower);
    EXPECT_EQ(l.leaderPid, 0);
    EXPECT_EQ(l.toasts.back(), QStringLiteral("Game Unlinked"));
}

TEST(WindowLinkMessages, DisplayRequestsAndTheirRelay)
{
    struct Case {
        const char* name;
        bool slave;
        long long value;
        std::vector<int> hookCalls;
        std::size_t relayed;
    };
    // Value 0 calls the hook and goes on to both peers as value 1. A slave obeys 1 and sends
    // nothing further, so a relayed request ends there, whereas a slave receiving 0 does nothing.
    const Case cases[] = {
        {"master's request here, relayed as hide", false, 0, {0}, 2},
        {"a slave ignores the request", true, 0, {}, 0},
        {"hide", true, 1, {1}, 0},
        {"show", false, 2, {2}, 0},
        {"unknown value", false, 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderLink l;
        std::vector<int> calls;
        l.library = [&calls](int v) { calls.push_back(v); };
        // The role is set directly rather than through a Linked message, which would add its own
        // announce and geometry to out and upset the relay count.
        l.following = c.slave;
        l.leaderPid = 900;
        l.peers = {WindowLink::Peer::of(901), WindowLink::Peer::of(902)};
        l.handleMessage(900, WindowLink::Library, c.value);
        EXPECT_EQ(calls, c.hookCalls);
        ASSERT_EQ(l.out.size(), c.relayed);
        for (const LinkSent& s : l.out)
            EXPECT_EQ(s.code == WindowLink::Library && s.value == 1, true);
    }
}

TEST(WindowLinkMessages, CopyDataUpdatesTheTableAndReportsStatistics)
{
    RecorderLink l;
    l.peers = {WindowLink::Peer::of(41)};
    // The record names pid 4141 while the wire sender is 41. Entries are matched by the sender,
    // and the pid from the record is kept apart as reportedPid.
    const QByteArray a = wlink::announcePayload({QStringLiteral("/g/a.gam"), 4141, 1, 3});
    l.handleWire({wlink::TypeCopyData, 41, wlink::RecordAnnounce, 0, a});
    l.handleWire({wlink::TypeCopyData, 42, wlink::RecordAnnounce, 0, a});
    ASSERT_EQ(l.peers.size(), 2u) << "an unknown sender is appended";
    EXPECT_EQ(l.peers[0].gamePath, QStringLiteral("/g/a.gam"));
    EXPECT_EQ(l.peers[0].role, 1);
    EXPECT_EQ(l.peers[0].netId, 3);
    EXPECT_EQ(l.peers[0].reportedPid, 4141);
    EXPECT_EQ(l.peers[1].pid, 42);
    EXPECT_FALSE(l.peers[1].geometryKnown);

    // A record cut short, or one of another number, changes nothing.
    l.handleWire({wlink::TypeCopyData, 41, wlink::RecordAnnounce, 0,
                  wlink::announcePayload({QStringLiteral("/g/other.gam"), 1, 2, 0}).left(10)});
    l.handleWire({wlink::TypeCopyData, 43, 7, 0, a});
    // Sender 43 is not in the table, so accepting its record would have shown up as a third entry.
    EXPECT_EQ(l.peers.size(), 2u);
    EXPECT_EQ(l.peers[0].gamePath, QStringLiteral("/g/a.gam"));

    std::vector<std::tuple<QString, int, int, int>> stats;
    l.meters = [&stats](const QString& t, int in, int out, int played) {
        stats.emplace_back(t, in, out, played);
    };
    const QByteArray s = wlink::gameStatsPayload({QStringLiteral("/g/a.gam"), 5, 6, 7});
    // One byte short is enough for the record to be dropped without calling the hook.
    l.handleWire({wlink::TypeCopyData, 41, wlink::RecordGameStats, 0, s.left(s.size() - 1)});
    EXPECT_TRUE(stats.empty());
    l.handleWire({wlink::TypeCopyData, 41, wlink::RecordGameStats, 0, s});
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0], std::make_tuple(QStringLiteral("/g/a.gam"), 5, 6, 7));
}

TEST(WindowLinkMessages, MovesFromTheLinkAndUnknownTypes)
{
    RecorderLink l;
    std::vector<std::pair<int, int>> moves;
    l.moved = [&moves](int dx, int dy) { moves.emplace_back(dx, dy); };
    l.leaderPid = 70;
    // A move carries dx in the code field and dy in the value field, here -3 and 4. Sender 71 is
    // neither the leader nor in the empty peer table, so its 9, 9 does not reach the hook.
    l.handleWire({wlink::TypeMove, 70, -3, 4, {}});
    l.handleWire({wlink::TypeMove, 71, 9, 9, {}});
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{-3, 4}})) << "only the master or a member moves it";
    for (std::uint8_t type : {0, 6, 255}) {
        // The code is a real one, Close, sent from the leader, so a dispatcher that looked at the
        // code without checking the type would act on it.
        l.handleWire({type, 70, WindowLink::Close, 0, {}});
        EXPECT_TRUE(l.out.empty());
    }
    EXPECT_EQ(l.leaderPid, 70);
}

TEST(WindowLinkMessages, GameStatsGoToTheMasterOnly)
{
    RecorderLink l;
    // With no master there is nobody to send to, so the call returns false and records nothing.
    EXPECT_FALSE(l.sendGameStats(QStringLiteral("g"), 1, 2, 3));
    EXPECT_TRUE(l.out.empty());
    l.handleMessage(55, WindowLink::Linked, 55);
    // Linking has already sent an announce and a geometry message; clearing them leaves the
    // statistics as the single entry counted below.
    l.out.clear();
    EXPECT_TRUE(l.sendGameStats(QStringLiteral("g"), 1, 2, 3));
    ASSERT_EQ(l.out.size(), 1u);
    EXPECT_EQ(l.out[0], (LinkSent{55, wlink::TypeCopyData, wlink::RecordGameStats, 0, {}}));
}
