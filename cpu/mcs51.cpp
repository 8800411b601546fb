/*
 * Interprets an 8051-family microcontroller one instruction at a time, together with its
 * interrupts, timers and serial port. execute first lets checkInterrupts enter a pending handler,
 * then runs one opcode and passes the spent cycles to the peripherals, whose flags in TCON, SCON
 * and T2CON are polled at the next step. Registers live in the sfr array: the core touches it
 * directly, while program accesses go through readSfr and writeSfr so that ports, transmission and
 * priorities react. The port, external memory and internal RAM hooks have inert defaults here. The
 * features mask and ds320 choose the chip variant and must be set before reset, which reads them.
 */
#include "cpu/mcs51.h"

#include "base/diagswitch.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Machine cycles of every opcode (MUL and DIV 4, the undefined 0xA5 1).
constexpr std::array<uint8_t, 256> kCycles = [] {
    std::array<uint8_t, 256> c{};
    for (auto& v : c)
        v = 1;
    const uint8_t two[] = {0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32, 0x40,
                           0x41, 0x43, 0x50, 0x51, 0x53, 0x60, 0x61, 0x63, 0x70, 0x71, 0x72, 0x73,
                           0x75, 0x80, 0x81, 0x82, 0x83, 0x85, 0x86, 0x87, 0x90, 0x91, 0x92, 0x93,
                           0xA0, 0xA1, 0xA3, 0xA6, 0xA7, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1, 0xD5,
                           0xE0, 0xE1, 0xE2, 0xE3, 0xF0, 0xF1, 0xF2, 0xF3};
    for (uint8_t op : two)
        c[op] = 2;
    // From here on come whole runs of eight or more: MOV direct,Rn, then MOV Rn,direct, the CJNE
    // forms and DJNZ Rn.
    for (int op = 0x88; op <= 0x8F; ++op)
        c[static_cast<std::size_t>(op)] = 2;
    for (int op = 0xA8; op <= 0xAF; ++op)
        c[static_cast<std::size_t>(op)] = 2;
    for (int op = 0xB4; op <= 0xBF; ++op)
        c[static_cast<std::size_t>(op)] = 2;
    for (int op = 0xD8; op <= 0xDF; ++op)
        c[static_cast<std::size_t>(op)] = 2;
    c[0x84] = 4;
    c[0xA4] = 4;
    return c;
}();

bool logEnabled()
{
    // The environment is looked up once, on the first call; later changes to it have no effect.
    static const bool on = vorn::environmentSet("MCS51_LOG");
    return on;
}

// Folds the byte onto its lowest bit, giving true for an odd number of ones. For 0x07 the value
// goes 0x07, 0x06, 0x05, and bit 0 is 1.
bool parity(uint8_t v)
{
    v ^= static_cast<uint8_t>(v >> 4);
    v ^= static_cast<uint8_t>(v >> 2);
    v ^= static_cast<uint8_t>(v >> 1);
    return v & 1;
}

} // namespace

Z20Mcs51::Z20Mcs51() = default;
Z20Mcs51::~Z20Mcs51() = default;
uint8_t Z20Mcs51::readPort(int)
{
    // All pins high, so the AND in readSfr leaves the port latch as the program wrote it.
    return 0xFF;
}
void Z20Mcs51::writePort(int, uint8_t) {}
uint8_t Z20Mcs51::readExternal(uint16_t)
{
    return 0xFF;
}
void Z20Mcs51::writeExternal(uint16_t, uint8_t) {}
void Z20Mcs51::onInternalRead(uint8_t, uint8_t) {}
void Z20Mcs51::onInternalWrite(uint8_t, uint8_t) {}

// ---- SFRs

uint8_t Z20Mcs51::readSfr(uint8_t a)
{
    switch (a) {
    case P0:
    case P1:
    case P2:
    // Read-modify-write instructions must see the latch, not the pins. Otherwise a pin pulled low
    // from outside would be written back as a 0 and stay low. The shift turns 0x80, 0x90, 0xA0 and
    // 0xB0 into ports 0 to 3.
    case P3: return rmw ? sfr[a] : static_cast<uint8_t>(sfr[a] & readPort((a - P0) >> 4));
    case SP:
    case DPL:
    case DPH:
    case PCON:
    case TCON:
    case TMOD:
    case TL0:
    case TL1:
    case TH0:
    case TH1:
    case SCON:
    case SBUF:
    case IE:
    case IP:
    case PSW:
    case ACC:
    case B:
    case DPL1:
    case DPH1:
    case SADDR:
    case SADEN:
    case T2CON:
    case RCAP2L:
    case RCAP2H:
    case TL2:
    case TH2: return sfr[a];
    case IPH: return ds320 ? 0xFF : sfr[a];
    case DPS:
        if (ds320)
            return sfr[a] & 1;
        break;
    case CKCON:
    case 0xC9:
    case WDCON:
        if (ds320)
            return sfr[a];
        break;
    default: break;
    }
    if (logEnabled())
        std::printf("attemping to read an invalid/non-implemented SFR address: %x at 0x%04x\n", a, ppc);
    return 0xFF;
}

