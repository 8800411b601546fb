/*
 * Prepares the eight looks of a push button in one tall strip and mixes the visible picture from
 * them. setup() draws the outlines with the face left in a key colour, replaces that key with lamp
 * colours or pictures, adds the caption and finally makes the outside transparent; this order
 * matters, because each stage relies on the keys left by the one before. Afterwards setLamp() and
 * setDown() only change state and call compose(), which fades the existing output from the levels
 * in shown to those in level.
 */
#include "render/buttondraw.h"

#include "render/core/argb.h"
#include "render/gdicanvas.h"
#include "render/staticparts.h"
#include "render/syscolours.h"

#include <utility>

namespace {

// The same colour as kButtonFaceKey, written in the blue-green-red order of GDI colours. The two
// must change together, or fillFace() no longer finds the face.
constexpr std::int32_t kVclFaceKey = 0x00F1FEFE;
constexpr std::int32_t kVclUnusedPen = 0x00F2FDFD;
constexpr std::int32_t kVclWhite = 0x00FFFFFF;
constexpr std::int32_t kVclBlack = 0;

Img32 filled(int w, int h, std::uint32_t c)
{
    Img32 i;
    i.setSize(w, h, c);
    return i;
}

// Picture drawn with blending onto the whole of W, or onto rows [dstTop, dstBottom) from source
// rows [srcTop, srcBottom).
void drawPicture(Img32& w, const Img32& pic, int srcTop, int srcBottom, int dstTop, int dstBottom)
{
    gr32::Rect clip{0, 0, w.width, w.height};
    w.transfer({0, dstTop, w.width, dstBottom}, clip, pic, {0, srcTop, pic.width, srcBottom}, 0, 1, 0, 255);
}

} // namespace

void drawButtonShape(Img32& work, int w, int h, int shape, bool down, int& textX, int& textY)
{
    // If the canvas cannot be created, the image stays entirely in the clear key and the caption
    // centre is still valid.
    work.setSize(w, h, kButtonClearKey);
    textX = w / 2;
    textY = h / 2;
    GdiCanvas c;
    if (!c.create(w, h))
        return;
    c.writePixels(work);
    c.setBrush(kVclFaceKey, false);
    c.setPenColor(kVclUnusedPen);
    // Swapping the light and dark edges makes the pressed button look sunken.
    const std::int32_t light = down ? kVclBlack : kVclWhite;
    const std::int32_t dark = down ? kVclWhite : kVclBlack;
    const int w1 = w - 1, w2 = w - 2, h1 = h - 1, h2 = h - 2, cx = w / 2, cy = h / 2;
    switch (shape) {
    case 0:
        c.setPenColor(kClBtnShadow);
        c.moveTo(0, h1);
        c.lineTo(0, 0);
        c.lineTo(w2, 0);
        c.lineTo(w2, h2);
        c.lineTo(1, h2);
        c.setPenColor(dark);
        c.moveTo(w1, 0);
        c.lineTo(w1, h1);
        c.lineTo(0, h1);
        c.setPenColor(light);
        c.moveTo(1, h2);
        c.lineTo(1, 1);
        c.lineTo(w2, 1);
        c.fillRect(2, 2, w2, h2);
        break;
    case 1: {
        c.setPenColor(kClBtnShadow);
        c.moveTo(0, h1);
        c.lineTo(cx, 0);
        c.setPenColor(dark);
        c.lineTo(w1, h1);
        c.lineTo(0, h1);
        const CanvasPoint pts[] = {{cx, 1}, {1, h2}, {w2, h2}};
        // The polygon fills the face with the key brush, but its own edge comes out in the dark
        // pen. The lines that follow retrace all three sides in their proper colours, so they have
        // to come after it. The other triangles work the same way.
        c.polygon(pts, 3);
        c.setPenColor(kClBtnShadow);
        c.moveTo(1, h2);
        c.lineTo(w2, h2);
        c.lineTo(cx, 1);
        c.setPenColor(light);
        c.lineTo(1, h2);
        break;
    }
    case 2: {
        c.setPenColor(kClBtnShadow);
        c.moveTo(cx, h1);
        c.lineTo(0, 0);
        c.lineTo(w1, 0);
        c.setPenColor(dark);
        c.lineTo(cx, h1);
        const CanvasPoint pts[] = {{cx, h2}, {1, 1}, {w2, 1}};
        c.polygon(pts, 3);
        c.setPenColor(kClBtnShadow);
        c.moveTo(cx, h2);
        c.lineTo(w2, 1);
        c.setPenColor(light);
        c.lineTo(1, 1);
        c.lineTo(cx, h2);
        break;
    }
    case 3: {
        c.setPenColor(kClBtnShadow);
        c.moveTo(0, cy);
        c.lineTo(w1, 0);
        c.setPenColor(dark);
        c.lineTo(w1, h1);
        c.lineTo(0, cy);
        const CanvasPoint pts[] = {{1, cy}, {w2, 1}, {w2, h2}};
        c.polygon(pts, 3);
        c.setPenColor(kClBtnShadow);
        c.moveTo(w2, 1);
        c.lineTo(w2, h2);
        c.lineTo(1, cy);
        c.setPenColor(light);
        c.lineTo(w2, 1);
        // The triangle points left, so its centre of area lies at two thirds of the width: 60 for
        // a width of 90. The triangle pointing right uses one third.
        textX = (2 * w) / 3;
        break;
    }
    case 4: {
        c.setPenColor(kClBtnShadow);
        c.moveTo(0, h1);
        c.lineTo(0, 0);
        c.lineTo(w1, cy);
        c.setPenColor(dark);
        c.lineTo(0, h1);
        const CanvasPoint pts[] = {{1, 1}, {w2, cy}, {1, h2}};
        c.polygon(pts, 3);
        c.setPenColor(kClBtnShadow);
        c.moveTo(1, h2);
        c.lineTo(w2, cy);
        c.setPenColor(light);
        c.lineTo(1, 1);
        c.lineTo(1, h2);
        textX = w / 3;
        break;
    }
    case 5: {
        // The two arcs share these end points with start and end exchanged, so together they close
        // the outline. For width 100 the split runs from x = 70 at the top to x = 30 at the
        // bottom.
        const int r = (w * 70) / 100, t = (w * 30) / 100;
        c.setPenColor(kClBtnShadow);
        c.arc(0, 0, w, h, r, 0, t, h);
        c.setPenColor(dark);
        c.arc(0, 0, w, h, t, h, r, 0);
        c.ellipse(1, 1, w1, h1);
        c.setPenColor(light);
        c.arc(1, 1, w1, h1, r, 0, t, h);
        c.setPenColor(kClBtnShadow);
        c.arc(1, 1, w1, h1, t, h, r, 0);
        break;
    }
    default: break;
    }
    c.readPixels(work);
    c.release();
    // GDI does not maintain the alpha byte, so the pixels read back are made opaque again.
    work.forceOpaque();
}

