/*
 * Decodes a byte stream into 96 column bytes and queues a record when the picture or brightness
 * changes. shiftBit gathers bits into bytes for command, which acts at once or sets pending so
 * that the following bytes go to operand. Both edit cols, and report compares it with shown to
 * decide whether a record is due. Bytes are ignored until enabled is set, which reset clears.
 */
#include "drivers/astradotalpha.h"

#include "devices/alphafont.h"

#include <algorithm>

namespace {

using Glyph = std::array<uint8_t, 6>;

std::array<Glyph, Z20AstraDotAlpha::kGlyphs> makeDotAlphaFont()
{
    std::array<Glyph, Z20AstraDotAlpha::kGlyphs> f{};
    for (int c = 0x21; c <= 0x7D; ++c) {
        Glyph g = asciiGlyph(c);
        g[5] = 0;
        f[static_cast<size_t>(c)] = g;
    }
    // These entries replace glyphs the loop has placed, so they have to follow it.
    f[0x30] = {0x3E, 0x51, 0x49, 0x45, 0x3E, 0x00};
    f[0x41] = {0x7C, 0x12, 0x11, 0x12, 0x7C, 0x00};
    f[0x7C] = alphaGlyph(33); // the pound sign
    f[0x7C][5] = 0;
    f[0x7E] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x00};
    f[0x7F] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00};
    // The comma and the point only add a dot after the character they follow.
    f[','] = {0, 0, 0, 0, 0, 0x40};
    f['.'] = {0, 0, 0, 0, 0, 0x80};
    return f;
}

const std::array<Glyph, Z20AstraDotAlpha::kGlyphs>& dotAlphaFont()
{
    // Built on the first call, so an object constructed during static initialisation elsewhere
    // still finds the font ready.
    static const auto font = makeDotAlphaFont();
    return font;
}

} // namespace

const std::array<uint8_t, 6>& Z20AstraDotAlpha::builtInGlyph(int code)
{
    return dotAlphaFont()[static_cast<size_t>(std::clamp(code, 0, kGlyphs - 1))];
}

void Z20AstraDotAlpha::reset()
{
    lastClk = 1;
    cursor = 0;
    reg8 = bits = 0;
    cols.fill(0);
    lastBright = 0;
    enabled = 0;
    digits = 16;
    udcChar = 0;
    index = count = 0;
    pending = 0;
    cellCode.fill(0);
    const auto& f = dotAlphaFont();
    // Reloading the whole font also wipes user-defined glyphs.
    for (int g = 0; g < kGlyphs; ++g)
        for (int c = 0; c < 6; ++c)
            font[static_cast<size_t>(g * 6 + c)] =
                reverseBits8(f[static_cast<size_t>(g)][static_cast<size_t>(c)]);
}

bool Z20AstraDotAlpha::shiftBit(int data)
{
    reg8 = static_cast<uint8_t>(reg8 << 1 | (data ? 1 : 0));
    if (++bits < 8)
        return false;
    bits = 0;
    return command(reg8);
}

bool Z20AstraDotAlpha::report(bool brightChanged)
{
    const bool dataChanged = cols != shown;
    if (!dataChanged && !brightChanged)
        return false;
    ++changes;
    Record& r = ring[static_cast<size_t>(ringW)];
    r.bright = lastBright;
    r.fBright = brightChanged ? 1 : 0;
    r.fData = dataChanged ? 1 : 0;
    // Without a data change the slot keeps its older columns, so a reader has to check fData
    // before using cols.
    if (dataChanged)
        r.cols = cols;
    ringW = (ringW + 1) % kRing;
    shown = cols;
    return true;
}

bool Z20AstraDotAlpha::operand(uint8_t byte)
{
    switch (pending) {
    case 0xB1:
        // Zero means no character is chosen yet. A first byte of 0x03 selects 0x83, and the next
        // six bytes fill its columns at 786 to 791.
        if (udcChar == 0) {
            udcChar = static_cast<uint8_t>(0x80 | (byte & 0x0F));
            index = 0;
            return false;
        }
        if (index < 0 || index >= 6)
            index = 0;
        font[static_cast<size_t>(udcChar * 6 + index)] = reverseBits8(byte);
        if (++index >= 6) {
            pending = 0;
            udcChar = 0;
            index = 0;
        }
        return false;
    case 0xB2:
        index = byte;
        pending = 0;
        return false;
    case 0xB4:
        count = byte;
        pending = 0xB3;
        if (count == 0) {
            pending = 0;
            return report(false);
        }
        return false;
    case 0xB3:
        // Columns wrap at 96, so a start index of 200 lands on column 8. Only the last byte of a
        // run reports, giving at most one record.
        cols[static_cast<uint32_t>(index) % kColumns] = byte;
        ++index;
        if (--count > 0)
            return false;
        pending = 0;
        return report(false);
    case 0xB5:
        cols[kColumns - 1] = byte;
        index = kColumns - 1;
        pending = 0;
        return report(false);
    case 0xB6:
        cols[0] = byte;
        index = 0;
        pending = 0;
        return report(false);
    default: pending = 0; return false;
    }
}

bool Z20AstraDotAlpha::command(uint8_t byte)
{
    if (!enabled)
        return false;
    // Operands are taken before decoding, so a data byte of 0xB5 is not mistaken for a scroll.
    if (pending)
        return operand(byte);
    // The dot joins the cell at the cursor without moving it, and shows up with the next report.
    if (byte == ',' || byte == '.') {
        cols[static_cast<size_t>(cursor * 6 + 5)] = font[static_cast<size_t>(byte * 6 + 5)];
        return false;
    }
    if (byte < 0x90) {
        int code = byte;
        if (code < 32 && charMode == 1)
            code += 64;
        // The cursor moves before the glyph is placed: after 0xA3 the next character lands in cell
        // 4, and after 0xAF in cell 0.
        cursor = (cursor + 1) & 15;
        std::copy_n(font.begin() + code * 6, 6, cols.begin() + cursor * 6);
        cellCode[static_cast<size_t>(cursor)] = code;
        return report(false);
    }
    if (byte >= 0xA0 && byte <= 0xAF) {
        cursor = byte & 0x0F;
        return false;
    }
    if (byte >= 0xC0 && byte <= 0xCF) {
        digits = static_cast<uint8_t>((byte & 0x0F) ? (byte & 0x0F) : 16);
        return false;
    }
    if (byte >= 0xE0) {
        const uint8_t b = byte & 0x1F;
        if (b == lastBright)
            return false;
        lastBright = b;
        return report(true);
    }
    switch (byte) {
    case 0xB1:
        pending = 0xB1;
        udcChar = 0;
        return false;
    case 0xB2:
    case 0xB4: pending = byte; return false;
    case 0xB3:
        count = kColumns;
        index = 0;
        pending = 0xB3;
        return false;
    case 0xB5:
        std::copy(cols.begin() + 1, cols.end(), cols.begin());
        pending = 0xB5;
        return false;
    case 0xB6:
        std::copy_backward(cols.begin(), cols.end() - 1, cols.end());
        pending = 0xB6;
        return false;
    case 0xB7:
        // The last cell keeps its old columns until the next character, which cursor 14 steers
        // into cell 15.
        std::copy(cols.begin() + 6, cols.end(), cols.begin());
        cursor = 14;
        return false;
    case 0xB8:
        std::copy_backward(cols.begin(), cols.end() - 6, cols.end());
        cursor = 15;
        return false;
    default: return false;
    }
}
