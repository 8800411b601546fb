/*
 * Keeps the picture of a 16-cell dot display as column bytes and queues a frame in a ring when the
 * visible result changes. write() first feeds a transfer or operand left open by an earlier
 * command, then passes the byte to command() or character(). These edit cols, the blank and flash
 * masks and the window, and end in publish(), which applies the masks to a copy and returns true
 * if it queued a frame. shadow is a second screen that lets raw column data be collected while
 * hold is set. flashTick() flips the flash phase and publishes through the same path.
 */
#include "devices/bfmdotvfd.h"

#include "devices/alphafont.h"

#include <algorithm>
#include <climits>

namespace {

// Dot rows of the built-in font as the controller's two dot orders place them: row r of a
// glyph column goes to bit kOrder[r].
constexpr std::array<uint8_t, 7> kNormalOrder = {0, 1, 2, 3, 4, 5, 6};
constexpr std::array<uint8_t, 7> kAlternativeOrder = {6, 5, 4, 3, 2, 1, 0};

// Dots lit by each of the 16 segments of a ':' character, as glyph columns 0-4: a1, a2, b, c,
// d2, d1, e, f, g1, g2, then the upper-left diagonal, upper centre, upper-right diagonal,
// lower-right diagonal, lower centre and lower-left diagonal.
constexpr std::array<std::array<uint8_t, 5>, 16> kSegmentDots = {{
    {0x01, 0x01, 0x01, 0x00, 0x00},
    {0x00, 0x00, 0x01, 0x01, 0x01},
    {0x00, 0x00, 0x00, 0x00, 0x0F},
    {0x00, 0x00, 0x00, 0x00, 0x78},
    {0x00, 0x00, 0x40, 0x40, 0x40},
    {0x40, 0x40, 0x40, 0x00, 0x00},
    {0x78, 0x00, 0x00, 0x00, 0x00},
    {0x0F, 0x00, 0x00, 0x00, 0x00},
    {0x08, 0x08, 0x08, 0x00, 0x00},
    {0x00, 0x00, 0x08, 0x08, 0x08},
    {0x00, 0x06, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x06, 0x00},
    {0x00, 0x00, 0x00, 0x30, 0x00},
    {0x00, 0x00, 0x78, 0x00, 0x00},
    {0x00, 0x30, 0x00, 0x00, 0x00},
}};

constexpr uint8_t kSegmentChar = ':';
constexpr uint8_t kFlashCursor = '%';
// Copied glyphs go to codes 0x80-0xFF. character() is not reached with such codes, as write()
// treats them as commands, but operand bytes such as the 0xB8 fill can select them.
constexpr int kUserSlotBase = 0x80;

} // namespace

const Z20BfmDotVfd::Screen& Z20BfmDotVfd::defaultScreen()
{
    static const Screen blank{};
    return blank;
}

// Rewrites all 256 codes, so characters defined earlier are lost. Cells hold copied columns rather
// than codes, so what is on the screen keeps its old dots. A top-row dot, 0x01 in the source,
// stays 0x01 in the normal order and becomes 0x40 in the alternative one.
void Z20BfmDotVfd::buildFont(bool alternative)
{
    altOrder = alternative ? 1 : 0;
    const auto& order = alternative ? kAlternativeOrder : kNormalOrder;
    for (int code = 0; code < 256; ++code) {
        const AlphaGlyph& src = asciiGlyph(code);
        Glyph& g = font[static_cast<size_t>(code)];
        for (int c = 0; c < kGlyphColumns; ++c) {
            uint8_t v = 0;
            for (int r = 0; r < 7; ++r) {
                if ((src[static_cast<size_t>(c)] >> r) & 1) {
                    v = static_cast<uint8_t>(v | (1 << order[static_cast<size_t>(r)]));
                }
            }
            g[static_cast<size_t>(c)] = v;
        }
    }
}

// A start past the end is an empty window with mask 0; cells 2-4 give 0x1C. colEnd is the first
// column of the last cell, not one past the window.
void Z20BfmDotVfd::setWindow()
{
    winStart &= 15;
    winEnd &= 15;
    winMask = 0;
    if (winStart <= winEnd) {
        for (int i = winStart; i <= winEnd; ++i) {
            winMask = static_cast<uint16_t>(winMask | (1u << i));
        }
    }
    colStart = winStart * kGlyphColumns;
    colEnd = winEnd * kGlyphColumns;
}

