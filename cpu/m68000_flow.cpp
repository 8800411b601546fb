// Program flow and system control of the 68000 family: the default handlers, branches, conditions,
// jumps, stack frames, traps, RTE, STOP and RESET.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

template <int Cond> inline bool testCond(const mc68000& c)
{
    return m68kCondition(c.m68k_cpu, Cond);
}

// Turns a run-time condition number into a template argument: the fold over || tries each constant
// in turn and stops at the first match. A number outside the sequence would leave the result
// false, which cannot happen in condFromIr, where the number is masked to 0..15.
template <int... C> inline bool testCondDyn(const mc68000& c, uint32_t cond, std::integer_sequence<int, C...>)
{
    bool result = false;
    ((cond == static_cast<uint32_t>(C) ? (result = testCond<C>(c), true) : false) || ...);
    return result;
}

// Condition from bits 11-8 of the opcode, for the less frequent Scc and TRAPcc.
inline bool condFromIr(const mc68000& c)
{
    return testCondDyn(c, (c.m68k_cpu.ir >> 8) & 15, std::make_integer_sequence<int, 16>{});
}

void lineA(mc68000& c)
{
    c.takeException(10);
}

// ---- branches ----

template <int Cond> void bcc8(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if (testCond<Cond>(c)) {
        // The displacement counts from the word after the opcode, where r.pc already stands. With
        // 0x60FE it is -2, so the branch lands on itself.
        r.pc += sext8(r.ir);
        c.num_clks += 10;
    } else {
        c.num_clks += 8;
    }
}

template <int Cond> void bcc16(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if (testCond<Cond>(c)) {
        // The displacement counts from the address of its own word, not from the word after it, so
        // r.pc must not be advanced before the sum. Only the path not taken steps over the word.
        r.pc += sext16(c.read16(r.pc));
        c.num_clks += 10;
    } else {
        r.pc += 2;
        c.num_clks += 12;
    }
}

template <int Cond> void bcc32(mc68000& c)
{
    // Low byte 0xFF selects a 32-bit displacement only on models with 68020 instructions; the
    // others leave through m68kIllegal before anything is read.
    if (!has68020(c))
        return m68kIllegal(c);
    auto& r = c.m68k_cpu;
    if (testCond<Cond>(c))
        r.pc += c.read32(r.pc);
    else
        r.pc += 4;
    c.num_clks += 6;
}

// BSR pushes its return address before it reads the displacement.
template <int Bytes> void bsr(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if constexpr (Bytes == 4) {
        if (!has68020(c))
            return m68kIllegal(c);
    }
    const uint32_t at = r.pc;
    r.ar[7] -= 4;
    // The return address lies past the displacement: 0, 2 or 4 bytes after the opcode word. The
    // target is still counted from the unadjusted address in "at".
    c.write32(r.ar[7], at + (Bytes == 1 ? 0 : Bytes));
    if constexpr (Bytes == 1)
        r.pc = at + sext8(r.ir);
    else if constexpr (Bytes == 2)
        r.pc = at + sext16(c.read16(at));
    else
        r.pc = at + c.read32(at);
    c.num_clks += Bytes == 4 ? 7 : 18;
}

// A true condition ends the loop and leaves the counter alone. Otherwise the low word of Dn is
// decremented, and the branch is taken unless that word was 0 beforehand, so a starting count of n
// gives n + 1 passes. The upper word never takes part: 0x00010000 becomes 0x0001FFFF and the loop
// ends.
template <int Cond> void dbcc(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if (testCond<Cond>(c)) {
        r.pc += 2;
        c.num_clks += 12;
        return;
    }
    uint32_t& d = r.dr[regY(c)];
    const uint32_t low = d & 0xFFFF;
    d = (d & 0xFFFF0000) | ((low - 1) & 0xFFFF);
    if (low == 0) {
        r.pc += 2;
        c.num_clks += 14;
    } else {
        r.pc += sext16(c.read16(r.pc));
        c.num_clks += 10;
    }
}

// One handler per addressing mode serves all 16 conditions, because the condition is read back
// from the opcode instead of being a template argument.
template <Ea M> void scc(mc68000& c)
{
    const bool t = condFromIr(c);
    if constexpr (M == Dn) {
        setDn<1>(c, regY(c), t ? 0xFF : 0);
        c.num_clks += t ? 6 : 4;
    } else {
        c.write8(eaAddress<M, 1>(c), t ? 0xFF : 0);
        c.num_clks += 8 + eaTime(M, 1);
    }
}

// ---- jumps and stack frames ----

