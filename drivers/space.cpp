/*
 * Decodes the board's address map and runs the machine one instruction at a time. step() calls
 * execute(), then afterInstruction() spends the instruction's cycles on the reels, the frame and
 * NMI timers and the looped-back serial port, and takes interrupts that fall due. read() and
 * write() sort addresses into on-chip registers, RAM, the devices at 0x30-0x3F and program memory,
 * and report to the probes and bus watches. The serial chains live in inA, inB, inC, outA and
 * outB, moved by loadPulse() and shiftPulse(). parent must be set before step() runs.
 */
#include "drivers/space.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "drivers/spacediag.h"

namespace {

// Leading digits count and the rest is ignored: "3000x" gives 3000 and "0x10" gives 0. Unset,
// empty or non-numeric text gives the fallback.
int32_t spaceNumber(const char* name, int32_t fallback)
{
    const auto text = vorn::environmentText(name);
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    return end == text->c_str() ? fallback : static_cast<int32_t>(v);
}

SpaceSwitches readSpaceSwitches()
{
    SpaceSwitches s;
    // Zero or negative periods return to the default because afterInstruction() subtracts the
    // period from its accumulator; with 0 the frame flag would be raised after each instruction.
    s.framePeriod = spaceNumber("SPACE_FRAMEPER", 20000);
    if (s.framePeriod <= 0)
        s.framePeriod = 20000;
    s.nmiPeriod = spaceNumber("SPACE_NMIPS", 3000);
    if (s.nmiPeriod <= 0)
        s.nmiPeriod = 3000;
    s.noNmi = vorn::environmentSet("SPACE_NONMI");
    s.noReels = vorn::environmentSet("SPACE_NOREELS");
    s.reelClocked = vorn::environmentSet("SPACE_RFCLK");
    // Read as hexadecimal and cut to one byte, so "1FF" gives 0xFF. Text without a hex digit
    // leaves -1, no fixed value.
    if (const auto t = vorn::environmentText("SPACE_REEL30"); t && !t->empty()) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(t->c_str(), &end, 16);
        if (end != t->c_str())
            s.reel30 = static_cast<int32_t>(v & 0xFF);
    }
    s.force76 = spaceNumber("SPACE_FORCE76", -1);
    s.forceP67 = vorn::environmentSet("SPACE_FORCEP67");
    s.forceGate = vorn::environmentSet("SPACE_FORCEGATE");
    s.forceAd = vorn::environmentSet("SPACE_FORCE_AD");
    s.forceAa = vorn::environmentSet("SPACE_FORCE_AA");
    s.piaLamp = vorn::environmentSet("SPACE_PIALAMP");
    s.oldSeg = vorn::environmentSet("SPACE_OLDSEG");
    return s;
}

} // namespace

const SpaceSwitches& spaceProcessSwitches()
{
    static const SpaceSwitches switches = readSpaceSwitches(); // thread-safe, once per process
    return switches;
}

SpaceProbeGroups spaceProbeGroups()
{
    // The order must match the fields of SpaceProbeGroups: step, after, read, write.
    return {spaceStepProbesOn(), spaceAfterProbesOn(), spaceReadProbesOn(), spaceWriteProbesOn()};
}

SPACE::SPACE()
{
    reelReset();
}

std::string_view SPACE::registerName(uint16_t address)
{
    static constexpr std::array<std::string_view, 0x28> kNames = {
        "P1DDR(*)", "P2DDR",  "PORT1(*)", "PORT2", "P3DDR(*)", "P4DDR(*)", "PORT3(*)", "PORT4(*)",
        "TCSR1",    "FRCH",   "FRCL",     "OCR1H", "OCR1L",    "ICRH",     "ICRL",     "TCSR2",
        "RMCR",     "TRCSR1", "RDR",      "TDR",   "RP5CR",    "PORT5",    "P6DDR",    "PORT6",
        "PORT7",    "OCR2H",  "OCR2L",    "TCSR3", "TCONR",    "T2CNT",    "TRCSR2",   "TSTREG(**)",
        "P5DDR",    "P6CSR",  "RES22",    "RES23", "RES24",    "RES25",    "RES26",    "RES27"};
    return address < kNames.size() ? kNames[address] : std::string_view{};
}

