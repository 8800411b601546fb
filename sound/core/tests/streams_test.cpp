/*
 * Checks sound streams against figures worked out by hand. In a core stream, level changes stamped
 * in machine cycles go through the synth into the blip buffer, runTo moves finished samples to the
 * queue out, and mixInto reads them from rd. A PSG stream instead averages a list of timed steps
 * over each sample. The tests set fields directly before calling methods, so each expected number
 * depends on the state laid down just above it. Times are absolute cycle counts, not lengths.
 */
#include "sound/core/blipbuffer.h"
#include "sound/core/corestream.h"
#include "sound/core/soundmanager.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The vector starts at zero, so what comes back is this stream's share alone.
std::vector<std::int32_t> drain(Z20CoreStream& s, int n, std::uint64_t t)
{
    std::vector<std::int32_t> out(static_cast<std::size_t>(n), 0);
    s.mixInto(out.data(), n, t);
    return out;
}

} // namespace

TEST(BlipBuffer, SizesAndBassShift)
{
    // size is rate x (ms + 1) / 1000 rounded up: 44100 x 251 / 1000 = 11069.1 gives 11070. length
    // is size x 1000 / rate - 1 in whole milliseconds, here 251 - 1 = 250. A request of 0 ms and
    // one far too long both end at the largest size, 65453.
    struct Case {
        int rate, ms, size, length, bass, shift;
    };
    for (const Case& c : {Case{64000, 250, 16064, 250, 1, 13}, Case{44100, 250, 11070, 250, 16, 9},
                          Case{64000, 0, 65453, 1021, 1, 13}, Case{8000, 1000000, 65453, 8180, 0, 31}}) {
        SCOPED_TRACE(c.rate);
        Z20BlipBuffer b;
        b.bassFreq = c.bass;
        b.setSampleRate(c.rate, c.ms);
        EXPECT_EQ(b.size, c.size);
        EXPECT_EQ(b.length, c.length);
        EXPECT_EQ(b.bassShift, c.shift);
        EXPECT_EQ(b.buf.size(), static_cast<std::size_t>(c.size + 18));
    }
    Z20BlipBuffer none;
    none.setSampleRate(0, 250);
    EXPECT_TRUE(none.buf.empty());
    std::int16_t out[4];
    EXPECT_EQ(none.readSamples(out, 4), 0);
    none.removeSamples(3);
}

TEST(BlipBuffer, RestoredSizeLargerThanItsBufferReadsOnlyWhatIsHeld)
{
    // What a damaged or crafted saved state can leave: a size and an offset past the buffer.
    Z20BlipBuffer b;
    // Only 8 samples exist while the offset claims 50000. Each call takes at most those 8, so the
    // count falls to 49992 and then to 49984.
    b.buf.assign(8, 1 << 14);
    b.size = 60000;
    b.offset = 50000u << 16;
    std::vector<std::int16_t> out(60000);
    EXPECT_EQ(b.readSamples(out.data(), 60000), 8);
    EXPECT_EQ(b.samplesAvailable(), 50000 - 8);
    b.removeSamples(60000);
    EXPECT_EQ(b.samplesAvailable(), 50000 - 16);
    EXPECT_EQ(b.buf.size(), 8u);
}

TEST(BlipSynth, DefaultKernelAtTheStreamVolumeUnit)
{
    Z20BlipSynth s;
    s.setVolumeUnit(1.0 / 131072.0);
    EXPECT_EQ(s.kernelUnit, 4096);
    EXPECT_EQ(s.deltaFactor, 2);
    // Each phase and its mirror together sum to the kernel unit after the rounding correction.
    for (int p = 31; p < 64; ++p) {
        // p = 31 is its own mirror and counts twice. p = 63 pairs with -1, which the 1 + in the
        // index turns into column 0.
        const int p2 = 62 - p;
        int sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += s.imp[static_cast<std::size_t>(1 + p + 64 * k)] +
                   s.imp[static_cast<std::size_t>(1 + p2 + 64 * k)];
        EXPECT_EQ(sum, 4096) << p;
    }
    // Re-equalising keeps the volume unit.
    s.trebleEq(-8.0, 0, 44100, 0);
    EXPECT_EQ(s.kernelUnit, 4096);
    EXPECT_EQ(s.deltaFactor, 2);
}

