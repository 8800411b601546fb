// Drum reel renderer: the projection's centre line, lamp mirroring, whole and fractional steps,
// the drag limit, lamp tints and the geometry set-up refuses.
#include "render/fancyreel.h"

#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// 16 cells of 56 rows; each pixel's colour is its band row.
Img32 rowBand()
{
    // Row numbers reach 895 (0x37F) and spill from blue into green, so the tests mask with 0xFFFF
    // to read the row back. The red byte stays 0.
    Img32 b = solid(80, 16 * 56, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y);
    return b;
}

// The common starting layout. Filter, win lines and border are all 0 so that band pixels reach the
// display unchanged and can be read as row numbers. Steps and stops keep their defaults, which the
// tests take as 96 and 16.
tamb::LayoutFancyReel drumEntry()
{
    tamb::LayoutFancyReel e;
    e.width = 80;
    e.height = 300;
    e.filter = 0;
    e.winLines = 0;
    e.borderWidth = 0;
    e.bandPicture = bmpBytes(rowBand());
    // The value -2 leaves a lamp position unlit at set-up. The tint test puts -1 in one position,
    // which makes that lamp lit from the start.
    e.lamps.fill(-2);
    return e;
}

// Sets the process-wide drag limit for one scope. The destructor writes 0 rather than the value it
// found, so nested guards would not restore the outer limit.
struct DragLimit {
    explicit DragLimit(int v) { fancyReelDragLimit() = v; }
    ~DragLimit() { fancyReelDragLimit() = 0; }
};

TEST(FancyReel, CentreLineShowsMiddleOfCellZero)
{
    // The display is 300 rows high, so row 150 is the centre line, and a 56-row cell has its
    // middle at row 28. With 96 steps over 16 stops a symbol takes 6 steps, so position 6 must
    // show row 28 + 56 = 84.
    FancyReelDraw d;
    ASSERT_TRUE(d.setup(drumEntry()));
    EXPECT_EQ(d.bandLength, 4 * 896);
    EXPECT_EQ(d.display.pixel(40, 150) & 0xFFFF, 28u);
    d.setPosition(6); // one symbol on
    EXPECT_EQ(d.display.pixel(40, 150) & 0xFFFF, 28u + 56u);
    const std::uint32_t whole = d.display.pixel(40, 150);
    d.scrollBy(0.0f);
    EXPECT_EQ(d.display.pixel(40, 150), whole) << "a zero fraction renders the whole step";
    EXPECT_FALSE(d.moving);
}

TEST(FancyReel, StepFramesAreRenderedWhenFirstShown)
{
    // Set-up renders only the step it shows; every other step's frame is made the first time the
    // reel stands on it, and is the same picture whenever it is shown again.
    for (const bool lampsShown : {false, true}) {
        SCOPED_TRACE(lampsShown ? "lamps shown" : "no lamps");
        tamb::LayoutFancyReel e = drumEntry();
        e.lampsShown = lampsShown;
        FancyReelDraw d;
        ASSERT_TRUE(d.setup(e));
        // Counts the frames that already hold a picture. The vector has its full 96 slots from
        // set-up, so its size says nothing about how many were rendered.
        auto rendered = [&d] {
            int n = 0;
            for (const Img32& f : d.frames)
                n += f.isEmpty() ? 0 : 1;
            return n;
        };
        ASSERT_EQ(d.frames.size(), 96u);
        EXPECT_EQ(rendered(), 1);
        const Img32 atZero = d.display;
        d.setPosition(12);
        // Band rows are read back only without lamps. With lamps shown, the test relies on
        // comparing whole pictures instead.
        if (!lampsShown)
            EXPECT_EQ(d.display.pixel(40, 150) & 0xFFFF, 28u + 2 * 56u) << "two symbols on";
        EXPECT_NE(d.display, atZero);
        const Img32 atTwelve = d.display;
        EXPECT_EQ(rendered(), 2);
        d.setPosition(0);
        EXPECT_EQ(d.display, atZero);
        d.setPosition(12);
        EXPECT_EQ(d.display, atTwelve);
        // Going back to 0 and then to 12 must reuse the two stored frames, so the count stays at
        // 2.
        EXPECT_EQ(rendered(), 2);
        for (int p = 0; p < 96; ++p)
            d.setPosition(p);
        EXPECT_EQ(rendered(), 96);
    }
}

