/*
 * Models the board's two-port interface chip, its three-channel timer, a serial data port and
 * several small latches and pulse timers. The program's accesses go through read and write, while
 * clock and tick move time on. Results are left in fields such as change masks, strobes and flags,
 * which the caller picks up after the call. Saving writes these fields through a moving cursor,
 * and loading must take them back in the same order.
 */
#include "devices/firstgen_mpu4.h"

#include "cpu/legacystate.h"

using legacystate::get;
using legacystate::put;

namespace {

constexpr uint8_t kPulseMode = 0x28; // control bits 5-3 = 101

template <size_t N> void putAll(uint8_t*& cursor, const std::array<uint8_t, N>& a)
{
    for (uint8_t v : a) {
        put(cursor, v);
    }
}

template <size_t N> void getAll(const uint8_t*& cursor, std::array<uint8_t, N>& a)
{
    for (uint8_t& v : a) {
        get(cursor, v);
    }
}

} // namespace

// --- PIA ---------------------------------------------------------------------------------------

uint8_t pia::read(int reg)
{
    // Describes this read alone, so the caller must look at it before the next one.
    readStrobe = 0;
    switch (reg & 3) {
    case 0:
        // Control bit 2 chooses between the data and the direction register at the same address.
        if (!(cra & 0x04)) {
            return ddra;
        }
        // Reading the data clears the two flags in bits 7 and 6, which setCa1 raises in part;
        // reading the control register leaves them.
        cra &= 0x3F;
        if ((cra & 0x38) == kPulseMode) {
            readStrobe = 1;
        }
        // Input levels are OR-ed in, not masked by the direction register.
        return static_cast<uint8_t>((ddra & ora) | ina);
    case 1: return cra;
    case 2:
        if (!(crb & 0x04)) {
            return ddrb;
        }
        crb &= 0x3F;
        // Output bits read back from the latch and input bits from the pins. With ddrb 0xF0, inb
        // 0x5A and orb 0xC3 the result is 0xCA.
        return static_cast<uint8_t>((inb & ~ddrb) | (orb & ddrb));
    default: return crb;
    }
}

void pia::write(int reg, uint8_t value)
{
    // All results of the previous write are dropped first, whichever register is addressed, so
    // they have to be used before the next write.
    changeA = changeB = 0;
    ca2Changed = cb2Changed = 0;
    ca2Out = cb2Out = 0;
    portAWritten = portBWritten = 0;
    writeStrobe = 0;
    switch (reg & 3) {
    case 0:
        if (cra & 0x04) {
            changeA = static_cast<uint8_t>(ora ^ value);
            ora = value;
            portAWritten = 1;
        } else {
            ddra = value;
        }
        break;
    case 2:
        if (crb & 0x04) {
            changeB = static_cast<uint8_t>(orb ^ value);
            orb = value;
            portBWritten = 1;
            // Port B pulses on a write, whereas port A pulses on a read.
            if ((crb & 0x38) == kPulseMode) {
                writeStrobe = 1;
            }
        } else {
            ddrb = value;
        }
        break;
    case 1:
    case 3: {
        const bool a = (reg & 3) == 1;
        uint8_t& cr = a ? cra : crb;
        uint8_t& line = a ? ca2 : cb2;
        uint8_t& changed = a ? ca2Changed : cb2Changed;
        // The program cannot write the flags in bits 7 and 6, so they are carried over.
        cr = static_cast<uint8_t>((cr & 0xC0) | (value & 0x3F));
        (a ? ca2Out : cb2Out) = (value & 0x20) ? 1 : 0;
        uint8_t next = line;
        // With bit 5 clear the line is an input and takes the remembered input level. With bits 5
        // and 4 set it follows bit 3: 0x3C drives it high and 0x34 low. With bit 5 alone it keeps
        // its level.
        if (!(value & 0x20)) {
            next = a ? ca2In : cb2In;
        } else if ((value & 0x30) == 0x30) {
            next = (value >> 3) & 1;
        }
        if (next != line) {
            line = next;
            changed = 1;
        }
        break;
    }
    }
}

void pia::setCa1(int level)
{
    const uint8_t l = level ? 1 : 0;
    // Control bit 1 picks the active edge, 1 for rising and 0 for falling. The flag needs a real
    // change of level and stays until port A's data is read.
    if (l != ca1 && l == ((cra >> 1) & 1)) {
        cra |= 0x80;
    }
    ca1 = l;
}

void pia::setCb1(int level)
{
    const uint8_t l = level ? 1 : 0;
    if (l != cb1 && l == ((crb >> 1) & 1)) {
        crb |= 0x80;
    }
    cb1 = l;
}

