// The GD5429's BitBLT engine: screen-to-screen operations run to their end inside the start
// write; a system-to-screen operation takes its source from the host's window writes.
#include "base/diagswitch.h"
#include "video/gd5429.h"

#include <cstdio>

namespace {

// BitBLT registers of the graphics controller.
constexpr int kBackground = 0x00;
constexpr int kForeground = 0x01;
constexpr int kBackgroundHigh = 0x10;
constexpr int kForegroundHigh = 0x11;
constexpr int kWidth = 0x20;
constexpr int kHeight = 0x22;
constexpr int kDestPitch = 0x24;
constexpr int kSourcePitch = 0x26;
constexpr int kDestAddress = 0x28;
constexpr int kSourceAddress = 0x2C;
constexpr int kMode = 0x30;
constexpr int kRop = 0x32;
constexpr int kDiagExtra = 0x33;
constexpr int kTransparentColour = 0x34;
constexpr int kTransparentMask = 0x36;

// Mode register bits.
constexpr uint8_t kModeBackwards = 0x01;
constexpr uint8_t kModeHostSource = 0x04;
constexpr uint8_t kModeTransparent = 0x08;
constexpr uint8_t kModeWideExpansion = 0x10;
constexpr uint8_t kModePattern = 0x40;
constexpr uint8_t kModeExpansion = 0x80;

// Start/status register bits.
constexpr uint8_t kStatusBusy = 0x01;
constexpr uint8_t kStatusStart = 0x02;
constexpr uint8_t kStatusReset = 0x04;
constexpr uint8_t kStatusProgress = 0x08;

const vorn::DiagSwitch gBltLog("TAMB_M2BLT", vorn::EnvMeaning::Set);

// The sixteen raster codes; false for any other.
inline bool applyRop(uint8_t code, uint8_t s, uint8_t d, uint8_t& result)
{
    switch (code) {
    case 0x00: result = 0; return true;
    case 0x05: result = s & d; return true;
    case 0x06: result = d; return true;
    case 0x09: result = s & uint8_t(~d); return true;
    case 0x0B: result = uint8_t(~d); return true;
    case 0x0D: result = s; return true;
    case 0x0E: result = 0xFF; return true;
    case 0x50: result = uint8_t(~s) & d; return true;
    case 0x59: result = s ^ d; return true;
    case 0x6D: result = s | d; return true;
    case 0x90: result = uint8_t(~(s & d)); return true;
    case 0x95: result = uint8_t(~(s ^ d)); return true;
    case 0xAD: result = s | uint8_t(~d); return true;
    case 0xD0: result = uint8_t(~s); return true;
    case 0xD6: result = uint8_t(~s) | d; return true;
    case 0xDA: result = uint8_t(~(s | d)); return true;
    default: result = s; return false;
    }
}

} // namespace

const vorn::DiagSwitch& CirrusGD5429::bltLog()
{
    return gBltLog;
}

// Transparency is judged on the combined result, after the raster code, and not on the source
// byte. An unlisted raster code is counted once for each byte it touches, and the byte is still
// written as a plain copy.
void CirrusGD5429::ropWrite(uint8_t source, uint8_t destination)
{
    uint8_t result = 0;
    if (!applyRop(lastRop, source, destination, result)) {
        ++unsupportedRop;
        ++unported;
        lastUnported = kUnportedRop + lastRop;
    }
    if (lastMode & kModeTransparent) {
        // A set bit in the mask register takes that bit out of the comparison. With key 0x20 and
        // mask 0x0F, `keep` is 0xF0 and every result from 0x20 to 0x2F leaves the destination
        // alone; with mask 0x00 only the exact key does.
        const uint8_t keep = uint8_t(~gc.data[kTransparentMask]);
        if ((result & keep) == (gc.data[kTransparentColour] & keep)) {
            return;
        }
    }
    vram[bltDestCurrent & kVramMask] = result;
}

// In wide mode a pixel is two bytes, so the parity of the destination address, not the position in
// the line, decides between the low and the high colour register. An even address takes the low
// byte.
uint8_t CirrusGD5429::expandedColour(bool set, uint32_t destAddress, bool wide) const
{
    if (wide && (destAddress & 1)) {
        return gc.data[set ? kForegroundHigh : kBackgroundHigh];
    }
    return gc.data[set ? kForeground : kBackground];
}

