// The window link's wire: the message codec and reading from real local sockets in one process.
#include "link/windowwire.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Gives the same value on each call in one process, so the rig's server, its client and a second
// WindowWire meet under one name without passing it around.
long long wireTestOwnPid()
{
    // No real process has an id this large, so the server name is this test's alone.
    return 1000000000LL + QCoreApplication::applicationPid();
}

// The id a message has to carry in its sender field to be handed on here;
// ForgedSenderIsDroppedWithNothingHandedOn shows what happens with realPid() + 1. It is narrowed
// to 32 bits because that is the width of the field.
std::int32_t realPid()
{
    return static_cast<std::int32_t>(QCoreApplication::applicationPid());
}

// Builds a header by hand so that a test can claim a length that doesn't match the bytes sent.
// Code and value stay zero, and no payload follows.
QByteArray rawHeader(std::int32_t length, std::uint8_t type, std::int32_t sender)
{
    QByteArray out(wlink::kHeaderSize, '\0');
    qToLittleEndian<std::int32_t>(length, out.data());
    out[4] = static_cast<char>(type);
    // Offset 5 is unaligned, since the one-byte type sits at offset 4. qToLittleEndian accepts
    // such a destination, where a store through an int32 pointer would not be portable.
    qToLittleEndian<std::int32_t>(sender, out.data() + 5);
    return out;
}

// A wire listening under a name of its own, and a raw client that writes bytes to it.
struct WireRig {
    WindowWire wire{wireTestOwnPid()};
    std::vector<wlink::Message> got;
    int batches = 0;
    // Held by pointer so that connectClient() can replace a socket whose connection the wire has
    // ended.
    std::unique_ptr<QLocalSocket> client;

    // The server must listen before the client connects. The callbacks capture this, so the rig
    // has to stay at its address. The checks are EXPECT because gtest's ASSERT macros return from
    // the function and can't be used in a constructor.
    WireRig()
    {
        QString error;
        const bool ok = wire.listen(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        wire.received = [this](const wlink::Message& m) { got.push_back(m); };
        wire.batchDone = [this] { ++batches; };
        connectClient();
    }
    // Expects exactly one incoming connection afterwards, so an earlier one must be gone from the
    // wire's count before this is called again. waitForConnected() only covers the client's end;
    // the second wait runs the event loop until the wire has counted the connection.
    void connectClient()
    {
        client = std::make_unique<QLocalSocket>();
        client->connectToServer(WindowWire::serverName(wireTestOwnPid()));
        EXPECT_TRUE(client->waitForConnected(1000));
        EXPECT_TRUE(QTest::qWaitFor([this] { return wire.incomingCount() == 1; }, 2000));
    }
    void write(const QByteArray& bytes)
    {
        client->write(bytes);
        client->flush();
    }
    // Counts from the start of the rig, as got isn't cleared between steps: after two messages,
    // waiting for the next one means waitFor(3).
    bool waitFor(std::size_t count)
    {
        return QTest::qWaitFor([&] { return got.size() >= count; }, 2000);
    }
};

} // namespace

