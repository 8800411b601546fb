// The MCF5372's register window: the system blocks, chip selects, the two interrupt controllers, the
// programmable interrupt timers, the PLL and the USB command registers.
#include "cpu/mcf5372.h"

namespace {

// Each module has 16 KB. Window offset 0x80004 gives 0x20, the first timer, and leaves 4 as the
// register offset.
uint32_t module5372(uint32_t address)
{
    return (address >> 14) & 0xFF;
}

// The position in these tables is also the slot in `sysRegs` and `scm2Bytes`, so the orders must
// agree.
constexpr uint32_t kSysOffsets[9] = {0x00, 0x20, 0x24, 0x28, 0x2C, 0x40, 0x44, 0x48, 0x54};
constexpr uint32_t kScm2ByteOffsets[6] = {0x13, 0x1B, 0x1F, 0x75, 0x76, 0x77};

} // namespace

// Brings the peripherals up to date before looking, so that counters and flags show the present
// moment. Unknown modules, offsets and sizes read 0.
uint32_t mcf5372::windowRead(uint32_t address, int size)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    const uint32_t off = address & 0x3FFF;
    switch (module5372(address)) {
    case 0x12: return intcRead(intc[0], true, off, size);
    case 0x13: return intcRead(intc[1], false, off, size);
    case 0x15:
        if (size == 1 && off >= 0xE4 && off <= 0xFC && (off & 3) == 0)
            return 0x18;
        return 0;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23: return pitRead(static_cast<int>(module5372(address) - 0x20), off, size);
    case 0x2A: return size == 2 && (off & 0xFF) == 0x26 ? reg26 : 0;
    case 0x2C: return size == 4 && off == 0x140 ? otgCmd : 0;
    case 0x2D:
        if (size == 4 && off == 0x140)
            return hostCmd;
        if (size == 4 && off == 0x144)
            return hostSts;
        return 0;
    case 0x30:
        if (size != 1)
            return 0;
        switch (off) {
        case 0x00: return podr;
        case 0x04: return pcr;
        case 0x08: return pmdr;
        case 0x0C: return pfdr;
        default: return 0;
        }
    case 0x16:
    case 0x25:
    case 0x26:
    case 0x28:
    case 0x29: return systemRead(module5372(address), off, size);
    case 0x2F: return ssiRead(address, size);
    case 0x18:
    case 0x19:
    case 0x1A: return size == 1 ? uartRead(static_cast<int>(module5372(address) - 0x18), off) : 0;
    default: return 0;
    }
}

void mcf5372::windowWrite(uint32_t address, uint32_t value, int size)
{
    const uint32_t off = address & 0x3FFF;
    // The sound interrupt's sample writes are kept cheap: TX0 always, TX1 while its interrupts are off.
    if (module5372(address) == 0x2F && size == 4 &&
        (off == 0x00 || (off == 0x04 && (!(ssi.ier & 0x2200) || !(ssi.ier & (1u << 19)))))) {
        // Returns before syncOnIoWrite, which is where the saving comes from. TX1 qualifies if
        // bits 0x2200 of `ier` are both clear, or if bit 19 is.
        ssiWrite(off, value, size);
        return;
    }
    // Comes before the switch, so the sync still sees the old register values.
    syncOnIoWrite();
    switch (module5372(address)) {
    case 0x00:
        if (size == 4)
            for (size_t i = 0; i < 9; ++i)
                if (off == kSysOffsets[i])
                    sysRegs[i] = value;
        break;
    case 0x02:
        if (size == 4)
            csWrite(off, value);
        break;
    case 0x10: scm2Write(off, value, size); break;
    case 0x12: intcWrite(intc[0], true, off, value, size); break;
    case 0x13: intcWrite(intc[1], false, off, value, size); break;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23: pitWrite(static_cast<int>(module5372(address) - 0x20), off, value, size); break;
    case 0x2A:
        if (size == 2 && (off & 0xFF) == 0x26)
            reg26 = static_cast<uint16_t>(value);
        break;
    case 0x2C:
        // Bit 1, the controller reset, is dropped when stored, so a program polling for the end of
        // the reset sees it finished at once.
        if (size == 4 && off == 0x140)
            otgCmd = value & ~2u;
        break;
    case 0x2D:
        if (size == 4 && off == 0x140) {
            // Clearing the run bit raises the halted bit in the status straight away, with no
            // wind-down time.
            if (!(value & 1))
                hostSts |= 1u << 12;
            hostCmd = value & ~2u;
        }
        break;
    case 0x30:
        if (size != 1)
            break;
        switch (off) {
        case 0x00:
            podr = static_cast<uint8_t>(value);
            // The divider byte sets the ratio of core to bus clock, so both the ratio and the
            // sound clock are worked out again.
            setClockRatio();
            refreshSsiClock();
            break;
        case 0x04: pcr = static_cast<uint8_t>(value); break;
        case 0x08: pmdr = static_cast<uint8_t>(value); break;
        case 0x0C: pfdr = static_cast<uint8_t>(value); break;
        default: break;
        }
        break;
    case 0x16:
    case 0x25:
    case 0x26:
    case 0x28:
    case 0x29: systemWrite(module5372(address), off, value, size); break;
    case 0x2F: ssiWrite(off, value, size); break;
    case 0x18:
    case 0x19:
    case 0x1A:
        if (size == 1)
            uartWrite(static_cast<int>(module5372(address) - 0x18), off, static_cast<uint8_t>(value));
        break;
    default: break;
    }
}

