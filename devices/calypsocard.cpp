// The Calypso card's own side: memory, registers, timing and the two renderers.
#include "base/diagswitch.h"
#include "devices/calypsobus.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Dots per second before division; vsync divides it by 1 to 32, as the control register says.
constexpr double kCalDotClock = 200454520.0;
// build stores this low byte first in the last four bytes of the host bank, where the program can
// read it.
constexpr uint32_t kCalIdentity = 0x01CFB9EB;

// Display registers.
constexpr uint32_t kCalControl = 0x00, kCalHTotal = 0x06, kCalWidth = 0x08, kCalSplit = 0x0A,
                   kCalVTotal = 0x12, kCalHeight = 0x16, kCalWinX = 0x18, kCalWinY = 0x1A, kCalWinW = 0x1C,
                   kCalWinH = 0x1E, kCalTopFormat = 0x20, kCalTopBase = 0x24, kCalTopX = 0x2C,
                   kCalTopY = 0x2E, kCalWinStride = 0x32, kCalWinBase = 0x38, kCalMiddleLeft = 0x40,
                   kCalMiddleRight = 0x58, kCalBottomLeft = 0x70, kCalBottomRight = 0x88,
                   kCalBlendWeight = 0xB4, kCalBlendOn = 0xB6, kCalTopKey = 0xBC, kCalMiddleKeyRight = 0xC0,
                   kCalMiddleKeyLeft = 0xC2, kCalTopPalette = 0x400, kCalPalette = 0x800;
constexpr uint32_t kCalEnable = 0x80000000u, kCalTopOn = 1u << 16, kCalWindowOn = 1u << 17,
                   kCalMiddleOn = 1u << 18, kCalBottomOn = 1u << 19;

// These three steer renderFrame: the first draws with the reference renderer, the second draws on
// every call instead of keeping the last frame, the third compares the two renderers.
vorn::DiagSwitch gCalReference("TAMB_CREMSON_REF", vorn::EnvMeaning::Set);
vorn::DiagSwitch gCalNoKeep("TAMB_CREMSON_NOKEEP", vorn::EnvMeaning::Set);
vorn::DiagSwitch gCalCheck("TAMB_CREMSON_CHECK", vorn::EnvMeaning::Set);
// One counter serves all cards of the process, so drawings by two cards never get the same serial.
// It is atomic because machines may run on different threads.
std::atomic<uint64_t> gCalSerial{0};
std::atomic<uint32_t> gCalChecked{0}, gCalDiffering{0};

// Reads a little-endian value at any offset, aligned or not. There is no range check: the caller
// keeps o + 1 inside the vector.
uint32_t calLe16(const std::vector<uint8_t>& b, uint32_t o)
{
    return static_cast<uint32_t>(b[o]) | static_cast<uint32_t>(b[o + 1]) << 8;
}
uint32_t calLe32(const std::vector<uint8_t>& b, uint32_t o)
{
    return calLe16(b, o) | calLe16(b, o + 2) << 16;
}

// Repeats the top bits at the bottom so that the full range is reached: 63 becomes 255 and 32
// becomes 130. A plain shift would stop at 252.
uint32_t calExpand6(uint32_t c)
{
    return (c << 2) | (c >> 4);
}
uint32_t calExpand5(uint32_t c)
{
    return (c << 3) | (c >> 2);
}
// Bit 15 is ignored here; for the top layer the caller reads it as the blend flag. 0x7C00 gives
// 0xFF0000.
uint32_t calRgb555(uint32_t v)
{
    return calExpand5((v >> 10) & 31) << 16 | calExpand5((v >> 5) & 31) << 8 | calExpand5(v & 31);
}
// Each colour is the upper six bits of its byte, so the two lowest bits of a byte have no effect.
// Bit 31 is left to the caller, which uses it as the blend flag of the top palette.
uint32_t calPaletteColour(uint32_t e)
{
    return calExpand6((e >> 18) & 63) << 16 | calExpand6((e >> 10) & 63) << 8 | calExpand6((e >> 2) & 63);
}

// Built once for the process on first use.
const std::vector<uint32_t>& calRgb555Table()
{
    // The language makes the first initialisation of a local static thread-safe, and the table is
    // only read afterwards. An index must be masked to 15 bits first.
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(32768);
        for (uint32_t v = 0; v < 32768; ++v)
            t[v] = calRgb555(v);
        return t;
    }();
    return table;
}

