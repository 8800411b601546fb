/*
 * Draws a prism lamp, made of an unlit picture and two lit ones, into an ARGB output. Set-up
 * prepares the three pictures once, warping the two lit ones into tapered shapes, and stacks them
 * as frames in one strip. It also records which parts of the strip and masks belong to each half
 * of the lamp. compose then builds the output from the strip by the lit bits and levels, and
 * setLamp changes those and calls it. Both depend on ready, which set-up raises just before its
 * own first compose.
 */
#include "render/prismlamp.h"

#include "render/core/quadmap.h"
#include "render/staticparts.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr int kLastLamp = 623;

gr32::Rect rectOf(const std::int32_t r[4])
{
    return {r[0], r[1], r[2], r[3]};
}

void setRect(std::int32_t r[4], int x0, int y0, int x1, int y1)
{
    r[0] = x0;
    r[1] = y0;
    r[2] = x1;
    r[3] = y1;
}

gr32c::Mode blendAt(int opacity)
{
    return {1, 0, opacity, 0};
}

const gr32c::Mode kModulate{1, 2, 255, 0};

// An edge moved by a spacing from the layout, which may hold any 32-bit value.
int inset(int edge, std::int64_t by)
{
    // The sum is done in 64 bits, since an edge plus a spacing near the 32-bit limit would
    // overflow; the clamp then brings it back into int range.
    return static_cast<int>(
        std::clamp<std::int64_t>(edge + by, -kMaxImageSide, 4 * std::int64_t{kMaxImageSide}));
}

Img32 faceOr(bool present, const tamb::Bytes& bytes, int w, int h, std::uint32_t colour)
{
    // A picture keeps its own size and may come back empty; set-up tests for that and leaves the
    // frame black.
    if (present)
        return Img32::fromBmp(bytes);
    Img32 face;
    face.setSize(w, h, colour);
    return face;
}

// Draws one strip (a column or a row of the face) into its quad, through a buffer only as large
// as the quad's reach, and blends the buffer onto the target.
void warpStrip(Img32& target, const Img32& face, QuadMap& quad)
{
    const gr32::Rect win = warpWindow(quad, target.width, target.height);
    if (win.isEmpty())
        return;
    Img32 buffer;
    buffer.setSize(win.width(), win.height(), 0);
    warpQuadInto(buffer, win.left, win.top, target.width, target.height, face, quad);
    const gr32c::Mode blend = blendAt(255);
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x)
            blend.apply(buffer.pixel(x, y), target.pixel(win.left + x, win.top + y));
}

} // namespace

// Maps each column of the face to a column of changing height. With a face 50 wide and 100 high,
// angle 40 and no spacing, e is 10 and f 0.4: the top edge runs from 10 towards -10 and the bottom
// from 90 towards 110, so the face grows from 80 to about 120 high. flip reverses the slope. A
// face without area returns before the division by W.
void PrismDraw::warpColumns(Img32& target, const Img32& face, int spacing, int angle, bool flip)
{
    const int W = face.width, H = face.height;
    if (W <= 0 || H <= 0)
        return;
    const float e = static_cast<float>(angle * 0.25 / 100 * H);
    const float f = 2 * e / static_cast<float>(W);
    // A target that already has the face's size keeps its contents, so the caller's black stays
    // around the warped face.
    if (target.width != W || target.height != H)
        target.setSize(W, H, 0);
    float top = flip ? spacing - e : spacing + e;
    float bottom = flip ? H - spacing + e : H - spacing - e;
    for (int i = 0; i < W; ++i) {
        QuadMap q;
        q.srcX0 = static_cast<float>(i);
        q.srcY0 = 0;
        q.srcX1 = static_cast<float>(i + 1);
        q.srcY1 = static_cast<float>(H);
        const float xs[4] = {static_cast<float>(i), static_cast<float>(i + 1), static_cast<float>(i + 1),
                             static_cast<float>(i)};
        const float ys[4] = {top, top, bottom, bottom};
        std::copy(xs, xs + 4, q.dstX);
        std::copy(ys, ys + 4, q.dstY);
        warpStrip(target, face, q);
        if (flip) {
            top += f;
            bottom -= f;
        } else {
            top -= f;
            bottom += f;
        }
    }
}

