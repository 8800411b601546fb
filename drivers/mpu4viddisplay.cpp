/*
 * Keeps the video controller's registers and row timing and draws the picture from them. tickRows
 * moves the current row on, raises status and interrupt bits and asks for a frame through
 * renderReq. colourWrite files colours under the row it is given, and buildFrame later walks the
 * row table in work RAM, fetches the character graphics and looks the pixels up in those palettes.
 * The screen start comes from the controller's registers, and buildFrame writes IR14 back.
 */
#include "drivers/mpu4viddisplay.h"

#include <algorithm>

namespace {

// The steps shrink from 31 to 3, so dark levels lie further apart than bright ones.
constexpr uint8_t kCurve[16] = {0, 31, 60, 87, 112, 135, 156, 175, 192, 207, 220, 231, 240, 247, 252, 255};

} // namespace

namespace {

// Byte b spread over eight nibbles: its bit 7 - x becomes bit 0 of nibble x, so that four
// planes ORed in at shifts 3, 2, 1 and 0 give each pixel's colour index in its nibble.
constexpr std::array<uint32_t, 256> kSpread = [] {
    std::array<uint32_t, 256> t{};
    // Byte 0x80 gives 0x00000001 (leftmost pixel, lowest nibble) and 0x01 gives 0x10000000.
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t x = 0; x < 8; ++x)
            t[b] |= ((b >> (7 - x)) & 1) << (4 * x);
    return t;
}();

} // namespace

void Z20Scn2674::reset()
{
    irPtr = 0;
    opt37 = 0;
    ir.fill(0);
    irqReg = 0;
    status = 0x20;
    delayedCmd = 0;
    timer2 = 0;
    // A countdown of 0 makes the next tickRows advance a row at once.
    rowCountdown = 0;
    displayOn = 0;
    frames = 0;
    renderReq = 0;
    irqMask = 0;
}

uint8_t Z20Scn2674::read(int r) const
{
    r &= 7;
    if (r == 0)
        return irqReg;
    if (r == 1)
        return status;
    return reg[static_cast<size_t>(r - 2)];
}

void Z20Scn2674::write(int r, uint8_t value)
{
    if (r > 7)
        return;
    if (r == 0) {
        ir[irPtr] = value;
        // The pointer stops at 14, so further writes keep replacing IR14.
        if (irPtr < 14)
            ++irPtr;
        return;
    }
    if (r == 1) {
        command(value);
        return;
    }
    reg[static_cast<size_t>(r - 2)] = value;
}

void Z20Scn2674::command(uint8_t v)
{
    switch (v) {
    case 0x00: reset(); return;
    case 0xA2:
    case 0xA4:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xBB:
    case 0xBD:
        // Bit 0x20 stays down until tickRows next reaches row 0 and finds delayedCmd set.
        status &= static_cast<uint8_t>(~0x20);
        delayedCmd = 1;
        return;
    default: break;
    }
    if (v >= 0x10 && v <= 0x1F) {
        irPtr = static_cast<uint8_t>(std::min(v & 15, 14));
    } else if (v >= 0x20 && v <= 0x3F) {
        // Bits 1, 4 and 3 each say whether their option is touched, and bit 0 carries the new
        // state: 0x29 turns the display on and leaves the cursor alone.
        if (v & 0x02)
            opt37 = v & 1;
        if (v & 0x10)
            cursorOn = v & 1;
        if (v & 0x08) {
            displayOn = v & 1;
            dispOpt = (v >> 2) & 1;
        }
    } else if (v >= 0x40 && v <= 0x5F) {
        irqReg &= static_cast<uint8_t>(~(v & 0x1F));
        status &= static_cast<uint8_t>(~(v & 0x1F));
    } else if (v >= 0x60 && v <= 0x7F) {
        // Taken before irqMask changes, so it holds just the bits that are newly enabled.
        maskChanged = static_cast<uint8_t>(v & 0x1F & ~irqMask);
        irqMask |= v & 0x1F;
    } else if (v >= 0x80 && v <= 0x9F) {
        maskChanged = static_cast<uint8_t>(v & 0x1F & irqMask);
        irqMask &= static_cast<uint8_t>(~(v & 0x1F));
    }
}

