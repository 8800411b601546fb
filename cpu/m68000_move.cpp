// Data movement of the 68000 family: MOVE, MOVEA, MOVEQ, the status-register moves, MOVE USP,
// MOVEM, MOVEP, EXG, EXT, EXTB and SWAP.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// A MOVE destination costs what (An) costs where the source would pay for the predecrement.
constexpr uint32_t moveDstTime(Ea m, int size)
{
    // A word move to -(An) is charged 4 here where eaTime gives 6, and a long one 8 where it gives
    // 10.
    return eaTime(m == Pd || m == Pd7 ? Ai : m, size);
}

// The source is read completely before the destination address is formed. That order takes the
// source's extension words from the instruction stream first, and makes MOVE (A0)+,(A0)+ write
// through the already incremented A0.
template <int Sz, Ea S, Ea D> void move(mc68000& c)
{
    const uint32_t v = readEa<S, Sz>(c);
    if constexpr (D == Dn)
        setDn<Sz>(c, regX(c), v);
    else
        writeMem<Sz>(c, eaAddress<D, Sz, true>(c), v);
    // Flags come from the moved value and are stored after the write, so the old ones stay in
    // place while the bus access runs.
    setLogicFlags<Sz>(c, v);
    c.num_clks += 4 + eaTime(S, Sz) + moveDstTime(D, Sz);
}

// Sets no flags and replaces all 32 bits of the address register; a word source of 0x8000 arrives
// as 0xFFFF8000.
template <int Sz, Ea S> void movea(mc68000& c)
{
    uint32_t v = readEa<S, Sz>(c);
    if constexpr (Sz == 2)
        v = sext16(v);
    // Stored after the source read, so MOVEA.L (A0)+,A0 ends with the loaded value and not the
    // incremented address.
    c.m68k_cpu.ar[regX(c)] = v;
    c.num_clks += 4 + eaTime(S, Sz);
}

void moveq(mc68000& c)
{
    // The immediate is the low byte of the opcode, and sext8 drops the register bits above it:
    // 0x70FF loads 0xFFFFFFFF into D0.
    const uint32_t v = sext8(c.m68k_cpu.ir);
    c.m68k_cpu.dr[regX(c)] = v;
    setLogicFlags<4>(c, v);
    c.num_clks += 4;
}

template <Ea S> void moveToCcr(mc68000& c)
{
    // The operand is a word even though CCR is a byte, so (An)+ and -(An) step by 2.
    c.setCcr(readEa<S, 2>(c));
    c.num_clks += 12 + eaTime(S, 2);
}

template <Ea S> void moveToSr(mc68000& c)
{
    // From memory the operand is read before the privilege test, as the chip does.
    if constexpr (S == Dn) {
        // A register operand needs no bus access, so user mode leaves at once through the
        // privilege violation, vector 8.
        if (!c.m68k_cpu.s_flag)
            return c.takeException(8);
    }
    const uint32_t v = readEa<S, 2>(c);
    if (!c.m68k_cpu.s_flag)
        return c.takeException(8);
    c.setSr(v);
    c.num_clks += 12 + eaTime(S, 2);
}

template <Ea D> void moveFromSr(mc68000& c)
{
    uint32_t a = 0;
    if constexpr (D != Dn)
        a = eaAddress<D, 2>(c);
    // The 68000 lets user mode read SR; the other models raise the privilege violation.
    if (!is68000(c) && !c.m68k_cpu.s_flag)
        return c.takeException(8);
    if constexpr (D == Dn) {
        // The upper half of the data register is kept.
        setDn<2>(c, regY(c), c.srImage());
        c.num_clks += 6;
    } else {
        c.write16(a, c.srImage());
        c.num_clks += 8 + eaTime(D, 2);
    }
}

template <Ea D> void moveFromCcr(mc68000& c)
{
    // Tested before any address is formed, so on a 68000 no extension word is consumed and no
    // address register steps.
    if (is68000(c))
        return m68kIllegal(c);
    if constexpr (D == Dn) {
        setDn<2>(c, regY(c), c.ccrImage());
        c.num_clks += 4;
    } else {
        c.write16(eaAddress<D, 2>(c), c.ccrImage());
        c.num_clks += 8 + eaTime(D, 2);
    }
}