void pia::setCa2Input(int level)
{
    // The level is remembered even while the line is an output, because a later control write may
    // turn it back into an input.
    ca2In = level ? 1 : 0;
    if (!(cra & 0x20)) {
        ca2 = ca2In;
    }
}

void pia::setCb2Input(int level)
{
    cb2In = level ? 1 : 0;
    if (!(crb & 0x20)) {
        cb2 = cb2In;
    }
}

void pia::save(uint8_t*& c) const
{
    putAll(c, edge);
    // Twenty-four single bytes; load lists the same fields in the same order.
    for (uint8_t v :
         {cra,        crb,        ora,    orb,    ina,          inb,          changeA,    changeB,
          ddra,       ddrb,       ca1,    ca2,    cb1,          cb2,          ca2In,      cb2In,
          ca2Changed, cb2Changed, ca2Out, cb2Out, portAWritten, portBWritten, readStrobe, writeStrobe}) {
        put(c, v);
    }
}

void pia::load(const uint8_t*& c)
{
    getAll(c, edge);
    for (uint8_t* v : {&cra,     &crb,     &ora,          &orb,          &ina,        &inb,
                       &changeA, &changeB, &ddra,         &ddrb,         &ca1,        &ca2,
                       &cb1,     &cb2,     &ca2In,        &cb2In,        &ca2Changed, &cb2Changed,
                       &ca2Out,  &cb2Out,  &portAWritten, &portBWritten, &readStrobe, &writeStrobe}) {
        get(c, *v);
    }
}

// --- PTM ---------------------------------------------------------------------------------------

void ptm::updateIrq()
{
    // Worked out from all three channels, so clearing one flag keeps bit 7 while another enabled
    // channel still has its flag set.
    bool irq = false;
    for (int t = 0; t < 3; ++t) {
        irq = irq || (((status >> t) & 1) && (cr[static_cast<size_t>(t)] & 0x40));
    }
    status = irq ? static_cast<uint8_t>(status | 0x80) : static_cast<uint8_t>(status & 0x7F);
}

void ptm::write(int reg, uint8_t value)
{
    reg &= 7;
    switch (reg) {
    case 0:
    case 1: {
        // Address 0 is shared: bit 0 of cr[1] sends the write to cr[0] when set and to cr[2] when
        // clear, so the program must set cr[1] first.
        const size_t t = reg == 1 ? 1 : ((cr[1] & 1) ? 0 : 2);
        if ((cr[t] ^ value) & 0x80) {
            outputChanged[t] = 1;
        }
        cr[t] = value;
        // Bit 0 of cr[0] holds the timers in reset. While it is set, control writes clear the
        // flags and clock() does nothing.
        if (cr[0] & 1) {
            status = 0;
        }
        updateIrq();
        break;
    }
    case 2:
    case 4:
    // One buffer serves all three channels, so the high byte must be written just before its low
    // byte.
    case 6: msb = value; break;
    default: {
        // The low byte completes the value: 0x01 to address 4 and 0xF4 to address 5 set latch[1]
        // to 500. With control bit 4 set the counter runs on and takes the new value when it next
        // expires.
        const size_t t = static_cast<size_t>((reg - 3) / 2);
        latch[t] = static_cast<uint16_t>(msb << 8 | value);
        latchWritten[t] = 1;
        if (!(cr[t] & 0x10)) {
            counter[t] = latch[t];
        }
        status = static_cast<uint8_t>(status & ~(1 << t));
        updateIrq();
        break;
    }
    }
}

uint8_t ptm::read(int reg)
{
    reg &= 7;
    switch (reg) {
    case 0: return 0;
    case 1: flagsRead = status; return status;
    case 2:
    case 4:
    case 6: {
        // The latch, not the running counter: the board's programs rely on it.
        const int t = (reg - 2) / 2;
        const uint8_t v = static_cast<uint8_t>(latch[static_cast<size_t>(t)] >> 8);
        // Clearing a flag takes two reads, the status and then this byte. A flag that was not set
        // in the last status read survives.
        if ((flagsRead >> t) & 1) {
            status = static_cast<uint8_t>(status & ~(1 << t));
            updateIrq();
        }
        return v;
    }
    default: return static_cast<uint8_t>(latch[static_cast<size_t>((reg - 3) / 2)]);
    }
}

