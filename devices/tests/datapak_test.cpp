/*
 * Drives a Datapak receiver byte by byte on a simulated cycle clock and checks what it answers and
 * when. The fixture's send() stamps bytes 10 cycles apart, run() ticks the device, and the reply
 * callback records each byte with the current cycle. A fake handler supplies the replies to longer
 * messages, and its call count shows whether a message was passed on, acknowledged as a repeat or
 * dropped.
 */
#include "devices/datapak.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DatapakTest : ::testing::Test {
    Z20Datapak d;
    std::vector<std::pair<int64_t, uint8_t>> replies; // cycle, byte
    int64_t now = 0;
    int handlerCalls = 0;
    int handlerResult = 2;

    void SetUp() override
    {
        d.timeout = 1000;
        d.replyCallback = [this](uint8_t b) { replies.emplace_back(now, b); };
        d.handler = [this](int length, const uint8_t* message, uint8_t* reply) {
            ++handlerCalls;
            // The whole buffer is filled whatever the result, so the clamped case can check its
            // last byte: 0xA0 + 19 for 20 replies.
            for (int i = 0; i < Z20Datapak::kReplySize; ++i) {
                reply[i] = static_cast<uint8_t>(0xA0 + i);
            }
            (void)length;
            (void)message;
            return handlerResult;
        };
    }
    void send(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes) {
            d.receiveByte(b, static_cast<int32_t>(now));
            now += 10;
        }
    }
    void run(int64_t cycles, int32_t step = 1000)
    {
        for (int64_t c = 0; c < cycles; c += step) {
            // The clock moves before the tick, so a reply carries the cycle at the end of its
            // step, and times are exact to one step.
            now += step;
            d.tick(step);
        }
    }
};

TEST_F(DatapakTest, ShortMessageIsAcknowledgedAfter50000Cycles)
{
    send({0x20, 0x20});
    run(49000);
    EXPECT_TRUE(replies.empty());
    run(1000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].second, Z20Datapak::kAck);
    EXPECT_EQ(d.acked, 1);
    run(50000);
    EXPECT_EQ(d.idle, 1);
    EXPECT_EQ(d.timer, 0);
    EXPECT_EQ(handlerCalls, 0) << "types below 0x70 never reach the handler";
}

TEST_F(DatapakTest, HandlerRepliesArePaced)
{
    // Type, length 1, one data byte, then the sum of those modulo 256: 0x75 + 0x01 + 0x33 = 0xA9.
    send({0x75, 0x01, 0x33, 0xA9});
    EXPECT_EQ(handlerCalls, 1);
    run(200000);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].second, 0xA0);
    EXPECT_EQ(replies[1].second, 0xA1);
    EXPECT_EQ(replies[1].first - replies[0].first, 50000);

    // The same message again with bit 7 set is a repeat: acknowledged, handler not called.
    replies.clear();
    // Bit 7 changes the checksum as well: 0xF5 + 0x01 + 0x33 = 0x129, so 0x29 is sent.
    send({0xF5, 0x01, 0x33, 0x29});
    run(100000);
    EXPECT_EQ(handlerCalls, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].second, Z20Datapak::kAck);
}

TEST_F(DatapakTest, HandlerResults)
{
    struct Case {
        int result;
        size_t replies;
    };
    // 0 and nonsense acknowledge; more than the buffer holds is clamped to it.
    const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {20, 20}, {200, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        replies.clear();
        handlerResult = c.result;
        send({0x75, 0x01, 0x33, 0xA9});
        // Twenty replies 50000 cycles apart need 1000000 cycles; 25 periods leave room for a
        // surplus reply to show.
        run(int64_t{50000} * 25);
        EXPECT_EQ(replies.size(), c.replies);
        if (c.result > 1) {
            EXPECT_EQ(replies.back().second, 0xA0 + c.replies - 1);
        }
    }
}

TEST_F(DatapakTest, BadChecksumGetsNoReply)
{
    // A good message first sets acked, so the zero expected below shows that the bad checksum
    // cleared it.
    send({0x20, 0x20});
    run(60000);
    replies.clear();
    send({0x75, 0x01, 0x33, 0xAA});
    EXPECT_EQ(d.acked, 0);
    run(200000);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(handlerCalls, 0);
    send({0xF5, 0x01, 0x33, 0x29});
    EXPECT_EQ(handlerCalls, 1) << "after a bad message a repeat is handled afresh";
}

TEST_F(DatapakTest, Framing)
{
    // A zero byte between messages is dropped.
    send({0x00, 0x00, 0x20, 0x20});
    run(60000);
    EXPECT_EQ(replies.size(), 1u);

    // A gap longer than the timeout starts a new message.
    replies.clear();
    send({0x75, 0x01});
    // Only the receive stamp moves, with no tick. If the two old bytes were kept, 0x20 0x20 would
    // be taken as data and a wrong checksum, and no reply would come.
    now += 5000;
    send({0x20, 0x20});
    run(60000);
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(handlerCalls, 0);
}

TEST_F(DatapakTest, LengthThatCannotCompleteIsAbandoned)
{
    // Lengths of 253 and more would need a count past 255.
    for (uint8_t length : {253, 255}) {
        SCOPED_TRACE(length);
        replies.clear();
        send({0x70, length});
        EXPECT_EQ(d.count, 0) << "the bytes after it start afresh";
        send({0x20, 0x20});
        run(60000);
        EXPECT_EQ(replies.size(), 1u) << "the next message is answered";
    }
    // 252 still completes: type, length, 252 data bytes and the checksum.
    std::vector<uint8_t> msg{0x70, 252};
    uint8_t sum = static_cast<uint8_t>(0x70 + 252);
    for (int i = 0; i < 252; ++i) {
        msg.push_back(1);
        sum = static_cast<uint8_t>(sum + 1);
    }
    msg.push_back(sum);
    handlerResult = 1;
    // These 255 bytes span about 2550 cycles, more than the timeout of 1000, so the timeout has to
    // apply to the gap between bytes.
    send(msg);
    EXPECT_EQ(handlerCalls, 1);
}

} // namespace
