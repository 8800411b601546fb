/*
 * Turns the byte stream of a character display into 16 cell values, in two independent models. In
 * Z20BfmAlpha, writeData first serves a byte that an earlier command is waiting for, then hands
 * the rest to controlByte or writeCharacter, and commit publishes cells to shown when they differ
 * from prev. BFMalpha decodes a similar command set but has no commit step: it edits its cells
 * directly and bumps change counters for the reader. Both drop bytes until the reset line has gone
 * high, and both are driven through flashing by calls to flashTick.
 */
#include "devices/bfmalpha.h"

#include "devices/alphastate.h"

#include <algorithm>

using namespace bfmcell;

namespace {

constexpr uint8_t kUdcStart = ':';
constexpr uint8_t kFlashLast = '%';

bool isOverlay(uint8_t byte)
{
    return byte == ',' || byte == '.';
}

// The eight brightness steps of the controller: 31, 24, 20, 16, 12, 8, 4, 0.
uint8_t brightnessStep(uint8_t byte)
{
    // Only the low three bits count, so 0x08 gives 31 just as 0x00 does. Step 0 is the exception
    // to the formula, which would give 28; step 3 gives (7 - 3) * 4 = 16.
    const int step = byte & 7;
    return static_cast<uint8_t>(step == 0 ? 31 : (7 - step) * 4);
}

} // namespace

Z20BfmAlpha::Z20BfmAlpha()
{
    // With a clock of 0 a flash command loads flashLeft with 0, so flashing stays stopped until a
    // reset brings a real rate.
    reset(0);
}

// Restores the working state without publishing: shown, shownBright and changes stay as they were.
// prev is filled with spaces along with cells, so the next commit compares against a blank
// display.
void Z20BfmAlpha::reset(int32_t clockRate)
{
    clock = clockRate;
    line = cursor = bits = shift = 0;
    last = 0;
    digits = 16;
    cells.fill(kSpace);
    prev.fill(kSpace);
    enabled = 0;
    bright = 31;
    brightNext = clearMode = mode = 0;
    flashRate = flashLeft = 0;
    flashPhase = 0;
    scrollR = scrollL = 0;
    winStart = 0;
    winEnd = 15;
    dotOk = 0;
    udcLeft = 0;
    udc = 0;
}

bool Z20BfmAlpha::setResetLine(int level, int lineValue)
{
    bool didReset = false;
    if (level) {
        enabled = 1;
    } else if (enabled) {
        // reset clears enabled, so a line held low resets once, not on each call. Passing clock
        // back in keeps the flash timing.
        reset(clock);
        didReset = true;
    }
    // Stored last because reset zeroes line.
    line = static_cast<uint8_t>(lineValue);
    return didReset;
}

bool Z20BfmAlpha::writeData(uint8_t byte)
{
    if (!enabled) {
        return false;
    }
    // Awaited operands are served before the command test below, since an operand may have its
    // high bit set and would otherwise run as a command. Commands are decoded only when nothing is
    // awaited, so at most one of these waits is open at a time.
    if (brightNext) {
        brightNext = 0;
        brightPrev = bright;
        bright = brightnessStep(byte);
        // Forced because a brightness change leaves cells equal to prev, and a plain commit would
        // publish nothing.
        return bright != brightPrev ? commit(true) : false;
    }
    if (clearMode == 0xB8) {
        clearMode = 0;
        for (int i = 0; i < kCells; ++i) {
            if (i < winStart || i > winEnd) {
                // The raw byte replaces the whole cell, flags included. With winStart 10 and
                // winEnd 5 each cell passes the test and the full row is filled.
                cells[static_cast<size_t>(i)] = byte;
            }
        }
        return commit(false);
    }
    if (udcLeft) {
        if (udcLeft == 2) {
            udc = byte;
        } else {
            udc |= byte << 8;
        }
        if (--udcLeft) {
            return false;
        }
        int32_t value = udc | kUserDefined;
        // The pattern arrives low byte first, and its bit 8 also sets the flashing flag: 0x34 then
        // 0x13 gives 0x1334, stored as 0x91334.
        if (udc & 0x100) {
            value |= kFlashing;
        }
        return writeCharacter(value);
    }
    if (byte & 0x80) {
        return controlByte(byte) ? commit(false) : false;
    }
    if (byte == kUdcStart) {
        udcLeft = 2;
        udc = 0;
        return false;
    }
    if (byte == kFlashLast) {
        cells[last & 15] |= kFlashing;
        return false;
    }
    if (byte == '&' || byte == ';') {
        return false;
    }
    if (isOverlay(byte)) {
        int32_t& c = cells[last & 15];
        const bool had = (c & 0xFF00) != 0;
        // 'A' followed by ',' becomes 0x2C41. dotOk is cleared so that the next writeCharacter
        // does not strip the overlay again.
        c |= byte << 8;
        dotOk = 0;
        return had ? false : commit(false);
    }
    return writeCharacter(byte);
}

