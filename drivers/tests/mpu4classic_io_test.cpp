// The first-generation MPU4's sound and expansion wiring: the MSM6376 control and the YM2413 on
// pia9, the AY bus on ic5 and ic6, the serial link, the lamp extenders, the LED types and the
// reel types that the meters' port drives.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "drivers/tmpu4classic.h"
#include "sound/core/sample.h"

namespace {

// An idle loop at 0xC000 (BRA *) with the reset vector pointing there.
std::vector<uint8_t> mpu4IoIdleImage()
{
    std::vector<uint8_t> image(0x4000, 0x12);
    image[0] = 0x20;
    image[1] = 0xFE;
    image[0x3FFE] = 0xC0;
    image[0x3FFF] = 0x00;
    return image;
}

// An engine whose tunes 1-3 exist.
std::unique_ptr<Sample> mpu4IoEngine()
{
    auto engine = std::make_unique<Sample>();
    std::vector<uint8_t> rom(480, 0);
    for (int t = 1; t <= 3; ++t) {
        const size_t start = rom.size();
        rom[static_cast<size_t>(4 * t + 1)] = static_cast<uint8_t>(start >> 8);
        rom[static_cast<size_t>(4 * t + 2)] = static_cast<uint8_t>(start);
        for (uint8_t b : {0x20, 0x11, 0x22, 0x33, 0x44, 0x55, 0})
            rom.push_back(b);
    }
    engine->decodeImage(rom, 15);
    return engine;
}

struct Mpu4IoRig {
    std::unique_ptr<Sample> engine = mpu4IoEngine();
    uint8_t sampled = 1;
    std::unique_ptr<TMPU4> d = std::make_unique<TMPU4>("game.", "", nullptr);
    std::array<uint8_t, 32> matrix{};

