#include "devices/firstgen.h"

#include "legacyblock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(FirstGenLamps, PersistenceAndHeldLamps)
{
    lamps l;
    l.strobeColumn(0x01, 2, 0, 18);
    EXPECT_EQ(l.lamp[16], 18);
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.colmn, 16);
    l.setLamp(5, true);
    EXPECT_EQ(l.lamp[5], 255);
    EXPECT_EQ(l.on, 2);
    for (int t = 1; t <= 18; ++t) {
        const bool dark = l.decay(lamps::kLamps);
        EXPECT_EQ(dark, t == 18) << t;
        EXPECT_EQ(l.lamp[16] != 0, t < 18) << t;
    }
    EXPECT_EQ(l.lamp[5], 255) << "a held lamp never decays";
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.updated[16], 2);

    // Switching a strobed lamp to held does not count it lit twice.
    l.strobeColumn(0x01, 2, 0, 18);
    l.setLamp(16, true);
    EXPECT_EQ(l.on, 2);
    l.setLamp(16, false);
    l.setLamp(5, false);
    EXPECT_EQ(l.on, 0);
    l.setLamp(700, true);
    l.setLamp(-1, true);
    l.strobeColumn(0xFF, 100, 0, 18);
    EXPECT_EQ(l.on, 0) << "lamps outside 0-639 are ignored";
}

TEST(FirstGenLamps, SetCountSaturates)
{
    lamps l;
    for (int i = 0; i < 70000; ++i) {
        l.setLamp(3, true);
    }
    EXPECT_EQ(l.acc_set[3], 65535);
}

TEST(FirstGenLamps, ExtenderWriters)
{
    lamps l;
    l.extenderColumn(8 * 30 + 3); // bits 31 - 30 = 1: row 0 of column (3 | 16)
    EXPECT_EQ(l.lamp[19 * 8], 18);
    EXPECT_EQ(l.lamp[19 * 8 + 1], 0);
    l.extenderColumn(248);
    EXPECT_EQ(l.on, 1) << "values above 247 are ignored";

    lamps a;
    a.extenderStrobeA(0x03, 1, true); // bit 7 equals last_b7: nothing
    EXPECT_EQ(a.on, 0);
    a.extenderStrobeA(0x83, 1, true);
    EXPECT_EQ(a.lamp[1 * 8 + 192 - 64], 18);
    EXPECT_EQ(a.lamp[1 * 8 + 192 - 64 + 1], 18);
    EXPECT_EQ(a.sense, 1);
    EXPECT_EQ(a.last_b7, 1);
    a.extenderStrobeA(0x04, 2, false);
    EXPECT_EQ(a.on, 2) << "without enable only the sense and the edge are taken";
    EXPECT_EQ(a.last_b7, 0);

    lamps b;
    b.extenderStrobeB(0x81, 1, true);
    EXPECT_EQ(b.toggle, 1);
    EXPECT_EQ(b.lamp[(1 + 16) * 8], 10);
    b.extenderStrobeB(0x81, 1, true);
    EXPECT_EQ(b.toggle, 0);
    b.extenderStrobeB(0x01, 1, true);
    EXPECT_EQ(b.lamp[(1 + 24) * 8], 10);
}

TEST(FirstGenLamps, SerialMessage)
{
    lamps l;
    // Columns 0 and 2 present, column 2 carries an extra byte.
    const uint8_t msg[] = {0xA0, 0x20, 0x81, 0x02, 0x99};
    EXPECT_EQ(l.writeMessage(msg, 5, 0, 1), 5);
    EXPECT_EQ(l.lamp[128 + 0], 40);
    EXPECT_EQ(l.lamp[128 + 0 + 8 * 7], 40);
    EXPECT_EQ(l.lamp[128 + 2 + 8], 40);
    EXPECT_EQ(l.on, 3);
    const uint8_t off[] = {0x80, 0x00, 0x01};
    EXPECT_EQ(l.writeMessage(off, 3, 0, 1), 3);
    EXPECT_EQ(l.lamp[128 + 8 * 7], 0);
    EXPECT_EQ(l.on, 2);
    const uint8_t cut[] = {0xFF, 0xFF, 0x01};
    EXPECT_EQ(l.writeMessage(cut, 3, 0, 0), 3) << "a short message stops at its end";
    EXPECT_EQ(l.writeMessage(cut, 1, 0, 0), 0);
    EXPECT_EQ(l.writeMessage(cut, 3, 600, 4), 3) << "lamps past the end are ignored";
}

