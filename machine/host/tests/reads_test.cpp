/*
 * These tests plug fake sources (arrays, records and lambdas) into a MachineHost built by
 * ScriptedMachine and check what its read methods answer. The host keeps pointers to many of these
 * sources and looks at them again on later reads, so a test can change an array or record and read
 * again without plugging it in anew. Several reads change state: a lamp read drains the lamp ring,
 * and a frame read takes the oldest queued frame, so the order of calls within a test matters.
 * Sources left unset exercise the fallbacks, and each test builds its own machines so nothing
 * carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/testsupport/scopedenv.h"
#include "devices/lamps.h"
#include "fakemachine.h"

// Each row plugs in a subset of the sources and checks which one alphaChar settles on: the
// seven-bit array, the device, the other drivers' array, then the classic record. The
// lower-priority sources are often left plugged in as well, so a wrong order would show up as a
// wrong code.
TEST(OutputReads, AlphaCharTakesTheFirstSourcePresent)
{
    // The top two bits of a character are dropped: 'A' is 65 and 65 & 63 is 1, while 0x7F gives
    // 63. A zero is the exception and reads as 32.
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
    // In the row with the inactive device, position 0 must give 5 from the other array; falling
    // through too far would give the classic record's 9. The last two rows pin the range:
    // positions 16 and -1 answer 0 even though a source is plugged in.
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
            h.board.displays.alphaChars = sevenBit;
        const bool active = c.deviceActive;
        // A device reports that it is inactive by answering -1, which is different from having no
        // hook at all. Both cases must let the read go on to the next source.
        if (c.device)
            h.board.displays.alphaChar = [active](int) { return active ? 17 : -1; };
        // Entry 1 is filled and entry 0 is left alone, so the read has to look past the first
        // entry of the list.
        if (c.other)
            h.board.displays.altAlphaChars[1] = other;
        if (c.classic)
            h.board.displays.classicAlpha = &classic;
        EXPECT_EQ(h.alphaChar(c.position), c.code);
    }
    ScriptedMachine m;
    // A fresh machine is needed here because these answers depend on the classic record being the
    // one alpha source plugged in.
    m.host().board.displays.classicAlpha = &classic;
    EXPECT_TRUE(m.host().alphaIsClassicOnly());
    EXPECT_FALSE(m.host().alphaIsDotVfd());
    classic.type = 1;
    EXPECT_TRUE(m.host().alphaIsDotVfd());
    // -2 is the answer without a brightness source, and also that of a machine without a driver.
    // It differs from the -1 that alphaBrightnessOf gives for an absent display.
    EXPECT_EQ(m.host().alphaBrightness(), -2);
}

namespace {
// Couples a lamp unit to a host. notifyLamp passes just the lamp number, so the host has to look
// up state and level in the lamp array itself. The host holds a pointer to the member lamps, so a
// rig must stay where it was built and not be copied or moved.
struct LampRig {
    ScriptedMachine m;
    Z20Lamps lamps;
    LampRig()
    {
        lamps.levels = 1;
        m.host().board.displays.lamps = &lamps;
        m.host().board.displays.lampCount = Z20Lamps::kLamps;
    }
    void set(int n, bool on, int level)
    {
        // State and level are stored before the notification, so whoever acts on the number finds
        // the new values.
        lamps.lamp[n].state = on ? 1 : 0;
        lamps.lamp[n].level = level;
        lamps.notifyLamp(n);
    }
};
} // namespace

// Lamp reads pick up pending ring entries first, so lampOn and lampLevel are current straight
// after set() without running a slice.
TEST(OutputReads, ModelLampsFollowTheRing)
{
    LampRig r;
    MachineHost& h = r.m.host();
    // 300 does not fit in a byte. The expected 255 shows that the level is limited, not cut to its
    // low eight bits, which would give 44.
    r.set(3, true, 300);
    EXPECT_TRUE(h.lampOn(3));
    EXPECT_EQ(h.lampLevel(3), 255);
    r.set(3, false, 200);
    EXPECT_EQ(h.lampLevel(3), 0); // off answers 0 whatever the level byte says
    EXPECT_TRUE(h.isModelLamp(623));
    EXPECT_FALSE(h.isModelLamp(624));

    LampChangeList changes;
    // The return value tells whether the change list overflowed, not whether there are changes.
    // This first call also switches collecting on, which is why the two earlier set() calls on
    // lamp 3 leave no entry.
    EXPECT_FALSE(h.takeLampChanges(changes));
    EXPECT_TRUE(changes.empty()); // changes are collected only once someone asked for them
    r.set(5, true, 128);
    r.set(6, true, 64);
    EXPECT_FALSE(h.takeLampChanges(changes));
    ASSERT_EQ(changes.size(), 2u);
    // An entry is lamp number, on state and level, and entries keep the order of the
    // notifications.
    EXPECT_EQ(changes[0], (std::array<int32_t, 3>{5, 1, 128}));
    EXPECT_EQ(changes[1], (std::array<int32_t, 3>{6, 1, 64}));
    // The first field of the last-shown record grows with each later change, so lamp 6 must carry
    // a higher mark than lamp 5.
    EXPECT_GT(h.lampShown.last[6][0], h.lampShown.last[5][0]);
}

// Once the ring has been lapped, its entries no longer tell which lamps changed. The host then has
// to compare the lamp states with what it last showed, and this test checks that the result is
// both complete and free of false entries.
TEST(OutputReads, LappedRingFallsBackToTheLampStates)
{
    LampRig r;
    MachineHost& h = r.m.host();
    LampChangeList changes;
    h.takeLampChanges(changes);
    // Lamp 7 is written directly instead of through set(), so it never enters the ring. It stands
    // for a change whose notification was overwritten, and only the comparison of states can find
    // it.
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

// If nobody takes the changes for long enough, the list is emptied instead of growing without
// limit, and the next take reports the loss once.
TEST(OutputReads, LampChangeListOverflowEmptiesTheList)
{
    LampRig r;
    MachineHost& h = r.m.host();
    LampChangeList changes;
    h.takeLampChanges(changes);
    // Two entries past the limit leave a single entry in the list: an overflow throws away what
    // was gathered before it and collecting then goes on.
    const size_t total = MachineHost::kMaxLampChanges + 2;
    size_t written = 0;
    // The notifications go out in batches of at most 1000 with a read after each. Were the ring
    // lapped, the host would compare states instead, and since these lamps never change, the list
    // would not grow.
    while (written < total) {
        const size_t n = std::min<size_t>(1000, total - written);
        for (size_t i = 0; i < n; ++i)
            r.lamps.notifyLamp(static_cast<int>(i % 600));
        written += n;
        h.lampOn(0); // a read drains the ring into the list
    }
    // True tells the caller that entries were lost, so the list alone no longer describes every
    // change. Taking the list also clears the flag, as the second call shows.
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
    h.board.displays.classicLamps = &lamps;
    lamps.on[10] = 1;
    EXPECT_TRUE(h.lampOn(10));
    // The classic array holds on or off here and no level, so a lit lamp reads as full level 255.
    EXPECT_EQ(h.lampLevel(10), 255);
    EXPECT_FALSE(h.lampOn(640));
    // A value is planted first, so that a sample which wrongly wrote 0 or 255 for an idle period
    // would be noticed.
    h.lampBrightness[10] = 77;
    h.sampleLampBrightness(); // every accumulator 0: unchanged
    EXPECT_EQ(h.lampBright(10), 77);
    lamps.onTime[10] = 200;
    lamps.onTime[11] = 100;
    h.sampleLampBrightness();
    // The longest on-time, 200, maps to 255, and 100 maps to 100 * 255 / 200 = 127 with the half
    // dropped.
    EXPECT_EQ(h.lampBright(10), 255);
    EXPECT_EQ(h.lampBright(11), 127);
    // Sampling uses up the on-times, so each sample covers just the time since the one before.
    // Without the reset, lamps would keep their old share for good.
    EXPECT_EQ(lamps.onTime[10], 0);
}

TEST(OutputReads, ReelLampWindowAndPlatformFlags)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.globals.intEntry(39) = 2; // first row
    h.globals.intEntry(40) = 1; // column offset
    h.globals.intEntry(41) = 0;
    // The lamp number is (first row + row) * 8 + column offset + reel. Reel 0, row 0 gives 2 * 8 +
    // 1 = 17, and reel 2, row 1 gives 3 * 8 + 3 = 27. Reel 7 would land in column 8, outside the
    // row of eight, so it answers -1 and not a lamp of the next row.
    EXPECT_EQ(h.reelLamp(0, 0), 17);
    EXPECT_EQ(h.reelLamp(2, 1), 27);
    EXPECT_EQ(h.reelLamp(7, 0), -1);
    // platformFeature goes by the host's system name, so this has to be set before the checks.
    // platformIndex is static and takes the name as its argument; a name it does not match, such
    // as the lower-case one below, gives 0.
    h.systemName_ = "SYSTEM80";
    EXPECT_TRUE(h.platformFeature(1));
    EXPECT_FALSE(h.platformFeature(2));
    EXPECT_TRUE(h.platformFeature(3));
    EXPECT_FALSE(h.platformFeature(4));
    EXPECT_EQ(MachineHost::platformIndex("PHOENIX2"), 47);
    EXPECT_EQ(MachineHost::platformIndex("mpu4"), 0);
}

// Queued frames are handed out before the display hook is asked, and every frame handed out is
// also recorded in the cache. The counter in the hook proves that it is left alone while the queue
// still holds frames.
TEST(OutputReads, MatrixFramesComeFromTheQueueOldestFirstThenTheHook)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    int asked = 0;
    h.board.displays.astraMatrix = [&](uint8_t* b) {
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
    // This is a reference to the live cache, not a copy, so the queue size checked further down is
    // the current one.
    const FrameCache& c = h.frameCache(MachineHost::FrameKind::AstraMatrix);
    EXPECT_EQ(c.last[0], 0x40);
    // The any array gathers the OR of all frames handed out: 0x01 | 0x02 | 0x40 = 0x43, whether a
    // frame came from the queue or from the hook.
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
        // Each frame is filled with its own number, so the first byte read back tells which frame
        // survived.
        std::memset(f, i, sizeof f);
        h.queueFrame(MachineHost::FrameKind::AstraMatrix, f, 48);
    }
    EXPECT_EQ(c.queue.size(), FrameCache::kMaxQueued);
    ASSERT_TRUE(h.astraMatrixFrame(got));
    // With frames 0 to 199 queued and the last kMaxQueued kept, the oldest one left is number 200
    // - kMaxQueued.
    EXPECT_EQ(got[0], 200 - FrameCache::kMaxQueued);
}

// The cache of this frame kind holds decoded dots instead of raw bytes, so its any array has a
// different size and layout from the 256-byte frame that was queued.
TEST(OutputReads, AceMatrixDotsAreDecodedIntoTheOrOfFrames)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    // Byte 212 - row names the group shown in that row, so row numbers run downwards in memory.
    // The dots of group g are bytes 8g to 8g + 7, and a set byte at 224 + row lights the whole
    // row. Decoded, dot d of row r sits at index r * 8 + d.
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
    // 168 dots are 21 rows of eight.
    ASSERT_EQ(any.size(), 168u);
    EXPECT_EQ(any[2], 1);
    // Byte 7 of the group is 0x10, and its low four bits are 0, so the dot stays dark although the
    // byte is not zero.
    EXPECT_EQ(any[7], 0);
    EXPECT_EQ(any[8], 1);
    for (int j = 16; j < 24; ++j)
        EXPECT_EQ(any[static_cast<size_t>(j)], 1);
    EXPECT_EQ(any[3], 0);
}

// The eight segment bytes of a digit: a dot-LED device's rows, else the per-segment levels, else
// the digit's byte of the simple LED device, else the segment word, else 255.
TEST(OutputReads, SegmentBytesOfADigitTakeTheRichestSource)
{
    std::array<uint8_t, 64 * 8> levels{};
    // Digit d owns bytes 8d to 8d + 7. The values wrap at 256, so digit 3 reads 24 to 31 and digit
    // 63, at indexes 504 to 511, reads 248 to 255.
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<uint8_t>(i);
    std::array<uint8_t, 64> bytes{};
    bytes[3] = 0x4F;
    bytes[63] = 0x7F;
    std::array<uint16_t, 64> words{};
    // The high byte is set to show that it is ignored: the eight segment bytes repeat the low
    // byte, 6.
    words[3] = 0x0106;
    struct Case {
        const char* name;
        bool rows, withLevels, withBytes, withWords;
        int digit;
        std::array<uint8_t, 8> expected;
    };
    // Each row removes the richest source left, so the next one has to answer. Digit 64 is just
    // past the 64-digit arrays and must give 255 rather than read beyond them.
    const Case cases[] = {
        {"rows first", true, true, true, true, 3, {9, 9, 9, 9, 9, 9, 9, 9}},
        {"levels", false, true, true, true, 3, {24, 25, 26, 27, 28, 29, 30, 31}},
        {"last digit's levels", false, true, false, false, 63, {248, 249, 250, 251, 252, 253, 254, 255}},
        {"bytes", false, false, true, true, 3, {0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F}},
        {"word", false, false, false, true, 3, {6, 6, 6, 6, 6, 6, 6, 6}},
        {"digit past the sources", false, true, true, true, 64, {255, 255, 255, 255, 255, 255, 255, 255}},
        {"no source", false, false, false, false, 3, {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        if (c.rows)
            h.board.displays.ledRows = [](int, uint8_t* rows8) {
                std::fill(rows8, rows8 + 8, uint8_t{9});
                return true;
            };
        h.board.displays.digitSegmentLevels = c.withLevels ? levels.data() : nullptr;
        h.board.displays.digitBytes = c.withBytes ? bytes.data() : nullptr;
        h.board.displays.ledDigits = c.withWords ? words.data() : nullptr;
        std::array<uint8_t, 8> got{};
        h.ledSegments(c.digit, got.data());
        EXPECT_EQ(got, c.expected);
        // The segment word stays the LED device's own.
        EXPECT_EQ(h.ledDigit(3), c.withWords ? 0x0106 : 0);
    }
}

TEST(OutputReads, LedsAndDualVideo)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    // 0x05 is binary 101, so LEDs 0 and 2 are lit and LED 1 is dark: LED n is bit n of the byte,
    // counted from the lowest.
    uint8_t block[40] = {0x05};
    h.board.displays.ledBlock = block;
    EXPECT_TRUE(h.ledIsOn(0));
    EXPECT_FALSE(h.ledIsOn(1));
    EXPECT_TRUE(h.ledIsOn(2));
    EXPECT_EQ(h.ledDigit(40), 0);
    uint8_t rows[8];
    h.ledDigitRows(0, rows);
    // The block's first byte, 5, is found in the last of the digit's eight rows. A digit outside
    // the block fills its rows with 255.
    EXPECT_EQ(rows[7], 5);
    h.ledDigitRows(50, rows);
    EXPECT_EQ(rows[0], 255);
    uint8_t on[512] = {};
    uint32_t value[512] = {};
    on[4] = 1;
    value[4] = 0x123456;
    h.board.displays.ledOn = on;
    h.board.displays.ledValue = value;
    // The level is the low byte of the LED's value and the colour is the whole value. LED 5 is not
    // marked on and answers 255, the same as a missing source, so 255 cannot be read as proof of a
    // lit LED.
    EXPECT_EQ(h.ledLevel(4), 0x56);
    EXPECT_EQ(h.ledColour(4), 0x123456);
    EXPECT_EQ(h.ledLevel(5), 255);

    static const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    int screen = 1;
    // The hook reads screen by reference, so changing that variable later redirects the next poll.
    h.board.displays.dualVideo = [&](int& s, const uint32_t*& p, int& w, int& hgt) {
        s = screen;
        p = pixels;
        w = 3;
        hgt = 2;
        return true;
    };
    // dualVideoFrame hands out what a poll has stored and does not ask the hook itself, so the
    // poll has to come first. The sequence number is 1 after the first frame, and screen 0, which
    // got none, gives null.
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

// Without a driver, inputs must neither reach the board hooks nor touch the switch matrix, and
// reads must give their own absent value. That value differs by read (0, -1, -2, 255, null, false
// or empty), so callers depend on the exact one checked here.
TEST(AbsentValues, AMachineWithoutADriverAnswersAbsentAndIgnoresInputs)
{
    ScriptedMachine m(false);
    MachineHost& h = m.host();
    int hooked = 0;
    // The comma expression counts the call and then answers true, so a hook that was wrongly
    // reached would show both in the counter and in the result of keypadPress.
    h.board.inputs.keypad = [&](int, int) { return ++hooked, true; };
    h.board.inputs.coin = [&](int) { ++hooked; };
    h.board.run.reset = [&] { ++hooked; };
    // matrix() points at the live switch bytes, so they are copied here to have something to
    // compare with after the inputs.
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
    // Output arguments start out non-zero here and in later checks, because an absent read must
    // also reset them and not leave stale sizes or states with the caller.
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
    // A machine with nothing to run counts as quiet, so a caller waiting for a quiet moment is not
    // held up forever.
    EXPECT_TRUE(h.atQuietMoment());
    uint32_t a = 1, b = 1, c = 1, d = 1, e = 1;
    h.updateCounters(a, b, c, d, e);
    EXPECT_EQ(a + b + c + d + e, 0u);
    uint8_t frame[48];
    EXPECT_FALSE(h.astraMatrixFrame(frame));

    // The reads of the boards that report through source records.
    EXPECT_EQ(h.alphaCharOf(1, 0), 0);
    EXPECT_EQ(h.alphaBrightnessOf(0), -1);
    EXPECT_EQ(h.alphaBrightness(), -2);
    EXPECT_EQ(h.alphaPixel(0, 0), 0);
    AlphaDeviceState ads;
    EXPECT_FALSE(h.alphaDeviceState(ads));
    EXPECT_FALSE(h.epochAlphaDeviceState(ads));
    EXPECT_EQ(h.textDisplayChar(0), -1);
    EXPECT_FALSE(h.hasDotVfdDisplay());
    EXPECT_EQ(h.reelLampLevel(480), 0);
    int value = 0;
    EXPECT_FALSE(h.reelLampOf(480, value));
    EXPECT_FALSE(h.isAwdsLamp(1408));
    EXPECT_FALSE(h.hasMpu6Board());
    double fraction = 0;
    int32_t count = 0;
    EXPECT_FALSE(h.reelSmoothPosition(0, fraction, count));
    uint32_t state = 1;
    EXPECT_EQ(h.videoBuffer(w, hh, state), nullptr);
    EXPECT_EQ(state, 0u);
    uint8_t dots[96];
    bool vf = true, df = true;
    EXPECT_FALSE(h.dotRow(0, value, dots, vf, df));
    EXPECT_FALSE(h.hasDotRows());
    uint8_t big[1025];
    bool queued = true;
    EXPECT_FALSE(h.plasmaFrame(big, queued));
    EXPECT_FALSE(h.epochFrame(big));
    EXPECT_EQ(h.lcdFrame(w, hh, state), nullptr);
    int lcdNumber = 7;
    EXPECT_EQ(h.graphicLcdFrame(w, hh, lcdNumber), nullptr);
    EXPECT_EQ(lcdNumber, 0);
    EXPECT_EQ(h.plasmaBoardFrame(count), nullptr);
    EXPECT_FALSE(h.rawDisplayBlock(big));
    EXPECT_FALSE(h.displayRegisters(big));
    Mpu6DisplayState mds;
    EXPECT_FALSE(h.mpu6DisplayState(mds));
    EXPECT_EQ(h.emDescription(), "");
    EXPECT_EQ(h.emModel(), nullptr);
    EXPECT_EQ(h.dataByte(0), -1);
    EXPECT_EQ(h.samplePlayerTriggers(), 42u); // the fake engine's count: the block has its engine
    // The middle-click switch works with or without a driver.
    h.setMiddleClickSwitch(true);
    // The middle-click switch is bit 0 of matrix byte 15.
    EXPECT_EQ(h.matrix()[15] & 1, 1);
    h.setMiddleClickSwitch(false);
}

namespace {
// The MPU6-style sources of a fake board: four alpha displays, an AWDS unit, reel units.
struct Mpu6Rig {
    ScriptedMachine m;
    std::array<uint8_t, 160> awds{};
    std::array<std::array<uint32_t, 3>, 8> reelWords{};
    Mpu6Rig()
    {
        DisplaySources& d = m.host().displays;
        d.mpu6 = true;
        // The answer encodes both arguments, so a swapped or shifted display or position gives a
        // different number: display 2, position 5 is 37.
        d.mpu6AlphaChar = [](int display, int position) { return display * 16 + position; };
        d.mpu6AlphaBrightness = [](int display) { return 10 + display; };
        d.awdsData = awds.data();
        // The lambda captures this, so the rig must not move after construction. A false answer
        // means the unit is absent, which is not the same as a word of 0.
        d.reelUnitLampWord = [this](int unit, int row, uint32_t& word) {
            if (unit == 6)
                return false; // unit 6 not fitted
            word = reelWords[static_cast<size_t>(unit)][static_cast<size_t>(row)];
            return true;
        };
        // Lamp 10 becomes unit 10 % 8 = 2 and row 10 / 8 % 4 = 1. The outputs are written even for
        // lamps from 32 up, so the return value has to be checked before they are used.
        d.reelLampMap = [](int lamp, int& unit, int& row) {
            unit = lamp % 8;
            row = lamp / 8 % 4;
            return lamp < 32;
        };
        d.reelUnitLamp = [](int unit, int row, int& value) {
            value = unit * 10 + row;
            return unit != 7;
        };
    }
};
} // namespace

TEST(OutputReads, Mpu6DisplaysAwdsLampsAndReelUnits)
{
    Mpu6Rig r;
    MachineHost& h = r.m.host();
    EXPECT_EQ(h.alphaCharOf(2, 5), 37);
    EXPECT_EQ(h.alphaCharOf(3, 0), 48);
    // The hook would answer 64 for display 4, so the 0 shows that the host itself stops at four
    // displays.
    EXPECT_EQ(h.alphaCharOf(4, 0), 0);
    EXPECT_EQ(h.alphaBrightnessOf(2), 12);
    // The brightness hook would answer 13 for display 3, but the host reports brightness for fewer
    // displays than it reports characters and answers -1 here.
    EXPECT_EQ(h.alphaBrightnessOf(3), -1);
    EXPECT_TRUE(h.hasMpu6Board());

    // AWDS lamp n: copy 1 is byte (n/64)*16 + (n%64)/8, copy 2 eight further, bit 7 - n%8.
    struct AwdsCase {
        const char* name;
        int n;
        bool copy1, copy2;
        bool on;
        int level;
    };
    // A lamp is on if either copy has its bit: one copy gives level 128, both give 255. Lamp 599
    // is the last one: byte 9 * 16 + 23 / 8 = 146 and bit 0, with its second copy in byte 154.
    const AwdsCase cases[] = {
        {"dark", 0, false, false, false, 0},
        {"first copy only", 0, true, false, true, 128},
        {"second copy only", 70, false, true, true, 128},
        {"both copies", 599, true, true, true, 255},
    };
    for (const AwdsCase& c : cases) {
        SCOPED_TRACE(c.name);
        r.awds.fill(0);
        const size_t byte = static_cast<size_t>((c.n / 64) * 16 + (c.n % 64) / 8);
        const auto bit = static_cast<uint8_t>(0x80 >> (c.n % 8));
        if (c.copy1)
            r.awds[byte] |= bit;
        if (c.copy2)
            r.awds[byte + 8] |= bit;
        EXPECT_TRUE(h.isAwdsLamp(1408 + c.n));
        EXPECT_EQ(h.lampOn(1408 + c.n), c.on);
        EXPECT_EQ(h.lampLevel(1408 + c.n), c.level);
    }
    // The 600 lamps take numbers 1408 to 2007, so these two are the nearest numbers outside.
    EXPECT_FALSE(h.isAwdsLamp(1407));
    EXPECT_FALSE(h.isAwdsLamp(2008));

    // Reel lamps 480 + unit + 8 row for units 0-4, 499 + unit + 8 row for units 5-7.
    r.reelWords[2][1] = 0xAB00;
    r.reelWords[5][2] = 0x1200;
    r.reelWords[6][0] = 0x3400;
    // 490 is 480 + 2 + 8 * 1, so unit 2, row 1, and 520 is 499 + 5 + 8 * 2, so unit 5, row 2. The
    // level is the second byte of the word: 0xAB00 gives 0xAB.
    EXPECT_EQ(h.reelLampLevel(490), 0xAB);
    EXPECT_EQ(h.reelLampLevel(520), 0x12);
    EXPECT_EQ(h.reelLampLevel(505), 0); // unit 6 absent
    EXPECT_EQ(h.reelLampLevel(485), 0); // not a reel lamp of any unit
    // 523 fits neither formula: from 480 it would be unit 3 in row 5, past the rows, and from 499
    // it would be unit 0, which that range does not serve.
    EXPECT_EQ(h.reelLampLevel(523), 0);
    int value = -1;
    ASSERT_TRUE(h.reelLampOf(10, value)); // unit 2, row 1
    EXPECT_EQ(value, 21);
    EXPECT_FALSE(h.reelLampOf(15, value)); // unit 7 has made no step
    EXPECT_FALSE(h.reelLampOf(40, value)); // not mapped
}

// The first part checks how a display number is mapped to a source, the second the sources that
// are plugged in one at a time. The MPU5 hooks are present in every row, so it is the system name
// that decides whether they are used.
TEST(OutputReads, OtherDisplaySetsAndSources)
{
    struct Case {
        const char* name;
        const char* system;
        bool secondSet;
        int display;
        int charExpect;
        int brightExpect;
        int countExpect;
    };
    // A plain machine asked for display 1 shows the characters of its one display but answers -1
    // for brightness. On MPU5, display 0 likewise gives -1 even though the alpha brightness hook
    // would say 5.
    const Case cases[] = {
        {"MPU5 barbus unit", "MPU5", false, 3, 3 * 16 + 1, 30, 9},
        {"MPU5 display 0 is the classic alpha", "MPU5", false, 0, 7, -1, 9},
        {"second set shows as display 1", "MPU4", true, 1, 100 + 1, 77, 2},
        {"second set: display 0 as the first", "MPU4", true, 0, 7, 5, 2},
        {"plain machine", "MPU4", false, 1, 7, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.systemName_ = c.system;
        ClassicAlpha classic;
        classic.chars.fill(7);
        h.board.displays.classicAlpha = &classic;
        h.board.displays.alphaChar = [](int) { return -1; }; // inactive device, but it has a brightness
        h.board.displays.alphaBrightness = [] { return 5; };
        h.displays.mpu5AlphaChar = [](int display, int position) { return display * 16 + position; };
        h.displays.mpu5AlphaBrightness = [](int display) { return display * 10; };
        if (c.secondSet) {
            h.displays.secondSetChar = [](int position) { return 100 + position; };
            h.displays.secondSetBrightness = [] { return 77; };
        }
        EXPECT_EQ(h.alphaCharOf(c.display, 1), c.charExpect);
        EXPECT_EQ(h.alphaBrightnessOf(c.display), c.brightExpect);
        EXPECT_EQ(h.alphaDisplayCount(), c.countExpect);
    }

    ScriptedMachine m;
    MachineHost& h = m.host();
    ClassicAlpha classic;
    h.board.displays.classicAlpha = &classic;
    h.displays.alphaPixel = [](int column, int row) { return column == row ? 1 : 0; };
    // The hook would say 1 here, so the 0 comes from the record's type, which is checked before
    // the hook is used.
    EXPECT_EQ(h.alphaPixel(2, 2), 0); // only a dot-matrix VFD has pixels
    classic.type = 1;
    EXPECT_EQ(h.alphaPixel(2, 2), 1);
    EXPECT_EQ(h.alphaPixel(2, 3), 0);
    EXPECT_TRUE(h.hasDotVfdDisplay());
    classic.type = 0;
    uint8_t variant = 0;
    h.systemName_ = "PLUTO5";
    // With the classic record no longer a dot display, the answer rests on this variant byte: 0
    // means dots and 1 does not. It is read through the pointer at each call.
    h.displays.plutoDotVariant = &variant;
    EXPECT_TRUE(h.hasDotVfdDisplay());
    variant = 1;
    EXPECT_FALSE(h.hasDotVfdDisplay());

    h.displays.textDisplayChar = [](int position) { return 'A' + position; };
    EXPECT_EQ(h.textDisplayChar(2), 'C');
    // Positions end at 15. The hook has no limit of its own, so the -1 comes from the host.
    EXPECT_EQ(h.textDisplayChar(16), -1);

    std::array<uint8_t, 224> status{};
    status[223] = 9;
    h.displays.statusBlock = status.data();
    EXPECT_EQ(h.dataByte(223), 9);
    EXPECT_EQ(h.dataByte(224), -1);

    std::array<uint32_t, 256 * 512> video{};
    uint32_t videoState = 0;
    h.displays.videoBoardPixels = video.data();
    h.displays.videoBoardState = &videoState;
    int w = 0, hh = 0;
    uint32_t state = 0;
    // The pointer starts out non-null so that the check below can see it being cleared while the
    // board is off.
    const uint32_t* acePixels = video.data();
    EXPECT_EQ(h.videoBuffer(w, hh, state), nullptr); // the board is off
    EXPECT_EQ(h.aceVideoFrame(acePixels, w, hh), 0);
    EXPECT_EQ(acePixels, nullptr);
    videoState = 3;
    EXPECT_EQ(h.videoBuffer(w, hh, state), video.data());
    // Checks both sizes at once: 256 * 1000 + 512 is reached with width 256 and height 512.
    EXPECT_EQ(w * 1000 + hh, 256512);
    EXPECT_EQ(state, 3u);
    EXPECT_EQ(h.aceVideoFrame(acePixels, w, hh), 3);
    EXPECT_EQ(acePixels, video.data());
    EXPECT_EQ(w * 1000 + hh, 256512);

    h.board.reels.state = [](int reel, double& fraction, int32_t& count) {
        fraction = reel * 0.5;
        count = 4;
        return reel == 1;
    };
    double fraction = 0;
    int32_t count = 0;
    EXPECT_TRUE(h.reelSmoothPosition(1, fraction, count));
    EXPECT_EQ(fraction, 0.5);
    EXPECT_FALSE(h.reelSmoothPosition(2, fraction, count));
    EXPECT_FALSE(h.reelSmoothPosition(10, fraction, count));
}

TEST(OutputReads, DotRowsQueueFirstThenHooksAndKeepTheirValues)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    std::vector<DotRowEntry> script;
    // Each call uses up one scripted entry and answers false when none is left, which is how a
    // device says it has no new row.
    h.displays.dotRowDevice = [&script](DotRowEntry& e) {
        if (script.empty())
            return false;
        e = script.front();
        script.erase(script.begin());
        return true;
    };
    EXPECT_TRUE(h.hasDotRows());
    auto entry = [](int value, bool hasValue, uint8_t dot0, bool hasDots) {
        DotRowEntry e;
        e.value = value;
        e.hasValue = hasValue;
        e.dots[0] = dot0;
        e.hasDots = hasDots;
        return e;
    };
    // The second entry repeats the value 5 without dots, and the last brings a value without dots,
    // so values and dots have to be tracked separately.
    script = {entry(5, true, 1, true), entry(5, true, 0, false), entry(8, true, 2, true),
              entry(9, true, 0, false)};
    h.queueDotRow(0, entry(77, true, 4, true));
    int32_t value = 0;
    uint8_t dots[96] = {};
    bool vf = false, df = false;
    ASSERT_TRUE(h.dotRow(0, value, dots, vf, df)); // the queued entry, unchanged and uncached
    // The queued entry is handed out ahead of the script and stays out of the cache: its dot value
    // 4 is missing from the OR checked below, which is 3 and not 7.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(dots[0], 4);
    EXPECT_FALSE(h.dotRows[0].seen[0]);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(h.dotRow(0, value, dots, vf, df));
    EXPECT_FALSE(h.dotRow(0, value, dots, vf, df));
    const MachineHost::DotRowShown& r = h.dotRows[0];
    EXPECT_EQ(r.values, (std::array<int32_t, 3>{5, 8, 9})); // first, second differing, latest
    // The last entry has no dots, so the latest dots are still those of the third, 2, and the OR
    // of the two entries with dots is 1 | 2 = 3.
    EXPECT_EQ(r.last[0], 2);
    EXPECT_EQ(r.any[0], 3);
    EXPECT_FALSE(h.dotRow(1, value, dots, vf, df)); // row 1 has no device fallback
    EXPECT_FALSE(h.dotRow(2, value, dots, vf, df));
}

// Three frame sources with different rules: plasma takes the queue before its hook, epoch frames
// come from a ring with read and write indexes, and the LCD is rendered again only when its change
// counter or size differs.
TEST(OutputReads, PlasmaEpochAndLcdFrames)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    int pictures = 0;
    h.displays.plasmaPicture = [&pictures](uint8_t* p) {
        std::fill(p, p + 512, static_cast<uint8_t>(++pictures));
        return true;
    };
    const std::vector<uint8_t> queued(512, 0xEE);
    h.queueFrame(MachineHost::FrameKind::Plasma, queued.data(), queued.size());
    uint8_t buffer[1025] = {};
    bool fromQueue = false;
    ASSERT_TRUE(h.plasmaFrame(buffer, fromQueue));
    EXPECT_TRUE(fromQueue);
    EXPECT_EQ(buffer[511], 0xEE);
    ASSERT_TRUE(h.plasmaFrame(buffer, fromQueue));
    EXPECT_FALSE(fromQueue);
    EXPECT_EQ(buffer[0], 1);
    // 0xEE from the queue and 1 from the hook combine to 0xEF, so both paths feed the cache.
    EXPECT_EQ(h.frameCache(MachineHost::FrameKind::Plasma).any[0], 0xEF);

    EpochFrameRing ring;
    h.displays.epochFrames = &ring;
    EXPECT_FALSE(h.epochFrame(buffer)); // nothing written yet
    ring.frames[15].fill(3);
    ring.frames[0].fill(4);
    ring.readIndex = 15;
    ring.writeIndex = 1; // two unread: 15 and, past the wrap, 0
    ASSERT_TRUE(h.epochFrame(buffer));
    EXPECT_EQ(buffer[1024], 3);
    ASSERT_TRUE(h.epochFrame(buffer));
    EXPECT_EQ(buffer[0], 4);
    // The read index has wrapped from 15 through 0 to 1 and now equals the write index, which
    // means the ring is empty.
    EXPECT_EQ(ring.readIndex, 1u);
    EXPECT_FALSE(h.epochFrame(buffer));

    int renders = 0;
    int lw = 4, lh = 2;
    uint32_t changes = 0;
    h.displays.lcdState = [&](int& w, int& hh, uint32_t& c) {
        w = lw;
        hh = lh;
        c = changes;
        return true;
    };
    h.displays.lcdRender = [&renders](uint32_t* px, int w, int hh) {
        ++renders;
        std::fill(px, px + w * hh, 0xFF000000u | static_cast<uint32_t>(renders));
    };
    int w = 0, hh = 0;
    uint32_t seq = 0;
    const uint32_t* px = h.lcdFrame(w, hh, seq);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(renders, 1);
    h.lcdFrame(w, hh, seq);
    EXPECT_EQ(renders, 1); // nothing changed: no new render
    ++changes;
    h.lcdFrame(w, hh, seq);
    // Just the size changes here and the counter stays, yet a new render is needed, since the old
    // picture has the wrong number of pixels.
    lw = 8;
    px = h.lcdFrame(w, hh, seq);
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(seq, 3u);
    EXPECT_EQ(w, 8);
    // Index 15 is the last pixel of the 8 by 2 picture, so this shows that the whole new size was
    // drawn, by the third render.
    EXPECT_EQ(px[15], 0xFF000003u);
    // The same render as dots: driven wherever the render left a pixel that is not 0.
    h.displays.lcdRender = [&renders](uint32_t* out, int w, int hh) {
        ++renders;
        for (int i = 0; i < w * hh; ++i)
            out[i] = i % 3 == 0 ? 0u : 0xFF000000u;
    };
    // Replacing the render hook is not noticed by itself. Without a new change count the host
    // would keep the picture of the third render.
    ++changes;
    int lcdNumber = 0;
    const uint8_t* dots = h.graphicLcdFrame(w, hh, lcdNumber);
    ASSERT_NE(dots, nullptr);
    // The number counts renders and is shared with lcdFrame, whose last one was 3.
    EXPECT_EQ(lcdNumber, 4);
    EXPECT_EQ(std::vector<uint8_t>(dots, dots + 4), (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(h.graphicLcdFrame(w, hh, lcdNumber), dots);
    EXPECT_EQ(renders, 4); // no change, no new render
    lw = 100000;           // not a screen: nothing, and the old picture stays
    // The size is rejected before the render hook is called, so no buffer of that size is ever
    // drawn into.
    EXPECT_EQ(h.lcdFrame(w, hh, seq), nullptr);
    EXPECT_EQ(renders, 4);
}

TEST(Inputs, ConfigurationValuesLiveInTheGlobals)
{
    ScriptedMachine m(false); // the loader sets them before it builds a driver
    MachineHost& h = m.host();
    const MachineGlobals& g = h.globals;
    struct Case {
        int kind, entry;
    };
    // Kind k is stored in byte entry 8 + k, and kinds outside 1 to 3 are ignored when set and read
    // as 0.
    for (const Case& c : {Case{1, 9}, Case{2, 10}, Case{3, 11}}) {
        h.setKeyPlug(c.kind, 40 + c.kind);
        EXPECT_EQ(g.byteEntry(c.entry), 40 + c.kind);
        EXPECT_EQ(h.keyPlug(c.kind), 40 + c.kind);
    }
    h.setKeyPlug(4, 1);
    EXPECT_EQ(h.keyPlug(0), 0);
    for (int i = 0; i < 3; ++i) {
        // Values from 0x80 up check that the bytes are read back unsigned.
        h.setConfigByte(i, 0x80 + i);
        EXPECT_EQ(g.byteEntry(6 + i), 0x80 + i);
    }
    h.setConfigWord(-7);
    EXPECT_EQ(g.intEntry(25), -7);
    // The entries do not follow the selector in order: 21 is skipped, 25 belongs to setConfigWord,
    // and selectors 5 and 6 go to 26 and 24. That is why a table is used and not an offset.
    const int entries[] = {19, 20, 22, 23, 26, 24};
    for (int select = 1; select <= 6; ++select) {
        h.setConfigValue(select, select * 100);
        EXPECT_EQ(g.intEntry(entries[select - 1]), select * 100);
        EXPECT_EQ(h.configValue(select), select * 100);
    }
    h.setConfigValue(7, 1);
    EXPECT_EQ(h.configValue(0), 0);
}

// The diagnostic prints a full line at the first slice and later just what differs, so three
// slices with one change give two lines.
TEST(OutputReads, AwdsDiagnosticReportsChangesOfTheUnit)
{
    testsupport::ScopedEnv env;
    env.set("MPU6_AWDSLOG", "1"); // read once, at the first slice that has an AWDS unit
    Mpu6Rig r;
    MachineHost& h = r.m.host();
    uint8_t c1 = 0x10;
    uint32_t state = 1;
    h.displays.awdsStatus = [&](uint8_t& c, uint32_t& s) {
        c = c1;
        s = state;
        return true;
    };
    // The digits' group in two ranges with the surround's between them; a range past the last
    // lamp stops there.
    h.displays.awdsGroups = {{{{0, 8}}, {{8, 8}}, {{64, 4}, {596, 40}, {68, 4}}}};
    // Lamp 0 is in copy 1 only and lamp 1 in both, which gives 1/0/1 for the upper group. In the
    // digits' group lamp 599 counts for copy 1 and lamp 64 for copy 2, giving 1/1/0; the range
    // starting at 596 is cut to four lamps.
    r.awds[0] = 0xC0;          // lamps 0 and 1 in copy 1
    r.awds[8] = 0x40;          // lamp 1 in copy 2
    r.awds[16 + 8] = 0x80;     // lamp 64 in copy 2 only
    r.awds[9 * 16 + 2] = 0x01; // lamp 599 (the last) in copy 1 only
    h.cyclesPerSecond = 0;     // the time falls back to 80 MHz
    testing::internal::CaptureStderr();
    h.runSlice(100);
    h.runSlice(100); // nothing changed: nothing printed
    // Only this byte changes, so the second line shows its old and new value and no lamp counts.
    // At 80 MHz the few hundred cycles run so far are microseconds, so the time still prints as
    // 0.000.
    c1 = 0x11;
    h.runSlice(100);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        out,
        "[awds 0.000] C1 10  surround upper 1/0/1  lower 0/0/0  digits 1/1/0 (copy1 only/copy2 only/both)\n"
        "[awds 0.000] C1 10 -> 11\n");
}
