// The lamp creator's sheet operations over a fake layout: the mask from the sheets and from the
// stored lamp pictures, pasting the pictures into the sheets, writing a sheet back and
// re-masking the stored pictures.
#include "editors/lamp/tests/fakelayout.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using lamptest::Creator;
using lamptest::FakeComp;
using lamptest::solid;

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kLimeKey = 0x0000FF00u; // the default transparent colour as a lamp key

std::uint32_t rgb(int r, int g, int b)
{
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// A lamp picture: one colour with a lit disc of radius r at its centre.
devtool::Bmp32 disc(int size, std::uint32_t ground, std::uint32_t lit, int r)
{
    devtool::Bmp32 b = solid(size, size, ground);
    const int c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r)
                b.pixel(x, y) = lit;
    return b;
}

// Sheets of one row set directly, as if loaded.
void setSheets(LampCreator& lc, std::vector<std::uint32_t> off, std::vector<std::uint32_t> on)
{
    lc.offSheet.setSize(static_cast<int>(off.size()), 1);
    lc.offSheet.pixels = std::move(off);
    lc.onSheet.setSize(static_cast<int>(on.size()), 1);
    lc.onSheet.pixels = std::move(on);
}

// A slider move enables an update button; these tests edit the sheets directly instead.
void pressUpdate(Creator& t, const char* button)
{
    t.get<QPushButton>(button)->setEnabled(true);
    t.click(button);
}

} // namespace

TEST(LampCreatorSheets, TheMaskFromTheSheetsTakesLitPixelsOnly)
{
    struct Case {
        const char* what;
        const char* diff;
        const char* filter;
        std::vector<std::uint32_t> expected;
    };
    // Off (10, 10, 10) everywhere; on (20, 12, 10), (20, 12, 9), (14, 14, 14).
    const Case cases[] = {
        {"a clear rise is lit; a darker blue or a small rise is not", "5", "10", {kWhite, kBlack, kBlack}},
        {"no difference is above 255", "255", "10", {kBlack, kBlack, kBlack}},
        {"no channel reaches a filter above 255", "5", "256", {kBlack, kBlack, kBlack}},
        {"a difference that is no number reads 0", "x", "10", {kWhite, kBlack, kWhite}},
    };
    Creator t;
    t.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSheets(*t.lc, {rgb(10, 10, 10), rgb(10, 10, 10), rgb(10, 10, 10)},
                  {rgb(20, 12, 10), rgb(20, 12, 9), rgb(14, 14, 14)});
        t.get<QLineEdit>("Filter")->setText(QLatin1String(c.filter));
        auto* diff = t.get<QLineEdit>("Diff");
        diff->clear();
        // Typed, so the edit's own change handler makes the mask.
        QTest::keyClicks(diff, QLatin1String(c.diff));
        EXPECT_EQ(t.lc->maskSheet.pixels, c.expected);
        EXPECT_EQ(t.lc->maskSheet.width, 3);
    }
}

TEST(LampCreatorSheets, TheMaskModesWriteTheirOwnPixels)
{
    struct Case {
        const char* button;
        std::uint32_t lit, unlit;
    };
    const std::uint32_t face = devtool::vclToArgb(static_cast<std::int32_t>(0xFF00000Fu));
    // On (32, 20, 40) over off (16, 10, 5) is lit; on (5, 5, 5) over off (10, 10, 10) is not. The
    // difference modes write -5 as its two's-complement word times 0x010101.
    const Case cases[] = {
        {"CreateLit", rgb(32, 20, 40), face},     {"CreateMaskBlack", kBlack, face},
        {"CreateMaskWhite", kWhite, kBlack},      {"DiffsBlue", 0x00101010u, 0xFFFAFAFBu},
        {"DiffsGreen", 0x000A0A0Au, 0xFFFAFAFBu}, {"DiffsRed", 0x00232323u, 0xFFFAFAFBu},
    };
    Creator t;
    t.make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        setSheets(*t.lc, {rgb(16, 10, 5), rgb(10, 10, 10)}, {rgb(32, 20, 40), rgb(5, 5, 5)});
        t.lc->enableCommands();
        t.click(c.button);
        ASSERT_EQ(t.lc->maskSheet.pixels.size(), 2u);
        EXPECT_EQ(t.lc->maskSheet.pixels[0], c.lit);
        EXPECT_EQ(t.lc->maskSheet.pixels[1], c.unlit);
    }
    // Sheets of two sizes make no mask at all.
    t.lc->maskSheet = devtool::Bmp32();
    t.lc->onSheet = solid(3, 1, kWhite);
    t.lc->maskFromSheets(2);
    EXPECT_TRUE(t.lc->maskSheet.isEmpty());
}

