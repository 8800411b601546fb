// The SCORPION1 sound page in its three wirings, with OKI and uPD7759 sound ROMs made here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/tscorpion1.h"
#include "sound/core/soundmanager.h"
#include "tools/asm6809.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An OKI phrase table whose phrases 1-7 each hold about 0.16 s of sound.
Bytes okiRom()
{
    Bytes b(0x2000, 0);
    auto entry = [&](int p, unsigned offset) {
        b[static_cast<size_t>(4 * p)] = static_cast<uint8_t>(offset >> 16);
        b[static_cast<size_t>(4 * p + 1)] = static_cast<uint8_t>(offset >> 8);
        b[static_cast<size_t>(4 * p + 2)] = static_cast<uint8_t>(offset);
    };
    size_t at = 0x220;
    entry(1, 0x220);
    for (int k = 0; k < 10; ++k) {
        b[at++] = 0xFF;
        for (int i = 0; i < 127; ++i)
            b[at++] = static_cast<uint8_t>(i & 1 ? 0x71 : 0x17);
    }
    for (int p = 2; p < 8; ++p)
        entry(p, 0x220);
    return b;
}

// A uPD7759 bank with one phrase.
Bytes updRom()
{
    Bytes b = {0, 0x5A, 0xA5, 0x69, 0x55, 0, 4, 0, 0xFF, 0x5F};
    for (int i = 0; i < 2000; ++i)
        b.push_back(static_cast<uint8_t>(0x53 + (i & 7)));
    b.push_back(0x00);
    return b;
}

constexpr const char* kIdle = R"(
        org $8000
start   orcc #$50
idle    bra idle
        org $FFFE
        fdb start
)";

struct SoundRig {
    std::unique_ptr<TSCORPION1_20> d = std::make_unique<TSCORPION1_20>("game.", ".", nullptr);
    BoardWiring w;

    SoundRig(int wiring, Bytes rom)
    {
        Scorpion1Options o;
        o.print = false;
        o.layoutTag = [wiring](int tag, int fallback) {
            return tag == 84 ? wiring : tag == 83 ? 1 : fallback;
        };
        if (!rom.empty())
            o.soundRomImages = {std::move(rom)};
        w = configureScorpion1(*d, o);
        const asm6809::Result r = asm6809::assemble(kIdle);
        EXPECT_TRUE(r.ok());
        d->loadRomImages({r.image(0x8000, 0x8000)});
        d->hard_reset();
    }
    void run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
    }
    // Runs until channel 0 falls idle; false when it never does within two seconds.
    bool runToEnd()
    {
        for (int i = 0; i < 200 && d->channel0Busy(); ++i)
            run(10000);
        return !d->channel0Busy();
    }
};

TEST(Scorpion1Sound, Wiring0SoundManager)
{
    SoundRig rig(0, okiRom());
    TSCORPION1_20& d = *rig.d;
    ASSERT_FALSE(d.useUpd);
    ASSERT_GT(d.sm->count, 0);
    EXPECT_EQ(d.soundRead(1), 3); // idle, sound present
    d.soundWrite(1, 0x85);
    EXPECT_EQ(d.sndWrites, 1u);
    EXPECT_EQ(d.sndBusy, 1);
    EXPECT_TRUE(d.channelPlaying(0));
    rig.run(20000);
    EXPECT_EQ(d.soundRead(1), 2);
    EXPECT_TRUE(rig.runToEnd());
    EXPECT_EQ(d.soundRead(1), 3);
    EXPECT_EQ(d.sndBusy, 0);
    d.soundWrite(1, 0xC5); // bits 7 and 6: nothing
    EXPECT_EQ(d.sndWrites, 1u);
    EXPECT_FALSE(d.channelPlaying(0));
    d.soundWrite(1, 0x85);
    d.soundWrite(1, 0x05); // stop
    EXPECT_EQ(d.sample, 0);
    EXPECT_EQ(d.sndBusy, 0);
    EXPECT_FALSE(d.channelPlaying(0));
    // A phrase with no map entry starts nothing and is not counted.
    const uint32_t writes = d.sndWrites;
    d.sm->map[0x30] = 0;
    d.soundWrite(1, 0x80 | 0x30);
    EXPECT_EQ(d.sndWrites, writes);
    EXPECT_EQ(d.sndBusy, 0);
    // Wiring 0's 0x3800 is reels 4 and 5.
    d.soundWrite(0, 0x12);
    EXPECT_EQ(d.reels.r[4].lastLatch, 1);
}

