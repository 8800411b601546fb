/*
 * Feeds hand-made frames to the dot-matrix, plasma and Ace-matrix displays and checks the pixels,
 * the redraw counts and how often a source is asked. The record tests call the update functions
 * directly on one record; the drain tests go through DisplayFeeds, which pulls frames from a
 * DisplayFrameSource and passes them on to mirrors. FeedMachine stands behind that source: its
 * callbacks pop queues and count requests through a captured this, so the machine must outlive the
 * source. Later steps of a test rely on the state earlier frames left, so their order matters.
 */
#include "ui/cabinet/displayfeeds.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <vector>

namespace {

constexpr std::uint32_t kOn = 0xFFFF0000, kOff = 0xFF101010, kBack = 0xFF000000;

// A machine with per-kind frame queues; the device's own plasma frame answers after the queue.
struct FeedMachine {
    std::deque<std::vector<std::uint8_t>> plasma, dots, ace;
    std::vector<std::uint8_t> plasmaDevice;
    bool dotHook = true;
    int plasmaAsks = 0, dotAsks = 0, aceAsks = 0;

    DisplayFrameSource source()
    {
        DisplayFrameSource s;
        // A queued frame answers with more = true, so the drain asks again; the device's frame
        // sets it to false and ends the draining without any request having failed. The whole
        // vector is copied into out, so a test must queue vectors of exactly the frame size.
        s.plasmaFrame = [this](std::uint8_t* out, bool& more) {
            ++plasmaAsks;
            if (!plasma.empty()) {
                std::copy(plasma.front().begin(), plasma.front().end(), out);
                plasma.pop_front();
                more = true;
                return true;
            }
            if (plasmaDevice.empty())
                return false;
            std::copy(plasmaDevice.begin(), plasmaDevice.end(), out);
            more = false;
            return true;
        };
        s.dotMatrixFrame = [this](std::uint8_t* out) {
            ++dotAsks;
            if (dots.empty())
                return false;
            std::copy(dots.front().begin(), dots.front().end(), out);
            dots.pop_front();
            return true;
        };
        s.aceMatrixFrame = [this](std::uint8_t* out) {
            ++aceAsks;
            if (ace.empty())
                return false;
            std::copy(ace.front().begin(), ace.front().end(), out);
            ace.pop_front();
            return true;
        };
        s.hasDotMatrixHook = [this] { return dotHook; };
        return s;
    }
};

tamb::LayoutDotMatrix dotElement()
{
    tamb::LayoutDotMatrix e;
    e.dotSize = 7;
    e.onColour = kOn;
    e.offColour = kOff;
    e.backgroundColour = kBack;
    return e;
}

tamb::LayoutPlasma plasmaElement()
{
    tamb::LayoutPlasma e;
    e.dotSize = 4;
    e.onColour = kOn;
    e.offColour = kOff;
    e.backgroundColour = kBack;
    return e;
}

tamb::LayoutAceMatrix aceElement()
{
    tamb::LayoutAceMatrix e;
    e.dotSize = 4;
    e.onColour = kOn;
    e.offColour = kOff;
    e.backgroundColour = kBack;
    return e;
}

// The pixels that differ between two pictures of one size, as a bounding box {x0, y0, x1, y1}.
std::array<int, 4> changedBox(const Img32& a, const Img32& b)
{
    // The box starts inverted, so two equal pictures give {width, height, -1, -1}, which no real
    // change can produce. The right and bottom edges are inclusive. Only a's size bounds the
    // loops, so b must be at least as large.
    std::array<int, 4> box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    return box;
}

} // namespace

