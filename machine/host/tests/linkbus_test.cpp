#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "machine/host/linkbus.h"
#include "machine/host/machinecontext.h"

namespace {

// Machines with a NetId and a log of the link bytes they took.
struct LinkedMachine {
    MachineContext ctx;
    std::vector<std::array<int, 3>> received; // channel, data, param

    explicit LinkedMachine(int netId)
    {
        ctx.host().board.link.netId = [netId] { return netId; };
        ctx.host().board.link.receive = [this](int ch, int data, int param) {
            received.push_back({ch, data, param});
        };
    }
    void send(int kind, int data, int target, int param = 0)
    {
        ASSERT_TRUE(ctx.host().linkSendHook) << "not on the link";
        ctx.host().linkSendHook(kind, data, param, target);
    }
};

// A star of a hub (NetId 0) and slaves with NetIds 1, 2 and 0, all on the link.
struct Star {
    LinkBus bus{std::make_unique<StarTopology>()};
    std::vector<std::unique_ptr<LinkedMachine>> machines;

    Star()
    {
        const int ids[] = {0, 1, 2, 0};
        for (int i = 0; i < 4; ++i) {
            machines.push_back(std::make_unique<LinkedMachine>(ids[i]));
            EXPECT_EQ(bus.attach(&machines.back()->ctx, i == 0), i);
            EXPECT_FALSE(bus.isOnline(i));
            bus.goOnline(i);
        }
    }
    LinkedMachine& m(int i) { return *machines[static_cast<size_t>(i)]; }
    void deliverAll()
    {
        for (int i = 0; i < 4; ++i)
            bus.deliver(i);
    }
};

} // namespace

TEST(LinkBus, StarRoutesByNetId)
{
    struct Case {
        const char* name;
        int from, target;
        std::vector<int> hearers;
    };
    const Case cases[] = {
        {"hub to NetId 2", 0, 2, {2}},
        {"hub to NetId 1", 0, 1, {1}},
        {"hub to everyone with a NetId", 0, 0, {1, 2}},
        {"hub to a NetId nobody has", 0, 9, {}},
        {"slave to the hub, whatever it addresses", 2, 1, {0}},
        {"slave without NetId to the hub", 3, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Star s;
        s.m(c.from).send(13, 0xA5, c.target, 7);
        std::vector<int> heard;
        for (int i = 0; i < 4; ++i) {
            if (s.bus.pendingCount(i) != 0)
                heard.push_back(i);
        }
        EXPECT_EQ(heard, c.hearers);
        s.deliverAll();
        for (int i : c.hearers) {
            ASSERT_EQ(s.m(i).received.size(), 1u);
            EXPECT_EQ(s.m(i).received[0], (std::array<int, 3>{3, 0xA5, 7})); // kind 13 is channel 3
            EXPECT_EQ(s.bus.counters(i).delivered, 1u);
        }
        EXPECT_EQ(s.bus.counters(c.from).sent, c.hearers.size());
    }
}

TEST(LinkBus, OnlyDataKindsReachTheMachineInOrder)
{
    Star s;
    for (int kind : {10, 11, 18, 19, 12})
        s.m(0).send(kind, kind, 1);
    EXPECT_EQ(s.bus.pendingCount(1), 5u);
    EXPECT_EQ(s.bus.counters(1).maxQueued, 5u);
    s.bus.deliver(1);
    EXPECT_EQ(s.bus.pendingCount(1), 0u);
    ASSERT_EQ(s.m(1).received.size(), 3u);
    EXPECT_EQ(s.m(1).received[0][0], 1);
    EXPECT_EQ(s.m(1).received[1][0], 8);
    EXPECT_EQ(s.m(1).received[2][0], 2);
    const LinkCounters c = s.bus.counters(1);
    EXPECT_EQ(c.received, 5u);
    EXPECT_EQ(c.delivered, 5u); // routed kinds count as handed over, though the machine ignores them
}

TEST(LinkBus, OffTheLinkNeitherSendsNorHears)
{
    Star s;
    s.m(0).send(11, 1, 2);
    EXPECT_EQ(s.bus.pendingCount(2), 1u);
    s.bus.detach(2);
    EXPECT_FALSE(s.bus.isOnline(2));
    EXPECT_EQ(s.bus.pendingCount(2), 0u); // dropped
    EXPECT_FALSE(s.m(2).ctx.host().linkSendHook);
    s.m(0).send(11, 2, 2);
    EXPECT_EQ(s.bus.pendingCount(2), 0u);
    EXPECT_EQ(s.bus.netId(2), 2); // the index stays valid
    s.bus.goOnline(2);
    s.m(2).send(11, 3, 0);
    EXPECT_EQ(s.bus.pendingCount(0), 1u);

    // A port that was never put on the link drops what its machine sends.
    LinkedMachine late(5);
    const int port = s.bus.attach(&late.ctx, false);
    EXPECT_EQ(port, 4);
    s.bus.send(port, LinkEvent{});
    EXPECT_EQ(s.bus.counters(port).sent, 0u);
    EXPECT_EQ(s.bus.pendingCount(0), 1u);
}

TEST(LinkBus, ADisconnectBetweenRoutingAndQueueingLeavesNoStaleByte)
{
    // The hub routes a byte to slave 1; before it is queued the slave goes off the link and
    // comes back (hook: none, a disconnect only, a disconnect and a reconnect).
    struct Case {
        bool reconnect;
        bool inGap;
        size_t pending;
    };
    const Case cases[] = {{false, false, 1}, {false, true, 0}, {true, true, 0}};
    for (const Case& c : cases) {
        Star s;
        if (c.inGap) {
            bool done = false;
            s.bus.setAfterRouteHook([&] {
                if (done)
                    return;
                done = true;
                s.bus.detach(1);
                if (c.reconnect)
                    s.bus.goOnline(1);
            });
        }
        s.m(0).send(11, 0x5A, 1);
        EXPECT_EQ(s.bus.pendingCount(1), c.pending) << c.reconnect << c.inGap;
        EXPECT_EQ(s.bus.isOnline(1), !c.inGap || c.reconnect);
        // After the reconnect the slave hears what is sent from now on, and only that.
        if (c.reconnect) {
            s.m(0).send(11, 0x66, 1);
            s.bus.deliver(1);
            ASSERT_EQ(s.m(1).received.size(), 1u);
            EXPECT_EQ(s.m(1).received[0][1], 0x66);
        }
    }
}

TEST(LinkBus, SendsRacingReconnectsQueueOnlyWhileOnline)
{
    // A sender thread against a thread that takes slave 1 off and on; every byte the slave
    // gets after its last reconnect was sent after that reconnect (the bytes count up).
    Star s;
    std::atomic<int> sent{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 1; i <= 4000; ++i) {
            s.m(0).send(11, i & 0xFF, 1, i & 0xFFFF);
            sent.store(i);
        }
        stop.store(true);
    });
    int lastReconnectAt = 0;
    while (!stop.load()) {
        s.bus.detach(1);
        lastReconnectAt = sent.load();
        s.bus.goOnline(1);
        s.bus.deliver(1);
        s.m(1).received.clear();
    }
    sender.join();
    s.bus.deliver(1);
    for (const auto& r : s.m(1).received)
        EXPECT_GT(r[2], lastReconnectAt & 0xFFFF);
    EXPECT_EQ(s.bus.pendingCount(1), 0u);
}

