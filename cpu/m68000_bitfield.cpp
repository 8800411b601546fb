// Bit-field instructions of the 68020: BFTST, BFEXTU, BFEXTS, BFFFO, BFCHG, BFCLR, BFSET and BFINS
// on a data register (the field wraps round bit 0) or on memory (up to five bytes).
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// Extracts, tests, changes or fills a field of 1 to 32 bits, counted from the most significant
// bit. bitField decodes offset and width from the extension word, builds a left-aligned mask, and
// moves it into place by rotation for a register or by shifts for memory. N and Z come from the
// field before it is changed or, for Ins, from the inserted value. The enumerator order is fixed:
// it supplies opcode bits 10-8 and the index into both cycle tables.
enum class Bf { Tst, Extu, Chg, Exts, Clr, Ffo, Set, Ins };

// Entries follow the order of Bf, so BFFFO, at index 5, costs 18 here.
constexpr uint32_t kRegisterCycles[] = {6, 8, 12, 8, 12, 18, 12, 10};
constexpr uint32_t kMemoryCycles[] = {21, 23, 28, 23, 28, 36, 28, 25};

constexpr uint32_t memoryExtra(Ea m)
{
    return m == Ai ? 0 : (m == Ix || m == Pcix) ? 6 : m == Al ? 8 : 4;
}

template <Bf O> void setFieldFlags(mc68000& c, uint32_t v, uint32_t w)
{
    c.m68k_cpu.n_flag = (v >> (w - 1)) & 1;
    c.m68k_cpu.not_z_flag = v;
}

// The low w bits of a value; w is 1-32.
constexpr uint32_t lowBits(uint32_t v, uint32_t w)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width is handled apart.
    return w == 32 ? v : v & ((1u << w) - 1);
}

template <Bf O> uint32_t extractResult(uint32_t v, uint32_t w, uint32_t offset)
{
    if constexpr (O == Bf::Exts)
        return (w < 32 && ((v >> (w - 1)) & 1)) ? v | (~0u << w) : v;
    else if constexpr (O == Bf::Ffo)
        return offset + (w - static_cast<uint32_t>(std::bit_width(v)));
    else
        return v;
}