TEST(DotMatrixFeed, OnlyTheChangedByteIsRedrawn)
{
    DotMatrixRecord r = makeDotMatrix(dotElement());
    // The element's dotSize 7 is the pitch from dot to dot: 72 columns make 505 pixels and 21 rows
    // make 147. The record's own dotSize, 5, is the side of the drawn dot, which leaves 2 pixels
    // of gap.
    ASSERT_EQ(r.picture.width, 72 * 7 + 1);
    ASSERT_EQ(r.picture.height, 21 * 7);
    EXPECT_EQ(r.dotSize, 5);
    std::vector<std::uint8_t> frame(DotMatrixRecord::kFrameBytes, 0);
    EXPECT_EQ(updateDotMatrix(r, frame.data()), 0) << "an unchanged frame repaints nothing";
    const Img32 before = r.picture;
    // A row of 72 dots takes 9 bytes, so byte 10 is the second byte of row 1. The high bit is the
    // left dot: 0x81 lights columns 8 and 15.
    frame[10] = 0x81; // row 1, columns 8 to 15: the leftmost and the rightmost dot lit
    EXPECT_EQ(updateDotMatrix(r, frame.data()), 1);
    const auto box = changedBox(before, r.picture);
    // Row 1 starts at y 7; column 8 at x 8 * 7 + 1 and column 15 ends 5 pixels after 15 * 7 + 1.
    EXPECT_EQ(box, (std::array<int, 4>{57, 7, 15 * 7 + 1 + 4, 7 + 4}));
    EXPECT_EQ(r.picture.pixel(57, 7), kOn);
    EXPECT_EQ(r.picture.pixel(57 + 7, 7), kOff);
    EXPECT_EQ(r.picture.pixel(15 * 7 + 1, 7), kOn);
    const Img32 after = r.picture;
    EXPECT_EQ(updateDotMatrix(r, frame.data()), 0);
    EXPECT_EQ(r.picture, after);
}

TEST(PlasmaFeed, DotsFollowTheFrameAndTransparentColoursLeaveThePicture)
{
    PlasmaRecord r = makePlasma(plasmaElement());
    ASSERT_EQ(r.picture.width, 128 * 4 + 1);
    std::vector<std::uint8_t> frame(PlasmaRecord::kFrameBytes, 0);
    // 128 dots take 16 bytes a row, so byte 17 is the second byte of row 1 and its high bit is dot
    // 8, drawn from x 8 * 4 + 1 = 33 and y 5.
    frame[17] = 0x80; // row 1, dot 8
    EXPECT_EQ(updatePlasma(r, frame.data()), 1);
    EXPECT_EQ(r.picture.pixel(8 * 4 * 1 + 1, 1 + 4), kOn);
    EXPECT_EQ(r.picture.pixel(8 * 4 * 1 + 1 + 4, 1 + 4), kOff);
    EXPECT_EQ(r.picture.pixel(0, 0), kBack) << "the gap keeps the background";

    r.onColour = 0x00FFFFFF; // alpha 0: leaves the pixels alone
    // 0xC0 adds dot 9 to dot 8. It is now lit, but in a colour with alpha 0, so its pixel at x 37
    // still shows the off colour painted before.
    frame[17] = 0xC0;
    updatePlasma(r, frame.data());
    EXPECT_EQ(r.picture.pixel(8 * 4 * 1 + 1 + 4, 1 + 4), kOff);
    r.onColour = 0x80FFFFFF; // half: blended over what is there
    // 0x40 puts dot 8 out and leaves dot 9 lit; the byte has to change for dot 9 to be drawn again
    // in the new colour.
    frame[17] = 0x40;
    updatePlasma(r, frame.data());
    const std::uint32_t blended = r.picture.pixel(8 * 4 * 1 + 1 + 4, 1 + 4);
    EXPECT_NE(blended, kOff);
    EXPECT_NE(blended, 0x80FFFFFFu);
}

TEST(AceMatrixFeed, CodesAboveThirtyAndFades)
{
    AceMatrixRecord r = makeAceMatrix(aceElement());
    std::vector<std::uint8_t> frame(AceMatrixRecord::kFrameBytes, 0);
    // Each code's pattern takes 8 bytes, one per column, so code 20 fills bytes 160 to 167. Code
    // 45 would start at byte 360, far past the cell codes at 212, and so has to borrow a lower
    // code's pattern.
    for (int k = 0; k < 8; ++k)
        frame[8 * 20 + k] = 0x01; // code 20: the first dot of every column lit
    frame[212] = 45;              // cell 0 shows code 45, drawn as code 20
    frame[224] = 0;               // fade byte 0: fully shown
    // The pixels read below show the layout: a column's dots run along x, the next column starts 8
    // pitches to the right, and the next cell lies one pitch down.
    const int t = r.pitch, o = r.margin;
    updateAceMatrix(r, frame.data());
    EXPECT_EQ(r.picture.pixel(o, o), kOn);
    EXPECT_EQ(r.picture.pixel(o + t, o), kOff);
    EXPECT_EQ(r.picture.pixel(o + 8 * t, o), kOn) << "column 1 of the cell";
    EXPECT_EQ(r.picture.pixel(o, o + t), kOff) << "cell 1 shows code 0, all dark";

    frame[224] = 255; // fade byte 255: cleared to the blank run, the pattern drawn with weight 0
    const int redrawn = updateAceMatrix(r, frame.data());
    EXPECT_EQ(redrawn, 8) << "a changed fade redraws the cell's 8 columns";
    EXPECT_EQ(r.picture.pixel(o, o), kOff);
    EXPECT_EQ(updateAceMatrix(r, frame.data()), 0);
}

