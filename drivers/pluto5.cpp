/*
 * Runs a 68340 board: each step executes the processor, then hands the cycles it took to the video
 * card, the DUART, the serial messages and the slower mechanical parts. Bus accesses arrive with a
 * chip-select number that picks ROM, RAM, I/O or card, and data accesses also pass the debugger's
 * watchpoints. A DMA start aimed at a sound register is matched to a sample in ROM and given whole
 * to the player, while a timer paces the DMA itself. The driver class loads the ROM images and
 * rebuilds card and DUART to suit them.
 */
#include "drivers/pluto5.h"

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/sample.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Offsets into the 68340's system integration registers, as reg8 and reg32 take them.
constexpr uint32_t kPl5Avr = 0x06, kPl5PortA = 0x11, kPl5DdrA = 0x13, kPl5DdrB = 0x1D, kPl5PparB = 0x1F,
                   kPl5Cs1Base = 0x4C;
constexpr uint32_t kPl5RefreshCycles = 1000;
constexpr int kPl5RefreshedLamps = 512;
constexpr uint32_t kPl5StagingBytes = 0x200000;
// The image space is 4 MB: the program in the lower half and, for sets with a video card, the
// video ROMs from kPl5VideoAt up.
constexpr uint32_t kPl5ImageTop = 0x400000;
constexpr uint32_t kPl5VideoAt = 0x200000;
constexpr uint32_t kPl5CardWindow = 0x1000000;

// Formats one load message; text past 299 characters is cut off.
std::string pl5Line(const char* fmt, auto... args)
{
    char line[300];
    std::snprintf(line, sizeof line, fmt, args...);
    return line;
}

// The rate a sample plays at: the table's, or what PLUTO5_SNDRATE asks for when it is a positive
// whole number.
int pl5RateOverride(int rate)
{
    const auto text = vorn::environmentText("PLUTO5_SNDRATE");
    if (!text)
        return rate;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    // The whole text must be a number from 1 to 1000000, so "8000Hz" is refused along with an
    // empty value.
    if (end != text->c_str() && *end == '\0' && v > 0 && v <= 1000000)
        return static_cast<int>(v);
    // This runs at every sample start, so the complaint is printed once per process.
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "PLUTO5: PLUTO5_SNDRATE \"%s\" is not a rate in Hz; ignored\n",
                     vorn::printable(*text).c_str());
    }
    return rate;
}

// The bytes of a file, at most limit of them; false when it cannot be opened.
bool pl5ReadFile(const std::string& path, std::vector<uint8_t>& out, uint64_t limit)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
    // Sized to the expected length first and then cut to what was really read, so a short read
    // gives fewer bytes and still returns true.
    out.resize(static_cast<size_t>(std::min<uint64_t>(f.size, limit)));
    const size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f.file);
    out.resize(n);
    std::fclose(f.file);
    return true;
}

} // namespace

// ---- the board ---------------------------------------------------------------------------------------

Pluto5::Pluto5(TPluto5* owner) : parent(owner)
{
    hoppr.coin_on_period = hoppr2.coin_on_period = 5;
    hoppr.coin_off_period = hoppr2.coin_off_period = 15;
    hoppr.start_delay = hoppr2.start_delay = 400;
    // The FPGA model works through pointers to this board's own members, so the board must stay at
    // one address for its whole life.
    io.lamp = &lamp;
    io.reel = &reel;
    io.display = &display[0];
    io.seg7 = &seg7;
    io.meter = &meter;
    io.hoppr = &hoppr;
    io.hoppr2 = &hoppr2;
    io.selectVariant("MAB");
    // Marks that no descriptor has been chosen; load_intelhex then leaves the MAB layout where it
    // is.
    io.defaultVariant = true;
    // The port hooks are plain static functions and get the board back through portCtx.
    sim40.portBRead = &Pluto5::portBRead;
    sim40.portAWrite = &Pluto5::portAWrite;
    sim40.portBWrite = &Pluto5::portBWrite;
    sim40.portCtx = this;
    sim40.cpu_hz = kClock;
}

Pluto5::~Pluto5() = default;

uint8_t Pluto5::portBRead(void* ctx)
{
    // Bit 3 follows the meter's sense signal, and bit 0 reads high in both cases.
    return static_cast<Pluto5*>(ctx)->meter.meter_on ? 9 : 1;
}

void Pluto5::portAWrite(void* ctx, uint8_t value)
{
    auto* b = static_cast<Pluto5*>(ctx);
    // Only bit 2 matters to the host, which hears of changes alone. The new value is stored before
    // the call because notifyHostSlot reads z20PortA.
    const bool changed = ((b->z20PortA ^ value) & 4) != 0;
    b->z20PortA = value;
    if (changed && b->parent)
        b->parent->notifyHostSlot(0);
}

