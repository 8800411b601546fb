/*
 * Runs the block transfer and fill instructions of the emulated TMS34010 on a small board and
 * checks pixels, cycle counts, registers and status bits. A rig plants one instruction word,
 * resets the CPU onto it and presets the registers; a test then overrides what it needs and
 * dispatches until the program counter moves on. One test compares the whole memory with a plain
 * pixel-at-a-time model and the cycles with a separate cost formula. The others pin single edge
 * cases, the way a long operation spreads its cost over time slices, the order of shift register
 * transfers, and that random register states still finish.
 */
#include "video/tests/tms34010_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using tms34010test::FixtureBoard;
using Dev = tms340x0_device;

namespace {

// Addresses here count bits, not bytes, so a word's index in the board's memory is the address
// shifted right by 4, and the next word lies 16 further on.
constexpr uint32_t kBlitCode = 0x00700000u;
constexpr uint32_t kBlitOffset = 0x00100000u;
constexpr uint32_t kBlitPitch = 8192; // bits a row
constexpr uint32_t blitV = Dev::ST_V;
constexpr uint32_t blitP = Dev::ST_P;

// Opcodes name the source first and the destination second: L is a linear bit address, XY a packed
// coordinate pair, B a 1-bit source expanded to two colours. Fills have a destination only.
enum BlitForm : uint16_t {
    LL = 0x0F00,
    LXY = 0x0F20,
    XYL = 0x0F40,
    XYXY = 0x0F60,
    BL = 0x0F80,
    BXY = 0x0FA0,
    FillL = 0x0FC0,
    FillXY = 0x0FE0
};

// Packs Y into the high half and X into the low half. Negative values wrap to 16-bit two's
// complement, so blitXy(5, -3) is 0xFFFD0005.
uint32_t blitXy(int x, int y)
{
    return (uint32_t(uint16_t(y)) << 16) | uint16_t(x);
}

// The board with one instruction at kBlitCode and the XY space of CONVSP/CONVDP 8192 bits a row
// from kBlitOffset.
struct BlitRig {
    explicit BlitRig(uint16_t op, uint16_t psize = 8, uint16_t control = 0)
    {
        // The CPU loads its start address from the reset vector at the top of the address space.
        // The mask folds that address into the board's smaller memory, which works only while
        // kWords is a power of two. The vector must be in place before reset(), low word first.
        const uint32_t vector = (0xFFFFFFE0u >> 4) & (FixtureBoard::kWords - 1);
        b.mem[vector] = uint16_t(kBlitCode);
        b.mem[vector + 1] = uint16_t(kBlitCode >> 16);
        b.mem[kBlitCode >> 4] = op;
        b.cpu.reset();
        b.cpu.sp() = 0x00600000u;
        b.cpu.writeIoRegister(Dev::REG_PSIZE, psize, 0xFFFF);
        // The conversion registers hold the pitch as 31 minus its power of two: 8192 is 2 to the
        // 13th, and 31 - 13 = 18 = 0x12. Changing kBlitPitch means changing both values.
        b.cpu.writeIoRegister(Dev::REG_CONVSP, 0x0012, 0xFFFF);
        b.cpu.writeIoRegister(Dev::REG_CONVDP, 0x0012, 0xFFFF);
        b.cpu.writeIoRegister(Dev::REG_CONTROL, control, 0xFFFF);
        // In the B file, 0 and 2 are the source and destination addresses, 1 and 3 their pitches,
        // 4 the XY offset, 5 and 6 the window corners, 7 the block's height and width, 8 and 9 the
        // two colours. The window set here spans X 0 to 1023 and Y 0 to 500, both ends included.
        r(1) = kBlitPitch;
        r(3) = kBlitPitch;
        r(4) = kBlitOffset;
        r(5) = blitXy(0, 0);
        r(6) = blitXy(1023, 500);
    }
    uint32_t& r(int n) { return b.cpu.regB(n); }
    // Runs until the instruction is done; returns the cycles it took.
    int32_t run(int32_t slice = 100000)
    {
        // Each pass grants a fresh slice and dispatches once. An unfinished instruction leaves the
        // program counter on itself and is fetched again, so a cost of 5000 at slice 1000 adds up
        // over five passes.
        int32_t used = 0;
        // The bound keeps an instruction that fails to finish from hanging the test; the caller
        // then sees P still set or the program counter unmoved.
        for (int i = 0; i < 10000; ++i) {
            b.cpu.m_icount = slice;
            b.cpu.m_ppc = b.cpu.m_pc;
            b.cpu.dispatch(b.cpu.fetchWord());
            used += slice - b.cpu.m_icount;
            if (b.cpu.m_pc != kBlitCode)
                break;
        }
        return used;
    }
    // Gathers the field bit by bit, lowest address into bit 0, so it may start anywhere and
    // straddle words. n may be at most 32.
    uint32_t bits(uint32_t a, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const uint32_t at = a + uint32_t(i);
            v |= uint32_t((b.mem[(at >> 4) & (FixtureBoard::kWords - 1)] >> (at & 15)) & 1) << i;
        }
        return v;
    }
    // The counterpart of bits(): changes just the n addressed bits and keeps their neighbours in
    // the same word, which matters for pixels narrower than 16 bits.
    void setBits(uint32_t a, int n, uint32_t v)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t at = a + uint32_t(i);
            uint16_t& w = b.mem[(at >> 4) & (FixtureBoard::kWords - 1)];
            w = uint16_t((w & ~(1u << (at & 15))) | (((v >> i) & 1) << (at & 15)));
        }
    }
    // Covers 64 rows of XY space, 32768 words. The fixed seed gives the same picture on every run,
    // and nonzero background shows up writes that stray outside a block.
    void randomArea(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (uint32_t i = kBlitOffset >> 4; i < (kBlitOffset + 64 * kBlitPitch) >> 4; ++i)
            b.mem[i] = uint16_t(rng());
    }
    FixtureBoard b;
};