void Z20BfmDotVfd::reset(int32_t clockRate)
{
    clock = clockRate;
    cols = defaultScreen();
    shadow = defaultScreen();
    shown = Screen{};
    prev = Screen{};
    hold = pending = 0;
    buildFont(false);
    cursor = last = 0;
    scroll = 0;
    mode = 0;
    winStart = 0;
    winEnd = 15;
    setWindow();
    blankMask = flashMask = 0;
    flashMode = flashRate = flashLeft = 0;
    // 1 is the visible phase; publish hides flashing cells while this is 0.
    flashPhase = 1;
    brightness = 31;
    brightNext = 0;
    rawActive = rawHeader = 0;
    rawStart = rawEnd = rawLeft = rawCol = 0;
    udcList = udcNext = defLeft = defSlot = defCode = segLeft = clearMode = 0;
    defPattern = 0;
    option85 = option86 = option86b = option87 = 0;
    optionValue = 1;
    enabled = 1;
    ringW = ringR = 0;
    ringUnread = 0;
    // The renderer gets the reset screen and brightness as a frame of their own.
    brightChanged = 1;
    publish();
}

bool Z20BfmDotVfd::publish()
{
    // The masks work on a copy, so cols keeps its dots and lifting a blank or a flash phase brings
    // the text back without rewriting it.
    Screen s = cols;
    for (int c = 0; c < kCells; ++c) {
        const bool blank = (blankMask >> c) & 1;
        const bool hidden = ((flashMask >> c) & 1) && !flashPhase;
        if (blank || hidden) {
            std::fill_n(s.begin() + c * kGlyphColumns, kGlyphColumns, uint8_t{0});
        }
    }
    shown = s;
    const bool dataChanged = s != prev;
    if (!dataChanged && !brightChanged) {
        return false;
    }
    if (ringW < 0 || ringW >= kRing) {
        ringW = 0;
    }
    RingEntry& e = ring[static_cast<size_t>(ringW)];
    e.bright = brightness;
    // A frame for brightness alone leaves the slot's old columns in place, so a reader must check
    // fData before using them.
    if (dataChanged) {
        e.cols = s;
    }
    e.fBright = brightChanged;
    e.fData = dataChanged ? 1 : 0;
    brightChanged = 0;
    prev = s;
    ringW = ringW + 1 == kRing ? 0 : ringW + 1;
    // The count stops at kRing while ringW keeps going round, so a full ring overwrites its oldest
    // frames.
    if (ringUnread < static_cast<uint32_t>(kRing)) {
        ++ringUnread;
    }
    return true;
}

bool Z20BfmDotVfd::flashTick(int32_t cycles)
{
    if (flashLeft == 0) {
        return false;
    }
    int64_t left = int64_t{flashLeft} - cycles;
    if (left > 0) {
        flashLeft = static_cast<int32_t>(left);
        return false;
    }
    // After 0xC0 the rate is 0 but the running phase is still counted out. The period is then 0,
    // flashLeft becomes 0, and ticking stops after this one last flip.
    const int64_t period = int64_t{flashRate} * clock;
    left += period;
    if (left <= 0) {
        left = period; // a step longer than the period drops the phases it skipped
    }
    flashLeft = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
    flashPhase ^= 1;
    // The phase keeps running with no flashing cells, so cells marked later join it wherever it
    // stands.
    return flashMask ? publish() : false;
}

// New content ends flashing in its cell. With onlyWhenDifferent, a glyph equal to the cell returns
// early and leaves the flash bit as it was.
bool Z20BfmDotVfd::writeCell(int cell, const Glyph& glyph, bool onlyWhenDifferent)
{
    cell &= 15;
    auto first = cols.begin() + cell * kGlyphColumns;
    if (onlyWhenDifferent && std::equal(glyph.begin(), glyph.end(), first)) {
        return false;
    }
    std::copy(glyph.begin(), glyph.end(), first);
    flashMask = static_cast<uint16_t>(flashMask & ~(1u << cell));
    return true;
}

