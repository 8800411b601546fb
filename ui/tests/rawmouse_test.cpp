/*
 * Checks the path raw mouse motion takes: an input event is parsed into two axis deltas, deltas
 * are added to running totals, and the trackball reader takes those totals. The first test builds
 * events byte by byte and checks which ones the parser takes and what it reads from them. The
 * second adds deltas directly and follows them into the trackball. The totals and the trackball
 * state outlive a single test, so leftovers are emptied before anything is counted.
 */
#include "base/trackball.h"
#include "ui/rawmouse.h"
#include "ui/trackballcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void rawPut16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

void rawPut32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// An input-extension raw motion event as the xcb platform hands it over: the 32-byte head, the
// full sequence word, a one-word valuator mask, then accelerated and raw values in 32.32 fixed
// point for each set bit.
std::vector<unsigned char> rawMotionEvent(int opcode, int eventType, std::uint32_t mask,
                                          const std::vector<double>& accelerated,
                                          const std::vector<double>& raw)
{
    // Head and mask take 40 bytes and each value 8, so two axes give 40 + 8 * 4 = 72 bytes. The
    // length field counts four-byte units past the first 32: (72 - 32) / 4 = 10.
    std::vector<unsigned char> b(40 + 8 * (accelerated.size() + raw.size()), 0);
    b[0] = 35;
    b[1] = static_cast<unsigned char>(opcode);
    rawPut32(b, 4, static_cast<std::uint32_t>((b.size() - 32) / 4));
    rawPut16(b, 8, static_cast<std::uint16_t>(eventType));
    rawPut16(b, 22, 1);
    rawPut32(b, 36, mask);
    std::size_t at = 40;
    for (const auto* values : {&accelerated, &raw})
        for (double v : *values) {
            // Rounding down keeps the fraction at zero or above, as its unsigned field needs:
            // -4.25 is stored as -5 and 0.75 * 2^32. The whole part goes through a signed integer
            // because converting a negative double straight to unsigned is undefined.
            const double whole = std::floor(v);
            rawPut32(b, at, static_cast<std::uint32_t>(static_cast<std::int32_t>(whole)));
            rawPut32(b, at + 4, static_cast<std::uint32_t>((v - whole) * 4294967296.0));
            at += 8;
        }
    return b;
}

} // namespace

TEST(TrackballCapture, RawMotionEventsGiveTheUnacceleratedAxes)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> event;
        std::size_t cut; // bytes taken off the end
        bool taken;
        double dx, dy;
    };
    const Case cases[] = {
        {"x and y", rawMotionEvent(131, 17, 0x3, {7, 9}, {3.5, -2}), 0, true, 3.5, -2},
        {"y alone", rawMotionEvent(131, 17, 0x2, {9}, {-4.25}), 0, true, 0, -4.25},
        {"a third axis after them", rawMotionEvent(131, 17, 0x7, {1, 2, 3}, {1.5, 2.5, 30}), 0, true, 1.5,
         2.5},
        {"a wheel axis alone", rawMotionEvent(131, 17, 0x8, {1}, {120}), 0, true, 0, 0},
        {"another extension", rawMotionEvent(130, 17, 0x3, {7, 9}, {3.5, -2}), 0, false, 0, 0},
        {"pointer motion, not raw", rawMotionEvent(131, 6, 0x3, {7, 9}, {3.5, -2}), 0, false, 0, 0},
        {"values cut short", rawMotionEvent(131, 17, 0x3, {7, 9}, {3.5, -2}), 4, false, 0, 0},
        {"head only", rawMotionEvent(131, 17, 0x3, {7, 9}, {3.5, -2}), 60, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from values no case expects, so an axis missing from the mask must be written as
        // 0: "y alone" has to turn dx from -99 into 0.
        double dx = -99, dy = -99;
        const bool taken = rawMotionOfXcbEvent(c.event.data(), c.event.size() - c.cut, 131, &dx, &dy);
        EXPECT_EQ(taken, c.taken);
        if (c.taken) {
            EXPECT_DOUBLE_EQ(dx, c.dx);
            EXPECT_DOUBLE_EQ(dy, c.dy);
        }
    }
    EXPECT_FALSE(rawMotionOfXcbEvent(nullptr, 100, 131, nullptr, nullptr));
    // Nothing registered here: a raw event is left alone and nothing is counted.
    takeRawMouseMotion();
    const auto event = rawMotionEvent(131, 17, 0x3, {7, 9}, {3.5, -2});
    EXPECT_FALSE(rawMouseRegistered());
    EXPECT_FALSE(takeNativeRawMouseEvent(event.data()));
    EXPECT_EQ(takeRawMouseMotion().reports, 0);
}

TEST(TrackballCapture, RawTotalsAreTakenOnceAndFeedTheTrackball)
{
    takeRawMouseMotion();
    // Reports count axes, not calls: (5, 0) adds one, (-2, -3) two and (0, 0) none, which makes 3.
    accumulateRawMouse(5, 0);
    accumulateRawMouse(-2, -3);
    accumulateRawMouse(0, 0);
    RawMouseMotion m = takeRawMouseMotion();
    EXPECT_EQ(m.x, 3);
    EXPECT_EQ(m.y, -3);
    EXPECT_EQ(m.reports, 3) << "each axis that moved";
    m = takeRawMouseMotion();
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.reports, 0);

    // With raw input the reader takes the raw totals and leaves the warp motion alone.
    trackballState() = TrackballState{};
    trackballState().rawInput = true;
    trackballState().mouseX += 100;
    accumulateRawMouse(4, -1);
    EXPECT_EQ(readMouseTrackball(), 2);
    EXPECT_EQ(trackballState().totalX.load(), 4);
    EXPECT_EQ(trackballState().totalY.load(), -1);
    EXPECT_EQ(trackballState().mouseX.load(), 100);
    trackballState().rawInput = false;
    // With raw input off the reader takes the 100 still waiting in mouseX, so totalX goes from 4
    // to 104.
    EXPECT_EQ(readMouseTrackball(), 0);
    EXPECT_EQ(trackballState().totalX.load(), 104);
    trackballState() = TrackballState{};
}
