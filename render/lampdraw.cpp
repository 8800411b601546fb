/*
 * Renders a lamp's looks once and then composes the shown picture from them. setup draws thirteen
 * frames through drawFrame, stacks them in strip and clears the key colour to transparent. setLamp
 * records a lamp's lit bit, level and flag, and redraw then builds output from strip without
 * touching the layout again. Look 0 is the unlit one; outside mix mode lamp slot n uses look n +
 * 1. redraw does nothing until setup has succeeded, and the non-layered path also depends on what
 * the last redraw left in output, drawnMask and drawnLevel.
 */
#include "render/lampdraw.h"

#include "base/extendedlamp.h"
#include "render/core/argb.h"
#include "render/dibcanvas.h"
#include "render/partinputs.h"
#include "render/staticparts.h"
#include "render/syscolours.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Background of every frame while it is being drawn. Whatever still has this colour at the end
// turns transparent, so a picture pixel that happens to match it disappears too.
constexpr std::uint32_t kFrameKey = 0xFFC9B1D3u;
// The shape of a picture-mode look is filled with this and cut out afterwards.
constexpr std::uint32_t kShapeKey = 0xFFFDFDF2u;
constexpr int kLooks = 13;

FontRecord fontRecord(const tamb::FontBlock& f)
{
    FontRecord r;
    r.set = f.present != 0;
    r.face = f.name;
    r.size = f.height;
    r.charset = f.charset;
    r.colour = f.colour;
    r.style = f.style;
    return r;
}

std::u16string captionText(const tamb::TagText& t)
{
    LampCaptionRecord c;
    c.narrow = t.kind == 1;
    c.bytes = t.narrow;
    c.text = t.wide;
    return lampTextToWide(c);
}

// Has to test the same field captionText would read: narrow for kind 1, wide for the others.
bool textEmpty(const tamb::TagText& t)
{
    return t.kind == 1 ? t.narrow.empty() : t.wide.empty();
}

