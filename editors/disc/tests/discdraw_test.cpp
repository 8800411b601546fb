// The disc reel drawing on a band of solid pieces: which piece lands in which wedge, the circle's
// edges, the overlay's window, the taper, the errors and what they leave behind.
#include "editors/disc/discdraw.h"
#include "editors/disc/tests/discraised.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tooldisc;

namespace {

// Opaque and distinct, none equal to the circle's colours.
std::uint32_t drawPieceColour(int k)
{
    // Piece 0 gets 0xFF0A0B01 and piece 11 gets 0xFF78840C. Up to 23 pieces no byte carries into
    // the next, as 23 * 0x0B is 253.
    return 0xFF000000u | static_cast<std::uint32_t>(k + 1) * 0x000A0B01u;
}

// The height is a whole multiple of pieceHeight, so a correct cut holds one solid colour and a cut
// that is off brings in a neighbour's.
Img32 drawBandOf(int pieces, int pieceHeight = 10, int width = 20)
{
    Img32 band;
    band.setSize(width, pieces * pieceHeight, 0);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < width; ++x)
            band.pixel(x, y) = drawPieceColour(y / pieceHeight);
    return band;
}

// A 200 x 200 disc of 12 stops, Radius 100, a strip 40 wide from Edge Offset 1 to Height 40,
// starting at the top and running clockwise.
struct DiscReelDrawing : ::testing::Test {
    DiscDrawing d;
    void SetUp() override
    {
        d.resize(200, 200, true);
        d.settings.stops = 12;
        d.settings.radius = 100;
        d.settings.drawWidth = 20;
        d.settings.drawHeight = 40;
        d.settings.edgeOffset = 1;
        d.settings.fromTop = true;
        const Img32 band = drawBandOf(12);
        d.takeBand(&band);
        // Set after takeBand, which replaces both colours by corner pixels of the band; the circle
        // would otherwise look like pieces 12 and 1.
        d.settings.outerColour = 0x00FF00FF;
        d.settings.innerColour = 0x00FFFFFF;
    }
    // The disc pixel at a clockwise angle from straight up and a distance from the centre.
    std::uint32_t at(double degrees, double distance) const
    {
        // y grows downwards, so the cosine is subtracted: at(30, 80) reads x = 100 + 40 = 140 and
        // y = 100 - 69.3, rounded to 31.
        const double r = degrees * std::numbers::pi / 180;
        const int x = static_cast<int>(std::lround(100 + distance * std::sin(r)));
        const int y = static_cast<int>(std::lround(100 - distance * std::cos(r)));
        return d.discImage.pixel(x, y);
    }
};

} // namespace

// A wedge spans 360 / 12 = 30 degrees, so 0, 30 and 180 are the middles of pieces 1, 2 and 7.
// Distances 59 and 61 lie on either side of the strip's lower end, 40 pixels in from the edge.
TEST_F(DiscReelDrawing, PiecesGoClockwiseFromTheTop)
{
    d.drawBand();
    EXPECT_EQ(at(0, 80), drawPieceColour(0)) << "piece 1 at the top";
    EXPECT_EQ(at(0, 61), drawPieceColour(0)) << "the strip reaches down to Height";
    EXPECT_EQ(at(0, 59), 0xFFFFFFFFu) << "the inner circle below it";
    EXPECT_EQ(at(0, 99), drawPieceColour(0)) << "and up to Edge Offset";
    EXPECT_EQ(at(30, 80), drawPieceColour(1)) << "piece 2 in the next wedge clockwise";
    EXPECT_EQ(at(-30, 80), drawPieceColour(11)) << "piece 12 left of piece 1";
    EXPECT_EQ(at(180, 80), drawPieceColour(6));
    EXPECT_EQ(at(0, 20), 0xFFFFFFFFu) << "the inner circle between the strips";
    // Twelve turns of 30 degrees, negative because they run clockwise.
    EXPECT_FLOAT_EQ(d.angle, -360.0f);
    EXPECT_TRUE(d.applyDiscEnabled);
    EXPECT_TRUE(d.applyOverlayEnabled);
    EXPECT_EQ(d.discImage.pixels, d.accumulator.pixels);
}

