/*
 * Builds the finished pictures of the fixed parts of a machine front. Each setup checks the part's
 * size, draws into a working image, through a GdiCanvas for text and frames or PixelPen for the
 * check box, and sets `ready` only at the end. Where a part must show what lies behind it, the
 * frame uses a key colour, while check boxes and transparent labels are drawn twice, on a base and
 * on its inverse, and compared. After set-up only a label's lit flag changes.
 */
#include "render/staticparts.h"

#include "render/core/argb.h"
#include "render/gdicanvas.h"
#include "render/syscolours.h"

namespace {

constexpr std::int32_t kVclWhite = 0x00FFFFFF;
constexpr std::int32_t kVclBlack = 0;

// base, or the background when it has exactly the part's size.
Img32 baseImage(int w, int h, const Img32* background)
{
    // A background of another size could not be compared pixel by pixel, so plain button face is
    // used instead. The result is a copy the caller may draw on.
    if (background != nullptr && background->width == w && background->height == h)
        return *background;
    Img32 base;
    base.setSize(w, h, vclColourToArgb(kClBtnFace));
    return base;
}

// Flipping every colour bit makes each pixel differ from the base, so no drawn colour can equal
// both; alpha is kept.
Img32 invertedColours(const Img32& img)
{
    Img32 out = img;
    for (auto& p : out.pixels)
        p ^= 0x00FFFFFFu;
    return out;
}

// Pixels untouched in both passes (A still the base colour, B still its inverse) become
// transparent; every other pixel is A's, made opaque. This reveals every drawn pixel, whatever
// colour the background had.
Img32 differenceMatte(const Img32& a, const Img32& base, const Img32& b)
{
    Img32 out;
    out.setSize(a.width, a.height, 0);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        // Say the base is 0x202020 and its inverse 0xDFDFDF. Text drawn in 0x202020 matches the
        // base in A, but B then holds 0x202020 instead of 0xDFDFDF, so the pixel is kept. Alpha is
        // left out of the comparison because the passes are made opaque. All three images must
        // have the same size, since one index serves them all.
        const std::uint32_t bc = base.pixels[i] & 0x00FFFFFFu;
        const bool untouched =
            (a.pixels[i] & 0x00FFFFFFu) == bc && (b.pixels[i] & 0x00FFFFFFu) == (bc ^ 0x00FFFFFFu);
        out.pixels[i] = untouched ? 0u : (a.pixels[i] | 0xFF000000u);
    }
    return out;
}

// Draws a caption through a canvas into target. checkbox: left-aligned at x = 20 beside the
// glyph, else centred across the width; vertically centred either way. False when no canvas.
bool drawCaption(Img32& target, const FontRecord& font, const std::u16string& text, bool checkbox)
{
    GdiCanvas canvas;
    if (!canvas.create(target.width, target.height))
        return false;
    canvas.writePixels(target);
    canvas.setFont(font);
    canvas.setBrush(kVclBlack, true);
    const int w = target.width, h = target.height;
    int l = 0, t = 0, r = w, b = h;
    // The first pass only measures: it returns the text height and shrinks the rectangle to the
    // text, which gives `used`. The second pass draws.
    const int th =
        canvas.drawText(text, l, t, r, b, textfmt::CalcRect | textfmt::WordBreak | textfmt::NoPrefix);
    const int used = r - l;
    // Centring inside a box exactly as wide as the text puts it flush left: a text 50 wide runs
    // from 20 to 70.
    if (checkbox) {
        l = 20;
        r = used + 20;
    } else {
        l = 0;
        r = w;
    }
    // For h = 21 and th = 15 the text takes rows 3 to 18. Text taller than the part gets a
    // negative top and loses rows at both ends.
    t = (h - th) / 2;
    b = (h + th) / 2;
    canvas.drawText(text, l, t, r, b, textfmt::Centre | textfmt::WordBreak | textfmt::NoPrefix);
    // The pixels have to be fetched before the canvas is released.
    canvas.readPixels(target);
    canvas.release();
    return true;
}

} // namespace

// Both sides are bounded before the multiplication, so the 64-bit product cannot overflow.
bool drawableSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

void PixelPen::lineTo(int nx, int ny)
{
    // With one coordinate equal, one step is 0 and the other walks straight to the end point. A
    // diagonal could step past (nx, ny) and never meet the loop's end condition.
    if (target != nullptr && (nx == x || ny == y)) {
        const int dx = nx > x ? 1 : (nx < x ? -1 : 0);
        const int dy = ny > y ? 1 : (ny < y ? -1 : 0);
        for (int px = x, py = y; px != nx || py != ny; px += dx, py += dy) {
            if (target->contains(px, py))
                target->pixel(px, py) = colour;
        }
    }
    x = nx;
    y = ny;
}

