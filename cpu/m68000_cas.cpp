// Compare-and-swap of the 68020: CAS on one operand and CAS2 on two. The board sees ordinary reads
// and writes; nothing else touches the bus between them.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// Flags of destination minus compare value as CMP sets them; X is left alone.
template <int Sz> bool compareFlags(mc68000& c, uint32_t dest, uint32_t cmp)
{
    auto& r = c.m68k_cpu;
    dest &= kMask<Sz>;
    cmp &= kMask<Sz>;
    const uint32_t diff = (dest - cmp) & kMask<Sz>;
    r.n_flag = diff & kMsb<Sz>;
    r.not_z_flag = diff;
    r.v_flag = (dest ^ cmp) & (dest ^ diff) & kMsb<Sz>;
    r.c_flag = cmp > dest;
    return diff == 0;
}

template <int Sz> constexpr uint32_t casCycles(Ea m)
{
    const uint32_t extra = Sz == 4 ? 4 : 0;
    switch (m) {
    case Pd:
    case Pd7: return 21 + extra;
    case Di:
    case Aw: return 23 + extra;
    case Ix: return 25 + extra;
    case Al: return 27 + extra;
    default: return 19 + extra;
    }
}

template <int Sz, Ea M> void cas(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    const uint32_t ext = c.fetchImmediate16();
    const uint32_t at = eaAddress<M, Sz>(c);
    const uint32_t dest = readMem<Sz>(c, at);
    const uint32_t dc = ext & 7;
    if (compareFlags<Sz>(c, dest, r.dr[dc]))
        writeMem<Sz>(c, at, r.dr[(ext >> 6) & 7]);
    else
        setDn<Sz>(c, dc, dest);
    c.num_clks += casCycles<Sz>(M);
}

template <int Sz> void cas2(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    const uint32_t ext = c.fetchImmediate32();
    const uint32_t e1 = ext >> 16, e2 = ext & 0xFFFF;
    const uint32_t a1 = c.m68k_cpu_dar[e1 >> 15][(e1 >> 12) & 7];
    const uint32_t a2 = c.m68k_cpu_dar[e2 >> 15][(e2 >> 12) & 7];
    const uint32_t op1 = readMem<Sz>(c, a1);
    const uint32_t op2 = readMem<Sz>(c, a2);
    // The flags are those of the first comparison that fails.
    if (compareFlags<Sz>(c, op1, r.dr[e1 & 7]) && compareFlags<Sz>(c, op2, r.dr[e2 & 7])) {
        writeMem<Sz>(c, a1, r.dr[(e1 >> 6) & 7]);
        writeMem<Sz>(c, a2, r.dr[(e2 >> 6) & 7]);
        c.num_clks += 22;
        return;
    }
    // With Dc1 = Dc2 the second operand is what remains.
    setDn<Sz>(c, e1 & 7, op1);
    setDn<Sz>(c, e2 & 7, op2);
    c.num_clks += 25;
}

constexpr std::array<Ea, 7> kModes = {Ai, Pi, Pd, Di, Ix, Aw, Al};

} // namespace

void addCasRows(Rows& l)
{
    forEachMode<kModes>([&]<Ea M>() {
        addEaRow(l, &cas<1, M>, 0xFFF8, 0x0AC0, M);
        addEaRow(l, &cas<2, M>, 0xFFF8, 0x0CC0, M);
        addEaRow(l, &cas<4, M>, 0xFFF8, 0x0EC0, M);
    });
    addEaRow(l, &cas<1, Pi7>, 0xFFF8, 0x0AC0, Pi7);
    addEaRow(l, &cas<1, Pd7>, 0xFFF8, 0x0AC0, Pd7);
    addRow(l, &cas2<2>, 0xFFFF, 0x0CFC);
    addRow(l, &cas2<4>, 0xFFFF, 0x0EFC);
}

} // namespace m68k
