// The reels a renderer draws (lamp routing, the colour lamps' gamma, the feed), the static
// renderers with the pixels beneath labels, the draw order, the realistic seven-segment digit and
// the state restored at a game load.
#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "layout/readlayout.h"
#include "machine/host/machinehost.h"
#include "machine/host/setsnapshots.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/displaylook.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace {

using rigtest::reelTestBmp;

// The default machine's reel and lamp hooks for one test, put back afterwards.
struct ReelHooks {
    // Members initialise in declaration order, so h has to come first: the three copies after it
    // read the hooks through it. The tests declare this guard ahead of their Cabinet, and since
    // locals are destroyed in reverse, the Cabinet is gone before the hooks are put back.
    MachineHost& h = defaultMachine();
    std::function<int(int)> position = h.board.reels.position;
    std::function<int(int)> drawPosition = h.board.reels.drawPosition;
    std::function<bool(int, int&, int&)> route = h.board.displays.lampRoute;
    ~ReelHooks()
    {
        h.board.reels.position = position;
        h.board.reels.drawPosition = drawPosition;
        h.board.displays.lampRoute = route;
    }
};

// A band of 16 stripes, each of its own colour, stripe 0 at the top.
tamb::Bytes stripedBand(int w, int stripe)
{
    // The stripe index k runs from 0 to 15. Red rises and green falls by 15 a stripe, while blue
    // steps by 37 and wraps at 256. With stripe = 12, row 25 gives k = 2 and the colour (30, 225,
    // 74). Distinct stripes let a picture comparison notice a band that has turned by the wrong
    // amount.
    return reelTestBmp(w, 16 * stripe, [stripe](int, int y) {
        const auto k = static_cast<std::uint32_t>(y / stripe);
        return 0xFF000000u | (k * 15u) << 16 | (255u - k * 15u) << 8 | ((k * 37u) & 0xFFu);
    });
}

tamb::LayoutFancyReel fancyReel(int number, int x, int recordIndex)
{
    tamb::LayoutFancyReel f;
    f.number = number, f.x = x, f.y = 0, f.width = 60, f.height = 90, f.recordIndex = recordIndex;
    f.lampsShown = true;
    // -2 marks a slot without a lamp. Routing may fill just these slots, so a test that wants a
    // lamp fixed by the layout overwrites the slot afterwards.
    f.lamps.fill(-2);
    return f;
}

tamb::LayoutDiscReel specialReel(int kind, int number, int x, int recordIndex)
{
    tamb::LayoutDiscReel v;
    // The kind picks the list the reel lands in: 1 becomes a disc reel, 2 a band reel, and 3 gets
    // no renderer. The lamp slots stay at the struct's own defaults, which the routing test
    // expects to read as -2.
    v.kind = kind, v.number = number, v.x = x, v.y = 0, v.width = 60, v.height = 60;
    v.recordIndex = recordIndex;
    v.bandLampsShown = true;
    return v;
}

} // namespace

// A board value holds red, green, blue and white in its four bytes, from the top one down. White
// is added to each colour, the strongest channel after gamma becomes the level, and the tint keeps
// the proportions with that channel at 255.
TEST(ReelLampShade, BoardValuesBecomeGammaCorrectedLevelAndTint)
{
    struct Case {
        const char* name;
        std::uint32_t value;
        int level;
        std::uint32_t tint;
    };
    // The expected numbers fit a gamma of 2.2: 128 gives 255 * (128/255)^(1/2.2) = 186, which is
    // also the 0xBA of the blue case, and 64 gives 136. Dim green shows the split: the level
    // carries the 136, while the tint is full green.
    const Case cases[] = {
        {"white 128 only", 0x00000080u, 186, 0xFFFFFFu},
        {"dark", 0x00000000u, 0, 0u},
        {"red with some blue", 0xFF008000u, 255, 0xFF00BAu},
        {"white adds to every channel and saturates", 0x102030FFu, 255, 0xFFFFFFu},
        {"dim green", 0x00400000u, 136, 0x00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReelLampShade s = reelLampShade(c.value);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.tint, c.tint);
    }
}

