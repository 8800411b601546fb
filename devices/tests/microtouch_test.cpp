/*
 * Checks MicroTouchSerial, a serial touch screen that takes framed commands and sends back answers
 * and touch reports through one byte queue. Commands arrive byte by byte through receive, and
 * touches arrive through touch or touchWord. Each queued message has a due time, which ready
 * compares with the caller's clock, while take removes bytes. Calibration ties the two sides
 * together: after its command, the next touches are answered as calibration points and not
 * reported as positions.
 */
#include "devices/microtouch.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Clock counts per second; the answer delay is worked out from it.
constexpr uint64_t kClock = 40000000;

struct Screen {
    MicroTouchSerial t;
    uint64_t now = 1000;
    // A command is framed by 0x01 in front and 0x0D behind, and it is the final byte that makes
    // the device answer.
    void send(const std::string& command)
    {
        t.receive(0x01, now, kClock);
        for (char c : command) {
            t.receive(static_cast<uint8_t>(c), now, kClock);
        }
        t.receive(0x0D, now, kClock);
    }
    // Everything queued, whether due or not.
    Bytes drain()
    {
        Bytes out;
        // Reads by queue position without asking ready, so tests can check the bytes without
        // moving the clock on.
        while (t.outPos < t.outLen) {
            out.push_back(t.take());
        }
        return out;
    }
};

TEST(MicroTouch, CommandsAndTheirAnswers)
{
    struct Case {
        const char* name;
        std::string command;
        Bytes answer;
        uint8_t calibrating;
    };
    // OI has to match exactly, while CX counts as a prefix. CX leaves calibrating at 2, the number
    // of touches still expected. The 40-character command is cut to the buffer size but is still
    // answered.
    const Case cases[] = {
        {"OI identity", "OI", {0x01, 'Q', '1', '0', '1', '0', '0', 0x0D}, 0},
        {"OI with more is a plain command", "OIX", {0x01, '0', 0x0D}, 0},
        {"CX starts calibration", "CX", {0x01, '0', 0x0D}, 2},
        {"CX with more", "CX1", {0x01, '0', 0x0D}, 2},
        {"reset", "R", {0x01, '0', 0x0D}, 0},
        {"a long command keeps 32 characters", std::string(40, 'Z'), {0x01, '0', 0x0D}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.send(c.command);
        EXPECT_EQ(s.t.commands, 1u);
        EXPECT_EQ(s.t.calibrating, c.calibrating);
        EXPECT_LE(s.t.commandLen, MicroTouchSerial::kCommand);
        // 2 * (40000000 / 1000) is 80000 counts, so with now at 1000 the answer is due at 81000.
        EXPECT_EQ(s.t.outDue, s.now + 2 * (kClock / 1000));
        EXPECT_FALSE(s.t.ready(s.now)) << "answers come 2 ms later";
        EXPECT_TRUE(s.t.ready(s.t.outDue));
        EXPECT_EQ(s.drain(), c.answer);
    }
}

TEST(MicroTouch, CalibrationPressesThenReports)
{
    Screen s;
    s.send("CX");
    s.drain();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        s.t.touch(true, 0.5, 0.5, s.now, kClock);
        s.t.touch(true, 0.6, 0.5, s.now, kClock); // moves during a calibration touch do nothing
        // Only the press is answered, once, with '1'. The move and the release send nothing, and
        // neither press counts as a report.
        EXPECT_EQ(s.drain(), (Bytes{0x01, '1', 0x0D}));
        s.t.touch(false, 0.6, 0.5, s.now, kClock);
        EXPECT_EQ(s.drain(), Bytes{});
    }
    EXPECT_EQ(s.t.reports, 0u);
    EXPECT_EQ(s.t.calibrating, 0);
    // A reset command ends a calibration that was still waiting.
    s.send("CX");
    s.send("R");
    EXPECT_EQ(s.t.calibrating, 0);
}

// A report is a status byte, 0xC0 for touching or 0x80 for released, then two 14-bit coordinates,
// each sent as its low 7 bits and then its high 7. Vertical runs upwards, so the top is 0x3FFF,
// sent as 7F 7F. Half way is 8191.5, rounded to 8192, which gives 00 40.
TEST(MicroTouch, ReportBytes)
{
    struct Case {
        const char* name;
        bool rowColumn;
        double x, y;
        Bytes press;
    };
    const Case cases[] = {
        {"top left", false, 0, 0, {0xC0, 0x00, 0x00, 0x7F, 0x7F}},
        {"bottom right", false, 1, 1, {0xC0, 0x7F, 0x7F, 0x00, 0x00}},
        {"out of range is limited", false, -3, 7, {0xC0, 0x00, 0x00, 0x00, 0x00}},
        {"half way rounds", false, 0.5, 0.5, {0xC0, 0x00, 0x40, 0x00, 0x40}},
        {"swapped axes", true, 1, 0, {0xC0, 0x00, 0x00, 0x7F, 0x7F}},
        {"not a number counts as 0", false, std::nan(""), 1, {0xC0, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.t.rowColumn = c.rowColumn;
        s.t.touch(true, c.x, c.y, s.now, kClock);
        // Unlike command answers, a touch report is due at once.
        EXPECT_TRUE(s.t.ready(s.now));
        EXPECT_EQ(s.drain(), c.press);
        s.t.touch(true, c.x, c.y, s.now + 10, kClock);
        EXPECT_EQ(s.drain(), Bytes{}) << "holding still reports nothing";
        // The release is given another position on purpose, to show that it is not used.
        s.t.touch(false, 0.9, 0.9, s.now + 20, kClock);
        Bytes release = c.press;
        release[0] = 0x80;
        EXPECT_EQ(s.drain(), release) << "the release repeats the last coordinates";
        s.t.touch(false, 0.9, 0.9, s.now + 30, kClock);
        EXPECT_EQ(s.drain(), Bytes{});
        EXPECT_EQ(s.t.reports, 2u);
    }
}

TEST(MicroTouch, Pluto6TouchWord)
{
    Screen s;
    // Bit 31 is the touch flag, the 15 bits below it are the horizontal position and the low 16
    // bits the vertical one. Both are at their maximum here, although their ranges differ.
    s.t.touchWord(0x80000000u | (32767u << 16) | 65535u, s.now); // bottom right
    EXPECT_EQ(s.drain(), (Bytes{0xC0, 0x7F, 0x7F, 0x00, 0x00}));
    s.t.touchWord(0, s.now);
    EXPECT_EQ(s.drain(), (Bytes{0x80, 0x7F, 0x7F, 0x00, 0x00}));
}

TEST(MicroTouch, FullQueueDropsReports)
{
    Screen s;
    // Each press moves a little, since an unchanged position would not be reported. After 12
    // reports of 5 bytes the queue holds 60, and the other 8 are dropped whole and not counted.
    for (int i = 0; i < 20; ++i) {
        s.t.touch(true, i / 20.0, 0.5, s.now, kClock);
    }
    EXPECT_EQ(s.t.outLen, 60);
    EXPECT_EQ(s.t.reports, 12u);
    // A 3-byte answer still fits where a 5-byte report did not, so what gets dropped depends on
    // the message's length.
    s.send("Z");
    EXPECT_EQ(s.t.outLen, 63);
    s.send("Z");
    EXPECT_EQ(s.t.outLen, 63) << "no room for a further answer";
    // Reading alone does not shorten outLen; only once the queue is fully read can the next
    // message start from the front.
    s.drain();
    s.send("Z");
    EXPECT_EQ(s.t.outLen, 3) << "a drained queue starts again at 0";
}

} // namespace