// A filled pixel normally no longer carries the key, so the first fill of a frame wins and later
// ones reach only what is still unfilled. Outline pixels are kept for the same reason. Rows that
// fall outside the strip are skipped.
void fillFace(const Img32& work, Img32& frames, int row)
{
    for (int y = 0; y < work.height; ++y) {
        const int fy = row + y;
        if (fy < 0 || fy >= frames.height)
            continue;
        for (int x = 0; x < work.width && x < frames.width; ++x) {
            std::uint32_t& f = frames.pixel(x, fy);
            const std::uint32_t p = work.pixel(x, y);
            if ((f & 0x00FFFFFFu) == kButtonFaceKey && !isTransparentArgb(p))
                f = p;
        }
    }
}

bool ButtonDraw::setup(ButtonDraw& d, const ButtonPart& part)
{
    d.ready = false;
    // The height check covers the whole strip of eight frames and multiplies in 64 bits so that a
    // large height cannot overflow.
    if (!part.common.present || !drawableSize(part.width, static_cast<std::int64_t>(part.height) * 8))
        return false;
    const int w = part.width, h = part.height;
    d.width = w;
    d.height = h;
    d.shape = part.shape;
    d.lamp1 = part.lamp1;
    d.lamp2 = part.lamp2;
    d.lampHalves = part.lampHalves;
    d.option15 = part.option15;
    // Without colours of their own, lamps light up yellow and the unlit face takes the system's
    // button colour.
    const std::uint32_t c1 = part.hasLamp1Colour ? part.lamp1Colour : vclColourToArgb(0x0000FFFF);
    const std::uint32_t c2 = part.hasLamp2Colour ? part.lamp2Colour : vclColourToArgb(0x0000FFFF);
    const std::uint32_t cu = part.hasUnlitColour ? part.unlitColour : vclColourToArgb(kClBtnFace);

    auto picture = [w, h](const PictureBytes& bytes) {
        Img32 p = Img32::fromBmp(bytes);
        // A missing picture becomes a transparent one of the button's size, so the drawing code
        // below needs no special case.
        if (p.isEmpty())
            p.setSize(w, h, 0);
        return p;
    };
    const Img32 pic1 = picture(part.lamp1Picture), picU = picture(part.unlitPicture),
                pic2 = picture(part.lamp2Picture);
    const Img32 mask1 = Img32::fromBmp(part.lamp1Mask), mask2 = Img32::fromBmp(part.lamp2Mask);

    d.frames.setSize(w, 8 * h, 0);
    d.output.setSize(w, h, 0);
    int textX = 0, textY = 0;
    Img32 work;
    for (int pressed = 0; pressed < 2; ++pressed) {
        drawButtonShape(work, w, h, part.shape, pressed != 0, textX, textY);
        // Released looks take frames 0 to 3 and pressed ones 4 to 7, so the pressed lamp 2 look is
        // 4 * 1 + 2 = frame 6.
        for (int k = 0; k < 4; ++k)
            d.frames.drawOver(0, (4 * pressed + k) * h, work, 0, 0, w, h);
    }

    // Each target is a frame number and a downward shift in rows. With h = 20, the target {5, 1}
    // starts at row 101, which makes a picture move down with the pressed button.
    auto fill = [&](const Img32& W, std::initializer_list<std::pair<int, int>> targets) {
        for (const auto& [frame, shift] : targets)
            fillFace(W, d.frames, frame * h + shift);
    };
    if (!part.lampHalves && !part.pictures) {
        fill(filled(w, h, cu), {{0, 0}, {4, 0}});
        Img32 W = filled(w, h, c1);
        if (!mask1.isEmpty())
            mask1.modulateStretch(W, 0, 0, w, h);
        // Frames 3 and 7 are offered to lamp 1 first, so lamp 2's fill further down only gets the
        // face pixels still in the key colour.
        fill(W, {{1, 0}, {3, 0}, {5, 0}, {7, 0}});
        W = filled(w, h, c2);
        if (!mask2.isEmpty())
            mask2.modulateStretch(W, 0, 0, w, h);
        fill(W, {{2, 0}, {3, 0}, {6, 0}, {7, 0}});
    } else if (!part.lampHalves) {
        Img32 W = filled(w, h, kButtonClearKey);
        drawPicture(W, pic1, 0, pic1.height, 0, h);
        fill(W, {{1, 0}, {3, 0}, {5, 1}, {7, 1}});
        W = filled(w, h, kButtonClearKey);
        drawPicture(W, pic2, 0, pic2.height, 0, h);
        fill(W, {{2, 0}, {3, 0}, {6, 1}, {7, 1}});
        W = filled(w, h, kButtonClearKey);
        drawPicture(W, picU, 0, picU.height, 0, h);
        fill(W, {{0, 0}, {4, 1}});
    } else if (!part.pictures) {
        fill(filled(w, h, cu), {{0, 0}, {4, 0}});
        Img32 W = filled(w, h, cu);
        // With split lamps, lamp 1 colours the upper half and lamp 2 the lower one. For an odd
        // height the extra row goes to the lower half.
        W.fillRect(0, 0, w, h / 2, c1);
        if (!mask1.isEmpty())
            mask1.modulateStretch(W, 0, 0, w, h / 2);
        fill(W, {{1, 0}, {5, 0}});
        W = filled(w, h, cu);
        W.fillRect(0, h / 2, w, h, c2);
        if (!mask2.isEmpty())
            mask2.modulateStretch(W, 0, h / 2, w, h);
        fill(W, {{2, 0}, {6, 0}});
        fill(filled(w, h, c2), {{3, 0}, {7, 0}});
    } else {
        Img32 W = filled(w, h, cu);
        drawPicture(W, picU, 0, picU.height, 0, h);
        fill(W, {{0, 0}, {4, 1}});
        W = filled(w, h, kButtonClearKey);
        drawPicture(W, pic1, 0, pic1.height / 2, 0, h / 2);
        fill(W, {{1, 0}, {5, 1}});
        W = filled(w, h, kButtonClearKey);
        drawPicture(W, pic2, pic2.height / 2, pic2.height, h / 2, h);
        fill(W, {{2, 0}, {6, 1}});
    }

    const std::u16string caption = layoutTextToWide(part.common.caption);
    if (!part.pictures && !caption.empty() && part.common.font.set) {
        GdiCanvas canvas;
        // The caption goes onto the whole strip after the fills, which would otherwise miss the
        // face pixels it covers. If this canvas cannot be created, setup carries on without a
        // caption.
        if (canvas.create(w, 8 * h)) {
            canvas.writePixels(d.frames);
            canvas.setFont(part.common.font);
            canvas.setBrush(kVclBlack, true);
            const int X = textX + part.captionDx, Y = textY + part.captionDy;
            for (int i = 0; i < 8; ++i) {
                int l = 0, t = 0, r = w, b = h;
                // The first call only measures, and it is repeated per frame because the rectangle
                // is overwritten with the drawing position.
                const int th = canvas.drawText(caption, l, t, r, b,
                                               textfmt::CalcRect | textfmt::WordBreak | textfmt::Centre |
                                                   textfmt::NoPrefix);
                const int tw = r - l;
                const int shift = i >= 4 ? 1 : 0;
                l = X - tw / 2;
                // The added 1 makes up for the pixel lost when halving an odd size: a text 21 wide
                // centred on 30 runs from 20 to 41. Even sizes get one spare pixel.
                r = tw / 2 + X + 1;
                t = i * h + Y - th / 2 + shift;
                b = i * h + th / 2 + Y + 1 + shift;
                canvas.drawText(caption, l, t, r, b,
                                textfmt::WordBreak | textfmt::Centre | textfmt::NoPrefix);
            }
            canvas.readPixels(d.frames);
            canvas.release();
        }
    }
    d.frames.keyOut(kButtonClearKey);
    // Each lamp's frames keep only their own half, so that blending one lamp leaves the other's
    // half of the output alone.
    if (part.lampHalves) {
        for (int f : {1, 5})
            d.frames.fillRect(0, f * h + h / 2, w, (f + 1) * h, 0);
        for (int f : {2, 6})
            d.frames.fillRect(0, f * h, w, f * h + h / 2, 0);
    }
    d.level[0] = d.level[1] = 0;
    d.shown[0] = d.shown[1] = 0;
    d.litMask = 0;
    d.down = false;
    // Has to be set before compose(), which returns at once while ready is false.
    d.ready = true;
    d.compose();
    return true;
}