void Z20Mcs51::writeSfr(uint8_t a, uint8_t v)
{
    switch (a) {
    case P0:
    case P1:
    case P2:
    case P3:
        // The hook runs before the latch is updated, so during the call sfr[a] still holds the
        // previous value.
        writePort((a - P0) >> 4, v);
        sfr[a] = v;
        return;
    case SBUF:
        startTransmit(v);
        sfr[a] = v;
        return;
    case IP:
        sfr[a] = v;
        // irqPrio is a decoded copy of IP and IPH, so each program write to either must rebuild
        // it.
        setPriorities();
        return;
    case IPH:
        if (ds320)
            return;
        sfr[a] = v;
        setPriorities();
        return;
    case PSW:
    case ACC:
        sfr[a] = v;
        // PSW bit 0 mirrors the parity of ACC. Whatever the program writes there is replaced
        // before the next opcode runs.
        recalcParity = 1;
        return;
    case SP:
    case DPL:
    case DPH:
    case PCON:
    case TCON:
    case TMOD:
    case TL0:
    case TL1:
    case TH0:
    case TH1:
    case SCON:
    case IE:
    case B:
    case DPL1:
    case DPH1:
    case SADDR:
    case SADEN:
    case T2CON:
    case RCAP2L:
    case RCAP2H:
    case TL2:
    case TH2: sfr[a] = v; return;
    case DPS:
        if (ds320) {
            sfr[a] = v & 1;
            return;
        }
        break;
    case CKCON:
    case 0xC9:
    case WDCON:
        if (ds320) {
            sfr[a] = v;
            return;
        }
        break;
    case SBUF1:
        if (ds320) {
            startTransmit(v);
            return;
        }
        break;
    case TA:
        if (ds320) {
            // The sequence 0xAA, 0x55 leads to state 2. A repeated 0xAA or another value in
            // between drops back to 0 and the sequence must start again.
            if (v == 0xAA)
                taState = taState == 0 ? 1 : 0;
            else if (v == 0x55 && taState == 1)
                taState = 2;
            else
                taState = 0;
            return;
        }
        break;
    default: break;
    }
    if (logEnabled())
        std::printf("attemping to write to an invalid/non-implemented SFR address: %x at 0x%04x, data=%x\n",
                    a, ppc, v);
}

void Z20Mcs51::setPriorities()
{
    uint8_t ip = sfr[IP], iph = ds320 ? 0 : sfr[IPH];
    // Each source gets a level from 0 to 3, with the IPH bit weighing two. IP = 0x02 and IPH =
    // 0x02 put source 1 at level 3; on the ds320 the levels are 0 and 1.
    for (int n = 0; n < 8; ++n)
        irqPrio[static_cast<std::size_t>(n)] = static_cast<uint8_t>(((ip >> n) & 1) + 2 * ((iph >> n) & 1));
}

// ---- memory

uint8_t Z20Mcs51::readDirect(uint8_t a)
{
    // Direct addresses from 0x80 up mean special function registers. RAM at the same addresses is
    // reached through readIndirect and writeIndirect.
    if (a >= 0x80)
        return readSfr(a);
    uint8_t v = iram[a];
    if (internalHooks)
        onInternalRead(a, v);
    return v;
}

void Z20Mcs51::writeDirect(uint8_t a, uint8_t v)
{
    if (a >= 0x80) {
        writeSfr(a, v);
        return;
    }
    iram[a] = v;
    if (internalHooks)
        onInternalWrite(a, v);
}

uint8_t Z20Mcs51::readIndirect(uint8_t a)
{
    // Addresses above ramMask have no RAM behind them: reads give 0xFF, writes are dropped, and
    // the hooks are not called.
    if (a > ramMask)
        return 0xFF;
    uint8_t v = iram[a];
    if (internalHooks)
        onInternalRead(a, v);
    return v;
}

void Z20Mcs51::writeIndirect(uint8_t a, uint8_t v)
{
    if (a > ramMask)
        return;
    iram[a] = v;
    if (internalHooks)
        onInternalWrite(a, v);
}

bool Z20Mcs51::readBit(uint8_t b)
{
    // Bits below 0x80 lie in RAM bytes 0x20 to 0x2F, the rest in registers whose address is a
    // multiple of 8. Bit 0x0B is bit 3 of byte 0x21; bit 0xB2 is bit 2 of register 0xB0.
    uint8_t addr = b < 0x80 ? static_cast<uint8_t>(0x20 + (b >> 3)) : static_cast<uint8_t>(b & 0xF8);
    return (readDirect(addr) >> (b & 7)) & 1;
}

void Z20Mcs51::writeBit(uint8_t b, bool v)
{
    uint8_t addr = b < 0x80 ? static_cast<uint8_t>(0x20 + (b >> 3)) : static_cast<uint8_t>(b & 0xF8);
    // Rewrites the whole byte. Callers raise rmw first, so that on a port the other seven bits
    // come from the latch.
    uint8_t old = readDirect(addr);
    uint8_t mask = static_cast<uint8_t>(1u << (b & 7));
    writeDirect(addr, static_cast<uint8_t>(v ? (old | mask) : (old & ~mask)));
}

void Z20Mcs51::push(uint8_t v)
{
    // SP points at the last used byte, so it moves before the write. The indirect path lets the
    // stack grow into RAM above 0x7F where ramMask allows it.
    sfr[SP] = static_cast<uint8_t>(sfr[SP] + 1);
    writeIndirect(sfr[SP], v);
}

uint8_t Z20Mcs51::pop()
{
    uint8_t v = readIndirect(sfr[SP]);
    sfr[SP] = static_cast<uint8_t>(sfr[SP] - 1);
    return v;
}

uint16_t Z20Mcs51::dptr() const
{
    // The second pointer is used when bit 0 of the select register is set. A dpsAddr of 0 or 0xA2
    // rules it out, so plain 8052 setups keep to DPH:DPL.
    bool second = dpsAddr != 0 && (sfr[dpsAddr] & 1) && dpsAddr != 0xA2;
    return second ? static_cast<uint16_t>(sfr[DPH1] << 8 | sfr[DPL1])
                  : static_cast<uint16_t>(sfr[DPH] << 8 | sfr[DPL]);
}

void Z20Mcs51::setDptr(uint16_t v)
{
    bool second = dpsAddr != 0 && (sfr[dpsAddr] & 1) && dpsAddr != 0xA2;
    sfr[second ? DPL1 : DPL] = static_cast<uint8_t>(v);
    sfr[second ? DPH1 : DPH] = static_cast<uint8_t>(v >> 8);
}

// ---- reset and interrupts