// Bit 15 of the key makes value 0 transparent; the lower bits name one more transparent value, or
// none when they are zero. With key 0x8005 an 8-bit layer lets 0 and 5 through. In a 16-bit layer
// the named value is compared without bit 15, so key 0x001F also matches 0x801F.
bool calTransparent(uint32_t key, uint32_t v, bool wide)
{
    if ((key & 0x8000) && v == 0)
        return true;
    if (wide)
        return (key & 0x7FFF) != 0 && (v & 0x7FFF) == (key & 0x7FFF);
    return (key & 0xFF) != 0 && v == (key & 0xFF);
}

// Mixes lower colour l and upper colour c in sixteenths, w running from 0 (all l) to 16 (all c),
// and rounds down. With 200 below, 100 above and w = 4 a channel becomes (200 * 12 + 100 * 4) >> 4
// = 175.
uint32_t calBlend(uint32_t l, uint32_t c, uint32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (l >> shift) & 0xFF, b = (c >> shift) & 0xFF;
        out |= (((a * (16 - w) + b * w) >> 4) & 0xFF) << shift;
    }
    return out;
}

// The same blend on two channels at once: red and blue sit 16 bits apart, so neither sum can
// reach the other.
inline uint32_t calBlendPacked(uint32_t l, uint32_t c, uint32_t w)
{
    // A channel's sum is at most 255 * 16 = 4080, twelve bits, so blue ends at bit 11, below red
    // at bit 16. After the shift red's fraction lies in bits 12 to 15, where the mask removes it;
    // the result therefore equals calBlend's.
    const uint32_t rb = (((l & 0xFF00FFu) * (16 - w) + (c & 0xFF00FFu) * w) >> 4) & 0xFF00FFu;
    const uint32_t g = (((l & 0xFF00u) * (16 - w) + (c & 0xFF00u) * w) >> 4) & 0xFF00u;
    return rb | g;
}

// One layer as a descriptor places it.
struct calLayer {
    uint32_t format = 0, base = 0, xoff = 0, yoff = 0;
    // Bytes per row, in units of 64. It can be zero, so the fetch functions test it before they
    // divide by it.
    uint32_t stride() const { return ((format >> 16) & 0xFF) * 64; }
    bool wide() const { return (format & 0x80000000u) != 0; }
    uint32_t bpp() const { return wide() ? 2 : 1; }
    uint32_t height() const { return (format & 0xFFF) + 1; }
};

// Reads a middle or bottom descriptor, which holds two buffer addresses. Bits 29 and 30 of the
// format choose: 1 takes the second, 2 alternates with the frame count (second on odd frames), and
// 0 and 3 take the first.
calLayer calLayerAt(const std::vector<uint8_t>& disp, uint32_t off, uint32_t frameCount)
{
    calLayer l;
    l.format = calLe32(disp, off);
    const uint32_t a = calLe32(disp, off + 4), b = calLe32(disp, off + 12);
    const uint32_t sel = (l.format >> 29) & 3;
    l.base = sel == 1 ? b : sel == 2 ? ((frameCount & 1) ? b : a) : a;
    l.xoff = calLe16(disp, off + 20);
    l.yoff = calLe16(disp, off + 22);
    return l;
}

// The top layer has one buffer address only, so the frame count plays no part in it.
calLayer calTopLayer(const std::vector<uint8_t>& disp)
{
    calLayer l;
    l.format = calLe32(disp, kCalTopFormat);
    l.base = calLe32(disp, kCalTopBase);
    l.xoff = calLe16(disp, kCalTopX);
    l.yoff = calLe16(disp, kCalTopY);
    return l;
}