// Works on sp[0], the slot of the user stack pointer, and needs supervisor mode in both
// directions. No flags change.
template <bool ToUsp> void moveUsp(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if (!r.s_flag)
        return c.takeException(8);
    if constexpr (ToUsp)
        r.sp[0] = r.ar[regY(c)];
    else
        r.ar[regY(c)] = r.sp[0];
    c.num_clks += 4;
}

// ---- MOVEM ----

// The control-mode time of the start address; the update forms count as (An).
template <Ea M> constexpr uint32_t movemEaTime()
{
    // Size 2 is passed for long transfers too, because the data is charged per register by the
    // callers. MOVEM.W of three registers to -(A7) costs 4 + 4 + 3 * 4 = 20.
    return eaTime(M == Pd || M == Pi ? Ai : M, 2);
}

template <int Sz, Ea M> void movemToMem(mc68000& c)
{
    // The register mask directly follows the opcode, so it must be fetched before eaAddress takes
    // any address extension words.
    const uint32_t mask = c.fetchImmediate16();
    auto& r = c.m68k_cpu;
    uint32_t n = 0;
    if constexpr (M == Pd) {
        const uint32_t reg = regY(c);
        // The address runs in a local copy. If An is itself in the list, the value stored for it
        // is the one from before the instruction.
        uint32_t a = r.ar[reg];
        // The architecture reverses the mask for -(An): bit 0 is A7 and bit 15 is D0. Walking up
        // the bits while the address falls leaves the registers in memory in the same order as the
        // other modes, D0 lowest.
        for (int i = 0; i < 16; ++i) {
            if (mask & (1u << i)) {
                a -= Sz;
                writeMem<Sz>(c, a, *c.m68k_movem_pd_table[i]);
                ++n;
            }
        }
        r.ar[reg] = a;
    } else {
        uint32_t a = eaAddress<M, Sz>(c);
        for (int i = 0; i < 16; ++i) {
            if (mask & (1u << i)) {
                writeMem<Sz>(c, a, *c.m68k_movem_pi_table[i]);
                a += Sz;
                ++n;
            }
        }
    }
    c.num_clks += 4 + movemEaTime<M>() + n * (Sz == 4 ? 8 : 4);
}

// Loads in ascending address order. Word loads are sign-extended to 32 bits for data registers as
// well as address registers, so no old upper half survives.
template <int Sz, Ea M> void movemToReg(mc68000& c)
{
    const uint32_t mask = c.fetchImmediate16();
    auto& r = c.m68k_cpu;
    uint32_t a;
    if constexpr (M == Pi)
        a = r.ar[regY(c)];
    else
        a = eaAddress<M, Sz>(c);
    uint32_t n = 0;
    for (int i = 0; i < 16; ++i) {
        if (mask & (1u << i)) {
            *c.m68k_movem_pi_table[i] = Sz == 2 ? sext16(c.read16(a)) : c.read32(a);
            a += Sz;
            ++n;
        }
    }
    // Written after the loop, so when An is in its own list the final address replaces the value
    // loaded for it.
    if constexpr (M == Pi)
        r.ar[regY(c)] = a;
    c.num_clks += 8 + movemEaTime<M>() + n * (Sz == 4 ? 8 : 4);
}

// ---- MOVEP, EXG, EXT, SWAP ----

template <int Sz, bool ToMem> void movep(mc68000& c)
{
    auto& r = c.m68k_cpu;
    // The bytes go to every second address from here on, which suits an 8-bit device on one half
    // of a 16-bit bus.
    const uint32_t a = r.ar[regY(c)] + sext16(c.fetchImmediate16());
    uint32_t& d = r.dr[regX(c)];
    if constexpr (ToMem) {
        // Highest byte first: the word 0x1234 puts 0x12 at a and 0x34 at a + 2.
        for (int i = 0; i < Sz; ++i)
            c.write8(a + 2 * i, static_cast<uint8_t>(d >> (8 * (Sz - 1 - i))));
    } else {
        uint32_t v = 0;
        for (int i = 0; i < Sz; ++i)
            v = (v << 8) | c.read8(a + 2 * i);
        // The word form keeps the upper half of the data register; the long form replaces all of
        // it.
        if constexpr (Sz == 2)
            d = (d & 0xFFFF0000) | v;
        else
            d = v;
    }
    c.num_clks += Sz == 4 ? 24 : 16;
}