// For example, pixel (3, 2) at 8 bits is 0x100000 + 2 x 8192 + 24 = 0x104018.
uint32_t blitPixelAddress(int x, int y, int bitsPerPixel)
{
    return kBlitOffset + uint32_t(y) * kBlitPitch + uint32_t(x) * uint32_t(bitsPerPixel);
}

// Counts the 16-bit words touched by a run of bits: 40 bits from bit 40 reach bit 79 and touch 3
// words. bits must be at least 1, or the subtraction wraps.
uint32_t blitWords(uint32_t first, uint32_t bits)
{
    return (((first + bits - 1) & ~15u) - (first & ~15u)) / 16 + 1;
}

// The cost table of the block operations, for an unclipped XY destination with W 0 and rows a
// whole number of words apart; PP 10 where a raster variant runs.
int32_t blitExpectedCycles(int kind, int b, int variant, uint32_t s, uint32_t d, int w, int h)
{
    // Kinds are 0 forward, 1 reverse, 2 expand and 3 fill. Variant bit 0 means transparency and
    // bit 1 a raster operation, so t matters for variants 2 and 3 only.
    const int32_t t = Dev::pixelOpTimingTable[10];
    const uint32_t bits = uint32_t(w * b);
    const int32_t dWords = int32_t(blitWords(d, bits));
    // Worked at 8 bits, source (3, 2), destination (37, 21), 29 by 7: source and destination both
    // touch 15 words a row, and the destination starts mid-word but ends on a boundary. Variant 0
    // costs 12 + 7 x 2 x (15 + 15 + 1 + 0) = 446.
    if (kind == 0) {
        const int32_t sWords = int32_t(blitWords(s, bits));
        const int32_t startPartial = (d & 15) ? 1 : 0;
        const int32_t endPartial = ((d + bits) & 15) ? 1 : 0;
        const int32_t perPixel[] = {0, 2, t - 2, t};
        const int32_t memory = variant == 0 ? 2 * (sWords + dWords + startPartial + endPartial)
                                            : 2 * (sWords + 2 * dWords + endPartial);
        return 12 + h * (perPixel[variant] * w + memory);
    }
    if (kind == 1) {
        const int32_t perWord[] = {4, 6, t + 2, t + 4};
        return 12 + h * (perWord[variant] * dWords + 2);
    }
    // Left part, whole words, right part.
    int32_t left = 0;
    // Pixels before the first word boundary; the minimum handles a block that ends inside its
    // first word. With the same 8-bit block, left is 1, whole is 14 and right is 0, giving 15
    // words and a plain fill cost of 6 + 2 + 2 x 15 x 7 = 218.
    if (d & 15)
        left = std::min<int32_t>(w, int32_t(16 - (d & 15)) / b);
    const int32_t whole = (w - left) * b / 16;
    const int32_t right = w - left - whole * 16 / b;
    const int32_t words = b == 16 ? w : (left > 0) + whole + (right > 0);
    if (kind == 3) {
        const int32_t per[] = {2, 4, t, t + 2};
        return 6 + 2 + per[variant] * words * h;
    }
    // At 16 bits e below would equal words, so these rates give the same totals as the switch;
    // change the two together.
    if (b == 16) {
        const int32_t per[] = {4, 6, t + 2, t + 4};
        return 6 + per[variant] * words * h + 2;
    }
    // The division rounds down: 15 words at 8 bits give e = 7, and variant 0 then costs 6 + 2 x
    // ((15 + 7) x 7 + 1) = 316.
    const int32_t e = words * b / 16;
    switch (variant) {
    case 0: return 6 + 2 * ((words + e) * h + 1);
    case 1: return 6 + 2 * ((2 * words + e) * h + 1);
    case 2: return 6 + (t * words + 2 * e) * h + 2;
    default: return 6 + ((t + 2) * words + 2 * e) * h + 2;
    }
}

} // namespace

