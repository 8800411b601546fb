// The M1 video board's object chip: the 68000's word window onto its registers and DRAM, the
// frame-end latch, the blink timer and the line-by-line render into the 640 x 300 picture.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/diagswitch.h"
#include "drivers/tm1video.h"

namespace {

vorn::DiagSwitch objLog("TAMB_M1V_LOG", vorn::EnvMeaning::Set);
vorn::DiagText objDumpText("TAMB_M1V_OBJDUMP");

// DRAM is 0x40000 words, 512 KiB, and masked indexes wrap within it.
constexpr uint32_t kDramMask = 0x3FFFF;
// A byte holds two pixels, so the line buffer is wider than the 320 bytes that reach the picture.
constexpr int kLineBytes = 512;

} // namespace

// Turns a CPU word address into a DRAM index, or returns false below the window's start. With
// register 3 at 0x0800, register 4 at 0x1000 and register 5 at 0x1080, word 0x0810 gives 0x1000 +
// 0x20000 + 0x10 = 0x21010. The index can exceed the DRAM size, so callers must mask it.
bool TM1VIDEO::dramWindow(uint32_t w, uint32_t& index) const
{
    const uint32_t start = objRegs[3] & 0xF800u;
    if (w < start)
        return false;
    // The two bank bits are crossed: 1 selects 0x20000 and 2 selects 0x10000.
    static constexpr uint32_t kBank[4] = {0, 0x20000, 0x10000, 0x30000};
    const uint32_t base = (objRegs[4] & objRegs[5] & 0xF800u) + kBank[(objRegs[5] >> 7) & 3];
    index = base + w - start;
    return true;
}

// Where the register block and the DRAM window overlap, DRAM wins. An address in neither reads 0.
uint16_t TM1VIDEO::objectRead(uint32_t a)
{
    const uint32_t w = (a >> 1) & 0xFFFF;
    uint16_t r = 0;
    // Registers answer in a block of 16 words whose place is set by the upper 12 bits of register
    // 2.
    if (((w ^ objRegs[2]) & 0xFFF0) == 0)
        r = objRegs[w & 15];
    uint32_t index = 0;
    if (dramWindow(w, index))
        r = dram[index & kDramMask];
    return r;
}

void TM1VIDEO::objectWrite(uint32_t a, uint16_t v)
{
    const uint32_t w = (a >> 1) & 0xFFFF;
    // The live registers change only at the next frame end, from DRAM.
    if (((w ^ objRegs[2]) & 0xFFF0) == 0)
        dram[w & 15] = v;
    uint32_t index = 0;
    // Not an alternative to the register case: an address in both ranges is written to both
    // places.
    if (dramWindow(w, index)) {
        if (index > kDramMask && objLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1V] DRAM word %05x (ZOR defect 2: past the 512 KB) @ %08x\n", index,
                         cpu.m68k_cpu.ppc);
        dram[index & kDramMask] = v;
    }
}

// Bit 0 of DRAM word 0 decides how much is taken over: all 16 registers, or only 0 and 8. Word 0
// is taken either way, so setting that bit later still has effect.
void TM1VIDEO::latchRegisters()
{
    if (dram[0] & 1) {
        std::copy_n(dram.begin(), 16, objRegs.begin());
    } else {
        objRegs[0] = dram[0];
        objRegs[8] = dram[8];
    }
}

// The order matters: registers are latched before the picture is drawn from them, and the blink
// moves on afterwards, so a change of phase shows from the next frame.
void TM1VIDEO::frameEnd()
{
    ++frames;
    latchRegisters();
    if (zorTiming) {
        if (!cpu.raiseInterrupt(3, 27))
            ++level3;
    } else if (latches[7] & 1) {
        vblankPending = 1;
    }
    if (renderOn)
        renderFrame();
    objRegs[11] = objRegs[8];
    advanceBlink();
}

