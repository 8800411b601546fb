/*
 * Runs a display list of 32-bit command words held in graphics memory. For each command, run asks
 * commandLength for its size, collects its words and passes them to execute, which draws, writes
 * registers in the draw image or sets a host status bit. The drawing calls read their colour, clip
 * and raster settings from the draw image when the command runs, so a register write earlier in
 * the list affects the commands after it. Until bind has supplied the buffers, run does nothing.
 */
#include "devices/cremson.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kDlMode = 0x421, kDlRop = 0x430, kDlBase = 0x440, kDlStride = 0x444, kDlClipXMin = 0x454,
                   kDlClipXMax = 0x458, kDlClipYMin = 0x45C, kDlClipYMax = 0x460, kDlForeground = 0x480,
                   kDlBackground = 0x484;

uint32_t dlLow16(uint32_t w)
{
    return w & 0xFFFF;
}
uint32_t dlHigh16(uint32_t w)
{
    return w >> 16;
}

} // namespace

// The buffers are borrowed and must stay alive while lists run. gmemSize has to be a power of two,
// as addresses wrap by masking with size - 1, and the draw image needs 65536 bytes, since type F1
// commands can write up to offset 0xFFFF.
void CremsonDisplayList::bind(uint8_t* draw, uint8_t* gmem, uint32_t gmemSize, uint8_t* hostStatus)
{
    draw_ = draw;
    gmem_ = gmem;
    gmemSize_ = gmemSize;
    hostStatus_ = hostStatus;
}

uint32_t CremsonDisplayList::reg32(uint32_t o) const
{
    return static_cast<uint32_t>(draw_[o]) | static_cast<uint32_t>(draw_[o + 1]) << 8 |
           static_cast<uint32_t>(draw_[o + 2]) << 16 | static_cast<uint32_t>(draw_[o + 3]) << 24;
}

uint32_t CremsonDisplayList::reg16(uint32_t o) const
{
    return static_cast<uint32_t>(draw_[o]) | static_cast<uint32_t>(draw_[o + 1]) << 8;
}

uint32_t CremsonDisplayList::word(uint32_t address, size_t index) const
{
    // Addresses wrap at the memory size. The mask alone does not cover an unaligned read: with
    // 0x1000 bytes, a word at 0xFFE would run past the end, so it reads 0.
    const uint64_t a = (address + 4 * static_cast<uint64_t>(index)) & (gmemSize_ - 1);
    if (a + 4 > gmemSize_)
        return 0;
    return static_cast<uint32_t>(gmem_[a]) | static_cast<uint32_t>(gmem_[a + 1]) << 8 |
           static_cast<uint32_t>(gmem_[a + 2]) << 16 | static_cast<uint32_t>(gmem_[a + 3]) << 24;
}

// Lengths include the first word; 0 means the list stops inside the command. Type 0B counts in its
// low 16 bits and F1 in bits 16-23, so 0xF1020108 is 3 words long. Types from F2 up are single
// words.
size_t CremsonDisplayList::commandLength(uint32_t w, size_t available)
{
    if (available == 0)
        return 0;
    size_t n = 1;
    if (w < 0xF2000000) {
        switch (w >> 24) {
        case 0x00:
        case 0x03:
        case 0x06:
        case 0x09:
        case 0x70: n = 3; break;
        case 0x01:
        case 0x0D: n = 4; break;
        case 0x02: n = 6; break;
        case 0x04:
        case 0x07:
        case 0x71: n = 2; break;
        case 0x05: n = 9; break;
        case 0x0B: n = (w & 0xFFFF) + 1; break;
        case 0x0F: n = 8; break;
        case 0xF1: n = ((w >> 16) & 0xFF) + 1; break;
        default: n = 1; break;
        }
    }
    return n > available ? 0 : n;
}

void CremsonDisplayList::run(uint32_t address, uint32_t words)
{
    if (!gmem_ || !draw_)
        return;
    size_t i = 0;
    while (i < words) {
        const size_t length = commandLength(word(address, i), words - i);
        if (length == 0) {
            if (log)
                std::fprintf(stderr, "[cremson dl] list ends inside a command at word %zu\n", i);
            return;
        }
        // The words are copied out first, so a command that draws over its own place in memory
        // still runs with the words it was read with.
        command_.resize(length);
        for (size_t k = 0; k < length; ++k)
            command_[k] = word(address, i + k);
        execute(command_.data(), length);
        i += length;
    }
}

