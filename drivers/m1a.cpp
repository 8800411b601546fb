/*
 * Runs a 6809 board: step() executes the processor once, then passes the cycles it used to the
 * watchdog, sound chips, DUART and interrupt lines. Processor accesses enter through read() and
 * write(); RAM and ROM are answered directly, while 0x2000 to 0x27FF is decoded by readMemory()
 * and writeMemory() into device calls. Device writes clear a change mask first and then act on the
 * bits that moved, passing them to lamps, LED digits, meters, triacs or the udi word. Sound is
 * stamped with cycles64, which step() advances after the sound chips have been clocked for that
 * step.
 */
#include "drivers/m1a.h"

#include <cstdio>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/tsystem.h"
#include "cpu/mc6809_exec.h"
#include "cpu/mc6809readpages.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

vorn::DiagSwitch m1aLog("TAMB_M1A_LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch lampLog("TAMB_M1A_LAMPLOG", vorn::EnvMeaning::Set);

// Reel phases by drive nibble: the board's coils are wired in this order.
constexpr std::array<uint8_t, 16> kReelPhase = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// A write to one of the board's 8279s. The board keeps, beside the chip's state, the column of
// the last data write (the lamp update reads it) and marks a clear as a change of every column.
void i8279Write(Z20I8279& c, int a0, uint8_t byte)
{
    if (a0) {
        c.lastWrite = 0;
        if (c.command(byte)) {
            c.changed = 1;
            // Column numbers run from 0 to 15, so 16 stands for the whole display RAM.
            c.changedAt = 16;
            c.lastWrite = 16;
        }
        return;
    }
    // Taken before writeData() so that it names the column addressed by this write, even if the
    // chip then steps its address.
    c.lastWrite = c.addr;
    const int cell = c.writeData(byte);
    if (c.changed)
        c.changedAt = static_cast<uint8_t>(cell);
}

} // namespace

M1A::M1A()
{
    // These pointers lead into this same object, so a copied board would need them set again
    // before use.
    oki.out = &okiStream;
    hopper.number = 1;
    hopper.seed = &rng.seed;
}

int32_t M1A::execute()
{
    return executeOn(*this);
}

uint8_t M1A::read(uint16_t address)
{
    // RAM and ROM, most of what the processor reads, without the I/O decode.
    uint8_t v;
    // This must give the same answer as readMemory() for RAM and ROM. With srsel set, 0x4000 is
    // read from 0x14000; 0xE000 and up stays in the first page, so the interrupt vectors are the
    // same in both pages.
    if (address < 0x2000)
        v = memory[address];
    else if (address >= 0x2800)
        v = memory[srsel && address < 0xE000 ? 0x10000u + address : address];
    else
        v = readMemory(address);
    // The watch is given the value already read. Reading again for it would repeat side effects
    // such as the display address step or the FIRQ changes.
    vorn::busWatchRead(0, 1, address, v, pc);
    return v;
}

void M1A::write(uint16_t address, uint8_t value)
{
    writeMemory(address, value);
    vorn::busWatchWrite(0, 1, address, value, pc);
}

void M1A::mapReadPages()
{
    // Records what the table was built from; selectReadPages() compares both values to find a
    // stale table.
    mappedMemory = memory.data();
    mappedSrsel = srsel;
    readPageTable.fill(nullptr);
    // A block too short for the second page keeps every read on the decode.
    if (memory.size() < 0x20000)
        return;
    for (uint32_t page = 0; page < 0x100; ++page) {
        const uint32_t at = page << 8;
        // Pages 0x20 to 0x27 stay null because a read there can change device state and has to
        // reach the decode.
        if (at >= 0x2000 && at < 0x2800)
            continue;
        // The same page rule as read(): with srsel set, page 0x40 points at offset 0x14000, while
        // page 0xE0 stays at 0xE000.
        const uint32_t offset = srsel && at >= 0x2800 && at < 0xE000 ? 0x10000u + at : at;
        readPageTable[page] = memory.data() + offset;
    }
}

