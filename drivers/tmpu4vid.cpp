/*
 * Emulates a two-board video machine by interleaving a 6809 main board with a 68000 video board,
 * one instruction at a time. videoStep is the heart of it: it runs the 68000, then feeds the
 * cycles spent to sound, timers, the serial link and the display, and finally raises interrupts
 * and draws a requested frame. Bus accesses go through the read and write helpers, which decode
 * ROM and RAM first and pass the rest to the device registers. The boards share the two link
 * ACIAs, whose bytes cross on falling edges of the first PTM's first timer. The intended order is
 * configureMpu4Vid, load_intelhex, hard_reset, then repeated step calls.
 */
#include "drivers/tmpu4vid.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/buswatch.h"
#include "base/debuggate.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "base/textformat.h"
#include "drivers/interleave.h"
#include "drivers/tmpu4vidtrace.h"

namespace {

vorn::DiagSwitch videoLinkLog("TAMB_LINKLOG", vorn::EnvMeaning::Set);
// Both directions together, for the whole process: a chatty link would otherwise fill the disk.
std::atomic<int32_t> videoLinkLogLines{0};
constexpr int32_t kLinkLogLimit = 400000;

// Both periods span 10 ms. In the header's time units a main cycle weighs 250 and a video cycle
// 43, so 17200 x 250 and 100000 x 43 both come to 4,300,000.
constexpr TwoProcessorInterleave kInterleave{TMPU4VID::kMainPeriod, TMPU4VID::kVideoPeriod};

// Pins whose direction bit is 0 are inputs and read here as 0: ora 0xC5 with ddra 0x0F gives 0x05.
uint8_t portAOut(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.ora & p.ddra);
}

uint8_t portBOut(const Z20Pia6821& p)
{
    return static_cast<uint8_t>(p.orb & p.ddrb);
}

bool within(uint32_t a, uint32_t lo, uint32_t hi)
{
    return a >= lo && a <= hi;
}

// The second window is where a 68000 short absolute address such as 0x8000 lands once it is
// sign-extended to 32 bits.
bool linkAciaAt(uint32_t a)
{
    return within(a, 0xE00000, 0xE000FF) || within(a, 0xFFFF8000, 0xFFFF80FF);
}

bool ptm1At(uint32_t a)
{
    return within(a, 0xE01000, 0xE010FF) || within(a, 0xFFFF9000, 0xFFFF90FF);
}

void logLink(uint32_t cycles, const char* direction, uint8_t byte)
{
    // The switch is tested first, so a disabled log uses up none of the limit. fetch_add returns
    // the count before the addition, which lets exactly 400,000 lines through.
    if (!videoLinkLog.on() || videoLinkLogLines.fetch_add(1) >= kLinkLogLimit)
        return;
    std::fprintf(stderr, "[LINK] %u %s %02X\n", cycles, direction, byte);
}

// A receiver that now holds an interrupt tells the sender to wait: its clear-to-send goes high
// and its data register no longer shows empty.
void holdSender(const Z20Acia6850& receiver, Z20Acia6850& sender)
{
    if (!receiver.irqAsserted())
        return;
    // These are the 6850's own status bits, 0x08 for clear-to-send and 0x02 for data register
    // empty. updateIrq must follow, because a transmit interrupt depends on them. For the main
    // board's ACIA, linkFlowControl undoes the hold.
    sender.cts = 0x08;
    sender.sr &= static_cast<uint8_t>(~0x02);
    sender.updateIrq();
}

void deliver(Z20Acia6850& to, uint8_t byte)
{
    to.lastRx = byte;
    to.receive(byte);
}

// The link ACIA's power-on state: empty, in reset, nothing received or being sent.
void resetLinkAcia(Z20Acia6850& a, uint8_t cts, uint8_t dcd)
{
    // The whole object is replaced first, so the non-zero fields have to be set afterwards and the
    // interrupt line worked out last.
    a = Z20Acia6850{};
    a.divBase = 1; // clocked bit by bit from the first PTM
    a.tdrEmpty = 1;
    a.inReset = 1;
    a.cts = cts;
    a.dcd = dcd;
    a.sr = 0x02;
    a.updateIrq();
}

} // namespace

// ---- the video board ----

MPU4VID_68K::MPU4VID_68K()
{
    ptm.reset(kPtm1Clock);
    ptm2.reset(kPtm2Clock);
    pia.ca2in = pia.cb2in = 1;
    pia.id = 8;
    oki.reset();
}

uint32_t MPU4VID_68K::execute()
{
    // A stopped processor still uses up time. Without these cycles videoStep could not move the
    // timers and the display on to the interrupt that wakes it.
    if (m68k_cpu.stopped)
        return kStoppedCycles;
    // The bus helpers add ROM wait states here while the instruction runs; clearing it first
    // charges an instruction for its own accesses alone.
    waitCycles = 0;
    const uint32_t c = mc68000::execute();
    return c + static_cast<uint32_t>(waitCycles);
}

uint8_t MPU4VID_68K::busReadProgram8(uint32_t a, uint32_t)
{
    if (a < kRomSize) {
        waitCycles += 1;
        return mem.vidrom[a];
    }
    if (within(a, 0x800000, 0x81FFFF))
        return mem.ram[a - 0x800000];
    return 0;
}

