#pragma once
// Renderers of the light-emitting diodes of a machine front: a single LED lit at a brightness,
// a colour LED whose colour follows up to three channels or a colour value, and the colour LED
// matrix that the machine refreshes as whole frames. Plain records held by the cabinet through
// shared pointers; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/core/softdisc.h"

#include <array>
#include <cstdint>

// Unit and pen width of a single LED's drawing, from its width.
struct LedGeometry {
    int unit = 1;
    int pen = 1;
};
LedGeometry ledGeometry(int width);

struct LedDraw {
    bool ready = false;
    std::int32_t width = 0, height = 0;
    std::int32_t segmentBit = -1;
    std::int32_t lit = 0; // the masked bit when set through setBit
    std::int32_t level = 255;
    Img32 litImage, unlitImage, output;

    bool setup(const tamb::LayoutLed& entry);
    void set(bool lit, int level);
    void setBit(std::uint16_t segmentWord);
    void redraw();
    // The Cabinet's name for an LED tied to a digit segment.
    void setFromDigit(std::uint16_t segmentWord) { setBit(segmentWord); }
};

struct RgbLedDraw {
    bool ready = false;
    bool singleChannel = true;
    std::int32_t width = 0, height = 0;
    std::array<std::uint32_t, 16> colours{}; // colours[0] unlit, else per lit-channel combination
    std::uint32_t litBits = 0;
    std::uint32_t colourWord = 0; // 0x00RRGGBB levels (channel 0 red), or the colour itself
    Img32 litTemplate, unlitTemplate, output;

    // The body colour the templates are drawn in, replaced by the current colour.
    static constexpr std::uint32_t kBodyColour = 0xFFCDCECCu;

    bool setup(const tamb::LayoutRgbLed& entry);
    void setChannel(int channel, bool lit, int level);
    void redraw();
};

struct BfmColourLedDraw {
    bool ready = false;
    std::int32_t pitch = 7;
    std::int32_t rowReturn = 0;
    std::uint32_t background = 0xFF000000u;
    std::int32_t cellLeft = 0, cellTop = 0, cellRight = 0, cellBottom = 0;
    std::array<std::uint8_t, 384> previous{};
    std::array<std::int32_t, 6> groupValue{};
    std::array<std::int32_t, 6> groupChanged{};
    std::array<Img32, 4> dots;
    std::array<std::int32_t, 4> dotOpacity{255, 255, 255, 255};
    Img32 output;

    static constexpr int kFrameBytes = 48;

    bool setup(const tamb::LayoutColourLed& entry);
    // data: 48 bytes (8 rows of 6), or null to redraw every cell from the kept frame.
    void update(const std::uint8_t* data, const std::uint8_t groups[6]);
};