void M1A::selectReadPages()
{
    // The first lambda says whether the table is stale, the second rebuilds it. mappedSrsel starts
    // at -1, which srsel does not hold, so the first check asks for a build.
    selectMc6809ReadPages(
        *this, 0, readPageTable, [this] { return mappedMemory != memory.data() || mappedSrsel != srsel; },
        [this] { mapReadPages(); });
}

uint8_t M1A::unmappedRead(uint16_t address)
{
    // Counted whether or not the log is on; the processor then sees 0.
    ++unmappedReads;
    if (m1aLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1A] Read %x addr %04x @ %x\n", 0, address, static_cast<unsigned>(ppc));
    return 0;
}

// The write is counted and dropped. shortForm changes just the log line, leaving out the address.
void M1A::unmappedWrite(uint16_t address, uint8_t value, bool shortForm)
{
    ++unmappedWrites;
    if (m1aLog.on()) [[unlikely]] {
        if (shortForm)
            std::fprintf(stderr, "[M1A] Write %x @ %x\n", value, static_cast<unsigned>(ppc));
        else
            std::fprintf(stderr, "[M1A] Write %x to %x @ %x\n", value, address, static_cast<unsigned>(ppc));
    }
}

// Builds the row with pressed keys as ones and returns it inverted, so a closed switch reads 0. An
// unknown row gives 0xFF, the same as a row with nothing pressed.
uint8_t M1A::keypadRow(int row) const
{
    uint8_t v;
    switch (row) {
    case 0: v = stakeKey; break;
    case 1: v = matrix[3]; break;
    case 2: v = matrix[5]; break;
    case 3: v = matrix[1]; break;
    case 4: v = jackpotKey; break;
    // The low two bits of pctKey stay in place and the next two move to bits 6 and 7, around four
    // switch bits from matrix[2]. With pctKey 0x0F and no switches, v is 0xC3 and the row reads
    // 0x3C.
    case 5: v = static_cast<uint8_t>((matrix[2] & 0x3C) | (pctKey & 3) | ((pctKey & 0x0C) << 4)); break;
    case 6: v = matrix[4]; break;
    case 7: v = matrix[0]; break;
    default: return 0xFF;
    }
    return static_cast<uint8_t>(~v);
}

// Copies the hopper's coin optic into matrix[3], which keypadRow() returns as row 1, so it has to
// run before the row is read. The fitting word picks the bits: 0x40 uses bit 7, other fitted
// values use bits 2 and 4, and 0x50 leaves the switches alone.
void M1A::updateHopperOptic()
{
    if ((hopperFit & 0x50) == 0x50)
        return;
    const uint8_t bits = (hopperFit & 0x50) == 0x40 ? 0x80 : 0x14;
    if (hopper.coinInOptic)
        matrix[3] |= bits;
    else
        matrix[3] &= static_cast<uint8_t>(~bits);
}

void M1A::refreshInputPort()
{
    // The reel optos are sampled here and compared with the previous sample, so an opto that
    // changes and returns between two samples leaves no trace.
    const uint8_t ip = static_cast<uint8_t>(z20reels.optosInv & z20reels.fittedMask);
    const uint8_t delta = ip ^ lastIp;
    // The low four ACR bits enable the change interrupt for inputs 0 to 3, which shows as bit 7 of
    // the interrupt status.
    if (duart.s.acr & delta & 0x0F)
        duart.s.isr |= 0x80;
    // The cast drops inputs 4 and up; change bits are added to those still waiting, not put in
    // their place.
    duart.s.ipcrDelta |= static_cast<uint8_t>(delta << 4);
    duart.s.ip = ip;
    lastIp = ip;
}