// The layout holds one reel for each routing outcome: open slots, a slot already taken, an element
// out of range, a reel with custom lamps, a band reel and a disc reel. The checks read the numbers
// held by the renderers and then confirm that the layout itself was not written to.
TEST(ReelRenderers, RoutedLampsFillOnlyOpenSlotsOfTheWorkingCopies)
{
    ReelHooks hooks;
    // lamp -> (component, element)
    const std::map<int, std::pair<int, int>> routes = {
        {5, {1, 0}}, {6, {1, 0}}, {7, {1, 2}},  {11, {1, 14}}, {12, {3, 0}},
        {8, {2, 0}}, {9, {2, 0}}, {10, {2, 2}}, {13, {4, 1}},
    };
    // The map is captured by value, so the hook does not depend on the local one. For an unknown
    // lamp it returns false and leaves both outputs untouched, so the caller has to test the
    // result before reading them.
    hooks.h.board.displays.lampRoute = [routes](int lamp, int& component, int& element) {
        auto it = routes.find(lamp);
        if (it == routes.end())
            return false;
        component = it->second.first, element = it->second.second;
        return true;
    };
    // Drum reels are built only when the machine can report positions, so this hook must be in
    // place before the build. The values themselves play no part in this test.
    hooks.h.board.reels.position = [](int reel) { return reel * 6; };

    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 400, l.height = 100;
    l.reelDetails.push_back(fancyReel(1, 0, 0));
    l.reelDetails[0].lamps[3] = 77; // given by the layout: routing leaves it
    l.reelDetails.push_back(fancyReel(3, 70, 1));
    l.reelDetails[1].customLamps = true; // its own lamps: not routed
    l.discReels.push_back(specialReel(2, 2, 140, 2));
    l.discReels.push_back(specialReel(1, 4, 210, 3));
    l.discReels.back().lamps[1] = 40;
    l.discReels.push_back(specialReel(3, 5, 280, 4)); // a flip reel: no renderer
    cab.buildComponentRenderers(l);

    ASSERT_EQ(cab.fancyReels.size(), 2u);
    // This reference and the band one below point into the current renderers. They must not be
    // read after clearComponentRenderers further down.
    const auto& fancy = cab.fancyReels[0].draw->lampNumber;
    EXPECT_EQ(fancy[1], 5) << "the first lamp routed to element 0 keeps slot 1";
    EXPECT_EQ(fancy[3], 77);
    EXPECT_EQ(fancy[14], -2) << "element 14 lies past the last slot";
    EXPECT_EQ(cab.fancyReels[1].draw->lampNumber[1], -2) << "a reel with custom lamps is not routed";
    ASSERT_EQ(cab.bandReels.size(), 1u);
    const auto& band = cab.bandReels[0].draw->lampNumber;
    // Band slots run against the element order: element 0 lands in slot 4 and element 2 in slot 0.
    // Lamp 9 also names element 0 but comes after lamp 8, so it is dropped.
    EXPECT_EQ(band[4], 8) << "element 0 of a band reel is its bottom slot";
    EXPECT_EQ(band[0], 10);
    ASSERT_EQ(cab.discReels.size(), 1u);
    EXPECT_EQ(cab.discReels[0].draw->lampNumber[1], 40) << "disc reels keep the layout's own lamps";
    EXPECT_EQ(cab.discReels[0].draw->lampNumber[0], -2);
    EXPECT_EQ(l.reelDetails[0].lamps[1], -2) << "the layout keeps its unrouted numbers";

    // Every renderer reel is in the draw order under its record index, in record order.
    std::vector<std::pair<int, int>> order;
    for (const DrawOrderEntry& d : cab.drawOrder)
        order.push_back({d.key, d.kind});
    // The flip reel's record index 4 is absent, because a reel without a renderer adds no entry to
    // the draw order.
    const std::vector<std::pair<int, int>> expected = {
        {0, kDrawFancyReel}, {1, kDrawFancyReel}, {2, kDrawBandReel}, {3, kDrawDiscReel}};
    EXPECT_EQ(order, expected);

    // A machine without a reel-position hook or draw positions gets no drum reels.
    hooks.h.board.reels.position = nullptr;
    // The old renderers are cleared first, so the counts below come from the second build alone.
    // The band reel survives because it does not need the position hook.
    cab.clearComponentRenderers();
    cab.buildComponentRenderers(l);
    EXPECT_TRUE(cab.fancyReels.empty());
    EXPECT_EQ(cab.bandReels.size(), 1u);
}

// Position and lamps reach a drum by different paths: drawFancyReel picks up the position while
// painting, and feedDrawnLamps passes the lamps on at the tick. The test changes both at once and
// checks after each call which one has moved.
TEST(ReelRenderers, TheFancyFeedHandsOverOnlyChanges)
{
    ReelHooks hooks;
    // The outputs are written even for lamps outside 20 to 22, so only the return value says
    // whether a route exists. Lamps 20, 21 and 22 reach elements 0 to 2 and therefore slots 1 to
    // 3.
    hooks.h.board.displays.lampRoute = [](int lamp, int& component, int& element) {
        component = 1, element = lamp - 20; // lamps 20.. to elements 0..
        return lamp >= 20 && lamp < 23;
    };
    int position = 12;
    hooks.h.board.reels.position = [&position](int) { return position; };

    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 100, l.height = 100;
    l.reelDetails.push_back(fancyReel(1, 10, 0));
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.fancyReels.size(), 1u);
    FancyReelEntry& e = cab.fancyReels[0];
    ASSERT_TRUE(e.draw->ready);
    // The override replaces the machine's level for lamp 21. It has to be set before the feed,
    // since the entry keeps the level it was last given until the next tick.
    cab.lampOverrides[21] = 200;
    cab.feedDrawnLamps(); // the tick's feed

    QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    QPainter p(&frame);
    cab.drawFancyReel(p, e);
    EXPECT_EQ(e.shownPosition, 12);
    EXPECT_EQ(e.lampLevels[2], 200) << "lamp 21 is slot 2, at its override level";
    EXPECT_EQ(e.lampStates[2], 1);
    EXPECT_EQ(e.draw->level[2], 200);
    // -1 is the state of a slot that has not been fed. It differs from 0, which means a lamp was
    // fed and found dark.
    EXPECT_EQ(e.lampStates[0], -1) << "no lamp: never fed";
    int drawn = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            drawn += frame.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    // The drum's rectangle holds 60 x 90 = 5400 pixels. Asking for more than half of them to
    // differ from black proves the drum was painted without fixing its exact shading.
    EXPECT_GT(drawn, 60 * 45) << "the drum is drawn at its rectangle";

    position = 18;
    cab.lampOverrides[21] = 0;
    cab.drawFancyReel(p, e);
    EXPECT_EQ(e.shownPosition, 18);
    EXPECT_EQ(e.lampStates[2], 1) << "painting leaves the lamps to the tick";
    cab.feedDrawnLamps();
    EXPECT_EQ(e.lampStates[2], 0);
    EXPECT_EQ(e.draw->litMask & (1u << 2), 0u);
    p.end();
}

