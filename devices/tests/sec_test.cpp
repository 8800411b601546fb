/*
 * Clocks command frames bit by bit into the Z20Sec counter unit and compares its replies, counters
 * and hook calls. A frame is command, id, data length, data and a checksum byte, and a reply has
 * the same shape. SecHarness owns the unit together with the counters, names and hooks the unit
 * points to, and its transact sends one frame and then clocks until the reply has run out. Sending
 * and receiving share the same clock, so the unit doesn't listen while it is replying. Time is a
 * tick count that the harness raises on each clock edge, which lets a test create a pause by
 * adding to it.
 */
#include "base/statushooks.h"
#include "devices/sec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Drives the unit the way a program does: each bit is set on the data line, then the clock goes
// high and low; the reply bit is read from `dataOut` after each falling edge.
struct SecHarness {
    // The unit keeps pointers to the members below and the hooks capture this, so a harness must
    // stay where it was built and not be copied.
    Z20Sec sec;
    StatusHooks hooks;
    std::array<int32_t, Z20Sec::kCounters> counters{};
    std::array<uint8_t, Z20Sec::kCounters * Z20Sec::kNameBytes> names{};
    std::vector<std::pair<int, int>> meterCounts, shows;
    std::vector<int> entries;
    int32_t now = 0;
    // Chooses the input path: the data bit set as a field before clockIn, or passed along with the
    // clock level to receiveByte.
    bool viaClockIn = false;

    SecHarness()
    {
        hooks.meterCount = [this](int m, int n) { meterCounts.emplace_back(m, n); };
        hooks.secShow = [this](int s, int c) { shows.emplace_back(s, c); };
        hooks.secEntry = [this](int c) { entries.push_back(c); };
        sec.hooks = &hooks;
        sec.counters = counters.data();
        sec.texts = names.data();
        sec.timeout = 1000;
        // Comes last because a reset already reports the default display through the hooks.
        sec.reset(1);
    }

    uint8_t exchangeByte(uint8_t out)
    {
        uint8_t in = 0;
        // Bits travel highest first in both directions, so the reply bit is shifted in from the
        // right.
        for (int bit = 7; bit >= 0; --bit) {
            const int d = (out >> bit) & 1;
            if (viaClockIn) {
                sec.dataIn = static_cast<uint8_t>(d);
                sec.clockIn(1, ++now);
                sec.clockIn(0, ++now);
            } else {
                sec.receiveByte(d, 1, ++now);
                sec.receiveByte(d, 0, ++now);
            }
            in = static_cast<uint8_t>(in << 1 | sec.dataOut);
        }
        return in;
    }

    // Sends a frame with its checksum (or a given one) and clocks out the reply.
    std::vector<uint8_t> transact(std::vector<uint8_t> frame, int badChecksum = -1)
    {
        // The checksum is the sum of the bytes before it, modulo 256: 0x20 + 0x05 + 0x00 = 0x25.
        uint8_t sum = 0;
        for (uint8_t b : frame) {
            sum = static_cast<uint8_t>(sum + b);
        }
        frame.push_back(badChecksum >= 0 ? static_cast<uint8_t>(badChecksum) : sum);
        for (uint8_t b : frame) {
            exchangeByte(b);
        }
        std::vector<uint8_t> reply;
        // Each byte clocked out lowers replyLeft by one. A command without a reply leaves it at 0,
        // and the result is empty.
        while (sec.replyLeft != 0) {
            reply.push_back(exchangeByte(0));
        }
        return reply;
    }
};

using Bytes = std::vector<uint8_t>;

