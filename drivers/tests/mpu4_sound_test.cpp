// The MPU4 board's OKI phrase port driven through the sound PIA and PTM, its sample output queue
// and the datapak's bit line.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "drivers/mpu4.h"
#include "mpu4idleboard.h"
#include "tools/asm6809.h"

namespace {

struct SoundBoard : IdleMpu4Board {
    SoundBoard()
    {
        b->reset();
        b->oki.player = &b->okiPort;
        // A synthetic sound ROM: phrases 5, 9 and 12 present.
        for (int n : {5, 9, 12}) {
            auto& s = b->sm.samples[static_cast<size_t>(n)];
            s.data.assign(4000, static_cast<int16_t>(100 * n));
            s.rate = 16000;
            s.loaded = 1;
        }
        // Sound PIA: both ports outputs, CA2 (player enable) high.
        b->write(0x0881, 0x00);
        b->write(0x0880, 0xFF);
        b->write(0x0881, 0x3C);
        b->write(0x0883, 0x00);
        b->write(0x0882, 0x3F);
        b->write(0x0883, 0x04);
        b->write(0x0882, 0x03); // ST and OE high
    }
    void run(int64_t cycles)
    {
        while (cycles > 0)
            cycles -= b->step();
    }
    void phrase(uint8_t n) { b->write(0x0880, n); }
    void lines(uint8_t pb) { b->write(0x0882, pb); }
    const Z20SoundManager::Voice* channel(int c) const { return b->sm.slot[static_cast<size_t>(c)]; }
};

} // namespace

TEST(Mpu4Oki, StartQueueAndRestartOnEnd)
{
    SoundBoard s;
    s.phrase(9);
    s.lines(0x02); // ST falling with OE high starts channel 0
    s.lines(0x03);
    ASSERT_NE(s.channel(0), nullptr);
    EXPECT_EQ(s.channel(0)->state, 3);
    EXPECT_EQ(s.channel(0)->src, &s.b->sm.samples[9]);
    EXPECT_EQ(s.b->oki.notBusy, 0);
    EXPECT_EQ(s.b->oki.nar, 0);
    EXPECT_EQ(s.b->read(0x0882) & 0xC0, 0x00); // NAR and not-busy low

    s.run(600); // NAR rises 500 cycles after the start
    EXPECT_EQ(s.b->oki.nar, 1);
    s.phrase(5);
    s.lines(0x02);
    EXPECT_EQ(s.b->oki.queued0, 5);
    EXPECT_EQ(s.b->oki.narTimer, 0);
    EXPECT_EQ(s.channel(0)->src, &s.b->sm.samples[9]);

    // Phrase 9 ends: the busy poll starts the queued phrase.
    const_cast<Z20SoundManager::Voice*>(s.channel(0))->state = 0;
    s.lines(0x03);
    s.run(300);
    ASSERT_NE(s.channel(0), nullptr);
    EXPECT_EQ(s.channel(0)->state, 3);
    EXPECT_EQ(s.channel(0)->src, &s.b->sm.samples[5]);
    EXPECT_EQ(s.b->oki.queued0, -1);
}

TEST(Mpu4Oki, ChannelOneLevelSelect)
{
    struct Case {
        int extraPulses;
        int level;
    };
    const Case cases[] = {{0, 255}, {1, 205}, {2, 155}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraPulses);
        SoundBoard s;
        s.phrase(12);
        s.lines(0x01); // OE low
        s.lines(0x00); // first pulse latches the phrase
        s.lines(0x01);
        for (int i = 0; i < c.extraPulses; ++i) {
            s.lines(0x00);
            s.lines(0x01);
        }
        EXPECT_EQ(s.b->oki.latched1, 12);
        s.lines(0x03); // OE rising starts channel 1
        ASSERT_NE(s.channel(1), nullptr);
        EXPECT_EQ(s.channel(1)->state, 3);
        EXPECT_EQ(s.channel(1)->L, c.level);
        EXPECT_EQ(s.b->oki.ch1Count, c.extraPulses);
    }
}

