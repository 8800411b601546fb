#pragma once
// Renderer of a layout push button with up to two lamps: every look is drawn once into a strip
// of eight frames (0-3 released, 4-7 pressed: unlit, lamp 1, lamp 2, both), and the visible
// picture is composed from the strip whenever the button moves or a lamp changes brightness.
// Held by the cabinet through a shared pointer; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/partinputs.h"

#include <cstdint>

// Marks the pixels outside the button; transparent in the finished frames.
inline constexpr std::uint32_t kButtonClearKey = 0xFFC9B1D3u;
// Marks the face to be filled (colour bits only).
inline constexpr std::uint32_t kButtonFaceKey = 0xFEFEF1u;

struct ButtonDraw {
    bool ready = false;
    bool option15 = false;
    bool down = false;
    std::int32_t width = 0, height = 0;
    std::int32_t shape = 0;
    std::int32_t lamp1 = -2, lamp2 = -2;
    std::uint8_t level[2] = {0, 0};
    std::uint8_t shown[2] = {0, 0};
    std::int32_t litMask = 0;
    bool lampHalves = false;
    Img32 frames; // width x 8 * height
    Img32 output; // width x height

    static bool setup(ButtonDraw& d, const ButtonPart& part);
    static bool setup(ButtonDraw& d, const tamb::LayoutButton& entry);
    void setLamp(int lamp, bool on, std::uint8_t value);
    void setDown(bool pressed);
    void compose();
};

// Draws one outline with its face key into work (w x h, made opaque); textX/textY receive the
// caption centre of the shape.
void drawButtonShape(Img32& work, int w, int h, int shape, bool down, int& textX, int& textY);

// Copies every visible pixel of work onto the face-key pixels of frames starting at `row`.
void fillFace(const Img32& work, Img32& frames, int row);