// Every kind, pixel size, variant and vertical direction against a pixel-at-a-time model and
// the cost table.
TEST(Tms34010Blit, KindsSizesVariantsAgainstAPixelModel)
{
    // Forward and reverse share an opcode; the PBH bit in CONTROL tells them apart.
    const uint16_t forms[] = {XYXY, XYXY, BXY, FillXY};
    const char* kindNames[] = {"forward", "reverse", "expand", "fill"};
    for (int kind = 0; kind < 4; ++kind)
        for (int bpp : {1, 2, 4, 8, 16})
            for (int variant = 0; variant < 4; ++variant)
                for (int pbv = 0; pbv < 2; ++pbv) {
                    SCOPED_TRACE(std::string(kindNames[kind]) + " " + std::to_string(bpp) +
                                 " bits, variant " + std::to_string(variant) + (pbv ? ", PBV" : ""));
                    const unsigned pp = variant >= 2 ? 10 : 0; // XOR
                    // PP sits from bit 10 up, PBV is bit 9, PBH bit 8 and transparency bit 5. The
                    // window bits stay 0, so nothing is clipped, as the cost table requires.
                    const uint16_t control = uint16_t((pp << 10) | ((variant & 1) << 5) |
                                                      (kind == 1 ? 0x0100 : 0) | (pbv ? 0x0200 : 0));
                    BlitRig rig(forms[kind], uint16_t(bpp), control);
                    rig.randomArea(uint32_t(kind * 1000 + bpp * 10 + variant));
                    // Source rows 2 to 8, destination rows 21 to 27 and the 1-bit source in row 40
                    // don't overlap. The copy direction therefore can't change the picture, and
                    // one top-down model serves PBH and PBV alike. X 37 starts mid-word at every
                    // size below 16 bits.
                    const int sx = 3, sy = 2, dx0 = 37, dy0 = 21, w = 29, h = 7;
                    const uint32_t srcBits = kBlitOffset + 40 * kBlitPitch + 5; // linear 1-bit source
                    rig.r(0) = kind == 2 ? srcBits : blitXy(sx, sy);
                    // A pitch of 61 bits is no multiple of 16, so each row of the 1-bit source
                    // starts at a different place in its word.
                    rig.r(1) = kind == 2 ? 61 : kBlitPitch;
                    rig.r(2) = blitXy(dx0, dy0);
                    rig.r(7) = blitXy(w, h);
                    rig.r(8) = 0x5A5A;
                    rig.r(9) = 0xC3C3;
                    // The model, from a copy of memory before the run.
                    BlitRig model = rig;
                    const uint32_t mask = bpp == 16 ? 0xFFFF : (1u << bpp) - 1;
                    const auto op = Dev::pixelOpTable[pp];
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const uint32_t da = blitPixelAddress(dx0 + x, dy0 + y, bpp);
                            uint32_t s;
                            if (kind < 2) {
                                s = model.bits(blitPixelAddress(sx + x, sy + y, bpp), bpp);
                            } else {
                                const uint32_t colour =
                                    kind == 3 || model.bits(srcBits + uint32_t(y) * 61 + x, 1) ? 0xC3C3
                                                                                               : 0x5A5A;
                                // A colour register is a 16-bit pattern laid over the destination
                                // word, and a pixel takes the bits at its own position: a 4-bit
                                // pixel at bit 4 of 0xC3C3 gets 0xC, while one at bit 0 gets 0x3.
                                s = (colour >> (da & 15)) & mask;
                            }
                            const uint32_t d = model.bits(da, bpp);
                            uint32_t out = variant >= 2 ? op(d, mask, s) & mask : s;
                            // Transparency looks at the result of the raster operation, not at the
                            // source: under XOR, a source equal to the destination gives 0 and
                            // leaves the pixel as it was.
                            if ((variant & 1) && out == 0)
                                out = d;
                            model.setBits(da, bpp, out);
                        }
                    const int32_t cycles = rig.run();
                    EXPECT_EQ(cycles, blitExpectedCycles(kind, bpp, variant, blitPixelAddress(sx, sy, bpp),
                                                         blitPixelAddress(dx0, dy0, bpp), w, h));
                    EXPECT_EQ(rig.b.cpu.m_st & blitP, 0u);
                    // Comparing all of memory also catches writes outside the block.
                    EXPECT_EQ(rig.b.mem, model.b.mem);
                    // The final addresses point one row past the block whether PBV is set or not.
                    // A fill leaves the source register alone.
                    EXPECT_EQ(rig.r(2), blitXy(dx0, dy0 + h));
                    EXPECT_EQ(rig.r(0),
                              kind == 2 ? srcBits + uint32_t(h) * 61 : blitXy(sx, kind == 3 ? sy : sy + h));
                }
}