// The same with the axes swapped, so the slope is a share of the width: a face 200 wide at angle
// 40 has e 20 and, without spacing or flip, grows from 160 wide at the top to about 240 at the
// bottom.
void PrismDraw::warpRows(Img32& target, const Img32& face, int spacing, int angle, bool flip)
{
    const int W = face.width, H = face.height;
    if (W <= 0 || H <= 0)
        return;
    const float e = static_cast<float>(angle * 0.25 / 100 * W);
    const float f = 2 * e / static_cast<float>(H);
    if (target.width != W || target.height != H)
        target.setSize(W, H, 0);
    float left = flip ? spacing - e : spacing + e;
    float right = flip ? W - spacing + e : W - spacing - e;
    for (int i = 0; i < H; ++i) {
        QuadMap q;
        q.srcX0 = 0;
        q.srcY0 = static_cast<float>(i);
        q.srcX1 = static_cast<float>(W);
        q.srcY1 = static_cast<float>(i + 1);
        const float xs[4] = {left, right, right, left};
        const float ys[4] = {static_cast<float>(i), static_cast<float>(i), static_cast<float>(i + 1),
                             static_cast<float>(i + 1)};
        std::copy(xs, xs + 4, q.dstX);
        std::copy(ys, ys + 4, q.dstY);
        warpStrip(target, face, q);
        if (flip) {
            left += f;
            right -= f;
        } else {
            left -= f;
            right += f;
        }
    }
}

bool PrismDraw::setup(const tamb::LayoutPrismLamp& entry)
{
    ready = false;
    width = entry.width;
    height = entry.height;
    // The strip holds three frames: refuse what cannot be allocated before trying.
    if (width < 1 || height < 1 || !drawableSize(width, static_cast<std::int64_t>(height) * 3))
        return false;
    horizontal = entry.horizontal;
    style = entry.style;
    litBits = 0;
    levels[0] = levels[1] = 0;

    const Img32 faces[3] = {faceOr(entry.hasOffPicture, entry.offPicture, width, height, kBlack),
                            faceOr(entry.hasPicture1, entry.picture1, width, height, 0xFFFF0000u),
                            faceOr(entry.hasPicture2, entry.picture2, width, height, 0xFF0000FFu)};
    masks[0] = Img32::fromBmp(entry.mask1);
    masks[1] = Img32::fromBmp(entry.mask2);
    for (int k = 0; k < 2; ++k)
        maskValid[k] = masks[k].width >= 1 && masks[k].height >= 1;

    lampMap.clear();
    const int count = entry.assignedLamps;
    int input = 0;
    // Leading unassigned inputs do not use up the count: lamps -2 and 45 with a count of 1 map
    // input 1 to lamp 45.
    while (input < 2 && entry.lamps[static_cast<std::size_t>(input)] == -2)
        ++input;
    for (int step = 0; input < 2 && step < count; ++input, ++step) {
        const int lamp = entry.lamps[static_cast<std::size_t>(input)];
        if (lamp >= 0 && lamp <= kLastLamp)
            lampMap.emplace_back(input, lamp);
    }

    output.setSize(width, height, 0);
    strip.setSize(width, 3 * height, kBlack);
    Img32 scratch;
    scratch.setSize(width, height, 0);
    const int halfW = width / 2, halfH = height / 2;
    for (int k = 0; k < 3; ++k) {
        const int top = k * height, bottom = (k + 1) * height;
        setRect(frameRects[k], 0, top, width, bottom);
        const Img32& face = faces[k];
        if (k == 0) {
            if (!face.isEmpty()) {
                const gr32::Rect frame = rectOf(frameRects[0]);
                if (face.width != width || face.height != height) {
                    gr32::Rect clip = frame;
                    strip.transfer(frame, clip, face, {0, 0, face.width, face.height}, 5, 0, 0, 255);
                } else {
                    strip.copyArea(frame, face, 0, 0, 0, 255);
                }
            }
        } else if (!face.isEmpty()) {
            // The two lit frames slope opposite ways, and style 0 swaps them: with other styles
            // frame 1 is flipped and frame 2 is not.
            const bool flip = (k == 1) != (style == 0);
            // Refilled per frame, since an earlier face may still be in it and warping may have
            // changed its size.
            scratch.setSize(width, height, kBlack);
            gr32::Rect dest;
            if (horizontal) {
                // One spacing trims the frame's area in the strip and the other goes into the
                // warp. With height 100 and spacingV 5, frame 1 fills rows 105 to 195.
                dest = {0, inset(top, entry.spacingV), width, inset(bottom, -std::int64_t{entry.spacingV})};
                warpRows(scratch, face, entry.spacingH, entry.angle, flip);
            } else {
                dest = {inset(0, entry.spacingH), top, inset(width, -std::int64_t{entry.spacingH}), bottom};
                warpColumns(scratch, face, entry.spacingV, entry.angle, flip);
            }
            if (!dest.isEmpty()) {
                gr32::Rect clip = dest;
                strip.transfer(dest, clip, scratch, {0, 0, scratch.width, scratch.height}, 2, 0, 0, 255);
            }
        }
        if (entry.line) {
            if (horizontal)
                strip.fillRect(0, (top + bottom) / 2, width, (top + bottom) / 2 + 1, kBlack);
            else
                strip.fillRect(halfW, top, halfW + 1, bottom, kBlack);
        }
    }
    // First half: top (rows up to height / 2) or left (columns up to width / 2).
    const auto halves = [&](int top, std::int32_t first[4], std::int32_t second[4]) {
        // With an odd size the second half takes the extra pixel: height 101 splits into 50 and
        // 51.
        if (horizontal) {
            setRect(first, 0, top, width, top + halfH);
            setRect(second, 0, top + halfH, width, top + height);
        } else {
            setRect(first, 0, top, halfW, top + height);
            setRect(second, halfW, top, width, top + height);
        }
    };
    // The order in halfRects is frame 1 second half, frame 2 first half, frame 1 first half, frame
    // 2 second half; compose reads it by these indices.
    halves(height, halfRects[2], halfRects[0]);
    halves(2 * height, halfRects[1], halfRects[3]);
    halves(0, maskHalves[0], maskHalves[1]);
    ready = true;
    compose();
    return true;
}

