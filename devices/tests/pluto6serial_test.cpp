/*
 * Tests Pluto6Serial against a fake board and real ccTalk devices on one bus. Bytes go in through
 * the watch or the CRC receiver, and results come out as bytes recorded by the board, due times in
 * mdcesDue or replies read from the bus. Time is a plain counter that moves only when a test
 * changes it, so delays can be checked to the exact cycle. The last test covers the remaining
 * duties: routing of hopper addresses, the SEC lines and external interrupts.
 */
#include "cctalk_harness.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/pluto6serial.h"
#include "devices/sec.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Implements the board interface with plain fields: tests set the inputs directly, while received
// and raised collect in order what the code under test sends out. Both lists keep growing until a
// test clears them.
struct FakeBoard : Pluto6SerialBoard {
    uint64_t t = 1000000;
    std::array<Z20CcTalkDevice*, 4> dev{};
    std::vector<std::pair<int, uint8_t>> received;
    uint32_t seed = 12345;
    Z20Sec* secUnit = nullptr;
    bool routed = false;
    bool secReset = false;
    int data = 0;
    int clock = 0;
    std::array<bool, 8> masked{};
    std::array<uint8_t, 8> icr{};
    bool atRte = false;
    bool second = false;
    std::vector<std::pair<int, int>> raised;

    uint64_t now() const override { return t; }
    Z20CcTalkDevice* ccDevice(int i) override { return i >= 0 && i < 4 ? dev[i] : nullptr; }
    void toReceiver(int c, uint8_t b) override { received.emplace_back(c, b); }
    // Handed out by reference so that the generator's step is stored here, where a test can preset
    // the seed and read its next value.
    uint32_t& randomSeed() override { return seed; }
    Z20Duart68681* duart() override { return nullptr; }
    void routeCcTalkThroughDuart() override { routed = true; }
    Z20Sec* sec() override { return secUnit; }
    bool secResetActive() override { return secReset; }
    int secDataLine() override { return data; }
    int secClockLine() override { return clock; }
    bool externalMasked(int n) override { return masked[n]; }
    uint8_t interruptControl(int n) override { return icr[n]; }
    bool atFlaggedReturn() override { return atRte; }
    void raiseInterrupt(int level, int vector) override { raised.emplace_back(level, vector); }
    uint32_t programCounter() override { return 0x1234; }
    bool secondSourcePending() override { return second; }
};

// The bus is declared before the devices because they take a reference to it: members are built in
// declaration order and destroyed in reverse. The coin, hopper1 and hopper2 sit at addresses 2, 3
// and 4 and at indexes 0, 1 and 2 of board.dev; index 3 stays empty.
struct Pluto6Fixture : ::testing::Test {
    Z20CcTalkBus bus;
    Z20CcTalkCoin coin{bus, 0, 2};
    int32_t hopperModel = 1;
    Z20CcTalkHopper hopper1{bus, 0, 3, &hopperModel};
    Z20CcTalkHopper hopper2{bus, 1, 4, &hopperModel};
    FakeBoard board;
    Pluto6Serial p;
    void SetUp() override
    {
        board.dev = {&coin, &hopper1, &hopper2, nullptr};
        p.board = &board;
        p.mdcesFitted = true;
    }
    // Sends a frame through the watch, one byte per 1000 cycles; true when any byte was held.
    bool watch(int c, const Bytes& f)
    {
        bool held = false;
        for (uint8_t b : f) {
            // The |= does not short-circuit, so later bytes still reach the watch after one was
            // held. Time also advances after the last byte, which therefore arrived at board.t -
            // 1000.
            held |= p.pluto6MdcesWatch(c, b);
            board.t += 1000;
        }
        return held;
    }
};