// Each component takes its own record index, and the expected order follows those indexes across
// the component types. The pixel checks then show that being built and being drawn are separate: a
// hidden bitmap has a renderer and a place in the order but paints nothing.
TEST(StaticRenderers, BuiltOnceAndDrawnInRecordOrder)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 200, l.height = 100;
    l.backgroundColour = 0x0000FF; // blue
    tamb::LayoutBitmap red;
    red.x = 0, red.y = 0, red.width = 100, red.height = 100;
    red.picture = reelTestBmp(100, 100, 0xFFFF0000u);
    red.common.present = 1, red.common.recordIndex = 0;
    l.bitmaps.push_back(red);
    // The copy keeps the red bitmap's size and its present flag, so it covers the right half of
    // the layout, directly under the second label.
    tamb::LayoutBitmap hidden = red; // green, hidden: outside design mode not beneath anything
    hidden.x = 100, hidden.picture = reelTestBmp(100, 100, 0xFF00FF00u);
    hidden.common.recordIndex = 1, hidden.common.visible = 0;
    l.bitmaps.push_back(hidden);
    // The labels stand at x = 20 and x = 120, one over the red picture and one over the hidden
    // green one, with record indexes 2 and 3.
    for (int i = 0; i < 2; ++i) {
        tamb::LayoutLabel label;
        label.x = 20 + 100 * i, label.y = 20, label.width = 40, label.height = 20;
        label.common.present = 1, label.common.recordIndex = 2 + i;
        l.labels.push_back(label);
    }
    tamb::LayoutFrame frame;
    frame.x = 150, frame.y = 60, frame.width = 30, frame.height = 30;
    frame.common.present = 1, frame.common.recordIndex = 4;
    l.frames.push_back(frame);
    cab.buildComponentRenderers(l);

    ASSERT_EQ(cab.bitmapSlots.size(), 2u);
    ASSERT_TRUE(cab.bitmapSlots[0].draw && cab.bitmapSlots[1].draw) << "hidden components are still built";
    EXPECT_EQ(cab.bitmapSlots[1].visible, 0);
    ASSERT_EQ(cab.labelSlots.size(), 2u);
    ASSERT_TRUE(cab.labelSlots[0].draw && cab.labelSlots[1].draw);
    EXPECT_TRUE(cab.labelSlots[0].draw->ready && cab.labelSlots[1].draw->ready);
    EXPECT_EQ(cab.labelSlots[1].recordIndex, 3);
    ASSERT_EQ(cab.frameSlots.size(), 1u);
    EXPECT_TRUE(cab.frameSlots[0].draw);

    std::vector<std::pair<int, int>> order;
    for (const DrawOrderEntry& d : cab.drawOrder)
        order.push_back({d.key, d.kind});
    const std::vector<std::pair<int, int>> expected = {
        {0, kDrawBitmap}, {1, kDrawBitmap}, {2, kDrawLabel}, {3, kDrawLabel}, {4, kDrawFrame}};
    EXPECT_EQ(order, expected);

    // Drawn from the renderers, in the ordered layer: the red picture, the hidden one left out.
    QImage out(200, 100, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    cab.drawOrdered(p, false);
    p.end();
    // Both sample points lie outside the labels and the frame. The first is inside the red
    // picture. The second is inside the hidden one and stays black, so drawOrdered paints neither
    // the green picture nor the layout's blue background there.
    EXPECT_EQ(out.pixel(5, 90), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(195, 5), qRgb(0, 0, 0));
}

// The digit's renderer is made for one scale and one size, and drawSegmentSlot makes it again when
// the painter's zoom or the slot's size calls for another.
TEST(SegmentDigits, TheRealisticDigitFollowsTheZoomInEighths)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 100, l.height = 100;
    tamb::LayoutSevenSeg d;
    d.number = 3, d.x = 10, d.y = 10, d.width = 30, d.height = 50;
    l.sevenSegs.push_back(d);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.segmentSlots.size(), 1u);
    SegmentSlot& s = cab.segmentSlots[0];
    ASSERT_TRUE(s.draw);
    ASSERT_TRUE(s.real) << "a digit the realistic renderer can draw gets one";
    EXPECT_EQ(s.realisticMade, 1);

    struct Case {
        double viewScale;
        float renderScale;
    };
    // The zoom is reduced to eighths and held between 1 and 6. 1.3 is 10.4 eighths, taken as 10,
    // which gives 1.25; 10.0 is cut to 6 and 0.5 is raised to 1.
    for (const Case& c : {Case{1.3, 1.25f}, Case{10.0, 6.0f}, Case{0.5, 1.0f}}) {
        SCOPED_TRACE(c.viewScale);
        // At a zoom of 10 the digit covers x from 100 to 400 and y from 100 to 600, so the frame
        // has to be this large for the digit to stay on it.
        QImage frame(1000, 1000, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&frame);
        p.scale(c.viewScale, c.viewScale);
        cab.drawSegmentSlot(p, s);
        p.end();
        ASSERT_TRUE(s.real);
        EXPECT_EQ(s.real->scale, c.renderScale);
        // A renderer made for a new scale starts without the digit's pattern, so the word must be
        // passed on again even when the machine's digit has not changed.
        EXPECT_EQ(s.lastWord, cab.ledDigit(3)) << "the digit's word was handed over again";
    }

    // A resized slot sets its renderers up again at the new size.
    s.w = 40;
    QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&frame);
    cab.drawSegmentSlot(p, s);
    p.end();
    EXPECT_EQ(s.draw->width, 40);
    ASSERT_TRUE(s.real);
    EXPECT_EQ(s.real->width, 40);

    // A digit the realistic renderer refuses (sixteen segments) keeps only the plain one.
    Cabinet plain(nullptr);
    l.sevenSegs[0].sixteenSegments = true;
    plain.buildComponentRenderers(l);
    ASSERT_EQ(plain.segmentSlots.size(), 1u);
    EXPECT_TRUE(plain.segmentSlots[0].draw);
    EXPECT_FALSE(plain.segmentSlots[0].real);
}