void Z20BfmDotVfd::setWindowCells(int first, int lastCell, uint8_t value)
{
    for (int c = first; c <= lastCell; ++c) {
        std::fill_n(cols.begin() + (c & 15) * kGlyphColumns, kGlyphColumns, value);
    }
}

bool Z20BfmDotVfd::write(uint8_t byte)
{
    if (!enabled) {
        return false;
    }
    // Open transfers and operands come before the command test because their bytes may have any
    // value, including 0x80 and above. Commands are decoded only when none is open, so two cannot
    // overlap.
    if (rawActive) {
        if (rawHeader == 1) {
            rawStart = byte;
            rawHeader = 2;
            return false;
        }
        if (rawHeader == 2) {
            rawEnd = byte;
            rawHeader = 0;
            // Both ends are included: a start of 12 and an end of 17 expect 6 bytes. The 0xA6 form
            // skips this header and takes the whole screen from column 0.
            rawLeft = rawEnd - rawStart + 1;
            rawCol = rawStart;
            if (rawLeft <= 0) {
                rawActive = 0; // an end before the start is an empty range
            }
            return false;
        }
        // Columns past the screen are taken from the stream and dropped.
        if (rawCol >= 0 && rawCol < kColumns) {
            // Under hold the visible screen stays still and shadow alone collects the data, until
            // 0xA4 copies it over. Without hold both are written, so shadow follows the raw data
            // either way; characters do not go into it.
            if (!hold) {
                cols[static_cast<size_t>(rawCol)] = byte;
            }
            shadow[static_cast<size_t>(rawCol)] = byte;
        }
        ++rawCol;
        if (--rawLeft > 0) {
            return false;
        }
        rawActive = 0;
        if (hold) {
            pending = 1;
            return false;
        }
        return publish();
    }
    if (brightNext) {
        brightNext = 0;
        // The low three bits count downwards in steps of 4: 0 gives 31, 3 gives 19 and 7 gives 3.
        const uint8_t level = static_cast<uint8_t>(~(byte << 2) & 0x1F);
        if (level == brightness) {
            return false;
        }
        brightness = level;
        brightChanged = 1;
        return publish();
    }
    if (udcList) {
        if (byte == 0) {
            udcList = 0;
            return false;
        }
        // udcNext is kept between lists: after 'A', 'B', 0 has filled 0x80 and 0x81, the next list
        // goes on at 0x82. It wraps after 128 slots.
        font[static_cast<size_t>(kUserSlotBase + (udcNext & 0x7F))] = font[byte];
        udcNext = static_cast<uint8_t>((udcNext + 1) & 0x7F);
        return false;
    }
    if (clearMode == 0xB8) {
        clearMode = 0;
        const Glyph g = font[byte];
        for (int c = 0; c < kCells; ++c) {
            if (!inWindow(c)) {
                std::copy(g.begin(), g.end(), cols.begin() + c * kGlyphColumns);
            }
        }
        flashMask &= static_cast<uint16_t>(~winMask);
        return publish();
    }
    if (defLeft) {
        // Counts the operand from 0 to 6: a slot byte, the code to redefine, then five pattern
        // bytes.
        switch (7 - defLeft) {
        case 0: defSlot = byte; break;
        case 1:
            defCode = byte;
            font[defCode] = Glyph{};
            defPattern = 0;
            break;
        // The first pattern byte gives only its top five bits, so the rows follow each other
        // without a gap: 0x08 here is bit 0, the dot at row 0, column 0, and bit 0 of the next
        // byte is row 1, column 0. The last shift passes bit 31, hence the 64-bit pattern.
        case 2: defPattern = byte >> 3; break;
        case 3: defPattern |= uint64_t{byte} << 5; break;
        case 4: defPattern |= uint64_t{byte} << 13; break;
        case 5: defPattern |= uint64_t{byte} << 21; break;
        default: defPattern |= uint64_t{byte} << 29; break;
        }
        if (--defLeft) {
            return false;
        }
        Glyph& g = font[defCode];
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if ((defPattern >> (row * 5 + col)) & 1) {
                    g[static_cast<size_t>(col)] =
                        static_cast<uint8_t>(g[static_cast<size_t>(col)] | (1 << row));
                }
            }
        }
        return false;
    }
    if (segLeft) {
        Glyph& g = font[kSegmentChar];
        // The first byte covers segments 0-7 and the second 8-15. Dots are merged with OR because
        // segments share some: bits 0 and 1 both light column 2 of the top row.
        const int firstSegment = segLeft == 2 ? 0 : 8;
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte >> bit) & 1) {
                const auto& dots = kSegmentDots[static_cast<size_t>(firstSegment + bit)];
                for (size_t c = 0; c < dots.size(); ++c) {
                    g[c] = static_cast<uint8_t>(g[c] | dots[c]);
                }
            }
        }
        if (--segLeft) {
            return false;
        }
        return character(kSegmentChar);
    }
    if (byte & 0x80) {
        return command(byte);
    }
    if (byte == kSegmentChar) {
        font[kSegmentChar] = Glyph{};
        segLeft = 2;
        return false;
    }
    if (byte == kFlashCursor) {
        // Marks the cell at the cursor, not the last one written. In modes 0 and 1 the next
        // character goes there and ends the flashing if its glyph differs.
        flashMask = static_cast<uint16_t>(flashMask | (1u << (cursor & 15)));
        return publish();
    }
    if (byte == ',' || byte == '.') {
        // Replaces just the punctuation column of the last cell, so a full stop after a comma
        // takes its place and the character's dots stay.
        cols[static_cast<size_t>((last & 15) * kGlyphColumns + 5)] = font[byte][5];
        return publish();
    }
    return character(byte);
}

