/*
 * Emulates a 68000 board one instruction at a time, with its memory, I/O chips, reels, hoppers,
 * lamps and sound. Bus callbacks mask addresses to 24 bits and pass data accesses to the read and
 * write routines, which choose between ROM, an optional extension, RAM and the I/O blocks.
 * runInstruction is the clock: the cycles of each instruction are handed on to the devices, and
 * pending DUART interrupts are raised last. execute() wraps it in the run, stop and step states
 * kept in the parent driver. ROM has to be placed before the hard reset, and the reset before
 * running.
 */
#include "drivers/timpact.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/machineglobals.h"
#include "cpu/m68000_dasm.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Settle times by reel kind, bounce threshold, profiles: the board's own reel motion.
const std::array<int32_t, 27> kImpactReelMotion = {450000,
                                                   450000,
                                                   450000,
                                                   7,
                                                   2,
                                                   3,
                                                   Z20Reels::settleOffset(0.2f),
                                                   Z20Reels::settleOffset(-0.15f),
                                                   0,
                                                   0,
                                                   0,
                                                   140,
                                                   100,
                                                   0,
                                                   0,
                                                   0,
                                                   5,
                                                   Z20Reels::settleOffset(0.4f),
                                                   Z20Reels::settleOffset(-0.2f),
                                                   Z20Reels::settleOffset(0.1f),
                                                   Z20Reels::settleOffset(-0.05f),
                                                   0,
                                                   180,
                                                   180,
                                                   180,
                                                   180,
                                                   0};

constexpr int32_t kDatapakGap = 250000;
constexpr int32_t kAlphaBlankDelay = 100000;
// In whole cycles this is 0x06150000 / 64 = 1,594,368 per character.
constexpr int32_t kDuartCharTime = 0x06150000; // 8 bit times at 50 baud, in 1/64 cycles

const vorn::DiagText kTriggerVar("TAMB_IMPACT_TRIGGER");
const vorn::DiagText kIoLogVar("TAMB_IMPACT_IOLOG");
const vorn::DiagSwitch kVolLog("TAMB_IMPACT_VOL", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSerialLog("TAMB_IMPACT_LOG", vorn::EnvMeaning::Set);

// The variable is parsed once, on first use; unset or non-numeric text gives 0. Level 1 logs
// unmapped writes and unmapped reads inside the I/O window, and level 2 adds byte accesses to even
// I/O addresses.
int ioLogLevel()
{
    static const int level = [] {
        const auto& v = kIoLogVar.value();
        return v ? std::atoi(v->c_str()) : 0;
    }();
    return level;
}

} // namespace

// Returns a reference so that checkTrigger can disarm the trigger by storing -1. An unset
// variable, or text that does not start with a number, gives -1 from the start; "2.5" means two
// and a half emulated seconds.
double& impactTriggerSeconds()
{
    static double seconds = [] {
        const auto& v = kTriggerVar.value();
        if (!v)
            return -1.0;
        char* end = nullptr;
        const double d = std::strtod(v->c_str(), &end);
        return end == v->c_str() ? -1.0 : d;
    }();
    return seconds;
}

IMPACT::IMPACT()
{
    upd.chipHz_ = 640000;
    upd.cpuHz_ = TIMPACT::kClock;
    upd.gain_ = 1.0;
    z20hop[0].number = 1;
    z20hop[0].coinTicks = 40;
    z20hop[0].gapTicks = 80;
    z20hop[1].number = 2;
    z20hop[1].coinTicks = 25;
    z20hop[1].gapTicks = 80;
    for (Z20Hopper& h : z20hop) {
        // Both hoppers point at the same seed, so whatever one changes there the other sees. The
        // seed and the coin timings are in place before reset() runs.
        h.seed = &hopRngSeed;
        h.reset();
    }
    z20lamps.b16[0].fade = 1;
    z20lamps.reset(false);
    z20reels.useSettleTable(kImpactReelMotion);
    datapak.timeout = kDatapakGap;
}

// ---- program space: the ROM window only ----

uint8_t IMPACT::busReadProgram8(uint32_t address, uint32_t)
{
    address &= 0xFFFFFF;
    if (address < kRomSize)
        return rom[address];
    // A negative answer from the extension means it does not serve the address, and the fetch then
    // yields 0. RAM is not consulted for program fetches, and these fetches bypass the bus watch.
    if (ext) {
        const int v = ext->read8(address);
        if (v >= 0)
            return static_cast<uint8_t>(v);
    }
    return 0;
}

uint16_t IMPACT::busReadProgram16(uint32_t address, uint32_t)
{
    address &= 0xFFFFFF;
    // Both bytes must lie in ROM, so a word starting on the last ROM byte goes to the extension.
    // Words are big-endian: bytes 12 34 read as 0x1234.
    if (address + 1 < kRomSize)
        return static_cast<uint16_t>(rom[address] << 8 | rom[address + 1]);
    if (ext) {
        const int v = ext->read16(address);
        if (v >= 0)
            return static_cast<uint16_t>(v);
    }
    return 0;
}

uint32_t IMPACT::busReadProgram32(uint32_t address, uint32_t cs)
{
    // The second half is masked again inside busReadProgram16, so a long at 0xFFFFFE takes its low
    // word from address 0.
    return static_cast<uint32_t>(busReadProgram16(address, cs)) << 16 | busReadProgram16(address + 2, cs);
}

// ---- data space ----

uint8_t IMPACT::busReadData8(uint32_t address, uint32_t)
{
    address &= 0xFFFFFF;
    const uint8_t v = readByte(address);
    vorn::busWatchRead(0, 1, address, v, m68k_cpu.ppc);
    return v;
}

uint16_t IMPACT::busReadData16(uint32_t address, uint32_t)
{
    address &= 0xFFFFFF;
    const uint16_t v = readWord(address);
    vorn::busWatchRead(0, 2, address, v, m68k_cpu.ppc);
    return v;
}

uint32_t IMPACT::busReadData32(uint32_t address, uint32_t)
{
    address &= 0xFFFFFF;
    const uint32_t v = readLong(address);
    vorn::busWatchRead(0, 4, address, v, m68k_cpu.ppc);
    return v;
}