// The block starts plain, is then switched to realistic by hand, and is painted after each change.
// Realistic digits are made while painting, so the checks on realDigits only mean something after
// a call to paintBlock.
TEST(SegmentDigits, TheRealisticBlockBuildsADigitPerCellAtTheShownScale)
{
    // Four 20 x 40 cells in a row; the third is switched off.
    tamb::Layout l;
    l.width = 200, l.height = 200;
    tamb::LayoutSevenSegBlock b;
    b.x = 10, b.y = 10, b.width = 80, b.height = 40;
    b.columns = 4, b.digitWidth = 20, b.digitHeight = 40, b.slant = 0;
    b.digitTables[5][2] = 0;
    b.digitLamps[0] = 5; // cell 0 shows the machine's digit 5
    l.sevenSegBlocks.push_back(b);
    Cabinet cab(nullptr);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.segmentBlocks.size(), 1u);
    SegmentBlockEntry& e = cab.segmentBlocks[0];
    ASSERT_TRUE(e.draw);
    EXPECT_EQ(e.realistic, 0) << "a layout's block draws plain";

    // The canvas is the same size at each scale, so the returned pictures can be compared
    // directly. At a scale of 2 the block reaches x = 180 and y = 100 and still fits.
    auto paintBlock = [&cab, &e](double viewScale) {
        QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        QPainter p(&frame);
        p.scale(viewScale, viewScale);
        cab.drawSegmentBlock(p, e);
        p.end();
        return frame;
    };
    const QImage plain = paintBlock(1.0);
    EXPECT_TRUE(e.realDigits.empty()) << "the plain block makes no realistic digits";

    // The display look keeps the plain picture even when the block is realistic.
    e.realistic = 1;
    // The look is a global switch reached by reference. It is turned off straight after the paint,
    // because the realistic paints below, and other tests, would otherwise draw with it.
    zidLookEnabled() = true;
    const QImage looked = paintBlock(1.0);
    zidLookEnabled() = false;
    EXPECT_TRUE(e.realDigits.empty());
    EXPECT_EQ(looked, plain);

    // Digit 0 was never fed; digit 1 was, with its own brightness bytes.
    e.draw->setDigit(0, 0x3F, nullptr);
    e.draw->setDigit(1, 0x06, nullptr);
    e.lastWords[1] = 0x06;
    e.lastBytes[1] = {10, 20, 30, 40, 50, 60, 70, 80};
    paintBlock(1.0);
    // The list has a fixed 48 places, whatever the number of cells. Places without a drawn cell
    // stay null: index 2 because its cell is off, and 4 and 47 because the block has only four
    // columns.
    ASSERT_EQ(e.realDigits.size(), 48u);
    EXPECT_EQ(e.realScale, 1.0f);
    struct Case {
        std::size_t digit;
        bool made;
    };
    for (const Case& c :
         {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}, Case{47, false}}) {
        SCOPED_TRACE(c.digit);
        EXPECT_EQ(e.realDigits[c.digit] != nullptr, c.made);
    }
    ASSERT_TRUE(e.realDigits[0] && e.realDigits[1]);
    const SevenSegReal& first = *e.realDigits[0];
    EXPECT_EQ(first.width, 20);
    EXPECT_EQ(first.height, 40);
    EXPECT_EQ(first.litMask, 0x3Fu);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(first.levels[static_cast<std::size_t>(k)], 0xFF) << "an unfed digit is at full brightness";
    EXPECT_EQ(e.realDigits[1]->litMask, 0x06u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(e.realDigits[1]->levels[static_cast<std::size_t>(k)], 10 * (k + 1));

    // The same scale keeps the digits; another makes them again.
    const SevenSegReal* before = e.realDigits[0].get();
    const QImage real = paintBlock(1.0);
    EXPECT_EQ(e.realDigits[0].get(), before);
    EXPECT_NE(real, plain) << "the realistic digits are drawn instead of the block's picture";
    paintBlock(2.0);
    ASSERT_TRUE(e.realDigits[0]);
    EXPECT_EQ(e.realScale, 2.0f);
    EXPECT_EQ(e.realDigits[0]->scale, 2.0f);
    // The new digit gets its pattern from the block, so a change of zoom does not blank the
    // display until the next feed.
    EXPECT_EQ(e.realDigits[0]->litMask, 0x3Fu);

    // The machine's digit reaches the realistic digit as well as the block's picture.
    cab.updateDigitOutputs();
    EXPECT_EQ(e.lastWords[0], cab.ledDigit(5));
    EXPECT_EQ(e.realDigits[0]->litMask, static_cast<std::uint32_t>(cab.ledDigit(5)));
}

namespace {

// Save-state code for the rig: one field, and a count of the loads that stored it.
struct RigStateOps {
    // The count is static because the hooks below capture nothing and so have no object to reach.
    // The constructor sets it back to zero for each test.
    static inline int loads = 0;
    RigStateOps()
    {
        loads = 0;
        // The operations live in one shared table. The destructor overwrites it with a
        // default-made one, so nothing installed here outlives the test.
        SetSnapshotOps& ops = setSnapshotOps();
        ops.boardName = [](const TSystem&) { return "TESTRIG"; };
        ops.available = [] { return true; };
        // The same visitor serves saving and loading. The field has to be visited before failed is
        // tested, because reading it is what can set that flag; a save or a failed read therefore
        // leaves the count alone.
        ops.visitDriver = [](SnapshotArchive& ar, TSystem&) {
            std::uint8_t x = 42;
            ar.field("x", x);
            if (ar.mode == SnapshotArchive::Load && !ar.failed)
                ++loads;
            return true;
        };
    }
    ~RigStateOps() { setSnapshotOps() = SetSnapshotOps{}; }
};

} // namespace

