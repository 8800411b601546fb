/*
 * Keeps the state around a 6800 or HD6303 instruction stream: stack, interrupt entry, reset,
 * on-chip counter and on-chip registers. Executed cycles are added to regs.counter, and once it
 * reaches nextTimerEvent, checkTimerEvent sets status flags and may enter an interrupt. Register
 * writes that move the counter or a compare finish in recomputeNextEvent, and those that touch
 * tcsr call recomputeIrq2, so both cached values stay in step with their sources. Z20Hd6303
 * answers low addresses and internal RAM from its own arrays and passes the remaining addresses to
 * the board.
 */
#include "cpu/mc6800.h"

// clang-format off
const uint8_t cycleTable6800[256] = {
    0,2,0,0,0,0,2,2,4,4,2,2,2,2,2,2,
    2,2,0,0,0,0,2,2,0,2,0,2,0,0,0,0,
    4,0,4,4,4,4,4,4,4,4,4,4,4,4,4,4,
    4,4,4,4,4,4,4,4,0,5,0,10,0,0,9,12,
    2,0,0,2,2,0,2,2,2,2,2,0,2,2,0,2,
    2,0,0,2,2,0,2,2,2,2,2,0,2,2,0,2,
    7,0,0,7,7,0,7,7,7,7,7,0,7,7,4,7,
    6,0,0,6,6,0,6,6,6,6,6,0,6,6,3,6,
    2,2,2,0,2,2,2,0,2,2,2,2,3,8,3,0,
    3,3,3,0,3,3,3,4,3,3,3,3,4,0,4,5,
    5,5,5,0,5,5,5,6,5,5,5,5,6,8,6,7,
    4,4,4,0,4,4,4,5,4,4,4,4,5,9,5,6,
    2,2,2,0,2,2,2,0,2,2,2,2,0,0,3,0,
    3,3,3,0,3,3,3,4,3,3,3,3,0,0,4,5,
    5,5,5,0,5,5,5,6,5,5,5,5,0,0,6,7,
    4,4,4,0,4,4,4,5,4,4,4,4,0,0,5,6,
};

// Indexed by the opcode byte like the table above, one row per high nibble. reset() picks the
// table from m6800_subtype; a zero entry makes a step report no cycles and adds nothing to the
// counter.
const uint8_t cycleTableHd6303[256] = {
    0,1,0,0,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,0,0,0,0,1,1,2,2,4,1,0,0,0,0,
    3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,
    1,1,3,3,1,1,4,4,4,5,1,10,5,7,9,12,
    1,0,0,1,1,0,1,1,1,1,1,0,1,1,9,1,
    1,0,0,1,1,0,1,1,1,1,1,0,1,1,0,1,
    6,7,7,6,6,7,6,6,6,6,6,5,6,4,3,5,
    6,6,6,6,6,6,6,6,6,6,6,4,6,4,3,5,
    2,2,2,3,2,2,2,0,2,2,2,2,3,5,3,0,
    3,3,3,4,3,3,3,3,3,3,3,3,4,5,4,4,
    4,4,4,5,4,4,4,4,4,4,4,4,5,5,5,5,
    4,4,4,5,4,4,4,4,4,4,4,4,5,6,5,5,
    2,2,2,3,2,2,2,0,2,2,2,2,3,0,3,0,
    3,3,3,4,3,3,3,3,3,3,3,3,4,4,4,4,
    4,4,4,5,4,4,4,4,4,4,4,4,5,5,5,5,
    4,4,4,5,4,4,4,4,4,4,4,4,5,5,5,5,
};
// clang-format on

mc6800::mc6800()
{
    // step() reads through this pointer, so it must be set before the first execute(); reset() or
    // a derived constructor may replace it.
    regs.cycles = cycleTable6800;
}

// ---- the stack

void mc6800::push8(uint8_t v)
{
    // S points at the next free byte, so the write comes before the decrement. The mask wraps S
    // from 0x0000 to 0xFFFF.
    write(static_cast<uint16_t>(regs.s), v);
    regs.s = (regs.s - 1) & 0xFFFF;
}

