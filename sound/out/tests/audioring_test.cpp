/*
 * These tests pin down how the ring between a writer and an audio callback starts, fills, runs dry
 * and recovers. Most of them work on one thread with exact sample counts at 64000 Hz, where 40 ms
 * are 2560 samples and the 120 ms cap is 7680. The last one runs a producer and a consumer at the
 * same time and checks the order of what comes out. They all rely on test samples that are not
 * zero, so that a zero read back can be taken as silence.
 */
#include "sound/out/audioring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 64000;
constexpr std::uint64_t kCap = kRate * 120 / 1000; // 7680

// The modulo and the final + 1 keep each value in 1 to 30000, so a ramp holds no zero and fits 16
// bits. With the default from, the first sample is (1 + 0) % 30000 + 1 = 2.
std::vector<std::int16_t> ramp(int n, int from = 1)
{
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((from + i) % 30000 + 1);
    return v;
}

TEST(AudioRing, WaitsForFortyMillisecondsBeforePlaying)
{
    AudioRing ring;
    ring.reset(kRate / 4, kRate);
    // The counter is compared with this earlier reading, so the test does not depend on the value
    // it starts from.
    const std::uint32_t before = ring.underruns();
    std::vector<std::int16_t> out(512, 7);
    ring.read(out.data(), 512);
    EXPECT_EQ(out, std::vector<std::int16_t>(512, 0));
    EXPECT_EQ(ring.underruns(), before) << "silence at start is not an underrun";

    auto block = ramp(2559);
    ASSERT_EQ(ring.write(block.data(), 2559, kCap), 2559);
    ring.read(out.data(), 512);
    EXPECT_EQ(out[0], 0) << "2559 samples are below the 40 ms threshold";
    EXPECT_EQ(ring.queued(), 2559u);

    std::int16_t one = 5;
    ring.write(&one, 1, kCap);
    ring.read(out.data(), 512);
    EXPECT_EQ(out[0], block[0]) << "2560 samples start playback";
    EXPECT_EQ(out[511], block[511]);
    EXPECT_EQ(ring.queued(), 2560u - 512u);
}

TEST(AudioRing, CapsTheQueueAtOneHundredTwentyMilliseconds)
{
    struct Case {
        const char* name;
        // kept is the smaller of write and the room left under the cap: 7680 - 6000 = 1680 for the
        // first case. The samples past it are refused, not exchanged for older ones.
        int queued, write, kept;
    };
    const Case cases[] = {
        {"5000 onto 6000 keeps 1680", 6000, 5000, 1680},
        {"a block onto a full cap is dropped whole", 7680, 10, 0},
        {"7680 into an empty ring fits exactly", 0, 7680, 7680},
        {"more than the cap into an empty ring", 0, 9000, 7680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRing ring;
        ring.reset(kRate / 4, kRate);
        auto pre = ramp(c.queued);
        ring.write(pre.data(), c.queued, kCap);
        auto block = ramp(c.write);
        EXPECT_EQ(ring.write(block.data(), c.write, kCap), c.kept);
        EXPECT_EQ(ring.queued(), static_cast<std::uint64_t>(c.queued + c.kept));
    }
}

TEST(AudioRing, UnderrunFillsSilenceAndRefillsBeforeResuming)
{
    AudioRing ring;
    ring.reset(kRate / 4, kRate);
    auto block = ramp(2600);
    ring.write(block.data(), 2600, kCap);
    const std::uint32_t before = ring.underruns();
    std::vector<std::int16_t> out(2048);
    ring.read(out.data(), 2048);
    EXPECT_FALSE(ring.refilling());
    ring.read(out.data(), 2048); // 552 left: drains mid-period
    EXPECT_EQ(out[551], block[2599]);
    EXPECT_EQ(out[552], 0);
    EXPECT_EQ(out[2047], 0);
    EXPECT_EQ(ring.underruns(), before + 1);
    EXPECT_TRUE(ring.refilling());

    // Less than 40 ms queued again: silence, no further underrun, nothing consumed.
    auto more = ramp(1000, 100);
    ring.write(more.data(), 1000, kCap);
    ring.read(out.data(), 256);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ring.queued(), 1000u);
    EXPECT_EQ(ring.underruns(), before + 1);
    // 1000 + 1560 = 2560 samples are 40 ms again, so playback resumes, and it does so with the
    // oldest queued sample, more[0].
    auto rest = ramp(1560, 2000);
    ring.write(rest.data(), 1560, kCap);
    ring.read(out.data(), 256);
    EXPECT_EQ(out[0], more[0]);
}

TEST(AudioRing, FullRingStopsTheWriterEvenUnderALargeCap)
{
    AudioRing ring;
    // 100 slots hold 99 samples. The cap of 1'000'000 is far above that, so the size of the ring
    // is the limit being tested here.
    ring.reset(100, kRate);
    auto block = ramp(200);
    EXPECT_EQ(ring.write(block.data(), 200, 1'000'000), 99) << "holds at most size - 1";
    EXPECT_EQ(ring.write(block.data(), 1, 1'000'000), 0);
}

// One producer and the callback on their own threads until the callback played a good stretch
// (with a generous bound for a loaded machine): every sample the callback plays must be the next
// one the producer wrote, and nothing may be played twice.
TEST(AudioRing, ProducerAndCallbackThreadsKeepTheSampleOrder)
{
    AudioRing ring;
    ring.reset(kRate / 4, kRate);
    std::atomic<bool> done{false};
    std::atomic<bool> orderBroken{false};
    std::atomic<std::uint64_t> played{0};
    std::thread consumer([&] {
        // 97 and 131, the producer's block size, share no divisor, so reads and writes meet at
        // shifting places in the ring instead of at the same block edges.
        std::vector<std::int16_t> out(97);
        // -1 means that nothing was heard yet; the first sample that is not zero sets the sequence
        // going.
        int expect = -1;
        while (!done.load(std::memory_order_acquire)) {
            ring.read(out.data(), static_cast<int>(out.size()));
            for (std::int16_t s : out) {
                // Zeros are the silence of the start or of an underrun. They are skipped without
                // touching expect, because the sequence must go on after a gap exactly where it
                // stopped.
                if (s == 0)
                    continue;
                if (expect >= 0 && s != expect)
                    orderBroken.store(true);
                // The same wrap as in the producer: 29999 is followed by 30000, and 30000 by 1.
                expect = s % 30000 + 1;
                played.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    std::uint64_t k = 0; // index of the next sample of the sequence 1, 2, ..., 30000, 1, ...
    std::vector<std::int16_t> block(131);
    constexpr std::uint64_t kEnough = 20000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (played.load(std::memory_order_relaxed) < kEnough && std::chrono::steady_clock::now() < end) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::int16_t>((k + i) % 30000 + 1);
        // Only what the ring accepts is taken from the sequence, so the order stays checkable.
        k += static_cast<std::uint64_t>(ring.write(block.data(), static_cast<int>(block.size()), kCap));
        std::this_thread::yield();
    }
    // The consumer loops until it sees this flag, so it has to be set before the join.
    done.store(true, std::memory_order_release);
    consumer.join();
    EXPECT_FALSE(orderBroken.load());
    EXPECT_GE(played.load(), kEnough);
}

} // namespace