// The picture's definition: one pixel at a time.
uint32_t calFetch(const std::vector<uint8_t>& gmem, const calLayer& d, uint32_t x, uint32_t y)
{
    const uint32_t stride = d.stride();
    if (stride == 0)
        return 0;
    const uint32_t bpp = d.bpp();
    const uint32_t m = static_cast<uint32_t>(gmem.size() - 1);
    // The offsets scroll inside the layer, which wraps in both directions: with 64 pixels per row,
    // offset 60 and x = 10 read column 70 % 64 = 6. The base is rounded down to 16 bytes.
    const uint32_t address =
        ((d.xoff + x) % (stride / bpp)) * bpp + ((d.yoff + y) % d.height()) * stride + (d.base & ~15u);
    uint32_t v = gmem[address & m];
    // The second byte is masked separately, so a pixel that starts on the last byte of memory
    // takes its high half from address 0. The mask works only with a power-of-two memory size.
    if (bpp == 2)
        v |= static_cast<uint32_t>(gmem[(address + 1) & m]) << 8;
    return v;
}

// A row of a layer's values from x' = x0, as runs up to the buffer's wrap point.
void calFetchRow(const std::vector<uint8_t>& gmem, const calLayer& d, uint32_t x0, int count, uint32_t y,
                 uint16_t* out)
{
    // Must give the same values as calFetch for each x. A zero stride yields zeros there too, and
    // here it would otherwise divide by zero.
    const uint32_t stride = d.stride();
    if (stride == 0) {
        std::fill(out, out + count, 0);
        return;
    }
    const uint32_t bpp = d.bpp(), perRow = stride / bpp;
    const uint32_t size = static_cast<uint32_t>(gmem.size()), m = size - 1;
    const uint32_t rowBase = ((d.yoff + y) % d.height()) * stride + (d.base & ~15u);
    uint32_t xi = (d.xoff + x0) % perRow;
    const uint8_t* g = gmem.data();
    int i = 0;
    while (i < count) {
        // A run ends at the row's wrap point or at the end of the request. With 64 pixels per row,
        // starting column 60 and 100 pixels wanted, the runs are 4, 64 and 32 long.
        const int run = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(count - i), perRow - xi));
        const uint32_t a = (rowBase + xi * bpp) & m;
        // When the whole run fits before the end of memory, the inner loops can do without a mask
        // per byte. The sum is taken in 64 bits so that it cannot overflow.
        if (static_cast<uint64_t>(a) + static_cast<uint64_t>(run) * bpp <= size) {
            if (bpp == 2) {
                for (int k = 0; k < run; ++k)
                    out[i + k] = static_cast<uint16_t>(g[a + 2 * k] | g[a + 2 * k + 1] << 8);
            } else {
                for (int k = 0; k < run; ++k)
                    out[i + k] = g[a + k];
            }
        } else {
            // This run crosses the end of memory, so each byte address is masked by itself.
            const uint32_t start = rowBase + xi * bpp;
            for (int k = 0; k < run; ++k) {
                const uint32_t p = start + static_cast<uint32_t>(k) * bpp;
                out[i + k] = bpp == 2 ? static_cast<uint16_t>(g[p & m] | g[(p + 1) & m] << 8) : g[p & m];
            }
        }
        i += run;
        xi = 0;
    }
}

} // namespace

void CalypsoCard::build(uint32_t window, uint32_t memorySize)
{
    memSize = window;
    gmemSize = memorySize;
    gmem.assign(memorySize, 0);
    host.assign(0x10000, 0);
    disp.assign(0x10000, 0);
    third.assign(0x10000, 0);
    draw.assign(0x10000, 0);
    for (int i = 0; i < 4; ++i)
        host[0xFFFC + i] = static_cast<uint8_t>(kCalIdentity >> (8 * i));
    // Starting at 1 while frameChanges is 0 makes the first renderFrame draw. The -1 in frameOdd
    // likewise matches neither parity.
    changes = 1;
    vsyncs = frameCount = 0;
    vsyncLeft = 0;
    frame = {};
    frameSerial = frameChanges = 0;
    frameOdd = -1;
    // The display list receives raw pointers into these vectors, so they must not be reallocated
    // afterwards without binding again. That is also why the card cannot be copied.
    displayList.bind(draw.data(), gmem.data(), gmemSize, &host[0x20]);
}

uint8_t CalypsoCard::read8(uint32_t address) const
{
    // The address is folded twice: into the window, then into the memory, which repeats when it is
    // smaller than the window. The top 256 KB are four banks of 64 KB, picked by address bits 16
    // and 17.
    const uint32_t a = address & (memSize - 1);
    if (a < memSize - kRegisterSpan)
        return gmem[a & (gmemSize - 1)];
    const uint32_t o = a & 0xFFFF;
    switch ((a >> 16) & 3) {
    case 0: return host[o];
    case 1: return disp[o];
    case 2: return third[o];
    default: return draw[o];
    }
}

