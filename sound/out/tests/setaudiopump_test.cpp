/*
 * These tests check the pump's sample accounting and its thread. Most of them call push and mix
 * directly, with no thread running, so each count in the statistics can be worked out by hand at
 * 64000 Hz: 15 ms are 960 samples and 80 ms are 5120. The last two start the real thread with a
 * sink in place of the audio device. They check its pace and the rule that stop cannot succeed
 * from inside the sink.
 */
#include "sound/out/setaudiopump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kPumpRate = 64000;

std::vector<std::int16_t> level(int n, std::int16_t v)
{
    return std::vector<std::int16_t>(std::size_t(n), v);
}

TEST(SetAudioPump, PushKeepsEightyMillisecondsAndDropsTheRest)
{
    SetAudioPump pump(kPumpRate);
    const int s = pump.addSource();
    auto block = level(6000, 1);
    pump.push(s, block.data(), 6000);
    auto st = pump.sourceStats(s);
    EXPECT_EQ(st.pushed, 6000u);
    // 6000 - 5120 = 880. The pushed count covers all samples offered, the dropped ones included,
    // which is why it reads 6003 after the next push of 3.
    EXPECT_EQ(st.dropped, 880u);
    pump.push(s, block.data(), 3);
    EXPECT_EQ(pump.sourceStats(s).dropped, 883u) << "a push onto 5120 queued is dropped whole";

    pump.push(7, block.data(), 10); // no such source
    pump.push(s, block.data(), 0);
    EXPECT_EQ(pump.sourceStats(s).pushed, 6003u);
    EXPECT_EQ(pump.sourceStats(9).pushed, 0u);
}

TEST(SetAudioPump, SourceJoinsAfterFifteenMillisecondsAndRefillsAfterStarving)
{
    SetAudioPump pump(kPumpRate);
    const int a = pump.addSource();
    std::vector<std::int16_t> out(320);
    auto some = level(959, 100);
    pump.push(a, some.data(), 959);
    pump.mix(out.data(), 320);
    EXPECT_EQ(out[0], 0) << "959 samples are below 15 ms";
    EXPECT_EQ(pump.sourceStats(a).starved, 320u);
    std::int16_t one = 100;
    // This one sample brings the queue to exactly 960, the threshold for joining the mix.
    pump.push(a, &one, 1);
    pump.mix(out.data(), 320);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(pump.sourceStats(a).mixed, 320u);

    // Drain to 100 left: 100 mixed, 220 starved, then silent until 960 are queued.
    pump.mix(out.data(), 320);
    // So far 320 + 320 + 220 = 860 of the 960 samples are mixed, which leaves 100 for the next
    // call.
    pump.mix(out.data(), 220);
    EXPECT_EQ(pump.sourceStats(a).mixed, 860u);
    pump.mix(out.data(), 320);
    EXPECT_EQ(out[99], 100);
    EXPECT_EQ(out[100], 0);
    const auto st = pump.sourceStats(a);
    EXPECT_EQ(st.mixed, 960u);
    EXPECT_EQ(st.starved, 320u + 220u);
    // Running dry made the source wait again, so 500 queued samples stay silent although they
    // would cover the 320 asked for.
    auto refill = level(500, 100);
    pump.push(a, refill.data(), 500);
    pump.mix(out.data(), 320);
    EXPECT_EQ(out[0], 0) << "an unprimed source waits for 960 again";
}