void IMPACT::busWrite8(uint32_t address, uint8_t value, uint32_t)
{
    address &= 0xFFFFFF;
    // A write is reported before it is carried out, so the watch output precedes any effect the
    // write has on a device. Reads are reported afterwards, once their value is known.
    vorn::busWatchWrite(0, 1, address, value, m68k_cpu.ppc);
    writeByte(address, value);
}

void IMPACT::busWrite16(uint32_t address, uint16_t value, uint32_t)
{
    address &= 0xFFFFFF;
    vorn::busWatchWrite(0, 2, address, value, m68k_cpu.ppc);
    writeWord(address, value);
}

void IMPACT::busWrite32(uint32_t address, uint32_t value, uint32_t)
{
    address &= 0xFFFFFF;
    vorn::busWatchWrite(0, 4, address, value, m68k_cpu.ppc);
    writeLong(address, value);
}

// Looks at memory without side effects: I/O, the extension and the watchpoints are left alone. The
// result is -1 where there is neither ROM nor RAM, and also for ROM addresses while the vector is
// still unfilled; peek8 turns that into 0.
int IMPACT::peekMemory(uint32_t address) const
{
    address &= 0xFFFFFF;
    if (address < kRomSize)
        return address < rom.size() ? rom[address] : -1;
    if (address >= kRamBase && address < kRamBase + kRamSize)
        return ram[address - kRamBase];
    return -1;
}

uint8_t IMPACT::peek8(uint32_t address)
{
    const int v = peekMemory(address);
    return v < 0 ? 0 : static_cast<uint8_t>(v);
}

// Records the last matching read and counts it even when stopping is off; only readbp makes it
// stop the machine. With mask 0xFFFFF0 and read_bp 0x400010, addresses 0x400010 to 0x40001F match.
// State 2 takes effect in execute() after the current instruction has finished.
void IMPACT::watchRead(uint32_t address, uint32_t value)
{
    TSystem& d = *parent;
    if ((address & d.read_mask) != d.read_bp)
        return;
    d.read_addr = static_cast<int32_t>(address);
    d.read_value = static_cast<int32_t>(value);
    ++d.read_count;
    if (d.readbp)
        d.state = 2;
}

// Works as watchRead does, with its own mask and address, and state 3 marks the stop as caused by
// a write.
void IMPACT::watchWrite(uint32_t address, uint32_t value)
{
    TSystem& d = *parent;
    if ((address & d.write_mask) != d.write_bp)
        return;
    d.write_addr = static_cast<int32_t>(address);
    d.write_value = static_cast<int32_t>(value);
    ++d.write_count;
    if (d.writebp)
        d.state = 3;
}

void IMPACT::unmappedRead(uint32_t address, uint32_t value)
{
    ++unmappedReads;
    TSystem& d = *parent;
    if (ioLogLevel() >= 1 && address >= kIoBase && address < kIoBase + 0x200)
        std::fprintf(stderr, "[IMPACT] Read BYTE from %08x @ %08x\n", address, m68k_cpu.ppc);
    // With errors set, an unmapped access stops the machine even if no watchpoint covers the
    // address, using the same state as a read watchpoint.
    if (d.errors) {
        d.read_addr = static_cast<int32_t>(address);
        d.read_value = static_cast<int32_t>(value);
        d.state = 2;
    }
}

void IMPACT::unmappedWrite(uint32_t address, uint32_t value)
{
    ++unmappedWrites;
    TSystem& d = *parent;
    if (ioLogLevel() >= 1)
        std::fprintf(stderr, "[IMPACT] Write BYTE %02x to %08x @ %08x\n", value & 0xFF, address,
                     m68k_cpu.ppc);
    if (d.errors) {
        d.write_addr = static_cast<int32_t>(address);
        d.write_value = static_cast<int32_t>(value);
        d.state = 3;
    }
}

uint8_t IMPACT::readByte(uint32_t address)
{
    address &= 0xFFFFFF;
    uint8_t v = 0;
    // The extension is asked once and only past the ROM, and its answer takes precedence over RAM
    // and I/O. ROM reads cannot be overridden here.
    const int fromExt = address >= kRomSize && ext ? ext->read8(address) : -1;
    if (address < kRomSize) {
        v = rom[address];
    } else if (fromExt >= 0) {
        v = static_cast<uint8_t>(fromExt);
    } else if (address >= kRamBase && address < kRamBase + kRamSize) {
        v = ram[address - kRamBase];
    } else if (address >= kIoBase && address < kIoBase + 0x200) {
        bool mapped = true;
        v = readIo(address, mapped);
        // readIo supplies a value even for a register it does not map, and that value is both
        // recorded and returned.
        if (!mapped)
            unmappedRead(address, v);
    } else {
        unmappedRead(address, 0);
    }
    watchRead(address, v);
    return v;
}

uint16_t IMPACT::readWord(uint32_t address)
{
    address &= 0xFFFFFF;
    uint16_t v = 0;
    if (address + 1 < kRomSize) {
        v = static_cast<uint16_t>(rom[address] << 8 | rom[address + 1]);
    } else if (int e = (address >= kRomSize && ext) ? ext->read16(address) : -1; e >= 0) {
        v = static_cast<uint16_t>(e);
    } else if (address >= kRamBase && address + 1 < kRamBase + kRamSize) {
        v = static_cast<uint16_t>(ram[address - kRamBase] << 8 | ram[address - kRamBase + 1]);
    } else {
        // The I/O chips answer byte reads only.
        unmappedRead(address, 0);
    }
    watchRead(address, v);
    return v;
}