bool ptm::countDown(int t)
{
    uint16_t& c = counter[static_cast<size_t>(t)];
    // A latch of N expires on every Nth call. A counter already at 0 expires at once, so a latch
    // of 0 does so on each call.
    if (c != 0 && --c != 0) {
        return false;
    }
    c = latch[static_cast<size_t>(t)];
    status = static_cast<uint8_t>(status | (1 << t));
    if (cr[static_cast<size_t>(t)] & 0x40) {
        status |= 0x80;
    }
    return true;
}

void ptm::clock(int cycles)
{
    if (cr[0] & 1) {
        return;
    }
    for (int i = 0; i < cycles; ++i) {
        for (int t = 0; t < 2; ++t) {
            const uint8_t c = cr[static_cast<size_t>(t)];
            // Bit 1 selects counting by cycles, and bit 3 must be clear for it.
            if ((c & 0x02) && !(c & 0x08)) {
                countDown(t);
            }
        }
        if ((cr[2] & 0x0A) != 0x02) {
            continue;
        }
        if (cr[2] & 0x01) {
            // The prescaler keeps its remainder between calls, so splitting the cycles over
            // several calls makes no difference.
            if (++div8 < 8) {
                continue;
            }
            div8 = 0;
        }
        // With chain set, an expiry of channel 2 clocks channel 0, and an expiry of that clocks
        // channel 1, provided each is not counting cycles itself. A prescaled latch of 10 in
        // channel 2 expires every 80 cycles, and a latch of 5 in channel 0 then every 400.
        if (!countDown(2) || !chain) {
            continue;
        }
        if (!(cr[0] & 0x02) && (cr[0] & 0x03) != 0x03 && countDown(0) && !(cr[1] & 0x02)) {
            countDown(1);
        }
    }
}

void ptm::save(uint8_t*& c) const
{
    put(c, msb);
    put(c, flagsRead);
    for (uint16_t v : latch) {
        put(c, v);
    }
    putAll(c, cr);
    putAll(c, outputChanged);
    putAll(c, latchWritten);
    put(c, status);
    for (uint16_t v : counter) {
        put(c, v);
    }
    put(c, chain);
    put(c, div8);
}

void ptm::load(const uint8_t*& c)
{
    get(c, msb);
    get(c, flagsRead);
    for (uint16_t& v : latch) {
        get(c, v);
    }
    getAll(c, cr);
    getAll(c, outputChanged);
    getAll(c, latchWritten);
    get(c, status);
    for (uint16_t& v : counter) {
        get(c, v);
    }
    get(c, chain);
    get(c, div8);
    // Keeps the prescaler within 0 to 7, the range clock() leaves it in.
    div8 &= 7;
}

// --- data port ---------------------------------------------------------------------------------

void dataport::receiveBit(int bit)
{
    // A frame is 12 bits: a low start, eight data bits with the lowest first, parity, and two high
    // stops. Parity is kept but not compared.
    bit = bit ? 1 : 0;
    switch (rxStep) {
    case 0:
        if (bit == 0) {
            rxByte = 0;
            rxStep = 1;
        }
        return;
    case 9:
        rxParity = static_cast<uint8_t>(bit);
        rxStep = 10;
        return;
    case 10:
    case 11:
        if (bit == 0) {
            rxStep = 0; // a broken stop bit discards the frame
            return;
        }
        if (++rxStep == 12) {
            rxStep = 0;
            // The byte is published only after the second stop bit, and a complete frame queues
            // the same fixed answer whatever it held.
            received = rxByte;
            txByte = kAnswer;
            txPending = 1;
        }
        return;
    default:
        if (rxStep > 11) {
            rxStep = 0;
            return;
        }
        rxByte = static_cast<uint8_t>(rxByte | (bit << (rxStep - 1)));
        ++rxStep;
        return;
    }
}

void dataport::tick()
{
    // Sends one bit per tick: a low start, eight data bits and a high stop, ten ticks in all. A
    // byte queued meanwhile waits until the step is back at 0.
    if (txStep == 0) {
        if (txPending) {
            txPending = 0;
            line = 0;
            txStep = 1;
        }
        return;
    }
    if (txStep <= 8) {
        line = (txByte >> (txStep - 1)) & 1;
        ++txStep;
        return;
    }
    line = 1;
    txStep = 0;
}

void dataport::save(uint8_t*& c) const
{
    for (uint8_t v : {rxStep, rxByte, rxParity, received, txPending, txByte, txStep, line}) {
        put(c, v);
    }
}

void dataport::load(const uint8_t*& c)
{
    for (uint8_t* v : {&rxStep, &rxByte, &rxParity, &received, &txPending, &txByte, &txStep, &line}) {
        get(c, *v);
    }
    // Steps beyond the last one of a frame go back to idle, so a loaded state cannot resume at a
    // position that does not exist.
    if (rxStep > 11) {
        rxStep = 0;
    }
    if (txStep > 9) {
        txStep = 0;
    }
}

