/*
 * Drives the coin acceptor, the coin hopper, the note validator with its recycler and the complete
 * device set through ccTalk requests. Each fixture owns a bus, one device and a Line whose clock
 * the test ticks, and checks the replies against the device's fields, optic signals and sounds.
 * Coins and notes are inserted by direct calls, while inhibits, routing and payouts go over the
 * line. A request made with ask uses up 40,000 cycles, which the timing checks subtract. The
 * validator is addressed under serial encryption, the other devices mostly in plain frames.
 */
#include "cctalk_harness.h"
#include "devices/cctalkset.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Plain reply of a device in serial-encryption mode; {0xEE} when the reply does not decipher.
Bytes askEncrypted(Line& line, const Z20CcTalkDevice& d, uint8_t header, const Bytes& data = {})
{
    // The key is copied before the request goes out, so the reply is opened with the key the
    // request was sealed with. An empty reply is passed on as it is, so silence can be told from a
    // reply that does not decipher.
    uint8_t key[6];
    std::memcpy(key, d.r.bnvKey, 6);
    Bytes r = line.ask(encryptedFrame(key, d.r.address, header, data));
    if (!r.empty() && !openEncryptedReply(key, r))
        return {0xEE};
    return r;
}

Bytes openDesBlock(const Z20CcTalkDevice& d, Bytes block)
{
    // The block must hold at least 16 bytes, as both halves are decrypted without a length check.
    // It is passed by value, so the caller's copy stays encrypted.
    desCrypt(d.r.desSchedule, block.data(), true);
    desCrypt(d.r.desSchedule, block.data() + 8, true);
    return block;
}

bool blockCrcHolds(const Bytes& b)
{
    // The CRC covers the 14 bytes in the middle. Its low byte is stored in front of them and its
    // high byte behind.
    uint16_t crc = ccTalkCrc16(b.data() + 1, 14, false);
    return b[0] == uint8_t(crc) && b[15] == uint8_t(crc >> 8);
}

using Pair = std::pair<int, int>;
std::vector<Pair> events(const Bytes& d)
{
    std::vector<Pair> out;
    // Starts at 1 to pass over the event counter. An empty reply gives no pairs, and one of 11
    // bytes gives five.
    for (size_t i = 1; i + 1 < d.size(); i += 2)
        out.emplace_back(d[i], d[i + 1]);
    return out;
}

// ---- coin acceptor ----

struct CoinFixture : ::testing::Test {
    // The coin keeps pointers to table and model, so both must be declared ahead of it and outlive
    // it.
    Z20CcTalkBus bus;
    int32_t table = 0;
    int32_t model = 1;
    Z20CcTalkCoin coin{bus, 0, 2, &table, &model};
    Line line{bus};
};

TEST_F(CoinFixture, InsertedCoinsReachTheEventLog)
{
    Bytes first = Line::data(line.ask(2, 229));
    EXPECT_EQ(first[0], 0);
    // Row 0 belongs to coin 1. Its second entry, 5, is the normal path and comes back in the
    // credit event.
    ASSERT_TRUE(isAck(line.ask(2, 210, {0, 7, 5, 0, 0})));
    ASSERT_TRUE(isAck(line.ask(2, 231, {0x01, 0x00})));
    EXPECT_TRUE(coin.insertCoin(1));
    EXPECT_FALSE(coin.insertCoin(3)); // raised before the bus moved the first one: both count
    line.tick(1);
    Bytes d = Line::data(line.ask(2, 229));
    ASSERT_EQ(d.size(), 11u);
    EXPECT_EQ(d[0], 3);
    // Events are listed newest first, so the refusal of coin 3 stands ahead of the credit for coin
    // 1.
    EXPECT_EQ(events(d), (std::vector<Pair>{{0, 130}, {1, 5}, {0, 2}, {0, 0}, {0, 0}}));
}