bool Z20BfmAlpha::writeCharacter(int32_t value)
{
    bool removed = false;
    int32_t& lastCell = cells[last & 15];
    // Bits 8-15 of a user-defined cell are segments, not an overlay, so such a cell is left alone.
    if (dotOk && (lastCell & 0xFF00) && !(lastCell & kUserDefined)) {
        lastCell &= ~0xFF00;
        removed = true;
    }
    int at = cursor & 15;
    switch (mode) {
    case 0: cursor = static_cast<uint8_t>((at + 1) & 15); break;
    case 1: cursor = static_cast<uint8_t>((at + 15) & 15); break;
    case 2:
        // The cell is written at the old cursor, and scrollR records that the window's last cell
        // has been reached. In a window of 0-3 after a reset, the fourth character fills cell 3
        // and sets scrollR; the fifth moves cells 1-3 to 0-2 and then goes into cell 3. Mode 3
        // mirrors this with scrollL and winStart.
        if (scrollR && at >= winEnd) {
            for (int i = winStart; i < winEnd; ++i) {
                cells[static_cast<size_t>(i)] = cells[static_cast<size_t>(i + 1)];
            }
            // Zero, unlike a plain shift, also drops the edge cell's flags, so the kBlank
            // carry-over below finds nothing there.
            cells[winEnd & 15] = 0;
        }
        if (at < winEnd) {
            cursor = static_cast<uint8_t>(at + 1);
        } else {
            scrollR = 1;
        }
        break;
    default:
        if (scrollL && at <= winStart) {
            for (int i = winEnd; i > winStart; --i) {
                cells[static_cast<size_t>(i)] = cells[static_cast<size_t>(i - 1)];
            }
            cells[winStart & 15] = 0;
        }
        if (at > winStart) {
            cursor = static_cast<uint8_t>(at - 1);
        } else {
            scrollL = 1;
        }
        break;
    }
    int32_t& c = cells[static_cast<size_t>(at)];
    // A blanked position stays blanked under new text: 'A' written over 0x20020 gives 0x20041.
    // Flash flags and any overlay are lost.
    const int32_t next = value | (c & kBlank);
    const bool same = c == next;
    c = next;
    last = static_cast<uint8_t>(at);
    dotOk = 1;
    if (same && !removed) {
        return false;
    }
    return commit(false);
}

