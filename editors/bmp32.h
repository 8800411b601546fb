#pragma once
// The picture type of the image and lamp editors: a 32-bit straight-ARGB image with the settings
// that say how it is drawn onto another one (draw mode, combine mode, master alpha, stretch
// filter, an optional per-pixel function), and the drawing operations the editors share on it.
// Value type, owned by whoever holds it; GUI thread only.
#include "render/core/img32.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace devtool {

// Rectangle with exclusive right and bottom edges; never normalised, so right <= left or
// bottom <= top is simply empty.
struct Rect : gr32::Rect {
    constexpr Rect() = default;
    constexpr Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) : gr32::Rect{l, t, r, b} {}
    // Both horizontal edges of other in [left, right] and both vertical ones in [top, bottom],
    // bounds included.
    bool contains(const Rect& other) const;
    bool operator==(const Rect&) const = default;
};

struct Point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// The smallest rectangle holding every point (right and bottom one past the last point); the
// 1 x 1 rectangle at the origin for no points.
Rect pointsBounds(const std::vector<Point>& points);

// The combiner of draw mode 2: called with the source pixel, the target pixel and the source's
// master alpha; it may change the target.
using PixelFn = std::function<void(std::uint32_t src, std::uint32_t& dst, std::uint32_t masterAlpha)>;

// The colour tolerance of every flood fill, 0 an exact match. The graphic editor sets it from its
// tolerance field; the other editors only read it.
inline std::int32_t fillTolerance = 0;

struct Bmp32 : Img32 {
    std::int32_t drawMode = 0;      // 0 opaque, 1 blend, 2 custom; any other value blends
    std::int32_t combineMode = 0;   // blend mode: 0 blend, 1 merge, 2 multiply; others act as 0
    std::int32_t masterAlpha = 255; // scales the source alpha in blend mode
    std::int32_t extra1 = 0;        // carried by every copy, read by no drawing operation
    std::int32_t extra2 = 0;        // likewise
    std::int32_t stretchFilter = 0; // resampling filter 0..6 of stretched drawing
    PixelFn pixelFn;

    Bmp32() = default;
    Bmp32(const Bmp32&) = default;
    Bmp32& operator=(const Bmp32&) = default;
    // A moved-from bitmap is left empty (0 x 0), never a size without pixels behind it.
    Bmp32(Bmp32&& other) noexcept;
    Bmp32& operator=(Bmp32&& other) noexcept;

    // Negative sizes count as 0. The same size keeps everything; any other size gives all
    // pixels 0 (transparent black), nothing of the old picture kept.
    void setSize(int w, int h);
    void fill(std::uint32_t argb);
    // The copy onto an existing bitmap: size, pixels, draw mode, master alpha, extra1, extra2 and
    // stretch filter; the target keeps its combine mode and per-pixel function. From an empty
    // source the target becomes empty and keeps all its settings.
    void assign(const Bmp32& src);
    // The whole bitmap onto dst with its top-left pixel at (x, y), by the per-pixel rules.
    void drawAt(Bmp32& dst, int x, int y) const;

    // Writes a 32-bit BMP (rows bottom-up or top-down by the height's sign) through a temporary
    // file beside path that replaces it only when complete; false (old file whole) when it
    // cannot be written or would be 4 GiB or more.
    [[nodiscard]] bool saveBmp(const QString& path, bool bottomUp) const;

    // Fills the area connected to (x, y) through left, right, upper and lower neighbours whose
    // colour matches oldColour: exactly at tolerance 0, else red, green and blue each within the
    // tolerance (alpha ignored; a negative tolerance matches nothing).
    void floodFill(int x, int y, std::uint32_t newColour, std::uint32_t oldColour,
                   int tolerance = fillTolerance);
    // Plain stores of the colour along the line, clipped pixel by pixel.
    void drawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, bool includeEnd);
    // The closed outline through the points; one point is one dot (blended by its alpha).
    void drawPolygon(const std::vector<Point>& points, std::uint32_t colour, bool includeEnd);
    // The polygon's inside by the non-zero winding rule.
    void fillPolygon(const std::vector<Point>& points, std::uint32_t colour);
    // Pixel (x, y) takes the old (x - dx, y - dy), the pixel buffer moved as one flat array;
    // fillUncovered paints the uncovered band in the colour.
    void scroll(int dx, int dy, bool fillUncovered, std::uint32_t colour);
};

// Draws srcRect of src into dstRect of dst (target first): pixel for pixel when the sizes are
// equal, else stretched with the source's filter.
void drawTo(const Bmp32& src, Bmp32& dst, const Rect& dstRect, const Rect& srcRect);

// A default bitmap holding the image as straight ARGB; empty for a null image.
[[nodiscard]] Bmp32 fromQImage(const QImage& image);
// The bitmap as a straight-ARGB image; a null image for an empty bitmap.
[[nodiscard]] QImage toQImage(const Bmp32& bmp);
// Writes the picture in the format its file name ends in: ".png" PNG, ".jpg" or ".jpeg" JPEG
// (without alpha), anything else a 32-bit BMP with rows from the top. Always through a temporary
// file that replaces the old one only when complete: false, old file whole, when it fails.
[[nodiscard]] bool savePicture(const Bmp32& bmp, const QString& path);

// Integer text of the image tools: leading spaces, one sign, "$", "x", "X", "0x" or "0X" for
// hexadecimal; def for anything else (trailing characters included) or a value out of range.
// Hexadecimal takes 32 bits and reads them as signed.
int parseIntDef(const QString& text, int def);
// The name the size forms use for the same reader.
inline int strToIntDef(const QString& text, int def)
{
    return parseIntDef(text, def);
}

// VCL colours (0x00BBGGRR, negative a system colour) as opaque ARGB and as QColor.
std::uint32_t vclToArgb(std::int32_t colour);
QColor vclToQColor(std::int32_t colour);

// A preview of the bitmap on a canvas of size (at least 1 x 1) filled with the background or
// with a checkerboard of checkerSize squares. fitMode 1 stretches to the canvas, 2 scales by
// scale, 3 fits keeping the aspect, anything else keeps the bitmap's size; centre centres it.
// The result is 32-bit RGB.
[[nodiscard]] QImage renderPreview(const Bmp32& bmp, QSize size, std::int32_t background, int fitMode,
                                   bool centre, int checkerSize, std::int32_t checkerColour1,
                                   std::int32_t checkerColour2, float scale);

} // namespace devtool