// Kind 0 swaps two data registers, 1 two address registers, and 2 a data register (bits 11-9) with
// an address register (bits 2-0). All 32 bits move and no flags change.
template <int Kind> void exg(mc68000& c)
{
    auto& r = c.m68k_cpu;
    uint32_t& x = Kind == 1 ? r.ar[regX(c)] : r.dr[regX(c)];
    uint32_t& y = Kind == 0 ? r.dr[regY(c)] : r.ar[regY(c)];
    std::swap(x, y);
    c.num_clks += 6;
}

void extW(mc68000& c)
{
    uint32_t& d = c.m68k_cpu.dr[regY(c)];
    // The upper half is kept: 0x12340080 becomes 0x1234FF80.
    d = (d & 0xFFFF0000) | (sext8(d) & 0xFFFF);
    setLogicFlags<2>(c, d);
    c.num_clks += 4;
}

void extL(mc68000& c)
{
    uint32_t& d = c.m68k_cpu.dr[regY(c)];
    // Bit 15 fills the upper half, so 0x00008000 becomes 0xFFFF8000.
    d = sext16(d);
    setLogicFlags<4>(c, d);
    c.num_clks += 4;
}

void extbL(mc68000& c)
{
    // The byte-to-long form exists from the 68020 on; other models take the illegal-instruction
    // path with the register untouched.
    if (!has68020(c))
        return m68kIllegal(c);
    uint32_t& d = c.m68k_cpu.dr[regY(c)];
    d = sext8(d);
    setLogicFlags<4>(c, d);
    c.num_clks += 4;
}

void swapHalves(mc68000& c)
{
    uint32_t& d = c.m68k_cpu.dr[regY(c)];
    // 0x12345678 becomes 0x56781234. N then reflects the old bit 15, and Z covers all 32 bits.
    d = (d << 16) | (d >> 16);
    setLogicFlags<4>(c, d);
    c.num_clks += 4;
}

// An is absent because address registers have no byte access.
constexpr std::array<Ea, 6> kGeneralB = {Dn, Ai, Pi, Pd, Di, Ix};
constexpr std::array<Ea, 7> kGeneralWL = {Dn, An, Ai, Pi, Pd, Di, Ix};
// The A7 byte forms sit with the fixed modes because their register is part of the match. The
// general (An)+ and -(An) rows match register 7 too, but with fewer mask bits.
constexpr std::array<Ea, 7> kFixedSrcB = {Aw, Al, Pcdi, Pcix, Imm, Pi7, Pd7};
constexpr std::array<Ea, 5> kFixedSrcWL = {Aw, Al, Pcdi, Pcix, Imm};
constexpr std::array<Ea, 4> kFixedDstB = {Aw, Al, Pi7, Pd7};
constexpr std::array<Ea, 2> kFixedDstWL = {Aw, Al};
// An is left out because that destination encoding is MOVEA.
constexpr std::array<Ea, 6> kGeneralDst = {Dn, Ai, Pi, Pd, Di, Ix};
constexpr std::array<Ea, 11> kWordSources = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm};
constexpr std::array<Ea, 8> kDataAlterW = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al};

// Storing has no (An)+ form and loading has no -(An) form, hence two lists.
constexpr std::array<Ea, 6> kMovemToMem = {Ai, Pd, Di, Ix, Aw, Al};
constexpr std::array<Ea, 8> kMovemToReg = {Ai, Pi, Di, Ix, Aw, Al, Pcdi, Pcix};

// The destination field of MOVE: register in bits 11-9, mode in bits 8-6.
constexpr uint32_t moveDstField(Ea m)
{
    // The two halves of the field are swapped compared with the source. Pd7 is 0x27, register 7
    // and mode 4, which gives 0x0E00 | 0x0100 = 0x0F00.
    const uint32_t f = eaField(m);
    return ((f & 7) << 9) | ((f >> 3) << 6);
}

template <int Sz, auto Src, auto Dst> void addMoveGroup(Rows& l)
{
    // MOVE has its own size code in bits 13-12: 1 is byte, 3 is word and 2 is long, so kSizeField
    // does not apply.
    constexpr uint32_t size = Sz == 1 ? 0x1000 : Sz == 2 ? 0x3000 : 0x2000;
    forEachMode<Src>([&]<Ea S>() {
        forEachMode<Dst>([&]<Ea D>() {
            // The base mask leaves both register fields free, and a fixed mode closes its own.
            // MOVE.W #imm,(xxx).L gets mask 0xFFFF and match 0x3000 | 0x03C0 | 0x003C = 0x33FC.
            const uint32_t mask = 0xF1F8 | (eaFixed(S) ? 7 : 0) | (eaFixed(D) ? 0x0E00 : 0);
            addRow(l, &move<Sz, S, D>, mask, size | moveDstField(D) | eaField(S));
        });
    });
}