TEST_F(CoinFixture, InsertOutcomes)
{
    struct Case {
        const char* name;
        uint8_t master;
        uint16_t mask;
        uint8_t override;
        int coin;
        bool accepted;
        Pair event;
    };
    // Coin n uses bit n - 1 of the masks and row n - 1 of the paths. Coin 3 is bit 0x0004 and row
    // 2, with 0x21 as override path and 0x22 as normal path. The override has eight bits only, so
    // coin 10 takes its normal path: 9 * 16 + 2 = 0x92.
    const Case cases[] = {
        {"master inhibit", 0, 0xFFFF, 0, 1, false, {0, 2}},
        {"coin inhibited", 1, 0x0000, 0, 3, false, {0, 130}},
        {"accepted, normal path", 1, 0x0004, 0, 3, true, {3, 0x22}},
        {"accepted, override path", 1, 0x0004, 0x04, 3, true, {3, 0x21}},
        {"override covers 1-8 only", 1, 0x0200, 0xFF, 10, true, {10, 0x92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 16; ++p) {
            coin.paths[p][0] = uint8_t(p * 16 + 1);
            coin.paths[p][1] = uint8_t(p * 16 + 2);
        }
        coin.r.masterInhibit = c.master;
        coin.r.inhibitMask = c.mask;
        coin.sorterOverride = c.override;
        EXPECT_EQ(coin.insertCoin(c.coin), c.accepted);
        // An inserted coin reaches the event log only when the bus is ticked.
        line.tick(1);
        EXPECT_EQ(Pair(coin.r.events[0], coin.r.events[1]), c.event);
    }
    // Coins are numbered 1 to 16, and anything outside is refused.
    EXPECT_FALSE(coin.insertCoin(0));
    EXPECT_FALSE(coin.insertCoin(17));
}

TEST_F(CoinFixture, InhibitCommandsAndEffectiveWord)
{
    EXPECT_EQ(Line::data(line.ask(2, 227)), (Bytes{1}));
    line.ask(2, 231, {0x05, 0x00});
    EXPECT_EQ(coin.r.effInhibit, 0x0005);
    line.ask(2, 228, {0});
    // This word equals the coin mask while the master inhibit lets coins in. It becomes 0x8000
    // when the master is 0 or, as below, when the mask itself is empty.
    EXPECT_EQ(coin.r.effInhibit, 0x8000);
    line.ask(2, 228, {1});
    line.ask(2, 231, {0, 0});
    EXPECT_EQ(coin.r.effInhibit, 0x8000);
    EXPECT_TRUE(line.ask(2, 230).empty()); // not a coin acceptor header
    // An unknown header gets no reply, so this counter is what shows that the frame arrived.
    EXPECT_EQ(coin.unrecognised, 1u);
}

TEST_F(CoinFixture, TablesAndPaths)
{
    auto id = [&](int p) {
        Bytes d = Line::data(line.ask(2, 184, {uint8_t(p)}));
        return std::string(d.begin(), d.end());
    };
    EXPECT_EQ(id(1), "GB100B");
    EXPECT_EQ(id(7), "GB005A");
    // A position without a coin and position 0, which is below the range, both answer with dots.
    EXPECT_EQ(id(8), "......");
    EXPECT_EQ(id(0), "......");
    table = 1;
    // The changed table number is picked up by configure.
    coin.configure(false);
    EXPECT_EQ(id(5), "......");
    EXPECT_EQ(id(11), "TK724A");
    table = 9; // above 2: table 0
    coin.configure(false);
    EXPECT_EQ(id(1), "GB100B");
    coin.setFixedTable(&Z20CcTalkCoin::italianTable());
    EXPECT_EQ(id(1), "EU200A");

    EXPECT_TRUE(isAck(line.ask(2, 210, {15, 1, 2, 3, 4, 5, 6})));
    // A row holds four paths, so the 5 and 6 sent with them are dropped.
    EXPECT_EQ(Line::data(line.ask(2, 209, {15})), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(isAck(line.ask(2, 210, {16, 9, 9})));
    // Rows end at 15. The write to row 16 is acknowledged but stored nowhere, and reading it gives
    // zeros.
    EXPECT_EQ(Line::data(line.ask(2, 209, {16})), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(isAck(line.ask(2, 189, {7})));
    EXPECT_EQ(Line::data(line.ask(2, 188)), (Bytes{7}));
    EXPECT_EQ(Line::data(line.ask(2, 249)), (Bytes{1, 200}));
}

TEST_F(CoinFixture, EncryptedEventsNeedTheTrustedKeyTaken)
{
    coin.setTrustedBit(true);
    coin.configure(true);
    bus.trustedMask = 1;
    coin.configure(true);
    // No encrypted events are given before the key has been collected with header 111.
    EXPECT_TRUE(line.ask(2, 112, {0x42}).empty());
    line.ask(2, 111, {0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA});
    coin.r.inhibitMask = 1;
    coin.insertCoin(1);
    line.tick(1);
    // Collecting the key also switched the coin to serial encryption, so a plain request would no
    // longer be understood.
    Bytes r = askEncrypted(line, coin, 112, {0x42});
    // A 16-byte DES block plus the five frame bytes.
    ASSERT_EQ(r.size(), 21u);
    Bytes b = openDesBlock(coin, Line::data(r));
    EXPECT_TRUE(blockCrcHolds(b));
    EXPECT_EQ(b[2], 1);    // event counter
    EXPECT_EQ(b[3], 1);    // coin 1
    EXPECT_EQ(b[7], 0x42); // host byte
}

TEST_F(CoinFixture, EncryptedMonetaryId)
{
    Bytes b = openDesBlock(coin, Line::data(line.ask(2, 108, {2, 0x5A})));
    ASSERT_EQ(b.size(), 16u);
    EXPECT_TRUE(blockCrcHolds(b));
    // The block repeats the position asked for, 2, followed by "#GB". The hex escape ends at the
    // '#', because that is not a hex digit.
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 5), std::string("\x02#GB"));
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 15), "0050B1");
    EXPECT_EQ(b[7], 0x5A);
    b = openDesBlock(coin, Line::data(line.ask(2, 108, {9, 0})));
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 5), "...");
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 15), "......");
}

// ---- hopper ----

struct HopperFixture : ::testing::Test {
    // The bus, the sounds and the model number are declared before the hopper, so they still exist
    // when it is destroyed.
    Z20CcTalkBus bus;
    FakeSounds sounds;
    int32_t model = 1;
    std::unique_ptr<Z20CcTalkHopper> hopper;
    Line line{bus};
    std::vector<std::pair<int, bool>> optic;