void Z20Scn2674::tickRows(int32_t cycles)
{
    rowCountdown -= cycles;
    // One call may cover several rows: from a countdown of 5550, 12000 cycles pass two rows and
    // leave 4650.
    while (rowCountdown <= 0) {
        rowCountdown += kRowCycles;
        if (++row >= kRows) {
            renderReq = 1;
            row = 0;
        }
        // Status bits are set whatever the mask says and stay until a 0x40-0x5F command or a
        // reset; irqReg takes the enabled ones.
        status |= 0x08;
        if (irqMask & 0x08)
            irqReg |= 0x08;
        // IR12 is tested first, so if both registers name the same row, bit 0x01 is not raised.
        if (row == ir[12]) {
            status |= 0x0C;
            if (irqMask & 0x04)
                irqReg |= 0x04;
        } else if (row == ir[13]) {
            status |= 0x09;
            if (irqMask & 0x01)
                irqReg |= 0x01;
        }
        if (row == 0) {
            ++frames;
            status |= 0x10;
            if (irqMask & 0x10)
                irqReg |= 0x10;
            if (delayedCmd) {
                delayedCmd = 0;
                status |= 0x32;
                if (irqMask & 0x02)
                    irqReg |= 0x02;
            }
        }
    }
    // A running timer2 asks for one more frame when it expires, apart from the one at the row
    // wrap.
    if (timer2 > 0) {
        timer2 -= cycles;
        if (timer2 <= 0)
            renderReq = 1;
    }
}

uint32_t Z20Mpu4VidDisplay::colour12(uint32_t i)
{
    // 0xF80 becomes 0xFFFFC000: red level 15 gives 255, green 8 gives 192 and blue 0 stays 0.
    return 0xFF000000u | uint32_t{kCurve[(i >> 8) & 15]} << 16 | uint32_t{kCurve[(i >> 4) & 15]} << 8 |
           kCurve[i & 15];
}

Z20Mpu4VidDisplay::Z20Mpu4VidDisplay()
{
    for (uint32_t i = 0; i < lut.size(); ++i)
        lut[i] = colour12(i);
    reset();
}

void Z20Mpu4VidDisplay::reset()
{
    for (auto& p : rowPal)
        p.fill(0xFF000000u);
    rowDirty.fill(0);
    index = 0;
}

void Z20Mpu4VidDisplay::colourWrite(uint32_t address, uint8_t value, int row)
{
    const int port = static_cast<int>((address >> 1) & 0xFF);
    if (paletteType != 0) {
        if (port == 1) {
            // Components arrive as red, green, blue; the shift widens six bits to eight, so 0x3F
            // becomes 0xFC.
            btRgb[static_cast<size_t>(btCount)] = static_cast<uint8_t>(value << 2);
            if (++btCount < 3)
                return;
            const uint32_t c = 0xFF000000u | uint32_t{btRgb[0]} << 16 | uint32_t{btRgb[1]} << 8 | btRgb[2];
            uint32_t scaled = 0;
            // Each byte is scaled by its own level: 0xFC at level 0x80 gives 252 * 128 / 256 =
            // 126.
            for (int s = 0; s < 32; s += 8)
                scaled |= (((c >> s) & 0xFF) * ((videoLevel >> s) & 0xFF) / 256) << s;
            btPal[btIndex++] = scaled;
            btCount = 0;
        } else if (port == 2) {
            btMask = value;
        } else if (port == 4) {
            // Choosing an entry also drops a half-written colour, so the next byte is red again.
            btIndex = value;
            btCount = 0;
        }
        return;
    }
    const int r = std::clamp(row, 0, kRows - 1);
    if (address & 2) {
        index = value & 0x1F;
        // Selecting index 0 on row 0 starts a new set of palettes; without it, rows written in an
        // earlier frame would still count as changed.
        if (index == 0 && row == 0)
            rowDirty.fill(0);
        return;
    }
    rowDirty[static_cast<size_t>(r)] = 1;
    std::array<uint8_t, 32>& raw = rowRaw[static_cast<size_t>(r)];
    if (raw[static_cast<size_t>(index)] != value) {
        raw[static_cast<size_t>(index)] = value;
        // Index 5 belongs to bytes 4 and 5, colour 2: low byte 0x80 and high byte 0x0F give 0xF80.
        const int pair = index & 0x1E;
        rowPal[static_cast<size_t>(r)][static_cast<size_t>(index >> 1)] =
            lut[(raw[static_cast<size_t>(pair)] | raw[static_cast<size_t>(pair + 1)] << 8) & 0xFFF];
    }
    index = (index + 1) & 31;
}