uint32_t IMPACT::readLong(uint32_t address)
{
    address &= 0xFFFFFF;
    // The extension owns a long if it answers the high word; a low word it does not serve then
    // reads as 0 instead of falling back to RAM.
    if (address >= kRomSize && ext) {
        const int hi = ext->read16(address);
        if (hi >= 0) {
            const int lo = ext->read16(address + 2);
            const uint32_t v = static_cast<uint32_t>(hi) << 16 | static_cast<uint32_t>(std::max(lo, 0));
            watchRead(address, v);
            return v;
        }
    }
    uint32_t v = 0;
    if (address < kRomSize || (address >= kRamBase && address < kRamBase + kRamSize)) {
        // Reading byte by byte lets a long run over the end of its area: if the last two RAM bytes
        // are 12 34 and nothing follows, the result is 0x12340000.
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t a = address + i;
            uint8_t b = 0;
            if (a < kRomSize)
                b = rom[a];
            else if (a >= kRamBase && a < kRamBase + kRamSize)
                b = ram[a - kRamBase];
            v = v << 8 | b;
        }
    } else {
        unmappedRead(address, 0);
    }
    watchRead(address, v);
    return v;
}

void IMPACT::writeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    // The extension gets the first chance at a write, ROM addresses included. A write it takes is
    // still shown to the watchpoints but goes no further. Other writes to ROM end up as unmapped.
    if (ext && ext->write8(address, value)) {
        watchWrite(address, value);
        return;
    }
    if (address >= kRamBase && address < kRamBase + kRamSize) {
        ram[address - kRamBase] = value;
    } else if (address >= kIoBase && address < kIoBase + 0x200) {
        // Each block spans 32 bytes with one register per word. Address 0x480084 gives block 4,
        // register 2, and 0x480085 selects the same register, since bit 0 takes no part.
        const int block = static_cast<int>((address >> 5) & 15);
        const int reg = static_cast<int>((address >> 1) & 15);
        if (ioLogLevel() >= 2 && !(address & 1))
            std::fprintf(stderr, "[IMPACT] t=%u write %06x = %02x @ %06x\n", parent->Total_cycles, address,
                         value, m68k_cpu.ppc);
        if (!writeIo(block, reg, value))
            unmappedWrite(address, value);
    } else {
        unmappedWrite(address, value);
    }
    watchWrite(address, value);
}

void IMPACT::writeWord(uint32_t address, uint16_t value)
{
    address &= 0xFFFFFF;
    if (ext && ext->write16(address, value)) {
        watchWrite(address, value);
        return;
    }
    if (address >= kRamBase && address + 1 < kRamBase + kRamSize) {
        ram[address - kRamBase] = static_cast<uint8_t>(value >> 8);
        ram[address - kRamBase + 1] = static_cast<uint8_t>(value);
        watchWrite(address - kRamBase, value);
        return;
    }
    switch (address) {
    case 0x4800A0: {
        // Only bit 9 matters, and the host hears of it on a change only: 0x0200 after 0x0000 sends
        // one notification, and repeating the write sends none.
        const uint8_t bit = (value >> 9) & 1;
        if (bit != status) {
            status = bit;
            parent->notifyHostSlot(status);
        }
        break;
    }
    case 0x4800A2:
        reel1 = value;
        z20reels.driveWord(value);
        break;
    case 0x4800A4: driveReels5And6(value); break;
    case 0x4800A6: writeOutputs(value); break;
    case 0x4800A8: lampWord = value; break;
    default: unmappedWrite(address, value); break;
    }
    watchWrite(address, value);
}

void IMPACT::writeLong(uint32_t address, uint32_t value)
{
    address &= 0xFFFFFF;
    // Whether the extension takes the high word decides the whole write; the result for the low
    // word is not looked at.
    if (ext && ext->write16(address, static_cast<uint16_t>(value >> 16))) {
        ext->write16(address + 2, static_cast<uint16_t>(value));
        watchWrite(address, value);
        return;
    }
    // Bytes that would land past the end of RAM are skipped one by one, so a long at the last word
    // stores only its upper half.
    if (address >= kRamBase && address < kRamBase + kRamSize) {
        for (uint32_t i = 0; i < 4; ++i)
            if (address + i < kRamBase + kRamSize)
                ram[address + i - kRamBase] = static_cast<uint8_t>(value >> (24 - 8 * i));
        watchWrite(address - kRamBase, value);
        return;
    }
    // Outside RAM and the extension this is the one address that accepts a long. It goes to the
    // reels whole and is not split into two writeWord calls.
    if (address == 0x4800A2)
        z20reels.driveLong(value);
    else
        unmappedWrite(address, value);
    watchWrite(address, value);
}

// Bits 0-3 drive the reel at index 4 and bits 4-7 the one at index 5. The coil swap table reorders
// each nibble before the reel logic sees it.
void IMPACT::driveReels5And6(uint16_t value)
{
    reel2 = value;
    for (int i = 0; i < 2; ++i) {
        const int reel = 4 + i;
        const int pattern = Z20Reels::kCoilSwap[(value >> (4 * i)) & 15];
        Z20Reels::Reel& r = z20reels.r[static_cast<size_t>(reel)];
        if (r.kind != 3) {
            z20reels.step(reel, pattern);
            continue;
        }
        // Two-phase reels count only the two full patterns.
        if (pattern != r.lastLatch && (pattern == 6 || pattern == 9)) {
            // The floor of 1 keeps the remainders below from dividing by zero when a reel has no
            // steps.
            const int32_t steps = std::max(1, r.turnSteps());
            // Pattern 9 is odd and 6 is even, so the reel moves only when the new pattern's parity
            // differs from its position's. From position 0, pattern 9 gives 1 and then 6 gives 2.
            // This path only counts upwards, and dispPos runs the opposite way: with 20 steps,
            // position 1 is shown as 19.
            if ((r.pos ^ pattern) & 1) {
                r.pos = (r.pos + 1) % steps;
                r.dispPos = (2 * steps - r.pos) % steps;
            }
            if (r.pos == 0)
                z20reels.optos |= 1u << reel;
            else
                z20reels.optos &= ~(1u << reel);
        }
        // Partial patterns are remembered too, so going 6, 2, 6 enters the block again, but the
        // parity test stops it from counting a second step.
        r.lastLatch = static_cast<uint8_t>(pattern);
    }
}