uint16_t MPU4VID_68K::busReadProgram16(uint32_t a, uint32_t)
{
    // The bound leaves room for the second byte, so a word at 0x7FFFFF is not read from ROM. The
    // RAM test below stops at 0x81FFFE for the same reason.
    if (a < kRomSize - 1) {
        waitCycles += 1;
        return static_cast<uint16_t>(mem.vidrom[a] << 8 | mem.vidrom[a + 1]);
    }
    if (within(a, 0x800000, 0x81FFFE))
        return static_cast<uint16_t>(mem.ram[a - 0x800000] << 8 | mem.ram[a - 0x800000 + 1]);
    return 0;
}

uint32_t MPU4VID_68K::busReadProgram32(uint32_t a, uint32_t cs)
{
    if (a < kRomSize - 3) {
        const int32_t before = waitCycles;
        const uint32_t v = uint32_t{busReadProgram16(a, cs)} << 16 | busReadProgram16(a + 2, cs);
        // A long read from ROM costs two waits, one per word, whatever the two calls added to the
        // counter.
        waitCycles = before + 2;
        return v;
    }
    return uint32_t{busReadProgram16(a, cs)} << 16 | busReadProgram16(a + 2, cs);
}

uint8_t MPU4VID_68K::busReadData8(uint32_t a, uint32_t)
{
    // The device is read once and the value is then handed to the watch, since a second read could
    // disturb a register with read side effects. Writes are reported before they take effect.
    const uint8_t v = readByte(a);
    vorn::busWatchRead(1, 1, a, v, m68k_cpu.ppc);
    return v;
}

uint16_t MPU4VID_68K::busReadData16(uint32_t a, uint32_t)
{
    const uint16_t v = readWord(a);
    vorn::busWatchRead(1, 2, a, v, m68k_cpu.ppc);
    return v;
}

uint32_t MPU4VID_68K::busReadData32(uint32_t a, uint32_t)
{
    const uint32_t v = readLong(a);
    vorn::busWatchRead(1, 4, a, v, m68k_cpu.ppc);
    return v;
}

void MPU4VID_68K::busWrite8(uint32_t a, uint8_t value, uint32_t)
{
    vorn::busWatchWrite(1, 1, a, value, m68k_cpu.ppc);
    if (mpu4vidtrace::watchOn()) [[unlikely]]
        mpu4vidtrace::watchWrite(8, a, value, m68k_cpu.ppc);
    writeByte(a, value);
}

void MPU4VID_68K::busWrite16(uint32_t a, uint16_t value, uint32_t)
{
    vorn::busWatchWrite(1, 2, a, value, m68k_cpu.ppc);
    if (mpu4vidtrace::watchOn()) [[unlikely]]
        mpu4vidtrace::watchWrite(16, a, value, m68k_cpu.ppc);
    writeWord(a, value);
}

void MPU4VID_68K::busWrite32(uint32_t a, uint32_t value, uint32_t)
{
    vorn::busWatchWrite(1, 4, a, value, m68k_cpu.ppc);
    if (mpu4vidtrace::watchOn()) [[unlikely]]
        mpu4vidtrace::watchWrite(32, a, value, m68k_cpu.ppc);
    writeLong(a, value);
}

// Where a data read of RAM lands: work RAM and its mirror up to 0x8FFFFF, character RAM, and the
// extra RAM when it is fitted. Byte reads of the mirror are I/O, not RAM.
bool MPU4VID_68K::ramFor(uint32_t a, uint32_t& offset) const
{
    if (within(a, 0x800000, 0x8FFFFF)) {
        // The mask folds the mirror onto the 128 KB of work RAM: 0x821498 and 0x801498 both give
        // offset 0x1498.
        offset = kWorkRam + (a & 0x1FFFF);
        return true;
    }
    if (within(a, 0xC00000, 0xC1FFFF)) {
        offset = kCharRam + (a - 0xC00000);
        return true;
    }
    if (xram && within(a, 0x600000, 0x63FFFF)) {
        offset = kExtraRam + (a - 0x600000);
        return true;
    }
    return false;
}

uint8_t MPU4VID_68K::readByte(uint32_t a)
{
    uint32_t o = 0;
    if (a < kRomSize) {
        // With extra RAM fitted, the ROM window ends at 0x600000: 256 KB of RAM follows, then
        // zeros up to 0x7FFFFF. None of that range costs a wait state.
        if (xram && a >= 0x600000)
            return a < 0x640000 ? mem.ram[kExtraRam + (a - 0x600000)] : 0;
        waitCycles += 1;
        return mem.vidrom[a];
    }
    if (within(a, 0x800000, 0x81FFFF))
        return mem.ram[a - 0x800000];
    // This test has to come before ramFor, which would fold the mirror onto work RAM. Word reads
    // do take that route.
    if (within(a, 0x820000, 0x8FFFFF))
        return 0;
    if (ramFor(a, o))
        return mem.ram[o];
    return ioRead8(a);
}

