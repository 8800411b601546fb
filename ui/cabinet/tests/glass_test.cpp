/*
 * Builds a CabinetGlass from a small package written to a temporary folder, then checks what it
 * reports on stderr, whether it counts as built, and how its lamps warm and cool as it renders.
 * The build tests spoil one thing in a fresh package and look for the matching message. The render
 * tests need a successful build first, then call render with a time step in seconds and a level
 * callback, and read the warm levels that carry over between calls.
 */
#include "ui/cabinet/cabinetglass.h"

#include "base/testsupport/tempdir.h"
#include "ui/cabinet/tests/glasspackage.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using glasstest::GlassPackage;

// Returns what the build wrote to stderr. Each capture has to be ended before the next one starts,
// so the build runs wholly inside this pair of calls.
std::string buildLines(CabinetGlass& g, const NativeLayout& native)
{
    testing::internal::CaptureStderr();
    g.build(native, QSize(40, 20));
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(CabinetGlassBuild, EveryFailureLeavesTheGlassUnbuilt)
{
    struct Case {
        const char* name;
        std::function<void(GlassPackage&)> spoil;
        // Matched as a substring, so a row can give just the stable part of a message.
        const char* line;
    };
    const Case cases[] = {
        {"no art", [](GlassPackage& p) { p.native.art = QStringLiteral("missing.png"); },
         "[native] glass not built (art 0, last black 1)"},
        {"no pictures at all",
         [](GlassPackage& p) {
             p.native.art.clear();
             p.native.lastBlack.clear();
         },
         "[native] glass not built (art 0, last black 0)"},
        {"missing opening map", [](GlassPackage& p) { p.native.openingIds = QStringLiteral("ids.png"); },
         "[native] glass not built: the opening map ids.png does not load"},
        {"missing coverage map", [](GlassPackage& p) { p.native.colourResponse = QStringLiteral("cov.png"); },
         "[native] glass not built: the coverage map cov.png does not load"},
        {"last black of another size",
         [](GlassPackage& p) {
             // Overwrites the file under its old name, so the last black still loads and it is its
             // 10 x 10 size against the 40 x 20 art that stops the build.
             QImage small(10, 10, QImage::Format_RGB32);
             small.fill(Qt::black);
             small.save(p.file("black.png"));
         },
         "[native] glass not built: "},
        {"art outside the package", [](GlassPackage& p) { p.native.art = p.file("art.png"); }, // absolute
         "is outside the package folder; not read"},
        {"art one folder up", [](GlassPackage& p) { p.native.art = QStringLiteral("../art.png"); },
         "[native] glass not built (art 0, last black 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlassPackage pkg;
        c.spoil(pkg);
        CabinetGlass g;
        const std::string lines = buildLines(g, pkg.native);
        EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
        EXPECT_FALSE(g.glassBuilt);
    }
    // The unspoiled package has to build, or the failures above would prove nothing.
    GlassPackage good;
    CabinetGlass g;
    buildLines(g, good.native);
    EXPECT_TRUE(g.glassBuilt);
    EXPECT_EQ(g.glassLighting.lamps.size(), 1u);
}

TEST(CabinetGlassBuild, DomainWithoutOpeningMapIsReportedAndKept)
{
    GlassPackage pkg;
    // The package sets no opening map, so no domain can be resolved. That is reported, but the
    // lamp stays and the glass still builds.
    pkg.native.lamps[0].domain = 3;
    pkg.native.lamps[0].name = QStringLiteral("hold");
    CabinetGlass g;
    const std::string lines = buildLines(g, pkg.native);
    EXPECT_NE(
        lines.find("[native] lamp 7 (hold) names domain 3, which the glass cannot have (no opening map)"),
        std::string::npos)
        << lines;
    EXPECT_TRUE(g.glassBuilt);
    EXPECT_EQ(g.glassLighting.lamps.size(), 1u);
}

TEST(CabinetGlassRender, LampsWarmUpAndCoolDown)
{
    GlassPackage pkg;
    CabinetGlass g;
    buildLines(g, pkg.native);
    ASSERT_TRUE(g.glassBuilt);
    float target = 1.0f;
    // Captures target by reference, so assigning target later switches the lamp for the next
    // render.
    const auto level = [&](int) { return target; };
    // From cold, one time constant of 25 ms gives 1 - 1/e = 0.632. Cooling is slower, with a
    // constant of 60 ms.
    g.render(pkg.native, 0.025, level, {});
    EXPECT_NEAR(g.warmLevels[7], 1 - std::exp(-1.0), 1e-4) << "63 % after 25 ms";
    EXPECT_EQ(g.lit.size(), QSize(40, 20));
    g.warmLevels[7] = 1.0f;
    target = 0.0f;
    g.render(pkg.native, 0.060, level, {});
    EXPECT_NEAR(g.warmLevels[7], std::exp(-1.0), 1e-4) << "37 % 60 ms after off";
    g.warmLevels[7] = 1.0f;
    // The step is capped at 0.25 s, which leaves exp(-4.17) = 0.0155; a full second would leave
    // practically 0, well outside the tolerance.
    g.render(pkg.native, 1.0, level, {});
    EXPECT_NEAR(g.warmLevels[7], std::exp(-0.25 / 0.06), 1e-4) << "a 1 s gap moves as far as 0.25 s";
}

TEST(CabinetGlassRender, WarmLogAndSeries)
{
    // An empty entry is skipped, but one that is not a number counts as lamp 0.
    EXPECT_EQ(parseWarmLogLamps("12,,40"), (std::vector<int>{12, 40}));
    EXPECT_EQ(parseWarmLogLamps(""), std::vector<int>{});
    EXPECT_EQ(parseWarmLogLamps("x,3"), (std::vector<int>{0, 3}));

    GlassPackage pkg;
    CabinetGlass g;
    buildLines(g, pkg.native);
    ASSERT_TRUE(g.glassBuilt);
    g.startSeries(3, QRect(10, 5, 20, 10), pkg.file("g"));
    testing::internal::CaptureStderr();
    // One render more than the three the series asked for, so the missing g_003.png and the zero
    // count show that it ends by itself.
    for (int i = 0; i < 4; ++i)
        g.render(pkg.native, 0.016, [](int) { return 1.0f; }, {12, 7});
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("[warm] "), std::string::npos);
    // The package has no lamp on output 12, so its level reads 1.00 while its warmth stays at 0.
    EXPECT_NE(lines.find(" 12=1.00/0.000"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" 7=1.00/"), std::string::npos);
    for (const char* name : {"g_000.png", "g_001.png", "g_002.png"}) {
        SCOPED_TRACE(name);
        const QImage shot(pkg.file(name));
        EXPECT_EQ(shot.size(), QSize(20, 10));
        EXPECT_NE(lines.find(std::string("[series] ") + name + " drawn"), std::string::npos);
    }
    EXPECT_FALSE(QFile::exists(pkg.file("g_003.png")));
    EXPECT_EQ(g.seriesCount, 0);
}
