// Band reel renderer: where the window lies for a position, which cell each lamp lights, the
// overlay choice and the geometry set-up refuses.
#include "render/bandreel.h"

#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

namespace {

// 16 cells of 56 rows; each pixel's colour is its row, so the window's start can be read back.
Img32 rowBand()
{
    Img32 b = solid(80, 16 * 56, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y);
    return b;
}

tamb::LayoutReelVariant bandEntry(int view = 5)
{
    tamb::LayoutReelVariant e;
    e.kind = 2;
    e.width = 80;
    e.height = 56 * view;
    e.stops = 16;
    e.steps = 320;
    e.visibleStops = view;
    e.horizontal = false;
    e.borderWidth = 0;
    e.bandPicture = bmpBytes(rowBand());
    return e;
}

int windowStart(BandReelDraw& d, int position)
{
    // Asking for the image also moves the reel to that position, so calls to this helper change
    // the state of d. The low 16 bits are enough for the largest row, 895.
    return static_cast<int>(d.image(position).pixel(0, 0) & 0xFFFF);
}

TEST(BandReel, WindowFollowsPosition)
{
    // Start is position * 896 / 320, rounded down: position 20 gives 56. Reversed reels count back
    // from the offset, so offset 3 and position 4 give step -1, which wraps to 319 and starts at
    // row 893.
    struct Case {
        const char* name;
        bool reversed;
        int offset;
        int position;
        int start;
    };
    constexpr Case kCases[] = {
        {"position 20, one cell down", false, 0, 20, 56},
        {"steps wraps to 0", false, 0, 320, 0},
        {"negative shows 0", false, 0, -1, 0},
        {"reversed at its offset shows the start", true, 3, 3, 0},
        {"reversed one step on shows the last step", true, 3, 4, 896 * 319 / 320},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutReelVariant e = bandEntry();
        e.reversed = c.reversed;
        e.bandOffset = c.offset;
        BandReelDraw d;
        ASSERT_TRUE(d.setup(e));
        // Moves the window off row 0 first, to row 19. Without it, a renderer that ignored the
        // next position would still pass the cases that expect 0.
        d.image(7);
        EXPECT_EQ(windowStart(d, c.position), c.start);
    }
}

TEST(BandReel, DragMovesWindowWithoutRecording)
{
    BandReelDraw d;
    ASSERT_TRUE(d.setup(bandEntry()));
    EXPECT_EQ(windowStart(d, 20), 56);
    // The drag shifts the window to 40 * 2.8 = row 112 but leaves the last position at 20. Asking
    // for 20 again therefore counts as no change and does not undo the drag.
    reelDragTo(d, 40);
    EXPECT_EQ(d.lastPosition, 20);
    EXPECT_EQ(windowStart(d, 20), 112) << "the same position keeps the dragged window";
    // A new position is worked out from the band start and not from the dragged window: 21 * 2.8 =
    // 58.8, so row 58.
    EXPECT_EQ(windowStart(d, 21), 56 * 21 / 20);
}

TEST(BandReel, LampsLightTheirCells)
{
    struct Case {
        const char* name;
        int view;
        int lamp;
        int cell;
        std::uint32_t colour; // 0: nothing lit
    };
    constexpr Case kCases[] = {
        {"lamp 8 lights cell 2 with mask A", 5, 8, 2, 0xFFFF0000u},
        {"lamp 14 lights cell 2 with mask B", 5, 14, 2, 0xFF0000FFu},
        {"lamp 30 lights cell 7 with mask B", 10, 30, 7, 0xFF0000FFu},
        {"lamp 4 lies beyond a view of 3", 3, 4, 4, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutReelVariant e = bandEntry(c.view);
        // Mask A is red and mask B is blue, so the colour found in a cell tells which of the two
        // was used.
        e.bandMask = bmpBytes(solid(4, 4, 0xFFFF0000u));
        e.bandMask2 = bmpBytes(solid(4, 4, 0xFF0000FFu));
        // An off level of 0 makes unlit cells pure black, which lets the checks below compare
        // exact colours.
        e.offLevelUsed = true;
        e.offLevel = 0;
        e.bandLampsShown = true;
        BandReelDraw d;
        ASSERT_TRUE(d.setup(e));
        EXPECT_EQ(d.lampBase, 0xFF000000u);
        d.setLamp(c.lamp, true, 255);
        // Neither -1 nor 40 is a valid lamp. The exact mask comparison below would show a stray
        // bit from either.
        d.setLamp(-1, true, 255);
        d.setLamp(40, true, 255);
        // Lamps from 24 up start again at bit 0, so lamp 30 is bit 6. A lamp whose cell lies
        // outside the view sets no bit at all.
        EXPECT_EQ(d.lampMaskA | d.lampMaskB, c.colour == 0 ? 0u : 1u << (c.lamp < 24 ? c.lamp : c.lamp - 24));
        if (c.colour == 0) {
            for (std::uint32_t p : d.lampLayer.pixels)
                ASSERT_EQ(p, 0xFF000000u);
        } else {
            const gr32::Rect r = d.cellRect[static_cast<std::size_t>(c.cell)];
            // Cells are 56 rows high, so 20 rows below the top is well inside this cell and 20
            // rows above it is inside its neighbour. The layer is read straight after setLamp,
            // with no call to image in between.
            EXPECT_EQ(d.lampLayer.pixel(10, r.top + 20), c.colour);
            EXPECT_EQ(d.lampLayer.pixel(10, r.top - 20), 0xFF000000u) << "the cell above stays unlit";
        }
    }
}

TEST(BandReel, HiddenLampsAndOverlays)
{
    tamb::LayoutReelVariant e = bandEntry();
    e.bandMask = bmpBytes(solid(4, 4, 0xFF808080u));
    BandReelDraw hidden;
    ASSERT_TRUE(hidden.setup(e));
    // A copy is needed because the calls below draw again.
    const Img32 before = hidden.image(0);
    hidden.setLamp(0, true, 255);
    // Going to position 1 and back forces a fresh drawing; asking for 0 twice could return the old
    // picture and hide an effect of the lamp.
    hidden.image(1);
    EXPECT_EQ(hidden.image(0), before) << "lamps not shown change nothing";

    // An all-black type-8 picture gives way to the front picture.
    e.secondPicture = bmpBytes(solid(10, 10, 0xFF000000u));
    e.extraPicture = bmpBytes(solid(6, 4, 0x80FFFFFFu));
    BandReelDraw over;
    ASSERT_TRUE(over.setup(e));
    EXPECT_EQ(over.overlay.width, 6);
    // One step of red is the smallest difference from black, so the test for an all-black picture
    // has to be exact.
    e.secondPicture = bmpBytes(solid(10, 10, 0xFF010000u));
    ASSERT_TRUE(over.setup(e));
    EXPECT_EQ(over.overlay.width, 80) << "a picture that is not all black is stretched over the reel";
}

TEST(BandReel, BadGeometryIsNotReady)
{
    // The view may be 1 to 10 cells. 2000 stops on 896 band rows would leave less than one row per
    // cell, while a very large step count is accepted.
    struct Case {
        const char* name;
        int width, height, stops, steps, view;
        bool ok;
    };
    constexpr Case kCases[] = {
        {"view 0", 80, 280, 16, 320, 0, false},
        {"view 11", 80, 280, 16, 320, 11, false},
        {"view 10", 80, 280, 16, 320, 10, true},
        {"steps 0", 80, 280, 16, 0, 5, false},
        {"steps 10^9", 80, 280, 16, 1000000000, 5, true},
        {"stops 0", 80, 280, 0, 320, 5, false},
        {"more stops than band rows", 80, 280, 2000, 320, 5, false},
        {"size 0", 0, 280, 16, 320, 5, false},
        {"size 100,000", 100000, 280, 16, 320, 5, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutReelVariant e = bandEntry(5);
        e.width = c.width;
        e.height = c.height;
        e.stops = c.stops;
        e.steps = c.steps;
        e.visibleStops = c.view;
        BandReelDraw d;
        EXPECT_EQ(d.setup(e), c.ok);
        EXPECT_EQ(d.ready, c.ok);
        // Runs for refused reels too: setLamp must cope with a reel that is not ready, and image
        // must then return an empty picture.
        d.setLamp(3, true, 255);
        EXPECT_EQ(d.image(5).isEmpty(), !c.ok);
    }
    tamb::LayoutReelVariant e = bandEntry();
    // Has the bitmap signature but ends inside the header, so decoding fails. Unlike bad geometry,
    // this does not stop set-up.
    e.bandPicture = {'B', 'M', 0, 0};
    BandReelDraw white;
    ASSERT_TRUE(white.setup(e)) << "an unreadable band gives a white band";
    EXPECT_EQ(white.image(0).pixel(40, 40), 0xFFFFFFFFu);
}

} // namespace

namespace {

// Each pixel's colour is its column.
Img32 columnBand()
{
    // The counterpart of rowBand for a picture laid out sideways: 16 cells of 56 columns, 80 rows
    // high.
    Img32 b = solid(16 * 56, 80, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x);
    return b;
}

TEST(BandReel, StripLayoutByDirectionAndPicture)
{
    // The reel's size is five visible cells along its direction: 5 * 80 = 400 or 5 * 56 = 280.
    // Turning the wide picture by half a turn puts its last column, 895, at the top left, and
    // moving on one cell goes back 56 columns to 839.
    struct Case {
        const char* name;
        bool horizontal, wide;
        int width, height;
        int position;
        int x, y;
        int shown;
    };
    constexpr Case kCases[] = {
        {"across, tall picture: cells side by side", true, false, 400, 56, 20, 0, 10, 56 + 10},
        {"across, wide picture as drawn", true, true, 280, 80, 20, 0, 0, 56},
        {"down, wide picture turned half a turn", false, true, 56, 400, 0, 0, 0, 895},
        {"down, wide picture, one cell on", false, true, 56, 400, 20, 0, 0, 895 - 56},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutReelVariant e = bandEntry();
        e.horizontal = c.horizontal;
        e.width = c.width;
        e.height = c.height;
        e.bandPicture = bmpBytes(c.wide ? columnBand() : rowBand());
        BandReelDraw d;
        ASSERT_TRUE(d.setup(e));
        // The value read is a row for the tall picture and a column for the wide one. In the first
        // case y = 10 inside cell 1 gives row 66, which shows that cells are placed side by side
        // without being turned.
        EXPECT_EQ(static_cast<int>(d.image(c.position).pixel(c.x, c.y) & 0xFFFF), c.shown);
    }
}

} // namespace