void CremsonDisplayList::execute(const uint32_t* w, size_t length)
{
    const uint32_t type = w[0] >> 24, cmd = (w[0] >> 16) & 0xFF;
    if (log) {
        std::fprintf(stderr, "[cremson dl] type %02X cmd %02X len %zu:", type, cmd, length);
        for (size_t k = 0; k < length && k < 8; ++k)
            std::fprintf(stderr, " %08X", w[k]);
        std::fputc('\n', stderr);
    }
    // Commands that match no case are passed over, since run moves on by the length whatever
    // happens here.
    if (type == 0x09 && cmd == 0x41 && length >= 3) {
        fillRect(dlLow16(w[1]), dlHigh16(w[1]), dlLow16(w[2]), dlHigh16(w[2]));
    } else if (type == 0x0B && cmd == 0x43 && length > 2) {
        expandBitmap(w + 3, length - 3, dlLow16(w[1]), dlHigh16(w[1]), dlLow16(w[2]), dlHigh16(w[2]));
    } else if (type == 0x0D && cmd == 0x44 && length >= 4) {
        // Type 0D copies within the current frame, with one base and stride for both sides; 0F
        // carries its own pair for source and destination.
        const uint32_t base = reg32(kDlBase), stride = reg16(kDlStride) & 0xFFF;
        copyRect(base, stride, dlLow16(w[1]), dlHigh16(w[1]), base, stride, dlLow16(w[2]), dlHigh16(w[2]),
                 dlLow16(w[3]), dlHigh16(w[3]));
    } else if (type == 0x0F && cmd == 0x44 && length >= 8) {
        copyRect(w[1], dlLow16(w[2]), dlLow16(w[3]), dlHigh16(w[3]), w[4], dlLow16(w[5]), dlLow16(w[6]),
                 dlHigh16(w[6]), dlLow16(w[7]), dlHigh16(w[7]));
    } else if (type == 0xF1) {
        // The low half of the first word is a register number counted in words: 0xF1020108 writes
        // two little-endian words, at offsets 0x420 and 0x424.
        for (size_t i = 0; i < cmd && i + 1 < length; ++i) {
            const uint32_t o = static_cast<uint32_t>((w[0] + i) * 4) & 0xFFFF;
            for (int b = 0; b < 4; ++b)
                draw_[(o + b) & 0xFFFF] = static_cast<uint8_t>(w[i + 1] >> (8 * b));
        }
    } else if (type == 0xFD) {
        if (hostStatus_)
            *hostStatus_ |= 2;
    }
}

uint32_t CremsonDisplayList::rasterOp(uint32_t s, uint32_t d) const
{
    const uint32_t control = reg16(kDlRop);
    // Bits 7-8 have to be exactly 2 for a raster function, taken from bits 9-12; otherwise the
    // source goes through unchanged. Control 0x0D00 selects function 6, exclusive or.
    if ((control & 0x180) != 0x100)
        return s;
    // The complements set bits above the pixel, which the mask takes off again.
    const uint32_t m = wide() ? 0xFFFF : 0xFF;
    uint32_t r;
    switch ((control >> 9) & 15) {
    case 0: r = 0; break;
    case 1: r = s & d; break;
    case 2: r = s & ~d; break;
    case 3: r = s; break;
    case 4: r = ~s & d; break;
    case 5: r = d; break;
    case 6: r = s ^ d; break;
    case 7: r = s | d; break;
    case 8: r = ~(s | d); break;
    // The last of the sixteen two-operand functions missing from the others.
    case 9: r = ~(s ^ d); break;
    case 10: r = ~d; break;
    case 11: r = s | ~d; break;
    case 12: r = ~s; break;
    case 13: r = ~s | d; break;
    case 14: r = ~(s & d); break;
    default: r = 0xFFFFFFFF; break;
    }
    return r & m;
}

bool CremsonDisplayList::clipped(int64_t x, int64_t y) const
{
    // Both limits of an axis lie inside the window, and they are compared as signed values.
    const uint8_t mode = draw_[kDlMode];
    if ((mode & 1) &&
        (x < static_cast<int32_t>(reg32(kDlClipXMin)) || x > static_cast<int32_t>(reg32(kDlClipXMax))))
        return true;
    if ((mode & 2) &&
        (y < static_cast<int32_t>(reg32(kDlClipYMin)) || y > static_cast<int32_t>(reg32(kDlClipYMax))))
        return true;
    return false;
}

