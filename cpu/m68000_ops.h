#pragma once
// Building blocks shared by the 68000-family handler files: addressing modes as compile-time
// constants, sized operand access, flag stores and the helpers that append handler rows. Internal to
// the cpu library.
#include "cpu/m68000.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace m68k {

using Rows = std::vector<m68k_handler_entry>;

// Row contributors, one per instruction group.
void addDefaultRows(Rows& l);
void addBranchRows(Rows& l);
void addSystemRows(Rows& l);
void addAddSubRows(Rows& l);
void addCompareRows(Rows& l);
void addNegClrTstRows(Rows& l);
void addLogicRows(Rows& l);
void addRegisterMoveRows(Rows& l);
void addMoveRows(Rows& l);
void addMovemRows(Rows& l);
void addShiftRows(Rows& l);
void addBitRows(Rows& l);
void addMulDivRows(Rows& l);
void addBcdRows(Rows& l);
void addBoundsRows(Rows& l);
void addControlRows(Rows& l);
void addBitFieldRows(Rows& l);
void addCasRows(Rows& l);

// Cycles of the 68000's word divides, from the dividend and the (non-zero) divisor.
uint32_t divuCycles68000(uint32_t dividend, uint32_t divisor);
uint32_t divsCycles68000(int32_t dividend, int16_t divisor);
// The long-divide core of DIVx.L: divides, writes Dr, Dq and the flags, and returns the base cycles.
uint32_t divideLong(mc68000::m68k_cpu_core& r, uint32_t ext, uint32_t divisor);

// Parses a comma-separated list of at most 16 hexadecimal addresses (the PC watch list).
int parsePcWatch(const char* text, uint32_t (&out)[16]);

inline void addRow(Rows& l, m68k_handler h, uint32_t mask, uint32_t match)
{
    l.push_back({h, static_cast<uint32_t>(std::popcount(mask)), mask, match & mask});
}

constexpr uint32_t sext8(uint32_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v & 0xFF)));
}
constexpr uint32_t sext16(uint32_t v)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)));
}

// Addressing modes. Pi7 and Pd7 are the byte forms of (A7)+ and -(A7), which step by 2.
enum Ea : int { Dn, An, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm, Pi7, Pd7 };

// The 6-bit effective-address field (mode << 3 | register); register 0 where the register is free.
constexpr uint32_t eaField(Ea m)
{
    constexpr uint32_t f[] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30,
                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x1F, 0x27};
    return f[m];
}
// True where the field fixes the register too.
constexpr bool eaFixed(Ea m)
{
    return m >= Aw;
}
constexpr bool eaMemory(Ea m)
{
    return m != Dn && m != An && m != Imm;
}

// The 68000's effective-address time for byte/word or long operands.
constexpr uint32_t eaTime(Ea m, int size)
{
    const bool l = size == 4;
    switch (m) {
    case Dn:
    case An: return 0;
    case Ai:
    case Pi:
    case Pi7: return l ? 8 : 4;
    case Pd:
    case Pd7: return l ? 10 : 6;
    case Di:
    case Aw:
    case Pcdi: return l ? 12 : 8;
    case Ix:
    case Pcix: return l ? 14 : 10;
    case Al: return l ? 16 : 12;
    case Imm: return l ? 8 : 4;
    }
    return 0;
}

template <int Sz> constexpr uint32_t kMask = Sz == 1 ? 0xFFu : Sz == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int Sz> constexpr uint32_t kMsb = Sz == 1 ? 0x80u : Sz == 2 ? 0x8000u : 0x80000000u;
// Size field of most instructions (bits 7-6).
template <int Sz> constexpr uint32_t kSizeField = Sz == 1 ? 0x00 : Sz == 2 ? 0x40 : 0x80;

inline auto& regs(mc68000& c)
{
    return c.m68k_cpu;
}
inline uint32_t regY(const mc68000& c)
{
    return c.m68k_cpu.ir & 7;
}
inline uint32_t regX(const mc68000& c)
{
    return (c.m68k_cpu.ir >> 9) & 7;
}

template <int Sz> inline uint32_t readMem(mc68000& c, uint32_t a)
{
    if constexpr (Sz == 1)
        return c.read8(a);
    else if constexpr (Sz == 2)
        return c.read16(a);
    else
        return c.read32(a);
}

template <int Sz> inline void writeMem(mc68000& c, uint32_t a, uint32_t v)
{
    if constexpr (Sz == 1)
        c.write8(a, static_cast<uint8_t>(v));
    else if constexpr (Sz == 2)
        c.write16(a, static_cast<uint16_t>(v));
    else
        c.write32(a, v);
}

template <int Sz> inline uint32_t fetchImm(mc68000& c)
{
    if constexpr (Sz == 1)
        return c.fetchImmediate8();
    else if constexpr (Sz == 2)
        return c.fetchImmediate16();
    else
        return c.fetchImmediate32();
}

// Replaces only the low byte or word of a data register for byte and word results.
template <int Sz> inline void setDn(mc68000& c, uint32_t r, uint32_t v)
{
    uint32_t& d = c.m68k_cpu.dr[r];
    d = (d & ~kMask<Sz>) | (v & kMask<Sz>);
}