template <Ea M> constexpr uint32_t jmpCycles()
{
    switch (M) {
    case Ai: return 8;
    case Di:
    case Aw:
    case Pcdi: return 10;
    case Al: return 12;
    default: return 14; // indexed
    }
}

template <Ea M> void jmp(mc68000& c)
{
    c.setPc(eaAddress<M, 4>(c));
    c.num_clks += jmpCycles<M>();
}

template <Ea M> void jsr(mc68000& c)
{
    // The target is worked out before the push for two reasons: a mode based on A7 must see the
    // old stack pointer, and r.pc must have passed the extension words before it is saved as the
    // return address.
    const uint32_t target = eaAddress<M, 4>(c);
    auto& r = c.m68k_cpu;
    r.ar[7] -= 4;
    c.write32(r.ar[7], r.pc);
    c.setPc(target);
    c.num_clks += jmpCycles<M>() + 8;
}

template <Ea M> constexpr uint32_t leaCycles()
{
    switch (M) {
    case Ai: return 4;
    case Di:
    case Aw:
    case Pcdi: return 8;
    default: return 12; // indexed and (xxx).L
    }
}

template <Ea M> void lea(mc68000& c)
{
    c.m68k_cpu.ar[regX(c)] = eaAddress<M, 4>(c);
    c.num_clks += leaCycles<M>();
}

template <Ea M> void pea(mc68000& c)
{
    // Taken before A7 moves, so PEA (A7) pushes the value A7 had before the instruction.
    const uint32_t a = eaAddress<M, 4>(c);
    auto& r = c.m68k_cpu;
    r.ar[7] -= 4;
    c.write32(r.ar[7], a);
    c.num_clks += leaCycles<M>() + 8;
}

// Pushes An, makes An the frame pointer and adds the signed displacement to A7; a negative one
// reserves space. With A7 = 0x1000 and -8, An is saved at 0x0FFC, An becomes 0x0FFC and A7 ends at
// 0x0FF4. In the A7 form the value stored is the already decremented pointer, 0x0FFC.
template <int Sz, bool A7> void link(mc68000& c)
{
    if constexpr (Sz == 4) {
        if (!has68020(c))
            return m68kIllegal(c);
    }
    auto& r = c.m68k_cpu;
    const uint32_t n = A7 ? 7 : regY(c);
    r.ar[7] -= 4;
    c.write32(r.ar[7], r.ar[n]);
    if constexpr (!A7)
        r.ar[n] = r.ar[7];
    r.ar[7] += Sz == 2 ? sext16(c.fetchImmediate16()) : c.fetchImmediate32();
    c.num_clks += 16;
}

// Undoes link: A7 moves to just above the saved value and An is reloaded from it. With An =
// 0x0FFC, A7 becomes 0x1000. In the A7 form the loaded value is itself the new stack pointer, so
// no 4 is added afterwards.
template <bool A7> void unlk(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if constexpr (A7) {
        r.ar[7] = c.read32(r.ar[7]);
    } else {
        const uint32_t n = regY(c);
        const uint32_t old = r.ar[n];
        r.ar[7] = old + 4;
        r.ar[n] = c.read32(old);
    }
    c.num_clks += 12;
}

void rts(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t pc = c.read32(r.ar[7]);
    r.ar[7] += 4;
    c.setPc(pc);
    c.num_clks += 16;
}

void rtr(mc68000& c)
{
    auto& r = c.m68k_cpu;
    c.setCcr(c.read16(r.ar[7]));
    r.ar[7] += 2;
    const uint32_t pc = c.read32(r.ar[7]);
    r.ar[7] += 4;
    c.setPc(pc);
    c.num_clks += 20;
}

void rtd(mc68000& c)
{
    if (is68000(c))
        return m68kIllegal(c);
    auto& r = c.m68k_cpu;
    const uint32_t pc = c.read32(r.ar[7]);
    r.ar[7] += 4;
    // The immediate comes from the instruction stream, so it has to be fetched before setPc moves
    // on to the return address. With A7 = 0x2000 and an immediate of 8, A7 ends at 0x200C.
    r.ar[7] += sext16(c.fetchImmediate16());
    c.setPc(pc);
    c.num_clks += 16;
}

// ---- traps and system control ----

void trap(mc68000& c)
{
    // The low four opcode bits choose vectors 32 to 47: 0x4E45 takes vector 37.
    c.takeTrapOrInterrupt(32 + (c.m68k_cpu.ir & 15));
}

void trapv(mc68000& c)
{
    if (c.m68k_cpu.v_flag)
        c.takeTrapOrInterrupt(7);
    else
        c.num_clks += 4;
}

