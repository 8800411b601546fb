#include "cpu/mc6809.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

enum Mode { Imm, Dir, Idx, Ext };

// MC6809 data sheet cycle counts, before indexed extras, pushed or pulled bytes, a taken long
// branch and the entire state pulled by RTI. Undefined opcodes take none.
// clang-format off
constexpr std::array<uint8_t, 256> page0Cycles = {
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
    std::array<uint8_t, 256> t{};
    for (const auto& e : entries)
        t[e.first] = e.second;
    return t;
}

constexpr std::array<uint8_t, 256> page2Cycles = cycleTable({
    {0x21, 5}, {0x22, 5}, {0x23, 5}, {0x24, 5}, {0x25, 5}, {0x26, 5}, {0x27, 5}, {0x28, 5},
    {0x29, 5}, {0x2A, 5}, {0x2B, 5}, {0x2C, 5}, {0x2D, 5}, {0x2E, 5}, {0x2F, 5}, {0x3F, 20},
    {0x83, 5}, {0x8C, 5}, {0x8E, 4}, {0x93, 7}, {0x9C, 7}, {0x9E, 6}, {0x9F, 6}, {0xA3, 7},
    {0xAC, 7}, {0xAE, 6}, {0xAF, 6}, {0xB3, 8}, {0xBC, 8}, {0xBE, 7}, {0xBF, 7}, {0xCE, 4},
    {0xDE, 6}, {0xDF, 6}, {0xEE, 6}, {0xEF, 6}, {0xFE, 7}, {0xFF, 7},
});

constexpr std::array<uint8_t, 256> page3Cycles = cycleTable({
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
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; ++r)
        t[r] = static_cast<uint8_t>((r & 0x80 ? mc6809::CC_N : 0) | (r == 0 ? mc6809::CC_Z : 0) |
                                    (r == overflowResult ? mc6809::CC_V : 0));
    return t;
}
constexpr std::array<uint8_t, 256> incFlags = stepFlags(0x80);
constexpr std::array<uint8_t, 256> decFlags = stepFlags(0x7F);

constexpr uint16_t vectorSwi3 = 0xFFF2;
constexpr uint16_t vectorSwi2 = 0xFFF4;
constexpr uint16_t vectorSwi = 0xFFFA;

} // namespace

struct mc6809::Exec {
    static constexpr uint8_t C = CC_C, V = CC_V, Z = CC_Z, N = CC_N, H = CC_H;