bool Z20BfmDotVfd::character(uint8_t code)
{
    const Glyph& g = font[code];
    switch (mode) {
    case 0:
    case 1:
        writeCell(cursor, g, true);
        last = cursor & 15;
        cursor = static_cast<uint8_t>((cursor + (mode == 0 ? 1 : 15)) & 15);
        break;
    case 2:
    case 3: {
        if (winStart > winEnd) {
            return false; // an empty window takes nothing
        }
        const int span = (winEnd - winStart) * kGlyphColumns;
        // One cell past either edge means the window is full in that direction, so scroll may be
        // -1 or 16. The clamp also pulls in a position left over from a different window.
        int at = std::clamp<int>(scroll, winStart - 1, winEnd + 1);
        if (mode == 2) {
            at = std::max<int>(at, winStart);
            // In a window of 4-7 the fourth character leaves scroll at 8. The fifth finds 8 > 7,
            // moves cells 5-7 to 4-6, is written at 7, and scroll stays at 8.
            if (at > winEnd) {
                std::copy(cols.begin() + colStart + kGlyphColumns,
                          cols.begin() + colStart + kGlyphColumns + span, cols.begin() + colStart);
                for (int c = winStart; c < winEnd; ++c) {
                    // Flash bits travel with their characters. Going upwards reads each neighbour
                    // before it is overwritten; blankMask belongs to the position and does not
                    // move.
                    const bool bit = (flashMask >> (c + 1)) & 1;
                    flashMask = static_cast<uint16_t>(bit ? flashMask | (1u << c) : flashMask & ~(1u << c));
                }
                at = winEnd;
            } else {
                scroll = at + 1;
            }
        } else {
            at = std::min<int>(at, winEnd);
            if (at < winStart) {
                // Copies from the far end because the target overlaps the source one cell to the
                // right; a forward copy would repeat the first cell.
                std::copy_backward(cols.begin() + colStart, cols.begin() + colStart + span,
                                   cols.begin() + colStart + kGlyphColumns + span);
                for (int c = winEnd; c > winStart; --c) {
                    const bool bit = (flashMask >> (c - 1)) & 1;
                    flashMask = static_cast<uint16_t>(bit ? flashMask | (1u << c) : flashMask & ~(1u << c));
                }
                at = winStart;
            } else {
                scroll = at - 1;
            }
        }
        // Written without the comparison so that the flash bit left at the edge by the character
        // that moved on is cleared even when the glyph is the same.
        writeCell(at, g, false);
        last = static_cast<uint8_t>(at);
        break;
    }
    default: return false;
    }
    return publish();
}

