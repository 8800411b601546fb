/*
 * Models the registers, control lines and interrupt outputs of a two-port parallel adapter. read()
 * and write() serve the program, while setCa1() and setCb1() bring in outside edges that set flags
 * in the control registers. updateIrqA() and updateIrqB() derive the interrupt outputs from those
 * registers and copy them into the owner's shared word, so they have to follow a change of flags
 * or enables.
 */
#include "devices/pia6821.h"

void Z20Pia6821::setIrqBit(int bit, bool active)
{
    // An id of 0 to 15 gives bits 0 to 31; a higher bit would shift past the word.
    if (!irqWord || bit > 31) {
        return;
    }
    if (active) {
        *irqWord |= 1u << bit;
    } else {
        *irqWord &= ~(1u << bit);
    }
}

void Z20Pia6821::updateIrqA()
{
    // CA1 interrupts when flag bit 7 and enable bit 0 are set. CA2 does so when flag bit 6 and
    // enable bit 3 are set and bit 5 is clear, which makes it an input.
    bool active = (cra & 0x81) == 0x81 || ((cra & 0x48) == 0x48 && !(cra & 0x20));
    irqFlags = static_cast<uint8_t>(active ? irqFlags | 1 : irqFlags & ~1);
    irqA = active;
    setIrqBit(2 * id, active);
}

void Z20Pia6821::updateIrqB()
{
    bool active = (crb & 0x81) == 0x81 || ((crb & 0x48) == 0x48 && !(crb & 0x20));
    irqFlags = static_cast<uint8_t>(active ? irqFlags | 2 : irqFlags & ~2);
    irqB = active;
    setIrqBit(2 * id + 1, active);
}

uint8_t Z20Pia6821::read(int address)
{
    rdStrobe = 0;
    switch (address & 3) {
    case 0: {
        if (!(cra & 0x04)) {
            return ddra;
        }
        // Reading the port data drops both interrupt flags, so the interrupt output has to be
        // worked out again.
        cra &= 0x3F;
        updateIrqA();
        // Output pins read back the latch and input pins read ina: ddra 0x0F, ora 0x05 and ina
        // 0xA0 give 0xA5.
        uint8_t v = static_cast<uint8_t>((ina & ~ddra) | (ora & ddra));
        if ((cra & 0x30) == 0x20) {
            // CA2 read strobe: pulses low after a port A read.
            rdStrobe = 1;
            ca2in = 0;
            if (ca2 == 1) {
                ca2 = 0;
                cra |= 0x40;
                updateIrqA();
            }
        }
        return v;
    }
    case 1: return cra;
    case 2:
        if (!(crb & 0x04)) {
            return ddrb;
        }
        crb &= 0x3F;
        updateIrqB();
        return static_cast<uint8_t>((inb & ~ddrb) | (orb & ddrb));
    default: return crb;
    }
}

void Z20Pia6821::write(int address, uint8_t value)
{
    chgA = chgB = 0;
    ca2Chg = cb2Chg = 0;
    ca2Out = cb2Out = 0;
    oraWr = orbWr = 0;
    wrStrobe = 0;
    switch (address & 3) {
    case 0:
        if (cra & 0x04) {
            oraWr = 1;
            // Only output pins count as changed; a latch bit behind an input shows once ddra turns
            // the pin round.
            chgA = static_cast<uint8_t>(ddra & (value ^ ora));
            ora = value;
        } else {
            // Pins whose level moves when an input (read high) turns into a low output or back.
            chgA = static_cast<uint8_t>(~ora & (value ^ ddra));
            ddra = value;
            oraWr = chgA != 0;
        }
        break;
    case 2:
        if (crb & 0x04) {
            orbWr = 1;
            chgB = static_cast<uint8_t>(ddrb & (value ^ orb));
            orb = value;
            if ((crb & 0x30) == 0x20) {
                wrStrobe = 1;
                cb2in = 0;
                if (cb2 == 1) {
                    cb2 = 0;
                    crb |= 0x40;
                }
            }
        } else {
            chgB = static_cast<uint8_t>(~orb & (value ^ ddrb));
            ddrb = value;
            orbWr = chgB != 0;
        }
        break;
    case 1:
        // Bits 6 and 7 are the interrupt flags, which a program write leaves alone.
        cra = static_cast<uint8_t>((cra & 0xC0) | (value & 0x3F));
        if (!(cra & 0x20)) {
            if (ca2 != ca2in) {
                ca2 = ca2in;
                ca2Out = 1;
                ca2Chg = 1;
            }
        } else if ((cra & 0x30) == 0x30) {
            rdStrobe = 0;
            ca2Out = 1;
            // In this mode CA2 follows bit 3: 0x38 drives it high and 0x30 low.
            uint8_t level = (cra >> 3) & 1;
            ca2Chg = ca2 != level;
            ca2 = level;
        }
        updateIrqA();
        break;
    default:
        crb = static_cast<uint8_t>((crb & 0xC0) | (value & 0x3F));
        if ((crb & 0x30) == 0x30) {
            cb2Out = 1;
            uint8_t level = (crb >> 3) & 1;
            cb2Chg = cb2 != level;
            cb2 = level;
        }
        updateIrqB();
        break;
    }
}

void Z20Pia6821::setCa1(int level)
{
    uint8_t l = level != 0;
    if (l == ca1) {
        return;
    }
    ca1 = l;
    // Bit 1 picks the edge that counts: the rise when set, the fall when clear.
    bool active = (cra & 0x02) ? l == 1 : l == 0;
    if (!active) {
        return;
    }
    cra |= 0x80;
    updateIrqA();
    // With bit 3 clear, the strobe begun by a port A read lasts until this CA1 edge, which raises
    // CA2 again.
    if (rdStrobe && (cra & 0x38) == 0x20) {
        rdStrobe = 0;
        ca2in = 1;
        ca2 = 1;
    }
}

void Z20Pia6821::setCb1(int level)
{
    uint8_t l = level != 0;
    if (l == cb1) {
        return;
    }
    cb1 = l;
    bool active = (crb & 0x02) ? l == 1 : l == 0;
    if (!active) {
        return;
    }
    crb |= 0x80;
    updateIrqB();
    // On port B the handshake begins with a data write instead, and the active CB1 edge ends it.
    if (wrStrobe && (crb & 0x38) == 0x20) {
        wrStrobe = 0;
        cb2in = 1;
        cb2 = 1;
    }
}
