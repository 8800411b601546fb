// The MPU4 board's display, LED latches, datapak link, trackball, plasma link and reel settling,
// driven through the board's bus as its program would.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "base/trackball.h"
#include "drivers/mpu4.h"
#include "mpu4idleboard.h"
#include "tools/asm6809.h"

namespace {

struct LinkBoard : IdleMpu4Board {
    // Clocks a byte into the display, most significant bit first, on falling clock edges.
    void alphaByte(uint8_t v, bool swap)
    {
        for (int i = 7; i >= 0; --i) {
            c2(0x0A00, false, (v >> i) & 1); // data on IC3 CA2
            c2(swap ? 0x0A00 : 0x0F00, true, 1);
            c2(swap ? 0x0A00 : 0x0F00, true, 0);
        }
    }
    void alphaEnable(bool swap, int level) { c2(swap ? 0x0F00 : 0x0A00, true, level); }
};

std::string shownText(const MPU4_20& b)
{
    std::string s;
    for (int32_t c : b.alpha.shown)
        s += static_cast<char>((c & 0x3F) ? (c & 0x3F) + ((c & 0x3F) < 0x20 ? 0x40 : 0) : ' ');
    return s;
}

} // namespace

TEST(Mpu4Display, TextAndBrightnessOnBothWirings)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped lines" : "normal lines");
        LinkBoard bd;
        bd.b->alphaSwap = swap ? 1 : 0;
        bd.reset();
        EXPECT_EQ(bd.b->alphaRecBright, -1);
        bd.alphaEnable(swap, 0);
        bd.alphaEnable(swap, 1);
        for (char ch : std::string("CREDIT 5"))
            bd.alphaByte(static_cast<uint8_t>(ch), swap);
        bd.alphaByte(0xE7, swap); // brightness 7
        EXPECT_EQ(shownText(*bd.b).substr(0, 8), "CREDIT 5");
        EXPECT_EQ(bd.b->alphaRecBright, 7);
        // Enable low blanks the display.
        bd.alphaEnable(swap, 0);
        EXPECT_EQ(bd.b->alpha.shown[0], 0);
    }
}

TEST(Mpu4Display, DisplayIgnoredWhileAPlasmaBoardHoldsTheLines)
{
    LinkBoard bd;
    bd.reset();
    bd.b->plasma = 1;
    bd.alphaEnable(false, 1);
    bd.alphaByte('A', false);
    EXPECT_EQ(bd.b->alpha.shown[0], 0);
}

