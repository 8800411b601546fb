#pragma once
// Renderers of the parts of a machine front that do not move: bitmaps, borders, frames, check
// boxes and labels. Each record turns its layout entry into finished pictures once, when the
// cabinet builds the front; the cabinet owns the records (shared) and composes their pictures.
// A set-up that returns false leaves the record not ready, and the cabinet drops it.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/partinputs.h"

#include <cstdint>

// Colour of the frame's pixels that nothing was drawn on.
inline constexpr std::uint32_t kFrameClearKey = 0xFFFFFF00u;

// The most memory one reel renderer's pictures may take; a layout that asks more fails set-up.
inline constexpr std::int64_t kReelBudgetBytes = std::int64_t{1} << 30;

// A reel position modulo its step count, never negative: positions run backwards past 0.
inline std::int64_t wrapReelStep(std::int64_t v, std::int64_t n)
{
    const std::int64_t r = v % n;
    return r < 0 ? r + n : r;
}

struct BitmapDraw {
    bool ready = false;
    bool transparent = false; // the picture keeps its own alpha
    Img32 image;

    static bool setup(BitmapDraw& d, const BitmapPart& part);
    static bool setup(BitmapDraw& d, const tamb::LayoutBitmap& entry);
};

struct BorderDraw {
    bool ready = false;
    Img32 image;

    static bool setup(BorderDraw& d, const BorderPart& part);
    static bool setup(BorderDraw& d, const tamb::LayoutBorder& entry);
};

struct FrameDraw {
    bool ready = false;
    Img32 image;

    static bool setup(FrameDraw& d, const FramePart& part);
    static bool setup(FrameDraw& d, const tamb::LayoutFrame& entry);
};

struct CheckboxDraw {
    bool ready = false;
    Img32 image;

    // background: the piece of the front under the check box, or null.
    static bool setup(CheckboxDraw& d, const CheckboxPart& part, const Img32* background);
    static bool setup(CheckboxDraw& d, const tamb::LayoutCheckbox& entry, const Img32* background);
};

struct LabelDraw {
    bool ready = false;
    bool hasLamp = false;
    bool lit = true;
    std::int32_t lamp = -2;
    Img32 litImage;   // the caption
    Img32 unlitImage; // the blank

    static bool setup(LabelDraw& d, const LabelPart& part, const Img32* background);
    static bool setup(LabelDraw& d, const tamb::LayoutLabel& entry, const Img32* background);
};

// A label without a lamp is always lit; one with a lamp follows `on`.
void setSlotLampFlag(LabelDraw& label, bool on);

// Draws the 14 x 14 check box glyph with its vertical position centred on `height`, and the
// caption to its right, into target (made opaque).
bool drawCheckboxGlyph(const CheckboxPart& part, int width, int height, Img32& target);

// Horizontal and vertical one-pixel lines on an image: start pixel drawn, end pixel left out,
// pixels outside the target skipped. A diagonal target only moves the pen.
struct PixelPen {
    Img32* target = nullptr;
    std::uint32_t colour = 0;
    int x = 0, y = 0;

    void moveTo(int nx, int ny)
    {
        x = nx;
        y = ny;
    }
    void lineTo(int nx, int ny);
};

// True when a part of this size can be drawn: positive, and within the image size cap.
bool drawableSize(std::int64_t width, std::int64_t height);