TEST(FancyReel, ReversedLampsMirrorByRow)
{
    struct Case {
        int lamp;
        bool custom;
        int bit;
    };
    // Lamps lie in rows of five, and reversal mirrors the column within its row: lamp 10 is column
    // 0 of the third row and becomes 10 + 4 = 14. Lamps 7 and 12 are middle columns and stay put.
    // Custom lamps keep their own number even when the reel is reversed.
    constexpr Case kCases[] = {{0, false, 4}, {7, false, 7}, {12, false, 12}, {10, false, 14}, {0, true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.lamp << (c.custom ? " custom" : ""));
        tamb::LayoutFancyReel e = drumEntry();
        e.reversed = true;
        e.customLamps = c.custom;
        FancyReelDraw d;
        ASSERT_TRUE(d.setup(e));
        d.setLamp(c.lamp, true, 200);
        // The valid lamps are 0 to 14. Numbers just outside must be ignored by both setters, which
        // the exact comparison of litMask below confirms for the lit bits.
        d.setLamp(-1, true, 200);
        d.setLamp(15, true, 200);
        d.setLampColour(-1, 0x123456);
        d.setLampColour(15, 0x123456);
        EXPECT_EQ(d.litMask, 1u << c.bit);
        EXPECT_EQ(d.level[static_cast<std::size_t>(c.bit)], 200);
    }
}

