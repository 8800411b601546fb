/*
 * Exercises the MPU5 serial bus from raw received bytes to unit replies, and the Mux5 and Reel5
 * units behind it. wire builds a request as it appears on the line, Host feeds it to the bus byte
 * by byte, and payloadOf checks and unwraps the reply caught by Sink. Units come into being on
 * their first message and answer it with an announcement, so most tests send that message first.
 * Host also keeps a toggle bit for each unit, because a message with an unchanged toggle counts as
 * a repeat and gets the earlier reply. The last group skips the bus and steps reel programs
 * directly.
 */
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A request frame as the processor sends it: CRC from 0xFFFF (or another start) over bytes 1..,
// low byte first, and every 0x7F after the start byte doubled.
Bytes wire(uint8_t address, uint8_t type, const Bytes& body, uint16_t start = kBarbusRequestCrc)
{
    Bytes f{0x7F, address, type};
    f.insert(f.end(), body.begin(), body.end());
    // The CRC is taken before any doubling, so it covers the plain bytes. The CRC bytes themselves
    // are doubled below if they happen to be 0x7F.
    const uint16_t crc = barbusCrc(f.data() + 1, f.size() - 1, start);
    f.push_back(static_cast<uint8_t>(crc));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    Bytes out{0x7F};
    // The loop starts after the start byte, which has to stay single: a doubled 0x7F is read as
    // one data byte.
    for (std::size_t i = 1; i < f.size(); ++i) {
        out.push_back(f[i]);
        if (f[i] == 0x7F) {
            out.push_back(0x7F);
        }
    }
    return out;
}

// Class 15 with one byte gives 0xF1. A length of 15 or more does not fit the nibble; such messages
// use 15 there and put the length in the next byte.
uint8_t typeByte(int cls, std::size_t n)
{
    return static_cast<uint8_t>(cls << 4 | n);
}

struct Sink : Z20BarbusReplySink {
    std::vector<Bytes> frames;
    void barbusReply(const uint8_t* frame, int length) override
    {
        frames.emplace_back(frame, frame + length);
    }
};

// Payload of a reply frame, checked for its start, its CRC from 0xAAAA and its length.
Bytes payloadOf(const Bytes& reply)
{
    EXPECT_GE(reply.size(), 5u);
    // The expectation above does not stop the function, so this return keeps a short reply from
    // giving an invalid range.
    if (reply.size() < 5) {
        return {};
    }
    EXPECT_EQ(reply[0], 0x7F);
    // Over the message and its own CRC, low byte first, an intact frame leaves 0.
    EXPECT_EQ(barbusCrc(reply.data() + 1, reply.size() - 1, kBarbusReplyCrc), 0)
        << "reply CRC does not start from 0xAAAA";
    return Bytes(reply.begin() + 2, reply.end() - 2);
}

// The bus holds bare pointers to the other members, so a Host must stay where it was built; a copy
// would still point into the first one.
struct Host {
    std::unique_ptr<Z20Lamps> lamps = std::make_unique<Z20Lamps>();
    std::unique_ptr<Z20Led> led = std::make_unique<Z20Led>();
    std::array<uint8_t, 32> matrix{};
    Sink sink;
    Z20Mpu5Barbus bus;
    std::array<uint8_t, 16> toggles{};

    Host()
    {
        for (int i = 0; i < 32; ++i) {
            // Distinct values show in a reply which switch entry was read.
            matrix[i] = static_cast<uint8_t>(0xA0 + i);
        }
        bus.lamp = lamps.get();
        bus.led = led.get();
        bus.swMatrix = matrix.data();
        bus.swMatrixSize = static_cast<int>(matrix.size());
        bus.replySink = &sink;
    }
    void feed(const Bytes& bytes)
    {
        for (uint8_t b : bytes) {
            bus.receiveByte(b);
        }
    }
    // Sends one message with the next toggle of that unit; gives the reply payload (empty for
    // none).
    Bytes send(int unit, int id, uint8_t type, const Bytes& body, bool sameToggle = false)
    {
        // Sixteen slots serve units 0 and 1 with eight ids each. Higher unit numbers share them:
        // unit 5, id 0 lands on slot 8, the same as unit 1, id 0.
        uint8_t& t = toggles[(unit * 8 + id) & 15];
        if (!sameToggle) {
            t ^= 1;
        }
        const std::size_t before = sink.frames.size();
        feed(wire(static_cast<uint8_t>(unit << 4 | id << 1 | t), type, body));
        // No new frame in the sink means the unit stayed silent. A reply is made while the last
        // byte is being fed, so there is nothing to wait for.
        if (sink.frames.size() == before) {
            return {};
        }
        return payloadOf(sink.frames.back());
    }
    // The first message to a unit is answered with the announcement; this gets it out of the way.
    void announce(int unit, int id) { EXPECT_EQ(send(unit, id, 0x00, {}), (Bytes{241, 240})); }
};