    static uint16_t w(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v); }

    [[gnu::always_inline]] static uint8_t rd(mc6809& c, uint16_t a)
    {
        // Laid out for boards without pages, for which every read is a call; a page hit out of
        // line still saves far more than its two jumps.
        if (c.readPages) [[unlikely]] {
            if (const uint8_t* page = c.readPages[a >> 8])
                return page[a & 0xFF];
        }
        return c.read(a);
    }
    static uint16_t rdWord(mc6809& c, uint16_t a)
    {
        const uint16_t hi = rd(c, a);
        return static_cast<uint16_t>((hi << 8) | rd(c, static_cast<uint16_t>(a + 1)));
    }
    [[gnu::always_inline]] static uint8_t fetch(mc6809& c)
    {
        const uint8_t v = rd(c, w(c.pc));
        c.pc = (c.pc + 1) & 0xFFFF;
        return v;
    }
    static uint16_t fetchWord(mc6809& c)
    {
        const uint16_t hi = fetch(c);
        return static_cast<uint16_t>((hi << 8) | fetch(c));
    }

    static constexpr uint32_t mc6809::*indexRegisters[4] = {&mc6809::x, &mc6809::y, &mc6809::u, &mc6809::s};
    static uint16_t indexedLong(mc6809& c, uint8_t post);
    // The 5-bit offset form inline; the others through indexedLong.
    static uint16_t indexed(mc6809& c)
    {
        const uint8_t post = fetch(c);
        if (post & 0x80)
            return indexedLong(c, post);
        const uint32_t r = c.*indexRegisters[(post >> 5) & 3];
        const uint16_t at = w(r + static_cast<uint32_t>(static_cast<int32_t>((post & 0x1F) ^ 0x10) - 0x10));
        c.cycles += 1;
        c.ea = at;
        return at;
    }

    template <Mode M> static void address(mc6809& c)
    {
        static_assert(M != Imm);
        if constexpr (M == Dir)
            c.ea = (c.dp & 0xFF00) | fetch(c);
        else if constexpr (M == Idx)
            indexed(c);
        else
            c.ea = fetchWord(c);
    }
    template <Mode M> static uint8_t operand8(mc6809& c)
    {
        if constexpr (M == Imm) {
            return fetch(c);
        } else {
            address<M>(c);
            return rd(c, w(c.ea));
        }
    }
    template <Mode M> static uint16_t operand16(mc6809& c)
    {
        if constexpr (M == Imm) {
            return fetchWord(c);
        } else {
            address<M>(c);
            return rdWord(c, w(c.ea));
        }
    }

    // --- flags

    static void logic8(mc6809& c, uint8_t r)
    {
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0));
    }
    static void logic16(mc6809& c, uint16_t r)
    {
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | ((r & 0x8000) >> 12) | (r == 0 ? Z : 0));
    }
    static uint8_t add8(mc6809& c, uint8_t a, uint8_t m, unsigned carry)
    {
        const unsigned r = a + m + carry;
        const uint8_t r8 = lo(r);
        c.cc = static_cast<uint8_t>((c.cc & ~(H | N | Z | V | C)) | (((a ^ m ^ r) & 0x10) << 1) |
                                    ((r8 & 0x80) >> 4) | (r8 == 0 ? Z : 0) |
                                    (((a ^ r) & (m ^ r) & 0x80) >> 6) | ((r >> 8) & 1));
        return r8;
    }
    // H is left alone by every subtraction.
    static uint8_t sub8(mc6809& c, uint8_t a, uint8_t m, unsigned borrow)
    {
        const unsigned r = unsigned(a) - m - borrow;
        const uint8_t r8 = lo(r);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | ((r8 & 0x80) >> 4) | (r8 == 0 ? Z : 0) |
                                    (((a ^ m) & (a ^ r) & 0x80) >> 6) | ((r >> 8) & 1));
        return r8;
    }
    static uint16_t add16(mc6809& c, uint16_t a, uint16_t m)
    {
        const uint32_t r = uint32_t(a) + m;
        const uint16_t r16 = w(r);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | ((r16 & 0x8000) >> 12) | (r16 == 0 ? Z : 0) |
                                    (((a ^ r) & (m ^ r) & 0x8000) >> 14) | ((r >> 16) & 1));
        return r16;
    }
    static uint16_t sub16(mc6809& c, uint16_t a, uint16_t m)
    {
        const uint32_t r = uint32_t(a) - m;
        const uint16_t r16 = w(r);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | ((r16 & 0x8000) >> 12) | (r16 == 0 ? Z : 0) |
                                    (((a ^ m) & (a ^ r) & 0x8000) >> 14) | ((r >> 16) & 1));
        return r16;
    }

    // --- single-operand operations, on an accumulator or a memory byte

    static uint8_t neg(mc6809& c, uint8_t m)
    {
        const uint8_t r = lo(0u - m);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0) |
                                    (m == 0x80 ? V : 0) | (m != 0 ? C : 0));
        return r;
    }
    static uint8_t com(mc6809& c, uint8_t m)
    {
        const uint8_t r = lo(~m);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0) | C);
        return r;
    }
    static uint8_t lsr(mc6809& c, uint8_t m)
    {
        const uint8_t r = m >> 1;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | (r == 0 ? Z : 0) | (m & 1));
        return r;
    }
    static uint8_t ror(mc6809& c, uint8_t m)
    {
        const uint8_t r = static_cast<uint8_t>((m >> 1) | ((c.cc & C) << 7));
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0) | (m & 1));
        return r;
    }
    static uint8_t asr(mc6809& c, uint8_t m)
    {
        const uint8_t r = static_cast<uint8_t>((m >> 1) | (m & 0x80));
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | C)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0) | (m & 1));
        return r;
    }
    static uint8_t shiftLeft(mc6809& c, uint8_t m, unsigned in)
    {
        const uint8_t r = static_cast<uint8_t>((m << 1) | in);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V | C)) | ((r & 0x80) >> 4) | (r == 0 ? Z : 0) |
                                    (((m ^ (m << 1)) & 0x80) >> 6) | (m >> 7));
        return r;
    }
    static uint8_t asl(mc6809& c, uint8_t m) { return shiftLeft(c, m, 0); }
    static uint8_t rol(mc6809& c, uint8_t m) { return shiftLeft(c, m, c.cc & C); }
    static uint8_t dec(mc6809& c, uint8_t m)
    {
        const uint8_t r = lo(m - 1u);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | decFlags[r]);
        return r;
    }
    static uint8_t inc(mc6809& c, uint8_t m)
    {
        const uint8_t r = lo(m + 1u);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | incFlags[r]);
        return r;
    }
    static uint8_t tst(mc6809& c, uint8_t m)
    {
        logic8(c, m);
        return m;
    }
    static uint8_t clr(mc6809& c, uint8_t)
    {
        c.cc = static_cast<uint8_t>((c.cc & ~(N | V | C)) | Z);
        return 0;
    }

    using Unary = uint8_t (*)(mc6809&, uint8_t);

    // One read and one write of the location, nothing more.
    template <Mode M, Unary Op> static void modify(mc6809& c)
    {
        address<M>(c);
        const uint16_t at = w(c.ea);
        c.write(at, Op(c, rd(c, at)));
    }
    template <Mode M> static void test(mc6809& c)
    {
        address<M>(c);
        logic8(c, rd(c, w(c.ea)));
    }
    // Writes without reading the location first.
    template <Mode M> static void clear(mc6809& c)
    {
        address<M>(c);
        c.write(w(c.ea), clr(c, 0));
    }
    template <Mode M> static void jump(mc6809& c)
    {
        address<M>(c);
        c.pc = w(c.ea);
    }

    // --- accumulator operations; B selects accumulator B

    template <bool B> static uint8_t acc(const mc6809& c) { return B ? c.b() : c.a(); }
    template <bool B> static void setAcc(mc6809& c, uint8_t v)
    {
        if constexpr (B)
            c.setB(v);
        else
            c.setA(v);
    }
    template <Mode M, bool B> static void subAcc(mc6809& c)
    {
        setAcc<B>(c, sub8(c, acc<B>(c), operand8<M>(c), 0));
    }
    template <Mode M, bool B> static void cmpAcc(mc6809& c) { sub8(c, acc<B>(c), operand8<M>(c), 0); }
    template <Mode M, bool B> static void sbcAcc(mc6809& c)
    {
        const uint8_t m = operand8<M>(c);
        setAcc<B>(c, sub8(c, acc<B>(c), m, c.cc & C));
    }
    template <Mode M, bool B> static void andAcc(mc6809& c)
    {
        const uint8_t r = acc<B>(c) & operand8<M>(c);
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <Mode M, bool B> static void bitAcc(mc6809& c) { logic8(c, acc<B>(c) & operand8<M>(c)); }
    template <Mode M, bool B> static void ldAcc(mc6809& c)
    {
        const uint8_t r = operand8<M>(c);
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <Mode M, bool B> static void stAcc(mc6809& c)
    {
        address<M>(c);
        const uint8_t r = acc<B>(c);
        c.write(w(c.ea), r);
        logic8(c, r);
    }
    template <Mode M, bool B> static void eorAcc(mc6809& c)
    {
        const uint8_t r = acc<B>(c) ^ operand8<M>(c);
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <Mode M, bool B> static void orAcc(mc6809& c)
    {
        const uint8_t r = acc<B>(c) | operand8<M>(c);
        logic8(c, r);
        setAcc<B>(c, r);
    }
    template <Mode M, bool B> static void adcAcc(mc6809& c)
    {
        const uint8_t m = operand8<M>(c);
        setAcc<B>(c, add8(c, acc<B>(c), m, c.cc & C));
    }
    template <Mode M, bool B> static void addAcc(mc6809& c)
    {
        setAcc<B>(c, add8(c, acc<B>(c), operand8<M>(c), 0));
    }

    // --- 16-bit operations

    template <Mode M> static void subd(mc6809& c)
    {
        const uint16_t m = operand16<M>(c);
        c.dd = sub16(c, w(c.dd), m);
    }
    template <Mode M> static void addd(mc6809& c)
    {
        const uint16_t m = operand16<M>(c);
        c.dd = add16(c, w(c.dd), m);
    }
    template <Mode M, uint32_t mc6809::*R> static void cmp16(mc6809& c)
    {
        const uint16_t m = operand16<M>(c);
        sub16(c, w(c.*R), m);
    }
    template <Mode M, uint32_t mc6809::*R> static void ld16(mc6809& c)
    {
        const uint16_t v = operand16<M>(c);
        c.*R = v;
        logic16(c, v);
    }
    template <Mode M, uint32_t mc6809::*R> static void st16(mc6809& c)
    {
        address<M>(c);
        const uint16_t v = w(c.*R);
        c.writeWord(w(c.ea), v);
        logic16(c, v);
    }
    // Loading S tells the core the program has a stack: NMI may now be taken.
    template <Mode M> static void lds(mc6809& c)
    {
        ld16<M, &mc6809::s>(c);
        c.int_state |= NmiArmed;
    }

    // --- stack

    static void push8(mc6809& c, uint32_t& sp, uint8_t v)
    {
        sp = (sp - 1) & 0xFFFF;
        c.write(w(sp), v);
    }
    static void push16(mc6809& c, uint32_t& sp, uint32_t v)
    {
        push8(c, sp, lo(v));
        push8(c, sp, lo(v >> 8));
    }
    static uint8_t pull8(mc6809& c, uint32_t& sp)
    {
        const uint8_t v = rd(c, w(sp));
        sp = (sp + 1) & 0xFFFF;
        return v;
    }
    static uint16_t pull16(mc6809& c, uint32_t& sp)
    {
        const uint16_t hi = pull8(c, sp);
        return static_cast<uint16_t>((hi << 8) | pull8(c, sp));
    }
    // `other` is the stack pointer not in use: U for PSHS, S for PSHU.
    static void pushRegs(mc6809& c, uint32_t& sp, uint32_t& other)
    {
        const uint8_t post = fetch(c);
        int n = 0;
        if (post & 0x80)
            push16(c, sp, c.pc), n += 2;
        if (post & 0x40)
            push16(c, sp, other), n += 2;
        if (post & 0x20)
            push16(c, sp, c.y), n += 2;
        if (post & 0x10)
            push16(c, sp, c.x), n += 2;
        if (post & 0x08)
            push8(c, sp, lo(c.dp >> 8)), n += 1;
        if (post & 0x04)
            push8(c, sp, c.b()), n += 1;
        if (post & 0x02)
            push8(c, sp, c.a()), n += 1;
        if (post & 0x01)
            push8(c, sp, c.cc), n += 1;
        c.cycles += n;
    }
    static void pullRegs(mc6809& c, uint32_t& sp, uint32_t& other)
    {
        const uint8_t post = fetch(c);
        int n = 0;
        if (post & 0x01)
            c.cc = pull8(c, sp), n += 1;
        if (post & 0x02)
            c.setA(pull8(c, sp)), n += 1;
        if (post & 0x04)
            c.setB(pull8(c, sp)), n += 1;
        if (post & 0x08)
            c.dp = uint32_t(pull8(c, sp)) << 8, n += 1;
        if (post & 0x10)
            c.x = pull16(c, sp), n += 2;
        if (post & 0x20)
            c.y = pull16(c, sp), n += 2;
        if (post & 0x40)
            other = pull16(c, sp), n += 2;
        if (post & 0x80)
            c.pc = pull16(c, sp), n += 2;
        c.cycles += n;
    }

    // --- branches

    template <int Cond> static bool condition(uint8_t cc)
    {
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
    template <int Cond> static void branch(mc6809& c)
    {
        const int8_t off = static_cast<int8_t>(fetch(c));
        if (condition<Cond>(c.cc))
            c.pc = w(c.pc + off);
    }
    template <int Cond> static void longBranch(mc6809& c)
    {
        const uint16_t off = fetchWord(c);
        if (condition<Cond>(c.cc)) {
            c.pc = w(c.pc + off);
            c.cycles += 1;
        }
    }
    static void longBranchAlways(mc6809& c)
    {
        const uint16_t off = fetchWord(c);
        c.pc = w(c.pc + off);
    }
    static void bsr(mc6809& c)
    {
        const int8_t off = static_cast<int8_t>(fetch(c));
        push16(c, c.s, c.pc);
        c.pc = w(c.pc + off);
    }
    static void lbsr(mc6809& c)
    {
        const uint16_t off = fetchWord(c);
        push16(c, c.s, c.pc);
        c.pc = w(c.pc + off);
    }
    template <Mode M> static void jsr(mc6809& c)
    {
        address<M>(c);
        push16(c, c.s, c.pc);
        c.pc = w(c.ea);
    }

    // --- inherent and register operations

    static void daa(mc6809& c)
    {
        const uint8_t a = c.a();
        const unsigned low = a & 0x0F, high = a >> 4;
        unsigned fix = 0;
        if (low > 9 || (c.cc & H))
            fix |= 0x06;
        if (high > 9 || (high > 8 && low > 9) || (c.cc & C))
            fix |= 0x60;
        const unsigned r = a + fix;
        const uint8_t r8 = lo(r);
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z | V)) | ((r8 & 0x80) >> 4) | (r8 == 0 ? Z : 0) |
                                    ((r >> 8) & 1));
        c.setA(r8);
    }
    static void sex(mc6809& c)
    {
        const uint16_t d = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(c.b())));
        c.dd = d;
        c.cc = static_cast<uint8_t>((c.cc & ~(N | Z)) | ((d & 0x8000) >> 12) | (d == 0 ? Z : 0));
    }
    static void mul(mc6809& c)
    {
        const uint16_t d = static_cast<uint16_t>(c.a() * c.b());
        c.dd = d;
        c.cc = static_cast<uint8_t>((c.cc & ~(Z | C)) | (d == 0 ? Z : 0) | ((d >> 7) & 1));
    }
    static void abx(mc6809& c) { c.x = w(c.x + c.b()); }
    static void sync(mc6809& c)
    {
        // Stay on the SYNC opcode until an interrupt line or call steps past it.
        c.int_state |= WaitSync;
        c.pc = w(c.pc - 1);
    }
    static void cwai(mc6809& c)
    {
        c.cc &= fetch(c);
        c.pushEntireState();
        c.int_state |= WaitCwai;
    }
    static void swi(mc6809& c)
    {
        c.pushEntireState();
        c.cc |= CC_I | CC_F;
        c.pc = c.readWord(vectorSwi);
    }
    static void swi2(mc6809& c)
    {
        c.pushEntireState();
        c.pc = c.readWord(vectorSwi2);
    }
    static void swi3(mc6809& c)
    {
        c.pushEntireState();
        c.pc = c.readWord(vectorSwi3);
    }
    static void rti(mc6809& c)
    {
        c.cc = pull8(c, c.s);
        if (c.cc & CC_E) {
            c.setA(pull8(c, c.s));
            c.setB(pull8(c, c.s));
            c.dp = uint32_t(pull8(c, c.s)) << 8;
            c.x = pull16(c, c.s);
            c.y = pull16(c, c.s);
            c.u = pull16(c, c.s);
            c.cycles += 9;
        }
        c.pc = pull16(c, c.s);
    }
    static void leax(mc6809& c)
    {
        c.x = indexed(c);
        c.cc = static_cast<uint8_t>((c.cc & ~Z) | (c.x == 0 ? Z : 0));
    }
    static void leay(mc6809& c)
    {
        c.y = indexed(c);
        c.cc = static_cast<uint8_t>((c.cc & ~Z) | (c.y == 0 ? Z : 0));
    }
    static void leas(mc6809& c)
    {
        c.s = indexed(c);
        c.int_state |= NmiArmed;
    }
    static void leau(mc6809& c) { c.u = indexed(c); }

    // A register of TFR or EXG read as 16 bits. The 8-bit registers read with a high byte of
    // 0xFF, except CC and DP when the source code is an 8-bit one, which fill both halves.
    static uint16_t transferValue(const mc6809& c, unsigned code, uint8_t post)
    {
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
        default: return 0xFFFF;
        }
    }
    static void setTransfer(mc6809& c, unsigned code, uint16_t v)
    {
        switch (code) {
        case 0: c.dd = v; break;
        case 1: c.x = v; break;
        case 2: c.y = v; break;
        case 3: c.u = v; break;
        case 4: c.s = v; break;
        case 5: c.pc = v; break;
        case 8: c.setA(lo(v)); break;
        case 9: c.setB(lo(v)); break;
        case 10: c.cc = lo(v); break;
        case 11: c.dp = uint32_t(lo(v)) << 8; break;
        default: break;
        }
    }
    static void tfr(mc6809& c)
    {
        const uint8_t post = fetch(c);
        const unsigned to = post & 0x0F;
        setTransfer(c, to, transferValue(c, post >> 4, post));
        if (to == 4)
            c.int_state |= NmiArmed;
    }
    static void exg(mc6809& c)
    {
        const uint8_t post = fetch(c);
        const unsigned first = post >> 4, second = post & 0x0F;
        const uint16_t v1 = transferValue(c, first, post);
        const uint16_t v2 = transferValue(c, second, post);
        setTransfer(c, second, v1);
        setTransfer(c, first, v2);
    }

    static void page2(mc6809& c);
    static void page3(mc6809& c);
};