// --- small timers ------------------------------------------------------------------------------

void statuslatch::write(int v)
{
    // Writing 1 again restarts the 5 ticks of flag. Writing 0 clears the bit but lets flag run out
    // by itself, and other values are ignored.
    if (v == 1) {
        value |= 1;
        flag = 1;
        count = 5;
    } else if (v == 0) {
        value &= static_cast<uint8_t>(~1);
    }
}

void statuslatch::writeBit1(int v)
{
    value = v ? static_cast<uint8_t>(value | 2) : static_cast<uint8_t>(value & ~2);
}

void statuslatch::writeBit2(int v)
{
    value = v ? static_cast<uint8_t>(value | 4) : static_cast<uint8_t>(value & ~4);
}

void statuslatch::tick()
{
    if (count != 0 && --count == 0) {
        flag = 0;
    }
}

void statuslatch::save(uint8_t*& c) const
{
    put(c, value);
    put(c, flag);
    put(c, count);
}

void statuslatch::load(const uint8_t*& c)
{
    get(c, value);
    get(c, flag);
    get(c, count);
}

void sensetimers::setInput(int channel, int level)
{
    if (channel < 0 || channel > 1) {
        return;
    }
    Channel& k = ch[static_cast<size_t>(channel)];
    const uint8_t l = level ? 1 : 0;
    // A rising level starts a pulse of 10 ticks. Holding it high does not extend the pulse, and a
    // low level ends it at once, so the next pulse needs a low level first.
    if (l && !k.level) {
        k.count = 10;
        k.flag = 1;
    } else if (!l) {
        k.count = 0;
        k.flag = 0;
    }
    k.level = l;
}

void sensetimers::setInvert(int channel, int invert)
{
    if (channel >= 0 && channel <= 1) {
        ch[static_cast<size_t>(channel)].invert = invert ? 1 : 0;
    }
}

void sensetimers::tick()
{
    for (Channel& k : ch) {
        if (k.count != 0 && --k.count == 0) {
            k.flag = 0;
        }
    }
}

uint8_t sensetimers::read13() const
{
    // Channel 0 lands in bit 4 and channel 1 in bit 5. A running pulse without inversion beside an
    // idle inverted channel reads as 0x30.
    const int a = (ch[0].flag ^ ch[0].invert) & 1;
    const int b = (ch[1].flag ^ ch[1].invert) & 1;
    return static_cast<uint8_t>(a << 4 | b << 5);
}

void sensetimers::save(uint8_t*& c) const
{
    for (const Channel& k : ch) {
        put(c, k.level);
        put(c, k.count);
        put(c, k.flag);
        put(c, k.invert);
    }
}

void sensetimers::load(const uint8_t*& c)
{
    for (Channel& k : ch) {
        get(c, k.level);
        get(c, k.count);
        get(c, k.flag);
        get(c, k.invert);
    }
}

void flasher::tick()
{
    for (Counter& k : c) {
        if (k.left > 1) {
            --k.left;
            continue;
        }
        // Each counter alternates a 5-tick and a 15-tick period.
        k.flag ^= 1;
        // The flag is set for 15 ticks and clear for 5, a cycle of 20.
        k.left = k.flag ? 15 : 5;
    }
}

// The cursor is called cur here because c is the member array.
void flasher::save(uint8_t*& cur) const
{
    for (const Counter& k : c) {
        put(cur, k.left);
        put(cur, k.flag);
    }
}

void flasher::load(const uint8_t*& cur)
{
    for (Counter& k : c) {
        get(cur, k.left);
        get(cur, k.flag);
    }
}

void outputlatch::write(int reg, uint8_t value)
{
    // Register 14 sets the given bits and 15 clears them, leaving the others alone. From 0x01,
    // writing 0x08 to 14 gives 0x09 and status 1; writing 0x01 to 15 then gives 0x08, and status
    // stays 1.
    switch (reg) {
    case 13: control = value; break;
    case 14: output |= value; break;
    case 15: output = static_cast<uint8_t>(output & ~value); break;
    default: return;
    }
    status = (output >> 3) & 1;
}

void outputlatch::save(uint8_t*& c) const
{
    put(c, control);
    put(c, output);
    put(c, status);
}

void outputlatch::load(const uint8_t*& c)
{
    get(c, control);
    get(c, output);
    get(c, status);
}

void levelrecord::save(uint8_t*& c) const
{
    put(c, level);
}

void levelrecord::load(const uint8_t*& c)
{
    get(c, level);
}