// cx and cy come in as the frame's centre and are moved only by shapes whose body lies off centre,
// so that the caption sits inside them. An unknown shape draws nothing and leaves the key colour.
void drawShape(DibCanvas& c, const tamb::LayoutLampDef& def, int w, int h, int& cx, int& cy)
{
    auto poly = [&c](std::initializer_list<CanvasPoint> pts) {
        c.polygon(pts.begin(), static_cast<int>(pts.size()));
    };
    switch (def.shape) {
    case 0:
    case 1: c.rectangle(0, 0, w, h); break;
    case 2:
    case 3: c.roundRect(0, 0, w, h, def.roundness, def.roundness); break;
    case 4:
    case 5: c.ellipse(0, 0, w, h); break;
    case 6: poly({{w / 2, 0}, {w - 1, h / 2}, {w / 2, h - 1}, {0, h / 2}}); break;
    case 7:
    case 8: {
        const int n = def.vertices;
        // A count out of range draws no shape at all, and the frame then has only its key
        // background.
        if (n < 1 || n > LampDraw::kMaxVertices)
            break;
        const double radius = std::min(w / 2, h / 2) - 3;
        const double step = 360.0 / n;
        // Even points lie on the full radius, odd ones at this fraction of it: starDepth 0 gives a
        // regular polygon, 40 pulls every second point in to 0.6.
        const double depth = (100 - def.starDepth) / 100.0;
        std::vector<CanvasPoint> pts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // y grows downward, so points run clockwise and angle turns the figure anticlockwise:
            // with angle 90 point 0 is at the top.
            const double a = (i * step - def.angle) * std::numbers::pi / 180.0;
            const double r = (i % 2 == 0) ? radius : depth * radius;
            const double x = std::floor(std::cos(a) * r) + w / 2;
            const double y = std::floor(std::sin(a) * r) + h / 2;
            // Clamped while still double, because converting an out-of-range double to int is
            // undefined.
            pts[static_cast<std::size_t>(i)] = {static_cast<int>(std::clamp(x, -1e6, 1e6)),
                                                static_cast<int>(std::clamp(y, -1e6, 1e6))};
        }
        c.polygon(pts.data(), n);
        break;
    }
    case 9:
        poly({{0, h / 2}, {w - 1, 0}, {w - 1, h - 1}});
        cx = 2 * w / 3, cy = h / 2;
        break;
    case 10:
        poly({{0, 0}, {w - 1, h / 2}, {0, h - 1}});
        cx = w / 3, cy = h / 2;
        break;
    case 11:
        poly({{w / 2, 0}, {0, h - 1}, {w - 1, h - 1}});
        cx = w / 2, cy = 2 * h / 3;
        break;
    case 12:
        poly({{0, 0}, {w / 2, h - 1}, {w - 1, 0}});
        cx = w / 2, cy = h / 3;
        break;
    case 13:
        c.chord(0, 0, w, h, w / 2, 0, w / 2, h);
        cx = w / 4;
        break;
    case 14:
        c.chord(0, 0, w, h, w / 2, h, w / 2, 0);
        cx = 3 * w / 4;
        break;
    case 15:
        c.chord(0, 0, w, h, w, h / 2, 0, h / 2);
        cy = h / 4;
        break;
    case 16:
        c.chord(0, 0, w, h, 0, h / 2, w, h / 2);
        cy = 3 * h / 4;
        break;
    case 17: {
        // Dividing by 360 makes pieSize and pieStart count half degrees. With pieSize 180 and
        // pieStart 0, s is a quarter turn and the slice reaches 45 degrees to either side of the
        // top.
        const float s = static_cast<float>(def.pieSize * std::numbers::pi / 360);
        const float centre = static_cast<float>(def.pieStart * std::numbers::pi / 360);
        const float a1 = static_cast<float>(centre + 0.5 * s);
        const float a2 = static_cast<float>(a1 - s);
        const float r = static_cast<float>(w / 2);
        const int hw = w / 2, hh = h / 2;
        // Angle 0 points to the top of the frame and grows clockwise; a quarter turn lands on the
        // right edge.
        auto radial = [&](float a) {
            return CanvasPoint{static_cast<int>(static_cast<float>(std::sin(a) * hw + hw)),
                               static_cast<int>(static_cast<float>(hh - std::cos(a) * hh))};
        };
        const CanvasPoint p1 = radial(a1), p2 = radial(a2);
        c.pie(static_cast<int>(hw - r), static_cast<int>(hh - r), static_cast<int>(r + hw),
              static_cast<int>(r + hh), p1.x, p1.y, p2.x, p2.y);
        break;
    }
    default: break;
    }
}

} // namespace

bool LampDraw::setup(const tamb::LayoutLampDef& def)
{
    // Stays false if the size check fails, which keeps redraw away from a strip that does not
    // match the new width and height.
    ready = false;
    width = def.width;
    height = def.height;
    // The strip holds thirteen frames; its size is checked before anything is allocated.
    if (width < 1 || height < 1 || !drawableSize(width, static_cast<std::int64_t>(height) * kLooks))
        return false;
    pictureMode = def.pictureMode;
    mixMode = def.mixMode;
    layered = def.layered;
    ledInputs = def.ledInputs;
    litMask = drawnMask = 0;
    level.fill(0);
    drawnLevel.fill(0);
    flag.fill(0);
    overlay = Img32::fromBmp(def.overlayPicture);

    inputs.clear();
    int visited = 0;
    // Slots holding -2 are passed over without counting toward assignedCount; rejected numbers do
    // count. With assignedCount 2 and numbers 5, -2, 9, slots 0 and 2 are visited.
    for (int slot = 0; slot < 12 && visited < def.assignedCount; ++slot) {
        const std::int32_t n = def.lampNumbers[static_cast<std::size_t>(slot)];
        if (n == -2)
            continue;
        ++visited;
        // As unsigned, a negative number becomes huge and fails the range tests.
        const auto u = static_cast<std::uint32_t>(n);
        const bool taken = ledInputs ? u < 512 : (u < 624 || vorn::isAcceptedExtendedLamp(n));
        if (taken)
            inputs.emplace_back(slot, n);
    }

    opaque = !pictureMode && def.shape < 2;
    output.setSize(width, height, 0);
    strip.setSize(width, height * kLooks, kFrameKey);
    Img32 scratch;
    for (int k = 0; k < kLooks; ++k) {
        scratch.setSize(width, height, kFrameKey);
        drawFrame(def, k, scratch);
        scratch.copyRect(0, 0, width, height, strip, 0, k * height);
    }
    // Picture looks without a caption still carry the key here, since drawFrame returns before its
    // last keyOut. Pixels with zero alpha also lose their leftover colour bits.
    for (std::uint32_t& p : strip.pixels) {
        if ((p & 0x00FFFFFFu) == (kFrameKey & 0x00FFFFFFu) || p < 0x01000000u)
            p = 0;
    }
    // Must precede redraw, which returns at once while ready is false.
    ready = true;
    redraw();
    return true;
}