void ButtonDraw::setLamp(int lamp, bool on, std::uint8_t value)
{
    if (!ready || (lamp != 0 && lamp != 1))
        return;
    // The level is stored even for a lamp being switched off, but compose() uses only the levels
    // of lamps in litMask.
    level[lamp] = value;
    if (on)
        litMask |= 1 << lamp;
    else
        litMask &= ~(1 << lamp);
    compose();
}

void ButtonDraw::setDown(bool pressed)
{
    // An unchanged state returns early. After a real change the lit levels usually equal those
    // shown, and compose() then rebuilds the picture from the unlit frame of the new position.
    if (!ready || pressed == down)
        return;
    down = pressed;
    compose();
}

void ButtonDraw::compose()
{
    if (!ready)
        return;
    const int b = down ? 4 : 0;
    const int h = height;
    auto over = [&](int frame) { output.drawOver(0, 0, frames, 0, frame * h, width, h); };
    auto blend = [&](int frame, int opacity) {
        frames.blit(output, 0, 0, 0, frame * h, width, (frame + 1) * h, true, opacity);
    };
    if (litMask == 0) {
        over(b);
        shown[0] = shown[1] = 0;
        return;
    }
    // Split lamps start again from the unlit frame on each call. With shown at 0, the brightening
    // formula reduces to the plain level, f * 255 / 255 = f.
    if (lampHalves) {
        over(b);
        shown[0] = shown[1] = 0;
    }
    for (int i = 0; i < 2; ++i) {
        if (!(litMask & (1 << i)))
            continue;
        const int f = level[i], g = shown[i];
        if (g < f) {
            // The output already contains the share g of the lit frame, so only part of the
            // remaining unlit share is replaced. Going from 100 to 200 needs opacity 100 * 255 /
            // 155 = 164. The divisor cannot be zero, as g is below f and f is at most 255.
            blend(b + 1 + i, (f - g) * 255 / (255 - g));
        } else if (g == f) {
            over(b);
            blend(b + 1 + i, f);
        } else {
            // Dimming blends the unlit frame back in: from 200 to 100 takes 100 * 255 / 200 = 127,
            // which leaves about half of the lit share. Here g is above f and so never zero.
            blend(b, (g - f) * 255 / g);
        }
        shown[i] = static_cast<std::uint8_t>(f);
    }
}