TEST(LampCreatorSheets, TheMaskFromTheLampPictures)
{
    Creator t;
    t.layout.background = solid(30, 20, kBlack);
    // A plain lamp: its whole box.
    FakeComp plain = lamptest::lamp(2, 3, 4, 3);
    plain.images[1] = solid(4, 3, rgb(50, 50, 50));
    plain.images[2] = solid(4, 3, rgb(50, 50, 50));
    // A transparent lamp whose off and on pictures agree around a lit disc.
    FakeComp lit = lamptest::lamp(12, 5, 9, 9, true);
    lit.images[1] = solid(9, 9, rgb(64, 64, 64));
    lit.images[2] = disc(9, rgb(64, 64, 64), rgb(250, 240, 200), 2);
    // Partly off the sheet: left out.
    FakeComp outside = lamptest::lamp(27, 2, 5, 5);
    outside.images[1] = solid(5, 5, rgb(1, 1, 1));
    outside.images[2] = solid(5, 5, rgb(2, 2, 2));
    t.layout.comps = {plain, lit, outside};
    t.make();
    // The graphic editor's fill tolerance is the user's setting for its own fills: at its widest
    // the disc and its surround would run together into one outer region.
    const int tolerance = devtool::fillTolerance;
    devtool::fillTolerance = 255;
    t.lc->buildSheets();
    devtool::fillTolerance = tolerance;
    const devtool::Bmp32& m = t.lc->maskSheet;
    ASSERT_EQ(m.width, 30);
    const devtool::Bmp32 litArea = disc(9, kBlack, kWhite, 2);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            std::uint32_t want = kBlack;
            if (x >= 2 && x < 6 && y >= 3 && y < 6)
                want = kWhite;
            else if (x >= 12 && x < 21 && y >= 5 && y < 14)
                want = litArea.pixel(x - 12, y - 5);
            ASSERT_EQ(m.pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(std::count(m.pixels.begin(), m.pixels.end(), kWhite), 12 + 13);
}

TEST(LampCreatorSheets, PastingTheLampPictures)
{
    Creator t;
    const std::uint32_t ground = rgb(9, 9, 9);
    t.layout.background = solid(20, 10, ground);
    FakeComp same = lamptest::lamp(1, 1, 3, 3, true);
    same.images[1] = solid(3, 3, rgb(70, 70, 70));
    same.images[2] = solid(3, 3, 0x80464646u); // the same colour at another alpha
    FakeComp small = lamptest::lamp(6, 1, 3, 3);
    small.images[1] = solid(2, 3, rgb(80, 0, 0));
    small.images[2] = solid(2, 3, rgb(0, 80, 0));
    FakeComp plain = lamptest::lamp(11, 2, 2, 2);
    plain.images[1] = solid(2, 2, 0x10203040u);
    plain.images[2] = solid(2, 2, rgb(200, 100, 50));
    plain.images[3] = solid(2, 2, rgb(1, 2, 3));
    FakeComp odd3 = lamptest::lamp(15, 2, 2, 2);
    odd3.images[1] = solid(2, 2, rgb(4, 4, 4));
    odd3.images[2] = solid(2, 2, rgb(5, 5, 5));
    odd3.images[3] = solid(3, 3, rgb(6, 6, 6)); // not the off picture's size: on2 keeps the ground
    t.layout.comps = {same, small, plain, odd3};
    t.make();
    t.lc->buildSheets();
    auto at = [](const devtool::Bmp32& b, int x, int y) { return b.pixel(x, y); };
    for (const devtool::Bmp32* s : {&t.lc->offSheet, &t.lc->onSheet, &t.lc->on2Sheet}) {
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 10; ++x)
                EXPECT_EQ(at(*s, x, y), ground) << "a transparent lamp that does not change, or a lamp "
                                                   "smaller than its box, leaves the sheets: "
                                                << x << "," << y;
    }
    EXPECT_EQ(at(t.lc->offSheet, 11, 2), 0xFF203040u) << "alpha forced opaque";
    EXPECT_EQ(at(t.lc->onSheet, 12, 3), rgb(200, 100, 50));
    EXPECT_EQ(at(t.lc->on2Sheet, 11, 3), rgb(1, 2, 3));
    EXPECT_EQ(at(t.lc->offSheet, 15, 2), rgb(4, 4, 4));
    EXPECT_EQ(at(t.lc->on2Sheet, 15, 2), ground);
    EXPECT_EQ(t.lc->onSource, t.lc->onSheet) << "pasted sheets are committed";
    EXPECT_EQ(t.lc->offSource, t.lc->offSheet);
    EXPECT_EQ(t.lc->on2Source, t.lc->on2Sheet);
}