// The high nibble picks the command and the low nibble is its operand. A true result asks
// writeData to commit, and that commit still publishes nothing if the cells came out the same.
bool Z20BfmAlpha::controlByte(uint8_t byte)
{
    const int n = byte & 0x0F;
    switch (byte >> 4) {
    case 0x8:
        switch (n) {
        case 0:
            for (int32_t& c : cells) {
                c |= kBlank;
            }
            return true;
        case 1:
        case 2:
            for (int i = 0; i < kCells; ++i) {
                if (inWindow(i) == (n == 2)) {
                    cells[static_cast<size_t>(i)] |= kBlank;
                }
            }
            return true;
        case 3:
            for (int32_t& c : cells) {
                c &= ~kBlank;
            }
            return true;
        case 4: brightNext = 1; return false;
        default: return false;
        }
    case 0x9:
        cursor = static_cast<uint8_t>(n);
        // A cursor set on or past the scrolling edge arms the scroll at once, so the next
        // character shifts the window first. The test uses the current mode, so a position sent
        // before the mode command does not arm it.
        if (mode == 2 && n >= winEnd) {
            scrollR = 1;
        }
        if (mode == 3 && n <= winStart) {
            scrollL = 1;
        }
        return false;
    case 0xA:
        if (n < 4) {
            mode = static_cast<uint8_t>(n);
        }
        return false;
    case 0xB:
        switch (n) {
        case 1:
            // The cell at the window's end keeps its value: the controller clears up to it.
            for (int i = winStart; i < winEnd; ++i) {
                cells[static_cast<size_t>(i)] = kSpace;
            }
            return true;
        case 2:
            for (int i = 0; i < kCells; ++i) {
                if (!inWindow(i)) {
                    cells[static_cast<size_t>(i)] = kSpace;
                }
            }
            return true;
        case 3: cells.fill(kSpace); return true;
        case 8: clearMode = 0xB8; return false;
        default: return false;
        }
    case 0xC:
        flashRate = n;
        // Multiplied in 64 bits and capped: a count of 15 at a clock of 200000000 is 3000000000,
        // more than int32_t holds.
        flashLeft = static_cast<int32_t>(std::min<int64_t>(int64_t{n} * clock, INT32_MAX));
        // flashLeft is now 0 and flashTick will not run again, so cells hidden by the current
        // phase must be brought back here.
        if (n == 0 && flashPhase) {
            flashPhase = 0;
            for (int32_t& c : cells) {
                c &= ~kHidden;
            }
            return true;
        }
        return false;
    case 0xD:
        flashMode = n;
        if (n >= 4) {
            return false;
        }
        for (int i = 0; i < kCells; ++i) {
            int32_t& c = cells[static_cast<size_t>(i)];
            const bool on = n == 3 || (n == 1 && inWindow(i)) || (n == 2 && !inWindow(i));
            if (n == 0) {
                c &= ~(kHidden | kFlashing);
            } else if (on) {
                c |= kFlashing;
            } else {
                c &= ~kFlashing;
            }
        }
        return true;
    // Start and end are set separately and not put in order. While the start is greater than the
    // end, inWindow is false for each cell.
    case 0xE: winStart = static_cast<uint8_t>(n); return false;
    case 0xF: winEnd = static_cast<uint8_t>(n); return false;
    default: return false;
    }
}

bool Z20BfmAlpha::commit(bool force)
{
    if (!force && cells == prev) {
        return false;
    }
    shownBright = bright;
    // shown and prev can differ after a reset, so shown is replaced only when the cells themselves
    // have changed, not on a forced brightness commit.
    if (cells != prev) {
        shown = cells;
    }
    ++changes;
    prev = cells;
    return true;
}

bool Z20BfmAlpha::flashTick(int32_t cycles)
{
    if (flashLeft == 0) {
        return false;
    }
    int64_t left = int64_t{flashLeft} - cycles;
    if (left > 0) {
        flashLeft = static_cast<int32_t>(left);
        return false;
    }
    // The overshoot is carried into the next phase: with a period of 2000, 300 cycles left and a
    // step of 500, left goes from -200 to 1800. A step of 2500 gives -200 even after the addition
    // and restarts at 2000.
    const int64_t period = int64_t{flashRate} * clock;
    left += period;
    // A step far longer than the period drops the phases it skipped instead of owing them.
    if (left <= 0) {
        left = period;
    }
    flashLeft = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
    flashPhase ^= 1;
    for (int32_t& c : cells) {
        if (c & kFlashing) {
            c = flashPhase ? (c | kHidden) : (c & ~kHidden);
        }
    }
    return commit(false);
}

// --- first-generation record ------------------------------------------------------------------

BFMalpha::BFMalpha()
{
    reset();
}

void BFMalpha::reset()
{
    clk = 0;
    ch_pos = 0;
    nbr_digits = 16;
    chs.fill(kSpace);
    enabled = 0;
    intensity = 31;
    ch = 0;
    scroll_pos = 0;
    window_start = 0;
    window_end = 15;
    window_size = 16;
    mode = 0;
    flashrate = flashtimer = 0;
    flash = 0;
    flash_changed = 0;
    intensity_next = clearmode = skip = user_defined = 0;
}

