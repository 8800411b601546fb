#pragma once
// The one raster type of the component renderers: a width x height block of straight ARGB pixels,
// rows from the top without gaps. Value type; each renderer or canvas owns its images.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gr32 {

// Rectangle with exclusive right and bottom edges.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

} // namespace gr32

namespace gr32c {

// Per-pixel draw rule: drawMode 0 opaque copy, 1 (or any other non-zero) blend, 2 custom;
// combineMode 0 blend, 1 merge, 2 modulate; masterAlpha 0..255; customKind 1..3 when custom.
struct Mode {
    std::int32_t drawMode = 0;
    std::int32_t combineMode = 0;
    std::int32_t masterAlpha = 255;
    std::int32_t customKind = 0;

    void apply(std::uint32_t src, std::uint32_t& dst) const;
};

} // namespace gr32c

// Replaces the opacity rule of a stretched draw for each destination pixel.
using PixelCombiner = std::function<void(std::uint32_t src, std::uint32_t& dst)>;

struct Img32 {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Stores w and h as given; pixels hold w * h copies of fill only when both are positive.
    void setSize(std::int32_t w, std::int32_t h, std::uint32_t fill);

    // Decodes uncompressed 24- and 32-bit BMP file bytes; an empty image for anything else.
    [[nodiscard]] static Img32 fromBmp(std::span<const std::uint8_t> bytes);
    [[nodiscard]] static Img32 fromBmp(const std::uint8_t* data, std::size_t size);

    std::uint32_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    void fillRect(int x0, int y0, int x1, int y1, std::uint32_t argb);
    void frameRect(int x0, int y0, int x1, int y1, std::uint32_t argb);
    void copyRect(int sx, int sy, int w, int h, Img32& dst, int dx, int dy) const;
    void blitOver(int x0, int y0, int x1, int y1, Img32& dst, int dx, int dy) const;
    void drawOver(int dx, int dy, const Img32& src, int sx, int sy, int w, int h);
    void blit(Img32& dst, int dx, int dy, int x0, int y0, int x1, int y1, bool blend, int opacity) const;
    void composite(const Img32& src, int x, int y, bool opaque, bool merge);
    void drawWithMode(int x, int y, const Img32& src, gr32::Rect srcRect, const gr32c::Mode& mode);
    void copyArea(const gr32::Rect& area, const Img32& src, int sx, int sy, int drawMode, int masterAlpha);
    void stretchBlit(int sx, int sy, int sw, int sh, Img32& dst, int dx, int dy, int dw, int dh, bool blend,
                     int opacity) const;
    void modulateStretch(Img32& dst, int x0, int y0, int x1, int y1) const;
    void forceOpaque();
    void keyOut(std::uint32_t key);

    // Draws srcRect of src stretched onto dstRect with filter 0..6, only inside clip (rewritten
    // to the area covered). False for a combination it does not draw.
    bool transfer(const gr32::Rect& dstRect, gr32::Rect& clip, const Img32& src, const gr32::Rect& srcRect,
                  int filter, int drawMode, int combineMode, int masterAlpha,
                  const PixelCombiner& combiner = {});

    bool operator==(const Img32&) const = default;
};

// Largest picture a file may declare; anything bigger is refused before allocating.
inline constexpr std::int32_t kMaxImageSide = 32768;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 25;

namespace gr32c {

// Draws the whole of src onto dstRect of dst with the mode and filter, reporting once per process
// the combinations it does not draw.
void stretchDraw(Img32& dst, gr32::Rect dstRect, const Img32& src, const Mode& mode, int filter);

} // namespace gr32c