TEST(FancyReel, StepsPerUpdateAndDragLimit)
{
    tamb::LayoutFancyReel e = drumEntry();
    e.stepsPerStop = 2;
    FancyReelDraw d;
    ASSERT_TRUE(d.setup(e));
    const Img32 first = d.display;
    // With two steps per stop, odd positions update current but leave the picture alone. Going
    // from 1 to 3 passes 2 without showing its frame, and standing on 2 itself does redraw.
    for (int p : {1, 3, 5}) {
        d.setPosition(p);
        EXPECT_EQ(d.current, p);
        EXPECT_EQ(d.display, first);
    }
    d.setPosition(2);
    EXPECT_NE(d.display, first);

    // The guard needs a name: an unnamed temporary would put the limit back to 0 before the first
    // scroll.
    const DragLimit limit(1);
    FancyReelDraw r;
    ASSERT_TRUE(r.setup(drumEntry()));
    r.scrollBy(6.0f);
    const Img32 six = r.display;
    // The offset counts from the current step and does not add to the previous scroll. A limit of
    // one symbol cuts 10 steps to 6, giving the same picture as before, while 5 is under the limit
    // and gives another.
    r.scrollBy(10.0f);
    EXPECT_EQ(r.display, six) << "16 stops, 96 steps: one symbol is 6 steps";
    r.scrollBy(5.0f);
    EXPECT_NE(r.display, six);
    EXPECT_TRUE(r.moving);
    r.scrollBy(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(r.moving) << "NaN counts as a move";
    EXPECT_EQ(r.display.width, 80);
}

TEST(FancyReel, LampTintsAndAlwaysLitLamps)
{
    tamb::LayoutFancyReel e = drumEntry();
    e.lampMask = bmpBytes(solid(8, 8, 0xFFFFFFFFu));
    e.offColour2 = 5; // grey lamp base from the grey level
    e.setting41 = 0x40;
    e.lamps[0] = -1;
    FancyReelDraw d;
    ASSERT_TRUE(d.setup(e));
    EXPECT_EQ(d.lampBase, 0xFF404040u);
    // Both rectangles are read before any lamp changes. Lamp 0 has number -1 and lamp 1 has -2, so
    // one must show the white mask and the other the grey base built from 0x40.
    const gr32::Rect r0 = d.lampRect[0], r1 = d.lampRect[1];
    ASSERT_FALSE(r0.isEmpty());
    EXPECT_EQ(d.lampLayer.pixel(5, r0.top + 1), 0xFFFFFFFFu) << "lamp number -1 is lit";
    EXPECT_EQ(d.lampLayer.pixel(5, r1.top + 1), 0xFF404040u);

    d.setLampColour(1, 0xFF0000);
    EXPECT_EQ(d.lampGlyph[1].pixel(1, 1), 0xFFFF0000u) << "only red survives";
    d.setLampColour(2, 0xFFFFFF);
    EXPECT_EQ(d.lampGlyph[2].pixel(1, 1), 0xFFFFFFFFu) << "white leaves the picture untinted";

    const Img32 before = d.display;
    // The colour set above changed the lamp's glyph, and lighting the lamp now puts that red glyph
    // into the lamp layer. The display must not change, because this layout does not show its
    // lamps.
    d.setLamp(1, true, 255);
    EXPECT_EQ(d.lampLayer.pixel(5, r1.top + 1), 0xFFFF0000u);
    EXPECT_EQ(d.display, before) << "lamps not shown leave the picture";
}

TEST(FancyReel, BadGeometryIsNotReady)
{
    struct Case {
        const char* name;
        int width, height, stops, steps, reelHeight;
        bool ok;
    };
    // The stop count and the reel height are judged together: 4 stops pass at height 190 and fail
    // at 5000. The frame list has one slot per step, so a step count of 10^9 has to be refused
    // rather than allocated.
    constexpr Case kCases[] = {
        {"16 stops", 80, 300, 16, 96, 190, true},         {"4 stops", 80, 300, 4, 96, 190, true},
        {"1 stop, tall", 80, 300, 1, 96, 5000, false},    {"2 stops", 80, 300, 2, 96, 190, false},
        {"4 stops, tall", 80, 300, 4, 96, 5000, false},   {"8 stops, tall", 80, 300, 8, 96, 5000, false},
        {"steps 0", 80, 300, 16, 0, 190, false},          {"steps 10^9", 80, 300, 16, 1000000000, 190, false},
        {"stops 0", 80, 300, 0, 96, 190, false},          {"size 0", 0, 300, 16, 96, 190, false},
        {"size 100,000", 80, 100000, 16, 96, 190, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutFancyReel e = drumEntry();
        e.width = c.width;
        e.height = c.height;
        e.stops = c.stops;
        e.steps = c.steps;
        e.reelHeight = c.reelHeight;
        FancyReelDraw d;
        // This is EXPECT and not ASSERT because the calls below must also run on a reel whose
        // set-up failed. They must do no harm there and leave the display empty.
        EXPECT_EQ(d.setup(e), c.ok);
        d.setPosition(3);
        d.scrollBy(1.5f);
        d.setLamp(0, true, 255);
        EXPECT_EQ(d.display.isEmpty(), !c.ok);
    }
}

} // namespace

namespace {

TEST(FancyReel, HorizontalDrumAndWinLines)
{
    // The same band turned on its side: each pixel's colour is its column, so the centre column at
    // x = 150 must read 28.
    Img32 wide = solid(16 * 56, 80, 0);
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            wide.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x);
    tamb::LayoutFancyReel h = drumEntry();
    h.horizontal = true;
    h.width = 300;
    h.height = 80;
    h.bandPicture = bmpBytes(wide);
    FancyReelDraw d;
    ASSERT_TRUE(d.setup(h));
    EXPECT_EQ(d.display.pixel(150, 40) & 0xFFFF, 28u) << "the centre column shows the middle of cell 0";

    tamb::LayoutFancyReel v = drumEntry();
    v.winLines = 1;
    v.winLineWidth = 1;
    v.winLineColour = 0xFFFF0000u;
    v.borderWidth = 2;
    v.borderColour = 0xFF0000FFu;
    FancyReelDraw w;
    ASSERT_TRUE(w.setup(v));
    // outRect[2] is the centre row, and the win line is expected at its middle. Band pixels have
    // no red, so a pure red pixel there can only come from the line. Five rows lower it must be
    // gone.
    const gr32::Rect row = w.outRect[2];
    const int mid = (row.top + row.bottom) / 2;
    EXPECT_EQ(w.display.pixel(40, mid), 0xFFFF0000u) << "the centre row's win line";
    EXPECT_NE(w.display.pixel(40, mid + 5), 0xFFFF0000u);
    EXPECT_EQ(w.display.pixel(0, 100), 0xFF0000FFu);
    EXPECT_EQ(w.display.pixel(1, 100), 0xFF0000FFu);
    EXPECT_NE(w.display.pixel(2, 100), 0xFF0000FFu) << "two one-pixel border frames";
}

} // namespace
