#pragma once
// A SevenSegBlock component: a grid of up to 48 segment digits painted as one picture on a square
// canvas large enough for any rotation, each digit slanted about its own bottom edge and the block
// turned as a unit. Only segments whose bit changed are repainted, and only the changed digit's
// rectangle is copied to `output`. The cabinet owns the record (shared) and reads the maps.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/core/polyfill.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct SevenSegBlockDraw {
    static constexpr int kDigits = 48;
    // Largest canvas side; two canvases of this square are kept.
    static constexpr std::int32_t kMaxCanvas = 4096;

    struct DigitRecord {
        std::array<gr32::FixedPolygon, 16> segments;
        std::array<gr32::FixedPoint, 4> corners{}; // the mapped corners of the digit's bounds
        gr32::FixedPoint dpCentre{};
        std::int32_t lastPattern = 0; // the pattern last painted
        std::int32_t lastDpLit = 0;
        bool valid = false;
        std::array<std::int32_t, 4> cellRect{}; // x0, y0, x1, y1 on the canvas
        std::array<float, 4> digitBox{};        // left, top, right, bottom
    };

    bool ready = false;
    std::int32_t thickness = 3, spacing = 1;
    std::int32_t horzPercent = 64, vertPercent = 78;
    std::int32_t slant = 6, chop = 75, centre = 50, style = 0, angle = 0;
    std::int32_t rows = 1, columns = 1, rowSpacing = 0, columnSpacing = 0;
    std::int32_t cellWidthProp = 0, cellHeightProp = 0; // SSWidth, SSHeight
    std::int32_t offset = 0;                            // tenths of a layout unit added to every x
    std::int32_t cellWidth = 0, cellHeight = 0;
    std::uint32_t backColour = 0xFF000000u, onColour = 0xFFFF0000u, offColour = 0xFF303030u;
    std::uint32_t surround = 0;
    bool dpRight = true, sixteen = false;
    std::array<bool, kDigits> dpOn{}, programmable{}, zeroOn{}, autoDp{}, enabled{}, dpOff{};
    std::array<std::array<std::int32_t, 8>, kDigits> segmentLamps{};
    std::array<std::int32_t, kDigits> digitNumbers{};
    std::array<std::int32_t, kDigits> patterns{};
    std::int32_t level = 255;
    std::int32_t canvasSize = 0, canvasOffsetX = 0, canvasOffsetY = 0;
    std::array<float, 4> currentBox{};
    std::array<DigitRecord, kDigits> digits{};
    std::array<std::array<std::int32_t, 4>, kDigits> digitPixelRects{};
    Img32 work, output;
    std::vector<std::pair<std::int32_t, std::int32_t>> digitMap; // (digit, display digit)
    std::vector<std::pair<std::int32_t, std::int32_t>> lampMap;  // (digit * 8 + segment, lamp)

    bool setup(const tamb::LayoutSevenSegBlock& entry);
    void setSegment(int segmentIndex, bool on, int level);
    void setDigit(int digit, int pattern, const std::uint8_t* level);
    bool digitRects(int digit, std::int32_t cell[4], float box[4]) const;
    // Name the cabinet uses for one lamp-driven segment (input = digit * 8 + segment).
    void setSegmentLamp(int input, bool lit, int lvl) { setSegment(input, lit, lvl); }

    void layoutDigits();
    void redrawAll();
    gr32::FixedPolygonList buildBacking();
    void redrawDigit(int n);
    void copyDigit(int n);
    void buildDigitOutlines(int digit, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    gr32::FixedPoint mapPoint(float x, float y);
    gr32::FixedPoint rotatePoint(float x, float y);
    // Sets every pixel the polygons cover by more than 3/255 to backColour, without anti-aliasing.
    void maskPolygons(Img32& target, const gr32::FixedPolygonList& polygons, int q, bool nonZero);
    // Sets every pixel a decimal point of this radius reaches to backColour.
    void eraseDisc(gr32::FixedPoint centre, float radius, float softness);
    void maskCoverageSpan(Img32& target, int q, int y, int x, int count, const std::int32_t* coverage) const;

    // Set when a point did not fit 16.16; set-up then fails.
    bool geometryFault = false;
};