// Formats the raw note on demand: 0x1f written to address 0x24 gives "----> Wrote 1f to (RES24)".
// With no note the result is empty.
std::string SPACE::lastNote() const
{
    char text[64];
    const std::string name(registerName(noteAddress));
    switch (note) {
    case Note::WroteRegister:
        std::snprintf(text, sizeof text, "----> Wrote %02x to (%s)", noteValue, name.c_str());
        break;
    case Note::WroteOutside:
        std::snprintf(text, sizeof text, "Wrote %02x to %04x (MMIO?)", noteValue, noteAddress);
        break;
    case Note::ReadRegister:
        std::snprintf(text, sizeof text, "<---- Read %02x from (%s)", noteValue, name.c_str());
        break;
    default: return {};
    }
    return text;
}

// An access matches when its masked address and masked value both equal the set patterns: mask
// 0xFFF0 with pattern 0x0030 covers 0x30-0x3F. The match is recorded even when readbp is off;
// state 2 makes the next step() stop the run.
void SPACE::watchRead(uint16_t address, uint8_t value)
{
    if (parent) {
        TSystem& d = *parent;
        if ((address & d.read_mask) == d.read_bp && (value & d.read_value_mask) == d.read_value_bp) {
            d.read_addr = address;
            d.read_value = value;
            if (d.readbp)
                d.state = 2;
        }
    }
    vorn::busWatchRead(0, 1, address, value, regs.pc);
}

// Same matching as watchRead(), but with state 3. The bus watch is not told here, since write()
// does that itself for RAM and other addresses alike.
void SPACE::watchWrite(uint16_t address, uint8_t value)
{
    if (parent) {
        TSystem& d = *parent;
        if ((address & d.write_mask) == d.write_bp && (value & d.write_value_mask) == d.write_value_bp) {
            d.write_addr = address;
            d.write_value = value;
            if (d.writebp)
                d.state = 3;
        }
    }
}

// Port 5 bits 5 and 4 carry BC1 and BDIR, so 0x20 is a read from a sound chip, answered with an
// inverted DIP bank: a bank of 0x05 reads as 0xFA. Bit 7 picks bank 1 and wins over bit 6; with
// neither set, the on-chip port answers.
uint8_t SPACE::readPort6()
{
    const uint8_t p5 = regs.port5_data;
    if ((p5 & 0x30) == 0x20) {
        if (p5 & 0x80)
            return static_cast<uint8_t>(~dips[0]);
        if (p5 & 0x40)
            return static_cast<uint8_t>(~dips[1]);
    }
    return readInternalReg(0x17);
}

uint8_t SPACE::read(uint16_t address)
{
    uint8_t v = 0;
    if (address < 0x20) {
        v = address == 0x17 ? readPort6() : readInternalReg(address);
    } else if (address < 0x30 || address >= 0x40) {
        v = memory[address];
    } else {
        switch (address) {
        case 0x30: v = reelReplyRead(); break;
        case 0x37: watchdog = kWatchdogPulse; break;
        case 0x38:
            // The PIA's input pins are refreshed just before the read. Bit 7 shows whether the
            // watchdog pulse is still running, and bit 6 is held high.
            pia.ina = static_cast<uint8_t>((matrix[0] & 0x3F) | 0x40 | (watchdog > 0 ? 0x80 : 0));
            v = pia.read(0);
            break;
        case 0x3A:
            // Bit 0 of each input chain is the bit now at its serial end; a write to 0x35 brings
            // up the next one.
            pia.inb = static_cast<uint8_t>((inA & 1) << 4 | (inB & 1) << 5 | (inC & 1) << 7);
            v = pia.read(2);
            break;
        case 0x39:
        case 0x3B: v = pia.read(address & 3); break;
        default: break;
        }
    }
    // Registers whose names carry (*) leave the last note as it was.
    if (address < 0x27 && (address == 0x01 || address == 0x03 || address >= 0x08)) {
        note = Note::ReadRegister;
        noteAddress = address;
        noteValue = v;
    }
    if (probes.read)
        spaceDiagRead(*this, address, v);
    watchRead(address, v);
    return v;
}