    void SetUp() override { build(1); }
    void build(int m)
    {
        // The old hopper has to go first. Assigning the new one directly would build it while the
        // old one still held the same slot and address.
        hopper.reset();
        model = m;
        bus.effects = &sounds;
        hopper = std::make_unique<Z20CcTalkHopper>(bus, 0, 3, &model);
        hopper->opticListener = [this](int index, bool on) { optic.emplace_back(index, on); };
        sounds.effects.clear();
        sounds.started.clear();
        sounds.stopped.clear();
    }
    Bytes serialCode(uint8_t count) const
    {
        // The simplest dispense code: the serial number, lowest byte first, and then the number of
        // coins.
        uint32_t s = hopper->r.serial;
        return {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), count};
    }
    Bytes cipherCode(uint8_t count) const
    {
        // The code fits only the hopper's present challenge, so it must be fetched just before it
        // is used.
        uint8_t code[8];
        hopper->expectedCode(count, code);
        Bytes d(code, code + 8);
        d.push_back(count);
        return d;
    }
    // Ticks until the payout is over.
    void runPayout()
    {
        // The limit of 200 steps, 10,000,000 cycles, turns a payout that never ends into a failed
        // check and not a hanging test.
        for (int i = 0; i < 200 && hopper->busy(); ++i)
            line.tick(50000);
    }
};

TEST_F(HopperFixture, SerialNumberCodePaysWithTheOpticSequence)
{
    Bytes r = line.ask(3, 167, serialCode(3));
    EXPECT_EQ(Line::data(r), (Bytes{1}));
    EXPECT_EQ(sounds.effects, (std::vector<std::pair<int, int>>{{22, 40}}));
    runPayout();
    // Each coin switches the optic on and then off, so three coins give six changes.
    EXPECT_EQ(optic, (std::vector<std::pair<int, bool>>{
                         {0, true}, {0, false}, {0, true}, {0, false}, {0, true}, {0, false}}));
    EXPECT_EQ(sounds.started, (std::vector<int>{21, 21, 21}));
    EXPECT_EQ(sounds.stopped, (std::vector<int>{40}));
    // Event counter, coins still to pay, coins paid and coins unpaid.
    EXPECT_EQ(Line::data(line.ask(3, 166)), (Bytes{1, 0, 3, 0}));
    EXPECT_EQ(Line::data(line.ask(3, 168)), (Bytes{3, 0, 0}));
    EXPECT_EQ(bus.pending, 0u);
}

TEST_F(HopperFixture, CoinTiming)
{
    hopper->period = 80000;
    line.ask(3, 167, serialCode(1));
    // First coin after one gap (one to four periods), in the optic for a period / 8.
    int32_t first = hopper->r.deviceTimer;
    EXPECT_TRUE(first == 80000 - 40000 || first == 160000 - 40000 || first == 240000 - 40000 ||
                first == 320000 - 40000)
        << first;
    line.tick(first - 1);
    EXPECT_TRUE(optic.empty());
    line.tick(1);
    ASSERT_EQ(optic.size(), 1u);
    // A coin blocks the optic for 80,000 / 8 = 10,000 cycles, and the change must come on the last
    // of them.
    line.tick(10000 - 1);
    EXPECT_EQ(optic.size(), 1u);
    line.tick(1);
    EXPECT_EQ(optic.size(), 2u);
    EXPECT_FALSE(hopper->busy());
}

TEST_F(HopperFixture, CipherCodesByModelAndFreshChallenges)
{
    for (int m : {1, 2, 3}) {
        SCOPED_TRACE(m);
        build(m);
        Bytes code = cipherCode(3);
        EXPECT_EQ(Line::data(line.ask(3, 167, code)), (Bytes{1}));
        runPayout();
        EXPECT_EQ(hopper->totalPaid, 3u);
        // The accepted request made a new challenge, so sending the same bytes again is refused.
        EXPECT_TRUE(isNak(line.ask(3, 167, code))); // the challenge moved on
        EXPECT_EQ(hopper->totalPaid, 3u);
        // This code is worked out from the challenge now in force, so the single flipped bit is
        // the only thing wrong with it.
        Bytes wrong = cipherCode(3);
        wrong[0] ^= 1;
        EXPECT_TRUE(isNak(line.ask(3, 167, wrong)));
    }
}

TEST_F(HopperFixture, DesCodeAtCommandLevel101)
{
    build(2);
    hopper->configure(100000, true);
    Bytes enc = Line::data(line.ask(3, 160));
    ASSERT_EQ(enc.size(), 8u);
    // Header 160 gives the challenge encrypted under the DES key, so it has to be decrypted before
    // a code can be built on it.
    desCrypt(hopper->r.desSchedule, enc.data(), true);
    EXPECT_EQ(std::memcmp(enc.data(), hopper->challenge, 8), 0);
    Bytes code = enc;
    for (uint8_t& b : code)
        b ^= 2;
    desCrypt(hopper->r.desSchedule, code.data(), false);
    code.push_back(2);
    EXPECT_EQ(Line::data(line.ask(3, 167, code)), (Bytes{1}));
    runPayout();
    EXPECT_EQ(hopper->totalPaid, 2u);
}