void PrismDraw::compose()
{
    if (!ready)
        return;
    output.drawWithMode(0, 0, strip, rectOf(frameRects[0]), blendAt(255));
    // Where the second half starts in the output; this must round as halfW and halfH do in set-up.
    const int a = horizontal ? 0 : width / 2;
    const int b = horizontal ? height / 2 : 0;
    const auto mask = [this](int k, int x, int y, const gr32::Rect& part) {
        if (maskValid[k])
            output.drawWithMode(x, y, masks[k], part, kModulate);
    };
    const gr32::Rect wholeMask[2] = {{0, 0, masks[0].width, masks[0].height},
                                     {0, 0, masks[1].width, masks[1].height}};
    const gr32::Rect frame1Second = rectOf(halfRects[0]), frame2First = rectOf(halfRects[1]);
    const gr32::Rect frame1First = rectOf(halfRects[2]), frame2Second = rectOf(halfRects[3]);
    const gr32::Rect maskFirst = rectOf(maskHalves[0]), maskSecond = rectOf(maskHalves[1]);
    switch (litBits) {
    case 1: {
        output.drawWithMode(0, 0, strip, rectOf(frameRects[1]), blendAt(levels[0]));
        // With style 0 the masks trade places, as the halves do when both are lit: input 0 then
        // takes the second mask.
        const int k = style == 0 ? 1 : 0;
        mask(k, 0, 0, wholeMask[k]);
        break;
    }
    case 2: {
        output.drawWithMode(0, 0, strip, rectOf(frameRects[2]), blendAt(levels[1]));
        const int k = style == 0 ? 0 : 1;
        mask(k, 0, 0, wholeMask[k]);
        break;
    }
    case 3:
        // With both lit, each input lights its own half at its level and the other half at a third
        // of it, so 255 adds 85 there. Each mask is laid on right after its half and before the
        // weak light, which is therefore not masked.
        if (style != 0) {
            output.drawWithMode(0, 0, strip, frame1First, blendAt(levels[0]));
            mask(0, 0, 0, maskFirst);
            output.drawWithMode(a, b, strip, frame2Second, blendAt(levels[1]));
            mask(1, a, b, maskSecond);
            output.drawWithMode(0, 0, strip, frame2First, blendAt(levels[0] / 3));
            output.drawWithMode(a, b, strip, frame1Second, blendAt(levels[1] / 3));
        } else {
            output.drawWithMode(a, b, strip, frame1Second, blendAt(levels[0]));
            mask(1, a, b, maskSecond);
            output.drawWithMode(0, 0, strip, frame2First, blendAt(levels[1]));
            mask(0, 0, 0, maskFirst);
            output.drawWithMode(0, 0, strip, frame1First, blendAt(levels[0] / 3));
            output.drawWithMode(a, b, strip, frame2Second, blendAt(levels[1] / 3));
        }
        break;
    default: break;
    }
}

void PrismDraw::setLamp(int input, bool on, int level)
{
    if (!ready || (input != 0 && input != 1))
        return;
    // The limit comes before the cast: 300 is stored as 255, where the cast alone would give 44.
    // The level is kept even when the lamp goes off, but compose ignores it until the bit is set.
    levels[input] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    if (on)
        litBits |= 1 << input;
    else
        litBits &= ~(1 << input);
    compose();
}