TEST(Sec, GoldenReplies)
{
    struct Case {
        const char* name;
        Bytes frame;
        Bytes reply;
    };
    // The checksum of the first reply is 0x60 + 0x05 + 0x01 + 0x20 = 0x86. Counter value 1234 goes
    // out as the digits 00 01 23 40, with a zero digit after the units. An index out of range is
    // answered with zeros rather than refused.
    const Case cases[] = {
        {"status", {0x20, 0x05, 0x00}, {0x60, 0x05, 0x01, 0x20, 0x86}},
        {"market type", {0x21, 0x06, 0x00}, {0x60, 0x06, 0x01, 0x00, 0x67}},
        {"last error", {0x22, 0x07, 0x00}, {0x60, 0x07, 0x01, 0x00, 0x68}},
        {"version", {0x23, 0x08, 0x00}, {0x60, 0x08, 0x03, '0', '2', 'E', 0x12}},
        {"counter as BCD", {0x24, 0x09, 0x01, 0x04}, {0x60, 0x09, 0x04, 0x00, 0x01, 0x23, 0x40, 0xD1}},
        {"counter out of range", {0x24, 0x0A, 0x01, 31}, {0x60, 0x0A, 0x04, 0, 0, 0, 0, 0x6E}},
        {"summary", {0x25, 0x0B, 0x00}, {0x60, 0x0B, 0x04, 0x0B, 0x20, 0x00, 0x00, 0x9A}},
        {"fingerprint low byte first", {0x26, 0x0C, 0x00}, {0x60, 0x0C, 0x04, 0x78, 0x56, 0x34, 0x12, 0x84}},
        {"acknowledged", {0x43, 0x0D, 0x00}, {0x61, 0x0D, 0x00, 0x6E}},
        {"unknown command: no reply", {0x77, 0x0E, 0x00}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new unit for each case, so no id, status or counter carries over.
        SecHarness h;
        h.counters[4] = 1234;
        h.sec.fingerprint = 0x12345678;
        EXPECT_EQ(h.transact(c.frame), c.reply);
    }
}

TEST(Sec, BothClockInputsDecodeAlike)
{
    SecHarness h;
    h.viaClockIn = true;
    EXPECT_EQ(h.transact({0x20, 0x05, 0x00}), (Bytes{0x60, 0x05, 0x01, 0x20, 0x86}));
    EXPECT_EQ(h.sec.shiftIn, 0);
}

TEST(Sec, CountingAndNaming)
{
    SecHarness h;
    h.counters[3] = 10;
    EXPECT_EQ(h.transact({0x52, 0x01, 0x03, 0x03, 0x10, 0x01}), (Bytes{0x61, 0x01, 0x00, 0x62}));
    // The amount is sent low byte first: 0x10, 0x01 is 0x0110 = 272, and 10 + 272 = 282.
    EXPECT_EQ(h.counters[3], 282);
    ASSERT_EQ(h.meterCounts.size(), 1u);
    EXPECT_EQ(h.meterCounts[0], std::make_pair(3, 272));
    EXPECT_EQ(h.entries.back(), 3);
    EXPECT_EQ(h.sec.changed, 1);

    h.transact({0x50, 0x02, 0x02, 0x05, 0xF7});
    EXPECT_EQ(h.counters[5], 7) << "0x50 takes the low nibble";
    h.transact({0x51, 0x03, 0x02, 0x05, 0xF7});
    // 0x51 adds the whole byte, 247, to the 7 left by the command before.
    EXPECT_EQ(h.counters[5], 7 + 0xF7);
    h.transact({0x51, 0x04, 0x02, 40, 0x01});
    EXPECT_EQ(h.meterCounts.back(), std::make_pair(40, 1)) << "out of range: reported, nothing stored";

    h.transact({0x32, 0x05, 0x08, 0x02, 'C', 'A', 'S', 'H', ' ', 'I', 'N'});
    // The text has seven characters in a slot of eight bytes, so the last byte stays zero and ends
    // the string.
    EXPECT_STREQ(reinterpret_cast<const char*>(&h.names[2 * 8]), "CASH IN");

    h.transact({0x41, 0x06, 0x01, 0x07});
    // The hook gets the value plus one, in the second argument for 0x41 and in the first for 0x42,
    // with 0 in the other.
    EXPECT_EQ(h.shows.back(), std::make_pair(0, 8));
    h.transact({0x42, 0x07, 0x01, 0x02});
    EXPECT_EQ(h.shows.back(), std::make_pair(3, 0));

    h.transact({0x30, 0x08, 0x01, 0x1F});
    EXPECT_EQ(h.sec.counterCount, 0x1F);
    h.transact({0x31, 0x09, 0x01, 0x02});
    // Reads back through 0x21 the value that 0x31 has just set.
    EXPECT_EQ(h.transact({0x21, 0x0A, 0x00}), (Bytes{0x60, 0x0A, 0x01, 0x02, 0x6D}));
}

TEST(Sec, BadChecksumsAndRepeatsAreStillAnswered)
{
    SecHarness h;
    EXPECT_EQ(h.transact({0x20, 0x05, 0x00}, 0x99), (Bytes{0x60, 0x05, 0x01, 0x20, 0x86}));
    EXPECT_EQ(h.transact({0x20, 0x05, 0x00}), (Bytes{0x60, 0x05, 0x01, 0x20, 0x86}))
        << "a repeated id is answered with a rebuilt reply";
}

TEST(Sec, BytesDuringAReplyAreIgnored)
{
    SecHarness h;
    h.transact({0x40, 0x01, 0x00}, -1);
    // Send a whole frame while the acknowledgement of the next is going out.
    for (uint8_t b : {0x40, 0x02, 0x00, 0x42}) {
        h.exchangeByte(b);
    }
    // The acknowledgement is four bytes long, exactly as long as the frame sent next, so clocking
    // that frame in uses up the whole reply.
    ASSERT_EQ(h.sec.replyLeft, 4);
    for (uint8_t b : {0x20, 0x03, 0x00, 0x23}) {
        h.exchangeByte(b);
    }
    EXPECT_EQ(h.sec.replyLeft, 0);
    EXPECT_EQ(h.sec.cmdLen, 0) << "the frame sent during the reply was not taken";
}

TEST(Sec, OverlongFramesAndPauses)
{
    SecHarness h;
    // A length byte of 100 makes the frame longer than the 60-byte buffer: it is dropped.
    Bytes frame{0x20, 0x01, 100};
    // Three bytes and 57 more fill the buffer to exactly 60, still short of the announced length.
    // The next byte finds it full, and the frame is dropped without a reply.
    for (int i = 0; i < 57; ++i) {
        frame.push_back(0);
    }
    for (uint8_t b : frame) {
        h.exchangeByte(b);
    }
    EXPECT_EQ(h.sec.cmdLen, 60);
    h.exchangeByte(0);
    EXPECT_EQ(h.sec.cmdLen, 0);
    EXPECT_EQ(h.sec.replyLeft, 0);
    EXPECT_EQ(h.transact({0x20, 0x05, 0x00}), (Bytes{0x60, 0x05, 0x01, 0x20, 0x86}));

    // A pause longer than the timeout inside a frame resets the unit.
    h.exchangeByte(0x20);
    h.exchangeByte(0x06);
    // 5000 ticks exceed the harness timeout of 1000, so the two bytes already taken are forgotten
    // and the next frame starts clean.
    h.now += 5000;
    EXPECT_EQ(h.transact({0x20, 0x07, 0x00}), (Bytes{0x60, 0x07, 0x01, 0x20, 0x88}));
    EXPECT_EQ(h.shows.back(), std::make_pair(0, 1)) << "the reset reports the default display";
}

TEST(Sec, ResetAndUnwiredUnit)
{
    Z20Sec s;
    StatusHooks none;
    s.hooks = &none;
    s.reset(0);
    EXPECT_EQ(s.status, 0x20);
    EXPECT_EQ(s.lastId, 255);
    EXPECT_EQ(s.dataOut, 1);
    EXPECT_EQ(s.valueShown, 1);
    // The limit applies to a pause, not to the whole frame: seven bytes take 7 * 8 * 2 = 112
    // ticks, more than 100, and the frame is still completed.
    s.timeout = 100;
    // Counting without counters, names or hooks only answers.
    int32_t t = 0;
    for (uint8_t b : {0x52, 0x01, 0x03, 0x03, 0x10, 0x01, 0x6A}) {
        for (int bit = 7; bit >= 0; --bit) {
            s.receiveByte((b >> bit) & 1, 1, ++t);
            s.receiveByte((b >> bit) & 1, 0, ++t);
        }
    }
    EXPECT_EQ(s.replyLeft, 4);
    // The amount is decoded even though there is no counter to add it to.
    EXPECT_EQ(s.increment, 272);
}

} // namespace