// Register 0 gives the duty in its top three bits and the period in the five below. At 0x2300 the
// duty is 1 and the period 8 * 3 + 8 = 32 frames, so objects show for 2 * 32 / 8 = 8 frames and
// hide for 24.
void TM1VIDEO::advanceBlink()
{
    const int d = objRegs[0] >> 13;
    const int period = 8 * ((objRegs[0] >> 8) & 0x1F) + 8;
    if (d == 7)
        blinkOn = 1;
    // The phase changes on the frame where the count reaches 0, or at once if it was already 0.
    if (blinkCount > 0 && --blinkCount > 0)
        return;
    // Duty 7 means always on; its off time would be 0 frames.
    if (d == 7)
        return;
    if (blinkOn) {
        blinkOn = 0;
        blinkCount = (7 - d) * period / 8;
    } else {
        blinkOn = 1;
        blinkCount = (d + 1) * period / 8;
    }
}

// Draws each line into a buffer of 4-bit pixels, then turns it into colours. It also writes to
// DRAM: the fourth word of an object's entry is its running data address during the frame.
void TM1VIDEO::renderFrame()
{
    ++renders;
    // With bit 3 of register 0 clear the picture is opaque black, and the object table is not
    // touched.
    if (!(objRegs[0] & 0x08)) {
        std::fill(frame.begin(), frame.end(), 0xFF000000u);
        return;
    }
    const int limit = (objRegs[3] & 0x3F8) | 7;
    const uint32_t table = objRegs[7] & 0xFFC0u;
    const uint32_t attrs = objRegs[8];
    const uint32_t colours = objRegs[9];
    for (uint32_t k = 0; k < 16; ++k) {
        const uint16_t c = dram[(colours + k) & kDramMask];
        const uint32_t r = (c >> 12) & 15, g = (c >> 8) & 15, b = (c >> 4) & 15;
        // The low four bits of the word choose the palette entry, not its place in the list.
        // 0xF803 sets entry 3 to 0xFFF08000.
        palette[c & 15] = 0xFF000000u | r << 20 | g << 12 | b << 4;
    }
    auto entry = [&](int j, int word) -> uint16_t& {
        return dram[(table + static_cast<uint32_t>(4 * j + word)) & kDramMask];
    };
    // Each object restarts at its data address from word 2, since the last frame left word 3 past
    // the data it had drawn.
    for (int j = 0; j < 16; ++j)
        entry(j, 3) = entry(j, 2);
    if (!objDumped && objDumpText.isSet()) [[unlikely]] {
        const double at = std::atof(objDumpText.value()->c_str());
        // Dumped once, at the first rendered frame at or after the given emulated second, before
        // drawing moves the data addresses.
        if (static_cast<double>(clock68) / kClock >= at) {
            objDumped = true;
            std::fprintf(stderr, "[OBJ] regs");
            for (uint16_t r : objRegs)
                std::fprintf(stderr, " %04X", r);
            std::fprintf(stderr, " blink %d\n", blinkOn);
            for (int j = 0; j < 16; ++j)
                std::fprintf(stderr, "[OBJ] %2d: %04X %04X %04X %04X\n", j, entry(j, 0), entry(j, 1),
                             entry(j, 2), entry(j, 3));
            std::fprintf(stderr, "[OBJ] colours");
            for (uint32_t k = 0; k < 16; ++k)
                std::fprintf(stderr, " %04X", dram[(colours + k) & kDramMask]);
            std::fprintf(stderr, "\n[OBJ] attrs");
            for (uint32_t y = 0; y < static_cast<uint32_t>(kHeight); ++y)
                if (const uint16_t a = dram[(attrs + y) & kDramMask])
                    std::fprintf(stderr, " %d:%04X", y, a);
            std::fprintf(stderr, "\n");
        }
    }

    uint16_t mask = 0xFFFF;
    std::array<uint8_t, kLineBytes> line{};
    for (int y = 0; y < kHeight; ++y) {
        mask = static_cast<uint16_t>(~(mask ^ dram[(attrs + static_cast<uint32_t>(y)) & kDramMask]));
        // Both pixels of each byte start as palette entry 2, the background.
        line.fill(0x22);
        // Later objects are drawn over earlier ones, so 15 is on top.
        for (int j = 0; j < 16; ++j) {
            if ((mask >> j) & 1)
                continue;
            const uint16_t w0 = entry(j, 0);
            if (w0 & 0x0800) {
                if (objLog.on()) [[unlikely]]
                    std::fprintf(stderr, "[M1V] Character\n");
                continue;
            }
            // Bit 4 hides the object and bit 5 hides it in the off phase of the blink. Skipped
            // lines do not advance its data address.
            if ((w0 & 0x10) || ((w0 & 0x20) && !blinkOn))
                continue;
            const int mode = (w0 >> 9) & 3;
            const uint16_t w1 = entry(j, 1);
            // The position is a signed 10-bit number in line bytes: 0x3F8 is -8.
            const int x = (w1 & 0x200) ? static_cast<int>(w1 & 0x3FF) - 0x400 : static_cast<int>(w1 & 0x3FF);
            const int n = w1 >> 10;
            const int end = std::min(x + 8 * n, limit);
            uint16_t& w3 = entry(j, 3);
            // Bits 6 and 7 of word 0 become address bits 16 and 17, above the 16 bits of word 3.
            const uint32_t data = static_cast<uint32_t>(w0 & 0xC0) << 10 | w3;
            // Moves on by a full line of 8 * n bytes even if part of it is clipped. The sum wraps
            // at 16 bits, so it stays within the same 64 K words.
            w3 = static_cast<uint16_t>(w3 + 4 * n);
            const bool transparent = w0 & 0x04;
            // Data near the top of DRAM wraps to its bottom, as the chip's address lines do.
            auto source = [&](int u) -> uint8_t {
                const uint16_t word = dram[(data + static_cast<uint32_t>(u / 2)) & kDramMask];
                return static_cast<uint8_t>((u & 1) ? word >> 8 : word);
            };
            if (mode == 3) {
                // Clipping at the left edge still skips the data: with x at -8, byte 0 of the line
                // takes source byte 8.
                for (int p = std::max(x, 0); p < end; ++p) {
                    if (p >= kLineBytes) {
                        if (!logged4bpp && objLog.on()) [[unlikely]]
                            std::fprintf(stderr, "[M1V] 4 bpp object past the line buffer (ZOR defect 3)\n");
                        logged4bpp = true;
                        continue;
                    }
                    const uint8_t b = source(p - x);
                    uint8_t& cell = line[static_cast<size_t>(p)];
                    if (!transparent) {
                        cell = b;
                    } else {
                        // The two pixels are tested apart, so a zero nibble lets the object
                        // beneath show through in that pixel only.
                        if (b & 0x0F)
                            cell = static_cast<uint8_t>((cell & 0xF0) | (b & 0x0F));
                        if (b & 0xF0)
                            cell = static_cast<uint8_t>((cell & 0x0F) | (b & 0xF0));
                    }
                }
            } else if (mode == 2) {
                if (x < 0 && !logged2bpp && objLog.on()) [[unlikely]] {
                    std::fprintf(stderr, "[M1V] 2 bpp object left of x = 0 (ZOR defect 3 / U5)\n");
                    logged2bpp = true;
                }
                // Two bits per pixel reach four colours; the low bits of word 0 choose which group
                // of four. Group 2 with pixel value 1 gives entry 9.
                const int bank = (w0 & 3) * 4;
                for (int u = 0; x + u < end; ++u) {
                    if (x + u < 0)
                        continue;
                    const uint8_t b = source(u);
                    for (int half = 0; half < 2; ++half) {
                        const int p = x + 2 * u + half;
                        if (p >= kLineBytes)
                            continue;
                        uint8_t& cell = line[static_cast<size_t>(p)];
                        for (int nib = 0; nib < 2; ++nib) {
                            // Pixels come from the low bits upwards: 0xE4 gives 0, 1, 2, 3 from
                            // left to right.
                            const int q = (b >> (2 * (2 * half + nib))) & 3;
                            if (transparent && q == 0)
                                continue;
                            const int shift = 4 * nib;
                            cell = static_cast<uint8_t>((cell & ~(0x0F << shift)) | ((bank + q) << shift));
                        }
                    }
                }
            }
        }
        uint32_t* row = frame.data() + static_cast<size_t>(y) * kWidth;
        for (int i = 0; i < kWidth / 2; ++i) {
            const uint8_t cell = line[static_cast<size_t>(i)];
            // The low nibble is the left pixel.
            row[2 * i] = palette[cell & 15];
            row[2 * i + 1] = palette[cell >> 4];
        }
    }
}