uint16_t MPU4VID_68K::readWord(uint32_t a)
{
    uint32_t o = 0;
    if (a < kRomSize) {
        if (xram && a >= 0x600000) {
            if (a >= 0x640000)
                return 0;
            o = kExtraRam + (a - 0x600000);
            // The mask keeps the second byte inside the buffer: a word at 0x63FFFF takes its low
            // byte from offset 0x80000, which wraps to 0.
            return static_cast<uint16_t>(mem.ram[o] << 8 | mem.ram[(o + 1) & (kRamSize - 1)]);
        }
        waitCycles += 1;
        return static_cast<uint16_t>(mem.vidrom[a] << 8 | mem.vidrom[(a + 1) & (kRomSize - 1)]);
    }
    if (ramFor(a, o))
        return static_cast<uint16_t>(mem.ram[o] << 8 | mem.ram[(o + 1) & (kRamSize - 1)]);
    // The PIA window is the one device range that answers a word read; the register arrives in the
    // low byte with the high byte zero.
    if (within(a, 0xE02000, 0xE020FF))
        return ioRead8(a);
    return 0;
}

uint32_t MPU4VID_68K::readLong(uint32_t a)
{
    uint32_t o = 0;
    if (a < kRomSize && !(xram && a >= 0x600000)) {
        const int32_t before = waitCycles;
        const uint32_t v = uint32_t{readWord(a)} << 16 | readWord((a + 2) & (kRomSize - 1));
        // The charge is fixed at two waits. With extra RAM fitted, a long at 0x5FFFFE still pays
        // two, although its second word comes from RAM.
        waitCycles = before + 2;
        return v;
    }
    // ramFor serves here just as a test for RAM; readWord decodes the address again for each half.
    if (a < kRomSize || ramFor(a, o))
        return uint32_t{readWord(a)} << 16 | readWord(a + 2);
    return 0;
}

// Device registers sit two bytes apart, so the register number is the address shifted right once
// and an even address selects the same register as the odd one after it. For example, 0xE01004 and
// 0xE01005 both reach PTM register 2.
uint8_t MPU4VID_68K::ioRead8(uint32_t a)
{
    if (within(a, 0xA00001, 0xA000FE))
        return display.colourRead(a, scn.row);
    if (within(a, 0xB00000, 0xB000FF)) {
        const int reg = static_cast<int>((a >> 1) & 7);
        const uint8_t v = scn.read(reg);
        if (reg == 0 && mpu4vidtrace::scnOn()) [[unlikely]]
            mpu4vidtrace::scnRead(a, v, scn, m68k_cpu.ppc);
        return v;
    }
    if (linkAciaAt(a))
        return acia ? acia->read(static_cast<int>((a >> 1) & 7)) : 0;
    if (ptm1At(a))
        return ptm.read(static_cast<int>((a >> 1) & 7));
    if (within(a, 0xE02000, 0xE020FF)) {
        // The port B pins are worked out just before the read, because the PIA's two address
        // windows show different signals on the same port: board inputs here, sample controller
        // status at 0xFFA060.
        preparePortB(false);
        return pia.read(static_cast<int>((a >> 1) & 3));
    }
    if (within(a, 0xE03000, 0xE030FF) || within(a, 0xFFA040, 0xFFA04F))
        return ptm2.read(static_cast<int>((a >> 1) & 7));
    if (within(a, 0xE04000, 0xE040FF))
        return duart.readRegister(static_cast<int>((a >> 1) & 15));
    if (within(a, 0xFFA060, 0xFFA06F)) {
        preparePortB(true);
        return pia.read(static_cast<int>((a >> 1) & 3));
    }
    return 0;
}

void MPU4VID_68K::preparePortB(bool sampleForm)
{
    if (sampleForm) {
        pia.inb = static_cast<uint8_t>((oki.nar ? 0x80 : 0) | (oki.notBusy ? 0x40 : 0));
        return;
    }
    uint8_t v = pbIn;
    // The key nibble is active low and is ORed over the board's inputs: key byte 0x05 gives 0x0A,
    // which with pbIn 0x10 reads as 0x1A. A null pointer counts as no key down and gives 0x1F.
    if (noPcKey)
        v |= static_cast<uint8_t>(~(keyByte3 ? *keyByte3 : 0) & 0x0F);
    pia.inb = v;
}

void MPU4VID_68K::writeByte(uint32_t a, uint8_t value)
{
    // The write is stored whether or not xram is set; the flag decides whether reads of this range
    // see the RAM or the ROM.
    if (within(a, 0x600000, 0x63FFFF)) {
        mem.ram[kExtraRam + (a - 0x600000)] = value;
        return;
    }
    if (within(a, 0x800000, 0x81FFFF)) {
        mem.ram[a - 0x800000] = value;
        return;
    }
    if (within(a, 0xC00000, 0xC1FFFF)) {
        mem.ram[kCharRam + (a - 0xC00000)] = value;
        return;
    }
    ioWrite8(a, value);
}

void MPU4VID_68K::writeWord(uint32_t a, uint16_t value)
{
    // The chips on the board take byte writes only: a word write reaches RAM or nothing.
    if (within(a, 0x600000, 0x63FFFF) || within(a, 0x800000, 0x81FFFF) || within(a, 0xC00000, 0xC1FFFF)) {
        // The high byte goes first, to the lower address. A word starting on the last byte of a
        // range loses its second half, since no device answers at the address after it.
        writeByte(a, static_cast<uint8_t>(value >> 8));
        writeByte(a + 1, static_cast<uint8_t>(value));
    }
}

void MPU4VID_68K::writeLong(uint32_t a, uint32_t value)
{
    writeWord(a, static_cast<uint16_t>(value >> 16));
    writeWord(a + 2, static_cast<uint16_t>(value));
}