uint16_t mc6809::Exec::indexedLong(mc6809& c, uint8_t post)
{
    using E = Exec;
    uint32_t& r = c.*indexRegisters[(post >> 5) & 3];
    int32_t& cycles = c.cycles;
    uint16_t at;
    switch (post & 0x1F) {
    case 0x00: at = E::w(r), r = E::w(r + 1), cycles += 2; break;
    case 0x01: at = E::w(r), r = E::w(r + 2), cycles += 3; break;
    case 0x02: r = E::w(r - 1), at = E::w(r), cycles += 2; break;
    case 0x03: r = E::w(r - 2), at = E::w(r), cycles += 3; break;
    case 0x04: at = E::w(r); break;
    case 0x05: at = E::w(r + static_cast<int8_t>(c.b())), cycles += 1; break;
    case 0x06: at = E::w(r + static_cast<int8_t>(c.a())), cycles += 1; break;
    case 0x08: at = E::w(r + static_cast<int8_t>(E::fetch(c))), cycles += 1; break;
    case 0x09: at = E::w(r + E::fetchWord(c)), cycles += 4; break;
    case 0x0B: at = E::w(r + c.dd), cycles += 4; break;
    case 0x0C: {
        const int8_t off = static_cast<int8_t>(E::fetch(c));
        at = E::w(c.pc + off), cycles += 1;
        break;
    }
    case 0x0D: {
        const uint16_t off = E::fetchWord(c);
        at = E::w(c.pc + off), cycles += 5;
        break;
    }
    case 0x0F: at = E::fetchWord(c); break;
    case 0x10: at = E::w(r), r = E::w(r + 1); break;
    case 0x11: at = E::w(r), r = E::w(r + 2), cycles += 6; break;
    case 0x12: r = E::w(r - 1), at = E::w(r); break;
    case 0x13: r = E::w(r - 2), at = E::w(r), cycles += 6; break;
    case 0x14: at = E::w(r), cycles += 3; break;
    case 0x15: at = E::w(r + static_cast<int8_t>(c.b())), cycles += 4; break;
    case 0x16: at = E::w(r + static_cast<int8_t>(c.a())), cycles += 4; break;
    case 0x18: at = E::w(r + static_cast<int8_t>(E::fetch(c))), cycles += 4; break;
    case 0x19: at = E::w(r + E::fetchWord(c)), cycles += 7; break;
    case 0x1B: at = E::w(r + c.dd), cycles += 7; break;
    case 0x1C: {
        const int8_t off = static_cast<int8_t>(E::fetch(c));
        at = E::w(c.pc + off), cycles += 4;
        break;
    }
    case 0x1D: {
        const uint16_t off = E::fetchWord(c);
        at = E::w(c.pc + off), cycles += 8;
        break;
    }
    case 0x1F: at = E::fetchWord(c), cycles += (post == 0x9F ? 5 : 0); break;
    default:
        // 0x07, 0x0A, 0x0E and their indirect forms: no address, no register change.
        cycles += 2;
        c.ea = 0;
        return 0;
    }
    if (post & 0x10)
        at = c.readWord(at);
    c.ea = at;
    return at;
}