void mc6800::push16(uint16_t v)
{
    // Both orders leave the low byte at S and the high byte at S-1; only the write order differs.
    if (z20Core) {
        // With S = 0x01FF and v = 0x1234, 0x12 goes to 0x01FE first, then 0x34 to 0x01FF, and S
        // ends at 0x01FD.
        write(static_cast<uint16_t>(regs.s - 1), static_cast<uint8_t>(v >> 8));
        write(static_cast<uint16_t>(regs.s), static_cast<uint8_t>(v));
        regs.s = (regs.s - 2) & 0xFFFF;
    } else {
        push8(static_cast<uint8_t>(v));
        push8(static_cast<uint8_t>(v >> 8));
    }
}

uint8_t mc6800::pull8()
{
    // Mirror of push8: S moves up first, because it points one below the last byte pushed.
    regs.s = (regs.s + 1) & 0xFFFF;
    return read(static_cast<uint16_t>(regs.s));
}

uint16_t mc6800::pull16()
{
    // The high byte lies at the lower address and so comes out first. Two statements fix the order
    // of the bus reads, which a single expression would leave open.
    uint8_t hi = pull8();
    uint8_t lo = pull8();
    return static_cast<uint16_t>(hi << 8 | lo);
}

void mc6800::stackAll()
{
    // Seven bytes in all, with CC ending at the lowest address. RTI pulls them in exactly the
    // reverse order, so a change here needs the same change there.
    push16(static_cast<uint16_t>(regs.pc));
    push16(static_cast<uint16_t>(regs.x));
    push8(a());
    push8(b());
    push8(regs.cc);
}

// ---- interrupts and reset

void mc6800::takeInterrupt(uint16_t vector)
{
    // Stacking and the vector fetch go through the board's read and write, which could raise an
    // interrupt again; the flag makes such a nested call do nothing.
    if (regs.in_enter_irq)
        return;
    regs.in_enter_irq = 1;
    // WAI has already stacked the registers, so a waiting processor skips stackAll and only
    // fetches the vector. Pushing again would leave seven extra bytes under the handler's RTI.
    if (regs.wai_state & 0x18) {
        if (regs.wai_state & 0x08)
            regs.extra_cycles += 4;
        regs.wai_state &= static_cast<uint8_t>(~0x18);
    } else {
        stackAll();
        // The entry cost is only noted here; step() adds it to the counter and then clears it.
        regs.extra_cycles += 12;
    }
    regs.cc |= CC_I;
    uint8_t hi = read(vector);
    uint8_t lo = read(static_cast<uint16_t>(vector + 1));
    regs.pc = static_cast<uint32_t>(hi << 8 | lo);
    regs.in_enter_irq = 0;
    ++regs.irq_depth;
}

void mc6800::checkInterrupts()
{
    if (regs.cc & CC_I)
        return;
    if (regs.irq_state[0]) {
        takeInterrupt(0xFFF8);
        if (regs.irqAckCallback)
            regs.irqAckCallback(0);
    } else if (regs.irq2 & 0x80) {
        // irq2 holds the tcsr flags whose enable bit is also set. For tcsr = 0x48, the enable 0x08
        // shifted left by 3 meets the flag 0x40, giving irq2 = 0x40 and the vector 0xFFF4 below.
        takeInterrupt(0xFFF6);
        if (regs.irqAckCallback)
            regs.irqAckCallback(1);
    } else if (regs.irq2 & 0x40) {
        takeInterrupt(0xFFF4);
    } else if (regs.irq2 & 0x20) {
        takeInterrupt(0xFFF2);
    }
}