void Z20Mcs51::reset()
{
    pc = 0;
    // The first push therefore lands at 0x08. Internal RAM itself keeps its contents over a reset.
    sfr[SP] = 7;
    for (uint8_t a : {PSW, ACC, B, IE, IP, SCON, TCON, TMOD, TL0, TL1, TH0, TH1, PCON})
        sfr[a] = 0;
    setDptr(0);
    recalcParity = 1;
    irqPrio.fill(0);
    irqActive = 0;
    curIrqPrio = -1;
    lastLineState = 0;
    t0Cnt = t1Cnt = t2Cnt = t2exCnt = 0;
    // Goes through writeSfr so that the port hooks also see the lines go high.
    for (uint8_t port : {P3, P2, P1, P0})
        writeSfr(port, 0xFF);
    if (features & F8052) {
        for (uint8_t a : {T2CON, RCAP2L, RCAP2H, TL2, TH2})
            sfr[a] = 0;
        dpsAddr = 0xA2;
    }
    if (features & FExtPriority) {
        sfr[IPH] = 0;
        setPriorities();
        sfr[SADDR] = 0;
        sfr[SADEN] = 0;
    }
    // Must come after the 8052 block, as it replaces the dpsAddr set there and so enables the
    // second data pointer.
    if (ds320) {
        for (int a : {int(SCON1), int(T2CON), 0xC9, int(EIE), int(EIP), int(EXIF), int(DPS)})
            sfr[static_cast<std::size_t>(a)] = 0;
        dpsAddr = DPS;
        taState = 0;
    }
}

void Z20Mcs51::checkInterrupts()
{
    const uint8_t ie = sfr[IE];
    if (!(ie & 0x80))
        return;
    const uint8_t tcon = sfr[TCON];
    uint8_t pending = 0;
    // Pending bits follow the vector order: INT0, timer 0, INT1, timer 1, serial, timer 2. A
    // source counts when both its flag and its own enable bit are set.
    if ((tcon & 0x02) && (ie & 0x01))
        pending |= 0x01;
    if ((tcon & 0x20) && (ie & 0x02))
        pending |= 0x02;
    if ((tcon & 0x08) && (ie & 0x04))
        pending |= 0x04;
    if ((tcon & 0x80) && (ie & 0x08))
        pending |= 0x08;
    if ((sfr[SCON] & 0x03) && (ie & 0x10))
        pending |= 0x10;
    if ((features & F8052) && (sfr[T2CON] & 0xC0) && (ie & 0x20))
        pending |= 0x20;
    if (!pending)
        return;
    // An enabled request ends idle mode even if its priority later keeps it from being served.
    // Power-down ends on INT0 alone.
    if (features & FPowerMgmt) {
        sfr[PCON] &= static_cast<uint8_t>(~0x01);
        if (pending & 0x01)
            sfr[PCON] &= static_cast<uint8_t>(~0x02);
    }
    int best = -1, bestLevel = -1;
    for (int n = 0; n < numInterrupts && n < 8; ++n) {
        if ((pending >> n) & 1) {
            int level = irqPrio[static_cast<std::size_t>(n)];
            // The strict comparison makes the lower number win a tie, so timer 0 goes before
            // serial at the same level.
            if (level > bestLevel) {
                best = n;
                bestLevel = level;
            }
        }
    }
    if (best < 0)
        return;
    // A running handler can be interrupted only by a higher level; an equal one waits for RETI.
    if (irqActive != 0 && bestLevel <= curIrqPrio)
        return;
    // A program that waits for the INT0 pin with JB P3.2,$ returns past the loop.
    if (best == 0 && readCode(pc) == 0x20 && readCode(static_cast<uint16_t>(pc + 1)) == 0xB2 &&
        readCode(static_cast<uint16_t>(pc + 2)) == 0xFD)
        pc = static_cast<uint16_t>(pc + 3);
    // Low byte first, since RET and RETI pop the high byte first.
    push(static_cast<uint8_t>(pc));
    push(static_cast<uint8_t>(pc >> 8));
    instCycles += 2;
    // Vectors are eight bytes apart: INT0 enters at 0x03, serial (4) at 0x23.
    pc = static_cast<uint16_t>(8 * best + 3);
    // Active handlers are recorded by level, not by source, which is enough because two of the
    // same level can't nest.
    irqActive = static_cast<uint8_t>(irqActive | (1u << bestLevel));
    curIrqPrio = bestLevel;
    // Entry clears timer 0 and 1 flags, and an external flag only when it is edge triggered; a
    // level-triggered one follows its line. Serial and timer 2 flags stay set until the program
    // clears them, or the handler would be entered again.
    switch (best) {
    case 0:
        if (tcon & 0x01)
            sfr[TCON] &= static_cast<uint8_t>(~0x02);
        break;
    case 1: sfr[TCON] &= static_cast<uint8_t>(~0x20); break;
    case 2:
        if (tcon & 0x04)
            sfr[TCON] &= static_cast<uint8_t>(~0x08);
        break;
    case 3: sfr[TCON] &= static_cast<uint8_t>(~0x80); break;
    default: break;
    }
}

// Returns the machine cycles used, interrupt entry included. In power-down the result is 0, so a
// caller that loops on a cycle budget needs another way out.
int32_t Z20Mcs51::execute()
{
    instCycles = 0;
    icount = 0;
    if (sfr[IE] & 0x80)
        checkInterrupts();
    // Kept aside because instCycles is overwritten with the opcode's own count below.
    const int32_t irqCycles = instCycles;
    const bool pm = features & FPowerMgmt;
    if (pm && (sfr[PCON] & 0x02))
        return 0;
    if (irqCycles)
        clockPeripherals(irqCycles);
    // Idle stops the program but not the peripherals; a timer overflow or serial flag raised here
    // can wake it on a later call.
    if (pm && (sfr[PCON] & 0x01)) {
        clockPeripherals(1);
        return 1 + irqCycles;
    }
    // The instruction's own address, for the log messages; pc moves on with each fetched byte.
    ppc = pc;
    uint8_t op = fetch();
    instCycles = kCycles[op];
    executeOpcode(op);
    // If this instruction has just entered power-down, the peripherals get no cycles for it.
    if (!(pm && (sfr[PCON] & 0x02)))
        clockPeripherals(instCycles);
    return irqCycles + instCycles;
}