// The matrix holds 1 for an active input while the board reads 0, hence the inversion: m[0] = 0x04
// with no stake key reads as 0xFB. Registers 10 to 15 read 0xFF, as if nothing were active.
uint8_t IMPACT::inputByte(int r) const
{
    const uint8_t* m = matrix;
    switch (r) {
    case 0: return static_cast<uint8_t>(~(m[0] | stakeKey));
    case 1: return static_cast<uint8_t>(~(m[1] | keys[0]));
    case 2: return static_cast<uint8_t>(~(m[2] | keys[1] << 4 | keys[2]));
    case 9: return static_cast<uint8_t>(~(m[9] | extraInputs << 5));
    default: return r >= 3 && r <= 8 ? static_cast<uint8_t>(~m[r]) : 0xFF;
    }
}

uint8_t IMPACT::readIo(uint32_t address, bool& mapped)
{
    const int block = static_cast<int>((address >> 5) & 15);
    const int r = static_cast<int>((address >> 1) & 15);
    uint8_t v = 0;
    mapped = true;
    switch (block) {
    case 0: v = duart.readRegister(r); break;
    case 1: v = inputByte(r); break;
    case 2:
        mapped = r == 0;
        v = mapped ? static_cast<uint8_t>(z20reels.optos) : 0;
        break;
    case 3:
        // The port inputs are worked out only when the chip is read, so this call must come before
        // ppi8255.read or the program sees old hopper levels.
        preparePpiInputs();
        v = ppi8255.read(r & 3);
        break;
    case 4:
        mapped = r == 2;
        if (mapped) {
            // The chip is brought up to the present cycle first, as its busy state depends on how
            // far it has run. Bit 0 reads 0 while it is busy.
            upd.runTo(cycles64);
            v = upd.busy() ? 0 : 1;
        }
        break;
    case 14: {
        // Registers 12, 13, 14 and 15 read matrix rows 13, 14, 11 and 12, inverted like the other
        // inputs.
        static constexpr int kRow[4] = {13, 14, 11, 12};
        mapped = r >= 12;
        v = mapped ? static_cast<uint8_t>(~matrix[kRow[r - 12]]) : 0xFF;
        break;
    }
    case 15: v = duart2.readRegister(r); break;
    default: mapped = false; break;
    }
    if (ioLogLevel() >= 2 && !(address & 1))
        std::fprintf(stderr, "[IMPACT] t=%u read %06x = %02x @ %06x\n", parent->Total_cycles, address, v,
                     m68k_cpu.ppc);
    return v;
}

// A false result makes writeByte count the write as unmapped, so a register must be refused here
// and not quietly ignored.
bool IMPACT::writeIo(int block, int reg, uint8_t value)
{
    switch (block) {
    case 0:
        duart.writeRegister(reg, value);
        duartOutputLamps();
        return true;
    case 3: writePpi(reg & 3, value); return true;
    case 4:
        if (reg > 1)
            return false;
        writeSound(reg, value);
        return true;
    case 5:
        // Only registers 5 to 7 take bytes. Registers 0 to 4 of this block are the output words at
        // 0x4800A0 to 0x4800A8, which writeWord handles.
        if (reg < 5 || reg > 7)
            return false;
        writeLamps(reg, value);
        return true;
    case 15: duart2.writeRegister(reg, value); return true;
    default: return false;
    }
}

void IMPACT::duartOutputLamps()
{
    // Output bits 0 and 1 are no lamps: a change in those alone returns here and leaves op_changed
    // set. Otherwise bits 2-7 move down, so op = 0x0C gives inhibits 0x03 on the lamps from 256.
    if (!(duart.s.op_changed & 0xFC))
        return;
    inhibits = static_cast<uint8_t>(duart.s.op >> 2);
    z20lamps.setBits(inhibits, 256, 8);
    duart.s.op_changed = 0;
}

void IMPACT::preparePpiInputs()
{
    Z20Hopper& h1 = z20hop[0];
    // An idle hopper reads 1; once its motor runs or is forced, the line follows the coin optic.
    const uint8_t sense1 = (!h1.motor && !h1.forced) ? 1 : (h1.coinInOptic ? 1 : 0);
    h1.lastSense = sense1;
    // With no SEC unit fitted the line rests at 1.
    const uint8_t secLine = secFitted ? static_cast<uint8_t>(sec.dataOut & 1) : 1;
    const uint8_t sense2 = z20hop[1].senseBit(3, optionFlags == 0x40);
    ppi8255.portb_in = static_cast<uint8_t>(sense1 | secLine << 2 | sense2 | 0xE0);
    ppi8255.portc_in = static_cast<uint8_t>((~matrix[10] & 0x20) | (optionFlags & 0xFF));
}

void IMPACT::writePpi(int reg, uint8_t value)
{
    // The ports are compared before and after the write, so the display and the hoppers react only
    // when one of their own pins changes, whichever chip register caused it.
    const uint8_t oldA = ppi8255.porta;
    const uint8_t oldC = ppi8255.portc;
    ppi8255.write(reg, value);
    const uint8_t a = ppi8255.porta;
    const uint8_t c = ppi8255.portc;
    if ((oldC ^ c) & 0x07) {
        const int clock = c & 1, data = (c >> 1) & 1, enable = (c >> 2) & 1;
        if (!enable) {
            // alphaPor makes the display's shift state restart once per low period of the enable
            // line. Later writes in that period only follow the clock level, so lastClk is current
            // when the line rises again.
            if (alphaPor) {
                z20alpha.cursor = 15;
                z20alpha.shift = 0;
                z20alpha.bits = 0;
                z20alpha.digits = 16;
            }
            alphaPor = 0;
            z20alpha.lastClk = static_cast<uint8_t>(clock);
        } else {
            alphaPor = 1;
            z20alpha.enabled = 1;
            const uint8_t before = z20alpha.brightness;
            z20alpha.clockBit(clock, data, static_cast<int32_t>(parent->Total_cycles));
            if (z20alpha.brightness != before)
                alphaRecBright = z20alpha.brightness;
        }
    }
    // The mask 0xC5 selects bits 0, 2, 6 and 7: bit 0 runs hopper 1, bit 2 or 6 runs hopper 2, and
    // bit 7 forces both. Option bits 0x40 and 0x10 cut off hopper 1 and hopper 2 respectively.
    if ((oldA ^ a) & 0xC5) {
        const bool forced = (a & 0x80) != 0;
        if (!(optionFlags & 0x40))
            z20hop[0].setMotor((a & 1) != 0, forced);
        if (!(optionFlags & 0x10))
            z20hop[1].setMotor((a & 0x44) != 0, forced);
    }
}