// The first Cabinet only produces the snapshot. Each case then builds a new one with the path in
// the environment and compares the load count and the boot clock with what a restored or an
// ordinary start should leave.
TEST(StateAtLoad, ASnapshotNamedForTheLoadIsRestoredAndTheBootCountsAsSettled)
{
    testsupport::ScopedEnv env;
    RigStateOps ops;
    rigtest::RigGame rig;
    const std::string good = rig.dir.file("good.qsnap");
    {
        // A snapshot of this very game, taken by the machine itself.
        Cabinet cab(rig.game.c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded);
        std::string text;
        ASSERT_EQ(defaultMachine().writeSnapshotFile(good, MachineHost::kSnapshotManual, text), 0) << text;
        // The default machine is shared and outlives the Cabinet, so the game is closed
        // explicitly. The next Cabinet then starts from a fresh load.
        defaultMachine().closeGame();
    }
    struct Case {
        const char* name;
        std::string path;
        bool restored;
    };
    const Case cases[] = {
        {"a good snapshot", good, true},
        {"a missing file", rig.dir.file("missing.qsnap"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path must be set before the Cabinet is made, since the restore happens inside its
        // constructor. It is removed straight afterwards so that it cannot reach a later load.
        env.set("TAMB_STATE_LOAD", c.path);
        const int before = RigStateOps::loads;
        Cabinet cab(rig.game.c_str(), nullptr, false);
        env.unset("TAMB_STATE_LOAD");
        // A missing snapshot must not stop the game from loading. It only means an ordinary boot,
        // with no restore counted and the boot clock not yet settled.
        ASSERT_TRUE(cab.gameLoaded);
        EXPECT_EQ(RigStateOps::loads - before, c.restored ? 1 : 0);
        EXPECT_EQ(cab.clock.booted, c.restored);
        EXPECT_EQ(cab.clock.boot.reelsMoved, c.restored);
        if (c.restored)
            EXPECT_FALSE(cab.clock.turbo) << "a restored machine does not boot again";
        defaultMachine().closeGame();
    }
}

// Disc and band reels take their lamp states when they are drawn, unlike drums, which wait for the
// tick. Each check therefore follows a draw call rather than feedDrawnLamps.
TEST(ReelRenderers, DiscAndBandLampsAreFedOnlyWhileDrawn)
{
    testsupport::ScopedEnv env;
    ReelHooks hooks;
    // With both hooks empty, the reels depend on the layout alone. Neither kind needs a position
    // hook to be built, and no routing can fill the slots left open.
    hooks.h.board.reels.position = nullptr;
    hooks.h.board.displays.lampRoute = nullptr;
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 200, l.height = 100;
    // Lamps past the machine's 640 are never lit by it.
    tamb::LayoutDiscReel disc = specialReel(1, 0, 0, -1);
    disc.lamps[0] = 700, disc.lamps[5] = 701;
    l.discReels.push_back(disc);
    tamb::LayoutDiscReel band = specialReel(2, 1, 100, -1);
    band.lamps[4] = 702;
    l.discReels.push_back(band);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.discReels.size(), 1u);
    ASSERT_EQ(cab.bandReels.size(), 1u);
    DiscReelEntry& d = cab.discReels[0];
    BandReelEntry& b = cab.bandReels[0];
    ASSERT_TRUE(d.draw->ready && b.draw->ready);

    QImage frame(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&frame);
    env.unset("TAMB_DISC_LAMPS_ON");
    cab.drawDiscReel(p, d);
    cab.drawBandReel(p, b);
    EXPECT_EQ(d.lampStates[0], 0);
    EXPECT_EQ(d.lampStates[5], 0);
    EXPECT_EQ(d.lampStates[1], -1) << "a slot without a lamp is never fed";
    EXPECT_EQ(b.lampStates[4], 0);

    // The same Cabinet has to see the change, so the variable is looked up at draw time and not
    // only at the build.
    env.set("TAMB_DISC_LAMPS_ON", "1");
    cab.drawDiscReel(p, d);
    EXPECT_EQ(d.lampStates[0], 1) << "every disc lamp with a number shows lit";
    EXPECT_EQ(d.lampStates[5], 1);
    EXPECT_EQ(d.lampStates[1], -1);
    env.unset("TAMB_DISC_LAMPS_ON");

    // Off the layout: drawn nowhere, fed nothing.
    d.x = 300;
    cab.drawDiscReel(p, d);
    EXPECT_EQ(d.lampStates[0], 1);
    p.end();
}

// The button's pressed look is taken from the held switch on each drawOrdered call, so pressing or
// releasing shows only after another draw.
TEST(StaticRenderers, AButtonFollowsItsHeldSwitchAndABlockShadesItsRectangle)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 200, l.height = 100;
    tamb::LayoutButton b;
    b.switchNumber = 5, b.x = 10, b.y = 10, b.width = 60, b.height = 30;
    b.common.present = 1, b.common.recordIndex = 1;
    b.common.lamp1 = 700; // never lit by the machine
    l.buttons.push_back(b);
    // A Block of screen 0, and one of screen 1 that this screen does not show.
    for (int group : {0, 1}) {
        tamb::RecTags t = tamb::RecTags::make(29, 100, 50, 40, 40, 0);
        tamb::setTagInt(t.base, 61, group);
        const std::optional<tamb::LayoutRecord> rec = tamb::encodeRecord(t);
        ASSERT_TRUE(rec);
        l.records.push_back(*rec);
    }
    // A Block is drawn from the Cabinet's own records, as every build is.
    cab.layout = l;
    cab.buildComponentRenderers(cab.layout);
    ASSERT_EQ(cab.buttonSlots.size(), 1u);
    ButtonSlot& slot = cab.buttonSlots[0];
    ASSERT_TRUE(slot.renderer && slot.renderer->ready);
    std::vector<std::pair<int, int>> order;
    for (const DrawOrderEntry& d : cab.drawOrder)
        order.push_back({d.key, d.kind});
    const std::vector<std::pair<int, int>> expected = {{0, kDrawBlock}, {1, kDrawButton}};
    EXPECT_EQ(order, expected);

    QImage out(200, 100, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    cab.drawOrdered(p, false);
    EXPECT_FALSE(slot.renderer->down);
    EXPECT_EQ(slot.lampStateCache[0], 0) << "the lamp's state was handed over once";
    // The point (120, 70) is the middle of the Block and clear of the button. Equal red and green,
    // well above the black fill, show a grey shade without tying the test to an exact value.
    const QRgb shaded = out.pixel(120, 70);
    EXPECT_GT(qRed(shaded), 100) << "the block's rectangle is shaded light grey";
    EXPECT_EQ(qRed(shaded), qGreen(shaded));
    cab.holdSwitch(5);
    cab.drawOrdered(p, false);
    EXPECT_TRUE(slot.renderer->down) << "a held switch shows its button pressed";
    cab.releaseHeldSwitch(5);
    cab.drawOrdered(p, false);
    EXPECT_FALSE(slot.renderer->down);
    p.end();
}

// A plain table has one byte per digit and no brightness. That byte arrives repeated for the eight
// segments, and taken as a brightness 0x06 would leave the digit almost dark.
TEST(SegmentDigits, APlainLedTableLightsTheDigitAtFullBrightness)
{
    MachineHost& h = defaultMachine();
    const std::uint8_t* oldBlock = h.board.displays.ledBlock;
    const std::uint16_t* oldDigits = h.board.displays.ledDigits;
    // The other 39 bytes are zero, so only digit 0 has lit segments. ledDigits is set to null next
    // to it, which leaves this table as the source of the digit.
    std::uint8_t block[40] = {0x06}; // digit 0 shows "1"
    h.board.displays.ledBlock = block;
    h.board.displays.ledDigits = nullptr;

    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 100, l.height = 100;
    tamb::LayoutSevenSeg d;
    d.number = 0, d.x = 10, d.y = 10, d.width = 30, d.height = 50;
    l.sevenSegs.push_back(d);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.segmentSlots.size(), 1u);
    SegmentSlot& s = cab.segmentSlots[0];
    ASSERT_TRUE(s.real);
    QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&frame);
    cab.drawSegmentSlot(p, s);
    p.end();
    // The table is a local array, so the machine's pointers are put back before the test returns.
    // The checks below read only what the slot and its renderer have kept.
    h.board.displays.ledBlock = oldBlock;
    h.board.displays.ledDigits = oldDigits;

    EXPECT_EQ(s.lastWord, 0x06);
    EXPECT_EQ(s.real->litMask, 0x06u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s.real->levels[static_cast<std::size_t>(k)], 255)
            << "the repeated segment byte is the pattern, not a brightness (segment " << k << ")";

    // A per-segment table with brightness of its own is handed over as it is.
    const std::array<std::uint8_t, 8> own{10, 20, 30, 40, 50, 60, 70, 80};
    // The result is compared by address: varied bytes must come back as the caller's own array,
    // without a copy. Eight bytes equal to the pattern give null instead, which stands for full
    // brightness.
    EXPECT_EQ(segmentLevels(0x06, own), own.data());
    const std::array<std::uint8_t, 8> repeated{6, 6, 6, 6, 6, 6, 6, 6};
    EXPECT_EQ(segmentLevels(0x06, repeated), nullptr);
}