// ---- instructions

void Z20Mcs51::add(uint8_t v, bool carryIn)
{
    unsigned a = acc(), c = carryIn ? 1 : 0;
    unsigned r = a + v + c;
    bool ac = ((a & 0x0F) + (v & 0x0F) + c) > 0x0F;
    // Signed overflow happens when both operands have the same sign and the result a different
    // one: 0x7F + 0x01 = 0x80 sets OV and AC but not carry.
    bool ov = (~(a ^ v) & (a ^ r) & 0x80) != 0;
    uint8_t psw = static_cast<uint8_t>(sfr[PSW] & ~0xC4);
    psw |= static_cast<uint8_t>((r > 0xFF ? 0x80 : 0) | (ac ? 0x40 : 0) | (ov ? 0x04 : 0));
    sfr[PSW] = psw;
    setAcc(static_cast<uint8_t>(r));
}

// The carry is taken in as a borrow, so programs clear it before a plain subtraction. 0x80 - 0x01
// = 0x7F sets OV and AC, because the sign flips and the low nibble borrows, but leaves carry
// clear.
void Z20Mcs51::subb(uint8_t v)
{
    int a = acc(), c = cy() ? 1 : 0;
    int r = a - v - c;
    bool ac = ((a & 0x0F) - (v & 0x0F) - c) < 0;
    bool ov = ((a ^ v) & (a ^ r) & 0x80) != 0;
    uint8_t psw = static_cast<uint8_t>(sfr[PSW] & ~0xC4);
    psw |= static_cast<uint8_t>((r < 0 ? 0x80 : 0) | (ac ? 0x40 : 0) | (ov ? 0x04 : 0));
    sfr[PSW] = psw;
    setAcc(static_cast<uint8_t>(r));
}

