#include "ui/cabinet/displayfeeds.h"

#include "render/core/argb.h"

#include <algorithm>

namespace {

void fillSquare(Img32& img, int x0, int y0, int side, std::uint32_t colour)
{
    const int x1 = std::min(x0 + side, img.width), y1 = std::min(y0 + side, img.height);
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
            img.pixel(x, y) = colour;
}

// Alpha 0 leaves the pixels, 255 replaces them, anything between blends over them.
void paintSquare(Img32& img, int x0, int y0, int side, std::uint32_t colour)
{
    const int a = static_cast<int>(colour >> 24);
    if (a == 0)
        return;
    if (a == 255) {
        fillSquare(img, x0, y0, side, colour);
        return;
    }
    const int x1 = std::min(x0 + side, img.width), y1 = std::min(y0 + side, img.height);
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
            img.pixel(x, y) = blendArgb(colour, img.pixel(x, y), a);
}

constexpr int kMaxPlasmaSide = 8192;

int positiveOr(int v, int fallback)
{
    return v > 0 ? v : fallback;
}

// Copies a block of the strip onto the picture with a per-pixel weight rule; pixels off either
// picture are cut.
template <typename Rule>
void stripBlock(const Img32& strip, int sx, int sy, int w, int h, Img32& dst, int dx, int dy, Rule rule)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!strip.contains(sx + x, sy + y) || !dst.contains(dx + x, dy + y))
                continue;
            rule(strip.pixel(sx + x, sy + y), dst.pixel(dx + x, dy + y));
        }
}

} // namespace

DotMatrixRecord makeDotMatrix(const tamb::LayoutDotMatrix& e)
{
    DotMatrixRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.pitch = std::clamp(e.dotSize, 1, 64);
    r.dotSize = std::max(1, r.pitch < 5 ? r.pitch - 1 : r.pitch - 2);
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    r.picture.setSize(72 * r.pitch + 1, 21 * r.pitch, e.backgroundColour);
    // Every dot starts dark: the stored copy is all zero, so no frame draws the unlit dots.
    for (int row = 0; row < 21; ++row)
        for (int col = 0; col < 72; ++col)
            fillSquare(r.picture, 1 + col * r.pitch, row * r.pitch, r.dotSize, r.offColour);
    return r;
}

PlasmaRecord makePlasma(const tamb::LayoutPlasma& e)
{
    PlasmaRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.pitch = std::clamp(e.dotSize, 2, 64);
    r.gap = 1;
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    // A hostile layout's panel size cannot make a picture of gigabytes.
    r.picture.setSize(std::min(positiveOr(e.width, 128 * r.pitch + r.gap), kMaxPlasmaSide),
                      std::min(positiveOr(e.height, 32 * r.pitch + r.gap), kMaxPlasmaSide),
                      e.backgroundColour);
    return r;
}

AceMatrixRecord makeAceMatrix(const tamb::LayoutAceMatrix& e)
{
    AceMatrixRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    // The strip holds 2048 runs: a pitch of 32 already makes it 8 MB.
    r.pitch = std::clamp(e.dotSize, 2, 32);
    r.margin = 2;
    r.run = r.pitch;
    r.mirrored = e.flip180;
    r.turned = e.vertical;
    const int t = r.pitch, dot = r.pitch - 1;
    const int longSide = 2 * r.margin + 60 * t, shortSide = 2 * r.margin + 21 * t;
    if (r.turned) {
        r.picture.setSize(shortSide, longSide, e.backgroundColour);
        r.strip.setSize(r.run, 256 * 8 * t, 0);
    } else {
        r.picture.setSize(longSide, shortSide, e.backgroundColour);
        r.strip.setSize(256 * 8 * t, r.run, 0);
    }
    // Bit j of a column byte is the run's dot j; the gaps between dots stay see-through.
    for (int value = 0; value < 256; ++value)
        for (int j = 0; j < 8; ++j) {
            const std::uint32_t c = ((value >> j) & 1) ? e.onColour : e.offColour;
            const int along = value * 8 * t + j * t;
            if (r.turned)
                fillSquare(r.strip, 0, along, dot, c);
            else
                fillSquare(r.strip, along, 0, dot, c);
        }
    return r;
}

int updateDotMatrix(DotMatrixRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int a = r.pitch;
    for (int i = 0; i < DotMatrixRecord::kFrameBytes; ++i) {
        if (frame[i] == r.last[i])
            continue;
        r.last[i] = frame[i];
        ++drawn;
        for (int c = 0; c < 8; ++c) {
            const bool on = (frame[i] >> (7 - c)) & 1;
            fillSquare(r.picture, 8 * a * (i % 9) + 1 + c * a, a * (i / 9), r.dotSize,
                       on ? r.onColour : r.offColour);
        }
    }
    return drawn;
}