void CirrusGD5429::writeBltStart(uint8_t value)
{
    gc.data[0x31] = value;
    // The start bit is not kept in the status, and a write without it changes the status and
    // nothing else.
    bltStatus = value & (kStatusBusy | kStatusReset | kStatusProgress);
    if (value & kStatusReset) {
        bltStatus &= uint8_t(~(kStatusBusy | kStatusProgress));
    }
    if (!(value & kStatusStart)) {
        return;
    }
    const uint8_t mode = gc.data[kMode];
    if (gBltLog.on()) {
        std::printf(
            "[blt] mode=%02X rop=%02X w=%u h=%u src=%06X/%u dst=%06X/%u key=%04X/%04X gr0/1=%02X/%02X "
            "gr10/11=%02X/%02X gr33=%02X\n",
            mode, gc.data[kRop], gcWord(kWidth), gcWord(kHeight), gcAddress(kSourceAddress),
            gcWord(kSourcePitch), gcAddress(kDestAddress), gcWord(kDestPitch), gcWord(kTransparentColour),
            gcWord(kTransparentMask), gc.data[kBackground], gc.data[kForeground], gc.data[kBackgroundHigh],
            gc.data[kForegroundHigh], gc.data[kDiagExtra]);
    }
    // Mode and raster code are latched here because `bltHostByte` and `ropWrite` use the latched
    // copies for the whole transfer. Width, height, destination pitch and destination address are
    // not latched: the host path reads them again from the registers as it goes.
    if (mode & kModeHostSource) {
        ++blits;
        lastMode = mode;
        lastRop = gc.data[kRop];
        bltSystemTransfer = true;
        bltSourceCurrent = gcAddress(kSourceAddress);
        bltDestCurrent = gcAddress(kDestAddress);
        bltSystemBuffer = 0;
        bltSystemCount = 0;
        bltPixelCount = 0;
        bltScanCount = 0;
        // Busy stays set after this write returns, until `bltHostLineStep` has counted the last
        // line.
        bltStatus |= kStatusBusy | kStatusProgress;
        return;
    }
    if (mode & kModeBackwards) {
        bltBackward();
    } else {
        bltForward();
    }
}

void CirrusGD5429::bltForward()
{
    bltScreenToScreen<1>();
}

void CirrusGD5429::bltBackward()
{
    bltScreenToScreen<-1>();
}

// Direction is +1 or -1 and applies to bytes within a line and to lines alike, so a backward
// operation starts at the highest address of both rectangles.
template <int Direction> void CirrusGD5429::bltScreenToScreen()
{
    const uint8_t mode = gc.data[kMode];
    ++blits;
    lastRop = gc.data[kRop];
    lastMode = mode;
    // Width and height hold the count less one, which is why the loops below run up to and
    // including them: a width of 0 still moves one byte, a height of 0 one line.
    const uint32_t width = gcWord(kWidth);
    const uint32_t lines = gcWord(kHeight);
    const uint32_t destPitch = gcWord(kDestPitch);
    const uint32_t sourcePitch = gcWord(kSourcePitch);
    const uint32_t s0 = gcAddress(kSourceAddress);
    const uint32_t d0 = gcAddress(kDestAddress);
    const bool expand = (mode & kModeExpansion) != 0;
    const bool wide = (mode & kModeWideExpansion) != 0;
    const bool pattern = (mode & kModePattern) != 0;
    // Offset of a line's pattern row: one byte a row when expanded, eight otherwise.
    const auto patternRow = [&](uint32_t n) { return expand ? n % 8 : (n % 8) * 8; };
    uint32_t sourceStride = sourcePitch;
    if (expand && !pattern) {
        // Expanded source lines are packed bits rounded up to whole bytes, and the source pitch
        // register is not used for them. A width of 15 is 16 destination bytes: 16 pixels and 2
        // source bytes when narrow, 8 pixels and 1 source byte when wide.
        const uint32_t pixels = wide ? (width + 1) / 2 : width + 1;
        sourceStride = (pixels + 7) / 8;
    }
    // For -1 this is 0xFFFFFFFF; unsigned wraparound turns each addition into a subtraction, and
    // the mask at each access brings the address back into video memory.
    const uint32_t step = uint32_t(Direction);
    uint8_t* mem = vram.data();
    bltSourceCurrent = pattern ? s0 + step * patternRow(0) : s0;
    bltDestCurrent = d0;
    for (uint32_t n = 0; n <= lines; ++n) {
        if (expand) {
            const uint32_t sourceEvery = wide ? 16 : 8;
            for (uint32_t i = 0; i <= width; ++i) {
                const uint8_t bits = mem[bltSourceCurrent & kVramMask];
                // The top bit is the leftmost pixel. In wide mode two neighbouring bytes share a
                // bit: i = 5 tests bit 5 there, but bit 2 in narrow mode.
                const uint32_t bit = wide ? 7 - ((i / 2) % 8) : 7 - (i % 8);
                const uint8_t colour = expandedColour((bits >> bit) & 1, bltDestCurrent, wide);
                ropWrite(colour, mem[bltDestCurrent & kVramMask]);
                if (!pattern && (i + 1) % sourceEvery == 0) {
                    bltSourceCurrent += step;
                }
                bltDestCurrent += step;
                if (pattern && (i + 1) % 8 == 0) {
                    bltSourceCurrent = s0 + step * patternRow(n);
                }
            }
        } else if (pattern || lastRop != 0x0D || (mode & kModeTransparent)) {
            for (uint32_t i = 0; i <= width; ++i) {
                ropWrite(mem[bltSourceCurrent & kVramMask], mem[bltDestCurrent & kVramMask]);
                bltSourceCurrent += step;
                bltDestCurrent += step;
                // The pattern is eight bytes across, so the source goes back to the start of the
                // same row after every eighth byte.
                if (pattern && (i + 1) % 8 == 0) {
                    bltSourceCurrent = s0 + step * patternRow(n);
                }
            }
        } else {
            // The plain copy, the common case: no raster work per byte.
            for (uint32_t i = 0; i <= width; ++i) {
                // One byte at a time in the chosen direction, since the rectangles may overlap: a
                // forward copy reads back bytes it has just written when the destination lies a
                // little above the source. A block copy would give another picture.
                mem[bltDestCurrent & kVramMask] = mem[bltSourceCurrent & kVramMask];
                bltSourceCurrent += step;
                bltDestCurrent += step;
            }
        }
        const uint32_t next = n + 1;
        bltSourceCurrent = s0 + step * (pattern ? patternRow(next) : sourceStride * next);
        bltDestCurrent = d0 + step * destPitch * next;
    }
    // The whole operation has run within the register write, so a program polling the status
    // afterwards finds the engine idle.
    bltStatus &= uint8_t(~(kStatusBusy | kStatusProgress));
}

