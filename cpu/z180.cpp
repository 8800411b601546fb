#include "cpu/z180.h"

#include "cpu/z80tables.h"

#include <utility>

namespace {

constexpr uint8_t SF = 0x80, ZF = 0x40, HF = 0x10, VF = 0x04, NF = 0x02, CF = 0x01, XYF = 0x28;

using Table = std::array<int32_t, 256>;

// Z180 cycles of the unprefixed opcodes; CB, DD, ED and FD cost only their second table.
constexpr Table makeMain()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        int y = (op >> 3) & 7, z = op & 7;
        int c = 4;
        if (op >= 0x40 && op < 0x80)
            c = (z == 6) ? 6 : (y == 6) ? 7 : 4;
        else if (op >= 0x80 && op < 0xC0)
            c = (z == 6) ? 6 : 4;
        t[op] = c;
    }
    auto set = [&t](std::initializer_list<int> ops, int c) {
        for (int op : ops)
            t[op] = c;
    };
    set({0x00, 0x07, 0x0F, 0x17, 0x1F, 0x2F, 0x37, 0x3F, 0x76, 0xEB, 0xD9, 0xE9, 0xF3, 0xFB}, 3);
    set({0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x3C, 0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x3D}, 4);
    set({0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B, 0x08, 0x27, 0xF9}, 4);
    set({0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8}, 5);
    set({0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x3E, 0x0A, 0x1A}, 6);
    set({0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE, 0x20, 0x28, 0x30, 0x38}, 6);
    set({0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC}, 6);
    set({0x02, 0x12, 0x09, 0x19, 0x29, 0x39, 0x10}, 7);
    set({0x18}, 8);
    set({0x01, 0x11, 0x21, 0x31, 0x36, 0xC1, 0xD1, 0xE1, 0xF1, 0xC3, 0xC9, 0xDB}, 9);
    set({0x34, 0x35, 0xD3}, 10);
    set({0xC5, 0xD5, 0xE5, 0xF5, 0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF}, 11);
    set({0x3A}, 12);
    set({0x32}, 13);
    set({0x2A}, 15);
    set({0x22, 0xE3, 0xCD}, 16);
    set({0xCB, 0xDD, 0xED, 0xFD}, 0);
    return t;
}

constexpr Table makeCB()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        bool mem = (op & 7) == 6;
        bool isBit = op >= 0x40 && op < 0x80;
        t[op] = isBit ? (mem ? 9 : 6) : (mem ? 13 : 7);
    }
    return t;
}

constexpr Table makeED()
{
    Table t{};
    for (auto& c : t)
        c = 6;
    for (int y = 0; y < 8; ++y) {
        t[y * 8 + 0] = 12;        // IN0 r,(n)
        t[y * 8 + 1] = 13;        // OUT0 (n),r
        t[y * 8 + 4] = 9;         // TST r / TST (HL)
        t[0x40 + y * 8 + 0] = 9;  // IN r,(C)
        t[0x40 + y * 8 + 1] = 10; // OUT (C),r
        t[0x40 + y * 8 + 2] = 10; // SBC/ADC HL,rr
        t[0x40 + y * 8 + 3] = y & 1 ? 18 : 19;
        t[0x40 + y * 8 + 5] = 12; // RETN, RETI
        t[0x40 + y * 8 + 6] = 6;  // IM
    }
    t[0x2C] = 10;
    t[0x44] = t[0x54] = 6;
    t[0x4C] = t[0x5C] = t[0x6C] = t[0x7C] = 17;
    t[0x64] = 9;
    t[0x74] = 12;
    t[0x76] = 8;
    t[0x47] = t[0x4F] = t[0x57] = t[0x5F] = 6;
    t[0x67] = t[0x6F] = 16;
    t[0x77] = t[0x7F] = 6;
    t[0x83] = t[0x8B] = t[0x93] = t[0x9B] = 6;
    for (int op = 0xA0; op < 0xC0; ++op)
        if ((op & 4) == 0)
            t[op] = 12;
    return t;
}

