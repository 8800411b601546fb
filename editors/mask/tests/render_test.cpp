// The two renderings pixel by pixel: the lamp mask against a reference computed in GNU MPFR, the
// reel gradient against worked rows.
#include "editors/mask/maskhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mpfr.h>

#include <random>

using namespace devmask;

namespace {

// The image starts white, so a pixel the renderer fails to write stands out wherever another
// colour is expected.
Img32 maskImage(int w, int h)
{
    Img32 img;
    img.setSize(w, h, 0xFFFFFFFFu);
    return img;
}

// One pixel of the lamp mask recomputed with MPFR at 64 bits, nearest even, at every step.
std::uint32_t mpfrMaskPixel(int x, int y, int ox, int oy, int d, int f, std::uint32_t m, std::uint32_t b,
                            int edge)
{
    mpfr_t r, t, q, xw, u, v, w;
    for (mpfr_t* p : {&r, &t, &q, &xw, &u, &v, &w})
        mpfr_init2(*p, 64);
    const std::int64_t dx = x - ox, dy = y - oy;
    mpfr_set_sj(r, dx * dx + dy * dy, MPFR_RNDN);
    mpfr_sqrt(r, r, MPFR_RNDN);
    // The distance is rounded to a double before it is compared, and that rounding is part of the
    // expected result.
    const double rd = mpfr_get_d(r, MPFR_RNDN);
    std::uint32_t out = 0;
    // The comparison is strict: a pixel at exactly the diameter's distance belongs to the ring.
    if (d > rd) {
        out = m;
    } else if (f > rd) {
        mpfr_set_d(t, rd, MPFR_RNDN);
        mpfr_sub_si(t, t, d, MPFR_RNDN);
        // Here d <= rd < f, so the divisor f - d is above zero.
        mpfr_set_si(q, f - d, MPFR_RNDN);
        mpfr_div(q, t, q, MPFR_RNDN);
        mpfr_mul_si(q, q, 255, MPFR_RNDN);
        // The ring position X, from 0 at the inner edge towards 255 at the outer one, goes through
        // a double before it is used again. Dropping that step could change the last bit and with
        // it a pixel.
        mpfr_set_d(xw, mpfr_get_d(q, MPFR_RNDN), MPFR_RNDN);
        // The mask colour is weighted by 255 - X and the background by X, so the weights add up to
        // 255.
        mpfr_si_sub(u, 255, xw, MPFR_RNDN);
        out = 0xFF000000u;
        // Runs over red, green and blue; the alpha is not blended but set to FF above.
        for (int shift = 16; shift >= 0; shift -= 8) {
            mpfr_mul_si(v, u, (m >> shift) & 0xFF, MPFR_RNDN);
            mpfr_div_si(v, v, 255, MPFR_RNDN);
            mpfr_mul_si(w, xw, (b >> shift) & 0xFF, MPFR_RNDN);
            mpfr_div_si(w, w, 255, MPFR_RNDN);
            mpfr_add(v, v, w, MPFR_RNDN);
            // The sum is cut, not rounded: 127.5 becomes 127, 0x7F.
            out += (static_cast<std::uint32_t>(mpfr_get_sj(v, MPFR_RNDZ)) & 0xFF) << shift;
        }
    } else {
        // The low byte of the level is used, so 300 gives 44, and the multiplication repeats it in
        // all three channels.
        out = 0xFF000000u + (static_cast<std::uint32_t>(edge) & 0xFF) * 0x010101u;
    }
    for (mpfr_t* p : {&r, &t, &q, &xw, &u, &v, &w})
        mpfr_clear(*p);
    return out;
}

} // namespace

TEST(LampMaskTool, DiscWithoutRing)
{
    Img32 img = maskImage(10, 10);
    renderLampMask(img, 5, 5, 3, 3, 0xFFFF0000u, 0xFF000000u, 80, 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Comparing squares avoids a root: s < 9 is the same as a distance below 3. With the
            // fade equal to the diameter, no pixel falls into a ring.
            const int s = (x - 5) * (x - 5) + (y - 5) * (y - 5);
            std::uint32_t want = s < 9 ? 0xFFFF0000u : 0xFF505050u;
            // The bottom left pixel takes the dark level, 20 or 0x14, whatever the mask would give
            // there.
            if (x == 0 && y == 9)
                want = 0xFF141414u;
            ASSERT_EQ(img.pixel(x, y), want) << x << "," << y;
        }
}

