// Button renderer: the outline pixel list, face fills, captions, and how lamp levels compose.
#include "render/buttondraw.h"
#include "render/core/argb.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

namespace {

const std::uint32_t kShadow = 0xFFA0A0A0u, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
const std::uint32_t kUnlit = 0xFF204060u, kLamp1 = 0xFFFF0000u, kLamp2 = 0xFF00FF00u;

ButtonPart rectangle(int w = 40, int h = 20)
{
    ButtonPart p;
    p.width = w;
    p.height = h;
    p.common.present = true;
    p.hasUnlitColour = p.hasLamp1Colour = p.hasLamp2Colour = true;
    p.unlitColour = kUnlit;
    p.lamp1Colour = kLamp1;
    p.lamp2Colour = kLamp2;
    return p;
}

Img32 frame(const ButtonDraw& d, int k)
{
    Img32 f = solid(d.width, d.height, 0);
    d.frames.copyRect(0, k * d.height, d.width, d.height, f, 0, 0);
    return f;
}

// The 40 x 20 rectangle outline, released: shadow top-left and inner bottom-right, black outer
// bottom-right, white inner top-left, the face in between. Pressed swaps black and white.
Img32 expectedRectangle(bool pressed, std::uint32_t face)
{
    const std::uint32_t dark = pressed ? kWhite : kBlack, light = pressed ? kBlack : kWhite;
    Img32 img = solid(40, 20, 0);
    auto span = [&img](int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                img.pixel(x, y) = c;
    };
    span(0, 0, 0, 19, kShadow);
    span(0, 0, 37, 0, kShadow);
    span(38, 0, 38, 17, kShadow);
    span(2, 18, 38, 18, kShadow);
    span(39, 0, 39, 18, dark);
    span(1, 19, 39, 19, dark);
    span(1, 2, 1, 18, light);
    span(1, 1, 37, 1, light);
    span(2, 2, 37, 17, face);
    return img;
}

TEST(ButtonDraw, RectangleOutlinePixels)
{
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, rectangle()));
    EXPECT_EQ(d.frames.height, 160);
    EXPECT_EQ(frame(d, 0), expectedRectangle(false, kUnlit));
    EXPECT_EQ(frame(d, 1), expectedRectangle(false, kLamp1));
    EXPECT_EQ(frame(d, 2), expectedRectangle(false, kLamp2));
    EXPECT_EQ(frame(d, 3), expectedRectangle(false, kLamp1)); // first fill wins
    EXPECT_EQ(frame(d, 4), expectedRectangle(true, kUnlit));
    EXPECT_EQ(frame(d, 6), expectedRectangle(true, kLamp2));
    EXPECT_EQ(d.output, frame(d, 0));
    d.setDown(true);
    EXPECT_EQ(d.output, frame(d, 4));
}

TEST(ButtonDraw, DefaultColoursAndRefusals)
{
    ButtonPart p = rectangle();
    p.hasUnlitColour = p.hasLamp1Colour = false;
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, p));
    EXPECT_EQ(d.frames.pixel(10, 10), 0xFFF0F0F0u);      // button face
    EXPECT_EQ(d.frames.pixel(10, 20 + 10), 0xFFFFFF00u); // yellow
    p.common.present = false;
    EXPECT_FALSE(ButtonDraw::setup(d, p));
    EXPECT_FALSE(d.ready);
    p = rectangle(40, 0);
    EXPECT_FALSE(ButtonDraw::setup(d, p));
    p = rectangle(30000, 30000); // eight frames of this would not fit the image cap
    EXPECT_FALSE(ButtonDraw::setup(d, p));
    // An unknown shape: no outline, no face; everything is the clear key, so transparent.
    p = rectangle(6, 4);
    p.shape = 8;
    ASSERT_TRUE(ButtonDraw::setup(d, p));
    for (auto px : d.frames.pixels)
        EXPECT_EQ(px >> 24, 0u);
}

TEST(ButtonDraw, LampLevelsComposeTowardTheLitLook)
{
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, rectangle()));
    const Img32 unlit = frame(d, 0), lit = frame(d, 1);
    auto blended = [](Img32 base, const Img32& top, int opacity) {
        top.blit(base, 0, 0, 0, 0, top.width, top.height, true, opacity);
        return base;
    };
    d.setLamp(0, true, 128); // 0 -> 128: lit frame at (128 - 0) * 255 / 255 = 128
    Img32 want = blended(unlit, lit, 128);
    EXPECT_EQ(d.output, want);
    d.setLamp(0, true, 64); // 128 -> 64: unlit frame at (128 - 64) * 255 / 128 = 127
    want = blended(want, unlit, 127);
    EXPECT_EQ(d.output, want);
    d.setLamp(0, true, 64); // steady: redrawn from the unlit frame, then lit at 64
    EXPECT_EQ(d.output, blended(unlit, lit, 64));
    d.setLamp(0, true, 255);
    d.setLamp(0, true, 255);
    EXPECT_EQ(d.output, lit);
    d.setLamp(0, false, 0);
    EXPECT_EQ(d.output, unlit);

    // Out-of-range lamps and an unchanged press state leave the picture alone.
    d.output.pixels[0] = 0x12345678u;
    d.setLamp(2, true, 255);
    d.setLamp(-1, true, 255);
    d.setDown(false);
    EXPECT_EQ(d.output.pixels[0], 0x12345678u);
    ButtonDraw notReady;
    notReady.setLamp(0, true, 255);
    EXPECT_TRUE(notReady.output.pixels.empty());
}