void MPU4VID_68K::ioWrite8(uint32_t a, uint8_t value)
{
    if (within(a, 0xA00001, 0xA000FE)) {
        display.colourWrite(a, value, scn.row);
    } else if (within(a, 0xB00000, 0xB000FF)) {
        // Seven bits are kept here, against three on a read, so writes past the eight registers
        // are dropped: 0xB00010 is register 8 and does nothing, while reading it returns register
        // 0.
        const int reg = static_cast<int>((a >> 1) & 0x7F);
        if (reg == 1 && mpu4vidtrace::scnOn()) [[unlikely]]
            mpu4vidtrace::scnCommand(a, value, scn, m68k_cpu.ppc);
        if (reg <= 7)
            scn.write(reg, value);
    } else if (within(a, 0x900000, 0x9000FF)) {
        // Address bit 1 chooses between the SAA1099's register select and its data: 0x900002
        // selects, 0x900000 writes.
        if ((a >> 1) & 1)
            saa.writeAddress(value);
        else
            saa.write(value);
    } else if (linkAciaAt(a)) {
        if (acia) {
            acia->write(static_cast<int>((a >> 1) & 7), value);
            // The write may have changed RTS, which the main board sees as carrier detect, so the
            // level is passed on at once. linkWritten relies on the null test made here.
            linkWritten();
        }
    } else if (ptm1At(a)) {
        if (a >= 0xFFFF9000 && mpu4vidtrace::ptmOn()) [[unlikely]]
            mpu4vidtrace::ptmWrite(static_cast<int>((a >> 1) & 7), value, m68k_cpu.ppc);
        ptm.write(static_cast<int>((a >> 1) & 7), value);
    } else if (within(a, 0xE02000, 0xE020FF) || within(a, 0xFFA060, 0xFFA06F)) {
        // CA2 is saved before the write, because piaWritten needs to tell whether the write moved
        // it.
        const uint8_t oldCa2 = pia.ca2;
        pia.write(static_cast<int>((a >> 1) & 3), value);
        piaWritten(oldCa2, a >= 0xFFA060);
    } else if (within(a, 0xE03000, 0xE030FF) || within(a, 0xFFA040, 0xFFA04F)) {
        const int reg = static_cast<int>((a >> 1) & 7);
        ptm2.write(reg, value);
        // A 6840 loads a timer's latch when its low byte is written, which is register 3 for the
        // first timer and 7 for the third. Those two latches set the sample rate, so it is
        // recomputed just then.
        if (reg == 3 || reg == 7)
            oki.rate = soundRate();
    } else if (within(a, 0xE04000, 0xE040FF)) {
        duart.writeRegister(static_cast<int>((a >> 1) & 15), value);
    }
}

int32_t MPU4VID_68K::soundRate() const
{
    const int32_t l1 = ptm2.t[0].latch & 0xFFFF;
    const int32_t l3 = ptm2.t[2].latch & 0xFFFF;
    int32_t r = okiSampleClock(l1, l3, kPtm2Clock);
    // When the third timer's latch is zero and no rate came back, the first timer alone sets it:
    // latch 7 gives 1000000 / 16 = 62500, and shifting by 3 makes 7812. 0xFFFF is left out, being
    // the latch value a 6840 holds after reset.
    if (r == 0 && l3 == 0 && l1 != 0xFFFF)
        r = (kPtm2Clock / (2 * l1 + 2)) >> 3;
    return r;
}

// The link ACIA's RTS is the main ACIA's DCD input.
void MPU4VID_68K::linkWritten()
{
    if (!masterAcia)
        return;
    Z20Acia6850& m = *masterAcia;
    const uint8_t level = acia->rts ? 4 : 0;
    // Losing carrier is an event, so the latch is set on the rising level alone. The old m.dcd
    // must be compared before it is overwritten below. Clearing statusRead makes the main program
    // read the status again before the condition can be dismissed.
    if (level && !m.dcd) {
        m.dcdLatch = 4;
        m.statusRead = 0;
    }
    m.dcd = level;
    m.updateIrq();
}

void MPU4VID_68K::piaWritten(uint8_t oldCa2, bool shortForm)
{
    const uint8_t pa = portAOut(pia);
    const uint8_t pb = portBOut(pia);
    if (shortForm) {
        // In this form port A carries seven data bits, and the control lines come from port B at
        // the end of the method.
        if (pia.chgA & 0x7F)
            oki.setData(pa);
    } else if (oki.bwbMode <= 1) {
        // Bit 1 is port A bit 7 and bit 0 is CA2, so pa 0x80 with CA2 high gives 3. The order
        // below matters: a CA2 change is applied first, then the data, then a change of bit 7, so
        // that last edge finds the new data in place.
        const auto lines = [&] { return static_cast<uint8_t>(((pa >> 7) & 1) << 1 | (pia.ca2 & 1)); };
        if (pia.ca2 != oldCa2)
            oki.control(lines());
        if (pia.chgA & 0x7F)
            oki.setData(pa);
        if (pia.chgA & 0x80)
            oki.control(lines());
    } else if (pia.chgA) {
        // In the remaining modes port A is a full data byte, with no control line taken from bit 7
        // or CA2.
        oki.setData(pa);
    }
    if (pia.chgB & 0x03)
        oki.control(static_cast<uint8_t>(pb & 3));
}

