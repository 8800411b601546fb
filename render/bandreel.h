#pragma once
// Renderer of a band reel: a flat strip of symbols scrolling behind a rectangular window, with up
// to 40 lamps lighting the window's cells from behind. Plain record held by the cabinet through
// a shared pointer; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>

struct BandReelDraw {
    bool ready = false;
    std::int32_t width = 0, height = 0;
    std::int32_t stops = 0;
    std::int32_t steps = 0;
    std::int32_t view = 0; // cells shown, 1..10
    std::int32_t offset = 0;
    std::int32_t borderWidth = 0;
    bool horizontal = false;
    bool reversed = false;
    bool lampsShown = false;
    std::uint32_t lampMaskA = 0; // lamps 0-23
    std::uint32_t lampMaskB = 0; // lamps 24-39
    std::array<std::uint8_t, 40> lampLevel{};
    std::array<std::int32_t, 40> lampNumber{};
    std::uint32_t lampBase = 0;
    std::int32_t windowLength = 0;
    std::int32_t bandLength = 0;
    std::int32_t lastPosition = 0;
    Img32 strip;
    Img32 window;
    Img32 lampLayer;
    std::array<gr32::Rect, 10> cellRect{};
    gr32::Rect windowRect{};
    Img32 maskA, maskB;
    Img32 border;
    Img32 overlay;
    Img32 output;

    bool setup(const tamb::LayoutReelVariant& entry);
    void setLamp(int lamp, bool on, int level);
    const Img32& image(int position);
    // The Cabinet's name for image().
    const Img32& frameAt(int position) { return image(position); }

private:
    bool lampLit(int lamp) const;
    void redrawCell(int cell);
    void placeWindow(std::int64_t start);
};

// Moves the window to a position without recording it (reel drags and sub-step offsets).
void reelDragTo(BandReelDraw& reel, int position);