uint8_t Z20Mpu4VidDisplay::colourRead(uint32_t address, int row)
{
    const int port = static_cast<int>((address >> 1) & 0xFF);
    if (paletteType != 0)
        return port == 2 ? btMask : 0;
    if (address & 2)
        return 0;
    uint8_t v = rowRaw[static_cast<size_t>(std::clamp(row, 0, kRows - 1))][static_cast<size_t>(index)];
    // Odd bytes hold the upper four bits of a 12-bit colour, so the rest reads as 0.
    if (index & 1)
        v &= 0x0F;
    // Reads and writes share this index, so a read moves the next write too.
    index = (index + 1) & 31;
    return v;
}

void Z20Mpu4VidDisplay::buildFrame(uint32_t* frame, const uint8_t* work, const uint8_t* chars,
                                   Z20Scn2674& scn) const
{
    const uint32_t w = uint32_t{scn.reg[5]} << 8 | scn.reg[4];
    const std::array<uint32_t, 16>* palette = &rowPal[0];
    for (int r = 0; r < kRows; ++r) {
        // Entries are four bytes with data at the odd addresses: for w = 0x100 and row 2, the low
        // byte is at 0x209 and the high byte at 0x20B.
        const uint32_t p = (2 * w + 4 * static_cast<uint32_t>(r) + 1) & kRamMask;
        const uint8_t lo = work[p];
        const uint8_t hi = work[(p + 2) & kRamMask];
        scn.ir[14] = static_cast<uint8_t>((scn.ir[14] & 0x3F) | (hi & 0xC0));
        // The lower 14 bits are a word address: hi 0x41 and lo 0x20 give byte offset 0x240.
        const uint32_t start = 2 * ((uint32_t{hi} & 0x3F) << 8 | lo);
        // A row without colours of its own keeps the palette of the nearest written row above, or
        // row 0's.
        if (rowDirty[static_cast<size_t>(r)])
            palette = &rowPal[static_cast<size_t>(r)];
        // Either top bit shows half a character at double height, each source line twice; bit 6
        // picks the second 16 bytes.
        const bool doubled = hi >= 0x40;
        const uint32_t half = (hi & 0x40) ? 16 : 0;
        for (int c = 0; c < kColumns; ++c) {
            const uint32_t a = (start + 2 * static_cast<uint32_t>(c)) & kRamMask;
            const uint32_t word = uint32_t{work[a]} << 8 | work[(a + 1) & kRamMask];
            const uint32_t n = word >> 12;
            const uint32_t tile = word & 0xFFF;
            uint32_t mask = 0xFFFFFFFFu;
            const uint32_t* colours = palette->data();
            if (paletteType == 0) {
                // The result is the colour index ANDed with n: n = 5 gives 0x00FF00FF, which keeps
                // planes 1 and 3, colour bits 2 and 0.
                mask = 0;
                for (int k = 0; k < 4; ++k)
                    if ((n >> k) & 1)
                        mask |= 0xFFu << (8 * k);
            } else {
                // Here n picks a block of 16 colours instead, so n = 3 uses entries 48 to 63.
                colours = &btPal[16 * n];
            }
            const uint32_t base = tile * 32 + half;
            std::array<uint32_t, 16> shown;
            for (size_t i = 0; i < shown.size(); ++i)
                shown[i] = colours[i] & 0x00FFFFFFu;
            for (int line = 0; line < 8; ++line) {
                const uint32_t offset =
                    doubled ? 4 * static_cast<uint32_t>(line / 2)
                            : 8 * static_cast<uint32_t>(line / 2) + 4 * static_cast<uint32_t>(line & 1);
                // Plane k of the four bytes is colour bit 3 - k; the mask drops whole planes.
                uint32_t nibbles = 0;
                for (uint32_t b = 0; b < 4; ++b) {
                    const uint8_t plane =
                        static_cast<uint8_t>(chars[(base + offset + b) & kRamMask] & (mask >> (24 - 8 * b)));
                    nibbles |= kSpread[plane] << (3 - b);
                }
                uint32_t* out =
                    frame + static_cast<size_t>(8 * r + line) * kWidth + 8 * static_cast<size_t>(c);
                for (int x = 0; x < 8; ++x)
                    out[x] = shown[(nibbles >> (4 * x)) & 15];
            }
        }
    }
}