TEST(LampMaskTool, FadeRingAndLevels)
{
    Img32 img = maskImage(13, 13);
    renderLampMask(img, 6, 6, 2, 6, 0xFFFFFFFFu, 0xFF000000u, 300, 255);
    EXPECT_EQ(img.pixel(8, 6), 0xFFFFFFFFu);   // distance 2: X = 0, the mask colour
    // Four pixels out is halfway between 2 and 6, so (4 - 2) / (6 - 2) * 255 = 127.5, and white
    // keeps 127.5, cut to 0x7F.
    EXPECT_EQ(img.pixel(6, 2), 0xFF7F7F7Fu);   // distance 4: X = 127.5
    EXPECT_EQ(img.pixel(12, 12), 0xFF2C2C2Cu); // edge level 300 is grey 44
    EXPECT_EQ(img.pixel(0, 12), 0xFFFFFFFFu);  // dark level 255

    // A fade not above the diameter leaves no ring.
    Img32 flat = maskImage(13, 13);
    renderLampMask(flat, 6, 6, 4, 2, 0xFF00FF00u, 0xFF0000FFu, 7, 0);
    // The loop leaves out the bottom row, whose first pixel holds the dark level 0 instead of the
    // edge grey 7.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 13; ++x) {
            const int s = (x - 6) * (x - 6) + (y - 6) * (y - 6);
            ASSERT_EQ(flat.pixel(x, y), s < 16 ? 0xFF00FF00u : 0xFF070707u) << x << "," << y;
        }
    // An origin at the far end of the int32 range: every pixel lies beyond the fade.
    Img32 far = maskImage(3, 3);
    // The difference from such an origin does not fit in 32 bits, so the distance has to be worked
    // out in a wider type.
    renderLampMask(far, INT32_MIN, INT32_MIN, 5, 9, 0xFFFFFFFFu, 0xFF000000u, 12, 12);
    // Edge and dark level are both 12, so the corner needs no exception and all nine pixels count.
    EXPECT_EQ(std::count(far.pixels.begin(), far.pixels.end(), 0xFF0C0C0Cu), 9);
    Img32 none;
    // An empty image has no corner pixel to write, so the renderer must leave it alone.
    renderLampMask(none, 0, 0, 1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(none.pixels.empty());
}