TEST(BarbusCrc, MatchesCrcmodAndPublishedVector)
{
    // The ARC / MODBUS family: reflected 0xA001. The published check value of "123456789" from
    // 0xFFFF is 0x4B37 (MODBUS).
    const std::string check = "123456789";
    EXPECT_EQ(barbusCrc(reinterpret_cast<const uint8_t*>(check.data()), check.size(), 0xFFFF), 0x4B37);

    const std::vector<Bytes> inputs{
        {0x10, 0x03}, {0x12, 0xF0, 0x19}, {0x11, 0x93, 0x01, 0x83, 0x05, 0x87}, {0x7F, 0x7F, 0x00}};
    std::ostringstream script;
    // crcmod serves as an independent reference. Its polynomial 0x18005 with rev=True is the same
    // CRC as the reflected 0xA001, once for each start value.
    script << "import crcmod\n"
              "a=crcmod.mkCrcFun(0x18005,initCrc=0xFFFF,rev=True,xorOut=0)\n"
              "b=crcmod.mkCrcFun(0x18005,initCrc=0xAAAA,rev=True,xorOut=0)\n";
    for (const Bytes& in : inputs) {
        script << "d=bytes([";
        for (uint8_t b : in) {
            script << int(b) << ",";
        }
        script << "]);print(a(d),b(d))\n";
    }
    const std::string path = ::testing::TempDir() + "barbus_crc.py";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script.str().c_str(), f);
        std::fclose(f);
    }
    // The interpreter's error text is dropped, since a missing module already shows in the exit
    // code.
    std::FILE* p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    // Reads to the end of the output before pclose, which waits for the child to finish.
    while (std::fgets(buf, sizeof buf, p)) {
        out += buf;
    }
    const int rc = pclose(p);
    if (rc != 0 || out.empty()) {
        // Under CI a missing crcmod is a failure, so the comparison cannot drop out unnoticed;
        // elsewhere it is a skip.
        if (testsupport::underCi()) {
            FAIL() << "python3 with crcmod is needed";
        }
        GTEST_SKIP() << "python3 with crcmod is not installed";
    }
    std::istringstream lines(out);
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(::testing::PrintToString(in));
        unsigned a = 0, b = 0;
        // The script prints one line per input in the same order, with the request value before
        // the reply value.
        lines >> a >> b;
        EXPECT_EQ(barbusCrc(in.data(), in.size(), kBarbusRequestCrc), a);
        EXPECT_EQ(barbusCrc(in.data(), in.size(), kBarbusReplyCrc), b);
    }
}

TEST(BarbusHost, FramingTable)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t frames, badCrc, aborted;
        int32_t len;
    };
    const Bytes good = wire(0x01, 0x00, {});
    Bytes restarted{0x7F, 0x01, 0x02, 0x55}; // cut short: more bytes were expected
    restarted.insert(restarted.end(), good.begin(), good.end());
    // With the start, address and type bytes and two for the CRC, this makes the 261 bytes
    // expected in the table.
    Bytes longest(256, 0x11); // the length byte 255, then 255 data bytes
    longest[0] = 255;
    Bytes trailing = good; // bytes after a completed frame are appended and counted
    trailing.insert(trailing.end(), 400, 0x33);
    // len counts bytes after undoubling. The plain frame has 5, and one data byte sent as 0x7F
    // 0x7F makes it 6. The 400 trailing bytes bring 5 up to 405 without adding a frame or an
    // error.
    const Case cases[] = {
        {"plain frame", good, 1, 0, 0, 5},
        {"0x7F 0x7F is one data byte", wire(0x03, typeByte(15, 1), {0x7F}), 1, 0, 0, 6},
        {"0x7F before another byte restarts the frame", restarted, 1, 0, 1, 5},
        {"low nibble 15 takes the length from the next byte", wire(0x05, 0xBF, {3, 0, 0, 0}), 1, 0, 0, 9},
        {"the longest frame", wire(0x07, 0xBF, longest), 1, 0, 0, 261},
        {"bytes past 300 keep counting", trailing, 1, 0, 0, 405},
        {"bad CRC", wire(0x01, 0x00, {}, kBarbusReplyCrc), 0, 1, 0, 5},
        {"bytes before any start byte are no frame", {0, 0, 0, 0, 0, 0x6A}, 0, 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Host for each row lets the counters start from 0.
        Host h;
        h.feed(c.bytes);
        EXPECT_EQ(h.bus.msgs, c.frames);
        EXPECT_EQ(h.bus.bus.badCrc, c.badCrc);
        EXPECT_EQ(h.bus.bus.aborted, c.aborted);
        EXPECT_EQ(h.bus.bus.len, c.len);
        // Nothing may still be outstanding, which would mean that the receiver is waiting in the
        // middle of a frame.
        EXPECT_LE(h.bus.bus.remaining, 0);
    }
}