TEST(WindowLinkSocket, HeaderIsLittleEndianAndCountsThePayload)
{
    // The total is a 21-byte header plus 2 payload bytes, 23. The length field leaves out its own
    // four bytes, so it holds 23 - 4 = 19, which is 0x13. Code 20 appears as 0x14 at offset 9, and
    // the 64-bit value starts at offset 13.
    const QByteArray m = wlink::encodeMessage(1, 0x01020304, 20, 0x1122334455667788LL, "ab");
    ASSERT_EQ(m.size(), 23);
    EXPECT_EQ(m.left(4), QByteArray("\x13\0\0\0", 4));
    EXPECT_EQ(m[4], 1);
    EXPECT_EQ(m.mid(5, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(m.mid(9, 4), QByteArray("\x14\0\0\0", 4));
    EXPECT_EQ(m.mid(13, 8), QByteArray("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
    EXPECT_EQ(m.mid(21), QByteArray("ab"));
}

TEST(WindowLinkSocket, TakeMessagesKeepsPartsAndRejectsBadLengths)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::size_t messages;
        bool invalid;
        // Bytes still in the input after the call, which a later read would complete.
        qsizetype left;
    };
    const QByteArray one = wlink::encodeMessage(1, 7, 3, 4);
    // 121 bytes in total, so the 50 bytes kept in the cut case hold a whole header but only 29
    // bytes of payload.
    const QByteArray withPayload = wlink::encodeMessage(2, 7, 0, 0, QByteArray(100, 'x'));
    // Lengths from 17 to kMaxLength are accepted. A length outside that range sets invalid and
    // empties the input, yet messages decoded before it are still returned. A legal length with
    // too few bytes is no error: the bytes stay where they are.
    const Case cases[] = {
        {"length 17 carries no payload", one, 1, false, 0},
        {"two in one read", one + withPayload, 2, false, 0},
        {"a cut message waits", one + withPayload.left(50), 1, false, 50},
        {"fewer than four bytes wait", one.left(3), 0, false, 3},
        {"length 16", rawHeader(16, 1, 7), 0, true, 0},
        {"length 1,048,577", rawHeader(wlink::kMaxLength + 1, 1, 7), 0, true, 0},
        {"negative length", rawHeader(-1, 1, 7), 0, true, 0},
        {"a good one before a bad length", one + rawHeader(3, 1, 7), 1, true, 0},
        {"largest length waits for its bytes", rawHeader(wlink::kMaxLength, 2, 7), 0, false, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // takeMessages() removes what it consumes from its argument, so it gets a copy of the
        // const case.
        QByteArray input = c.input;
        const wlink::Taken t = wlink::takeMessages(input);
        EXPECT_EQ(t.messages.size(), c.messages);
        EXPECT_EQ(t.invalid, c.invalid);
        EXPECT_EQ(input.size(), c.left);
    }
    QByteArray input = one + withPayload;
    const wlink::Taken t = wlink::takeMessages(input);
    ASSERT_EQ(t.messages.size(), 2u);
    EXPECT_EQ(t.messages[0].type, 1);
    EXPECT_EQ(t.messages[0].sender, 7);
    EXPECT_EQ(t.messages[0].code, 3);
    EXPECT_EQ(t.messages[0].value, 4);
    EXPECT_TRUE(t.messages[0].payload.isEmpty());
    EXPECT_EQ(t.messages[1].payload, QByteArray(100, 'x'));
}

TEST(WindowLinkSocket, RecordsRoundTripAndCutOnesChangeNothing)
{
    // The path has 12 characters, so its UTF-16 form takes 24 bytes, the 0x18 expected in the
    // count.
    const wlink::AnnounceRecord a{QStringLiteral("/games/a.gam"), 4242, 1, 3};
    const QByteArray ap = wlink::announcePayload(a);
    // QDataStream's QString: a 32-bit byte count, then UTF-16 big-endian.
    EXPECT_EQ(ap.left(4), QByteArray("\0\0\0\x18", 4));
    wlink::AnnounceRecord back;
    ASSERT_TRUE(wlink::readAnnounce(ap, back));
    EXPECT_EQ(back.path, a.path);
    EXPECT_EQ(back.pid, 4242);
    EXPECT_EQ(back.role, 1);
    EXPECT_EQ(back.netId, 3);

    const QByteArray sp = wlink::gameStatsPayload({QStringLiteral("Demo"), 10, 20, 30});
    wlink::GameStatsRecord stats;
    ASSERT_TRUE(wlink::readGameStats(sp, stats));
    EXPECT_EQ(stats.text, QStringLiteral("Demo"));
    EXPECT_EQ(stats.played, 30);

    QRect rect;
    std::int32_t mode = 0;
    ASSERT_TRUE(wlink::readGeometry(wlink::geometryPayload(QRect(5, 6, 70, 80), 2), rect, mode));
    EXPECT_EQ(rect, QRect(5, 6, 70, 80));
    EXPECT_EQ(mode, 2);
    // A rectangle goes as left, top, right, bottom.
    EXPECT_EQ(wlink::hostRectPayload(QRect(1, 2, 3, 4)).mid(8, 4), QByteArray("\0\0\0\x03", 4));

    // Tries each proper prefix, including the empty one. From 28 bytes on (4 of count, 24 of text)
    // the path is complete but the numbers are not, and kept.path must still be "old": a reader
    // may fill its output only once the whole record has been read.
    for (qsizetype cut = 0; cut < ap.size(); ++cut) {
        SCOPED_TRACE(cut);
        wlink::AnnounceRecord kept{QStringLiteral("old"), 1, 2, 3};
        EXPECT_FALSE(wlink::readAnnounce(ap.left(cut), kept));
        EXPECT_EQ(kept.path, QStringLiteral("old"));
        EXPECT_EQ(kept.pid, 1);
    }
    for (qsizetype cut = 0; cut < sp.size(); ++cut) {
        wlink::GameStatsRecord kept{QStringLiteral("old"), 1, 2, 3};
        EXPECT_FALSE(wlink::readGameStats(sp.left(cut), kept));
        EXPECT_EQ(kept.text, QStringLiteral("old"));
    }
    // Four 32-bit edges need 16 bytes, so 15 cut the last one short. After both failed reads rect
    // must still hold the value from the successful read above.
    EXPECT_FALSE(wlink::readGeometry(QByteArray(19, '\0'), rect, mode));
    EXPECT_FALSE(wlink::readHostRect(QByteArray(15, '\0'), rect));
    EXPECT_EQ(rect, QRect(5, 6, 70, 80));
}

TEST(WindowLinkSocket, SplitAndJoinedWritesArriveWhole)
{
    WireRig rig;
    const QByteArray a = wlink::encodeMessage(1, realPid(), 6, 65);
    const QByteArray b =
        wlink::encodeMessage(4, realPid(), 0, 0, wlink::geometryPayload(QRect(1, 2, 3, 4), 2));
    rig.write(a + b);
    ASSERT_TRUE(rig.waitFor(2));
    EXPECT_EQ(rig.got[0].code, 6);
    EXPECT_EQ(rig.got[1].type, 4);

    // Ten bytes end inside the 21-byte header, so the wire has the length but not yet the full
    // code.
    rig.write(b.left(10));
    // Runs the event loop so that the wire can read the fragment; without it the next check would
    // pass before any byte had arrived.
    QTest::qWait(50);
    EXPECT_EQ(rig.got.size(), 2u) << "half a message is kept, not handed on";
    rig.write(b.mid(10));
    ASSERT_TRUE(rig.waitFor(3));
    EXPECT_EQ(rig.got[2].payload, b.mid(21));
    // Only a lower bound, because the number of reads depends on how the socket delivers the
    // bytes.
    EXPECT_GE(rig.batches, 2);
}

TEST(WindowLinkSocket, BadLengthAbortsOnlyThatConnection)
{
    // One below the smallest legal length, 17, and one above the largest.
    for (std::int32_t length : {16, wlink::kMaxLength + 1}) {
        SCOPED_TRACE(length);
        WireRig rig;
        rig.write(rawHeader(length, 1, realPid()));
        // Must come before connectClient(), which expects the count to be exactly one again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.wire.incomingCount() == 0; }, 2000));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rig.client->state() == QLocalSocket::UnconnectedState; }, 2000));
        EXPECT_TRUE(rig.got.empty());
        // The next message comes over a new connection and arrives.
        rig.connectClient();
        rig.write(wlink::encodeMessage(1, realPid(), 20, 0));
        ASSERT_TRUE(rig.waitFor(1));
        EXPECT_EQ(rig.got[0].code, 20);
    }
}

TEST(WindowLinkSocket, ForgedSenderIsDroppedWithNothingHandedOn)
{
    WireRig rig;
    // Well formed apart from its sender, which isn't the process writing to the socket, so the
    // drop can't be blamed on the length or layout.
    rig.write(wlink::encodeMessage(1, realPid() + 1, 9, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.wire.incomingCount() == 0; }, 2000));
    EXPECT_TRUE(rig.got.empty());
    EXPECT_EQ(rig.batches, 0);
}

TEST(WindowLinkSocket, SendReachesAServerAndMissesAnAbsentOne)
{
    WireRig rig;
    // Messages from this process to the rig's server carry this process's id.
    WindowWire sender(realPid());
    ASSERT_NE(sender.peerSocket(wireTestOwnPid()), nullptr);
    EXPECT_EQ(sender.peerSocket(wireTestOwnPid()), sender.peerSocket(wireTestOwnPid())) << "cached";
    EXPECT_TRUE(
        sender.send(wireTestOwnPid(), 2, 1, 0, wlink::gameStatsPayload({QStringLiteral("g"), 1, 2, 3})));
    // Sender and server share this process, so the message arrives only while this wait runs the
    // event loop.
    ASSERT_TRUE(rig.waitFor(1));
    EXPECT_EQ(rig.got[0].type, 2);
    EXPECT_EQ(rig.got[0].sender, realPid());

    EXPECT_EQ(sender.peerSocket(0), nullptr);
    // The sender was built with realPid(), so this asks for a connection to its own id.
    EXPECT_EQ(sender.peerSocket(realPid()), nullptr) << "never to itself";
    EXPECT_FALSE(sender.send(wireTestOwnPid() + 1, 1, 9, 0)) << "no server of that name";
}

TEST(WindowLinkSocket, AServerThatCannotListenSaysWhyAndLeavesNothingBehind)
{
    testsupport::TempDir dir;
    // The offset of 7 keeps this name apart from the one WireRig uses. The same object serves both
    // attempts, which shows that a failed listen() doesn't block a later one.
    WindowWire wire(wireTestOwnPid() + 7);
    {
        // The socket file would go into a "folder" that is a plain file.
        const std::string notAFolder = dir.file("plain");
        std::FILE* f = std::fopen(notAFolder.c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
        // On Unix Qt places a local server's socket under the temporary folder, which follows
        // TMPDIR. The inner block limits this override to the failing attempt.
        const testsupport::ScopedEnv tmp("TMPDIR", notAFolder);
        QString error;
        EXPECT_FALSE(wire.listen(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(wire.listening());
    }
    const testsupport::ScopedEnv tmp("TMPDIR", dir.path());
    QString error;
    EXPECT_TRUE(wire.listen(&error)) << error.toStdString();
    EXPECT_TRUE(wire.listening());
    EXPECT_TRUE(wire.listen(&error)) << "a second call keeps the server";
}