constexpr Table makeXY()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        int y = (op >> 3) & 7, z = op & 7;
        int c = 4;
        if (op >= 0x40 && op < 0x80 && op != 0x76) {
            bool h = y == 4 || y == 5, l = z == 4 || z == 5;
            if (z == 6)
                c = 14;
            else if (y == 6)
                c = 15;
            else if (h || l)
                c = 9;
        } else if (op >= 0x80 && op < 0xC0) {
            c = z == 6 ? 14 : (z == 4 || z == 5) ? 9 : 4;
        }
        t[op] = c;
    }
    auto set = [&t](std::initializer_list<int> ops, int c) {
        for (int op : ops)
            t[op] = c;
    };
    set({0x09, 0x19, 0x29, 0x39}, 10);
    set({0x21}, 12);
    set({0x22}, 19);
    set({0x2A}, 18);
    set({0x23, 0x2B, 0xF9}, 7);
    set({0x24, 0x25, 0x2C, 0x2D, 0x2E}, 9);
    set({0x26}, 15);
    set({0x34, 0x35}, 18);
    set({0x36}, 15);
    set({0xE1}, 12);
    set({0xE5}, 14);
    set({0xE3}, 19);
    set({0xE9}, 6);
    set({0xCB}, 0);
    return t;
}

constexpr Table kMain = makeMain();
constexpr Table kCB = makeCB();
constexpr Table kED = makeED();
constexpr Table kXY = makeXY();

struct FlagTables {
    std::array<uint8_t, 256> zs{};  // S and Z of a byte
    std::array<uint8_t, 256> zsp{}; // S, Z and parity
    constexpr FlagTables()
    {
        for (int v = 0; v < 256; ++v) {
            zs[v] = static_cast<uint8_t>((v & SF) | (v == 0 ? ZF : 0));
            zsp[v] = static_cast<uint8_t>(zs[v] | (z80tables::parityEven(v) ? VF : 0));
        }
    }
};
constexpr FlagTables kFlags;

// Parity helper tables of the block I/O flags, as the Z180 produces them.
constexpr uint8_t kT1Inc[16] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
constexpr uint8_t kT1Dec[16] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1};
constexpr const char* kT2Rows[16] = {
    "0011010011001011", "0100101100110100", "1100101100110100", "1011010011001011",
    "0100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
    "1100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
    "1011010011001011", "0100101100110100", "1100101100110100", "1011010011001011",
};
constexpr std::array<uint8_t, 256> makeT2()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<uint8_t>(kT2Rows[b >> 4][b & 15] - '0');
    return t;
}
constexpr std::array<uint8_t, 256> kT2 = makeT2();

} // namespace

Z20Z180::Z20Z180() = default;

void Z20Z180::reset()
{
    pc = sp = 0;
    af = 0x0040;
    bc = de = hl = 0;
    af2 = bc2 = de2 = hl2 = 0;
    ix = iy = 0xFFFF;
    i = r = r2 = 0;
    iff1 = iff2 = 0;
    halt = 0;
    im = 0;
    prepc = 0;
    ea = 0;
    nmiState = nmiPending = 0;
    irqState.fill(0);
    intPending.fill(0);
    afterEI = 0;
    prescale = 0;
    f233 = f234 = 0;

    io.fill(0);
    io[0x04] = 0x00;
    io[0x05] = TDRE;
    io[CNTR] = 0x07;
    io[RLDR0L] = io[RLDR0L + 1] = 0xFF;
    io[0x1E] = 0x7F;
    io[DSTAT] = 0x30;
    io[ITC] = 0x01;
    io[0x36] = 0xC0;
    io[CBAR] = 0xF0;
    tmdr = {0xFFFF, 0xFFFF};
    tif.fill(0);
    tmdrLatch = 0;
    tmdrValue.fill(0);
    readTcrTmdr.fill(0);
    iol = 0;
    updateMmu();
    for (auto& ch : asci) {
        ch.cntla = 0x10;
        ch.cntlb = 0x07;
        ch.stat = TDRE;
        ch.txTimer = ch.rxTimer = 0;
        ch.txPending = 0;
    }
}

void Z20Z180::setInputLine(int line, int level)
{
    if (line >= 0 && line < 3) {
        irqState[line] = level != 0;
    } else if (line == 3) {
        if (nmiState == 0 && level != 0)
            nmiPending = 1;
        nmiState = level != 0;
    }
}

void Z20Z180::leaveHalt()
{
    if (halt == 1)
        pc = (pc + 1) & 0xFFFF;
    halt = 0;
}

int32_t Z20Z180::run()
{
    icount = 200;
    if (nmiPending) {
        leaveHalt();
        io[DSTAT] &= ~0x01;
        iff2 = iff1;
        iff1 = 0;
        push(pc);
        pc = 0x0066;
        icount -= 11;
        nmiPending = 0;
        clockPrt(11);
    }
    if (!(io[DSTAT] & 0x01)) {
        step();
        return 200 - icount;
    }
    while (io[DSTAT] & 0x01) {
        int32_t c;
        if ((io[DSTAT] & 0x40) && (io[DMODE] & 0x02)) {
            c = runDma0(icount);
            icount -= c;
            clockPrt(c);
        } else {
            step();
            c = runDma0(6);
            icount -= c;
            clockPrt(c);
            c = runDma1();
            icount -= c;
            clockPrt(c);
        }
        if (icount <= 0)
            break;
        step();
    }
    return 200 - icount;
}