uint8_t M1A::readMemory(uint16_t a)
{
    if (a < 0x2000)
        return memory[a];
    if (a >= 0x2800) {
        if (srsel && a < 0xE000)
            return memory[0x10000u + a];
        return memory[a];
    }
    if (a < 0x2030)
        return 0;
    if (a < 0x2040) {
        // The optic has to be current before row 1 can be returned below.
        updateHopperOptic();
        if (a & 1)
            return 0;
        return io1.readData(io1.readFifo ? keypadRow(io1.row) : 0);
    }
    if (a < 0x2050) {
        // The board reads #2's display RAM whatever read mode the chip is in.
        if (a & 1)
            return 0;
        const uint8_t v = io2.ram[io2.addr & 15];
        if (io2.ramInc)
            io2.addr = static_cast<uint8_t>((io2.addr + 1) & 15);
        return v;
    }
    if (a < 0x2060)
        return 0;
    if (a < 0x2070) {
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] RTC Read @ %04x\n", static_cast<unsigned>(ppc));
        return 0;
    }
    if (a < 0x2080) {
        // The input port is sampled before the register read so that the value returned already
        // includes the present opto levels.
        refreshInputPort();
        return duart.readRegister(a & 15);
    }
    if (a < 0x20A0)
        return 0;
    if (a < 0x20B0) {
        pia.rdStrobe = 0;
        return pia.read(a & 3);
    }
    if (a < 0x20C0)
        return static_cast<uint8_t>(~ay.portA);
    if (a >= 0x2400 && a < 0x2410) {
        switch (a & 15) {
        case 0:
        case 10: return 0;
        // The address alone is the strobe here: reading offset 4 clears bit 0 of sndCtl and offset
        // 6 sets it, with bit 1 kept from the last write to 0x2420. The value returned carries
        // nothing.
        case 4:
            sndCtl &= ~1;
            sampleControl(sndCtl);
            return 0;
        case 6:
            sndCtl |= 1;
            sampleControl(sndCtl);
            return 0;
        case 8:
            if (necMode) {
                necBusy = necTune = 0;
                necResetPulse();
            }
            return 0;
        // firq is a level that step() does not clear, so the program drops it with this read.
        // Offset 14 raises it again at once if no NEC phrase is busy.
        case 12:
            if (necMode)
                firq = 0;
            return 0;
        case 14:
            if (necMode && !necBusy)
                firq = 1;
            return 0;
        default: return unmappedRead(a);
        }
    }
    if (a == 0x2410) {
        firq = 0;
        return 0;
    }
    if (a == 0x2412) {
        // If NAR is already high the interrupt comes at once; otherwise it waits for sampleTick()
        // to report in step().
        if (snd.nar)
            firq = 1;
        return 0;
    }
    return unmappedRead(a);
}

// Must follow i8279Write(), because a data write is picked up from lastWrite and the chip's RAM.
// Chip 1 owns lamps 0 to 127 and chip 2 lamps 128 to 255.
void M1A::lampsFrom8279(int chip, bool data, uint8_t command)
{
    Z20I8279& c = chip == 1 ? io1 : io2;
    const int base = chip == 1 ? 0 : 128;
    if (data) {
        const int col = c.lastWrite & 15;
        const uint8_t b = c.ram[static_cast<size_t>(col)];
        // The nibbles are swapped to match lamp order, so 0x21 is passed on as 0x12. Column 3 of
        // chip 2 starts at lamp 128 + 24 = 152.
        const uint8_t swapped = static_cast<uint8_t>((b << 4) | (b >> 4));
        lamps.setBits(swapped, base + 8 * col, 8);
        if (lampLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] t=%.4f 8279 %d col %2d <- %02x\n", now / 2000000.0, chip, col, b);
    } else if (command == 0xC1) {
        // Lamps at full level are put out at once; those at another level are left as they are.
        for (int n = base; n < base + 128; ++n) {
            Z20Lamps::Lamp& l = lamps.lamp[static_cast<size_t>(n)];
            if (l.level == 255) {
                // The hold goes too, or the next write of the same column could not relight it.
                l.state = 0;
                l.level = 0;
                l.hold = 0;
                lamps.notifyLamp(n);
            }
        }
    }
    ++lampWrites;
}