template <int Sz> void addMoveSize(Rows& l)
{
    if constexpr (Sz == 1) {
        addMoveGroup<1, kGeneralB, kGeneralDst>(l);
        addMoveGroup<1, kFixedSrcB, kGeneralDst>(l);
        addMoveGroup<1, kGeneralB, kFixedDstB>(l);
        addMoveGroup<1, kFixedSrcB, kFixedDstB>(l);
    } else {
        addMoveGroup<Sz, kGeneralWL, kGeneralDst>(l);
        addMoveGroup<Sz, kFixedSrcWL, kGeneralDst>(l);
        addMoveGroup<Sz, kGeneralWL, kFixedDstWL>(l);
        addMoveGroup<Sz, kFixedSrcWL, kFixedDstWL>(l);
        // Destination mode 1, an address register, is already in the base, and bits 11-9 stay free
        // for its number.
        const uint32_t base = Sz == 2 ? 0x3040 : 0x2040;
        forEachMode<kGeneralWL>([&]<Ea S>() { addEaRow(l, &movea<Sz, S>, 0xF1F8, base, S); });
        forEachMode<kFixedSrcWL>([&]<Ea S>() { addEaRow(l, &movea<Sz, S>, 0xF1F8, base, S); });
    }
}

} // namespace

void addMoveRows(Rows& l)
{
    addMoveSize<1>(l);
    addMoveSize<2>(l);
    addMoveSize<4>(l);
    // Bit 8 must be 0; the register number and the immediate byte are left open by the mask.
    addRow(l, &moveq, 0xF100, 0x7000);
    forEachMode<kWordSources>([&]<Ea S>() {
        addEaRow(l, &moveToCcr<S>, 0xFFF8, 0x44C0, S);
        addEaRow(l, &moveToSr<S>, 0xFFF8, 0x46C0, S);
    });
    forEachMode<kDataAlterW>([&]<Ea D>() {
        addEaRow(l, &moveFromSr<D>, 0xFFF8, 0x40C0, D);
        addEaRow(l, &moveFromCcr<D>, 0xFFF8, 0x42C0, D);
    });
    addRow(l, &moveUsp<true>, 0xFFF8, 0x4E60);
    addRow(l, &moveUsp<false>, 0xFFF8, 0x4E68);
}

void addMovemRows(Rows& l)
{
    forEachSize<2, 4>([&]<int Sz>() {
        // Bit 6 selects long transfers.
        const uint32_t sz = Sz == 4 ? 0x40 : 0;
        forEachMode<kMovemToMem>([&]<Ea M>() { addEaRow(l, &movemToMem<Sz, M>, 0xFFF8, 0x4880 | sz, M); });
        forEachMode<kMovemToReg>([&]<Ea M>() { addEaRow(l, &movemToReg<Sz, M>, 0xFFF8, 0x4C80 | sz, M); });
    });
}

void addRegisterMoveRows(Rows& l)
{
    // Bit 6 selects long and bit 7 the direction to memory.
    addRow(l, &movep<2, false>, 0xF1F8, 0x0108);
    addRow(l, &movep<4, false>, 0xF1F8, 0x0148);
    addRow(l, &movep<2, true>, 0xF1F8, 0x0188);
    addRow(l, &movep<4, true>, 0xF1F8, 0x01C8);
    addRow(l, &exg<0>, 0xF1F8, 0xC140);
    addRow(l, &exg<1>, 0xF1F8, 0xC148);
    addRow(l, &exg<2>, 0xF1F8, 0xC188);
    // EXT.W and EXT.L share their base values with MOVEM to memory. Mode 0 in bits 5-3 tells them
    // apart, so Dn must stay out of kMovemToMem.
    addRow(l, &extW, 0xFFF8, 0x4880);
    addRow(l, &extL, 0xFFF8, 0x48C0);
    addRow(l, &extbL, 0xFFF8, 0x49C0);
    addRow(l, &swapHalves, 0xFFF8, 0x4840);
}

} // namespace m68k
