#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "devices/lamps.h"
#include "fakemachine.h"

TEST(OutputReads, AlphaCharTakesTheFirstSourcePresent)
{
    uint8_t sevenBit[16] = {0, 'A', 0x7F};
    uint8_t other[16] = {5, 6};
    ClassicAlpha classic;
    classic.chars[0] = 9;
    classic.chars[1] = 70;
    struct Case {
        const char* name;
        bool sevenBit, device, deviceActive, other, classic;
        int position, code;
    };
    const Case cases[] = {
        {"7-bit zero reads as a space", true, true, true, true, true, 0, 32},
        {"7-bit letter keeps its low six bits", true, false, false, false, true, 1, 'A' & 63},
        {"7-bit top bit dropped", true, false, false, false, false, 2, 63},
        {"active device next", false, true, true, true, true, 0, 17},
        {"inactive device passes on", false, true, false, true, true, 0, 5},
        {"other drivers' array", false, false, false, true, true, 1, 6},
        {"classic record last", false, false, false, false, true, 1, 70 & 63},
        {"nothing", false, false, false, false, false, 0, 0},
        {"position 16", true, false, false, false, true, 16, 0},
        {"position -1", false, false, false, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        if (c.sevenBit)
            h.alphaChars = sevenBit;
        const bool active = c.deviceActive;
        if (c.device)
            h.alphaDeviceChar = [active](int) { return active ? 17 : -1; };
        if (c.other)
            h.altAlphaChars[1] = other;
        if (c.classic)
            h.alpha = &classic;
        EXPECT_EQ(h.alphaChar(c.position), c.code);
    }
    ScriptedMachine m;
    m.host().alpha = &classic;
    EXPECT_TRUE(m.host().alphaIsClassicOnly());
    EXPECT_FALSE(m.host().alphaIsDotVfd());
    classic.type = 1;
    EXPECT_TRUE(m.host().alphaIsDotVfd());
    EXPECT_EQ(m.host().alphaBrightness(), -2);
}

namespace {
struct LampRig {
    ScriptedMachine m;
    Z20Lamps lamps;
    LampRig()
    {
        lamps.levels = 1;
        m.host().lampModel = &lamps;
        m.host().lampModelCount = Z20Lamps::kLamps;
    }
    void set(int n, bool on, int level)
    {
        lamps.lamp[n].state = on ? 1 : 0;
        lamps.lamp[n].level = level;
        lamps.notifyLamp(n);
    }
};
} // namespace

TEST(OutputReads, ModelLampsFollowTheRing)
{
    LampRig r;
    MachineHost& h = r.m.host();
    r.set(3, true, 300);
    EXPECT_TRUE(h.lampOn(3));
    EXPECT_EQ(h.lampLevel(3), 255);
    r.set(3, false, 200);
    EXPECT_EQ(h.lampLevel(3), 0); // off answers 0 whatever the level byte says
    EXPECT_TRUE(h.isModelLamp(623));
    EXPECT_FALSE(h.isModelLamp(624));

    LampChangeList changes;
    EXPECT_FALSE(h.takeLampChanges(changes));
    EXPECT_TRUE(changes.empty()); // changes are collected only once someone asked for them
    r.set(5, true, 128);
    r.set(6, true, 64);
    EXPECT_FALSE(h.takeLampChanges(changes));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (std::array<int32_t, 3>{5, 1, 128}));
    EXPECT_EQ(changes[1], (std::array<int32_t, 3>{6, 1, 64}));
    EXPECT_GT(h.lampShown.last[6][0], h.lampShown.last[5][0]);
}

TEST(OutputReads, LappedRingFallsBackToTheLampStates)
{
    LampRig r;
    MachineHost& h = r.m.host();
    LampChangeList changes;
    h.takeLampChanges(changes);
    r.lamps.lamp[7].state = 1;
    r.lamps.lamp[7].level = 90;
    for (int i = 0; i < Z20Lamps::kRing + 5; ++i)
        r.lamps.notifyLamp(100); // lamp 100 stays off: only lamp 7 really changed
    ASSERT_TRUE(r.lamps.ringLapped());
    EXPECT_TRUE(h.lampOn(7));
    EXPECT_EQ(h.lampLevel(7), 90);
    h.takeLampChanges(changes);
    EXPECT_EQ(changes, (LampChangeList{{7, 1, 90}}));
}

TEST(OutputReads, LampChangeListOverflowEmptiesTheList)
{
    LampRig r;
    MachineHost& h = r.m.host();
    LampChangeList changes;
    h.takeLampChanges(changes);
    const size_t total = MachineHost::kMaxLampChanges + 2;
    size_t written = 0;
    while (written < total) {
        const size_t n = std::min<size_t>(1000, total - written);
        for (size_t i = 0; i < n; ++i)
            r.lamps.notifyLamp(static_cast<int>(i % 600));
        written += n;
        h.lampOn(0); // a read drains the ring into the list
    }
    EXPECT_TRUE(h.takeLampChanges(changes));
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_FALSE(h.takeLampChanges(changes));
    EXPECT_TRUE(changes.empty());
}