// One byte drives two reels: for k = 1 the low nibble goes to reel 2 and the high nibble to reel
// 3.
void M1A::writeReels(int k, uint8_t value)
{
    for (int half = 0; half < 2; ++half) {
        const int n = 2 * k + half;
        const int pattern = half ? value >> 4 : value & 15;
        Z20Reels::Reel& r = z20reels.r[static_cast<size_t>(n)];
        if (r.kind == 3) {
            const int last =
                half ? reelByte[static_cast<size_t>(k)] >> 4 : reelByte[static_cast<size_t>(k)] & 15;
            // This kind moves one way, one step for each change between patterns 6 and 9. The
            // parity test also ties pattern to position: 9 steps from an even position and 6 from
            // an odd one, so a pattern out of phase does nothing.
            const bool advances = (pattern == 6 && last == 9) || (pattern == 9 && last == 6);
            if (advances && (pattern & 1) != (r.pos & 1)) {
                const int steps = r.turnSteps();
                r.pos = (r.pos + 1) % steps;
                // The displayed position runs backwards: with 24 steps, pos 1 shows as 23 and pos
                // 0 as 0. Adding two turns keeps the value positive before the remainder.
                r.dispPos = (2 * steps - r.pos) % steps;
                // The opto bit is set at position 0 alone, and the inverted copy below is what
                // refreshInputPort() samples.
                if (r.pos == 0)
                    z20reels.optos |= 1u << n;
                else
                    z20reels.optos &= ~(1u << n);
                z20reels.optosInv = ~z20reels.optos & 0xFFu;
            }
        } else {
            z20reels.step(n, kReelPhase[static_cast<size_t>(pattern)]);
        }
    }
    // Stored after both halves, since each compares its new nibble with the old byte.
    reelByte[static_cast<size_t>(k)] = value;
}

void M1A::writeControl(int n, uint8_t value)
{
    const int bit = value & 1;
    switch (n) {
    case 0: ramen = bit; break;
    case 1: alarmen = bit; break;
    case 2:
        // The NMI follows the rising edge of enable and VMM together: enabling while VMM is high
        // raises it here, and VMM rising while enabled raises it in step().
        if (!enable && bit && vmm)
            nmiPend = 1;
        // Held as 0xFF or 0 so that writePia() can use it directly as a mask on the triac lines.
        enable = bit ? 0xFF : 0;
        // Triac lines set while the board was disabled were masked to zero, so they are put out
        // now from the PIA's port.
        if (bit && (pia.orb & 0x3F))
            writeTriacs(pia.orb & 0x3F);
        break;
    case 3: break;
    case 4:
        // Acts on a change of level, so repeated writes neither touch the lamp nor fill the log.
        if (bit != psurelay) {
            lamps.setBits(static_cast<uint32_t>(bit), 518, 1);
            psurelay = bit;
            if (m1aLog.on()) [[unlikely]]
                std::fprintf(stderr, "[M1A] psu relay %d @ %x\n", bit, static_cast<unsigned>(ppc));
        }
        break;
    case 5:
        // Writing 0 restarts the countdown of 50,000 cycles, 25 ms at 2 MHz; writing 1 does
        // nothing.
        if (!bit) {
            wdTime = now;
            watchdog = kWatchdog;
        }
        break;
    case 6:
        srsel = bit;
        // The page changes while execute() is running, and step() does not check the table again
        // until its next call, so the direct pages must be remapped here.
        if (readPages)
            mapReadPages();
        break;
    default: unmappedWrite(static_cast<uint16_t>(0x20C0 + n), value, true); break;
    }
}