void Z20Mcs51::executeOpcode(uint8_t op)
{
    // Parity is worked out just before an opcode could read it, not after each change of ACC.
    if (recalcParity) {
        sfr[PSW] = static_cast<uint8_t>((sfr[PSW] & 0xFE) | (parity(acc()) ? 1 : 0));
        recalcParity = 0;
    }
    const int low = op & 0x0F;
    // The operand of the @Ri and Rn forms, shared by the arithmetic and logic rows.
    auto operand = [&](uint8_t& imm) -> uint8_t {
        if (low == 4)
            return imm = fetch();
        if (low == 5)
            return readDirect(fetch());
        if (low < 8)
            return readIndirect(reg(low & 1));
        return reg(low & 7);
    };
    uint8_t imm = 0;
    switch (op) {
    case 0x00: break;
    case 0x01:
    case 0x21:
    case 0x41:
    case 0x61:
    case 0x81:
    case 0xA1:
    case 0xC1:
    case 0xE1: { // AJMP
        uint8_t lo = fetch();
        // The target stays in the 2K page of the following instruction; the top three opcode bits
        // become address bits 8 to 10. With pc at 0x1236 after the fetch, opcode 0xE1 and byte
        // 0x10 lead to 0x1710.
        pc = static_cast<uint16_t>((pc & 0xF800) | ((op & 0xE0) << 3) | lo);
        break;
    }
    case 0x11:
    case 0x31:
    case 0x51:
    case 0x71:
    case 0x91:
    case 0xB1:
    case 0xD1:
    case 0xF1: { // ACALL
        uint8_t lo = fetch();
        // Both instruction bytes have been fetched by now, so the pushed pc is the return address.
        push(static_cast<uint8_t>(pc));
        push(static_cast<uint8_t>(pc >> 8));
        pc = static_cast<uint16_t>((pc & 0xF800) | ((op & 0xE0) << 3) | lo);
        break;
    }
    case 0x02: { // LJMP
        // The two initialisers run from left to right, so the high byte is fetched first. Other
        // operand pairs below rely on the same order.
        uint8_t hi = fetch(), lo = fetch();
        pc = static_cast<uint16_t>(hi << 8 | lo);
        break;
    }
    case 0x12: { // LCALL
        uint8_t hi = fetch(), lo = fetch();
        push(static_cast<uint8_t>(pc));
        push(static_cast<uint8_t>(pc >> 8));
        pc = static_cast<uint16_t>(hi << 8 | lo);
        break;
    }
    case 0x03: setAcc(static_cast<uint8_t>((acc() >> 1) | (acc() << 7))); break;
    case 0x13: {
        uint8_t a = acc();
        // The old carry is rotated into the accumulator, so it has to be saved before setCy
        // replaces it.
        bool c = cy();
        setCy(a & 1);
        setAcc(static_cast<uint8_t>((a >> 1) | (c ? 0x80 : 0)));
        break;
    }
    case 0x23: setAcc(static_cast<uint8_t>((acc() << 1) | (acc() >> 7))); break;
    case 0x33: {
        uint8_t a = acc();
        bool c = cy();
        setCy(a & 0x80);
        setAcc(static_cast<uint8_t>((a << 1) | (c ? 1 : 0)));
        break;
    }
    case 0x04: setAcc(static_cast<uint8_t>(acc() + 1)); break;
    case 0x14: setAcc(static_cast<uint8_t>(acc() - 1)); break;
    case 0x05:
    case 0x15: {
        uint8_t a = fetch();
        // Raised just around the read, so that INC and DEC on a port work from its latch.
        rmw = 1;
        uint8_t v = readDirect(a);
        rmw = 0;
        writeDirect(a, static_cast<uint8_t>(op == 0x05 ? v + 1 : v - 1));
        break;
    }
    case 0x06:
    case 0x07:
    case 0x16:
    case 0x17: {
        uint8_t a = reg(op & 1);
        uint8_t v = readIndirect(a);
        writeIndirect(a, static_cast<uint8_t>(op < 0x10 ? v + 1 : v - 1));
        break;
    }
    case 0x10: { // JBC
        uint8_t b = fetch(), d = fetch();
        // Covers both the test and the read inside writeBit, so a port bit is judged by its latch.
        // The byte is written back only if the bit was set.
        rmw = 1;
        bool set = readBit(b);
        if (set)
            writeBit(b, false);
        rmw = 0;
        if (set)
            jumpRel(d);
        break;
    }
    case 0x20:
    case 0x30: { // JB, JNB
        uint8_t b = fetch(), d = fetch();
        if (readBit(b) == (op == 0x20))
            jumpRel(d);
        break;
    }
    case 0x22:
    case 0x32: { // RET, RETI
        uint8_t hi = pop(), lo = pop();
        pc = static_cast<uint16_t>(hi << 8 | lo);
        // RETI also closes the handler's level and falls back to the highest one still open:
        // irqActive 0x05 at level 2 becomes 0x01, level 0. A plain RET leaves the level blocked.
        // The check on curIrqPrio prevents a shift by -1 when no handler is active.
        if (op == 0x32 && curIrqPrio >= 0) {
            irqActive = static_cast<uint8_t>(irqActive & ~(1u << curIrqPrio));
            curIrqPrio = (irqActive & 8)   ? 3
                         : (irqActive & 4) ? 2
                         : (irqActive & 2) ? 1
                         : (irqActive & 1) ? 0
                                           : -1;
        }
        break;
    }
    case 0x40: {
        uint8_t d = fetch();
        if (cy())
            jumpRel(d);
        break;
    }
    case 0x50: {
        uint8_t d = fetch();
        if (!cy())
            jumpRel(d);
        break;
    }
    case 0x60: {
        uint8_t d = fetch();
        if (acc() == 0)
            jumpRel(d);
        break;
    }
    case 0x70: {
        uint8_t d = fetch();
        if (acc() != 0)
            jumpRel(d);
        break;
    }
    case 0x80: {
        uint8_t d = fetch();
        jumpRel(d);
        break;
    }
    case 0x42:
    case 0x43:
    case 0x52:
    case 0x53:
    case 0x62:
    case 0x63: { // ORL/ANL/XRL direct,A and direct,#imm
        uint8_t a = fetch();
        // In the immediate form the constant follows the address in the code, so the address must
        // be fetched first.
        uint8_t src = (op & 1) ? fetch() : acc();
        rmw = 1;
        uint8_t v = readDirect(a);
        rmw = 0;
        uint8_t r = op < 0x50 ? (v | src) : op < 0x60 ? (v & src) : (v ^ src);
        writeDirect(a, r);
        break;
    }
    case 0x72:
    case 0x82:
    case 0xA0:
    case 0xB0: { // ORL/ANL C,bit and C,/bit
        uint8_t b = fetch();
        bool v = readBit(b);
        if (op == 0xA0 || op == 0xB0)
            v = !v;
        setCy((op == 0x72 || op == 0xA0) ? (cy() || v) : (cy() && v));
        break;
    }
    case 0x73: pc = static_cast<uint16_t>(acc() + dptr()); break;
    case 0x74: setAcc(fetch()); break;
    case 0x75: {
        uint8_t a = fetch(), v = fetch();
        writeDirect(a, v);
        break;
    }
    case 0x76:
    case 0x77: writeIndirect(reg(op & 1), fetch()); break;
    case 0x83: {
        uint8_t a = acc();
        // pc already points past this one-byte opcode, so an offset of 0 reads the byte right
        // behind it.
        setAcc(readCode(static_cast<uint16_t>(pc + a)));
        break;
    }
    case 0x93: setAcc(readCode(static_cast<uint16_t>(dptr() + acc()))); break;
    case 0x84: { // DIV AB
        uint8_t a = acc(), b = sfr[B];
        // Carry and overflow are cleared in any case. A zero divisor sets overflow and leaves ACC
        // and B as they were.
        uint8_t psw = static_cast<uint8_t>(sfr[PSW] & ~0x84);
        if (b == 0) {
            psw |= 0x04;
        } else {
            setAcc(static_cast<uint8_t>(a / b));
            sfr[B] = static_cast<uint8_t>(a % b);
        }
        sfr[PSW] = psw;
        break;
    }
    case 0xA4: { // MUL AB
        // ACC takes the low byte and B the high one, with overflow set when B is not zero: 0x50 *
        // 0xA0 = 0x3200 gives ACC 0x00, B 0x32. Carry ends up clear.
        unsigned p = static_cast<unsigned>(acc()) * sfr[B];
        setAcc(static_cast<uint8_t>(p));
        sfr[B] = static_cast<uint8_t>(p >> 8);
        sfr[PSW] = static_cast<uint8_t>((sfr[PSW] & ~0x84) | (p > 0xFF ? 0x04 : 0));
        break;
    }
    case 0x85: { // MOV direct,direct: source first in the code
        uint8_t src = fetch(), dst = fetch();
        writeDirect(dst, readDirect(src));
        break;
    }
    case 0x86:
    case 0x87: {
        uint8_t a = fetch();
        writeDirect(a, readIndirect(reg(op & 1)));
        break;
    }
    case 0x90: {
        uint8_t hi = fetch(), lo = fetch();
        setDptr(static_cast<uint16_t>(hi << 8 | lo));
        break;
    }
    case 0x92: {
        uint8_t b = fetch();
        rmw = 1;
        writeBit(b, cy());
        rmw = 0;
        break;
    }
    case 0xA2: setCy(readBit(fetch())); break;
    case 0xA3: setDptr(static_cast<uint16_t>(dptr() + 1)); break;
    case 0xA5: break;
    case 0xA6:
    case 0xA7: {
        uint8_t a = fetch();
        writeIndirect(reg(op & 1), readDirect(a));
        break;
    }
    case 0xB2:
    case 0xC2:
    case 0xD2: { // CPL, CLR, SETB bit
        uint8_t b = fetch();
        rmw = 1;
        // Only CPL needs the old bit, but writeBit reads the byte in all three cases, so rmw stays
        // up across both steps.
        bool v = op == 0xB2 ? !readBit(b) : op == 0xD2;
        writeBit(b, v);
        rmw = 0;
        break;
    }
    case 0xB3: setCy(!cy()); break;
    case 0xC3: setCy(false); break;
    case 0xD3: setCy(true); break;
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB7: { // CJNE A,#/A,direct/@Ri,#
        uint8_t left, right;
        if (op == 0xB4) {
            left = acc();
            right = fetch();
        } else if (op == 0xB5) {
            left = acc();
            right = readDirect(fetch());
        } else {
            left = readIndirect(reg(op & 1));
            right = fetch();
        }
        // The offset has to be fetched even when no jump follows, or it would be run as an opcode.
        // Carry reports an unsigned left < right whether or not the jump is taken.
        uint8_t d = fetch();
        setCy(left < right);
        if (left != right)
            jumpRel(d);
        break;
    }
    case 0xC0: push(readDirect(fetch())); break;
    case 0xD0: {
        uint8_t a = fetch();
        // pop lowers SP before the write, so a POP into SP itself leaves the popped value there.
        writeDirect(a, pop());
        break;
    }
    case 0xC4: setAcc(static_cast<uint8_t>((acc() << 4) | (acc() >> 4))); break;
    case 0xC5: {
        uint8_t a = fetch();
        uint8_t v = readDirect(a);
        writeDirect(a, acc());
        setAcc(v);
        break;
    }
    case 0xC6:
    case 0xC7: {
        uint8_t a = reg(op & 1);
        uint8_t v = readIndirect(a);
        writeIndirect(a, acc());
        setAcc(v);
        break;
    }
    case 0xD4: { // DA A
        unsigned a = acc();
        bool carry = cy();
        // Corrects a binary sum of two BCD numbers: 0x38 + 0x45 = 0x7D has a low digit above 9, so
        // adding 6 gives 0x83. The high digit is tested after this step, because the first
        // correction can carry into it. An incoming carry is kept, not cleared.
        if ((sfr[PSW] & 0x40) || (a & 0x0F) > 9) {
            a += 6;
            if (a > 0xFF)
                carry = true;
            a &= 0xFF;
        }
        if (carry || (a & 0xF0) > 0x90) {
            a += 0x60;
            if (a > 0xFF)
                carry = true;
            a &= 0xFF;
        }
        setCy(carry);
        setAcc(static_cast<uint8_t>(a));
        break;
    }
    case 0xD5: { // DJNZ direct
        uint8_t a = fetch(), d = fetch();
        rmw = 1;
        // The count is decremented before the test, so a start value of 0 wraps to 0xFF and gives
        // 256 passes.
        uint8_t v = static_cast<uint8_t>(readDirect(a) - 1);
        rmw = 0;
        writeDirect(a, v);
        if (v != 0)
            jumpRel(d);
        break;
    }
    case 0xD6:
    case 0xD7: {
        uint8_t a = reg(op & 1);
        uint8_t v = readIndirect(a);
        // Swaps the low nibbles and keeps both high ones. Memory is written first, while ACC still
        // has its old nibble; v keeps the memory's old one.
        writeIndirect(a, static_cast<uint8_t>((v & 0xF0) | (acc() & 0x0F)));
        setAcc(static_cast<uint8_t>((acc() & 0xF0) | (v & 0x0F)));
        break;
    }
    case 0xE0: setAcc(readExternal(dptr())); break;
    case 0xE2:
    // The @Ri forms supply eight address bits; the upper eight come from the P2 latch, not from
    // its pins.
    case 0xE3: setAcc(readExternal(static_cast<uint16_t>(sfr[P2] << 8 | reg(op & 1)))); break;
    case 0xF0: writeExternal(dptr(), acc()); break;
    case 0xF2:
    case 0xF3: writeExternal(static_cast<uint16_t>(sfr[P2] << 8 | reg(op & 1)), acc()); break;
    case 0xE4: setAcc(0); break;
    case 0xF4: setAcc(static_cast<uint8_t>(~acc())); break;
    case 0xE5: setAcc(readDirect(fetch())); break;
    case 0xE6:
    case 0xE7: setAcc(readIndirect(reg(op & 1))); break;
    case 0xF5: writeDirect(fetch(), acc()); break;
    case 0xF6:
    case 0xF7: writeIndirect(reg(op & 1), acc()); break;
    default: {
        const int row = op >> 4;
        if (low >= 8) { // register forms of rows 0-1, 7-8, A-B, D-F
            const int r = low & 7;
            // Rows handled here return directly. The arithmetic and logic rows match no case and
            // go on to the shared operand code below.
            switch (row) {
            case 0x0: reg(r) = static_cast<uint8_t>(reg(r) + 1); return;
            case 0x1: reg(r) = static_cast<uint8_t>(reg(r) - 1); return;
            case 0x7: reg(r) = fetch(); return;
            case 0x8: writeDirect(fetch(), reg(r)); return;
            case 0xA: reg(r) = readDirect(fetch()); return;
            case 0xB: {
                uint8_t right = fetch(), d = fetch();
                setCy(reg(r) < right);
                if (reg(r) != right)
                    jumpRel(d);
                return;
            }
            case 0xC: {
                uint8_t v = reg(r);
                reg(r) = acc();
                setAcc(v);
                return;
            }
            case 0xD: {
                uint8_t d = fetch();
                reg(r) = static_cast<uint8_t>(reg(r) - 1);
                // As with the direct form, a register holding 0 wraps to 0xFF and still jumps.
                if (reg(r) != 0)
                    jumpRel(d);
                return;
            }
            case 0xE: setAcc(reg(r)); return;
            case 0xF: reg(r) = acc(); return;
            default: break;
            }
        }
        // Arithmetic and logic rows with #imm, direct, @Ri and Rn operands.
        uint8_t v = operand(imm);
        switch (row) {
        case 0x2: add(v, false); break;
        case 0x3: add(v, cy()); break;
        case 0x4: setAcc(acc() | v); break;
        case 0x5: setAcc(acc() & v); break;
        case 0x6: setAcc(acc() ^ v); break;
        case 0x9: subb(v); break;
        default: break;
        }
        break;
    }
    }
}

