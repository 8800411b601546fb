// Lamp renderer: input numbers, the looks drawn at set-up, and how brightness, highlights and
// the mix table compose the output.
#include "render/lampdraw.h"

#include "base/extendedlamp.h"
#include "render/core/argb.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// ARGB values with full alpha and clearly different from each other, so comparing one pixel is
// enough to tell which look was drawn.
constexpr std::uint32_t kOff = 0xFF204060u, kOn1 = 0xFFC08040u, kOn2 = 0xFF00FF00u;

// Builds a lamp that sets up without further input. All number slots hold -2, the value setup
// passes over, so a test assigns just the slots it needs. Colours 2 to 11 are distinct dark blues,
// from 0x30 for k = 2 to 0xC0 for k = 11, so that frames cannot be mistaken for each other.
tamb::LayoutLampDef lampDef(int w = 40, int h = 40, int shape = 0)
{
    tamb::LayoutLampDef d;
    d.width = w;
    d.height = h;
    d.shape = shape;
    d.hasOffColour = true;
    d.offColour = static_cast<std::int32_t>(kOff);
    d.lampNumbers.fill(-2);
    d.colour[0] = static_cast<std::int32_t>(kOn1);
    d.colour[1] = static_cast<std::int32_t>(kOn2);
    for (int k = 2; k < 12; ++k)
        d.colour[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(0xFF000000u | (k + 1) * 0x10u);
    return d;
}

// Cuts one look out of the strip, where the frames are stacked downwards. Frame 0 is the off look
// and frame k + 1 shows colour k. At a height of 40, frame 2 starts at row 80.
Img32 frameOf(const LampDraw& d, int k)
{
    Img32 f = solid(d.width, d.height, 0);
    d.strip.copyRect(0, k * d.height, d.width, d.height, f, 0, 0);
    return f;
}

// The middle pixel lies clear of the outline and of the corners that a round shape cuts away, so
// it shows the body colour.
std::uint32_t centre(const Img32& img)
{
    return img.pixel(img.width / 2, img.height / 2);
}

TEST(LampDrawInputs, NumbersTakenByRangeAndHook)
{
    struct Case {
        const char* name;
        std::array<std::int32_t, 4> slots;
        int count;
        bool led;
        bool hook;
        // Expected pairs of slot index and lamp number. The index is the position in the slots,
        // not a running count: {511, 512, 5} on LED inputs gives {0, 511} and {2, 5}, with a gap
        // where 512 was refused.
        std::vector<std::pair<std::int32_t, std::int32_t>> inputs;
    };
    // In each case count equals the number of slots that are not -2, including those whose number
    // is then refused. In the last case -1 becomes 4294967295 when read as unsigned, so it fails
    // the upper limit without a separate test for negatives.
    const Case cases[] = {
        {"-2 slots are passed over uncounted", {-2, 5, -2, 700}, 2, false, false, {{1, 5}}},
        {"lamps below 624", {623, 624, -2, -2}, 2, false, false, {{0, 623}}},
        {"LED inputs refuse 512 up", {511, 512, 5, -2}, 3, true, false, {{0, 511}, {2, 5}}},
        {"the hook admits the extended bank",
         {1408, 2007, 2008, 1407},
         4,
         false,
         true,
         {{0, 1408}, {1, 2007}}},
        {"no hook, no extended lamps", {1408, -2, -2, -2}, 1, false, false, {}},
        {"the hook never widens LED inputs", {1408, -2, -2, -2}, 1, true, true, {}},
        {"negative numbers compare unsigned", {-1, -5, 3, -2}, 3, false, false, {{2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook is global and setup consults it, so it is set again for each case before the
        // lamp is built. Both ends of the range are included: 1408 and 2007 pass, 1407 and 2008 do
        // not.
        vorn::extendedLampCheck() =
            c.hook ? vorn::ExtendedLampCheck([](int n) { return n >= 1408 && n <= 2007; })
                   : vorn::ExtendedLampCheck();
        tamb::LayoutLampDef d = lampDef(8, 8);
        for (int i = 0; i < 4; ++i)
            d.lampNumbers[static_cast<std::size_t>(i)] = c.slots[static_cast<std::size_t>(i)];
        d.assignedCount = c.count;
        d.ledInputs = c.led;
        LampDraw lamp;
        ASSERT_TRUE(lamp.setup(d));
        EXPECT_EQ(lamp.inputs, c.inputs);
    }
    // An empty hook goes back in, because the setting would otherwise carry over into other tests
    // in the same process.
    vorn::extendedLampCheck() = {};
}

TEST(LampDrawSetup, SizesThatCannotBeDrawnFail)
{
    // Covers zero, negative and oversized values for either side. With 3000 x 3000 neither side is
    // extreme by itself, but thirteen stacked frames would make a strip 39000 rows high.
    for (auto [w, h] : {std::pair{40, 0}, {0, 40}, {-5, 10}, {100000, 10}, {10, 100000}, {3000, 3000}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        LampDraw lamp;
        EXPECT_FALSE(lamp.setup(lampDef(w, h)));
        EXPECT_FALSE(lamp.ready);
        // Driving a lamp whose setup failed must do nothing: no frames exist to draw from, and the
        // output stays empty.
        lamp.setLamp(0, true, 255);
        EXPECT_TRUE(lamp.output.pixels.empty());
    }
}

TEST(LampDrawSetup, RectangleIsOpaqueFrameZero)
{
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(lampDef()));
    EXPECT_TRUE(lamp.opaque);
    for (std::uint32_t p : lamp.output.pixels)
        ASSERT_TRUE(isOpaqueArgb(p));
    EXPECT_EQ(centre(lamp.output), kOff);
    EXPECT_EQ(lamp.output.pixel(0, 0), 0xFF000000u) << "black outline";
    EXPECT_EQ(centre(frameOf(lamp, 1)), kOn1);
    // One off look plus twelve colours makes thirteen frames, so the strip is 520 rows high here.
    EXPECT_EQ(lamp.strip.height, 13 * 40);

    tamb::LayoutLampDef round = lampDef(40, 40, 4);
    // Setting up the same object again must replace the earlier result, including the opaque flag
    // left by the rectangle.
    ASSERT_TRUE(lamp.setup(round));
    EXPECT_FALSE(lamp.opaque);
    EXPECT_EQ(lamp.output.pixel(0, 0), 0u) << "outside the ellipse the key colour became transparent";
}

TEST(LampDrawLevels, IncrementalBlends)
{
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(lampDef()));
    lamp.setLamp(0, true, 255);
    EXPECT_EQ(centre(lamp.output), kOn1);
    lamp.setLamp(0, true, 128);
    // Frame 0 blended over the lit look at (255 - 128) * 255 / 255 = 127.
    std::uint32_t expected = kOn1;
    // Blends kOff into expected in place. Red goes from 0xC0 (192) to about 112, since 32 * 127 /
    // 255 gives roughly 16 and 192 * 128 / 255 roughly 96.
    blendMasterAlpha(kOff, expected, 127);
    EXPECT_EQ(centre(lamp.output), expected);
    EXPECT_EQ(lamp.drawnLevel[0], 128);
    lamp.setLamp(0, false, 0);
    EXPECT_EQ(centre(lamp.output), kOff);
    // 12 is the first index past the end and -1 the last before the start. Neither may touch the
    // picture or set a bit in litMask.
    lamp.setLamp(12, true, 255);
    lamp.setLamp(-1, true, 255);
    EXPECT_EQ(centre(lamp.output), kOff) << "inputs outside 0-11 change nothing";
    EXPECT_EQ(lamp.litMask, 0u);
}

TEST(LampDrawLevels, HighlightAddsToVisiblePixels)
{
    struct Case {
        const char* name;
        std::uint32_t lit;
        std::uint32_t expected;
    };
    // Without an overlay the highlight adds 0x70 to each colour channel: 0x20, 0x30, 0x40 become
    // 0x90, 0xA0, 0xB0, while 0xF0 + 0x70 stops at 0xFF. Black pixels of the lit look count as
    // see-through, so the off look remains there.
    const Case cases[] = {
        {"colour channels gain 0x70", 0xFF203040u, 0xFF90A0B0u},
        {"saturating", 0xFFF0F0F0u, 0xFFFFFFFFu},
        {"black leaves the output", 0xFF000000u, kOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutLampDef d = lampDef();
        d.colour[0] = static_cast<std::int32_t>(c.lit);
        LampDraw lamp;
        ASSERT_TRUE(lamp.setup(d));
        // 0x1FF is the highlight bit 0x100 together with level 255; the bit ends up in flag[0].
        lamp.setLamp(0, true, 0x1FF);
        EXPECT_EQ(lamp.flag[0], 1);
        EXPECT_EQ(centre(lamp.output), c.expected);
    }
}

TEST(LampDrawLevels, MixTable)
{
    tamb::LayoutLampDef d = lampDef();
    d.mixMode = true;
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(d));
    // Indexed by the mask of lit inputs 0 to 2. Single inputs take frames 1 to 3 and combinations
    // frames 4 to 7, which is why entries 3 and 4 look swapped: mask 3 (inputs 0 and 1) uses frame
    // 4, mask 4 (input 2 alone) uses frame 3.
    constexpr int kFrameOfMask[8] = {0, 1, 2, 4, 3, 5, 6, 7};
    for (std::uint32_t m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        // The inputs change one at a time on the same lamp, so going from mask 3 to 4 passes
        // through 2 and 0. The final picture must depend on the mask alone, not on the way there.
        for (int i = 0; i < 3; ++i)
            lamp.setLamp(i, (m >> i) & 1, 255);
        EXPECT_EQ(centre(lamp.output), centre(frameOf(lamp, kFrameOfMask[m])));
    }
    // Guards the comparisons above: if the frames shared one colour, a wrong table entry would go
    // unnoticed.
    EXPECT_NE(centre(frameOf(lamp, 5)), centre(frameOf(lamp, 3)));
}

TEST(LampDrawShapes, StarAndPie)
{
    tamb::LayoutLampDef star = lampDef(100, 100, 7);
    // Ten vertices alternate between outer and inner corners, giving five arms 72 degrees apart. A
    // depth of 50 puts the inner corners at half the outer radius.
    star.vertices = 10;
    star.starDepth = 50;
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(star));
    const Img32 f = frameOf(lamp, 0);
    // R = 47: outer corners at radius 47 from the top centre on, inner ones at 23.5.
    struct Probe {
        const char* name;
        int x, y;
        bool inside;
    };
    // Distances are from the centre (50, 50). (88, 38) lies about 40 out at 72 degrees, on an arm.
    // (73, 17) is just as far out but near 36 degrees, where the edge has dropped to 23.5, so it
    // is outside; so is (50, 90), straight down.
    const Probe starProbes[] = {
        {"below the top corner", 50, 8, true},        {"centre", 50, 50, true},
        {"along the second outer arm", 88, 38, true}, {"between two arms", 73, 17, false},
        {"bottom, between arms", 50, 90, false},
    };
    for (const auto& p : starProbes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(f.pixel(p.x, p.y) == kOff, p.inside);
        if (!p.inside)
            EXPECT_EQ(f.pixel(p.x, p.y), 0u);
    }

    tamb::LayoutLampDef pie = lampDef(100, 100, 17);
    ASSERT_TRUE(lamp.setup(pie));
    const Img32 g = frameOf(lamp, 0);
    // The wedge opens upwards. The probes show that its half angle lies between about 20 and 45
    // degrees, without fixing the exact edge.
    const Probe pieProbes[] = {
        {"straight up", 50, 20, true},           {"20 degrees right of up", 60, 22, true},
        {"20 degrees left of up", 40, 22, true}, {"45 degrees right of up", 71, 29, false},
        {"below the centre", 50, 80, false},
    };
    for (const auto& p : pieProbes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(g.pixel(p.x, p.y) == kOff, p.inside);
    }
}

TEST(LampDrawShapes, VertexCountsOutOfRangeDrawNothing)
{
    for (int n : {0, -3, 1001, INT_MAX}) {
        SCOPED_TRACE(n);
        tamb::LayoutLampDef d = lampDef(30, 30, 8);
        d.vertices = n;
        LampDraw lamp;
        // Setup still succeeds because the size is valid; just the shape is left out, so the
        // centre stays transparent.
        ASSERT_TRUE(lamp.setup(d));
        EXPECT_EQ(centre(lamp.output), 0u);
    }
}

TEST(LampDrawPictures, KeepProportionsAndShapeCut)
{
    Img32 off = solid(100, 50, 0xFF00C000u);
    off.pixel(0, 49) = 0xFF0000FFu; // the bottom-left pixel fills the frame first
    tamb::LayoutLampDef d = lampDef(40, 40, 0);
    d.pictureMode = true;
    d.keepProportions = true;
    d.offPicture = bmpBytes(off);
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(d));
    const Img32 f = frameOf(lamp, 0);
    // 100 x 50 fitted into 40 x 40 becomes 40 x 20, centred on rows 10 to 29. Rows 12 and 27
    // therefore show the picture, rows 5 and 35 the fill taken from its bottom-left pixel.
    EXPECT_EQ(f.pixel(20, 5), 0xFF0000FFu);
    EXPECT_EQ(f.pixel(20, 12), 0xFF00C000u);
    EXPECT_EQ(f.pixel(20, 27), 0xFF00C000u);
    EXPECT_EQ(f.pixel(20, 35), 0xFF0000FFu);

    // An ellipse in picture mode shows the on picture only inside itself.
    tamb::LayoutLampDef e = lampDef(40, 40, 4);
    e.pictureMode = true;
    e.onPicture[0] = bmpBytes(solid(40, 40, 0xFFFF0000u));
    e.onPicture[1] = {1, 2, 3}; // not a picture: treated as absent
    ASSERT_TRUE(lamp.setup(e));
    EXPECT_EQ(centre(frameOf(lamp, 1)), 0xFFFF0000u);
    EXPECT_EQ(frameOf(lamp, 1).pixel(1, 1), 0u);
    EXPECT_EQ(centre(frameOf(lamp, 2)), 0u) << "no picture, no look";
}

TEST(LampDrawCaptions, LooksNineToTwelveAndShownNumbers)
{
    // Counts the rows in which two frames differ anywhere. Both lamps share one colour for all
    // looks, so a difference can come from the text alone.
    auto inkRows = [](const Img32& with, const Img32& without) {
        int rows = 0;
        for (int y = 0; y < with.height; ++y) {
            bool ink = false;
            for (int x = 0; x < with.width; ++x)
                ink = ink || with.pixel(x, y) != without.pixel(x, y);
            rows += ink ? 1 : 0;
        }
        return rows;
    };
    tamb::LayoutLampDef plain = lampDef(60, 60);
    for (int k = 0; k < 12; ++k)
        plain.colour[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(kOff);
    tamb::LayoutLampDef captioned = plain;
    captioned.caption.kind = 1;
    captioned.caption.narrow = "WIN";
    captioned.font.present = 1;
    captioned.font.name = "DejaVu Sans";
    captioned.font.height = 20;
    captioned.font.colour = 0xFFFFFF;
    LampDraw a, b;
    ASSERT_TRUE(a.setup(plain));
    ASSERT_TRUE(b.setup(captioned));
    // The off look and looks 1 to 8 carry the caption; looks 9 to 12 must match the plain lamp
    // exactly.
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(inkRows(frameOf(b, k), frameOf(a, k)) > 0, k <= 8);
    }
    captioned.showNumber = true;
    captioned.number = 7;
    ASSERT_TRUE(b.setup(captioned));
    // Frame 9 has no caption, so whatever differs from the plain lamp here is the number.
    const int rows = inkRows(frameOf(b, 9), frameOf(a, 9));
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, 11) << "the number is drawn 11 pixels high";
}

} // namespace

