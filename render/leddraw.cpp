/*
 * Draws single LEDs, colour LEDs and a colour LED matrix into ARGB images. The first two paint
 * their shapes once at set-up, on a canvas cleared to a key colour, then make the key transparent;
 * later changes of state rebuild the output from those kept images. The matrix prepares four dots
 * instead and repaints cells straight into its output as frames come in. In all three, ready stays
 * false until set-up has succeeded, and redraw and update do nothing before that.
 */
#include "render/leddraw.h"

#include "render/core/argb.h"
#include "render/dibcanvas.h"
#include "render/staticparts.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kGrey = 0x808080, kWhite = 0xFFFFFF, kSilver = 0xC0C0C0; // COLORREF

void line(DibCanvas& c, std::uint32_t colour, std::initializer_list<CanvasPoint> pts)
{
    c.penColour = colour;
    c.polyline(pts.begin(), static_cast<int>(pts.size()));
}

// The highlight arcs of a round LED.
void roundHighlights(DibCanvas& c, int w, int h, int u, int pen)
{
    c.penWidth = pen;
    const int l = 4 * u, t = 4 * u, r = w - 4 * u, b = h - 4 * u;
    c.penColour = kGrey;
    c.arc(l, t, r, b, w - 4 * u, h - 2 * u, w - 4 * u, h - 9 * u);
    c.penColour = kWhite;
    c.arc(l, t, r, b, 8 * u, 0, 7 * u, 9 * u);
    c.penColour = kSilver;
    c.arc(l, t, r, b, 8 * u, 0, 7 * u, 8 * u);
}

// The square LED body and its bevel; `bevel` draws the inner polylines.
void squareLed(DibCanvas& c, int w, int h, int u, bool bevel)
{
    c.fillRect(0, 0, w, h);
    line(c, 0, {{u - 1, u - 1}, {w - 1, u - 1}, {w - 1, h - 1}, {u - 1, h - 1}, {u - 1, u - 1}});
    if (bevel) {
        const int a = 2 * u - 1, v = 3 * u - 1;
        line(c, 0, {{v, v}, {w - 2 * u - 1, v}, {w - 2 * u - 1, h - 2 * u - 1}, {v, h - 2 * u - 1}, {v, v}});
        line(c, kSilver, {{a, h - u - 1}, {a, a}, {w - 2 * u + 1, a}});
        line(c, kGrey, {{w - u - 1, v}, {w - u - 1, h - u - 1}, {a, h - u - 1}});
    }
    const std::uint32_t body = c.brushColour;
    // These two come with their corners in reverse order; the canvas fills the box they span.
    c.brushColour = kGrey;
    c.fillRect(w - 4 * u, h - 4 * u, w - 6 * u, h - 5 * u);
    c.fillRect(w - 7 * u, h - 4 * u, w - 9 * u, h - 5 * u);
    c.penColour = kWhite;
    c.brushColour = kWhite;
    c.fillRect(4 * u, 4 * u, 6 * u, 5 * u);
    c.penColour = kSilver;
    c.brushColour = kSilver;
    c.fillRect(7 * u, 4 * u, 9 * u, 5 * u);
    c.brushColour = body;
}

// Every pixel opaque, those of the bottom-left pixel's colour transparent.
void keyByBottomLeft(Img32& img)
{
    // Alpha is levelled first so that the comparison turns on colour alone. A match keeps its
    // colour bits and loses its alpha: 0xFFCDCECB becomes 0x00CDCECB.
    img.forceOpaque();
    if (img.isEmpty())
        return;
    const std::uint32_t key = img.pixel(0, img.height - 1);
    for (std::uint32_t& p : img.pixels)
        if (p == key)
            p &= 0x00FFFFFFu;
}

} // namespace