TEST(LampCreatorSheets, UpdateStoresOnlyTheLampsTheSheetChanged)
{
    Creator t;
    t.layout.background = solid(20, 10, rgb(9, 9, 9));
    FakeComp a = lamptest::lamp(1, 1, 3, 3);
    a.images[1] = solid(3, 3, rgb(20, 20, 20));
    a.images[2] = solid(3, 3, rgb(90, 90, 90));
    FakeComp b = a;
    b.c = lamptest::lamp(6, 1, 3, 3).c;
    FakeComp edge = a;
    edge.c = lamptest::lamp(18, 1, 3, 3).c; // runs past the right edge
    FakeComp keyed = lamptest::lamp(11, 1, 3, 3, true);
    keyed.images[1] = solid(3, 3, rgb(30, 30, 30));
    keyed.images[1].pixel(0, 2) = rgb(0, 255, 0); // its transparent colour, bottom-left
    keyed.images[1].pixel(1, 1) = rgb(0, 255, 0);
    keyed.images[2] = solid(3, 3, rgb(31, 31, 31));
    t.layout.comps = {a, b, edge, keyed};
    t.make();
    t.lc->buildSheets();
    // The on sheet changes inside a's box, inside keyed's box and under edge's part on the sheet.
    t.lc->onSheet.pixel(2, 2) = rgb(255, 0, 0);
    t.lc->onSheet.pixel(13, 3) = rgb(0, 0, 255);
    t.lc->onSheet.pixel(12, 2) = rgb(0, 0, 200); // under keyed's transparent pixel
    t.lc->onSheet.pixel(19, 2) = rgb(0, 255, 255);
    pressUpdate(t, "UpdateOns");
    ASSERT_EQ(t.layout.stored.size(), 2u);
    EXPECT_EQ(t.layout.stored[0].index, 0);
    EXPECT_EQ(t.layout.stored[0].state, 2);
    devtool::Bmp32 want = solid(3, 3, rgb(90, 90, 90));
    want.pixel(1, 1) = rgb(255, 0, 0);
    EXPECT_EQ(t.layout.stored[0].picture, want);
    EXPECT_EQ(t.layout.stored[1].index, 3);
    const devtool::Bmp32& k = t.layout.stored[1].picture;
    EXPECT_EQ(k.pixel(2, 2), rgb(0, 0, 255));
    EXPECT_EQ(k.pixel(1, 1), 0x0000FF00u) << "a transparent pixel keeps the key, alpha 0";
    EXPECT_EQ(k.pixel(0, 2), 0x0000FF00u);
    EXPECT_EQ(t.layout.modified, 1);
    EXPECT_TRUE(t.layout.backgrounds.empty()) << "only the off sheet goes into the background";

    // Nothing changed: nothing stored, nothing marked.
    t.layout.stored.clear();
    pressUpdate(t, "UpdateOns");
    EXPECT_TRUE(t.layout.stored.empty());
    EXPECT_EQ(t.layout.modified, 1);
}