TEST(Tms34010Blit, FrameCases)
{
    // setup runs after the rig's defaults are in place and may override them; slice is the cycle
    // grant for each pass, and check gets the finished rig with the summed cycles.
    struct BlitCase {
        const char* name;
        uint16_t form;
        uint16_t psize;
        uint16_t control;
        std::function<void(BlitRig&)> setup;
        int32_t slice;
        std::function<void(BlitRig&, int32_t)> check;
    };
    const BlitCase cases[] = {
        {"empty DYDX draws and charges nothing", XYXY, 8, 0,
         [](BlitRig& r) {
             r.r(0) = blitXy(1, 1);
             r.r(2) = blitXy(40, 1);
             r.r(7) = blitXy(0, 5);
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(cycles, 0);
             EXPECT_EQ(r.r(2), blitXy(40, 1));
             EXPECT_EQ(r.r(0), blitXy(1, 1));
             EXPECT_EQ(r.b.cpu.m_st & blitP, 0u);
             // Even with nothing to draw the instruction must step over its single 16-bit word, or
             // run() would keep repeating it.
             EXPECT_EQ(r.b.cpu.m_pc, kBlitCode + 16);
         }},
        {"negative DYDX likewise", FillL, 8, 0, [](BlitRig& r) { r.r(7) = blitXy(5, -3); }, 1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(cycles, 0);
             EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0);
         }},
        {"W 3 clips five pixels on the left", XYXY, 8, 0x00C0,
         [](BlitRig& r) {
             for (int x = 0; x < 10; ++x)
                 r.setBits(blitPixelAddress(x, 0, 8), 8, uint32_t(x + 1));
             r.r(0) = blitXy(0, 0);
             r.r(2) = blitXy(15, 4);
             r.r(5) = blitXy(20, 0);
             r.r(7) = blitXy(10, 1);
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(r.bits(blitPixelAddress(19, 4, 8), 8), 0u);
             // The block spans X 15 to 24 and the window begins at 20, so the first pixel drawn
             // comes from source X 5, which holds 6. The clipped source must advance along with
             // the destination.
             EXPECT_EQ(r.bits(blitPixelAddress(20, 4, 8), 8), 6u);
             EXPECT_EQ(r.bits(blitPixelAddress(24, 4, 8), 8), 10u);
             EXPECT_EQ(r.b.cpu.m_st & blitV, blitV);
             // 9 + 3 + window 14; one row: source bits 40-79 in 3 words, destination bits
             // 160-199 in 3 words ending inside the last: 2 x (3 + 3 + 0 + 1).
             EXPECT_EQ(cycles, 9 + 3 + 14 + 14);
         }},
        {"W 1 reports the clipped block instead of drawing", XYXY, 8, 0x0040,
         [](BlitRig& r) {
             r.r(0) = blitXy(0, 0);
             r.r(2) = blitXy(15, 4);
             r.r(5) = blitXy(20, 0);
             r.r(7) = blitXy(10, 1);
             r.setBits(blitPixelAddress(0, 0, 8), 8, 0x77);
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(cycles, 0);
             EXPECT_EQ(r.bits(blitPixelAddress(20, 4, 8), 8), 0u);
             // The registers now describe the part inside the window: start X moves from 15 to 20
             // and the width shrinks from 10 to 5. V stays clear because some of the block is
             // inside, and the window violation bit in INTPEND is raised.
             EXPECT_EQ(r.r(2), blitXy(20, 4));
             EXPECT_EQ(r.r(7), blitXy(5, 1));
             EXPECT_EQ(r.b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0800, 0x0800);
             EXPECT_EQ(r.b.cpu.m_st & blitV, 0u);
         }},
        {"W 1 wholly outside sets V and raises nothing", FillXY, 8, 0x0040,
         [](BlitRig& r) {
             r.r(2) = blitXy(2000, 4);
             r.r(7) = blitXy(10, 1);
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(cycles, 0);
             EXPECT_EQ(r.b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0800, 0);
             EXPECT_EQ(r.b.cpu.m_st & blitV, blitV);
         }},
        {"a long fill pays over several slices", FillL, 16, 0,
         [](BlitRig& r) {
             r.r(2) = kBlitOffset;
             r.r(7) = blitXy(227, 11); // 4 + 2 + 2 x 227 x 11 = 5000
             r.r(9) = 0xABCD;
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             EXPECT_EQ(cycles, 5000);
             EXPECT_EQ(r.b.mem[((kBlitOffset + 10 * kBlitPitch) >> 4) + 226], 0xABCD);
             EXPECT_EQ(r.r(2), kBlitOffset + 11 * kBlitPitch);
         }},
        {"PBH with L,L takes the addresses beyond the right end", LL, 8, 0x0100,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x2211;
             // Two 8-bit pixels fill 16 bits, so each address names the bit just after its row.
             // The pixels themselves occupy bits 0 to 15 and 64 to 79.
             r.r(0) = kBlitOffset + 16;
             r.r(2) = kBlitOffset + 64 + 16;
             r.r(7) = blitXy(2, 1);
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[(kBlitOffset + 64) >> 4], 0x2211); }},
        {"PBH with one XY operand names the left end", XYL, 8, 0x0100,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x2211;
             r.r(0) = blitXy(0, 0);
             r.r(2) = kBlitOffset + 64;
             r.r(7) = blitXy(2, 1);
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[(kBlitOffset + 64) >> 4], 0x2211); }},
        {"PBV with L,L steps each row one pitch lower", LL, 16, 0x0200,
         [](BlitRig& r) {
             r.b.mem[(kBlitOffset + 4 * kBlitPitch) >> 4] = 0x1111;
             r.b.mem[(kBlitOffset + 3 * kBlitPitch) >> 4] = 0x2222;
             // Both addresses name the bottom row, the first one copied. Row 4 goes to row 10,
             // then row 3 to row 9.
             r.r(0) = kBlitOffset + 4 * kBlitPitch;
             r.r(2) = kBlitOffset + 10 * kBlitPitch;
             r.r(7) = blitXy(1, 2);
         },
         1000,
         [](BlitRig& r, int32_t) {
             EXPECT_EQ(r.b.mem[(kBlitOffset + 10 * kBlitPitch) >> 4], 0x1111);
             EXPECT_EQ(r.b.mem[(kBlitOffset + 9 * kBlitPitch) >> 4], 0x2222);
             EXPECT_EQ(r.r(2), kBlitOffset + 12 * kBlitPitch) << "PBV leaves the updates alone";
         }},
        {"forward 4-bit source at bit 2 is unaligned", LL, 4, 0,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x00F0 << 2;
             // The word holds 0x03C0. Read from bit 2, its two pixels are 0x0 and 0xF, which gives
             // 0x00F0.
             r.r(0) = kBlitOffset + 2;
             r.r(2) = kBlitOffset + 32;
             r.r(7) = blitXy(2, 1);
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[(kBlitOffset + 32) >> 4], 0x00F0); }},
        {"reverse 4-bit source at bit 2 is aligned down", LL, 4, 0x0100,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x00F0 << 2;
             // The end address, bit 10, drops to bit 8, so the pixels come from bits 0 to 7 of
             // 0x03C0: 0x0 and 0xC, hence 0x00C0.
             r.r(0) = kBlitOffset + 8 + 2;
             r.r(2) = kBlitOffset + 32 + 8;
             r.r(7) = blitXy(2, 1);
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[(kBlitOffset + 32) >> 4], 0x00C0); }},
        {"overlapping forward copy to the right smears", LL, 16, 0,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x0001;
             r.b.mem[(kBlitOffset >> 4) + 1] = 0x0002;
             r.b.mem[(kBlitOffset >> 4) + 2] = 0x0003;
             r.r(0) = kBlitOffset;
             r.r(2) = kBlitOffset + 16;
             r.r(7) = blitXy(3, 1);
         },
         1000,
         [](BlitRig& r, int32_t) {
             // Each word is written before it is read as the next source, so the first value runs
             // through the whole destination.
             EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 3], 0x0001);
             EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 2], 0x0001);
         }},
        {"overlapping reverse copy to the right moves", LL, 16, 0x0100,
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x0001;
             r.b.mem[(kBlitOffset >> 4) + 1] = 0x0002;
             r.b.mem[(kBlitOffset >> 4) + 2] = 0x0003;
             // Addresses again lie past the right end. Copying the last word first reads 3, 2 and
             // 1 before they are overwritten.
             r.r(0) = kBlitOffset + 48;
             r.r(2) = kBlitOffset + 64;
             r.r(7) = blitXy(3, 1);
         },
         1000,
         [](BlitRig& r, int32_t) {
             EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 1], 0x0001);
             EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 2], 0x0002);
             EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 3], 0x0003);
         }},
        {"PSIZE 32 runs the 1-bit routines", FillL, 32, 0,
         [](BlitRig& r) {
             r.r(2) = kBlitOffset;
             r.r(7) = blitXy(3, 1);
             r.r(9) = 0xFFFF;
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0x0007); }},
        {"PP 13 at 8 bits is NOT S OR D per pixel", LL, 8, uint16_t(13 << 10),
         [](BlitRig& r) {
             r.b.mem[kBlitOffset >> 4] = 0x0F0F;
             r.b.mem[(kBlitOffset >> 4) + 1] = 0x3030;
             r.r(0) = kBlitOffset;
             r.r(2) = kBlitOffset + 16;
             // For both pixels NOT 0x0F is 0xF0, and OR with 0x30 leaves 0xF0.
             r.r(7) = blitXy(2, 1);
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[(kBlitOffset >> 4) + 1], 0xF0F0 | 0x3030); }},
        {"FILL L of 10 one-bit pixels at 0x1006", FillL, 1, 0,
         [](BlitRig& r) {
             r.r(4) = 0;
             r.r(2) = 0x1006;
             r.r(7) = blitXy(10, 1);
             r.r(9) = 0xFFFF;
             r.b.mem[0x1000 >> 4] = 0x0011;
         },
         1000,
         [](BlitRig& r, int32_t cycles) {
             // Ten pixels from bit 6 fill bits 6 to 15, 0xFFC0; the old 0x0011 lies below them and
             // must survive.
             EXPECT_EQ(r.b.mem[0x1000 >> 4], 0xFFD1);
             EXPECT_EQ(cycles, 4 + 2 + 2);
         }},
        {"FILL XY takes the colour bits at each pixel's place", FillXY, 8, 0,
         [](BlitRig& r) {
             r.r(2) = blitXy(0, 0);
             r.r(7) = blitXy(2, 1);
             r.r(9) = 0x1234;
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0x1234); }},
        {"PIXBLT B expands 1, 0, 1 at 4 bits", BL, 4, 0,
         [](BlitRig& r) {
             r.b.mem[0x2000 >> 4] = 0x0005;
             r.r(0) = 0x2000;
             r.r(2) = kBlitOffset;
             r.r(7) = blitXy(3, 1);
             r.r(9) = 0xFFFF;
             r.r(8) = 0;
             // The source bits give F, 0, F from the low nibble up. The fourth nibble is outside
             // the block and keeps its 1.
             r.b.mem[kBlitOffset >> 4] = 0x1234;
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0x1F0F); }},
        {"PIXBLT B transparent keeps the 0 pixels", BL, 4, 0x0020,
         [](BlitRig& r) {
             r.b.mem[0x2000 >> 4] = 0x0005;
             r.r(0) = 0x2000;
             r.r(2) = kBlitOffset;
             r.r(7) = blitXy(3, 1);
             r.r(9) = 0xFFFF;
             r.r(8) = 0;
             r.b.mem[kBlitOffset >> 4] = 0x1234;
         },
         1000, [](BlitRig& r, int32_t) { EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0x1F3F); }},
        {"PIXBLT B,XY clipped 3 at the left starts 3 bits later", BXY, 8, 0x00C0,
         [](BlitRig& r) {
             r.b.mem[0x2000 >> 4] = 0x0008; // bit 3
             r.r(0) = 0x2000;
             r.r(2) = blitXy(7, 0);
             r.r(5) = blitXy(10, 0);
             r.r(7) = blitXy(6, 1);
             r.r(9) = 0xFFFF;
         },
         1000,
         [](BlitRig& r, int32_t) {
             EXPECT_EQ(r.bits(blitPixelAddress(10, 0, 8), 8), 0xFFu);
             EXPECT_EQ(r.bits(blitPixelAddress(11, 0, 8), 8), 0u);
             // The update counts from the unclipped source address: one pitch past 0x2000, without
             // the 3 bits skipped by the clip.
             EXPECT_EQ(r.r(0), 0x2000u + kBlitPitch);
         }},
        {"FILL with PBV still fills downwards", FillL, 16, 0x0200,
         [](BlitRig& r) {
             r.r(2) = kBlitOffset;
             r.r(7) = blitXy(1, 2);
             r.r(9) = 0x7777;
         },
         1000,
         [](BlitRig& r, int32_t) {
             EXPECT_EQ(r.b.mem[kBlitOffset >> 4], 0x7777);
             EXPECT_EQ(r.b.mem[(kBlitOffset + kBlitPitch) >> 4], 0x7777);
         }},
    };
    // Every case gets a fresh rig, so no memory or register state carries over to the next.
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlitRig rig(c.form, c.psize, c.control);
        c.setup(rig);
        const int32_t cycles = rig.run(c.slice);
        EXPECT_EQ(rig.b.cpu.m_st & blitP, 0u);
        c.check(rig, cycles);
    }
}