void IMPACT::writeSound(int reg, uint8_t value)
{
    // The chip must catch up before anything changes; otherwise the new data, bank, reset or gain
    // would apply to time that has already passed.
    upd.runTo(cycles64);
    if (reg == 0) {
        upd.setData(value);
        upd.startPulse();
        return;
    }
    // Bits 1-2 choose a 128 KiB bank: value 0x04 gives bank 2, base 0x40000.
    upd.bankBase_ = static_cast<uint32_t>((value >> 1) & 3) << 17;
    const uint8_t resetLine = value & 1;
    if (upd.reset_ && !resetLine) {
        upd.setReset(0);
        upd.updateOutput();
    } else {
        upd.setReset(resetLine);
    }
    // X9C103: a falling chip select (bit 4) with INC (bit 6) low moves the wiper; bit 5 is U/D.
    if ((volLatch & 0x10) && !(value & 0x50)) {
        // The wiper stops at 0 and 99 and does not wrap. Gain rises evenly from 0 to 0.5, so wiper
        // 50 gives about 0.2525.
        const bool up = (value & 0x20) != 0;
        wiper = std::clamp(wiper + (up ? 1 : -1), 0, 99);
        upd.setGain(wiper * 0.5 / 99);
        if (kVolLog.on())
            std::printf("[impact] X9C103 %s -> wiper %d at cycle %llu\n", up ? "up" : "down", wiper,
                        static_cast<unsigned long long>(cycles64));
    }
    // Kept for the next write, which needs the earlier chip select level to recognise a falling
    // edge.
    volLatch = value & 0xF0;
}

void IMPACT::writeLamps(int reg, uint8_t value)
{
    if (reg == 5) {
        segLatch = value;
        return;
    }
    if (reg == 6) {
        // A brightness written while one column is strobed is stored for the next, and the level
        // in use comes from the slot of the current column. The low nibble scales it: 0 gives 90
        // and 15 gives 90 + 165 = 255.
        lampBright[static_cast<size_t>((source + 1) & 15)] = value;
        lampLevel = static_cast<uint8_t>(90 + 11 * (lampBright[static_cast<size_t>(source & 15)] & 15));
        return;
    }
    const uint32_t now = parent->Total_cycles;
    Z20Lamps::Block16& b = z20lamps.b16[0];
    // Bit 4 starts a strobe. The lamp word and the segment latch must already be written, because
    // both are used here for the newly selected column.
    if (value & 0x10) {
        source = value & 15;
        z20lamps.recordStrobeEdge(0, source, lampWord, now, lampLevel);
        z20led.writeDigit(segLatch, source);
        return;
    }
    // Bit 4 low ends a strobe. Gaps of 100 cycles or fewer leave the period and strobe time as
    // they were, though b.last still moves on.
    if (now - b.last > 100) {
        b.period = now - b.last;
        b.strobeTime[static_cast<size_t>(source)] = now;
        if (b.strobe == source && b.count == 8 && !b.superBright) {
            // The other end of the single-column case: when strobeColumn reports true, all sixteen
            // digits are blanked.
            if (z20lamps.strobeColumn(0))
                for (int d = 0; d < 16; ++d)
                    z20led.writeDigit(0, d);
        }
    }
    b.last = now;
}

void IMPACT::writeOutputs(uint16_t value)
{
    const uint16_t old = lastA6;
    const uint8_t porta = ppi8255.porta;
    // Bit 4 is the payout enable. A motor needs both this bit and its port A bit, so dropping the
    // enable stops a hopper whose port A bit is still set.
    if ((old ^ value) & 0x10) {
        payenA6 = (value >> 4) & 1;
        const bool forced = (porta & 0x90) != 0;
        if (!(optionFlags & 0x40))
            z20hop[0].setMotor(payenA6 && (porta & 1), forced);
        if (!(optionFlags & 0x10))
            z20hop[1].setMotor(payenA6 && (porta & 0x44), forced);
    }
    if ((old ^ value) & 0x1F) {
        payNibble = value & 15;
        // With the enable low all four triacs count as off, whatever the nibble holds. Going from
        // 0x11 to 0x13 gives before = 1 and next = 3, so only triac bit 1 is reported as newly on.
        const uint16_t next = payenA6 ? payNibble : 0;
        const uint16_t before = triacBank.value;
        triacBank.set(next);
        triacChanged = static_cast<uint16_t>(before ^ next);
        triacValue = next;
        if (fx && fx->groupActive(Z20CabinetEffects::kTriacs))
            fx->triacEffects(next & ~before, before & ~next);
    }
    payslide = (value & 0x10) && (value & 15);
    // Bits 10-15 have two uses. Without a SEC unit they are six meter lines, and DUART input 4
    // reads low while a meter is active. With one, bits 10 and 11 are its inverted serial lines
    // and bit 15 resets it.
    if (!secFitted) {
        writeMeters(static_cast<uint16_t>((value >> 10) & 0x3F));
        setDuartInputs(static_cast<uint8_t>(z20meters.active ? duart.s.ip & ~0x10 : duart.s.ip | 0x10));
    } else if ((old ^ value) & 0x8C00) {
        if (value & 0x8000)
            sec.reset(0);
        sec.receiveByte(!(value & 0x0800), !(value & 0x0400), static_cast<int32_t>(parent->Total_cycles));
    }
    lastA6 = value;
}

void IMPACT::setDuartInputs(uint8_t ip)
{
    // Inputs 0-3 have change detection: enabled in ACR they raise the input-change interrupt,
    // and IPCR's high nibble latches which of them changed.
    const uint8_t delta = static_cast<uint8_t>(ip ^ duart.s.ip);
    if ((delta & 0x0F & duart.s.acr) != 0)
        duart.s.isr |= 0x80;
    duart.s.ipcrDelta |= static_cast<uint8_t>((delta & 0x0F) << 4);
    duart.s.ip = ip;
    duart.s.ipLast = ip;
}

