/*
 * Emulates the registers, timers and interrupt flags of several small board devices as plain
 * records with no threads or clocks of their own. Register writes change latches and modes,
 * elapsed time arrives through tick calls, and outcomes wait in fields such as changed, pending,
 * output or out. The records share no state; an interrupt is a level that irq derives from stored
 * flags. Each save writes its fields in the order the matching load reads them, so the two lists
 * must change together.
 */
#include "devices/firstgen_other.h"

#include "cpu/legacystate.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using legacystate::get;
using legacystate::put;

namespace {

// Field lists shared by save and load: each record lists its fields once.
template <class... T> void putFields(uint8_t*& c, const T&... v)
{
    (put(c, v), ...);
}

// The comma fold runs left to right, so the argument order is the byte layout of the block, and
// each get moves the cursor on to the next field.
template <class... T> void getFields(const uint8_t*& c, T&... v)
{
    (get(c, v), ...);
}

} // namespace

// --- 8255 --------------------------------------------------------------------------------------

uint8_t& PPI8255::level(int port)
{
    // Any port other than 0 or 1 selects port C; write passes only 0 to 2.
    return port == 0 ? porta : port == 1 ? portb : portc;
}

uint8_t& PPI8255::changed(int port)
{
    return port == 0 ? porta_changed : port == 1 ? portb_changed : portc_changed;
}

uint8_t& PPI8255::updated(int port)
{
    return port == 0 ? porta_updated : port == 1 ? portb_updated : portc_updated;
}

// Recomputes a port's pins after a latch change. Input bits have io set and so stay 1 whatever the
// latch holds. With io 0x00, old level 0x05 and latch 0x0F, changed becomes 0x0A.
void PPI8255::setLevel(int port)
{
    const size_t p = static_cast<size_t>(port);
    const uint8_t next = static_cast<uint8_t>(latch[p] | io[p]);
    // The old level is needed here, so changed must be computed before level is overwritten. It
    // describes the latest write only, while updated is set even when no bit moved.
    changed(port) = static_cast<uint8_t>(level(port) ^ next);
    level(port) = next;
    updated(port) = 1;
}

// Ports A and B are wholly input or output, so one source is chosen for the byte. Port C's halves
// have separate directions, so its latch and input bits are merged through io[2]. Register 3 reads
// as 0xFF.
uint8_t PPI8255::read(int reg) const
{
    switch (reg & 3) {
    case 0: return io[0] ? porta_in : latch[0];
    case 1: return io[1] ? portb_in : latch[1];
    case 2: return static_cast<uint8_t>((latch[2] & ~io[2]) | (portc_in & io[2]));
    default: return 0xFF;
    }
}

void PPI8255::write(int reg, uint8_t value)
{
    reg &= 3;
    if (reg < 3) {
        latch[static_cast<size_t>(reg)] = value;
        setLevel(reg);
        return;
    }
    // With bit 7 clear, the control register sets or clears one port C bit: bits 3-1 pick it and
    // bit 0 is its new value. 0x0D gives bit 6 set, so latch[2] gains 0x40.
    if (!(value & 0x80)) {
        const uint8_t bit = static_cast<uint8_t>(1 << ((value >> 1) & 7));
        latch[2] = (value & 1) ? static_cast<uint8_t>(latch[2] | bit) : static_cast<uint8_t>(latch[2] & ~bit);
        setLevel(2);
        return;
    }
    groupA_mode = (value >> 5) & 3;
    groupB_mode = (value >> 2) & 1;
    // Only mode 0 is carried out. For other modes the numbers are recorded, but directions,
    // latches and pins stay as they were.
    if (groupA_mode != 0 || groupB_mode != 0) {
        return;
    }
    // Turns the direction bits into masks, with port C split into halves. 0x98 gives 0xFF, 0x00
    // and 0xF0: A input, B output, upper C input, lower C output.
    const std::array<uint8_t, 3> next = {
        static_cast<uint8_t>((value & 0x10) ? 0xFF : 0x00),
        static_cast<uint8_t>((value & 0x02) ? 0xFF : 0x00),
        static_cast<uint8_t>(((value & 0x08) ? 0xF0 : 0x00) | ((value & 0x01) ? 0x0F : 0x00))};
    for (int p = 0; p < 3; ++p) {
        const size_t i = static_cast<size_t>(p);
        // The latch bits of pins that are now outputs were driven before the mode set cleared them.
        changed(p) = static_cast<uint8_t>(latch[i] & ~next[i]);
        io[i] = next[i];
        latch[i] = 0;
        // With the latch cleared, the pins equal the direction mask: inputs read 1 and outputs
        // drop to 0.
        level(p) = io[i];
        updated(p) = 1;
    }
}