TEST_F(HopperFixture, RefusedDispenses)
{
    struct Case {
        const char* name;
        std::function<void(HopperFixture&)> setup;
        Bytes data;
    };
    const Case cases[] = {
        {"trusted bit set", [](HopperFixture& f) { f.hopper->setTrustedBit(true); }, {}},
        {"wrong serial code", [](HopperFixture&) {}, {1, 2, 3, 3}},
        {"several coins with a fault", [](HopperFixture& f) { f.hopper->fault = 2; }, {}},
        {"no data at all", [](HopperFixture&) {}, {}},
        {"code longer than the challenge", [](HopperFixture&) {}, Bytes(12, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(1);
        c.setup(*this);
        Bytes data = c.data;
        // These two cases need a correct code, so that only the set condition can cause the
        // refusal. It is built here because the serial number comes from the hopper just made.
        if (std::string(c.name) == "trusted bit set" || std::string(c.name) == "several coins with a fault")
            data = serialCode(3);
        EXPECT_TRUE(isNak(line.ask(3, 167, data)));
        runPayout();
        EXPECT_EQ(hopper->totalPaid, 0u);
        EXPECT_FALSE(hopper->busy());
    }
    // A fault still lets single coins through, and the refused request counted.
    build(1);
    hopper->fault = 2;
    EXPECT_TRUE(isNak(line.ask(3, 167, serialCode(3))));
    EXPECT_EQ(hopper->dispenseCount, 1);
    // The refused request already moved the counter to 1, so the first accepted one answers with
    // 2.
    EXPECT_EQ(Line::data(line.ask(3, 167, serialCode(1))), (Bytes{2}));
}

TEST_F(HopperFixture, CountAsOnlyDataPaysWithoutCode)
{
    EXPECT_EQ(Line::data(line.ask(3, 167, {2})), (Bytes{1}));
    runPayout();
    EXPECT_EQ(hopper->totalPaid, 2u);
    // The coins are paid, but the request is also entered in this counter.
    EXPECT_EQ(hopper->invalidDispense, 1u);
}

TEST_F(HopperFixture, EmergencyStopReleasesTheOptic)
{
    line.ask(3, 167, serialCode(5));
    // Steps of 1,000 cycles stop the loop soon after the first coin enters the optic, while four
    // coins are still to come.
    while (optic.empty())
        line.tick(1000);
    Bytes r = line.ask(3, 172);
    EXPECT_EQ(Line::data(r), (Bytes{4}));
    // The coin was in the optic, so the stop has to report it as released or the listener would
    // see it blocked for good.
    EXPECT_EQ(optic.back(), (std::pair<int, bool>{0, false}));
    EXPECT_FALSE(hopper->r.state & cctalk::kPayout);
    // Far longer than the remaining coins would take, which proves that the stop ended the payout.
    line.tick(10000000);
    EXPECT_EQ(hopper->totalPaid, 1u);
}

TEST_F(HopperFixture, DataBlockWriteOverTheCoinTimerDuringAPayout)
{
    line.ask(3, 167, serialCode(2));
    // Block 51 covers image bytes 625-632 and on: the coin timer starts at 632.
    Bytes data{51};
    // Bytes 0 to 6 of this data fall on 625 to 631 and are zero. Bytes 7 to 10 fall on 632 to 635,
    // the timer, lowest byte first.
    for (int i = 0; i < 11; ++i)
        data.push_back(i >= 7 ? 0x80 : 0);
    data[8] = 0x01; // timer 0x80808001: far below zero
    EXPECT_TRUE(isAck(line.ask(3, 214, data)));
    // A timer already below zero has to count as run out. Both coins are still paid and the hopper
    // comes to rest.
    runPayout();
    EXPECT_EQ(hopper->totalPaid, 2u);
    EXPECT_FALSE(hopper->busy());
}

TEST_F(HopperFixture, ModelAnswers)
{
    struct Case {
        int model;
        const char* product;
        size_t testBytes;
        uint8_t minor;
    };
    const Case cases[] = {{1, "SCH2", 2, 53}, {2, "SCH3", 2, 54}, {3, "SCH5", 3, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        build(c.model);
        Bytes d = Line::data(line.ask(3, 244));
        EXPECT_EQ(std::string(d.begin(), d.end()), c.product);
        EXPECT_EQ(Line::data(line.ask(3, 163)).size(), c.testBytes);
        EXPECT_EQ(Line::data(line.ask(3, 4)), (Bytes{1, 4, c.minor}));
        d = Line::data(line.ask(3, 171));
        EXPECT_EQ(std::string(d.begin(), d.end()), "GB100A");
        EXPECT_EQ(Line::data(line.ask(3, 247)), (Bytes{34, 0, 30, 0, 188, 0}));
    }
    // Model 0 means that no hopper is fitted, so the address stays silent.
    build(0);
    EXPECT_TRUE(line.ask(3, 254).empty());
    // A hopper in slot 2 stays silent too, even after it has been configured with model 1.
    Z20CcTalkHopper elsewhere(bus, 2, 5, &model);
    model = 1;
    elsewhere.configure(100000, false);
    EXPECT_TRUE(line.ask(5, 254).empty());
}

TEST_F(HopperFixture, EnableAndVariableSet)
{
    EXPECT_EQ(Line::data(line.ask(3, 163))[0], 0xC0);
    line.ask(3, 164, {0xA5});
    // 0xA5 enables the hopper, which clears the top bit of the first test byte; another value sets
    // it again.
    EXPECT_EQ(Line::data(line.ask(3, 163))[0], 0x40);
    line.ask(3, 164, {0x00});
    EXPECT_EQ(Line::data(line.ask(3, 163))[0], 0xC0);
    line.ask(3, 165, {1, 2, 3});
    // Only the bytes that were sent are replaced. The last three keep their values 0, 188 and 0.
    EXPECT_EQ(Line::data(line.ask(3, 247)), (Bytes{1, 2, 3, 0, 188, 0}));
    EXPECT_EQ(hopper->fault, 0);
    line.ask(3, 165, {1, 2, 3, 1});
    // A fourth byte of 1 in the variable set puts the hopper into fault 2.
    EXPECT_EQ(hopper->fault, 2);
}

TEST_F(HopperFixture, EncryptedStatusBlock)
{
    Bytes b = openDesBlock(*hopper, Line::data(line.ask(3, 109, {7, 8, 9})));
    ASSERT_EQ(b.size(), 16u);
    EXPECT_TRUE(blockCrcHolds(b));
    // The three host bytes come back at places 1, 7 and 8 of the block, which ties the answer to
    // this request.
    EXPECT_EQ(b[1], 7);
    EXPECT_EQ(b[7], 8);
    EXPECT_EQ(b[8], 9);
    EXPECT_EQ(b[12], 0x30);
}

// ---- note validator ----

struct NoteFixture : ::testing::Test {
    // The validator holds pointers to table and model and uses the sounds, so it is declared after
    // all of them and destroyed first.
    Z20CcTalkBus bus;
    FakeSounds sounds;
    int32_t table = 0;
    int32_t model = 1;
    std::unique_ptr<Z20CcTalkNote> note;
    Line line{bus};

    void SetUp() override { build(1); }
    void build(int m)
    {
        note.reset();
        model = m;
        bus.effects = &sounds;
        note = std::make_unique<Z20CcTalkNote>(bus, 0, 40, &table, &model);
        note->configure(false);
    }
    Bytes ask(uint8_t header, const Bytes& data = {}) { return askEncrypted(line, *note, header, data); }
    // Notes are refused until both the master inhibit and the note mask let them in. The mask goes
    // out low byte first, and 0x0007 admits notes 1 to 3.
    void enable(uint16_t mask = 0x0007)
    {
        ASSERT_TRUE(isAck(ask(228, {1})));
        ASSERT_TRUE(isAck(ask(231, {uint8_t(mask), uint8_t(mask >> 8)})));
    }
    Pair newest() const { return {note->r.events[0], note->r.events[1]}; }
};

TEST_F(NoteFixture, RefusedNotesLogNothing)
{
    note->r.evCount = 0;
    // The result here tells that the validator took the note in hand, not that it was accepted.
    EXPECT_TRUE(note->insertNote(1)); // the reject sound started
    EXPECT_EQ(sounds.started, (std::vector<int>{30}));
    line.tick(1);
    EXPECT_EQ(note->r.evCount, 0);
    sounds.finishAll();
    EXPECT_EQ(note->r.evCount, 0);
    EXPECT_EQ(note->idle, 1);
    sounds.on = false;
    // With no sound to wait for, the refusal is over at once and the validator is idle again.
    EXPECT_FALSE(note->insertNote(1));
    EXPECT_EQ(note->idle, 1);
}

TEST_F(NoteFixture, EscrowRouteAndStack)
{
    enable();
    EXPECT_TRUE(note->insertNote(2));
    line.tick(1);
    // A second value of 1 means that the note is held in escrow. After routing, the same note is
    // logged with 0 as the credit.
    EXPECT_EQ(newest(), Pair(2, 1));
    // One note at a time: the second goes back out with the reject sound and logs nothing.
    uint8_t count = note->r.evCount;
    EXPECT_TRUE(note->insertNote(1));
    EXPECT_EQ(sounds.started.back(), 30);
    sounds.finishAll();
    line.tick(1);
    EXPECT_EQ(note->r.evCount, count);
    EXPECT_EQ(note->inEscrow, 1);
    EXPECT_TRUE(isAck(ask(154, {1})));
    EXPECT_EQ(newest(), Pair(2, 0));
    EXPECT_EQ(sounds.started.back(), 26);
    // The end of the sound completes the stacking, so the event {0, 10} must not appear before
    // this call.
    sounds.finishAll();
    EXPECT_EQ(newest(), Pair(0, 10));
    EXPECT_EQ(note->inEscrow, 0);
    Bytes d = Line::data(ask(159));
    // Three events in all: escrow, credit and stacked. The refused note added none.
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(events(d)[0], Pair(0, 10));
    EXPECT_EQ(events(d)[1], Pair(2, 0));
}

TEST_F(NoteFixture, StackingWithoutSound)
{
    sounds.on = false;
    enable();
    note->insertNote(3);
    line.tick(1);
    EXPECT_TRUE(isAck(ask(154, {1})));
    EXPECT_EQ(newest(), Pair(3, 0));
    // Without sound, stacking takes 100,000 cycles. The routing request used 40,000 of them, and
    // the last one is left for the next tick.
    line.tick(100000 - 40000 - 1);
    EXPECT_EQ(newest(), Pair(3, 0));
    line.tick(1);
    EXPECT_EQ(newest(), Pair(0, 10));
    EXPECT_EQ(note->idle, 1);
    // Routing again with nothing in escrow credits nothing.
    uint8_t count = note->r.evCount;
    // The route is acknowledged even with nothing in escrow, but it must not give a second credit.
    EXPECT_TRUE(isAck(ask(154, {1})));
    line.tick(200000);
    EXPECT_EQ(note->r.evCount, count);
}

TEST_F(NoteFixture, EscrowTimesOutAndHoldRestartsIt)
{
    sounds.on = false;
    enable();
    note->insertNote(1);
    line.tick(60000000);
    // Routing code 255 holds the note and restarts the 120,000,000 cycle limit. Without it, the
    // 60,000,000 cycles before and the 100,000,000 after would exceed the limit and the note would
    // be gone.
    EXPECT_TRUE(isAck(ask(154, {255})));
    line.tick(100000000);
    EXPECT_EQ(note->inEscrow, 1);
    // The hold request itself used 40,000 cycles, so 19,960,000 are left.
    EXPECT_EQ(note->cyclesToNextEvent(), 120000000 - 100000000 - 40000 - 40000 * 0);
    line.tick(20000000);
    EXPECT_EQ(note->inEscrow, 0);
    EXPECT_TRUE(note->insertNote(2));
}

TEST_F(NoteFixture, NonEscrowModeFreesTheValidator)
{
    sounds.on = false;
    enable();
    EXPECT_TRUE(isAck(ask(153, {0})));
    EXPECT_TRUE(note->insertNote(1));
    line.tick(1);
    // Outside escrow mode the credit is logged straight away, and the next note can follow with no
    // routing command.
    EXPECT_EQ(newest(), Pair(1, 0));
    EXPECT_TRUE(note->insertNote(2));
}

TEST_F(NoteFixture, MasterInhibitOffLogsAPair)
{
    enable();
    uint8_t count = note->r.evCount;
    EXPECT_TRUE(isAck(ask(228, {0})));
    EXPECT_EQ(note->r.evCount, count + 1);
    EXPECT_EQ(newest(), Pair(0, 0));
    // Switching the master off leaves the note mask as it was.
    EXPECT_EQ(Line::data(ask(230)), (Bytes{7, 0}));
}

TEST_F(NoteFixture, TableAnswers)
{
    auto text = [&](uint8_t header, const Bytes& data) {
        Bytes d = Line::data(ask(header, data));
        return std::string(d.begin(), d.end());
    };
    EXPECT_EQ(text(157, {1}), "GB0005A");
    EXPECT_EQ(text(157, {4}), ".......");
    // A mask of the notes that belong to the country: 7 stands for notes 1 to 3. A country not in
    // the table gives 0.
    EXPECT_EQ(Line::data(ask(155, {'G', 'B'})), (Bytes{7, 0}));
    EXPECT_EQ(Line::data(ask(155, {'E', 'U'})), (Bytes{0, 0}));
    // The scaling factor 100, low byte first, and then two decimal places.
    EXPECT_EQ(Line::data(ask(156, {'G', 'B'})), (Bytes{100, 0, 2}));
    EXPECT_EQ(Line::data(ask(145)), (Bytes{'0', '0', '1'}));
    EXPECT_EQ(Line::data(ask(249)), (Bytes{1, 2}));
    EXPECT_EQ(text(244, {}), "EBA-22-PB2");
    table = 2;
    // The validator is built again because both its table and its model change.
    build(3);
    EXPECT_EQ(text(157, {4}), "EU0050A");
    EXPECT_EQ(text(244, {}), "NV11");
    EXPECT_EQ(text(246, {}), "ITL");
    Bytes b = openDesBlock(*note, Line::data(ask(108, {4, 0x11})));
    EXPECT_TRUE(blockCrcHolds(b));
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 5), "#EU");
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 15), "0050A1");
}

