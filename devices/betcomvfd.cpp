/*
 * Decodes a serial byte stream into 16 cells of column bytes and records the resulting display
 * states in a ring. writeByte changes cells through the font that buildFont prepares, then commit
 * compares them with shown and adds an entry if they differ or forceCommit is set. reset() leaves
 * running at 0, and writeByte drops bytes until it is nonzero.
 */
#include "devices/betcomvfd.h"

#include "devices/alphafont.h"

#include <cstddef>

namespace {

// The glyphs the display's own character ROM is known by, top row in bit 0 as in the shared
// font; they win over the shared font's drawing of the same codes.
struct KnownGlyph {
    uint8_t code;
    std::array<uint8_t, 6> columns;
};
constexpr KnownGlyph kKnownGlyphs[] = {
    {0x20, {0, 0, 0, 0, 0, 0}},
    {0x2C, {0, 0, 0, 0, 0, 0x40}},
    {0x2E, {0, 0, 0, 0, 0, 0x80}},
    {0x30, {0x3E, 0x41, 0x41, 0x41, 0x3E, 0x00}},
    {0x41, {0x7E, 0x09, 0x09, 0x09, 0x7E, 0x00}},
};

// Bit i moves to bit 7 - i, so the comma's 0x40 in the table above becomes 0x02 and the full
// stop's 0x80 becomes 0x01.
uint8_t reverseBits(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    return r;
}

} // namespace

Z20BetcomVfd::Z20BetcomVfd()
{
    // The record starts cleared, so this first reset records a forced entry that the clearing
    // below then lets the board's first reset overwrite.
    brightness = 0;
    reset();
    // Must differ from 31 again: the next reset() tests it, and a blank display equal to shown
    // gets an entry only when forced.
    brightness = 0;
    forceCommit = 0;
    shown = Cells{};
    historyHead = 0;
    line = 0;
    cursor = 0;
    state8 = state9 = 0;
    dimChange = 0;
    userPending = 0;
    cells = Cells{};
    scratch = Cells{};
    font = {};
    running = 0;
}

void Z20BetcomVfd::buildFont()
{
    for (int code = 0; code < 128; ++code) {
        const AlphaGlyph& g = asciiGlyph(code);
        for (int c = 0; c < kCellBytes; ++c)
            font[static_cast<std::size_t>(code)][static_cast<std::size_t>(c)] =
                reverseBits(g[static_cast<std::size_t>(c)]);
    }
    for (const KnownGlyph& k : kKnownGlyphs)
        for (int c = 0; c < kCellBytes; ++c)
            font[k.code][static_cast<std::size_t>(c)] = reverseBits(k.columns[static_cast<std::size_t>(c)]);
}

void Z20BetcomVfd::reset()
{
    line = 0;
    cursor = 0;
    state8 = state9 = 0;
    cells = blank;
    scratch = blank;
    blankCopy = blank;
    // Has to look at the old level before it is overwritten; a reset at level 31 with a blank
    // display already shown adds no entry.
    if (brightness != 31)
        forceCommit = 1;
    brightness = 31;
    cellMode = 1;
    reserved = {};
    reservedWord = 0;
    running = 0;
    buildFont();
    commit();
}

bool Z20BetcomVfd::commit()
{
    scratch = cells;
    const bool changed = scratch != shown;
    if (!changed && !forceCommit)
        return false;
    HistoryEntry& e = history[static_cast<std::size_t>(historyHead)];
    e.brightness = brightness;
    e.forced = forceCommit;
    e.changed = changed ? 1 : 0;
    forceCommit = 0;
    if (changed) {
        e.cells = scratch;
        shown = scratch;
    }
    historyHead = historyHead + 1 == kHistory ? 0 : historyHead + 1;
    return true;
}

bool Z20BetcomVfd::writeByte(uint8_t b)
{
    forceCommit = 0;
    if (!running)
        return false;
    if (userPending != 0) {
        --userPending;
        return false;
    }
    if (b < 0x80) {
        const auto& glyph = font[b];
        if (b == 0x2C || b == 0x2E) {
            // Punctuation joins the character before it.
            cells[static_cast<std::size_t>(cursor)][5] = glyph[5];
            return commit();
        }
        // The cursor moves first, so after 0xAF the next character lands in cell 0, and the cursor
        // stays on it for a following comma or full stop.
        cursor = (cursor + 1) & 15;
        auto& cell = cells[static_cast<std::size_t>(cursor)];
        if (cell == glyph)
            return false;
        cell = glyph;
        return commit();
    }
    if (b >= 0xA0 && b <= 0xAF) {
        cursor = b & 15;
        return false;
    }
    if (b == 0xB0) {
        cells = blank;
        return commit();
    }
    if (b >= 0xE0) {
        // 0xE0-0xEF give level 0 and 0xF0-0xFF give 16; both differ from the 31 set by reset, so
        // the first such byte after a reset commits.
        const uint8_t level = b & 0x10;
        dimChange = 0;
        if (level == brightness)
            return false;
        brightness = level;
        forceCommit = 1;
        return commit();
    }
    return false;
}