TEST(BarbusHost, RequestsCheckedFromFfffRepliesBuiltFromAaaa)
{
    Host h;
    // A request whose CRC starts from the reply value is counted as bad and gets no answer.
    h.feed(wire(0x01, 0x00, {}, 0xAAAA));
    EXPECT_EQ(h.bus.bus.badCrc, 1u);
    EXPECT_TRUE(h.sink.frames.empty());
    h.feed(wire(0x01, 0x00, {}));
    ASSERT_EQ(h.sink.frames.size(), 1u);
    const Bytes& r = h.sink.frames[0];
    // Start, address, two payload bytes and two CRC bytes.
    EXPECT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1], 0x01); // the request's address byte is kept
    EXPECT_EQ(payloadOf(r), (Bytes{241, 240}));
}

TEST(BarbusUnits, AnnouncementToggleRepeatAndSystemCommands)
{
    Host h;
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{241, 240})) << "first reply whatever the message";
    // A lamp turned on, then a status query: {1, 32}. Repeating the query with the same toggle
    // gets the same reply without running it again (a second query would answer {1, 0}).
    h.lamps->lamp[0].turnedOn = 1;
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 32}));
    EXPECT_EQ(h.send(0, 0, 0xD0, {}, true), (Bytes{1, 32}));
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 0}));

    struct Case {
        const char* name;
        Bytes body;
        Bytes reply;
    };
    // The first body byte is the command. An empty reply in the table means that the unit sends
    // nothing at all, which is not the same as the acknowledgement {0}.
    const Case cases[] = {
        {"25 answers 0x01 0x50", {25}, {0x01, 0x50}},
        {"17 has no reply", {17}, {}},
        {"19 has no reply", {19}, {}},
        {"21 acknowledges", {21}, {0}},
        {"24 stores the option", {24, 0x5A}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.send(0, 0, typeByte(15, c.body.size()), c.body), c.reply);
    }
    EXPECT_EQ(h.bus.mux[0]->option, 0x5A);
    // Command 16 acknowledges, then powers the unit up: the next frame is announced again.
    EXPECT_EQ(h.send(0, 0, typeByte(15, 1), {16}), (Bytes{0}));
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{241, 240}));
    // Class 1 stores its parameter and answers nothing.
    EXPECT_EQ(h.send(0, 0, typeByte(1, 2), {0x12, 0x34}), Bytes{});
    // The two parameter bytes are joined high byte first.
    EXPECT_EQ(h.bus.mux[0]->count24, 0x1234);
    EXPECT_EQ(h.bus.mux[0]->count28, 0x1234);
}

TEST(BarbusUnits, IdleTimeOutMakesEveryUnitAnnounceAgain)
{
    Host h;
    h.announce(0, 0);
    h.announce(1, 0);
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 0}));
    // 749 steps of 20,000 make 14,980,000 cycles, one step short of the limit.
    for (int i = 0; i < 749; ++i) {
        h.bus.advance(20000);
    }
    EXPECT_EQ(h.bus.bus.timeouts, 0u);
    h.bus.advance(20000); // the 15,000,000th cycle
    EXPECT_EQ(h.bus.bus.timeouts, 1u);
    // Another 16,000,000 cycles would be enough for a second time-out if the count started over
    // without any traffic.
    h.bus.advance(20000 * 800);
    EXPECT_EQ(h.bus.bus.timeouts, 1u) << "one time-out per silence";
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{241, 240}));
    EXPECT_EQ(h.send(1, 0, 0xD0, {}), (Bytes{241, 240}));
}

