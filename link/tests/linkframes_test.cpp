// The machine link's frames: the byte-buffer reader, and a top box with slaves on real local
// sockets inside this process, each on a machine of its own that logs what it is given.
#include "link/linkframes.h"
#include "link/machinelink.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using linkframes::Frame;
using linkframes::ReadResult;

// Checks the frame reader on plain buffers, then drives whole links over local sockets with both
// ends on one thread. Nothing arrives there until events are processed, so framesWaitFor keeps
// processing them until its condition holds, or returns false when the time is up. LoggingMachine
// stands in for the machine behind each link, and InProcessStar joins a top box to real slaves and
// waits for their Hellos. Where a test needs bytes cut, merged or unknown to the link, rawClient
// plays the slave. A link needs its machine, peer check and server name set before gameLoaded.
bool framesWaitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A machine that logs the link bytes it is given and runs nothing but a cycle count.
struct LoggingMachine {
    std::vector<std::array<int, 3>> received; // channel, data, param
    int netId = 0;
    int placements = 0;
    int64_t slices = 0;
    uint32_t cycles = 0;
    // Set before gameLoaded, a set name here brings a top box up in Resuming and is passed to its
    // slaves as "-LinkSet".
    std::string resumedFrom;
    std::vector<std::string> savedAs;
    // Follows the hold calls of the link. A test may set it beforehand to see that the link
    // releases it.
    bool held = false;

    // The functions keep a pointer to this object, so it must stay where it is and outlive the
    // link that uses them. They also read the fields at the time of the call, so a test can change
    // resumedFrom or placements after setMachine. setLinkSendHook stays empty: the tests call
    // sendData themselves.
    MachineLink::Machine face()
    {
        MachineLink::Machine m;
        m.runSlice = [this](int32_t n) {
            ++slices;
            cycles += static_cast<uint32_t>(n);
        };
        m.linkReceive = [this](int ch, uint8_t d, uint16_t p) { received.push_back({ch, d, p}); };
        // At one million cycles a second, a 1 ms slice is 1000 cycles.
        m.clockRate = [] { return 1000000; };
        m.totalCycles = [this] { return cycles; };
        m.linkHookValue = [this] { return netId; };
        // Every moment is quiet, so a pause does not depend on the machine running on to reach
        // one.
        m.atQuietMoment = [] { return true; };
        m.setSetHold = [this](bool on) { held = on; };
        m.releaseSetHold = [this] { held = false; };
        m.linkedSetName = [this] { return resumedFrom; };
        m.newSetName = [] { return std::string("20261219T120000Z-0123456789abcdef"); };
        // Saving succeeds every time and leaves the name in savedAs, so an empty list shows that
        // the link refused before it asked the machine.
        m.saveResumeState = [this](const std::string& name, std::string&) {
            savedAs.push_back(name);
            return true;
        };
        m.isGameLoaded = [] { return true; };
        m.isGameClosed = [] { return false; };
        m.linkStatusText = [] { return std::string(); };
        // Placement 1, for example, is "/games/m1.gam" at x 10, y 0, 100 by 80, mode 0.
        m.screenPlacements = [this] {
            std::vector<MachineLink::Machine::Placement> out;
            for (int i = 0; i < placements; ++i)
                out.push_back({QStringLiteral("/games/m%1.gam").arg(i), 10 * i, 0, 100, 80, 0});
            return out;
        };
        m.gameFolder = [] { return QStringLiteral("/games"); };
        // Starts nothing and hands out made-up process ids from 90001 upwards. They must not be 0,
        // which would mean that the start failed.
        m.startProcess = [n = int64_t{90000}](const QString&, const QStringList&) mutable { return ++n; };
        return m;
    }
};

// A top box and its slaves in this process, with the peer check off (they are all this process).
struct InProcessStar {
    // Members are destroyed from the last to the first, so the slaves go before the machines they
    // call, and top before topMachine. Keep this order.
    LoggingMachine topMachine;
    MachineLink top;
    std::vector<std::unique_ptr<LoggingMachine>> machines;
    std::vector<std::unique_ptr<MachineLink>> slaves;

