/*
 * Decodes the serial byte stream of two 16-character displays into cells, brightness and, for the
 * first, a dot picture. Bits are taken on falling clock edges, most significant first, and each
 * eighth bit hands a byte to the decoder. Bytes below 0x80 are characters and the ranges above
 * them are commands. `alpha` changes its cells at once and bumps wrapping counters so that a
 * reader can see something moved. `Z20AstraAlpha` edits chars and copies them to shown in
 * commit(), which may hold text back.
 */
#include "devices/alpha.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "devices/alphafont.h"
#include "devices/alphastate.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

vorn::DiagSwitch gAlphaLog("TAMB_LOG_ALPHA", vorn::EnvMeaning::Set);
vorn::DiagSwitch gVfdBytes("PLUTO5_VFDBYTES", vorn::EnvMeaning::Set);

// The text log of every `alpha` in the process. It lives in the diagnostics folder, never the
// current folder, which may be the program's own or not writable at all.
FILE* alphaLogFile()
{
    // The file is opened once, on the first call, and the result is kept: with the switch off or a
    // failed open, logging stays off for the whole run.
    static FILE* file = [] {
        if (!gAlphaLog.on()) {
            return static_cast<FILE*>(nullptr);
        }
        return std::fopen(vorn::toCrtPath(alphaLogPath()).c_str(), "w+");
    }();
    return file;
}

template <typename... Args> void alphaLog(const char* format, Args... args)
{
    if (FILE* f = alphaLogFile()) {
        std::fprintf(f, format, args...);
    }
}

char setCharacter(int32_t code)
{
    // Code 1 becomes 'A' (65) and code 48 stays '0'. The mask brings the stored 64 back to 0,
    // which prints as '@'.
    const int c = code & 63;
    return static_cast<char>(c < 32 ? c + 64 : c);
}

bool isOverlay(int code)
{
    return code == alpha::kComma || code == alpha::kFullStop;
}

} // namespace

std::string alphaLogPath()
{
    return vorn::diagnosticsFolder() + "alpha.txt";
}

alpha::alpha()
{
    // 32 is the space in the display's own character set, so the cells start blank.
    chs.fill(32);
    ++display_changed;
}

void alpha::clear()
{
    clk = 0;
    // The position is advanced before a character is stored, so 15 makes the next one land in cell
    // 0.
    ch_pos = 15;
    clks = 0;
    nbr_digits = 0;
    // Graphics mode is entered by a command byte, but no byte leaves it: text decoding comes back
    // through this reset.
    protocol = 0;
    gu_state = gu_mode = gu_col = gu_count = gu_line = 0;
    chs.fill(32);
    fb.fill(0);
    intensity = 0;
    ch = 0;
    ++fb_changed;
}

void alpha::setResetLine(int level)
{
    if (level) {
        alphaLog("Reset\n");
        enabled = 1;
        return;
    }
    enabled = 0;
    clear();
    ++display_changed;
    ++intensity_changed;
}

void alpha::clockIn(int clock, int data)
{
    shiftBit(clock, data);
}

void alpha::clockInVfd(int enable, int clock, int data)
{
    if (enable) {
        enabled = 1;
    } else {
        // A display held in reset takes no bits.
        if (enabled) {
            enabled = 0;
            clear();
            ++display_changed;
            ++intensity_changed;
        }
        // The clock level is still followed while disabled, so enabling does not see a false edge.
        // It must come after clear(), which zeroes clk.
        clk = static_cast<uint8_t>(clock != 0);
        return;
    }
    shiftBit(clock, data);
}

void alpha::shiftBit(int clock, int data)
{
    const uint8_t level = clock != 0;
    if (level == clk) {
        return;
    }
    clk = level;
    if (level) {
        return;
    }
    // ch needs no clearing between bytes, since eight shifts push the old bits out. The bits
    // 0,1,0,0,0,0,0,1 give 0x41, which text mode stores as code 1, 'A'.
    ch = static_cast<uint8_t>((ch << 1) | (data ? 1 : 0));
    if (++clks < 8) {
        return;
    }
    clks = 0;
    writeByte(ch);
}

void alpha::writeBytes(const uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        writeByte(bytes[i]);
    }
}

void alpha::writeByte(uint8_t byte)
{
    if (gVfdBytes.on()) {
        std::fprintf(stderr, " %02X", byte);
    }
    if (protocol == 1) {
        decodeGraphics(byte);
    } else {
        decodeText(byte);
    }
}

void alpha::setCell(int cell, int32_t value)
{
    // The whole cell is replaced, so a new character also removes the punctuation overlay of the
    // old one.
    int32_t& c = chs[static_cast<size_t>(cell & 15)];
    if (c != value) {
        c = value;
        ++display_changed;
    }
}