TEST(BarbusUnits, Tag146AndUnknownTypesGetNoUnit)
{
    Host h;
    // Id 3 of unit type 0 now gets no unit. It is not counted as unhandled either: the single
    // count below comes from type 5.
    h.bus.tag146 = 3;
    EXPECT_EQ(h.send(0, 3, 0xD0, {}), Bytes{});
    EXPECT_EQ(h.bus.mux[3], nullptr);
    EXPECT_EQ(h.send(5, 0, 0xD0, {}), Bytes{});
    EXPECT_EQ(h.bus.unhandled, 1u);
    EXPECT_TRUE(h.bus.bus.units.empty());
    h.announce(0, 2);
    EXPECT_NE(h.bus.mux[2], nullptr);
}

TEST(BarbusUnits, BroadcastRunsEveryUnitOfTheTypeWithoutReplies)
{
    Host h;
    h.announce(0, 0);
    h.announce(0, 1);
    h.announce(1, 0);
    const std::size_t before = h.sink.frames.size();
    // Unit 15, selector 0: row timing to every Mux5.
    h.feed(wire(0xF0, typeByte(14, 1), {100}));
    EXPECT_EQ(h.sink.frames.size(), before);
    // The toggle in the broadcast address is 0 while the announcements left both units at 1, so it
    // is taken as new. The one timing byte fills the whole table of every Mux5.
    EXPECT_EQ(h.bus.mux[0]->table[0], 100);
    EXPECT_EQ(h.bus.mux[1]->table[7], 100);
}

TEST(Mux5, LampGroupsOfTheExample)
{
    Host h;
    h.announce(0, 0);
    // LED group empty, column-0 group: rows 0 and 1, row 1 with two bytes.
    EXPECT_EQ(h.send(0, 0, typeByte(11, 7), {0x00, 0x00, 0xC0, 0x40, 0xFF, 0x01, 0x02}),
              (Bytes{2, h.matrix[4], h.matrix[5]}));
    const Z20Lamps& l = *h.lamps;
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        // Lamps are stored column by column, so row r of column j is lamp 8 * j + r. The level is
        // 85 times the code: 85, 170 or 255.
        EXPECT_EQ(l.lamp[8 * j + 0].code, 3);
        EXPECT_EQ(l.lamp[8 * j + 0].level, 255);
    }
    EXPECT_EQ(l.lamp[1].code, 1);
    EXPECT_EQ(l.lamp[1].level, 85);
    EXPECT_EQ(l.lamp[9].code, 2);
    EXPECT_EQ(l.lamp[9].level, 170);
    EXPECT_EQ(l.lamp[17].code, 0);
    // Eight lamps changed in row 0 and two in row 1.
    EXPECT_EQ(h.bus.mux[0]->refreshLamps, 10u);
    // Status: 32, then 0; tag72 keeps it 0.
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 32}));
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 0}));
    h.bus.tag72 = 1;
    h.lamps->lamp[3].turnedOn = 1;
    EXPECT_EQ(h.send(0, 0, 0xD0, {}), (Bytes{1, 0}));
    // A second unit starts 128 lamps on (no tag51), and id 1 reads its own switch row.
    h.announce(0, 1);
    EXPECT_EQ(h.bus.mux[1]->lampBase, 128);
    EXPECT_EQ(h.send(0, 1, typeByte(11, 2), {0x00, 0x00}), (Bytes{2, h.matrix[6], h.matrix[7]}));
}

TEST(Mux5, LedGroupSetsSegmentsAndRowTimingTicks)
{
    Host h;
    // Set before the first message, because that message creates the unit. Three columns of 64
    // lamps put the next free lamp at 192, where two columns would give 128.
    h.bus.tag51 = 1;
    h.announce(0, 0);
    Z20Mux5& m = *h.bus.mux[0];
    EXPECT_EQ(m.columns, 3);
    EXPECT_EQ(h.bus.lampNext, 192);
    // LED group: row 2 with bits 0 and 3 at state 3: digits 8 and 11, segment 2.
    h.send(0, 0, typeByte(11, 3), {0x20, 0x00, 0x09});
    EXPECT_EQ(h.led->segs[8], 1 << 2);
    EXPECT_EQ(h.led->segs[11], 1 << 2);
    EXPECT_EQ(h.led->shown[8 * 8 + 2], 255);
    // A lamp at state 1 in row 0, then timing 100: eight ticks give 102 and 153.
    h.send(0, 0, typeByte(11, 6), {0x00, 0x00, 0x80, 0x80, 0x01, 0x00});
    EXPECT_EQ(h.lamps->lamp[0].code, 1);
    EXPECT_EQ(h.send(0, 0, typeByte(14, 1), {100}), (Bytes{0}));
    // There are eight rows, and after eight ticks each of them has the new levels. 100 * 255 / 250
    // is 102, and 153 is what remains of 255.
    for (int i = 0; i < 8; ++i) {
        m.tick();
    }
    for (const auto& r : m.row) {
        EXPECT_EQ(r.lev[1], 102);
        EXPECT_EQ(r.lev[2], 153);
    }
    // A timing change reaches lamps that are already on: this one was set before the timing
    // message and still follows it.
    EXPECT_EQ(h.lamps->lamp[0].level, 102);
    EXPECT_EQ(h.send(0, 0, typeByte(15, 1), {18}), (Bytes{3, 1, 0, 3}));
    EXPECT_EQ(h.send(0, 0, typeByte(15, 1), {253}), (Bytes{1, 8}));
}