TEST(Scorpion1Sound, Wiring0Upd7759)
{
    SoundRig rig(0, updRom());
    TSCORPION1_20& d = *rig.d;
    ASSERT_TRUE(d.useUpd);
    EXPECT_EQ(d.soundRead(1), 3);
    d.soundWrite(1, 0x80);
    EXPECT_TRUE(d.upd.busy());
    EXPECT_EQ(d.sample, 1);
    rig.run(1000);
    EXPECT_EQ(d.soundRead(1), 2);
    d.soundWrite(1, 0x00);
    EXPECT_FALSE(d.upd.busy());
    EXPECT_EQ(d.soundRead(1), 3);
}

TEST(Scorpion1Sound, Wiring2BankAndBusyPhrase)
{
    SoundRig rig(2, okiRom());
    TSCORPION1_20& d = *rig.d;
    d.sm->map[2 * 256 + 5] = 5;
    d.soundWrite(0x05, 0x06);
    EXPECT_EQ(d.sndBank, 2);
    EXPECT_EQ(d.soundRead(0x19), 1);
    d.soundWrite(0x19, 0x85);
    EXPECT_EQ(d.sample, 5);
    EXPECT_EQ(d.sndWrites, 1u);
    EXPECT_EQ(d.soundRead(0x19), 0);
    d.soundWrite(0x19, 0x85); // busy: ignored
    EXPECT_EQ(d.sndWrites, 1u);
    EXPECT_TRUE(rig.runToEnd());
    EXPECT_EQ(d.soundRead(0x19), 1);
    // The other wirings' ports are inert here.
    d.soundWrite(0x01, 0x85);
    EXPECT_EQ(d.sndWrites, 1u);
    EXPECT_EQ(d.soundRead(0x01), 0);
}

TEST(Scorpion1Sound, Wiring1SlotsAndReplay)
{
    SoundRig rig(1, okiRom());
    TSCORPION1_20& d = *rig.d;
    d.soundWrite(0, 7);
    d.soundWrite(1, 0x09);
    d.soundWrite(1, 0x08); // falling bit 0 with bit 3: channel 0
    EXPECT_TRUE(d.channelPlaying(0));
    EXPECT_EQ(d.sm->slot[0]->src, &d.sm->samples[7]);
    EXPECT_EQ(d.soundRead(1), 2);
    d.soundWrite(1, 0x01);
    d.soundWrite(1, 0x00); // bit 3 clear: channel 1
    EXPECT_TRUE(d.channelPlaying(1));
    EXPECT_EQ(d.sndWrites, 2u);
    // Control bit 0 held low: the step restarts slot 7 on channel 0 whenever it ends.
    d.stopSound();
    d.sample = 7;
    EXPECT_FALSE(d.channelPlaying(0));
    rig.w.run.step();
    EXPECT_TRUE(d.channelPlaying(0));
    EXPECT_EQ(d.sm->slot[0]->src, &d.sm->samples[7]);
}

TEST(Scorpion1Sound, SignedRomChoosesThePath)
{
    struct Case {
        int wiring;
        bool useUpd;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.wiring);
        SoundRig rig(c.wiring, updRom());
        EXPECT_EQ(rig.d->useUpd, c.useUpd);
        if (c.useUpd) {
            EXPECT_EQ(rig.d->updRom, updRom());
        } else {
            EXPECT_TRUE(rig.d->updRom.empty());
            EXPECT_GT(rig.d->sm->count, 0); // decoded into the manager
        }
    }
    SoundRig empty(0, {});
    EXPECT_EQ(empty.d->soundRead(1), 1);
}

TEST(Scorpion1Sound, RenderFillsTheWholeRequest)
{
    SoundRig rig(0, okiRom());
    TSCORPION1_20& d = *rig.d;
    d.soundWrite(1, 0x81);
    rig.run(100000);
    std::vector<int16_t> out(5000, 0x7777);
    d.renderSound(out.data(), static_cast<int>(out.size()));
    int stale = 0, sound = 0;
    for (int16_t s : out) {
        stale += s == 0x7777;
        sound += s != 0;
    }
    EXPECT_EQ(stale, 0);
    EXPECT_GT(sound, 0); // the manager's output is mixed in
}

} // namespace