// ---- peripherals

void Z20Mcs51::setInputLine(int line, int level)
{
    if (line < 0 || line > 6)
        return;
    const bool high = level != 0;
    // Edges are found against the level of the previous call, so repeating a level counts no
    // second edge.
    const bool wasHigh = (lastLineState >> line) & 1;
    const bool rising = high && !wasHigh;
    uint8_t& tcon = sfr[TCON];
    switch (line) {
    case 0:
    case 1: {
        const uint8_t it = line == 0 ? 0x01 : 0x04, ieBit = line == 0 ? 0x02 : 0x08;
        if (high) {
            // For INT0 and INT1 a high level here means a request. In level mode the flag follows
            // the line both ways; in edge mode a rising edge latches it, and a falling line does
            // not take it back.
            if (!(tcon & it) || rising)
                tcon |= ieBit;
        } else if (!(tcon & it)) {
            tcon &= static_cast<uint8_t>(~ieBit);
        }
        break;
    }
    case 2:
        if (high && (sfr[IE] & 0x10) && (sfr[SCON] & 0x10) && !(sfr[SCON] & 0x80))
            rxBits = 10;
        break;
    case 3:
        // Edges gather while the timer's run bit is set, until the next clocking of the timer
        // consumes them.
        if (rising && (tcon & 0x10))
            ++t0Cnt;
        break;
    case 4:
        if (rising && (tcon & 0x40))
            ++t1Cnt;
        break;
    case 5:
        if ((features & F8052) && rising && (sfr[T2CON] & 0x04))
            ++t2Cnt;
        break;
    case 6:
        if ((features & F8052) && rising) {
            // The external flag is raised whether or not timer 2 runs; the edge count is kept for
            // its capture or reload.
            sfr[T2CON] |= 0x40;
            ++t2exCnt;
        }
        break;
    default: break;
    }
    if (high)
        lastLineState |= 1u << line;
    else
        lastLineState &= ~(1u << line);
}

