#pragma once
// Flat renderer of a 16-character alphanumeric display at layout resolution: style 25 draws every
// code's segments once into an atlas and copies a cell per changed character; style 7 cuts glyphs
// out of the layout's picture of 64 characters. Made by the Cabinet as a shared object, held in
// its `AlphaSlot`; GUI thread only.
#include "render/alphastyle.h"
#include "render/core/img32.h"
#include "render/core/polyfill.h"

#include <array>
#include <cstdint>

class AlphaDraw : public AlphaStyle {
public:
    // Largest single image set-up makes (the atlas is 64 cells wide); beyond it set-up fails.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
    static constexpr std::int32_t kMaxSide = 32768;

    bool ready = false;
    std::int32_t style = 25;
    std::int32_t width = 0, height = 0;
    std::int32_t count = 16;
    bool reversed = false; // position 0 leftmost (otherwise rightmost)
    std::int32_t brightnessIndex = 0;
    std::int32_t brightness = 255;
    std::array<std::int32_t, 16> shown{};
    bool drawnOnce = false;
    Img32 output;
    Img32 litLayer;     // lit segments or glyphs of all cells
    Img32 base;         // background with every cell's unlit pattern
    Img32 unlitCell;    // style 25: one cell, all segments dim; style 7: the dim base
    Img32 atlas;        // style 25: 64 cells of lit glyphs; style 7: the keyed glyph picture
    Img32 segmentStrip; // 16 cells, cell k holding lit segment k (k = 0..14)
    std::uint32_t onColour = 0xFF00FF00, dimColour = 0xFF002000, background = 0xFF000000;
    float thickness = 2, gap = 0, marginX = 5, marginY = 4, slant = 5, centreRatio = 48, bevel = 90;
    std::int32_t font = 1;
    std::int32_t pitch = 0, offset = 0;
    bool sixteenSegment = true;
    float left = 0, top = 0, right = 0, bottom = 0; // segment box inside a cell
    std::array<std::int32_t, 16> cellValue{};
    std::array<gr32::Rect, 64> glyphRects{};
    std::array<gr32::Rect, 16> cellRects{};
    std::uint32_t glyphColour = 0xFF00FF00;
    std::int32_t glyphWidth = 17;
    std::int32_t dimLevel = 70;
    Img32 fontPicture;
    Img32 dimmedBase;
    std::array<std::int32_t, 16> newValues{};
    std::array<std::int32_t, 16> lastGlyph{};

    AlphaDraw() = default;
    // Makes the renderer and runs setup(); check `ready`.
    explicit AlphaDraw(const AlphaSlot& slot) { setup(slot); }

    bool setup(const AlphaSlot& slot) override;
    void update(const AlphaFrame& frame) override;
    const Img32& image() const override { return output; }

    // Steps of the two styles; public so that their pieces can be checked on their own.
    bool buildSegmentFont();
    bool buildSegments();
    void composeCells(const AlphaFrame* frame);
    void drawRawSegments(std::int32_t value, const gr32::Rect& cell);
    void composeOutput();
    void buildGlyphFont();
    void composeGlyphs();
    void drawGlyph(int glyph, int position);
    void composeGlyphOutput();

private:
    bool addVertex(gr32::FixedPolygon& polygon, float x, float y) const;
    double slantTan_ = 0;
};

// Copies rect `from` of source into target at (x, y), clipped: mode 0 plain copy (transparent pixels
// too), 1 blendMasterAlpha at opacity, 2 per-channel saturating add with the alphas ORed.
void copyCell(const Img32& source, const gr32::Rect& from, Img32& target, int x, int y, int mode,
              int opacity);
