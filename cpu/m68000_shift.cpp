// Shifts and rotates of the 68000 family: ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR on data
// registers (immediate or register count) and on memory words (by one bit).
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// The order is the operation code in the opcode: addOperation casts these values straight into the
// match bits, so reordering them would register handlers under the wrong instructions.
enum class Sh { As, Ls, Rox, Ro };

// Entry k has the top min(k, w) bits of a w-bit word set.
template <int W> constexpr std::array<uint32_t, 65> makeTopBits()
{
    std::array<uint32_t, 65> t{};
    // 64 bits, so that the shift is still defined for W = 32.
    const uint64_t all = (uint64_t{1} << W) - 1;
    // For W = 8, entry 3 is (0xFF << 5) & 0xFF = 0xE0; from entry 8 on all bits are set.
    for (int k = 0; k < 65; ++k)
        t[k] = k >= W ? static_cast<uint32_t>(all) : static_cast<uint32_t>((all << (W - k)) & all);
    return t;
}

} // namespace

constexpr std::array<uint32_t, 65> top_bits_mask_8 = makeTopBits<8>();
constexpr std::array<uint32_t, 65> top_bits_mask_16 = makeTopBits<16>();
constexpr std::array<uint32_t, 65> top_bits_mask_32 = makeTopBits<32>();