// --- Z80 PIO -----------------------------------------------------------------------------------

void z80pio::evaluate(Port& pt)
{
    // Bit control treats the interrupt as a level, recomputed from the inputs each time, so
    // pending can also fall here. The other modes turn a recorded strobe into pending, and this
    // method does not clear it again.
    const bool enabled = (pt.icw & 0x80) != 0;
    if (pt.mode == 3) {
        // Only input pins whose mask bit is 0 are watched. With dir 0x0F and mask 0xFC that leaves
        // bits 0 and 1.
        const uint8_t watched = static_cast<uint8_t>(pt.dir & ~pt.mask);
        const uint8_t active = (pt.icw & 0x20) ? pt.input : static_cast<uint8_t>(~pt.input);
        const uint8_t hits = static_cast<uint8_t>(active & watched);
        // Bit 6 of icw asks for all watched pins active, otherwise one is enough. The test for an
        // empty watch set matters because hits == watched would hold when both are 0.
        const bool condition = watched != 0 && ((pt.icw & 0x40) ? hits == watched : hits != 0);
        pt.pending = (enabled && condition) ? 1 : 0;
        return;
    }
    if (pt.strobe) {
        // The strobe is used up even with interrupts disabled, so enabling them later does not
        // raise a stale request.
        pt.strobe = 0;
        if (enabled) {
            pt.pending = 1;
        }
    }
}

// A byte announced by the previous control word is taken first, whatever its low bits, since a
// direction or mask value could look like a control word. Otherwise the low four bits select the
// kind of word.
void z80pio::writeControl(int p, uint8_t value)
{
    Port& pt = port[static_cast<size_t>(p & 1)];
    if (pt.next == 1) {
        pt.dir = value;
        pt.next = 0;
        return;
    }
    if (pt.next == 2) {
        pt.mask = value;
        pt.next = 0;
        return;
    }
    if ((value & 0x0F) == 0x0F) {
        pt.mode = value >> 6;
        if (pt.mode == 3) {
            pt.next = 1;
        }
    } else if ((value & 0x0F) == 0x07) {
        pt.icw = value & 0xF0;
        if (value & 0x10) {
            pt.next = 2;
        }
    } else if ((value & 0x0F) == 0x03) {
        // Changes just the enable bit and keeps the and/or and polarity choices made by the last
        // full interrupt word.
        pt.icw = static_cast<uint8_t>((pt.icw & 0x7F) | (value & 0x80));
    } else if (!(value & 1)) {
        pt.vector = value;
    }
}

// Output mode returns the latch and bit control mixes latch and input by direction. The input and
// bidirectional modes also evaluate, so a strobe noted earlier becomes pending when the program
// reads the data.
uint8_t z80pio::readData(int p)
{
    Port& pt = port[static_cast<size_t>(p & 1)];
    switch (pt.mode) {
    case 0: return pt.output;
    case 3: return static_cast<uint8_t>((pt.output & ~pt.dir) | (pt.input & pt.dir));
    default: evaluate(pt); return pt.input;
    }
}

void z80pio::writeData(int p, uint8_t value)
{
    Port& pt = port[static_cast<size_t>(p & 1)];
    pt.output = value;
    if (pt.mode == 0 || pt.mode == 2) {
        evaluate(pt);
    }
}

void z80pio::setInput(int p, uint8_t value)
{
    Port& pt = port[static_cast<size_t>(p & 1)];
    pt.input = value;
    if (pt.mode == 3) {
        evaluate(pt);
    }
}

// Only records the strobe; it takes effect at the next evaluate, reached through a data read or
// write in the modes that use it.
void z80pio::strobe(int p)
{
    port[static_cast<size_t>(p & 1)].strobe = 1;
}

// --- Z80 CTC -----------------------------------------------------------------------------------