namespace {

TEST(LampDrawLevels, LayeredInputsLieOverEachOther)
{
    tamb::LayoutLampDef d = lampDef();
    d.layered = true;
    LampDraw lamp;
    ASSERT_TRUE(lamp.setup(d));
    lamp.setLamp(0, true, 255);
    lamp.setLamp(1, true, 255);
    EXPECT_EQ(centre(lamp.output), kOn2) << "the higher input lies on top";
    // Switching off the upper input must uncover the lower one, which is still lit, rather than
    // fall back to the off look.
    lamp.setLamp(1, false, 0);
    EXPECT_EQ(centre(lamp.output), kOn1);
    lamp.setLamp(0, false, 0);
    EXPECT_EQ(centre(lamp.output), kOff);
}

} // namespace

namespace {

TEST(LampDrawLevels, HighlightWithOverlayAddsTheOverlay)
{
    for (bool layered : {false, true}) {
        SCOPED_TRACE(layered ? "layered" : "single");
        tamb::LayoutLampDef d = lampDef();
        d.layered = layered;
        d.colour[0] = static_cast<std::int32_t>(0xFF102030u);
        d.overlayPicture = bmpBytes(solid(40, 40, 0xFF010203u));
        LampDraw lamp;
        ASSERT_TRUE(lamp.setup(d));
        // Without a decoded overlay the highlight would add 0x70 instead, so this is checked
        // before the colour is compared.
        ASSERT_FALSE(lamp.overlay.isEmpty());
        lamp.setLamp(0, true, 0x100 | 255);
        // The overlay is added in place of the fixed 0x70: 0x10 + 0x01, 0x20 + 0x02 and 0x30 +
        // 0x03 give 0x11, 0x22 and 0x33.
        EXPECT_EQ(centre(lamp.output), 0xFF112233u);
    }
}

} // namespace