TEST(Mux5, DisplayControlAndText)
{
    Host h;
    h.announce(0, 2);
    Z20AstraAlpha& d = h.bus.display[2];
    EXPECT_EQ(h.send(0, 2, typeByte(10, 2), {'A', 'B'}), (Bytes{0}));
    EXPECT_EQ(d.chars[0], 0) << "text is ignored while the display is off";
    // 0x04 switches the display on. Until then text is acknowledged but not stored.
    EXPECT_EQ(h.send(0, 2, typeByte(9, 1), {0x04}), (Bytes{1, 0}));
    EXPECT_EQ(h.send(0, 2, typeByte(10, 4), {'A', 'B', ',', 0xE5}), (Bytes{0}));
    EXPECT_EQ(d.shown[0], 'A' & 0x3F);
    // The comma becomes an overlay on the 'B' and does not take a cell. 0xE5 in the same message
    // goes through as a brightness of 5.
    EXPECT_EQ(d.shown[1], ('B' & 0x3F) | (',' << 8));
    EXPECT_EQ(d.brightness, 5);
    EXPECT_EQ(h.send(0, 2, typeByte(9, 2), {0, 0}), (Bytes{0})) << "wrong length clears";
    EXPECT_EQ(d.enabled, 0);
    EXPECT_EQ(d.chars[0], 0);
}

struct ReelHost : Host {
    Z20Reel5& unit(int id = 0)
    {
        // The announcement creates the unit, so it is sent once; later calls just return the
        // existing unit.
        if (!bus.reel[id]) {
            announce(1, id);
        }
        return *bus.reel[id];
    }
};

TEST(Reel5, ProgramMovesWaitsAndEnds)
{
    ReelHost h;
    Z20Reel5& u = h.unit();
    // The leading 0 is the reel number. Programs sit at the end of an 18-byte store, so three
    // bytes start at index 15.
    EXPECT_EQ(h.send(1, 0, typeByte(9, 4), {0, 0x83, 0x05, 0x87}), (Bytes{0}));
    EXPECT_EQ(u.rec[0].pc, 15);
    EXPECT_EQ(h.send(1, 0, typeByte(9, 2), {0, 0x87}), (Bytes{241, 244})) << "busy";
    // One step runs the move 0x83 and goes on to the wait 0x05, which stops it with the timer at
    // 5. Four more steps count down while pc stays on the end byte, and the fifth reads it.
    EXPECT_TRUE(u.stepPrograms());
    EXPECT_EQ(u.rec[0].pos, 1);
    EXPECT_EQ(u.rec[0].phase, 1);
    EXPECT_EQ(u.rec[0].timer, 5);
    for (int i = 0; i < 4; ++i) {
        u.stepPrograms();
        EXPECT_EQ(u.rec[0].pc, 17);
    }
    u.stepPrograms();
    EXPECT_EQ(u.rec[0].pc, 255);
    EXPECT_EQ(u.rec[0].pos, 1) << "the end byte does not repeat the move";
}

