// The MPU5 board's bus: chip select 0 the program ROM, 1 the I/O page (DUART and ASIC), 2 and 3
// the RAM; the ASIC's lamp, LED, meter, coin and sound-command registers; the Barbus frames the
// board decodes itself.
#include "base/buswatch.h"
#include "base/crc16.h"
#include "base/diagswitch.h"
#include "base/writewatch.h"
#include "drivers/firstgenrun.h"
#include "drivers/tmpu5.h"

#include <algorithm>
#include <cstdio>

namespace {

const vorn::DiagSwitch kBarbusLog("MPU5_BARBUS", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSecLog("SEC_LOG", vorn::EnvMeaning::Set);

// Handed to the write watch by watchWrite as a plain function with the board as its argument. The
// read goes through busReadData32, so it is itself reported to the read watches. The 5 is the
// 68000 function code for supervisor data.
uint32_t readLongForWatch(void* board, uint32_t address)
{
    auto* b = static_cast<MPU5*>(board);
    return b->busReadData32(address, b->chipSelect(address, 5));
}

} // namespace

uint32_t MPU5::ioBase() const
{
    // Taken from the chip-select register on each use, so the I/O page follows when the program
    // moves it; the low eight bits are cleared because the page is 256 bytes.
    return sim40.cs1baaddr & ~0xFFu;
}

uint32_t MPU5::ramRead(uint32_t a, int size) const
{
    uint32_t v = 0;
    // Big-endian, with each byte masked separately, so a read across the end of RAM continues at
    // its start. The mask needs kRamSize to be a power of two.
    for (int i = 0; i < size; ++i)
        v = v << 8 | ram[(a + static_cast<uint32_t>(i)) & (kRamSize - 1)];
    return v;
}

void MPU5::ramWrite(uint32_t a, int size, uint32_t v)
{
    // Goes from the last byte back while the value shifts down: 0x1234 puts 0x34 at a + 1 and then
    // 0x12 at a.
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        ram[(a + static_cast<uint32_t>(i)) & (kRamSize - 1)] = static_cast<uint8_t>(v);
}

// ---- program space: ROM and RAM only ---------------------------------------------------------

uint8_t MPU5::busReadProgram8(uint32_t a, uint32_t cs)
{
    // cs counts from 1, so 1 is chip select 0, the ROM, and 4 is chip select 3. The I/O page and
    // cs 3 read as 0 in program space, whereas the data reads accept both 3 and 4 as RAM.
    if (cs == 1)
        return rom[a & (kRomSize - 1)];
    return cs == 4 ? ram[a & (kRamSize - 1)] : 0;
}

uint16_t MPU5::busReadProgram16(uint32_t a, uint32_t cs)
{
    return static_cast<uint16_t>(busReadProgram8(a, cs) << 8 | busReadProgram8(a + 1, cs));
}

uint32_t MPU5::busReadProgram32(uint32_t a, uint32_t cs)
{
    return static_cast<uint32_t>(busReadProgram16(a, cs)) << 16 | busReadProgram16(a + 2, cs);
}

uint16_t MPU5::busReadOpcode16(uint32_t a, uint32_t cs)
{
    if (cs == 1) {
        // Clearing bit 0 keeps o + 1 inside the ROM even at its last word.
        const uint32_t o = a & (kRomSize - 1) & ~1u;
        return static_cast<uint16_t>(rom[o] << 8 | rom[o + 1]);
    }
    return busReadProgram16(a, cs);
}

// ---- data space ----------------------------------------------------------------------------------

void MPU5::checkWatch(bool write, uint32_t address, uint32_t value)
{
    if (write)
        firstgen::watchWrite(*parent, address, value);
    else
        firstgen::watchRead(*parent, address, value);
}

uint8_t MPU5::busReadData8(uint32_t a, uint32_t cs)
{
    // Unmapped byte reads give 0xFF, while the wider reads below start from 0.
    uint8_t v = 0xFF;
    switch (cs) {
    case 1: v = rom[a & (kRomSize - 1)]; break;
    case 2:
        // Reading a device register can change it, so it is read once and the log and watches
        // share that value.
        v = readIo(a);
        if (ioLog)
            logIoRead(a, v);
        break;
    case 3:
    case 4: v = ram[a & (kRamSize - 1)]; break;
    default: break;
    }
    vorn::busWatchRead(0, 1, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

uint16_t MPU5::busReadData16(uint32_t a, uint32_t cs)
{
    // Stays 0 for the I/O page as well: a word read there does not touch the DUART or the ASIC.
    uint16_t v = 0;
    if (alignLog && (a & 1) != 0)
        logMisaligned(2, a, cs);
    if (cs == 1)
        v = static_cast<uint16_t>(rom[a & (kRomSize - 1)] << 8 | rom[(a + 1) & (kRomSize - 1)]);
    else if (cs == 3 || cs == 4)
        v = static_cast<uint16_t>(ramRead(a, 2));
    vorn::busWatchRead(0, 2, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

uint32_t MPU5::busReadData32(uint32_t a, uint32_t cs)
{
    uint32_t v = 0;
    if (alignLog && (a & 3) != 0)
        logMisaligned(4, a, cs);
    if (cs == 1) {
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | rom[(a + i) & (kRomSize - 1)];
    } else if (cs == 3 || cs == 4) {
        v = ramRead(a, 4);
    }
    vorn::busWatchRead(0, 4, a, v, pc());
    checkWatch(false, a, v);
    return v;
}

void MPU5::logMisaligned(int size, uint32_t address, uint32_t cs)
{
    // Each access size has its own allowance of 40 lines, so a flood of one does not hide the
    // other.
    int32_t& lines = size == 2 ? alignLines16 : alignLines32;
    if (lines >= 40)
        return;
    ++lines;
    std::fprintf(stderr, "AE%d pc=0x%x addr=0x%x cs=%d\n", size * 8, pc(), address, static_cast<int>(cs));
}

void MPU5::logIoRead(uint32_t address, uint8_t value)
{
    // Offset and value form one key, so offset 0xE1 reading 0x04 is 0xE104 and is printed the
    // first time only; after 400 different pairs the log stops.
    const size_t pair = (address & 0xFFu) << 8 | value;
    if (ioPairs >= 400 || ioSeen.test(pair))
        return;
    ioSeen.set(pair);
    ++ioPairs;
    std::fprintf(stderr, "[IO rd %02X = %02X pc %06X]\n", address & 0xFFu, value, pc());
}

void MPU5::watchWrite(uint32_t a, int size, uint32_t v)
{
    // The write methods call this before they store, so a watch that reads memory back from here
    // still sees the old contents.
    vorn::busWatchWrite(0, size, a, v, pc());
    vorn::writeWatchCheck(pc(), a, size, v, m68k_cpu.ar[7], &readLongForWatch, this);
}

void MPU5::busWrite8(uint32_t a, uint8_t v, uint32_t cs)
{
    watchWrite(a, 1, v);
    if (cs == 2)
        writeIo(a, v);
    else if (cs == 3 || cs == 4)
        ram[a & (kRamSize - 1)] = v;
    checkWatch(true, a, v);
}

void MPU5::busWrite16(uint32_t a, uint16_t v, uint32_t cs)
{
    watchWrite(a, 2, v);
    if (cs == 3 || cs == 4) {
        ramWrite(a, 2, v);
    } else if (cs == 2 && a - ioBase() >= 0xF0 && a - ioBase() <= 0xFF && z20asic.statusChanged) {
        // A word write in the ASIC range stores no register; it passes on a status change still
        // pending. The flag is cleared first so that the change is passed on once. Addresses below
        // the page wrap to large unsigned offsets and fail the range test.
        z20asic.statusChanged = 0;
        parent->notifyHostSlot(z20asic.status);
    }
    checkWatch(true, a, v);
}

void MPU5::busWrite32(uint32_t a, uint32_t v, uint32_t cs)
{
    watchWrite(a, 4, v);
    if (cs == 3 || cs == 4) {
        ramWrite(a, 4, v);
    } else if (cs == 2 && a - ioBase() >= 0xF0 && a - ioBase() <= 0xFF && z20asic.statusChanged) {
        z20asic.statusChanged = 0;
        parent->notifyHostSlot(z20asic.status);
    }
    checkWatch(true, a, v);
}

uint8_t MPU5::peek8(uint32_t address)
{
    // The processor's own module registers come first, because they are not behind a chip select.
    if (inWindow(address, 5))
        return mc68340::peek8(address);
    const uint32_t cs = chipSelect(address, 5);
    switch (cs) {
    case 1: return rom[address & (kRomSize - 1)];
    case 3:
    case 4: return ram[address & (kRamSize - 1)];
    case 2: {
        const uint32_t off = address - ioBase();
        // The peek flag keeps the hopper inputs and the stored sound status as they are.
        if (off >= 0xF0 && off <= 0xFF)
            return readAsic(static_cast<int>(off & 15), true);
        if (off >= 0xE0 && off <= 0xEF) {
            // The DUART's stored registers: no FIFO pop, no status cleared.
            const auto& s = duart.s;
            // Registers 8 to 15 belong to the second channel, so r >> 3 gives 0 or 1.
            const int r = static_cast<int>(off & 15), ch = r >> 3;
            switch (r) {
            case 0:
            case 8:
                return s.mrPtr[static_cast<size_t>(ch)] ? s.mr2[static_cast<size_t>(ch)]
                                                        : s.mr1[static_cast<size_t>(ch)];
            case 1:
            case 9: return s.sr[static_cast<size_t>(ch)];
            case 3:
            // The receive FIFOs lie one after the other, three bytes each, so the second channel's
            // starts at index 3.
            case 11: return s.rxFifo[static_cast<size_t>(3 * ch)];
            case 4: return static_cast<uint8_t>((s.ipcrDelta & 0xF0) | (s.ip & 0x0F));
            case 5: return s.isr;
            case 12: return s.ivr;
            // Shows the inputs as the last readDuart left them; recomputing them could use up the
            // lamps' turnedOn marks.
            case 13: return static_cast<uint8_t>((s.ip & 0x3F) | 0x80);
            default: return 0;
            }
        }
        return 0;
    }
    default: return 0xFF;
    }
}

// ---- the I/O page --------------------------------------------------------------------------------

uint8_t MPU5::readIo(uint32_t address)
{
    const uint32_t off = address - ioBase();
    if (off >= 0xE0 && off <= 0xEF)
        return readDuart(static_cast<int>(off & 15));
    if (off >= 0xF0 && off <= 0xFF)
        return readAsic(static_cast<int>(off & 15), false);
    return 0;
}

void MPU5::writeIo(uint32_t address, uint8_t value)
{
    const uint32_t off = address - ioBase();
    if (off >= 0xE0 && off <= 0xEF)
        writeDuart(static_cast<int>(off & 15), value);
    else if (off >= 0xF0 && off <= 0xFF)
        writeAsic(static_cast<int>(off & 15), value);
}

// Rebuilds the DUART's input lines from the board's state and records which of the low four
// changed. readDuart calls it before each register read, passing the register number because the
// lamp sense below must run for two registers only.
void MPU5::updateDuartInputs(int r)
{
    const Z20Mpu5Asic& a = z20asic;
    uint8_t ip = 0;
    // Select 1 tests bit 7 of stakeKey() and select 8 tests bit 0.
    if (a.lowselect != 0)
        ip |= static_cast<uint8_t>((stakeKey() >> (8 - a.lowselect)) & 1);
    if (z20Tag49 == 0)
        ip |= 0x06;
    // Registers 4 and 13 are the ones that return the input lines. The loop clears the turnedOn
    // marks it finds, so running it for another register would lose the report.
    if ((r == 4 || r == 13) && a.highside && a.lowselect && z20Tag72 == 0) {
        bool any = false;
        for (int k = 0; k < 8; ++k) {
            // Select 3 with high-side bit 2 is lamp 2 * 8 + 2 = 18.
            const int n = (a.lowselect - 1) * 8 + k;
            if (!((a.highside >> k) & 1) || n >= Z20Lamps::kLamps)
                continue;
            auto& l = z20lamps.lamp[static_cast<size_t>(n)];
            if (l.turnedOn) {
                l.turnedOn = 0;
                any = true;
            }
        }
        if (any)
            ip |= 0x08;
    }
    // The same line carries the SEC's inverted data output when one is fitted, else it tells
    // whether a meter is driven.
    if (secFitted() != 0) {
        if (!z20sec.dataOut)
            ip |= 0x10;
    } else if (a.meters != 0) {
        ip |= 0x10;
    }
    // High as soon as one of the low four outputs is 0.
    if ((duart.s.op & 0x0F) != 0x0F)
        ip |= 0x20;
    // Comes after the 0x06 above, because these two switches pull those same lines low.
    if (z20Protocol == 2) {
        const uint8_t col12 = switchMatrix()[12];
        if (col12 & 1)
            ip &= static_cast<uint8_t>(~0x02);
        if (col12 & 2)
            ip &= static_cast<uint8_t>(~0x04);
    }
    // Must be worked out before the new inputs are stored. If input 3 changes, 0x08 is ORed into
    // ipcrDelta as 0x80, and the interrupt bit is set if acr has 0x08; earlier changes stay
    // recorded.
    const uint8_t changed = static_cast<uint8_t>((ip ^ duart.s.ip) & 0x0F);
    duart.s.ip = ip;
    if (changed) {
        duart.s.ipcrDelta = static_cast<uint8_t>(duart.s.ipcrDelta | changed << 4);
        if (duart.s.acr & changed)
            duart.s.isr |= 0x80;
    }
}

uint8_t MPU5::readDuart(int r)
{
    // The inputs come first so that the register returns their present state.
    updateDuartInputs(r);
    return duart.readRegister(r);
}

void MPU5::writeDuart(int r, uint8_t value)
{
    duart.writeRegister(r, value);
    // Read after writeRegister, which may have moved the output lines; the code below reacts to
    // changed lines only.
    const uint8_t changed = duart.s.op_changed, op = duart.s.op;
    // The outputs are active low, so a 0 bit lights its lamp, 560 to 563.
    if (changed & 0x0F)
        z20lamps.setBits(static_cast<uint8_t>(~op) & 0x0F, 560, 4);
    const int hopperType = this->hopperType();
    // Hopper types 4 and 7 take no motor control from these outputs. For the others a low output
    // runs the motor.
    if ((changed & 0x05) && hopperType != 4 && hopperType != 7) {
        if (changed & 0x01)
            hoppr.setMotor(!(op & 0x01));
        if (changed & 0x04)
            hoppr2.setMotor(!(op & 0x04));
    }
    // The reset line is handled before the clock, so a write that changes both clocks with the new
    // reset level. Bit 7 is the data level and does nothing without a change of bit 6.
    if (changed & 0x20)
        display[0].setResetLine((op >> 5) & 1);
    if (changed & 0x40)
        display[0].clockIn((op >> 6) & 1, (op >> 7) & 1);
}

// Refreshes the low four bits that ASIC register 13 returns, according to the hopper type. An
// unlisted type leaves the previous value.
void MPU5::updateHopperSense()
{
    Z20Mpu5Asic& a = z20asic;
    const uint8_t op = duart.s.op;
    const int o1 = hoppr.optic, o2 = hoppr2.optic;
    // Optic bit 0 is flipped while output 1 is high, so the program can see the sensor answer its
    // own drive.
    const int sense1 = (o1 & 1) ^ ((op >> 1) & 1);
    switch (hopperType()) {
    case 0: a.pin = static_cast<uint8_t>(sense1); break;
    // Two inverted sensor bits: both blocked gives 3 - 2 - 1 = 0, both clear gives 3.
    case 1: a.pin = static_cast<uint8_t>(3 - (o1 & 2) - (hoppr.optic2 & 1)); break;
    // Output 3 has weight 8 and is moved to 4 to line up with optic bit 2. sense1 is 0 or 1, so
    // the sum cannot carry.
    case 2: a.pin = static_cast<uint8_t>(((o2 & 4) ^ ((op & 8) ? 4 : 0)) + sense1); break;
    case 3: a.pin = static_cast<uint8_t>(o1 & 1); break;
    case 4: a.pin = 0x0F; break;
    case 5: a.pin = static_cast<uint8_t>(sense1 | 0x0E); break;
    case 6: a.pin = static_cast<uint8_t>(((o2 & 8) ^ (op & 8)) + sense1); break;
    case 7: a.pin = static_cast<uint8_t>(~switchMatrix()[13] & 0x0F); break;
    default: break;
    }
}

// Returns an ASIC register. With peek set nothing on the board changes, which is what peek8 needs.
uint8_t MPU5::readAsic(int r, bool peek)
{
    Z20Mpu5Asic& a = z20asic;
    if (!peek)
        updateHopperSense();
    switch (r) {
    case 1: return a.dspResult;
    case 2: {
        uint8_t v = 0;
        // The low nibble of the last command picks the answer: 0 gives 0x85, 0x1C gives 1 and 0x0C
        // gives 0. Others ask the sound player, except that a peek returns the status stored by
        // the last real read.
        if ((a.dspCmd & 0x0F) == 0)
            v = 0x85;
        else if ((a.dspCmd & 0x0F) == 0x0C)
            v = (a.dspCmd & 0xF0) ? 1 : 0;
        else if (peek)
            v = a.dspStatus;
        else
            v = a.soundBusy ? a.soundBusy() : 0;
        if (!peek)
            a.dspStatus = v;
        return v;
    }
    case 5: return a.lowside;
    case 8:
    case 10: return static_cast<uint8_t>(a.crc);
    case 13: {
        // Four switches of the strobed column sit above the four hopper bits: switches 0x05 and
        // pin 0x0E read as 0x5E. A select outside 1 to 4 leaves the upper half 0.
        const uint8_t column = a.lowselect >= 1 && a.lowselect <= 4
                                   ? static_cast<uint8_t>(switchMatrix()[a.lowselect - 1] << 4)
                                   : 0;
        return static_cast<uint8_t>(column | a.pin);
    }
    case 15: return static_cast<uint8_t>(~((asicHighBits() << 2) | switchMatrix()[10]));
    default: return 0;
    }
}

// Ends a lamp scan once no column is selected. writeAsic calls it while z20LampFlag is set, and
// clearing the flag here keeps further idle writes from ending the scan again.
void MPU5::closeLampStrobe()
{
    Z20Lamps::Block8& b = z20lamps.b8[0];
    const uint32_t now = parent->Total_cycles;
    // The closing entry gives the last column an end time; a full block of eight goes without one.
    if (b.count < 8)
        b.w[b.count++] = {0, now};
    // A scan spread over 28000 cycles or more is dropped and not integrated into lamp brightness.
    if (b.count > 0 && b.w[b.count - 1].time - b.w[0].time <= 27999)
        z20lamps.integrateStrobe8(0);
    b.count = 0;
    b.strobe = -1;
    z20LampFlag = 0;
}

void MPU5::meterWrite()
{
    Z20Mpu5Asic& a = z20asic;
    if (secFitted() == 0) {
        z20meters.write(a.meters);
        return;
    }
    if (!(a.meterBits & 0x06))
        return;
    const int32_t now = static_cast<int32_t>(parent->Total_cycles);
    if (!(a.meters & 0x04)) {
        if (!z20sec.enabled) {
            z20sec.enabled = 1;
            z20sec.dataOut = 0;
            if (kSecLog.on())
                std::fprintf(stderr, "[SEC enabled]\n");
        }
    } else {
        if (z20sec.enabled) {
            if (kSecLog.on())
                std::fprintf(stderr, "[SEC reset]\n");
            z20sec.dataOut = 1;
        }
        z20sec.enabled = 0;
        z20sec.reset(z20sec.clk);
    }
    // Runs after the enable has been settled, so the SEC sees these line levels in its new state.
    z20sec.receiveByte(!(a.meters & 0x02), !(a.meters & 0x01), now);
}

void MPU5::writeAsic(int r, uint8_t value)
{
    Z20Mpu5Asic& a = z20asic;
    // These flags describe a single write: the switch sets them and the steps below act on them,
    // so stale ones would repeat an action.
    a.lowWritten = a.highWritten = a.meterBits = 0;
    a.coinChanged = a.highChanged = a.lowChanged = a.ledChanged = 0;
    switch (r) {
    case 1:
        if (value != a.highside) {
            a.highChanged = 1;
            a.highside = value;
        }
        a.highWritten = 1;
        break;
    case 3:
        if (value != a.leds) {
            a.ledChanged = 1;
            a.leds = value;
            a.ledselect = a.table[value];
        }
        break;
    case 5:
        if (value != a.lowside) {
            a.lowside = value;
            a.lowChanged = 1;
            // The low side is active low and is inverted before the lookup.
            a.lowselect = a.table[static_cast<uint8_t>(value ^ 0xFF)];
        }
        a.lowWritten = 1;
        break;
    case 7:
        if (value != a.coin) {
            a.coinChanged = 1;
            a.coin = value;
        }
        break;
    case 9:
        if (value != a.meters) {
            // Holds the lines that toggled: 0x06 to 0x02 gives 0x04.
            a.meterBits = static_cast<uint8_t>(a.meters ^ value);
            a.meters = value;
        }
        break;
    case 11:
        // Bit 6 starts a sound command on each write that has it, even if the value is the same,
        // whereas bits 4 and 5 count only when they change.
        if (value & 0x40)
            a.dspCommand = 1;
        if (value != a.reg11 && ((value ^ a.reg11) & 0x30)) {
            a.statusChanged = 1;
            a.status = value & 0x30;
        }
        // Stored last, because the comparison above needs the old value.
        a.reg11 = value;
        break;
    // A running CRC; registers 8 and 10 return its low byte.
    case 13: a.crc = vorn::crc16ReflectedByte(a.crc, value); break;
    default: break;
    }
    // Rewriting the same high-side value still records a strobe, because the lamp timing depends
    // on when it happens.
    if (a.highWritten || a.lowChanged) {
        if (a.lowselect != 0) {
            z20LampStrobe = static_cast<uint8_t>(a.lowselect - 1);
            z20lamps.recordStrobe8(0, z20LampStrobe, a.highside, parent->Total_cycles);
            z20LampFlag = 1;
        } else if (z20LampFlag) {
            closeLampStrobe();
        }
    }
    if (a.lowChanged && a.lowselect != 0) {
        // One latch per column, so the LED display is strobed only when that column's pattern
        // differs from last time.
        uint8_t& latch = a.ledLatch[static_cast<size_t>((a.lowselect - 1) & 7)];
        if (latch != a.leds) {
            latch = a.leds;
            z20led.strobeColumn(a.leds, static_cast<uint8_t>(a.lowside ^ 0xFF), a.lowselect - 1);
        }
    }
    if (a.dspCommand) {
        // The first two commands are answered with 0x99, and soundCommand takes over from the
        // third.
        if (a.dspState < 2) {
            a.dspResult = 0x99;
            ++a.dspState;
        } else {
            a.dspResult = soundCommand();
        }
        a.dspCommand = 0;
    }
    if (a.statusChanged) {
        // Cleared before the call, so the word and long writes do not find the same change
        // pending.
        a.statusChanged = 0;
        parent->notifyHostSlot(a.status);
    }
    if (a.meterBits)
        meterWrite();
    // The eight coin outputs are lamps 552 to 559, just below the four driven by the DUART.
    if (a.coinChanged)
        z20lamps.setBits(a.coin, 552, 8);
}

// ---- Barbus frames without a host ----------------------------------------------------------------

void MPU5::decodeBarbusFrame(const uint8_t* bytes, int length)
{
    if (length < 3)
        return;
    ++barbusFrames;
    const uint8_t address = bytes[1], command = bytes[2];
    if (kBarbusLog.on() && barbusFrames <= 50000) {
        std::fprintf(stderr, "BARBUS#%ld rx len=%d addr=0x%02x type=%d unit=%d cmd=0x%02x  [",
                     static_cast<long>(barbusFrames), length, address, address >> 4, (address >> 1) & 3,
                     command);
        for (int i = 0; i < length && i < 16; ++i)
            std::fprintf(stderr, "%02x ", bytes[i]);
        std::fprintf(stderr, "]%s\n", address < 16 || (address >> 4) == 1 ? "" : " <UNHANDLED>");
    }
    // Command 0xA3 means three payload bytes from offset 3. A low nibble of 15 puts the length in
    // the next byte, so 0xAF followed by 20 means 20 bytes from offset 4.
    int len = command & 0x0F;
    int start = 3;
    if (len == 15) {
        len = length > 3 ? bytes[3] : 0;
        start = 4;
    }
    // Never past the bytes received (the last two are the CRC).
    len = std::clamp(std::min(len, length - 2 - start), 0, 255);
    const uint8_t* payload = bytes + start;
    // Bits 1 and 2 of the address: 0x12 is type 1, unit 1.
    const int unit = (address >> 1) & 3;
    if (address < 16 && (command & 0xF0) == 0xA0) {
        // Only units 0 and 1 have a display (1 and 2); the others name none.
        if (unit < 2) {
            display[static_cast<size_t>(unit + 1)].writeBytes(payload, len);
            display[static_cast<size_t>(unit + 1)].display_changed = 1;
        }
    } else if (address < 16 && (command & 0xF0) == 0xB0 && len > 0) {
        int p = 0;
        // Up to three runs, each skipped (two bytes) when its first byte is 0: the 7-segment
        // planes, then two lamp blocks; each handler takes only the bytes its presence bits name.
        auto run = [&](auto&& take) {
            if (p >= len)
                return;
            if (payload[p] == 0) {
                p += 2;
                return;
            }
            // Moves on at least one byte even if the handler takes none, so the next run does not
            // read the same byte again.
            p += std::max(1, take(payload + p, len - p));
        };
        run([&](const uint8_t* d, int n) { return seg7.writePlanes(d, n, 0, unit); });
        run([&](const uint8_t* d, int n) { return lamp.writeMessage(d, n, 0, unit); });
        run([&](const uint8_t* d, int n) { return lamp.writeMessage(d, n, 64, unit); });
    } else if ((address >> 4) == 1) {
        // A zero-filled copy, because the caller's bytes are const and the reply goes out from
        // this buffer. At most 60 of its 64 bytes are filled from the frame.
        uint8_t frame[64] = {};
        const int n = std::min(length, 60);
        std::copy_n(bytes, n, frame);
        int reply = 0;
        if (unit == 0)
            reply = reelp.message(frame, n);
        else if (unit == 1)
            reply = reel2.message(frame, n);
        // Units 2 and 3 have no reel board here, so their reply has length 0.
        serial.setReplyA(frame, reply);
        ++barbusReplies;
    }
}

void MPU5::linkByteOut(uint8_t byte)
{
    // With a link set, bytes are counted even when no hook is attached. Without one, protocol 2
    // feeds the byte to the board's own channel B receiver, and other protocols drop it.
    if (linkId != 0) {
        ++linkSent;
        if (linkHook)
            linkHook(11, byte, serial.baudRateB(0));
    } else if (z20Protocol == 2) {
        serial.receiveB(byte);
    }
}
