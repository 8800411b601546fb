// Integer arithmetic of the 68000 family: add and subtract, compare, negate, clear, test and
// test-and-set.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// Builds one handler per pairing of operation, operand size and addressing mode; the three row
// functions at the end enter them under the opcode mask and value they answer to. A handler
// typically gets its operands through the shared effective-address helpers, cuts them to the
// operand size, stores a result, sets flags in c.m68k_cpu and adds its cost to num_clks. Flags are
// zero or nonzero words, and not_z_flag is inverted, so zero there means Z is set. The memory
// forms of ADD, SUB, NEG and their X variants write the result first and run the flag helper
// afterwards, while X still holds its old value.
template <bool Sub, int Sz> inline uint32_t arith(mc68000& c, uint32_t s, uint32_t d)
{
    return Sub ? subFlags<Sz>(c, s, d, d - s) : addFlags<Sz>(c, s, d, d + s);
}

// ---- ADD, SUB ----

template <bool Sub, int Sz, Ea M> void addToDn(mc68000& c)
{
    const uint32_t s = readEa<M, Sz>(c);
    const uint32_t n = regX(c);
    // The sum is passed on uncut, so a carry is still visible above the operand size: a byte add
    // of 0x20 to 0xF0 hands over 0x110.
    setDn<Sz>(c, n, arith<Sub, Sz>(c, s, c.m68k_cpu.dr[n] & kMask<Sz>));
    if constexpr (Sz == 4)
        c.num_clks += (eaMemory(M) ? 6 : 8) + eaTime(M, 4);
    else
        c.num_clks += 4 + eaTime(M, Sz);
}

template <bool Sub, int Sz, Ea M> void addToEa(mc68000& c)
{
    // The address is worked out once and used for both the read and the write, because asking
    // again could step an address register twice.
    const uint32_t a = eaAddress<M, Sz>(c);
    const uint32_t d = readMem<Sz>(c, a);
    const uint32_t s = c.m68k_cpu.dr[regX(c)] & kMask<Sz>;
    const uint32_t res = (Sub ? d - s : d + s) & kMask<Sz>;
    // The flags change only after the write, so leaving writeMem by an exception would keep the
    // old condition codes.
    writeMem<Sz>(c, a, res);
    arith<Sub, Sz>(c, s, d);
    c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
}

// Changes the whole address register whatever the size, and leaves the flags alone.
template <bool Sub, int Sz, Ea M> void adda(mc68000& c)
{
    uint32_t s = readEa<M, Sz>(c);
    // A word source is widened with its sign first: 0xFFFE becomes 0xFFFFFFFE, so adding it lowers
    // the address by 2.
    if constexpr (Sz == 2)
        s = sext16(s);
    // Bound after the source read, so if that read stepped the same register, the sum starts from
    // the stepped value.
    uint32_t& a = c.m68k_cpu.ar[regX(c)];
    a = Sub ? a - s : a + s;
    if constexpr (Sz == 4)
        c.num_clks += (eaMemory(M) ? 6 : 8) + eaTime(M, 4);
    else
        c.num_clks += 8 + eaTime(M, 2);
}

template <bool Sub, int Sz, Ea M> void addi(mc68000& c)
{
    // The immediate comes before the extension words of the destination in the instruction stream,
    // so it must be fetched before eaAddress runs.
    const uint32_t s = fetchImm<Sz>(c);
    if constexpr (M == Dn) {
        const uint32_t n = regY(c);
        setDn<Sz>(c, n, arith<Sub, Sz>(c, s, c.m68k_cpu.dr[n] & kMask<Sz>));
        c.num_clks += Sz == 4 ? 16 : 8;
    } else {
        const uint32_t a = eaAddress<M, Sz>(c);
        const uint32_t d = readMem<Sz>(c, a);
        writeMem<Sz>(c, a, (Sub ? d - s : d + s) & kMask<Sz>);
        arith<Sub, Sz>(c, s, d);
        c.num_clks += (Sz == 4 ? 20 : 12) + eaTime(M, Sz);
    }
}