TEST(Reel5, PositionReportsAndSettings)
{
    ReelHost h;
    Z20Reel5& u = h.unit();
    struct Case {
        uint8_t rot, pos;
        Bytes reply;
    };
    // The rows build on each other. The turn value is included in the reply only when it differs
    // from the last one reported, which is 255 at the start. The second row therefore has 0 in it
    // and the third, still at 0, does not.
    const Case cases[] = {
        {255, 200, {2, 255, 200}},
        {0, 200, {3, 255, 0, 200}},
        {0, 100, {2, 255, 100}},
        {1, 10, {3, 255, 1, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pos));
        EXPECT_EQ(h.send(1, 0, typeByte(15, 4), {251, 2, c.rot, c.pos}), (Bytes{0}));
        EXPECT_EQ(h.send(1, 0, typeByte(10, 1), {2}), c.reply);
    }
    // Option bits of reel 2.
    EXPECT_EQ(h.send(1, 0, typeByte(15, 5), {252, 2, 0, 0, 3}), (Bytes{0}));
    EXPECT_EQ(u.rec[2].opt45, 1);
    EXPECT_EQ(u.rec[2].opt46, 1);
    // Each reel has one option bit, 8 shifted by the reel number, here 32.
    EXPECT_EQ(u.options, 8 << 2);
    EXPECT_EQ(h.send(1, 0, typeByte(15, 1), {253}), (Bytes{2, 0, 18}));
}