// Each part restores the setting changed before it, so a wrong piece points to one setting.
// Flipping the direction keeps piece 1 in place and swaps its neighbours.
TEST_F(DiscReelDrawing, DirectionStartAndLampOffset)
{
    d.settings.clockwise = false;
    d.drawBand();
    EXPECT_EQ(at(30, 80), drawPieceColour(11)) << "counter-clockwise: piece 12 clockwise of the top";
    EXPECT_EQ(at(0, 80), drawPieceColour(0));

    d.settings.clockwise = true;
    d.settings.fromTop = false;
    d.drawBand();
    EXPECT_EQ(at(180, 80), drawPieceColour(0)) << "piece 1 at the bottom";
    EXPECT_EQ(d.discImage.pixel(100, 161), drawPieceColour(0));
    EXPECT_EQ(d.discImage.pixel(100, 198), drawPieceColour(0));
    EXPECT_EQ(at(0, 80), drawPieceColour(6));

    d.settings.fromTop = true;
    d.settings.lampOffset = 15;
    d.drawBand();
    // Both 7 and -7 lie in piece 1's wedge of -15 to 15 degrees. The strip moves by half a wedge
    // while the wedge stays, so one side shows the piece and the other the circle.
    EXPECT_EQ(at(7, 80), drawPieceColour(0)) << "the clockwise half of piece 1";
    EXPECT_EQ(at(-7, 80), 0xFFFF00FFu) << "the background circle in the rest";
    EXPECT_EQ(at(37, 80), drawPieceColour(1));
}

// The probes lie straight beside or above the centre (100, 100), so one coordinate difference is
// the distance. Distance 51 is already outside, while distance 31 still has the inner colour.
TEST_F(DiscReelDrawing, CircleEdges)
{
    d.settings.radius = 50; // R 51, inner limit 51 - 40 - 1 + 1 = 11
    d.settings.drawHeight = 20;
    d.drawCircle(); // inner 51 - 20 - 1 + 1 = 31
    // kDiscOutside is the outer colour's magenta with alpha 0, so only the top byte tells the two
    // apart.
    EXPECT_EQ(d.discImage.pixel(151, 100), kDiscOutside) << "exactly the outer radius";
    EXPECT_EQ(d.discImage.pixel(100, 49), kDiscOutside);
    EXPECT_EQ(d.discImage.pixel(150, 100), 0xFFFF00FFu);
    EXPECT_EQ(d.discImage.pixel(131, 100), 0xFFFFFFFFu) << "exactly the inner limit";
    EXPECT_EQ(d.discImage.pixel(132, 100), 0xFFFF00FFu);
    EXPECT_EQ(d.discImage.drawMode, 1);
}

TEST_F(DiscReelDrawing, OverlayWindows)
{
    const std::uint32_t overlay = 0xFFC9B1D3;
    d.settings.outerRadius = 0;
    d.drawOverlay();
    for (std::uint32_t p : d.overlayImage.pixels)
        ASSERT_EQ(p, overlay) << "no window";

    // The probes lie 10, 35, 49, 50 and 20 pixels from the centre: the ring is open from 20,
    // included, up to 50, left out.
    d.settings.outerRadius = 50;
    d.settings.innerRadius = 20;
    d.settings.includeInner = true;
    d.drawOverlay();
    EXPECT_EQ(d.overlayImage.pixel(100, 110), overlay) << "inside the inner radius";
    EXPECT_EQ(d.overlayImage.pixel(135, 100), 0u) << "in the ring";
    EXPECT_EQ(d.overlayImage.pixel(100, 51), 0u);
    EXPECT_EQ(d.overlayImage.pixel(100, 50), overlay) << "exactly the outer radius is covered";
    EXPECT_EQ(d.overlayImage.pixel(100, 120), 0u) << "exactly the inner radius is in the window";
    EXPECT_EQ(d.overlayImage.drawMode, 1);
    EXPECT_TRUE(d.applyOverlayEnabled);

    d.settings.includeInner = false;
    d.settings.pie = true;
    // The radius is now 51, so distance 50, covered in the ring above, is open and distance 52
    // stays covered.
    d.settings.pieWidth = 0;
    d.drawOverlay();
    EXPECT_EQ(d.overlayImage.pixel(100, 150), 0u) << "a pie of size 0 opens the disc of radius Outer + 1";
    EXPECT_EQ(d.overlayImage.pixel(150, 100), 0u);
    EXPECT_EQ(d.overlayImage.pixel(100, 152), overlay);
    EXPECT_EQ(d.overlayImage.pixel(100, 110), overlay) << "minus the inner disc";

    d.settings.pieWidth = 30;
    d.drawOverlay();
    EXPECT_EQ(d.overlayImage.pixel(100, 60), 0u) << "the window over the top stop";
    EXPECT_EQ(d.overlayImage.pixel(140, 100), overlay);
    d.settings.fromTop = false;
    d.drawOverlay();
    EXPECT_EQ(d.overlayImage.pixel(100, 140), 0u) << "the window over the bottom stop";
    EXPECT_EQ(d.overlayImage.pixel(100, 60), overlay);
}