void IMPACT::writeMeters(uint16_t lines)
{
    if (fx)
        z20meters.writeWithSounds(lines, *fx);
    else
        z20meters.write(lines);
}

void IMPACT::pulseMeters()
{
    if (fx)
        z20meters.tickWithSounds(*fx);
    else
        z20meters.tick();
}

void IMPACT::resetDuarts()
{
    uint32_t id = 1;
    for (Z20Duart68681* d : {&duart, &duart2}) {
        d->reset(id++);
        // These values are written after reset() so that they are the ones that stand. The
        // character time serves until the program sets a baud rate.
        d->s.mr1 = {0, 0};
        d->s.queueDelay = {0, 0};
        d->s.clk64 = kDuartClock64;
        d->s.charTime = {kDuartCharTime, kDuartCharTime};
    }
    duart.s.ip = duart.s.ipLast = 0x30;
    // All four change bits of the first DUART start out set, so its inputs look as if they had
    // just changed.
    duart.s.ipcrDelta = 0xF0;
    duart2.s.ip = 0x20;
    duart2.s.ipLast = 0x0F;
}

// The 68000's RESET instruction resets outside devices and lets the processor carry on. Here that
// covers both DUARTs and the display's shift state; characters already shown stay.
void IMPACT::onResetInstruction()
{
    resetDuarts();
    z20alpha.cursor = 15;
    z20alpha.digits = 16;
    z20alpha.shift = 0;
    z20alpha.bits = 0;
}

void IMPACT::queueSspReply(const uint8_t* bytes, int length)
{
    // checkTrigger sends on the same channel with this flag at 0, so each sender sets it before
    // queueing its bytes.
    duart.s.queueEscB = 1;
    duart.s.queueEscPendB = 0;
    for (int i = 0; i < length; ++i)
        duart.queueByte(1, bytes[i]);
}

void IMPACT::attachSoundEffects(Z20CabinetEffects* effects)
{
    fx = effects;
    for (Z20Hopper& h : z20hop) {
        // Null detaches the sounds. The callbacks below hold the raw pointer, so this has to be
        // called with null before the effects object goes away.
        if (!effects) {
            h.enabled = nullptr;
            h.event = nullptr;
            continue;
        }
        h.enabled = [effects] { return effects->sm && effects->groupActive(Z20CabinetEffects::kCoinsNotes); };
        // Hopper 1 has the first motor and coin sounds, hopper 2 the second ones.
        const int n = h.number;
        h.event = [effects, n](int kind) {
            // The sound manager is looked up at each event, since it may be missing at that
            // moment. Kind 0 starts the motor sound in slot 41 or 42 by hopper number, kind 1
            // plays one coin, and kind 2 stops that same slot.
            Z20SoundManager* sm = effects->sm;
            if (!sm)
                return;
            if (kind == 0)
                sm->playEffect(n > 1 ? 35 : 22, 40 + n);
            else if (kind == 1)
                sm->playSample(n > 1 ? 34 : 21, {});
            else if (kind == 2)
                sm->stopEffectSlot(40 + n);
        };
    }
}

void IMPACT::fillSound(int16_t* out, int count)
{
    if (count <= 0)
        return;
    if (mixScratch.size() < static_cast<size_t>(count))
        mixScratch.resize(static_cast<size_t>(count));
    // The scratch buffer is reused between calls and only ever grows, so old samples must be
    // cleared first.
    std::fill_n(mixScratch.begin(), count, 0);
    upd.runTo(cycles64);
    upd.stream.render(mixScratch.data(), count, cycles64);
    // Samples are summed at full int width and limited here: 40000 becomes 32767 instead of
    // wrapping to a negative value.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::clamp(mixScratch[static_cast<size_t>(i)], -32768, 32767));
}

void IMPACT::checkTrigger()
{
    double& at = impactTriggerSeconds();
    if (at < 0 || at * TIMPACT::kClock > static_cast<double>(cycles64))
        return;
    // Disarmed before a channel is looked for, so the trigger fires once even when no channel runs
    // at 1200 baud.
    at = -1;
    ++triggerSends;
    Z20Duart68681* target = nullptr;
    int channel = 0;
    // Channel B of the first DUART is preferred; channel A of the second is tried only if that one
    // is not at 1200 baud. The receiver must be enabled for the text to be queued.
    if (duart.s.baud[1] == 1200) {
        target = &duart;
        channel = 1;
    } else if (duart2.s.baud[0] == 1200) {
        target = &duart2;
    }
    if (target && target->s.rxEnabled[static_cast<size_t>(channel)]) {
        if (target == &duart)
            duart.s.queueEscB = 0;
        for (uint8_t b : {'C', 'R', 'K', '\r', '\n'})
            target->queueByte(channel, b);
        target->s.queueDelay[static_cast<size_t>(channel)] = 0;
    }
    std::fprintf(stderr,
                 "[IMPACT] t=%.4f Send Trigger: %s (DUART 1 channel B %d baud, DUART 2 channel A %d baud)\n",
                 static_cast<double>(cycles64) / TIMPACT::kClock,
                 target ? "CRK queued" : "no channel at 1200 baud", duart.s.baud[1], duart2.s.baud[0]);
}

void IMPACT::housekeeping()
{
    checkTrigger();
    if (ssp.changed) {
        ssp.changed = 0;
        // Lamps 264-271 follow the eight that duartOutputLamps sets. The low bits carry the SSP
        // inhibits, and bit 7 is also set while its display is on.
        z20lamps.setBits(static_cast<uint32_t>((ssp.displayOn ? 0x80 : 0) | (ssp.inhibits & 0xFF)), 264, 8);
    }
    if (++meterCnt >= kMeterTicks) {
        meterCnt = 0;
        pulseMeters();
    }
}

