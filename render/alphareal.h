#pragma once
// Realistic renderer of a 16-character alphanumeric display at screen resolution: rounded
// segments measured by signed distance, lit segments whitened towards their centre line and
// glowing, unlit ones faint in the dim colour, two grid wires, a fine mesh and a reflection on the
// glass. Glyph-picture displays are drawn by an inner `AlphaDraw`, enlarged and given the same
// glow. Made by the Cabinet per paint scale and held in its `AlphaSlot`; GUI thread only.
#include "render/alphadraw.h"
#include "render/alphastyle.h"
#include "render/core/img32.h"
#include "render/core/segoutline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AlphaReal : public AlphaStyle {
public:
    // Largest image rendered, and the most coverage samples kept over all cells and segments.
    static constexpr std::int32_t kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
    static constexpr std::int64_t kMaxSamples = std::int64_t{1} << 23;

    // Coverage (0..1) and depth (0 at the edge, 1 on the centre line) of one segment, kept over
    // the segment's own box of image pixels; zero everywhere outside it.
    struct SegmentPlane {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        std::vector<float> coverage, depth;
    };
    struct Cell {
        std::int32_t left = 0, width = 0; // image columns the cell covers
        std::array<SegmentPlane, 20> segments;
    };

    bool ready = false;
    std::int32_t style = 25;
    std::int32_t width = 0, height = 0;
    std::int32_t scaledWidth = 0, scaledHeight = 0;
    std::int32_t count = 16;
    float scale = 1.0f;
    float thickness = 2.0f;
    std::array<float, 3> onRgb{}, dimRgb{}, backgroundRgb{};
    std::array<Cell, 16> cells;
    std::vector<float> wires; // scaledWidth x scaledHeight
    std::vector<float> mesh;  // scaledWidth x scaledHeight
    std::array<std::int32_t, 16> segmentWords{};
    std::int32_t level = 255;
    bool drawnOnce = false;
    Img32 output;
    std::shared_ptr<AlphaDraw> glyphRenderer;
    std::array<std::int32_t, 16> glyphValues{};
    std::int32_t glyphBrightness = -2;
    std::array<gr32::SegOutline, 20> outlines;
    std::uint64_t renderCount = 0; // renders since set-up

    bool setup(const AlphaSlot& slot) override { return setup(slot, 1.0f); }
    // scale: screen pixels per layout pixel; not above 0.25 (or not a number) counts as 1.
    bool setup(const AlphaSlot& slot, float scale);
    void update(const AlphaFrame& frame) override;
    const Img32& image() const override { return output; }

    void buildOutlines(const tamb::LayoutAlpha& entry);
    void renderSegments();
    void renderGlyphs();

private:
    float y0_ = 0, y1_ = 0, tan_ = 0;
    std::vector<float> shape_, lit_, depth_, glow_, whiten_;
};
