/*
 * Exercises a sound chip controller that is driven through its data byte and control lines. A
 * phrase number is written first, then a falling ST line latches it, with the level of OE at that
 * moment choosing the channel. The controller starts the phrase through the soundLatch callback,
 * queues it or ignores it, depending on the sound type, on whether the channel is busy and on NAR,
 * which tick releases after 45 steps. The fixture keeps the lines idle between strobes, so that
 * each helper call makes one falling edge.
 */
#include "sound/core/msm6376ctl.h"

#include "sound/core/sample.h"

#include <gtest/gtest.h>

namespace {

// A controller over an engine whose tunes 1-3 exist, counting the sound-latch starts.
struct MsmFixture : testing::Test {
    void SetUp() override
    {
        // The table at the start has 480 bytes, four for each of the phrases 0 to 119. Tune data
        // is appended behind it.
        std::vector<std::uint8_t> rom(480, 0);
        for (int t = 1; t <= 3; ++t) {
            const std::size_t start = rom.size();
            // The start address goes in high byte first: tune 1 starts at 480, or 0x01E0, and gets
            // the bytes 01 and E0. Entries that stay zero are phrases without data.
            rom[4 * t + 1] = static_cast<std::uint8_t>(start >> 8);
            rom[4 * t + 2] = static_cast<std::uint8_t>(start);
            for (std::uint8_t b : {2, 0x11, 0x22, 0})
                rom.push_back(b);
        }
        engine.decodeImage(rom, 15);
        ctl.engine = &engine;
        ctl.sampledFlag = &flag;
        // Records phrase and channel at the moment of the start, before a later latch can change
        // them. Channel 1 is recorded as 0 and channel 2 as 1.
        ctl.soundLatch = [this] { starts.push_back({ctl.current, ctl.channel}); };
        // Lines idle: OE high, ST high (set directly, so that no edge starts anything).
        ctl.ctrl = 0x03;
        ctl.oe = 1;
        ctl.st = 1;
    }
    // Latches a phrase on channel 1: ST falls with OE high.
    void channel1(int phrase)
    {
        // The phrase has to be on the data lines before ST falls. In the control byte, 0x01 is ST
        // and 0x02 is OE.
        ctl.data(static_cast<std::uint8_t>(phrase));
        ctl.control(0x02);
        ctl.control(0x03);
    }
    // Latches a phrase on channel 2: ST falls with OE low, then OE rises.
    void channel2(int phrase)
    {
        ctl.data(static_cast<std::uint8_t>(phrase));
        // OE drops on its own first, so that it is already low when ST falls; falling with OE high
        // would select channel 1.
        ctl.control(0x01);
        ctl.control(0x00);
        ctl.control(0x01);
        ctl.control(0x03);
    }
    Sample engine;
    std::uint8_t flag = 1;
    Msm6376Ctl ctl;
    std::vector<std::pair<int, int>> starts;
};

TEST_F(MsmFixture, ChannelOnePlaysOrQueuesBySoundType)
{
    channel1(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], std::make_pair(1, 0));
    EXPECT_EQ(ctl.notBusy, 0);
    channel1(2);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(ctl.queued1, 0) << "NAR is low for 45 steps after the strobe: the phrase is not taken";
    // Lets NAR rise again, so that the next strobe is accepted and meets a busy channel instead of
    // being ignored.
    for (int i = 0; i < 45; ++i)
        ctl.tick();
    channel1(2);
    EXPECT_EQ(starts.size(), 1u) << "channel 1 is busy: queued";
    EXPECT_EQ(ctl.queued1, 2);
    // Takes the waiting phrase and starts the 45 steps again, as the timer below shows.
    ASSERT_TRUE(ctl.playQueued());
    EXPECT_EQ(ctl.current, 2);
    EXPECT_EQ(ctl.narTimer, 45);

    ctl.soundType = 2;
    // No tick has passed since playQueued, so sound type 2 starts the phrase even while the timer
    // is still at 45.
    channel1(3);
    EXPECT_EQ(starts.back(), std::make_pair(3, 0)) << "sound type 2 starts at once";
}

TEST_F(MsmFixture, ChannelTwoQueuesOnlyWithSoundTypeThree)
{
    channel2(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], std::make_pair(1, 1));
    // Follows the first strobe without a tick, so channel 2 starts again here without waiting for
    // 45 steps.
    channel2(2);
    EXPECT_EQ(starts.size(), 2u) << "sound type 0 restarts channel 2";
    ctl.soundType = 3;
    channel2(3);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(ctl.queued2, 3);
}

TEST_F(MsmFixture, PhraseZeroClearsTheQueuesAndReachesTheLatch)
{
    channel1(1);
    for (int i = 0; i < 45; ++i)
        ctl.tick();
    channel1(2);
    ASSERT_EQ(ctl.queued1, 2);
    // Phrase 0 is acted on although channel 1 is busy: the waiting phrase 2 is dropped and the
    // latch receives phrase 0 on channel 1.
    channel1(0);
    EXPECT_EQ(ctl.queued1, 0);
    EXPECT_EQ(ctl.queued2, 0);
    EXPECT_EQ(starts.back(), std::make_pair(0, 0));
}

TEST_F(MsmFixture, UnavailablePhrasesStartNothing)
{
    struct Case {
        const char* name;
        int phrase;
        std::uint8_t flag;
    };
    // Phrase 50 has an empty table entry, 120 lies past the last entry, and in the third case the
    // phrase exists but the sampled-sound flag is 0.
    const Case cases[] = {{"no data", 50, 1}, {"beyond 119", 120, 1}, {"no sampled sound", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flag = c.flag;
        starts.clear();
        channel1(c.phrase);
        channel2(c.phrase);
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(ctl.playing[0], -1);
        EXPECT_EQ(ctl.playing[1], -1);
    }
}

TEST_F(MsmFixture, VolumeStepsOnTheFallingClockEdgeAndSaturates)
{
    // Bit 0x20 is the volume clock and 0x10 the direction. Each round makes one falling edge with
    // 0x10 set, and 40 of them stop at the upper limit of 32.
    for (int i = 0; i < 40; ++i) {
        ctl.control(0x03 | 0x10 | 0x20);
        ctl.control(0x03 | 0x10);
    }
    EXPECT_EQ(ctl.volume, 32);
    ctl.control(0x03 | 0x20);
    EXPECT_EQ(ctl.volume, 32) << "a rising edge does nothing";
    for (int i = 0; i < 40; ++i) {
        // The clock was left high, so this is a falling edge with 0x10 clear and lowers the volume
        // by one step; 40 rounds are more than the 32 steps needed to reach 0.
        ctl.control(0x03);
        ctl.control(0x03 | 0x20);
    }
    ctl.control(0x03);
    EXPECT_EQ(ctl.volume, 0);
}

TEST_F(MsmFixture, NarDropsForFortyFiveSteps)
{
    ctl.control(0x02);
    ctl.control(0x03); // ST rises with NAR high
    EXPECT_EQ(ctl.nar, 0);
    // 44 steps are one short of the release; the single tick after the check is the 45th.
    for (int i = 0; i < 44; ++i)
        ctl.tick();
    EXPECT_EQ(ctl.nar, 0);
    ctl.tick();
    EXPECT_EQ(ctl.nar, 1);
    ctl.reset();
    EXPECT_EQ(ctl.playing[0], -1);
    EXPECT_EQ(ctl.notBusy, 1);
}

} // namespace