TEST(Reel5, JumpersIdentityAndLoopReduction)
{
    ReelHost h;
    h.bus.jumpers = {0x05, 0x11, 0x0F, 0x22, 2, 0x01, 0x33, 0x03, 0x44};
    h.unit(0);
    h.unit(1);
    EXPECT_EQ(h.send(1, 0, typeByte(15, 1), {18}), (Bytes{3, 1, 0, 3}));
    EXPECT_EQ(h.send(1, 1, typeByte(15, 1), {18}), (Bytes{3, 1, 1, 3}));
    // Unit 0 reports jumper entries 0 to 3 and unit 1 entries 5 to 8. The second and fourth of
    // each group are sent as they are, the other two inverted and masked: ~0x0F & 0xF8 is 0xF0.
    EXPECT_EQ(h.send(1, 0, typeByte(15, 1), {250}),
              (Bytes{4, 0x11, 0x22, uint8_t(~0x05 & 0xFA), uint8_t(~0x0F & 0xF8)}));
    EXPECT_EQ(h.send(1, 1, typeByte(15, 1), {250}),
              (Bytes{4, 0x33, 0x44, uint8_t(~0x01 & 0xFA), uint8_t(~0x03 & 0xF8)}));

    struct Case {
        const char* name;
        Bytes body; // after the reel number
        uint16_t countAfter;
        uint32_t m;
    };
    // m is the total taken off the loop count of 100. In the third row steps of 10 bring it to 20,
    // 50 is too large to take, and 5 fits: 15 is left and m is 85.
    const Case cases[] = {
        {"step 10 from 100 down to 20", {0, 10}, 20, 80},
        {"step 0 is skipped", {0, 0}, 100, 0},
        {"then the first smaller value", {0, 10, 0, 50, 0, 5}, 15, 85},
        {"step 0 still takes a value", {0, 0, 0, 30}, 70, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Reel5& u = *h.bus.reel[0];
        // Each case changes the loop count inside the program, so the record is rebuilt for every
        // row.
        u.rec[1] = Z20Reel5::Reel{};
        // A move, a loop back one byte with count 100, an end.
        u.rec[1].prog = {};
        const Bytes prog{0x84, 0x8E, 0x00, 100, 0x87};
        // Five bytes ending at index 17 start at 13, which puts the loop count in bytes 15 and 16,
        // high byte first.
        std::copy(prog.begin(), prog.end(), u.rec[1].prog.begin() + 13);
        u.rec[1].pc = 13;
        Bytes body{1};
        body.insert(body.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(h.send(1, 0, typeByte(8, body.size()), body), (Bytes{2, uint8_t(c.m >> 8), uint8_t(c.m)}));
        EXPECT_EQ(u.rec[1].prog[15] * 256 + u.rec[1].prog[16], c.countAfter);
    }
}

TEST(Reel5, AppendLampsAndStatus)
{
    ReelHost h;
    Z20Reel5& u = h.unit(1);
    EXPECT_EQ(h.send(1, 1, typeByte(5, 3), {0, 1, 2}), (Bytes{1, 255})) << "no program";
    EXPECT_EQ(u.rec[0].pc, 255);
    h.send(1, 1, typeByte(9, 3), {0, 0x84, 0x87});
    // The reply is the start index before the append. Two bytes more move the start from 16 to 14,
    // as the program is kept at the end of its store.
    EXPECT_EQ(h.send(1, 1, typeByte(5, 3), {0, 0x05, 0x06}), (Bytes{1, 16}));
    EXPECT_EQ(u.rec[0].pc, 14);
    EXPECT_EQ((Bytes(u.rec[0].prog.begin() + 14, u.rec[0].prog.end())), (Bytes{0x84, 0x87, 0x05, 0x06}));

    // Lamps: row 0 reel 0 code 1, row 2 reel 4 code 3. A short message reads 0 for the rest.
    EXPECT_EQ(h.send(1, 1, typeByte(11, 6), {0x08, 0x00, 0, 0, 0x80, 0x80}), (Bytes{0}));
    EXPECT_EQ(h.lamps->lamp[480 + 24].code, 1);
    EXPECT_EQ(h.lamps->lamp[480 + 24 + 16 + 4].code, 3);
    EXPECT_EQ(h.lamps->lamp[480 + 24 + 16 + 4].level, 255);
    EXPECT_EQ(h.send(1, 1, typeByte(11, 1), {0x08}), (Bytes{0}));
    EXPECT_EQ(h.lamps->lamp[480 + 24 + 16 + 4].code, 0) << "missing bytes read as 0";
    EXPECT_EQ(h.send(1, 1, 0xD0, {}), (Bytes{1, 32}));
    EXPECT_EQ(h.send(1, 1, 0xD0, {}), (Bytes{1, 0}));
    // Levels: bright 100 over div 250 on every row.
    EXPECT_EQ(h.send(1, 1, typeByte(14, 2), {100, 250}), (Bytes{0}));
    // 100 * 255 / 250 = 102. The lamp already lit with code 1 takes the new level at once.
    EXPECT_EQ(u.lev[0][1], 102);
    EXPECT_EQ(h.lamps->lamp[480 + 24].level, 102);
    // Power-up darkens the unit's lit lamps.
    u.powerUp();
    EXPECT_EQ(h.lamps->lamp[480 + 24].state, 0);
    EXPECT_EQ(h.lamps->lamp[480 + 24].level, 0);
}

TEST(Reel5, HostStepsBankReelsEveryTwentyThousandCycles)
{
    ReelHost h;
    Z20Reel5& u = h.unit(1);
    // Each 0x84 moves by 2, and with no wait in between one step runs both moves and the end byte.
    h.send(1, 1, typeByte(9, 4), {2, 0x84, 0x84, 0x87});
    h.bus.advance(19999);
    // Steps come from the bus clock: 19,999 cycles are not enough and the next one completes the
    // 20,000.
    EXPECT_EQ(u.rec[2].pos, 0);
    h.bus.advance(1);
    EXPECT_EQ(u.rec[2].pos, 4);
    EXPECT_EQ(u.rec[2].pc, 255);
    EXPECT_NE(h.bus.reels.r[7].pos, 0) << "bank reel 5 x 1 + 2 stepped";
    // Bank reel 2 belongs to unit 0 and has to stay still.
    EXPECT_EQ(h.bus.reels.r[2].pos, 0);
    EXPECT_TRUE(u.optoClr & (8 << 2));
}

// --- stepPrograms --------------------------------------------------------------------------------

std::unique_ptr<Z20Reel5> makeReel(const Bytes& prog)
{
    // The null pointers leave the unit without lamps, tag or jumpers; stepping a program needs
    // none of them.
    auto u = std::make_unique<Z20Reel5>(0, nullptr, nullptr, nullptr);
    const int n = static_cast<int>(prog.size());
    // The program is placed so that its last byte is at index 17, as in a loaded message. It must
    // not be longer than 18 bytes.
    std::copy(prog.begin(), prog.end(), u->rec[0].prog.begin() + (18 - n));
    u->rec[0].pc = 18 - n;
    return u;
}

TEST(ReelProgramStep, HomeResynchronisation)
{
    struct Case {
        uint8_t opt46;
        uint16_t pos;
        uint8_t rot;
        uint16_t wantPos;
        uint8_t wantRot;
    };
    // With opt46 set, a position of 0x13 is corrected to 3, 16 less, while 0xFD keeps its value
    // and gets turn 255, just below 0. Without it 0x10 becomes 0. One position further on, 0x14 or
    // 0x11, is out of range and left alone.
    const Case cases[] = {
        {1, 0xFD, 0, 0xFD, 255}, {1, 0x13, 5, 3, 0},    {1, 0x14, 5, 0x14, 5},
        {0, 0x10, 7, 0, 0},      {0, 0x11, 7, 0x11, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.opt46) << " " << c.pos);
        auto up = std::make_unique<Z20Reel5>(0, nullptr, nullptr, nullptr);
        Z20Reel5& u = *up;
        u.rec[0].atHome = 1;
        u.rec[0].opt46 = c.opt46;
        u.rec[0].pos = c.pos;
        u.rec[0].rot = c.rot;
        // No program is running, so the result is false, but the correction at the home position
        // still takes place.
        EXPECT_FALSE(u.stepPrograms());
        EXPECT_EQ(u.rec[0].pos, c.wantPos);
        EXPECT_EQ(u.rec[0].rot, c.wantRot);
    }
}

TEST(ReelProgramStep, WaitsRepeatTheMove)
{
    struct Case {
        uint8_t wait;
        int steps; // steps after the first until the next read
        int timer; // the timer the wait stores
    };
    // Waits of 0 and 1 read again at the next step; a long wait of 16,000 holds that long.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {10, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.wait));
        auto up = makeReel({0x83, c.wait, c.wait, c.wait});
        Z20Reel5& u = *up;
        u.stepPrograms();
        EXPECT_EQ(u.rec[0].pos, 1);
        EXPECT_EQ(u.rec[0].timer, c.timer);
        // A wait of 10 holds the position for the nine steps here, and the tenth, below, reads the
        // next byte.
        for (int i = 1; i < c.steps; ++i) {
            u.stepPrograms();
        }
        EXPECT_EQ(u.rec[0].pos, 1);
        u.stepPrograms();
        EXPECT_EQ(u.rec[0].pos, 2) << "the wait repeats the last move";
    }
    // A long wait takes two bytes: 0x40 plus the high bits, then the low byte. 16,000 is 0x3E80,
    // so the bytes are 0x7E and 0x80.
    auto up = makeReel({0x83, 0x40 | (16000 >> 8), 16000 & 0xFF, 0x87});
    Z20Reel5& u = *up;
    u.stepPrograms();
    EXPECT_EQ(u.rec[0].timer, 16000);
    for (int i = 0; i < 15999; ++i) {
        u.stepPrograms();
    }
    EXPECT_EQ(u.rec[0].pc, 17);
    EXPECT_EQ(u.rec[0].pos, 1);
    u.stepPrograms();
    EXPECT_EQ(u.rec[0].pc, 255);
}

