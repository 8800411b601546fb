#include "cctalk_harness.h"
#include "devices/cctalkset.h"
#include "devices/coinentry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// ---- coin mech ----

struct Mech {
    std::array<uint8_t, 32> matrix{};
    Z20CoinMech mech;
    Mech(int position, int on, int off, int tail = 0)
    {
        mech.matrix = matrix.data();
        mech.period = 1000;
        mech.configure(position, on, off, tail);
    }
    // Input level sampled after every tick until the mech is idle (at most limit ticks).
    std::vector<uint8_t> run(int byteIndex, uint8_t mask, int limit = 2000)
    {
        std::vector<uint8_t> levels;
        for (int i = 0; i < limit && mech.state != 0; ++i) {
            mech.advance(1000);
            levels.push_back((matrix[size_t(byteIndex)] & mask) ? 1 : 0);
        }
        return levels;
    }
};

// Number of ticks raised and number of separate pulses in a level trace.
std::pair<int, int> raisedAndPulses(const std::vector<uint8_t>& levels, bool raisedAtStart)
{
    int raised = raisedAtStart ? 1 : 0, pulses = raisedAtStart ? 1 : 0;
    uint8_t last = raisedAtStart;
    for (uint8_t l : levels) {
        raised += l;
        if (l && !last)
            ++pulses;
        last = l;
    }
    return {raised, pulses};
}

TEST(CoinMech, SinglePulseTimeline)
{
    Mech m(4, 100, 5);
    ASSERT_TRUE(m.mech.insertCoin(0x04, 1));
    EXPECT_EQ(m.matrix[4], 0x04);
    std::vector<uint8_t> levels;
    int busyTicks = 0;
    while (m.mech.state != 0) {
        EXPECT_FALSE(m.mech.insertCoin(0x04, 1));
        m.mech.advance(1000);
        levels.push_back(m.matrix[4] & 0x04 ? 1 : 0);
        ++busyTicks;
    }
    EXPECT_EQ(busyTicks, 105);
    // Raised at the insertion and through the next 99 ticks; released at tick 100.
    EXPECT_EQ(raisedAndPulses(levels, true), (std::pair<int, int>{100, 1}));
    EXPECT_EQ(levels[98], 1);
    EXPECT_EQ(levels[99], 0);
    EXPECT_TRUE(m.mech.insertCoin(0x04, 1));
}