template <Bf O, Ea M> void bitField(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t ext = c.fetchImmediate16();
    // Every register is read before anything is written.
    const uint32_t offset = (ext & 0x800) ? r.dr[(ext >> 6) & 7] : (ext >> 6) & 31;
    const uint32_t width = (ext & 0x20) ? r.dr[ext & 7] : ext & 31;
    // Brings the width into 1 to 32: 0 and 32 both give 32, and 33 from a register gives 1. The
    // shifts by 32 - w below depend on this range.
    const uint32_t w = ((width - 1) & 31) + 1;
    const uint32_t reg = (ext >> 12) & 7;
    // Copied now because BFINS may name the same register as source and destination.
    const uint32_t insert = lowBits(r.dr[reg], w);
    const uint32_t top = ~0u << (32 - w);

    if constexpr (M == Dn) {
        uint32_t& d = r.dr[regY(c)];
        const uint32_t o = offset & 31;
        // Rotation puts the field at the top even when it wraps. With 0x12345678, offset 28 and
        // width 8, the rotated value is 0x81234567 and the field is 0x81; the matching mask is
        // 0xF000000F.
        const uint32_t v = std::rotl(d, static_cast<int>(o)) >> (32 - w);
        const uint32_t mask = std::rotr(top, static_cast<int>(o));
        if constexpr (O == Bf::Ins) {
            setFieldFlags<O>(c, insert, w);
            d = (d & ~mask) | std::rotr(insert << (32 - w), static_cast<int>(o));
        } else {
            setFieldFlags<O>(c, v, w);
            if constexpr (O == Bf::Chg)
                d ^= mask;
            else if constexpr (O == Bf::Clr)
                d &= ~mask;
            else if constexpr (O == Bf::Set)
                d |= mask;
            else if constexpr (O != Bf::Tst)
                r.dr[reg] = extractResult<O>(v, w, o);
        }
        c.num_clks += kRegisterCycles[static_cast<int>(O)];
    } else {
        // The offset is unsigned here: a register offset reaches 2^29 bytes either way.
        const uint32_t at = eaAddress<M, 4>(c) + (offset >> 3);
        const uint32_t b = offset & 7;
        // A field that starts inside the first byte can run past the long: b = 5 with w = 30 needs
        // 35 bits. longMask is then 0x07FFFFFF, covering 27 bits, and byteMask 0xE0 covers the
        // other 3.
        const bool fifth = b + w > 32;
        const uint32_t longMask = top >> b;
        const uint32_t byteMask = (top << (8 - b)) & 0xFF;
        if constexpr (O == Bf::Ins) {
            setFieldFlags<O>(c, insert, w);
            const uint32_t i = insert << (32 - w);
            // The whole long is written back even for a one-bit field, with the bits outside the
            // mask unchanged.
            c.write32(at, (c.read32(at) & ~longMask) | (i >> b));
            if (fifth)
                c.write8(at + 4,
                         static_cast<uint8_t>((c.read8(at + 4) & ~byteMask) | ((i << (8 - b)) & 0xFF)));
        } else {
            const uint32_t f5 = fifth ? c.read8(at + 4) : 0;
            const uint32_t l = c.read32(at);
            // Shifting the long left by b frees b low bits, which the top bits of the fifth byte
            // fill before the field is moved down.
            const uint32_t v = ((l << b) | (fifth ? f5 >> (8 - b) : 0)) >> (32 - w);
            setFieldFlags<O>(c, v, w);
            if constexpr (O == Bf::Chg || O == Bf::Clr || O == Bf::Set) {
                auto change = [](uint32_t x, uint32_t m) {
                    if constexpr (O == Bf::Chg)
                        return x ^ m;
                    else if constexpr (O == Bf::Clr)
                        return x & ~m;
                    else
                        return x | m;
                };
                c.write32(at, change(c.read32(at), longMask));
                if (fifth)
                    c.write8(at + 4, static_cast<uint8_t>(change(c.read8(at + 4), byteMask)));
            } else if constexpr (O != Bf::Tst) {
                r.dr[reg] = extractResult<O>(v, w, offset);
            }
        }
        c.num_clks += kMemoryCycles[static_cast<int>(O)] + memoryExtra(M);
    }
}

constexpr std::array<Ea, 8> kReadModes = {Dn, Ai, Di, Ix, Aw, Al, Pcdi, Pcix};
// Leaves out the PC-relative pair, since these operations write their operand back.
constexpr std::array<Ea, 6> kChangeModes = {Dn, Ai, Di, Ix, Aw, Al};

template <Bf O> void addOperation(Rows& l)
{
    // The operation number lands in bits 10-8: BFTST is 0xE8C0, BFFFO 0xEDC0 and BFINS 0xEFC0.
    const uint32_t base = 0xE8C0 | static_cast<uint32_t>(O) << 8;
    constexpr bool reads = O == Bf::Tst || O == Bf::Extu || O == Bf::Exts || O == Bf::Ffo;
    if constexpr (reads)
        forEachMode<kReadModes>([&]<Ea M>() { addEaRow(l, &bitField<O, M>, 0xFFF8, base, M); });
    else
        forEachMode<kChangeModes>([&]<Ea M>() { addEaRow(l, &bitField<O, M>, 0xFFF8, base, M); });
}

} // namespace

void addBitFieldRows(Rows& l)
{
    addOperation<Bf::Tst>(l);
    addOperation<Bf::Extu>(l);
    addOperation<Bf::Chg>(l);
    addOperation<Bf::Exts>(l);
    addOperation<Bf::Clr>(l);
    addOperation<Bf::Ffo>(l);
    addOperation<Bf::Set>(l);
    addOperation<Bf::Ins>(l);
}

} // namespace m68k