// The alpha rectangle is given by the layout, but the device type decides what is drawn in it. The
// test paints the whole layout, so the choice is exercised along with the drawing.
TEST(DotVfd, APluto5DotVfdTakesThePlaceOfTheAlphaDisplay)
{
    MachineHost& h = defaultMachine();
    const ClassicAlpha* oldAlpha = h.board.displays.classicAlpha;
    ClassicAlpha dot;
    dot.type = 1; // the alphanumeric device in its dot VFD mode
    h.board.displays.classicAlpha = &dot;
    // Each column is a bit mask with bit 0 as the top row, so 0x01 in column 0 of group 0 lights a
    // single dot in the upper left corner.
    h.displays.vfdColumn = [](int group, int column) { return group == 0 && column == 0 ? 0x01 : 0; };

    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 384, l.height = 64;
    l.hasAlpha = true;
    l.alphaX = 0, l.alphaY = 0, l.alphaWidth = 384, l.alphaHeight = 32;
    cab.buildComponentRenderers(l);
    QImage out(384, 64, QImage::Format_ARGB32_Premultiplied);
    // White is neither the lit nor the unlit colour, so each pixel checked below must really have
    // been painted.
    out.fill(Qt::white);
    QPainter p(&out);
    cab.drawLayout(p);
    p.end();
    h.board.displays.classicAlpha = oldAlpha;
    h.displays.vfdColumn = nullptr;

    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 255, 255)) << "the one lit dot: column 0, row 0";
    EXPECT_EQ(out.pixel(10, 0), qRgb(4, 8, 10)) << "unlit dots show the dark glass";
    EXPECT_EQ(out.pixel(0, 4), qRgb(4, 8, 10)) << "row 1 is dark";
}