void SPACE::writeRam(uint16_t address, uint8_t value)
{
    // The display probe compares the new value with the old byte, so it has to be asked before the
    // store.
    if (probes.write && spaceDiagVfdPeek(*this, address, value))
        return; // stored and reported; the display probe leaves the write watch out
    memory[address] = value;
    watchWrite(address, value);
}

// Port 6 must be written first, as its latched byte is what goes to the chips here. For the
// AY-3-8910, 0xB0 latches a register number in ay1 and 0x90 writes data to it; bit 6 selects ay2
// in the same way.
void SPACE::writePort5(uint8_t value)
{
    const int bdir = (value >> 4) & 1, bc1 = (value >> 5) & 1;
    if (value & 0x80)
        ay1.busWrite(port6Latch, 1, bdir, bc1);
    if (value & 0x40)
        ay2.busWrite(port6Latch, 1, bdir, bc1);
}

void SPACE::loadPulse()
{
    z20meters.write(static_cast<uint16_t>(outB & 0xFF));
    inA = static_cast<uint16_t>(matrix[4] << 8 | static_cast<uint8_t>(~matrix[2]));
    inB = static_cast<uint16_t>(static_cast<uint8_t>(~matrix[0]) << 8 | static_cast<uint8_t>(~matrix[1]));
    // Bit 8 of inB, taken from matrix[0] a line earlier, is replaced by the meters' active state,
    // read after the meters have received the new outputs.
    inB = static_cast<uint16_t>((inB & ~0x100) | (z20meters.active ? 0x100 : 0));
    inC = matrix[3];
}

// The input chains take the inverted top bits of outA and outB, so they must move before the
// outputs shift those bits away. Port 2 bit 0 enters outA; bit 1 enters outB and, inverted, the
// top of inC. With outB at 0x8000 and bit 1 set, inB receives a 0 and outB becomes 0x0001.
void SPACE::shiftPulse()
{
    const uint8_t port2 = regs.port2_data;
    inC = static_cast<uint8_t>(inC >> 1);
    inB = static_cast<uint16_t>(inB >> 1 | ((outB & 0x8000) ? 0 : 0x8000));
    inA = static_cast<uint16_t>(inA >> 1 | ((outA & 0x8000) ? 0 : 0x8000));
    outB = static_cast<uint16_t>(outB << 1);
    outA = static_cast<uint16_t>(outA << 1 | (port2 & 1));
    if (port2 & 2)
        outB |= 1;
    else
        inC |= 0x80;
}