void Pluto5::portBWrite(void* ctx, uint8_t value)
{
    auto* b = static_cast<Pluto5*>(ctx);
    // PB0 drives the supervisor's reset input when it is a general-purpose output.
    if ((value & 1) || (b->sim40.reg8(kPl5PparB) & 1) || !(b->sim40.reg8(kPl5DdrB) & 1))
        return;
    std::printf("PLUTO5: PB0 driven low at PC %06X - hardware reset (TL7705 RESIN-)\n", b->m68k_cpu.pc);
    // The reset is requested through state 5 and done by the next execute, not in the middle of
    // the instruction that wrote the port.
    if (b->parent)
        b->parent->state = 5;
}

bool Pluto5::interruptLine() const
{
    return (calypso && calypso->built() && calypso->interruptPending()) ||
           (duart && duart->interruptPending());
}

// Passes elapsed cycles to the card and the DUART and raises their shared interrupt. With neither
// fitted there is nothing to do.
void Pluto5::clockDevices(uint32_t cycles)
{
    bool irq = false;
    if (calypso) {
        calypso->tickVsync(static_cast<double>(cycles) / clockHz());
        irq = calypso->interruptPending();
    } else if (!duart) {
        return;
    }
    if (duart) {
        duart->tick(static_cast<int32_t>(cycles));
        // The controller's bytes go into channel A's receiver one character time apart.
        if (touchScreen.ready(cycles64) && !(duart->s.flags & Z20Duart68681::kQueueA)) {
            // The position moves on only if the DUART takes the byte; a refused one is offered
            // again on the next call. Once all are sent, the buffer is rewound.
            if (duart->queueByte(0, touchScreen.out[touchScreen.outPos])) {
                ++touchScreen.outPos;
                if (touchScreen.outPos >= touchScreen.outLen)
                    touchScreen.outPos = touchScreen.outLen = 0;
            }
        }
        irq = irq || duart->interruptPending();
    }
    // Both devices share level 5. Vector 29 is that level's autovector, 24 + 5, so the matching
    // bit of the autovector register must be set.
    if (irq && (sim40.reg8(kPl5Avr) & 0x20))
        raiseInterrupt(5, 29);
}

// Answers a complete message on either serial channel. Logging comes first, while the buffer is
// intact; clearing the length and flag last lets the next message be collected.
void Pluto5::serveBacta()
{
    if (serial.messageA) [[unlikely]] {
        if (pluto5log::bacta())
            pluto5log::bactaMessage('A', serial.bufferA.data(), serial.lenA, bactaAck);
        serial.receiveA(bactaAck);
        serial.lenA = 0;
        serial.messageA = false;
    }
    if (serial.messageB) [[unlikely]] {
        if (pluto5log::bacta())
            pluto5log::bactaMessage('B', serial.bufferB.data(), serial.lenB, bactaAck);
        serial.receiveB(bactaAck);
        serial.lenB = 0;
        serial.messageB = false;
    }
}

// One normal step. Devices are clocked before cycles64 advances, so the touch screen's timing sees
// the count from the start of the step.
uint32_t Pluto5::stepRunning()
{
    const uint32_t cycles = mc68340::execute();
    clockDevices(cycles);
    serveBacta();
    parent->Total_cycles += cycles;
    cycles64 += cycles;
    if (pluto5log::pc()) [[unlikely]]
        pluto5log::pcStep(m68k_cpu.pc, parent->Total_cycles);
    // Collects cycles for the slow parts and carries the remainder: 990 + 24 = 1014 triggers one
    // tick and leaves 14. This keeps the average period at 1000 cycles.
    sound_ref += static_cast<int32_t>(cycles);
    if (sound_ref > static_cast<int32_t>(kPl5RefreshCycles)) [[unlikely]] {
        sound_ref -= kPl5RefreshCycles;
        hoppr.tick();
        hoppr2.tick();
        meter.tick();
        seg7.decay();
        lamp.decay(kPl5RefreshedLamps);
    }
    return cycles;
}

