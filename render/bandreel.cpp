/*
 * Builds a strip of symbol cells once, then cuts a window out of it for the requested position,
 * tints it with the lamp layer and stretches it to the reel's size. setup() has to succeed first,
 * since lamp changes, drags and image requests do nothing useful until ready is set. setLamp()
 * repaints only the lamp layer and reelDragTo() moves only the window rectangle. Both become
 * visible at the next image() call, which composes the output again even for an unchanged
 * position.
 */
#include "render/bandreel.h"

#include "render/core/argb.h"
#include "render/staticparts.h"

#include <algorithm>

namespace {

// A quarter turn clockwise: new pixel (H-1-y, x) = old (x, y).
Img32 quarterTurn(const Img32& in)
{
    Img32 out;
    out.setSize(in.height, in.width, 0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.pixel(in.height - 1 - y, x) = in.pixel(x, y);
    return out;
}

// Reversing the whole row-major pixel array flips rows and columns together, which is a rotation
// by 180 degrees.
Img32 halfTurn(const Img32& in)
{
    Img32 out = in;
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

// Multiplies per colour channel and leaves the top byte zero, so the caller supplies the alpha.
// The shift divides by 256, not 255, so white times white gives 254 per channel.
std::uint32_t productRgb(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

} // namespace

bool BandReelDraw::setup(const tamb::LayoutReelVariant& e)
{
    ready = false;
    width = e.width;
    height = e.height;
    stops = e.stops;
    steps = e.steps;
    view = e.visibleStops;
    offset = e.bandOffset;
    borderWidth = e.borderWidth;
    horizontal = e.horizontal;
    reversed = e.reversed;
    lampsShown = e.bandLampsShown;
    lampLevel.fill(255);
    lampMaskA = lampMaskB = 0;
    for (int i = 0; i < 40; ++i)
        lampNumber[static_cast<std::size_t>(i)] = e.lamps[static_cast<std::size_t>(i)];
    // Ten cells is the limit of cellRect and also of the lamp wiring: 6 cells with 24 lamps plus 4
    // cells with 16 make the 40 lamps.
    if (!drawableSize(width, height) || stops <= 0 || steps <= 0 || view < 1 || view > 10)
        return false;
    maskA = Img32::fromBmp(e.bandMask);
    maskB = Img32::fromBmp(e.bandMask2);
    Img32 picture = Img32::fromBmp(e.bandPicture);
    // Without a picture the band becomes plain white cells of 80 by 56 pixels.
    if (picture.isEmpty()) {
        if (!drawableSize(80, static_cast<std::int64_t>(stops) * 56))
            return false;
        picture.setSize(80, stops * 56, 0xFFFFFFFFu);
    }
    // The colour of an unlit cell comes from the explicit level if used (0x40 gives 0xFF404040),
    // else from the top left pixel of the first mask, else white.
    if (e.offLevelUsed)
        lampBase = 0xFF000000u | static_cast<std::uint32_t>(e.offLevel & 0xFF) * 0x010101u;
    else if (!maskA.isEmpty())
        lampBase = maskA.pixel(0, 0);
    else
        lampBase = 0xFFFFFFFFu;

    // A picture wider than it is high holds its symbols side by side. The turned copy runs
    // lengthwise down, so one set of measurements serves both layouts: bw is the band's breadth
    // and t the length of one symbol.
    const bool wide = picture.width > picture.height;
    Img32 turned = wide ? quarterTurn(picture) : picture;
    const int bw = turned.width, bl = turned.height;
    const int t = bl / stops;
    if (t <= 0 || bw <= 0)
        return false;
    // The bottom left pixel of the lengthwise band is the key colour. Pixels matching it in the
    // colour bits take the key multiplied by the unlit lamp colour, and keep their own alpha.
    if (e.opaque) {
        const std::uint32_t key = turned.pixel(0, turned.height - 1);
        const std::uint32_t repl = productRgb(lampBase, key | 0xFF000000u);
        for (Img32* img : {&turned, &picture})
            for (std::uint32_t& p : img->pixels)
                if ((p & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                    p = (p & 0xFF000000u) | repl;
    }

    // Cell length along the scroll axis and across it, and the strip's size.
    const int along = horizontal ? (wide ? t : bw) : (wide ? bw : t);
    const int across = horizontal ? (wide ? bw : t) : (wide ? t : bw);
    // The strip repeats its first cells after the last one, so a window that starts near the end
    // can be copied in one piece. With 20 stops and 3 cells in view it has 23 cells, and cells 20
    // to 22 repeat 0 to 2.
    const std::int64_t stripLength = static_cast<std::int64_t>(along) * (stops + view);
    const std::int64_t stripW = horizontal ? stripLength : across, stripH = horizontal ? across : stripLength;
    if (!drawableSize(stripW, stripH) || stripW * stripH * 4 > kReelBudgetBytes)
        return false;
    strip.setSize(static_cast<int>(stripW), static_cast<int>(stripH), 0xFF000000u);
    // A side-by-side picture on a vertical reel is turned by 180 degrees, so its cells are taken
    // from the right end and stand upside down relative to the picture. The other three cases cut
    // the picture as it is.
    const Img32 source = horizontal ? picture : (wide ? halfTurn(picture) : picture);
    for (int i = 0; i < stops + view; ++i) {
        const int c = i % stops;
        if (horizontal && wide)
            source.copyRect(c * t, 0, t, bw, strip, i * t, 0);
        else if (horizontal)
            source.copyRect(0, c * t, bw, t, strip, i * bw, 0);
        else if (wide)
            source.copyRect(c * t, 0, t, bw, strip, 0, i * bw);
        else
            source.copyRect(0, c * t, bw, t, strip, 0, i * t);
    }
    bandLength = stops * along;
    windowLength = view * along;
    const int winW = horizontal ? windowLength : across, winH = horizontal ? across : windowLength;
    windowRect = {0, 0, winW, winH};
    for (int i = 0; i < 10; ++i)
        cellRect[static_cast<std::size_t>(i)] = horizontal
                                                    ? gr32::Rect{i * along, 0, (i + 1) * along, across}
                                                    : gr32::Rect{0, i * along, across, (i + 1) * along};
    lampLayer.setSize(winW, winH, 0xFF000000u);
    window.setSize(winW, winH, 0);
    border.setSize(width, height, 0);
    for (int i = 0; i < borderWidth && i < std::min(width, height); ++i)
        border.frameRect(i, i, width - i, height - i, e.borderColour);
    strip.forceOpaque();

    const Img32 second = Img32::fromBmp(e.secondPicture);
    // A second picture that is empty or entirely black counts as absent. If shown, it is stretched
    // over the whole reel, whereas the extra picture keeps its own size and is cropped in image().
    const bool secondShown = std::any_of(second.pixels.begin(), second.pixels.end(),
                                         [](std::uint32_t p) { return (p & 0x00FFFFFFu) != 0; });
    if (secondShown) {
        overlay.setSize(width, height, 0);
        second.stretchBlit(0, 0, second.width, second.height, overlay, 0, 0, width, height, false, 255);
    } else {
        overlay = Img32::fromBmp(e.extraPicture);
    }
    output.setSize(width, height, 0);
    lampLayer.fillRect(0, 0, winW, winH, lampBase);
    // Out of range, so the first image request always places the window for its position.
    lastPosition = -1;
    ready = true;
    return true;
}

bool BandReelDraw::lampLit(int lamp) const
{
    return lamp < 24 ? (lampMaskA >> lamp) & 1 : (lampMaskB >> (lamp - 24)) & 1;
}

// Repaints the cell from the unlit colour with all of its lit lamps, because the light of a single
// lamp cannot be taken back out of the layer. Cell 2 belongs to lamps 2, 8, 14 and 20, cell 7 to
// lamps 28 to 31. The first two lamps of a cell shine through maskA, the other two through maskB.
void BandReelDraw::redrawCell(int cell)
{
    const gr32::Rect r = cellRect[static_cast<std::size_t>(cell)];
    lampLayer.fillRect(r.left, r.top, r.right, r.bottom, lampBase);
    std::array<int, 4> lamps{};
    if (cell < 6)
        lamps = {cell, cell + 6, cell + 12, cell + 18};
    else
        lamps = {24 + 4 * (cell - 6), 25 + 4 * (cell - 6), 26 + 4 * (cell - 6), 27 + 4 * (cell - 6)};
    for (int j = 0; j < 4; ++j) {
        const int lamp = lamps[static_cast<std::size_t>(j)];
        if (!lampLit(lamp))
            continue;
        const Img32& mask = j < 2 ? maskA : maskB;
        mask.stretchBlit(0, 0, mask.width, mask.height, lampLayer, r.left, r.top, r.width(), r.height(), true,
                         lampLevel[static_cast<std::size_t>(lamp)]);
    }
}

void BandReelDraw::setLamp(int lamp, bool on, int level)
{
    if (!ready || lamp < 0 || lamp > 39)
        return;
    // Inverse of the wiring in redrawCell(): lamp 20 gives 20 % 6 = cell 2, lamp 30 gives 6 + 6 /
    // 4 = cell 7. Lamps of cells outside the view are dropped without recording their state.
    const int cell = lamp < 24 ? lamp % 6 : 6 + (lamp - 24) / 4;
    if (cell >= view)
        return;
    lampLevel[static_cast<std::size_t>(lamp)] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    std::uint32_t& mask = lamp < 24 ? lampMaskA : lampMaskB;
    const std::uint32_t bit = 1u << (lamp < 24 ? lamp : lamp - 24);
    mask = on ? (mask | bit) : (mask & ~bit);
    redrawCell(cell);
}

// Moves only the two edges along the scroll axis; the edges across it keep the values from
// setup().
void BandReelDraw::placeWindow(std::int64_t start)
{
    const int s = static_cast<int>(start);
    if (horizontal) {
        windowRect.left = s;
        windowRect.right = s + windowLength;
    } else {
        windowRect.top = s;
        windowRect.bottom = s + windowLength;
    }
}

const Img32& BandReelDraw::image(int p)
{
    if (!ready)
        return output;
    // A drag leaves lastPosition alone, so asking for the recorded position again keeps the
    // dragged window, and a different position replaces it.
    if (p != lastPosition) {
        lastPosition = (p < 0 || p >= steps) ? 0 : p;
        const std::int64_t n = steps;
        const std::int64_t s = reversed ? wrapReelStep(static_cast<std::int64_t>(offset) - lastPosition, n)
                                        : wrapReelStep(static_cast<std::int64_t>(lastPosition) - offset, n);
        // Steps are scaled to strip pixels in 64 bits. With a band of 1120 pixels, 200 steps and
        // offset 10, position 15 gives s = 5 and a start of 1120 * 5 / 200 = 28.
        placeWindow(static_cast<std::int64_t>(bandLength) * s / n);
    }
    strip.copyRect(windowRect.left, windowRect.top, windowRect.width(), windowRect.height(), window, 0, 0);
    if (lampsShown) {
        // The window and the lamp layer have the same size, so one index addresses the same pixel
        // in both. Pixels transparent in either are left untinted.
        for (std::size_t i = 0; i < window.pixels.size(); ++i) {
            std::uint32_t& w = window.pixels[i];
            const std::uint32_t l = lampLayer.pixels[i];
            if (!isTransparentArgb(w) && !isTransparentArgb(l))
                w = argbModulate(w, l);
        }
    }
    window.stretchBlit(0, 0, window.width, window.height, output, 0, 0, width, height, false, 255);
    if (borderWidth > 0)
        output.composite(border, 0, 0, false, false);
    // Drawn last, so the overlay also covers the border.
    if (!overlay.isEmpty()) {
        for (int y = 0; y < std::min(overlay.height, height); ++y)
            for (int x = 0; x < std::min(overlay.width, width); ++x)
                drawOverArgb(overlay.pixel(x, y), output.pixel(x, y));
    }
    return output;
}

void reelDragTo(BandReelDraw& reel, int p)
{
    if (!reel.ready)
        return;
    const std::int64_t n = reel.steps;
    const std::int64_t d = static_cast<std::int64_t>(p) - reel.offset;
    // Arrives at the same start as image(): n - d equals offset - p plus one full turn, which the
    // wrap removes.
    const std::int64_t s = reel.reversed ? n - d : d;
    const std::int64_t start = static_cast<std::int64_t>(reel.bandLength) * wrapReelStep(s, n) / n;
    if (reel.horizontal) {
        reel.windowRect.left = static_cast<int>(start);
        reel.windowRect.right = static_cast<int>(start) + reel.windowLength;
    } else {
        reel.windowRect.top = static_cast<int>(start);
        reel.windowRect.bottom = static_cast<int>(start) + reel.windowLength;
    }
}