TEST(Tms34010Blit, LongOperationDrawsAtOnceAndPaysLater)
{
    BlitRig rig(FillL, 16, 0);
    rig.r(2) = kBlitOffset;
    rig.r(7) = blitXy(227, 11);
    rig.r(9) = 0xABCD;
    // Dispatches by hand instead of through run(), so the state between passes can be seen. The
    // fill costs 5000: the first pass pays 1000 and leaves 4000 owed in m_gfxcycles, with P set to
    // mark the instruction as under way.
    rig.b.cpu.m_icount = 1000;
    rig.b.cpu.dispatch(rig.b.cpu.fetchWord());
    EXPECT_EQ(rig.b.cpu.m_icount, 0);
    EXPECT_EQ(rig.b.cpu.m_gfxcycles, 4000);
    EXPECT_EQ(rig.b.cpu.m_pc, kBlitCode);
    EXPECT_NE(rig.b.cpu.m_st & blitP, 0u);
    EXPECT_EQ(rig.b.mem[((kBlitOffset + 10 * kBlitPitch) >> 4) + 226], 0xABCD);
    EXPECT_EQ(rig.r(2), kBlitOffset) << "registers move only after the last pass";
    // Clears a pixel that is already drawn; if a later pass drew again, the 0xABCD would come
    // back.
    rig.b.mem[kBlitOffset >> 4] = 0; // a later pass draws nothing
    rig.b.cpu.m_icount = 3999;
    rig.b.cpu.dispatch(rig.b.cpu.fetchWord());
    EXPECT_EQ(rig.b.cpu.m_gfxcycles, 1);
    // One cycle is still owed, so 9 of these 10 must be left over for whatever runs next.
    rig.b.cpu.m_icount = 10;
    rig.b.cpu.dispatch(rig.b.cpu.fetchWord());
    EXPECT_EQ(rig.b.cpu.m_icount, 9);
    EXPECT_EQ(rig.b.cpu.m_st & blitP, 0u);
    EXPECT_EQ(rig.b.mem[kBlitOffset >> 4], 0);
    EXPECT_EQ(rig.r(2), kBlitOffset + 11 * kBlitPitch);
}