TEST(Pluto6Crc, MatchesTheCcTalkCrcAndContinues)
{
    const Bytes f{2, 3, 0, 254, 1, 2, 3};
    EXPECT_EQ(pluto6CcCrc16(f.data(), f.size(), 0), ccTalkCrc16(f.data(), f.size(), false));
    // Carries the register over a gap: bytes 0 and 1 first, then the four bytes from index 3,
    // leaving out index 2, where a CRC frame holds its low CRC byte.
    const uint16_t head = pluto6CcCrc16(f.data(), 2, 0);
    EXPECT_EQ(pluto6CcCrc16(f.data() + 3, 4, head), ccTalkCrc16(f.data(), f.size(), true));
    // The CRC-16/XMODEM check value.
    const std::string check = "123456789";
    EXPECT_EQ(pluto6CcCrc16(reinterpret_cast<const uint8_t*>(check.data()), 9, 0), 0x31C3);
}

TEST_F(Pluto6Fixture, AddressPollAnswersAndTheQuietTime)
{
    hopper2.r.busId = 1; // on another channel: not polled here
    const uint64_t start = board.t;
    EXPECT_FALSE(watch(0, plainFrame(0, 253)));
    const uint64_t end = board.t - 1000; // the time of the frame's last byte
    struct Step {
        uint64_t at;
        bool answered;
        std::vector<std::pair<int, uint8_t>> received;
    };
    // Each device answers with its own address byte, delayed by address * 160,000 cycles from the
    // poll's last byte: address 2 at 320,000 and address 3 at 480,000. The steps just before those
    // times check that nothing comes early, and the last one that no device answers twice.
    const Step steps[] = {
        {end + 319999, false, {}},
        {end + 320000, true, {{0, 2}}},
        {end + 470000, false, {{0, 2}}},
        {end + 480000, true, {{0, 2}, {0, 3}}},
        {end + 900000, false, {{0, 2}, {0, 3}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at - start);
        board.t = s.at;
        EXPECT_EQ(p.pluto6MdcesAnswer(0), s.answered);
        EXPECT_EQ(board.received, s.received);
    }
    // The devices hear nothing for 48,000,000 cycles after the poll.
    board.t = end + 47999999;
    EXPECT_TRUE(p.pluto6MdcesWatch(0, 0x55));
    board.t = end + 48000000;
    EXPECT_FALSE(p.pluto6MdcesWatch(0, 0x55));
}

TEST_F(Pluto6Fixture, WhichFramesSchedule)
{
    struct Case {
        const char* name;
        Bytes frame;
        std::array<bool, 4> due;
    };
    Bytes badSum = plainFrame(0, 253);
    badSum.back() ^= 1;
    // Only a poll to address 0 with no data and a correct sum schedules all three devices. A clash
    // request goes to one address, so address 3 marks index 1 alone and address 0 marks none.
    const Case cases[] = {
        {"poll to 0", plainFrame(0, 253), {true, true, true, false}},
        {"poll to another address", plainFrame(5, 253), {false, false, false, false}},
        {"poll with a bad sum", badSum, {false, false, false, false}},
        {"poll with data", plainFrame(0, 253, {1}), {false, false, false, false}},
        {"clash to 3", plainFrame(3, 252), {false, true, false, false}},
        {"clash to 0", plainFrame(0, 252), {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Due times outlast a frame, so they are cleared here; otherwise the first case's entries
        // would show up in the later ones.
        p.pluto6MdcesClear();
        board.t += 10000000;
        watch(0, c.frame);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.mdcesDue[0][k] != 0, c.due[k]) << k;
        }
    }
    // A clash answer waits the generator's top byte in 160,000-cycle units.
    p.pluto6MdcesClear();
    // From seed 0 the generator steps to 1, whose top byte is 0, so the answer is due at the very
    // time of the frame's last byte.
    board.seed = 0;
    watch(0, plainFrame(3, 252));
    EXPECT_EQ(p.mdcesDue[0][1], board.t - 1000 + (1u >> 24) * 160000);
    EXPECT_EQ(board.seed, 1u);
    // A device held in reset is not scheduled.
    p.pluto6MdcesClear();
    hopper1.r.hwReset = 1;
    watch(0, plainFrame(0, 253));
    EXPECT_EQ(p.mdcesDue[0][1], 0u);
    EXPECT_NE(p.mdcesDue[0][0], 0u);
}

TEST_F(Pluto6Fixture, CrcFramesAreConvertedBothWays)
{
    p.ccCrcUnit = 0;
    struct Case {
        const char* name;
        int breakByte; // -1: a good frame
        bool answered;
    };
    const Case cases[] = {{"good CRC", -1, true}, {"bad low byte", 2, false}, {"bad high byte", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Byte 2 holds the low CRC byte and byte 4 the high one. The CRC therefore runs over bytes
        // 0 and 1 and continues with byte 3, the header.
        Bytes f{2, 0, 0, 254, 0};
        const uint16_t crc = pluto6CcCrc16(f.data(), 2, 0);
        const uint16_t full = pluto6CcCrc16(f.data() + 3, 1, crc);
        f[2] = static_cast<uint8_t>(full);
        f[4] = static_cast<uint8_t>(full >> 8);
        if (c.breakByte >= 0) {
            f[c.breakByte] ^= 0x10;
        }
        board.t += 10000000;
        for (uint8_t b : f) {
            p.pluto6CcCrcReceive(0, b);
            board.t += 1000;
        }
        // Lets bus time pass so that the coin can answer before pluto6CcCrcReply converts what it
        // sent.
        bus.tick(40000);
        p.pluto6CcCrcReply(0);
        Bytes reply;
        uint8_t b;
        while (bus.nextReplyByte(b)) {
            reply.push_back(b);
        }
        if (!c.answered) {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        ASSERT_EQ(reply.size(), 5u);
        const uint16_t want = pluto6CcCrc16(reply.data() + 3, 1, pluto6CcCrc16(reply.data(), 2, 0));
        EXPECT_EQ(reply[0], 1);
        EXPECT_EQ(reply[2], static_cast<uint8_t>(want)) << "the reply's third byte is its CRC";
        EXPECT_EQ(reply[4], static_cast<uint8_t>(want >> 8));
        EXPECT_FALSE(p.ccCrcPlainReply);
    }
}

TEST_F(Pluto6Fixture, RoutingSecLinesAndInterrupts)
{
    // The first entry replaces both the current and the default address of hopper1; the 0 in the
    // second leaves hopper2 at its address 4.
    p.hopperAddress = {7, 0};
    p.pluto6CcTalkRoute();
    EXPECT_TRUE(board.routed);
    EXPECT_TRUE(p.duartRouted);
    EXPECT_EQ(hopper1.r.address, 7);
    EXPECT_EQ(hopper1.r.defAddress, 7);
    EXPECT_EQ(hopper2.r.address, 4);

    Z20Sec sec;
    sec.reset(0);
    board.secUnit = &sec;
    p.pluto6SecLines();
    EXPECT_EQ(sec.enabled, 1);
    EXPECT_EQ(sec.dataOut, 0);
    board.data = 0;
    p.pluto6SecLines();
    EXPECT_EQ(sec.dataIn, 1) << "the data line is inverted";
    board.secReset = true;
    p.pluto6SecLines();
    EXPECT_EQ(sec.enabled, 0);
    EXPECT_EQ(sec.dataOut, 1);

    struct Case {
        const char* name;
        bool masked, atRte;
        uint8_t icr;
        bool raised;
    };
    // Bit 7 of the control byte selects the autovector. Source 2 then raises level 2 with vector
    // 24 + 2 = 26, as on the 68000, unless it is masked or the CPU is at a flagged return.
    const Case cases[] = {
        {"autovector", false, false, 0x80, true},
        {"masked", true, false, 0x80, false},
        {"at a flagged return", false, true, 0x80, false},
        {"no autovector", false, false, 0x05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.raised.clear();
        board.second = true;
        board.masked[2] = c.masked;
        board.atRte = c.atRte;
        board.icr[2] = c.icr;
        p.pluto6ExternalInterrupts(100);
        EXPECT_EQ(board.raised.empty(), !c.raised);
        if (c.raised) {
            EXPECT_EQ(board.raised[0], (std::pair<int, int>{2, 26}));
        }
    }
}

} // namespace
