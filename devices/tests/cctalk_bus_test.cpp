/*
 * Runs a simulated ccTalk bus with one coin acceptor on it and checks both the reply bytes and the
 * device's own record. Requests go in through the Line helper, which keeps the clock. The
 * addressed device then sets its pending bit, and the reply can be read once enough cycles have
 * been ticked. Byte arrival times matter as well as byte values, so several tests move the clock
 * by hand between frames. The last tests build buses of their own to check key texts and the
 * random number step.
 */
#include "cctalk_harness.h"
#include "devices/cctalkcoin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The coin holds on to the bus, so the bus must be declared first: it is then built before the
// coin and destroyed after it. The coin sits in slot 0 and answers to address 2.
struct BusFixture : ::testing::Test {
    Z20CcTalkBus bus;
    Z20CcTalkCoin coin{bus, 0, 2};
    Line line{bus};
};

TEST_F(BusFixture, PollIsAnsweredAfterExactlyFortyThousandCycles)
{
    line.send(plainFrame(2, 254));
    uint8_t b;
    EXPECT_FALSE(bus.nextReplyByte(b));
    EXPECT_TRUE(bus.pending & coin.bitMask());
    // 39,999 cycles and then one more pin the delay from both sides, so a reply that is one cycle
    // early or late fails.
    line.tick(39999);
    EXPECT_FALSE(bus.nextReplyByte(b));
    line.tick(1);
    Bytes reply = line.read();
    // Destination 1, no data, source 2, header 0 (ACK), checksum. The whole frame adds up to 0
    // modulo 256: 1 + 0 + 2 + 0 = 3, and 256 - 3 = 0xFD.
    EXPECT_EQ(reply, (Bytes{1, 0, 2, 0, 0xFD}));
    EXPECT_EQ(bus.pending, 0u);
    EXPECT_EQ(bus.ready, 0u);
}

TEST_F(BusFixture, FramesForOtherAddressesAreIgnored)
{
    for (uint8_t dest : {uint8_t(0), uint8_t(3), uint8_t(40), uint8_t(255)}) {
        SCOPED_TRACE(int(dest));
        EXPECT_TRUE(line.ask(dest, 254).empty());
    }
    // Each device keeps its own copy of the traffic and is not thrown off by it.
    EXPECT_TRUE(isAck(line.ask(2, 254)));
}

TEST_F(BusFixture, CommsCountersReportAndClear)
{
    Bytes bad = plainFrame(2, 254);
    // Flipping bits in the last byte breaks only the checksum. The frame gets no reply and shows
    // up in the third counter.
    bad.back() ^= 0x55;
    EXPECT_TRUE(line.ask(bad).empty());
    EXPECT_EQ(Line::data(line.ask(2, 2)), (Bytes{0, 0, 1}));
    EXPECT_TRUE(isAck(line.ask(2, 3)));
    EXPECT_EQ(Line::data(line.ask(2, 2)), (Bytes{0, 0, 0}));
}

