// On-chip peripherals of the Z180: MMU, internal register block, reload timers, serial channels
// and DMA channel 0.
#include "cpu/z180.h"

namespace {
// Models the peripherals behind a block of 64 registers. readInternal and writeInternal give
// register accesses their side effects, while clockPrt, runDma0 and Asci::clock advance the same
// state as cycles pass. Timers and DMA request interrupts by setting entries of intPending.
// Mapping and serial timing are derived values, rebuilt when their control registers are written.
constexpr int kPrescale = 20; // the reload timers count at a twentieth of the processor clock
}

// Gives each 4K logical page its physical base. Pages below CBAR's low nibble map straight
// through, pages from its high nibble up are offset by CBR, and those between by BBR. With CBAR
// 0x84 and CBR 0x20, page 8 maps to (0x20 + 8) << 12 = 0x28000. Where the areas overlap, the
// low-nibble test wins; sums wrap at 20 bits.
void Z20Z180::updateMmu()
{
    uint32_t ca = io[CBAR] >> 4, ba = io[CBAR] & 0x0F;
    for (uint32_t page = 0; page < 16; ++page) {
        if (page < ba)
            mmu[page] = page << 12;
        else if (page >= ca)
            mmu[page] = ((io[CBR] + page) << 12) & 0xFFFFF;
        else
            mmu[page] = ((io[BBR] + page) << 12) & 0xFFFFF;
    }
}

// Reading a timer's data register or TCR twice after a reload clears its flag.
void Z20Z180::armFlagClear(int timer)
{
    // The first read arms and the second clears. prtTick disarms at each reload, so a read made
    // before it does not count.
    if (!readTcrTmdr[timer]) {
        readTcrTmdr[timer] = 1;
    } else {
        tif[timer] = 0;
        readTcrTmdr[timer] = 0;
    }
}

uint8_t Z20Z180::readInternal(uint16_t port)
{
    // Only the low six bits select a register once the block has matched.
    int reg = port & 0x3F;
    switch (reg) {
    case 0x00:
    case 0x01: {
        Asci& ch = asci[reg];
        if (!(ch.cntla & 0x08))
            ch.stat &= static_cast<uint8_t>(~(OVRN | 0x20 | 0x10));
        return ch.cntla;
    }
    case 0x02:
    case 0x03: return asci[reg - 2].cntlb;
    case 0x04:
    case 0x05: return asci[reg - 4].stat;
    case 0x06:
    case 0x07: return asci[reg - 6].tdr;
    case 0x08:
    case 0x09: {
        Asci& ch = asci[reg - 8];
        // Frees rdr for the next byte; while RDRF stays set, Asci::clock reports an overrun
        // instead.
        ch.stat &= static_cast<uint8_t>(~RDRF);
        return ch.rdr;
    }
    case CNTR: return io[reg] & 0xEF;
    case 0x0C:
    case 0x14: {
        int t = reg == 0x0C ? 0 : 1;
        // Saves the high byte of a running timer so that the two reads match. If the count is
        // 0x0100 at the low read and 0x00FF at the high read, the program still gets 0x0100, not
        // 0x0000.
        if (io[TCR] & (1 << t)) {
            tmdrValue[t] = static_cast<uint8_t>(tmdr[t] >> 8);
            tmdrLatch |= static_cast<uint8_t>(1 << t);
        }
        armFlagClear(t);
        return static_cast<uint8_t>(tmdr[t]);
    }
    case 0x0D:
    case 0x15: {
        int t = reg == 0x0D ? 0 : 1;
        uint8_t v;
        if (tmdrLatch & (1 << t)) {
            v = tmdrValue[t];
            tmdrLatch &= static_cast<uint8_t>(~(1 << t));
        } else {
            v = static_cast<uint8_t>(tmdr[t] >> 8);
        }
        armFlagClear(t);
        return v;
    }
    case TCR: {
        // Put together before armFlagClear runs, so the read that clears a flag still returns it
        // as set.
        uint8_t v = static_cast<uint8_t>((io[TCR] & 0x3F) | (tif[0] << 6) | (tif[1] << 7));
        armFlagClear(0);
        armFlagClear(1);
        return v;
    }
    case 0x1E: return io[reg] & 0x80;
    case 0x22:
    case 0x25:
    case 0x2A:
    case 0x2D: return io[reg] & 0x0F;
    case DSTAT: return io[reg] & 0xFD;
    case DMODE: return io[reg] & 0x3E;
    case IL: return io[reg] & 0xE0;
    case ITC: return io[reg] & 0xC7;
    case 0x36: return io[reg] & 0xC3;
    default: return io[reg];
    }
}