template void CirrusGD5429::bltScreenToScreen<1>();
template void CirrusGD5429::bltScreenToScreen<-1>();

// Called after each expanded byte or each group of four plain bytes, so a line can only end on
// such a boundary and the next one starts with fresh host data. The transfer ends once more than
// `kHeight` lines are counted, because that register too is the count less one.
void CirrusGD5429::bltHostLineStep()
{
    if (bltPixelCount > gcWord(kWidth)) {
        ++bltScanCount;
        bltPixelCount = 0;
        bltDestCurrent = gcAddress(kDestAddress) + gcWord(kDestPitch) * bltScanCount;
    }
    if (bltScanCount > gcWord(kHeight)) {
        bltStatus &= uint8_t(~(kStatusBusy | kStatusStart | kStatusProgress));
        bltSystemTransfer = false;
    }
    bltSystemCount = 0;
}

void CirrusGD5429::bltHostByte(uint8_t value)
{
    const uint32_t width = gcWord(kWidth);
    if (lastMode & kModeExpansion) {
        // One source bit a destination byte; the colour byte follows the address parity.
        for (int bit = 7; bit >= 0; --bit) {
            // Bits past the width are counted but not drawn. A width of 9 takes two host bytes a
            // line, and the last 6 of their 16 bits are padding.
            if (bltPixelCount <= width) {
                const uint8_t colour = expandedColour((value >> bit) & 1, bltDestCurrent, true);
                ropWrite(colour, vram[bltDestCurrent & kVramMask]);
            }
            ++bltDestCurrent;
            ++bltPixelCount;
        }
        bltHostLineStep();
        return;
    }
    // The first host byte lands in the low eight bits and is the first one drawn. Nothing is drawn
    // until four have arrived.
    bltSystemBuffer |= uint32_t(value) << (8 * bltSystemCount);
    if (++bltSystemCount < 4) {
        return;
    }
    for (int k = 0; k < 4; ++k) {
        // Lines are padded to four bytes: a width of 9 needs 10 bytes, the host sends 12, and the
        // last two are dropped here while still moving the count past the width.
        if (bltPixelCount <= width) {
            ropWrite(uint8_t(bltSystemBuffer >> (8 * k)), vram[bltDestCurrent & kVramMask]);
        }
        ++bltDestCurrent;
        ++bltPixelCount;
    }
    bltSystemBuffer = 0;
    bltHostLineStep();
}