void CalypsoCard::write8(uint32_t address, uint8_t value)
{
    const uint32_t a = address & (memSize - 1);
    if (a < memSize - kRegisterSpan) {
        gmem[a & (gmemSize - 1)] = value;
        ++changes;
        return;
    }
    const uint32_t o = a & 0xFFFF;
    const uint32_t bank = (a >> 16) & 3;
    if (bank == 0 && o == 0x20) {
        // A write can only clear status bits: a 0 clears, a 1 keeps. Writing 0xFB acknowledges the
        // vertical sync, bit 2. The early return leaves changes alone, since the status is not
        // part of the picture and would force a needless redraw.
        host[0x20] &= value;
        return;
    }
    std::vector<uint8_t>& b = bank == 0 ? host : bank == 1 ? disp : bank == 2 ? third : draw;
    b[o] = value;
    ++changes;
    // Setting bit 0 of host 0x48 runs the display list within this very write, and the register is
    // back to 0 when the write returns. The start is folded into memory and rounded down to four
    // bytes; 0x01000006 becomes 4 with 16 MB.
    if (bank == 0 && o == 0x48 && (value & 1)) {
        const uint32_t start = calLe32(host, 0x40) & (gmemSize - 1) & ~3u;
        uint32_t words = calLe32(host, 0x44) & 0xFFFFFF;
        // The count has 24 bits, so zero stands for the full 0x1000000 words.
        if (words == 0)
            words = 0x1000000;
        displayList.run(start, words);
        host[0x48] = 0;
        ++changes; // what the list drew
    }
}

// Raises the status bit that interruptPending looks at and moves on the frame count that
// alternating layers follow. changes stays as it is; renderFrame notices a buffer flip through
// oddEvenFlag.
void CalypsoCard::vsync()
{
    host[0x20] |= 4;
    ++frameCount;
    ++vsyncs;
    const double ht = (calLe16(disp, kCalHTotal) & 0xFFF) + 1, vt = (calLe16(disp, kCalVTotal) & 0xFFF) + 1;
    const double divider = ((calLe32(disp, kCalControl) >> 8) & 0x1F) + 1;
    // Adding to the remainder instead of replacing it carries a late tick over into the next
    // period, so the average rate holds. With 800 by 525 dots and a divider of 8 a period lasts
    // 420000 / 25056815, about 16.8 ms.
    vsyncLeft += vt * ht / (kCalDotClock / divider);
}

int CalypsoCard::oddEvenFlag() const
{
    // Returning 0 when no descriptor alternates keeps renderFrame from drawing again at each
    // vertical sync. The descriptors are examined whether or not their layers are switched on.
    for (uint32_t off : {kCalMiddleLeft, kCalMiddleRight, kCalBottomLeft, kCalBottomRight})
        if (((calLe32(disp, off) >> 29) & 3) == 2)
            return static_cast<int>(frameCount & 1);
    return 0;
}