TEST(FirstGenLamps, LegacyBlock)
{
    lamps l;
    l.strobeColumn(0xFF, 0, 0, 12);
    l.setLamp(319, true);
    l.setLamp(400, true);
    l.data = 9;
    l.sense = 1;
    l.last_b7 = 1;
    l.last_b6 = 1;
    auto r = reloaded(l);
    for (int i = 0; i < 320; ++i) {
        EXPECT_EQ(r->lamp[static_cast<size_t>(i)], l.lamp[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(r->lamp[400], 0) << "only lamps 0-319 are in the block";
    EXPECT_EQ(r->colmn, 7);
    EXPECT_EQ(r->data, 9);
    EXPECT_EQ(r->sense, 1);
    EXPECT_EQ(r->last_b6, 1);
    EXPECT_EQ(r->on, 9);
    for (uint8_t u : r->updated) {
        ASSERT_NE(u, 0);
    }
}

TEST(FirstGenLed, Writers)
{
    struct Case {
        const char* name;
        void (*write)(led&);
        int digit;
        uint8_t pattern;
        uint8_t time;
    };
    const Case cases[] = {
        {"setDigit", [](led& d) { d.setDigit(0x3F, 2, 1); }, 1 * 8 - 2 + 7, 0x3F, 15},
        {"strobeDigitInverted", [](led& d) { d.strobeDigitInverted(0, 0xF0, 3); }, 4, 0x0F, 15},
        {"setDigitWired", [](led& d) { d.setDigitWired(0x51, 2); }, 5, 0x54, 15},
        {"strobeRows", [](led& d) { d.strobeRows(0x02, 0x00, 1); }, 7 - 1 + 8, 0xFF, 20},
        {"setBcd", [](led& d) { d.setBcd(7, 3); }, 3, 0x07, 30},
        {"setDigitHeld", [](led& d) { d.setDigitHeld(0x12, 39); }, 39, 0x12, 0},
        {"setDigitLong", [](led& d) { d.setDigitLong(0x12, 20); }, 20, 0x12, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        led d;
        c.write(d);
        EXPECT_EQ(d.digits[static_cast<size_t>(c.digit)], c.pattern);
        EXPECT_EQ(d.time[static_cast<size_t>(c.digit)], c.time);
        EXPECT_EQ(d.updated[static_cast<size_t>(c.digit)], 2);
    }
}

TEST(FirstGenLed, IgnoredWrites)
{
    led d;
    d.setBcd(5, 0);
    d.setBcd(12, 0);
    EXPECT_EQ(d.digits[0], 0x6D) << "codes 10-15 keep the old pattern";
    d.setDigit(0, 0, 0);
    d.strobeDigitInverted(0, 0xFF, 0);
    d.setDigitLong(0, 1);
    d.setDigitHeld(0x7F, 40);
    d.setDigitHeld(0x7F, -1);
    d.setDigit(0x7F, 0, 200); // digit past 39
    d.strobeDigitInverted(-5, 0x00, 7);
    for (int i = 1; i < 40; ++i) {
        EXPECT_EQ(d.digits[static_cast<size_t>(i)], 0) << i;
    }
    // strobeRows takes only the strobes newly set since the last call.
    d.strobeRows(0x01, 0xFE, 0);
    EXPECT_EQ(d.digits[7], 0x01);
    d.strobeRows(0x03, 0xFD, 0);
    EXPECT_EQ(d.digits[7], 0x01) << "strobe 0 was already set";
    EXPECT_EQ(d.digits[15], 0x02);
}

TEST(FirstGenLed, DecayPlanesAndState)
{
    led d;
    d.setBcd(1, 0);
    d.setDigitHeld(0x40, 1);
    for (int t = 0; t < 30; ++t) {
        d.decay();
    }
    EXPECT_EQ(d.digits[0], 0);
    EXPECT_EQ(d.digits[1], 0x40) << "held";

    d.segcount[2 * 8 + 3] = 2;
    d.digits[2] = 0x08;
    d.decay();
    EXPECT_EQ(d.digits[2], 0x08);
    d.decay();
    EXPECT_EQ(d.digits[2], 0x00);

    led p;
    // Planes a and c: a lights digits 8 and 9, c lights digit 15.
    const uint8_t planes[] = {0xA0, 0x03, 0x80};
    EXPECT_EQ(p.writePlanes(planes, 3, 0, 1), 3);
    EXPECT_EQ(p.digits[8], 0x01);
    EXPECT_EQ(p.digits[9], 0x01);
    EXPECT_EQ(p.digits[15], 0x04);
    EXPECT_EQ(p.writePlanes(planes, 3, 0, 4), 3) << "digits past 39 are skipped";
    EXPECT_EQ(p.writePlanes(planes, 2, 0, 1), 2);

    p.setDigitLong(0x55, 39);
    auto r = reloaded(p);
    EXPECT_EQ(r->digits, p.digits);
    EXPECT_EQ(r->time, p.time);
    EXPECT_EQ(r->updated[0], 2);
}

TEST(FirstGenReels, StepsAndOptos)
{
    reels r;
    EXPECT_EQ(r.pos[0], 2);
    // From position 2 (phase 2, table row 1) pattern 2 steps +1.
    r.stepReel(2, 0);
    EXPECT_EQ(r.pos[0], 3);
    EXPECT_EQ(r.reelpos[0], 93);
    EXPECT_EQ(r.changed[0], 1);
    EXPECT_EQ(r.optos & 0x40, 0x40) << "kind 0 window covers 93-3";
    r.stepReel(4, 0); // row 2: +2
    EXPECT_EQ(r.pos[0], 5);
    EXPECT_EQ(r.optos & 0x40, 0);

    struct Case {
        int kind;
        int pos;
        bool lit;
    };
    const Case cases[] = {{0, 93, true}, {0, 4, false}, {1, 5, true}, {1, 11, true}, {1, 12, false},
                          {2, 2, true},  {2, 3, false}, {3, 1, true}, {3, 4, true},  {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.pos);
        reels k;
        k.flag[2] = static_cast<uint8_t>(c.kind);
        k.pos[2] = c.pos;
        k.stepReel(0, 2); // no move, optos recomputed
        EXPECT_EQ((k.optos & 0x10) != 0, c.lit);
    }

    reels w;
    const int32_t classic = 1;
    w.classicWiring = &classic;
    w.pos[0] = 95;
    w.stepReel(1, 0);
    EXPECT_EQ(w.optos, 0) << "classic wiring leaves the optos alone";
}

TEST(FirstGenReels, NibbleWriters)
{
    reels r;
    r.writeReels01(0x42);
    EXPECT_EQ(r.old[0], 2);
    EXPECT_EQ(r.old[1], 4);
    const int p0 = r.pos[0];
    r.writeReels01(0x02);
    EXPECT_EQ(r.pos[0], p0) << "a repeated nibble is ignored";
    EXPECT_EQ(r.old[1], 4) << "a zero nibble is ignored";
    r.writeReels23(0x20);
    EXPECT_EQ(r.old[3], 2);
    EXPECT_EQ(r.old[2], 0);

    reels a, b;
    a.writeReel4(0x80 | 0x01); // bits 7 and 0: pattern 9
    b.stepReel(9, 4);
    EXPECT_EQ(a.pos[4], b.pos[4]);
    reels c;
    c.writeReels45(0x22);
    c.writeReels45(0x22);
    EXPECT_NE(c.pos[4], 2) << "no repeat check";
    EXPECT_EQ(c.pos[4], c.pos[5]);
    c.stepReel(2, 10);
    c.stepReel(2, -1);
}

TEST(FirstGenReels, LegacyBlock)
{
    reels r;
    r.writeReels01(0x42);
    r.mux = 3;
    r.optos = 0x28;
    r.pos[9] = 77;
    auto out = reloaded(r);
    EXPECT_EQ(out->pos, r.pos);
    EXPECT_EQ(out->old, r.old);
    EXPECT_EQ(out->reelpos, r.reelpos);
    EXPECT_EQ(out->mux, 3);
    EXPECT_EQ(out->optos, 0x28);
    for (uint8_t ch : out->changed) {
        EXPECT_EQ(ch, 1);
    }
    // Positions are four bytes each, low byte first.
    std::vector<uint8_t> block(reels::kStateSize);
    uint8_t* w = block.data();
    r.save(w);
    EXPECT_EQ(block[2 + 9 * 4], 77);
    // A position out of range in a damaged block is brought back onto the reel.
    block[2] = 0xFF;
    block[3] = 0x01;
    const uint8_t* c = block.data();
    out->load(c);
    EXPECT_GE(out->pos[0], 0);
    EXPECT_LT(out->pos[0], 96);
}

TEST(FirstGenMeters, CountdownOutputLevelAndState)
{
    meters m;
    m.delay = 3;
    EXPECT_FALSE(m.tick());
    EXPECT_FALSE(m.tick());
    EXPECT_TRUE(m.tick());
    EXPECT_FALSE(m.tick()) << "stays at 0";
    m.meter_on = 5;
    m.state = 2;
    m.delay = 1234567;
    m.changed = 1;
    auto r = reloaded(m);
    EXPECT_EQ(r->meter_on, 5);
    EXPECT_EQ(r->state, 2);
    EXPECT_EQ(r->delay, 1234567);
    EXPECT_EQ(r->changed, 1);

    OutputLevel o;
    EXPECT_FALSE(o.setOutputLevel(0));
    EXPECT_TRUE(o.setOutputLevel(7));
    EXPECT_EQ(o.on, 1);
    EXPECT_EQ(o.hold, 10);
    EXPECT_TRUE(o.setOutputLevel(0));
    EXPECT_EQ(o.on, 0);
    EXPECT_EQ(o.hold, 0);

    latchWithChangeMask l;
    EXPECT_TRUE(l.write(0x00F0));
    EXPECT_FALSE(l.write(0x00F0));
    EXPECT_TRUE(l.write(0x0F00));
    EXPECT_EQ(l.changed, 0x0FF0);
}

TEST(FirstGenHopper, PaysCoinsWhileTheMotorRuns)
{
    hopper h;
    h.setMotor(true);
    EXPECT_EQ(h.timer, 400);
    std::vector<int> coinEdges;
    uint8_t last = 0;
    for (int t = 1; t <= 400 + 700 + 5 + 700 + 15 + 700; ++t) {
        h.tick();
        if (h.coin != last) {
            coinEdges.push_back(t);
            last = h.coin;
        }
    }
    EXPECT_EQ(coinEdges, (std::vector<int>{400, 400 + 700 + 5, 400 + 700 + 5 + 700 + 15}));
    h.setMotor(false);
    for (int t = 0; t < 5000; ++t) {
        h.tick();
    }
    EXPECT_EQ(h.coin, 0);
    EXPECT_EQ(h.timer, 0) << "stops after the coin in flight";

    EXPECT_EQ(h.senseBits(0x10), 0);
    h.setOptoDrive(true);
    EXPECT_EQ(h.senseBits(0x10), 0x10);
    h.coin = 1;
    EXPECT_EQ(h.senseBits(0x10), 0);
}

TEST(FirstGenHopper, LegacyBlockHighByteFirst)
{
    hopper h;
    h.timer = 0x1234;
    h.motor = 1;
    h.coin = 1;
    h.opto_drive = 1;
    std::vector<uint8_t> block(hopper::kStateSize);
    uint8_t* w = block.data();
    h.save(w);
    EXPECT_EQ(block, (std::vector<uint8_t>{0x12, 0x34, 1, 1, 1}));
    auto r = reloaded(h);
    EXPECT_EQ(r->timer, 0x1234);
    EXPECT_EQ(r->motor, 1);
    EXPECT_EQ(r->coin, 1);
    EXPECT_EQ(r->opto_drive, 1);
}

TEST(FirstGenSerialLink, TransmitterReceiverAndTimer)
{
    SerialLink link;
    EXPECT_EQ(link.out, 1);
    link.txData = 0xB2;
    std::vector<int> sent;
    for (int step = 0; step < 11; ++step) {
        link.transmitStep();
        sent.push_back(link.out);
    }
    // Step 0 only advances; then the eight bits from bit 0; then the line rests high.
    const std::vector<int> expected = {1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1};
    EXPECT_EQ(sent, expected);

    link.timer = 2;
    EXPECT_FALSE(link.tick());
    EXPECT_TRUE(link.tick());
    EXPECT_EQ(link.out, 0);
    EXPECT_EQ(link.txStep, 0);
    EXPECT_FALSE(link.tick()) << "a stopped timer stays stopped";

    struct Case {
        const char* name;
        std::vector<int> bits;
        uint8_t received;
        uint8_t data;
    };
    const Case kCases[] = {
        {"a framed byte", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1}, 1, 0x55},
        {"a missing stop bit starts over", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 0, 0x00},
        {"nothing without a start bit", {1, 1, 1, 1}, 0, 0x00},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SerialLink rx;
        for (int bit : c.bits)
            rx.receive(bit);
        EXPECT_EQ(rx.received, c.received);
        EXPECT_EQ(rx.rxData, c.data);
    }
}

} // namespace
