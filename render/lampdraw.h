#pragma once
// Renderer of one lamp component: up to twelve inputs tied to machine lamps or LEDs and thirteen
// looks (look 0 unlit, look k lit by input k) drawn once into a strip; the setter composes the
// output from the strip by brightness. Plain record held by the cabinet through a shared
// pointer; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct LampDraw {
    bool ready = false;
    // Drawn as a rectangle shape: every output pixel is opaque.
    bool opaque = false;
    bool layered = false;
    bool ledInputs = false;
    std::int32_t width = 0, height = 0;
    bool pictureMode = false;
    bool mixMode = false;
    Img32 strip;   // width x 13 * height, frame k at rows k * height onward
    Img32 output;  // width x height
    Img32 overlay; // laid over highlighted looks; empty when absent
    std::uint32_t litMask = 0;
    std::uint32_t drawnMask = 0;
    std::array<std::uint8_t, 12> level{};
    std::array<std::uint8_t, 12> drawnLevel{};
    std::array<std::uint8_t, 12> flag{}; // high byte of the last value: highlighted when not 0
    // (slot, number) of every input that carries a usable lamp or LED number.
    std::vector<std::pair<std::int32_t, std::int32_t>> inputs;

    // Shape corners beyond this are refused: a layout cannot make set-up build huge polygons.
    static constexpr std::int32_t kMaxVertices = 1000;

    // Draws the thirteen looks; false (and not ready) when the size is not drawable.
    bool setup(const tamb::LayoutLampDef& def);
    // value: low byte brightness, high byte highlight. n outside 0..11 is ignored.
    void setLamp(int n, bool lit, int value);
    void redraw();
    void drawFrame(const tamb::LayoutLampDef& def, int k, Img32& frame) const;
    void blendFrame(int k, int drawMode, int amount);

private:
    void drawStripFrame(int k, const gr32c::Mode& mode);
};