void Z20Z180::step()
{
    if (iff1 && !afterEI) {
        uint8_t itc = io[ITC];
        if (irqState[0] && (itc & 1))
            intPending[2] = 1;
        else if (irqState[1] && (itc & 2))
            intPending[3] = 1;
        else if (irqState[2] && (itc & 4))
            intPending[4] = 1;
        for (int n = 0; n < 12; ++n) {
            if (intPending[n]) {
                int32_t c = acceptInterrupt(n);
                intPending[n] = 0;
                icount -= c;
                clockPrt(c);
                break;
            }
        }
    }
    afterEI = 0;
    prepc = static_cast<int32_t>(pc);
    int32_t cycles = 3;
    if (!halt) {
        ++r;
        extra = 0;
        uint8_t op = fetch();
        executeInstruction(op);
        cycles = kMain[op] + extra;
    }
    icount -= cycles;
    clockPrt(cycles);
    asci[0].clock(cycles);
    asci[1].clock(cycles);
}

int32_t Z20Z180::acceptInterrupt(int index)
{
    ++irqCount[index];
    leaveHalt();
    iff1 = iff2 = 0;
    if (index == 2) {
        uint8_t ack = interruptAckByte();
        push(pc);
        if (im == 2) {
            pc = rm16((static_cast<uint32_t>(i) << 8) | ack);
            return 16;
        }
        pc = im == 1 ? 0x0038 : (ack & 0x38);
        return 9;
    }
    push(pc);
    uint32_t low = ((io[IL] & 0xE0) + 2 * index - 6) & 0xFF;
    pc = rm16((static_cast<uint32_t>(i) << 8) | low);
    return 16;
}

// ---- registers and ALU ----

uint8_t Z20Z180::reg8(int n) const
{
    switch (n) {
    case 0: return static_cast<uint8_t>(bc >> 8);
    case 1: return static_cast<uint8_t>(bc);
    case 2: return static_cast<uint8_t>(de >> 8);
    case 3: return static_cast<uint8_t>(de);
    case 4: return static_cast<uint8_t>(hl >> 8);
    case 5: return static_cast<uint8_t>(hl);
    default: return A();
    }
}

void Z20Z180::setReg8(int n, uint32_t v)
{
    v &= 0xFF;
    switch (n) {
    case 0: bc = (bc & 0xFF) | (v << 8); break;
    case 1: bc = (bc & 0xFF00) | v; break;
    case 2: de = (de & 0xFF) | (v << 8); break;
    case 3: de = (de & 0xFF00) | v; break;
    case 4: hl = (hl & 0xFF) | (v << 8); break;
    case 5: hl = (hl & 0xFF00) | v; break;
    default: setA(v); break;
    }
}

inline void Z20Z180::alu(int op, uint8_t v)
{
    uint32_t a = A(), res;
    switch (op) {
    case 0:
    case 1: {
        uint32_t c = op == 1 ? (F() & CF) : 0;
        res = a + v + c;
        setF(kFlags.zs[res & 0xFF] | (res & XYF) | ((a ^ v ^ res) & HF) |
             (((a ^ ~v) & (a ^ res) & 0x80) >> 5) | ((res >> 8) & CF));
        setA(res);
        return;
    }
    case 2:
    case 3:
    case 7: {
        uint32_t c = op == 3 ? (F() & CF) : 0;
        res = a - v - c;
        setF(kFlags.zs[res & 0xFF] | (res & XYF) | ((a ^ v ^ res) & HF) |
             (((a ^ v) & (a ^ res) & 0x80) >> 5) | NF | ((res >> 8) & CF));
        if (op != 7)
            setA(res);
        return;
    }
    case 4: res = a & v; break;
    case 5: res = a ^ v; break;
    default: res = a | v; break;
    }
    setA(res);
    setF(kFlags.zsp[res] | (res & XYF) | (op == 4 ? HF : 0));
}

inline uint8_t Z20Z180::inc8(uint8_t v)
{
    uint8_t res = static_cast<uint8_t>(v + 1);
    setF((F() & CF) | kFlags.zs[res] | (res & XYF) | ((res & 0x0F) == 0 ? HF : 0) | (res == 0x80 ? VF : 0));
    return res;
}

inline uint8_t Z20Z180::dec8(uint8_t v)
{
    uint8_t res = static_cast<uint8_t>(v - 1);
    setF((F() & CF) | kFlags.zs[res] | (res & XYF) | ((v & 0x0F) == 0 ? HF : 0) | (v == 0x80 ? VF : 0) | NF);
    return res;
}