template <bool Sub, int Sz, Ea M> void addq(mc68000& c)
{
    // The three-bit count field encodes 8 as 0: 0 gives (7) + 1 = 8, while 3 gives (2) + 1 = 3.
    const uint32_t s = ((regX(c) - 1) & 7) + 1;
    if constexpr (M == Dn) {
        const uint32_t n = regY(c);
        setDn<Sz>(c, n, arith<Sub, Sz>(c, s, c.m68k_cpu.dr[n] & kMask<Sz>));
        c.num_clks += Sz == 4 ? 8 : 4;
    } else if constexpr (M == An) {
        // Whole register, no flags; the 68010 and later save the 68000's extra word time on ADDQ.W.
        uint32_t& a = c.m68k_cpu.ar[regY(c)];
        a = Sub ? a - s : a + s;
        c.num_clks += (Sz == 2 && !Sub && !is68000(c)) ? 4 : 8;
    } else {
        const uint32_t a = eaAddress<M, Sz>(c);
        const uint32_t d = readMem<Sz>(c, a);
        writeMem<Sz>(c, a, (Sub ? d - s : d + s) & kMask<Sz>);
        arith<Sub, Sz>(c, s, d);
        c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
    }
}

// X in and Z only ever cleared, so that multi-precision chains test the whole number.
template <bool Sub, int Sz> inline uint32_t addxCore(mc68000& c, uint32_t s, uint32_t d)
{
    auto& r = c.m68k_cpu;
    const uint32_t x = r.x_flag ? 1 : 0;
    // Saved before the flag helper runs, since that helper sets Z from this one operand alone.
    const uint32_t oldNotZ = r.not_z_flag;
    const uint32_t res = Sub ? subFlags<Sz>(c, s, d, d - s - x) : addFlags<Sz>(c, s, d, d + s + x);
    // A zero result keeps the earlier Z. If the low long of a 64-bit sum was nonzero and the high
    // long is zero, Z stays clear, as the whole number is not zero. Software has to set Z before
    // the first step of the chain.
    r.not_z_flag = res ? 1 : oldNotZ;
    return res;
}

template <bool Sub, int Sz> void addxReg(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t n = regX(c);
    setDn<Sz>(c, n, addxCore<Sub, Sz>(c, r.dr[regY(c)] & kMask<Sz>, r.dr[n] & kMask<Sz>));
    c.num_clks += Sz == 4 ? 8 : 4;
}

// The step parameters double as a register choice: a byte form with a step of 2 means A7, which
// moves by 2 to stay word-aligned. The size test is needed because the word form steps by 2 on any
// register.
template <bool Sub, int Sz, int SrcStep, int DstStep> void addxMem(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t y = SrcStep == 2 && Sz == 1 ? 7 : regY(c);
    const uint32_t x = DstStep == 2 && Sz == 1 ? 7 : regX(c);
    r.ar[y] -= SrcStep;
    const uint32_t s = readMem<Sz>(c, r.ar[y]);
    // The second step waits until the source is read, so that one register can serve both
    // operands: a byte form with A1 at 0x1004 reads the source at 0x1003 and the destination at
    // 0x1002.
    r.ar[x] -= DstStep;
    const uint32_t a = r.ar[x];
    const uint32_t d = readMem<Sz>(c, a);
    const uint32_t x1 = r.x_flag ? 1 : 0;
    writeMem<Sz>(c, a, (Sub ? d - s - x1 : d + s + x1) & kMask<Sz>);
    // X has not changed since x1 was taken, so this second calculation agrees with the value just
    // written.
    addxCore<Sub, Sz>(c, s, d);
    c.num_clks += Sz == 4 ? 30 : 18;
}

// ---- CMP ----

template <int Sz> inline void cmpFlags(mc68000& c, uint32_t s, uint32_t d)
{
    auto& r = c.m68k_cpu;
    // Comparison is a subtraction that keeps only the flags, but CMP must not disturb X, which a
    // multi-precision chain around it may still need.
    const uint32_t x = r.x_flag;
    subFlags<Sz>(c, s, d, d - s);
    r.x_flag = x;
}

template <int Sz, Ea M> void cmp(mc68000& c)
{
    const uint32_t s = readEa<M, Sz>(c);
    cmpFlags<Sz>(c, s, c.m68k_cpu.dr[regX(c)] & kMask<Sz>);
    c.num_clks += (Sz == 4 ? 6 : 4) + eaTime(M, Sz);
}

template <int Sz, Ea M> void cmpa(mc68000& c)
{
    uint32_t s = readEa<M, Sz>(c);
    if constexpr (Sz == 2)
        s = sext16(s);
    // The comparison covers all 32 bits even for a word source, so 0x8000 is compared as
    // 0xFFFF8000.
    cmpFlags<4>(c, s, c.m68k_cpu.ar[regX(c)]);
    c.num_clks += 6 + eaTime(M, Sz);
}