    // With no NetIds the wait at the end holds at once, with 0 slaves out of 0, and the test
    // brings its own raw clients. The checks are EXPECT because a constructor cannot return the
    // way ASSERT does.
    explicit InProcessStar(const std::vector<int>& netIds)
    {
        // Raw clients may stand for the slaves: the top box has at least two placements.
        topMachine.placements = std::max(2, static_cast<int>(netIds.size()));
        top.setMachine(topMachine.face());
        top.setPeerCheck(false);
        top.gameLoaded(QPoint(0, 0), QString());
        EXPECT_TRUE(top.isTopBox());
        for (int id : netIds)
            addSlave(id);
        EXPECT_TRUE(framesWaitFor([&] { return everyHelloIn(); }));
    }
    // The server name is what makes this link a slave, so it has to be there when gameLoaded runs.
    // Machine and link are each on the heap, so growing the vectors moves neither, and the
    // returned reference stays good.
    MachineLink& addSlave(int netId)
    {
        machines.push_back(std::make_unique<LoggingMachine>());
        machines.back()->netId = netId;
        slaves.push_back(std::make_unique<MachineLink>());
        MachineLink& s = *slaves.back();
        s.setMachine(machines.back()->face());
        s.setPeerCheck(false);
        s.setServerName(top.listeningName());
        s.gameLoaded(QPoint(0, 0), QString());
        return s;
    }
    // A slave without a Hello has NetId -1. The test is for a negative number because 0 is a NetId
    // that a slave may announce.
    bool everyHelloIn() const
    {
        if (top.slaveCount() != static_cast<int>(slaves.size()))
            return false;
        for (int i = 0; i < top.slaveCount(); ++i)
            if (top.netIdOf(i) < 0)
                return false;
        return true;
    }
};

// A raw client of a top box, for writing bytes the way a slave's socket would.
std::unique_ptr<QLocalSocket> rawClient(const MachineLink& top)
{
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(top.listeningName());
    EXPECT_TRUE(s->waitForConnected(2000));
    return s;
}

} // namespace

TEST(LinkFrames, BufferReaderTakesWholeFramesAndWaitsForTheRest)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool skipControl;
        ReadResult result;
        size_t consumed;
        bool control;
        int typeOrKind;
        int payloadSize;
    };
    const QByteArray big(65535, 'x');
    // A data frame takes 4 bytes and a control frame 4 plus its payload, so 65,535 bytes of
    // payload consume 65,539. Kind 0x10B keeps only 0x0B, which is 11. The short payload is a
    // 7-byte frame cut to 6. Where no frame comes out, nothing is consumed and the bytes stay for
    // the next read.
    const Case cases[] = {
        {"data", linkframes::makeDataFrame(12, 0xA5, 0x1234), false, ReadResult::Frame, 4, false, 12, 0},
        {"kind written as its low byte", linkframes::makeDataFrame(0x10B, 1, 0), false, ReadResult::Frame, 4,
         false, 11, 0},
        {"control, empty payload", linkframes::makeControlFrame(linkframes::Pause, {}), false,
         ReadResult::Frame, 4, true, 1, 0},
        {"control, one byte", linkframes::makeControlFrame(linkframes::SaveResult, "1"), false,
         ReadResult::Frame, 5, true, 4, 1},
        {"control, 65,535 bytes", linkframes::makeControlFrame(linkframes::SavePart, big), false,
         ReadResult::Frame, 65539, true, 3, 65535},
        {"unknown control type", linkframes::makeControlFrame(77, "ab"), false, ReadResult::Frame, 6, true,
         77, 2},
        {"three bytes", QByteArray("\x0b\x01\x02", 3), false, ReadResult::NeedMore, 0, false, 0, 0},
        {"payload short", linkframes::makeControlFrame(3, "abc").left(6), false, ReadResult::NeedMore, 0,
         false, 0, 0},
        {"control skipped", linkframes::makeControlFrame(6, {}), true, ReadResult::ControlWaiting, 0, false,
         0, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        // Starts at a value no case expects, so the cases that consume 0 show that readFrame sets
        // it even when it returns no frame.
        size_t used = 99;
        const ReadResult r = linkframes::readFrame(c.bytes.constData(), static_cast<size_t>(c.bytes.size()),
                                                   c.skipControl, f, used);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(used, c.consumed) << c.name;
        // The frame is only looked at when one was read; for the other results the last three
        // columns are fillers.
        if (r != ReadResult::Frame)
            continue;
        EXPECT_EQ(f.control, c.control) << c.name;
        EXPECT_EQ(c.control ? f.type : f.kind, c.typeOrKind) << c.name;
        EXPECT_EQ(f.payload.size(), c.payloadSize) << c.name;
    }
    // One byte above the largest payload gives an empty array, not a shortened frame.
    EXPECT_TRUE(linkframes::makeControlFrame(3, QByteArray(65536, 'x')).isEmpty());
    // The parameter travels low byte first: 0xBEEF is written as EF BE, after the kind 15 and the
    // data 7E.
    const QByteArray data = linkframes::makeDataFrame(15, 0x7E, 0xBEEF);
    EXPECT_EQ(data, QByteArray("\x0f\x7e\xef\xbe", 4));
}