TEST_F(DiscReelDrawing, TaperNarrowsTheTopRow)
{
    Bitmap32 strip;
    strip.setSize(20, 10);
    strip.clear(0xFF123456);
    Bitmap32 full, tapered;
    d.taperStrip(tapered, strip, 100);
    auto opaqueIn = [](const Bitmap32& b, int y) {
        int n = 0;
        for (int x = 0; x < b.width; ++x)
            n += b.pixel(x, y) >> 24 != 0;
        return n;
    };
    // Rows are compared with each other instead of with fixed widths, which checks the direction
    // of the taper and leaves its rounding free.
    EXPECT_EQ(opaqueIn(tapered, 0), 0) << "the top row narrowed to nothing";
    EXPECT_GT(opaqueIn(tapered, 8), opaqueIn(tapered, 4));
    EXPECT_GT(opaqueIn(tapered, 4), opaqueIn(tapered, 1));
    d.taperStrip(full, strip, 0);
    EXPECT_EQ(opaqueIn(full, 0), 20) << "Taper 0 leaves the strip's width";

    Bitmap32 empty;
    EXPECT_EQ(discRaised([&] { d.taperStrip(tapered, empty, 50); }), "Invalid floating point operation");
}

TEST_F(DiscReelDrawing, ErrorsLeaveThePicturesDrawnSoFar)
{
    d.drawBand();
    const std::vector<std::uint32_t> before = d.discImage.pixels;
    d.settings.stops = 0;
    // The same 0 stops gives two messages: segmentMask's is the one divideChecked raises for a
    // non-zero number over 0, drawBand's is not.
    EXPECT_EQ(discRaised([&] { d.drawBand(); }), "Division by zero");
    EXPECT_EQ(d.discImage.pixels, before) << "nothing drawn before the error";
    EXPECT_EQ(discRaised([&] { d.segmentMask(0); }), "Floating point division by zero");

    d.settings.stops = 12;
    // The band is 120 high in pieces of 10, so piece 13 would cover rows 120 to 130, beyond its
    // end.
    d.settings.bandPosition = 13;
    // The first drawBand set this flag; clearing it shows that the failed call does not set it
    // again.
    d.applyDiscEnabled = false;
    EXPECT_EQ(discRaised([&] { d.drawBand(); }), "Source rectangle is invalid");
    EXPECT_EQ(d.discImage.pixels, d.circle.pixels) << "the circle is drawn, the pieces are not";
    EXPECT_FALSE(d.applyDiscEnabled) << "a failure leaves the Apply buttons";
}

TEST_F(DiscReelDrawing, LoadedBandSetsTheColours)
{
    Img32 band = drawBandOf(3);
    // Pixels are ARGB and the settings 0x00BBGGRR, so pure red and blue reveal a missing byte swap
    // that magenta or white would hide.
    band.pixel(0, band.height - 1) = 0xFFFF0000;
    band.pixel(0, 0) = 0xFF0000FF;
    d.takeBand(&band);
    EXPECT_EQ(d.settings.outerColour, 0x000000FFu) << "red bottom-left pixel";
    EXPECT_EQ(d.settings.innerColour, 0x00FF0000u) << "blue top-left pixel";
    EXPECT_EQ(d.bandImage.stretchFilter, 5);
    EXPECT_EQ(d.bandImage.height, 30);
    d.takeBand(nullptr);
    EXPECT_EQ(d.bandImage.height, 30) << "a failed load keeps the band";
}