// Defines the picture pixel by pixel from the top priority down: the window hides middle and
// bottom, the middle shows the bottom through its key, and the top layer is laid over the result.
// Any change to these rules must be made in renderFast as well.
void CalypsoCard::renderReference(Frame& out) const
{
    const int width = static_cast<int>(calLe16(disp, kCalWidth) & 0xFFF) + 1;
    const int height = static_cast<int>(calLe16(disp, kCalHeight) & 0xFFF) + 1;
    out.width = width;
    out.height = height;
    // Cleared before the enable test, so a disabled display gives a black frame of the right size
    // with ok false.
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    const uint32_t control = calLe32(disp, kCalControl);
    out.ok = false;
    if (!(control & kCalEnable))
        return;
    const uint32_t split = calLe16(disp, kCalSplit) & 0xFFF;
    const uint32_t wx = calLe16(disp, kCalWinX), wy = calLe16(disp, kCalWinY), ww = calLe16(disp, kCalWinW),
                   wh = calLe16(disp, kCalWinH);
    const uint32_t winStride = (disp[kCalWinStride] & 0x3F) * 32, winBase = calLe32(disp, kCalWinBase) & ~1u;
    const calLayer top = calTopLayer(disp);
    const uint32_t weightReg = calLe16(disp, kCalBlendWeight);
    const uint32_t a = (weightReg >> 4) & 15;
    // The register gives 0 to 15 sixteenths, or with bit 15 set the complement, 1 to 16: 0x0040
    // means 4 and 0x8040 means 12.
    const uint32_t weight = (weightReg & 0x8000) ? 16 - a : a;
    const bool blending = disp[kCalBlendOn] & 1;
    const uint32_t m = gmemSize - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns up to and including split belong to the left side, and the right side counts
            // from 0 again: with split 399, column 400 reads x = 0 of the right layers. A split at
            // or past the last column leaves only the left side.
            const bool right = split < static_cast<uint32_t>(width - 1) && static_cast<uint32_t>(x) > split;
            const uint32_t xs = right ? x - split - 1 : x;
            uint32_t l = 0;
            const bool inWindow = (control & kCalWindowOn) && static_cast<uint32_t>(x) >= wx &&
                                  static_cast<uint32_t>(x) < wx + ww && static_cast<uint32_t>(y) >= wy &&
                                  static_cast<uint32_t>(y) < wy + wh;
            bool drawn = false;
            if (inWindow) {
                // The window's stride counts pixels, hence the doubling at the end. Its pixels
                // have no transparent value.
                const uint32_t p = winBase + ((y - wy) * winStride + (x - wx)) * 2;
                l = calRgb555(gmem[p & m] | gmem[(p + 1) & m] << 8);
                drawn = true;
            }
            if (!drawn && (control & kCalMiddleOn)) {
                const calLayer d = calLayerAt(disp, right ? kCalMiddleRight : kCalMiddleLeft, frameCount);
                const uint32_t v = calFetch(gmem, d, xs, y);
                const uint32_t key = calLe16(disp, right ? kCalMiddleKeyRight : kCalMiddleKeyLeft);
                if (!calTransparent(key, v, d.wide())) {
                    l = d.wide() ? calRgb555(v) : calPaletteColour(calLe32(disp, kCalPalette + 4 * v));
                    drawn = true;
                }
            }
            if (!drawn && (control & kCalBottomOn)) {
                const calLayer d = calLayerAt(disp, right ? kCalBottomRight : kCalBottomLeft, frameCount);
                const uint32_t v = calFetch(gmem, d, xs, y);
                l = d.wide() ? calRgb555(v) : calPaletteColour(calLe32(disp, kCalPalette + 4 * v));
            }
            uint32_t pixel = l;
            if (control & kCalTopOn) {
                // The top layer takes x and not xs, because the split does not apply to it.
                const uint32_t v = calFetch(gmem, top, x, y);
                if (!calTransparent(calLe16(disp, kCalTopKey), v, top.wide())) {
                    uint32_t c;
                    bool flag;
                    if (top.wide()) {
                        c = calRgb555(v);
                        flag = (v & 0x8000) != 0;
                    } else {
                        const uint32_t e = calLe32(disp, kCalTopPalette + 4 * v);
                        c = calPaletteColour(e);
                        flag = (e & 0x80000000u) != 0;
                    }
                    // Blending needs both the global switch and the pixel's own flag: bit 15 of a
                    // 16-bit pixel or bit 31 of its palette entry.
                    pixel = blending && flag ? calBlend(l, c, weight) : c;
                }
            }
            out.pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    out.ok = true;
}