void z80ctc::tick(int32_t cycles)
{
    // Without this guard a negative count would run the prescaler and counter backwards.
    if (cycles <= 0) {
        return;
    }
    for (Channel& c : ch) {
        // A channel in reset or counting external edges takes no system clock.
        if (c.constant <= 0 || (c.control & 0x02) || (c.control & 0x40)) {
            continue;
        }
        const int32_t div = (c.control & 0x20) ? 256 : 16;
        // The remainder is kept so that short ticks add up exactly. With divisor 16, prescale 10
        // and 40 cycles, total is 50: three counts and 2 left over.
        const int64_t total = int64_t{c.prescale} + cycles;
        c.prescale = static_cast<int32_t>(total % div);
        int64_t counter = c.counter - total / div;
        if (counter <= 0) {
            // The remainder is zero or negative, so the result lies between 1 and constant. With
            // constant 10, a counter at -3 becomes 7 and one at 0 becomes 10. Several time-outs
            // within one tick still leave a single pending flag.
            counter = c.constant + (counter % c.constant); // the overshoot carries over
            if (c.control & 0x80) {
                c.pending = 1;
            }
        }
        c.counter = static_cast<int32_t>(counter);
    }
}

void z80ctc::write(int channel, uint8_t value)
{
    Channel& c = ch[static_cast<size_t>(channel & 3)];
    // Bit 2 of the last control word says a time constant follows. It is tested first because a
    // constant may be odd and would otherwise pass for a control word. Loading it clears the reset
    // bit too, which starts the channel; 0 stands for 256.
    if (c.control & 0x04) {
        c.constant = value == 0 ? 256 : value;
        c.counter = c.constant;
        c.control = static_cast<uint8_t>(c.control & ~0x06);
        return;
    }
    if (value & 1) {
        c.control = value;
        if (value & 0x02) {
            c.pending = 0;
        }
        return;
    }
    // An even byte is the interrupt vector, accepted through channel 0 only. Its low three bits
    // are dropped to leave room for the channel offset that acknowledge adds.
    if ((channel & 3) == 0) {
        vector = value & 0xF8;
    }
}

// The cast keeps the low eight bits, so a full count of 256 reads as 0.
uint8_t z80ctc::read(int channel) const
{
    return static_cast<uint8_t>(ch[static_cast<size_t>(channel & 3)].counter);
}

bool z80ctc::irq() const
{
    return std::any_of(ch.begin(), ch.end(), [](const Channel& c) { return c.pending != 0; });
}

// The lowest pending channel wins and gives up its request, so further ones need another
// acknowledge. With vector 0x40, channel 3 answers 0x46. When none is pending the bare vector is
// returned, the same value as for channel 0.
uint8_t z80ctc::acknowledge()
{
    for (size_t i = 0; i < ch.size(); ++i) {
        if (ch[i].pending) {
            ch[i].pending = 0;
            ch[i].inService = 1;
            return static_cast<uint8_t>(vector + 2 * i);
        }
    }
    return vector;
}

// --- spACE timers ------------------------------------------------------------------------------

void spacetimer::SquareWave::tick(int32_t ticks)
{
    // A period of zero or less counts as 1, which keeps the division below valid.
    const int64_t step = period > 0 ? period : 1;
    int64_t next = int64_t{left} - ticks;
    if (next <= 0) {
        // Handles any number of half-periods at once. With left 600, period 600 and 1300 ticks,
        // next is -700, giving two toggles and 500 left. The level ends where it began, yet
        // changed is set.
        const int64_t toggles = -next / step + 1;
        next += toggles * step;
        level = static_cast<uint8_t>(level ^ (toggles & 1));
        changed = 1;
    }
    left = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
}

// Advances the three channels; the square waves have their own tick. An enabled channel without
// freeRun counts only in calls where clockEdge is set.
void spacetimer::tick(int32_t cycles, bool clockEdge)
{
    cycles = std::max(cycles, 0);
    for (Channel& c : ch) {
        if (!c.enable || !(c.freeRun || clockEdge)) {
            continue;
        }
        if (c.dual) {
            int32_t lo = (c.counter & 0xFF) - cycles;
            int32_t hi = (c.counter >> 8) & 0xFF;
            const int32_t reloadLow = c.reload & 0xFF;
            // The high byte only counts down, so at most 256 underflows matter.
            for (int n = 0; lo < 0 && n < 257; ++n) {
                // An underflow reloads the low byte and takes one from the high byte, adding 1
                // because zero is itself a count. Low byte 2, reload 9 and 5 cycles give -3, then
                // 7. The output rises as the high byte reaches 0 and falls at the next underflow.
                lo += reloadLow + 1;
                if (hi == 0) {
                    c.output = 0;
                } else {
                    if (hi == 1) {
                        c.output = 1;
                    }
                    --hi;
                }
            }
            if (lo < 0) {
                lo = reloadLow;
            }
            c.counter = (hi << 8) | (lo & 0xFF);
            continue;
        }
        // Widened to 64 bits and clamped because a noReload channel goes on counting below zero
        // and would otherwise overflow.
        c.counter = static_cast<int32_t>(std::max<int64_t>(int64_t{c.counter} - cycles, INT32_MIN));
        if (c.counter > 0) {
            continue;
        }
        if (c.reload <= 0) {
            c.output = 0;
            continue;
        }
        // A reload starts from the full value, so the overshoot is dropped here, unlike in the
        // CTC. The output toggles only on a clock edge, even if a free-running channel timed out.
        if (!c.noReload) {
            c.counter = c.reload;
        }
        if (clockEdge) {
            c.output ^= 1;
        }
    }
}