void M1A::writeAy(uint16_t a, uint8_t value)
{
    if (a & 1) {
        ay.latch = value & 0x0F;
        return;
    }
    // The cycles owed must be clocked with the old register values, or the change would sound too
    // early.
    syncAy();
    // Cleared so that after the write these masks hold just the bits this write moved.
    ay.portAChg = 0;
    ay.portBChg = 0;
    ay.writeRegister(ay.latch, value);
    if (ay.portAChg) {
        const uint8_t pa = static_cast<uint8_t>(ay.portA);
        // Without a hopper, bit 6 is one more meter line. With one, it runs the motor, and the
        // mask 0x3B keeps bits 6 and 2 away from the meters.
        if ((hopperFit & 0x50) == 0x50) {
            writeMeters(pa & 0x7F);
        } else {
            if (ay.portAChg & 0x40) {
                hopper.setMotor((pa & 0x40) != 0, false);
                if (m1aLog.on()) [[unlikely]]
                    std::fprintf(stderr, "[M1A] Hopper Enable %02x @ %04x\n", pa & 0x40,
                                 static_cast<unsigned>(ppc));
            }
            writeMeters(pa & 0x3B);
        }
    }
    const uint8_t pb = static_cast<uint8_t>(ay.portB);
    if (ay.portBChg & 0x3F) {
        lamps.setBits(pb & 0x7F, 256, 7);
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] Inhibits %02x\n", pb & 0x3F);
    }
    if (ay.portBChg & 0xC0) {
        // The top two bits of port B go inverted into bits 11 and 12: port value 0x40 gives
        // 0x1000. The rest of udiWork belongs to the PIA (bits 0 to 8) and the DUART (bits 9 and
        // 10).
        udiWork = static_cast<uint16_t>((udiWork & ~(3u << 11)) | ((~pb >> 6) & 3u) << 11);
        udi = udiWork;
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] UDI 11-12 %04x @ %04x\n", udi, static_cast<unsigned>(ppc));
    }
}

void M1A::writePia(int reg, uint8_t value)
{
    pia.chgA = 0;
    pia.chgB = 0;
    pia.write(reg, value);
    const uint8_t ca = pia.chgA, cb = pia.chgB;
    if ((ca & 0x8F) || (cb & 0x40)) {
        // Port A fills bits 0 to 7, and bit 6 of port B moves up to bit 8.
        udiWork = static_cast<uint16_t>((udiWork & ~0x1FFu) | pia.ora | ((pia.orb & 0x40) << 2));
        const uint8_t pattern = kSegments[pia.ora & 15];
        // Both digits share the pattern from the low nibble and are selected by a low line: bit 7
        // of port A for digit 0, bit 6 of port B for digit 1. Port A at 0x05 therefore puts 0x6D
        // on digit 0. The hook is called when writeDigitShown() returns true.
        if (!(pia.ora & 0x80) && led.writeDigitShown(pattern, 0) && ledHook)
            ledHook(0);
        if (!(pia.orb & 0x40) && led.writeDigitShown(pattern, 1) && ledHook)
            ledHook(1);
        udi = udiWork;
    }
    // A change of bit 5 or 6 clocks the display; bit 4 is passed along but does not clock it by
    // itself.
    if (ca & 0x60) {
        alpha.recTime = static_cast<int32_t>(now);
        alpha.clockIn((pia.ora >> 6) & 1, (pia.ora >> 5) & 1, (pia.ora >> 4) & 1);
    }
    if ((ca & 0x8F) && m1aLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1A] pia.ora %02x @ %04x\n", pia.ora & 0x8F, static_cast<unsigned>(ppc));
    if (cb & 0x3F)
        writeTriacs(enable & pia.orb);
    if ((cb & 0xC0) && m1aLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1A] pia.orb %02x @ %04x\n", pia.orb & 0xC0, static_cast<unsigned>(ppc));
}

void M1A::afterDuartWrite()
{
    // The change mask is taken and cleared here, so the next DUART write starts from none.
    const uint8_t ch = duart.s.op_changed;
    duart.s.op_changed = 0;
    const uint8_t op = duart.s.op;
    if (ch & 0xC0) {
        udiWork = static_cast<uint16_t>((udiWork & ~(3u << 9)) | ((op >> 6) & 3u) << 9);
        udi = udiWork;
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] UDI 9-10 %04x @ %04x\n", udi, static_cast<unsigned>(ppc));
    }
    if (ch & 0x3F)
        lamps.setBits(op & 0x3F, 512, 6);
}