int32_t mc6809::execute()
{
    cycles = 0;
    if (int_state & WaitCwai) {
        cycles = 2;
        return 2;
    }
    using E = Exec;
    mc6809& c = *this;
    const uint8_t op = E::fetch(c);
    ireg = op;
    switch (op) {
    case 0x00: E::modify<Dir, E::neg>(c); break;
    case 0x03: E::modify<Dir, E::com>(c); break;
    case 0x04: E::modify<Dir, E::lsr>(c); break;
    case 0x06: E::modify<Dir, E::ror>(c); break;
    case 0x07: E::modify<Dir, E::asr>(c); break;
    case 0x08: E::modify<Dir, E::asl>(c); break;
    case 0x09: E::modify<Dir, E::rol>(c); break;
    case 0x0A: E::modify<Dir, E::dec>(c); break;
    case 0x0C: E::modify<Dir, E::inc>(c); break;
    case 0x0D: E::test<Dir>(c); break;
    case 0x0E: E::jump<Dir>(c); break;
    case 0x0F: E::clear<Dir>(c); break;
    case 0x10: E::page2(c); break;
    case 0x11: E::page3(c); break;
    case 0x12: break; // NOP
    case 0x13: E::sync(c); break;
    case 0x16: E::longBranchAlways(c); break;
    case 0x17: E::lbsr(c); break;
    case 0x19: E::daa(c); break;
    case 0x1A: c.cc |= E::fetch(c); break;
    case 0x1C: c.cc &= E::fetch(c); break;
    case 0x1D: E::sex(c); break;
    case 0x1E: E::exg(c); break;
    case 0x1F: E::tfr(c); break;
    case 0x20: E::branch<0>(c); break;
    case 0x21: E::branch<1>(c); break;
    case 0x22: E::branch<2>(c); break;
    case 0x23: E::branch<3>(c); break;
    case 0x24: E::branch<4>(c); break;
    case 0x25: E::branch<5>(c); break;
    case 0x26: E::branch<6>(c); break;
    case 0x27: E::branch<7>(c); break;
    case 0x28: E::branch<8>(c); break;
    case 0x29: E::branch<9>(c); break;
    case 0x2A: E::branch<10>(c); break;
    case 0x2B: E::branch<11>(c); break;
    case 0x2C: E::branch<12>(c); break;
    case 0x2D: E::branch<13>(c); break;
    case 0x2E: E::branch<14>(c); break;
    case 0x2F: E::branch<15>(c); break;
    case 0x30: E::leax(c); break;
    case 0x31: E::leay(c); break;
    case 0x32: E::leas(c); break;
    case 0x33: E::leau(c); break;
    case 0x34: E::pushRegs(c, c.s, c.u); break;
    case 0x35: E::pullRegs(c, c.s, c.u); break;
    case 0x36: E::pushRegs(c, c.u, c.s); break;
    case 0x37: E::pullRegs(c, c.u, c.s); break;
    case 0x39: c.pc = E::pull16(c, c.s); break;
    case 0x3A: E::abx(c); break;
    case 0x3B: E::rti(c); break;
    case 0x3C: E::cwai(c); break;
    case 0x3D: E::mul(c); break;
    case 0x3F: E::swi(c); break;
    case 0x40: c.setA(E::neg(c, c.a())); break;
    case 0x43: c.setA(E::com(c, c.a())); break;
    case 0x44: c.setA(E::lsr(c, c.a())); break;
    case 0x46: c.setA(E::ror(c, c.a())); break;
    case 0x47: c.setA(E::asr(c, c.a())); break;
    case 0x48: c.setA(E::asl(c, c.a())); break;
    case 0x49: c.setA(E::rol(c, c.a())); break;
    case 0x4A: c.setA(E::dec(c, c.a())); break;
    case 0x4C: c.setA(E::inc(c, c.a())); break;
    case 0x4D: c.setA(E::tst(c, c.a())); break;
    case 0x4F: c.setA(E::clr(c, c.a())); break;
    case 0x50: c.setB(E::neg(c, c.b())); break;
    case 0x53: c.setB(E::com(c, c.b())); break;
    case 0x54: c.setB(E::lsr(c, c.b())); break;
    case 0x56: c.setB(E::ror(c, c.b())); break;
    case 0x57: c.setB(E::asr(c, c.b())); break;
    case 0x58: c.setB(E::asl(c, c.b())); break;
    case 0x59: c.setB(E::rol(c, c.b())); break;
    case 0x5A: c.setB(E::dec(c, c.b())); break;
    case 0x5C: c.setB(E::inc(c, c.b())); break;
    case 0x5D: c.setB(E::tst(c, c.b())); break;
    case 0x5F: c.setB(E::clr(c, c.b())); break;
    case 0x60: E::modify<Idx, E::neg>(c); break;
    case 0x63: E::modify<Idx, E::com>(c); break;
    case 0x64: E::modify<Idx, E::lsr>(c); break;
    case 0x66: E::modify<Idx, E::ror>(c); break;
    case 0x67: E::modify<Idx, E::asr>(c); break;
    case 0x68: E::modify<Idx, E::asl>(c); break;
    case 0x69: E::modify<Idx, E::rol>(c); break;
    case 0x6A: E::modify<Idx, E::dec>(c); break;
    case 0x6C: E::modify<Idx, E::inc>(c); break;
    case 0x6D: E::test<Idx>(c); break;
    case 0x6E: E::jump<Idx>(c); break;
    case 0x6F: E::clear<Idx>(c); break;
    case 0x70: E::modify<Ext, E::neg>(c); break;
    case 0x73: E::modify<Ext, E::com>(c); break;
    case 0x74: E::modify<Ext, E::lsr>(c); break;
    case 0x76: E::modify<Ext, E::ror>(c); break;
    case 0x77: E::modify<Ext, E::asr>(c); break;
    case 0x78: E::modify<Ext, E::asl>(c); break;
    case 0x79: E::modify<Ext, E::rol>(c); break;
    case 0x7A: E::modify<Ext, E::dec>(c); break;
    case 0x7C: E::modify<Ext, E::inc>(c); break;
    case 0x7D: E::test<Ext>(c); break;
    case 0x7E: E::jump<Ext>(c); break;
    case 0x7F: E::clear<Ext>(c); break;
    case 0x80: E::subAcc<Imm, false>(c); break;
    case 0x81: E::cmpAcc<Imm, false>(c); break;
    case 0x82: E::sbcAcc<Imm, false>(c); break;
    case 0x83: E::subd<Imm>(c); break;
    case 0x84: E::andAcc<Imm, false>(c); break;
    case 0x85: E::bitAcc<Imm, false>(c); break;
    case 0x86: E::ldAcc<Imm, false>(c); break;
    case 0x88: E::eorAcc<Imm, false>(c); break;
    case 0x89: E::adcAcc<Imm, false>(c); break;
    case 0x8A: E::orAcc<Imm, false>(c); break;
    case 0x8B: E::addAcc<Imm, false>(c); break;
    case 0x8C: E::cmp16<Imm, &mc6809::x>(c); break;
    case 0x8D: E::bsr(c); break;
    case 0x8E: E::ld16<Imm, &mc6809::x>(c); break;
    case 0x90: E::subAcc<Dir, false>(c); break;
    case 0x91: E::cmpAcc<Dir, false>(c); break;
    case 0x92: E::sbcAcc<Dir, false>(c); break;
    case 0x93: E::subd<Dir>(c); break;
    case 0x94: E::andAcc<Dir, false>(c); break;
    case 0x95: E::bitAcc<Dir, false>(c); break;
    case 0x96: E::ldAcc<Dir, false>(c); break;
    case 0x97: E::stAcc<Dir, false>(c); break;
    case 0x98: E::eorAcc<Dir, false>(c); break;
    case 0x99: E::adcAcc<Dir, false>(c); break;
    case 0x9A: E::orAcc<Dir, false>(c); break;
    case 0x9B: E::addAcc<Dir, false>(c); break;
    case 0x9C: E::cmp16<Dir, &mc6809::x>(c); break;
    case 0x9D: E::jsr<Dir>(c); break;
    case 0x9E: E::ld16<Dir, &mc6809::x>(c); break;
    case 0x9F: E::st16<Dir, &mc6809::x>(c); break;
    case 0xA0: E::subAcc<Idx, false>(c); break;
    case 0xA1: E::cmpAcc<Idx, false>(c); break;
    case 0xA2: E::sbcAcc<Idx, false>(c); break;
    case 0xA3: E::subd<Idx>(c); break;
    case 0xA4: E::andAcc<Idx, false>(c); break;
    case 0xA5: E::bitAcc<Idx, false>(c); break;
    case 0xA6: E::ldAcc<Idx, false>(c); break;
    case 0xA7: E::stAcc<Idx, false>(c); break;
    case 0xA8: E::eorAcc<Idx, false>(c); break;
    case 0xA9: E::adcAcc<Idx, false>(c); break;
    case 0xAA: E::orAcc<Idx, false>(c); break;
    case 0xAB: E::addAcc<Idx, false>(c); break;
    case 0xAC: E::cmp16<Idx, &mc6809::x>(c); break;
    case 0xAD: E::jsr<Idx>(c); break;
    case 0xAE: E::ld16<Idx, &mc6809::x>(c); break;
    case 0xAF: E::st16<Idx, &mc6809::x>(c); break;
    case 0xB0: E::subAcc<Ext, false>(c); break;
    case 0xB1: E::cmpAcc<Ext, false>(c); break;
    case 0xB2: E::sbcAcc<Ext, false>(c); break;
    case 0xB3: E::subd<Ext>(c); break;
    case 0xB4: E::andAcc<Ext, false>(c); break;
    case 0xB5: E::bitAcc<Ext, false>(c); break;
    case 0xB6: E::ldAcc<Ext, false>(c); break;
    case 0xB7: E::stAcc<Ext, false>(c); break;
    case 0xB8: E::eorAcc<Ext, false>(c); break;
    case 0xB9: E::adcAcc<Ext, false>(c); break;
    case 0xBA: E::orAcc<Ext, false>(c); break;
    case 0xBB: E::addAcc<Ext, false>(c); break;
    case 0xBC: E::cmp16<Ext, &mc6809::x>(c); break;
    case 0xBD: E::jsr<Ext>(c); break;
    case 0xBE: E::ld16<Ext, &mc6809::x>(c); break;
    case 0xBF: E::st16<Ext, &mc6809::x>(c); break;
    case 0xC0: E::subAcc<Imm, true>(c); break;
    case 0xC1: E::cmpAcc<Imm, true>(c); break;
    case 0xC2: E::sbcAcc<Imm, true>(c); break;
    case 0xC3: E::addd<Imm>(c); break;
    case 0xC4: E::andAcc<Imm, true>(c); break;
    case 0xC5: E::bitAcc<Imm, true>(c); break;
    case 0xC6: E::ldAcc<Imm, true>(c); break;
    case 0xC8: E::eorAcc<Imm, true>(c); break;
    case 0xC9: E::adcAcc<Imm, true>(c); break;
    case 0xCA: E::orAcc<Imm, true>(c); break;
    case 0xCB: E::addAcc<Imm, true>(c); break;
    case 0xCC: E::ld16<Imm, &mc6809::dd>(c); break;
    case 0xCE: E::ld16<Imm, &mc6809::u>(c); break;
    case 0xD0: E::subAcc<Dir, true>(c); break;
    case 0xD1: E::cmpAcc<Dir, true>(c); break;
    case 0xD2: E::sbcAcc<Dir, true>(c); break;
    case 0xD3: E::addd<Dir>(c); break;
    case 0xD4: E::andAcc<Dir, true>(c); break;
    case 0xD5: E::bitAcc<Dir, true>(c); break;
    case 0xD6: E::ldAcc<Dir, true>(c); break;
    case 0xD7: E::stAcc<Dir, true>(c); break;
    case 0xD8: E::eorAcc<Dir, true>(c); break;
    case 0xD9: E::adcAcc<Dir, true>(c); break;
    case 0xDA: E::orAcc<Dir, true>(c); break;
    case 0xDB: E::addAcc<Dir, true>(c); break;
    case 0xDC: E::ld16<Dir, &mc6809::dd>(c); break;
    case 0xDD: E::st16<Dir, &mc6809::dd>(c); break;
    case 0xDE: E::ld16<Dir, &mc6809::u>(c); break;
    case 0xDF: E::st16<Dir, &mc6809::u>(c); break;
    case 0xE0: E::subAcc<Idx, true>(c); break;
    case 0xE1: E::cmpAcc<Idx, true>(c); break;
    case 0xE2: E::sbcAcc<Idx, true>(c); break;
    case 0xE3: E::addd<Idx>(c); break;
    case 0xE4: E::andAcc<Idx, true>(c); break;
    case 0xE5: E::bitAcc<Idx, true>(c); break;
    case 0xE6: E::ldAcc<Idx, true>(c); break;
    case 0xE7: E::stAcc<Idx, true>(c); break;
    case 0xE8: E::eorAcc<Idx, true>(c); break;
    case 0xE9: E::adcAcc<Idx, true>(c); break;
    case 0xEA: E::orAcc<Idx, true>(c); break;
    case 0xEB: E::addAcc<Idx, true>(c); break;
    case 0xEC: E::ld16<Idx, &mc6809::dd>(c); break;
    case 0xED: E::st16<Idx, &mc6809::dd>(c); break;
    case 0xEE: E::ld16<Idx, &mc6809::u>(c); break;
    case 0xEF: E::st16<Idx, &mc6809::u>(c); break;
    case 0xF0: E::subAcc<Ext, true>(c); break;
    case 0xF1: E::cmpAcc<Ext, true>(c); break;
    case 0xF2: E::sbcAcc<Ext, true>(c); break;
    case 0xF3: E::addd<Ext>(c); break;
    case 0xF4: E::andAcc<Ext, true>(c); break;
    case 0xF5: E::bitAcc<Ext, true>(c); break;
    case 0xF6: E::ldAcc<Ext, true>(c); break;
    case 0xF7: E::stAcc<Ext, true>(c); break;
    case 0xF8: E::eorAcc<Ext, true>(c); break;
    case 0xF9: E::adcAcc<Ext, true>(c); break;
    case 0xFA: E::orAcc<Ext, true>(c); break;
    case 0xFB: E::addAcc<Ext, true>(c); break;
    case 0xFC: E::ld16<Ext, &mc6809::dd>(c); break;
    case 0xFD: E::st16<Ext, &mc6809::dd>(c); break;
    case 0xFE: E::ld16<Ext, &mc6809::u>(c); break;
    case 0xFF: E::st16<Ext, &mc6809::u>(c); break;
    default: break; // undefined: no effect, no cycles
    }
    cycles += page0Cycles[op];
    return cycles;
}

