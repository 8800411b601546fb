// Glass lighting from small glasses built in code: every refusal of build, the domains an art
// decodes into, the dimmed base, lamp footprints, both lighting formulas, identical pictures
// from any number of threads, and the smoothing of shown lamp levels.
#include "render/glasslight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Last black from rows of '.' (opening: red 255) and '#' (print: red 0).
QImage lastBlackOf(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and no later row may be
    // shorter.
    QImage img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y,
                         rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '.' ? 0xFFFF0000u
                                                                                               : 0xFF000000u);
    return img;
}

QImage rgbaImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    // A new QImage has undefined contents. Filling it with transparent zeroes the bytes, which the
    // maps read as nothing.
    img.fill(Qt::transparent);
    return img;
}

// Writes the four bytes in memory order, so the image must be RGBA8888. scanLine also detaches
// shared pixel data, so changing one copy of an image leaves the other copies as they were.
void setRgba(QImage& img, int x, int y, int r, int g, int b, int a)
{
    uchar* p = img.scanLine(y) + 4 * x;
    p[0] = static_cast<uchar>(r);
    p[1] = static_cast<uchar>(g);
    p[2] = static_cast<uchar>(b);
    p[3] = static_cast<uchar>(a);
}

// Opening map from an id per pixel (0: nothing).
QImage openingMapOf(const std::vector<std::vector<int>>& ids)
{
    QImage img = rgbaImage(static_cast<int>(ids[0].size()), static_cast<int>(ids.size()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int id = ids[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // The low byte of the id goes into red and the high byte into green, so id 256 is
            // stored as red 0, green 1. Blue and alpha at 255 mark the pixel as a domain.
            if (id != 0)
                setRgba(img, x, y, id & 0xFF, id >> 8, 255, 255);
        }
    return img;
}

QImage artOf(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QRgb at(const QImage& img, int x, int y)
{
    return img.pixel(x, y);
}

} // namespace

// Each case spoils one thing in a valid 4 x 4 glass and expects the exact message. The glass has a
// 2 x 2 opening at columns 1 and 2 of the top two rows, all of it filtered domain 1, with red ink
// on one pixel.
TEST(GlassBuild, RefusalsReportTheFirstProblem)
{
    const std::vector<std::string> rows = {"#..#", "#..#", "####", "####"};
    const QImage black = lastBlackOf(rows);
    const QImage map = openingMapOf({{0, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    QImage cover = rgbaImage(4, 4);
    setRgba(cover, 1, 0, 255, 0, 0, 255);
    // Builds new inputs for each case. The images are shared with the originals until a case
    // writes to them, and that write detaches its copy, so damage from one case does not reach the
    // next.
    const auto good = [&] {
        glow::GlassInputs in;
        in.art = artOf(4, 4, 0xFF808080u);
        in.lastBlack = black;
        in.openingMap = map;
        in.coverageMap = cover;
        in.filteredDomains = {1};
        return in;
    };
    struct Case {
        const char* name;
        std::function<void(glow::GlassInputs&, double&)> change;
        const char* error;
    };
    // The order of the checks shows in some rows: removing the opening map also takes away the
    // filtered domain, yet the missing map is what gets reported. Pixel 0 0 255 255 is refused
    // because it has the marks of a domain but the id 0. A scale of 20000 turns 4 pixels into
    // 80000.
    const Case cases[] = {
        {"no art", [](auto& in, double&) { in.art = QImage(); }, "no glass art"},
        {"zero scale", [](auto&, double& s) { s = 0; }, "no glass art"},
        {"last black size",
         [](auto& in, double&) {
             in.lastBlack = lastBlackOf({"...", "..."});
         },
         "the last black is 3 x 2, the art 4 x 4"},
        {"opening map size", [](auto& in, double&) { in.openingMap = rgbaImage(5, 4); },
         "the opening map is 5 x 4, the art 4 x 4"},
        {"coverage map size", [](auto& in, double&) { in.coverageMap = rgbaImage(4, 1); },
         "the coverage map is 4 x 1, the art 4 x 4"},
        {"coverage without domains", [](auto& in, double&) { in.filteredDomains.clear(); },
         "filtered print needs both its coverage map and its domains"},
        {"domains without coverage", [](auto& in, double&) { in.coverageMap = QImage(); },
         "filtered print needs both its coverage map and its domains"},
        {"coverage without opening map", [](auto& in, double&) { in.openingMap = QImage(); },
         "filtered print needs an opening map"},
        {"domain on print", [](auto& in, double&) { setRgba(in.openingMap, 3, 2, 2, 0, 255, 255); },
         "opening map: domain 2 crosses the last black at (3, 2)"},
        {"opening in no domain", [](auto& in, double&) { setRgba(in.openingMap, 2, 1, 0, 0, 0, 0); },
         "opening map: the last black's opening at (2, 1) is in no domain"},
        {"neither domain nor nothing",
         [](auto& in, double&) { setRgba(in.openingMap, 0, 3, 0, 0, 255, 255); },
         "opening map: pixel (0, 3) is 0 0 255 255, not a domain (B = A = 255) or nothing (all 0)"},
        {"half transparent", [](auto& in, double&) { setRgba(in.openingMap, 0, 0, 1, 0, 255, 128); },
         "opening map: pixel (0, 0) is 1 0 255 128, not a domain (B = A = 255) or nothing (all 0)"},
        {"filtered domain missing",
         [](auto& in, double&) {
             in.filteredDomains = {1, 7};
         },
         "filtered domain 7 is not in the opening map"},
        {"filtered domain zero", [](auto& in, double&) { in.filteredDomains = {0}; },
         "filtered domain 0 is not in the opening map"},
        {"blue ink", [](auto& in, double&) { setRgba(in.coverageMap, 2, 1, 0, 9, 3, 255); },
         "coverage map: blue is 3 at (2, 1); it must be 0"},
        {"ink on print", [](auto& in, double&) { setRgba(in.coverageMap, 0, 2, 0, 9, 0, 255); },
         "coverage map: ink at (0, 2) outside the filtered domains"},
        {"blind not filtered", [](auto& in, double&) { in.blindDomains = {2}; },
         "blind domain 2 is not a filtered domain"},
        {"too large", [](auto&, double& s) { s = 20000; },
         "the lit glass would be 80000 x 80000 pixels, too large to draw"},
        {"not a number", [](auto&, double& s) { s = std::numeric_limits<double>::quiet_NaN(); },
         "no glass art"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glow::GlassInputs in = good();
        double scale = 1.0;
        c.change(in, scale);
        glow::Lighting lighting;
        QString error;
        EXPECT_FALSE(lighting.build(in, scale, 0.6, &error));
        EXPECT_EQ(error.toStdString(), c.error);
        // The error pointer is optional, so each refusal must also work without one.
        EXPECT_FALSE(lighting.build(in, scale, 0.6, nullptr));
    }
    glow::Lighting lighting;
    QString error;
    glow::GlassInputs in = good();
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, &error)) << error.toStdString();
    EXPECT_EQ(lighting.filtered.size(), 1u);
    // Coverage is stored for the pixels of the domain, not of the whole glass. The first pixel of
    // domain 1 in scan order is (1, 0), the one with red ink.
    EXPECT_EQ(lighting.filtered[0].redCoverage[0], 255);
    EXPECT_EQ(lighting.maxDomain, 1);
    // A map that does not decode leaves no domains behind.
    setRgba(in.openingMap, 0, 0, 9, 0, 255, 255);
    EXPECT_FALSE(lighting.build(in, 1.0, 0.6, &error));
    EXPECT_EQ(lighting.maxDomain, 0);
}

TEST(GlassBuild, NoOpeningsLeavesTheBase)
{
    glow::Lighting lighting;
    glow::GlassInputs in;
    in.art = artOf(6, 4, 0xFF80A0C0u);
    in.lastBlack = lastBlackOf({"######", "######", "######", "######"});
    ASSERT_TRUE(lighting.build(in, 1.0, 0.5, nullptr));
    EXPECT_EQ(lighting.maxDomain, 0);
    EXPECT_EQ(lighting.domainCount, 0);
    glow::Lamp lamp;
    lamp.x = 3;
    lamp.y = 2;
    // A lamp that finds no opening is still stored and gets index 0. Its resolved domain stays 0,
    // which means it lights nothing.
    EXPECT_EQ(lighting.addLamp(lamp), 0);
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 0);
    QImage out;
    lighting.render({}, out);
    EXPECT_EQ(out, lighting.base);
    // The art is dimmed by the off level of 0.5: 0x80, 0xA0 and 0xC0 become 0x40, 0x50 and 0x60.
    EXPECT_EQ(at(out, 0, 0), qRgb(0x40, 0x50, 0x60));
}

TEST(GlassBuild, CornerTouchingOpeningsAreTwoDomainsInScanOrder)
{
    glow::Lighting lighting;
    glow::GlassInputs in;
    in.art = artOf(4, 2, 0xFFFFFFFFu);
    in.lastBlack = lastBlackOf({"#.#.", ".#.."});
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    EXPECT_EQ(lighting.maxDomain, 3);
    EXPECT_EQ(lighting.domainCount, 3);
    EXPECT_FALSE(lighting.hasOpeningMap);
    // Openings join through shared edges and not through corners, so (0, 1) does not belong to the
    // opening at (1, 0). Numbers follow the first pixel met in scan order: 1 at (1, 0), 2 at (3,
    // 0), 3 at (0, 1). The bottom right pair joins domain 2 through (3, 1).
    const std::vector<std::int32_t> expected = {0, 1, 0, 2, 3, 0, 2, 2};
    EXPECT_EQ(lighting.artDomains, expected);
    EXPECT_EQ(lighting.domainRects[2], QRect(2, 0, 2, 2));
    // Slot 0 stands for no domain and keeps a null rectangle, so domain ids can index the list
    // directly.
    EXPECT_TRUE(lighting.domainRects[0].isNull());

    // Alpha mode: an opening is a pixel with alpha below 128.
    QImage alpha = rgbaImage(4, 2);
    alpha.fill(Qt::white);
    setRgba(alpha, 0, 0, 255, 255, 255, 127);
    in.lastBlack = alpha;
    in.lastBlackByAlpha = true;
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    // Building again on the same object replaces the three domains found before.
    EXPECT_EQ(lighting.maxDomain, 1);
    EXPECT_EQ(lighting.artDomains[0], 1);
}

TEST(GlassBuild, OpeningMapIdsFromRedAndGreen)
{
    glow::Lighting lighting;
    glow::GlassInputs in;
    in.art = artOf(3, 1, 0xFFFFFFFFu);
    in.lastBlack = lastBlackOf({"..#"});
    // The two openings touch and would be one domain without a map. The map keeps them apart.
    in.openingMap = openingMapOf({{1, 256, 0}});
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    EXPECT_TRUE(lighting.hasOpeningMap);
    // Ids may have gaps, so the highest id and the count of domains differ: 256 against 2. The
    // rectangle list is indexed by id and therefore needs 256 + 1 entries.
    EXPECT_EQ(lighting.maxDomain, 256);
    EXPECT_EQ(lighting.domainCount, 2);
    EXPECT_EQ(lighting.artDomains, (std::vector<std::int32_t>{1, 256, 0}));
    EXPECT_EQ(lighting.domainRects.size(), 257u);
}

TEST(GlassBuild, LampsFindTheirDomain)
{
    glow::Lighting lighting;
    glow::GlassInputs in;
    in.art = artOf(20, 1, 0xFFFFFFFFu);
    in.lastBlack = lastBlackOf({"##########..########"});
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    struct Case {
        const char* name;
        double x, spread;
        int domain, resolved;
    };
    // The opening covers pixels 10 and 11. A lamp at 5.5 stands on pixel 5, five pixels away; its
    // spread is rounded up to whole pixels, so 4.2 reaches the opening and 3.9 does not. A spread
    // of 1e12 must still work, so the search cannot depend on the raw number fitting an integer.
    // An explicit domain is not accepted when there is no map to name it.
    const Case cases[] = {
        {"on the opening", 10.5, 1, 0, 1},
        {"five away, reach five", 5.5, 4.2, 0, 1},
        {"five away, reach four", 5.5, 3.9, 0, 0},
        {"from the right", 16.9, 5, 0, 1},
        {"explicit without a map", 10.5, 40, 1, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 40, 0, 0},
        {"infinite spread", 1.0, std::numeric_limits<double>::infinity(), 0, 0},
        {"huge spread", 1.0, 1e12, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glow::Lamp lamp;
        lamp.x = c.x;
        lamp.y = 0.5;
        lamp.spread = c.spread;
        lamp.domain = c.domain;
        const int index = lighting.addLamp(lamp);
        const auto& light = lighting.lamps[static_cast<std::size_t>(index)];
        EXPECT_EQ(light.resolvedDomain, c.resolved);
        // A lamp without a domain must have no footprint. One that has a domain gets a rectangle
        // held to the opening, however wide its spread.
        EXPECT_EQ(light.footprint.empty(), c.resolved == 0);
        if (c.resolved)
            EXPECT_EQ(light.footprintRect, QRect(10, 0, 2, 1));
    }

    // With an opening map an explicit domain is taken as named, even far from the lamp.
    in.openingMap = openingMapOf({{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}});
    // Rebuilding with a map splits the opening into domain 1 at pixel 10 and domain 2 at pixel 11.
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    glow::Lamp named;
    named.domain = 2;
    lighting.setLamp(0, named);
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 2);
    // Domain 3 is not in the map, so the lamp must lose the domain it had and not keep the old
    // one.
    named.domain = 3;
    lighting.setLamp(0, named);
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 0);
    // Indexes outside the list are ignored and do not extend it: the eight lamps are those added
    // by the eight cases above.
    lighting.setLamp(99, named);
    lighting.setLamp(-1, named);
    EXPECT_EQ(lighting.lamps.size(), 8u);
}

TEST(GlassBuild, LampsAddedBeforeBuildGetTheirFootprintThen)
{
    glow::Lighting lighting;
    glow::Lamp lamp;
    lamp.x = 1.5;
    lamp.y = 0.5;
    lighting.addLamp(lamp);
    // Before a build there are no domains to search, so the lamp is kept without one. The build
    // has to go through the stored lamps again.
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 0);
    glow::GlassInputs in;
    in.art = artOf(3, 1, 0xFFFFFFFFu);
    in.lastBlack = lastBlackOf({"..."});
    ASSERT_TRUE(lighting.build(in, 1.0, 0.6, nullptr));
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 1);
    // The footprint has one weight for each of the three pixels. The lamp at 1.5 sits on the
    // centre of pixel 1, so that weight is the largest and pixel 0 gets less.
    ASSERT_EQ(lighting.lamps[0].footprint.size(), 3u);
    // Centre pixel: brightness x ((1 - 0.15) + 0.15) at distance 0.
    EXPECT_FLOAT_EQ(lighting.lamps[0].footprint[1], 1.0f);
    EXPECT_LT(lighting.lamps[0].footprint[0], 1.0f);
}