// Unlike readByte, this adds no wait cycles and shows work RAM through its mirror. The -1 lets a
// caller tell an unmapped address from a zero byte; peek8 turns it into 0.
int MPU4VID_68K::peekMemory(uint32_t a) const
{
    if (a < kRomSize) {
        if (xram && a >= 0x600000)
            return a < 0x640000 ? mem.ram[kExtraRam + (a - 0x600000)] : -1;
        return mem.vidrom[a];
    }
    uint32_t o = 0;
    if (ramFor(a, o))
        return mem.ram[o];
    return -1;
}

uint8_t MPU4VID_68K::peek8(uint32_t address)
{
    const int v = peekMemory(address);
    return v < 0 ? 0 : static_cast<uint8_t>(v);
}

void MPU4VID_68K::resetBoard()
{
    refresh = 0;
    display.reset();
    ptm.reset(kPtm1Clock);
    ptm2.reset(kPtm2Clock);
    scn.reset();
    // The chip is replaced whole, so its id is carried across and the two control inputs are set
    // high again, as in the constructor.
    const uint8_t id = pia.id;
    pia = Z20Pia6821{};
    pia.id = id;
    pia.ca2in = pia.cb2in = 1;
    oki.reset();
    oki.queued0 = oki.queued1 = -1;
    oki.narTimer = 0;
    oki.ctrl = 3;
    duart.reset(1);
    duart.s.clk64 = kDuartClock64;
    duart.updateCharTime();
    saa = Z20Saa1099{};
    pbIn = 0x10;
    saaAcc = 0;
    resetCpuMode = kModel68000;
    // A 68000 starts from the stack pointer and program counter stored at addresses 0 and 4, which
    // lie in the video ROM here, so the images should be loaded before this runs.
    reset();
    setCpuType(kModel68000);
}

void MPU4VID_68K::setSampleRate(int32_t rate)
{
    // Without a valid rate nothing is set up. An empty sound buffer then makes soundStep and mix
    // skip their output.
    if (rate <= 0)
        return;
    sndBuf.setClockedRate(rate, kClock);
    synth.buf = &sndBuf;
    synth.lastAmp = 0;
    synth.setVolumeUnit(1.0 / 131072.0);
    sndTickLeft = kSoundTick;
    sndTicks = 0;
    sndFrameCycles = 0;
    // Room for 20 ms of sound, with the division done first: 44100 gives 882 samples and 22050
    // gives 440. mix must ask for the same number.
    sndOut.assign(static_cast<size_t>(rate / 100 * 2), 0);
    sndRead = 0;
}

void MPU4VID_68K::soundStep(int32_t cycles, int32_t volume)
{
    saaAcc += cycles;
    while (saaAcc >= kSaaPeriod) {
        saaAcc -= kSaaPeriod;
        // render is called even without a buffer, so the chip's state keeps moving with the sound
        // path off.
        if (saa.render() && !sndBuf.buf.empty()) {
            // What is left in saaAcc is the distance from the sample back to the end of this step.
            // With 220 held and a step of 20, 14 remain, so the sample is stamped 6 cycles into
            // the step.
            synth.update(std::max<int64_t>(0, int64_t{sndFrameCycles} + cycles - saaAcc), saa.out);
        }
    }
    sndFrameCycles += cycles;
    sndTickLeft -= cycles;
    if (sndTickLeft < 1) {
        // Cycles past the boundary belong to the next frame. With 10 left and a step of 34, over
        // is 24: the next tick is 99,976 cycles away and, after a mix, the new frame starts at 24.
        const int32_t over = -sndTickLeft;
        sndTickLeft += kSoundTick;
        if (++sndTicks == 2) {
            sndTicks = 0;
            mix(volume);
            sndFrameCycles = over;
        }
    }
}

void MPU4VID_68K::mix(int32_t volume)
{
    const int32_t rate = sndBuf.sampleRate;
    if (sndBuf.buf.empty() || rate <= 0)
        return;
    sndBuf.endFrameInto(2 * kSoundTick, rate / 100 * 2, static_cast<float>(volume) / 255.0f, sndLastSynth,
                        sndOut, sndRead);
}

void MPU4VID_68K::pullSamples(int16_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Holding the last sample when the host runs ahead avoids a jump to zero, which would be
        // heard as a click.
        if (sndRead < sndOut.size())
            sndLast = sndOut[static_cast<size_t>(sndRead++)];
        dest[i] = sndLast;
    }
}

// ---- the driver ----

TMPU4VID::TMPU4VID(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* videoRoms,
                   std::vector<std::string> mainRomNames)
    : TSystem(fileStem, basePath, videoRoms), mainRoms(std::move(mainRomNames))
{
    board_type = 2;
    // The wiring below points at this object's own members, so the driver has to stay at one
    // address for its whole life.
    video.parent = this;
    // Clear-to-send and carrier start high, so the link is closed until hard_reset sets both low.
    resetLinkAcia(acia1, 0x08, 0x04);
    video.acia = &acia1;
    video.masterAcia = &master.acia;
    master.wire(this);
    master.videoMode = 1;
    master.videoAcia = &acia1;
    master.acia.divBase = 1;
    master.seg7 = seg7.digits.data();
    master.meterOut = &meter.state;
    master.triacOut = &triac.value;
    programTrace = mpu4vidtrace::ProgramTrace::fromEnvironment();
    Suspended = false;
}

// Defined here because the header merely declares ProgramTrace, and unique_ptr needs the full type
// to destroy it.
TMPU4VID::~TMPU4VID() = default;