// The prefix pages count their own cycles; the prefix itself adds none.
void mc6809::Exec::page2(mc6809& c)
{
    using E = Exec;
    const uint8_t op = fetch(c);
    switch (op) {
    case 0x21: E::longBranch<1>(c); break;
    case 0x22: E::longBranch<2>(c); break;
    case 0x23: E::longBranch<3>(c); break;
    case 0x24: E::longBranch<4>(c); break;
    case 0x25: E::longBranch<5>(c); break;
    case 0x26: E::longBranch<6>(c); break;
    case 0x27: E::longBranch<7>(c); break;
    case 0x28: E::longBranch<8>(c); break;
    case 0x29: E::longBranch<9>(c); break;
    case 0x2A: E::longBranch<10>(c); break;
    case 0x2B: E::longBranch<11>(c); break;
    case 0x2C: E::longBranch<12>(c); break;
    case 0x2D: E::longBranch<13>(c); break;
    case 0x2E: E::longBranch<14>(c); break;
    case 0x2F: E::longBranch<15>(c); break;
    case 0x3F: E::swi2(c); break;
    case 0x83: E::cmp16<Imm, &mc6809::dd>(c); break;
    case 0x8C: E::cmp16<Imm, &mc6809::y>(c); break;
    case 0x8E: E::ld16<Imm, &mc6809::y>(c); break;
    case 0x93: E::cmp16<Dir, &mc6809::dd>(c); break;
    case 0x9C: E::cmp16<Dir, &mc6809::y>(c); break;
    case 0x9E: E::ld16<Dir, &mc6809::y>(c); break;
    case 0x9F: E::st16<Dir, &mc6809::y>(c); break;
    case 0xA3: E::cmp16<Idx, &mc6809::dd>(c); break;
    case 0xAC: E::cmp16<Idx, &mc6809::y>(c); break;
    case 0xAE: E::ld16<Idx, &mc6809::y>(c); break;
    case 0xAF: E::st16<Idx, &mc6809::y>(c); break;
    case 0xB3: E::cmp16<Ext, &mc6809::dd>(c); break;
    case 0xBC: E::cmp16<Ext, &mc6809::y>(c); break;
    case 0xBE: E::ld16<Ext, &mc6809::y>(c); break;
    case 0xBF: E::st16<Ext, &mc6809::y>(c); break;
    case 0xCE: E::lds<Imm>(c); break;
    case 0xDE: E::lds<Dir>(c); break;
    case 0xDF: E::st16<Dir, &mc6809::s>(c); break;
    case 0xEE: E::lds<Idx>(c); break;
    case 0xEF: E::st16<Idx, &mc6809::s>(c); break;
    case 0xFE: E::lds<Ext>(c); break;
    case 0xFF: E::st16<Ext, &mc6809::s>(c); break;
    default: break;
    }
    c.cycles += page2Cycles[op];
}

void mc6809::Exec::page3(mc6809& c)
{
    using E = Exec;
    const uint8_t op = fetch(c);
    switch (op) {
    case 0x3F: E::swi3(c); break;
    case 0x83: E::cmp16<Imm, &mc6809::u>(c); break;
    case 0x8C: E::cmp16<Imm, &mc6809::s>(c); break;
    case 0x93: E::cmp16<Dir, &mc6809::u>(c); break;
    case 0x9C: E::cmp16<Dir, &mc6809::s>(c); break;
    case 0xA3: E::cmp16<Idx, &mc6809::u>(c); break;
    case 0xAC: E::cmp16<Idx, &mc6809::s>(c); break;
    case 0xB3: E::cmp16<Ext, &mc6809::u>(c); break;
    case 0xBC: E::cmp16<Ext, &mc6809::s>(c); break;
    default: break;
    }
    c.cycles += page3Cycles[op];
}