TEST(Tms34010Blit, ShiftRegisterModeTransfersWords)
{
    for (const uint16_t form : {uint16_t(FillL), uint16_t(BL), uint16_t(LL)}) {
        SCOPED_TRACE(form);
        BlitRig rig(form, 16, 0);
        rig.b.cpu.writeIoRegister(Dev::REG_DPYCTL, 0x0800, 0xFFFF);
        // The log keeps both directions in one list, because their relative order is what is
        // tested: 't' for a read into the shift register, 'f' for a write from it.
        std::vector<std::pair<char, uint32_t>> transfers;
        rig.b.cpu.m_toShiftRegCallback = [&](uint32_t a, uint16_t*) { transfers.push_back({'t', a}); };
        rig.b.cpu.m_fromShiftRegCallback = [&](uint32_t a, uint16_t*) { transfers.push_back({'f', a}); };
        rig.r(0) = 0x2000;
        rig.r(2) = kBlitOffset;
        rig.r(7) = blitXy(16, 1);
        rig.r(9) = 0xFFFF;
        rig.run();
        std::vector<std::pair<char, uint32_t>> want;
        if (form == BL) {
            want.push_back({'t', 0x2000}); // the source word, then one more at its end
        }
        for (uint32_t i = 0; i < 16; ++i) {
            if (form == LL)
                want.push_back({'t', 0x2000 + i * 16}); // a word of source before each word written
            want.push_back({'f', kBlitOffset + i * 16});
            // Sixteen 1-bit source pixels use up the word at 0x2000. The following word is read
            // before the last destination word is written, so its entry goes in front of the final
            // 'f'.
            if (form == BL && i == 15)
                want.insert(want.end() - 1, {'t', 0x2010});
        }
        EXPECT_EQ(transfers, want);
    }
}