TEST(OutputReads, ClassicLampsAndBrightness)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    ClassicLampArray lamps;
    h.lampArray = &lamps;
    lamps.on[10] = 1;
    EXPECT_TRUE(h.lampOn(10));
    EXPECT_EQ(h.lampLevel(10), 255);
    EXPECT_FALSE(h.lampOn(640));
    h.lampBrightness[10] = 77;
    h.sampleLampBrightness(); // every accumulator 0: unchanged
    EXPECT_EQ(h.lampBright(10), 77);
    lamps.onTime[10] = 200;
    lamps.onTime[11] = 100;
    h.sampleLampBrightness();
    EXPECT_EQ(h.lampBright(10), 255);
    EXPECT_EQ(h.lampBright(11), 127);
    EXPECT_EQ(lamps.onTime[10], 0);
}

TEST(OutputReads, ReelLampWindowAndPlatformFlags)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.globals.intEntry(39) = 2; // first row
    h.globals.intEntry(40) = 1; // column offset
    h.globals.intEntry(41) = 0;
    EXPECT_EQ(h.reelLamp(0, 0), 17);
    EXPECT_EQ(h.reelLamp(2, 1), 27);
    EXPECT_EQ(h.reelLamp(7, 0), -1);
    h.systemName_ = "SYSTEM80";
    EXPECT_TRUE(h.platformFeature(1));
    EXPECT_FALSE(h.platformFeature(2));
    EXPECT_TRUE(h.platformFeature(3));
    EXPECT_FALSE(h.platformFeature(4));
    EXPECT_EQ(MachineHost::platformIndex("PHOENIX2"), 47);
    EXPECT_EQ(MachineHost::platformIndex("mpu4"), 0);
}

TEST(OutputReads, MatrixFramesComeFromTheQueueOldestFirstThenTheHook)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    int asked = 0;
    h.astraMatrixHook = [&](uint8_t* b) {
        ++asked;
        std::memset(b, 0x40, 48);
        return true;
    };
    uint8_t one[48], two[48], got[48];
    std::memset(one, 0x01, sizeof one);
    std::memset(two, 0x02, sizeof two);
    h.queueFrame(MachineHost::FrameKind::AstraMatrix, one, 48);
    h.queueFrame(MachineHost::FrameKind::AstraMatrix, two, 48);
    ASSERT_TRUE(h.astraMatrixFrame(got));
    EXPECT_EQ(got[0], 1);
    ASSERT_TRUE(h.astraMatrixFrame(got));
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(h.astraMatrixFrame(got));
    EXPECT_EQ(got[0], 0x40);
    EXPECT_EQ(asked, 1);
    const FrameCache& c = h.frameCache(MachineHost::FrameKind::AstraMatrix);
    EXPECT_EQ(c.last[0], 0x40);
    EXPECT_EQ(c.any[0], 0x43);

    // A frame of the wrong length is dropped, not handed out.
    uint8_t odd[10] = {};
    h.queueFrame(MachineHost::FrameKind::DotMatrix, odd, sizeof odd);
    uint8_t dots[189];
    EXPECT_FALSE(h.dotMatrixFrame(dots));
    EXPECT_TRUE(h.frameCache(MachineHost::FrameKind::DotMatrix).queue.empty());

    // The queue holds a bounded number of frames; the oldest go first.
    for (int i = 0; i < 200; ++i) {
        uint8_t f[48];
        std::memset(f, i, sizeof f);
        h.queueFrame(MachineHost::FrameKind::AstraMatrix, f, 48);
    }
    EXPECT_EQ(c.queue.size(), FrameCache::kMaxQueued);
    ASSERT_TRUE(h.astraMatrixFrame(got));
    EXPECT_EQ(got[0], 200 - FrameCache::kMaxQueued);
}

TEST(OutputReads, AceMatrixDotsAreDecodedIntoTheOrOfFrames)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    std::array<uint8_t, 256> f{};
    f[212] = 3;          // row 0 shows group 3
    f[3 * 8 + 2] = 1;    // its dot 2
    f[3 * 8 + 7] = 0x10; // byte 7 counts only in its low four bits
    f[212 - 1] = 40;     // row 1 names a group above 30: group 20
    f[20 * 8 + 0] = 1;
    f[224 + 2] = 1; // row 2 all lit
    h.queueFrame(MachineHost::FrameKind::Ace, f.data(), f.size());
    uint8_t got[256];
    ASSERT_TRUE(h.aceMatrixFrame(got));
    const auto& any = h.frameCache(MachineHost::FrameKind::Ace).any;
    ASSERT_EQ(any.size(), 168u);
    EXPECT_EQ(any[2], 1);
    EXPECT_EQ(any[7], 0);
    EXPECT_EQ(any[8], 1);
    for (int j = 16; j < 24; ++j)
        EXPECT_EQ(any[static_cast<size_t>(j)], 1);
    EXPECT_EQ(any[3], 0);
}