TEST(Mpu4Led, FiveLatchWiringsByLedType)
{
    // Digit = 8 x latch + 7 - strobe; the pattern is the first lit sample of the strobe.
    struct Case {
        const char* name;
        int ledType;
        uint16_t enableReg; // the port whose low bits enable the latches
        uint8_t enable;     // latch 0 enabled (active low)
        uint8_t ic4;        // IC4 port A as written
        uint8_t pattern;    // the digit's segments
    };
    const Case cases[] = {
        {"type 1: IC5 PB0-PB2, inverted data", 1, 0x0C02, 0x06, 0xC0, 0x3F},
        {"type 4: IC5 PB0-PB2, plain data", 4, 0x0C02, 0x06, 0x3F, 0x3F},
        {"type 2: IC5 PA0-PA4, inverted data", 2, 0x0C00, 0x1E, 0xF9, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBoard bd;
        bd.b->ledType = c.ledType;
        bd.reset();
        bd.outputs(0x0B00);
        bd.outputs(0x0C00);
        bd.setStrobe(1);
        bd.setStrobe(3);
        bd.run(200);
        bd.b->write(0x0B00, c.ic4);
        bd.b->write(c.enableReg, c.enable);
        bd.run(2000);
        bd.b->write(c.enableReg, 0xFF);
        bd.run(200);
        bd.setStrobe(4);
        bd.b->write(c.enableReg, 0xFF); // the next write after the strobe change integrates
        EXPECT_EQ(bd.b->led.segs[7 - 3], c.pattern);
        EXPECT_EQ(bd.b->led.segs[8 + 7 - 3], 0);
    }
}

namespace {

// Bit-bangs one byte from the board towards the datapak on IC5 CA2 at 1433 cycles a bit: start,
// eight data bits least significant first, stop.
void sendToDatapak(LinkBoard& bd, uint8_t v)
{
    bd.c2(0x0C00, false, 0);
    bd.run(1433);
    for (int i = 0; i < 8; ++i) {
        bd.c2(0x0C00, false, (v >> i) & 1);
        bd.run(1433);
    }
    bd.c2(0x0C00, false, 1);
    bd.run(3 * 1433);
}

} // namespace

TEST(Mpu4Datapak, MessagesAndSoundCardReplies)
{
    LinkBoard bd;
    bd.b->protocol = 1;
    bd.reset();
    bd.c2(0x0C00, false, 1);
    bd.run(3000);
    // Type 0x75 carries a length: 0x75, 1, 0, then the sum of the bytes before it.
    for (uint8_t v : {0x75, 0x01, 0x00, 0x76})
        sendToDatapak(bd, v);
    EXPECT_EQ(bd.b->datapak.replyLeft, 2);
    EXPECT_EQ(bd.b->datapak.reply[0], 'X');
    EXPECT_EQ(bd.b->datapak.reply[1], 15);
    // The reply leaves on the data port after the datapak's pause.
    EXPECT_EQ(bd.b->dataPort.txState, 10);
    bd.run(50000);
    EXPECT_NE(bd.b->dataPort.txState, 10);

    // A short message (type below 0x60) completes at its second byte and is acknowledged.
    LinkBoard short_;
    short_.reset();
    short_.c2(0x0C00, false, 1);
    short_.run(3000);
    sendToDatapak(short_, 0x10);
    EXPECT_EQ(short_.b->datapak.count, 1);
    sendToDatapak(short_, 0x10);
    EXPECT_EQ(short_.b->datapak.count, 0);
    EXPECT_EQ(short_.b->datapak.reply[0], 0x06);
}

TEST(Mpu4Datapak, SoundCardCommands)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
        int length;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {"ready query", {0x75, 0x01, 0x00}, 2, {'X', 15}},
        {"ready query, busy", {0x75, 0x01, 0x03}, 2, {'X', 0}},
        {"stop of a voice past 7", {0x72, 0x01, 0x09}, 1, {'X'}},
        {"status", {0x74, 0x00}, 2, {'X', 0}},
        {"play with length 4", {0x71, 0x04, 0x00, 0x05, 0x00, 0x00}, 1, {'X'}},
        {"play with another length", {0x71, 0x03, 0x00, 0x05}, 0, {}},
        {"unknown", {0x40, 0x00}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBoard bd;
        uint8_t reply[20] = {};
        EXPECT_EQ(bd.b->datapakCommand(static_cast<int>(c.message.size()), c.message.data(), reply),
                  c.length);
        for (size_t i = 0; i < c.reply.size(); ++i)
            EXPECT_EQ(reply[i], c.reply[i]);
    }
}

namespace {

int32_t polls()
{
    return 1;
}

} // namespace

TEST(Mpu4Trackball, PhasesFollowTheCursor)
{
    LinkBoard bd;
    bd.b->videoMode = 1;
    bd.reset();
    TrackballState& in = trackballState();
    in = TrackballState{};
    in.captureCallback = polls;
    in.resolution = 4;
    in.resolution500 = 10;
    auto readPins = [&] {
        bd.b->write(0x0C01, 0x04);
        return bd.b->read(0x0C00);
    };
    readPins(); // the first poll centres on the cursor
    EXPECT_EQ(bd.b->tbA, 0);

    in.totalX += 4; // one step right
    readPins();
    EXPECT_EQ(bd.b->tbA, 1);
    EXPECT_EQ(bd.b->tbB, 1);
    EXPECT_EQ(readPins() & 0xF0, 0x40 | 0x20);

    in.totalX += 12; // three steps, beyond the threshold: two phase steps and the speed code
    readPins();
    EXPECT_EQ(bd.b->tbA, 3);
    EXPECT_EQ(bd.b->tbLastX, 4 + 8);
    EXPECT_EQ(readPins() & 0x0C, 12);

    // Reversing re-centres the accounting for one poll; the left movement after it counts.
    in.totalX -= 12;
    const uint8_t a = bd.b->tbA;
    readPins();
    EXPECT_EQ(bd.b->tbA, a);
    in.totalX -= 4;
    readPins();
    EXPECT_EQ(bd.b->tbA, (a + 3) & 3);

    // Without a captured trackball nothing moves.
    in.captureCallback = nullptr;
    const uint8_t held = bd.b->tbA;
    in.totalX += 40;
    readPins();
    EXPECT_EQ(bd.b->tbA, held);
    in = TrackballState{};
}