bool Z20BfmDotVfd::command(uint8_t byte)
{
    const int n = byte & 0x0F;
    // With an empty window this is 0xFFFF, so 0x81 blanks the whole row and 0x82 blanks nothing
    // new.
    const uint16_t outside = static_cast<uint16_t>(~winMask);
    switch (byte >> 4) {
    case 0x8:
        switch (n) {
        case 0:
            if (blankMask == 0xFFFF) {
                return false;
            }
            blankMask = 0xFFFF;
            return publish();
        case 1: blankMask |= outside; return publish();
        case 2: blankMask |= winMask; return publish();
        case 3: blankMask = 0; return publish();
        case 4: brightNext = 1; return false;
        case 5: option85 = 1; return false;
        case 6:
            option86 = 1;
            option86b = 1;
            return false;
        case 7: option87 = 1; return false;
        default: return false;
        }
    case 0x9:
        // last moves too, so a comma or full stop sent right after a position goes to that cell.
        cursor = last = static_cast<uint8_t>(n);
        scroll = n;
        return false;
    case 0xA:
        switch (n) {
        case 0:
        case 1:
        case 2:
        case 3: mode = static_cast<uint8_t>(n); return false;
        case 4:
            hold = 0;
            if (!pending) {
                return false;
            }
            pending = 0;
            // Replaces the whole screen, including text written by character() during the hold.
            // pending skips this when shadow received nothing meanwhile.
            cols = shadow;
            return publish();
        case 5:
            shadow = defaultScreen();
            if (hold) {
                pending = 1;
                return false;
            }
            cols = defaultScreen();
            return publish();
        case 6:
            rawActive = 1;
            rawHeader = 0;
            rawCol = 0;
            rawLeft = kColumns;
            return false;
        case 7: udcList = 1; return false;
        case 8: defLeft = 7; return false;
        case 0xE:
            rawActive = 1;
            rawHeader = 1;
            return false;
        case 0xF: optionValue = 0; return false;
        default: return false;
        }
    case 0xB:
        switch (n) {
        case 0:
        case 3:
            cols = defaultScreen();
            flashMask = 0;
            return publish();
        case 1:
            if (winStart <= winEnd) {
                setWindowCells(winStart, winEnd, 0);
            }
            flashMask &= outside;
            return publish();
        case 2:
            for (int c = 0; c < kCells; ++c) {
                if (!inWindow(c)) {
                    setWindowCells(c, c, 0);
                }
            }
            flashMask &= winMask;
            return publish();
        case 8: clearMode = 0xB8; return false;
        case 0xC: buildFont(true); return false;
        default: return false;
        }
    case 0xC:
        flashRate = n;
        if (n) {
            flashLeft = static_cast<int32_t>(std::min<int64_t>(int64_t{n} * clock, INT32_MAX));
        }
        return false;
    case 0xD:
        flashMode = n;
        switch (n) {
        case 0: flashMask = 0; break;
        case 1:
        case 2:
            if (winEnd < winStart) {
                return false;
            }
            // Adds to the mask instead of replacing it: 0xD1 with window 0-3 and again with window
            // 8-9 leaves 0x030F flashing. 0xD0 clears the lot.
            flashMask |= n == 1 ? winMask : outside;
            break;
        case 3: flashMask = 0xFFFF; break;
        case 8: flashMask = static_cast<uint16_t>(flashMask | (1u << (cursor & 15))); break;
        // Each cell but the one at the cursor: cursor 0 adds 0xFFFE.
        case 9: flashMask = static_cast<uint16_t>(flashMask | (~(1u << (cursor & 15)) & 0xFFFF)); break;
        default: return false;
        }
        return publish();
    case 0xE:
        // Takes effect at once with the old end, so moving a window from 0-3 to 8-11 start first
        // leaves it empty until the end arrives.
        winStart = static_cast<uint8_t>(n);
        setWindow();
        return false;
    default:
        winEnd = static_cast<uint8_t>(n);
        setWindow();
        return false;
    }
}