// Acts on the debugger's state: 0 runs, 1 steps once and goes to 10, 5 resets and 6 resumes. Any
// other state is a stop and returns 0 cycles.
uint32_t Pluto5::execute()
{
    TSystem& d = *parent;
    switch (d.state) {
    case 0: {
        const uint32_t cycles = stepRunning();
        // A read watchpoint hit during the step keeps its state 2, even when the PC also stands on
        // the breakpoint.
        if (d.state != 2 && d.bp == m68k_cpu.pc)
            d.state = 4;
        return cycles;
    }
    case 1: {
        // The trace entry takes the PC before execution, because the instruction moves it on.
        d.nextTraceEntry().pc = m68k_cpu.pc;
        const uint32_t cycles = mc68340::execute();
        clockDevices(cycles);
        d.Total_cycles += cycles;
        cycles64 += cycles;
        d.state = 10;
        return cycles;
    }
    case 5:
        d.hard_reset();
        d.state = 0;
        return 0;
    case 6: d.state = 0; return 0;
    default: return 0;
    }
}

// ---- memory map ----------------------------------------------------------------------------------------

uint32_t Pluto5::ramOffset(uint32_t address) const
{
    // Distance from the RAM's programmed base, with the low eight bits of the register dropped. An
    // address below the base wraps to a huge unsigned offset, which the callers' range checks
    // catch.
    return address - (sim40.reg32(kPl5Cs1Base) & ~0xFFu);
}

// Compares the masked address, then just the value bits in read_value_mask; a zero mask matches
// any value. Each hit is recorded and counted, and with readbp set it also stops the run through
// state 2.
void Pluto5::watchRead(uint32_t address, uint32_t value, int size)
{
    TSystem& d = *parent;
    if ((address & d.read_mask) == d.read_bp &&
        (value & d.read_value_mask) == (d.read_value_bp & d.read_value_mask)) {
        d.read_addr = static_cast<int32_t>(address);
        d.read_value = static_cast<int32_t>(value);
        ++d.read_count;
        if (d.readbp)
            d.state = 2;
    }
    vorn::busWatchRead(0, size, address, value, m68k_cpu.pc);
}

// Works as watchRead does, with state 3 for a stop. The bus writes call it before storing, so
// memory still holds the old value here.
void Pluto5::watchWrite(uint32_t address, uint32_t value, int size)
{
    vorn::busWatchWrite(0, size, address, value, m68k_cpu.pc);
    TSystem& d = *parent;
    if ((address & d.write_mask) == d.write_bp &&
        (value & d.write_value_mask) == (d.write_value_bp & d.write_value_mask)) {
        d.write_addr = static_cast<int32_t>(address);
        d.write_value = static_cast<int32_t>(value);
        ++d.write_count;
        if (d.writebp)
            d.state = 3;
    }
}