TEST(DisplayFeedDrain, QueuedFramesInOrderAndMirrors)
{
    DisplayFeeds main, extra;
    main.build({plasmaElement()}, {dotElement()}, {aceElement()});
    extra.build({plasmaElement()}, {dotElement()}, {});
    FeedMachine m;
    std::vector<std::uint8_t> p1(512, 0), p2(512, 0), device(512, 0);
    p1[0] = 0x80;
    p2[0] = 0x40; // the second frame turns dot 0 off again and dot 1 on
    device[0] = 0x40;
    device[1] = 0x80;
    m.plasma = {p1, p2};
    m.plasmaDevice = device;
    std::vector<std::uint8_t> d1(189, 0);
    d1[0] = 0xFF;
    m.dots = {d1};
    int mirrorCalls = 0;
    main.drain(m.source(), [&] {
        ++mirrorCalls;
        return std::vector<DisplayFeeds*>{&extra};
    });
    EXPECT_EQ(main.plasmaFrames, 3) << "two queued frames and the device's frame, which ends the draining";
    EXPECT_EQ(m.plasmaAsks, 3);
    for (DisplayFeeds* f : {&main, &extra}) {
        const PlasmaRecord& r = f->plasmaDisplays[0];
        EXPECT_EQ(r.last[0], 0x40);
        EXPECT_EQ(r.last[1], 0x80);
        EXPECT_EQ(r.picture.pixel(1, 1), kOff) << "the first frame's dot was turned off by the second";
        EXPECT_EQ(r.picture.pixel(1 + 4, 1), kOn);
        EXPECT_EQ(f->dotMatrices[0].picture.pixel(1, 0), kOn);
    }
    EXPECT_EQ(extra.dotMatrixFrames, 1);
    // Three plasma frames and one dot-matrix frame were delivered; the requests that returned
    // false took no mirror list.
    EXPECT_EQ(mirrorCalls, 4) << "the mirror list is taken afresh for every frame";
    EXPECT_EQ(m.dotAsks, 2);
    EXPECT_EQ(m.aceAsks, 1);

    // Without the dot-matrix hook the Ace queue is left to the machine; a kind without entries
    // is not asked at all.
    m.dotHook = false;
    m.ace.push_back(std::vector<std::uint8_t>(256, 0));
    extra.drain(m.source(), {});
    EXPECT_EQ(m.aceAsks, 1);
    main.drain(m.source(), {});
    EXPECT_EQ(m.aceAsks, 1);
    EXPECT_EQ(m.ace.size(), 1u);
}

TEST(DisplayFeedDrain, AnEndlessQueueStopsAtTheCap)
{
    DisplayFeeds feeds;
    feeds.build({}, {dotElement()}, {});
    int asks = 0;
    DisplayFrameSource s;
    s.dotMatrixFrame = [&](std::uint8_t* out) {
        // Each frame is filled with its own number, so no two in a row are alike, and the callback
        // never returns false. That leaves the cap as the only thing that can end the loop.
        std::fill(out, out + 189, static_cast<std::uint8_t>(asks++));
        return true;
    };
    feeds.drain(s, {});
    EXPECT_EQ(asks, DisplayFeeds::kMaxFramesPerPaint);
    EXPECT_EQ(feeds.dotMatrixFrames, DisplayFeeds::kMaxFramesPerPaint);
}