bool BitmapDraw::setup(BitmapDraw& d, const BitmapPart& part)
{
    d.ready = false;
    if (!part.common.present || !drawableSize(part.width, part.height))
        return false;
    d.transparent = part.transparent;
    const int w = part.width, h = part.height;
    // A picture that yields no image is not an error: the part becomes plain white.
    Img32 src = Img32::fromBmp(part.picture);
    if (src.isEmpty())
        src.setSize(w, h, 0xFFFFFFFFu);
    else if (!d.transparent)
        src.forceOpaque();
    Img32 work;
    work.setSize(w, h, 0xFFFFFFFFu);
    gr32::Rect clip{0, 0, w, h};
    if (!work.transfer({0, 0, w, h}, clip, src, {0, 0, src.width, src.height}, part.filter, 0, 0, 255))
        return false;
    if (d.transparent) {
        for (auto& p : work.pixels)
            p = argbMerge(p, 0);
    }
    d.image = std::move(work);
    // The overlay goes on after the stretch and is not scaled itself; it is laid from the top left
    // and cut to the part's size.
    const Img32 overlay = Img32::fromBmp(part.overlay);
    if (!overlay.isEmpty()) {
        const int ow = std::min(overlay.width, w), oh = std::min(overlay.height, h);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
                d.image.pixel(x, y) = argbMerge(overlay.pixel(x, y), d.image.pixel(x, y));
    }
    d.ready = true;
    return true;
}

bool BorderDraw::setup(BorderDraw& d, const BorderPart& part)
{
    d.ready = false;
    if (!part.common.present || !drawableSize(part.width, part.height))
        return false;
    // Unlike a bitmap, a border without a picture fails. The picture is not stretched, so area it
    // does not reach stays transparent.
    const Img32 pic = Img32::fromBmp(part.picture);
    if (pic.isEmpty())
        return false;
    d.image.setSize(part.width, part.height, 0);
    pic.blit(d.image, 0, 0, 0, 0, pic.width, pic.height, false, 255);
    d.ready = true;
    return true;
}

bool FrameDraw::setup(FrameDraw& d, const FramePart& part)
{
    d.ready = false;
    if (!part.common.present || !drawableSize(part.width, part.height))
        return false;
    const int w = part.width, h = part.height;
    // Filling with the key colour first lets keyOut below clear whatever the lines did not touch.
    Img32 work;
    work.setSize(w, h, kFrameClearKey);
    GdiCanvas c;
    if (!c.create(w, h))
        return false;
    c.writePixels(work);
    // The first colour goes to the left and top edges, so white there looks raised and shadow
    // there looks sunken.
    const std::int32_t first = part.raised ? kVclWhite : kClBtnShadow;
    const std::int32_t second = part.raised ? kClBtnShadow : kVclWhite;
    switch (part.shape) {
    case 0:
        c.setPenColor(first);
        c.moveTo(0, h - 1);
        c.lineTo(0, 0);
        c.lineTo(w - 1, 0);
        c.setPenColor(second);
        c.lineTo(w - 1, h - 1);
        c.lineTo(0, h - 1);
        break;
    // Two rectangles one pixel apart make a groove or ridge. The order matters: where they cross,
    // the one drawn last, in the first colour, stays on top.
    case 1:
        c.setPenColor(second);
        c.moveTo(1, 1);
        c.lineTo(w - 1, 1);
        c.lineTo(w - 1, h - 1);
        c.lineTo(1, h - 1);
        c.lineTo(1, 1);
        c.setPenColor(first);
        c.moveTo(0, 0);
        c.lineTo(w - 2, 0);
        c.lineTo(w - 2, h - 2);
        c.lineTo(0, h - 2);
        c.lineTo(0, 0);
        break;
    case 2:
    case 3: {
        // Shape 3 starts at h - 2 so that its second line still fits: height 20 uses rows 18 and
        // 19.
        const int y = part.shape == 2 ? 0 : h - 2;
        c.setPenColor(first);
        c.moveTo(0, y);
        c.lineTo(w - 1, y);
        c.setPenColor(second);
        c.moveTo(0, y + 1);
        c.lineTo(w - 1, y + 1);
        break;
    }
    case 4:
    case 5: {
        // The upright version of the same pair of lines: shape 5 in a width of 40 uses columns 38
        // and 39.
        const int x = part.shape == 4 ? 0 : w - 2;
        c.setPenColor(first);
        c.moveTo(x, 0);
        c.lineTo(x, h - 1);
        c.setPenColor(second);
        c.moveTo(x + 1, 0);
        c.lineTo(x + 1, h - 1);
        break;
    }
    // An unknown shape draws nothing, yet set-up succeeds with a fully transparent picture.
    default: break;
    }
    c.readPixels(d.image);
    c.release();
    d.image.keyOut(kFrameClearKey);
    d.ready = true;
    return true;
}

