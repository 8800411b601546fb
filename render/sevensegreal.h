#pragma once
// Realistic seven-segment digit: a shaded body, unlit segments in a warm grey tinted toward the lit
// colour, lit segments with a whitened core, rounded corners, slant, decimal point and a soft glow,
// rendered at a chosen scale into `image` whenever the state changes. Coverage and depth of every
// outline are measured once at set-up. The cabinet owns the record (shared); a new scale means a
// new record.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <vector>

struct SevenSegReal {
    // Largest image rendered; 19 float planes of this many pixels are kept.
    static constexpr std::int32_t kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 21;

    bool ready = false;
    bool lampDriven = false; // the entry's programmable flag; drawing does not use it
    std::int32_t width = 0, height = 0;
    float thickness = 3, spacing = 1;
    float slopeTan = 0;
    float boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    bool dpRight = true, dpOn = false, dpOff = false, zeroOn = false, autoDp = false;
    std::array<std::int32_t, 16> segmentLamps{};
    std::array<std::uint8_t, 16> levels{};
    std::uint32_t litMask = 0;
    float onR = 1, onG = 0, onB = 0;
    float baseR = 0, baseG = 0, baseB = 0;
    bool tinted = false;
    float gainR = 1, gainG = 1, gainB = 1;
    float unlitR = 0, unlitG = 0, unlitB = 0;
    float scale = 1;
    bool hasBox = false;
    std::array<float, 4> box{};
    std::int32_t pixelWidth = 0, pixelHeight = 0;
    // Outlines 0..6 are segments a..g, 7 the decimal point, 8 a second, never lit dot on the
    // other side when it fits.
    std::array<std::vector<float>, 9> coverage;
    std::array<std::vector<float>, 9> depth; // 0 at the edge, 1 half a thickness in
    std::vector<float> body;
    Img32 image;
    std::uint64_t renderCount = 0; // renders since set-up, for the owner's statistics

    // tintMode 1 tints body and unlit segments toward the background colour. digitBox, when given,
    // is left, top, right, bottom in layout units.
    bool setup(const tamb::LayoutSevenSeg& entry, int tintMode, float scale, const float* digitBox);
    void setSegment(int k, bool on, int level);
    void setState(int mask, const std::uint8_t* levels);
    // Name the cabinet uses for one segment of a lamp-driven digit.
    void setDigit(int segment, bool lit, int level) { setSegment(segment, lit, level); }

    bool buildMasks(const tamb::LayoutSevenSeg& entry);
    void render();

private:
    std::vector<float> glow_;
};