// 16-bit ADD clears bits 5 and 3 on this part.
inline uint32_t Z20Z180::add16(uint32_t a, uint32_t b)
{
    uint32_t res = a + b;
    setF((F() & (SF | ZF | VF)) | (((a ^ b ^ res) >> 8) & HF) | ((res >> 16) & CF));
    return res & 0xFFFF;
}

inline uint8_t Z20Z180::rot(int op, uint8_t v)
{
    uint32_t res = 0, c = 0;
    switch (op) {
    case 0:
        res = (v << 1) | (v >> 7);
        c = v >> 7;
        break;
    case 1:
        res = (v >> 1) | (v << 7);
        c = v & 1;
        break;
    case 2:
        res = (v << 1) | (F() & CF);
        c = v >> 7;
        break;
    case 3:
        res = (v >> 1) | ((F() & CF) << 7);
        c = v & 1;
        break;
    case 4:
        res = v << 1;
        c = v >> 7;
        break;
    case 5:
        res = (v >> 1) | (v & 0x80);
        c = v & 1;
        break;
    case 6:
        res = (v << 1) | 1;
        c = v >> 7;
        break;
    default:
        res = v >> 1;
        c = v & 1;
        break;
    }
    res &= 0xFF;
    setF(kFlags.zsp[res] | (res & XYF) | c);
    return static_cast<uint8_t>(res);
}

inline void Z20Z180::bit(int n, uint8_t v, uint8_t xy)
{
    uint32_t f = (F() & CF) | HF | (xy & XYF);
    if (!(v & (1u << n)))
        f |= ZF | VF;
    else if (n == 7)
        f |= SF;
    setF(f);
}

void Z20Z180::blockLd(int dir, bool repeat)
{
    uint8_t v = rm(hl);
    wm(de, v);
    bc = (bc - 1) & 0xFFFF;
    de = (de + dir) & 0xFFFF;
    hl = (hl + dir) & 0xFFFF;
    uint32_t k = (v + A()) & 0xFF;
    setF((F() & (SF | ZF | CF)) | ((k << 4) & 0x20) | (k & 0x08) | (bc ? VF : 0));
    if (repeat && bc) {
        extra += 4;
        pc = (pc - 2) & 0xFFFF;
    }
}

void Z20Z180::blockCp(int dir, bool repeat)
{
    uint8_t v = rm(hl);
    hl = (hl + dir) & 0xFFFF;
    bc = (bc - 1) & 0xFFFF;
    uint32_t a = A();
    uint32_t res = (a - v) & 0xFF;
    uint32_t h = (a ^ v ^ res) & HF;
    uint32_t k = (res - (h >> 4)) & 0xFF;
    setF((F() & CF) | kFlags.zs[res] | h | NF | (bc ? VF : 0) | ((k << 4) & 0x20) | (k & 0x08));
    if (repeat && bc && res) {
        extra += 4;
        pc = (pc - 2) & 0xFFFF;
    }
}

void Z20Z180::blockIo(bool input, int dir, bool repeat)
{
    uint8_t v;
    uint32_t c = bc & 0xFF;
    if (input) {
        v = ioIn(static_cast<uint16_t>(bc));
        bc = (bc - 0x100) & 0xFFFF;
        wm(hl, v);
    } else {
        v = rm(hl);
        bc = (bc - 0x100) & 0xFFFF;
        ioOut(static_cast<uint16_t>(bc), v);
    }
    hl = (hl + dir) & 0xFFFF;
    uint32_t b = bc >> 8;
    int32_t k = static_cast<int32_t>(v + c) + dir;
    const uint8_t* t1 = dir > 0 ? kT1Inc : kT1Dec;
    uint32_t p = (((c ^ v) >> 2) ^ t1[(v & 3) + 4 * (c & 3)] ^ kT2[b]) & 1;
    uint32_t f = kFlags.zs[b] | (b & XYF) | ((v >> 6) & NF) | ((k >> 8) & 1 ? (HF | CF) : 0) | (p ? VF : 0);
    setF(f);
    if (repeat && b) {
        extra += 4;
        pc = (pc - 2) & 0xFFFF;
    }
}

uint8_t Z20Z180::ioIn(uint16_t port)
{
    if ((port & 0xFFC0) == (io[ICR] & 0xC0)) {
        readPort(port);
        return readInternal(port);
    }
    return readPort(port);
}

void Z20Z180::ioOut(uint16_t port, uint8_t value)
{
    writePort(port, value);
    if ((port & 0xFFC0) == (io[ICR] & 0xC0))
        writeInternal(port, value);
}