// Produces renderReference's picture a row at a time by painting in the opposite direction:
// bottom, middle, window, then top, each over what is already there. Lookup tables and row fetches
// replace the work per pixel.
void CalypsoCard::renderFast(Frame& out) const
{
    const int width = static_cast<int>(calLe16(disp, kCalWidth) & 0xFFF) + 1;
    const int height = static_cast<int>(calLe16(disp, kCalHeight) & 0xFFF) + 1;
    out.width = width;
    out.height = height;
    // resize keeps old pixels, so the disabled case below and the start of each row must clear
    // them.
    out.pixels.resize(static_cast<size_t>(width) * height);
    const uint32_t control = calLe32(disp, kCalControl);
    out.ok = (control & kCalEnable) != 0;
    if (!out.ok) {
        std::fill(out.pixels.begin(), out.pixels.end(), 0);
        return;
    }
    const std::vector<uint32_t>& rgb = calRgb555Table();
    // Both palettes once per frame; the top one keeps its calBlend flags apart.
    uint32_t palette[256], topPalette[256];
    bool topFlag[256];
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = calPaletteColour(calLe32(disp, kCalPalette + 4 * i));
        const uint32_t e = calLe32(disp, kCalTopPalette + 4 * i);
        topPalette[i] = calPaletteColour(e);
        topFlag[i] = (e & 0x80000000u) != 0;
    }
    const uint32_t keyLeft = calLe16(disp, kCalMiddleKeyLeft), keyRight = calLe16(disp, kCalMiddleKeyRight),
                   topKey = calLe16(disp, kCalTopKey);
    bool clearLeft[256], clearRight[256], clearTop[256];
    for (uint32_t v = 0; v < 256; ++v) {
        clearLeft[v] = calTransparent(keyLeft, v, false);
        clearRight[v] = calTransparent(keyRight, v, false);
        clearTop[v] = calTransparent(topKey, v, false);
    }
    const uint32_t split = calLe16(disp, kCalSplit) & 0xFFF;
    const bool twoSides = split < static_cast<uint32_t>(width - 1);
    // A horizontal stretch of the screen with the descriptors and key of its side. clear points to
    // one of the local tables above, so a segment is valid only during this call.
    struct Segment {
        int x0, count;
        uint32_t middle, bottom;
        uint32_t key;
        const bool* clear;
    };
    Segment segs[2];
    int nseg = 0;
    if (twoSides) {
        // With width 800 and split 399 both sides are 400 pixels wide, the right one starting at
        // column 400.
        segs[nseg++] = {0, static_cast<int>(split) + 1, kCalMiddleLeft, kCalBottomLeft, keyLeft, clearLeft};
        segs[nseg++] = {static_cast<int>(split) + 1,
                        width - static_cast<int>(split) - 1,
                        kCalMiddleRight,
                        kCalBottomRight,
                        keyRight,
                        clearRight};
    } else {
        segs[nseg++] = {0, width, kCalMiddleLeft, kCalBottomLeft, keyLeft, clearLeft};
    }
    const uint32_t wx = calLe16(disp, kCalWinX), wy = calLe16(disp, kCalWinY), ww = calLe16(disp, kCalWinW),
                   wh = calLe16(disp, kCalWinH);
    const uint32_t winStride = (disp[kCalWinStride] & 0x3F) * 32, winBase = calLe32(disp, kCalWinBase) & ~1u;
    const int winX0 = static_cast<int>(std::min<uint32_t>(wx, static_cast<uint32_t>(width)));
    // Summed in 64 bits and cut to the frame width, so a window that sticks out on the right
    // cannot write past the row.
    const int winX1 =
        static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(wx) + ww, static_cast<uint64_t>(width)));
    const calLayer top = calTopLayer(disp);
    const uint32_t weightReg = calLe16(disp, kCalBlendWeight);
    const uint32_t a = (weightReg >> 4) & 15;
    const uint32_t weight = (weightReg & 0x8000) ? 16 - a : a;
    const bool blending = disp[kCalBlendOn] & 1;
    const uint32_t m = gmemSize - 1;
    // One buffer serves each layer in turn; its values must be used up before the next
    // calFetchRow.
    std::vector<uint16_t> values(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        uint32_t* row = out.pixels.data() + static_cast<size_t>(y) * width;
        std::fill(row, row + width, 0);
        for (int s = 0; s < nseg; ++s) {
            const Segment& g = segs[s];
            uint16_t* v = values.data();
            if (control & kCalBottomOn) {
                const calLayer d = calLayerAt(disp, g.bottom, frameCount);
                calFetchRow(gmem, d, 0, g.count, y, v);
                // This pointer hides the Frame parameter of the same name until the end of the
                // block.
                uint32_t* out = row + g.x0;
                if (d.wide()) {
                    for (int i = 0; i < g.count; ++i)
                        out[i] = rgb[v[i] & 0x7FFF];
                } else {
                    for (int i = 0; i < g.count; ++i)
                        out[i] = palette[v[i] & 0xFF];
                }
            }
            if (control & kCalMiddleOn) {
                const calLayer d = calLayerAt(disp, g.middle, frameCount);
                calFetchRow(gmem, d, 0, g.count, y, v);
                if (d.wide()) {
                    for (int i = 0; i < g.count; ++i)
                        if (!calTransparent(g.key, v[i], true))
                            row[g.x0 + i] = rgb[v[i] & 0x7FFF];
                } else {
                    for (int i = 0; i < g.count; ++i)
                        if (!g.clear[v[i] & 0xFF])
                            row[g.x0 + i] = palette[v[i] & 0xFF];
                }
            }
        }
        // Painted after both segments because the window ignores the split and covers whatever
        // they drew.
        if ((control & kCalWindowOn) && static_cast<uint32_t>(y) >= wy &&
            static_cast<uint64_t>(y) < static_cast<uint64_t>(wy) + wh) {
            const uint32_t lineStart = winBase + (y - wy) * winStride * 2;
            for (int x = winX0; x < winX1; ++x) {
                const uint32_t p = lineStart + (x - wx) * 2;
                row[x] = rgb[(gmem[p & m] | gmem[(p + 1) & m] << 8) & 0x7FFF];
            }
        }
        if (control & kCalTopOn) {
            uint16_t* v = values.data();
            calFetchRow(gmem, top, 0, width, y, v);
            for (int x = 0; x < width; ++x) {
                const uint32_t t = v[x];
                uint32_t c;
                bool flag;
                if (top.wide()) {
                    if (calTransparent(topKey, t, true))
                        continue;
                    c = rgb[t & 0x7FFF];
                    flag = (t & 0x8000) != 0;
                } else {
                    if (clearTop[t & 0xFF])
                        continue;
                    c = topPalette[t & 0xFF];
                    flag = topFlag[t & 0xFF];
                }
                // The blend reads the finished lower picture from the row, so the top layer has to
                // come last.
                row[x] = blending && flag ? calBlendPacked(row[x], c, weight) : c;
            }
        }
    }
}