void Z20Z180::writeInternal(uint16_t port, uint8_t v)
{
    int reg = port & 0x3F;
    switch (reg) {
    case 0x00:
    case 0x01:
        asci[reg].cntla = v;
        asci[reg].updateTiming();
        return;
    case 0x02:
    case 0x03:
        asci[reg - 2].cntlb = v;
        asci[reg - 2].updateTiming();
        return;
    case 0x04:
    case 0x05: {
        Asci& ch = asci[reg - 4];
        ch.stat = static_cast<uint8_t>((ch.stat & ~(RIE | TIE)) | (v & (RIE | TIE)));
        return;
    }
    case 0x06:
    case 0x07: {
        Asci& ch = asci[reg - 6];
        // Without bit 5 of CNTLA, or with the data register still full, the byte is dropped.
        // txPending hands an accepted byte to Asci::clock.
        if ((ch.cntla & 0x20) && (ch.stat & TDRE)) {
            ch.tdr = v;
            ch.stat &= static_cast<uint8_t>(~TDRE);
            ch.txPending = 1;
        }
        return;
    }
    case 0x08:
    case 0x09: return;
    case CNTR: io[reg] = static_cast<uint8_t>((io[reg] & 0x80) | (v & 0x7F)); return;
    case 0x0C:
    case 0x14: {
        int t = reg == 0x0C ? 0 : 1;
        io[reg] = v;
        tmdr[t] = static_cast<uint16_t>((tmdr[t] & 0xFF00) | v);
        return;
    }
    case 0x0D:
    case 0x15: {
        int t = reg == 0x0D ? 0 : 1;
        io[reg] = v;
        tmdr[t] = static_cast<uint16_t>((tmdr[t] & 0x00FF) | (v << 8));
        return;
    }
    case TCR: {
        uint8_t old = io[TCR];
        io[TCR] = v & 0x3F;
        // Starting a stopped timer zeroes its count, so its first tick in prtTick loads the reload
        // value and raises the flag. Rewriting TCR with the enable bit already set leaves the
        // count alone.
        for (int t = 0; t < 2; ++t)
            if (!(old & (1 << t)) && (v & (1 << t)))
                tmdr[t] = 0;
        return;
    }
    case 0x12:
    case 0x13: io[reg] = static_cast<uint8_t>((v & ~0x02) | (io[reg] & 0x02)); return;
    case 0x1E: io[reg] = static_cast<uint8_t>((io[reg] & 0x7F) | (v & 0x80)); return;
    case 0x22:
    case 0x25:
    case 0x2A:
    case 0x2D: io[reg] = static_cast<uint8_t>((io[reg] & 0xF0) | (v & 0x0F)); return;
    case DSTAT:
        io[reg] = static_cast<uint8_t>((io[reg] & 0x33) | (v & 0xCC));
        if ((v & 0xA0) == 0x80 || (v & 0x50) == 0x40)
            io[reg] |= 0x01;
        return;
    case DMODE: io[reg] = static_cast<uint8_t>((io[reg] & ~0x3E) | (v & 0x3E)); return;
    case IL: io[reg] = static_cast<uint8_t>((io[reg] & 0x1F) | (v & 0xE0)); return;
    case ITC: io[reg] = static_cast<uint8_t>((io[reg] & 0x78) | (v & 0x87)); return;
    case 0x36: io[reg] = static_cast<uint8_t>((io[reg] & 0x3C) | (v & 0xC3)); return;
    case CBR:
    case BBR:
    case CBAR:
        io[reg] = v;
        // mmu is derived from these registers and would keep the old mapping without this call.
        updateMmu();
        return;
    default: io[reg] = v; return;
    }
}

void Z20Z180::prtTick()
{
    uint8_t tcr = io[TCR];
    for (int t = 0; t < 2; ++t) {
        if (!(tcr & (1 << t)))
            continue;
        // Zero lasts a tick of its own, so the period is the reload value plus one: a reload of 4
        // repeats every five ticks.
        if (tmdr[t] != 0) {
            --tmdr[t];
        } else {
            int base = t == 0 ? RLDR0L : RLDR1L;
            tmdr[t] = static_cast<uint16_t>(io[base] | (io[base + 1] << 8));
            tif[t] = 1;
            readTcrTmdr[t] = 0;
        }
    }
    // Covers stopped timers too. A flag repeats its request on each tick until cleared, so one
    // held back by iff1 or afterEI is made later.
    for (int t = 0; t < 2; ++t)
        if ((tcr & (0x10 << t)) && tif[t] && iff1 && !afterEI)
            intPending[5 + t] = 1;
}

void Z20Z180::clockPrt(int32_t cycles)
{
    if (cycles <= 0)
        return;
    // Leftover cycles carry over: prescale 15 plus 30 cycles gives two ticks and leaves 5. The
    // remainder is stored before the early returns, which keeps the phase while timers are idle.
    int32_t total = prescale + cycles;
    int32_t ticks = total / kPrescale;
    prescale = static_cast<uint8_t>(total % kPrescale);
    if (ticks == 0)
        return;
    // Nothing counts and nothing can request: the ticks would change no state.
    uint8_t tcr = io[TCR];
    if (!(tcr & 0x03) && !((tcr & 0x10) && tif[0]) && !((tcr & 0x20) && tif[1]))
        return;
    for (int32_t n = 0; n < ticks; ++n)
        prtTick();
}