TEST(LinkFrames, TopBoxAddressesSlavesByNetId)
{
    // Slaves announcing 1, 2, 0 and 1: NetId 1 reaches both ones, a broadcast every slave but
    // the NetId 0 one, and a slave's byte reaches the top box only.
    InProcessStar star({1, 2, 0, 1});
    // Counts by the order in which the slaves were made, not by the top box's sockets, so the
    // order of acceptance does not matter.
    auto countOf = [&](int i) { return star.machines[static_cast<size_t>(i)]->received.size(); };
    std::vector<int> netIdBySlave;
    for (size_t i = 0; i < star.machines.size(); ++i)
        netIdBySlave.push_back(star.machines[i]->netId);
    // Kinds 11 to 13 arrive as channels 1 to 3. The first goes to slaves 0 and 3, and the second,
    // with target 0, to every slave whose NetId is not 0.
    star.top.sendData(11, 0x41, 7, 1);
    star.top.sendData(12, 0x42, 8, 0);
    star.top.sendData(13, 0x43, 9, 5); // nobody has 5
    ASSERT_TRUE(framesWaitFor([&] { return countOf(0) == 2 && countOf(1) == 1 && countOf(3) == 2; }));
    // That slave 2 hears nothing cannot be waited for, so a stray frame is given 20 more rounds of
    // events to show up before the counts are compared.
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    const std::vector<size_t> expected{2, 1, 0, 2};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(countOf(static_cast<int>(i)), expected[i]) << "slave " << i;
    EXPECT_EQ(star.machines[0]->received[0], (std::array<int, 3>{1, 0x41, 7}));
    EXPECT_EQ(star.machines[1]->received[0], (std::array<int, 3>{2, 0x42, 8}));
    // Each delivery counts: two for NetId 1, three for the broadcast, none for the NetId that
    // nobody has.
    EXPECT_EQ(star.top.framesSent(), 2u + 3u);

    // The target 2 makes no difference here: the byte goes to the top box, as channel 4 for kind
    // 14, and to no other slave.
    star.slaves[1]->sendData(14, 0x44, 3, 2);
    ASSERT_TRUE(framesWaitFor([&] { return star.topMachine.received.size() == 1; }));
    EXPECT_EQ(star.topMachine.received[0], (std::array<int, 3>{4, 0x44, 3}));
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_EQ(countOf(0), 2u); // never forwarded to another slave
    // The four Hellos came over the same sockets and are not counted; only the link byte is.
    EXPECT_EQ(star.top.framesReceived(), 1u);
}