// With full false, as for a single debugger step, coin release, housekeeping and reel settling are
// left out, while hoppers, DUARTs, sound and the cycle counters still advance.
uint32_t IMPACT::runInstruction(bool full)
{
    TSystem& d = *parent;
    if (full) {
        if (++refresh >= kCoinPulseSteps) {
            refresh = 0;
            // The host's coin pattern is let go when its timer passes 15.
            if (coinTimer && *coinTimer > 0 && --*coinTimer == 15 && coinTag)
                matrix[9] = static_cast<uint8_t>(matrix[9] & ~*coinTag);
        }
    }
    d.sts = (d.sts + 1) % TSystem::kTraceEntries;
    // The trace is written before execution, so its newest entry names the instruction about to
    // run, even if that one stops the machine.
    d.trace[d.sts].pc = m68k_cpu.pc;
    if (full && meterAcc >= kHousekeeping) {
        // The interval is subtracted and not zeroed, which carries the overshoot of a long
        // instruction into the next interval and keeps the average rate right.
        meterAcc -= kHousekeeping;
        housekeeping();
    }
    const uint32_t ret = mc68000::execute();
    const int32_t cycles = static_cast<int32_t>(ret);
    if (full)
        meterAcc += cycles;
    if (z20alpha.recTimer > 0) {
        z20alpha.recTimer -= cycles;
        if (z20alpha.recTimer < 1)
            z20alpha.commit(true);
    }
    // The hoppers get at most one tick per instruction; cycles left over stay in the accumulator.
    hopperAcc += cycles;
    if (hopperAcc >= kHopperTick) {
        hopperAcc -= kHopperTick;
        for (Z20Hopper& h : z20hop)
            h.tick();
    }
    d.Total_cycles += ret;
    cycles64 += ret;
    // cycles64 already includes this instruction, so the sound chip runs to its end and not to its
    // start.
    upd.runTo(cycles64);
    if (full)
        z20reels.now = static_cast<uint32_t>(cycles64);
    if (datapak.timer > 0)
        datapak.tick(cycles);
    if (duart.s.flags)
        duart.tick(cycles);
    if (duart2.s.flags)
        duart2.tick(cycles);
    if (full) {
        reelTickLeft -= cycles;
        if (reelTickLeft < 1) {
            // Adding the period keeps the overshoot: a count of -3 makes the next interval three
            // cycles shorter.
            reelTickLeft += kReelTick;
            if (z20reels.active) {
                if (fx)
                    z20reels.settleTickWithSounds(true, *fx);
                else
                    z20reels.settleTick(true);
            }
        }
    }
    // Checked after both DUARTs have ticked, so an event caused by this instruction's cycles is
    // raised now and not one instruction later.
    if (duart.interruptPending() || duart2.interruptPending())
        raiseInterrupt(kDuartLevel, kDuartVector);
    if (ext)
        ext->advance(cycles);
    return ret;
}

// State 0 runs and 1 steps once. States 2, 3 and 4 tell why the machine stopped and last for one
// call before becoming 10, which idles. State 5 resets and runs, and 6 resumes. Calls that execute
// nothing return 0 cycles.
uint32_t IMPACT::execute()
{
    TSystem& d = *parent;
    switch (d.state) {
    case 0: {
        const uint32_t ret = runInstruction(true);
        // The breakpoint is compared after the instruction, so the machine stops before running
        // the one at bp. A read stop already recorded keeps its own state.
        if (d.state != 2 && m68k_cpu.pc == d.bp)
            d.state = 4;
        return ret;
    }
    case 1: {
        const uint32_t ret = runInstruction(false);
        d.state = 10;
        return ret;
    }
    case 2:
    case 3:
    case 4: d.state = 10; return 0;
    case 5:
        parent->hard_reset();
        d.state = 0;
        return 0;
    case 6:
        // Resuming goes to the attached driver if there is one, and to this driver otherwise.
        if (MachineGlobals& g = machineGlobals(); g.attachedDriver && *g.attachedDriver)
            (*g.attachedDriver)->state = 0;
        else
            d.state = 0;
        return 0;
    default: return 0;
    }
}

// ---- the driver ----

TIMPACT::TIMPACT(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board.parent = this;
    board_type = 4;
    Suspended = false;
    IMPACT& b = board;
    // The callbacks hold a reference to the board inside this driver, so the driver must stay at
    // the same address for as long as they can be called.
    b.duart.transmit[0] = [&b](uint8_t byte) {
        if (kSerialLog.on())
            std::fprintf(stderr, "[IMPACT] t=%u TX A %02x (pos %u)\n", b.parent->Total_cycles, byte,
                         b.datapak.count);
        b.datapak.receiveByte(byte, static_cast<int32_t>(b.parent->Total_cycles));
        // Each byte reaches the datapak whatever the protocol. Protocol 2 simply echoes it to the
        // receiver, while protocol 1 takes its answers from replyCallback below.
        if (b.protocol == 2)
            b.duart.queueByte(0, byte);
    };
    b.duart.transmit[1] = [&b](uint8_t byte) {
        // The baud rate tells what is on channel B: at 9600 bytes go to the SSP device, at 1200
        // they are only logged, and at other rates they are dropped.
        if (b.duart.s.baud[1] == 9600)
            b.ssp.receive(byte, b.parent->Total_cycles);
        else if (b.duart.s.baud[1] == 1200 && kSerialLog.on())
            std::fprintf(stderr, "[IMPACT] t=%u Duart RxB %02x %c\n", b.parent->Total_cycles, byte,
                         byte >= 32 && byte <= 126 ? byte : '.');
    };
    b.ssp.send = [&b](const uint8_t* bytes, int length) { b.queueSspReply(bytes, length); };
    b.datapak.replyCallback = [&b](uint8_t byte) {
        if (b.protocol != 1)
            return;
        if (kSerialLog.on())
            std::fprintf(stderr, "[IMPACT] t=%u datapak -> RX A %02x\n", b.parent->Total_cycles, byte);
        b.duart.queueByte(0, byte);
    };
    b.z20alpha.recBright = -1;
}

TIMPACT::~TIMPACT() = default;