// Address of a memory operand; (An)+ and -(An) update the register. Dst picks the register in bits
// 11-9 (the destination of MOVE) instead of bits 2-0.
template <Ea M, int Sz, bool Dst = false> inline uint32_t eaAddress(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t n = Dst ? regX(c) : regY(c);
    if constexpr (M == Ai) {
        return r.ar[n];
    } else if constexpr (M == Pi) {
        const uint32_t a = r.ar[n];
        r.ar[n] = a + Sz;
        return a;
    } else if constexpr (M == Pi7) {
        const uint32_t a = r.ar[7];
        r.ar[7] = a + 2;
        return a;
    } else if constexpr (M == Pd) {
        r.ar[n] -= Sz;
        return r.ar[n];
    } else if constexpr (M == Pd7) {
        r.ar[7] -= 2;
        return r.ar[7];
    } else if constexpr (M == Di) {
        return r.ar[n] + sext16(c.fetchImmediate16());
    } else if constexpr (M == Ix) {
        return Dst ? c.eaIndexedAx() : c.eaIndexedAy();
    } else if constexpr (M == Aw) {
        return sext16(c.fetchImmediate16());
    } else if constexpr (M == Al) {
        return c.fetchImmediate32();
    } else if constexpr (M == Pcdi) {
        // The displacement is read as data at its own address, which is also the base.
        const uint32_t at = r.pc;
        r.pc += 2;
        return at + sext16(c.read16(at));
    } else if constexpr (M == Pcix) {
        return c.eaIndexedPc();
    } else {
        static_assert(M == Ai, "mode has no address");
        return 0;
    }
}

// A source operand of the given size, zero-extended.
template <Ea M, int Sz> inline uint32_t readEa(mc68000& c)
{
    if constexpr (M == Dn)
        return c.m68k_cpu.dr[regY(c)] & kMask<Sz>;
    else if constexpr (M == An)
        return c.m68k_cpu.ar[regY(c)] & kMask<Sz>;
    else if constexpr (M == Imm)
        return fetchImm<Sz>(c);
    else
        return readMem<Sz>(c, eaAddress<M, Sz>(c));
}

// N and Z from a result, V and C cleared; X kept.
template <int Sz> inline void setLogicFlags(mc68000& c, uint32_t res)
{
    auto& r = c.m68k_cpu;
    r.n_flag = res & kMsb<Sz>;
    r.not_z_flag = res & kMask<Sz>;
    r.v_flag = r.c_flag = 0;
}

template <int Sz> inline uint32_t addFlags(mc68000& c, uint32_t s, uint32_t d, uint32_t res)
{
    auto& r = c.m68k_cpu;
    res &= kMask<Sz>;
    r.n_flag = res & kMsb<Sz>;
    r.not_z_flag = res;
    r.v_flag = (s ^ res) & (d ^ res) & kMsb<Sz>;
    r.c_flag = r.x_flag = ((s & d) | (~res & (s | d))) & kMsb<Sz>;
    return res;
}

template <int Sz> inline uint32_t subFlags(mc68000& c, uint32_t s, uint32_t d, uint32_t res)
{
    auto& r = c.m68k_cpu;
    res &= kMask<Sz>;
    r.n_flag = res & kMsb<Sz>;
    r.not_z_flag = res;
    r.v_flag = (s ^ d) & (res ^ d) & kMsb<Sz>;
    r.c_flag = r.x_flag = ((s & ~d) | (res & ~d) | (s & res)) & kMsb<Sz>;
    return res;
}

// Model tests.
inline bool is68000(const mc68000& c)
{
    return c.m68k_cpu.mode & mc68000::kModel68000;
}
inline bool has68020(const mc68000& c)
{
    return c.m68k_cpu.mode & 0xC;
}

// Calls f.template operator()<Modes[i]>() for every entry of a constant list of modes, so that each
// mode becomes a template argument of the handler the callback registers.
template <auto Modes, class F, std::size_t... I> inline void forEachModeImpl(F&& f, std::index_sequence<I...>)
{
    (f.template operator()<Modes[I]>(), ...);
}
template <auto Modes, class F> inline void forEachMode(F&& f)
{
    forEachModeImpl<Modes>(f, std::make_index_sequence<Modes.size()>{});
}

template <int... S, class F> inline void forEachSize(F&& f)
{
    (f.template operator()<S>(), ...);
}

// Mode lists used by several groups.
constexpr std::array<Ea, 7> kMemAlterable = {Ai, Pi, Pd, Di, Ix, Aw, Al};
constexpr std::array<Ea, 7> kControl = {Ai, Di, Ix, Aw, Al, Pcdi, Pcix};

// Row for an effective-address field in bits 5-0 with the mask of a general row (register free) and
// one with the register fixed: the mask gets bits 2-0 for fixed modes.
inline void addEaRow(Rows& l, m68k_handler h, uint32_t generalMask, uint32_t base, Ea m)
{
    addRow(l, h, eaFixed(m) ? (generalMask | 7) : generalMask, base | eaField(m));
}

} // namespace m68k