template <int Sz, Ea M> void cmpi(mc68000& c)
{
    if constexpr (M == Pcdi || M == Pcix) {
        // Tested before the immediate is fetched, so an earlier processor takes the
        // illegal-instruction path without consuming extension words.
        if (!has68020(c))
            return m68kIllegal(c);
    }
    const uint32_t s = fetchImm<Sz>(c);
    const uint32_t d = readEa<M, Sz>(c);
    cmpFlags<Sz>(c, s, d);
    if constexpr (M == Pcdi || M == Pcix)
        c.num_clks += 8;
    else if constexpr (M == Dn)
        c.num_clks += Sz == 4 ? 14 : 8;
    else
        c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
}

template <int Sz, int YStep, int XStep> void cmpm(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t y = YStep == 2 && Sz == 1 ? 7 : regY(c);
    const uint32_t x = XStep == 2 && Sz == 1 ? 7 : regX(c);
    const uint32_t sa = r.ar[y];
    r.ar[y] += YStep;
    const uint32_t s = readMem<Sz>(c, sa);
    // Read after the source register has moved. With A0 in both places at 0x2000, the word form
    // compares 0x2000 with 0x2002 and leaves A0 at 0x2004.
    const uint32_t da = r.ar[x];
    r.ar[x] += XStep;
    const uint32_t d = readMem<Sz>(c, da);
    cmpFlags<Sz>(c, s, d);
    c.num_clks += Sz == 4 ? 20 : 12;
}

// ---- NEG, NEGX, CLR, TST, TAS ----

enum class Unary { Neg, Negx, Clr };

template <Unary Op, int Sz> inline uint32_t unaryResult(mc68000& c, uint32_t s)
{
    auto& r = c.m68k_cpu;
    if constexpr (Op == Unary::Neg) {
        const uint32_t res = (0 - s) & kMask<Sz>;
        r.n_flag = res & kMsb<Sz>;
        r.not_z_flag = res;
        // Only the most negative value overflows, since it is its own negation: byte 0x80 gives
        // 0x80 and sets V, while 0x01 gives 0xFF and does not.
        r.v_flag = s & res & kMsb<Sz>;
        // Negating anything but zero borrows, so C and X follow the nonzero result.
        r.c_flag = r.x_flag = res ? kMsb<Sz> : 0;
        return res;
    } else if constexpr (Op == Unary::Negx) {
        const uint32_t res = (0 - s - (r.x_flag ? 1 : 0)) & kMask<Sz>;
        r.n_flag = res & kMsb<Sz>;
        // Z is only ever cleared here, as in addxCore, so that a chain of NEGX tests the whole
        // number.
        if (res)
            r.not_z_flag = 1;
        r.v_flag = s & res & kMsb<Sz>;
        // The operand's sign is needed as well as the result's: byte 0xFF with X set gives 0x00
        // and still borrows. With operand and X both zero, neither sign bit is set and there is no
        // borrow.
        r.c_flag = r.x_flag = (s | res) & kMsb<Sz>;
        return res;
    } else {
        // N is cleared and Z set, whatever was there before; X is left as it was.
        r.n_flag = 0;
        r.not_z_flag = 0;
        r.v_flag = r.c_flag = 0;
        return 0;
    }
}

template <Unary Op, int Sz, Ea M> void unary(mc68000& c)
{
    if constexpr (M == Dn) {
        const uint32_t n = regY(c);
        setDn<Sz>(c, n, unaryResult<Op, Sz>(c, c.m68k_cpu.dr[n] & kMask<Sz>));
        c.num_clks += Sz == 4 ? 6 : 4;
    } else if constexpr (Op == Unary::Clr) {
        // CLR writes without reading first.
        writeMem<Sz>(c, eaAddress<M, Sz>(c), 0);
        unaryResult<Op, Sz>(c, 0);
        c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
    } else {
        const uint32_t a = eaAddress<M, Sz>(c);
        const uint32_t s = readMem<Sz>(c, a);
        auto& r = c.m68k_cpu;
        const uint32_t x = r.x_flag ? 1 : 0;
        // The same formula as in unaryResult, repeated so that the write can go ahead of the
        // flags. The two must be kept in step.
        const uint32_t res = (0 - s - (Op == Unary::Negx ? x : 0)) & kMask<Sz>;
        writeMem<Sz>(c, a, res);
        unaryResult<Op, Sz>(c, s);
        c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
    }
}

