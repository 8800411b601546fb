// The CPU32's own instructions: LPSTOP and the table lookup and interpolate family (TBLU, TBLUN,
// TBLS, TBLSN). One handler serves 0xF800-0xF83F; the CPU32 processor installs it in its table.
#include "cpu/m68000_ops.h"

namespace {

using namespace m68k;

// Returns 64 bits so that the difference of two long entries times a fraction of up to 255 cannot
// overflow in tableLookup.
int64_t tableEntry(uint32_t v, int size, bool isSigned)
{
    if (size == 0)
        return isSigned ? static_cast<int8_t>(v) : static_cast<int64_t>(v & 0xFF);
    if (size == 1)
        return isSigned ? static_cast<int16_t>(v) : static_cast<int64_t>(v & 0xFFFF);
    return isSigned ? static_cast<int32_t>(v) : static_cast<int64_t>(v);
}

bool tableFormValid(uint32_t op, uint32_t ext)
{
    // Rejects the reserved bits and size code 3. The register form then needs bits 3-5 clear and a
    // data register in the opcode; the memory form needs the low six bits clear and a control
    // addressing mode.
    if ((ext & 0x8200) || ((ext >> 6) & 3) == 3)
        return false;
    const uint32_t mode = (op >> 3) & 7, reg = op & 7;
    if (!(ext & 0x100))
        return (ext & 0x38) == 0 && mode == 0;
    if (ext & 0x3F)
        return false;
    return mode == 2 || mode == 5 || mode == 6 || (mode == 7 && reg <= 3);
}

uint32_t tableAddress(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t reg = r.ir & 7;
    switch ((r.ir >> 3) & 7) {
    case 2: return r.ar[reg];
    case 5: return r.ar[reg] + sext16(c.fetchImmediate16());
    case 6: return c.eaIndexedAy();
    default: break;
    }
    switch (reg) {
    case 0: return sext16(c.fetchImmediate16());
    case 1: return c.fetchImmediate32();
    case 2: {
        // The base is the address of the displacement word itself, so the pc is saved before the
        // fetch advances it.
        const uint32_t at = r.pc;
        return at + sext16(c.fetchImmediate16());
    }
    // tableFormValid lets through register fields 0-3 in mode 7, so this is the indexed PC form.
    default: return c.eaIndexedPc();
    }
}

void tableLookup(mc68000& c, uint32_t ext)
{
    auto& r = c.m68k_cpu;
    if (!tableFormValid(r.ir, ext))
        return m68kIllegal(c);
    const bool isSigned = ext & 0x800;
    const bool unrounded = ext & 0x400;
    const bool memory = ext & 0x100;
    const int size = (ext >> 6) & 3;
    const uint32_t bytes = 1u << size;
    uint32_t& dx = r.dr[(ext >> 12) & 7];
    const int64_t f = dx & 0xFF;
    int64_t y0, y1;
    if (memory) {
        // Bits 8-15 of Dx pick the entry and bits 0-7 the fraction. With words and Dx = 0x0340,
        // the read starts 6 bytes into the table and f is 0x40, a quarter of the way to the next
        // entry.
        const uint32_t at = tableAddress(c) + ((dx >> 8) & 0xFF) * bytes;
        auto read = [&](uint32_t a) -> uint32_t {
            return size == 0 ? c.read8(a) : size == 1 ? c.read16(a) : c.read32(a);
        };
        y0 = tableEntry(read(at), size, isSigned);
        y1 = tableEntry(read(at + bytes), size, isSigned);
    } else {
        y0 = tableEntry(r.dr[r.ir & 7], size, isSigned);
        y1 = tableEntry(r.dr[ext & 7], size, isSigned);
    }
    r.v_flag = r.c_flag = 0;
    const int64_t d = (y1 - y0) * f;
    if (!unrounded) {
        int64_t res;
        // The unsigned sum rounds by adding half of 256: y0 = 100, y1 = 200 and f = 64 give 32128
        // >> 8 = 125. The signed form rounds the size of the step, so d = 384 adds 2 and d = -384
        // subtracts 2.
        if (!isSigned)
            res = (y0 * 256 + 128 + d) >> 8;
        else
            res = d >= 0 ? y0 + ((d + 128) >> 8) : y0 - ((128 - d) >> 8);
        const uint32_t mask = size == 0 ? 0xFF : size == 1 ? 0xFFFF : 0xFFFFFFFF;
        const uint32_t v = static_cast<uint32_t>(res) & mask;
        dx = (dx & ~mask) | v;
        // The expression isolates the sign bit of the operand size, 0x8000 for a word.
        r.n_flag = v & (mask ^ (mask >> 1));
        r.not_z_flag = v;
    } else {
        const int64_t full = y0 * 256 + d;
        dx = static_cast<uint32_t>(full);
        r.n_flag = dx & 0x80000000u;
        r.not_z_flag = dx;
        // Eight fraction bits leave 24 for the integer part of a long result, so V reports an
        // integer part outside that range.
        if (size == 2) {
            const int64_t whole = full >> 8;
            r.v_flag =
                isSigned ? (whole < -8388608 || whole > 8388607) : (static_cast<uint64_t>(whole) > 16777215u);
        }
    }
    const uint32_t base = isSigned ? (unrounded ? 34 : 30) : (unrounded ? 40 : 30);
    c.num_clks += base + (memory ? 8 : 0);
}

} // namespace

void m68kLpstopTbl(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t ext = c.fetchImmediate16();
    // Extension word 0x01C0 carries size code 3, which tableFormValid refuses, so LPSTOP cannot
    // hide a valid table instruction.
    if (r.ir != 0xF800 || ext != 0x01C0)
        return tableLookup(c, ext);
    const uint32_t imm = c.fetchImmediate16();
    // The new status register must keep the supervisor bit. Both tests come before stopped is set,
    // so a refused LPSTOP does not halt the core.
    if (!r.s_flag || !(imm & 0x2000))
        return c.takeException(8);
    r.stopped = 1;
    c.setSr(imm);
}