TEST(CoinMech, PatternsAndTails)
{
    struct Case {
        const char* name;
        int position, on, off, tail;
        uint32_t pattern;
        int coin;
        int byteIndex;
        uint8_t mask;
        int raised, pulses, busy;
    };
    const Case cases[] = {
        // Bit 8: matrix bit 2 of byte position + 1.
        {"matrix bit", 4, 100, 5, 0, 0x100 | (1 << 3) | 2, 1, 5, 0x04, 70, 1, 75},
        {"note, two pulses, coin 7", 4, 100, 50, 0, 0x010010, 7, 4, 0x10, 200, 2, 300},
        {"note, two pulses, coin 3", 4, 100, 50, 0, 0x010010, 3, 4, 0x10, 100, 1, 150},
        {"tail after the last pulse", 4, 100, 5, 80, 0x01, 1, 4, 0x01, 100, 1, 185},
        {"matrix bit, pulse shorter than the lead", 4, 20, 5, 0, 0x100 | 3, 1, 4, 0x08, 1, 1, 1},
        // Pulses 0x001, 0x100 (the same input as a matrix bit, one tick) and 0x080.
        {"top bit set still ends", 4, 10, 5, 0, 0x80100001u, 9, 4, 0x01, 11, 2, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mech m(c.position, c.on, c.off, c.tail);
        ASSERT_TRUE(m.mech.insertCoin(c.pattern, c.coin));
        bool atStart = (m.matrix[size_t(c.byteIndex)] & c.mask) != 0;
        auto levels = m.run(c.byteIndex, c.mask);
        EXPECT_EQ(m.mech.state, 0);
        EXPECT_EQ(int(levels.size()), c.busy);
        EXPECT_EQ(raisedAndPulses(levels, atStart), (std::pair<int, int>{c.raised, c.pulses}));
        EXPECT_EQ(m.matrix[size_t(c.byteIndex)], 0);
    }
}

TEST(CoinMech, AddressesOutsideTheMatrixTouchNothing)
{
    struct Case {
        const char* name;
        int position;
        uint32_t pattern;
    };
    const Case cases[] = {
        {"no matrix byte, byte mask", -1, 0x01},
        {"matrix bit past the end", 30, 0x100 | (15 << 3) | 1},
        {"byte past the end", 40, 0x01},
        {"no matrix byte, matrix bit at offset 0", -1, 0x100 | 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mech m(c.position, 100, 5);
        std::array<uint8_t, 64> guard{};
        std::memcpy(guard.data(), m.matrix.data(), 32);
        ASSERT_TRUE(m.mech.insertCoin(c.pattern, 1));
        m.run(0, 0xFF);
        EXPECT_EQ(m.mech.state, 0);
        EXPECT_EQ(std::memcmp(guard.data(), m.matrix.data(), 32), 0);
    }
}

TEST(CoinMech, RefusesWithoutLengthAndClears)
{
    Mech m(0, 0, 0);
    EXPECT_FALSE(m.mech.insertCoin(1, 1));
    Mech n(0, 100, 5);
    n.mech.insertCoin(1, 1);
    n.mech.clear();
    EXPECT_EQ(n.mech.state, 0);
    EXPECT_TRUE(n.mech.insertCoin(1, 1));
}

// ---- entry sequences ----

struct EntryFixture : ::testing::Test {
    FakeSounds sounds;
    Z20CoinEntry entry{&sounds};
    std::vector<int> inserted;
    bool accept = true;
    bool locked = false;
    Z20CoinEntry::InsertFn insert = [this](int code) {
        inserted.push_back(code);
        return accept;
    };
    Z20CoinEntry::QueryFn lockedQuery = [this] { return locked; };
};

TEST_F(EntryFixture, CoinCreditedWhenTheSlotSoundEnds)
{
    EXPECT_TRUE(entry.coinEntry(10, insert));
    EXPECT_EQ(sounds.started, (std::vector<int>{22}));
    EXPECT_TRUE(inserted.empty());
    sounds.finishOne();
    EXPECT_EQ(inserted, (std::vector<int>{10}));
    EXPECT_EQ(sounds.reports.back().first, "coin in");
    EXPECT_EQ(sounds.started.back(), 23);
    sounds.finishAll();

    accept = false;
    entry.coinEntry(3, insert); // token kind
    EXPECT_EQ(sounds.started.back(), 44);
    sounds.finishOne();
    EXPECT_EQ(sounds.reports.back().first, "coin refused");
    EXPECT_EQ(sounds.started.back(), 24);
}

TEST_F(EntryFixture, CoinInsertedAtOnceWithoutSound)
{
    struct Case {
        const char* name;
        bool on, canStart;
        int code;
    };
    const Case cases[] = {
        {"sounds off", false, true, 10},
        {"sample cannot start", true, false, 10},
        {"kind without a sample", true, true, 30},
        {"code out of range", true, true, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inserted.clear();
        sounds.on = c.on;
        sounds.canStart = c.canStart;
        EXPECT_TRUE(entry.coinEntry(c.code, insert));
        EXPECT_EQ(inserted, (std::vector<int>{c.code}));
    }
}

TEST_F(EntryFixture, CoinButtonKindsAndLockOut)
{
    EXPECT_FALSE(entry.coinButton(48, 0, lockedQuery, insert)); // a note code
    EXPECT_TRUE(inserted.empty());

    struct Case {
        const char* name;
        int code, kindOverride;
        bool accepted, locked;
        int first, last;
        const char* report;
    };
    const Case cases[] = {
        {"standard", 10, 0, true, false, 22, 23, "coin in"},
        {"S10 refused", 55, 0, false, false, 35, 42, "coin refused"},
        {"S10 token accepted", 51, 0, true, false, 36, 41, "coin in"},
        {"S1 by override", 10, 5, true, false, 47, 49, "coin in"},
        {"drop slot plays nothing after", 10, 6, true, false, 28, 28, "coin in"},
        {"locked when the sound ends", 10, 3, true, true, 35, 42, "coin locked out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sounds.started.clear();
        sounds.reports.clear();
        inserted.clear();
        accept = c.accepted;
        locked = false;
        EXPECT_TRUE(entry.coinButton(c.code, c.kindOverride, lockedQuery, insert));
        locked = c.locked;
        sounds.finishOne();
        EXPECT_EQ(sounds.started.front(), c.first);
        EXPECT_EQ(sounds.started.back(), c.last);
        EXPECT_EQ(sounds.reports.back().first, c.report);
        EXPECT_EQ(inserted.size(), c.locked ? 0u : 1u);
        sounds.finishAll();
    }
    // An S1 slot that is locked plays its locked sound straight away.
    sounds.started.clear();
    locked = true;
    EXPECT_TRUE(entry.coinButton(10, 5, lockedQuery, insert));
    EXPECT_EQ(sounds.started, (std::vector<int>{27}));
    EXPECT_TRUE(sounds.playing.front().onEnd == nullptr);
}

TEST_F(EntryFixture, NoteButton)
{
    // Taken by another path (a validator): nothing else happens.
    EXPECT_TRUE(entry.noteButton(
        48, 10, lockedQuery, [](int) { return true; }, insert));
    EXPECT_TRUE(sounds.started.empty());

    // Plain note code: sound, then insert.
    EXPECT_TRUE(entry.noteButton(20, 10, lockedQuery, {}, insert));
    EXPECT_EQ(sounds.started.back(), 25);
    sounds.finishOne();
    EXPECT_EQ(inserted, (std::vector<int>{20}));
    EXPECT_EQ(sounds.reports.back().first, "note in");

    // Stacking codes without a stacking query: not taken.
    inserted.clear();
    entry.noteButton(47, 5, lockedQuery, {}, insert);
    sounds.finishOne();
    EXPECT_EQ(sounds.reports.back().first, "note not taken");
    EXPECT_EQ(sounds.started.back(), 30);
    EXPECT_TRUE(inserted.empty());
    sounds.finishAll();

    struct Case {
        int answer;
        size_t insertedAfterFirst;
        size_t insertedAtEnd;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}, {3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        inserted.clear();
        sounds.started.clear();
        entry.noteButton(48, 5, lockedQuery, {}, insert, [&] { return c.answer; });
        sounds.finishOne();
        EXPECT_EQ(inserted.size(), c.insertedAfterFirst);
        sounds.finishAll();
        EXPECT_EQ(inserted.size(), c.insertedAtEnd);
        if (c.answer >= 2)
            EXPECT_EQ(sounds.started.back(), 26);
    }

    // Locked slot: locked report and sample, no insert.
    inserted.clear();
    locked = true;
    entry.slotKind = 6;
    entry.noteButton(20, 5, lockedQuery, {}, insert);
    sounds.finishAll();
    EXPECT_EQ(sounds.reports.back().first, "note locked out");
    EXPECT_EQ(sounds.started.back(), 29);
    EXPECT_TRUE(inserted.empty());

    // Effects off: only codes 59-61 (or a locked query answering true) insert.
    sounds.on = false;
    locked = false;
    EXPECT_FALSE(entry.noteButton(20, 5, lockedQuery, {}, insert));
    EXPECT_TRUE(inserted.empty());
    EXPECT_TRUE(entry.noteButton(60, 5, lockedQuery, {}, insert));
    EXPECT_EQ(inserted, (std::vector<int>{60}));
}

TEST_F(EntryFixture, CoinAcceptorCreditGatedBySound)
{
    Z20CcTalkBus bus;
    Z20CcTalkCoin coin(bus, 0, 2);
    coin.r.inhibitMask = 0xFFFF;
    auto toAcceptor = [&](int code) { return coin.insertCoin(code); };
    entry.coinEntry(4, toAcceptor);
    bus.tick(1);
    EXPECT_EQ(coin.r.evCount, 0);
    sounds.finishOne();
    bus.tick(1);
    EXPECT_EQ(coin.r.evCount, 1);
    EXPECT_EQ(coin.r.events[0], 4);
}

// ---- note inhibit query ----

TEST(NoteAccepted, FollowsTheInhibits)
{
    auto set = buildMpu5CcTalk();
    Z20CcTalkNote* v = findNoteValidator(&set->bus);
    ASSERT_EQ(v, set->note.get());
    uint32_t logged = ~0u;
    v->r.masterInhibit = 1;
    v->r.inhibitMask = 0x0005;
    struct Case {
        int n;
        bool accepted;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, true}, {0, false}, {17, false}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(noteAccepted(v, c.n, logged), c.accepted);
    }
    v->r.masterInhibit = 0;
    EXPECT_FALSE(noteAccepted(v, 1, logged));
    EXPECT_FALSE(noteAccepted(nullptr, 1, logged));
    EXPECT_EQ(findNoteValidator(nullptr), nullptr);
    Z20CcTalkBus empty;
    EXPECT_EQ(findNoteValidator(&empty), nullptr);
}

// ---- pairing ----

struct PairingFixture : ::testing::Test {
    std::unique_ptr<Z20Mpu5CcTalk> set = buildMpu5CcTalk();
    Line line{set->bus};
    uint32_t desMask = 0x0F;
    double money = 0;
    int resets = 0;
    std::vector<std::string> lines;
    std::vector<std::pair<const char*, bool>> doors;
    CcTalkPairingHost host;
    Z20CcTalkPairing pairing;

    void SetUp() override
    {
        host.bus = &set->bus;
        host.desMask = &desMask;
        host.moneyIn = [this] { return money; };
        host.hardReset = [this] {
            ++resets;
            // The host's hard reset configures the devices again; they take their trusted bits.
            set->coin->configure(true);
            set->note->configure(true);
            set->hopper1->configure(100000, true);
            set->hopper2->configure(100000, true);
        };
        host.driverLoaded = [] { return true; };
        host.setDoorSwitch = [this](bool on) { doors.emplace_back("main", on); };
        host.setCashDoorSwitch = [this](bool on) { doors.emplace_back("cash", on); };
        host.cabinetType = 3;
        host.log = [this](const std::string& l) { lines.push_back(l); };
        set->hopperType[0] = set->hopperType[1] = 2;
        set->coin->configure(true);
        set->note->configure(true);
        set->hopper1->configure(100000, true);
        set->hopper2->configure(100000, true);
    }
    // The game keeps sending frames its devices cannot read.
    void failFrames(uint8_t address, int n)
    {
        for (int i = 0; i < n; ++i) {
            Bytes f = plainFrame(address, 254);
            f.back() ^= 1;
            line.ask(f);
        }
    }
};

TEST_F(PairingFixture, StartsAfterFailedFramesAndFinishesAfterTheLastChange)
{
    pairing.run(host, 10);
    EXPECT_EQ(pairing.state, 0);
    failFrames(2, 15);
    pairing.run(host, 10);
    EXPECT_EQ(pairing.state, 0);
    failFrames(2, 1);
    pairing.run(host, 10);
    ASSERT_EQ(pairing.state, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(set->bus.trustedMask, 0x0Fu);
    EXPECT_EQ(set->coin->diagBadRun, 0u);
    EXPECT_EQ(doors, (std::vector<std::pair<const char*, bool>>{{"main", true}, {"cash", true}}));
    EXPECT_NE(lines[0].find("address 2 not paired (16 failed frames"), std::string::npos) << lines[0];

    // The game takes the coin acceptor's key after 10 s; the hopper at 3 is reached at 20 s.
    pairing.run(host, 10000);
    line.ask(2, 111, {0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA});
    pairing.run(host, 1);
    EXPECT_EQ(set->bus.trustedMask, 0x0Eu);
    EXPECT_EQ(pairing.reached, 1u);
    pairing.run(host, 9999);
    line.ask(3, 254);
    pairing.run(host, 1);
    EXPECT_EQ(pairing.reached, 5u);
    EXPECT_NE(lines.back().find("reached address 3 at 20.0 s"), std::string::npos) << lines.back();
    pairing.run(host, 45000);
    EXPECT_EQ(pairing.state, 1);
    pairing.run(host, 1);
    EXPECT_EQ(pairing.state, 2);
    EXPECT_NE(lines.back().find("Trusted bits 14 not taken"), std::string::npos) << lines.back();
    EXPECT_EQ(set->bus.trustedMask, 0u);
    EXPECT_EQ(doors.back(), (std::pair<const char*, bool>{"cash", false}));
    pairing.run(host, 100000);
    EXPECT_EQ(resets, 1);
}

TEST_F(PairingFixture, EveryDeviceRegistered)
{
    desMask = 0x01;
    failFrames(2, 16);
    pairing.run(host, 1);
    ASSERT_EQ(pairing.state, 1);
    EXPECT_EQ(set->bus.trustedMask, 1u);
    line.ask(2, 111, {0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA});
    pairing.run(host, 5000);
    pairing.run(host, 45000);
    EXPECT_EQ(pairing.state, 1);
    pairing.run(host, 1);
    EXPECT_EQ(pairing.state, 2);
    EXPECT_EQ(lines.back(), "[ccTalk] pairing finished; every device registered\n");
}

TEST_F(PairingFixture, NeverAfterMoneyWasTaken)
{
    money = 1;
    failFrames(2, 16);
    pairing.run(host, 1);
    EXPECT_EQ(pairing.state, 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(set->bus.trustedMask, 0u);
    EXPECT_NE(lines[0].find("this session has taken money"), std::string::npos);
}

TEST_F(PairingFixture, OtherTriggersAndNonTriggers)
{
    struct Case {
        const char* name;
        uint32_t mask;
        std::function<void(PairingFixture&)> act;
        bool starts;
    };
    const Case cases[] = {
        {"device not in the game's DES mask", 0x02, [](PairingFixture& f) { f.failFrames(2, 20); }, false},
        {"key switches", 0x01, [](PairingFixture& f) { f.set->coin->diagKeySwitch = 8; }, true},
        {"a frame after a rejected key", 0x01, [](PairingFixture& f) { f.set->coin->diagKeyLost = 1; }, true},
        {"pairing disabled", 0x01,
         [](PairingFixture& f) {
             f.pairing.enabled = 0;
             f.failFrames(2, 20);
         },
         false},
        {"absent device", 0x04,
         [](PairingFixture& f) {
             f.set->hopper1->r.notPresent = 1;
             f.failFrames(3, 20);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pairing = Z20CcTalkPairing{};
        set->bus.trustedMask = 0;
        set->hopper1->r.notPresent = 0;
        for (Z20CcTalkDevice* d : set->bus.devices()) {
            d->diagBadRun = d->diagKeySwitch = d->diagKeyLost = 0;
            d->diagKeyRejected = 0;
        }
        desMask = c.mask;
        c.act(*this);
        pairing.run(host, 1);
        EXPECT_EQ(pairing.state == 1, c.starts);
    }
}

TEST(PairingDoors, CashDoorRules)
{
    struct Case {
        int type;
        bool latch;
        int cashSwitch;
        bool cash;
    };
    const Case cases[] = {{3, false, 255, true}, {36, false, 255, true}, {16, false, 5, false},
                          {16, true, 255, true}, {1, false, 255, false}, {1, false, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto set = buildMpu5CcTalk();
        set->coin->diagBadRun = 16;
        set->coin->r.encAnswered = 1;
        uint32_t mask = 1;
        bool cashOpened = false;
        CcTalkPairingHost host;
        host.bus = &set->bus;
        host.desMask = &mask;
        host.driverLoaded = [] { return true; };
        host.setCashDoorSwitch = [&](bool on) { cashOpened = on; };
        host.cabinetType = c.type;
        host.cashDoorLatch = c.latch;
        host.cashDoorSwitch = c.cashSwitch;
        host.log = [](const std::string&) {};
        Z20CcTalkPairing p;
        p.run(host, 1);
        ASSERT_EQ(p.state, 1);
        EXPECT_EQ(cashOpened, c.cash);
    }
}

} // namespace