// Builds one look in layers: picture or plain colour, shape, caption, mask. The order matters,
// because the shape decides where the picture shows and also sets the centre the caption uses.
void LampDraw::drawFrame(const tamb::LayoutLampDef& def, int k, Img32& frame) const
{
    const int w = width, h = height;
    int cx = w / 2, cy = h / 2;
    Img32 shape;
    shape.setSize(w, h, kFrameKey);
    std::uint32_t fill = 0;
    if (pictureMode) {
        gr32::Rect fit{0, 0, w, h};
        // Proportions come from the off picture for every look, so all looks share one rectangle.
        // In a 100 x 50 frame a square picture gives m = 100, too tall, so n = 50 and it spans x
        // 25 to 75; a 200 x 50 picture gives m = 25 and spans y 12 to 37.
        if (def.keepProportions) {
            const Img32 off = Img32::fromBmp(def.offPicture);
            if (!off.isEmpty()) {
                const float r = static_cast<float>(static_cast<double>(off.height) / off.width);
                const int m = static_cast<int>(std::clamp(static_cast<double>(w) * r, -1e9, 1e9));
                if (m > h) {
                    const int n = static_cast<int>(std::clamp(h / static_cast<double>(r), -1e9, 1e9));
                    fit = n < w ? gr32::Rect{(w - n) / 2, 0, (w + n) / 2, h} : gr32::Rect{0, 0, n, h};
                } else {
                    fit = m < h ? gr32::Rect{0, (h - m) / 2, w, (h + m) / 2} : gr32::Rect{0, 0, w, m};
                }
            }
        }
        Img32 picture =
            Img32::fromBmp(k == 0 ? def.offPicture : def.onPicture[static_cast<std::size_t>(k - 1)]);
        bool own = !picture.isEmpty();
        // A layered look without a picture borrows the nearest earlier on picture: the loop keeps
        // the last non-empty one it meets.
        if (!own && k >= 2 && def.layered) {
            for (int j = 1; j <= k; ++j) {
                Img32 p = Img32::fromBmp(def.onPicture[static_cast<std::size_t>(j - 1)]);
                if (!p.isEmpty())
                    picture = std::move(p);
            }
        }
        if (!picture.isEmpty()) {
            // Only a look's own picture colours the margins around fit, using the first pixel of
            // its last row. Around a borrowed picture the key remains and becomes transparent.
            if (own)
                frame.fillRect(0, 0, w, h, picture.pixel(0, picture.height - 1));
            const gr32c::Mode copy{0, 0, 255, 0};
            // A picture exactly two frames wide is not scaled; fit then selects the source area,
            // which lies in its left half.
            if (picture.width == 2 * w && picture.height == h)
                frame.drawWithMode(0, 0, picture, fit, copy);
            else
                gr32c::stretchDraw(frame, fit, picture, copy, 2);
        }
        fill = kShapeKey;
    } else if (k >= 1) {
        fill = static_cast<std::uint32_t>(def.colour[static_cast<std::size_t>(k - 1)]);
    } else {
        fill = def.hasOffColour ? static_cast<std::uint32_t>(def.offColour) : colorRefToArgb(sysColour(15));
    }

    {
        DibCanvas c(shape);
        if (c.isValid()) {
            // Without a visible outline the pen takes the fill colour, so the border merges with
            // the body and, in picture mode, is cut out along with it.
            const std::uint32_t pen =
                def.outline && !def.transparent ? static_cast<std::uint32_t>(def.outlineColour) : fill;
            c.penColour = argbToColorRef(pen);
            c.penWidth = 1;
            c.brushColour = argbToColorRef(fill);
            drawShape(c, def, w, h, cx, cy);
            c.takeBack();
        }
    }
    // Full alpha everywhere first, so that in picture mode only the shape-key pixels become holes.
    // Blended over the frame, the holes show the picture and the surroundings cover it with the
    // frame key.
    shape.forceOpaque();
    if (pictureMode) {
        for (std::uint32_t& p : shape.pixels)
            if ((p & 0x00FFFFFFu) == (kShapeKey & 0x00FFFFFFu))
                p &= 0x00FFFFFFu;
    }
    frame.drawWithMode(0, 0, shape, {0, 0, w, h}, {1, 0, 255, 0});
    if (!pictureMode)
        frame.keyOut(kFrameKey);

    // Looks 9-12 carry no caption of their own; with showNumber every look shows the number.
    std::u16string text;
    // A look's own font is used only together with its own text; one that falls back to the shared
    // caption keeps the shared font.
    const tamb::FontBlock* font = &def.font;
    if (k == 0 || k > 8) {
        if (k == 0)
            text = captionText(def.caption);
    } else if (!textEmpty(def.texts[static_cast<std::size_t>(k - 1)])) {
        text = captionText(def.texts[static_cast<std::size_t>(k - 1)]);
        if (def.fonts[static_cast<std::size_t>(k - 1)].present)
            font = &def.fonts[static_cast<std::size_t>(k - 1)];
    } else {
        text = captionText(def.caption);
    }
    if (def.showNumber) {
        const std::string n = std::to_string(def.number);
        text.assign(n.begin(), n.end());
    }
    // Returning here ends the look, mask included.
    if (text.empty())
        return;
    DibCanvas c(frame);
    if (!c.isValid())
        return;
    c.setFont(fontRecord(*font));
    if (def.showNumber)
        c.fontHeight = -11;
    c.brushClear = true;
    int l = 0, t = 0, r = w, b = h;
    const unsigned flags = textfmt::Centre | textfmt::WordBreak | textfmt::NoPrefix;
    // The first call only measures, updating the rectangle; the second draws at the centred place.
    // With w = 60 and shape 10, cx is 20, so a text 12 wide starts at x 14 before captionDx.
    const int th = c.drawText(text, l, t, r, b, flags | textfmt::CalcRect);
    const int tw = r - l;
    const int ox = cx + def.captionDx - tw / 2, oy = cy + def.captionDy - th / 2;
    l = ox, t = oy, r = ox + tw, b = oy + th;
    c.drawText(text, l, t, r, b, flags | textfmt::NoClip);
    c.takeBack();
    c.release();
    frame.keyOut(kFrameKey);

    if (k >= 1) {
        const Img32 mask = Img32::fromBmp(def.maskPicture[static_cast<std::size_t>(k - 1)]);
        if (!mask.isEmpty()) {
            // Layered lamps use one fixed mode; multiplyMask matters only for the others.
            const gr32c::Mode mode =
                def.layered
                    ? gr32c::Mode{2, 0, 255, 1}
                    : gr32c::Mode{1, def.multiplyMask[static_cast<std::size_t>(k - 1)] ? 2 : 0, 255, 0};
            gr32c::stretchDraw(frame, {0, 0, w, h}, mask, mode, 2);
        }
    }
}