TEST(Mpu4Oki, StopNeedsPhraseZeroAndMissingPhrasesStartNothing)
{
    SoundBoard s;
    s.phrase(9);
    s.lines(0x02);
    s.run(600);
    s.lines(0x03);
    s.phrase(0);
    s.lines(0x02); // sample 0 absent: nothing happens
    EXPECT_EQ(s.channel(0)->state, 3);
    s.lines(0x03);
    s.phrase(77); // absent phrase
    s.lines(0x02);
    EXPECT_EQ(s.channel(0)->src, &s.b->sm.samples[9]);

    // With sample 0 present the same start stops the channel.
    SoundBoard t;
    t.b->sm.samples[0].data.assign(10, 0);
    t.b->sm.samples[0].loaded = 1;
    t.phrase(9);
    t.lines(0x02);
    t.run(600);
    t.lines(0x03);
    t.phrase(0);
    t.lines(0x02);
    EXPECT_NE(t.b->sm.voice[0].state, 3);
}

TEST(Mpu4Oki, BankedPhraseBytes)
{
    Z20OkiCtl c;
    std::vector<uint8_t> map(0x800);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint8_t>(i * 7);
    c.bankMap = map.data();
    c.bwbMode = 2;
    c.setData(0x85);
    EXPECT_EQ(c.data, map[0x105]);
    c.setData(0x05);
    EXPECT_EQ(c.data, map[0x05]);
    c.setData(0x80);
    EXPECT_EQ(c.data, map[0]);
    c.bwbMode = 1;
    c.setData(0x85);
    EXPECT_EQ(c.data, 0x05);
}

TEST(Mpu4Oki, PlayerClockFromTheSoundPtm)
{
    SoundBoard s;
    s.b->write(0x08C2, 0x00); // timer 1 latch 4
    s.b->write(0x08C3, 0x04);
    s.b->write(0x08C6, 0x00); // timer 3 latch 0
    s.b->write(0x08C7, 0x00);
    EXPECT_EQ(s.b->oki.rate, 21500);
    EXPECT_EQ(okiSampleClock(0x0004, 0x0000, 1720000), 0);
    // x = (1 x 2 + 1) / 2 = 1.5: a half is dropped.
    EXPECT_EQ(okiSampleClock(0x0000, 0x0200, 1720000), int32_t((1720000u / 3) >> 3));
    EXPECT_EQ(okiSampleClock(0x0000, 0x0300, 1720000), int32_t((1720000u / 4) * 2 >> 3));
}

TEST(Mpu4Oki, VolumeSteps)
{
    SoundBoard s;
    for (int i = 0; i < 40; ++i) {
        s.lines(0x33); // up, clock high
        s.lines(0x13); // clock falls
    }
    EXPECT_EQ(s.b->volStep, 31);
    EXPECT_EQ(s.b->sm.level, 255);
    s.lines(0x23);
    s.lines(0x03); // one step down
    EXPECT_EQ(s.b->volStep, 30);
    EXPECT_EQ(s.b->sm.level, 30 * 255 / 31);
}

TEST(Mpu4Sound, SampleQueueAndPulls)
{
    SoundBoard s;
    s.b->setSampleRate(44100);
    EXPECT_EQ(s.b->sndBuf.factor, 1680);
    EXPECT_EQ(s.b->sndOut.size(), 882u);
    std::vector<int16_t> out(900, 1);
    s.b->pullSamples(out.data(), 900);
    EXPECT_EQ(out[899], 0);
    EXPECT_EQ(s.b->sndRead, 882u);

    // Without pulls the queue keeps three frames ahead of the reader.
    s.run(34400 * 10);
    EXPECT_EQ(s.b->sndOut.size() - s.b->sndRead, 3u * 882u);
}

TEST(Mpu4Sound, PtmToneReachesTheOutput)
{
    SoundBoard s;
    s.b->setSampleRate(32000);
    s.b->sm.level = 255; // the volume control was stepped to 0 by the port set-up
    // Timer 3 square wave at about 1 kHz with its output enabled.
    s.b->write(0x0901, 0x01);
    s.b->write(0x0900, 0x00);
    s.b->write(0x0906, 0x03);
    s.b->write(0x0907, 0x5B);
    s.b->write(0x0901, 0x00); // register 0 is CR3
    s.b->write(0x0900, 0x82); // output enabled, internal clock
    s.b->write(0x0901, 0x01);
    s.b->write(0x0900, 0x00); // timers out of reset
    s.run(34400 * 4);
    std::vector<int16_t> out(640 * 3);
    s.b->pullSamples(out.data(), static_cast<int32_t>(out.size()));
    int16_t lo = 0, hi = 0;
    for (int16_t v : out) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(hi - lo, 1000);
}