bool drawCheckboxGlyph(const CheckboxPart& part, int width, int height, Img32& target)
{
    if (target.width != width || target.height != height)
        return false;
    // The glyph takes rows t to t + 13: height 20 gives t = 4 and rows 4 to 17.
    const int t = (height - 12) / 2;
    PixelPen pen{&target, vclColourToArgb(kClBtnShadow), 0, 0};
    pen.moveTo(0, t + 12);
    pen.lineTo(0, t);
    pen.lineTo(13, t);
    pen.colour = vclColourToArgb(kVclWhite);
    pen.moveTo(13, t);
    pen.lineTo(13, t + 14);
    pen.moveTo(0, t + 13);
    pen.lineTo(14, t + 13);
    pen.colour = vclColourToArgb(kCl3DDkShadow);
    pen.moveTo(1, t + 11);
    pen.lineTo(1, t + 1);
    pen.lineTo(12, t + 1);
    pen.colour = vclColourToArgb(kCl3DLight);
    // Carries on from (12, t + 1), where the previous line ended without drawing that pixel. The
    // next line stops before x = 0 and so spares the outer left edge.
    pen.lineTo(12, t + 12);
    pen.lineTo(0, t + 12);
    target.fillRect(2, t + 2, 12, t + 12, vclColourToArgb(kVclWhite));
    if (part.ticked) {
        pen.colour = vclColourToArgb(kVclBlack);
        // The tick is made of columns three pixels high. These go down from x = 3 (rows t + 5 to t
        // + 7) to x = 5; the next four climb from x = 6 to x = 9 (rows t + 3 to t + 5).
        for (int i = 0; i < 3; ++i) {
            pen.moveTo(i + 3, t + i + 5);
            pen.lineTo(i + 3, t + i + 8);
        }
        for (int i = 0; i < 4; ++i) {
            pen.moveTo(i + 6, t - i + 6);
            pen.lineTo(i + 6, t - i + 9);
        }
    }
    // A missing caption or font is no failure; only a canvas that cannot be made is.
    bool ok = true;
    const std::u16string text = layoutTextToWide(part.common.caption);
    if (!text.empty() && part.common.font.set)
        ok = drawCaption(target, part.common.font, text, true);
    target.forceOpaque();
    return ok;
}

bool CheckboxDraw::setup(CheckboxDraw& d, const CheckboxPart& part, const Img32* background)
{
    d.ready = false;
    if (!part.common.present || !drawableSize(part.width, part.height))
        return false;
    const Img32 base = baseImage(part.width, part.height, background);
    Img32 a = base;
    Img32 b = invertedColours(base);
    // Both passes must draw exactly the same things, because any difference between them counts as
    // a drawn pixel.
    if (!drawCheckboxGlyph(part, part.width, part.height, a) ||
        !drawCheckboxGlyph(part, part.width, part.height, b))
        return false;
    d.image = differenceMatte(a, base, b);
    d.ready = true;
    return true;
}

bool LabelDraw::setup(LabelDraw& d, const LabelPart& part, const Img32* background)
{
    d.ready = false;
    if (!part.common.present || !drawableSize(part.width, part.height))
        return false;
    const int w = part.width, h = part.height;
    d.hasLamp = part.hasLamp;
    d.lamp = part.lamp;
    // A label with a lamp starts dark until setSlotLampFlag turns it on.
    d.lit = !d.hasLamp;
    const std::u16string caption = layoutTextToWide(part.common.caption);
    const bool drawText = !caption.empty() && part.common.font.set;
    const std::uint32_t c = part.hasColour ? part.colour : vclColourToArgb(kClBtnFace);
    // A transparent label keeps only its caption pixels, and its unlit picture is empty. With no
    // text the two passes stay untouched and the lit picture is empty as well.
    if (part.transparent) {
        const Img32 base = baseImage(w, h, background);
        Img32 a = base;
        Img32 b = invertedColours(base);
        if (drawText && (!drawCaption(a, part.common.font, caption, false) ||
                         !drawCaption(b, part.common.font, caption, false)))
            return false;
        a.forceOpaque();
        b.forceOpaque();
        d.litImage = differenceMatte(a, base, b);
        d.unlitImage.setSize(w, h, 0);
    } else {
        // An opaque label is a plate of colour `c` in both states, so switching the lamp only
        // shows or hides the caption.
        d.litImage.setSize(w, h, c);
        if (drawText && !drawCaption(d.litImage, part.common.font, caption, false))
            return false;
        d.litImage.forceOpaque();
        d.unlitImage.setSize(w, h, c);
    }
    d.ready = true;
    return true;
}

void setSlotLampFlag(LabelDraw& label, bool on)
{
    label.lit = !label.hasLamp || on;
}