const CalypsoCard::Frame& CalypsoCard::renderFrame(uint64_t& serial)
{
    const int f = oddEvenFlag();
    if (gCalReference.on()) {
        renderReference(frame);
        // changes never goes back to 0, so this forces a fresh fast drawing once the reference
        // switch is off again.
        frameChanges = 0;
        frameSerial = ++gCalSerial;
    } else {
        // The parity is compared separately because a vertical sync flips buffers without raising
        // changes.
        if (gCalNoKeep.on() || changes != frameChanges || f != frameOdd) {
            renderFast(frame);
            frameChanges = changes;
            frameOdd = f;
            frameSerial = ++gCalSerial;
        }
        // The comparison also runs when the frame was kept, so it finds a missed redraw as well as
        // a difference between the renderers.
        if (gCalCheck.on()) {
            Frame ref;
            renderReference(ref);
            const uint32_t n = ++gCalChecked;
            if (ref.ok != frame.ok || ref.width != frame.width || ref.height != frame.height ||
                ref.pixels != frame.pixels) {
                const uint32_t d = ++gCalDiffering;
                if (d <= 20) {
                    size_t i = 0;
                    // Finds the first differing pixel. If one picture is shorter the index can end
                    // at its size, which is why the print tests it again.
                    while (i < ref.pixels.size() && i < frame.pixels.size() &&
                           ref.pixels[i] == frame.pixels[i])
                        ++i;
                    std::fprintf(stderr,
                                 "[cremson] frame %u differs: ok %d/%d size %dx%d/%dx%d first pixel %zu ref "
                                 "%06X fast %06X\n",
                                 n, ref.ok, frame.ok, ref.width, ref.height, frame.width, frame.height, i,
                                 i < ref.pixels.size() ? ref.pixels[i] : 0,
                                 i < frame.pixels.size() ? frame.pixels[i] : 0);
                }
            }
            if (n % 500 == 0)
                std::fprintf(stderr, "[cremson] %u frames checked, %u differing\n", n, gCalDiffering.load());
        }
    }
    // An unchanged serial tells the caller that the picture is the one it already has. The
    // returned frame belongs to the card and is overwritten by the next drawing.
    serial = frameSerial;
    return frame;
}