void mc6800::reset()
{
    // Masks interrupts before the vector is read. S, X and D keep their values, so the program has
    // to load S itself.
    regs.cc |= CC_I;
    uint8_t hi = read(0xFFFE);
    uint8_t lo = read(0xFFFF);
    regs.pc = static_cast<uint32_t>(hi << 8 | lo);
    regs.wai_state = 0;
    regs.nmi_state = 0;
    regs.irq_state[0] = regs.irq_state[1] = 0;
    regs.ic_eddge = 0;
    regs.in_enter_irq = 0;
    regs.irq_depth = 0;
    // Chosen again here, so a change of m6800_subtype after construction reaches the cycle table
    // at the next reset.
    regs.cycles = m6800_subtype == 0 ? cycleTable6800 : cycleTableHd6303;
    regs.counter = 0;
    // Both events lie at the end of the first lap of the counter, which starts at 0. The second
    // compare stays out of the schedule until ocr2_active is set.
    regs.output_compare = regs.output_compare2 = regs.timer_over = 0x0000FFFF;
    regs.tcsr = regs.pending_tcsr = regs.irq2 = regs.tcsr2 = regs.ocr2_active = 0;
    regs.tcsr3 = regs.t2cnt = regs.t2_active = 0;
    regs.t2_prescale = 0;
    regs.tconr = 0xFF;
    regs.sci_rmcr = regs.sci_rdr = regs.sci_tdr = regs.sci_tx_byte = 0;
    regs.sci_tx_cd = regs.sci_rx_cd = 0;
    regs.sci_trcsr1 = 0x20;
    regs.port1_ddr = regs.port2_ddr = regs.port5_data = regs.port6_ddr = regs.port6_data = regs.port7_data =
        0;
    regs.ram_ctrl |= 0x40;
    // Comes last because it derives nextTimerEvent from the compare values set above.
    recomputeNextEvent();
}

Z20M6800::Z20M6800()
{
    // Read at run time by push16 and execute(). Instructions run with it set do not call
    // checkInterrupts, leaving it to the board to raise interrupts.
    z20Core = 1;
    regs.cc |= 0xC0;
}

void Z20M6800::takeInterrupt(uint16_t vector)
{
    if (regs.wai_state & 0x18) {
        if (regs.wai_state & 0x08)
            irqCarry += 4;
        regs.wai_state &= static_cast<uint8_t>(~0x18);
    } else {
        stackAll();
        // Kept in irqCarry, which step() does not read; the board has to add it and clear it.
        irqCarry = 12;
    }
    regs.cc |= CC_I;
    uint8_t hi = read(vector);
    uint8_t lo = read(static_cast<uint16_t>(vector + 1));
    regs.pc = static_cast<uint32_t>(hi << 8 | lo);
    // The vector 0xFFFC is counted as non-maskable, every other vector as an ordinary interrupt.
    if (vector == 0xFFFC)
        ++nmis;
    else
        ++irqs;
}

// ---- the on-chip counter

void mc6800::normaliseCounter()
{
    // Moves the counter back to its first lap and shifts the events by the same number of laps, so
    // the distances stay equal. Counter 0x10005 with a compare at 0x18000 becomes 0x0005 and
    // 0x8000.
    const uint32_t p = regs.counter >> 16;
    auto shift = [p](uint32_t& v) { v = ((((v >> 16) - p) & 0xFFFF) << 16) | (v & 0xFFFF); };
    shift(regs.output_compare);
    // An inactive second compare may already lie behind the counter and wrap to a huge value;
    // compareWritten rebuilds its upper half whenever it is written.
    shift(regs.output_compare2);
    shift(regs.timer_over);
    regs.counter &= 0xFFFF;
    recomputeNextEvent();
}