// The second system-control block keeps what the firmware stores there; nothing reads it back.
void mcf5372::scm2Write(uint32_t offset, uint32_t value, int size)
{
    if (size == 1) {
        for (size_t i = 0; i < 6; ++i)
            if (offset == kScm2ByteOffsets[i])
                scm2Bytes[i] = static_cast<uint8_t>(value);
    } else if (size == 2) {
        if (offset == 0x16)
            scm2Word = static_cast<uint16_t>(value);
    } else if (offset == 0x24) {
        scm2Longs[0] = value;
    } else if (offset == 0x70) {
        scm2Longs[1] = value;
    }
}

// Each chip select has 12 bytes: base, mask and control. Offset 0x10 is n 1 and k 4, the mask of
// the second one. Offsets not on a long boundary, or past the sixth, are ignored.
void mcf5372::csWrite(uint32_t offset, uint32_t value)
{
    const uint32_t n = offset / 12, k = offset % 12;
    if (n >= 6 || (k & 3))
        return;
    if (k == 0) {
        csar[n] = value;
        csBase[n] = value & 0xFFFF0000;
    } else if (k == 4) {
        csmr[n] = value;
        // Set bits in the register are address bits to ignore, so they are inverted into the bits
        // to compare. A value of 0x003F0001 gives 0xFFC00000, a 4 MB range.
        csMask[n] = (value & 0xFFFF0000) ^ 0xFFFF0000;
        // Indexed by the number decodeChipSelect returns, one above n. The value is the highest
        // offset inside the range, 0x003FFFFF for the same example.
        csSize[n + 1] = value | 0xFFFF;
    } else {
        cscr[n] = value;
        csWait[n] = (value >> 10) & 0x3F;
    }
    // Page entries were built from the old registers, so all of them must go.
    flushPageTable();
}

// ---- interrupt controllers -------------------------------------------------------------------------------

uint32_t mcf5372::intcRead(Intc& c, bool first, uint32_t offset, int size)
{
    if (size == 4 && offset <= 0x14 && !(offset & 3)) {
        // The registers come in pairs of longs, with index 0 holding sources 32 to 63 and index 1
        // sources 0 to 31.
        const uint32_t i = (offset >> 2) & 1;
        switch (offset >> 3) {
        case 0: return c.ipr[i];
        case 1: return c.imr[i];
        default: return c.frc[i];
        }
    }
    if (size == 2 && offset == 0x1A)
        return first ? c.iconfig : 0;
    if (size == 1) {
        // Configuration and the two level masks belong to the first controller; on the second
        // these offsets read 0.
        if (first && offset == 0x1E)
            return c.clmask;
        if (first && offset == 0x1F)
            return c.slmask;
        if (offset >= 0x40 && offset <= 0x7F)
            return c.icr[offset - 0x40];
        if (offset >= 0xE4 && offset <= 0xFC && !(offset & 3))
            return 0x18;
    }
    return 0;
}

