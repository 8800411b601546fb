/*
 * Decodes and runs one 6809 instruction per call, as a template over the board type. executeOn
 * hands the board to Exec::run, which fetches an opcode through pc, stores its base cycle count
 * and switches to a handler. Addressing helpers turn operand bytes into an address, and the
 * handlers then read, compute, set cc and write back. The registers live in the board, so an Exec
 * holds just a reference and nothing is carried between calls outside the core. Addressing, stack
 * and branch handlers add their extra cycles to the base count, which therefore has to be stored
 * first.
 */
#pragma once
// The 6809 instruction set as a template over the bus: mc6809::executeOn compiles it against a
// board whose read and write are final, which the compiler then calls directly, or inlines,
// instead of through the core's virtual functions. Include it only where such an execute is
// defined.
#include "cpu/mc6809.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace mc6809tables {

// MC6809 data sheet cycle counts, before indexed extras, pushed or pulled bytes, a taken long
// branch and the entire state pulled by RTI. Undefined opcodes take none.
// clang-format off
inline constexpr std::array<uint8_t, 256> page0Cycles = {
//  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    6,  0,  0,  6,  6,  0,  6,  6,  6,  6,  6,  0,  6,  6,  3,  6,  // 0
    0,  0,  2,  2,  0,  0,  5,  9,  0,  2,  3,  0,  3,  2,  8,  6,  // 1
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  // 2
    4,  4,  4,  4,  5,  5,  5,  5,  0,  5,  3,  6, 20, 11,  0, 19,  // 3
    2,  0,  0,  2,  2,  0,  2,  2,  2,  2,  2,  0,  2,  2,  0,  2,  // 4
    2,  0,  0,  2,  2,  0,  2,  2,  2,  2,  2,  0,  2,  2,  0,  2,  // 5
    6,  0,  0,  6,  6,  0,  6,  6,  6,  6,  6,  0,  6,  6,  3,  6,  // 6
    7,  0,  0,  7,  7,  0,  7,  7,  7,  7,  7,  0,  7,  7,  4,  7,  // 7
    2,  2,  2,  4,  2,  2,  2,  0,  2,  2,  2,  2,  4,  7,  3,  0,  // 8
    4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  4,  6,  7,  5,  5,  // 9
    4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  4,  6,  7,  5,  5,  // A
    5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  5,  7,  8,  6,  6,  // B
    2,  2,  2,  4,  2,  2,  2,  0,  2,  2,  2,  2,  3,  0,  3,  0,  // C
    4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  // D
    4,  4,  4,  6,  4,  4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  // E
    5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  // F
};
// clang-format on

constexpr std::array<uint8_t, 256> cycleTable(std::initializer_list<std::pair<uint8_t, uint8_t>> entries)
{
    // The braces zero the table, so an opcode the list leaves out costs 0 cycles.
    std::array<uint8_t, 256> t{};
    for (const auto& e : entries)
        t[e.first] = e.second;
    return t;
}

// Opcodes after a 0x10 prefix, with the prefix already counted: LDY immediate, 0x8E, takes 4
// against the 3 of LDX immediate in page0Cycles. Long branches stand at their untaken cost, 5.
inline constexpr std::array<uint8_t, 256> page2Cycles = cycleTable({
    {0x21, 5}, {0x22, 5}, {0x23, 5}, {0x24, 5}, {0x25, 5}, {0x26, 5}, {0x27, 5}, {0x28, 5},
    {0x29, 5}, {0x2A, 5}, {0x2B, 5}, {0x2C, 5}, {0x2D, 5}, {0x2E, 5}, {0x2F, 5}, {0x3F, 20},
    {0x83, 5}, {0x8C, 5}, {0x8E, 4}, {0x93, 7}, {0x9C, 7}, {0x9E, 6}, {0x9F, 6}, {0xA3, 7},
    {0xAC, 7}, {0xAE, 6}, {0xAF, 6}, {0xB3, 8}, {0xBC, 8}, {0xBE, 7}, {0xBF, 7}, {0xCE, 4},
    {0xDE, 6}, {0xDF, 6}, {0xEE, 6}, {0xEF, 6}, {0xFE, 7}, {0xFF, 7},
});

// Opcodes after a 0x11 prefix, also with the prefix counted. Here 0x83 and 0x8C are CMPU and CMPS,
// where the 0x10 page has CMPD and CMPY.
inline constexpr std::array<uint8_t, 256> page3Cycles = cycleTable({
    {0x3F, 20},
    {0x83, 5},
    {0x8C, 5},
    {0x93, 7},
    {0x9C, 7},
    {0xA3, 7},
    {0xAC, 7},
    {0xB3, 8},
    {0xBC, 8},
});

// N, Z and V of INC and DEC by result: V marks the step across the sign boundary.
constexpr std::array<uint8_t, 256> stepFlags(uint8_t overflowResult)
{
    // INC overflows only from 0x7F to 0x80 and DEC only from 0x80 to 0x7F, so the result alone
    // shows it and the operand is not needed. With overflowResult 0x80, entry 0x80 holds N and V,
    // and entry 0 holds Z.
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; ++r)
        t[r] = static_cast<uint8_t>((r & 0x80 ? mc6809::CC_N : 0) | (r == 0 ? mc6809::CC_Z : 0) |
                                    (r == overflowResult ? mc6809::CC_V : 0));
    return t;
}
// No entry has a C bit, since INC and DEC leave C as it was.
inline constexpr std::array<uint8_t, 256> incFlags = stepFlags(0x80);
inline constexpr std::array<uint8_t, 256> decFlags = stepFlags(0x7F);

// N and Z of a result byte.
inline constexpr std::array<uint8_t, 256> nzFlags = [] {
    // N and Z cannot both be set: 0x80 gives N, 0x00 gives Z and 0x01 gives neither.
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; ++r)
        t[r] = static_cast<uint8_t>((r & 0x80 ? mc6809::CC_N : 0) | (r == 0 ? mc6809::CC_Z : 0));
    return t;
}();

// V and C of an 8-bit addition or subtraction, by its carry vector a ^ m ^ r cut to nine bits: bit 8
// is the carry (or borrow) out of bit 7 and bit 7 the one into it, and the two differ on overflow.
// The 16-bit forms index with bits 8 to 16 of theirs. The H table adds the carry out of bit 3.
constexpr std::array<uint8_t, 512> carryFlags(bool half)
{
    // Take 0x7F + 0x01 = 0x80, where a ^ m ^ r is 0xFE. Bit 7 is set and bit 8 clear, so V is set
    // and C is not; bit 4 is set, so the table with H adds H. The term v >> 8 can be used as it is
    // because C is bit 0.
    std::array<uint8_t, 512> t{};
    for (int v = 0; v < 512; ++v)
        t[v] = static_cast<uint8_t>((((v >> 7) ^ (v >> 8)) & 1 ? mc6809::CC_V : 0) | (v >> 8) |
                                    (half && (v & 0x10) ? mc6809::CC_H : 0));
    return t;
}
// For subtractions and 16-bit arithmetic, which leave H as it was.
inline constexpr std::array<uint8_t, 512> vcFlags = carryFlags(false);
// For add8, whose H result daa needs later.
inline constexpr std::array<uint8_t, 512> hvcFlags = carryFlags(true);

// Bytes a PSH or PUL postbyte moves, a cycle each: two for each 16-bit register (bits 4 to 7).
inline constexpr std::array<uint8_t, 256> stackedBytes = [] {
    // Postbyte 0x36 selects A, B, X and Y: bits 1 and 2 count one each and bits 4 and 5 two each,
    // which makes 6. Postbyte 0xFF gives the maximum, 12.
    std::array<uint8_t, 256> t{};
    for (int post = 0; post < 256; ++post)
        for (int bit = 0; bit < 8; ++bit)
            t[post] = static_cast<uint8_t>(t[post] + ((post >> bit) & 1) * (bit < 4 ? 1 : 2));
    return t;
}();

} // namespace mc6809tables