TEST(LampCreatorSheets, UpdatingTheOffSheetWritesTheBackgroundAndPictures)
{
    Creator t;
    t.layout.background = solid(8, 6, rgb(9, 9, 9));
    FakeComp bitmap;
    bitmap.c.type = 10;
    bitmap.c.bounds = devtool::Rect(0, 0, 8, 6);
    bitmap.c.width = 8, bitmap.c.height = 6;
    bitmap.c.hasPicture = true;
    bitmap.picture = solid(8, 6, 0x00000000u);
    bitmap.picture.pixel(4, 4) = rgb(1, 1, 1);
    FakeComp wrongSize = bitmap;
    wrongSize.picture = solid(7, 6, rgb(1, 1, 1));
    FakeComp reel = bitmap;
    reel.c.type = 6;
    reel.c.hasPicture = false;
    reel.images[1] = solid(8, 6, rgb(2, 2, 2));
    t.layout.comps = {bitmap, wrongSize, reel};
    t.make();
    t.lc->buildSheets();
    t.lc->offSheet.pixel(4, 4) = rgb(77, 77, 77);
    pressUpdate(t, "UpdateOffs");
    ASSERT_EQ(t.layout.backgrounds.size(), 1u);
    EXPECT_EQ(t.layout.backgrounds[0], t.lc->offSheet);
    ASSERT_EQ(t.layout.pictures.size(), 2u);
    EXPECT_EQ(t.layout.pictures[0].first, 0);
    EXPECT_EQ(t.layout.pictures[0].second.pixel(4, 4), rgb(77, 77, 77));
    EXPECT_EQ(t.layout.pictures[0].second.pixel(0, 0), 0x00000000u) << "transparent pixels stay";
    EXPECT_EQ(t.layout.pictures[1].first, 2);
    EXPECT_EQ(t.layout.pictures[1].second, t.lc->offSheet);
    EXPECT_EQ(t.layout.modified, 1);
}

TEST(LampCreatorSheets, ReMaskKeysTheOuterRegionOrDropsTheFlag)
{
    Creator t;
    t.layout.background = solid(20, 10, rgb(9, 9, 9));
    // Off and on differ only at the centre, whose colours occur nowhere else: the ring around it is
    // the outer region.
    FakeComp ringed = lamptest::lamp(1, 1, 5, 5, true);
    ringed.images[1] = solid(5, 5, rgb(40, 40, 40));
    ringed.images[1].pixel(2, 2) = rgb(60, 60, 60);
    ringed.images[2] = solid(5, 5, rgb(40, 40, 40));
    ringed.images[2].pixel(2, 2) = rgb(250, 250, 250);
    ringed.images[3] = solid(5, 5, rgb(41, 41, 41));
    // Every pixel differs and the bottom-left colours occur nowhere else: one qualifying pixel.
    FakeComp lone = lamptest::lamp(8, 1, 3, 3, true);
    lone.images[1].setSize(3, 3);
    lone.images[2].setSize(3, 3);
    for (int i = 0; i < 9; ++i) {
        lone.images[1].pixels[static_cast<std::size_t>(i)] = rgb(10 + i, 0, 0);
        lone.images[2].pixels[static_cast<std::size_t>(i)] = rgb(0, 10 + i, 0);
    }
    FakeComp opaque = lamptest::lamp(13, 1, 3, 3); // not transparent: untouched
    opaque.images[1] = solid(3, 3, rgb(1, 1, 1));
    opaque.images[2] = solid(3, 3, rgb(1, 1, 1));
    t.layout.comps = {ringed, lone, opaque};
    t.make();
    t.lc->buildSheets();
    t.click("MaskImages1");

    std::vector<int> states;
    for (const auto& s : t.layout.stored) {
        EXPECT_EQ(s.index, 0) << "only the ringed lamp stores pictures";
        states.push_back(s.state);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
    const devtool::Bmp32& off = t.layout.comps[0].images[1];
    EXPECT_EQ(off.pixel(0, 0), kLimeKey);
    EXPECT_EQ(off.pixel(4, 4), kLimeKey);
    EXPECT_EQ(off.pixel(2, 2), rgb(60, 60, 60)) << "the lit centre keeps its pictures";
    EXPECT_EQ(t.layout.comps[0].images[2].pixel(2, 2), rgb(250, 250, 250));
    EXPECT_EQ(t.layout.comps[0].images[3].pixel(1, 1), kLimeKey);
    EXPECT_TRUE(t.layout.comps[0].c.transparent);

    EXPECT_EQ(t.layout.transparentCalls, (std::vector<std::pair<int, bool>>{{1, false}, {1, false}}));
    EXPECT_FALSE(t.layout.comps[1].c.transparent);
    EXPECT_EQ(t.layout.refreshes, 3) << "once per lamp";
    EXPECT_EQ(t.layout.layoutChanges, 1);
    EXPECT_EQ(t.layout.modified, 1);
}