int updatePlasma(PlasmaRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int p = r.pitch, q = r.gap;
    for (int j = 0; j < PlasmaRecord::kFrameBytes; ++j) {
        if (frame[j] == r.last[j])
            continue;
        ++drawn;
        const int x0 = 8 * p * (j % 16) + q, y0 = q + p * (j / 16);
        for (int k = 0; k < 8; ++k) {
            const bool on = (frame[j] >> (7 - k)) & 1;
            paintSquare(r.picture, x0 + k * p, y0, p - q, on ? r.onColour : r.offColour);
        }
        r.last[j] = frame[j];
    }
    return drawn;
}

int updateAceMatrix(AceMatrixRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int t = r.pitch, o = r.margin, L = r.run;
    for (int n = 0; n < AceMatrixRecord::kCells; ++n) {
        int code = frame[212 - n];
        if (code > 30)
            code = 20;
        const int fade = 255 - frame[224 + n];
        for (int k = 0; k < 8; ++k) {
            int byte = frame[8 * code + k];
            if (k == 7)
                byte &= 0x0F;
            std::uint8_t& stored = r.columns[static_cast<std::size_t>(n) * 8 + k];
            if (byte == stored && fade == r.fades[n])
                continue;
            ++drawn;
            const int X = r.mirrored ? o + t * (52 - 8 * k) : o + 8 * t * k;
            const int Y = r.mirrored ? o + t * (20 - n) : o + t * n;
            int dx = X, dy = Y, w = 8 * t, h = L, blank = 0, sx = byte * 8 * t, sy = 0;
            if (r.turned) {
                dx = r.mirrored ? o + t * n : o + t * (20 - n);
                dy = X;
                w = L;
                h = 8 * t;
                sx = 0;
                sy = byte * 8 * t;
            }
            if (fade < 255) {
                stripBlock(r.strip, blank, 0, w, h, r.picture, dx, dy, drawOverArgb);
                stripBlock(r.strip, sx, sy, w, h, r.picture, dx, dy,
                           [fade](std::uint32_t s, std::uint32_t& d) {
                               const int weight = fade * (static_cast<int>(s >> 24) + 1) / 256;
                               if (weight > 0)
                                   d = blendArgb(s, d, weight);
                           });
            } else {
                stripBlock(r.strip, sx, sy, w, h, r.picture, dx, dy, drawOverArgb);
            }
            stored = static_cast<std::uint8_t>(byte);
        }
        r.fades[n] = fade;
    }
    return drawn;
}

void DisplayFeeds::build(const std::vector<tamb::LayoutPlasma>& plasma,
                         const std::vector<tamb::LayoutDotMatrix>& dots,
                         const std::vector<tamb::LayoutAceMatrix>& ace)
{
    clear();
    for (const auto& e : plasma)
        plasmaDisplays.push_back(makePlasma(e));
    for (const auto& e : dots)
        dotMatrices.push_back(makeDotMatrix(e));
    for (const auto& e : ace)
        aceMatrices.push_back(makeAceMatrix(e));
}

void DisplayFeeds::clear()
{
    plasmaDisplays.clear();
    dotMatrices.clear();
    aceMatrices.clear();
}

void DisplayFeeds::drain(const DisplayFrameSource& machine,
                         const std::function<std::vector<DisplayFeeds*>()>& mirrors)
{
    auto forEachFeed = [&](auto apply) {
        apply(*this);
        if (mirrors)
            for (DisplayFeeds* m : mirrors())
                if (m && m != this)
                    apply(*m);
    };
    if (!plasmaDisplays.empty() && machine.plasmaFrame) {
        std::array<std::uint8_t, PlasmaRecord::kFrameBytes> frame{};
        bool fromQueue = false;
        for (int n = 0; n < kMaxFramesPerPaint && machine.plasmaFrame(frame.data(), fromQueue); ++n) {
            forEachFeed([&](DisplayFeeds& f) {
                ++f.plasmaFrames;
                for (PlasmaRecord& r : f.plasmaDisplays)
                    updatePlasma(r, frame.data());
            });
            // The device's own frame is its current state: asking again would give it again.
            if (!fromQueue)
                break;
        }
    }
    if (!dotMatrices.empty() && machine.dotMatrixFrame) {
        std::array<std::uint8_t, DotMatrixRecord::kFrameBytes> frame{};
        for (int n = 0; n < kMaxFramesPerPaint && machine.dotMatrixFrame(frame.data()); ++n)
            forEachFeed([&](DisplayFeeds& f) {
                ++f.dotMatrixFrames;
                for (DotMatrixRecord& r : f.dotMatrices)
                    updateDotMatrix(r, frame.data());
            });
    }
    if (!aceMatrices.empty() && machine.aceMatrixFrame && machine.hasDotMatrixHook &&
        machine.hasDotMatrixHook()) {
        std::array<std::uint8_t, AceMatrixRecord::kFrameBytes> frame{};
        for (int n = 0; n < kMaxFramesPerPaint && machine.aceMatrixFrame(frame.data()); ++n)
            forEachFeed([&](DisplayFeeds& f) {
                ++f.aceFrames;
                for (AceMatrixRecord& r : f.aceMatrices)
                    updateAceMatrix(r, frame.data());
            });
    }
}