TEST(Mpu4Trackball, TheRecordsLoggingFlagTracesThePoll)
{
    LinkBoard bd;
    bd.b->videoMode = 1;
    bd.reset();
    TrackballState& in = trackballState();
    in = TrackballState{};
    in.captureCallback = polls;
    in.resolution = 4;
    in.resolution500 = 2000;
    auto readPins = [&] {
        bd.b->write(0x0C01, 0x04);
        return bd.b->read(0x0C00);
    };
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging);
        in.logging = logging;
        readPins();
        in.totalX += 4;
        testing::internal::CaptureStderr();
        readPins();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("[TRACKBALL] Cursor") != std::string::npos, logging) << err;
        EXPECT_GT(in.polls.load(), 0);
    }
    in = TrackballState{};
}

TEST(Mpu4Plasma, BytesTowardsThePlasmaBoard)
{
    LinkBoard bd;
    Z20Scc8530 scc;
    bd.reset();
    bd.b->plasma = 1;
    bd.b->plasmaScc = &scc;
    int resets = 0;
    bd.b->plasmaReset = [&] { ++resets; };
    auto clockBit = [&](int bit) {
        bd.c2(0x0A00, false, bit);
        bd.c2(0x0F00, true, 1);
        bd.c2(0x0F00, true, 0);
    };
    bd.b->write(0x0A01, 0x00); // IC3 CA2 as an input asks for a plasma reset, once
    bd.b->write(0x0A01, 0x00);
    EXPECT_EQ(resets, 1);
    clockBit(1); // idle
    clockBit(1);
    clockBit(0); // start
    const uint8_t v = 0xA6;
    for (int i = 0; i < 8; ++i)
        clockBit((v >> i) & 1);
    clockBit(1); // stop
    EXPECT_EQ(scc.ch[0].rxCount, 1);
    EXPECT_EQ(scc.ch[0].rx[0], v);
    EXPECT_EQ(scc.ch[0].rr[0] & 0x01, 0x01);
    // CA2 as a manual output re-arms the reset.
    bd.b->write(0x0A01, 0x00);
    EXPECT_EQ(resets, 2);
}

TEST(Mpu4Reels, SettleStopsBouncesAndEndsTheirSounds)
{
    struct Case {
        const char* name;
        int kind;
        int bounceProfile;
        bool bounceSwitch;
        uint32_t quiet; // cycles since the last step when the reel counts as stopped
        bool bounces;
    };
    const Case cases[] = {
        {"bounce profile 1", 0, 1, true, 75001, true},
        {"bounce switched off", 0, 1, false, 50001, false},
        {"no profile", 1, 0, true, 75001, false},
        {"kind outside the table", 40, 0, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBoard bd;
        bd.reset();
        bd.b->fx.mask = 31; // reel sounds on, so stops are not held behind pending starts
        Z20Reels& rb = bd.b->reels;
        Z20Reels::Reel& r = rb.r[0];
        r.kind = c.kind;
        r.f88 = c.bounceProfile;
        // Twelve forward steps through the phase patterns.
        static constexpr int kPhase[8] = {1, 3, 2, 6, 4, 12, 8, 9};
        for (int i = 1; i <= 12; ++i)
            rb.step(0, kPhase[i % 8]);
        ASSERT_TRUE(r.moving);
        rb.now = r.lastStep + c.quiet - 1;
        bd.b->settleReels(c.bounceSwitch);
        EXPECT_TRUE(r.moving);
        rb.now = r.lastStep + c.quiet;
        // The call that stops a bouncing reel shows the bounce's first frame.
        EXPECT_EQ(bd.b->settleReels(c.bounceSwitch), c.bounces);
        EXPECT_FALSE(r.moving);
        EXPECT_EQ(rb.soundStop, 0u);
        if (c.bounces) {
            EXPECT_FLOAT_EQ(r.bounce, static_cast<float>(r.dir) * 0.15f);
            for (int i = 0; i < 19; ++i)
                EXPECT_FALSE(bd.b->settleReels(true));
            EXPECT_TRUE(bd.b->settleReels(true));
            EXPECT_FLOAT_EQ(r.bounce, static_cast<float>(r.dir) * -0.2f);
        } else {
            EXPECT_EQ(rb.active, 0u);
        }
    }
}