TEST(LinkFrames, SplitMergedAndUnknownFramesOverASocket)
{
    InProcessStar star({});
    auto client = rawClient(star.top);
    ASSERT_TRUE(framesWaitFor([&] { return star.top.slaveCount() == 1; }));
    // A Hello, then a second Hello replacing the NetId.
    client->write(linkframes::makeDataFrame(0, 3, 0));
    client->flush();
    ASSERT_TRUE(framesWaitFor([&] { return star.top.netIdOf(0) == 3; }));
    client->write(linkframes::makeDataFrame(0, 9, 0));
    client->flush();
    ASSERT_TRUE(framesWaitFor([&] { return star.top.netIdOf(0) == 9; }));

    // One data frame split over three writes, then an unknown kind, an unknown control type and
    // two data frames merged in one write.
    const QByteArray a = linkframes::makeDataFrame(11, 0x10, 0x0201);
    // The four bytes go out as one, two and one. Processing events after each part lets the top
    // box read an unfinished frame, so it has to keep the beginning until the rest is there.
    for (const QByteArray& part : {a.left(1), a.mid(1, 2), a.mid(3)}) {
        client->write(part);
        client->flush();
        for (int k = 0; k < 5; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    ASSERT_TRUE(framesWaitFor([&] { return star.topMachine.received.size() == 1; }));
    EXPECT_EQ(star.topMachine.received[0], (std::array<int, 3>{1, 0x10, 0x0201}));
    // Both unknown frames must be taken off the stream whole, including the two payload bytes
    // "zz", or the reader would lose its place. The two known frames behind them then arrive as
    // channel 8 for kind 18 and channel 2 for kind 12.
    client->write(linkframes::makeDataFrame(40, 1, 1) + linkframes::makeControlFrame(99, "zz") +
                  linkframes::makeDataFrame(18, 0x20, 0) + linkframes::makeDataFrame(12, 0x21, 5));
    client->flush();
    ASSERT_TRUE(framesWaitFor([&] { return star.topMachine.received.size() == 3; }));
    EXPECT_EQ(star.topMachine.received[1], (std::array<int, 3>{8, 0x20, 0}));
    EXPECT_EQ(star.topMachine.received[2], (std::array<int, 3>{2, 0x21, 5}));
    // The split byte and the two merged ones. The Hellos and the unknown kind 40 do not count.
    EXPECT_EQ(star.top.framesReceived(), 3u);
    EXPECT_EQ(star.top.netIdOf(0), 9);
}

TEST(LinkFrames, AControlFrameWaitsThroughTheSlicesForTheFinalPass)
{
    // A resuming top box with one placement; a raw client plays its slave. Its ResumeResult and
    // a data byte behind it arrive during the first of five 1 ms slices: the slices leave both,
    // the final pass of the same call takes both, and the set runs.
    LoggingMachine machine;
    // With one placement the single client is the whole set, so its one answer is enough to end
    // the resume.
    machine.placements = 1;
    machine.resumedFrom = "20261219T120000Z-00000000000000aa";
    machine.held = true;
    MachineLink top;
    top.setPeerCheck(false);
    std::vector<int> receivedAtSlice;
    std::vector<int> stateAtSlice;
    // Stays null until the top box listens. The slice function uses it only during runLinked,
    // which comes after the client has connected.
    std::unique_ptr<QLocalSocket> client;
    MachineLink::Machine face = machine.face();
    // Takes the place of the logging runSlice. It notes the state at the start of each slice,
    // before that slice's exchange, and has the client write during the first slice only.
    face.runSlice = [&](int32_t) {
        receivedAtSlice.push_back(static_cast<int>(machine.received.size()));
        stateAtSlice.push_back(top.state());
        if (receivedAtSlice.size() == 1) {
            client->write(linkframes::makeControlFrame(linkframes::ResumeResult, "1") +
                          linkframes::makeDataFrame(11, 0x33, 0));
            client->flush();
            // Pushes the bytes out before the slice ends, so they are already waiting when the
            // exchange after it reads the socket.
            client->waitForBytesWritten(100);
        }
    };
    top.setMachine(face);
    top.gameLoaded(QPoint(0, 0), QString());
    ASSERT_EQ(top.state(), MachineLink::Resuming);
    client = rawClient(top);
    ASSERT_TRUE(framesWaitFor([&] { return top.slaveCount() == 1; }));
    client->write(linkframes::makeDataFrame(0, 1, 0));
    client->flush();
    ASSERT_TRUE(framesWaitFor([&] { return top.netIdOf(0) == 1; }));

    top.runLinked(5000); // five slices of 1000 cycles at 1 MHz
    // The data byte stays back too: it lies behind the control frame in the same stream and must
    // not overtake it.
    EXPECT_EQ(receivedAtSlice, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(stateAtSlice, (std::vector<int>(5, MachineLink::Resuming)));
    ASSERT_EQ(machine.received.size(), 1u);
    EXPECT_EQ(machine.received[0][1], 0x33);
    EXPECT_EQ(top.state(), MachineLink::Idle);
    // The hold was set before the game was loaded, so this shows that the end of the resume
    // released it.
    EXPECT_FALSE(machine.held);
    // The set's Run went to the slave.
    ASSERT_TRUE(framesWaitFor([&] { return client->bytesAvailable() >= 4 || client->waitForReadyRead(5); }));
    EXPECT_EQ(client->read(4), linkframes::makeControlFrame(linkframes::Run, {}));
}

TEST(LinkFrames, AnUnfinishedPayloadBlocksNoOtherSocket)
{
    InProcessStar star({});
    auto a = rawClient(star.top);
    auto b = rawClient(star.top);
    ASSERT_TRUE(framesWaitFor([&] { return star.top.slaveCount() == 2; }));
    // A's control frame promises 10 bytes and sends 2; B's byte still arrives, and so does A's
    // once the payload is complete.
    const QByteArray frame = linkframes::makeControlFrame(42, "0123456789");
    a->write(frame.left(6));
    a->flush();
    b->write(linkframes::makeDataFrame(13, 0x5B, 0));
    b->flush();
    ASSERT_TRUE(framesWaitFor([&] { return star.topMachine.received.size() == 1; }));
    EXPECT_EQ(star.topMachine.received[0][1], 0x5B);
    a->write(frame.mid(6) + linkframes::makeDataFrame(13, 0x5A, 0));
    a->flush();
    ASSERT_TRUE(framesWaitFor([&] { return star.topMachine.received.size() == 2; }));
    EXPECT_EQ(star.topMachine.received[1][1], 0x5A);
}

TEST(LinkedSet, ATopBoxTakesOnlyTheProcessesItStarted)
{
    // The peer check is on: this test process was not started by the top box, so its client is
    // refused, hears no broadcast and its answers count for nothing.
    LoggingMachine machine;
    machine.placements = 2;
    MachineLink top;
    top.setMachine(machine.face());
    top.gameLoaded(QPoint(0, 0), QString());
    ASSERT_TRUE(top.isTopBox());
    EXPECT_EQ(top.startedCount(), 1); // the second starts when the first links, or 5 s later
    // Capturing starts before the client connects, because the refusal is printed as soon as the
    // top box takes the connection.
    testing::internal::CaptureStderr();
    auto client = rawClient(top);
    // Written before the top box has run any events, so the Hello and the Paused answer are
    // already there when it decides about the connection.
    client->write(linkframes::makeDataFrame(0, 1, 0) + linkframes::makeControlFrame(linkframes::Paused, {}));
    client->flush();
    // The result is not checked here: the wait only leaves time for the refusal, and the
    // expectations below decide.
    framesWaitFor([&] { return client->state() != QLocalSocket::ConnectedState; }, 1000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(top.slaveCount(), 0);
    EXPECT_NE(err.find("[link] a connection from process " +
                       std::to_string(QCoreApplication::applicationPid()) +
                       " is refused: this top box did not start it\n"),
              std::string::npos)
        << err;
    // Target 0 is a broadcast, which would reach this client if its socket had been kept. The pump
    // after it, with control frames on, would take its Paused answer in the same way.
    top.sendData(11, 0x99, 0, 0);
    top.pumpSockets(true);
    EXPECT_EQ(client->bytesAvailable(), 0);
    EXPECT_EQ(top.framesSent(), 0u);
    EXPECT_EQ(top.startedCount(), 1) << "a refused client starts no further machine";
}

TEST(LinkedSet, SlaveCommandLinesAndAPathThatLooksLikeAnOption)
{
    LoggingMachine machine;
    MachineLink top;
    std::vector<QStringList> started;
    MachineLink::Machine face = machine.face();
    // The first path begins with a dash. Joined to the game folder it becomes "/games/-slave", so
    // the slave cannot read it as an option. No slave links in this test, so the second placement
    // is not started.
    face.screenPlacements = [] {
        return std::vector<MachineLink::Machine::Placement>{
            {QStringLiteral("-slave"), 5, 6, 300, 200, 2},
            {QStringLiteral("../up/./b.gam"), -5, 0, 310, 210, 1}};
    };
    face.startProcess = [&](const QString&, const QStringList& args) -> int64_t {
        started.push_back(args);
        return 1000 + static_cast<int64_t>(started.size());
    };
    top.setMachine(face);
    top.gameLoaded(QPoint(100, 50), QStringLiteral("/layouts/l.kpw"));
    ASSERT_EQ(started.size(), 1u);
    const QString server = top.listeningName();
    EXPECT_EQ(MachineLink::topBoxPidFromServerName(server), QCoreApplication::applicationPid());
    // Position is the window origin plus the placement: X is 100 + 5 = 105 and Y is 50 + 6 = 56.
    EXPECT_EQ(started[0],
              (QStringList{"/games/-slave", "/layouts/l.kpw", "-X", "105", "-Y", "56", "-W", "300", "-H",
                           "200", "-Mode", "2", "-I", server, "-NoHistory", "-Slave"}));
    // The total is 1 although there are two placements, as the second machine is still waiting for
    // its start.
    EXPECT_EQ(top.statusText(),
              QStringLiteral("top box: 0 of 1 machines connected, bytes sent 0 received 0; "));
    // A second top box game of the process gets the next server, and a resumed set's name.
    machine.resumedFrom = "20261219T120000Z-0000000000000001";
    // Emptied so that the next count covers only the second load.
    started.clear();
    top.gameLoaded(QPoint(0, 0), QString());
    ASSERT_EQ(started.size(), 1u);
    const QString second = top.listeningName();
    // Section 3 of "vorn-link-<pid>-<n>" is the n. It is compared with the first one and not with
    // a fixed number, so servers opened earlier in this process do no harm.
    EXPECT_EQ(second.section(QLatin1Char('-'), 3).toInt(), server.section(QLatin1Char('-'), 3).toInt() + 1);
    EXPECT_EQ(started[0].mid(started[0].size() - 2),
              (QStringList{"-LinkSet", "20261219T120000Z-0000000000000001"}));
    EXPECT_EQ(top.state(), MachineLink::Resuming);
    EXPECT_TRUE(top.statusText().startsWith(QStringLiteral(
        "top box: 0 of 1 machines connected, set resuming 20261219T120000Z-0000000000000001")));

    struct NameCase {
        const char* name;
        int64_t pid;
    };
    // Only the full shape with a numeric process id gives that id. A missing last part, a wrong
    // first or second word, a process id that is no number and an empty name all give 0.
    const NameCase names[] = {{"vorn-link-4242-1", 4242}, {"vorn-link-4242", 0}, {"other-link-4242-1", 0},
                              {"vorn-link-x-1", 0},       {"vorn--4242-1", 0},   {"", 0}};
    for (const NameCase& c : names)
        EXPECT_EQ(MachineLink::topBoxPidFromServerName(QString::fromLatin1(c.name)), c.pid) << c.name;
}

TEST(LinkedSet, ASlaveSavesItsPartOnlyUnderASetName)
{
    // The test plays the top box on a server of its own; the slave is asked to save under a
    // good name and under names that are paths.
    struct Case {
        QByteArray name;
        const char* answer;
        bool saved;
    };
    // The third name starts with a valid one and goes on as a path, so checking only the beginning
    // of a name would let it through.
    const Case cases[] = {{"20261219T120000Z-00000000000000cd", "1", true},
                          {"../x", "0", false},
                          {"20261219T120000Z-00000000000000cd/../../x", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QLocalServer server;
        // The process id keeps two test runs on one computer apart. A socket left under this name
        // by a run that crashed is removed first, as listening could fail because of it.
        const QString name = QStringLiteral("linktest-save-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        ASSERT_TRUE(server.listen(name));
        LoggingMachine machine;
        machine.netId = 4;
        MachineLink slave;
        slave.setMachine(machine.face());
        slave.setPeerCheck(false);
        slave.setServerName(name);
        slave.gameLoaded(QPoint(), QString());
        ASSERT_TRUE(framesWaitFor([&] { return server.hasPendingConnections(); }));
        QLocalSocket* peer = server.nextPendingConnection();
        ASSERT_TRUE(framesWaitFor([&] { return peer->bytesAvailable() >= 4; }));
        // Reading the Hello away matters for the next wait: the 9 bytes counted there are Paused
        // with 4 and SaveResult with 4 plus its one-byte answer.
        EXPECT_EQ(peer->read(4), linkframes::makeDataFrame(0, 4, 0)); // its Hello
        testing::internal::CaptureStderr();
        // Both requests go out in one write, and the answers must still come back in their order,
        // the pause before the save.
        peer->write(linkframes::makeControlFrame(linkframes::Pause, {}) +
                    linkframes::makeControlFrame(linkframes::SavePart, c.name));
        peer->flush();
        ASSERT_TRUE(framesWaitFor([&] { return peer->bytesAvailable() >= 9; }));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(peer->read(4), linkframes::makeControlFrame(linkframes::Paused, {}));
        EXPECT_EQ(peer->read(5), linkframes::makeControlFrame(linkframes::SaveResult, c.answer));
        EXPECT_TRUE(machine.held) << "paused at a quiet moment and held";
        // Holds for a refused name as well: the slave has answered and stays held until Run
        // arrives, whether or not its part was saved.
        EXPECT_EQ(slave.state(), MachineLink::Saved);
        EXPECT_EQ(machine.savedAs.size(), c.saved ? 1u : 0u);
        if (!c.saved)
            EXPECT_NE(
                err.find("[link] this machine's part of the set not saved: the set name is not valid\n"),
                std::string::npos)
                << err;
        // Run releases the hold.
        peer->write(linkframes::makeControlFrame(linkframes::Run, {}));
        peer->flush();
        ASSERT_TRUE(framesWaitFor([&] { return !machine.held; }));
        EXPECT_EQ(slave.state(), MachineLink::Idle);
        EXPECT_TRUE(
            slave.statusText().startsWith(QStringLiteral("linked machine (connected), bytes sent 0")));
        peer->abort();
    }
}