LedGeometry ledGeometry(int width)
{
    LedGeometry g;
    // Width 68 gives unit 4 and pen 2. From width 119 on the unit would pass 6, so the pair is
    // held at 6 and 3, which width 118 already reaches; the drawing does not jump. Below 17 both
    // are 1.
    g.unit = width / 17;
    if (g.unit < 1) {
        g.unit = 1;
        g.pen = 1;
    } else if (g.unit <= 6) {
        g.pen = std::max(width / 34, 1);
    } else {
        g.unit = 6;
        g.pen = 3;
    }
    return g;
}

bool LedDraw::setup(const tamb::LayoutLed& e)
{
    // Cleared first so that an early return leaves redraw disabled, even when an earlier set-up
    // had succeeded.
    ready = false;
    width = e.width;
    height = e.height;
    if (!drawableSize(width, height))
        return false;
    segmentBit = e.segmentBit;
    lit = 0;
    level = 255;
    litImage.setSize(width, height, 0);
    unlitImage.setSize(width, height, 0);
    output.setSize(width, height, 0);
    std::uint32_t key = 0xFFCDCECBu;
    // A body in the key colour would be keyed out, so the key steps past both colours. With on
    // 0xFFCDCECB and off 0xFFCDCECC it ends at 0xFFCDCECD.
    while (key == e.onColour || key == e.offColour)
        ++key;
    const LedGeometry g = ledGeometry(width);
    Img32 scratch;
    scratch.setSize(width, height, key);
    {
        DibCanvas c(scratch);
        if (!c.isValid())
            return false;
        c.brushColour = argbToColorRef(e.onColour);
        for (int pass = 0; pass < 2; ++pass) {
            // The canvas works on its own copy: clear it to the key with a brush fill.
            const std::uint32_t body = c.brushColour;
            c.brushColour = argbToColorRef(key);
            c.fillRect(0, 0, width, height);
            c.brushColour = body;
            c.penColour = 0;
            // A style other than 0 or 1 draws nothing over the key, so the whole image turns
            // transparent.
            if (e.style == 0) {
                c.penColour = e.plainOutline ? c.brushColour : 0;
                c.ellipse(0, 0, width, height);
                if (!e.noHighlights)
                    roundHighlights(c, width, height, g.unit, g.pen);
            } else if (e.style == 1) {
                squareLed(c, width, height, g.unit, !e.plainOutline);
            }
            // takeBack must come before the copy: the scratch image gets the canvas's drawing only
            // here.
            c.takeBack();
            (pass == 0 ? litImage : unlitImage) = scratch;
            c.brushColour = argbToColorRef(e.offColour);
        }
    }
    keyByBottomLeft(litImage);
    keyByBottomLeft(unlitImage);
    ready = true;
    redraw();
    return true;
}

void LedDraw::redraw()
{
    if (!ready)
        return;
    // The output is not cleared: the unlit image goes over the last result, so it has to come
    // before the lit one.
    if (unlitImage.width == output.width && unlitImage.height == output.height) {
        for (std::size_t i = 0; i < output.pixels.size(); ++i)
            drawOverArgb(unlitImage.pixels[i], output.pixels[i]);
    }
    if (lit != 0)
        blendSameSize(litImage, output, level);
}

void LedDraw::set(bool on, int newLevel)
{
    const std::int32_t l = on ? 1 : 0;
    // Compared after the limit, so that a repeated over-range level does not redraw.
    const std::int32_t v = newLevel >= 256 ? 255 : newLevel;
    // After setBit, lit may hold a mask such as 4; then a call with on true counts as a change and
    // redraws.
    if (l == lit && v == level)
        return;
    lit = l;
    level = v;
    redraw();
}

void LedDraw::setBit(std::uint16_t word)
{
    // Masking with 31 keeps the shift defined. The default bit -1 becomes 31, which a 16-bit word
    // cannot hold, so such an LED does not react here.
    const std::uint32_t m = 1u << (static_cast<std::uint32_t>(segmentBit) & 31);
    if ((static_cast<std::uint32_t>(word) ^ static_cast<std::uint32_t>(lit)) & m) {
        lit = static_cast<std::int32_t>(word & m);
        redraw();
    }
}