    explicit Mpu4IoRig(Mpu4ClassicConfig config = {})
    {
        config.engine = engine.get();
        config.sampledFlag = &sampled;
        configureMpu4Classic(*d, config, matrix.data());
        d->placeRoms({mpu4IoIdleImage()});
        d->hard_reset();
    }
    MPU4& b() { return d->board; }
    // Port A (B) of the PIA at base: DDR as given, then the output register selected.
    void portA(uint16_t base, uint8_t ddr)
    {
        b().write(static_cast<uint16_t>(base + 1), 0x00);
        b().write(base, ddr);
        b().write(static_cast<uint16_t>(base + 1), 0x04);
    }
    void portB(uint16_t base, uint8_t ddr)
    {
        b().write(static_cast<uint16_t>(base + 3), 0x00);
        b().write(static_cast<uint16_t>(base + 2), ddr);
        b().write(static_cast<uint16_t>(base + 3), 0x04);
    }
    // CA2 (CB2) as an output at the level given.
    void ca2(uint16_t base, int level) { b().write(static_cast<uint16_t>(base + 1), level ? 0x3C : 0x34); }
    void cb2(uint16_t base, int level) { b().write(static_cast<uint16_t>(base + 3), level ? 0x3C : 0x34); }
    // Channel 1 of the phrase player: the phrase on port A, ST falling with OE high.
    void phrase(int n)
    {
        b().write(0x0880, static_cast<uint8_t>(n));
        b().write(0x0882, 0x02);
        b().write(0x0882, 0x03);
    }
    uint8_t status() { return b().read(0x0882) & 0xC0; }
};

TEST(Mpu4ClassicSound, PhrasePlayerOnPia9)
{
    Mpu4IoRig rig;
    rig.portA(0x0880, 0xFF);
    rig.portB(0x0880, 0x3F); // bits 6 and 7 read the player's NAR and busy lines
    rig.b().write(0x0882, 0x03);
    EXPECT_EQ(rig.status(), 0xC0) << "idle: NAR and not busy";

    rig.phrase(1);
    EXPECT_TRUE(rig.engine->voice[0].active);
    EXPECT_EQ(rig.engine->voice[0].tune, 1);
    EXPECT_EQ(rig.b().msm.playing[0], 1);
    EXPECT_EQ(rig.status(), 0x00) << "busy, and NAR low after the strobe";

    // NAR comes back after 45 steps; a phrase then waits for the voice to end.
    for (int i = 0; i < 50; ++i)
        rig.b().step();
    EXPECT_EQ(rig.status(), 0x80);
    rig.phrase(2);
    EXPECT_EQ(rig.b().msm.queued1, 2);
    EXPECT_EQ(rig.engine->voice[0].tune, 1);
    rig.d->timerHook(0);
    EXPECT_EQ(rig.b().msmDue, 1);
    rig.b().step();
    EXPECT_EQ(rig.b().msmDue, 0);
    EXPECT_EQ(rig.engine->voice[0].tune, 2) << "the queued phrase starts at the next step";
    EXPECT_EQ(rig.b().msm.playing[0], 2);

    // The voice ends with nothing queued: NAR is back, but the player stays busy while channel 2
    // (which took phrase 0 when OE first rose) has not ended; when it does, the lines go idle.
    rig.d->timerHook(0);
    rig.b().step();
    EXPECT_EQ(rig.b().msm.playing[0], -1);
    EXPECT_EQ(rig.status(), rig.b().msm.playing[1] == -1 ? 0xC0 : 0x80);
    rig.d->timerHook(1);
    EXPECT_EQ(rig.status(), 0xC0);
    rig.d->timerHook(7); // no such channel
    EXPECT_EQ(rig.b().msmDue, 0);

    // CA2 falling resets the player; registers 4-7 reach nothing.
    rig.phrase(3);
    rig.ca2(0x0880, 1);
    rig.ca2(0x0880, 0);
    EXPECT_EQ(rig.b().msm.playing[0], -1);
    const uint8_t ora = rig.b().pia9.ora;
    rig.b().write(0x0884, 0x55);
    EXPECT_EQ(rig.b().pia9.ora, ora);
}

TEST(Mpu4ClassicSound, SoundType4WritesTheYm2413)
{
    Mpu4ClassicConfig config;
    config.soundType = 4;
    Mpu4IoRig rig(config);
    rig.b().write(0x0880, 0x30);
    EXPECT_EQ(rig.b().ym.address, 0x30);
    rig.b().write(0x0881, 0x15);
    EXPECT_EQ(rig.b().ym.address, 0x30);
    EXPECT_EQ(rig.b().pia9.ddra, 0) << "the PIA is not written";
    EXPECT_EQ(rig.b().pia9.cra, 0);
}

// The AY bus: data on ic6 port A, BC1 on ic6 CA2, BDIR on ic6 CB2, BC2 the inverse of ic5 CB2.
TEST(Mpu4ClassicSound, AyRegistersThroughIc6)
{
    Mpu4IoRig rig;
    rig.portA(0x0D00, 0xFF);
    auto writeAy = [&rig](uint8_t reg, uint8_t value) {
        rig.b().write(0x0D00, reg);
        rig.ca2(0x0D00, 1);
        rig.cb2(0x0D00, 1); // BDIR and BC1: latch the address
        rig.cb2(0x0D00, 0);
        rig.ca2(0x0D00, 0);
        rig.b().write(0x0D00, value);
        rig.cb2(0x0D00, 1); // BDIR alone: write
        rig.cb2(0x0D00, 0);
    };
    writeAy(0x08, 0x0F);
    writeAy(0x00, 0x5A);
    EXPECT_EQ(rig.b().ay.reg[8], 0x0F);
    EXPECT_EQ(rig.b().ay.reg[0], 0x5A);
    // With ic5 CB2 high BC2 is low: the same sequence writes nothing.
    rig.cb2(0x0C00, 1);
    writeAy(0x00, 0x11);
    EXPECT_EQ(rig.b().ay.reg[0], 0x5A);
}

TEST(Mpu4ClassicLink, CaTwoOfIc5FeedsTheLinkOrItsLine)
{
    {
        SCOPED_TRACE("link off: CA2 is the line");
        Mpu4IoRig rig;
        rig.portB(0x0B00, 0x00);
        rig.ca2(0x0C00, 0);
        EXPECT_EQ(rig.b().serialLink.out, 0);
        EXPECT_EQ(rig.b().read(0x0B02) & 0x80, 0);
        rig.ca2(0x0C00, 1);
        EXPECT_EQ(rig.b().read(0x0B02) & 0x80, 0x80);
        EXPECT_EQ(rig.b().ic4.cb1, 1);
    }
    SCOPED_TRACE("link on: each CA2 write is a received bit");
    Mpu4ClassicConfig config;
    config.serialLink = 1;
    Mpu4IoRig rig(config);
    const uint8_t byte = 0xA6;
    std::vector<int> bits = {0};
    for (int i = 0; i < 8; ++i)
        bits.push_back((byte >> i) & 1);
    bits.insert(bits.end(), {1, 1, 1});
    for (int bit : bits)
        rig.ca2(0x0C00, bit);
    EXPECT_EQ(rig.b().serialLink.rxData, byte);
    EXPECT_EQ(rig.b().serialLink.received, 1);
    rig.b().write(0x0C00, 0x00); // a port write carries no bit
    EXPECT_EQ(rig.b().serialLink.rxState, 0);
}

TEST(Mpu4ClassicOutputs, LampExtendersAndLedTypes)
{
    struct Case {
        const char* name;
        int extender;
        int ledType;
        uint8_t value;
        std::vector<int> lamps;
        std::vector<std::pair<int, uint8_t>> digits; // digit, pattern
    };
    // Strobe column 1 is active and ic4 port A holds 0x0F throughout.
    const Case kCases[] = {
        {"extender 1", 1, 0, 0x00, {128, 129, 130, 131, 132}, {}},
        {"extender 2, clock high: the lower bank", 2, 0, 0x85, {136, 138}, {}},
        {"extender 3",
         3,
         0,
         0x83,
         {(16 + 1) * 8, (16 + 1) * 8 + 1},
         {{1 * 8 + 7 - 1, static_cast<uint8_t>(~0x0F)}}},
        {"extender 4", 4, 0, 0x83, {(16 + 1) * 8, (16 + 1) * 8 + 1}, {}},
        {"LED type 0: bank 1", 0, 0, 0x3F, {}, {{8 + 7 - 1, 0x3F}}},
        {"LED type 2: strobed rows",
         0,
         2,
         0x05,
         {},
         {{7 - 1, static_cast<uint8_t>(~0x0F)}, {16 + 7 - 1, static_cast<uint8_t>(~0x0F)}}},
        {"LED type 1: port A does nothing", 0, 1, 0x3F, {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Mpu4ClassicConfig config;
        config.extenderType = c.extender;
        config.ledType = c.ledType;
        Mpu4IoRig rig(config);
        rig.portA(0x0B00, 0xFF);
        rig.portA(0x0C00, 0xFF);
        rig.b().write(0x0B00, 0x0F);
        rig.b().strobe.column = 1;
        rig.b().strobe.active = 1;
        const led before = rig.b().ledRecord;
        rig.b().write(0x0C00, c.value);
        for (int n = 0; n < lamps::kLamps; ++n) {
            const bool lit = std::find(c.lamps.begin(), c.lamps.end(), n) != c.lamps.end();
            EXPECT_EQ(rig.b().lampRecord.lamp[static_cast<size_t>(n)] != 0, lit) << n;
        }
        for (int digit = 0; digit < led::kDigits; ++digit) {
            uint8_t expected = before.digits[static_cast<size_t>(digit)];
            for (const auto& [n, pattern] : c.digits)
                if (n == digit)
                    expected = pattern;
            EXPECT_EQ(rig.b().ledRecord.digits[static_cast<size_t>(digit)], expected) << digit;
        }
    }

    // LED type 1 takes its row enables from port B.
    Mpu4ClassicConfig config;
    config.ledType = 1;
    Mpu4IoRig rig(config);
    rig.portA(0x0B00, 0xFF);
    rig.portB(0x0C00, 0xFF);
    rig.b().write(0x0B00, 0xF0);
    rig.b().strobe.column = 2;
    rig.b().write(0x0C02, 0x02);
    EXPECT_EQ(rig.b().ledRecord.digits[8 + 7 - 2], 0x0F);

    // Extender 2: its sense line shows on ic5 port A bit 6 while the strobe is active.
    Mpu4ClassicConfig ext2;
    ext2.extenderType = 2;
    Mpu4IoRig sense(ext2);
    sense.portA(0x0C00, 0x3F);
    sense.b().strobe.active = 1;
    sense.b().write(0x0C00, 0x81);
    EXPECT_EQ(sense.b().read(0x0C00) & 0x40, 0x40);
    sense.b().strobe.active = 0;
    EXPECT_EQ(sense.b().read(0x0C00) & 0x40, 0);
}

TEST(Mpu4ClassicOutputs, TimedLampsFollowTheStrobes)
{
    Mpu4IoRig rig;
    auto& k = rig.b().z20lamps.b8[0];
    // Making a bit an output while its latch holds 0 counts as a column write; the same DDR again
    // does not.
    const uint32_t before = k.count;
    rig.b().write(0x0A00, 0x0F);
    EXPECT_EQ(k.count, before + 1);
    rig.b().write(0x0A00, 0x0F);
    EXPECT_EQ(k.count, before + 1);
    rig.b().write(0x0A02, 0x01);
    EXPECT_EQ(rig.b().z20lamps.b8[1].count, 1u);

    // A strobe change more than 100 cycles after the last one sets the blocks' period.
    rig.d->Total_cycles = 5000;
    rig.ca2(0x0E00, 1);
    rig.d->Total_cycles = 5050;
    rig.ca2(0x0E00, 0);
    rig.d->Total_cycles = 7000;
    rig.ca2(0x0E00, 1);
    for (int b = 0; b < MPU4::kStrobeBlocks; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(rig.b().z20lamps.b8[static_cast<size_t>(b)].period, 1950u);
        EXPECT_EQ(rig.b().z20lamps.b8[static_cast<size_t>(b)].last, 7000u);
        EXPECT_EQ(rig.b().z20lamps.b8[static_cast<size_t>(b)].strobeTime[1], 7000u);
    }
    EXPECT_EQ(rig.b().z20lamps.b8[3].period, 0u) << "the fourth block has no strobe of its own";
}

TEST(Mpu4ClassicOutputs, ReelTypesOneAndTwoOnIc7PortB)
{
    struct Case {
        const char* name;
        int reelType;
        std::vector<uint8_t> writes;
    };
    const Case kCases[] = {
        {"type 1: bits 7, 5, 3, 0 step reel 4", 1, {0x01, 0x09, 0x08, 0x28, 0x20, 0xA0, 0x80, 0x81}},
        {"type 2: nibbles step reels 4 and 5", 2, {0x11, 0x33, 0x22, 0x66}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Mpu4ClassicConfig config;
        config.reelType = c.reelType;
        Mpu4IoRig rig(config);
        // CB2 driven low: it is bit 7 of the drive byte in place of the port's own bit 7.
        rig.b().write(0x0E03, 0x30);
        rig.b().write(0x0E02, 0xFF);
        rig.b().write(0x0E03, 0x34);
        reels expected;
        for (uint8_t w : c.writes) {
            rig.b().write(0x0E02, w);
            const uint8_t v = w & 0x7F;
            if (v == 0)
                continue;
            if (c.reelType == 1)
                expected.writeReel4(v);
            else
                expected.writeReels45(v);
        }
        EXPECT_EQ(rig.b().reelRecord.pos, expected.pos);
        EXPECT_NE(rig.b().reelRecord.pos[4], expected.pos[0]) << "reel 4 moved";
        EXPECT_EQ(rig.b().meterLevel.level, 0) << "the port drives no meters";
    }
}

} // namespace