std::vector<int64_t> TIMPACT::placeRoms(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<int64_t> dropped(images.size(), 0);
    std::vector<uint8_t>& rom = board.rom;
    // Sizing the vector to the full window is what lets the bus routines index rom without
    // checking its length, so this must run before the processor does.
    rom.assign(IMPACT::kRomSize, 0xFF);
    if (images.empty())
        return dropped;
    const size_t n = images.size();
    uint64_t unit = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::vector<uint8_t>& img = images[i];
        // An empty image is skipped but keeps its position, so the images after it do not change
        // places between even and odd.
        if (img.empty())
            continue;
        if (unit == 0)
            unit = img.size();
        total += img.size();
        for (uint64_t k = 0; k < img.size(); ++k) {
            // Several images are taken as even and odd byte pairs, with the first non-empty size
            // as the unit. With a unit of 0x20000, byte 1 of image 0 goes to 2, byte 0 of image 1
            // to 1, and byte 0 of image 2 to 0x40000. A single image is placed straight.
            const uint64_t a = n > 1 ? (i % 2) + (i / 2) * 2 * unit + 2 * k : k;
            if (a < IMPACT::kRomSize)
                rom[a] = img[k];
            else
                ++dropped[i];
        }
    }
    (void)total; // the rest of the window stays 0xFF from the fill above
    return dropped;
}

void TIMPACT::load_intelhex()
{
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::string> names;
    if (ROMList) {
        for (const std::string& name : *ROMList) {
            std::filesystem::path p =
                romFolder.empty() ? std::filesystem::path(name) : std::filesystem::path(romFolder) / name;
            std::ifstream in(p, std::ios::binary);
            // An unreadable file still adds an empty image, which keeps images, names and drop
            // counts on the same index.
            images.emplace_back(in ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})
                                   : std::vector<uint8_t>{});
            names.push_back(name);
        }
    }
    const std::vector<int64_t> dropped = placeRoms(images);
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i] <= 0)
            continue;
        char line[512];
        std::snprintf(line, sizeof line,
                      "[IMPACT] %s: %lld bytes fall outside the 1 MB ROM window (0x000000-0x0FFFFF) and were "
                      "not loaded",
                      names[i].c_str(), static_cast<long long>(dropped[i]));
        std::fprintf(stderr, "%s\n", line);
        messages.emplace_back(line);
    }
    std::ifstream ramFile(ramFilePath(), std::ios::binary);
    // A missing file leaves the RAM as it was, and a short one replaces only the beginning.
    if (ramFile)
        ramFile.read(reinterpret_cast<char*>(board.ram.data()),
                     static_cast<std::streamsize>(board.ram.size()));
}

std::string TIMPACT::ramFilePath() const
{
    const std::string& base = fileStem();
    const size_t dot = base.rfind('.');
    // The last extension is swapped: "game.dat" becomes "game.ram".
    if (dot != std::string::npos)
        return base.substr(0, dot + 1) + "ram";
    // No '.': the RAM file still belongs in the game's folder, never the working directory.
    return (std::filesystem::path(basePath()) / "ram").string();
}

void TIMPACT::notifyHostSlot(int s)
{
    TSystem::notifyHost(this, s << 4);
}

void TIMPACT::hard_reset()
{
    IMPACT& b = board;
    b.lastA6 = 0;
    b.meterAcc = 0;
    b.hopperAcc = 0;
    b.refresh = 0;
    // A 68000 fetches its stack pointer and start address from the bottom of memory at reset, so
    // the ROM must be in place by now. The contents of RAM are not cleared here.
    b.reset();
    clearMeterPulses(b.z20meters);
    b.resetDuarts();
    b.sec.reset(0);
    b.ssp.reset();
    // The VFD: cursor 15, 16 digits, blank; a blank that differs from what is shown appears
    // after the display's power-on delay.
    Z20AstraAlpha& a = b.z20alpha;
    a.cursor = 15;
    a.digits = 16;
    a.shift = 0;
    a.bits = 0;
    a.lastClk = 0;
    a.brightness = 0;
    a.resetArg = kAlphaBlankDelay;
    // A display change that was still waiting is committed at once, after the characters have been
    // blanked, so the old text does not appear.
    const bool pending = a.changed != 0;
    a.chars.fill(' ');
    if (pending)
        a.commit(true);
    else if (a.chars != a.shown)
        a.recTimer = kAlphaBlankDelay;
    b.ppi8255.reset();
    b.ppi8255.portc_in = 0xF0;
    for (Z20Hopper& h : b.z20hop)
        h.reset();
    // Board time returns to 0 together with the sound chip's restart; the two must agree because
    // later runTo calls pass cycles64.
    b.cycles64 = 0;
    b.upd.restart();
    b.upd.bankBase_ = 0;
    b.upd.installRom(b.updRom.empty() ? nullptr : b.updRom.data(), b.updRom.size());
    b.upd.updateOutput();
    // Chip select starts out high, so the first write that lowers it together with INC counts as a
    // wiper step.
    b.volLatch = 0xF0;
    b.wiper = 0;
    b.upd.setGain(0.5);
    b.reelTickLeft = IMPACT::kReelTick;
    b.payenA6 = 0;
    b.payNibble = 0;
    b.triacValue = 0;
    b.triacChanged = 0;
    b.triacBank.value = b.triacBank.on = b.triacBank.off = b.triacBank.changed = 0;
    b.triacBank.state.fill(0);
    b.inhibits = 0;
    b.lampWord = 0;
    b.lampBright.fill(0);
    b.alphaRecBright = -1;
    // Set so that the first write with the display's enable low restarts its shift state.
    b.alphaPor = 1;
    b.z20lamps.reset(true);
    b.z20led.reset(true);
}

int TIMPACT::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const uint32_t length = board.disassemble(address, line);
    // Long text is cut to fit and still terminated. A null text is allowed and leaves just the
    // length.
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return static_cast<int>(length);
}

void TIMPACT::clearNvram()
{
    std::fill(board.ram.begin(), board.ram.end(), 0);
}

// Of each group of sixteen lamps the first six light two reels, three rows each, counted from row
// 2 down to 0. Lamp 20 has b = 4, giving reel 1 + 2 = 3 and row 2 - 1 = 1. When the result is
// false, reel and row are left unchanged.
bool TIMPACT::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp < 0 || lamp > 47)
        return false;
    const int b = lamp % 16;
    if (b >= 6)
        return false;
    reel = b / 3 + (lamp / 16) * 2;
    row = 2 - (b % 3);
    return true;
}
