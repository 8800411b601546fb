// Logical operations of the 68000 family: AND, OR, EOR, NOT, their immediate forms and the
// immediate forms on CCR and SR.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

enum class Op { And, Or, Eor, Not };

// Works on all 32 bits whatever the operand size, so callers mask the result: NOT.B of 0x0F gives
// 0xFFFFFFF0 here and 0xF0 after kMask<1>. Not ignores s.
template <Op O> constexpr uint32_t combine(uint32_t s, uint32_t d)
{
    if constexpr (O == Op::And)
        return s & d;
    else if constexpr (O == Op::Or)
        return s | d;
    else if constexpr (O == Op::Eor)
        return s ^ d;
    else
        return ~d;
}

template <Op O, int Sz, Ea M> void toDn(mc68000& c)
{
    const uint32_t s = readEa<M, Sz>(c);
    const uint32_t n = regX(c);
    // Masked before the flags are set, so that sign and zero are judged at the operand size and
    // not on the upper bits of Dn.
    const uint32_t res = combine<O>(s, c.m68k_cpu.dr[n]) & kMask<Sz>;
    setDn<Sz>(c, n, res);
    setLogicFlags<Sz>(c, res);
    if constexpr (Sz == 4)
        c.num_clks += (M == Dn || M == Imm ? 8 : 6) + eaTime(M, 4);
    else
        c.num_clks += 4 + eaTime(M, Sz);
}

// AND, OR, EOR Dn,<ea> and NOT <ea>; EOR Dn,Dy and NOT Dn use the Dn form.
template <Op O, int Sz, Ea M> void toEa(mc68000& c)
{
    // In NOT, bits 11-9 are part of the opcode (3 in 0x46xx) and name no source register.
    const uint32_t s = O == Op::Not ? 0 : c.m68k_cpu.dr[regX(c)];
    if constexpr (M == Dn) {
        const uint32_t n = regY(c);
        const uint32_t res = combine<O>(s, c.m68k_cpu.dr[n]) & kMask<Sz>;
        setDn<Sz>(c, n, res);
        setLogicFlags<Sz>(c, res);
        c.num_clks += Sz == 4 ? (O == Op::Not ? 6 : 8) : 4;
    } else {
        // The address is computed once and used for both the read and the write, so postincrement
        // and predecrement move An a single time.
        const uint32_t a = eaAddress<M, Sz>(c);
        const uint32_t res = combine<O>(s, readMem<Sz>(c, a)) & kMask<Sz>;
        writeMem<Sz>(c, a, res);
        setLogicFlags<Sz>(c, res);
        c.num_clks += (Sz == 4 ? 12 : 8) + eaTime(M, Sz);
    }
}

template <Op O, int Sz, Ea M> void immediate(mc68000& c)
{
    // The immediate words precede the extension words of the address, so this fetch must come
    // before eaAddress; swapped, each would consume the other's words.
    const uint32_t s = fetchImm<Sz>(c);
    if constexpr (M == Dn) {
        const uint32_t n = regY(c);
        const uint32_t res = combine<O>(s, c.m68k_cpu.dr[n]) & kMask<Sz>;
        setDn<Sz>(c, n, res);
        setLogicFlags<Sz>(c, res);
        if constexpr (Sz == 4)
            c.num_clks += (O == Op::And && !is68000(c)) ? 14 : 16;
        else
            c.num_clks += 8;
    } else {
        const uint32_t a = eaAddress<M, Sz>(c);
        const uint32_t res = combine<O>(s, readMem<Sz>(c, a)) & kMask<Sz>;
        writeMem<Sz>(c, a, res);
        setLogicFlags<Sz>(c, res);
        c.num_clks += (Sz == 4 ? 20 : 12) + eaTime(M, Sz);
    }
}

// Needs no privilege, unlike toSr, as only the condition codes are rewritten.
template <Op O> void toCcr(mc68000& c)
{
    const uint32_t imm = c.fetchImmediate16();
    c.setCcr(combine<O>(imm, c.ccrImage()));
    c.num_clks += 20;
}