void mc6800::checkTimerEvent()
{
    // Events are 32-bit, with the lap in the upper half. A compare at 0x1000 passed by counter
    // 0x1003 moves to 0x11000, so it matches once per lap and not again at each charge.
    if (regs.counter >= regs.output_compare) {
        regs.output_compare += 0x10000;
        // The pending copy records that the program has not yet read tcsr since the event; until
        // it does, accesses to the data register leave the flag set.
        regs.pending_tcsr |= 0x40;
        regs.tcsr |= 0x40;
        recomputeIrq2();
        // Entry sets I, so if another event is due in this same call it only leaves its flag.
        if (!(regs.cc & CC_I) && (regs.tcsr & 0x08))
            takeInterrupt(0xFFF4);
    }
    // irq2 is built from tcsr alone, so the second compare enters its interrupt from this test and
    // not through checkInterrupts.
    if (regs.ocr2_active && regs.counter >= regs.output_compare2) {
        regs.tcsr2 |= 0x20;
        regs.output_compare2 += 0x10000;
        if (!(regs.cc & CC_I) && (regs.tcsr2 & 0x08))
            takeInterrupt(0xFFF4);
    }
    // Due when the counter reaches 0xFFFF, since that is the low half timer_over holds.
    if (regs.counter >= regs.timer_over) {
        regs.timer_over += 0x10000;
        regs.pending_tcsr |= 0x20;
        regs.tcsr |= 0x20;
        recomputeIrq2();
        if (!(regs.cc & CC_I) && (regs.tcsr & 0x04))
            takeInterrupt(0xFFF2);
    }
    recomputeNextEvent();
}

void mc6800::counterWritten()
{
    // The counter has jumped, so events must be placed again relative to it. With the counter at
    // 0x9000, a compare of 0x8000 is already past and becomes 0x18000; an equal compare stays on
    // this lap and matches at the next charge.
    regs.timer_over = (regs.counter & 0xFFFF0000) | 0xFFFF;
    uint32_t hi = regs.counter & 0xFFFF0000;
    if ((regs.output_compare & 0xFFFF) < (regs.counter & 0xFFFF))
        hi += 0x10000;
    regs.output_compare = hi | (regs.output_compare & 0xFFFF);
    recomputeNextEvent();
}

void mc6800::compareWritten(uint32_t& compare)
{
    // Same placement rule as in counterWritten, for whichever compare was just written. The upper
    // half passed in is ignored.
    uint32_t hi = regs.counter & 0xFFFF0000;
    if ((compare & 0xFFFF) < (regs.counter & 0xFFFF))
        hi += 0x10000;
    compare = hi | (compare & 0xFFFF);
    recomputeNextEvent();
}

uint8_t mc6800::readInternalReg(int index)
{
    switch (index) {
    case 0x00: return regs.port1_ddr;
    case 0x01: return regs.port2_ddr;
    case 0x02: return regs.port1_data;
    case 0x03: return regs.port2_data;
    case 0x08: {
        // First half of clearing a flag: reading tcsr empties pending_tcsr, and a later access to
        // the matching data register drops the flag. An event between the two sets pending again,
        // so its flag survives.
        uint8_t v = regs.tcsr;
        regs.pending_tcsr = 0;
        return v;
    }
    case 0x09:
        if (!(regs.pending_tcsr & 0x20)) {
            regs.tcsr &= static_cast<uint8_t>(~0x20);
            recomputeIrq2();
        }
        // The counter as it stood before this instruction, because step() charges cycles after the
        // operation.
        return static_cast<uint8_t>(regs.counter >> 8);
    case 0x0A: return static_cast<uint8_t>(regs.counter);
    case 0x0B:
    case 0x0C:
        if (!(regs.pending_tcsr & 0x40)) {
            regs.tcsr &= static_cast<uint8_t>(~0x40);
            recomputeIrq2();
        }
        return static_cast<uint8_t>(index == 0x0B ? regs.output_compare >> 8 : regs.output_compare);
    case 0x0D:
        if (!(regs.pending_tcsr & 0x80)) {
            regs.tcsr &= static_cast<uint8_t>(~0x80);
            recomputeIrq2();
        }
        return static_cast<uint8_t>(regs.input_capture >> 8);
    case 0x0E: return static_cast<uint8_t>(regs.input_capture);
    case 0x0F: return regs.tcsr2;
    case 0x10: return regs.sci_rmcr;
    case 0x11: return regs.sci_trcsr1;
    // Taking the received byte also clears bit 0x80 of the status register.
    case 0x12: regs.sci_trcsr1 &= static_cast<uint8_t>(~0x80); return regs.sci_rdr;
    case 0x14: return regs.ram_ctrl;
    case 0x15: return regs.port5_data;
    case 0x16: return regs.port6_ddr;
    case 0x17: return regs.port6_data;
    case 0x18: return regs.port7_data;
    case 0x19: return static_cast<uint8_t>(regs.output_compare2 >> 8);
    case 0x1A: return static_cast<uint8_t>(regs.output_compare2);
    case 0x1B: {
        // The caller gets bit 0x80 as it was; the read itself clears it.
        uint8_t v = regs.tcsr3;
        regs.tcsr3 &= 0x7F;
        return v;
    }
    case 0x1C: return regs.tconr;
    case 0x1D: return regs.t2cnt;
    default: return 0;
    }
}