void M1A::writeMemory(uint16_t a, uint8_t v)
{
    if (a < 0x2000) {
        memory[a] = v;
        return;
    }
    // ROM starts at 0x2800 for the processor, so writes there are counted and dropped.
    if (a >= 0x2800 || (a >= 0x20D0 && a < 0x2400) || (a >= 0x2430)) {
        unmappedWrite(a, v, false);
        return;
    }
    if (a < 0x2030) {
        // Each block of 16 addresses is one reel byte: 0x2010 gives k = 1.
        writeReels((a - 0x2000) >> 4, v);
        return;
    }
    if (a < 0x2050) {
        const int chip = a < 0x2040 ? 1 : 2;
        i8279Write(chip == 1 ? io1 : io2, a & 1, v);
        lampsFrom8279(chip, !(a & 1), v);
        return;
    }
    if (a < 0x2060) {
        unmappedWrite(a, v, false);
        return;
    }
    if (a < 0x2070) {
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] RTC Write %02x @ %04x\n", v, static_cast<unsigned>(ppc));
        return;
    }
    if (a < 0x2080) {
        duart.writeRegister(a & 15, v);
        afterDuartWrite();
        return;
    }
    if (a < 0x2090) {
        if (m1aLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1A] IntAck @ %04x\n", static_cast<unsigned>(ppc));
        return;
    }
    if (a < 0x20A0) {
        writeAy(a, v);
        return;
    }
    if (a < 0x20B0) {
        writePia(a & 3, v);
        return;
    }
    if (a < 0x20C0) {
        unmappedWrite(a, v, false);
        return;
    }
    if (a < 0x20D0) {
        writeControl(a & 7, v);
        return;
    }
    if (a < 0x2410) {
        switch (a & 15) {
        case 0: ymAddr = v; return;
        case 1: ym.writeReg(ymAddr, v); return;
        case 4:
        // Address bit 1 selects the bank: offset 4 is bank 0 and offset 6 is bank 1.
        case 6:
            if (necMode)
                necStart(v, (a & 2) ? 1 : 0);
            return;
        default: unmappedWrite(a, v, true); return;
        }
    }
    if (a == 0x2420) {
        // Bit 7 moves to bit 1 of sndCtl and bit 0 keeps its strobed level. The low seven bits are
        // latched before sampleControl() runs: 0x85 latches 5 and sets bit 1.
        sndCtl = (sndCtl & 1) | ((v >> 6) & 2);
        snd.latch = v & 0x7F;
        sampleControl(sndCtl);
        return;
    }
    unmappedWrite(a, v, a > 0x2420 && a < 0x2430);
}

// ---- time

void M1A::syncAy()
{
    if (ayOwed <= 0)
        return;
    // The chip reports level changes as offsets from the start of this run, so the start time is
    // captured before ayOwedAt moves on.
    const uint64_t at = ayOwedAt;
    ay.run(ayOwed, [this, at](int32_t k) { ayStream.setLevel(at + static_cast<uint64_t>(k), ay.level); });
    ayOwedAt += static_cast<uint64_t>(ayOwed);
    ayOwed = 0;
}

void M1A::soundTick(int32_t c)
{
    // Nothing sees the AY between its register writes and the sound pulls, which sync it first,
    // so it is clocked in batches: the same level changes at the same times, with far fewer
    // calls.
    if (ayOwed == 0)
        ayOwedAt = cycles64;
    ayOwed += c;
    if (ayOwed >= kAyBatch)
        syncAy();
    ymAcc += c;
    int made = 0;
    // One sample is made per 45 cycles and the remainder is kept: 40 held plus 10 new makes one
    // sample and leaves 5. Just changes of level go to the stream.
    while (ymAcc >= kYmPeriod) {
        ymAcc -= kYmPeriod;
        const int16_t s = static_cast<int16_t>(ym.calcSamples());
        if (s != ymLast) {
            ymLast = s;
            ymStream.setLevel(cycles64 + static_cast<uint64_t>(kYmPeriod) * made, s);
        }
        ++made;
    }
}