// --- MPU5 settings reader ----------------------------------------------------------------------

uint8_t mpu5settings::reverseNibble(uint8_t n)
{
    static constexpr uint8_t kReverse[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    return kReverse[n & 15];
}

void mpu5settings::reset()
{
    // Until a write to 0xD5 selects the settings frame, the reader shifts out the fixed preamble
    // bytes.
    source = kPreamble.data();
    sourceLen = static_cast<uint8_t>(kPreamble.size());
    index = 0;
    current = source[0];
    shifts = 0;
    clk = 0;
    dataIn = 0;
    suppress = 0;
    received = 0;
    out = 0;
}

void mpu5settings::write(int offset, uint8_t value)
{
    if (writeHook) {
        writeHook(offset, value);
        return;
    }
    switch (offset) {
    case 0xD4:
        dataIn = value & 1;
        // A data write while the clock is high cancels the shift of the next falling edge, so the
        // current bit is presented again on the following rise.
        if (clk) {
            suppress = 1;
        }
        break;
    case 0xD5:
        // Takes a snapshot, so later changes to settings show only after another 0xD5 write. Bytes
        // leave top bit first, so reversing a nibble sends its lowest bit first: bank2 0x31 gives
        // 0x08, then 0x0C.
        frame = {settings.cabinet, reverseNibble(settings.bank2 & 0x0F), reverseNibble(settings.bank2 >> 4),
                 reverseNibble(settings.stake & 0x0F), settings.percentage};
        // source points into this same object, so a copied record would still read the original's
        // frame.
        source = frame.data();
        sourceLen = static_cast<uint8_t>(frame.size());
        index = 0;
        current = source[0];
        shifts = 0;
        break;
    case 0xD6:
    case 0xD7: {
        const uint8_t level = offset == 0xD7 ? 1 : 0;
        // Only a real level change counts as an edge; repeated writes of the same level must not
        // shift twice.
        if (level == clk) {
            break;
        }
        clk = level;
        if (level) {
            out = (current >> 7) & 1;
            break;
        }
        if (suppress) {
            suppress = 0;
            break;
        }
        // Output changes on the rising edge and shifting happens on the falling one. From 0x57 the
        // first rise gives 0, the fall makes current 0xAE, and the next rise gives 1.
        current = static_cast<uint8_t>(current << 1);
        received = static_cast<uint8_t>(received << 1 | dataIn);
        if (++shifts == 8) {
            shifts = 0;
            ++index;
            // The length check prevents reading past the source; bytes beyond its end are 0.
            current = index < sourceLen ? source[index] : 0;
        }
        break;
    }
    default: break;
    }
}

uint8_t mpu5settings::read(int offset)
{
    if (readHook) {
        return readHook(offset);
    }
    return out;
}

// --- TMS9902 -----------------------------------------------------------------------------------

void tms9902::reset()
{
    // The line inputs rin, dsr and cts are left alone, as they belong to the outside. Setting all
    // four load flags makes the next data writes fill ctrl, then interval, then the rate
    // registers.
    ctrl = interval = 0;
    rdr = xdr = 0;
    rbr = xbr = 0;
    ldctrl = ldir = lrdr = lxdr = 1;
    test = rts = brk = 0;
    rienb = xbienb = timenb = dscenb = 0;
    rcverr = rper = rover = rfer = rfbd = rsbd = 0;
    rbrl = timerr = timelp = dsch = flag = 0;
    xbre = xsre = 1;
    updateRates();
}

void tms9902::updateRates()
{
    // Internal clock: the processor clock divided by 4 (CLK4M set) or 3; two clocks per count.
    const int64_t prescale = (ctrl & 0x08) ? 4 : 3;
    // Bits 9-0 of a rate register are the count and bit 10 multiplies by 8. With ctrl bit 3 set
    // and a count of 208, the rate is 4 x 2 x 208 x 64 = 106496, or 1664 cycles per bit.
    const auto rate = [&](uint16_t r) {
        const int64_t div8 = (r & 0x400) ? 8 : 1;
        return prescale * 2 * div8 * (r & 0x3FF) * 64;
    };
    receiveRate = rate(rdr);
    transmitRate = rate(xdr);
}

bool tms9902::irq() const
{
    return (rbrl && rienb) || (xbre && xbienb) || (timelp && timenb) || (dsch && dscenb);
}

int tms9902::readCru(int bit) const
{
    if (bit >= 0 && bit <= 7) {
        return (rbr >> bit) & 1;
    }
    switch (bit) {
    case 9: return rcverr;
    case 10: return rper;
    case 11: return rover;
    case 12: return rfer;
    case 13: return rfbd;
    case 14: return rsbd;
    case 15: return rin;
    // Bits 16 to 20 show a condition only when its interrupt is enabled; the raw flags are read
    // from bit 21 upwards.
    case 16: return rbrl && rienb;
    case 17: return xbre && xbienb;
    case 19: return timelp && timenb;
    case 20: return dsch && dscenb;
    case 21: return rbrl;
    case 22: return xbre;
    case 23: return xsre;
    case 24: return timerr;
    case 25: return timelp;
    case 26: return rts;
    case 27: return dsr;
    case 28: return cts;
    case 29: return dsch;
    case 30: return flag;
    case 31: return irq() ? 1 : 0;
    default: return 0;
    }
}

void tms9902::writeCru(int bit, int value)
{
    const int v = value ? 1 : 0;
    if (bit >= 0 && bit <= 10) {
        const auto setBit = [&](auto& reg) {
            using T = std::remove_reference_t<decltype(reg)>;
            reg = v ? static_cast<T>(reg | (1u << bit)) : static_cast<T>(reg & ~(1u << bit));
        };
        // Data bits go to the first register whose load flag is still set, in the order ctrl,
        // interval, rates, transmit buffer. Bits must arrive in ascending order, because the top
        // one closes the register and sends later bits to the next.
        if (ldctrl) {
            if (bit <= 7) {
                setBit(ctrl);
                if (bit == 7) {
                    ldctrl = 0; // the top bit completes the register
                }
            }
        } else if (ldir) {
            if (bit <= 7) {
                setBit(interval);
                if (bit == 7) {
                    ldir = 0;
                }
            }
        } else if (lrdr || lxdr) {
            // With both flags set, the two rate registers receive the same bits, so one load gives
            // equal speeds. Bit 10 closes both.
            if (lrdr) {
                setBit(rdr);
            }
            if (lxdr) {
                setBit(xdr);
            }
            if (bit == 10) {
                lrdr = lxdr = 0;
            }
        } else if (bit <= 7) {
            setBit(xbr);
            if (bit == 7) {
                // The top bit completes the character, so the buffer now counts as full.
                xbre = 0;
            }
        }
        // Repeated after every data bit because both rates depend on ctrl as well as on their own
        // registers.
        updateRates();
        return;
    }
    switch (bit) {
    case 11: lxdr = static_cast<uint8_t>(v); break;
    case 12: lrdr = static_cast<uint8_t>(v); break;
    case 13: ldir = static_cast<uint8_t>(v); break;
    case 14: ldctrl = static_cast<uint8_t>(v); break;
    case 15: test = static_cast<uint8_t>(v); break;
    case 16: rts = static_cast<uint8_t>(v); break;
    case 17: brk = static_cast<uint8_t>(v); break;
    case 18:
        rienb = static_cast<uint8_t>(v);
        // Writing the enable bit also acknowledges the condition, whether the value is 0 or 1.
        // Bits 20 and 21 do the same for the timer and the line-change flag.
        rbrl = 0;
        break;
    case 19: xbienb = static_cast<uint8_t>(v); break;
    case 20:
        timenb = static_cast<uint8_t>(v);
        timelp = timerr = 0;
        break;
    case 21:
        dscenb = static_cast<uint8_t>(v);
        dsch = 0;
        break;
    // Either value written to bit 31 resets the record.
    case 31: reset(); break;
    default: break;
    }
}

// --- SN76496 record ----------------------------------------------------------------------------

void sn76496rec::setGain(int gain)
{
    constexpr double kMax = 10922.0;
    double out = kMax;
    for (int g = 0; g < gain && out < kMax; ++g) {
        out *= 1.023292992;
    }
    out = std::min(out, kMax);
    // 2 dB per attenuation step, silent at the last.
    for (size_t i = 0; i < 15; ++i) {
        volTable[i] = static_cast<int32_t>(out);
        out /= 1.258925412;
    }
    volTable[15] = 0;
}

// --- legacy state blocks -----------------------------------------------------------------------

void PPI8255::save(uint8_t*& c) const
{
    putFields(c, groupA_mode, groupB_mode, io[0], io[1], io[2], latch[0], latch[1], latch[2], porta, portb,
              portc, porta_in, portb_in, portc_in, porta_changed, portb_changed, portc_changed, porta_updated,
              portb_updated, portc_updated);
}

void PPI8255::load(const uint8_t*& c)
{
    getFields(c, groupA_mode, groupB_mode, io[0], io[1], io[2], latch[0], latch[1], latch[2], porta, portb,
              portc, porta_in, portb_in, portc_in, porta_changed, portb_changed, portc_changed, porta_updated,
              portb_updated, portc_updated);
}

void z80pio::save(uint8_t*& c) const
{
    for (const Port& p : port) {
        putFields(c, p.mode, p.output, p.input, p.dir, p.icw, p.mask, p.vector, p.pending, p.strobe, p.next);
    }
}

void z80pio::load(const uint8_t*& c)
{
    for (Port& p : port) {
        getFields(c, p.mode, p.output, p.input, p.dir, p.icw, p.mask, p.vector, p.pending, p.strobe, p.next);
        // Keeps the mode within the four values the other methods distinguish.
        p.mode &= 3;
    }
}

void z80ctc::save(uint8_t*& c) const
{
    for (const Channel& k : ch) {
        putFields(c, k.control, k.constant, k.counter, k.prescale, k.pending, k.inService);
    }
    put(c, vector);
}

void z80ctc::load(const uint8_t*& c)
{
    for (Channel& k : ch) {
        getFields(c, k.control, k.constant, k.counter, k.prescale, k.pending, k.inService);
        // A damaged block must not leave a channel that can never reload.
        if (k.constant < 1 || k.constant > 256) {
            k.constant = 256;
        }
        // Must follow the repair of constant, since clamp needs an upper bound no lower than 1.
        // Both limits match what tick can leave behind.
        k.counter = std::clamp(k.counter, 1, k.constant);
        k.prescale = std::clamp(k.prescale, 0, 255);
    }
    get(c, vector);
}

void spacetimer::save(uint8_t*& c) const
{
    for (const Channel& k : ch) {
        putFields(c, k.enable, k.freeRun, k.dual, k.counter, k.reload, k.output, k.noReload);
    }
    for (const SquareWave& w : wave) {
        putFields(c, w.left, w.period, w.level, w.changed);
    }
    putFields(c, periods[0], periods[1], periods[2]);
}

void spacetimer::load(const uint8_t*& c)
{
    for (Channel& k : ch) {
        getFields(c, k.enable, k.freeRun, k.dual, k.counter, k.reload, k.output, k.noReload);
    }
    for (SquareWave& w : wave) {
        getFields(c, w.left, w.period, w.level, w.changed);
    }
    getFields(c, periods[0], periods[1], periods[2]);
}

void tms9902::save(uint8_t*& c) const
{
    putFields(c, ctrl, interval, rdr, xdr, rbr, xbr, ldctrl, ldir, lrdr, lxdr, test, rts, brk, rienb, xbienb,
              timenb, dscenb, rcverr, rper, rover, rfer, rfbd, rsbd, rin, rbrl, xbre, xsre, timerr, timelp,
              dsr, cts, dsch, flag);
}

void tms9902::load(const uint8_t*& c)
{
    getFields(c, ctrl, interval, rdr, xdr, rbr, xbr, ldctrl, ldir, lrdr, lxdr, test, rts, brk, rienb, xbienb,
              timenb, dscenb, rcverr, rper, rover, rfer, rfbd, rsbd, rin, rbrl, xbre, xsre, timerr, timelp,
              dsr, cts, dsch, flag);
    // The rates are not part of the block, so they are derived again from the restored registers.
    updateRates();
}