namespace {

// Counts a 13/16/8-bit timer in modes 0-2; returns true on an overflow.
bool countTimer(int mode, uint8_t& tl, uint8_t& th, int count)
{
    switch (mode) {
    case 0: {
        // TH holds the upper eight bits and TL the lower five. From 0xFF and 0x1F one more count
        // makes 0x2000, which stores zeros and reports an overflow.
        unsigned v = th * 32u + (tl & 0x1Fu) + static_cast<unsigned>(count);
        th = static_cast<uint8_t>(v >> 5);
        tl = static_cast<uint8_t>(v & 0x1F);
        return v > 0x1FFF;
    }
    case 1: {
        unsigned v = th * 256u + tl + static_cast<unsigned>(count);
        th = static_cast<uint8_t>(v >> 8);
        tl = static_cast<uint8_t>(v);
        return v > 0xFFFF;
    }
    case 2: {
        unsigned v = tl + static_cast<unsigned>(count);
        if (v > 0xFF) {
            // The counts beyond the overflow are added to the reload value, so no time is lost: TL
            // 0xFE, TH 0xF0 and three counts give 0xF1. One overflow at most is reported per call.
            tl = static_cast<uint8_t>(v + th);
            return true;
        }
        tl = static_cast<uint8_t>(v);
        return false;
    }
    default: return false;
    }
}

} // namespace

void Z20Mcs51::clockTimer0(int n)
{
    const uint8_t tmod = sfr[TMOD];
    const int mode = tmod & 3;
    if (sfr[TCON] & 0x10) {
        int count = (tmod & 0x04) ? t0Cnt : n;
        // Cleared even if the gate below blocks counting, so old edges don't turn up once it
        // opens.
        t0Cnt = 0;
        if ((tmod & 0x08) && !(sfr[TCON] & 0x02))
            count = 0;
        if (mode == 3) {
            unsigned v = sfr[TL0] + static_cast<unsigned>(count);
            sfr[TL0] = static_cast<uint8_t>(v);
            if (v > 0xFF)
                sfr[TCON] |= 0x20;
        } else if (countTimer(mode, sfr[TL0], sfr[TH0], count)) {
            sfr[TCON] |= 0x20;
        }
    }
    // In mode 3 the two halves are separate 8-bit timers. TH0 counts machine cycles under timer
    // 1's run bit and raises timer 1's overflow flag.
    if (mode == 3 && (sfr[TCON] & 0x40)) {
        unsigned v = sfr[TH0] + static_cast<unsigned>(n);
        sfr[TH0] = static_cast<uint8_t>(v);
        if (v > 0xFF)
            sfr[TCON] |= 0x80;
    }
}

void Z20Mcs51::clockTimer1(int n)
{
    const uint8_t tmod = sfr[TMOD];
    const int mode = (tmod >> 4) & 3;
    // Timer 0 in mode 3 has taken over timer 1's run bit and flag. Timer 1 then runs freely, and
    // its overflows serve only as the serial clock.
    if ((tmod & 3) == 3) {
        t1Cnt = 0;
        if (mode != 3 && countTimer(mode, sfr[TL1], sfr[TH1], n))
            serialClock();
        return;
    }
    if (!(sfr[TCON] & 0x40))
        return;
    int count = (tmod & 0x40) ? t1Cnt : n;
    t1Cnt = 0;
    if ((tmod & 0x80) && !(sfr[TCON] & 0x08))
        count = 0;
    if (mode != 3 && countTimer(mode, sfr[TL1], sfr[TH1], count)) {
        sfr[TCON] |= 0x80;
        serialClock();
    }
}