void SPACE::write(uint16_t address, uint8_t value)
{
    // Runs ahead of the store because one of the probes compares against the byte's old value.
    if (probes.write)
        spaceDiagWrite(*this, address, value);
    if (address < 0x20) {
        if (address == 0x17)
            port6Latch = value;
        else if (address == 0x15)
            writePort5(value);
        writeInternalReg(address, value);
    } else if (address < 0x27) {
        // on-chip registers the HD6303 here does not have: nothing is stored
        note = Note::WroteRegister;
        noteAddress = address;
        noteValue = value;
    } else if (address < 0x30) {
        writeRam(address, value);
    } else if (address < 0x40) {
        switch (address) {
        case 0x30: reelNibbleIn(value); break;
        case 0x31:
            lamps.strobeColumn(value, column * 2, 8, 18);
            if (sw.oldSeg)
                led.setDigitWired(value, 6);
            break;
        case 0x32:
            lamps.strobeColumn(value, column * 2, 0, 18);
            if (sw.oldSeg)
                led.setDigitWired(value, 5);
            break;
        case 0x33:
            // Selects the column for later lamp writes to 0x31 and 0x32, so the program has to
            // write this one first.
            column = value & 7;
            if (sw.oldSeg)
                led.setDigitWired(value, 4);
            break;
        case 0x34: loadPulse(); break;
        case 0x35: shiftPulse(); break;
        case 0x37: watchdog = kWatchdogPulse; break;
        case 0x38:
        case 0x39:
        case 0x3A:
        case 0x3B:
            pia.write(address & 3, value);
            // Asked at each change rather than once, so that a developer can switch it while
            // the machine runs.
            if (pia.chgB && (sw.piaLamp || vorn::environmentSet("SPACE_PIALAMP")))
                lamps.strobeColumn(static_cast<uint8_t>(pia.orb & pia.ddrb), 0, 0, 18);
            if (probes.write)
                spaceDiagPia(*this, address & 3, value, pia.chgB != 0);
            break;
        default: break;
        }
    } else if (address < 0x2000) {
        writeRam(address, value);
    } else {
        // Nothing is stored from 0x2000 up, which keeps the loaded program images intact.
        note = Note::WroteOutside;
        noteAddress = address;
        noteValue = value;
    }
    vorn::busWatchWrite(0, 1, address, value, regs.pc);
}

void SPACE::runForcing()
{
    if (sw.force76 >= 0 && memory[0x76] == 0 && memory[0x5C2] == 0)
        memory[0x76] = static_cast<uint8_t>(sw.force76);
    // Clears bits 3, 4, 5 and 7, then sets bit 5: 0xC0 becomes 0x60. With bit 7 gone, this stays
    // idle until the program sets it again.
    if (sw.forceP67 && (memory[0x67] & 0x80))
        memory[0x67] = static_cast<uint8_t>((memory[0x67] & 0x47) | 0x20);
    if (sw.forceGate) {
        memory[0x186] = memory[0x188];
        memory[0x187] = memory[0x189];
        memory[0x77] = 0;
    }
    if (sw.forceAd)
        memory[0xAD] |= 1;
    if (sw.forceAa)
        std::fill(memory.begin() + 0xAA, memory.begin() + 0xB0, uint8_t{0xFF});
}

void SPACE::afterInstruction(int32_t c)
{
    reelMotion(c);

    // The remainder is carried over so the period does not drift: 19996 plus 7 cycles leaves 3.
    // frameFlag holds a single pending frame, so frames that come due while interrupts are masked
    // merge into one.
    frameAcc += c;
    if (frameAcc >= sw.framePeriod) {
        frameFlag = 1;
        frameAcc -= sw.framePeriod;
    }
    if (frameFlag && (regs.ram_ctrl & 0x02) && !(regs.cc & CC_I)) {
        frameFlag = 0;
        if (probes.after)
            spaceDiagFrame(*this);
        ++frameIrqs;
        takeInterrupt(kFrameVector);
    }

    // The serial port is looped back: what goes out comes in a byte time later.
    if (regs.sci_tx_cd > 0) {
        // When sending ends, the transmit-empty bit is set and the receive countdown starts; the
        // block below already charges this instruction's cycles to it.
        regs.sci_tx_cd -= c;
        if (regs.sci_tx_cd <= 0) {
            regs.sci_trcsr1 |= 0x20;
            regs.sci_tx_cd = 0;
            regs.sci_rx_cd = kSciByteTime;
        }
    }
    if (regs.sci_rx_cd > 0) {
        regs.sci_rx_cd -= c;
        if (regs.sci_rx_cd <= 0) {
            regs.sci_trcsr1 |= 0x80;
            regs.sci_rdr = regs.sci_tx_byte;
            regs.sci_rx_cd = 0;
        }
    }
    // The mask is tested afresh, so one set by the frame interrupt above counts here. Transmit
    // needs TDRE and TIE together (0x24); receive needs RIE with either RDRF or ORFE.
    if (!(regs.cc & CC_I)) {
        const uint8_t t = regs.sci_trcsr1;
        // The receive interrupt is gated by RIE, as on the chip.
        const bool txIrq = (t & 0x24) == 0x24;
        const bool rxIrq = (t & 0x10) && (t & 0xC0);
        if (txIrq || rxIrq) {
            ++sciIrqs;
            takeInterrupt(kSciVector);
        }
    }

    // The NMI ignores CC_I. At most one is taken per instruction, and the remainder carries over.
    nmiAcc += c;
    if (!sw.noNmi && nmiAcc >= sw.nmiPeriod) {
        nmiAcc -= sw.nmiPeriod;
        ++nmis;
        spaceDiagNmi(*this);
        takeInterrupt(kNmiVector);
    }
}