void BFMalpha::setResetLine(int level)
{
    if (level) {
        enabled = 1;
        return;
    }
    // Each low call resets, even when the line was low already. The counters are bumped afterwards
    // and are not cleared by reset, so a reader sees the change; they are 8 bits wide and wrap
    // from 255 to 0.
    reset();
    ++display_changed;
    ++intensity_changed;
}

// Counts a change per cell that really differs, so one scroll may raise display_changed several
// times. The index is wrapped to 0-15.
void BFMalpha::setCell(int cell, int32_t value)
{
    int32_t& c = chs[static_cast<size_t>(cell & 15)];
    if (c != value) {
        c = value;
        ++display_changed;
    }
}

void BFMalpha::endFlashPhase()
{
    flash = 0;
    ++flash_changed;
}

void BFMalpha::writeByte(uint8_t byte)
{
    if (!enabled) {
        return;
    }
    if (intensity_next) {
        intensity_next = 0;
        const uint8_t level = brightnessStep(byte);
        if (level != intensity) {
            intensity = level;
            ++intensity_changed;
        }
        return;
    }
    if (clearmode == 0xB8) {
        clearmode = 0;
        for (int i = 0; i < kCells; ++i) {
            if (!inWindow(i)) {
                setCell(i, byte);
            }
        }
        return;
    }
    if (skip) {
        // The modulo keeps the write inside the seven bytes whatever user_def_pos holds; 0xA8
        // starts it at 0.
        user_def[user_def_pos % user_def.size()] = byte;
        ++user_def_pos;
        if (--skip == 0) {
            char_changed = 1;
        }
        return;
    }
    if (user_defined) {
        if (user_defined == 2) {
            custom = byte;
        } else {
            custom |= byte << 8;
        }
        if (--user_defined == 0) {
            // The pattern moves to the upper half of the value, which is how writeCharacter tells
            // it from a plain code. The shift is done unsigned because 0x8001 becomes 0x80010000,
            // beyond a positive int32_t.
            writeCharacter(static_cast<int32_t>(static_cast<uint32_t>(custom & 0xFFFF) << 16));
        }
        return;
    }
    if (byte & 0x80) {
        command(byte);
        return;
    }
    if (byte == kUdcStart) {
        user_defined = 2;
        custom = 0;
        return;
    }
    if (byte == kFlashLast) {
        chs[last_pos & 15] |= bfmcell::kFlashing;
        return;
    }
    if (byte == '&' || byte == ';') {
        return;
    }
    if (isOverlay(byte)) {
        int32_t& c = chs[last_pos & 15];
        if ((c & 0xFF00) == 0) {
            ++display_changed;
        }
        c |= byte << 8;
        return;
    }
    writeCharacter(byte);
}

void BFMalpha::writeCharacter(int32_t value)
{
    // In the scrolling modes a cursor past the window's edge (16 past the right, 255 past the
    // left) means the window is full: each further character scrolls it.
    int at = ch_pos;
    switch (mode) {
    case 0:
        at &= 15;
        ch_pos = static_cast<uint8_t>((at + 1) & 15);
        break;
    case 1:
        at &= 15;
        ch_pos = static_cast<uint8_t>((at + 15) & 15);
        break;
    case 2:
        // With a window of 0-15 the sixteenth character goes into cell 15 and leaves ch_pos at 16.
        // The next one shifts the row, is written at 15, and ch_pos stays at 16 so that scrolling
        // goes on.
        if (at > window_end) {
            for (int i = window_start; i < window_end; ++i) {
                setCell(i, chs[static_cast<size_t>(i + 1)]);
            }
            at = window_end;
        } else {
            ch_pos = static_cast<uint8_t>(at + 1);
        }
        break;
    default:
        // Stepping left from cell 0 wraps the 8-bit ch_pos to 255, which is not below
        // window_start; the test for more than 15 catches it.
        if (at < window_start || at > 15) {
            for (int i = window_end; i > window_start; --i) {
                setCell(i, chs[static_cast<size_t>(i - 1)]);
            }
            at = window_start;
        } else {
            ch_pos = static_cast<uint8_t>(at - 1);
        }
        break;
    }
    at &= 15;
    int32_t next = value | (chs[static_cast<size_t>(at)] & kBlank);
    const int code = value & 0xFF;
    // next holds at most kBlank above a plain code here, so the exclusive-or sets the bit: 'a' is
    // stored as 0x20061.
    if (!(value & 0xFFFF0000) && code >= 97 && code <= 127) {
        next ^= kToggled;
    }
    setCell(at, next);
    last_pos = static_cast<uint8_t>(at);
}