void TMPU4VID::run()
{
    while (!Terminated)
        step();
}

int32_t TMPU4VID::step()
{
    // The budget and time fields carry the interleave's state from call to call; hard_reset zeroes
    // them so that both boards start level.
    return kInterleave.step(
        dbgGate, budgetM, budgetV, timeM, timeV, [this] { return mainStep(); },
        [this] { return videoStep(); }, [this] { Total_cycles += 1; });
}

int32_t TMPU4VID::mainStep()
{
    // At least one cycle is reported, so the main board's time moves forward on each of its turns.
    const int32_t c = std::max<int32_t>(1, master.step());
    if (mpu4vidtrace::dataPortOn()) [[unlikely]] {
        const uint8_t tx = master.dataPort.txLine, rx = master.dataPort.rxLine;
        if (tx != dpTxSeen)
            mpu4vidtrace::dataPortLine(Total_cycles, true, tx);
        if (rx != dpRxSeen)
            mpu4vidtrace::dataPortLine(Total_cycles, false, rx);
        dpTxSeen = tx;
        dpRxSeen = rx;
    }
    return c;
}

int32_t TMPU4VID::videoStep()
{
    MPU4VID_68K& v = video;
    // Traced before execution, while the program counter still names the instruction about to run.
    if (programTrace) [[unlikely]]
        programTrace->step(v.m68k_cpu.pc, v.m68k_cpu.ar[4]);
    if (++stepCount % kOkiPollSteps == 0) {
        bool e0 = false, e1 = false;
        if (v.oki.busyPoll(e0, e1)) {
            if (e0)
                v.oki.voiceEnded(0);
            if (e1)
                v.oki.voiceEnded(1);
        }
    }
    int32_t c = static_cast<int32_t>(v.execute());
    // A minimum charge keeps the devices below moving when the processor reports no cycles.
    if (c < 1)
        c = 4;
    // The scale is 0 to 255, with master as a percentage: level 255 at 80 gives 204, which mix
    // turns into 0.8.
    v.soundStep(c, master.sm.level * master.sm.master / 100);
    // The DUART moves only with its counter running or a character on its way.
    if (v.duart.s.flags & (Z20Duart68681::kCounterRunning | 0x3F))
        v.duart.tick(c);

    // Ten video cycles make one 1 MHz timer clock and the remainder carries over: 6 held plus 28
    // gives three clocks and leaves 4.
    ptmAccum += c;
    while (ptmAccum >= kPtmDivide) {
        ptmAccum -= kPtmDivide;
        v.ptm.clock(1);
        v.ptm2.clock(1);
        if (v.ptm.t[0].fallEdge) {
            // The edge is consumed here, so it shifts one bit in each direction. A byte crosses
            // when tickTransmit reports its last bit sent.
            v.ptm.t[0].fallEdge = 0;
            if (acia1.tickTransmit(1))
                videoToMain(acia1.shiftByte);
            if (master.acia.tickTransmit(1))
                mainToVideo(master.acia.shiftByte);
        }
    }
    v.oki.narTick(c);
    v.scn.tickRows(c);
    // This comes after the instruction and the transfers, so a byte the video program has just
    // read can release the main board in the same step.
    linkFlowControl();

    auto request = [&v](uint32_t level, uint32_t vector) {
        ++v.irqRaised[level];
        if (!v.raiseInterrupt(level, vector))
            ++v.irqTaken[level];
    };
    // Of levels 3, 2 and 1 just the highest pending one is requested in a step; the DUART's level
    // 6 is requested in addition. The vectors are the 68000's autovectors, 24 plus the level, so
    // level 3 uses 27. A source that stays asserted is requested again on the next step.
    if (v.scn.interrupt())
        request(3, 27);
    else if (acia1.irqAsserted())
        request(2, 26);
    else if (v.ptm.interruptPending())
        request(1, 25);
    if (v.duart.interruptPending())
        request(6, 30);

    // A request made while the display is off stays pending and is drawn once it is switched on.
    if (v.scn.renderReq && v.scn.displayOn) {
        v.scn.renderReq = 0;
        int w = 0, h = 0;
        // Calling frame first makes sure the picture buffer has its full size before buildFrame
        // writes to it. The cast is valid because the buffer itself is not const.
        uint32_t* fb = const_cast<uint32_t*>(frame(w, h));
        v.display.buildFrame(fb, v.mem.ram.data() + MPU4VID_68K::kWorkRam,
                             v.mem.ram.data() + MPU4VID_68K::kCharRam, v.scn);
        ++v.frames;
        frameReady = true;
        if (mpu4vidtrace::dumpOn()) [[unlikely]]
            mpu4vidtrace::frameDump(v.display, v.scn, v.mem.ram.data() + MPU4VID_68K::kWorkRam);
    }
    return c;
}

void TMPU4VID::linkFlowControl()
{
    if (acia1.irqAsserted()) {
        ctsFlagV = 1;
        return;
    }
    // The flag remembers that the video ACIA held an interrupt, so the main side is released once,
    // on the first step after it drops.
    if (!ctsFlagV)
        return;
    ctsFlagV = 0;
    Z20Acia6850& m = master.acia;
    m.cts = 0;
    // The main ACIA shows empty again only if nothing waits in its data register and nothing is
    // being shifted out; otherwise the program could overwrite an unsent byte.
    if (m.tdrEmpty && m.txBits == 0)
        m.sr |= 0x02;
    m.updateIrq();
}

