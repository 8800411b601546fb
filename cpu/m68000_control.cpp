// Control registers and alternate address spaces of the 68010 and later: MOVEC and MOVES.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// The control register of a MOVEC code, or null when the model lacks it. MSP and ISP live in A7
// while their stack is the active one.
uint32_t* controlRegister(mc68000& c, uint32_t code)
{
    auto& r = c.m68k_cpu;
    switch (code) {
    case 0x000: return &r.sfc;
    case 0x001: return &r.dfc;
    case 0x800: return &r.sp[0];
    case 0x801: return &r.vbr;
    default: break;
    }
    // The codes above exist from the 68010 on and those below need a 68020. A null result makes
    // movec take the illegal instruction exception.
    if (!has68020(c))
        return nullptr;
    switch (code) {
    case 0x002: return &r.cacr;
    case 0x802: return &r.caar;
    case 0x803: return (r.s_flag && r.m_flag) ? &r.ar[7] : &r.sp[3];
    case 0x804: return (r.s_flag && !r.m_flag) ? &r.ar[7] : &r.sp[1];
    default: return nullptr;
    }
}

template <bool ToControl> void movec(mc68000& c)
{
    // The model test comes before the privilege test, so a 68000 in user mode takes vector 4
    // (illegal instruction) and not vector 8 (privilege violation).
    if (is68000(c))
        return c.takeException(4);
    if (!c.m68k_cpu.s_flag)
        return c.takeException(8);
    const uint32_t ext = c.fetchImmediate16();
    c.num_clks += ToControl ? 10 : 12;
    uint32_t* creg = controlRegister(c, ext & 0xFFF);
    if (!creg)
        return c.takeException(4);
    // Bit 15 picks the data or address bank and bits 12-14 the register: extension word 0xA801
    // pairs A2 with VBR.
    uint32_t& greg = c.m68k_cpu_dar[ext >> 15][(ext >> 12) & 7];
    if constexpr (ToControl) {
        // Codes 0 and 1 are the function code registers, which keep three bits: writing 0x0D
        // stores 5.
        const uint32_t code = ext & 0xFFF;
        *creg = code <= 1 ? (greg & 7) : greg;
    } else {
        greg = *creg;
    }
}

template <int Sz> constexpr uint32_t movesCycles(Ea m)
{
    if constexpr (Sz == 4) {
        switch (m) {
        case Ai:
        case Pi: return 8;
        case Pd: return 10;
        case Di:
        case Aw: return 12;
        case Ix: return 14;
        default: return 16;
        }
    } else {
        // The default covers Pi, Pd, Di, Aw and the A7 byte modes here, while in the long table it
        // is reached by Al. A mode added to kMovesModes would silently get one of these figures.
        switch (m) {
        case Ai: return 18;
        case Ix:
        case Al: return 24;
        default: return 20;
        }
    }
}

template <int Sz, Ea M> void moves(mc68000& c)
{
    if (is68000(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    if (!r.s_flag)
        return c.takeException(8);
    const uint32_t ext = c.fetchImmediate16();
    const uint32_t at = eaAddress<M, Sz>(c);
    c.num_clks += movesCycles<Sz>(M);
    // Bound after eaAddress has run, so when a load names its own address register the loaded
    // value replaces the stepped address.
    uint32_t& reg = c.m68k_cpu_dar[ext >> 15][(ext >> 12) & 7];
    // Bit 11 set means register to memory, using the DFC space; clear means memory to register,
    // using SFC.
    if (ext & 0x800) {
        // The register is read after the address register has moved.
        const uint32_t v = reg;
        if constexpr (Sz == 1)
            c.writeNoFc8(at, r.dfc, static_cast<uint8_t>(v));
        else if constexpr (Sz == 2)
            c.writeNoFc16(at, r.dfc, static_cast<uint16_t>(v));
        else
            c.writeNoFc32(at, r.dfc, v);
        return;
    }
    uint32_t v;
    if constexpr (Sz == 1)
        v = c.readNoFc8(at, r.sfc);
    else if constexpr (Sz == 2)
        v = c.readNoFc16(at, r.sfc);
    else
        v = c.readNoFc32(at, r.sfc);
    // An address register is filled to 32 bits, so byte 0x80 gives 0xFFFFFF80. A data register
    // keeps its upper part: 0x11223344 becomes 0x11223380.
    if (ext & 0x8000)
        reg = Sz == 1 ? sext8(v) : Sz == 2 ? sext16(v) : v;
    else
        reg = (reg & ~kMask<Sz>) | v;
}

constexpr std::array<Ea, 7> kMovesModes = {Ai, Pi, Pd, Di, Ix, Aw, Al};

} // namespace

void addControlRows(Rows& l)
{
    addRow(l, &movec<false>, 0xFFFF, 0x4E7A);
    addRow(l, &movec<true>, 0xFFFF, 0x4E7B);
    forEachMode<kMovesModes>([&]<Ea M>() {
        addEaRow(l, &moves<1, M>, 0xFFF8, 0x0E00, M);
        addEaRow(l, &moves<2, M>, 0xFFF8, 0x0E40, M);
        addEaRow(l, &moves<4, M>, 0xFFF8, 0x0E80, M);
    });
    // The A7 step modes are registered for bytes alone, because a byte access through A7 moves it
    // by two to keep the stack even.
    addEaRow(l, &moves<1, Pi7>, 0xFFF8, 0x0E00, Pi7);
    addEaRow(l, &moves<1, Pd7>, 0xFFF8, 0x0E00, Pd7);
}

} // namespace m68k
