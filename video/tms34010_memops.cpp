/*
 * Executes the move, byte, multiple-register, single-pixel and line instructions, one handler per
 * opcode form. A handler finds its registers with rd and rs, fetches any displacement or address
 * words, goes to memory through the field tables or the pixel functions held in the cpu object,
 * and charges its cycles to m_icount. Field and byte loads into a register set N and Z and clear
 * V, while field and byte moves to memory leave the status alone. The XY forms turn coordinates
 * into a bit address, and those that write test the window first.
 */
#include "video/tms34010_memops.h"

namespace tms340x0mem {

namespace {

constexpr uint32_t N = Dev::ST_N;
constexpr uint32_t Z = Dev::ST_Z;
constexpr uint32_t V = Dev::ST_V;

// B-file registers of the graphics instructions.
constexpr int kSaddr = 0;
constexpr int kDaddr = 2;
constexpr int kOffset = 4;
constexpr int kWstart = 5;
constexpr int kWend = 6;
constexpr int kDydx = 7;
constexpr int kColor1 = 9;
constexpr int kCount = 10;
constexpr int kInc1 = 11;
constexpr int kInc2 = 12;
constexpr int kTemp = 14;

// Returns a reference, so when both operands name one register, a change through one is seen
// through the other. The statement order in the increment and decrement handlers matters for this
// reason.
inline uint32_t& rd(Dev& cpu, uint16_t op)
{
    return cpu.m_regs[Dev::regIndex(op & 0xF, op)];
}
inline uint32_t& rs(Dev& cpu, uint16_t op)
{
    return cpu.m_regs[Dev::regIndex((op >> 5) & 0xF, op)];
}
inline void loaded(Dev& cpu, uint32_t v)
{
    cpu.m_st = (cpu.m_st & ~(N | Z | V)) | (v & 0x80000000u) | (v == 0 ? Z : 0);
}
inline int16_t xOf(uint32_t v)
{
    return int16_t(v & 0xFFFF);
}
inline int16_t yOf(uint32_t v)
{
    return int16_t(v >> 16);
}

// The field an opcode names through bit 9: its size in bits and its reader and writer.
struct Field {
    uint32_t size;
    Dev::FieldReader read;
    Dev::FieldWriter write;
};
// Bit 9 chooses between two sets in the status: size in bits 0-4 with extension in bit 5, or size
// in bits 6-10 with extension in bit 11. Size 16 with extension reads through entry 32 + 16 = 48,
// which is readSign<16>.
inline Field field(const Dev& cpu, uint16_t op)
{
    const uint32_t st = cpu.m_st;
    const bool one = (op & 0x0200) != 0;
    const uint32_t fs = one ? (st >> 6) & 0x1F : st & 0x1F;
    const uint32_t fe = one ? (st >> 11) & 1 : (st >> 5) & 1;
    return {fs == 0 ? 32u : fs, Dev::fieldReadTable[fe * 32 + fs], Dev::fieldWriteTable[fs]};
}
// Sign-extends the word, so 0xFFF0 moves an address back by 16 bits. Each call consumes one
// instruction word.
inline uint32_t disp(Dev& cpu)
{
    return uint32_t(int32_t(int16_t(cpu.fetchWord())));
}

// The window test of a destination: whether the pixel is written; V as the test leaves it.
bool windowAllows(Dev& cpu, uint32_t p)
{
    const unsigned w = (cpu.m_IOregs[Dev::REG_CONTROL] >> 6) & 3;
    // Mode 0 does no test and leaves V as it was.
    if (w == 0)
        return true;
    cpu.m_st &= ~V;
    const uint32_t ws = cpu.regB(kWstart), we = cpu.regB(kWend);
    // Both corners are inclusive, and the halves compare as signed 16-bit numbers.
    const bool outside = xOf(p) < xOf(ws) || xOf(p) > xOf(we) || yOf(p) < yOf(ws) || yOf(p) > yOf(we);
    if (outside) {
        cpu.m_st |= V;
        return false;
    }
    // Mode 1 only tests: an inside pixel leaves V clear but is still not written. Modes 2 and 3
    // write it.
    return w != 1;
}
bool insideWindow(Dev& cpu, uint32_t p)
{
    const uint32_t ws = cpu.regB(kWstart), we = cpu.regB(kWend);
    return xOf(p) >= xOf(ws) && xOf(p) <= xOf(we) && yOf(p) >= yOf(ws) && yOf(p) <= yOf(we);
}

inline uint8_t byteOf(uint32_t v)
{
    return uint8_t(v);
}

} // namespace

// Both halves are sign-extended and the unsigned arithmetic wraps, so negative coordinates reach
// addresses below the offset. With m_convdp 0x1000, m_pixelshift 3 and a zero offset, y 2 and x 3
// give 0x2000 + 0x18 = 0x2018.
uint32_t destinationAddress(Dev& cpu, uint32_t p)
{
    return uint32_t(int32_t(yOf(p))) * cpu.m_convdp + (uint32_t(int32_t(xOf(p))) << cpu.m_pixelshift) +
           cpu.regB(kOffset);
}
uint32_t sourceAddress(Dev& cpu, uint32_t p)
{
    return uint32_t(int32_t(yOf(p))) * cpu.m_convsp + (uint32_t(int32_t(xOf(p))) << cpu.m_pixelshift) +
           cpu.regB(kOffset);
}

// MOVE field family.
void moveRegToInd(Dev& cpu, uint16_t op)
{
    field(cpu, op).write(cpu, rd(cpu, op), rs(cpu, op));
    cpu.m_icount -= 1;
}
void moveIndToReg(Dev& cpu, uint16_t op)
{
    const uint32_t v = field(cpu, op).read(cpu, rs(cpu, op));
    rd(cpu, op) = v;
    loaded(cpu, v);
    cpu.m_icount -= 3;
}
void moveIndToInd(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    f.write(cpu, rd(cpu, op), f.read(cpu, rs(cpu, op)));
    cpu.m_icount -= 3;
}
void moveRegToPostinc(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& d = rd(cpu, op);
    f.write(cpu, d, rs(cpu, op));
    d += f.size;
    cpu.m_icount -= 1;
}
void movePostincToReg(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& s = rs(cpu, op);
    const uint32_t v = f.read(cpu, s);
    // The increment comes before the register write, so if both operands are one register the
    // loaded value wins.
    s += f.size;
    rd(cpu, op) = v;
    loaded(cpu, v);
    cpu.m_icount -= 3;
}
void movePostincToPostinc(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& s = rs(cpu, op);
    const uint32_t v = f.read(cpu, s);
    // With one register for both operands the write already sees this increment: from 0x100 with
    // 16-bit fields it reads 0x100, writes 0x110 and leaves 0x120.
    s += f.size;
    uint32_t& d = rd(cpu, op);
    f.write(cpu, d, v);
    d += f.size;
    cpu.m_icount -= 4;
}
void moveRegToPredec(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& d = rd(cpu, op);
    // Decrementing first means that storing the pointer register itself stores its decremented
    // value.
    d -= f.size;
    f.write(cpu, d, rs(cpu, op));
    cpu.m_icount -= 2;
}
void movePredecToReg(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& s = rs(cpu, op);
    s -= f.size;
    const uint32_t v = f.read(cpu, s);
    rd(cpu, op) = v;
    loaded(cpu, v);
    cpu.m_icount -= 4;
}
void movePredecToPredec(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    uint32_t& s = rs(cpu, op);
    s -= f.size;
    const uint32_t v = f.read(cpu, s);
    uint32_t& d = rd(cpu, op);
    d -= f.size;
    f.write(cpu, d, v);
    cpu.m_icount -= 4;
}
void moveRegToDisp(Dev& cpu, uint16_t op)
{
    const uint32_t o = disp(cpu);
    field(cpu, op).write(cpu, rd(cpu, op) + o, rs(cpu, op));
    cpu.m_icount -= 3;
}
void moveDispToReg(Dev& cpu, uint16_t op)
{
    const uint32_t o = disp(cpu);
    const uint32_t v = field(cpu, op).read(cpu, rs(cpu, op) + o);
    rd(cpu, op) = v;
    loaded(cpu, v);
    cpu.m_icount -= 5;
}
void moveDispToDisp(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    // The source displacement comes first in the instruction stream. Separate statements fix that
    // order, which C++ leaves open between function arguments.
    const uint32_t so = disp(cpu);
    const uint32_t dO = disp(cpu);
    f.write(cpu, rd(cpu, op) + dO, f.read(cpu, rs(cpu, op) + so));
    cpu.m_icount -= 5;
}
void moveDispToPostinc(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    const uint32_t o = disp(cpu);
    const uint32_t v = f.read(cpu, rs(cpu, op) + o);
    uint32_t& d = rd(cpu, op);
    f.write(cpu, d, v);
    d += f.size;
    cpu.m_icount -= 5;
}
void moveAbsToPostinc(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    const uint32_t a = cpu.fetchLong();
    const uint32_t v = f.read(cpu, a);
    uint32_t& d = rd(cpu, op);
    f.write(cpu, d, v);
    d += f.size;
    cpu.m_icount -= 5;
}
void moveRegToAbs(Dev& cpu, uint16_t op)
{
    const uint32_t a = cpu.fetchLong();
    // The absolute forms take their one register from the low four bits, so here rd names the
    // source.
    field(cpu, op).write(cpu, a, rd(cpu, op));
    cpu.m_icount -= 3;
}
void moveAbsToReg(Dev& cpu, uint16_t op)
{
    const uint32_t a = cpu.fetchLong();
    const uint32_t v = field(cpu, op).read(cpu, a);
    rd(cpu, op) = v;
    loaded(cpu, v);
    cpu.m_icount -= 5;
}
void moveAbsToAbs(Dev& cpu, uint16_t op)
{
    const Field f = field(cpu, op);
    const uint32_t sa = cpu.fetchLong();
    const uint32_t da = cpu.fetchLong();
    f.write(cpu, da, f.read(cpu, sa));
    cpu.m_icount -= 7;
}

// MOVB byte family.
namespace {
// Entry 40 is the sign-extending 8-bit reader, so byte moves do not depend on the field sizes in
// the status.
inline uint32_t readByteSigned(Dev& cpu, uint32_t a)
{
    return Dev::fieldReadTable[32 + 8](cpu, a);
}
inline void writeByte(Dev& cpu, uint32_t a, uint32_t v)
{
    Dev::fieldWriteTable[8](cpu, a, byteOf(v));
}
inline void loadByte(Dev& cpu, uint16_t op, uint32_t a)
{
    const uint32_t v = readByteSigned(cpu, a);
    rd(cpu, op) = v;
    loaded(cpu, v);
}
} // namespace

void movbRegToInd(Dev& cpu, uint16_t op)
{
    writeByte(cpu, rd(cpu, op), rs(cpu, op));
    cpu.m_icount -= 1;
}
void movbIndToReg(Dev& cpu, uint16_t op)
{
    loadByte(cpu, op, rs(cpu, op));
    cpu.m_icount -= 3;
}
void movbIndToInd(Dev& cpu, uint16_t op)
{
    writeByte(cpu, rd(cpu, op), readByteSigned(cpu, rs(cpu, op)));
    cpu.m_icount -= 3;
}
void movbRegToDisp(Dev& cpu, uint16_t op)
{
    const uint32_t o = disp(cpu);
    writeByte(cpu, rd(cpu, op) + o, rs(cpu, op));
    cpu.m_icount -= 3;
}
void movbDispToReg(Dev& cpu, uint16_t op)
{
    const uint32_t o = disp(cpu);
    loadByte(cpu, op, rs(cpu, op) + o);
    cpu.m_icount -= 5;
}
void movbDispToDisp(Dev& cpu, uint16_t op)
{
    const uint32_t so = disp(cpu);
    const uint32_t dO = disp(cpu);
    writeByte(cpu, rd(cpu, op) + dO, readByteSigned(cpu, rs(cpu, op) + so));
    cpu.m_icount -= 5;
}
void movbRegToAbs(Dev& cpu, uint16_t op)
{
    const uint32_t a = cpu.fetchLong();
    writeByte(cpu, a, rd(cpu, op));
    cpu.m_icount -= 1;
}
void movbAbsToReg(Dev& cpu, uint16_t op)
{
    const uint32_t a = cpu.fetchLong();
    loadByte(cpu, op, a);
    cpu.m_icount -= 5;
}
void movbAbsToAbs(Dev& cpu, uint16_t /*op*/)
{
    const uint32_t sa = cpu.fetchLong();
    const uint32_t da = cpu.fetchLong();
    writeByte(cpu, da, readByteSigned(cpu, sa));
    cpu.m_icount -= 6;
}

// Multiple-register moves: bit 15 of the mask is register 0 for MMTM and register 15 for MMFM.
void mmtm(Dev& cpu, uint16_t op)
{
    const uint16_t mask = cpu.fetchWord();
    const bool bFile = (op & 0x10) != 0;
    uint32_t& p = cpu.m_regs[Dev::regIndex(op & 0xF, op)];
    cpu.m_icount -= 2;
    // Register 0 is stored first and so gets the highest address. Mask 0xC000 stores register 0 at
    // p - 32 and register 1 at p - 64, where p then stays.
    for (int bit = 15; bit >= 0; --bit) {
        if (!(mask & (1u << bit)))
            continue;
        cpu.m_icount -= 4;
        p -= 32;
        const int n = 15 - bit;
        const uint32_t v = bFile ? cpu.regB(n) : cpu.regA(n);
        Dev::fieldWriteTable[0](cpu, p, v);
    }
}
void mmfm(Dev& cpu, uint16_t op)
{
    const uint16_t mask = cpu.fetchWord();
    const bool bFile = (op & 0x10) != 0;
    uint32_t& p = cpu.m_regs[Dev::regIndex(op & 0xF, op)];
    cpu.m_icount -= 3;
    // Loads upwards from p, highest register first, which undoes mmtm when the mask is mirrored:
    // 0x0003 loads register 1 and then register 0, the pair that mmtm stores with 0xC000.
    for (int bit = 15; bit >= 0; --bit) {
        if (!(mask & (1u << bit)))
            continue;
        cpu.m_icount -= 4;
        uint32_t v;
        // Joined here and not through entry 0 of the field readers, because that one reads the
        // lower long first.
        const uint32_t off = p & 0xF;
        if (off == 0) {
            v = cpu.read32(p);
        } else {
            // The upper long is fetched first.
            const uint32_t base = p & ~0xFu;
            const uint32_t hi = cpu.read32(base + 32);
            const uint32_t lo = cpu.read32(base);
            v = (lo >> off) | (hi << (32 - off));
        }
        (bFile ? cpu.regB(bit) : cpu.regA(bit)) = v;
        p += 32;
    }
}

// Single-pixel transfers.
void pixtRegToInd(Dev& cpu, uint16_t op)
{
    cpu.m_pixel_write(cpu, rd(cpu, op), rs(cpu, op));
    cpu.m_icount -= 2;
}
void pixtIndToReg(Dev& cpu, uint16_t op)
{
    const uint32_t v = cpu.m_pixel_read(cpu, rs(cpu, op));
    rd(cpu, op) = v;
    // A pixel load reports a nonzero pixel in V and leaves N and Z alone.
    cpu.m_st = (cpu.m_st & ~V) | (v != 0 ? V : 0);
    cpu.m_icount -= 4;
}
void pixtIndToInd(Dev& cpu, uint16_t op)
{
    cpu.m_pixel_write(cpu, rd(cpu, op), cpu.m_pixel_read(cpu, rs(cpu, op)));
    cpu.m_icount -= 4;
}
void pixtRegToXy(Dev& cpu, uint16_t op)
{
    const uint32_t p = rd(cpu, op);
    if (windowAllows(cpu, p))
        cpu.m_pixel_write(cpu, destinationAddress(cpu, p), rs(cpu, op));
    cpu.m_icount -= 4;
}
void pixtXyToReg(Dev& cpu, uint16_t op)
{
    const uint32_t v = cpu.m_pixel_read(cpu, sourceAddress(cpu, rs(cpu, op)));
    rd(cpu, op) = v;
    cpu.m_st = (cpu.m_st & ~V) | (v != 0 ? V : 0);
    cpu.m_icount -= 6;
}
void pixtXyToXy(Dev& cpu, uint16_t op)
{
    const uint32_t p = rd(cpu, op);
    // The source pixel is read only when the window lets the write through; the cycles are charged
    // either way.
    if (windowAllows(cpu, p))
        cpu.m_pixel_write(cpu, destinationAddress(cpu, p),
                          cpu.m_pixel_read(cpu, sourceAddress(cpu, rs(cpu, op))));
    cpu.m_icount -= 7;
}
void drav(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    if (windowAllows(cpu, d))
        cpu.m_pixel_write(cpu, destinationAddress(cpu, d), cpu.regB(kColor1));
    const uint32_t s = rs(cpu, op);
    // Each half is added on its own so that x cannot carry into y: 0x0001FFFF plus 0x00000001
    // gives 0x00010000. The point advances even if the window held back the pixel.
    d = (uint32_t(uint16_t(yOf(d) + yOf(s))) << 16) | uint16_t(xOf(d) + xOf(s));
    cpu.m_icount -= 4;
}

// One pixel per execution; ST bit P marks a line in progress so that an interrupt between two
// executions resumes it.
void line(Dev& cpu, uint16_t op)
{
    // Runs on the first execution only. Opcode bit 7 sets the threshold used below to 1 or 0,
    // which decides the branch taken when SADDR is exactly 0.
    if (!(cpu.m_st & Dev::ST_P)) {
        cpu.m_st |= Dev::ST_P;
        cpu.regB(kTemp) = (op & 0x80) ? 1 : 0;
    }
    uint32_t& count = cpu.regB(kCount);
    // The end is noticed one execution after the last pixel. Here m_pc is not moved back, so the
    // program goes on; a starting count of zero or less draws nothing.
    if (int32_t(count) <= 0) {
        cpu.m_st &= ~Dev::ST_P;
        return;
    }
    --count;
    uint32_t& daddr = cpu.regB(kDaddr);
    const unsigned w = (cpu.m_IOregs[Dev::REG_CONTROL] >> 6) & 3;
    // Only mode 3 clips, pixel by pixel; the walk continues outside the window and V is not
    // changed.
    if (w != 3 || insideWindow(cpu, daddr))
        cpu.m_pixel_write(cpu, destinationAddress(cpu, daddr), cpu.regB(kColor1));
    uint32_t& saddr = cpu.regB(kSaddr);
    const uint32_t dydx = cpu.regB(kDydx);
    uint32_t step;
    // SADDR is the running error term. With dy 2, dx 5, threshold 0 and SADDR at -1, this pixel
    // takes INC2 and -1 + 4 = 3; the next takes INC1 and 3 - 6 = -3.
    if (int32_t(saddr) >= int32_t(cpu.regB(kTemp))) {
        saddr += 2u * uint32_t(int32_t(yOf(dydx)) - int32_t(xOf(dydx)));
        step = cpu.regB(kInc1);
    } else {
        saddr += 2u * uint32_t(int32_t(yOf(dydx)));
        step = cpu.regB(kInc2);
    }
    daddr = (uint32_t(uint16_t(yOf(daddr) + yOf(step))) << 16) | uint16_t(xOf(daddr) + xOf(step));
    cpu.m_icount -= 2;
    // Goes back over the 16-bit opcode so that it runs again for the next pixel. Progress lies in
    // the B registers and the P bit, so code that interrupts a line must preserve them.
    cpu.m_pc -= 16;
}

} // namespace tms340x0mem