bool M1A::metersTick()
{
    return fx ? z20meters.tickWithSounds(*fx) : z20meters.tick();
}

void M1A::writeMeters(uint16_t lines)
{
    if (fx)
        z20meters.writeWithSounds(lines, *fx);
    else
        z20meters.write(lines);
    // Mirrors the low eight lines that z20meters now holds.
    meter.state = static_cast<uint8_t>(z20meters.last & 0xFF);
}

bool M1A::writeTriacs(uint16_t word)
{
    // An unchanged word stops here, so the triac sounds are not repeated.
    if (word == z20triacs.value)
        return false;
    z20triacs.set(word);
    triac.value = z20triacs.value;
    triac.changed = z20triacs.changed;
    if (fx && fx->groupActive(Z20CabinetEffects::kTriacs))
        fx->triacEffects(z20triacs.on, z20triacs.off);
    return true;
}

void M1A::attachEffects(Z20CabinetEffects* effects)
{
    fx = effects;
    // The callbacks below use fx without testing it, so they must be removed when it becomes null.
    if (!fx) {
        hopper.enabled = nullptr;
        hopper.event = nullptr;
        return;
    }
    hopper.enabled = [this] { return fx->groupActive(Z20CabinetEffects::kCoinsNotes); };
    hopper.event = [this](int kind) {
        if (!fx->sm)
            return;
        // The constructor gives this hopper number 1, so it uses effect 35 in slot 41 and sample
        // 34.
        const int n = hopper.number;
        if (kind == 0)
            fx->sm->playEffect(n == 0 ? 22 : 35, 40 + n);
        else if (kind == 1)
            fx->sm->playSample(n == 0 ? 21 : 34, {});
        else if (kind == 2)
            fx->sm->stopEffectSlot(40 + n);
    };
}

