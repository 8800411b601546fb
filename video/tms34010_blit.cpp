/*
 * Copies, expands and fills pixel blocks in bit-addressed memory, one 16-bit word at a time.
 * blockFrontEnd turns the opcode, CONTROL and PSIZE into an index into blockOpTable and calls the
 * blockRoutine found there. That routine takes the block from the B registers, clips it, hands
 * each row to forwardRow, reverseRow or expandRow, and totals the cycles in m_gfxcycles. The P bit
 * in ST marks a block that is drawn but not yet paid for, and the address registers move on only
 * once the debt is settled. The raster variants rely on the m_pixel_op that blockFrontEnd sets
 * first.
 */
#include "video/tms34010_memops.h"

#include <algorithm>
#include <utility>

// PIXBLT and FILL: the whole rectangle is drawn when the instruction first runs; later passes of
// the same instruction only pay the cycles still owed. One routine per kind, pixel size and
// variant keeps those choices out of the pixel loops.

namespace tms340x0mem {

namespace {

constexpr uint32_t kV = Dev::ST_V;
constexpr uint32_t kP = Dev::ST_P;

// The numbers are part of the blockOpTable index, so makeBlockOps and blockFrontEnd must agree on
// them. Expand turns each source bit into one of two colours; Fill has no source.
enum Kind : int { Forward = 0, Reverse = 1, Expand = 2, Fill = 3 };
enum Variant : int { Replace = 0, ReplaceTransparent = 1, Raster = 2, RasterTransparent = 3 };

constexpr int kBits[5] = {1, 2, 4, 8, 16};

// Coordinates and sizes are signed 16-bit halves, so 0xFFFF reads as -1 and a block may start left
// of or above the origin.
inline int16_t xOf(uint32_t v)
{
    return int16_t(v & 0xFFFF);
}
inline int16_t yOf(uint32_t v)
{
    return int16_t(v >> 16);
}
inline uint32_t packXy(int x, int y)
{
    return (uint32_t(uint16_t(y)) << 16) | uint16_t(x);
}
// Capped at 16 bits because the buffers hold one memory word: 4 gives 0xF, 16 or more gives
// 0xFFFF.
constexpr uint32_t lowBits(uint32_t n)
{
    return n >= 16 ? 0xFFFFu : (1u << n) - 1u;
}
// Words from the first bit address up to and including the last one.
inline uint32_t wordsCovered(uint32_t first, uint32_t last)
{
    // Both ends are rounded down to their word first: bits 12 to 19 touch two words, (16 - 0) / 16
    // + 1.
    return ((last & ~15u) - (first & ~15u)) / 16u + 1u;
}

// The memory of one operation: plain words, or shift-register transfers while DPYCTL bit 11 is
// set (chosen once, when the operation starts).
struct BlockMemory {
    Dev& cpu;
    bool srt;
    bool fill;
    uint32_t read(uint32_t a)
    {
        if (!srt)
            return cpu.memoryWordRead(a);
        // A fill needs no transfer from memory, so it sees just the first word of the shift
        // register; the other kinds load the register from the address.
        return fill ? cpu.shiftRegFirstWord(a) : cpu.shiftRegWordRead(a);
    }
    void write(uint32_t a, uint32_t v)
    {
        if (srt)
            cpu.shiftRegWordWrite(a, uint16_t(v));
        else
            cpu.memoryWordWrite(a, v);
    }
};

// Merges one pixel into the buffered word. The caller must already have shifted s under m: the
// replace variants OR it in unmasked, so stray bits would damage neighbouring pixels.
// ReplaceTransparent skips a zero source pixel, while RasterTransparent tests the result of the
// operation instead.
template <int Var> inline void combine(Dev& cpu, uint32_t& word, uint32_t m, uint32_t s)
{
    if constexpr (Var == Replace) {
        word = (word & ~m) | s;
    } else if constexpr (Var == ReplaceTransparent) {
        if (s)
            word = (word & ~m) | s;
    } else if constexpr (Var == Raster) {
        word = (word & ~m) | (cpu.m_pixel_op(word, m, s) & m);
    } else {
        const uint32_t r = cpu.m_pixel_op(word, m, s) & m;
        if (r)
            word = (word & ~m) | r;
    }
}

// One forward row; returns its cycles.
template <int B, int Var> int32_t forwardRow(BlockMemory& mem, uint32_t s, uint32_t d, int32_t dx)
{
    constexpr uint32_t mask = lowBits(B);
    Dev& cpu = mem.cpu;
    uint32_t sTop = s & ~15u;
    uint32_t sCur = mem.read(sTop);
    uint32_t sPrev = 0;
    uint32_t dWord = d & ~15u;
    // A first word that is wholly replaced need not be read. One entered part-way must be, to keep
    // the pixels to its left.
    uint32_t dBuf = (Var != Replace || (d & 15)) ? mem.read(dWord) : 0;
    uint32_t sp = s;
    uint32_t dp = d;
    if constexpr (Var == Replace) {
        // Replacing needs no look at the pixels: move whole destination words' worth of source
        // bits at a time, in the same order of reads and writes as pixel by pixel.
        const uint32_t end = d + uint32_t(dx) * B;
        uint32_t left = uint32_t(dx) * B;
        while (left > 0) {
            const uint32_t pos = dp & 15;
            // Each step ends at a destination word boundary or at the row's end. For d = 12 and
            // six 4-bit pixels, the 24 bits move as 4, 16 and 4.
            const uint32_t n = std::min<uint32_t>(16 - pos, left);
            const uint32_t sLast = (sp + n - 1) & ~15u;
            // A step spans at most 16 bits, so this advances one word at most. sPrev and sCur then
            // hold the two neighbouring words that a step may straddle.
            while (sTop != sLast) {
                sPrev = sCur;
                sTop += 16;
                sCur = mem.read(sTop);
            }
            const uint32_t v =
                (((sp & ~15u) == sTop ? sCur : (sPrev | (sCur << 16))) >> (sp & 15)) & lowBits(n);
            if ((dp & ~15u) != dWord) {
                dWord = dp & ~15u;
                dBuf = 0;
            }
            dBuf = (dBuf & ~(lowBits(n) << pos)) | (v << pos);
            if (pos + n == 16)
                mem.write(dWord, dBuf);
            sp += n;
            dp += n;
            left -= n;
        }
        // The last word is still unwritten if the row stops inside it. Bits from the row's end
        // upward come from memory: with end = 36, keep is 0xF and the upper 12 bits are preserved.
        if (end & 15) {
            const uint32_t keep = lowBits(end & 15);
            dBuf = (dBuf & keep) | (mem.read(dWord) & ~keep & 0xFFFF);
            mem.write(dWord, dBuf);
        }
        const int32_t sWords = int32_t(wordsCovered(s, s + uint32_t(dx) * B - 1));
        const int32_t dWords = int32_t(wordsCovered(d, end - 1));
        // Partial words at either end cost one more access each. With s = 0, d = 12 and 24 bits
        // there are 2 source and 3 destination words, so 2 * (2 + 3 + 1 + 1) = 14.
        return 2 * (sWords + dWords + ((d & 15) ? 1 : 0) + ((end & 15) ? 1 : 0));
    }
    // The other variants look at every pixel and read every destination word they change.
    for (int32_t i = 0; i < dx; ++i, sp += B, dp += B) {
        const uint32_t sLast = (sp + B - 1) & ~15u;
        // A source pixel may straddle two words because a forward copy does not align s to the
        // pixel size; the second word is fetched only when the pixel's last bit lies in it.
        while (sTop != sLast) {
            sPrev = sCur;
            sTop += 16;
            sCur = mem.read(sTop);
        }
        uint32_t v;
        if ((sp & ~15u) == sTop)
            v = (sCur >> (sp & 15)) & mask;
        else
            v = ((sPrev | (sCur << 16)) >> (sp & 15)) & mask;
        if ((dp & ~15u) != dWord) {
            dWord = dp & ~15u;
            dBuf = mem.read(dWord);
        }
        const uint32_t pos = dp & 15;
        combine<Var>(cpu, dBuf, mask << pos, v << pos);
        if (pos + B == 16)
            mem.write(dWord, dBuf);
    }
    const uint32_t end = d + uint32_t(dx) * B;
    if (end & 15) {
        // The row ends inside this word: the bits beyond it keep memory's values.
        const uint32_t keep = lowBits(end & 15);
        dBuf = (dBuf & keep) | (mem.read(dWord) & ~keep & 0xFFFF);
        mem.write(dWord, dBuf);
    }
    // Destination words count twice, for the read and the write. Four 8-bit pixels with both sides
    // word-aligned touch 2 words each, so ReplaceTransparent costs 2 * 4 + 2 * (2 + 4) = 20.
    const int32_t sWords = int32_t(wordsCovered(s, s + uint32_t(dx) * B - 1));
    const int32_t dWords = int32_t(wordsCovered(d, end - 1));
    const int32_t endPartial = (end & 15) ? 1 : 0;
    const int32_t t = cpu.m_pixel_op_timing;
    if constexpr (Var == ReplaceTransparent)
        return 2 * dx + 2 * (sWords + 2 * dWords + endPartial);
    else if constexpr (Var == Raster)
        return (t - 2) * dx + 2 * (sWords + 2 * dWords + endPartial);
    else
        return t * dx + 2 * (sWords + 2 * dWords + endPartial);
}

// One reverse row from the addresses just beyond its right end; returns its cycles.
template <int B, int Var> int32_t reverseRow(BlockMemory& mem, uint32_t s, uint32_t d, int32_t dx)
{
    constexpr uint32_t mask = lowBits(B);
    Dev& cpu = mem.cpu;
    const uint32_t leftEnd = d - uint32_t(dx) * B;
    const uint32_t leftWord = leftEnd & ~15u;
    uint32_t sTop = 0;
    uint32_t sCur = 0;
    uint32_t dWord = 0;
    uint32_t dBuf = 0;
    uint32_t sp = s;
    uint32_t dp = d;
    for (int32_t i = 0; i < dx; ++i) {
        sp -= B;
        dp -= B;
        // The first pixel always loads, because the zero in sTop could equal a real word address.
        // Pixels never straddle words here, since blockRoutine aligns both starting addresses to
        // the pixel size.
        if (i == 0 || (sp & ~15u) != sTop) {
            sTop = sp & ~15u;
            sCur = mem.read(sTop);
        }
        const uint32_t v = (sCur >> (sp & 15)) & mask;
        if (i == 0 || (dp & ~15u) != dWord) {
            dWord = dp & ~15u;
            // Only the rightmost and leftmost words can be partly covered. Replace must read those
            // to keep their outer pixels; the words between are overwritten completely and start
            // from zero.
            const bool partial = (i == 0 && (d & 15)) || (dWord == leftWord && (leftEnd & 15));
            dBuf = (Var != Replace || partial) ? mem.read(dWord) : 0;
        }
        const uint32_t pos = dp & 15;
        combine<Var>(cpu, dBuf, mask << pos, v << pos);
        if (pos == 0 || i == dx - 1)
            mem.write(dWord, dBuf);
    }
    // Only destination words are charged. With d = 32 and six 4-bit pixels the row begins at bit 8
    // and covers 2 words, so Replace costs 4 * 2 + 2 = 10.
    const int32_t dWords = int32_t(wordsCovered(leftEnd, d - 1));
    const int32_t t = cpu.m_pixel_op_timing;
    if constexpr (Var == Replace)
        return 4 * dWords + 2;
    else if constexpr (Var == ReplaceTransparent)
        return 6 * dWords + 2;
    else if constexpr (Var == Raster)
        return (t + 2) * dWords + 2;
    else
        return (t + 4) * dWords + 2;
}

// The left part, whole words and right part of a row, from its first destination address.
struct RowSplit {
    int32_t left = 0;
    int32_t whole = 0;
    int32_t right = 0;
    int32_t words = 0;
};
// Expects d aligned to the pixel size. For d = 8, dx = 7 and b = 4, two pixels finish the first
// word, four fill the next and one is left over, giving 3 words. A row that ends inside its first
// word counts entirely as left.
RowSplit splitRow(uint32_t d, int32_t dx, int b)
{
    RowSplit r;
    const int32_t perWord = 16 / b;
    if (d & 15) {
        const int32_t room = int32_t(16 - (d & 15)) / b;
        r.left = dx < room ? dx : room;
    }
    const int32_t rest = dx - r.left;
    r.whole = rest / perWord;
    r.right = rest - r.whole * perWord;
    r.words = (r.left > 0 ? 1 : 0) + r.whole + (r.right > 0 ? 1 : 0);
    return r;
}

// One row of colour expansion (Kind Expand) or fill.
template <int Kind, int B, int Var>
void expandRow(BlockMemory& mem, uint32_t s, uint32_t d, int32_t dx, const RowSplit& split)
{
    constexpr uint32_t mask = lowBits(B);
    Dev& cpu = mem.cpu;
    // The colours are used as 16-bit patterns, and each pixel takes the bits at its own position.
    // A 4-bit colour 5 must therefore be stored as 0x5555 to look the same in every column.
    const uint32_t c1 = cpu.regB(9) & 0xFFFF;
    const uint32_t c0 = cpu.regB(8) & 0xFFFF;
    uint32_t sWord = s & ~15u;
    uint32_t sBits = 0;
    uint32_t sBit = s & 15;
    if constexpr (Kind == Expand)
        sBits = mem.read(sWord);
    const uint32_t lastWord = (d + uint32_t(dx - 1) * B) & ~15u;
    uint32_t dWord = d & ~15u;
    // Under Replace a word is read only if the row covers part of it, because the pixels outside
    // the row have to be written back unchanged.
    uint32_t dBuf =
        (Var != Replace || split.left > 0 || (split.right > 0 && dWord == lastWord)) ? mem.read(dWord) : 0;
    uint32_t dp = d;
    for (int32_t i = 0; i < dx; ++i, dp += B) {
        if ((dp & ~15u) != dWord) {
            dWord = dp & ~15u;
            dBuf = (Var != Replace || (split.right > 0 && dWord == lastWord)) ? mem.read(dWord) : 0;
        }
        uint32_t colour = c1;
        if constexpr (Kind == Expand) {
            colour = ((sBits >> sBit) & 1) ? c1 : c0;
            // Source bits are used from the lowest up. The next word is read as soon as the
            // sixteenth bit is spent, even when that was the row's last pixel.
            if (++sBit == 16) {
                sBit = 0;
                sWord += 16;
                sBits = mem.read(sWord);
            }
        }
        const uint32_t pos = dp & 15;
        const uint32_t m = mask << pos;
        combine<Var>(cpu, dBuf, m, colour & m);
        if (pos + B == 16 || i == dx - 1)
            mem.write(dWord, dBuf);
    }
}

template <int Kind, int B, int Var>
int32_t expandCost(Dev& cpu, const RowSplit& split, int32_t dx, int32_t dy)
{
    // Cost follows destination words, not pixels. A Replace fill of 3 words by 10 rows costs 2 + 2
    // * 3 * 10 = 62.
    const int32_t w = B == 16 ? dx : split.words;
    const int32_t t = cpu.m_pixel_op_timing;
    if constexpr (Kind == Fill) {
        constexpr int perWord = Var == Replace ? 2 : Var == ReplaceTransparent ? 4 : 0;
        const int32_t per = Var == Raster ? t : Var == RasterTransparent ? t + 2 : perWord;
        return 2 + per * w * dy;
    } else if constexpr (B == 16) {
        const int32_t per = Var == Replace              ? 4
                            : Var == ReplaceTransparent ? 6
                            : Var == Raster             ? t + 2
                                                        : t + 4;
        return per * w * dy + 2;
    } else {
        // Integer division drops the remainder: 3 words at 8 bits give e = 1, so Replace over 10
        // rows costs 2 * ((3 + 1) * 10 + 1) = 82.
        const int32_t e = (w * B) / 16;
        if constexpr (Var == Replace)
            return 2 * ((w + e) * dy + 1);
        else if constexpr (Var == ReplaceTransparent)
            return 2 * ((2 * w + e) * dy + 1);
        else if constexpr (Var == Raster)
            return (t * w + 2 * e) * dy + 2;
        else
            return ((t + 2) * w + 2 * e) * dy + 2;
    }
}

// Draws and prices the block when P is clear, then pays from m_icount. With P set the drawing part
// is skipped and only the payment runs.
template <int Kind, int B, int Var> void blockRoutine(Dev& cpu, bool srcLinear, bool dstLinear)
{
    constexpr bool pixelToPixel = Kind == Forward || Kind == Reverse;
    if (Kind == Expand)
        srcLinear = true;
    if (!(cpu.m_st & kP)) {
        const uint16_t control = cpu.m_IOregs[Dev::REG_CONTROL];
        const uint32_t dydx = cpu.regB(7);
        int32_t dx = xOf(dydx);
        int32_t dy = yOf(dydx);
        uint32_t s = 0;
        if constexpr (Kind != Fill)
            s = srcLinear ? cpu.regB(0) : sourceAddress(cpu, cpu.regB(0));
        uint32_t d = cpu.regB(2);
        int32_t cycles = pixelToPixel ? (srcLinear ? 7 : 9) : 4;
        const unsigned w = (control >> 6) & 3;
        int32_t x = 0;
        int32_t y = 0;
        if (!dstLinear) {
            x = xOf(d);
            y = yOf(d);
            int32_t windowCycles = 0;
            if (w != 0) {
                // V reports clipping. Mode 1 sets it in advance, so it stays set when nothing of
                // the block lies inside the window and is cleared further down on a hit.
                cpu.m_st &= ~kV;
                if (w == 1)
                    cpu.m_st |= kV;
                const uint32_t ws = cpu.regB(5), we = cpu.regB(6);
                int32_t x2 = x + dx - 1;
                int32_t y2 = y + dy - 1;
                const int32_t x0 = x, y0 = y, dx0 = dx, dy0 = dy;
                if (x < xOf(ws)) {
                    // Columns cut on the left must be skipped in the source too: B bits for each
                    // pixel copied, but a single bit for each pixel expanded.
                    s += uint32_t(xOf(ws) - x) * (pixelToPixel ? uint32_t(B) : 1u);
                    x = xOf(ws);
                    cpu.m_st |= kV;
                }
                if (x2 > xOf(we)) {
                    x2 = xOf(we);
                    cpu.m_st |= kV;
                }
                if (y < yOf(ws)) {
                    s += uint32_t(yOf(ws) - y) * cpu.m_convsp;
                    y = yOf(ws);
                    cpu.m_st |= kV;
                }
                if (y2 > yOf(we)) {
                    y2 = yOf(we);
                    cpu.m_st |= kV;
                }
                // With x = 5, dx = 10 and a window from 8 to 12, x becomes 8 and dx 5. Start and
                // size both changed, so 14 cycles are added.
                dx = x2 - x + 1;
                dy = y2 - y + 1;
                const bool startChanged = x != x0 || y != y0;
                const bool sizeChanged = dx != dx0 || dy != dy0;
                windowCycles = startChanged ? (sizeChanged ? 14 : 10) : (sizeChanged ? 6 : 3);
            }
            cycles = pixelToPixel ? cycles + (srcLinear ? 2 : 3) + windowCycles : 6 + windowCycles;
            // Here XY becomes a bit address: x = 8, y = 2 with 8-bit pixels, a pitch of 4096 and a
            // zero offset in B4 gives 64 + 8192 = 8256.
            d = (uint32_t(x) << cpu.m_pixelshift) + uint32_t(y) * cpu.m_convdp + cpu.regB(4);
        }
        // Covers zero and negative sizes as well as blocks clipped away. P is not yet set, so no
        // cycles are charged and the address registers stay put.
        if (dx < 1 || dy < 1)
            return;
        if (w == 1 && !dstLinear) {
            // The window hit: the program's handler gets the clipped block instead of a drawing.
            cpu.m_st &= ~kV;
            cpu.regB(2) = packXy(x, y);
            cpu.regB(7) = packXy(dx, dy);
            cpu.m_IOregs[Dev::REG_INTPEND] |= 0x0800;
            cpu.checkInterrupt();
            return;
        }
        if constexpr (B >= 2) {
            // Keeps destination pixels from straddling words, which the row loops rely on. Reverse
            // also aligns the source, because reverseRow looks at one source word per pixel.
            d &= ~uint32_t(B - 1);
            if constexpr (Kind == Reverse)
                s &= ~uint32_t(B - 1);
        }
        cpu.m_st |= kP;

        BlockMemory mem{cpu, (cpu.m_IOregs[Dev::REG_DPYCTL] & 0x0800) != 0, Kind == Fill};
        if constexpr (pixelToPixel) {
            const bool pbv = (control & 0x0200) != 0;
            const bool anyXy = !srcLinear || !dstLinear;
            // reverseRow starts just beyond the right end, whereas XY addresses name the left one.
            // When both addresses are linear they are used as given.
            if (Kind == Reverse && anyXy) {
                s += uint32_t(dx) * B;
                d += uint32_t(dx) * B;
            }
            // Bottom-up order starts at the last row and steps backwards. This jump uses the
            // conversion pitches but the steps use B1 and B3, so the two must match for the rows
            // to line up.
            if (pbv && anyXy) {
                s += uint32_t(dy - 1) * cpu.m_convsp;
                d += uint32_t(dy - 1) * cpu.m_convdp;
            }
            const uint32_t sStep = pbv ? 0u - cpu.regB(1) : cpu.regB(1);
            const uint32_t dStep = pbv ? 0u - cpu.regB(3) : cpu.regB(3);
            for (int32_t row = 0; row < dy; ++row, s += sStep, d += dStep) {
                if constexpr (Kind == Forward)
                    cycles += forwardRow<B, Var>(mem, s, d, dx);
                else
                    cycles += reverseRow<B, Var>(mem, s, d, dx);
            }
        } else {
            // Computed from the first row and reused for all of them, which needs a destination
            // pitch that is a multiple of 16 bits.
            const RowSplit split = splitRow(d, dx, B);
            cycles += expandCost<Kind, B, Var>(cpu, split, dx, dy);
            const uint32_t sStep = cpu.regB(1);
            const uint32_t dStep = cpu.regB(3);
            for (int32_t row = 0; row < dy; ++row, s += sStep, d += dStep)
                expandRow<Kind, B, Var>(mem, s, d, dx, split);
        }
        cpu.m_gfxcycles = cycles;
    }

    if (cpu.m_icount < cpu.m_gfxcycles) {
        // Pays what it can and moves PC back one opcode word so the instruction is fetched again.
        // With 100 owed and 30 left, 70 remain for the next slice.
        cpu.m_gfxcycles -= cpu.m_icount;
        cpu.m_icount = 0;
        cpu.m_pc -= 16;
        return;
    }
    cpu.m_icount -= cpu.m_gfxcycles;
    cpu.m_gfxcycles = 0;
    cpu.m_st &= ~kP;
    // The height is read again from B7, not taken from the clipped dy, so the addresses pass the
    // whole block even if part was not drawn. B0 to B3 and B7 must therefore survive until the
    // last pass.
    const int32_t dyAll = yOf(cpu.regB(7));
    if constexpr (Kind != Fill) {
        uint32_t& saddr = cpu.regB(0);
        if (srcLinear)
            saddr += uint32_t(dyAll) * cpu.regB(1);
        else
            saddr = packXy(xOf(saddr), yOf(saddr) + dyAll);
    }
    uint32_t& daddr = cpu.regB(2);
    if (dstLinear)
        daddr += uint32_t(dyAll) * cpu.regB(3);
    else
        daddr = packXy(xOf(daddr), yOf(daddr) + dyAll);
}

// Fills the table at compile time. Entry 841 decodes as 841 / 320 = 2 (Expand), (841 / 64) % 5 = 3
// (8 bits) and 841 % 64 = 9 (RasterTransparent).
template <std::size_t... I> constexpr std::array<Dev::BlockOp, 1280> makeBlockOps(std::index_sequence<I...>)
{
    // Group (kind x 5 + size) of 64: entry 0 replace, 1 replace-transparent, then raster and
    // raster-transparent alternating.
    return {&blockRoutine < int(I / 320), kBits[(I / 64) % 5],
            (I % 64) < 2 ? int(I % 2) : 2 + int(I % 2) > ...};
}

} // namespace

void blockFrontEnd(Dev& cpu, uint16_t op)
{
    const uint16_t control = cpu.m_IOregs[Dev::REG_CONTROL];
    const unsigned pp = (control >> 10) & 31;
    const unsigned t = (control >> 5) & 1;
    cpu.m_pixel_op = Dev::pixelOpTable[pp];
    cpu.m_pixel_op_timing = Dev::pixelOpTimingTable[pp];
    const unsigned size = Dev::blockSizeIndexTable[cpu.m_IOregs[Dev::REG_PSIZE] & 31];
    // Forms 0 to 3 copy, 4 and 5 expand, 6 and 7 fill; an odd form has an XY destination. Form 3
    // with CONTROL bit 8 set is thus a reverse copy with both addresses in XY.
    const unsigned form = (op >> 5) & 7;
    unsigned kind = form < 4 ? ((control & 0x0100) ? Reverse : Forward) : form < 6 ? Expand : Fill;
    const bool srcLinear = form < 2 || form == 4 || form == 5;
    const bool dstLinear = (form & 1) == 0;
    Dev::blockOpTable[kind * 320 + size * 64 + pp * 2 + t](cpu, srcLinear, dstLinear);
}

} // namespace tms340x0mem

const std::array<tms340x0_device::BlockOp, 1280> tms340x0_device::blockOpTable =
    tms340x0mem::makeBlockOps(std::make_index_sequence<1280>());
// Rounds a pixel size down to the nearest supported one: 4 to 7 give index 2, which is 4 bits in
// kBits.
const std::array<uint8_t, 32> tms340x0_device::blockSizeIndexTable = {
    0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