void Z20Mcs51::clockTimer2(int n)
{
    uint8_t& t2con = sfr[T2CON];
    if (!(t2con & 0x04))
        return;
    const bool baud = t2con & 0x30;
    // As a baud generator the timer counts at half the oscillator rate, which is six counts per
    // machine cycle.
    int count = (t2con & 0x02) ? t2Cnt : (baud ? 6 * n : n);
    t2Cnt = 0;
    unsigned value = sfr[TH2] * 256u + sfr[TL2] + static_cast<unsigned>(count);
    const unsigned rcap = sfr[RCAP2H] * 256u + sfr[RCAP2L];
    if (baud) {
        if (value > 0xFFFF) {
            // The counts past the overflow carry over into the new period: 0x10002 with a reload
            // value of 0xFFDC gives 0xFFDE. Baud mode does not raise the overflow flag.
            value = ((value & 0xFFFF) + rcap) & 0xFFFF;
            const int mode = sfr[SCON] >> 6;
            if (mode == 1 || mode == 3) {
                // The sending and receiving sides each choose timer 2 by their own bit, so one may
                // run from it while the other uses timer 1.
                txClk += (t2con & 0x10) ? 1 : 0;
                rxClk += (t2con & 0x20) ? 1 : 0;
                serialCompletion();
            }
        }
    } else if (t2con & 0x01) {
        // In capture mode the counter wraps through 0 without a reload, and an external edge
        // copies the current count to the RCAP registers.
        if (value > 0xFFFF)
            t2con |= 0x80;
        value &= 0xFFFF;
        sfr[TH2] = static_cast<uint8_t>(value >> 8);
        sfr[TL2] = static_cast<uint8_t>(value);
        if ((t2con & 0x08) && t2exCnt > 0) {
            sfr[RCAP2H] = sfr[TH2];
            sfr[RCAP2L] = sfr[TL2];
            t2exCnt = 0;
        }
        return;
    } else {
        if (value > 0xFFFF) {
            t2con |= 0x80;
            // An overflow takes precedence over an external reload; an edge seen in the same call
            // stays counted and reloads on the next one.
            value = ((value & 0xFFFF) + rcap) & 0xFFFF;
        } else if ((t2con & 0x08) && t2exCnt > 0) {
            t2exCnt = 0;
            value = rcap;
        }
    }
    sfr[TH2] = static_cast<uint8_t>(value >> 8);
    sfr[TL2] = static_cast<uint8_t>(value);
}

void Z20Mcs51::startTransmit(uint8_t value)
{
    const int mode = sfr[SCON] >> 6;
    uartOut = value;
    // The length includes framing: 8 bare bits in mode 0, 10 with start and stop in mode 1, and 11
    // with the ninth data bit in modes 2 and 3.
    uartBits = mode == 0 ? 8 : mode == 1 ? 10 : 11;
    if (mode == 3)
        bit9 = (sfr[SCON] >> 3) & 1;
}

void Z20Mcs51::serialClock()
{
    const int mode = sfr[SCON] >> 6;
    // Only modes 1 and 3 take their rate from a timer overflow; clockPeripheralsGeneral clocks the
    // other two from machine cycles.
    if (mode != 1 && mode != 3)
        return;
    serialBaudTick();
}

void Z20Mcs51::serialCompletion()
{
    // The clocks count sixteenths of a bit, and the remainder is carried on: 18 ends one bit and
    // leaves 2. The transmit flag rises when the last bit has gone out.
    if (txClk >= 16) {
        txClk %= 16;
        if (uartBits > 0 && --uartBits == 0) {
            txDone = 1;
            sfr[SCON] |= 0x02;
        }
    }
    if (rxClk >= 16) {
        rxClk %= 16;
        uint8_t& scon = sfr[SCON];
        // A waiting byte is delivered whole on a bit boundary, and only while reception is
        // enabled; until then it stays pending.
        if (rxPending && (scon & 0x10)) {
            sfr[SBUF] = rxByte;
            rxPending = 0;
            if ((scon >> 6) == 3) {
                scon = static_cast<uint8_t>((scon & ~0x04) | (bit9 ? 0x04 : 0));
                // With SCON bit 5 set, a byte whose ninth bit is 0 still reaches SBUF but raises
                // no receive flag, as multiprocessor mode requires.
                if (!((scon & 0x20) && !bit9))
                    scon |= 0x01;
            } else {
                scon |= 0x01;
            }
        }
    }
}

void Z20Mcs51::clockPeripheralsGeneral(int n)
{
    // A stopped timer 0 outside mode 3 and a stopped timer 2 count nothing.
    if ((sfr[TCON] & 0x10) || (sfr[TMOD] & 3) == 3)
        clockTimer0(n);
    // Called without a check, because timer 1 tests its own run bit and must count without it when
    // timer 0 is in mode 3.
    clockTimer1(n);
    if ((features & F8052) && (sfr[T2CON] & 0x04))
        clockTimer2(n);
    const int mode = sfr[SCON] >> 6;
    if (mode == 0 || mode == 2) {
        // Mode 0 moves one bit per machine cycle. Mode 2 needs 16/3 cycles, or 64 oscillator
        // clocks, per bit, and half that with PCON bit 7 set.
        const int step = mode == 0 ? 16 : ((sfr[PCON] & 0x80) ? 6 : 3);
        // Steps cycle by cycle because serialCompletion finishes at most one bit per call in each
        // direction; adding all n steps at once would lose bits.
        for (int i = 0; i < n; ++i) {
            txClk += step;
            rxClk += step;
            serialCompletion();
        }
    }
}