TEST(SetAudioPump, MixesSourcesWithClampAndDiscardsMutedOnes)
{
    SetAudioPump pump(kPumpRate);
    const int a = pump.addSource(), b = pump.addSource(), c = pump.addSource();
    // Two sources at 30000 add up to 60000, which must be clamped to 32767; cut to 16 bits, the
    // sum would turn negative.
    auto loud = level(1000, 30000);
    auto quiet = level(1000, -5);
    pump.push(a, loud.data(), 1000);
    pump.push(b, loud.data(), 1000);
    pump.push(c, quiet.data(), 1000);
    pump.setSourceMuted(c, true);
    EXPECT_TRUE(pump.sourceMuted(c));
    EXPECT_FALSE(pump.sourceMuted(b));
    EXPECT_FALSE(pump.sourceMuted(9)) << "no such source";
    std::vector<std::int16_t> out(10);
    pump.mix(out.data(), 10);
    EXPECT_EQ(out[0], 32767);
    pump.push(c, quiet.data(), 10);
    // Exactly 10: a push to a muted source counts as dropped, while the 1000 samples queued before
    // the mute count neither as dropped nor as mixed.
    EXPECT_EQ(pump.sourceStats(c).dropped, 10u);
    EXPECT_EQ(pump.sourceStats(c).mixed, 0u);
}

TEST(SetAudioPump, SeventeenthSourceIsRefused)
{
    SetAudioPump pump(kPumpRate);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pump.addSource(), i);
    EXPECT_EQ(pump.addSource(), -1);
}

TEST(SetAudioPump, ThreadDeliversAboutRealTimeToItsSinkAndStopsCleanly)
{
    SetAudioPump pump(kPumpRate);
    const int a = pump.addSource();
    std::atomic<std::uint64_t> got{0};
    std::atomic<int> loudest{0};
    // The sink sets the sink-side counters on the pump thread while the test reads them here,
    // hence the atomics. The sink is their one writer, so its compare and store need no exchange
    // loop.
    pump.sink = [&](const std::int16_t* s, int n) {
        got += static_cast<std::uint64_t>(n);
        for (int i = 0; i < n; ++i)
            if (s[i] > loudest.load())
                loudest.store(s[i]);
    };
    const auto started = std::chrono::steady_clock::now();
    pump.start(false);
    EXPECT_TRUE(pump.running());
    // A producer thread keeps the source fed like a machine worker.
    std::atomic<bool> done{false};
    std::thread producer([&] {
        // 64 samples last 1 ms and the pause is 0.9 ms, so the producer tends to run slightly
        // ahead of the pump and the queue can reach its threshold.
        auto block = level(64, 500);
        while (!done.load()) {
            pump.push(a, block.data(), 64);
            std::this_thread::sleep_for(std::chrono::microseconds(900));
        }
    });
    // Runs until the sink had a few periods and the producer's samples among them, however long a
    // loaded machine takes for that.
    while ((got.load() <= 3000u || loudest.load() < 500) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done.store(true);
    producer.join();
    EXPECT_TRUE(pump.stop());
    // Taken after stop has joined the thread, so the time covers every block the sink received.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(pump.running());
    EXPECT_GT(got.load(), 3000u);
    // Paced by the clock: never more than real time allows, plus a second of slack.
    EXPECT_LT(static_cast<double>(got.load()), kPumpRate * (elapsed.count() + 1.0));
    EXPECT_EQ(pump.mixedTotal(), got.load());
    // A single source passes through the mix at its own level, neither scaled nor doubled.
    EXPECT_EQ(loudest.load(), 500);
}

TEST(SetAudioPump, StopFromThePumpThreadIsRefusedInsteadOfDeadlocking)
{
    SetAudioPump pump(kPumpRate);
    std::atomic<int> answer{-1};
    pump.sink = [&](const std::int16_t*, int) {
        // Asks once; later periods must not overwrite the first answer.
        if (answer.load() < 0)
            answer.store(pump.stop() ? 1 : 0);
    };
    pump.start(false);
    for (int i = 0; i < 200 && answer.load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(answer.load(), 0);
    // The thread stays joinable after its loop has ended, so a stop from another thread is still
    // needed before the pump counts as not running.
    EXPECT_TRUE(pump.stop()) << "the stop flag set from the pump thread ends it; this stop joins";
    EXPECT_FALSE(pump.running());
}

} // namespace