int64_t CremsonDisplayList::pixelAddress(uint32_t base, uint32_t stride, uint32_t x, uint32_t y) const
{
    const uint64_t bpp = wide() ? 2 : 1;
    // Stride counts pixels, not bytes: with 2 bytes per pixel, base 0x1000, stride 640, x 2 and y
    // 1 give 4096 + 2 * 642 = 5380.
    const uint64_t a = (base + bpp * (x + static_cast<uint64_t>(stride) * y)) & (gmemSize_ - 1);
    if (a + bpp > gmemSize_)
        return -1;
    return static_cast<int64_t>(a);
}

uint32_t CremsonDisplayList::pixel(uint32_t base, uint32_t stride, uint32_t x, uint32_t y) const
{
    const int64_t a = pixelAddress(base, stride, x, y);
    if (a < 0)
        return 0;
    return wide() ? static_cast<uint32_t>(gmem_[a] | gmem_[a + 1] << 8) : gmem_[a];
}

void CremsonDisplayList::setPixel(uint32_t base, uint32_t stride, uint32_t x, uint32_t y, uint32_t value)
{
    const int64_t a = pixelAddress(base, stride, x, y);
    if (a < 0)
        return;
    gmem_[a] = static_cast<uint8_t>(value);
    if (wide())
        gmem_[a + 1] = static_cast<uint8_t>(value >> 8);
}

void CremsonDisplayList::fillRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const uint32_t base = reg32(kDlBase), stride = reg16(kDlStride) & 0xFFF;
    const uint32_t fg = reg16(kDlForeground) & (wide() ? 0xFFFF : 0xFF);
    uint64_t budget = pixelLimit();
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            // Counted before clipping, so clipped pixels use up the limit too.
            if (budget-- == 0)
                return;
            const uint32_t px = x + c, py = y + r;
            if (clipped(px, py))
                continue;
            setPixel(base, stride, px, py, rasterOp(fg, pixel(base, stride, px, py)));
        }
    }
}

void CremsonDisplayList::expandBitmap(const uint32_t* bits, size_t count, uint32_t x, uint32_t y,
                                      uint32_t width, uint32_t height)
{
    const uint32_t base = reg32(kDlBase), stride = reg16(kDlStride) & 0xFFF;
    const uint32_t fg = reg16(kDlForeground) & (wide() ? 0xFFFF : 0xFF);
    const uint32_t bgReg = reg16(kDlBackground);
    // Bit 15 of the background makes zero bits transparent; it is masked out of the 16-bit colour
    // below.
    const bool bgClear = (bgReg & 0x8000) != 0;
    const uint32_t bg = bgReg & (wide() ? 0x7FFF : 0xFF);
    // Each row starts on a fresh word: 40 pixels take 2 words, and the last 24 bits are skipped.
    const uint64_t perRow = (static_cast<uint64_t>(width) + 31) / 32;
    uint64_t budget = pixelLimit();
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t j = 0; j < width; ++j) {
            const uint64_t index = r * perRow + j / 32;
            // Bitmap data too short for the rectangle ends the drawing partway.
            if (index >= count || budget-- == 0)
                return;
            // The leftmost pixel is the top bit of its word.
            const bool on = (bits[index] >> (31 - (j % 32))) & 1;
            if (!on && bgClear)
                continue;
            const uint32_t px = x + j, py = y + r;
            if (clipped(px, py))
                continue;
            setPixel(base, stride, px, py, rasterOp(on ? fg : bg, pixel(base, stride, px, py)));
        }
    }
}

void CremsonDisplayList::copyRect(uint32_t srcBase, uint32_t srcStride, uint32_t sx, uint32_t sy,
                                  uint32_t dstBase, uint32_t dstStride, uint32_t dx, uint32_t dy,
                                  uint32_t width, uint32_t height)
{
    uint64_t budget = pixelLimit();
    for (uint32_t i = 0; i < height; ++i) {
        for (uint32_t j = 0; j < width; ++j) {
            if (budget-- == 0)
                return;
            // Only the destination is clipped; the source may lie outside the window.
            if (clipped(static_cast<int64_t>(dx) + j, static_cast<int64_t>(dy) + i))
                continue;
            const uint32_t s = pixel(srcBase, srcStride, sx + j, sy + i);
            setPixel(dstBase, dstStride, dx + j, dy + i,
                     rasterOp(s, pixel(dstBase, dstStride, dx + j, dy + i)));
        }
    }
}