void BFMalpha::command(uint8_t byte)
{
    const int n = byte & 0x0F;
    switch (byte >> 4) {
    case 0x8:
        switch (n) {
        case 0:
        case 1:
        case 2:
            for (int i = 0; i < kCells; ++i) {
                const bool pick =
                    n == 0 || (n == 1 && !inWindow(i)) || (n == 2 && i >= window_start && i < window_end);
                if (pick) {
                    setCell(i, chs[static_cast<size_t>(i)] | kBlank);
                }
            }
            break;
        case 3:
            for (int i = 0; i < kCells; ++i) {
                setCell(i, chs[static_cast<size_t>(i)] & ~kBlank);
            }
            break;
        case 4: intensity_next = 1; break;
        default: break;
        }
        break;
    case 0x9:
        // Brings ch_pos back from 16 or 255, so a full scrolling window can be filled again from
        // the given cell.
        ch_pos = static_cast<uint8_t>(n);
        scroll_pos = static_cast<uint8_t>(n);
        break;
    case 0xA:
        if (n < 4) {
            mode = static_cast<uint8_t>(n);
        } else if (n == 8) {
            skip = 7;
            user_def_pos = 0;
        }
        break;
    case 0xB:
        switch (n) {
        case 1:
            for (int i = window_start; i < window_end; ++i) {
                setCell(i, kSpace);
            }
            break;
        case 2:
            for (int i = 0; i < kCells; ++i) {
                if (!inWindow(i)) {
                    setCell(i, kSpace);
                }
            }
            break;
        case 3:
            for (int i = 0; i < kCells; ++i) {
                setCell(i, kSpace);
            }
            break;
        case 8: clearmode = 0xB8; break;
        default: break;
        }
        break;
    case 0xC:
        flashrate = n;
        flashtimer = kFlashTicks;
        if (n == 0) {
            endFlashPhase();
        }
        break;
    case 0xD:
        flashcontrol = n;
        if (n == 0) {
            endFlashPhase();
        }
        break;
    case 0xE:
        window_start = static_cast<uint8_t>(n);
        window_size = static_cast<uint8_t>(window_end - window_start + 1);
        break;
    case 0xF:
        window_end = static_cast<uint8_t>(n);
        window_size = static_cast<uint8_t>(window_end - window_start + 1);
        break;
    default: break;
    }
}

void BFMalpha::flashTick()
{
    // A timer at 0 is stopped and is not counted down further. Otherwise the phase changes when
    // the count reaches 0, once every kFlashTicks calls.
    if (flashtimer <= 0 || --flashtimer > 0) {
        return;
    }
    flashtimer = kFlashTicks;
    if (!flash) {
        for (int i = 0; i < kCells; ++i) {
            const bool hide = flashcontrol == 3 || (flashcontrol == 1 && inWindow(i)) ||
                              (flashcontrol == 2 && !inWindow(i));
            // A snapshot: characters written during the hidden phase go to chs and reach flashchs
            // when the next hidden phase begins.
            flashchs[static_cast<size_t>(i)] = hide ? kSpace : chs[static_cast<size_t>(i)];
        }
        ++flash_changed;
        flash = 1;
        return;
    }
    // flashrate is used up as a count of hide-and-show pairs. With flashcontrol set, a rate of 3
    // gives three pairs of 20 + 20 ticks and stops the timer after 120.
    if (flashrate <= 0 || --flashrate == 0) {
        flashtimer = 0;
    }
    if (flashcontrol) {
        ++flash_changed;
        flash = 0;
    }
}

void BFMalpha::save(uint8_t*& cursor) const
{
    saveAlphaBlock(*this, cursor);
}

// The cursor may rightly stand past the cells in the scrolling modes, so it is kept as read.
void BFMalpha::load(const uint8_t*& cursor)
{
    loadAlphaBlock(*this, cursor);
}