// Big-endian bytes of the ROM image; the spare bytes past the mask keep the top's words inside it.
uint32_t Pluto5::romRead(uint32_t a, int bytes) const
{
    const uint8_t* p = rom.data() + (a & romMask);
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// Chip select 2: the DUART's sixteen registers when it is fitted there, the FPGA elsewhere.
uint8_t Pluto5::ioRead(uint32_t a)
{
    // The mask drops the register number and the top eight address bits before comparing with the
    // DUART's base.
    if (duart && (a & 0xFFFFF0) == io.var.duart_base)
        return duart->readRegister(static_cast<int>(a & 0xF));
    // The FPGA is given the low address byte alone, so its registers repeat every 256 bytes.
    return io.read(static_cast<uint8_t>(a));
}

void Pluto5::ioWrite(uint32_t a, uint8_t value)
{
    if (duart && (a & 0xFFFFF0) == io.var.duart_base)
        duart->writeRegister(static_cast<int>(a & 0xF), value);
    else
        fpgaWrite(static_cast<uint8_t>(a), value);
}

// Multi-byte data reads of the RAM that would pass its end read all ones.
uint32_t Pluto5::ramDataRead(uint32_t a, int bytes) const
{
    const uint32_t o = ramOffset(a);
    // With 64 KB of RAM, a two-byte read at offset 0xFFFF exceeds the limit 0xFFFE and gives
    // 0xFFFF. Four bytes need their own case, as shifting a 32-bit value by 32 is undefined.
    if (o > kRamBytes - static_cast<uint32_t>(bytes))
        return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | ram[o + static_cast<uint32_t>(i)];
    return v;
}

// Writes, and program-path reads, of the RAM wrap within its 64 KB.
void Pluto5::ramWrite(uint32_t a, uint32_t value, int bytes)
{
    // Stores the high byte first: 0x1234 puts 0x12 at a and 0x34 at a + 1.
    for (int i = 0; i < bytes; ++i)
        ram[(a + static_cast<uint32_t>(i)) & 0xFFFF] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Chip selects 1 to 3 are ROM, RAM and I/O. Program-path reads skip the watchpoints and go
// straight to the FPGA, without the DUART check that ioRead makes.
uint8_t Pluto5::busReadProgram8(uint32_t a, uint32_t cs)
{
    switch (cs) {
    case 1: return rom[a & romMask];
    case 2: return ram[a & 0xFFFF];
    case 3: return io.read(static_cast<uint8_t>(a));
    default: return 0;
    }
}

uint16_t Pluto5::busReadProgram16(uint32_t a, uint32_t cs)
{
    switch (cs) {
    case 1: return static_cast<uint16_t>(romRead(a, 2));
    case 2: return static_cast<uint16_t>(ram[a & 0xFFFF] << 8 | ram[(a + 1) & 0xFFFF]);
    case 3: {
        // The high byte is read in a statement of its own because C++ leaves the order of the
        // operands of | open, and a device read can have effects.
        const uint8_t hi = io.read(static_cast<uint8_t>(a));
        return static_cast<uint16_t>(hi << 8 | io.read(static_cast<uint8_t>(a + 1)));
    }
    default: return 0;
    }
}

// Long program reads are served from ROM and RAM; every other select gives 0.
uint32_t Pluto5::busReadProgram32(uint32_t a, uint32_t cs)
{
    switch (cs) {
    case 1: return romRead(a, 4);
    case 2: return static_cast<uint32_t>(busReadProgram16(a, 2)) << 16 | busReadProgram16(a + 2, 2);
    default: return 0;
    }
}

uint16_t Pluto5::busReadOpcode16(uint32_t a, uint32_t cs)
{
    return busReadProgram16(a, cs);
}

// Data reads add the DUART and, on select 4, the video card, which reads 0 when not fitted. The
// value is handed to watchRead before it is returned.
uint8_t Pluto5::busReadData8(uint32_t a, uint32_t cs)
{
    uint8_t v = 0;
    switch (cs) {
    case 1: v = rom[a & romMask]; break;
    case 2: v = static_cast<uint8_t>(ramDataRead(a, 1)); break;
    case 3: v = ioRead(a); break;
    case 4: v = calypso ? calypso->busRead8(a) : 0; break;
    default: break;
    }
    watchRead(a, v, 1);
    return v;
}

uint16_t Pluto5::busReadData16(uint32_t a, uint32_t cs)
{
    uint16_t v = 0;
    switch (cs) {
    case 1: v = static_cast<uint16_t>(romRead(a, 2)); break;
    case 2: v = static_cast<uint16_t>(ramDataRead(a, 2)); break;
    case 3: {
        const uint8_t hi = ioRead(a);
        v = static_cast<uint16_t>(hi << 8 | ioRead(a + 1));
        break;
    }
    case 4: v = calypso ? calypso->read16(a) : 0; break;
    default: break;
    }
    watchRead(a, v, 2);
    return v;
}

uint32_t Pluto5::busReadData32(uint32_t a, uint32_t cs)
{
    uint32_t v = 0;
    switch (cs) {
    case 1: v = romRead(a, 4); break;
    case 2: v = ramDataRead(a, 4); break;
    case 3:
        // Four byte reads in rising address order, so device registers are touched as a big-endian
        // bus would touch them.
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | ioRead(a + i);
        break;
    case 4: v = calypso ? static_cast<uint32_t>(calypso->read16(a)) << 16 | calypso->read16(a + 2) : 0; break;
    default: break;
    }
    watchRead(a, v, 4);
    return v;
}

// Select 1 has no case in any of the three write sizes, so writes to ROM are dropped after the
// watchpoint has seen them.
void Pluto5::busWrite8(uint32_t a, uint8_t value, uint32_t cs)
{
    watchWrite(a, value, 1);
    switch (cs) {
    case 2: ram[a & 0xFFFF] = value; break;
    case 3: ioWrite(a, value); break;
    case 4:
        if (calypso)
            calypso->busWrite8(a, value);
        break;
    default: break;
    }
}

void Pluto5::busWrite16(uint32_t a, uint16_t value, uint32_t cs)
{
    watchWrite(a, value, 2);
    switch (cs) {
    case 2: ramWrite(a, value, 2); break;
    case 3:
        // The high byte goes to the lower address first, which fixes the order in which the
        // registers see the write.
        ioWrite(a, static_cast<uint8_t>(value >> 8));
        ioWrite(a + 1, static_cast<uint8_t>(value));
        break;
    case 4:
        if (calypso)
            calypso->write16(a, value);
        break;
    default: break;
    }
}

void Pluto5::busWrite32(uint32_t a, uint32_t value, uint32_t cs)
{
    watchWrite(a, value, 4);
    switch (cs) {
    case 2: ramWrite(a, value, 4); break;
    case 3:
        for (uint32_t i = 0; i < 4; ++i)
            ioWrite(a + i, static_cast<uint8_t>(value >> (8 * (3 - i))));
        break;
    case 4:
        if (calypso) {
            // The card takes a long as two words, high word first.
            calypso->write16(a, static_cast<uint16_t>(value >> 16));
            calypso->write16(a + 2, static_cast<uint16_t>(value));
        }
        break;
    default: break;
    }
}

// Port A is computed here instead of read from the latch: output bits give the stored value and
// inputs read 1, except bit 7, which reads 0 as an input. With direction 0x0F and latch 0x05 the
// result is 0x75, or 0x55 while the clock chip holds its data line low.
uint8_t Pluto5::read8(uint32_t address)
{
    if (mbar_valid && address == (mbar | kPl5PortA)) {
        const uint8_t ddr = sim40.reg8(kPl5DdrA);
        uint8_t v = static_cast<uint8_t>((sim40.reg8(kPl5PortA) & ddr) | (~ddr & 0xFF));
        if (!(ddr & 0x80))
            v &= 0x7F;
        if (io.var.rtc && rtc.sda_low)
            v &= static_cast<uint8_t>(~0x20);
        return v;
    }
    return mc68340::read8(address);
}

void Pluto5::write8(uint32_t address, uint8_t value)
{
    mc68340::write8(address, value);
    // The clock chip follows writes to the direction register, since its lines are driven by
    // switching pins between input and output. The base class stores the value first.
    if (mbar_valid && address == (mbar | kPl5DdrA) && io.var.rtc) {
        // Counts 160000-cycle steps within the current emulated second, or stays 0 without a time
        // source.
        rtc.subsec = rtc.timeSource ? static_cast<uint8_t>((cycles64 % kClock) / 160000) : 0;
        rtc.clock(value);
    }
}

// ---- sample sound ------------------------------------------------------------------------------------

int Pluto5::sampleRate(uint32_t source, uint32_t count, int& index, int& flags) const
{
    // Finds a sample's rate by scanning the ROM at even offsets for a ten-byte entry: start,
    // length, rate index, flags. Start and length must both match, and the first such entry wins.
    // With none found, index stays -1 and the rate is 16000.
    static constexpr int kRates[4] = {4000, 8000, 16000, 32000};
    index = -1;
    flags = 0;
    const uint64_t end = static_cast<uint64_t>(romMask) + 1;
    for (uint64_t o = 0; o + 10 <= end; o += 2) {
        const uint8_t* e = rom.data() + o;
        const uint32_t start = static_cast<uint32_t>(e[0]) << 24 | static_cast<uint32_t>(e[1]) << 16 |
                               static_cast<uint32_t>(e[2]) << 8 | e[3];
        if (start != source)
            continue;
        const uint32_t length = static_cast<uint32_t>(e[4]) << 24 | static_cast<uint32_t>(e[5]) << 16 |
                                static_cast<uint32_t>(e[6]) << 8 | e[7];
        if (length != count)
            continue;
        index = e[8];
        flags = e[9];
        // An index past the table plays at 16000 but is still returned, so the caller can tell it
        // from no entry.
        return index < 4 ? kRates[index] : 16000;
    }
    return 16000;
}

void Pluto5::dmaChannelStarted(int channel, uint32_t source, uint32_t count, uint32_t destination)
{
    // Pacing is switched off first, so a transfer that proves not to be sound leaves the channel
    // with rate 0.
    if (channel == 0 || channel == 1)
        snd_rate[channel] = snd_phase[channel] = 0;
    // Only the low byte of the destination decides the voice, matched against the two sound
    // registers of the current FPGA layout.
    const uint8_t low = static_cast<uint8_t>(destination);
    int voice;
    if (low == io.var.sfx1_off)
        voice = 0;
    else if (low == io.var.sfx2_off)
        voice = 1;
    else
        return;
    if (count == 0)
        return;
    int index, flags;
    int rate = sampleRate(source, count, index, flags);
    rate = pl5RateOverride(rate);
    if (vorn::environmentSet("PLUTO5_SNDLOG")) [[unlikely]]
        pluto5log::sampleStart(voice, source, count, index, flags, rate, rateSelectPins(voice),
                               parent ? parent->Total_cycles : 0);
    // A sample that runs past the image plays the bytes inside it.
    const uint32_t from = source & romMask;
    // With a mask of 0x1FFFFF, a sample at 0x1FFF00 of 0x400 bytes is cut to the 0x100 bytes left
    // in the image.
    const uint32_t inside =
        static_cast<uint32_t>(std::min<uint64_t>(count, static_cast<uint64_t>(romMask) + 1 - from));
    // Flag bit 0 counts only when a table entry was found.
    if (sample)
        sample->playPl5(rom.data() + from, static_cast<int>(std::min<uint32_t>(inside, 0x7FFFFFFF)), rate,
                        voice, index >= 0 && (flags & 1));
    // The DMA is paced at the rate the player was given, override included, so both finish at
    // about the same time.
    if (channel == 0 || channel == 1)
        snd_rate[channel] = rate;
}

// The rate the hardware pins select, used here for the log beside the table's rate. Voice 1 takes
// port A bits 6 and 7, so 0x80 gives 16000; voice 0 takes bits 6 and 4 of the serial output port.
int Pluto5::rateSelectPins(int voice) const
{
    static constexpr int kRates[4] = {4000, 8000, 16000, 32000};
    if (voice == 1)
        return kRates[(z20PortA >> 6) & 3];
    const uint8_t op = serial.op;
    if (op & 0x40)
        return (op & 0x10) ? 4000 : 8000;
    return (op & 0x10) ? 16000 : 32000;
}

// Returns -1 for a channel without pacing, 1 when a request is due and 0 otherwise. Each call
// counts one cycle; cycles that are skipped must be added through dmaAdvanceRequestTimer.
int Pluto5::dmaRequestPending(int channel)
{
    if (channel < 0 || channel > 1 || snd_rate[channel] <= 0)
        return -1;
    // A request comes every two sample periods: a 16 MHz clock and a rate of 8000 give 4000
    // cycles.
    const int32_t period = static_cast<int32_t>(2ull * clockHz() / static_cast<uint32_t>(snd_rate[channel]));
    if (++snd_phase[channel] < period)
        return 0;
    snd_phase[channel] = 0;
    return 1;
}

int Pluto5::dmaCyclesToRequest(int channel)
{
    if (channel < 0 || channel > 1 || snd_rate[channel] <= 0)
        return -1;
    const int32_t period = static_cast<int32_t>(2ull * clockHz() / static_cast<uint32_t>(snd_rate[channel]));
    // Cycles that can be skipped before the call that fires. With period 4000 and phase 0 this is
    // 3999; after advancing by that, the next dmaRequestPending reaches 4000 and returns 1.
    const int32_t left = period - snd_phase[channel] - 1;
    return left > 0 ? left : 0;
}

void Pluto5::dmaAdvanceRequestTimer(int channel, uint32_t cycles)
{
    if (channel == 0 || channel == 1)
        snd_phase[channel] += static_cast<int32_t>(cycles);
}

// ---- DUART and touch screen ------------------------------------------------------------------------

void Pluto5::rebuildDuart()
{
    // A base of 0 in the FPGA layout means no DUART is fitted. Otherwise a fresh chip replaces the
    // old one, losing its state.
    if (io.var.duart_base == 0) {
        duart.reset();
        return;
    }
    duart = std::make_unique<Z20Duart68681>();
    duart->reset(0);
    // Processor clocks per DUART clock in 64ths, kept as an integer: 16 MHz against 3.6864 MHz
    // gives 277.
    duart->s.clk64 = static_cast<int32_t>(static_cast<uint64_t>(clockHz()) * 64 / 3686400);
    duart->updateCharTime();
    // Half-received commands and unsent replies belong to the old chip, so the touch controller
    // starts empty too.
    touchScreen.inCommand = false;
    touchScreen.commandLen = 0;
    touchScreen.outLen = touchScreen.outPos = 0;
    touchScreen.outDue = 0;
    touchScreen.touching = false;
    touchScreen.calibrating = 0;
    touchScreen.calTouch = false;
    duart->transmit[0] = [this](uint8_t b) { duartTransmitA(b); };
    if (pluto5log::duart())
        duart->transmit[1] = [](uint8_t b) {
            std::fprintf(stderr, "[DUART-B] tx %02X\n", b);
            std::fflush(stderr);
        };
}

// Whatever the program sends on channel A is a command to the touch controller; the replies come
// back through clockDevices at their due time.
void Pluto5::duartTransmitA(uint8_t byte)
{
    if (pluto5log::duart()) {
        std::fprintf(stderr, "[DUART-A] tx %02X\n", byte);
        std::fflush(stderr);
    }
    touchScreen.receive(byte, cycles64, clockHz());
}

void Pluto5::touch(bool down, double x, double y)
{
    if (duart)
        touchScreen.touch(down, x, y, cycles64, clockHz());
}

// ---- the driver ----------------------------------------------------------------------------------------

TPluto5::TPluto5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList), board(this)
{
    board_type = 17;
    Suspended = false;
    board.rtc.resetBus();
    // Base 0 lets the value be given as decimal, 0x hex or octal with a leading 0. Text with
    // anything left over is ignored, and only the low eight bits are kept.
    if (const auto ack = vorn::environmentText("PLUTO5_BACTA_ACK")) {
        char* end = nullptr;
        const long v = std::strtol(ack->c_str(), &end, 0);
        if (end != ack->c_str() && *end == '\0')
            board.bactaAck = static_cast<uint8_t>(v);
    }
}

TPluto5::~TPluto5() = default;

void TPluto5::notifyHostSlot(int)
{
    // Port A bit 2 is inverted and moved to bit 4, so a low pin reports 16 and a high one 0.
    TSystem::notifyHost(this, ((~board.z20PortA) & 4) << 2);
}

void TPluto5::hard_reset()
{
    // The register block is cleared before the processor reset, and the clock rate is set again
    // after it.
    board.sim40.sim40.fill(0);
    board.snd_rate = {};
    board.snd_phase = {};
    board.reset();
    board.sim40.cpu_hz = Pluto5::kClock;
    board.io.reset();
    // Card and DUART are replaced by new objects here, so pointers to them must not be kept across
    // a reset.
    if (board.calypso || board.duart)
        rebuildCalypso();
    board.refresh = 0;
    board.rtc.resetBus();
    board.rtc.log = vorn::environmentSet("PLUTO5_RTCLOG");
}

uint8_t TPluto5::peekByte(uint32_t address)
{
    // What a debugger sees changes nothing: device registers show their stored values.
    const uint32_t cs = board.chipSelect(address, 0);
    switch (cs) {
    case 1: return board.rom[address & board.romMask];
    case 2: {
        const uint32_t o = address - (board.sim40.reg32(kPl5Cs1Base) & ~0xFFu);
        return o <= 0xFFFF ? board.ram[o] : 0xFF;
    }
    // Shows the stored register; io.read could change device state.
    case 3: return board.io.reg[address & 0xFF];
    case 4: return board.calypso && board.calypso->built() ? board.calypso->read8(address) : 0;
    default: return 0xFF;
    }
}

// Unlike peekByte this is a real bus write, with its watchpoints and device effects. ROM stays
// unchanged and unmapped addresses are ignored.
void TPluto5::pokeByte(uint32_t address, uint8_t value)
{
    const uint32_t cs = board.chipSelect(address, 0);
    if (cs)
        board.busWrite8(address, value, cs);
}

int TPluto5::disassemble(uint32_t address, char* text, int size)
{
    std::string out;
    const uint32_t n = board.disassemble(address, out);
    if (size > 0) {
        // Leaves room for the terminator, so longer text is cut. The returned length is the
        // instruction's and does not depend on size.
        const size_t k = std::min(out.size(), static_cast<size_t>(size - 1));
        out.copy(text, k);
        text[k] = '\0';
    }
    return static_cast<int>(n);
}

void TPluto5::clearNvram()
{
    std::fill(board.ram.begin(), board.ram.end(), 0);
}

// The presence of video ROMs decides both the card and the ROM mask, which must change together
// for addresses to reach the right bytes.
void TPluto5::rebuildCalypso()
{
    if (!videoRoms.empty()) {
        board.calypso = std::make_unique<CalypsoCard>();
        board.calypso->build(kPl5CardWindow, kPl5CardWindow);
        board.calypso->displayList.log = vorn::environmentSet("PLUTO5_DLLOG");
        if (vorn::environmentSet("PLUTO5_CALLOG")) {
            board.calypso->hookContext = &board;
            board.calypso->trace = [](void* context, const char* text, uint32_t address, uint32_t value) {
                pluto5log::cardAccess(static_cast<Pluto5*>(context)->m68k_cpu.pc, text, address, value);
            };
        }
        board.romMask = Pluto5::kCalypsoMask;
    } else {
        board.calypso.reset();
        board.romMask = Pluto5::kProgramMask;
    }
    board.rebuildDuart();
}

// Interleaves up to two files, the first on even bytes and the second on odd. The result is one
// past the last byte for the odd file: two 4-byte files from 0 end at 8 and 9, giving 9, so
// callers subtract one. A file that cannot be opened leaves its bytes as they were.
uint32_t TPluto5::loadRomPair(const std::vector<std::string>& list, uint32_t start)
{
    uint32_t end = start;
    for (size_t i = 0; i < list.size() && i < 2; ++i) {
        std::vector<uint8_t> bytes;
        if (!pl5ReadFile(list[i], bytes, kPl5ImageTop)) {
            loadMessages.push_back(pl5Line("PLUTO5: cannot open %s", vorn::printable(list[i]).c_str()));
            continue;
        }
        uint32_t pos = start + static_cast<uint32_t>(i);
        for (uint8_t b : bytes) {
            if (pos >= kPl5ImageTop)
                break;
            board.rom[pos] = b;
            pos += 2;
        }
        if (!bytes.empty())
            end = std::max(end, pos);
    }
    return end;
}

uint32_t TPluto5::loadProgram()
{
    // Each load stages into a buffer of its own; what does not fit the 2 MB is left out.
    std::vector<uint8_t> staging(kPl5StagingBytes, 0xFF);
    const std::vector<std::string> none;
    const std::vector<std::string>& list = ROMList ? *ROMList : none;
    uint32_t length = 0, even = 0, odd = 1;
    bool cut = false;
    for (size_t f = 0; f < list.size(); ++f) {
        std::vector<uint8_t> bytes;
        if (!pl5ReadFile(list[f], bytes, kPl5ImageTop))
            continue;
        for (uint8_t b : bytes) {
            // A single file fills consecutive bytes. With more, the first takes the even bytes and
            // all later ones share the odd position.
            uint32_t& pos = list.size() == 1 ? even : f == 0 ? even : odd;
            if (pos >= kPl5StagingBytes) {
                cut = true;
                break;
            }
            staging[pos] = b;
            pos += list.size() == 1 ? 1 : 2;
            ++length;
        }
    }
    if (cut)
        loadMessages.push_back("PLUTO5: the program files pass 2 MB; the bytes beyond are not loaded");
    if (list.size() < 2) {
        // The whole staging buffer is copied, so space past the file reads 0xFF.
        std::copy(staging.begin(), staging.end(), board.rom.begin());
    } else {
        for (uint32_t i = 0; i < length / 2; ++i) {
            // Bit 18 of the word index moves to bit 0 and the low 18 bits shift up. ROM word 1
            // comes from staged word 2, and word 0x40000 from staged word 1, so even staged words
            // fill the first half of each megabyte and odd ones the second.
            const uint32_t j = ((i & 0x3FFFF) << 1) | ((i >> 18) & 1) | (i & 0xFFF80000u);
            board.rom[2 * i] = staging[2 * j];
            board.rom[2 * i + 1] = staging[2 * j + 1];
        }
    }
    return length;
}

void TPluto5::load_intelhex()
{
    loadMessages.clear();
    uint32_t scan;
    if (!videoRoms.empty()) {
        const std::vector<std::string> none;
        const uint32_t program = loadRomPair(ROMList ? *ROMList : none, 0);
        const uint32_t video = loadRomPair(videoRoms, kPl5VideoAt);
        rebuildCalypso();
        loadMessages.push_back(pl5Line(
            "PLUTO5: Calypso 16 set - program %u bytes at 000000, video %u bytes at 200000, card on CS3",
            program < 2 ? 0u : program - 1, video < kPl5VideoAt + 2 ? 0u : video - (kPl5VideoAt + 1)));
        // The table search stops where the video ROMs begin, so picture data cannot be taken for a
        // table.
        scan = kPl5VideoAt;
    } else {
        rebuildCalypso();
        scan = std::min<uint32_t>(loadProgram(), Pluto5::kRomBytes);
    }
    FpgaTable table;
    const int count = findFpgaTables(board.rom.data(), scan, table);
    fpga& io = board.io;
    // Without a descriptor only the table's position is reported, because the wiring behind it is
    // unknown.
    if (count > 0 && io.defaultVariant && io.var.name == "MAB") {
        loadMessages.push_back(
            pl5Line("PLUTO5: program's FPGA table at %06X: REG +%02X AUX +%02X IO +%02X; no "
                    "descriptor (.pfd) for its I/O wiring - board default MAB left unplaced",
                    table.position, table.reg, table.aux, table.io));
    } else if (count > 0) {
        const std::string name = io.var.name.empty() ? "?" : io.var.name;
        // Copied before placeAtTables, which may move the layout, so the message shows the
        // descriptor's own offsets.
        const uint8_t reg = io.var.xcra_off, optos = io.var.optos_off;
        std::string suffix;
        if (vorn::environmentSet("PLUTO5_NOPLACE"))
            suffix = " (PLUTO5_NOPLACE: not placed)";
        else
            suffix = io.placeAtTables(table) ? " -> placed at the program's blocks" : " (already there)";
        loadMessages.push_back(pl5Line("PLUTO5: program's FPGA table at %06X: REG +%02X AUX +%02X IO +%02X; "
                                       "descriptor %s REG +%02X IO +%02X%s",
                                       table.position, table.reg, table.aux, table.io, name.c_str(), reg,
                                       optos, suffix.c_str()));
    } else if (count < 0) {
        loadMessages.push_back("PLUTO5: the program has FPGA tables that disagree; descriptor not placed");
    }
}
