/*
 * Sizes a picture for each monitor and draws board frames into it. Each setup clamps the size,
 * refuses one that is too large and leaves an empty picture, which the drawing code then skips. M1
 * frames are first copied into a frame the record keeps, and render rebuilds the output from that
 * frame and the overlay. MPU4 frames are not kept: draw reads the caller's frame and either
 * stretches it or sends it through the corner mapping that setup prepared.
 */
#include "render/videodraw.h"

#include "render/core/argb.h"

#include <algorithm>

namespace {

// An empty picture is fine here (the component is then not drawn); an oversized one is refused
// before anything is allocated.
bool fitsImage(std::int64_t w, std::int64_t h)
{
    // The sides arrive as 64-bit values, so 100000 x 100000 is compared as 10,000,000,000 instead
    // of overflowing an int.
    return w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

} // namespace

bool M1VideoDraw::setup(const tamb::LayoutVideoScreen& entry)
{
    const int w = std::max(entry.width, 0), h = std::max(entry.height, 0);
    filter = entry.quality == 1 || entry.quality == 2 ? entry.quality : 0;
    portrait = entry.vertical != 0;
    // Forgets the last frame number, so a board that repeats it after a new setup is still drawn.
    lastFrame = -1;
    if (!fitsImage(w, h)) {
        output = Img32{};
        return false;
    }
    output.setSize(w, h, 0xFF000000u);
    if (portrait)
        frame.setSize(kFrameHeight, kFrameWidth, 0xFF000000u);
    else
        frame.setSize(kFrameWidth, kFrameHeight, 0xFF000000u);
    overlay = Img32::fromBmp(entry.picture);
    // Puts the black frame and the overlay on the output at once, before a board frame arrives.
    render();
    return true;
}

void M1VideoDraw::render()
{
    if (output.isEmpty() || frame.isEmpty())
        return;
    gr32::Rect clip{0, 0, output.width, output.height};
    output.transfer({0, 0, output.width, output.height}, clip, frame, {0, 0, frame.width, frame.height},
                    filter, 0, 0, 255);
    // The overlay is laid at its own size from the top-left corner and is not scaled. Taking the
    // smaller sides crops a large overlay and leaves the rest of the output bare under a small
    // one.
    const int h = std::min(overlay.height, output.height), w = std::min(overlay.width, output.width);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            output.pixel(x, y) = argbMerge(overlay.pixel(x, y), output.pixel(x, y));
}

bool M1VideoDraw::copyFrame(const std::uint32_t* pixels, std::size_t count, std::int32_t number)
{
    constexpr std::size_t kPixels = std::size_t{kFrameWidth} * kFrameHeight;
    // These checks come before lastFrame is stored, so a rejected buffer does not use up its
    // number. Pixels beyond the first 192,000 are ignored.
    if (number == lastFrame || frame.isEmpty() || !pixels || count < kPixels ||
        static_cast<std::size_t>(frame.width) * frame.height != kPixels)
        return false;
    lastFrame = number;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * kFrameWidth + x];
            if (portrait)
                frame.pixel(kFrameHeight - 1 - y, x) = p;
            else
                frame.pixel(x, y) = p;
        }
    render();
    return true;
}

bool Mpu4VideoDraw::setup(int width, int height, int leftSkew, int rightSkew)
{
    const int w = std::max(width, 0), h = std::max(height, 0);
    quad = QuadMap{};
    quad.srcX1 = kFrameWidth;
    quad.srcY1 = kFrameHeight;
    // Corners are x, y pairs going round from the top-left. A 504 x 296 component with a left skew
    // of 20 gives (20, 0), (504, 0), (504, 296) and (0, 296). The right skew is added in 64 bits
    // so that the sum cannot overflow.
    const float corners[8] = {static_cast<float>(leftSkew),
                              0,
                              static_cast<float>(static_cast<std::int64_t>(width) + rightSkew),
                              0,
                              static_cast<float>(width),
                              static_cast<float>(height),
                              0,
                              static_cast<float>(height)};
    for (int i = 0; i < 4; ++i) {
        quad.dstX[i] = corners[2 * i];
        quad.dstY[i] = corners[2 * i + 1];
    }
    warp = leftSkew != 0 || rightSkew != 0;
    if (!fitsImage(w, h)) {
        image = Img32{};
        return false;
    }
    image.setSize(w, h, 0);
    return true;
}

void Mpu4VideoDraw::draw(Img32& frame)
{
    // The pixel count must match the sides, because the border loops below write straight into the
    // frame.
    if (image.isEmpty() || frame.isEmpty() ||
        static_cast<std::size_t>(frame.width) * frame.height != frame.pixels.size())
        return;
    if (!warp) {
        gr32::Rect clip{0, 0, image.width, image.height};
        image.transfer({0, 0, image.width, image.height}, clip, frame, {0, 0, frame.width, frame.height}, 2,
                       0, 0, 255);
        return;
    }
    for (int x = 0; x < frame.width; ++x) {
        frame.pixel(x, 0) &= 0x00FFFFFFu;
        frame.pixel(x, frame.height - 1) &= 0x00FFFFFFu;
    }
    for (int y = 0; y < frame.height; ++y) {
        frame.pixel(0, y) &= 0x00FFFFFFu;
        frame.pixel(frame.width - 1, y) &= 0x00FFFFFFu;
    }
    warpQuad(image, frame, quad);
}

bool AceVideoDraw::setup(int width, int height)
{
    const int w = std::max(width, 0), h = std::max(height, 0);
    // A refusal also drops the picture from an earlier setup, so no old size stays in use.
    if (!fitsImage(w, h)) {
        image = Img32{};
        return false;
    }
    image.setSize(w, h, 0);
    return true;
}