template <int Sz, Ea M> void tst(mc68000& c)
{
    // These operand forms of TST exist only from the 68020 on, so they are refused at run time on
    // earlier processors.
    constexpr bool only68020 = M == An || M == Pcdi || M == Pcix || M == Imm;
    if constexpr (only68020) {
        if (!has68020(c))
            return m68kIllegal(c);
    }
    setLogicFlags<Sz>(c, readEa<M, Sz>(c));
    c.num_clks += only68020 ? 4 : 4 + eaTime(M, Sz);
}

template <Ea M> void tas(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if constexpr (M == Dn) {
        uint32_t& d = r.dr[regY(c)];
        setLogicFlags<1>(c, d);
        d |= 0x80;
        c.num_clks += 4;
    } else {
        // Read and write are two plain bus operations; the board sees no locked cycle.
        const uint32_t a = eaAddress<M, 1>(c);
        const uint32_t v = c.read8(a);
        // The flags describe the byte as it was before bit 7 is set: a free lock of 0x00 reports
        // zero although 0x80 is then stored.
        setLogicFlags<1>(c, v);
        c.write8(a, static_cast<uint8_t>(v | 0x80));
        c.num_clks += (is68000(c) ? 10 : 14) + eaTime(M, 1);
    }
}

// Pd7 is not in this list, so both tables that use it add a separate Pd7 row. A new user must do
// the same.
constexpr std::array<Ea, 12> kAllSourcesB = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm, Pi7};
constexpr std::array<Ea, 12> kAllSourcesWL = {Dn, An, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm};
// Dn is left out because, with bit 8 set, that mode field belongs to the register form of ADDX and
// SUBX.
constexpr std::array<Ea, 9> kAlterB = {Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};
constexpr std::array<Ea, 10> kDataAlterB = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};
constexpr std::array<Ea, 8> kDataAlterWL = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al};

// Some byte rows below leave this term out, which relies on it being 0 for a size of 1.
template <int Sz> constexpr uint32_t sizeBits = kSizeField<Sz>;

template <bool Sub> void addArithRows(Rows& l)
{
    // The mask 0xF1F8, used with this base, leaves bits 11-9 and 2-0 open for the two register
    // numbers, while 0xFFF8 leaves only bits 2-0 open.
    const uint32_t base = Sub ? 0x9000 : 0xD000;
    const uint32_t ibase = Sub ? 0x0400 : 0x0600;
    const uint32_t qbase = Sub ? 0x5100 : 0x5000;
    forEachSize<1, 2, 4>([&]<int Sz>() {
        const uint32_t sz = sizeBits<Sz>;
        auto toDn = [&]<Ea M>() { addEaRow(l, &addToDn<Sub, Sz, M>, 0xF1F8, base | sz, M); };
        if constexpr (Sz == 1) {
            forEachMode<kAllSourcesB>(toDn);
            addEaRow(l, &addToDn<Sub, 1, Pd7>, 0xF1F8, base, Pd7);
            forEachMode<kAlterB>([&]<Ea M>() { addEaRow(l, &addToEa<Sub, 1, M>, 0xF1F8, base | 0x100, M); });
            forEachMode<kDataAlterB>([&]<Ea M>() {
                addEaRow(l, &addi<Sub, 1, M>, 0xFFF8, ibase, M);
                addEaRow(l, &addq<Sub, 1, M>, 0xF1F8, qbase, M);
            });
        } else {
            forEachMode<kAllSourcesWL>(toDn);
            forEachMode<kMemAlterable>(
                [&]<Ea M>() { addEaRow(l, &addToEa<Sub, Sz, M>, 0xF1F8, base | 0x100 | sz, M); });
            forEachMode<kDataAlterWL>([&]<Ea M>() {
                addEaRow(l, &addi<Sub, Sz, M>, 0xFFF8, ibase | sz, M);
                addEaRow(l, &addq<Sub, Sz, M>, 0xF1F8, qbase | sz, M);
            });
            if constexpr (Sub) {
                // SUBQ.W and SUBQ.L to An behave and count alike: one handler.
                addEaRow(l, &addq<Sub, 4, An>, 0xF1F8, qbase | sz, An);
            } else {
                addEaRow(l, &addq<Sub, Sz, An>, 0xF1F8, qbase | sz, An);
            }
            forEachMode<kAllSourcesWL>([&]<Ea M>() {
                // Size value 3 marks the address-register form, and bit 8 then picks the size:
                // 0xD0C0 is ADDA.W and 0xD1C0 is ADDA.L.
                addEaRow(l, &adda<Sub, Sz, M>, 0xF1F8, base | (Sz == 2 ? 0x00C0 : 0x01C0), M);
            });
        }
        addRow(l, &addxReg<Sub, Sz>, 0xF1F8, base | 0x100 | sz);
        addRow(l, &addxMem<Sub, Sz, Sz, Sz>, 0xF1F8, base | 0x108 | sz);
        if constexpr (Sz == 1) {
            // These three rows overlap the general byte row above, so the narrower masks have to
            // win, or A7 would step by 1. They cover A7 as source, as destination and as both.
            addRow(l, &addxMem<Sub, 1, 2, 1>, 0xF1FF, base | 0x10F);
            addRow(l, &addxMem<Sub, 1, 1, 2>, 0xFFF8, base | 0xF08);
            addRow(l, &addxMem<Sub, 1, 2, 2>, 0xFFFF, base | 0xF0F);
        }
    });
}

} // namespace

