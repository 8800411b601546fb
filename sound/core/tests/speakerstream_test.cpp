/*
 * Checks how Z20SpeakerStream turns the changes of a one-bit speaker line into 16-bit samples.
 * Square plays the board: it calls setLevel when the line flips and clock to let the cycles pass,
 * and pull then takes samples from the stream's queue. The sample rate has to be set before
 * clocking for samples to appear. The tests cover pitch, the silent first frame, a reader that is
 * too slow or too fast, and the volume taken from a Z20SoundManager.
 */
#include "sound/core/soundmanager.h"
#include "sound/core/speakerstream.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 64000;

// Drives the speaker line as a board would: a square wave of the given half-period in cycles,
// the stream clocked in steps of stepCycles. Keeps its phase from call to call.
struct Square {
    int32_t halfPeriod;
    // Initialised from halfPeriod, which must therefore be declared first; Square{325} sets both.
    int32_t toggle = halfPeriod;
    bool level = false;

    void run(Z20SpeakerStream& s, int64_t cycles, int32_t stepCycles = 5)
    {
        for (int64_t t = 0; t < cycles; t += stepCycles) {
            toggle -= stepCycles;
            if (toggle <= 0) {
                // Adding the half-period instead of resetting to it carries any overshoot over, so
                // the average period stays exact when halfPeriod is no multiple of the step.
                toggle += halfPeriod;
                level = !level;
                s.setLevel(level);
            }
            s.clock(stepCycles);
        }
    }
};

// Frequency from the rising zero crossings, interpolated between samples.
double measureHz(const std::vector<int16_t>& v, int rate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            // The crossing lies where a straight line between the two samples meets zero: from
            // -100 to 300 that is a quarter of a sample after i - 1.
            const double at = static_cast<double>(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

} // namespace

TEST(SpeakerStream, SquareWaveKeepsItsPitch)
{
    Z20SpeakerStream s;
    s.setSampleRate(kRate);
    Square sq{325};
    // 64000 samples per 1000000 cycles, times 65536, is 4194.3, stored without its fraction.
    EXPECT_EQ(s.sndBuf.factor, 4194);
    EXPECT_EQ(s.frameSamples(), 1280);
    std::vector<int16_t> out;
    // Pulled frame by frame; measured over the half second after the high-pass filter has taken
    // out the square wave's DC level, whose decay would otherwise shift the crossings.
    for (int frame = 0; frame < 75; ++frame) {
        sq.run(s, Z20SpeakerStream::kFrame);
        std::vector<int16_t> chunk(1280);
        s.pull(chunk.data(), 1280);
        if (frame >= 50)
            out.insert(out.end(), chunk.begin(), chunk.end());
    }
    const double expected = 1e6 / 650.0; // 1538.5 Hz
    EXPECT_NEAR(measureHz(out, kRate), expected, expected * 0.01);
    int16_t peak = 0;
    for (int16_t v : out)
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_GT(peak, 1000);
}

TEST(SpeakerStream, FirstFrameIsSilence)
{
    Z20SpeakerStream s;
    s.setSampleRate(kRate);
    Square sq{325};
    sq.run(s, Z20SpeakerStream::kFrame);
    // Filled with ones, so that a pull that left the buffer untouched would fail.
    std::vector<int16_t> first(1280, 1);
    s.pull(first.data(), 1280);
    EXPECT_EQ(first, std::vector<int16_t>(1280, 0));
    std::vector<int16_t> second(1280);
    s.pull(second.data(), 1280);
    // One frame was clocked but two are pulled: the silent frame was queued ahead of it.
    EXPECT_NE(second, std::vector<int16_t>(1280, 0));
}

TEST(SpeakerStream, StalledReaderAndDryQueue)
{
    Z20SpeakerStream s;
    s.setSampleRate(kRate);
    const uint64_t n = 1280;
    Square sq{325};
    for (int frame = 0; frame < 200; ++frame) {
        sq.run(s, Z20SpeakerStream::kFrame);
        ASSERT_LE(s.unread(), 3 * n);
    }
    // A reader that never pulls leaves three frames waiting, not 200.
    EXPECT_EQ(s.unread(), 3 * n);
    EXPECT_LE(s.sndOut.size(), 68 * n); // consumed frames are compacted away
    // Draining past the end repeats the last sample.
    std::vector<int16_t> all(3 * n + 5);
    s.pull(all.data(), static_cast<int32_t>(all.size()));
    for (size_t i = 3 * n; i < all.size(); ++i)
        EXPECT_EQ(all[i], all[3 * n - 1]);
    EXPECT_EQ(s.unread(), 0u);
}

TEST(SpeakerStream, GainFromTheSoundManager)
{
    struct Case {
        const char* name;
        int master;
        int level;
        double ratio;
    };
    const Case cases[] = {{"full", 100, 255, 1.0}, {"half master", 50, 255, 0.5}, {"muted", 0, 255, 0.0}};
    Z20SpeakerStream ref;
    ref.setSampleRate(kRate);
    // Without smVol the stream plays at full volume, which makes it the reference. A new Square
    // per run starts at the same phase, so the outputs can be compared sample by sample.
    Square{325}.run(ref, 3 * Z20SpeakerStream::kFrame);
    std::vector<int16_t> refOut(3 * 1280);
    ref.pull(refOut.data(), static_cast<int32_t>(refOut.size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z20SoundManager sm;
        sm.master = c.master;
        sm.level = c.level;
        Z20SpeakerStream s;
        s.smVol = &sm;
        s.setSampleRate(kRate);
        Square{325}.run(s, 3 * Z20SpeakerStream::kFrame);
        std::vector<int16_t> out(3 * 1280);
        s.pull(out.data(), static_cast<int32_t>(out.size()));
        EXPECT_NEAR(sm.machineGain(), c.ratio, 0.01);
        // The silent first frame is skipped, as it would match at any gain.
        for (size_t i = 1280; i < out.size(); i += 97)
            EXPECT_NEAR(out[i], refOut[i] * sm.machineGain(), 1.0);
    }
}

TEST(SpeakerStream, WithoutARateOnlyTheClockRuns)
{
    Z20SpeakerStream s;
    s.setLevel(true);
    s.clock(25000);
    EXPECT_EQ(s.sndTicks, 0);
    // The frame cycles still wrap: 25000 less one frame of 20000 leaves 5000.
    EXPECT_EQ(s.sndFrameCycles, 5000);
    EXPECT_TRUE(s.sndOut.empty());
    int16_t v = 7;
    s.pull(&v, 1);
    EXPECT_EQ(v, 0);
}
