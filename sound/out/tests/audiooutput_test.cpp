// Runs against SDL's dummy audio driver unless another one is named.
#include "sound/out/audiooutput.h"

#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The device tests need a driver that opens without hardware; a driver named by the caller
// (disk, for instance) is kept.
const testsupport::ScopedEnv kDriver("SDL_AUDIODRIVER",
                                     vorn::environmentText("SDL_AUDIODRIVER").value_or("dummy"));

TEST(AudioOutput, DeviceListStartsWithDefault)
{
    ASSERT_GE(audioDeviceCount(), 1);
    EXPECT_EQ(audioDeviceName(0), "Default");
    EXPECT_EQ(audioDeviceName(-1), "");
    EXPECT_EQ(audioDeviceName(audioDeviceCount()), "");
}

TEST(AudioOutput, ClosedOutputIgnoresWritesAndAnswersMinusOne)
{
    audioClose();
    std::vector<std::int16_t> block(100, 1);
    audioWrite(block.data(), 100);
    EXPECT_EQ(audioQueuedMs(), -1);
    EXPECT_FALSE(audioIsOpen());
}

TEST(AudioOutput, OpenKeepsTheFirstRateAndSelectFallsBackToDefault)
{
    // SDL's dummy driver needs no hardware, so failing to open is a fault, not the machine.
    ASSERT_TRUE(audioOpen(64000, 1)) << "the output did not open on SDL's dummy driver";
    EXPECT_TRUE(audioOpen(22050, 1));
    std::vector<std::int16_t> block(640, 1000);
    audioWrite(block.data(), 640);
    const int ms = audioQueuedMs();
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 10) << "640 samples at the first rate (64000 Hz) are 10 ms";

    EXPECT_TRUE(audioSelectDevice(audioDeviceCount() + 5));
    EXPECT_EQ(audioSelectedDevice(), 0);
    EXPECT_TRUE(audioIsOpen());
    EXPECT_EQ(audioQueuedMs(), 0) << "a reopened device starts with a fresh ring";
    EXPECT_TRUE(audioSelectDevice(-3));
    EXPECT_EQ(audioSelectedDevice(), 0);
    audioClose();
    EXPECT_EQ(audioQueuedMs(), -1);
}

TEST(AudioOutput, ABadRateIsRefusedAndWritesStayHarmless)
{
    audioClose();
    EXPECT_FALSE(audioOpen(0, 1));
    std::int16_t s = 3;
    audioWrite(&s, 1);
    audioWrite(nullptr, 5);
    EXPECT_EQ(audioQueuedMs(), -1);
}

} // namespace