int32_t M1A::step()
{
    // An expired watchdog takes effect at the start of the following step, after both sample
    // channels have been stopped.
    if (wdReset) {
        wdReset = false;
        oki.stop(0, cycles64);
        oki.stop(1, cycles64);
        reset();
    }
    if (++stepCount % 50 == 0) {
        if (necMode) {
            if (necTune) {
                // The chip is brought up to the present before its busy state is tested, or the
                // end of a phrase could be missed.
                upd.runTo(cycles64);
                if (!upd.busy()) {
                    necBusy = necTune = 0;
                    firq = 1;
                }
            } else {
                necBusy = 0;
            }
        } else if (sampleTick()) {
            firq = 1;
        }
        // Counted in steps, not cycles; 1000 is a multiple of 50, so the test can sit inside this
        // block.
        if (stepCount % 1000 == 0)
            metersTick();
    }
    // 2,000 cycles are 1 ms. The excess is kept, so long steps do not slow the hopper over time.
    if (hopperAcc >= kHopperPeriod) {
        hopperAcc -= kHopperPeriod;
        hopper.tick();
    }
    if (reelTimer <= 0) {
        reelTimer += kReelTick;
        bool busy = false;
        for (int i = 0; i < 6 && !busy; ++i)
            busy =
                z20reels.r[static_cast<size_t>(i)].moving || z20reels.r[static_cast<size_t>(i)].animLeft > 0;
        if (busy) {
            if (fx)
                z20reels.settleTickWithSounds(fx->reelBounce, *fx);
            else
                z20reels.settleTick(false);
        }
    }
    if (parent) {
        uint32_t tracePc = pc & 0xFFFF;
        if (srsel && tracePc >= 0x2800 && tracePc <= 0xD0FF)
            tracePc += 0x10000;
        parent->nextTraceEntry().pc = tracePc;
    }

    // Interrupts accepted at the end of the last step cost cycles that are charged to this one;
    // irqCarry is cleared so that they are not counted twice.
    const int32_t carry = irqCarry;
    carrySum += static_cast<uint32_t>(carry);
    irqCarry = 0;
    selectReadPages();
    const int32_t c = carry + execute();
    reelTimer -= c;
    hopperAcc += c;
    if (alpha.recTimer > 0) {
        alpha.recTimer -= c;
        if (alpha.recTimer <= 0)
            alpha.commit(true);
    }
    if (watchdog > 0) {
        watchdog -= c;
        if (watchdog <= 0) {
            wdReset = true;
            if (m1aLog.on()) [[unlikely]]
                std::fprintf(stderr, "[M1A] Watchdog reset @ %04x (t=%.3f s)\n", static_cast<unsigned>(pc),
                             (parent ? parent->Total_cycles : now) / 2000000.0);
        }
    }
    // Runs before cycles64 moves on, because its level changes are stamped from the start of this
    // step.
    soundTick(c);
    cycles64 += static_cast<uint64_t>(c);
    if (oki.due(cycles64))
        oki.render(cycles64);

    // VMM is high for 1,800 cycles and low for 18,000, a period of 9.9 ms at 2 MHz. The excess
    // carries into the next phase.
    vmmCount += c;
    if (vmm) {
        if (vmmCount >= kVmmHigh) {
            vmm = 0;
            vmmCount -= kVmmHigh;
        }
    } else if (vmmCount >= kVmmLow) {
        vmm = 1;
        vmmCount -= kVmmLow;
        if (enable)
            nmiPend = 1;
    }
    if (duart.s.flags)
        duart.tick(c);
    if (datapak.timer != 0)
        datapak.tick(c);
    irq = duart.interruptPending() ? 1 : 0;
    if (parent) {
        TSystem::TraceEntry& e = parent->trace[static_cast<size_t>(parent->sts)];
        e.value16 = static_cast<uint16_t>(dd);
        e.regs = (static_cast<uint64_t>(x & 0xFFFF) << 48) | (static_cast<uint64_t>(y & 0xFFFF) << 32) |
                 (static_cast<uint64_t>(u & 0xFFFF) << 16) | (s & 0xFFFF);
    }

    // The request is dropped after one try, while firq and irq are levels and are offered again
    // each step until their source clears. A changed irqCarry is what counts as an interrupt
    // taken.
    if (nmiPend) {
        const int32_t before = irqCarry;
        takeInterrupt(1);
        nmiPend = 0;
        if (irqCarry != before)
            ++nmiTaken;
    }
    if (firq) {
        const int32_t before = irqCarry;
        takeInterrupt(2);
        if (irqCarry != before)
            ++firqTaken;
    }
    if (irq) {
        const int32_t before = irqCarry;
        takeInterrupt(3);
        if (irqCarry != before)
            ++irqTaken;
    }
    if (parent)
        parent->Total_cycles += static_cast<uint32_t>(c);
    now += static_cast<uint32_t>(c);
    z20reels.now = now;
    return c;
}

// Leaves RAM, reel positions, now and cycles64 alone, so stream times keep rising through a
// watchdog reset.
void M1A::reset()
{
    stepCount = 0;
    mc6809::reset();
    irqCarry = 0;
    pia = Z20Pia6821{};
    pia.ca2in = 1;
    pia.cb2in = 1;
    z20meters.pulsing = 0;
    z20meters.done = 0;
    z20meters.ticks.fill(0);
    meter.state = 0;
    alpha = Z20AstraAlpha{};
    alpha.resetArg = 20000;
    ym.reset();
    // Clocks the cycles still owed before the registers they depend on are cleared.
    syncAy();
    ay.reset(0);
    hopper.reset();
    duart.reset(duart.s.id);
    for (Z20I8279* c : {&io1, &io2}) {
        c->fifoInc = 0;
        c->ramInc = 0;
        c->row = 0;
        c->addr = 0;
        c->ram.fill(0);
    }
    ramen = alarmen = psurelay = watchdog = 0;
    enable = nmiPend = firq = irq = 0;
    srsel = 0;
    wdReset = false;
    necBusy = necTune = 0;
    sndCtl = 0;
    vmmCount = 0;
    page = 0;
    ymAcc = 0;
    udi = udiWork = 0x1FF;
    necResetPulse();
    lamps.reset(true);
    led.reset(true);
}