// Slots outside 0 to 11 are ignored, negatives through the unsigned cast. value packs two bytes:
// 300 is 0x12C, so level becomes 44 and flag 1. The level is stored even when the lamp is not lit.
void LampDraw::setLamp(int n, bool lit, int value)
{
    if (static_cast<unsigned>(n) >= 12)
        return;
    level[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(value & 0xFF);
    flag[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    if (lit)
        litMask |= 1u << n;
    else
        litMask &= ~(1u << n);
    redraw();
}

void LampDraw::drawStripFrame(int k, const gr32c::Mode& mode)
{
    output.drawWithMode(0, 0, strip, {0, k * height, width, (k + 1) * height}, mode);
}

// amount is an opacity from 0 to 255 in draw mode 1, but callers pass 0x707070 with draw mode 2.
void LampDraw::blendFrame(int k, int drawMode, int amount)
{
    drawStripFrame(k, {drawMode, layered ? 1 : 0, amount, drawMode == 2 ? 2 : 0});
}

void LampDraw::redraw()
{
    if (!ready)
        return;
    const std::uint32_t m = litMask;
    const int merge = layered ? 1 : 0;
    if (mixMode) {
        // Maps the first three lamps' bits to a look: single lamps use looks 1 to 3, so bit 2
        // alone (mask 4) gives 3, while the first two together (mask 3) give 4. Levels and flags
        // play no part in this mode.
        static constexpr int kMix[8] = {0, 1, 2, 4, 3, 5, 6, 7};
        if (m == 0)
            std::fill(output.pixels.begin(), output.pixels.end(), 0u);
        drawStripFrame(kMix[m & 7], {1, merge, 255, 0});
    } else if (m == 0) {
        std::fill(output.pixels.begin(), output.pixels.end(), 0u);
        if (!(layered && pictureMode))
            drawStripFrame(0, {1, merge, 255, 0});
        // Nothing lit remains in output, so the next fade starts from zero.
        drawnLevel.fill(0);
    } else if (layered) {
        if (pictureMode)
            std::fill(output.pixels.begin(), output.pixels.end(), 0u);
        else
            drawStripFrame(0, {1, 1, 255, 0});
        // Layered output is rebuilt from the base each time, in ascending slot order, so higher
        // slots lie over lower ones.
        for (int bit = 0; bit < 12; ++bit) {
            if (!(m & (1u << bit)))
                continue;
            const auto i = static_cast<std::size_t>(bit);
            if (flag[i] != 0 && !overlay.isEmpty()) {
                drawStripFrame(bit + 1, {1, 1, 255, 0});
                gr32c::stretchDraw(output, {0, 0, width, height}, overlay, {2, 0, 255, 3}, 2);
            } else if (flag[i] != 0) {
                drawStripFrame(bit + 1, {2, 1, 0x707070, 2});
            } else {
                drawStripFrame(bit + 1, {1, 1, level[i], 0});
                drawnLevel[i] = level[i];
            }
        }
    } else {
        // A lamp that was drawn last time has gone out, so the off look is laid down again before
        // the new one is blended.
        if (drawnMask & ~m)
            drawStripFrame(0, {1, 0, 255, 0});
        // Only the lowest lit slot is shown. The search ends because the zero mask was handled
        // above.
        int i = 0;
        while (!(m & (1u << i)))
            ++i;
        const auto ui = static_cast<std::size_t>(i);
        if (flag[ui] != 0 && !overlay.isEmpty()) {
            blendFrame(i + 1, 1, 255);
            output.drawWithMode(0, 0, overlay, {0, 0, overlay.width, overlay.height}, {2, 0, 255, 3});
        } else if (flag[ui] != 0) {
            blendFrame(i + 1, 2, 0x707070);
        } else {
            // When output already holds this look at strength d, one more blend brings it to l.
            // From 100 to 200 the look is added at 100 * 255 / 155 = 164; from 200 to 100 the off
            // look is added at 100 * 255 / 200 = 127. Neither divisor can be zero, since l > d
            // leaves d below 255 and l < d leaves d above 0.
            const int l = level[ui], d = drawnLevel[ui];
            if (l == d) {
                drawStripFrame(0, {1, 0, 255, 0});
                blendFrame(i + 1, 1, l);
            } else if (l > d) {
                blendFrame(i + 1, 1, (l - d) * 255 / (255 - d));
            } else {
                blendFrame(0, 1, (d - l) * 255 / d);
            }
        }
        drawnLevel = level;
    }
    drawnMask = litMask;
}