TEST(Mpu4DataPort, ByteTowardsTheBoardOnIc4Pb7)
{
    SoundBoard s;
    s.b->write(0x0B03, 0x04);
    ASSERT_TRUE(s.b->dataPort.send(0x41));
    EXPECT_FALSE(s.b->dataPort.send(0x42)); // still sending
    // Sample the line in the middle of each bit after the two idle bit times.
    const int expect[] = {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1};
    int64_t t = 0;
    for (int k = 0; k < 11; ++k) {
        const int64_t mid = 2 * 1433 + k * 1433 + 716;
        while (t < mid)
            t += s.b->step();
        EXPECT_EQ((s.b->read(0x0B02) >> 7) & 1, expect[k]) << "bit time " << k;
    }
}

TEST(Mpu4DataPort, BoardByteIsSampledMidBit)
{
    Z20DataPort p;
    p.bitTime = 1433;
    // A byte 0xA5 with odd parity and stop, start bit found at the middle.
    p.rxLine = 0;
    p.rxTimer = p.bitTime / 2;
    int32_t got = -1;
    const int bits[] = {1, 0, 1, 0, 0, 1, 0, 1};
    got = p.tick(p.bitTime / 2);
    EXPECT_EQ(got, -1);
    for (int b : bits) {
        p.rxLine = static_cast<uint8_t>(b);
        got = p.tick(p.bitTime);
        EXPECT_EQ(got, -1);
    }
    p.rxLine = 1;
    got = p.tick(p.bitTime);
    EXPECT_EQ(got, 0xA5);

    // A start bit shorter than half a bit is a false start.
    Z20DataPort q;
    q.rxLine = 0;
    q.rxTimer = 700;
    q.rxLine = 1;
    EXPECT_EQ(q.tick(700), -1);
    EXPECT_EQ(q.rxTimer, 0);
    EXPECT_EQ(q.rxState, 0);
}

// A meter's two sounds: the count sound when its pulse has been held long enough to count, the
// release sound when the line falls after that; a pulse dropped before it counted plays neither,
// and a meter without sounds stays quiet. Effects whose files are missing show up in the log.
TEST(Mpu4Sound, MeterCountAndReleaseSounds)
{
    IdleMpu4Board board;
    MPU4_20& b = *board.b;
    b.reset();
    std::array<int, Z20SoundManager::kFxSamples> asked{};
    b.fx.mask = 0x1F;
    b.fx.soundFolder = "/nonexistent-effect-probe/";
    b.sm.logHook = [&asked](const char* kind, int index, const std::string&) {
        if (std::string(kind) == "wav missing" && index >= 0 && index < Z20SoundManager::kFxSamples)
            ++asked[static_cast<size_t>(index)];
    };
    b.fx.meterFx[1] = {13, 14}; // counted: sample 12; released: sample 13

    b.driveMeters(0x0003); // meters 0 (no sounds) and 1
    for (int t = 0; t < Z20Meters::kPulseTicks; ++t)
        b.tickMeters();
    EXPECT_EQ(b.meterBank.counted[1], 1u);
    EXPECT_EQ(asked[12], 1);
    EXPECT_EQ(asked[13], 0);
    b.driveMeters(0);
    EXPECT_EQ(asked[12], 1);
    EXPECT_EQ(asked[13], 1);
    int total = 0;
    for (int n : asked)
        total += n;
    EXPECT_EQ(total, 2); // meter 0 counted and fell without a sound

    // Dropped before it counted: no count, no sound.
    b.driveMeters(0x0002);
    b.tickMeters();
    b.driveMeters(0);
    for (int t = 0; t < Z20Meters::kPulseTicks; ++t)
        b.tickMeters();
    EXPECT_EQ(b.meterBank.counted[1], 1u);
    EXPECT_EQ(asked[12], 1);
    EXPECT_EQ(asked[13], 1);

    // With the meter group off nothing is asked for.
    b.fx.meterTriacEffects = false;
    b.driveMeters(0x0002);
    for (int t = 0; t < Z20Meters::kPulseTicks; ++t)
        b.tickMeters();
    b.driveMeters(0);
    EXPECT_EQ(b.meterBank.counted[1], 2u);
    EXPECT_EQ(asked[12], 1);
    EXPECT_EQ(asked[13], 1);
}
