// Disc reel renderer: the lamp index map, segment frames and fades, step frames, the overlay hole
// and smooth positions.
#include "render/discreel.h"

#include "render/core/argb.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

namespace {

// Builds a disc reel entry in memory and checks how DiscReelDraw turns lamp states, positions and
// pictures into pixels. discEntry supplies a plain white disc with one mark and two lamp rings,
// and a test changes the fields it cares about before calling setup. Lamps then go in through
// setReelLamp and show up in slotLit, shownLevel and lampLayer, while image and frameAt fill
// stepFrames on demand. Setup has to come first, and after a refused one the later calls must do
// nothing and image must stay empty.
constexpr std::uint32_t kOffLamp = 0xFF202020u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// A lamp picture whose top-left pixel is the unlit colour.
std::vector<std::uint8_t> lampPicture(std::uint32_t lit)
{
    Img32 p = solid(11, 11, lit);
    p.pixel(0, 0) = kOffLamp;
    return bmpBytes(p);
}

tamb::LayoutReelVariant discEntry(int stops = 12)
{
    tamb::LayoutReelVariant e;
    e.kind = 1;
    e.width = 101;
    e.height = 101;
    e.steps = 96;
    e.lampStops = stops;
    Img32 disc = solid(101, 101, 0xFFFFFFFFu);
    // (50, 50) is the centre of the 101 pixel disc, so this mark lies straight above it and a
    // quarter turn lands it exactly on an edge.
    disc.pixel(50, 0) = 0xFF00FF00u; // a mark at the top, to see the disc turn
    e.discPicture = bmpBytes(disc);
    // High and low are the radii that bound a ring. A segment's centre is midway: (50 + 30) / 2 =
    // 40 puts the outer one at y 10, and (28 + 10) / 2 = 19 puts the inner one at y 31.
    e.outerHigh = 50, e.outerLow = 30, e.outerLampSize = 5;
    e.innerHigh = 28, e.innerLow = 10, e.innerLampSize = 5;
    // Red and blue alternate so that the colour of a segment tells which of its slot's two lamps
    // is showing.
    e.lampMask = lampPicture(kRed);
    e.lampMask1 = lampPicture(kBlue);
    e.lampMask2 = lampPicture(kRed);
    e.lampMask3 = lampPicture(kBlue);
    return e;
}

TEST(DiscReel, LampIndicesMapToSlots)
{
    struct Case {
        int stops, index, slot, bit; // bit 0: ignored
    };
    // With 12 stops, lamps 0 to 23 are the first lamps of slots 0 to 23, and lamps 24 to 47 are
    // the second lamps of the same slots: 35 - 24 = 11. Above 16 stops lamps 20 and 45 light
    // nothing in the slots looked at, and -1 and 64 are out of range.
    constexpr Case kCases[] = {
        {12, 0, 0, 1},   {12, 11, 11, 1}, {12, 12, 12, 1}, {12, 23, 23, 1}, {12, 24, 0, 2},
        {12, 35, 11, 2}, {12, 36, 12, 2}, {12, 47, 23, 2}, {20, 5, 5, 1},   {20, 20, 20, 0},
        {20, 45, 5, 0},  {12, 64, 0, 0},  {12, -1, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "D " << c.stops << " index " << c.index);
        DiscReelDraw d;
        ASSERT_TRUE(d.setup(discEntry(c.stops)));
        setReelLamp(d, c.index, true, 255);
        // slotLit is a bit mask, 1 for the first lamp and 2 for the second; each case starts from
        // a new reel, so a single bit can be set.
        EXPECT_EQ(d.slotLit[static_cast<std::size_t>(c.slot)], c.bit == 0 ? 0 : c.bit == 1 ? 1 : 2);
    }
    DiscReelDraw wide;
    ASSERT_TRUE(wide.setup(discEntry(20)));
    for (int s = 20; s < 32; ++s)
        EXPECT_FALSE(wide.glyph[static_cast<std::size_t>(s)].present) << "no inner ring with D above 16";
}

TEST(DiscReel, SegmentFramesAndFades)
{
    DiscReelDraw d;
    ASSERT_TRUE(d.setup(discEntry()));
    // Slot 0's segment centre: radius 40 straight up from (50, 50).
    auto at = [&d] { return d.lampLayer.pixel(50, 10); };
    EXPECT_EQ(at(), kOffLamp);
    setReelLamp(d, 0, true, 255);
    EXPECT_EQ(at(), kRed);
    setReelLamp(d, 24, true, 255);
    EXPECT_EQ(at(), kBlue) << "the secondary lamp takes the segment";
    setReelLamp(d, 24, false, 255);
    EXPECT_EQ(at(), kRed) << "back to the primary at its stored level";
    setReelLamp(d, 0, false, 0);
    EXPECT_EQ(at(), kOffLamp);
    // A level below 255 mixes the lit and unlit pictures, 128 being about half way.
    setReelLamp(d, 0, true, 128);
    EXPECT_EQ(at(), blendArgb(kRed, kOffLamp, 128));
    EXPECT_EQ(d.shownLevel[0], 128);
    // The inner ring's slot 0 lies at radius 19.
    setReelLamp(d, 12, true, 255);
    EXPECT_EQ(d.lampLayer.pixel(50, 31), kRed);
}

TEST(DiscReel, StepFramesSmoothFramesAndOverlay)
{
    tamb::LayoutReelVariant e = discEntry();
    e.reversed = true;
    Img32 over = solid(101, 101, 0);
    // The two overlay pixels share a colour and differ in alpha: the opaque one acts as the key
    // and clears the disc, the half-transparent one is blended instead.
    over.pixel(50, 50) = 0xFFC9B1D3u;
    over.pixel(60, 50) = 0x80C9B1D3u;
    e.overlayPicture = bmpBytes(over);
    e.lampsShown = false;
    DiscReelDraw d;
    ASSERT_TRUE(d.setup(e));
    // Reversed, position 1 becomes 96 - 1 = 95. Frames are made when asked for, so frame 1 stays
    // empty.
    const Img32& out = d.image(1);
    EXPECT_FALSE(d.stepFrames[95].isEmpty()) << "reversed position 1 uses step frame 95";
    EXPECT_TRUE(d.stepFrames[1].isEmpty());
    EXPECT_EQ(out.pixel(50, 50), 0u) << "the key punches a hole";
    EXPECT_NE(out.pixel(60, 50), 0u);
    EXPECT_NE(out.pixel(60, 50), 0xFFC9B1D3u);

    DiscReelDraw s;
    ASSERT_TRUE(s.setup(discEntry()));
    s.setFineAngle(5, 0.0f);
    s.frameAt(5);
    EXPECT_FALSE(s.smoothActive);
    EXPECT_FALSE(s.stepFrames[5].isEmpty()) << "a zero fraction uses the whole-step frame";
    s.setFineAngle(5, 0.5f);
    EXPECT_TRUE(s.smoothActive);
    s.frameAt(6);
    EXPECT_FALSE(s.smoothActive) << "another position drops the smooth frame";
    // A quarter turn moves the top mark to the right edge.
    const Img32 quarter = s.turned(-90.0);
    // Turning rounds the mark's green down by one, from FF to FE; the mask leaves the alpha out of
    // the comparison.
    EXPECT_EQ(quarter.pixel(100, 50) & 0x00FFFFFFu, 0x0000FE00u);
}

TEST(DiscReel, BadInputIsNotReadyOrIgnored)
{
    struct Case {
        const char* name;
        int width, height, steps;
        bool ok;
    };
    constexpr Case kCases[] = {
        {"size 0", 0, 101, 96, false},
        {"size 100,000", 100000, 101, 96, false},
        {"steps 0 reads as 96", 101, 101, 0, true},
        {"steps 10^9", 101, 101, 1000000000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutReelVariant e = discEntry();
        e.width = c.width;
        e.height = c.height;
        e.steps = c.steps;
        DiscReelDraw d;
        EXPECT_EQ(d.setup(e), c.ok);
        // These calls also run after a refused setup, where they must be harmless.
        setReelLamp(d, 0, true, 255);
        d.setSmoothPosition(3, 0.25f);
        EXPECT_EQ(d.image(3).isEmpty(), !c.ok);
    }
    tamb::LayoutReelVariant e = discEntry();
    // Two bytes are too short for a bitmap. Bad lamp data costs the rings but not the reel, so
    // setup still succeeds, whereas bad disc sizes or step counts make it fail.
    e.lampMask = {'B', 'M'};
    e.lampStops = 1000000000;
    e.outerLampSize = -7;
    e.innerLampSize = 1000000000;
    DiscReelDraw huge;
    ASSERT_TRUE(huge.setup(e)) << "unreadable lamp pictures and odd sizes leave the rings empty";
    setReelLamp(huge, 3, true, 255);
    EXPECT_EQ(huge.slotLit[3], 0);
    e.discPicture = {'B', 'M', 1};
    DiscReelDraw d;
    ASSERT_TRUE(d.setup(e)) << "an unreadable disc leaves the disc empty";
    EXPECT_TRUE(d.disc.isEmpty());
    EXPECT_EQ(d.image(0).pixel(50, 50), 0u);
}

} // namespace

namespace {

TEST(DiscReel, FrontPictureCompositesByAlpha)
{
    tamb::LayoutReelVariant e = discEntry();
    e.lampsShown = false;
    Img32 front = solid(20, 20, 0x80FF0000u);
    front.pixel(1, 1) = 0xFF00FF00u;
    front.pixel(2, 2) = 0x00FFFFFFu;
    e.extraPicture = bmpBytes(front);
    DiscReelDraw d;
    ASSERT_TRUE(d.setup(e));
    // image(0) must run before the probes are built, since the last probe reads its expected
    // colour from stepFrames[0], which this call fills.
    const Img32& out = d.image(0);
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    const Probe probes[] = {
        {"opaque front replaces", 1, 1, 0xFF00FF00u},
        // The alpha formula runs for every front pixel below 255 over a visible disc pixel, so
        // even a transparent one rounds the disc's white (254 at alpha 254) down by one.
        {"transparent front", 2, 2, 0xFEFDFDFDu},
        // disc white at alpha 254 under red at alpha 128
        {"half-transparent front blends", 5, 5, 0xFFFD7E7Eu},
        {"beyond the front picture", 30, 30, d.stepFrames[0].pixel(30, 30)},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(out.pixel(p.x, p.y), p.colour);
    }
}

} // namespace