TEST_F(NoteFixture, LoadsItsOwnKeySlot)
{
    // Slots 0 and 1 get different values, so loading from the wrong slot would show.
    bus.bnvKeys[0] = {1, 1, 1, 1, 1, 1};
    bus.bnvKeys[1] = {2, 2, 2, 2, 2, 2};
    bus.desKeys[0] = {1, 1, 1, 1, 1, 1, 1, 1};
    bus.desKeys[1] = {2, 2, 2, 2, 2, 2, 2, 2};
    note->loadKeys();
    EXPECT_EQ(note->r.bnvKey[0], 1);
    EXPECT_EQ(note->r.desKey[0], 1);
}

TEST_F(NoteFixture, SoundEndingAfterTheValidatorIsGoneIsHarmless)
{
    enable();
    note->insertNote(1);
    ask(154, {1});
    ASSERT_FALSE(sounds.playing.empty()) << "the validator's sound is still playing";
    const std::vector<int> startedBefore = sounds.started;
    // The validator goes away while its stacking sound still plays. The sound's end then calls
    // back for a device that no longer exists, and that call must do nothing.
    note.reset();
    sounds.finishAll();
    EXPECT_TRUE(sounds.playing.empty());
    EXPECT_EQ(sounds.started, startedBefore) << "a validator that is gone starts no follow-on sound";
}