// ---- instructions ----

void Z20Z180::executeInstruction(uint8_t op)
{
    switch (op) {
#define Z180_CASE(n)                                                                                         \
    case n:                                                                                                  \
        opMain<n>();                                                                                         \
        break;
#define Z180_CASE4(n) Z180_CASE(n) Z180_CASE(n + 1) Z180_CASE(n + 2) Z180_CASE(n + 3)
#define Z180_CASE16(n) Z180_CASE4(n) Z180_CASE4(n + 4) Z180_CASE4(n + 8) Z180_CASE4(n + 12)
#define Z180_CASE64(n) Z180_CASE16(n) Z180_CASE16(n + 16) Z180_CASE16(n + 32) Z180_CASE16(n + 48)
        Z180_CASE64(0x00) Z180_CASE64(0x40) Z180_CASE64(0x80) Z180_CASE64(0xC0)
    }
}

template <int Op> void Z20Z180::opMain()
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    auto pair = [this]() -> uint32_t& {
        if constexpr (p == 0)
            return bc;
        else if constexpr (p == 1)
            return de;
        else if constexpr (p == 2)
            return hl;
        else
            return sp;
    };
    auto cond = [this]() -> bool {
        uint8_t f = F();
        switch (y) {
        case 0: return !(f & ZF);
        case 1: return f & ZF;
        case 2: return !(f & CF);
        case 3: return f & CF;
        case 4: return !(f & VF);
        case 5: return f & VF;
        case 6: return !(f & SF);
        default: return f & SF;
        }
    };

    if constexpr (x == 1) {
        if constexpr (Op == 0x76) {
            halt = 1;
            pc = (pc - 1) & 0xFFFF;
        } else if constexpr (z == 6) {
            setReg8(y, rm(hl));
        } else if constexpr (y == 6) {
            wm(hl, reg8(z));
        } else {
            setReg8(y, reg8(z));
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            alu(y, rm(hl));
        else
            alu(y, reg8(z));
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
            } else if constexpr (y == 1) {
                std::swap(af, af2);
            } else if constexpr (y == 2) { // DJNZ
                int8_t d = static_cast<int8_t>(fetch());
                bc = (bc - 0x100) & 0xFFFF;
                if (bc >> 8) {
                    extra += 2;
                    pc = (pc + d) & 0xFFFF;
                }
            } else {
                int8_t d = static_cast<int8_t>(fetch());
                bool take = true;
                if constexpr (y >= 4) {
                    uint8_t f = F();
                    switch (y) {
                    case 4: take = !(f & ZF); break;
                    case 5: take = f & ZF; break;
                    case 6: take = !(f & CF); break;
                    default: take = f & CF; break;
                    }
                    if (take)
                        extra += 2;
                }
                if (take)
                    pc = (pc + d) & 0xFFFF;
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0)
                pair() = fetch16();
            else
                hl = add16(hl, pair());
        } else if constexpr (z == 2) {
            if constexpr (Op == 0x02) {
                wm(bc, A());
            } else if constexpr (Op == 0x12) {
                wm(de, A());
            } else if constexpr (Op == 0x0A) {
                setA(rm(bc));
            } else if constexpr (Op == 0x1A) {
                setA(rm(de));
            } else {
                uint16_t a = fetch16();
                ea = a;
                if constexpr (Op == 0x22)
                    wm16(a, hl);
                else if constexpr (Op == 0x2A)
                    hl = rm16(a);
                else if constexpr (Op == 0x32)
                    wm(a, A());
                else
                    setA(rm(a));
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)
                pair() = (pair() + 1) & 0xFFFF;
            else
                pair() = (pair() - 1) & 0xFFFF;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                uint8_t v = rm(hl);
                wm(hl, z == 4 ? inc8(v) : dec8(v));
            } else {
                setReg8(y, z == 4 ? inc8(reg8(y)) : dec8(reg8(y)));
            }
        } else if constexpr (z == 6) {
            uint8_t n = fetch();
            if constexpr (y == 6)
                wm(hl, n);
            else
                setReg8(y, n);
        } else {
            uint32_t a = A(), f = F();
            if constexpr (y == 0) {
                a = ((a << 1) | (a >> 7)) & 0xFF;
                setA(a);
                setF((f & (SF | ZF | VF)) | (a & XYF) | (a & CF));
            } else if constexpr (y == 1) {
                uint32_t c = a & 1;
                a = ((a >> 1) | (a << 7)) & 0xFF;
                setA(a);
                setF((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 2) {
                uint32_t c = a >> 7;
                a = ((a << 1) | (f & CF)) & 0xFF;
                setA(a);
                setF((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 3) {
                uint32_t c = a & 1;
                a = ((a >> 1) | ((f & CF) << 7)) & 0xFF;
                setA(a);
                setF((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 4) {
                af = z80tables::kDaa[a | ((f & CF) << 8) | ((f & HF) << 5) | ((f & NF) << 9)];
            } else if constexpr (y == 5) {
                a ^= 0xFF;
                setA(a);
                setF((f & (SF | ZF | VF | CF)) | HF | NF | (a & XYF));
            } else if constexpr (y == 6) {
                setF((f & (SF | ZF | VF)) | (a & XYF) | CF);
            } else {
                setF((f & (SF | ZF | VF)) | ((f & CF) << 4) | (a & XYF) | ((f & CF) ^ CF));
            }
        }
    } else {
        if constexpr (z == 0) {
            if (cond()) {
                extra += 5;
                pc = pop();
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                if constexpr (p == 3)
                    af = pop();
                else
                    pair() = pop();
            } else if constexpr (p == 0) {
                pc = pop();
            } else if constexpr (p == 1) {
                std::swap(bc, bc2);
                std::swap(de, de2);
                std::swap(hl, hl2);
            } else if constexpr (p == 2) {
                pc = hl;
            } else {
                sp = hl;
            }
        } else if constexpr (z == 2) {
            uint16_t a = fetch16();
            if (cond())
                pc = a;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                pc = fetch16();
            } else if constexpr (y == 1) {
                opCB();
            } else if constexpr (y == 2) {
                uint8_t n = fetch();
                ioOut(static_cast<uint16_t>((A() << 8) | n), A());
            } else if constexpr (y == 3) {
                uint8_t n = fetch();
                setA(ioIn(static_cast<uint16_t>((A() << 8) | n)));
            } else if constexpr (y == 4) {
                uint16_t v = rm16(sp);
                wm16(sp, hl);
                hl = v;
            } else if constexpr (y == 5) {
                std::swap(de, hl);
            } else if constexpr (y == 6) {
                iff1 = iff2 = 0;
            } else {
                iff1 = iff2 = 1;
                afterEI = 1;
            }
        } else if constexpr (z == 4) {
            uint16_t a = fetch16();
            if (cond()) {
                extra += 10;
                ea = a;
                push(pc);
                pc = a;
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                push(p == 3 ? af : pair());
            } else if constexpr (p == 0) {
                uint16_t a = fetch16();
                ea = a;
                push(pc);
                pc = a;
            } else if constexpr (p == 1) {
                opXY<false>();
            } else if constexpr (p == 2) {
                opED();
            } else {
                opXY<true>();
            }
        } else if constexpr (z == 6) {
            alu(y, fetch());
        } else {
            push(pc);
            pc = y * 8;
        }
    }
}

void Z20Z180::opCB()
{
    ++r;
    uint8_t op = fetch();
    extra += kCB[op];
    int n = op & 7, y = (op >> 3) & 7;
    if (n == 6) {
        uint8_t v = rm(hl);
        switch (op >> 6) {
        case 0: wm(hl, rot(y, v)); break;
        case 1: bit(y, v, v); break;
        case 2: wm(hl, static_cast<uint8_t>(v & ~(1u << y))); break;
        default: wm(hl, static_cast<uint8_t>(v | (1u << y))); break;
        }
        return;
    }
    uint8_t v = reg8(n);
    switch (op >> 6) {
    case 0: setReg8(n, rot(y, v)); break;
    case 1: bit(y, v, v); break;
    case 2: setReg8(n, v & ~(1u << y)); break;
    default: setReg8(n, v | (1u << y)); break;
    }
}

void Z20Z180::opED()
{
    ++r;
    uint8_t op = fetch();
    extra += kED[op];
    int y = (op >> 3) & 7;
    uint32_t* pairs[4] = {&bc, &de, &hl, &sp};
    if (op < 0x40) {
        switch (op & 7) {
        case 0: { // IN0 r,(n); ED 30 sets the flags only
            uint8_t v = ioIn(fetch());
            if (y != 6)
                setReg8(y, v);
            setF((F() & CF) | kFlags.zsp[v] | (v & XYF));
            return;
        }
        case 1: ioOut(fetch(), y == 6 ? 0 : reg8(y)); return;
        case 4: { // TST r / TST (HL)
            uint8_t v = static_cast<uint8_t>(A() & (y == 6 ? rm(hl) : reg8(y)));
            setF(kFlags.zsp[v] | (v & XYF) | HF);
            return;
        }
        default: ++illegalOps; return;
        }
    }
    if (op < 0x80) {
        uint32_t& rp = *pairs[y >> 1];
        switch (op & 7) {
        case 0: {
            uint8_t v = ioIn(static_cast<uint16_t>(bc));
            if (y != 6)
                setReg8(y, v);
            setF((F() & CF) | kFlags.zsp[v] | (v & XYF));
            return;
        }
        case 1: ioOut(static_cast<uint16_t>(bc), y == 6 ? 0 : reg8(y)); return;
        case 2: {
            uint32_t h = hl, c = F() & CF, res;
            if (y & 1) {
                res = h + rp + c;
                setF(((res >> 8) & SF) | ((res & 0xFFFF) == 0 ? ZF : 0) | (((h ^ rp ^ res) >> 8) & HF) |
                     (((h ^ ~rp) & (h ^ res) & 0x8000) >> 13) | ((res >> 16) & CF));
            } else {
                res = h - rp - c;
                setF(((res >> 8) & SF) | ((res & 0xFFFF) == 0 ? ZF : 0) | (((h ^ rp ^ res) >> 8) & HF) |
                     (((h ^ rp) & (h ^ res) & 0x8000) >> 13) | NF | ((res >> 16) & CF));
            }
            hl = res & 0xFFFF;
            return;
        }
        case 3: {
            uint16_t a = fetch16();
            ea = a;
            if (y & 1)
                rp = rm16(a);
            else
                wm16(a, rp);
            return;
        }
        case 4:
            switch (y) {
            case 0:
            case 2: { // NEG
                uint8_t v = A();
                setA(0);
                alu(2, v);
                return;
            }
            case 4: { // TST n
                uint8_t v = static_cast<uint8_t>(A() & fetch());
                setF(kFlags.zsp[v] | (v & XYF) | HF);
                return;
            }
            case 6: { // TSTIO n
                uint8_t n = fetch();
                uint8_t v = static_cast<uint8_t>(ioIn(static_cast<uint16_t>(bc & 0xFF)) & n);
                setF((F() & CF) | kFlags.zsp[v] | (v & XYF));
                return;
            }
            default: // MLT rr
                rp = (rp >> 8) * (rp & 0xFF);
                return;
            }
        case 5:
            if (!(y & 1))
                iff1 = iff2;
            pc = pop();
            return;
        case 6:
            if (op == 0x76) { // SLP ends the run call; later steps idle until an interrupt
                halt = 2;
                ++slpCount;
                icount = 0;
                return;
            }
            if (op == 0x56)
                im = 1;
            else if (op == 0x5E || op == 0x7E)
                im = 2;
            else
                im = 0;
            return;
        default:
            switch (y) {
            case 0: i = A(); return;
            case 1:
                r = A();
                r2 = A() & 0x80;
                return;
            case 2:
            case 3: {
                uint8_t v = y == 2 ? i : static_cast<uint8_t>((r & 0x7F) | r2);
                setA(v);
                setF((F() & CF) | kFlags.zs[v] | (v & XYF) | (iff2 ? VF : 0));
                return;
            }
            case 4:
            case 5: {
                uint8_t m = rm(hl);
                uint8_t acc = A();
                if (y == 4) {
                    wm(hl, static_cast<uint8_t>((acc << 4) | (m >> 4)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m & 0x0F));
                } else {
                    wm(hl, static_cast<uint8_t>((m << 4) | (acc & 0x0F)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m >> 4));
                }
                setA(acc);
                setF((F() & CF) | kFlags.zsp[acc] | (acc & XYF));
                return;
            }
            default: ++illegalOps; return;
            }
        }
    }
    switch (op) {
    case 0x83:
    case 0x8B:
    case 0x93:
    case 0x9B: { // OTIM, OTDM, OTIMR, OTDMR
        int dir = (op & 0x08) ? -1 : 1;
        bc = (bc - 0x100) & 0xFFFF;
        ioOut(static_cast<uint16_t>(bc & 0xFF), rm(hl));
        hl = (hl + dir) & 0xFFFF;
        bc = (bc & 0xFF00) | ((bc + dir) & 0xFF);
        bool zero = (bc >> 8) == 0;
        setF(zero ? (ZF | NF) : NF);
        if ((op & 0x10) && !zero) {
            extra += 4;
            pc = (pc - 2) & 0xFFFF;
        }
        return;
    }
    case 0xA0: blockLd(1, false); return;
    case 0xA1: blockCp(1, false); return;
    case 0xA2: blockIo(true, 1, false); return;
    case 0xA3: blockIo(false, 1, false); return;
    case 0xA8: blockLd(-1, false); return;
    case 0xA9: blockCp(-1, false); return;
    case 0xAA: blockIo(true, -1, false); return;
    case 0xAB: blockIo(false, -1, false); return;
    case 0xB0: blockLd(1, true); return;
    case 0xB1: blockCp(1, true); return;
    case 0xB2: blockIo(true, 1, true); return;
    case 0xB3: blockIo(false, 1, true); return;
    case 0xB8: blockLd(-1, true); return;
    case 0xB9: blockCp(-1, true); return;
    case 0xBA: blockIo(true, -1, true); return;
    case 0xBB: blockIo(false, -1, true); return;
    default: ++illegalOps; return;
    }
}

template <bool UseIY> void Z20Z180::opXY()
{
    ++r;
    uint8_t op = fetch();
    if (!z80tables::hasIndexForm(op)) {
        // The prefix is dropped: the opcode runs unprefixed, costing 4 plus its own extras.
        ++illegalOps;
        extra += 4;
        executeInstruction(op);
        return;
    }
    extra += kXY[op];
    uint32_t& xy = UseIY ? iy : ix;
    auto disp = [&]() {
        int8_t d = static_cast<int8_t>(fetch());
        ea = (xy + d) & 0xFFFF;
        return ea;
    };
    auto get = [&](int n) -> uint8_t {
        if (n == 4)
            return static_cast<uint8_t>(xy >> 8);
        if (n == 5)
            return static_cast<uint8_t>(xy);
        return reg8(n);
    };
    auto set = [&](int n, uint32_t v) {
        v &= 0xFF;
        if (n == 4)
            xy = (xy & 0xFF) | (v << 8);
        else if (n == 5)
            xy = (xy & 0xFF00) | v;
        else
            setReg8(n, v);
    };
    int y = (op >> 3) & 7, z = op & 7;
    if (op >= 0x40 && op < 0x80) {
        if (z == 6)
            setReg8(y, rm(disp()));
        else if (y == 6)
            wm(disp(), reg8(z));
        else
            set(y, get(z));
        return;
    }
    if (op >= 0x80 && op < 0xC0) {
        alu(y, z == 6 ? rm(disp()) : get(z));
        return;
    }
    switch (op) {
    case 0x09: xy = add16(xy, bc); break;
    case 0x19: xy = add16(xy, de); break;
    case 0x29: xy = add16(xy, xy); break;
    case 0x39: xy = add16(xy, sp); break;
    case 0x21: xy = fetch16(); break;
    case 0x22: {
        uint16_t a = fetch16();
        ea = a;
        wm16(a, xy);
        break;
    }
    case 0x2A: {
        uint16_t a = fetch16();
        ea = a;
        xy = rm16(a);
        break;
    }
    case 0x23: xy = (xy + 1) & 0xFFFF; break;
    case 0x2B: xy = (xy - 1) & 0xFFFF; break;
    case 0x24: set(4, inc8(get(4))); break;
    case 0x25: set(4, dec8(get(4))); break;
    case 0x2C: set(5, inc8(get(5))); break;
    case 0x2D: set(5, dec8(get(5))); break;
    case 0x26: set(4, fetch()); break;
    case 0x2E: set(5, fetch()); break;
    case 0x34: {
        uint32_t a = disp();
        wm(a, inc8(rm(a)));
        break;
    }
    case 0x35: {
        uint32_t a = disp();
        wm(a, dec8(rm(a)));
        break;
    }
    case 0x36: {
        uint32_t a = disp();
        wm(a, fetch());
        break;
    }
    case 0xCB: opXYCB(xy); break;
    case 0xE1: xy = pop(); break;
    case 0xE5: push(xy); break;
    case 0xE3: {
        uint16_t v = rm16(sp);
        wm16(sp, xy);
        xy = v;
        break;
    }
    case 0xE9: pc = xy; break;
    case 0xF9: sp = xy; break;
    default: break;
    }
}

void Z20Z180::opXYCB(uint32_t xy)
{
    int8_t d = static_cast<int8_t>(fetch());
    uint8_t op = fetch();
    bool isBit = op >= 0x40 && op < 0x80;
    extra += isBit ? 15 : 19;
    ea = (xy + d) & 0xFFFF;
    uint8_t v = rm(ea);
    int y = (op >> 3) & 7, n = op & 7;
    uint8_t res;
    switch (op >> 6) {
    case 0: res = rot(y, v); break;
    case 1: bit(y, v, static_cast<uint8_t>(ea >> 8)); return;
    case 2: res = static_cast<uint8_t>(v & ~(1u << y)); break;
    default: res = static_cast<uint8_t>(v | (1u << y)); break;
    }
    wm(ea, res);
    if (n != 6)
        setReg8(n, res);
}