// Wedges of 360 / 7, about 51.4 degrees, have borders that cut through pixels. cover counts how
// many of the seven masks mark a pixel: 0 would be a gap, 2 an overlap.
TEST_F(DiscReelDrawing, OddStopCountsMeetWithoutOverlap)
{
    d.settings.stops = 7;
    std::vector<int> cover(200 * 200, 0);
    for (int i = 0; i < 7; ++i) {
        d.segmentMask(i);
        for (std::size_t k = 0; k < cover.size(); ++k)
            cover[k] += d.mask.pixels[k] == kDiscMaskMarker;
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (std::hypot(x + 0.5 - 100, y + 0.5 - 100) < 100)
                ASSERT_EQ(cover[y * 200 + x], 1) << x << "," << y;

    const Img32 band = drawBandOf(7);
    d.takeBand(&band);
    d.drawBand();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(at(i * 360.0 / 7, 80), drawPieceColour(i)) << i;
}

// drawBand enables both Apply buttons, so the overlay can be handed over here without a
// drawOverlay call.
TEST_F(DiscReelDrawing, ApplyHandsOverThePictures)
{
    d.drawBand();
    std::vector<int> which;
    std::vector<std::uint32_t> got;
    d.applied = [&](int w, const Bitmap32& b) {
        which.push_back(w);
        got = b.pixels;
    };
    d.applyDisc();
    ASSERT_EQ(which, std::vector<int>{0});
    EXPECT_EQ(got, d.discImage.pixels);
    EXPECT_FALSE(d.applyDiscEnabled);
    d.applyOverlay();
    EXPECT_EQ(which, (std::vector<int>{0, 1}));
    EXPECT_EQ(got, d.overlayImage.pixels);

    // The last argument switches component mode off; the two calls recorded so far must stay two.
    d.resize(200, 200, false);
    d.applyDisc();
    EXPECT_EQ(which.size(), 2u) << "outside component mode nothing is applied";
}

TEST_F(DiscReelDrawing, RotateStepShowsTheTurnedSegment)
{
    d.drawBand();
    const std::vector<std::uint32_t> before = d.discImage.pixels;
    d.settings.lampNumber = 1;
    d.select();
    // Lamp 1 sits at the top, so its middle is straight above the centre at y = 100 - 100 = 0.
    EXPECT_NEAR(d.pivot.x, 100, 1e-3);
    EXPECT_NEAR(d.pivot.y, 0, 1e-3);
    int shown = 0;
    d.discChanged = [&] { ++shown; };
    d.angle = 0;
    for (int k = 0; k < 20; ++k)
        d.rotateStep(-1, true); // ten degrees clockwise about the segment's middle
    EXPECT_EQ(shown, 20);
    EXPECT_EQ(d.discImage.pixels, d.accumulator.pixels);
    EXPECT_NE(d.discImage.pixels, before) << "the turn is shown";
    // The mask still marks the wedge that select chose, so unmarked pixels belong to the circle
    // and the other eleven pieces and must be as drawn before.
    for (std::size_t k = 0; k < before.size(); ++k)
        if (d.mask.pixels[k] != kDiscMaskMarker)
            ASSERT_EQ(d.discImage.pixels[k], before[k]) << "only the selected wedge changes";
}

TEST_F(DiscReelDrawing, OversizeIsRefusedBeforeAllocating)
{
    // Starting small lets the old width of 10 and the 100 pixels show that the refused call
    // changed nothing.
    d.resize(10, 10, true);
    try {
        d.resize(5000, 100, true);
        FAIL() << "no error";
    } catch (const Raise& r) {
        EXPECT_TRUE(r.message.contains("4096")) << r.message.toStdString();
    }
    EXPECT_EQ(d.width, 10);
    EXPECT_EQ(d.discImage.pixels.size(), 100u);
}
