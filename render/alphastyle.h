#pragma once
// The 16-character alphanumeric displays as the Cabinet drives them: the per-paint display state
// (`AlphaFrame`), the slot that holds a display's layout entry and its two renderers (`AlphaSlot`,
// adopted by the Cabinet as `Cabinet::AlphaSlot`), and the interface both renderers implement
// (`AlphaStyle`). GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <memory>

// One display state: per position the machine's raw value (code in bits 0-5, "," or "." in bits
// 8-15, bit 16 a device segment word, bits 17/18 blank) and the segment word it shows.
struct AlphaFrame {
    struct Char {
        std::int32_t raw = 32;
        std::int32_t segments = 0;
    };
    std::int32_t count = 16;
    std::int32_t brightness = -1; // index 0..31; -1 when the machine gave none
    std::array<Char, 16> chars{};
};

class AlphaDraw;
class AlphaReal;

// Rectangle of one character position in layout pixels of the display.
struct AlphaCellRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const AlphaCellRect&) const = default;
};

// The Cabinet's state of one alphanumeric display: a copy of its layout entry (the display index
// in `entry.number`), the flat renderer (always made) and the realistic one (made while painting,
// remade when the paint scale changes). Owned by the Cabinet.
struct AlphaSlot {
    tamb::LayoutAlpha entry;
    std::shared_ptr<AlphaDraw> draw;
    std::shared_ptr<AlphaReal> real;

    // Position n's rectangle: style 25 cells are `pitch` wide from `offset`, other styles split the
    // width evenly; not reversed puts position 0 rightmost. Saturates instead of overflowing.
    AlphaCellRect cellRect(int n) const;
};

// Interface of the alphanumeric renderers. update() is called on every paint and redraws only
// what changed; image() is the current picture.
class AlphaStyle {
public:
    virtual ~AlphaStyle();
    virtual bool setup(const AlphaSlot& slot) = 0;
    virtual void update(const AlphaFrame& frame) = 0;
    virtual const Img32& image() const = 0;
};

// The display state of one paint from the machine's sixteen raw values (all blank when null) and
// brightness index.
[[nodiscard]] AlphaFrame makeAlphaFrame(const AlphaSlot& slot, const std::int32_t values[16],
                                        std::int32_t brightness);
// The Cabinet's name for the same.
[[nodiscard]] inline AlphaFrame buildAlphaState(const AlphaSlot& slot, const std::int32_t values[16],
                                                std::int32_t brightness)
{
    return makeAlphaFrame(slot, values, brightness);
}