// The components fail in different ways: the label keeps a slot without a renderer, the checkbox
// of zero width gets no entry at all, and the bitmap of negative width keeps an empty slot even
// though its picture is valid.
TEST(StaticRenderers, OversizedAndEmptyComponentsGetNoRendererAndNoPicture)
{
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 16000, l.height = 16000;
    tamb::LayoutLabel huge;
    // This would be a picture of 256 million pixels, about a gigabyte at four bytes each, so the
    // size has to be refused before anything is allocated.
    huge.width = 16000, huge.height = 16000;
    huge.common.present = 1, huge.common.recordIndex = 0;
    l.labels.push_back(huge);
    tamb::LayoutCheckbox none;
    none.width = 0, none.height = 10;
    none.common.present = 1, none.common.recordIndex = 1;
    l.checkboxes.push_back(none);
    tamb::LayoutBitmap negative;
    negative.width = -5, negative.height = 20;
    negative.picture = reelTestBmp(4, 4, 0xFF102030u);
    negative.common.present = 1, negative.common.recordIndex = 2;
    l.bitmaps.push_back(negative);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.labelSlots.size(), 1u);
    EXPECT_FALSE(cab.labelSlots[0].draw) << "a label past the picture cap is drawn plainly";
    EXPECT_TRUE(cab.checkboxRenderers.empty());
    ASSERT_EQ(cab.bitmapSlots.size(), 1u);
    EXPECT_FALSE(cab.bitmapSlots[0].draw);
    // An entry in the draw order requires a renderer, so slots left without one are not listed
    // here.
    EXPECT_TRUE(cab.drawOrder.empty());
}

// Row lamps and darkness are settled while the renderers are built. The system name and the
// variable therefore only need to be set around that call.
TEST(ClassicReels, SpaceRowLampsAndTheDarknessOverride)
{
    testsupport::ScopedEnv env;
    MachineHost& h = defaultMachine();
    const std::string oldSystem = h.systemName_;
    tamb::Layout l;
    l.width = 200, l.height = 200;
    tamb::LayoutReel r;
    r.number = 2, r.x = 10, r.y = 10, r.width = 80, r.height = 114;
    r.lamp1 = r.lamp2 = r.lamp3 = -2;
    l.reels.push_back(r);
    // The same struct is reused, so this reel differs from the first only in its number, its x and
    // its middle row lamp.
    r.number = 3, r.x = 100, r.lamp2 = 7; // one row lamp given by the layout
    l.reels.push_back(r);

    // The mixed case is deliberate: the name has to be recognised whatever its capitals.
    h.systemName_ = "spACE";
    Cabinet space(nullptr);
    space.buildComponentRenderers(l);
    h.systemName_ = oldSystem;
    ASSERT_EQ(space.reelSlots.size(), 2u);
    // On this system the row lamps start at 16 times the reel number: reel 2 gets 32, 33 and 34.
    // Reel 3 would get 48, 49 and 50, but the layout's 7 stays in the middle.
    EXPECT_EQ(space.reelSlots[0].rowLamps, (std::array<std::int32_t, 3>{32, 33, 34}));
    EXPECT_EQ(space.reelSlots[1].rowLamps, (std::array<std::int32_t, 3>{48, 7, 50}));
    EXPECT_EQ(space.reelSlots[0].darkness, 255) << "no lit-reel flag: no shading";

    env.set("TAMB_REELDARK", "0");
    Cabinet dark(nullptr);
    dark.buildComponentRenderers(l);
    env.unset("TAMB_REELDARK");
    ASSERT_EQ(dark.reelSlots.size(), 2u);
    EXPECT_EQ(dark.reelSlots[0].darkness, 0) << "every unlit row black";
}

// Two band reels read from a layout file, the second reversed by its record: on screen it shows
// at step p exactly what the first shows at step -p, and not what the first shows at p.
TEST(ClassicReels, AReversedBandReadFromItsFileTurnsTheOtherWay)
{
    testsupport::TempDir dir;
    tamb::Layout file;
    file.makeBlank(100, 80, 0x000000);
    for (int n : {0, 1}) {
        tamb::RecTags t = tamb::RecTags::make(3, 10 + 50 * n, 10, 30, 60, n);
        rigtest::setScalar(t, 4, 16);
        rigtest::setScalar(t, 5, 96);
        // The band is 16 stripes of 12 pixels, 192 in all, and the positions below turn it through
        // 96 steps. One step is thus 2 pixels and one stripe 6 steps.
        tamb::setTag(t.typeTags, 14, stripedBand(30, 12));
        if (n == 1)
            rigtest::setScalar(t, 19, 1);
        file.records.push_back(*tamb::encodeRecord(t));
    }
    // Writing the layout and reading it back puts the reversed flag through the real file format,
    // so a reader that dropped it would fail here.
    ASSERT_TRUE(rigtest::writeLayout(dir.file("reels.kpw"), file));
    tamb::Layout l;
    ASSERT_TRUE(tamb::readLayout(dir.file("reels.kpw"), l));

    // A machine without reel positions of its own: the cabinet draws the reels from the layout's
    // reel table, then follows the positions given here.
    ReelHooks hooks;
    hooks.h.board.displays.lampRoute = nullptr;
    hooks.h.board.reels.position = nullptr;
    hooks.h.board.reels.drawPosition = nullptr;
    Cabinet cab(nullptr);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.reelSlots.size(), 2u);
    ASSERT_TRUE(cab.fancyReels.empty());
    EXPECT_FALSE(cab.reelSlots[0].reversed);
    EXPECT_TRUE(cab.reelSlots[1].reversed);
    std::array<int, 2> position{};
    // The hook is set only after the build, because a position hook present earlier would allow
    // drum reels. The range check keeps a query for another reel from indexing outside the array.
    hooks.h.board.reels.position = [&position](int reel) {
        return reel >= 0 && reel < 2 ? position[reel] : 0;
    };

    auto shot = [&cab](int reel) {
        QImage out(100, 80, QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter p(&out);
        ReelSlot& s = cab.reelSlots[static_cast<std::size_t>(reel)];
        cab.drawReel(p, s, cab.reelPosition(s.number));
        p.end();
        // Only the reel's own rectangle is returned. The two reels stand at different x, and whole
        // frames would differ even when the bands match.
        return out.copy(s.x, s.y, s.w, s.h);
    };
    // At step 0 and step 48 a position equals its own opposite, so neither could tell the
    // directions apart. None of these four is such a step: 5, for example, is set against 91.
    for (int p : {5, 17, 40, 70}) {
        SCOPED_TRACE(p);
        position = {(96 - p) % 96, p};
        const QImage forwardMirror = shot(0);
        const QImage reversed = shot(1);
        EXPECT_EQ(reversed, forwardMirror) << "the reversed reel at p shows the forward reel at -p";
        position = {p, p};
        EXPECT_NE(shot(1), shot(0)) << "and not the forward reel at p";
    }
}