void TMPU4VID::mainToVideo(uint8_t byte)
{
    deliver(acia1, byte);
    ++nTx0to1;
    logLink(Total_cycles, "M>V", byte);
    // The hold comes after delivery, because it depends on the interrupt the received byte may
    // have raised.
    holdSender(acia1, master.acia);
}

void TMPU4VID::videoToMain(uint8_t byte)
{
    deliver(master.acia, byte);
    ++nTx1to0;
    logLink(Total_cycles, "V>M", byte);
    holdSender(master.acia, acia1);
}

const uint32_t* TMPU4VID::frame(int& width, int& height)
{
    MPU4VID_68K& v = video;
    // A restored machine has its size but not its picture until the next frame.
    if (v.fbW == 0 ||
        v.fb.size() != static_cast<size_t>(Z20Mpu4VidDisplay::kWidth) * Z20Mpu4VidDisplay::kHeight) {
        v.fb.assign(static_cast<size_t>(Z20Mpu4VidDisplay::kWidth) * Z20Mpu4VidDisplay::kHeight, 0);
        v.fbW = Z20Mpu4VidDisplay::kWidth;
        v.fbH = Z20Mpu4VidDisplay::kHeight;
    }
    width = v.fbW;
    height = v.fbH;
    return v.fb.data();
}

uint64_t TMPU4VID::placeVideoRoms(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t>& rom = video.mem.vidrom;
    uint64_t unit = 0;
    uint64_t placed = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<uint8_t>& img = images[i];
        // An empty image keeps its place in the list, so the files after it stay on their own even
        // or odd side.
        if (img.empty())
            continue;
        if (unit == 0)
            unit = img.size();
        // The first non-empty image sets the spacing for the whole list. With 0x80000-byte images,
        // the first four start at 0, 1, 0x100000 and 0x100001.
        const uint64_t base = (i % 2) + (i / 2) * 2 * unit;
        for (size_t j = 0; j < img.size(); ++j) {
            const uint64_t at = base + 2 * uint64_t{j};
            if (at >= MPU4VID_68K::kRomSize)
                break;
            rom[static_cast<size_t>(at)] = img[j];
            ++placed;
        }
    }
    return placed;
}

void TMPU4VID::load_intelhex()
{
    messages.clear();
    master.loadRomFiles(mainRoms, &messages);
    std::fill_n(master.memory.begin(), MPU4_20::kRamSize, uint8_t{0});

    // 0xFF is what an erased ROM reads as; the fill also removes the bytes of an earlier load.
    std::fill(video.mem.vidrom.begin(), video.mem.vidrom.end(), uint8_t{0xFF});
    std::vector<std::vector<uint8_t>> images;
    const std::vector<std::string> files = ROMList ? *ROMList : std::vector<std::string>{};
    for (const std::string& path : files) {
        std::vector<uint8_t> data;
        std::string problem;
        uint64_t whole = 0;
        const std::string name = vorn::printable(vorn::fileNameOf(path));
        // Half the window per file at most: a file is spread over every other byte.
        if (!vorn::readFileHead(path, MPU4VID_68K::kRomSize / 2, data, whole, &problem))
            messages.push_back(
                vorn::formatText("video ROM file \"%s\" %s; it is skipped", name.c_str(), problem.c_str()));
        else if (whole > data.size())
            messages.push_back(
                vorn::formatText("video ROM file \"%s\" holds %s; only what fits the 8 MiB window is loaded",
                                 name.c_str(), vorn::sizeText(whole).c_str()));
        // An entry is added even when the read failed, because placeVideoRoms takes the position
        // in this list as the chip's place on the board.
        images.push_back(std::move(data));
    }
    if (placeVideoRoms(images) == 0)
        messages.push_back(files.empty() ? "the game names no video ROM" : "no video ROM could be read");
    for (const std::string& m : messages)
        std::fprintf(stderr, "  MPU4 video ROM: %s\n", m.c_str());
}

void TMPU4VID::hard_reset()
{
    resetLinkAcia(acia1, 0, 0);
    video.resetBoard();
    budgetM = budgetV = 0;
    timeM = timeV = 0;
    ptmAccum = 0;
    ctsFlagV = 0;
    frameReady = false;
    stepCount = 0;
    master.reset();
}

uint8_t TMPU4VID::peekByte(uint32_t address)
{
    // The address is cut to the 6809's 16 bits and read through the current ROM page, so the
    // debugger's bytes are the main board's.
    return master.peek(static_cast<uint16_t>(address), master.page);
}

void TMPU4VID::pokeByte(uint32_t address, uint8_t value)
{
    master.poke(static_cast<uint16_t>(address), value);
}

int TMPU4VID::disassemble(uint32_t address, char* text, int size)
{
    return mpu4Disassemble(master, address, text, size);
}

void TMPU4VID::clearNvram()
{
    std::fill_n(master.memory.begin(), MPU4_20::kRamSize, uint8_t{0});
    // The first 0x20000 bytes are the work RAM; character RAM and extra RAM keep their contents.
    std::fill_n(video.mem.ram.begin(), 0x20000, uint8_t{0});
}