TEST(GlassBuild, PrintLevelAndBlindDomains)
{
    glow::GlassInputs in;
    in.art = artOf(4, 1, qRgb(200, 100, 50));
    in.lastBlack = lastBlackOf({"#..."});
    in.openingMap = openingMapOf({{0, 1, 2, 2}});
    QImage cover = rgbaImage(4, 1);
    setRgba(cover, 2, 0, 255, 0, 0, 255);
    in.coverageMap = cover;
    // Domain 2 is listed twice on purpose and must still give a single filtered entry. It is also
    // blind, so its pixels 2 and 3 follow the print level, while the ordinary domain 1 at pixel 1
    // does not.
    in.filteredDomains = {2, 2};
    in.blindDomains = {2};
    glow::Lighting lighting;
    QString error;
    ASSERT_TRUE(lighting.build(in, 1.0, 0.5, &error)) << error.toStdString();
    EXPECT_EQ(lighting.filtered.size(), 1u);
    EXPECT_EQ(lighting.filteredIndex[2], 0);
    EXPECT_EQ(lighting.blind[2], 1);
    struct Case {
        const char* name;
        double print;
        double stored;
        std::array<QRgb, 4> pixels;
    };
    const QRgb half = qRgb(100, 50, 25), fifth = qRgb(40, 20, 10);
    // A negative print level is stored as -1 and means that print follows the off level, here 0.5.
    // At 0.2 the red channel of print is 200 x 0.2 = 40, while pixel 1 stays at 100. Values above
    // one are held at 1 and give the full art.
    const Case cases[] = {
        {"unset", -1, -1, {half, half, half, half}},
        {"any negative", -0.3, -1, {half, half, half, half}},
        {"0.2", 0.2, 0.2, {fifth, half, fifth, fifth}},
        {"above one", 7, 1, {qRgb(200, 100, 50), half, qRgb(200, 100, 50), qRgb(200, 100, 50)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The level can be changed after the build, and the base is recomputed without building
        // again.
        lighting.setPrintLevel(c.print);
        EXPECT_EQ(lighting.printLevel, c.stored);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(lighting.base, x, 0), c.pixels[static_cast<std::size_t>(x)]) << x;
    }
    // The off level is held between 0 and 1, and a value that is not a number becomes 0.
    lighting.setLevel(3);
    EXPECT_EQ(lighting.offLevel, 1.0);
    lighting.setLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(lighting.offLevel, 0.0);
}

TEST(GlassBuild, ScaleRoundsTheSize)
{
    glow::GlassInputs in;
    in.art = artOf(3, 3, 0xFFFFFFFFu);
    in.lastBlack = lastBlackOf({"...", "...", "..."});
    glow::Lighting lighting;
    // Each side is rounded to the nearest pixel: 3 x 0.5 = 1.5 becomes 2. At 0.01 the result would
    // round to 0, so a side is never smaller than one pixel.
    ASSERT_TRUE(lighting.build(in, 0.5, 0.6, nullptr));
    EXPECT_EQ(lighting.width, 2);
    EXPECT_EQ(lighting.height, 2);
    EXPECT_EQ(lighting.lit.size(), QSize(2, 2));
    ASSERT_TRUE(lighting.build(in, 0.01, 0.6, nullptr));
    EXPECT_EQ(lighting.width, 1);
    EXPECT_EQ(lighting.domains.size(), 1u);
}

namespace {

// A 4 x 1 glass: pixel 0 print, 1..3 one ordinary domain (without a map) of art (200, 100, 50).
struct OneDomain {
    glow::Lighting lighting;
    explicit OneDomain(QRgb lampColour = 0xFFFFFFFFu)
    {
        glow::GlassInputs in;
        in.art = artOf(4, 1, qRgb(200, 100, 50));
        in.lastBlack = lastBlackOf({"#..."});
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failed build is only recorded here.
        EXPECT_TRUE(lighting.build(in, 1.0, 0.5, nullptr));
        glow::Lamp lamp;
        lamp.x = 2.5;
        lamp.y = 0.5;
        lamp.colour = lampColour;
        lighting.addLamp(lamp);
    }
    // Replaces the whole footprint with one weight, so the result depends on the lighting formula
    // and not on the distance to the lamp. It also checks that the print at pixel 0 keeps its
    // dimmed colour, then returns a pixel inside the opening.
    QRgb litWith(float weight, double level = 1.0)
    {
        std::fill(lighting.lamps[0].footprint.begin(), lighting.lamps[0].footprint.end(), weight);
        QImage out;
        lighting.render([level](int) { return level; }, out);
        EXPECT_EQ(at(out, 0, 0), qRgb(100, 50, 25));
        return at(out, 2, 0);
    }
};

} // namespace

TEST(GlassRender, OrdinaryDomainFormula)
{
    struct Case {
        const char* name;
        QRgb colour;
        float weight;
        double level;
        QRgb expected;
    };
    // Light fades the dimmed art toward the art tinted by the lamp. At weight 0.5 red is 100 + 0.5
    // x (200 - 100) = 150, and blue is 37.5, rounded to 38. At weight 1 nothing of the base
    // remains, so a red lamp leaves green and blue at 0. A strong lamp stops at 1.6 times the art:
    // 320 is clamped to 255, the others give 160 and 80. A level of 0.002 still counts as off.
    const Case cases[] = {
        {"half way", 0xFFFFFFFFu, 0.5f, 1.0, qRgb(150, 75, 38)},
        {"white at one gives the lit art", 0xFFFFFFFFu, 1.0f, 1.0, qRgb(200, 100, 50)},
        {"three times: 1.6 of it, clamped", 0xFFFFFFFFu, 3.0f, 1.0, qRgb(255, 160, 80)},
        {"red tint", qRgb(255, 0, 0), 1.0f, 1.0, qRgb(200, 0, 0)},
        {"level halves the weight", 0xFFFFFFFFu, 1.0f, 0.5, qRgb(150, 75, 38)},
        {"level above one is one", 0xFFFFFFFFu, 1.0f, 9.0, qRgb(200, 100, 50)},
        {"level at the threshold", 0xFFFFFFFFu, 1.0f, 0.002, qRgb(100, 50, 25)},
        {"level not a number", 0xFFFFFFFFu, 1.0f, std::numeric_limits<double>::quiet_NaN(),
         qRgb(100, 50, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneDomain glass(c.colour);
        EXPECT_EQ(glass.litWith(c.weight, c.level), c.expected);
        // The accumulators are clean again: the same render gives the same picture.
        EXPECT_EQ(glass.litWith(c.weight, c.level), c.expected);
    }
}

TEST(GlassRender, BelowThresholdEqualsBaseAndEmptyLevelLightsAll)
{
    OneDomain glass;
    QImage out;
    glass.lighting.render([](int) { return 0.0019; }, out);
    EXPECT_EQ(out, glass.lighting.base);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    QImage all, one;
    // An empty level function means that each lamp is fully lit, so this must match a function
    // that returns 1.
    glass.lighting.render({}, all);
    glass.lighting.render([](int) { return 1.0; }, one);
    EXPECT_EQ(all, one);
    EXPECT_NE(all, glass.lighting.base);
}

namespace {

// 3 x 1 glass: domain 1 filtered (pixel 0 red ink, pixel 1 green ink), domain 2 ordinary.
struct Filtered {
    glow::Lighting lighting;
    Filtered()
    {
        glow::GlassInputs in;
        in.art = artOf(3, 1, qRgb(255, 255, 255));
        in.lastBlack = lastBlackOf({"..."});
        in.openingMap = openingMapOf({{1, 1, 2}});
        QImage cover = rgbaImage(3, 1);
        setRgba(cover, 0, 0, 255, 0, 0, 255);
        setRgba(cover, 1, 0, 0, 255, 0, 255);
        in.coverageMap = cover;
        in.filteredDomains = {1};
        QString error;
        EXPECT_TRUE(lighting.build(in, 1.0, 0.5, &error)) << error.toStdString();
    }
    // Replaces any earlier lamp with a single white one and gives it an even weight. The glass has
    // an opening map, so the domain number is taken as given and the lamp needs no position.
    QImage render(int domain, int filter, float weight)
    {
        lighting.lamps.clear();
        glow::Lamp lamp;
        lamp.domain = domain;
        lamp.filter = filter;
        lamp.colour = qRgb(255, 255, 255);
        lighting.addLamp(lamp);
        std::fill(lighting.lamps[0].footprint.begin(), lighting.lamps[0].footprint.end(), weight);
        QImage out;
        lighting.render({}, out);
        return out;
    }
};

} // namespace

TEST(GlassRender, InkFiltersOnlyInFilteredDomains)
{
    const QRgb dim = qRgb(127, 127, 127);
    // 127 / 255 + 0.75 = 1.248: compressed above 0.75 to 0.966 of full scale.
    const QRgb bright = qRgb(246, 246, 246);
    struct Case {
        const char* name;
        int domain, filter;
        std::array<QRgb, 3> pixels;
    };
    // Filter 0 lights through both inks, 1 through red ink only and 2 through green ink only.
    // Pixel 0 has full red ink and pixel 1 full green, so each filter shows on its own pixel. In
    // the ordinary domain the light fades as usual: 127.5 + 0.75 x 127.5 = 223.
    const Case cases[] = {
        {"both inks", 1, 0, {bright, bright, dim}},
        {"red ink only", 1, 1, {bright, dim, dim}},
        {"green ink only", 1, 2, {dim, bright, dim}},
        {"ordinary domain ignores the filter", 2, 1, {dim, dim, qRgb(223, 223, 223)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Filtered glass;
        const QImage out = glass.render(c.domain, c.filter, 0.75f);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(out, x, 0), c.pixels[static_cast<std::size_t>(x)]) << x;
        // The index points into the list of filtered domains, and -1 marks a lamp in an ordinary
        // one.
        EXPECT_EQ(glass.lighting.lamps[0].filteredIndex, c.domain == 1 ? 0 : -1);
        // The light sums must be back at zero after a render, or the next picture would start with
        // light left over from this one.
        for (float v : glass.lighting.filtered[0].light)
            ASSERT_EQ(v, 0.0f);
    }
}

namespace {

// A 240 x 330 glass of about 60 openings (five filtered), lamps over them, random art.
glow::Lighting busyGlass(bool front)
{
    const int w = 240, h = 330;
    // The seed is fixed and the generator's sequence is set by the standard, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    QImage art(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            art.setPixel(x, y, rng() | 0xC0000000u);
    QImage black(w, h, QImage::Format_RGB32);
    black.fill(0xFF000000u);
    QImage map = rgbaImage(w, h), cover = rgbaImage(w, h);
    int id = 0;
    // The grid has 8 rows and 8 columns, giving 64 openings. Widths run from 10 to 21 in steps of
    // 30 and heights from 8 to 29 in steps of 40, so neighbours never touch or overlap.
    for (int by = 2; by + 30 < h; by += 40)
        for (int bx = 3; bx + 22 < w; bx += 30) {
            ++id;
            const int bw = 10 + static_cast<int>(rng() % 12), bh = 8 + static_cast<int>(rng() % 22);
            for (int y = by; y < by + bh; ++y)
                for (int x = bx; x < bx + bw; ++x) {
                    black.setPixel(x, y, 0xFFFF0000u);
                    setRgba(map, x, y, id & 0xFF, id >> 8, 255, 255);
                    // Every twelfth opening gets random ink. The same ids, 12 to 60, are listed as
                    // filtered below; the two must agree, because ink outside a filtered domain
                    // makes the build fail.
                    if (id % 12 == 0)
                        setRgba(cover, x, y, static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), 0,
                                255);
                }
        }
    glow::GlassInputs in;
    in.art = art;
    in.lastBlack = black;
    in.openingMap = map;
    in.coverageMap = cover;
    in.front = front;
    for (int f = 12; f <= id; f += 12)
        in.filteredDomains.push_back(f);
    glow::Lighting lighting;
    QString error;
    // A scale of 1.37 keeps output pixels from lining up with art pixels, so the scaled domains
    // and footprints are tested too.
    EXPECT_TRUE(lighting.build(in, 1.37, 0.55, &error)) << error.toStdString();
    lighting.setPrintLevel(0.3);
    for (int n = 0; n < 150; ++n) {
        glow::Lamp lamp;
        lamp.number = n;
        lamp.x = static_cast<double>(rng() % w);
        lamp.y = static_cast<double>(rng() % h);
        lamp.spread = 5 + rng() % 30;
        lamp.brightness = 0.5 + (rng() % 100) / 40.0;
        lamp.colour = rng() | 0xFF000000u;
        lamp.filter = static_cast<int>(rng() % 3);
        lighting.addLamp(lamp);
    }
    return lighting;
}

} // namespace

TEST(GlassRender, AnyThreadCountGivesTheSamePicture)
{
    for (bool front : {false, true}) {
        SCOPED_TRACE(front ? "front" : "behind");
        const glow::Lighting lighting = busyGlass(front);
        EXPECT_EQ(lighting.filtered.size(), 5u);
        // Every fifth lamp is off and the rest are spread over levels from 0 to 1, so dark, partly
        // lit and full lamps all occur.
        const auto level = [](int n) { return n % 5 == 0 ? 0.0 : (n % 7) / 6.0; };
        QImage reference;
        {
            // A single worker gives the reference picture. The others are compared with it
            // exactly, and float sums depend on the order of adding, so dividing the work must not
            // change that order for a pixel.
            glow::WorkerPool one(1);
            lighting.render(level, reference, one);
        }
        EXPECT_EQ(reference.format(), front ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        EXPECT_NE(reference, lighting.base);
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE(threads);
            glow::WorkerPool pool(threads);
            for (int round = 0; round < 3; ++round) {
                // The output starts with the wrong size and format, so render has to replace it.
                // Repeated rounds on one pool would show light left over from an earlier round.
                QImage out(3, 3, QImage::Format_Mono);
                lighting.render(level, out, pool);
                ASSERT_EQ(out, reference) << "round " << round;
            }
        }
        QImage viaProcess;
        // The call without a pool must give the same picture as well.
        lighting.render(level, viaProcess);
        EXPECT_EQ(viaProcess, reference);
    }
}

TEST(GlassSmoothing, LevelsMoveTowardTheirTargets)
{
    std::map<int, float> shown;
    std::vector<int> numbers = {5, 2, 5, 9, 2};
    // The list is sorted and its duplicates removed in place, so a lamp listed twice moves only
    // once. A second step would bring lamp 2 to 1 - exp(-20), which the comparison would notice.
    glow::smoothLevels(
        shown, numbers, [](int n) { return n == 9 ? 0.0f : 1.0f; }, 0.25);
    EXPECT_EQ(numbers, (std::vector<int>{2, 5, 9}));
    EXPECT_FLOAT_EQ(shown[2], static_cast<float>(1 - std::exp(-10.0)));
    EXPECT_EQ(shown[9], 0.0f);

    struct Case {
        const char* name;
        float start;
        float target;
        double dt;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Levels approach their target exponentially, with a time constant of 0.025 when rising and
    // 0.06 when falling. The time step is held at 0.25, so a whole second still gives 0.25 / 0.025
    // = 10 in the exponent. A negative or invalid step leaves the level as it is, and an invalid
    // target counts as 0.
    const Case cases[] = {
        {"rising, dt clamped", 0, 1, 1.0, static_cast<float>(1 - std::exp(-10.0))},
        {"falling", 1, 0, 0.06, static_cast<float>(std::exp(-1.0))},
        {"negative dt", 0.3f, 1, -2, 0.3f},
        {"dt not a number", 0.3f, 1, std::numeric_limits<double>::quiet_NaN(), 0.3f},
        {"target not a number falls to 0", 1, nan, 0.25, static_cast<float>(std::exp(-0.25 / 0.06))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, float> levels{{1, c.start}};
        std::vector<int> one = {1};
        glow::warmLamps(
            levels, one, [&c](int) { return c.target; }, c.dt);
        EXPECT_NEAR(levels[1], c.expected, 1e-6);
    }
    std::map<int, float> empty{{4, 0.5f}};
    std::vector<int> four = {4, 8};
    // Without a target function the levels fall toward 0, unlike render, where an empty function
    // means full light. A lamp number not seen before still gets an entry.
    glow::smoothLevels(empty, four, {}, 0.06);
    EXPECT_NEAR(empty[4], 0.5 * std::exp(-1.0), 1e-6);
    EXPECT_EQ(empty.count(8), 1u);
}

TEST(GlassRender, AFailedRebuildIsNotDrawnFromStaleData)
{
    glow::GlassInputs in;
    in.art = artOf(4, 1, qRgb(200, 100, 50));
    in.lastBlack = lastBlackOf({"...."});
    in.openingMap = openingMapOf({{1, 1, 2, 2}});
    glow::Lighting lighting;
    ASSERT_TRUE(lighting.build(in, 1.0, 0.5, nullptr));
    // This form of addLamp takes the values one by one and returns the new index. The lamp number
    // 7 is separate from that index.
    EXPECT_EQ(lighting.addLamp(7, 2.5, 0.5, 1.0, 4.0, 0.15, qRgb(255, 255, 255), 2, 0), 0);
    EXPECT_EQ(lighting.lamps[0].number, 7);
    EXPECT_EQ(lighting.lamps[0].resolvedDomain, 2);
    QImage out;
    lighting.render({}, out);
    EXPECT_NE(at(out, 3, 0), qRgb(100, 50, 25));

    struct Case {
        const char* name;
        double scale;
    };
    // The larger case matters because the size grows before the map is refused: buffers from the
    // first build hold 4 pixels, while 12 x 3 are asked for.
    const Case cases[] = {{"same size", 1.0}, {"larger", 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy that has a good build and a lamp, so it has old data that
        // could wrongly be drawn.
        glow::Lighting again = lighting;
        glow::GlassInputs bad = in;
        // Blue and alpha of 9 are neither the marks of a domain nor nothing, so the build fails
        // while decoding the map.
        setRgba(bad.openingMap, 0, 0, 0, 0, 9, 9);
        QString error;
        EXPECT_FALSE(again.build(bad, c.scale, 0.5, &error));
        QImage stale;
        // Rendering after the failure must still give a picture of the current size. It is black:
        // neither the old base nor the lamp may show.
        again.render({}, stale);
        EXPECT_EQ(stale.size(), QSize(again.width, again.height));
        for (int x = 0; x < stale.width(); ++x)
            EXPECT_EQ(at(stale, x, 0), qRgb(0, 0, 0));
    }
}