void mcf5372::intcWrite(Intc& c, bool first, uint32_t offset, uint32_t value, int size)
{
    // Starts at 8, so writes to the pending registers are ignored.
    if (size == 4 && offset >= 0x08 && offset <= 0x14 && !(offset & 3)) {
        const uint32_t i = (offset >> 2) & 1;
        if (offset < 0x10)
            c.imr[i] = value;
        else
            c.frc[i] = value;
        return;
    }
    if (size == 2 && offset == 0x1A && first) {
        c.iconfig = static_cast<uint16_t>(value);
        return;
    }
    if (size != 1)
        return;
    const auto b = static_cast<uint8_t>(value);
    switch (offset) {
    case 0x1C:
    case 0x1D: {
        const bool set = offset == 0x1C;
        // Bit 6 addresses all 64 sources at once; otherwise the low six bits name one. The value
        // 0x2B is source 43, bit 11 of `imr[0]`, which is the first timer.
        if (b & 0x40) {
            c.imr[0] = c.imr[1] = set ? 0xFFFFFFFF : 0;
        } else {
            uint32_t& m = c.imr[(b & 0x20) ? 0 : 1];
            const uint32_t bit = 1u << (b & 31);
            m = set ? (m | bit) : (m & ~bit);
        }
        return;
    }
    case 0x1E:
        if (first)
            c.clmask = b;
        return;
    case 0x1F:
        if (first)
            c.slmask = b;
        return;
    default:
        if (offset >= 0x40 && offset <= 0x7F)
            c.icr[offset - 0x40] = b;
        return;
    }
}

// ---- programmable interrupt timers ----------------------------------------------------------------------

uint32_t mcf5372::pitRead(int n, uint32_t offset, int size)
{
    if (size != 2)
        return 0;
    const auto& p = pit[static_cast<size_t>(n)];
    switch (offset) {
    case 0: return p.pcsr;
    case 2: return p.pmr;
    case 4: {
        int32_t v = p.pcntr;
        // Ticks still owed are worked into the answer without changing the timer. With lazyTicks
        // 20, acc 5 and pre 3, 25 >> 3 takes 3 off the counter.
        if (lazyTicks && (p.pcsr & 1))
            v -= static_cast<int32_t>((uint64_t{lazyTicks} + p.acc) >> p.pre);
        return static_cast<uint16_t>(v);
    }
    default: return 0;
    }
}

void mcf5372::pitWrite(int n, uint32_t offset, uint32_t value, int size)
{
    if (size != 2)
        return;
    auto& p = pit[static_cast<size_t>(n)];
    const uint32_t irqBit = 1u << (11 + n);
    const auto v = static_cast<uint16_t>(value);
    if (offset == 0) {
        // The flag in bit 2 is cleared by writing 1 to it, and the pending interrupt goes with it.
        // Writing 0 keeps the old flag, which is why it is merged back in below.
        if ((v & 4) && (p.pcsr & 4))
            intc[1].ipr[0] &= ~irqBit;
        const uint16_t pif = (v & 4) ? 0 : (p.pcsr & 4);
        p.pcsr = static_cast<uint16_t>((v & ~4u) | pif);
        // The prescaler is a power of two: a register value of 0x0300 gives pre 3, one count per 8
        // ticks, and a mask of 7.
        p.pre = (p.pcsr >> 8) & 0xF;
        p.preMask = (1u << p.pre) - 1;
    } else if (offset == 2) {
        // A new modulus also clears the flag and the pending interrupt. The counter itself is
        // loaded at once only when bit 4 is set.
        p.pmr = v;
        p.pcsr &= static_cast<uint16_t>(~4u);
        intc[1].ipr[0] &= ~irqBit;
        if (p.pcsr & 0x10) {
            p.pcntr = v;
            p.acc = 0xFFFF;
        }
    }
}

void mcf5372::clockPit(int n, uint32_t ticks)
{
    auto& p = pit[static_cast<size_t>(n)];
    p.acc += ticks;
    const uint32_t c = p.acc >> p.pre;
    if (!c)
        return;
    // The ticks short of a whole count stay in `acc`, so none are lost between calls of any
    // length.
    p.acc &= p.preMask;
    p.pcntr -= static_cast<int32_t>(c);
    if (p.pcntr <= 0) {
        // The interrupt is raised only as the flag goes from clear to set, and only if bit 3
        // enables it.
        if ((p.pcsr & 8) && !(p.pcsr & 4))
            intc[1].ipr[0] |= 1u << (11 + n);
        p.pcsr |= 4;
        // Adds to the counter instead of replacing it, so an overshoot carries into the next
        // period: 2 less 5 counts is -3, and a modulus of 100 makes it 97. Without bit 1 the
        // counter runs freely from 0xFFFF.
        p.pcntr += (p.pcsr & 2) ? p.pmr : 0xFFFF;
    }
}