void alpha::decodeText(uint8_t byte)
{
    if (byte < 0x80) {
        const int code = byte & 0x3F;
        // A comma or full stop joins the character last written and does not move the position, so
        // "1.5" takes two cells.
        if (isOverlay(code)) {
            int32_t& c = chs[ch_pos & 15];
            const bool had = (c & 0xFF00) != 0;
            c |= code << 8;
            if (!had) {
                ++display_changed;
            }
        } else {
            ch_pos = static_cast<uint8_t>((ch_pos + 1) & 15);
            setCell(ch_pos, code == 0 ? 64 : code);
        }
        logCells();
        return;
    }
    if (byte < 0xA0) {
        return;
    }
    if (byte < 0xC0) {
        // This names the cell before the one written next: 0xA4 sends the next character to cell
        // 5, and 0xAF sends it to cell 0.
        ch_pos = byte & 0x0F;
        alphaLog("Position %d\n", ch_pos);
        return;
    }
    // Both bytes also lie in the digit-count range below, so they have to be picked out first. The
    // byte is passed on because it is itself the first byte of the graphics command.
    if (byte == 0xD3 || byte == 0xD4) {
        protocol = 1;
        gu_state = 0;
        decodeGraphics(byte);
        return;
    }
    if (byte < 0xE0) {
        nbr_digits = byte & 0x1F;
        if (nbr_digits == 0) {
            nbr_digits = 16;
        }
        alphaLog("Nbr digits %d\n", nbr_digits);
        return;
    }
    const uint8_t level = byte & 0x1F;
    if (level != intensity) {
        intensity = level;
        ++intensity_changed;
    }
    alphaLog("Intensity %d\n", intensity);
}

void alpha::decodeGraphics(uint8_t byte)
{
    switch (gu_state) {
    case 0:
        if (byte == 0xD3 || byte == 0xD4) {
            gu_mode = byte;
            gu_state = 1;
        }
        return;
    case 1:
        gu_col = byte;
        gu_state = 2;
        return;
    case 2:
        gu_line = byte >> 7;
        gu_count = byte & 0x7F;
        // A count of zero has no data to follow, so the next byte is read as a new command.
        gu_state = gu_count ? 3 : 0;
        return;
    default: break;
    }
    if (gu_mode == 0xD4) {
        if (gu_col < kColumns) {
            uint8_t& d = fb[static_cast<size_t>(gu_line & 1) * kColumns + gu_col];
            if (d != byte) {
                d = byte;
                ++fb_changed;
                ++display_changed;
            }
            ++gu_col;
        }
    } else {
        drawGraphicsChar(byte);
    }
    // Bytes that fall beyond the last column are counted as well, which keeps the decoder in step
    // with the stream.
    if (--gu_count == 0) {
        gu_state = 0;
    }
}

void alpha::drawGraphicsChar(uint8_t byte)
{
    int code = byte & 0x3F;
    if (code == 0) {
        code = 64;
    }
    if (gu_line == 0 && gu_col / 12 < kCells) {
        setCell(gu_col / 12, code);
    }
    const AlphaGlyph& g = alphaGlyph(code);
    uint8_t* line = &fb[static_cast<size_t>(gu_line & 1) * kColumns];
    for (int i = 0; i < 12 && gu_col + i < kColumns; ++i) {
        uint8_t& d = line[gu_col + i];
        // Each of the six glyph columns is drawn two dots wide, filling the 12 columns of a cell.
        const uint8_t v = g[static_cast<size_t>(i / 2)];
        if (d != v) {
            d = v;
            ++fb_changed;
            ++display_changed;
        }
    }
    // The cap at 192 also prevents wrapping in the 8-bit column: 250 + 12 would otherwise come
    // back as 6 and draw at the left edge.
    gu_col = static_cast<uint8_t>(gu_col + 12 > kColumns ? kColumns : gu_col + 12);
}

uint8_t alpha::dot(int line, int column) const
{
    if (line < 0 || line > 1 || column < 0 || column >= kColumns) {
        return 0;
    }
    if (protocol == 1) {
        return fb[static_cast<size_t>(line * kColumns + column)];
    }
    if (line != 0) {
        return 0;
    }
    // In text mode column 30 falls in cell 2 and uses glyph column 3, because (30 % 12) / 2 is 3.
    const int32_t cell = chs[static_cast<size_t>(column / 12)];
    const size_t glyphColumn = static_cast<size_t>((column % 12) / 2);
    uint8_t v = alphaGlyph(cell & 0xFF)[glyphColumn];
    if (const int overlay = (cell >> 8) & 0xFF) {
        v |= alphaGlyph(overlay)[glyphColumn];
    }
    return v;
}