// ---- recycler ----

struct RecyclerFixture : NoteFixture {
    // Replaces the base set-up with model 2, the recycler. Sounds are switched off so that
    // stacking ends after a number of cycles, and header 27 with 0xA5 enables payouts.
    void SetUp() override
    {
        build(2);
        sounds.on = false;
        enable();
        ASSERT_TRUE(isAck(ask(27, {0xA5})));
    }
    // Takes one note all the way in: insert, let it reach escrow, route it, then wait out the
    // stacking time. Note n must be enabled and the validator idle.
    void stack(int n)
    {
        ASSERT_TRUE(note->insertNote(n));
        line.tick(1);
        ASSERT_TRUE(isAck(ask(154, {1})));
        line.tick(100000);
    }
    // Builds the data for a payout: a zero byte, the eight-byte code and the number of notes. The
    // bytes from header 23 are combined with the count as they arrive, without decrypting them
    // first, and then encrypted.
    Bytes payoutCode(uint8_t c)
    {
        Bytes cipher = Line::data(ask(23));
        uint8_t code[8] = {};
        for (size_t i = 0; i < 8 && i < cipher.size(); ++i)
            code[i] = uint8_t(cipher[i] ^ c);
        desCrypt(note->r.desSchedule, code, false);
        Bytes d{0};
        for (uint8_t b : code)
            d.push_back(b);
        d.push_back(c);
        return d;
    }
};