TEST_F(BusFixture, ByteGapsAtAndPastTheTimeout)
{
    struct Case {
        const char* name;
        uint32_t gap;
        bool answered;
        uint8_t timeouts;
    };
    // The time-out is 200,000 cycles, and a gap of exactly that length still belongs to the frame.
    const Case cases[] = {
        {"gap of exactly the time-out", 200000, true, 0},
        // The first byte is dropped, the rest is an unfinished frame that the game's next frame
        // discards after its own time-out: two time-outs.
        {"one cycle more", 200001, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counters, so that each case starts from zero whatever the case before it
        // left.
        EXPECT_TRUE(isAck(line.ask(2, 3)));
        Bytes f = plainFrame(2, 254);
        // The bytes are fed to the bus directly, because the gap under test lies inside a frame.
        // The second byte arrives exactly c.gap cycles after the first, the others one cycle
        // apart.
        bus.receiveByte(f[0], line.now, 0);
        line.now += c.gap;
        for (size_t i = 1; i < f.size(); ++i)
            bus.receiveByte(f[i], line.now++, 0);
        line.tick(40000);
        Bytes reply = line.read();
        EXPECT_EQ(isAck(reply), c.answered);
        // 300,000 cycles is longer than the time-out, so leftover bytes are dropped before the
        // counter request is decoded. After a complete frame the same pause counts nothing, which
        // is why the first case expects 0.
        line.now += 300000;
        Bytes counters = Line::data(line.ask(2, 2));
        ASSERT_EQ(counters.size(), 3u);
        EXPECT_EQ(counters[0], c.timeouts);
    }
}

TEST_F(BusFixture, OverlongFrameLosesBytesPastTheBuffer)
{
    // Length byte 255: 260 bytes on the wire, of which the buffer keeps 256.
    Bytes data(255, 0);
    line.send(plainFrame(2, 254, data));
    line.tick(40000);
    // Empties the line without checking it, so that whatever came back cannot mix with the counter
    // reply.
    line.read();
    Bytes counters = Line::data(line.ask(2, 2));
    ASSERT_EQ(counters.size(), 3u);
    // The second counter holds the lost bytes: 260 sent less 256 kept is 4.
    EXPECT_EQ(counters[1], 4);
    EXPECT_TRUE(isAck(line.ask(2, 254)));
}

TEST_F(BusFixture, ShortFrameIsDiscardedByTheNextFramesTimeout)
{
    // Promises 10 data bytes, sends none; the game's next frame comes after its own time-out.
    line.send(Bytes{2, 10, 1, 254});
    // Must be more than the 200,000 cycle time-out. With a shorter pause the next poll would be
    // taken as the missing data bytes.
    line.now += 300000;
    EXPECT_TRUE(isAck(line.ask(2, 254)));
    Bytes counters = Line::data(line.ask(2, 2));
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_EQ(counters[0], 1);
}

TEST_F(BusFixture, AddressChangeAndReset)
{
    // The new address applies only after the ACK has been built, so the host sees the answer come
    // from the address it asked.
    Bytes r = line.ask(2, 251, {9});
    ASSERT_TRUE(isAck(r));
    EXPECT_EQ(r[2], 2); // answered from the old address
    EXPECT_TRUE(line.ask(2, 254).empty());
    r = line.ask(9, 254);
    ASSERT_TRUE(isAck(r));
    EXPECT_EQ(r[2], 9);
    // Header 1 resets the device, which drops the changed address 9 and returns to the default
    // address 2.
    EXPECT_TRUE(isAck(line.ask(9, 1)));
    EXPECT_TRUE(line.ask(9, 254).empty());
    EXPECT_TRUE(isAck(line.ask(2, 254)));

    line.ask(2, 251, {0});
    EXPECT_TRUE(line.ask(0, 254).empty()); // address 0 is never answered
    // With address 0 no frame can reach the device any more, so the address has to be restored
    // from the bus side.
    bus.restoreAddresses();
    EXPECT_TRUE(isAck(line.ask(2, 254)));
}

TEST_F(BusFixture, IdentityTextsAndRevision)
{
    // Returns the reply data as text, with any padding kept: the 192 answer is eight characters
    // long, three of them spaces.
    auto text = [&](uint8_t header) {
        Bytes d = Line::data(line.ask(2, header));
        return std::string(d.begin(), d.end());
    };
    EXPECT_EQ(text(244), "SR5i");
    EXPECT_EQ(text(245), "Coin Acceptor");
    EXPECT_EQ(text(246), "Money Controls");
    EXPECT_EQ(text(192), "STD01   ");
    EXPECT_EQ(text(241), "CRS-F1-V1.09");
    EXPECT_EQ(Line::data(line.ask(2, 4)), (Bytes{1, 4, 6}));
    uint32_t serial = cctalk::kCoinSerialBase + 2;
    // The serial number travels as three bytes, lowest first.
    EXPECT_EQ(Line::data(line.ask(2, 242)),
              (Bytes{uint8_t(serial), uint8_t(serial >> 8), uint8_t(serial >> 16)}));
    EXPECT_EQ(Line::data(line.ask(2, 232)), (Bytes{0}));
}

TEST_F(BusFixture, EventCounterWrapsToOne)
{
    for (int i = 0; i < 255; ++i)
        coin.logEvent(0, 1);
    // The counter starts at 0, so 255 events bring it to 255. The next event must give 1, because
    // ccTalk keeps 0 for a device that has just started.
    EXPECT_EQ(coin.r.evCount, 255);
    coin.logEvent(0, 1);
    EXPECT_EQ(coin.r.evCount, 1);
}

TEST_F(BusFixture, PinEntry)
{
    EXPECT_TRUE(isAck(line.ask(2, 219, {1, 2, 3, 4}))); // no PIN yet: set it
    // The first PIN byte sent is the lowest byte of the stored value.
    EXPECT_EQ(coin.pin, 0x04030201u);
    line.ask(2, 1); // reset clears the entered flag
    EXPECT_TRUE(line.ask(2, 219, {9, 9, 9, 9}).empty());
    EXPECT_TRUE(isAck(line.ask(2, 218, {0, 0, 0, 0}))); // wrong PIN still acknowledged
    // As the reply is an ACK either way, only this flag tells a wrong PIN from a right one.
    EXPECT_EQ(coin.pinEntered, 0);
    EXPECT_TRUE(isAck(line.ask(2, 218, {1, 2, 3, 4})));
    EXPECT_EQ(coin.pinEntered, 1);
    EXPECT_TRUE(isAck(line.ask(2, 219, {9, 9, 9, 9})));
}

TEST_F(BusFixture, DataBlocksReadWriteAndOverflow)
{
    EXPECT_TRUE(isAck(line.ask(2, 214, {0, 1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(Line::data(line.ask(2, 215, {0})), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Block 4 runs into the encryption-support record.
    EXPECT_TRUE(isAck(line.ask(2, 214, {4, 0x77})));
    // Block writes reach the live record directly, so the byte written at block 4 is at once the
    // first byte of this field.
    EXPECT_EQ(coin.r.encSupport[0], 0x77);
    coin.r.encSupport[0] = 1;

    // Block 78 starts 3 bytes before the end of the image.
    coin.diagOutside = 0;
    EXPECT_TRUE(isAck(line.ask(2, 214, {78, 0, 0, 0, 9, 9})));
    // Five bytes were sent and three fit, so two are counted as outside. The request is still
    // acknowledged.
    EXPECT_EQ(coin.diagOutside, 2u);
    for (int block : {78, 79, 200, 255}) {
        SCOPED_TRACE(block);
        coin.diagOutside = 0;
        Bytes d = Line::data(line.ask(2, 215, {uint8_t(block)}));
        ASSERT_EQ(d.size(), 8u);
        // Of the eight bytes in a read, block 78 has three inside the image and the later blocks
        // have none. Bytes outside read as 0 and are counted: 5 for block 78, 8 for the others.
        uint32_t inside = block == 78 ? 3 : 0;
        EXPECT_EQ(coin.diagOutside, 8 - inside);
        for (size_t i = inside; i < 8; ++i)
            EXPECT_EQ(d[i], 0);
        EXPECT_TRUE(isAck(line.ask(2, 214, {uint8_t(block), 1, 2, 3, 4, 5, 6, 7, 8})));
    }
    EXPECT_TRUE(isAck(line.ask(2, 254)));
}

TEST_F(BusFixture, DataBlockWritesOverInternalIndicesDoNotBreakTheDevice)
{
    // Blocks 9 to 78 cover the buffer lengths, the reply indices, the timers, the bit number and
    // the activity flags: fill each with 0xFF in turn and check the device still answers.
    for (int block = 9; block <= 78; ++block) {
        SCOPED_TRACE(block);
        Bytes data{uint8_t(block)};
        data.insert(data.end(), 8, 0xFF);
        // The reply is not checked, since the write may have changed the address or the reply
        // state.
        line.ask(2, 214, data);
        line.tick(1000000);
        line.read();
        // Put the device back as a real one would come up again.
        Z20CcTalkBus fresh;
        // Left at 0xFF, these fields could keep the device from answering at address 2 at all,
        // which is not what is tested. Fields not set here keep what the write left in them, and
        // the device has to cope.
        coin.r.address = 2;
        coin.r.defAddress = 2;
        coin.r.busId = 0;
        coin.r.notPresent = 0;
        coin.r.hwReset = 0;
        coin.r.encrypted = 0;
        coin.r.index = 0;
        line.now += 1000000;
        Bytes r = line.ask(2, 254);
        EXPECT_TRUE(isAck(r));
    }
}

TEST_F(BusFixture, ReplyDataIsCappedAtTheReplyArea)
{
    uint8_t big[100];
    for (int i = 0; i < 100; ++i)
        big[i] = uint8_t(i);
    coin.diagOutside = 0;
    // Calls the reply builder directly, because the oversized data has to come from the caller and
    // not from a request.
    coin.sendReply(0, 100, big);
    line.tick(40000);
    Bytes r = line.read();
    // The cap covers the data only. Destination, length, source, header and checksum add five
    // bytes.
    ASSERT_EQ(r.size(), size_t(cctalk::kMaxReplyData + 5));
    EXPECT_EQ(r[1], cctalk::kMaxReplyData);
    EXPECT_EQ(coin.diagOutside, uint32_t(100 - cctalk::kMaxReplyData));
    uint8_t sum = 0;
    for (uint8_t b : r)
        sum = uint8_t(sum + b);
    // The checksum is worked out over the shortened data, so the frame still adds up to 0.
    EXPECT_EQ(sum, 0);
}

TEST_F(BusFixture, HeldInResetDecodesButNeverAnswers)
{
    bus.setHwReset(true);
    Bytes bad = plainFrame(2, 254);
    bad.back() ^= 1;
    line.ask(bad);
    EXPECT_TRUE(line.ask(2, 254).empty());
    bus.setHwReset(false);
    Bytes counters = Line::data(line.ask(2, 2));
    ASSERT_EQ(counters.size(), 3u);
    // Counting the bad frame proves that the device went on decoding while it was held in reset.
    EXPECT_EQ(counters[2], 1);
}

TEST_F(BusFixture, TrustedKeyIssueAndSerialEncryption)
{
    coin.configure(true);
    coin.setTrustedBit(true);
    // Bit 0 stands for slot 0, where the coin sits. Handing out the key clears it again, as
    // checked below.
    bus.trustedMask = 1;
    const Bytes request{0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA};
    Bytes rec = Line::data(line.ask(2, 111, request));
    ASSERT_EQ(rec.size(), 17u);
    EXPECT_EQ(rec[0], 1);   // protocol level
    EXPECT_EQ(rec[1], 101); // command level
    EXPECT_EQ(rec[5], 0xFF);
    // Two key digits share one byte, the second in the high half: digits 3 and 1 give 0x13.
    EXPECT_EQ(rec[6], uint8_t(coin.r.bnvKey[1] << 4 | coin.r.bnvKey[0]));
    EXPECT_EQ(std::memcmp(rec.data() + 9, coin.r.desKey, 8), 0);
    EXPECT_EQ(std::memcmp(bus.desKeys[1].data(), coin.r.desKey, 8), 0);
    EXPECT_EQ(std::memcmp(coin.r.desKeyCopy, coin.r.desKey, 8), 0);
    EXPECT_EQ(bus.trustedMask, 0u);
    EXPECT_EQ(coin.diagTrustedKeys, 1u);
    ASSERT_EQ(coin.r.encrypted, 1);

    // The plain request is still taken; the second one gives no key.
    rec = Line::data(line.ask(2, 111, request));
    // The length stays 17 although no key is given; the bytes that would carry the keys are zero.
    ASSERT_EQ(rec.size(), 17u);
    EXPECT_EQ(rec[5], 0);
    for (int i = 6; i < 17; ++i)
        EXPECT_EQ(rec[i], 0) << i;

    // Any other plain frame now fails the CRC.
    EXPECT_TRUE(line.ask(2, 254).empty());
    EXPECT_EQ(coin.r.rxBadChecksums, 1);

    Bytes r = line.ask(encryptedFrame(coin.r.bnvKey, 2, 254));
    ASSERT_EQ(r.size(), 5u);
    ASSERT_TRUE(openEncryptedReply(coin.r.bnvKey, r));
    EXPECT_EQ(r[3], 0);

    // A new serial key: ACK under the old key, later frames under the new one.
    uint8_t oldKey[6];
    // The key must be saved first, because the request replaces the coin's key while its ACK still
    // comes under the old one.
    std::memcpy(oldKey, coin.r.bnvKey, 6);
    r = line.ask(encryptedFrame(oldKey, 2, 137, {0x21, 0x43, 0x65}));
    ASSERT_TRUE(openEncryptedReply(oldKey, r));
    // Each data byte carries two digits, low half first: 0x21 gives 1 and 2, 0x43 gives 3 and 4,
    // 0x65 gives 5 and 6.
    const uint8_t newKey[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(coin.r.bnvKey, newKey, 6), 0);
    r = line.ask(encryptedFrame(newKey, 2, 254));
    ASSERT_TRUE(openEncryptedReply(newKey, r));
    r = line.ask(encryptedFrame(newKey, 2, 136));
    ASSERT_TRUE(openEncryptedReply(newKey, r));
    EXPECT_EQ(r[3], 0);
    // After header 136 the new key is also in slot 1 of the bus.
    EXPECT_EQ(std::memcmp(bus.bnvKeys[1].data(), newKey, 6), 0);
}

TEST_F(BusFixture, EncryptionSupportIsSilentWhenNotOffered)
{
    coin.r.encAnswered = 0;
    EXPECT_TRUE(line.ask(2, 111, {0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA}).empty());
}

Bytes keySwitchData(const Z20CcTalkDevice& d, const uint8_t* oldKey, const uint8_t* newKey)
{
    // Old and new key bytes alternate, so each 8-byte half carries four bytes of both keys. Old
    // bytes of 1 with the new key 9, 8, 7, 6 start as 1, 9, 1, 8. Both halves are encrypted under
    // the device's present schedule.
    uint8_t block[16];
    for (int i = 0; i < 8; ++i) {
        block[2 * i] = oldKey[i];
        block[2 * i + 1] = newKey[i];
    }
    desCrypt(d.r.desSchedule, block, false);
    desCrypt(d.r.desSchedule, block + 8, false);
    return Bytes(block, block + 16);
}

TEST_F(BusFixture, KeySwitchAcceptsTheRightOldKeyOnly)
{
    const uint8_t newKey[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    const uint8_t wrong[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t current[8];
    // A copy is needed, because the accepted switch overwrites the coin's key.
    std::memcpy(current, coin.r.desKey, 8);

    EXPECT_TRUE(line.ask(2, 110, keySwitchData(coin, wrong, newKey)).empty());
    EXPECT_EQ(coin.diagKeyRejected, 1);
    EXPECT_EQ(coin.diagDesKeyInvalid, 1u);
    line.ask(2, 254);
    line.ask(2, 254);
    // Each of the two polls after the refused switch raises this counter by one; an accepted
    // switch sets it back to 0.
    EXPECT_EQ(coin.diagKeyLost, 2u);

    line.send(plainFrame(2, 110, keySwitchData(coin, current, newKey)));
    line.tick(40000);
    EXPECT_TRUE(line.read().empty()); // this reply waits twice the time-out
    // Twice the 200,000 cycle time-out, less the 40,000 cycles already ticked.
    line.tick(400000 - 40000);
    EXPECT_TRUE(isAck(line.read()));
    EXPECT_EQ(std::memcmp(coin.r.desKey, newKey, 8), 0);
    EXPECT_EQ(std::memcmp(bus.desKeys[1].data(), newKey, 8), 0);
    EXPECT_EQ(coin.diagKeyRejected, 0);
    EXPECT_EQ(coin.diagKeyLost, 0u);
    EXPECT_EQ(coin.diagDesKeyChanged, 1u);
    EXPECT_EQ(coin.diagKeySwitch, 2u);
}

TEST_F(BusFixture, DestructionUnregisters)
{
    {
        Z20CcTalkCoin second(bus, 1, 7);
        // A newly built device goes to the front of the list.
        EXPECT_EQ(bus.devices().front(), &second);
        EXPECT_EQ(bus.count, 2u);
        line.send(plainFrame(7, 254));
        // The second device is destroyed with its reply still due, so its destructor has to clear
        // the pending bit too.
        EXPECT_TRUE(bus.pending & second.bitMask());
    }
    EXPECT_EQ(bus.count, 1u);
    EXPECT_EQ(bus.devices().size(), 1u);
    EXPECT_EQ(bus.pending & ~coin.bitMask(), 0u);
}

// A game's key texts go into its own machine's bus: another machine's bus keeps the built-in keys.
TEST(CcTalkKeys, GameKeyTexts)
{
    struct Case {
        const char* text;
        bool serial;
        bool ok;
    };
    // A serial key text is six characters from '0' to '?', each worth its distance from '0': ':'
    // is 10 and '?' is 15, while 'A' would be 17. A DES key text is sixteen hex digits, and spaces
    // between them are allowed.
    const Case cases[] = {
        {"123456", true, true},
        {"0?0?0?", true, true},
        {"12345", true, false},
        {"1234567", true, false},
        {"12A456", true, false},
        {"12 456", true, false},
        {"", true, false},
        {"0011223344556677", false, true},
        {"00 11 22 33 44 55 66 77", false, true},
        {"0011223344556", false, false},
        {"001122334455667788", false, false},
        {"00112233445566ZZ", false, false},
        {"0x11223344556677", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Z20CcTalkBus bus;
        const auto before = c.serial ? std::vector<uint8_t>(bus.bnvKeys[1].begin(), bus.bnvKeys[1].end())
                                     : std::vector<uint8_t>(bus.desKeys[1].begin(), bus.desKeys[1].end());
        bool ok = c.serial ? bus.setSerialKey(1, c.text) : bus.setDesKey(1, c.text);
        EXPECT_EQ(ok, c.ok);
        const auto after = c.serial ? std::vector<uint8_t>(bus.bnvKeys[1].begin(), bus.bnvKeys[1].end())
                                    : std::vector<uint8_t>(bus.desKeys[1].begin(), bus.desKeys[1].end());
        if (!c.ok)
            EXPECT_EQ(after, before) << "a refused text leaves the slot";
    }
    Z20CcTalkBus bus;
    // Slots run from 0 to 3. Numbers on either side and a null text are refused.
    EXPECT_FALSE(bus.setSerialKey(4, "123456"));
    EXPECT_FALSE(bus.setDesKey(-1, "0011223344556677"));
    EXPECT_FALSE(bus.setSerialKey(0, nullptr));

    Z20CcTalkBus other;
    EXPECT_TRUE(bus.setSerialKey(1, "1:3456"));
    EXPECT_TRUE(bus.setDesKey(1, "0011223344556677"));
    EXPECT_EQ(bus.bnvKeys[1], (std::array<uint8_t, 6>{1, 10, 3, 4, 5, 6}));
    EXPECT_EQ(bus.desKeys[1], (std::array<uint8_t, 8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    EXPECT_EQ(bus.bnvKeys[0], cctalk::defaultSerialKey());
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(other.bnvKeys[static_cast<size_t>(slot)], cctalk::defaultSerialKey());
        EXPECT_EQ(other.desKeys[static_cast<size_t>(slot)], cctalk::defaultDesKey());
    }
    EXPECT_EQ(Z20CcTalkBus().bnvKeys[1], cctalk::defaultSerialKey())
        << "a bus built later keeps the built-in keys";
}

TEST(CcTalkRandom, SharedSourceAndFormula)
{
    Z20CcTalkBus bus;
    bus.seed = 1;
    // The value fits the well-known step seed * 134775813 + 1, which turns 1 into 134775814.
    EXPECT_EQ(bus.nextRandom(), 134775814u);
    uint32_t shared = 1;
    bus.setRandomSource(&shared);
    EXPECT_FALSE(bus.ownRng);
    bus.nextRandom();
    EXPECT_EQ(shared, 134775814u);
    // With a shared source set, the step moves the shared value and leaves the bus's own seed
    // where it was.
    EXPECT_EQ(bus.seed, 134775814u);
}

} // namespace