TEST(ReelProgramStep, LoopsAndRunawayPrograms)
{
    // Move, loop back one byte with count 2 (runs the move twice more), wait, end.
    auto up = makeReel({0x83, 0x8E, 0x00, 0x02, 0x05, 0x87});
    Z20Reel5& u = *up;
    u.stepPrograms();
    EXPECT_EQ(u.rec[0].pos, 3);
    // The count is used up inside the stored program, so 2 has become 0 after the two extra moves.
    // All three moves run within one step, up to the wait.
    EXPECT_EQ(u.rec[0].prog[14], 0);
    EXPECT_EQ(u.rec[0].prog[15], 0);
    EXPECT_EQ(u.rec[0].timer, 5);
    // Count 0 falls through after three bytes.
    auto zp = makeReel({0x83, 0x8E, 0x00, 0x00, 0x05, 0x87});
    Z20Reel5& z = *zp;
    z.stepPrograms();
    EXPECT_EQ(z.rec[0].pos, 1);
    // A ring of moves with no wait or end: the step stops after its bound and the program stays.
    auto rp = std::make_unique<Z20Reel5>(0, nullptr, nullptr, nullptr);
    Z20Reel5& r = *rp;
    // Every byte is a move of 1, and reading wraps from the last byte to the first. Without the
    // bound on items the call would not return.
    r.rec[0].prog.fill(0x83);
    r.rec[0].pc = 0;
    EXPECT_TRUE(r.stepPrograms());
    // Each item adds 1, so the total shows up as position plus 256 times the turn count.
    EXPECT_EQ(r.rec[0].pos, Z20Reel5::kItemsPerStep % 256);
    EXPECT_EQ(r.rec[0].rot, Z20Reel5::kItemsPerStep / 256);
    EXPECT_NE(r.rec[0].pc, 255);
    // Moving below 0 wraps with rot 255.
    auto bp = makeReel({0x80, 0x05});
    Z20Reel5& b = *bp;
    b.stepPrograms();
    // 0x80 moves back by 2, from 0 to 254, and the turn count borrows from 0 to 255.
    EXPECT_EQ(b.rec[0].pos, 254);
    EXPECT_EQ(b.rec[0].rot, 255);
}

} // namespace