TEST_F(RecyclerFixture, PaysNewestFirst)
{
    // Mask 7 lets all three denominations go to the recycler.
    ASSERT_TRUE(isAck(ask(39, {0x07, 0x00})));
    stack(1);
    stack(2);
    stack(3);
    // The count comes first, then the stored notes from oldest to newest.
    EXPECT_EQ(Line::data(ask(38)), (Bytes{3, 1, 2, 3}));
    EXPECT_EQ(Line::data(ask(40)), (Bytes{7, 0}));
    EXPECT_TRUE(isNak(ask(28, payoutCode(2)))); // several notes while several denominations recycle
    Bytes r = ask(28, payoutCode(1));
    ASSERT_EQ(Line::data(r).size(), 1u);
    // One note takes 12,000,000 cycles to pay.
    line.tick(12000000);
    // Note 3 went in last and comes out first; the others keep their places.
    EXPECT_EQ(Line::data(ask(38)), (Bytes{2, 1, 2}));
    Bytes status = Line::data(ask(29));
    EXPECT_EQ(status[3], 1); // paid
    EXPECT_EQ(status[4], 0); // unpaid
    Bytes totals = Line::data(ask(26));
    EXPECT_EQ(totals[0], 3);
    EXPECT_EQ(totals[3], 1);
}

TEST_F(RecyclerFixture, MovesNotesToTheStackerNewestFirst)
{
    ASSERT_TRUE(isAck(ask(39, {0x07, 0x00})));
    stack(1);
    stack(2);
    stack(3);
    // Only three notes are stored, so moving four is refused as a whole.
    EXPECT_TRUE(isNak(ask(37, {4})));
    EXPECT_TRUE(isAck(ask(37, {3})));
    EXPECT_TRUE(isNak(ask(37, {1}))); // busy
    // The accepted request and the refused one after it used 40,000 cycles each, so this tick ends
    // exactly when the second note has moved.
    line.tick(2 * 12000000 - 40000 * 2);
    EXPECT_EQ(Line::data(ask(38)), (Bytes{1, 1}));
    // Asking for the contents used another 40,000 cycles. The last note must move on the very last
    // one.
    line.tick(12000000 - 40000 - 1);
    EXPECT_EQ(note->rc.count, 1);
    line.tick(1);
    EXPECT_EQ(note->rc.count, 0);
    EXPECT_EQ(note->rc.operation, 0u);
    EXPECT_EQ(note->rc.totalStacked, 3u);
    // With nothing left to do, the largest int stands for no coming event.
    EXPECT_EQ(note->cyclesToNextEvent(), INT_MAX);
}

TEST_F(RecyclerFixture, SingleDenominationAndLimits)
{
    ASSERT_TRUE(isAck(ask(32, {1})));
    stack(1);
    stack(2); // not recycled
    EXPECT_EQ(Line::data(ask(36)), (Bytes{1, 0}));
    EXPECT_TRUE(isNak(ask(32, {2})));
    EXPECT_TRUE(isNak(ask(32, {4})));
    EXPECT_TRUE(isNak(ask(35, {31})));
    EXPECT_TRUE(isAck(ask(35, {0})));
    // A limit of 0 means the full capacity of 30, while 31 is refused.
    EXPECT_EQ(note->rc.effectiveLimit(), 30);
    EXPECT_TRUE(isAck(ask(35, {1})));
    // The recycler is already at its limit of one, so this second note does not raise the count.
    stack(1);
    EXPECT_EQ(note->rc.count, 1);
    EXPECT_EQ(Line::data(ask(29))[0] & 2, 2);
    EXPECT_TRUE(isNak(ask(28, payoutCode(31))));
    EXPECT_EQ(Line::data(ask(28, payoutCode(1))).size(), 1u);
    // At least the four refusals above are counted: two denominations, the limit of 31 and the
    // payout of 31.
    EXPECT_GE(note->rcNak, 4u);
}

