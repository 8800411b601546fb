#pragma once
// Video monitors on the machine front. AceVideoDraw holds the ACE video board's 256 x 512 frame
// resampled to its component. M1VideoDraw shows the M1 video board's 640 x 300 frame
// scaled to its component with a picture laid over it; Mpu4VideoDraw shows the MPU4 video
// board's 504 x 296 frame stretched, or keystoned through a projective warp when its top edge
// is skewed. Plain records owned by the cabinet through shared pointers.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/core/quadmap.h"

#include <cstddef>
#include <cstdint>

struct M1VideoDraw {
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 300;

    Img32 output;
    // The last frame: 640 x 300, or 300 x 640 when the monitor stands on its side.
    Img32 frame;
    Img32 overlay;
    std::int32_t filter = 0;
    bool portrait = false;
    std::int32_t lastFrame = -1;

    // False (nothing drawn) for a component too large to draw.
    bool setup(const tamb::LayoutVideoScreen& entry);
    // Scales frame onto output and merges the overlay over it.
    void render();
    void compose() { render(); }
    // Copies a 640 x 300 frame from the board (turned a quarter clockwise when portrait) and
    // redraws, unless this frame number was copied last. False when nothing changed.
    bool copyFrame(const std::uint32_t* pixels, std::size_t count, std::int32_t number);
};

struct Mpu4VideoDraw {
    static constexpr int kFrameWidth = 504;
    static constexpr int kFrameHeight = 296;

    Img32 image;
    bool warp = false;
    QuadMap quad;

    // Left skew first: the top-left corner moves right by leftSkew, the top-right by rightSkew.
    // False (an empty image) for a size that cannot be drawn.
    bool setup(int width, int height, int leftSkew, int rightSkew);
    // Draws a frame into the image; with skew the frame's outermost pixels are made transparent
    // first, so that the warped picture fades out at its edges.
    void draw(Img32& frame);
    void setFrame(Img32 frame) { draw(frame); }
};

struct AceVideoDraw {
    static constexpr int kFrameWidth = 256;
    static constexpr int kFrameHeight = 512;

    // The component's picture, frames resampled into it by the cabinet.
    Img32 image;

    // A picture of the component's size (a side below 0 counts as 0) filled with 0; false (an
    // empty picture) for a size too large to draw.
    bool setup(int width, int height);
};