void mc6800::writeInternalReg(int index, uint8_t value)
{
    switch (index) {
    case 0x00: regs.port1_ddr = value; break;
    case 0x01: regs.port2_ddr = value; break;
    case 0x02: regs.port1_data = value; break;
    case 0x03: regs.port2_data = value; break;
    case 0x08:
        // All eight bits are stored, flags included, and pending is trimmed so that it holds no
        // flag that was written as 0.
        regs.tcsr = value;
        regs.pending_tcsr &= value;
        recomputeIrq2();
        // The write may have enabled a source whose flag was already set, so it is checked at
        // once, in the same order as in checkInterrupts.
        if (!(regs.cc & CC_I) && regs.irq2) {
            if (regs.irq2 & 0x80) {
                takeInterrupt(0xFFF6);
                if (regs.irqAckCallback)
                    regs.irqAckCallback(1);
            } else if (regs.irq2 & 0x40) {
                takeInterrupt(0xFFF4);
            } else {
                takeInterrupt(0xFFF2);
            }
        }
        break;
    case 0x09:
        // The counter takes two writes, high byte first. Writing 0x12 here latches it and puts the
        // counter at 0xFFF8; writing 0x34 to 0x0A then gives 0x1234.
        timerLatch09 = value;
        regs.counter = (regs.counter & 0xFFFF0000) | 0xFFF8;
        counterWritten();
        break;
    case 0x0A:
        regs.counter = (regs.counter & 0xFFFF0000) | ((timerLatch09 & 0xFF) << 8) | value;
        counterWritten();
        break;
    case 0x0B:
    case 0x0C: {
        if (!(regs.pending_tcsr & 0x40)) {
            regs.tcsr &= static_cast<uint8_t>(~0x40);
            recomputeIrq2();
        }
        const int shift = index == 0x0B ? 8 : 0;
        // An unchanged byte leaves the scheduled event where it is.
        if (((regs.output_compare >> shift) & 0xFF) == value)
            break;
        // Replaces one byte and keeps the rest: 0x8000 with 0x12 written to 0x0B becomes 0x1200.
        regs.output_compare =
            (regs.output_compare & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
        compareWritten(regs.output_compare);
        break;
    }
    case 0x0F: regs.tcsr2 = value; break;
    case 0x10: regs.sci_rmcr = value; break;
    // The program can change only the lower five bits; the upper three are status and stay.
    case 0x11: regs.sci_trcsr1 = static_cast<uint8_t>((regs.sci_trcsr1 & 0xE0) | (value & 0x1F)); break;
    case 0x13:
        regs.sci_trcsr1 &= static_cast<uint8_t>(~0x20);
        regs.sci_tdr = value;
        regs.sci_tx_byte = value;
        regs.sci_tx_cd = 2000;
        break;
    case 0x14: regs.ram_ctrl = value; break;
    case 0x15: regs.port5_data = value; break;
    case 0x16: regs.port6_ddr = value; break;
    case 0x17: regs.port6_data = value; break;
    case 0x18: regs.port7_data = value; break;
    case 0x19:
    case 0x1A: {
        // This flag goes on any write to the compare, without the pending step that tcsr uses.
        regs.tcsr2 &= static_cast<uint8_t>(~0x20);
        const int shift = index == 0x19 ? 8 : 0;
        regs.output_compare2 =
            (regs.output_compare2 & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
        // Only the low byte arms the compare, so a program writing high then low does not get a
        // match on a half-written value the first time.
        if (index == 0x1A)
            regs.ocr2_active = 1;
        compareWritten(regs.output_compare2);
        break;
    }
    case 0x1B:
        // Bit 0x80 cannot be written; a read of this register clears it.
        regs.tcsr3 = static_cast<uint8_t>((regs.tcsr3 & 0x80) | (value & 0x7F));
        regs.t2_active = 1;
        break;
    case 0x1C:
        regs.tconr = value;
        regs.t2_active = 1;
        break;
    case 0x1D: regs.t2cnt = value; break;
    default: break;
    }
}

int32_t mc6800::disassemble(uint16_t address, std::string& text)
{
    // The lambda captures nothing so that it converts to a plain function pointer; this travels as
    // user. Bytes come through the virtual read(), just as fetches do.
    return disassemble6800(
        address, text, m6800_subtype == 1,
        [](void* user, uint16_t a) { return static_cast<mc6800*>(user)->read(a); }, this);
}

// ---- Z20Hd6303

Z20Hd6303::Z20Hd6303()
{
    // The base constructor installed the 6800 table, so model and table are changed together.
    m6800_subtype = 1;
    regs.cycles = cycleTableHd6303;
    onChip[0x14] = 0x40; // internal RAM enabled, as after a chip reset
}

Z20Hd6303::~Z20Hd6303() = default;
// The hooks do nothing by default, so a board overrides only the ones it needs.
void Z20Hd6303::portWrite(int, uint8_t, uint8_t) {}
uint8_t Z20Hd6303::portRead(int)
{
    return 0;
}
void Z20Hd6303::internalWritten(uint16_t, uint8_t) {}
uint8_t Z20Hd6303::internalReadFilter(uint16_t, uint8_t value)
{
    return value;
}

namespace {
// Port number of an on-chip port data register, 0 for none.
int portOfRegister(uint16_t a)
{
    switch (a) {
    case 0x02: return 1;
    case 0x03: return 2;
    case 0x06: return 3;
    case 0x07: return 4;
    case 0x15: return 5;
    case 0x17: return 6;
    case 0x18: return 7;
    default: return 0;
    }
}
} // namespace

uint8_t Z20Hd6303::read(uint16_t address)
{
    if (address < 0x28) {
        // A port register returns what portRead reports, not the byte last written. The filter
        // runs last and can replace any on-chip or internal RAM value.
        uint8_t v = onChip[address];
        if (int port = portOfRegister(address))
            v = portRead(port);
        return internalReadFilter(address, v);
    }
    // The window 0x40-0x13F maps to indexes 0-255. With bit 0x40 of register 0x14 clear, those
    // addresses go to the external bus.
    if (address >= 0x40 && address < 0x140 && (onChip[0x14] & 0x40))
        return internalReadFilter(address, internalRam[address - 0x40]);
    return externalRead(address);
}

void Z20Hd6303::write(uint16_t address, uint8_t value)
{
    if (address < 0x28) {
        // The old byte is saved before the store to find the changed bits: 0x0F replaced by 0x3C
        // gives 0x33. The store precedes both hooks, so they see the new value in onChip.
        // portWrite runs even when nothing changed.
        uint8_t old = onChip[address];
        onChip[address] = value;
        if (int port = portOfRegister(address))
            portWrite(port, value, static_cast<uint8_t>(old ^ value));
        internalWritten(address, value);
        return;
    }
    if (address >= 0x40 && address < 0x140 && (onChip[0x14] & 0x40)) {
        internalRam[address - 0x40] = value;
        internalWritten(address, value);
        return;
    }
    externalWrite(address, value);
}