std::string TMPU4VID::statusLine() const
{
    const MPU4VID_68K& v = video;
    const Z20Acia6850& a0 = master.acia;
    const std::vector<uint8_t>& ram = v.mem.ram;
    char line[600];
    // snprintf cuts the text to the buffer and terminates it. The irq pairs read taken/raised, and
    // the bracketed word is work RAM offset 0x1498.
    std::snprintf(
        line, sizeof line,
        "t=%.2fs 68K PC=%06X SP=%08X | SCN on=%d %dx%d ch%d irq=%02X mask=%02X | tx0>1=%ld tx1>0=%ld a0 "
        "sr=%02X cr=%02X cts=%d | a1 sr=%02X cr=%02X cts=%d | ptm sr=%02X | irq3 %ld/%ld irq2 %ld/%ld irq1 "
        "%ld/%ld [801498]=%02X%02X | 6809 PC=%04X irqs=%ld dp tx=%d rx=%d pak acked=%d",
        static_cast<double>(Total_cycles) / MPU4_20::kClock, v.m68k_cpu.pc & 0xFFFFFF, v.m68k_cpu.ar[7],
        v.scn.displayOn, v.fbW, v.fbH, v.scn.row, v.scn.irqReg, v.scn.irqMask, static_cast<long>(nTx0to1),
        static_cast<long>(nTx1to0), a0.sr, a0.cr, a0.cts ? 1 : 0, acia1.sr, acia1.cr, acia1.cts ? 1 : 0,
        v.ptm.status & 0xFF, static_cast<long>(v.irqTaken[3]), static_cast<long>(v.irqRaised[3]),
        static_cast<long>(v.irqTaken[2]), static_cast<long>(v.irqRaised[2]), static_cast<long>(v.irqTaken[1]),
        static_cast<long>(v.irqRaised[1]), ram[0x1498], ram[0x1499], master.pc & 0xFFFF,
        static_cast<long>(master.irqs), master.dataPort.txLine, master.dataPort.rxLine, master.datapak.acked);
    return line;
}

std::string mpu4VidTagLine(const TMPU4VID& d, int32_t mpu4Type)
{
    const MPU4_20& b = d.master;
    const MPU4VID_68K& v = d.video;
    return vorn::formatText(
        "  z20 MPU4 Video master tags: MPU4Type(40) %d Reel %d Hopper %d LED %d Extender %d Sound %d LVD %d "
        "AuxInvert %d DoorInvert %d Page(59) %d NoSense(72) %d NoPcKey(82) %d Scramble(83) %d AlphaSwap(112) "
        "%d "
        "AyBus2(128) %d NoVolPot(138) %d Protocol %d xram(77) %d Palette_Type(76) %d VideoLevel(158) %08X\n",
        mpu4Type, b.reelType, b.hopperType, b.ledType, b.extenderType, b.soundType, b.lvdType, b.auxInvert,
        b.doorInvert, b.pageCfg, b.noSense, b.noPcKey, b.scramble, b.alphaSwap, b.ayBus2, b.noVolPot,
        b.protocol, v.xram ? 1 : 0, v.display.paletteType, v.display.videoLevel);
}

BoardWiring configureMpu4Vid(TMPU4VID& driver, const Mpu4VidOptions& options)
{
    Mpu4Options main = options.main;
    // The main board's own tag line is held back, as the combined line below covers both boards.
    main.printTags = false;
    BoardWiring w =
        configureMpu4Board(driver.master, driver, driver.seg7, driver.meter, driver.triac, main, {});
    MPU4_20& b = driver.master;
    MPU4VID_68K& v = driver.video;
    b.videoMode = 1;
    v.xram = options.xram != 0;
    v.display.paletteType = options.paletteType;
    v.display.videoLevel = options.videoLevel;
    v.noPcKey = options.noPcKey;
    v.keyByte3 = options.keyByte3;
    // Both boards use the same output rate, since the fill below adds their samples one to one.
    v.setSampleRate(main.outputRate);
    // The video board's sample controller plays on the main board's sound manager.
    v.oki.player = b.oki.player;
    v.oki.bwbMode = b.oki.bwbMode;
    if (options.printTags) {
        std::fputs(mpu4VidTagLine(driver, options.mpu4Type).c_str(), stdout);
        std::fflush(stdout);
    }

    // The callbacks keep this bare pointer, so the driver must outlive the returned wiring.
    TMPU4VID* d = &driver;
    w.run.step = [d] { d->step(); };
    w.run.batch = {};
    // The power-down runs the main board alone: the video board keeps nothing across it.
    w.displays.videoFrame = [d](int& width, int& height) { return d->frame(width, height); };
    const int32_t mute = options.voiceMute;
    w.sound.fill = [d, mute](int16_t* out, int count) {
        if (count <= 0)
            return;
        // Both boards are drained even when muted, which keeps their read positions in step. The
        // sum is made in int before clamping: 30000 + 5000 = 35000 becomes 32767 instead of
        // wrapping.
        d->master.pullSamples(out, count);
        std::vector<int16_t>& video = d->mixScratch;
        video.resize(static_cast<size_t>(count));
        d->video.pullSamples(video.data(), count);
        for (int i = 0; i < count; ++i) {
            const int m = (mute & 1) ? 0 : out[i];
            const int s = (mute & 2) ? 0 : video[static_cast<size_t>(i)];
            out[i] = static_cast<int16_t>(std::clamp(m + s, -32768, 32767));
        }
    };
    // The host renders from the fill: both boards' samples, clamped once.
    w.sound.mix = {};
    w.status.debug = [d] { return d->statusLine(); };
    return w;
}