// The instruction set over one core. Every handler is inlined into the switches of execute;
// registers are read and written in the core in the order the instruction touches them, since
// boards report the program counter with their accesses.
template <class Bus> struct mc6809::Exec {
    // The tables, under the names the handlers use.
    static constexpr const auto& page0Cycles = mc6809tables::page0Cycles;
    // These are references, so the instantiations for different boards share one set of tables.
    static constexpr const auto& page2Cycles = mc6809tables::page2Cycles;
    static constexpr const auto& page3Cycles = mc6809tables::page3Cycles;
    static constexpr const auto& incFlags = mc6809tables::incFlags;
    static constexpr const auto& decFlags = mc6809tables::decFlags;
    static constexpr const auto& nzFlags = mc6809tables::nzFlags;
    static constexpr const auto& vcFlags = mc6809tables::vcFlags;
    static constexpr const auto& hvcFlags = mc6809tables::hvcFlags;
    static constexpr const auto& stackedBytes = mc6809tables::stackedBytes;
    // Vectors of the software interrupts, read by swi once the state is stacked.
    static constexpr uint16_t vectorSwi3 = 0xFFF2;
    static constexpr uint16_t vectorSwi2 = 0xFFF4;
    static constexpr uint16_t vectorSwi = 0xFFFA;
    static constexpr uint8_t C = CC_C, V = CC_V, Z = CC_Z, N = CC_N, H = CC_H;

    // The board is also the core, so registers, cycles and bus calls all go through this
    // reference. Its static type decides whether read and write can be called directly; declared
    // as mc6809&, it would make each of them virtual again.
    Bus& c;

    // Cutting to 16 bits gives the wrap of the address space: 0xFFFF + 1 becomes 0x0000, and
    // 0x0000 - 1 becomes 0xFFFF.
    static uint16_t w(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v); }

    [[gnu::always_inline]] uint8_t rd(uint16_t a) const
    {
        // Laid out for boards without pages, for which every read is a call; a page hit out of
        // line still saves far more than its two jumps.
        if (c.readPages) [[unlikely]] {
            // A null entry falls through to the call, so a board can list just part of its memory.
            // Address 0x1234 uses entry 0x12 and byte 0x34 of that page.
            if (const uint8_t* page = c.readPages[a >> 8])
                return page[a & 0xFF];
        }
        return c.read(a);
    }
    [[gnu::always_inline]] uint16_t rdWord(uint16_t a) const
    {
        // The high byte is read in its own statement because C++ does not order the operands of |;
        // in one expression the board could see the low byte read first. The second address wraps,
        // so a word at 0xFFFF takes its low byte from 0x0000.
        const uint16_t hi = rd(a);
        return static_cast<uint16_t>((hi << 8) | rd(w(a + 1u)));
    }
    // Through the board's read, never the page table.
    [[gnu::always_inline]] uint16_t busWord(uint16_t a) const
    {
        const uint16_t hi = c.read(a);
        return static_cast<uint16_t>((hi << 8) | c.read(w(a + 1u)));
    }
    // pc is a 32-bit field that has to hold a 16-bit value. The mask lets execution continue from
    // 0xFFFF at 0x0000, and lets a branch below 0 land at the top of memory.
    [[gnu::always_inline]] void jumpTo(uint32_t to) { c.pc = to & 0xFFFF; }
    [[gnu::always_inline]] uint8_t fetch()
    {
        // pc still points at the byte while it is read and moves on afterwards, so a board looking
        // at pc inside read finds the address being fetched.
        const uint8_t v = rd(w(c.pc));
        jumpTo(c.pc + 1);
        return v;
    }
    [[gnu::always_inline]] uint16_t fetchWord()
    {
        // The order matters even more here than in rdWord, as each fetch moves pc: swapped calls
        // would exchange the two bytes of the operand.
        const uint16_t hi = fetch();
        return static_cast<uint16_t>((hi << 8) | fetch());
    }

    // --- addressing

    [[gnu::always_inline]] uint32_t& indexRegister(uint8_t post) const
    {
        // Bits 5 and 6 name the register: 0xA4 shifted right by 5 is 5, and masked with 3 gives 1,
        // which is Y. The result is a reference so that auto increment and decrement change the
        // register in place.
        switch ((post >> 5) & 3) {
        case 0: return c.x;
        case 1: return c.y;
        case 2: return c.u;
        default: return c.s;
        }
    }
    // The forms with a postbyte of bit 7 set, from the byte after the postbyte on.
    [[gnu::noinline]] static uint16_t indexedLong(Bus& c, uint8_t post)
    {
        Exec e{c};
        // Formed for each postbyte, though the PC-relative and extended forms do not use it.
        uint32_t& r = e.indexRegister(post);
        int32_t& cycles = c.cycles;
        uint16_t at;
        // The low five bits pick the form, and bit 4 marks it as indirect: 0x14 is 0x04 with a
        // pointer read added. Most indirect forms cost 3 cycles more than their plain form, such
        // as 7 against 4 for a 16-bit offset.
        switch (post & 0x1F) {
        case 0x00: at = w(r), r = w(r + 1), cycles += 2; break;
        // Post-increment takes the address before the register moves: with X at 0x1000, the
        // address is 0x1000 and X becomes 0x1002.
        case 0x01: at = w(r), r = w(r + 2), cycles += 3; break;
        case 0x02: r = w(r - 1), at = w(r), cycles += 2; break;
        // Pre-decrement moves the register first: with X at 0x1000, both the address and X become
        // 0x0FFE.
        case 0x03: r = w(r - 2), at = w(r), cycles += 3; break;
        case 0x04: at = w(r); break;
        // An 8-bit offset is signed, so B = 0xFE means -2. The 16-bit and D offsets need no sign
        // extension because the sum is cut to 16 bits: 0x0010 + 0xFFF0 gives 0x0000.
        case 0x05: at = w(r + static_cast<int8_t>(c.b())), cycles += 1; break;
        case 0x06: at = w(r + static_cast<int8_t>(c.a())), cycles += 1; break;
        case 0x08: at = w(r + static_cast<int8_t>(e.fetch())), cycles += 1; break;
        case 0x09: at = w(r + e.fetchWord()), cycles += 4; break;
        case 0x0B: at = w(r + c.dd), cycles += 4; break;
        case 0x0C: {
            // The offset counts from the byte after itself, so it is fetched into a local before
            // pc is read; in one expression C++ could take pc before or after the fetch. An offset
            // byte 0x10 at address 0x2002 gives 0x2013.
            const int8_t off = static_cast<int8_t>(e.fetch());
            at = w(c.pc + off), cycles += 1;
            break;
        }
        case 0x0D: {
            const uint16_t off = e.fetchWord();
            at = w(c.pc + off), cycles += 5;
            break;
        }
        case 0x0F: at = e.fetchWord(); break;
        case 0x10: at = w(r), r = w(r + 1); break;
        case 0x11: at = w(r), r = w(r + 2), cycles += 6; break;
        case 0x12: r = w(r - 1), at = w(r); break;
        case 0x13: r = w(r - 2), at = w(r), cycles += 6; break;
        case 0x14: at = w(r), cycles += 3; break;
        case 0x15: at = w(r + static_cast<int8_t>(c.b())), cycles += 4; break;
        case 0x16: at = w(r + static_cast<int8_t>(c.a())), cycles += 4; break;
        case 0x18: at = w(r + static_cast<int8_t>(e.fetch())), cycles += 4; break;
        case 0x19: at = w(r + e.fetchWord()), cycles += 7; break;
        case 0x1B: at = w(r + c.dd), cycles += 7; break;
        case 0x1C: {
            const int8_t off = static_cast<int8_t>(e.fetch());
            at = w(c.pc + off), cycles += 4;
            break;
        }
        case 0x1D: {
            const uint16_t off = e.fetchWord();
            at = w(c.pc + off), cycles += 8;
            break;
        }
        // Just postbyte 0x9F is charged the 5 cycles. The same form with other register bits
        // yields the same address without them.
        case 0x1F: at = e.fetchWord(), cycles += (post == 0x9F ? 5 : 0); break;
        default:
            // 0x07, 0x0A, 0x0E and their indirect forms: no address, no register change.
            cycles += 2;
            // Returning from here skips the pointer read below, so an undefined indirect form
            // makes no bus access for one.
            c.ea = 0;
            return 0;
        }
        // The pointer of an indirect form is read through read, never through the page table.
        if (post & 0x10)
            at = e.busWord(at);
        // ea receives the address after the pointer read, so JSR through a pointer jumps to the
        // final target.
        c.ea = at;
        return at;
    }
    // The effective addresses of the memory forms, also left in ea.
    [[gnu::always_inline]] uint16_t direct()
    {
        // dp holds the page in bits 8 to 15, so it needs no shift: dp 0x2000 and operand byte 0x34
        // give 0x2034.
        const uint16_t at = static_cast<uint16_t>((c.dp & 0xFF00) | fetch());
        c.ea = at;
        return at;
    }
    [[gnu::always_inline]] uint16_t extended()
    {
        const uint16_t at = fetchWord();
        c.ea = at;
        return at;
    }
    // The 5-bit offset and the commonest forms of the 6809's indexed addressing inline, the
    // others out of line: all of it is too large to repeat in every instruction that uses it.
    [[gnu::always_inline]] uint16_t indexed()
    {
        const uint8_t post = fetch();
        uint32_t& r = indexRegister(post);
        uint16_t at;
        // Bit 7 clear means a 5-bit offset. The tests after it mask with 0x9F, which drops the
        // register bits but keeps bit 4, so indirect forms match none of them and go to
        // indexedLong.
        if (!(post & 0x80)) {
            // Flipping bit 4 and subtracting 16 extends the sign of the offset. For 0x1F this is
            // 0x0F - 0x10 = -1, and for 0x05 it is 0x15 - 0x10 = 5.
            at = w(r + static_cast<uint32_t>(static_cast<int32_t>((post & 0x1F) ^ 0x10) - 0x10));
            c.cycles += 1;
        } else if ((post & 0x9F) == 0x80) {
            at = w(r), r = w(r + 1), c.cycles += 2; // ,R+
        } else if ((post & 0x9F) == 0x81) {
            at = w(r), r = w(r + 2), c.cycles += 3; // ,R++
        } else if ((post & 0x9F) == 0x84) {
            at = w(r); // ,R
        } else if ((post & 0x9F) == 0x88) {
            at = w(r + static_cast<int8_t>(fetch())), c.cycles += 1; // 8-bit offset
        } else {
            // Returned at once, since indexedLong has set ea and added the cycles itself.
            return indexedLong(c, post);
        }
        c.ea = at;
        return at;
    }

    // --- flags

    [[gnu::always_inline]] static void logic8(mc6809& c, uint8_t r)
    {
        // V is cleared, while C and H keep their values.
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | nzFlags[r]);
    }
    [[gnu::always_inline]] static uint8_t nz16(uint16_t r)
    {
        // Shifting bit 15 down by 12 puts it on bit 3, the place of N: 0x8000 gives 0x08.
        return static_cast<uint8_t>(((r & 0x8000) >> 12) | (r == 0 ? Z : 0));
    }
    [[gnu::always_inline]] static void logic16(mc6809& c, uint16_t r)
    {
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | nz16(r));
    }
    [[gnu::always_inline]] static uint8_t add8(mc6809& c, uint8_t a, uint8_t m, unsigned carry)
    {
        // r stays wider than a byte so that bit 8 keeps the carry. 0xFF + 0x01 is 0x100 with the
        // vector 0x1FE: C and H are set, V is not because bits 7 and 8 agree, and the low byte 0
        // sets Z.
        const unsigned r = a + m + carry;
        c.cc = static_cast<uint8_t>((c.cc & ~(H | N | Z | V | C)) | nzFlags[lo(r)] |
                                    hvcFlags[(a ^ m ^ r) & 0x1FF]);
        return lo(r);
    }
    // H is left alone by every subtraction.
    [[gnu::always_inline]] static uint8_t sub8(mc6809& c, uint8_t a, uint8_t m, unsigned borrow)
    {
        // Below zero the unsigned difference wraps, which leaves bit 8 as the borrow. 0x10 - 0x20
        // ends in 0x1F0 and its vector is 0x1C0, so C and N are set and V is clear.
        const unsigned r = unsigned(a) - m - borrow;
        c.cc =
            static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | nzFlags[lo(r)] | vcFlags[(a ^ m ^ r) & 0x1FF]);
        return lo(r);
    }
    [[gnu::always_inline]] static uint16_t add16(mc6809& c, uint16_t a, uint16_t m)
    {
        // The vector is shifted down by 8, which puts bits 15 and 16 where the table expects bits
        // 7 and 8. 0x7FFF + 1 has the vector 0xFFFE, index 0xFF, and so sets V without C.
        const uint32_t r = uint32_t(a) + m;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | nz16(w(r)) |
                                    vcFlags[((a ^ m ^ r) >> 8) & 0x1FF]);
        return w(r);
    }
    [[gnu::always_inline]] static uint16_t sub16(mc6809& c, uint16_t a, uint16_t m)
    {
        // The same shift serves the borrow: 0x0000 - 0x0001 gives the index 0x1FF, which sets C
        // and not V.
        const uint32_t r = uint32_t(a) - m;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | nz16(w(r)) |
                                    vcFlags[((a ^ m ^ r) >> 8) & 0x1FF]);
        return w(r);
    }

    // --- single-operand operations, on an accumulator or a memory byte

    static uint8_t neg(mc6809& c, uint8_t m)
    {
        // V marks 0x80, which has no positive counterpart and negates to itself. C is the borrow
        // of 0 - m, so it is clear only for 0.
        const uint8_t r = lo(0u - m);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | nzFlags[r] | (m == 0x80 ? V : 0) |
                                    (m != 0 ? C : 0));
        return r;
    }
    static uint8_t com(mc6809& c, uint8_t m)
    {
        const uint8_t r = lo(~m);
        // C is set whatever the operand was, and V is cleared.
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | nzFlags[r] | C);
        return r;
    }
    static uint8_t lsr(mc6809& c, uint8_t m)
    {
        // The bit shifted out goes to C. N comes out clear because bit 7 of r is 0, and V keeps
        // its value.
        const uint8_t r = m >> 1;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | nzFlags[r] | (m & 1));
        return r;
    }
    static uint8_t ror(mc6809& c, uint8_t m)
    {
        // The old C has to enter bit 7 before cc is rewritten with the bit shifted out: 0x01 with
        // C set gives 0x80 and leaves C set.
        const uint8_t r = static_cast<uint8_t>((m >> 1) | ((c.cc & C) << 7));
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | nzFlags[r] | (m & 1));
        return r;
    }
    static uint8_t asr(mc6809& c, uint8_t m)
    {
        // Bit 7 is put back, so the sign survives the shift: 0x82 becomes 0xC1.
        const uint8_t r = static_cast<uint8_t>((m >> 1) | (m & 0x80));
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | nzFlags[r] | (m & 1));
        return r;
    }
    static uint8_t shiftLeft(mc6809& c, uint8_t m, unsigned in)
    {
        // in is 0 for ASL and the old C for ROL. V is set when bits 7 and 6 of m differ, meaning
        // the sign changes: for 0x40 the expression leaves 0x80, and 0x80 >> 6 is 2, the V bit.
        const uint8_t r = static_cast<uint8_t>((m << 1) | in);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | nzFlags[r] | (((m ^ (m << 1)) & 0x80) >> 6) |
                                    (m >> 7));
        return r;
    }
    static uint8_t asl(mc6809& c, uint8_t m) { return shiftLeft(c, m, 0); }
    // The argument is evaluated before shiftLeft rewrites cc, so the old carry goes in.
    static uint8_t rol(mc6809& c, uint8_t m) { return shiftLeft(c, m, c.cc & C); }
    static uint8_t dec(mc6809& c, uint8_t m)
    {
        // C is left alone, so a program can count a loop with DEC while C carries between the
        // bytes of a long addition.
        const uint8_t r = lo(m - 1u);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | decFlags[r]);
        return r;
    }
    static uint8_t inc(mc6809& c, uint8_t m)
    {
        // 0xFF wraps to 0x00 with Z set, but without a carry.
        const uint8_t r = lo(m + 1u);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | incFlags[r]);
        return r;
    }
    static uint8_t tst(mc6809& c, uint8_t m)
    {
        // The operand is returned so that tst has the shape of a Unary; modifyAcc then stores the
        // same value back.
        logic8(c, m);
        return m;
    }
    static uint8_t clr(mc6809& c, uint8_t)
    {
        // The flags do not depend on the old value, so the operand is ignored and clear can pass 0
        // for it.
        c.cc = static_cast<uint8_t>((c.cc & ~(N | V | C)) | Z);
        return 0;
    }

    using Unary = uint8_t (*)(mc6809&, uint8_t);

    // One read and one write of the location, nothing more.
    template <Unary Op> [[gnu::always_inline]] void modify(uint16_t at) { c.write(at, Op(c, rd(at))); }
    // Writes without reading the location first.
    [[gnu::always_inline]] void clear(uint16_t at) { c.write(at, clr(c, 0)); }
    template <Unary Op, bool B> [[gnu::always_inline]] void modifyAcc() { setAcc<B>(c, Op(c, acc<B>(c))); }

    // --- accumulator operations, on the operand m; B selects accumulator B

    template <bool B> static uint8_t acc(const mc6809& c) { return B ? c.b() : c.a(); }
    template <bool B> static void setAcc(mc6809& c, uint8_t v)
    {
        // setA and setB each replace one half of dd, so the other accumulator keeps its value.
        if constexpr (B)
            c.setB(v);
        else
            c.setA(v);
    }
    template <bool B> [[gnu::always_inline]] void subAcc(uint8_t m)
    {
        setAcc<B>(c, sub8(c, acc<B>(c), m, 0));
    }
    // The same subtraction as subAcc with the result dropped, so just the flags change.
    template <bool B> [[gnu::always_inline]] void cmpAcc(uint8_t m) { sub8(c, acc<B>(c), m, 0); }
    template <bool B> [[gnu::always_inline]] void sbcAcc(uint8_t m)
    {
        // The old C is passed as the borrow before sub8 rewrites it: A = 0x10 less 0x0F with C set
        // gives 0 and sets Z.
        setAcc<B>(c, sub8(c, acc<B>(c), m, c.cc & C));
    }
    template <bool B> [[gnu::always_inline]] void andAcc(uint8_t m)
    {
        const uint8_t r = acc<B>(c) & m;
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <bool B> [[gnu::always_inline]] void bitAcc(uint8_t m) { logic8(c, acc<B>(c) & m); }
    template <bool B> [[gnu::always_inline]] void ldAcc(uint8_t m)
    {
        logic8(c, m);
        setAcc<B>(c, m);
    }
    template <bool B> [[gnu::always_inline]] void stAcc(uint16_t at)
    {
        const uint8_t r = acc<B>(c);
        // The flags follow the write, so a board looking at cc inside write finds the value from
        // before the store.
        c.write(at, r);
        logic8(c, r);
    }
    template <bool B> [[gnu::always_inline]] void eorAcc(uint8_t m)
    {
        const uint8_t r = acc<B>(c) ^ m;
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <bool B> [[gnu::always_inline]] void orAcc(uint8_t m)
    {
        const uint8_t r = acc<B>(c) | m;
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <bool B> [[gnu::always_inline]] void adcAcc(uint8_t m)
    {
        // C brings in the carry of the byte below: after 0xFF + 0x01 has set it, ADC of 0x00 to
        // 0x00 gives 0x01.
        setAcc<B>(c, add8(c, acc<B>(c), m, c.cc & C));
    }
    template <bool B> [[gnu::always_inline]] void addAcc(uint8_t m)
    {
        setAcc<B>(c, add8(c, acc<B>(c), m, 0));
    }

    // --- 16-bit operations, on the operand m

    [[gnu::always_inline]] void subd(uint16_t m) { c.dd = sub16(c, w(c.dd), m); }
    [[gnu::always_inline]] void addd(uint16_t m) { c.dd = add16(c, w(c.dd), m); }
    // R is a pointer to member fixed at compile time, so one template serves D, X, Y, U and S. The
    // difference is dropped and the register is not changed.
    template <uint32_t mc6809::*R> [[gnu::always_inline]] void cmp16(uint16_t m) { sub16(c, w(c.*R), m); }
    template <uint32_t mc6809::*R> [[gnu::always_inline]] void ld16(uint16_t v)
    {
        // An indexed load from the same register, such as LDX ,X++, has already incremented it
        // here; the loaded value replaces that.
        c.*R = v;
        logic16(c, v);
    }
    template <uint32_t mc6809::*R> [[gnu::always_inline]] void st16(uint16_t at)
    {
        // v is taken once, so both bytes and the flags come from the same value. The high byte is
        // written first, and the second address wraps after 0xFFFF.
        const uint16_t v = w(c.*R);
        c.write(at, static_cast<uint8_t>(v >> 8));
        c.write(w(at + 1u), static_cast<uint8_t>(v));
        logic16(c, v);
    }
    // Loading S tells the core the program has a stack: NMI may now be taken.
    [[gnu::always_inline]] void lds(uint16_t v)
    {
        // N, Z and V are set as by other loads, unlike in leas, which leaves cc alone.
        ld16<&mc6809::s>(v);
        c.int_state |= NmiArmed;
    }

    // --- stack

    [[gnu::always_inline]] void push8(uint32_t& sp, uint8_t v)
    {
        // The pointer stands on the last byte stacked, so it moves down before a write, and pull8
        // moves it up after a read. From 0x0000 it wraps to 0xFFFF.
        sp = (sp - 1) & 0xFFFF;
        c.write(w(sp), v);
    }
    // v is read again after the first write, so that nothing is held across the call: a value
    // held there takes a register every instruction saves and restores.
    [[gnu::always_inline]] void push16(uint32_t& sp, const uint32_t& v)
    {
        // Low byte first on a stack that grows down leaves the word high byte first in memory:
        // 0x1234 pushed from 0x0200 puts 0x34 at 0x01FF and 0x12 at 0x01FE. v must not refer to sp
        // itself, which changes between the two calls.
        push8(sp, lo(v));
        push8(sp, lo(v >> 8));
    }
    [[gnu::always_inline]] uint8_t pull8(uint32_t& sp)
    {
        // On a listed page this reads the page directly while push8 still calls write, so the page
        // has to show what write stores.
        const uint8_t v = rd(w(sp));
        sp = (sp + 1) & 0xFFFF;
        return v;
    }
    [[gnu::always_inline]] uint16_t pull16(uint32_t& sp)
    {
        const uint16_t hi = pull8(sp);
        return static_cast<uint16_t>((hi << 8) | pull8(sp));
    }
    // `other` is the stack pointer not in use: U for PSHS, S for PSHU.
    [[gnu::always_inline]] void pushRegs(uint32_t& sp, uint32_t& other)
    {
        // The postbyte is fetched first, so a stacked PC points past the instruction. Registers go
        // from bit 7 down to bit 0, which leaves CC at the lowest address.
        const uint8_t post = fetch();
        if (post & 0x80)
            push16(sp, c.pc);
        if (post & 0x40)
            push16(sp, other);
        if (post & 0x20)
            push16(sp, c.y);
        if (post & 0x10)
            push16(sp, c.x);
        if (post & 0x08)
            push8(sp, lo(c.dp >> 8));
        if (post & 0x04)
            push8(sp, c.b());
        if (post & 0x02)
            push8(sp, c.a());
        if (post & 0x01)
            push8(sp, c.cc);
        // PSHS with postbyte 0x36 thus takes its base of 5 plus 6, in all 11 cycles.
        c.cycles += stackedBytes[post];
    }
    [[gnu::always_inline]] void pullRegs(uint32_t& sp, uint32_t& other)
    {
        // Registers come back from bit 0 up to bit 7, the reverse of pushRegs; any other order
        // would hand the bytes to the wrong registers.
        const uint8_t post = fetch();
        if (post & 0x01)
            c.cc = pull8(sp);
        if (post & 0x02)
            c.setA(pull8(sp));
        if (post & 0x04)
            c.setB(pull8(sp));
        // The byte goes back to bits 8 to 15, where direct expects the page.
        if (post & 0x08)
            c.dp = uint32_t(pull8(sp)) << 8;
        if (post & 0x10)
            c.x = pull16(sp);
        if (post & 0x20)
            c.y = pull16(sp);
        if (post & 0x40)
            other = pull16(sp);
        // PC comes last, so a pull that includes it restores the other registers and returns in
        // one instruction.
        if (post & 0x80)
            jumpTo(pull16(sp));
        c.cycles += stackedBytes[post];
    }

    // --- branches

    template <int Cond> [[gnu::always_inline]] static bool condition(uint8_t cc)
    {
        // Cond is the low four bits of the opcode: the upper three choose the test and bit 0 the
        // outcome that branches. BLT is 0x2D, so Cond 13 gives case 6 and needs n != v to be true;
        // BGE, with 12, needs it to be false.
        const bool n = cc & N, z = cc & Z, v = cc & V, cy = cc & C;
        switch (Cond >> 1) {
        case 0: return !(Cond & 1);                      // BRA, BRN
        case 1: return (cy || z) == bool(Cond & 1);      // BHI, BLS
        case 2: return cy == bool(Cond & 1);             // BCC, BCS
        case 3: return z == bool(Cond & 1);              // BNE, BEQ
        case 4: return v == bool(Cond & 1);              // BVC, BVS
        case 5: return n == bool(Cond & 1);              // BPL, BMI
        case 6: return (n != v) == bool(Cond & 1);       // BGE, BLT
        default: return (z || n != v) == bool(Cond & 1); // BGT, BLE
        }
    }
    template <int Cond> [[gnu::always_inline]] void branch()
    {
        // Fetched before the test, because pc has to pass the operand even when the branch is not
        // taken. A branch at 0x1000 with offset 0xFE, or -2, counts from 0x1002 and returns to
        // itself.
        const int8_t off = static_cast<int8_t>(fetch());
        if (condition<Cond>(c.cc))
            jumpTo(c.pc + off);
    }
    template <int Cond> [[gnu::always_inline]] void longBranch()
    {
        // A 16-bit offset needs no sign extension, as jumpTo cuts the sum: 0x1004 + 0xFFFC gives
        // 0x1000.
        const uint16_t off = fetchWord();
        if (condition<Cond>(c.cc)) {
            jumpTo(c.pc + off);
            // Raises the untaken cost of 5 in page2Cycles to 6.
            c.cycles += 1;
        }
    }
    [[gnu::always_inline]] void longBranchAlways()
    {
        // LBRA has a page 0 opcode of its own and no condition, so the table holds its full cost.
        const uint16_t off = fetchWord();
        jumpTo(c.pc + off);
    }
    [[gnu::always_inline]] void bsr()
    {
        // Fetching the offset first makes the pushed pc the address after the instruction, where
        // RTS continues. The push does not change pc, so the target is counted from there too.
        const int8_t off = static_cast<int8_t>(fetch());
        push16(c.s, c.pc);
        jumpTo(c.pc + off);
    }
    [[gnu::always_inline]] void lbsr()
    {
        const uint16_t off = fetchWord();
        push16(c.s, c.pc);
        jumpTo(c.pc + off);
    }
    // The addressing mode leaves the target in ea as well; taken from there after the pushes, it
    // is not held across them.
    [[gnu::always_inline]] void jsr(uint16_t)
    {
        // The address was worked out as the argument of this call, so pc is already past the
        // operand. A form that changes S, such as ,S++, has done so by now, and the return address
        // goes below the new S.
        push16(c.s, c.pc);
        jumpTo(c.ea);
    }

    // --- inherent and register operations

    static void daa(mc6809& c)
    {
        // Corrects A after an addition of packed decimal digits: 0x19 + 0x28 leaves 0x41 with H
        // set, so 0x06 is added and A becomes 0x47.
        const uint8_t a = c.a();
        const unsigned low = a & 0x0F, high = a >> 4;
        unsigned fix = 0;
        if (low > 9 || (c.cc & H))
            fix |= 0x06;
        // The middle test covers a 9 that the low correction will carry into: 0x9A gets 0x66, the
        // sum is 0x100, and A becomes 0 with Z and C set.
        if (high > 9 || (high > 8 && low > 9) || (c.cc & C))
            fix |= 0x60;
        const unsigned r = a + fix;
        const uint8_t r8 = lo(r);
        // C is absent from the cleared bits, so a carry left by the addition survives and the
        // correction can only add one.
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | ((r8 & 0x80) >> 4) | (r8 == 0 ? Z : 0) |
                                    ((r >> 8) & 1));
        c.setA(r8);
    }
    static void sex(mc6809& c)
    {
        // Going through int8_t spreads bit 7 of B over A: 0x80 gives 0xFF80 and 0x7F gives 0x007F.
        const uint16_t d = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c.b())));
        c.dd = d;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z)) | ((d & 0x8000) >> 12) | (d == 0 ? Z : 0));
    }
    static void mul(mc6809& c)
    {
        // The product is unsigned and at most 0xFE01, so it fits in D.
        const uint16_t d = static_cast<uint16_t>(c.a() * c.b());
        c.dd = d;
        // C is bit 7 of the product, so that ADCA #0 can round the high byte. 0x10 times 0x08 is
        // 0x0080: C is set, and the rounding would make A 1.
        c.cc = static_cast<uint8_t>((c.cc & ~(Z | C)) | (d == 0 ? Z : 0) | ((d >> 7) & 1));
    }
    // B is added unsigned, unlike the signed B offset of indexed addressing, and no flag changes.
    static void abx(mc6809& c) { c.x = w(c.x + c.b()); }
    [[gnu::always_inline]] void sync()
    {
        // Stay on the SYNC opcode until an interrupt line or call steps past it.
        c.int_state |= WaitSync;
        // Each later execute fetches the same opcode again and returns 2 cycles, so time passes
        // for the board during the wait.
        jumpTo(c.pc - 1);
    }
    [[gnu::always_inline]] void cwai()
    {
        c.cc &= fetch();
        c.pushEntireState();
        c.int_state |= WaitCwai;
    }
    [[gnu::always_inline]] void swi(uint16_t vector, uint8_t mask)
    {
        c.pushEntireState();
        c.cc |= mask;
        jumpTo(busWord(vector));
    }
    [[gnu::always_inline]] void rti()
    {
        // CC has to come first, since its E bit says what else was stacked. A FIRQ entry that
        // stacked just PC and CC leaves E clear, and the block is skipped.
        c.cc = pull8(c.s);
        if (c.cc & CC_E) {
            c.setA(pull8(c.s));
            c.setB(pull8(c.s));
            c.dp = uint32_t(pull8(c.s)) << 8;
            c.x = pull16(c.s);
            c.y = pull16(c.s);
            c.u = pull16(c.s);
            // A, B and DP are one byte each and X, Y and U two each: 9 bytes more, which brings
            // the base of 6 to 15.
            c.cycles += 9;
        }
        jumpTo(pull16(c.s));
    }
    [[gnu::always_inline]] void leax(uint16_t at)
    {
        c.x = at;
        // Z alone is set, so a loop can count with LEAX or LEAY and test for zero. LEAS and LEAU
        // leave cc untouched.
        c.cc = static_cast<uint8_t>((c.cc & ~Z) | (c.x == 0 ? Z : 0));
    }
    [[gnu::always_inline]] void leay(uint16_t at)
    {
        c.y = at;
        c.cc = static_cast<uint8_t>((c.cc & ~Z) | (c.y == 0 ? Z : 0));
    }
    [[gnu::always_inline]] void leas(uint16_t at)
    {
        c.s = at;
        c.int_state |= NmiArmed;
    }

    // A register of TFR or EXG read as 16 bits. The 8-bit registers read with a high byte of
    // 0xFF, except CC and DP when the source code is an 8-bit one, which fill both halves.
    static uint16_t transferValue(const mc6809& c, unsigned code, uint8_t post)
    {
        // Bit 7 of the postbyte is set when the first register has an 8-bit code. With CC at 0x50,
        // TFR CC,X (postbyte 0xA1) reads 0x5050, while CC as the second register of EXG X,CC
        // (0x1A) reads 0xFF50.
        switch (code) {
        case 0: return w(c.dd);
        case 1: return w(c.x);
        case 2: return w(c.y);
        case 3: return w(c.u);
        case 4: return w(c.s);
        case 5: return w(c.pc);
        case 8: return static_cast<uint16_t>(0xFF00 | c.a());
        case 9: return static_cast<uint16_t>(0xFF00 | c.b());
        case 10: return static_cast<uint16_t>((post & 0x80) ? c.cc * 0x101 : 0xFF00 | c.cc);
        case 11: {
            const unsigned v = lo(c.dp >> 8);
            return static_cast<uint16_t>((post & 0x80) ? v * 0x101 : 0xFF00 | v);
        }
        // Unassigned codes read as all ones; as destinations, setTransfer ignores them.
        default: return 0xFFFF;
        }
    }
    static void setTransfer(mc6809& c, unsigned code, uint16_t v)
    {
        // An 8-bit destination takes the low byte whatever the source, so TFR X,A copies the low
        // half of X.
        switch (code) {
        case 0: c.dd = v; break;
        case 1: c.x = v; break;
        case 2: c.y = v; break;
        case 3: c.u = v; break;
        case 4: c.s = v; break;
        // A write to PC acts as a jump. It needs no mask, since v is already 16 bits wide.
        case 5: c.pc = v; break;
        case 8: c.setA(lo(v)); break;
        case 9: c.setB(lo(v)); break;
        case 10: c.cc = lo(v); break;
        case 11: c.dp = uint32_t(lo(v)) << 8; break;
        default: break;
        }
    }
    // TFR and EXG work on the core's registers, the program counter included.
    static void tfr(mc6809& c, uint8_t post)
    {
        const unsigned to = post & 0x0F;
        // The postbyte is already fetched, so PC as a source reads as the address of the next
        // instruction.
        setTransfer(c, to, transferValue(c, post >> 4, post));
        if (to == 4)
            c.int_state |= NmiArmed;
    }
    static void exg(mc6809& c, uint8_t post)
    {
        const unsigned first = post >> 4, second = post & 0x0F;
        // Both values are read before either is stored, or the second would pick up the first
        // one's store. Where the registers overlap, as in EXG A,D, the first one is stored last
        // and keeps its value.
        const uint16_t v1 = transferValue(c, first, post);
        const uint16_t v2 = transferValue(c, second, post);
        setTransfer(c, second, v1);
        setTransfer(c, first, v2);
    }

    // One instruction, inlined into each board'c.s execute.
    [[gnu::always_inline]] static int32_t run(Bus& c)
    {
        // During a CWAI wait nothing is fetched and pc stays put; each call reports 2 cycles until
        // an interrupt entry clears the bit.
        if (c.int_state & WaitCwai) {
            c.cycles = 2;
            return 2;
        }
        using E = Exec;
        E e{c};
        const uint8_t op = e.fetch();
        // Keeps the first opcode byte, so after a prefix it stays at 0x10 or 0x11.
        c.ireg = op;
        // Assigned, not added, which drops the last count. A board that wants the entry cycles
        // added by checkInterrupts has to read them before the next execute.
        c.cycles = page0Cycles[op];
        switch (op) {
        // The addressing helper runs as the argument, so its fetches and register changes are done
        // before the operand is read.
        case 0x00: e.modify<E::neg>(e.direct()); break;
        case 0x60: e.modify<E::neg>(e.indexed()); break;
        case 0x70: e.modify<E::neg>(e.extended()); break;
        case 0x03: e.modify<E::com>(e.direct()); break;
        case 0x63: e.modify<E::com>(e.indexed()); break;
        case 0x73: e.modify<E::com>(e.extended()); break;
        case 0x04: e.modify<E::lsr>(e.direct()); break;
        case 0x64: e.modify<E::lsr>(e.indexed()); break;
        case 0x74: e.modify<E::lsr>(e.extended()); break;
        case 0x06: e.modify<E::ror>(e.direct()); break;
        case 0x66: e.modify<E::ror>(e.indexed()); break;
        case 0x76: e.modify<E::ror>(e.extended()); break;
        case 0x07: e.modify<E::asr>(e.direct()); break;
        case 0x67: e.modify<E::asr>(e.indexed()); break;
        case 0x77: e.modify<E::asr>(e.extended()); break;
        case 0x08: e.modify<E::asl>(e.direct()); break;
        case 0x68: e.modify<E::asl>(e.indexed()); break;
        case 0x78: e.modify<E::asl>(e.extended()); break;
        case 0x09: e.modify<E::rol>(e.direct()); break;
        case 0x69: e.modify<E::rol>(e.indexed()); break;
        case 0x79: e.modify<E::rol>(e.extended()); break;
        case 0x0A: e.modify<E::dec>(e.direct()); break;
        case 0x6A: e.modify<E::dec>(e.indexed()); break;
        case 0x7A: e.modify<E::dec>(e.extended()); break;
        case 0x0C: e.modify<E::inc>(e.direct()); break;
        case 0x6C: e.modify<E::inc>(e.indexed()); break;
        case 0x7C: e.modify<E::inc>(e.extended()); break;
        // Memory TST uses logic8 directly instead of modify, so nothing is written back.
        case 0x0D: E::logic8(c, e.rd(e.direct())); break;
        case 0x6D: E::logic8(c, e.rd(e.indexed())); break;
        case 0x7D: E::logic8(c, e.rd(e.extended())); break;
        // JMP takes the effective address itself as the target and reads no operand there.
        case 0x0E: e.jumpTo(e.direct()); break;
        case 0x6E: e.jumpTo(e.indexed()); break;
        case 0x7E: e.jumpTo(e.extended()); break;
        case 0x0F: e.clear(e.direct()); break;
        case 0x6F: e.clear(e.indexed()); break;
        case 0x7F: e.clear(e.extended()); break;
        case 0x12: break; // NOP
        case 0x13: e.sync(); break;
        case 0x16: e.longBranchAlways(); break;
        case 0x17: e.lbsr(); break;
        case 0x19: E::daa(c); break;
        // ORCC sets the flags whose mask bits are 1 and ANDCC clears those whose bits are 0: ANDCC
        // with 0xEF clears I.
        case 0x1A: c.cc |= e.fetch(); break;
        case 0x1C: c.cc &= e.fetch(); break;
        case 0x1D: E::sex(c); break;
        case 0x1E: E::exg(c, e.fetch()); break;
        case 0x1F: E::tfr(c, e.fetch()); break;
        // The template argument is the low digit of the opcode, which condition takes apart.
        case 0x20: e.branch<0>(); break;
        case 0x21: e.branch<1>(); break;
        case 0x22: e.branch<2>(); break;
        case 0x23: e.branch<3>(); break;
        case 0x24: e.branch<4>(); break;
        case 0x25: e.branch<5>(); break;
        case 0x26: e.branch<6>(); break;
        case 0x27: e.branch<7>(); break;
        case 0x28: e.branch<8>(); break;
        case 0x29: e.branch<9>(); break;
        case 0x2A: e.branch<10>(); break;
        case 0x2B: e.branch<11>(); break;
        case 0x2C: e.branch<12>(); break;
        case 0x2D: e.branch<13>(); break;
        case 0x2E: e.branch<14>(); break;
        case 0x2F: e.branch<15>(); break;
        case 0x30: e.leax(e.indexed()); break;
        case 0x31: e.leay(e.indexed()); break;
        case 0x32: e.leas(e.indexed()); break;
        case 0x33: c.u = e.indexed(); break;
        case 0x34: e.pushRegs(c.s, c.u); break;
        case 0x35: e.pullRegs(c.s, c.u); break;
        case 0x36: e.pushRegs(c.u, c.s); break;
        case 0x37: e.pullRegs(c.u, c.s); break;
        // RTS pulls the two bytes that bsr, lbsr or jsr pushed.
        case 0x39: e.jumpTo(e.pull16(c.s)); break;
        case 0x3A: E::abx(c); break;
        case 0x3B: e.rti(); break;
        case 0x3C: e.cwai(); break;
        case 0x3D: E::mul(c); break;
        // SWI masks IRQ and FIRQ, while SWI2 and SWI3 pass 0 and leave both masks as they are.
        case 0x3F: e.swi(vectorSwi, CC_I | CC_F); break;
        case 0x40: e.modifyAcc<E::neg, false>(); break;
        case 0x43: e.modifyAcc<E::com, false>(); break;
        case 0x44: e.modifyAcc<E::lsr, false>(); break;
        case 0x46: e.modifyAcc<E::ror, false>(); break;
        case 0x47: e.modifyAcc<E::asr, false>(); break;
        case 0x48: e.modifyAcc<E::asl, false>(); break;
        case 0x49: e.modifyAcc<E::rol, false>(); break;
        case 0x4A: e.modifyAcc<E::dec, false>(); break;
        case 0x4C: e.modifyAcc<E::inc, false>(); break;
        case 0x4D: e.modifyAcc<E::tst, false>(); break;
        case 0x4F: e.modifyAcc<E::clr, false>(); break;
        case 0x50: e.modifyAcc<E::neg, true>(); break;
        case 0x53: e.modifyAcc<E::com, true>(); break;
        case 0x54: e.modifyAcc<E::lsr, true>(); break;
        case 0x56: e.modifyAcc<E::ror, true>(); break;
        case 0x57: e.modifyAcc<E::asr, true>(); break;
        case 0x58: e.modifyAcc<E::asl, true>(); break;
        case 0x59: e.modifyAcc<E::rol, true>(); break;
        case 0x5A: e.modifyAcc<E::dec, true>(); break;
        case 0x5C: e.modifyAcc<E::inc, true>(); break;
        case 0x5D: e.modifyAcc<E::tst, true>(); break;
        case 0x5F: e.modifyAcc<E::clr, true>(); break;
        // From here the forms come as immediate, direct, indexed and extended. An immediate
        // operand is taken by fetch, so reading it also moves pc past it.
        case 0x80: e.subAcc<false>(e.fetch()); break;
        case 0x90: e.subAcc<false>(e.rd(e.direct())); break;
        case 0xA0: e.subAcc<false>(e.rd(e.indexed())); break;
        case 0xB0: e.subAcc<false>(e.rd(e.extended())); break;
        case 0x81: e.cmpAcc<false>(e.fetch()); break;
        case 0x91: e.cmpAcc<false>(e.rd(e.direct())); break;
        case 0xA1: e.cmpAcc<false>(e.rd(e.indexed())); break;
        case 0xB1: e.cmpAcc<false>(e.rd(e.extended())); break;
        case 0x82: e.sbcAcc<false>(e.fetch()); break;
        case 0x92: e.sbcAcc<false>(e.rd(e.direct())); break;
        case 0xA2: e.sbcAcc<false>(e.rd(e.indexed())); break;
        case 0xB2: e.sbcAcc<false>(e.rd(e.extended())); break;
        case 0x83: e.subd(e.fetchWord()); break;
        case 0x93: e.subd(e.rdWord(e.direct())); break;
        case 0xA3: e.subd(e.rdWord(e.indexed())); break;
        case 0xB3: e.subd(e.rdWord(e.extended())); break;
        case 0x84: e.andAcc<false>(e.fetch()); break;
        case 0x94: e.andAcc<false>(e.rd(e.direct())); break;
        case 0xA4: e.andAcc<false>(e.rd(e.indexed())); break;
        case 0xB4: e.andAcc<false>(e.rd(e.extended())); break;
        case 0x85: e.bitAcc<false>(e.fetch()); break;
        case 0x95: e.bitAcc<false>(e.rd(e.direct())); break;
        case 0xA5: e.bitAcc<false>(e.rd(e.indexed())); break;
        case 0xB5: e.bitAcc<false>(e.rd(e.extended())); break;
        case 0x86: e.ldAcc<false>(e.fetch()); break;
        case 0x96: e.ldAcc<false>(e.rd(e.direct())); break;
        case 0xA6: e.ldAcc<false>(e.rd(e.indexed())); break;
        case 0xB6: e.ldAcc<false>(e.rd(e.extended())); break;
        // Stores get the address and not the value there, so the location is written without being
        // read.
        case 0x97: e.stAcc<false>(e.direct()); break;
        case 0xA7: e.stAcc<false>(e.indexed()); break;
        case 0xB7: e.stAcc<false>(e.extended()); break;
        case 0x88: e.eorAcc<false>(e.fetch()); break;
        case 0x98: e.eorAcc<false>(e.rd(e.direct())); break;
        case 0xA8: e.eorAcc<false>(e.rd(e.indexed())); break;
        case 0xB8: e.eorAcc<false>(e.rd(e.extended())); break;
        case 0x89: e.adcAcc<false>(e.fetch()); break;
        case 0x99: e.adcAcc<false>(e.rd(e.direct())); break;
        case 0xA9: e.adcAcc<false>(e.rd(e.indexed())); break;
        case 0xB9: e.adcAcc<false>(e.rd(e.extended())); break;
        case 0x8A: e.orAcc<false>(e.fetch()); break;
        case 0x9A: e.orAcc<false>(e.rd(e.direct())); break;
        case 0xAA: e.orAcc<false>(e.rd(e.indexed())); break;
        case 0xBA: e.orAcc<false>(e.rd(e.extended())); break;
        case 0x8B: e.addAcc<false>(e.fetch()); break;
        case 0x9B: e.addAcc<false>(e.rd(e.direct())); break;
        case 0xAB: e.addAcc<false>(e.rd(e.indexed())); break;
        case 0xBB: e.addAcc<false>(e.rd(e.extended())); break;
        case 0x8C: e.cmp16<&mc6809::x>(e.fetchWord()); break;
        case 0x9C: e.cmp16<&mc6809::x>(e.rdWord(e.direct())); break;
        case 0xAC: e.cmp16<&mc6809::x>(e.rdWord(e.indexed())); break;
        case 0xBC: e.cmp16<&mc6809::x>(e.rdWord(e.extended())); break;
        case 0x8D: e.bsr(); break;
        case 0x9D: e.jsr(e.direct()); break;
        case 0xAD: e.jsr(e.indexed()); break;
        case 0xBD: e.jsr(e.extended()); break;
        case 0x8E: e.ld16<&mc6809::x>(e.fetchWord()); break;
        case 0x9E: e.ld16<&mc6809::x>(e.rdWord(e.direct())); break;
        case 0xAE: e.ld16<&mc6809::x>(e.rdWord(e.indexed())); break;
        case 0xBE: e.ld16<&mc6809::x>(e.rdWord(e.extended())); break;
        case 0x9F: e.st16<&mc6809::x>(e.direct()); break;
        case 0xAF: e.st16<&mc6809::x>(e.indexed()); break;
        case 0xBF: e.st16<&mc6809::x>(e.extended()); break;
        case 0xC0: e.subAcc<true>(e.fetch()); break;
        case 0xD0: e.subAcc<true>(e.rd(e.direct())); break;
        case 0xE0: e.subAcc<true>(e.rd(e.indexed())); break;
        case 0xF0: e.subAcc<true>(e.rd(e.extended())); break;
        case 0xC1: e.cmpAcc<true>(e.fetch()); break;
        case 0xD1: e.cmpAcc<true>(e.rd(e.direct())); break;
        case 0xE1: e.cmpAcc<true>(e.rd(e.indexed())); break;
        case 0xF1: e.cmpAcc<true>(e.rd(e.extended())); break;
        case 0xC2: e.sbcAcc<true>(e.fetch()); break;
        case 0xD2: e.sbcAcc<true>(e.rd(e.direct())); break;
        case 0xE2: e.sbcAcc<true>(e.rd(e.indexed())); break;
        case 0xF2: e.sbcAcc<true>(e.rd(e.extended())); break;
        case 0xC3: e.addd(e.fetchWord()); break;
        case 0xD3: e.addd(e.rdWord(e.direct())); break;
        case 0xE3: e.addd(e.rdWord(e.indexed())); break;
        case 0xF3: e.addd(e.rdWord(e.extended())); break;
        case 0xC4: e.andAcc<true>(e.fetch()); break;
        case 0xD4: e.andAcc<true>(e.rd(e.direct())); break;
        case 0xE4: e.andAcc<true>(e.rd(e.indexed())); break;
        case 0xF4: e.andAcc<true>(e.rd(e.extended())); break;
        case 0xC5: e.bitAcc<true>(e.fetch()); break;
        case 0xD5: e.bitAcc<true>(e.rd(e.direct())); break;
        case 0xE5: e.bitAcc<true>(e.rd(e.indexed())); break;
        case 0xF5: e.bitAcc<true>(e.rd(e.extended())); break;
        case 0xC6: e.ldAcc<true>(e.fetch()); break;
        case 0xD6: e.ldAcc<true>(e.rd(e.direct())); break;
        case 0xE6: e.ldAcc<true>(e.rd(e.indexed())); break;
        case 0xF6: e.ldAcc<true>(e.rd(e.extended())); break;
        case 0xD7: e.stAcc<true>(e.direct()); break;
        case 0xE7: e.stAcc<true>(e.indexed()); break;
        case 0xF7: e.stAcc<true>(e.extended()); break;
        case 0xC8: e.eorAcc<true>(e.fetch()); break;
        case 0xD8: e.eorAcc<true>(e.rd(e.direct())); break;
        case 0xE8: e.eorAcc<true>(e.rd(e.indexed())); break;
        case 0xF8: e.eorAcc<true>(e.rd(e.extended())); break;
        case 0xC9: e.adcAcc<true>(e.fetch()); break;
        case 0xD9: e.adcAcc<true>(e.rd(e.direct())); break;
        case 0xE9: e.adcAcc<true>(e.rd(e.indexed())); break;
        case 0xF9: e.adcAcc<true>(e.rd(e.extended())); break;
        case 0xCA: e.orAcc<true>(e.fetch()); break;
        case 0xDA: e.orAcc<true>(e.rd(e.direct())); break;
        case 0xEA: e.orAcc<true>(e.rd(e.indexed())); break;
        case 0xFA: e.orAcc<true>(e.rd(e.extended())); break;
        case 0xCB: e.addAcc<true>(e.fetch()); break;
        case 0xDB: e.addAcc<true>(e.rd(e.direct())); break;
        case 0xEB: e.addAcc<true>(e.rd(e.indexed())); break;
        case 0xFB: e.addAcc<true>(e.rd(e.extended())); break;
        // D is dd as a whole, so one load sets A from the first byte and B from the second.
        case 0xCC: e.ld16<&mc6809::dd>(e.fetchWord()); break;
        case 0xDC: e.ld16<&mc6809::dd>(e.rdWord(e.direct())); break;
        case 0xEC: e.ld16<&mc6809::dd>(e.rdWord(e.indexed())); break;
        case 0xFC: e.ld16<&mc6809::dd>(e.rdWord(e.extended())); break;
        case 0xDD: e.st16<&mc6809::dd>(e.direct()); break;
        case 0xED: e.st16<&mc6809::dd>(e.indexed()); break;
        case 0xFD: e.st16<&mc6809::dd>(e.extended()); break;
        case 0xCE: e.ld16<&mc6809::u>(e.fetchWord()); break;
        case 0xDE: e.ld16<&mc6809::u>(e.rdWord(e.direct())); break;
        case 0xEE: e.ld16<&mc6809::u>(e.rdWord(e.indexed())); break;
        case 0xFE: e.ld16<&mc6809::u>(e.rdWord(e.extended())); break;
        case 0xDF: e.st16<&mc6809::u>(e.direct()); break;
        case 0xEF: e.st16<&mc6809::u>(e.indexed()); break;
        case 0xFF: e.st16<&mc6809::u>(e.extended()); break;
        // The prefix pages count their own c.cycles; the prefix adds none, and a prefix after a prefix
        // is undefined.
        case 0x10: {
            const uint8_t op2 = e.fetch();
            // Replaces the 0 that page0Cycles gives for the prefix. An opcode missing from the
            // table leaves 0 cycles, with pc past both bytes.
            c.cycles = page2Cycles[op2];
            switch (op2) {
            case 0x21: e.longBranch<1>(); break;
            case 0x22: e.longBranch<2>(); break;
            case 0x23: e.longBranch<3>(); break;
            case 0x24: e.longBranch<4>(); break;
            case 0x25: e.longBranch<5>(); break;
            case 0x26: e.longBranch<6>(); break;
            case 0x27: e.longBranch<7>(); break;
            case 0x28: e.longBranch<8>(); break;
            case 0x29: e.longBranch<9>(); break;
            case 0x2A: e.longBranch<10>(); break;
            case 0x2B: e.longBranch<11>(); break;
            case 0x2C: e.longBranch<12>(); break;
            case 0x2D: e.longBranch<13>(); break;
            case 0x2E: e.longBranch<14>(); break;
            case 0x2F: e.longBranch<15>(); break;
            case 0x3F: e.swi(vectorSwi2, 0); break;
            case 0x83: e.cmp16<&mc6809::dd>(e.fetchWord()); break;
            case 0x93: e.cmp16<&mc6809::dd>(e.rdWord(e.direct())); break;
            case 0xA3: e.cmp16<&mc6809::dd>(e.rdWord(e.indexed())); break;
            case 0xB3: e.cmp16<&mc6809::dd>(e.rdWord(e.extended())); break;
            case 0x8C: e.cmp16<&mc6809::y>(e.fetchWord()); break;
            case 0x9C: e.cmp16<&mc6809::y>(e.rdWord(e.direct())); break;
            case 0xAC: e.cmp16<&mc6809::y>(e.rdWord(e.indexed())); break;
            case 0xBC: e.cmp16<&mc6809::y>(e.rdWord(e.extended())); break;
            case 0x8E: e.ld16<&mc6809::y>(e.fetchWord()); break;
            case 0x9E: e.ld16<&mc6809::y>(e.rdWord(e.direct())); break;
            case 0xAE: e.ld16<&mc6809::y>(e.rdWord(e.indexed())); break;
            case 0xBE: e.ld16<&mc6809::y>(e.rdWord(e.extended())); break;
            case 0x9F: e.st16<&mc6809::y>(e.direct()); break;
            case 0xAF: e.st16<&mc6809::y>(e.indexed()); break;
            case 0xBF: e.st16<&mc6809::y>(e.extended()); break;
            // Goes through lds and not ld16, since loading S also arms NMI.
            case 0xCE: e.lds(e.fetchWord()); break;
            case 0xDE: e.lds(e.rdWord(e.direct())); break;
            case 0xEE: e.lds(e.rdWord(e.indexed())); break;
            case 0xFE: e.lds(e.rdWord(e.extended())); break;
            case 0xDF: e.st16<&mc6809::s>(e.direct()); break;
            case 0xEF: e.st16<&mc6809::s>(e.indexed()); break;
            case 0xFF: e.st16<&mc6809::s>(e.extended()); break;
            default: break;
            }
            break;
        }
        case 0x11: {
            const uint8_t op2 = e.fetch();
            // As on the 0x10 page, the base count has to be in place before the addressing helpers
            // add to it.
            c.cycles = page3Cycles[op2];
            switch (op2) {
            case 0x3F: e.swi(vectorSwi3, 0); break;
            case 0x83: e.cmp16<&mc6809::u>(e.fetchWord()); break;
            case 0x93: e.cmp16<&mc6809::u>(e.rdWord(e.direct())); break;
            case 0xA3: e.cmp16<&mc6809::u>(e.rdWord(e.indexed())); break;
            case 0xB3: e.cmp16<&mc6809::u>(e.rdWord(e.extended())); break;
            case 0x8C: e.cmp16<&mc6809::s>(e.fetchWord()); break;
            case 0x9C: e.cmp16<&mc6809::s>(e.rdWord(e.direct())); break;
            case 0xAC: e.cmp16<&mc6809::s>(e.rdWord(e.indexed())); break;
            case 0xBC: e.cmp16<&mc6809::s>(e.rdWord(e.extended())); break;
            default: break;
            }
            break;
        }
        default: break; // undefined: no effect, no cycles
        }
        // Read from the core at the end, so that the extras of addressing, stack and branch
        // handlers are included.
        return c.cycles;
    }
};

// Aligned to a cache line, so that the layout of the dispatch and its hot cases stays the same
// whatever the linker puts before it: a shift of a few bytes moved the instruction rate by 4%.
template <class Board> [[gnu::aligned(64)]] int32_t mc6809::executeOn(Board& board)
{
    // Exec is private to mc6809, so a board reaches the instruction set through this function.
    return Exec<Board>::run(board);
}