int32_t SPACE::step()
{
    // The wrap at 100000 is a multiple of kDecaySteps, so the decay rhythm stays even across it.
    if (++stepCount >= 100000)
        stepCount = 0;
    TSystem& d = *parent;
    switch (d.state) {
    case 0: {
        if (stepCount % kDecaySteps == 0) {
            lamps.decay(lamps::kLamps);
            led.decay();
        }
        if (++meterSteps >= kMeterTickSteps) {
            meterSteps = 0;
            z20meters.tick();
        }
        d.nextTraceEntry().pc = regs.pc & 0xFFFF;
        if (regs.pc == 0x34E9 || regs.pc == 0x34ED)
            regs.irq_depth = 0; // the program's idle loop: back in the foreground
        if (probes.step)
            spaceDiagBefore(*this);
        // Applied before execute() so that the coming instruction already sees the forced bytes.
        if (sw.anyForcing())
            runForcing();
        const int32_t c = execute();
        cycleTotal += static_cast<uint32_t>(c);
        d.Total_cycles += static_cast<uint32_t>(c);
        if (watchdog > 0)
            watchdog -= c;
        if (probes.after)
            spaceDiagAfter(*this);
        afterInstruction(c);
        // Tested after interrupts are taken, so a breakpoint on a handler's first instruction
        // stops before that instruction runs.
        if (d.state != 2 && regs.pc == d.bp)
            d.state = 2;
        break;
    }
    // Debugger stepping: it repeats while in_int is set, then stops in state 10. Timers,
    // interrupts and the watchdog stand still, as afterInstruction() is not called.
    case 1: {
        d.nextTraceEntry().pc = regs.pc & 0xFFFF;
        cycleTotal += static_cast<uint32_t>(execute());
        if (!d.in_int)
            d.state = 10;
        break;
    }
    case 2:
    case 3:
    case 4: d.state = 10; break;
    case 5:
        d.hard_reset();
        resetCurrentDriverState(d.state);
        break;
    case 6: resetCurrentDriverState(d.state); break;
    default: break;
    }
    return 0;
}

// Restores the processor, sound chips, PIA, timers and input and output chains. RAM, lamps, the
// interrupt counters and port6Latch are not cleared here.
void SPACE::hardReset()
{
    m6800_subtype = 1;
    stepCount = 0;
    reset();
    pia = Z20Pia6821{};
    ay1.reset();
    ay2.reset();
    meters.reset();
    z20meters.active = 0;
    z20meters.last = 0;
    z20meters.rising = 0;
    z20meters.falling = 0;
    z20meters.ticks = {};
    z20meters.pulsing = 0;
    z20meters.done = 0;
    meterSteps = 0;
    nmiAcc = frameAcc = frameFlag = 0;
    inA = inB = outA = outB = 0;
    inC = 0;
    watchdog = kWatchdogPulse;
    reelReset();
    column = 0;
}
