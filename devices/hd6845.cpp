/*
 * Models a CRT controller's register file and its scan-line counting. A register write goes
 * through the index in addrLatch into writeRegister, which has recompute derive the dot and line
 * timing; the first usable timing starts the line timer. From then on clock turns processor cycles
 * into scan lines, and endScanLine moves the raster, row and adjustment counters on and reports
 * changes of the vertical sync output through onVsync. The counters use the registers directly,
 * not the derived totals, so a write can affect the frame in progress.
 */
#include "devices/hd6845.h"

#include <algorithm>

namespace {

// Interlace sync and video (R8 bits 0 and 1 both set) draw one scan line more in every row.
int interlaceExtra(uint8_t modeControl)
{
    return (modeControl & 3) == 3 ? 1 : 0;
}

} // namespace

void Hd6845::writeRegister(uint8_t value)
{
    switch (addrLatch) {
    case 0: hCharTotal = value; break;
    case 1: hDisp = value; break;
    case 2: hSyncPos = value; break;
    case 3: syncWidth = value; break;
    case 4: vCharTotal = static_cast<uint8_t>(value & 0x7F); break;
    case 5: vTotalAdj = static_cast<uint8_t>(value & 0x1F); break;
    case 6: vDisp = static_cast<uint8_t>(value & 0x7F); break;
    case 7: vSyncPos = static_cast<uint8_t>(value & 0x7F); break;
    case 8: modeControl = value; break;
    case 9: maxRasAddr = static_cast<uint8_t>(value & 0x1F); break;
    case 10: cursorStartRas = static_cast<uint8_t>(value & 0x7F); break;
    case 11: cursorEndRas = static_cast<uint8_t>(value & 0x1F); break;
    case 12: dispStartAddr = static_cast<uint16_t>(((value & 0x3F) << 8) | (dispStartAddr & 0xFF)); break;
    case 13: dispStartAddr = static_cast<uint16_t>((dispStartAddr & 0x3F00) | value); break;
    case 14: cursorAddr = static_cast<uint16_t>(((value & 0x3F) << 8) | (cursorAddr & 0xFF)); break;
    case 15: cursorAddr = static_cast<uint16_t>((cursorAddr & 0x3F00) | value); break;
    default: break; // 16-31 hold nothing
    }
    recompute();
}

uint8_t Hd6845::readRegister() const
{
    switch (addrLatch) {
    case 12: return static_cast<uint8_t>(dispStartAddr >> 8);
    case 13: return static_cast<uint8_t>(dispStartAddr);
    case 14: return static_cast<uint8_t>(cursorAddr >> 8);
    case 15: return static_cast<uint8_t>(cursorAddr);
    default: return 0; // write-only
    }
}

void Hd6845::recompute()
{
    const int charHeight = maxRasAddr + 1 + interlaceExtra(modeControl);
    const uint16_t hPix = static_cast<uint16_t>((hCharTotal + 1) * 8);
    // With R1 at 0 this wraps to 65535, which no line total reaches (at most 2048), so hasValid
    // turns false; a zero R6 does the same through maxY.
    const uint16_t maxX = static_cast<uint16_t>(hDisp * 8 - 1);
    const uint16_t vPix = static_cast<uint16_t>((vCharTotal + 1) * charHeight + vTotalAdj);
    const uint16_t maxY = static_cast<uint16_t>(vDisp * charHeight - 1);
    // A zero nibble means 16, matching the 4-bit counter in endScanLine, which meets 0 only after
    // 16 steps.
    const int hWidth = (syncWidth & 0x0F) == 0 ? 16 : (syncWidth & 0x0F);
    const int vWidth = (syncWidth >> 4) == 0 ? 16 : (syncWidth >> 4);
    const uint16_t hOn = static_cast<uint16_t>(hSyncPos * 8);
    const uint16_t hOff = static_cast<uint16_t>(std::min(hOn + hWidth * 8, int{hPix}));
    const uint16_t vOn = static_cast<uint16_t>(std::min(vSyncPos * charHeight, int{vPix}));
    const uint16_t vOff = static_cast<uint16_t>(std::min(vSyncPos * charHeight + vWidth, int{vPix}));
    if (hPix == hPixTotal && vPix == vPixTotal && maxX == maxVisX && maxY == maxVisY && hOn == hSyncOn &&
        hOff == hSyncOff && vOn == vSyncOn && vOff == vSyncOff)
        return;
    hasValid = maxX < hPix && vPix != 0 && maxY < vPix && hOn <= hPix && vOn <= vPix && hOn != hOff;
    hPixTotal = hPix;
    vPixTotal = vPix;
    maxVisX = maxX;
    maxVisY = maxY;
    hSyncOn = hOn;
    hSyncOff = hOff;
    vSyncOn = vOn;
    vSyncOff = vOff;
    // Once started the timer runs on, whatever the program writes later.
    if (!lineTimerOn && hasValid) {
        lineTimerOn = true;
        lineLeft = lineCycles();
    }
}

void Hd6845::clock(int32_t cycles)
{
    if (!lineTimerOn)
        return;
    lineLeft -= cycles;
    // A step may span several lines. With R0 = 99 a line is 200 cycles: 5 left less 12 gives -7,
    // one line ends and 193 remain. The length is read anew each time, so a changed R0 counts from
    // the next line.
    while (lineLeft <= 0) {
        endScanLine();
        lineLeft += lineCycles();
    }
}

void Hd6845::endScanLine()
{
    // out gathers the sync level through all the steps below, so a pulse that ends and restarts on
    // the same line causes no callback.
    bool out = vsync;
    if (vsyncFf) {
        vsyncWidthCounter = static_cast<uint8_t>((vsyncWidthCounter + 1) & 0x0F);
        if (vsyncWidthCounter == (syncWidth >> 4)) {
            vsyncFf = false;
            out = false;
        }
    }
    if (rasterCounter == maxRasAddr + interlaceExtra(modeControl)) {
        if (lineCounter == vCharTotal) {
            adjustCounter = 0;
            adjustActive = true;
        }
        rasterCounter = 0;
        lineCounter = static_cast<uint8_t>((lineCounter + 1) & 0x7F);
        lineAddress = static_cast<uint16_t>((lineAddress + hDisp) & 0x3FFF);
        if (lineCounter == vDisp) {
            currentDispAddr = dispStartAddr;
            lineEnableFf = false;
        }
        if (lineCounter == vSyncPos) {
            vsyncWidthCounter = 0;
            vsyncFf = true;
            out = true;
        }
    } else {
        rasterCounter = static_cast<uint8_t>((rasterCounter + 1) & 0x1F);
    }
    // This runs in the same call that sets adjustActive, so R5 = 0 restarts the frame at once;
    // with R5 = 2 the counter goes 0, 1, 2 and the restart comes two scan lines later.
    if (adjustActive) {
        if (adjustCounter == vTotalAdj) {
            lineAddress = dispStartAddr;
            adjustActive = false;
            lineEnableFf = true;
            rasterCounter = 0;
            lineCounter = 0;
            // The restart sets row 0 here and not through the row step above, so registers that
            // name row 0 need their own tests.
            if (vDisp == 0) {
                lineEnableFf = false;
                currentDispAddr = dispStartAddr;
            }
            if (vSyncPos == 0) {
                vsyncWidthCounter = 0;
                vsyncFf = true;
                out = true;
            }
        } else {
            adjustCounter = static_cast<uint8_t>((adjustCounter + 1) & 0x1F);
        }
    }
    if (out != vsync) {
        vsync = out;
        if (onVsync)
            onVsync(out);
    }
}