TEST(CoreStream, SetUpConstants)
{
    Z20CoreStream s;
    s.core.init(64000, 1000000);
    // 64000 / 1,000,000 x 65536 = 4194.3, cut to 4194. The 1280 samples queued before any time has
    // passed are a lead-in of one 20 ms frame.
    EXPECT_EQ(s.core.buf.factor, 4194);
    EXPECT_EQ(s.core.buf.size, 16064);
    EXPECT_EQ(s.core.buf.bassShift, 13);
    EXPECT_EQ(s.core.tickLeft, 10000);
    EXPECT_EQ(s.core.frameLen, 10000);
    EXPECT_EQ(s.core.out.size(), 1280u);
    s.runTo(19999);
    EXPECT_EQ(s.core.out.size(), 1280u);
    s.runTo(20000);
    EXPECT_EQ(s.core.out.size(), 2560u) << "a 20,000-cycle frame gives 1280 samples";
}

TEST(CoreStream, FramesOfExactlyTheirSampleCountWithoutDrift)
{
    for (int clock : {1720000, 1000000, 3579545, 4000000}) {
        SCOPED_TRACE(clock);
        Z20CoreStream s;
        s.core.init(64000, clock);
        drain(s, 1280, 0);
        std::uint64_t t = 0;
        std::uint64_t produced = 0;
        const int frames = 500;
        for (int f = 0; f < frames; ++f) {
            // Worked out afresh from the frame number so that the cut to whole cycles does not add
            // up: at 3,579,545 Hz a frame is 71,590.9 cycles.
            t = static_cast<std::uint64_t>(clock) * static_cast<std::uint64_t>(f + 1) / 50;
            const std::size_t before = s.core.out.size() - s.core.rd;
            s.runTo(t);
            produced += s.core.out.size() - s.core.rd - before;
            // Emptied every frame, because a backlog of more than three frames is cut and the
            // count would come out short.
            drain(s, static_cast<int>(s.core.out.size() - s.core.rd), t);
        }
        // 10 s of machine time at 64000 Hz, give or take the sample still in the buffer.
        EXPECT_NEAR(static_cast<double>(produced), 64000.0 * frames / 50, 1.0);
        if (clock % 100 == 0) {
            EXPECT_EQ(produced, 1280u * frames);
        }
    }
}

TEST(CoreStream, StepsOnePhaseApart)
{
    // At 4,096,000 Hz and 64000 Hz one cycle is exactly one of the 64 phases of a sample.
    Z20CoreStream a, b;
    a.core.init(64000, 4096000);
    b.core.init(64000, 4096000);
    a.setLevel(0, 1000);
    b.setLevel(1, 1000);
    // A level change of 1000 times the delta factor of 2 scales the kernel by 2000. One cycle
    // later means one column earlier, 63 instead of 64.
    const Z20BlipSynth& k = a.core.synth;
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(a.core.buf.buf[static_cast<std::size_t>(j)],
                  k.imp[static_cast<std::size_t>(64 + 64 * j)] * 2000);
        EXPECT_EQ(b.core.buf.buf[static_cast<std::size_t>(j)],
                  k.imp[static_cast<std::size_t>(63 + 64 * j)] * 2000);
    }
}

TEST(CoreStream, LevelReadsOutAtHalfThroughTheHighPassAndTheManagerGain)
{
    Z20SoundManager m;
    Z20CoreStream s;
    s.core.init(64000, 1000000);
    s.core.smVol = &m;
    s.setLevel(0, 1000);
    // The lead-in fills out[0] to out[1279], so the step made at cycle 0 begins at out[1280]. It
    // reads as 500 and decays by 1/8192 a sample, to about 442.5 after 1000.
    const std::vector<std::int32_t> out = drain(s, 2560, 20000);
    EXPECT_EQ(out[100], 0) << "lead-in frame";
    EXPECT_NEAR(out[1280 + 20], 500 * std::exp(-20.0 / 8192), 2);
    EXPECT_NEAR(out[1280 + 1000], 500 * std::exp(-1000.0 / 8192), 2) << "1 Hz high-pass";
    // 50 percent becomes 127 of 255. Sample 20 of this frame lies 1300 samples after the step:
    // 426.6 x 127 / 255 is about 212.
    m.master = 50;
    const std::vector<std::int32_t> half = drain(s, 1280, 40000);
    EXPECT_NEAR(half[20], 500 * std::exp(-1300.0 / 8192) * 127 / 255, 2);
}