template <int Bytes> void trapcc(mc68000& c)
{
    if (!has68020(c))
        return m68kIllegal(c);
    // The operand is skipped without being read, whether or not the trap is taken, and before it
    // is taken, so r.pc is already at the next instruction.
    c.m68k_cpu.pc += Bytes;
    if (condFromIr(c))
        c.takeTrapOrInterrupt(7);
    else
        c.num_clks += 4 + Bytes;
}

// Pops SR, then PC, and on models after the 68000 a format word as well. Everything is popped
// before setSr, because the restored SR may leave supervisor mode and with it the supervisor
// stack.
void rte(mc68000& c)
{
    auto& r = c.m68k_cpu;
    if (!r.s_flag)
        return c.takeException(8);
    const uint16_t sr = c.read16(r.ar[7]);
    r.ar[7] += 2;
    const uint32_t pc = c.read32(r.ar[7]);
    r.ar[7] += 4;
    c.setPc(pc);
    // This tests the mask of the handler being left, so it must come before setSr replaces it.
    if (r.int_mask == 7)
        c.nmiInService = 0;
    if (is68000(c)) {
        c.setSr(sr);
    } else {
        // The top four bits hold the frame format: 0x0080 gives 0 and returns normally, while
        // 0x8008 gives 8 and reloads r.pc from the entry at 0x38, which is vector 14 times 4.
        const uint16_t formatVector = c.read16(r.ar[7]);
        r.ar[7] += 2;
        c.setSr(sr);
        // Only format-0 frames are built here; any other format goes to the format-error entry.
        if (formatVector >> 12)
            r.pc = c.read32(r.vbr + 0x38);
    }
    c.num_clks += 20;
}

void stop(mc68000& c)
{
    const uint16_t imm = c.fetchImmediate16();
    auto& r = c.m68k_cpu;
    if (!r.s_flag)
        return c.takeException(8);
    r.stopped = 1;
    c.setSr(imm);
    if (is68000(c))
        c.num_clks += 4;
}

void resetInstruction(mc68000& c)
{
    if (!c.m68k_cpu.s_flag)
        return c.takeException(8);
    // Set before the hook is called, so the hook already finds it raised.
    c.resetInstrPending = 1;
    c.onResetInstruction();
    c.num_clks += 132;
}

void nop(mc68000& c)
{
    c.num_clks += 4;
}

void bkpt(mc68000& c)
{
    if (!is68000(c))
        c.num_clks += 11;
    c.takeException(4);
}

// The 68020 models have no coprocessor attached and let these words pass.
void coprocessor(mc68000& c)
{
    if (!has68020(c))
        c.takeException(11);
}

template <Ea M> constexpr uint32_t callmCycles()
{
    switch (M) {
    case Ai: return 38;
    case Di:
    case Pcdi: return 42;
    case Al: return 46;
    default: return 44; // indexed
    }
}

// No module call is made: the words are stepped over and the time charged.
template <Ea M> void callm(mc68000& c)
{
    if (!has68020(c))
        return m68kIllegal(c);
    (void)eaAddress<M, 4>(c);
    c.m68k_cpu.pc += 2;
    c.num_clks += callmCycles<M>();
}

void rtm(mc68000& c)
{
    if (!has68020(c))
        return m68kIllegal(c);
    c.num_clks += 19;
}

// Scc writes a byte, so the list includes the separate A7 forms of postincrement and predecrement.
constexpr std::array<Ea, 10> kSccModes = {Dn, Ai, Pi, Pd, Di, Ix, Pi7, Pd7, Aw, Al};

// Adds the rows of one condition. Conditions 0 and 1 get no Bcc rows, since 0x60xx and 0x61xx are
// BRA and BSR, but DBcc exists for all 16. Condition 7 gives 0x6700, 0x67FF and 0x57C8.
template <int Cond> void addCondRows(Rows& l)
{
    if constexpr (Cond >= 2) {
        addRow(l, &bcc8<Cond>, 0xFF00, 0x6000 + Cond * 0x100);
        addRow(l, &bcc16<Cond>, 0xFFFF, 0x6000 + Cond * 0x100);
        addRow(l, &bcc32<Cond>, 0xFFFF, 0x60FF + Cond * 0x100);
    }
    addRow(l, &dbcc<Cond>, 0xFFF8, 0x50C8 + Cond * 0x100);
}

template <int... C> void addAllCondRows(Rows& l, std::integer_sequence<int, C...>)
{
    (addCondRows<C>(l), ...);
}

} // namespace

// These patterns are broad: the 0xF000 row also covers the coprocessor words that addSystemRows
// registers, so the narrower rows have to win where they overlap.
void addDefaultRows(Rows& l)
{
    addRow(l, &lineA, 0xF000, 0xA000);
    addRow(l, &m68kLine1111, 0xF000, 0xF000);
    addRow(l, &m68kIllegal, 0xFFFF, 0x4AFC);
}