TEST_F(RecyclerFixture, CodeCheckSkippedForCharacterZerosUnderSerialEncryption)
{
    ASSERT_TRUE(isAck(ask(32, {1})));
    stack(1);
    // Eight times the character '0' in place of a code. Under serial encryption the payout goes
    // ahead with them, while the eight wrong bytes further down are refused.
    Bytes d{0, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 1};
    EXPECT_EQ(Line::data(ask(28, d)).size(), 1u);
    line.tick(12000000);
    EXPECT_EQ(note->rc.totalOut, 1u);
    Bytes wrong{0, 1, 2, 3, 4, 5, 6, 7, 8, 1};
    EXPECT_TRUE(isNak(ask(28, wrong)));
}

TEST_F(RecyclerFixture, StopAndStatus)
{
    ASSERT_TRUE(isAck(ask(39, {0x07, 0x00})));
    stack(1);
    stack(2);
    EXPECT_EQ(Line::data(ask(19)), (Bytes{1})); // the recycler's event counter
    EXPECT_EQ(Line::data(ask(30)), (Bytes{2}));
    EXPECT_EQ(note->rc.operation, 0u);
    EXPECT_EQ(Line::data(ask(20)).back(), 0x10);
    EXPECT_EQ(Line::data(ask(33)), (Bytes{'4', '.', '0', '3'}));
    Bytes blk = Line::data(ask(17, {9, 8, 7}));
    ASSERT_EQ(blk.size(), 17u);
    // The first byte of the reply stands outside the encrypted part and must be removed, or the
    // DES blocks would be out of step.
    Bytes b = openDesBlock(*note, Bytes(blk.begin() + 1, blk.end()));
    EXPECT_TRUE(blockCrcHolds(b));
    // The host bytes 9, 8 and 7 come back at places 1, 12 and 14.
    EXPECT_EQ(b[1], 9);
    EXPECT_EQ(b[12], 8);
    EXPECT_EQ(b[14], 7);
    EXPECT_EQ(b[9], 0x10);
}

TEST_F(NoteFixture, ModelOneIgnoresRecyclerHeaders)
{
    EXPECT_TRUE(ask(29).empty());
    // Model 1 has no recycler. The request stays without a reply and is only counted here.
    EXPECT_EQ(note->ignored, 1u);
}

// ---- standard set ----

TEST(CcTalkSet, AnswersOnItsAddressesOnly)
{
    auto set = buildMpu5CcTalk();
    // The line refers to the bus inside the set, so the set must outlive it.
    Line line{set->bus};
    EXPECT_EQ(set->bus.devices().front(), set->note.get());
    EXPECT_TRUE(isAck(line.ask(2, 254)));
    EXPECT_TRUE(isAck(line.ask(3, 254)));
    EXPECT_TRUE(isAck(line.ask(4, 254)));
    // Five bytes are a deciphered reply without data. One that did not decipher would come back as
    // a single byte.
    EXPECT_EQ(askEncrypted(line, *set->note, 254).size(), 5u);
    for (uint8_t other : {uint8_t(5), uint8_t(41), uint8_t(1)}) {
        SCOPED_TRACE(int(other));
        EXPECT_TRUE(line.ask(other, 254).empty());
    }
    // The second entry is the model of the hopper at address 4. Setting it to 0 removes that
    // hopper once it is configured again, and the one at address 3 goes on answering.
    set->hopperType[1] = 0;
    set->hopper2->configure(100000, false);
    EXPECT_TRUE(line.ask(4, 254).empty());
    EXPECT_TRUE(isAck(line.ask(3, 254)));
}

TEST(CcTalkSet, SerialLineThroughTheSet)
{
    auto set = buildMpu5CcTalk();
    // The arrival times are made up by hand, 1,000 cycles apart, which is well inside the time-out
    // between bytes.
    uint32_t now = 0;
    for (uint8_t b : plainFrame(2, 254))
        EXPECT_TRUE(set->transmit(b, now += 1000));
    EXPECT_EQ(set->txBytes, 5u);
    set->bus.tick(40000);
    uint8_t b;
    int got = 0;
    while (set->receive(b))
        ++got;
    EXPECT_EQ(got, 5);
    EXPECT_EQ(set->rxBytes, 5u);

    // With link type 1 the set refuses the bytes. They are not counted and do not reach the bus,
    // so no reply can follow.
    set->linkType = 1;
    for (uint8_t byte : plainFrame(2, 254))
        EXPECT_FALSE(set->transmit(byte, now += 1000));
    EXPECT_EQ(set->txBytes, 5u);
    set->bus.tick(40000);
    EXPECT_FALSE(set->receive(b));
}

} // namespace