TEST(CoreStream, StarvedQueueRepeatsAndBacklogIsCapped)
{
    Z20CoreStream s;
    s.core.init(64000, 1000000);
    s.core.out.assign(40, 0);
    for (int i = 0; i < 40; ++i)
        s.core.out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
    // Time stays at 0, so nothing joins the 40 queued samples and the last one has to fill the
    // other 60 places.
    const std::vector<std::int32_t> out = drain(s, 100, 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], i + 1);
    for (int i = 40; i < 100; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 40);

    Z20CoreStream lag;
    lag.core.init(64000, 1000000);
    lag.runTo(20000 * 10);
    EXPECT_EQ(lag.core.out.size() - lag.core.rd, 3u * 1280) << "60 ms kept";
    lag.runTo(20000 * 200);
    // size() also counts samples that rd has passed, so this bounds the memory held and not just
    // the unread part.
    EXPECT_LE(lag.core.out.size(), 68u * 1280);
}

TEST(CoreStream, TimeBackwardsAndBadClocks)
{
    Z20CoreStream s;
    s.core.init(64000, 1000000);
    s.runTo(500000);
    s.runTo(400000);
    EXPECT_EQ(s.pos, 500000u) << "a small step back is ignored";
    s.setLevel(400000, 77);
    EXPECT_EQ(s.pos, 500000u);
    s.runTo(2000000);
    s.runTo(100);
    EXPECT_EQ(s.pos, 100u) << "more than a second back resynchronises";
    s.advance(900);
    EXPECT_EQ(s.pos, 1000u);
    s.advance(-5);
    EXPECT_EQ(s.pos, 1000u);

    // At 1 and 99 Hz a hundredth of a second is less than one cycle. The case has no expectations:
    // it passes when every call returns, the null output included.
    for (int clock : {0, -5, 1, 99}) {
        SCOPED_TRACE(clock);
        Z20CoreStream z;
        z.core.init(64000, clock);
        z.setLevel(1000, 5000);
        z.runTo(UINT32_MAX);
        z.advance(1000);
        std::int32_t out[8] = {};
        z.mixInto(out, 8, 5000);
        z.mixInto(nullptr, 8, 6000);
    }
    Z20CoreStream noRate;
    noRate.core.init(0, 1000000);
    noRate.setLevel(10, 100);
    noRate.runTo(100000);
    EXPECT_TRUE(noRate.core.out.empty());

    // A step beyond the buffer is dropped, not written past it.
    Z20BlipBuffer b;
    b.setSampleRate(64000, 250);
    Z20BlipSynth k;
    k.buf = &b;
    k.setVolumeUnit(1.0 / 131072.0);
    k.update(INT64_MAX / 4, 30000);
    k.update(-5, 30000);
    k.update(1 << 30, -30000);
    EXPECT_EQ(b.modified, 0);
}

TEST(PsgStream, BoxFilter)
{
    Z20PsgStream s;
    // The level is 1000 for the last 50 of 200 cycles: 1000 x 50 / 200 = 250.
    s.steps.push_back({150, 1000});
    std::int32_t out[1] = {0};
    s.render(out, 1, 200);
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(s.level, 1000);
    EXPECT_TRUE(s.steps.empty());

    Z20PsgStream mid;
    mid.renderPos = 1000;
    mid.steps.push_back({1500, 1000});
    std::int32_t one[1] = {0};
    mid.render(one, 1, 2000);
    EXPECT_EQ(one[0], 500);

    // Steps before the rendered time count from it; a render without time drops its steps.
    Z20PsgStream late;
    late.renderPos = 100;
    // Taken as if at cycle 100, so the first sample, cycles 100 to 150, is wholly -300.
    late.steps.push_back({10, -300});
    late.steps.push_back({150, 300});
    std::int32_t two[2] = {0, 0};
    late.render(two, 2, 200);
    EXPECT_EQ(two[0], -300);
    EXPECT_EQ(two[1], 300);
    late.steps.push_back({250, 999});
    late.render(two, 2, 200);
    EXPECT_TRUE(late.steps.empty());
    EXPECT_EQ(late.level, 300);
    // Asking for no samples still moves the rendered time on.
    late.render(two, 0, 300);
    EXPECT_EQ(late.renderPos, 300u);
    late.render(nullptr, 4, 400);

    // More samples than cycles: empty intervals add the level.
    Z20PsgStream dense;
    dense.level = 7;
    std::int32_t many[10] = {};
    dense.render(many, 10, 3);
    for (std::int32_t v : many)
        EXPECT_EQ(v, 7);
}
