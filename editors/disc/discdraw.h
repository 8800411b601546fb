#pragma once
// The drawing of the disc reel editor: a picture of a vertical reel band is cut into one piece per
// stop, each piece is stretched into a strip, optionally tapered, and turned into its wedge of a
// round disc; the overlay covers the disc except for a window over one stop. The window reads its
// controls into DiscSettings before each operation; everything here runs on the GUI thread and
// raises tooldisc::Raise when a step cannot go on.
#include "editors/disc/discimage.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tooldisc {

// The controls' values. An edit whose text is not a number is nullopt; each operation then uses
// its own default. Colours are 0x00BBGGRR like the colour panels.
struct DiscSettings {
    std::optional<int> stops = 16;
    std::optional<int> lampOffset = 0;
    std::optional<int> lampNumber = 1;
    std::optional<int> radius = 1;
    std::optional<int> taper = 0;
    std::optional<int> pieWidth = 0;
    int drawWidth = 0;
    int drawHeight = 0;
    int edgeOffset = 0;
    int bandPosition = 1; // 1-based piece of the band put at the window position
    int outerRadius = 0;
    int innerRadius = 0;
    bool clockwise = true;
    bool fromTop = false;
    bool vertical = false;
    bool pie = false;
    bool includeInner = false;
    std::uint32_t outerColour = 0x00FF00FF;
    std::uint32_t innerColour = 0x00FFFFFF;
    std::uint32_t overlayColour = 0x00D3B1C9;
};

struct DiscPoint {
    float x = 0, y = 0;
};

// The pixel of a mask that a wedge or window covers.
inline constexpr std::uint32_t kDiscMaskMarker = 0x0000FF00;
// The disc outside its background circle: transparent magenta.
inline constexpr std::uint32_t kDiscOutside = 0x00FF00FF;
// Larger pictures are refused: a component far larger than a screen would need gigabytes.
inline constexpr int kDiscMaxSide = 4096;

// A panel colour (0x00BBGGRR) as opaque ARGB, and back.
inline std::uint32_t discOpaqueArgb(std::uint32_t colorRef)
{
    return 0xFF000000u | (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}
inline std::uint32_t discColourRefOf(std::uint32_t argb)
{
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

class DiscDrawing {
public:
    DiscDrawing();

    Bitmap32 discImage;    // blend mode
    Bitmap32 overlayImage; // blend mode
    Bitmap32 bandImage;    // the loaded band; filter 5 once one was loaded

    Bitmap32 mask, work, rotated, accumulator, circle;
    // Where the mask can hold markers: the wedge's box after segmentMask, else the whole mask, so
    // that turning a segment touches only that box.
    static constexpr IntRect kWholeMask{0, 0, 1 << 30, 1 << 30};
    IntRect maskBox = kWholeMask;
    AffineTransform rotation;
    float angle = 0;
    DiscPoint pieStart, pieEnd, pivot;
    float centreX = 0, centreY = 0;
    bool componentMode = false;
    std::uint32_t overlayArgb = 0xFFC9B1D3;
    int width = 0, height = 0;
    bool applyDiscEnabled = false;
    bool applyOverlayEnabled = false;

    DiscSettings settings;

    // Told when discImage or overlayImage has been redrawn.
    std::function<void()> discChanged;
    std::function<void()> overlayChanged;
    // Receive the applied pictures, which = 0 disc, 1 overlay.
    std::function<void(int which, const Bitmap32&)> storeImage;
    std::function<void(int which, const Bitmap32&)> applied;

    // Sizes the disc and overlay (cleared) and the work pictures, centres the disc and resets the
    // rotation. Raises before allocating when a side is above kDiscMaxSide or not positive.
    void resize(int w, int h, bool forComponent);

    void drawCircle();
    void drawBand();
    void drawOverlay();
    void segmentMask(int index);
    void pieWindow(int position, int radius);
    void markDisc(int radius, std::uint32_t value);
    void rotateSegment(float x, float y);
    void taperStrip(Bitmap32& dst, const Bitmap32& src, int taperPercent) const;
    // Takes a loaded band; the outer colour becomes its bottom-left pixel and the inner colour its
    // top-left one. The filter becomes 5 also when nothing was loaded.
    void takeBand(const Img32* loaded);
    // Prepares the mask and pivot of the Lamp Number's segment for the segment rotate buttons.
    void select();
    // A rotate button: half a degree clockwise (-1) or counter-clockwise (+1) about the centre or
    // the selected segment's middle, recomposed into the disc picture.
    void rotateStep(int direction, bool aboutPivot);
    void applyDisc();
    void applyOverlay();

    // The point of the picture's inscribed ellipse at the clockwise angle from straight up.
    DiscPoint pointAt(double radians) const;

private:
    int stopsOrDefault() const { return settings.stops.value_or(16); }
    float wedgeAngle() const;
};

} // namespace tooldisc