namespace {

template <int Sz> constexpr const std::array<uint32_t, 65>& topBits()
{
    if constexpr (Sz == 1)
        return top_bits_mask_8;
    else if constexpr (Sz == 2)
        return top_bits_mask_16;
    else
        return top_bits_mask_32;
}

// Result of shifting s by n (0-63) bits; sets every flag the operation defines.
template <Sh O, bool Left, int Sz> inline uint32_t shiftValue(mc68000& c, uint32_t s, uint32_t n)
{
    // s must already be cut to the operand size, because bits above it would reach the carry and
    // the right-shift results.
    auto& r = c.m68k_cpu;
    constexpr uint32_t w = Sz * 8;
    constexpr uint32_t mask = kMask<Sz>;
    constexpr uint32_t msb = kMsb<Sz>;
    uint32_t res = s;
    uint32_t v = 0;
    // A zero count leaves X alone and clears C, except that the rotates through X copy X into C. N
    // and Z are still taken from s.
    if (n == 0) {
        r.c_flag = O == Sh::Rox ? (r.x_flag ? 1 : 0) : 0;
    } else if constexpr (O == Sh::As || O == Sh::Ls) {
        uint32_t carry;
        if constexpr (Left) {
            if (n < w) {
                res = static_cast<uint32_t>(static_cast<uint64_t>(s) << n) & mask;
                // The carry is the last bit shifted out.
                carry = (s >> (w - n)) & 1;
                if constexpr (O == Sh::As) {
                    // V is set if the sign bit changed at any point of the shift, that is, if the
                    // top n + 1 bits are not all equal. Byte 0x40 shifted by 1 has 01 under the
                    // mask 0xC0, so V is set.
                    const uint32_t top = topBits<Sz>()[n + 1];
                    const uint32_t m = s & top;
                    v = m != 0 && m != top;
                }
            } else {
                res = 0;
                // At exactly w bits the last one out is bit 0; beyond that, zeros follow.
                carry = n == w ? (s & 1) : 0;
                if constexpr (O == Sh::As)
                    v = s != 0;
            }
        } else if constexpr (O == Sh::As) {
            if (n < w) {
                // The vacated top n bits take the sign: byte 0x90 shifted by 2 is 0x24 | 0xC0 =
                // 0xE4.
                res = (s >> n) | ((s & msb) ? topBits<Sz>()[n] : 0);
                carry = (s >> (n - 1)) & 1;
            } else {
                res = (s & msb) ? mask : 0;
                carry = (s & msb) ? 1 : 0;
            }
        } else {
            if (n < w) {
                res = s >> n;
                carry = (s >> (n - 1)) & 1;
            } else {
                res = 0;
                carry = n == w ? ((s & msb) ? 1 : 0) : 0;
            }
        }
        r.c_flag = r.x_flag = carry;
    } else if constexpr (O == Sh::Ro) {
        // A count that is a multiple of w leaves the value as it is, but C is still set from its
        // end bit below. X is not touched.
        const uint32_t k = n % w;
        if (k != 0) {
            if constexpr (Left)
                res = ((s << k) | (s >> (w - k))) & mask;
            else
                res = ((s >> k) | (s << (w - k))) & mask;
        }
        r.c_flag = Left ? (res & 1) : ((res & msb) ? 1 : 0);
    } else {
        // Rotate the w+1 bits X:s.
        const uint32_t k = n % (w + 1);
        if (k == 0) {
            r.c_flag = r.x_flag ? 1 : 0;
        } else {
            // A long operand with X has 33 bits, so the rotation needs 64-bit arithmetic.
            const uint64_t all = (uint64_t{1} << (w + 1)) - 1;
            const uint64_t q = (uint64_t{r.x_flag ? 1u : 0u} << w) | s;
            const uint64_t rot =
                Left ? ((q << k) | (q >> (w + 1 - k))) & all : ((q >> k) | (q << (w + 1 - k))) & all;
            res = static_cast<uint32_t>(rot) & mask;
            // Bit w of the rotated value is the new X, and C copies it.
            r.c_flag = r.x_flag = static_cast<uint32_t>(rot >> w) & 1;
        }
    }
    r.v_flag = v;
    r.n_flag = res & msb;
    r.not_z_flag = res;
    return res;
}

template <Sh O, bool Left, int Sz, bool RegCount> void shiftRegister(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t field = regX(c);
    // An immediate field of 0 means 8. A register count is taken modulo 64, so it may exceed the
    // operand width.
    const uint32_t n = RegCount ? (r.dr[field] & 63) : (field ? field : 8);
    const uint32_t y = regY(c);
    const uint32_t res = shiftValue<O, Left, Sz>(c, r.dr[y] & kMask<Sz>, n);
    if (n != 0)
        setDn<Sz>(c, y, res);
    uint32_t base = Sz == 4 ? 8 : 6;
    // The 68010 and later save two cycles on ROXL.L #n only.
    if constexpr (O == Sh::Rox && Left && Sz == 4 && !RegCount)
        base = is68000(c) ? 8 : 6;
    // Two cycles per counted bit, even beyond the operand width: a byte shift by 63 costs 6 + 126
    // = 132.
    c.num_clks += base + 2 * n;
}

template <Sh O, bool Left, Ea M> void shiftMemory(mc68000& c)
{
    // The address is formed once and serves both the read and the write, so (An)+ and -(An) step a
    // single time.
    const uint32_t a = eaAddress<M, 2>(c);
    const uint32_t s = c.read16(a);
    auto& r = c.m68k_cpu;
    // Flags are stored after the write; keep the ones the operation leaves alone meanwhile.
    const uint32_t x = r.x_flag, nf = r.n_flag, z = r.not_z_flag, v = r.v_flag, cf = r.c_flag;
    const uint32_t res = shiftValue<O, Left, 2>(c, s, 1);
    const uint32_t nx = r.x_flag, nn = r.n_flag, nz = r.not_z_flag, nv = r.v_flag, nc = r.c_flag;
    // shiftValue has already stored the new flags, so the old set is put back for the duration of
    // the write.
    r.x_flag = x, r.n_flag = nf, r.not_z_flag = z, r.v_flag = v, r.c_flag = cf;
    c.write16(a, static_cast<uint16_t>(res));
    r.x_flag = nx, r.n_flag = nn, r.not_z_flag = nz, r.v_flag = nv, r.c_flag = nc;
    c.num_clks += 8 + eaTime(M, 2);
}

template <Sh O, bool Left> void addOperation(Rows& l)
{
    const uint32_t type = static_cast<uint32_t>(O);
    const uint32_t dir = Left ? 0x100 : 0;
    forEachSize<1, 2, 4>([&]<int Sz>() {
        // Bits 4-3 hold the operation and bit 5 tells a register count from an immediate one.
        addRow(l, &shiftRegister<O, Left, Sz, false>, 0xF1F8, 0xE000 | dir | kSizeField<Sz> | type << 3);
        addRow(l, &shiftRegister<O, Left, Sz, true>, 0xF1F8, 0xE020 | dir | kSizeField<Sz> | type << 3);
    });
    // Memory forms have 3 in the size field and the operation in bits 10-9: ROXL gives 0xE0C0 |
    // 0x0400 | 0x0100 = 0xE5C0.
    forEachMode<kMemAlterable>(
        [&]<Ea M>() { addEaRow(l, &shiftMemory<O, Left, M>, 0xFFF8, 0xE0C0 | type << 9 | dir, M); });
}

} // namespace

void addShiftRows(Rows& l)
{
    addOperation<Sh::As, false>(l);
    addOperation<Sh::As, true>(l);
    addOperation<Sh::Ls, false>(l);
    addOperation<Sh::Ls, true>(l);
    addOperation<Sh::Rox, false>(l);
    addOperation<Sh::Rox, true>(l);
    addOperation<Sh::Ro, false>(l);
    addOperation<Sh::Ro, true>(l);
}

} // namespace m68k