template <Op O> void toSr(mc68000& c)
{
    const uint32_t imm = c.fetchImmediate16();
    // Tested on the mode before the change, so ANDI #0xDFFF,SR may clear S and still completes.
    if (!c.m68k_cpu.s_flag)
        return c.takeException(8);
    c.setSr(combine<O>(imm, c.srImage()) & 0xFFFF);
    c.num_clks += 20;
}

// No list has address register direct, which these operations do not accept. The byte lists carry
// the A7 step modes separately; the Pd7 source is missing here and is added by addRegisterRows.
constexpr std::array<Ea, 12> kSourcesB = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm, Pi7};
constexpr std::array<Ea, 11> kSourcesWL = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm};
constexpr std::array<Ea, 9> kMemB = {Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};
constexpr std::array<Ea, 10> kDataAlterB = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};
constexpr std::array<Ea, 8> kDataAlterWL = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al};

// Bit 8 of the opcode gives the direction: clear for <ea>,Dn and set for Dn,<ea>. EOR has only the
// second, because the first pattern under 0xB000 is CMP. It is also the only one with a Dn
// destination there, since under AND and OR those words encode other instructions.
template <Op O> void addRegisterRows(Rows& l, uint32_t base)
{
    forEachSize<1, 2, 4>([&]<int Sz>() {
        const uint32_t sz = kSizeField<Sz>;
        if constexpr (O != Op::Eor) {
            auto src = [&]<Ea M>() { addEaRow(l, &toDn<O, Sz, M>, 0xF1F8, base | sz, M); };
            if constexpr (Sz == 1) {
                forEachMode<kSourcesB>(src);
                addEaRow(l, &toDn<O, 1, Pd7>, 0xF1F8, base, Pd7);
            } else {
                forEachMode<kSourcesWL>(src);
            }
        }
        auto dst = [&]<Ea M>() { addEaRow(l, &toEa<O, Sz, M>, 0xF1F8, base | 0x100 | sz, M); };
        if constexpr (O == Op::Eor)
            addEaRow(l, &toEa<O, Sz, Dn>, 0xF1F8, base | 0x100 | sz, Dn);
        if constexpr (Sz == 1)
            forEachMode<kMemB>(dst);
        else
            forEachMode<kMemAlterable>(dst);
    });
}

// NOT has no immediate, but its opcodes have the same size and address layout, so it shares these
// rows and uses toEa as its handler.
template <Op O> void addImmediateRows(Rows& l, uint32_t base)
{
    forEachSize<1, 2, 4>([&]<int Sz>() {
        auto rows = [&]<Ea M>() {
            if constexpr (O == Op::Not)
                addEaRow(l, &toEa<O, Sz, M>, 0xFFF8, base | kSizeField<Sz>, M);
            else
                addEaRow(l, &immediate<O, Sz, M>, 0xFFF8, base | kSizeField<Sz>, M);
        };
        if constexpr (Sz == 1)
            forEachMode<kDataAlterB>(rows);
        else
            forEachMode<kDataAlterWL>(rows);
    });
    // The address field 0x3C means immediate, which cannot be a destination, so the byte form
    // stands for CCR and the word form for SR. ANDI, with base 0x0200, gives 0x023C and 0x027C.
    if constexpr (O != Op::Not) {
        addRow(l, &toCcr<O>, 0xFFFF, base | 0x3C);
        addRow(l, &toSr<O>, 0xFFFF, base | 0x7C);
    }
}

} // namespace

void addLogicRows(Rows& l)
{
    addRegisterRows<Op::And>(l, 0xC000);
    addRegisterRows<Op::Or>(l, 0x8000);
    addRegisterRows<Op::Eor>(l, 0xB000);
    addImmediateRows<Op::And>(l, 0x0200);
    addImmediateRows<Op::Or>(l, 0x0000);
    addImmediateRows<Op::Eor>(l, 0x0A00);
    addImmediateRows<Op::Not>(l, 0x4600);
}

} // namespace m68k