TEST(ButtonDraw, LampHalves)
{
    ButtonPart p = rectangle();
    p.lampHalves = true;
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, p));
    d.setLamp(0, true, 255);
    EXPECT_EQ(d.output.pixel(20, 5), kLamp1);
    EXPECT_EQ(d.output.pixel(20, 14), kUnlit);
    // Lamp frames cover only their half.
    EXPECT_EQ(d.frames.pixel(20, 20 + 14), 0u);
    EXPECT_EQ(d.frames.pixel(20, 40 + 5), 0u);
    d.setLamp(1, true, 255);
    EXPECT_EQ(d.output.pixel(20, 5), kLamp1);
    EXPECT_EQ(d.output.pixel(20, 14), kLamp2);
}

TEST(ButtonDraw, PicturesFillTheFaceAndPressedMovesItDown)
{
    ButtonPart p = rectangle();
    p.pictures = true;
    Img32 pic = solid(40, 20, 0xFF0000FFu);
    pic.pixel(10, 5) = 0xFFFFFFFFu;
    p.lamp1Picture = bmpBytes(pic);
    p.unlitPicture = bmpBytes(solid(4, 2, 0xFF111111u));
    p.common.font = {true, "Arial", 10, 1, 0, 0};
    p.common.caption.bytes = "START";
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, p));
    EXPECT_EQ(d.frames.pixel(10, 20 + 5), 0xFFFFFFFFu);
    EXPECT_EQ(d.frames.pixel(10, 5 * 20 + 6), 0xFFFFFFFFu); // pressed: one row lower
    EXPECT_EQ(d.frames.pixel(20, 10), 0xFF111111u);
    // No caption with pictures: the face holds only picture colours.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 38; ++x)
            EXPECT_EQ(d.frames.pixel(x, y), 0xFF111111u);
    // The lamp-2 picture is absent: the clear key under it fills that face, which is then clear.
    EXPECT_EQ(d.frames.pixel(20, 40 + 10), kButtonClearKey & 0xFFFFFFu);
}

TEST(ButtonDraw, CaptionCentredOnTheShape)
{
    struct Case {
        const char* name;
        int shape;
        double centre;
    };
    const Case cases[] = {{"rectangle", 0, 60}, {"triangle left", 3, 80}, {"triangle right", 4, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonPart p = rectangle(120, 60);
        p.shape = c.shape;
        p.common.font = {true, "Arial", 9, 1, 0, 0};
        p.common.caption.bytes = "HI";
        ButtonDraw d;
        ASSERT_TRUE(ButtonDraw::setup(d, p));
        ButtonPart bare = p;
        bare.common.caption.bytes.clear();
        ButtonDraw plain;
        ASSERT_TRUE(ButtonDraw::setup(plain, bare));
        double sumX = 0;
        int n = 0, minY = 999, maxY = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if (d.frames.pixel(x, y) != plain.frames.pixel(x, y)) {
                    sumX += x;
                    ++n;
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        ASSERT_GT(n, 10);
        EXPECT_NEAR(sumX / n, c.centre, 5);
        EXPECT_NEAR((minY + maxY) / 2.0, 30, 5);
    }
}

TEST(ButtonDraw, EllipseOutsideIsTransparent)
{
    ButtonPart p = rectangle(40, 30);
    p.shape = 5;
    ButtonDraw d;
    ASSERT_TRUE(ButtonDraw::setup(d, p));
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {3, 2}})
        EXPECT_EQ(d.output.pixel(x, y) >> 24, 0u) << x << "," << y;
    EXPECT_EQ(d.output.pixel(20, 15), kUnlit);
    EXPECT_EQ(d.output.pixel(0, 15) >> 24, 0xFFu); // the outline reaches the left edge
}

TEST(ButtonDraw, TrianglesHaveFacesAndClearCorners)
{
    for (int shape = 1; shape <= 4; ++shape) {
        SCOPED_TRACE(shape);
        ButtonPart p = rectangle(40, 40);
        p.shape = shape;
        ButtonDraw d;
        ASSERT_TRUE(ButtonDraw::setup(d, p));
        EXPECT_EQ(d.output.pixel(20, 20), kUnlit);
        int clear = 0;
        for (auto px : d.output.pixels)
            clear += (px >> 24) == 0;
        EXPECT_GT(clear, 400); // roughly half the box is outside the triangle
        EXPECT_LT(clear, 1200);
    }
}

} // namespace