// Random register states on a flat memory: huge blocks, zero pitches, negative XY.
TEST(Tms34010Blit, RandomRegisterStates)
{
    // The seed is fixed and the trace carries the round number, so a failing round can be found
    // again.
    std::mt19937 rng(66);
    const uint16_t ops[] = {LL, LXY, XYL, XYXY, BL, BXY, FillL, FillXY, 0xDF10, 0xDF90};
    for (int round = 0; round < 300; ++round) {
        const uint16_t op = ops[round % 10];
        SCOPED_TRACE(round);
        // Pixel sizes run from 1 to 32, including the unusual 32. The mask clears the low six
        // CONTROL bits, transparency among them, and leaves window mode, directions and PP random.
        BlitRig rig(op, uint16_t(1u << (rng() % 6)), uint16_t(rng()) & 0xFFC0);
        for (int n = 0; n < 15; ++n)
            rig.r(n) = rng();
        // Tells whether the destination is linear, so XYL counts and LXY doesn't.
        const bool linear = op == LL || op == BL || op == FillL || op == XYL;
        // XY destinations clip to a window in memory; linear ones stay a few rows.
        rig.r(5) = blitXy(int(rng() % 64) - 32, int(rng() % 16) - 8);
        rig.r(6) = blitXy(int(rng() % 200), int(rng() % 20));
        rig.r(4) = kBlitOffset;
        // One side stays at 2 to limit the work while the other goes up to 39999. Values from
        // 32768 have the 16-bit sign bit set, so negative sizes occur too.
        if (linear)
            rig.r(7) = rng() % 2 ? blitXy(int(rng() % 40000), 2) : blitXy(2, int(rng() % 40000));
        if (rng() % 4 == 0)
            rig.r(1) = rig.r(3) = 0;
        if (op >= 0xDF10)
            rig.r(10) = rng() % 500;
        // Without a window, a random XY block could be up to 65535 pixels a side, so window mode 0
        // becomes 3, which clips.
        if ((rig.b.cpu.m_IOregs[Dev::REG_CONTROL] & 0x00C0) == 0 && !linear)
            rig.b.cpu.writeIoRegister(Dev::REG_CONTROL, rig.b.cpu.m_IOregs[Dev::REG_CONTROL] | 0x00C0,
                                      0xFFFF);
        // A random linear destination may land on the code: the instruction word stays fetchable.
        rig.b.cpu.m_readCallback = [&rig, op](uint32_t a) {
            return a == kBlitCode ? op : rig.b.mem[(a >> 4) & (FixtureBoard::kWords - 1)];
        };
        // Only completion is checked here, not the picture. A state that used up all of run()'s
        // passes would show as P still set or the program counter still on the instruction.
        rig.run(5000);
        EXPECT_EQ(rig.b.cpu.m_st & blitP, 0u);
        EXPECT_EQ(rig.b.cpu.m_pc, kBlitCode + 16);
    }
}