void addBranchRows(Rows& l)
{
    addAllCondRows(l, std::make_integer_sequence<int, 16>{});
    // BRA is Bcc with condition 0, which is always true. The byte row also matches 0x6000 and
    // 0x60FF, the words of the two longer forms, so the exact rows must take precedence; the same
    // holds for BSR.
    addRow(l, &bcc8<0>, 0xFF00, 0x6000);
    addRow(l, &bcc16<0>, 0xFFFF, 0x6000);
    addRow(l, &bcc32<0>, 0xFFFF, 0x60FF);
    addRow(l, &bsr<1>, 0xFF00, 0x6100);
    addRow(l, &bsr<2>, 0xFFFF, 0x6100);
    addRow(l, &bsr<4>, 0xFFFF, 0x61FF);

    // Scc shares its opcode range with two others: mode 1 (0x50C8) belongs to DBcc, and 0x50FA to
    // 0x50FC belong to TRAPcc.
    for (uint32_t cond = 0; cond < 16; ++cond)
        forEachMode<kSccModes>([&]<Ea M>() { addEaRow(l, &scc<M>, 0xFFF8, 0x50C0 + cond * 0x100, M); });

    forEachMode<kControl>([&]<Ea M>() {
        addEaRow(l, &jmp<M>, 0xFFF8, 0x4EC0, M);
        addEaRow(l, &jsr<M>, 0xFFF8, 0x4E80, M);
        addEaRow(l, &lea<M>, 0xF1F8, 0x41C0, M);
        addEaRow(l, &pea<M>, 0xFFF8, 0x4840, M);
    });

    // The 0xFFF8 rows also match register 7, which the exact rows claim for the A7 variants.
    addRow(l, &link<2, false>, 0xFFF8, 0x4E50);
    addRow(l, &link<2, true>, 0xFFFF, 0x4E57);
    addRow(l, &link<4, false>, 0xFFF8, 0x4808);
    addRow(l, &link<4, true>, 0xFFFF, 0x480F);
    addRow(l, &unlk<false>, 0xFFF8, 0x4E58);
    addRow(l, &unlk<true>, 0xFFFF, 0x4E5F);
    addRow(l, &rts, 0xFFFF, 0x4E75);
    addRow(l, &rtr, 0xFFFF, 0x4E77);
    addRow(l, &rtd, 0xFFFF, 0x4E74);
}

void addSystemRows(Rows& l)
{
    addRow(l, &trap, 0xFFF0, 0x4E40);
    addRow(l, &trapv, 0xFFFF, 0x4E76);
    for (uint32_t cond = 0; cond < 16; ++cond) {
        addRow(l, &trapcc<0>, 0xFFFF, 0x50FC + cond * 0x100);
        addRow(l, &trapcc<2>, 0xFFFF, 0x50FA + cond * 0x100);
        addRow(l, &trapcc<4>, 0xFFFF, 0x50FB + cond * 0x100);
    }
    addRow(l, &rte, 0xFFFF, 0x4E73);
    addRow(l, &stop, 0xFFFF, 0x4E72);
    addRow(l, &resetInstruction, 0xFFFF, 0x4E70);
    addRow(l, &nop, 0xFFFF, 0x4E71);
    addRow(l, &bkpt, 0xFFF8, 0x4848);
    // Bits 11-9, the coprocessor number, are left out of all five masks, so each row covers all
    // eight numbers.
    addRow(l, &coprocessor, 0xF1C0, 0xF000);
    addRow(l, &coprocessor, 0xF1C0, 0xF040);
    addRow(l, &coprocessor, 0xF1F8, 0xF048);
    addRow(l, &coprocessor, 0xF1F8, 0xF078);
    addRow(l, &coprocessor, 0xF180, 0xF080);
    addRow(l, &callm<Ai>, 0xFFF8, 0x06D0);
    // One handler serves (d16,An) and (xxx).W: the address is never used.
    addRow(l, &callm<Di>, 0xFFF8, 0x06E8);
    addRow(l, &callm<Di>, 0xFFFF, 0x06F8);
    addRow(l, &callm<Ix>, 0xFFF8, 0x06F0);
    addRow(l, &callm<Al>, 0xFFFF, 0x06F9);
    addRow(l, &callm<Pcdi>, 0xFFFF, 0x06FA);
    addRow(l, &callm<Pcix>, 0xFFFF, 0x06FB);
    addRow(l, &rtm, 0xFFF0, 0x06C0);
}

} // namespace m68k
