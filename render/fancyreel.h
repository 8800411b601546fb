#pragma once
// Renderer of a stepper reel seen as a drum: the band wrapped round a cylinder and projected,
// with up to 15 lamps (five rows of three) lighting it from behind, win lines, a border, shading
// and a front picture. Whole steps are rendered once into a cache, each when it is first shown;
// fractional positions on demand. Plain record held by the cabinet through a shared pointer; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <vector>

// How many symbols one drag or smooth step may move a drum at most; 0 = no limit. Set by the
// cabinet from the "LimitDrag" setting when it builds its renderers.
int& fancyReelDragLimit();

struct FancyReelDraw {
    // Settings
    std::int32_t width = 0, height = 0;
    std::int32_t stops = 16;
    std::int32_t steps = 96;
    std::int32_t stepsPerUpdate = 1;
    std::int32_t offset = 0;
    std::int32_t lineOffset = 0;
    bool horizontal = false;
    bool reversed = false;
    bool lampsShown = false;
    bool customLamps = false;
    bool mirrored = false;
    bool opaque = false;
    std::int32_t inset = 0;
    std::int32_t filter = 6;
    std::int32_t glowLevel = 64;
    std::array<std::int32_t, 15> lampNumber{-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};

    // Derived and state
    bool ready = false;
    std::int32_t visibleHundredths = 800;
    std::uint32_t lampBase = 0;
    std::uint32_t keyColour = 0;
    float radius = 0;
    float symbolLength = 0;
    std::int32_t bandLength = 0; // projection length along the scroll axis
    std::vector<float> lineOffsets;
    std::array<std::int32_t, 6> rowEdge{};
    std::array<gr32::Rect, 6> lampRect{}, outRect{};
    gr32::Rect lampWindow{}, outWindow{};
    std::vector<std::int32_t> stepMap; // steps x len projection lines
    std::int32_t current = 0;
    bool moving = false;
    std::uint32_t litMask = 0;
    std::array<std::uint8_t, 15> level{};
    std::array<std::uint32_t, 15> colour{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                         0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                         0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    Img32 band, projection, lampLayer, glow, shading, winLines, front, display;
    std::array<Img32, 3> lampPicture;
    std::array<Img32, 15> lampGlyph;
    std::vector<Img32> frames; // one per step, empty until the step is first shown
    bool shadingOn = false, winLinesOn = false, frontScaled = false, frontHidden = false;

    // Below this the window's sine leaves the drum without a usable radius.
    static constexpr double kMinSpanSine = 1e-2;

    bool setup(const tamb::LayoutFancyReel& entry);
    void setPosition(int position);
    void scrollBy(float steps);
    void setLamp(int lamp, bool on, int level);
    void setLampColour(int lamp, std::uint32_t rgb);
    void showCurrent();
    // The Cabinet's names.
    void setStepPosition(int position) { setPosition(position); }
    void refresh() { showCurrent(); }

private:
    int lineCount() const { return horizontal ? width : height; }
    int mirrorLamp(int lamp) const;
    // The whole-step frame k, rendered into the cache on first use.
    const Img32& frame(int k);
    void buildGlyph(int lamp);
    void buildLampLayer();
    void renderLines(Img32& target, const std::int32_t* lines) const;
    void finishFrame(Img32& target) const;
    void lightLamps(Img32& target) const;
    void drawFront(Img32& target) const;
    void drawWinLines(const tamb::LayoutFancyReel& e);
};