void alpha::logCells() const
{
    // Leaving early saves building the line for each character when no log is open.
    if (!alphaLogFile()) {
        return;
    }
    char text[kCells + 2];
    for (int i = 0; i < kCells; ++i) {
        text[i] = setCharacter(chs[static_cast<size_t>(kCells - 1 - i)]);
    }
    text[kCells] = '\n';
    text[kCells + 1] = 0;
    alphaLog("%s", text);
}

void alpha::save(uint8_t*& cursor) const
{
    saveAlphaBlock(*this, cursor);
}

void alpha::load(const uint8_t*& cursor)
{
    // The block has no graphics fields, so protocol, the gu_ fields and fb keep the values they
    // had before the load.
    loadAlphaBlock(*this, cursor);
    // A block from elsewhere may hold anything: keep the cursor and counts in their ranges.
    ch_pos &= 15;
    clks &= 7;
}

// --- second-generation serial display --------------------------------------------------------

void Z20AstraAlpha::clear()
{
    cursor = 15;
    shift = 0;
    bits = 0;
    digits = 16;
    chars.fill(0);
    brightness = 0;
}

bool Z20AstraAlpha::clockIn(int enable, int clock, int data)
{
    const uint8_t level = clock != 0;
    if (!enable) {
        lastClk = level;
        // Only the first low sample blanks the display; while the line stays low, later samples
        // report nothing.
        if (!enabled) {
            return false;
        }
        clear();
        enabled = 0;
        commit(true);
        return true;
    }
    enabled = 1;
    if (level == lastClk) {
        return false;
    }
    lastClk = level;
    if (level) {
        return false;
    }
    shift = static_cast<uint8_t>((shift << 1) | (data ? 1 : 0));
    if (++bits < 8) {
        return false;
    }
    bits = 0;
    return writeByte(shift);
}

bool Z20AstraAlpha::clockBit(int clock, int data, int32_t time)
{
    recTime = time;
    const uint8_t level = clock != 0;
    bool published = false;
    if (level != lastClk && !level && enabled) {
        shift = static_cast<uint8_t>((shift << 1) | (data ? 1 : 0));
        if (++bits >= 8) {
            bits = 0;
            published = writeByte(shift);
        }
    }
    lastClk = level;
    return published;
}

bool Z20AstraAlpha::setEnable(int line, int clockLevel)
{
    const uint8_t level = clockLevel != 0;
    if (line) {
        const bool was = enabled != 0;
        enabled = 1;
        lastClk = level;
        return was;
    }
    if (!enabled) {
        lastClk = level;
        return false;
    }
    clear();
    commit(true);
    // changes moves on here even when commit() finds the blank already shown.
    ++changes;
    enabled = 0;
    lastClk = level;
    return true;
}

bool Z20AstraAlpha::writeByte(uint8_t byte)
{
    if (byte < 0x80) {
        const int code = byte & charMask;
        if (isOverlay(code)) {
            int32_t& c = chars[cursor & 15];
            if ((c & 0xFF00) != 0) {
                c |= code << 8;
                return false;
            }
            c |= code << 8;
            return resetArg ? false : commit(false);
        }
        cursor = static_cast<uint8_t>((cursor + 1) & 15);
        int32_t& c = chars[cursor];
        // The compare includes the overlay bits, so writing the same letter over one that has a
        // full stop counts as a change and removes the stop.
        if (c == code) {
            return false;
        }
        c = code;
        return commit(false);
    }
    if (byte < 0xA0) {
        return false;
    }
    if (byte < 0xC0) {
        cursor = byte & 0x0F;
        return false;
    }
    if (byte < 0xE0) {
        digits = byte & 0x0F;
        if (digits == 0) {
            digits = 16;
        }
        return false;
    }
    const uint8_t level = byte & 0x1F;
    if (level == brightness) {
        return false;
    }
    brightness = level;
    // The flag gets a brightness change past the hold in commit(), and text held back until then
    // is published along with it.
    changed = 1;
    return commit(false);
}

bool Z20AstraAlpha::commit(bool force)
{
    if (chars == shown && !changed) {
        return false;
    }
    // With resetArg set, a text change alone is not published: chars and shown stay different
    // until a forced commit or a brightness change.
    if (resetArg && !force && !changed) {
        recTimer = resetArg;
        return false;
    }
    recTimer = 0;
    if (changed) {
        ++brightRecs;
        recBright = brightness;
        changed = 0;
    }
    if (chars != shown) {
        shown = chars;
        ++cellRecs;
    }
    ++changes;
    return true;
}