TEST(OutputReads, LedsAndDualVideo)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    uint8_t block[40] = {0x05};
    h.ledBlock = block;
    EXPECT_TRUE(h.ledIsOn(0));
    EXPECT_FALSE(h.ledIsOn(1));
    EXPECT_TRUE(h.ledIsOn(2));
    EXPECT_EQ(h.ledDigit(40), 0);
    uint8_t rows[8];
    h.ledDigitRows(0, rows);
    EXPECT_EQ(rows[7], 5);
    h.ledDigitRows(50, rows);
    EXPECT_EQ(rows[0], 255);
    uint8_t on[512] = {};
    uint32_t value[512] = {};
    on[4] = 1;
    value[4] = 0x123456;
    h.ledOn = on;
    h.ledValue = value;
    EXPECT_EQ(h.ledLevel(4), 0x56);
    EXPECT_EQ(h.ledColour(4), 0x123456);
    EXPECT_EQ(h.ledLevel(5), 255);

    static const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    int screen = 1;
    h.dualVideoHook = [&](int& s, const uint32_t*& p, int& w, int& hgt) {
        s = screen;
        p = pixels;
        w = 3;
        hgt = 2;
        return true;
    };
    h.pollDualVideo();
    int w = 0, hh = 0;
    uint32_t seq = 0;
    const uint32_t* got = h.dualVideoFrame(1, w, hh, seq);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[5], 6u);
    EXPECT_EQ(seq, 1u);
    EXPECT_EQ(h.dualVideoFrame(0, w, hh, seq), nullptr);
    screen = 2; // a screen the machine lacks is ignored
    h.pollDualVideo();
    EXPECT_EQ(h.dualVideoFrame(1, w, hh, seq)[0], 1u);
}

TEST(AbsentValues, AMachineWithoutADriverAnswersAbsentAndIgnoresInputs)
{
    ScriptedMachine m(false);
    MachineHost& h = m.host();
    int hooked = 0;
    h.keypadHook = [&](int, int) { return ++hooked, true; };
    h.coinHook = [&](int) { ++hooked; };
    h.resetHook = [&] { ++hooked; };
    const std::array<uint8_t, 32> before = [&] {
        std::array<uint8_t, 32> a;
        std::memcpy(a.data(), h.matrix(), 32);
        return a;
    }();
    h.setSwitch(5, true);
    h.pressSwitch(5);
    h.pulseSwitch(6);
    h.setCabinetSwitch(7, true);
    h.setCabinetKey(0, true);
    h.rotateKey(1);
    EXPECT_FALSE(h.buttonAction(5, 0, 0, nullptr));
    EXPECT_FALSE(h.keypadPress(3));
    h.insertCoin(0);
    h.reset(1);
    h.runCommand(5);
    h.powerCycle();
    h.closeGame();
    h.runSlice(1000);
    EXPECT_EQ(hooked, 0);
    EXPECT_EQ(0, std::memcmp(before.data(), h.matrix(), 32));

    EXPECT_EQ(h.alphaChar(0), 0);
    EXPECT_FALSE(h.lampOn(0));
    EXPECT_EQ(h.lampLevel(0), 0);
    EXPECT_EQ(h.lampBright(0), 0);
    EXPECT_EQ(h.reelLamp(0, 0), -1);
    EXPECT_EQ(h.reelPosition(0), 0);
    EXPECT_EQ(h.reelDrawPosition(0), -1);
    EXPECT_EQ(h.reelSteps(0), 0);
    EXPECT_EQ(h.ledLevel(0), 255);
    EXPECT_EQ(h.ledDigit(0), 0);
    int w = 9, hh = 9;
    EXPECT_EQ(h.videoFrame(w, hh), nullptr);
    EXPECT_EQ(w + hh, 0);
    EXPECT_FALSE(h.videoQuery(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(h.totalCycles(), 0u);
    EXPECT_EQ(h.peekByte(0x100), 0);
    EXPECT_EQ(h.triacPortValue(), 0);
    EXPECT_EQ(h.aux1Port(), -1);
    EXPECT_EQ(h.outputByte(), 0);
    EXPECT_EQ(h.auxNumber(0), -1);
    EXPECT_EQ(h.switchByte(0), 0);
    EXPECT_EQ(h.switchByte20(), 0);
    EXPECT_FALSE(h.hasCabinetKey(0));
    EXPECT_FALSE(h.isGameLoaded());
    EXPECT_FALSE(h.noteAccepted(1));
    EXPECT_EQ(h.ccTalkDesMask(), -1);
    EXPECT_EQ(h.ccTalkPairedMask(), 0);
    EXPECT_TRUE(h.isQuiet());
    uint32_t a = 1, b = 1, c = 1, d = 1, e = 1;
    h.updateCounters(a, b, c, d, e);
    EXPECT_EQ(a + b + c + d + e, 0u);
    uint8_t frame[48];
    EXPECT_FALSE(h.astraMatrixFrame(frame));
    // The middle-click switch works with or without a driver.
    h.setMiddleClickSwitch(true);
    EXPECT_EQ(h.matrix()[15] & 1, 1);
    h.setMiddleClickSwitch(false);
}