void addAddSubRows(Rows& l)
{
    addArithRows<false>(l);
    addArithRows<true>(l);
}

void addCompareRows(Rows& l)
{
    forEachSize<1, 2, 4>([&]<int Sz>() {
        const uint32_t sz = sizeBits<Sz>;
        if constexpr (Sz == 1) {
            forEachMode<kAllSourcesB>([&]<Ea M>() { addEaRow(l, &cmp<1, M>, 0xF1F8, 0xB000, M); });
            addEaRow(l, &cmp<1, Pd7>, 0xF1F8, 0xB000, Pd7);
            forEachMode<kDataAlterB>([&]<Ea M>() { addEaRow(l, &cmpi<1, M>, 0xFFF8, 0x0C00, M); });
            // As with ADDX, A7 as source, destination or both gets its own byte handler, stepping
            // by 2; these opcodes also match the general row below.
            addRow(l, &cmpm<1, 2, 1>, 0xF1FF, 0xB10F);
            addRow(l, &cmpm<1, 1, 2>, 0xFFF8, 0xBF08);
            addRow(l, &cmpm<1, 2, 2>, 0xFFFF, 0xBF0F);
        } else {
            forEachMode<kAllSourcesWL>([&]<Ea M>() {
                addEaRow(l, &cmp<Sz, M>, 0xF1F8, 0xB000 | sz, M);
                addEaRow(l, &cmpa<Sz, M>, 0xF1F8, Sz == 2 ? 0xB0C0 : 0xB1C0, M);
            });
            forEachMode<kDataAlterWL>([&]<Ea M>() { addEaRow(l, &cmpi<Sz, M>, 0xFFF8, 0x0C00 | sz, M); });
        }
        addEaRow(l, &cmpi<Sz, Pcdi>, 0xFFF8, 0x0C00 | sz, Pcdi);
        addEaRow(l, &cmpi<Sz, Pcix>, 0xFFF8, 0x0C00 | sz, Pcix);
        addRow(l, &cmpm<Sz, Sz, Sz>, 0xF1F8, 0xB108 | sz);
    });
}

void addNegClrTstRows(Rows& l)
{
    forEachSize<1, 2, 4>([&]<int Sz>() {
        const uint32_t sz = sizeBits<Sz>;
        auto rows = [&]<Ea M>() {
            addEaRow(l, &unary<Unary::Negx, Sz, M>, 0xFFF8, 0x4000 | sz, M);
            addEaRow(l, &unary<Unary::Clr, Sz, M>, 0xFFF8, 0x4200 | sz, M);
            addEaRow(l, &unary<Unary::Neg, Sz, M>, 0xFFF8, 0x4400 | sz, M);
            addEaRow(l, &tst<Sz, M>, 0xFFF8, 0x4A00 | sz, M);
        };
        if constexpr (Sz == 1)
            forEachMode<kDataAlterB>(rows);
        else
            forEachMode<kDataAlterWL>(rows);
        // An address register has no byte form, so TST.B has no such row.
        if constexpr (Sz != 1)
            addEaRow(l, &tst<Sz, An>, 0xFFF8, 0x4A00 | sz, An);
        addEaRow(l, &tst<Sz, Pcdi>, 0xFFF8, 0x4A00 | sz, Pcdi);
        addEaRow(l, &tst<Sz, Pcix>, 0xFFF8, 0x4A00 | sz, Pcix);
        addEaRow(l, &tst<Sz, Imm>, 0xFFF8, 0x4A00 | sz, Imm);
    });
    // TAS sits in the size value 3 that TST leaves free. The immediate slot there, 0x4AFC, is the
    // ILLEGAL opcode and is not in the mode list.
    forEachMode<kDataAlterB>([&]<Ea M>() { addEaRow(l, &tas<M>, 0xFFF8, 0x4AC0, M); });
}

} // namespace m68k