// The front picture serves as a stencil: where it is opaque the glass is laid back over the reel,
// and where it is transparent the reel stays visible.
TEST(ReelRenderers, GlassBehindTheComponentsIsLaidBackOverTheReelThroughItsFront)
{
    ReelHooks hooks;
    hooks.h.board.displays.lampRoute = nullptr;
    hooks.h.board.reels.position = [](int) { return 0; };
    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 100, l.height = 100;
    tamb::LayoutFancyReel f = fancyReel(0, 0, 0);
    f.width = 60, f.height = 90;
    // The front: its left half opaque (the cabinet's glass), its right half the reel window.
    tamb::Bytes front;
    {
        // Writes a 32-bit value with its lowest byte first, the order a BMP file uses for both its
        // header fields and its pixels.
        auto le32 = [&front](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                front.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        front.push_back('B'), front.push_back('M');
        // The pixels start after 54 bytes: 14 of file header and 40 of info header. Four bytes a
        // pixel need no row padding, and since all rows are alike, the bottom-up row order of a
        // BMP makes no difference.
        le32(54 + 60 * 90 * 4), le32(0), le32(54), le32(40), le32(60), le32(90);
        front.push_back(1), front.push_back(0), front.push_back(32), front.push_back(0);
        for (int i = 0; i < 6; ++i)
            le32(0);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 60; ++x)
                le32(x < 30 ? 0xFF404040u : 0x00000000u);
    }
    f.extraPicture = front;
    l.reelDetails.push_back(f);
    cab.buildComponentRenderers(l);
    ASSERT_EQ(cab.fancyReels.size(), 1u);
    FancyReelEntry& e = cab.fancyReels[0];
    ASSERT_TRUE(e.draw->ready);
    ASSERT_FALSE(e.draw->front.isEmpty());

    // A system layout whose lit glass (all green) lies behind the components.
    cab.nativeLayoutActive = true;
    cab.glass.glassBuilt = true;
    cab.glass.glassLighting.front = false;
    cab.glass.rect = QRect(0, 0, 100, 100);
    cab.glass.lit = QImage(200, 200, QImage::Format_ARGB32_Premultiplied);
    cab.glass.lit.fill(qRgb(0, 255, 0));

    QImage out(100, 100, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    cab.drawFancyReel(p, e);
    p.end();
    EXPECT_TRUE(e.draw->frontHidden) << "the reel drops its own front";
    EXPECT_EQ(out.pixel(10, 20), qRgb(0, 255, 0)) << "the glass over the front's opaque half";
    EXPECT_NE(out.pixel(50, 20), qRgb(0, 255, 0)) << "the reel shows through the window";
    EXPECT_FALSE(e.glassMask.isNull());
    // A QImage's cache key identifies its contents, so a mask made again would carry another key
    // even if it looked the same. The second draw must leave it unchanged.
    const qint64 key = e.glassMask.cacheKey();
    QPainter again(&out);
    cab.drawFancyReel(again, e);
    again.end();
    EXPECT_EQ(e.glassMask.cacheKey(), key) << "the mask is made once per renderer and rectangle";
}

// The matrix component supplies only the rectangle here; the dots come from the machine's status
// block, which has to stay in place until the drawing is done.
TEST(DotVfd, TheAceDotVfdIsDrawnInTheDotMatrixRectangle)
{
    MachineHost& h = defaultMachine();
    const std::uint8_t* oldBlock = h.displays.statusBlock;
    const std::string oldSystem = h.systemName_;
    std::uint8_t buffer[224] = {};
    buffer[0] = 0x01; // row 0, dot 0
    // A row takes 8 bytes and the lowest bit is the leftmost dot. Byte 9 is the second byte of row
    // 1, and its bit 1 is dot 8 + 1 = 9.
    buffer[9] = 0x02; // row 1, dot 9
    h.displays.statusBlock = buffer;
    h.systemName_ = "PLUTO5";

    Cabinet cab(nullptr);
    tamb::Layout l;
    l.width = 1000, l.height = 500;
    tamb::LayoutAceMatrix m;
    m.x = 0, m.y = 0, m.width = 600, m.height = 210;
    l.aceMatrices.push_back(m);
    cab.buildComponentRenderers(l);
    h.systemName_ = oldSystem;
    EXPECT_TRUE(cab.dotVfdRectSet);
    EXPECT_EQ(cab.dotVfdRect, QRect(0, 0, 600, 210));
    // The 420-pixel strip is centred across the layout: (1000 - 420) / 2 = 290.
    EXPECT_EQ(cab.alphaRect, QRect(290, 290, 420, 16)) << "a PLUTO5 layout without an alpha component";

    QImage out(600, 210, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    cab.drawDotVfd(p, cab.dotVfdRect);
    p.end();
    h.displays.statusBlock = oldBlock;
    // A dot takes 10 x 10 pixels in this rectangle, and each sample is near the middle of one:
    // (95, 15) is dot 9 of row 1.
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 40, 30)) << "row 0, dot 0 lit";
    EXPECT_EQ(out.pixel(15, 5), qRgb(40, 8, 8)) << "row 0, dot 1 unlit";
    EXPECT_EQ(out.pixel(95, 15), qRgb(255, 40, 30)) << "row 1, dot 9 lit";
}