TEST(LinkBus, TraceWritesOneLinePerSendAndDelivery)
{
    testsupport::TempDir dir;
    {
        Star s;
        s.bus.setTraceName(dir.path());
        s.bus.setPortName(0, "m0");
        s.bus.setPortName(1, "m1");
        EXPECT_EQ(s.bus.portName(1), "m1");
        s.m(0).send(12, 0x3C, 1);
        s.bus.deliver(1);
        s.bus.deliver(1); // nothing more to deliver: no line
    }                     // the bus closes its files
    std::vector<std::string> lines;
    for (const char* name : {"m0", "m1"}) {
        std::ifstream in(dir.file(std::string(name) + ".trace"));
        std::string line;
        EXPECT_TRUE(std::getline(in, line)) << name;
        lines.push_back(line);
        EXPECT_FALSE(std::getline(in, line)) << name;
    }
    long long wall = 0;
    double machineUs = -1;
    char direction = 0;
    int number = 0;
    unsigned data = 0;
    ASSERT_EQ(
        std::sscanf(lines[0].c_str(), "%lld %lf %c %d %X", &wall, &machineUs, &direction, &number, &data), 5);
    EXPECT_GT(wall, 0);
    EXPECT_EQ(machineUs, 0.0);
    EXPECT_EQ(direction, 'T');
    EXPECT_EQ(number, 1); // the target NetId
    EXPECT_EQ(data, 0x3Cu);
    EXPECT_NE(lines[0].find(" 3C"), std::string::npos);
    ASSERT_EQ(
        std::sscanf(lines[1].c_str(), "%lld %lf %c %d %X", &wall, &machineUs, &direction, &number, &data), 5);
    EXPECT_EQ(direction, 'R');
    EXPECT_EQ(number, 12); // the kind
}