bool RgbLedDraw::setup(const tamb::LayoutRgbLed& e)
{
    ready = false;
    width = e.width;
    height = e.height;
    if (!drawableSize(width, height))
        return false;
    singleChannel = e.singleChannel;
    for (int i = 0; i < 8; ++i) {
        // Entries 0 to 7 and 8 to 15 come from two arrays; redraw indexes the joined table by the
        // lit bits, so channels 0 and 2 lit pick entry 5.
        colours[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(e.colours[static_cast<std::size_t>(i)]);
        colours[static_cast<std::size_t>(8 + i)] =
            static_cast<std::uint32_t>(e.stateColours[static_cast<std::size_t>(i)]);
    }
    litBits = 0;
    colourWord = 0;
    const LedGeometry g = ledGeometry(width);
    const std::uint32_t key = colours[0] == 0xFFCDCECBu ? 0xFFCDCECCu : 0xFFCDCECBu;
    const std::uint32_t body = argbToColorRef(kBodyColour);
    output.setSize(width, height, 0);
    Img32 scratch;
    scratch.setSize(width, height, key);
    {
        DibCanvas c(scratch);
        if (!c.isValid())
            return false;
        for (int pass = 0; pass < 2; ++pass) {
            c.brushColour = argbToColorRef(key);
            c.fillRect(0, 0, width, height);
            c.brushColour = body;
            c.penColour = 0;
            if (e.style == 0) {
                c.penColour = e.plainOutline ? body : 0;
                c.ellipse(0, 0, width, height);
                if (!e.noHighlights)
                    roundHighlights(c, width, height, g.unit, g.pen);
            } else if (e.style == 1) {
                squareLed(c, width, height, g.unit, true);
            } else if (e.style == 2) {
                c.brushColour = e.plainOutline ? body : 0;
                c.fillRect(0, 0, width, height);
                c.brushColour = body;
                c.fillRect(g.unit, g.unit, width - g.unit, height - g.unit);
            }
            c.takeBack();
            (pass == 0 ? litTemplate : unlitTemplate) = scratch;
        }
    }
    for (Img32* t : {&litTemplate, &unlitTemplate}) {
        t->forceOpaque();
        for (std::uint32_t& p : t->pixels)
            if ((p & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                p &= 0x00FFFFFFu;
    }
    ready = true;
    redraw();
    return true;
}

void RgbLedDraw::redraw()
{
    if (!ready)
        return;
    // Channels above 3 share the last entry: channel 4 alone gives 16, which is cut to 15.
    const std::uint32_t colour = litBits == 0    ? colours[0]
                                 : singleChannel ? colourWord
                                                 : colours[std::min<std::uint32_t>(litBits, 15)];
    // A fresh template is needed every time, since recolouring wipes out the body colour that
    // marks the pixels to change. The match includes alpha, which set-up made opaque.
    output = litBits != 0 ? litTemplate : unlitTemplate;
    for (std::uint32_t& p : output.pixels)
        if (p == kBodyColour)
            p = colour | 0xFF000000u;
}

void RgbLedDraw::setChannel(int channel, bool on, int level)
{
    const std::uint32_t l = on ? 1 : 0;
    if (singleChannel) {
        if (l == litBits && static_cast<std::uint32_t>(level) == colourWord)
            return;
        litBits = l;
        colourWord = static_cast<std::uint32_t>(level);
        redraw();
        return;
    }
    if (channel < 0 || channel > 31)
        return;
    // Channels 0, 1 and 2 take the bytes at shifts 16, 8 and 0; the others share the top byte.
    // With several channels this word only serves to detect changes, as redraw takes the colour
    // from the table.
    const int s = channel <= 2 ? 8 * (2 - channel) : 24;
    const std::uint32_t bit = l << channel;
    const auto byte = static_cast<std::uint8_t>(level);
    if (litBits == bit && ((colourWord >> s) & 0xFF) == byte)
        return;
    litBits = (litBits & ~(1u << channel)) | bit;
    colourWord = (colourWord & ~(0xFFu << s)) | (l ? (static_cast<std::uint32_t>(level) & 0xFF) << s : 0u);
    redraw();
}

bool BfmColourLedDraw::setup(const tamb::LayoutColourLed& e)
{
    ready = false;
    // The pitch places cells 24 pitches across: a pitch the output cannot hold is refused.
    if (!drawableSize(e.width, e.height) || e.pitch < 1 || e.pitch > 4096)
        return false;
    pitch = e.pitch;
    background = e.background;
    const int d = pitch - e.gap;
    // An even size is cut to the odd one below: 6 gives 5, which halves to 2.5.
    const float ef = static_cast<float>(d % 2 != 0 ? d : d - 1);
    const int side = std::max(d, 0);
    static constexpr std::uint32_t kColours[4] = {0, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u};
    for (int i = 0; i < 4; ++i) {
        Img32& dot = dots[static_cast<std::size_t>(i)];
        dot = Img32{};
        dot.setSize(side, side, background);
        drawSoftDisc(dot, i == 0 ? e.offColour : kColours[i], ef / 2, ef / 2, ef / 2, 1.0f);
    }
    dotOpacity = {255, 255, 255, 255};
    output.setSize(e.width, e.height, background);
    rowReturn = 24 * pitch;
    // Column 0 is the rightmost cell. At pitch 7 it spans x 163 to 168 and y 2 to 7, and update
    // steps left from it.
    cellLeft = 23 * pitch + 2;
    cellTop = 2;
    cellRight = 24 * pitch;
    cellBottom = pitch;
    previous.fill(0);
    groupValue.fill(0);
    groupChanged.fill(0);
    ready = true;
    return true;
}

void BfmColourLedDraw::update(const std::uint8_t* data, const std::uint8_t groups[6])
{
    if (!ready || groups == nullptr)
        return;
    for (int g = 0; g < 6; ++g) {
        groupChanged[static_cast<std::size_t>(g)] = groups[g] != groupValue[static_cast<std::size_t>(g)];
        groupValue[static_cast<std::size_t>(g)] = groups[g];
    }
    for (int r = 0; r < 8; ++r) {
        for (int j = 0; j < 24; ++j) {
            // Each byte holds four cells, the highest bit pair first. Row 1, column 5 is in byte 7
            // at shift 4; at pitch 7 its box starts at x 128, y 9.
            const int byte = r * 6 + j / 4;
            const int shift = 6 - 2 * (j % 4);
            const int oldValue = (previous[static_cast<std::size_t>(byte)] >> shift) & 3;
            const int value = data == nullptr ? oldValue : (data[byte] >> shift) & 3;
            const int group = j / 4;
            // The eighth row has cells in columns 0, 6, 12 and 18 only.
            const bool exists = r < 7 || j % 6 == 0;
            if (exists &&
                (data == nullptr || value != oldValue || groupChanged[static_cast<std::size_t>(group)])) {
                const int x0 = cellLeft - j * pitch, y0 = cellTop + r * pitch;
                const int x1 = cellRight - j * pitch, y1 = (r + 1) * pitch;
                output.fillRect(x0, y0, x1, y1, background);
                // The off dot goes down at full strength first, so a dim colour lets it show
                // through.
                blendSprite(dots[0], output, x0, y0, 255);
                if (value != 0)
                    blendSprite(dots[static_cast<std::size_t>(value)], output, x0, y0,
                                groupValue[static_cast<std::size_t>(group)]);
            }
            // Stored only after the byte's fourth cell, since all four compare against the old
            // bits.
            if (j % 4 == 3 && data != nullptr)
                previous[static_cast<std::size_t>(byte)] = data[byte];
        }
    }
}