int32_t Z20Z180::runDma0(int32_t allowance)
{
    uint32_t bcr = io[BCR0L] | (io[BCR0L + 1] << 8);
    if (bcr == 0) {
        io[DSTAT] &= ~0x40;
        return 0;
    }
    uint8_t mode = io[DMODE];
    bool burst = mode & 0x02;
    int sm = (mode >> 2) & 3, dm = (mode >> 4) & 3;
    uint32_t sar = (io[SAR0L] | (io[SAR0L + 1] << 8) | (io[SAR0L + 2] << 16)) & 0xFFFFF;
    uint32_t dar = (io[DAR0L] | (io[DAR0L + 1] << 8) | (io[DAR0L + 2] << 16)) & 0xFFFFF;
    // Modes with an I/O side wait for DREQ0, which no board drives; fixed-to-fixed is not served.
    bool served = sm != 3 && dm != 3 && !(sm == 2 && dm == 2);
    auto stepAddress = [](uint32_t a, int m) {
        if (m == 0)
            return (a + 1) & 0xFFFFF;
        if (m == 1)
            return (a - 1) & 0xFFFFF;
        return a;
    };
    int32_t used = 0;
    // Counts at least one byte per call, whatever the allowance. Burst mode tests the allowance
    // after each byte and can overrun it: an allowance of 10 gives two bytes and 12 cycles.
    do {
        if (served) {
            writeMemory(dar, readMemory(sar));
            sar = stepAddress(sar, sm);
            dar = stepAddress(dar, dm);
        }
        --bcr;
        if (bcr == 0)
            iol |= TEND0;
        used += 6;
    } while (burst && bcr != 0 && used <= allowance);
    // Progress goes back into the registers, so the next call resumes where this one stopped.
    io[SAR0L] = static_cast<uint8_t>(sar);
    io[SAR0L + 1] = static_cast<uint8_t>(sar >> 8);
    io[SAR0L + 2] = static_cast<uint8_t>(sar >> 16);
    io[DAR0L] = static_cast<uint8_t>(dar);
    io[DAR0L + 1] = static_cast<uint8_t>(dar >> 8);
    io[DAR0L + 2] = static_cast<uint8_t>(dar >> 16);
    io[BCR0L] = static_cast<uint8_t>(bcr);
    io[BCR0L + 1] = static_cast<uint8_t>(bcr >> 8);
    if (bcr == 0) {
        iol &= ~TEND0;
        io[DSTAT] &= ~0x40;
        if ((io[DSTAT] & 0x04) && iff1)
            intPending[7] = 1;
    }
    return used;
}

int32_t Z20Z180::runDma1()
{
    return 0; // channel 1 needs DREQ1, which no board drives
}

// Must run after each change of cntla or cntlb. charTime is in processor cycles: cntlb 0x22 gives
// a divisor of 480 << 2 = 1920, and with 4 in the low bits of cntla a character takes 1920 * 9 =
// 17280.
void Z20Z180::Asci::updateTiming()
{
    static constexpr int kBits[8] = {8, 9, 9, 10, 9, 10, 10, 11};
    bool ps = cntlb & 0x20, dr = cntlb & 0x08;
    int32_t divisor = ps ? (dr ? 1920 : 480) : (dr ? 640 : 160);
    divisor <<= (cntlb & 7);
    rate = 6144000 / divisor;
    charTime = divisor * kBits[cntla & 7];
}

void Z20Z180::Asci::clock(int32_t cycles)
{
    // tsr holds the byte being sent and tdr the one waiting. A waiting byte starts on the first
    // call after the current one finishes. charTime must be positive by then, or onTransmit would
    // never be reached.
    if (txTimer > 0) {
        txTimer -= cycles;
        if (txTimer <= 0) {
            if (onTransmit)
                onTransmit(tsr);
            if (!txPending)
                stat |= TDRE;
        }
    } else if (txPending) {
        // The byte moves to tsr, so the program may already write the next one while this one is
        // being sent.
        stat |= TDRE;
        tsr = tdr;
        txTimer = charTime;
        txPending = 0;
    }
    if (rxTimer > 0) {
        rxTimer -= cycles;
        if (rxTimer <= 0) {
            rxTimer = 0;
            // On an overrun the unread byte in rdr is kept and the new one is lost.
            if (stat & RDRF) {
                stat |= OVRN;
            } else {
                rdr = rsr;
                stat |= RDRF;
            }
        }
    }
}