TEST(LampMaskTool, EveryPixelMatchesTheMpfrReference)
{
    struct Case {
        int w, h, ox, oy, d, f;
        std::uint32_t m, b;
        int edge;
    };
    // The cases cover an origin inside the picture, one outside it, and a diameter of 0, where no
    // pixel is inside the disc and even the centre is drawn by the ring with X = 0.
    for (const Case& c : {Case{31, 27, 15, 13, 4, 14, 0xFFC08040u, 0xFF102030u, 9},
                          Case{40, 40, -7, 50, 11, 60, 0xFF3399FFu, 0xFFFF0000u, 0},
                          Case{17, 9, 3, 4, 0, 9, 0xFFFFFFFFu, 0xFF000000u, 255}}) {
        Img32 img = maskImage(c.w, c.h);
        renderLampMask(img, c.ox, c.oy, c.d, c.f, c.m, c.b, c.edge, 3);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t want = x == 0 && y == c.h - 1
                                               ? 0xFF030303u
                                               : mpfrMaskPixel(x, y, c.ox, c.oy, c.d, c.f, c.m, c.b, c.edge);
                ASSERT_EQ(img.pixel(x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST(ReelGradientTool, BandRowsOfTheWorkedExample)
{
    Img32 img = maskImage(4, 10);
    GradientParams p;
    p.originY = 5;
    p.bandHeight = 2;
    p.fade = 4;
    p.colour = 0xFF80FF40u;
    EXPECT_EQ(renderReelGradient(img, p), 0);
    // Rows 3 to 7 are within 2 of row 5 and keep the colour. Rows 2 and 8 are halfway through the
    // fade: 127.5 is cut to 127 and taken from each channel, so 0x80 becomes 1, 0xFF becomes 0x80,
    // and 0x40 stops at 0. At distance 4 the fade is over and the row is black.
    const std::uint32_t rows[10] = {0xFF000000u, 0xFF000000u, 0xFF018000u, 0xFF80FF40u, 0xFF80FF40u,
                                    0xFF80FF40u, 0xFF80FF40u, 0xFF80FF40u, 0xFF018000u, 0xFF000000u};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(img.pixel(x, y), rows[y]) << x << "," << y;

    // The band now covers all 40 pixels, although the fade of 4 is smaller than the band.
    p.bandHeight = 100;
    renderReelGradient(img, p);
    EXPECT_EQ(std::count(img.pixels.begin(), img.pixels.end(), 0xFF80FF40u), 40);
    // With band and fade both 0, even the origin row is black.
    p.bandHeight = 0;
    p.fade = 0;
    renderReelGradient(img, p);
    EXPECT_EQ(std::count(img.pixels.begin(), img.pixels.end(), 0xFF000000u), 40);
}

TEST(ReelGradientTool, VerticalBandIgnoresTheRamp)
{
    Img32 img = maskImage(10, 3);
    GradientParams p;
    // With vertical set, originY counts columns: the band is centred on column 5, not on originX.
    p.originY = 5;
    p.bandHeight = 2;
    p.fade = 4;
    p.colour = 0xFF80FF40u;
    p.vertical = true;
    // These two settings would draw a grey ramp over a horizontal band; here they must leave no
    // trace.
    p.originX = 4;
    p.levelHi = 255;
    EXPECT_EQ(renderReelGradient(img, p), 0);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(img.pixel(x, y), x == 2 || x == 8                         ? 0xFF018000u
                                       : (x >= 4 && x <= 6) || x == 3 || x == 7 ? 0xFF80FF40u
                                                                                : 0xFF000000u)
                << x;
}

TEST(ReelGradientTool, GreyRamps)
{
    GradientParams p;
    p.originY = 0;
    // A band of 100 covers the three rows, so any column the ramp does not write shows the plain
    // colour.
    p.bandHeight = 100;
    p.fade = 100;
    p.colour = 0xFF123456u;
    p.originX = 4;
    p.levelLo = 0;
    p.levelHi = 255;
    Img32 img = maskImage(8, 3);
    EXPECT_EQ(renderReelGradient(img, p), 0);
    // The step is 255 / 4 = 63.75, cut after multiplying: 0, 63, 127, 191. The high level itself
    // is never reached, as column 4 is already outside the ramp.
    const std::uint32_t ltr[8] = {0xFF000000u, 0xFF3F3F3Fu, 0xFF7F7F7Fu, 0xFFBFBFBFu,
                                  0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(img.pixel(x, 2), ltr[x]) << x;

    // Right to left starts at the high level from Origin X.
    p.leftToRight = false;
    p.originX = 4;
    EXPECT_EQ(renderReelGradient(img, p), 0);
    // The same step of 63.75 now counts down from 255 over the 8 - 4 columns from Origin X on.
    const std::uint32_t rtl[8] = {0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u,
                                  0xFFFFFFFFu, 0xFFBFBFBFu, 0xFF7F7F7Fu, 0xFF3F3F3Fu};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(img.pixel(x, 0), rtl[x]) << x;

    // No columns to the right: the band stays and the result names the fault.
    p.originX = 8;
    // Both levels are 0 and no columns remain, so the step is 0 / 0, result 2; with the high level
    // at 10 it is 10 / 0, result 1.
    p.levelHi = 0;
    EXPECT_EQ(renderReelGradient(img, p), 2);
    EXPECT_EQ(gradientResultText(2), QStringLiteral("Invalid floating point operation"));
    p.levelHi = 10;
    EXPECT_EQ(renderReelGradient(img, p), 1);
    EXPECT_EQ(gradientResultText(1), QStringLiteral("Floating point division by zero"));
    // All 8 * 3 pixels keep the band colour, so a fault costs the ramp and not the band.
    EXPECT_EQ(std::count(img.pixels.begin(), img.pixels.end(), 0xFF123456u), 24);

    // Origin X past the width fills every column.
    p.leftToRight = true;
    // The ramp is 20 columns long on a picture 8 wide: the step is 200 / 20 = 10, and the columns
    // past the edge are cut off.
    p.originX = 20;
    p.levelLo = 0;
    p.levelHi = 200;
    EXPECT_EQ(renderReelGradient(img, p), 0);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(img.pixel(x, y), 0xFF000000u + static_cast<std::uint32_t>(x * 10) * 0x010101u) << x;
}

// Builds whose long double is not the x87 format draw with the integer arithmetic; here both
// run, and every pixel and every result must agree over random settings.
TEST(MaskPictures, TheIntegerArithmeticDrawsTheSamePixels)
{
    std::mt19937 rng(2024);
    // The ranges go past the normal ones on purpose: origins outside the picture and levels below
    // 0 or above 255.
    std::uniform_int_distribution<int> coord(-40, 80), size(0, 70), level(-20, 300);
    for (int i = 0; i < 60; ++i) {
        const int w = 1 + static_cast<int>(rng() % 64), h = 1 + static_cast<int>(rng() % 48);
        // The fade is never below the diameter but may equal it, so pictures with and without a
        // ring both come up.
        const int d = size(rng), f = d + size(rng) / (i % 3 + 1);
        const std::uint32_t m = 0xFF000000u | (rng() & 0xFFFFFFu), b = 0xFF000000u | (rng() & 0xFFFFFFu);
        Img32 hw = maskImage(w, h), sw = maskImage(w, h);
        const int ox = coord(rng), oy = coord(rng), edge = level(rng);
        renderLampMask(hw, ox, oy, d, f, m, b, edge, 7);
        renderLampMaskInIntegers(sw, ox, oy, d, f, m, b, edge, 7);
        ASSERT_EQ(hw.pixels, sw.pixels) << "mask " << i;

        GradientParams p;
        p.originY = coord(rng);
        p.bandHeight = size(rng) / 4;
        p.fade = p.bandHeight + size(rng) / 3;
        p.colour = m;
        // Origin X runs from 0 to the width inclusive, so a ramp may have no columns, and both
        // versions then have to report the same fault.
        p.originX = static_cast<int>(rng() % static_cast<unsigned>(w + 1));
        p.levelLo = level(rng);
        p.levelHi = level(rng);
        p.vertical = rng() % 4 == 0;
        p.leftToRight = rng() % 2 == 0;
        Img32 ghw = maskImage(w, h), gsw = maskImage(w, h);
        const int rh = renderReelGradient(ghw, p), rs = renderReelGradientInIntegers(gsw, p);
        // The result codes are compared before the pixels, so a differing fault is reported as
        // such.
        ASSERT_EQ(rh, rs) << "gradient " << i;
        ASSERT_EQ(ghw.pixels, gsw.pixels) << "gradient " << i;
    }
}
