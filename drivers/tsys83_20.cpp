/*
 * Emulates a 6800 board whose outputs are mostly driven in two moves: a write to 0x0B80-0x0BBF
 * fills a data latch, then a write to an output address, whose own value is ignored, applies the
 * latch to digits, lamps, reels, triacs or meters. step() runs one CPU step and hands its cycles
 * to the timer chip, serial port, reels, sound and watchdog before it takes an interrupt. Sound
 * levels are stamped with cycles64 and mixed later by renderSound. configureSys83 loads the ROM
 * before the reset and returns the callbacks that the host uses.
 */
#include "drivers/tsys83_20.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/romunscramble.h"
#include "sound/core/cabineteffects.h"

namespace {

const vorn::DiagSwitch kSys83Log("SYS83_LOG", vorn::EnvMeaning::Set);

// Moves bit n to bit 7, where the bus presents single-bit inputs: 0x04 with n = 2 gives 0x80.
uint8_t bitOf(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << (7 - n)) & 0x80);
}

uint8_t reverse8(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((v >> i) & 1)
            r |= static_cast<uint8_t>(0x80 >> i);
    return r;
}

} // namespace

TSYS83_20::TSYS83_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : Bfm6800System(fileStem, basePath, romList)
{
    board_type = 22;
    board.wired = this;
    alpha.charMask = 0x3F;
    reels.useSettleTable(bfm8bit::kSystem8xSettle);
    datapak.timeout = kDatapakGap;
    acia.divBase = 1;
    acia.tdrEmpty = 1;
    ay.scale = 0x10000;
    ptm.reset(kPtmRate);
    ay.reset(1);
    Suspended = false;
}

TSYS83_20::~TSYS83_20() = default;

uint8_t TSYS83_20::digitPattern(int value)
{
    // Values 10 to 15 give 0, a blank digit.
    static constexpr uint8_t kPattern[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7C, 0x07, 0x7F, 0x67};
    return value >= 0 && value < 10 ? kPattern[value] : 0;
}

// ---- reads

uint8_t TSYS83_20::statusByte83() const
{
    // Bit 0 joins the fourth reel's opto with its switch, bit 3 is set once the display is no
    // longer busy, and bit 6 is set by its switch or while bit 3 of latch E is clear. With no
    // switch or opto on and both latch and timer at 0, the result is 0x48.
    const uint8_t sw = matrix[0];
    uint8_t v = sw & 0xB6; // bits 1, 2, 4, 5, 7
    if (((reels.optos >> 3) & 1) || (sw & 1))
        v |= 0x01;
    if (busyTimer <= 0)
        v |= 0x08;
    if (!(latchE & 0x08) || (sw & 0x40))
        v |= 0x40;
    return v;
}

uint8_t TSYS83_20::ayRead()
{
    // The DIP switches arrive reversed and inverted: dip1 = 0x01 reads as 0x7F. They are refreshed
    // on each read, so a changed switch is seen at once.
    ay.portAIn = static_cast<uint8_t>(~reverse8(dip1));
    ay.portBIn = static_cast<uint8_t>(~reverse8(dip2));
    const int r = ay.latch;
    if (r > 15)
        return 0;
    // Bits 6 and 7 of register 7 set the direction of the two ports: an output port reads back its
    // register, an input port its pins.
    if (r == 14)
        return (ay.reg[7] & 0x40) ? ay.reg[14] : ay.portAIn;
    if (r == 15)
        return (ay.reg[7] & 0x80) ? ay.reg[15] : ay.portBIn;
    return ay.reg[static_cast<size_t>(r)];
}

// Switch inputs are read one bit per address, chosen by the low three address bits. Address 0x1003
// reads bit 3 of matrix[2] into bit 7. Addresses from 0x4000 read ROM, although writes to
// 0x4800-0x7FFF reach the devices.
uint8_t TSYS83_20::readMemory(uint16_t a)
{
    if (a >= 0x4000)
        return rom[a];
    if (a < 0x0800)
        return ram[a];
    const int n = a & 7;
    if (a >= 0x0AC0 && a < 0x0B00)
        return ptm.read(a & 7);
    if (a >= 0x0B00 && a < 0x0B40)
        return ayRead();
    if (a >= 0x0B40 && a < 0x0B80)
        return acia.read(a & 1);
    if (a >= 0x0B80 && a < 0x0BC0)
        return 0;
    if (a >= 0x0BC0 && a < 0x0C00)
        return bitOf(statusByte83(), n);
    if (a >= 0x0C00 && a < 0x1800)
        return bitOf(matrix[1 + ((a - 0x0C00) >> 10)], n);
    if (a >= 0x1800 && a < 0x1C00)
        return bitOf(static_cast<uint8_t>(matrix[4] | (reels.optos & 7) << 4), n);
    ++unmappedReads;
    if (kSys83Log.on())
        std::printf("[sys83] read %04x (PC %04X)\n", a, static_cast<unsigned>(board.regs.pc));
    return 0;
}

// ---- writes

void TSYS83_20::writeMemory(uint16_t a, uint8_t value)
{
    if (a < 0x0800) {
        ram[a] = value;
        return;
    }
    if (a >= 0x8000) {
        ++unmappedWrites;
        return;
    }
    // Clearing bit 14 mirrors the output area: 0x6000 becomes 0x2000. This must precede the next
    // test, which would otherwise reject the mirror; 0x4000-0x47FF has no mirror and stays
    // unmapped.
    if (a >= 0x4800)
        a &= static_cast<uint16_t>(~0x4000);
    if (a >= 0x4000 || (a >= 0x0C00 && a < 0x1C00)) {
        ++unmappedWrites;
        if (kSys83Log.on())
            std::printf("[sys83] write %02x @ %04x (PC %04X)\n", value, a,
                        static_cast<unsigned>(board.regs.pc));
        return;
    }
    if (a >= 0x0AC0 && a < 0x0B00) {
        ptm.write(a & 7, value);
    } else if (a >= 0x0B00 && a < 0x0B40) {
        ayWrite(a, value);
    } else if (a >= 0x0B40 && a < 0x0B80) {
        acia.write(a & 1, value);
    } else if (a >= 0x0B80 && a < 0x0BC0) {
        // Each nibble is a command for an addressable latch: its low bit is the data and the upper
        // three the channel. 0xB5 sets channel 2 through A (maskA 0xFB, bitA 0x04) and channel 5
        // through B (maskB 0xDF, bitB 0x20). The masks stay in force until the next write here.
        dataLatch = value;
        addrA = (value >> 1) & 7;
        maskA = static_cast<uint8_t>(~(1 << addrA));
        bitA = static_cast<uint8_t>((value & 1) << addrA);
        addrB = (value >> 5) & 7;
        maskB = static_cast<uint8_t>(~(1 << addrB));
        bitB = static_cast<uint8_t>(((value >> 4) & 1) << addrB);
    } else if (a >= 0x0BC0 && a < 0x0C00) {
        // ignored
    } else {
        ioWrite(a);
    }
}

void TSYS83_20::ayWrite(uint16_t a, uint8_t value)
{
    ay.portAChg = ay.portBChg = 0;
    if (a & 2) {
        ay.latch = value & 0x0F;
    } else if (ay.latch <= 15) {
        ay.writeRegister(ay.latch, value);
        ++ayWrites;
    }
}

// The low nibble goes to digit first and the high nibble to the next: a latch of 0x42 with first =
// 8 puts 2 on digit 8 and 4 on digit 9. Unchanged digits are skipped, so changes counts real ones.
void TSYS83_20::writeDigits(int first)
{
    for (int k = 0; k < 2; ++k) {
        const int d = first + k;
        if (d > 63)
            continue;
        const uint8_t p = digitPattern(k == 0 ? dataLatch & 15 : dataLatch >> 4);
        if (leds.segs[static_cast<size_t>(d)] == p)
            continue;
        leds.segs[static_cast<size_t>(d)] = p;
        for (int s = 0; s < 8; ++s) {
            leds.segOn[static_cast<size_t>(d * 8 + s)] = (p >> s) & 1;
            leds.shown[static_cast<size_t>(d * 8 + s)] = 0xFF;
        }
        ++leds.changes;
    }
}

// Changes one bit in each of two neighbouring latches, A in the lower and B in the upper, then
// passes all 16 bits on as lamps.
void TSYS83_20::lampPair(int n, int firstLamp)
{
    uint8_t& lo = lampLatch[static_cast<size_t>(n)];
    uint8_t& hi = lampLatch[static_cast<size_t>(n + 1)];
    lo = static_cast<uint8_t>((lo & maskA) | bitA);
    hi = static_cast<uint8_t>((hi & maskB) | bitB);
    lamps.setBits(static_cast<uint32_t>(hi << 8 | lo), firstLamp, 16);
}

void TSYS83_20::lampSingle(int n, int firstLamp)
{
    uint8_t& l = n < 0 ? lamp2400 : lampLatch[static_cast<size_t>(n)];
    l = static_cast<uint8_t>((l & maskA) | bitA);
    lamps.setBits(l, firstLamp, 8);
}

void TSYS83_20::updateTriacs()
{
    if (triacBank.set(triacWord)) {
        triac.write(triacBank.value);
        if (fx && fx->groupActive(Z20CabinetEffects::kTriacs))
            fx->triacEffects(triacBank.on, triacBank.off);
        if (kSys83Log.on())
            std::printf("[sys83] Triac %04X\n", triacWord);
    }
    // The ten triac bits also appear as lamps 128 to 137.
    lamps.setBits(triacWord, 128, 10);
}

// lines holds the whole state of the meter outputs, not a change to it, and a repeated state is
// ignored. Without cabinet effects the meters run silently.
void TSYS83_20::driveMeters(uint32_t lines)
{
    if (lines == meterWord)
        return;
    meterWord = lines;
    if (fx ? meterBank.writeWithSounds(static_cast<uint16_t>(lines), *fx)
           : meterBank.write(static_cast<uint16_t>(lines)))
        meter.state = static_cast<uint8_t>(meterBank.last);
}

void TSYS83_20::ioWrite(uint16_t a)
{
    // The first kilobyte is decoded in blocks of 64 bytes and the rest in blocks of 1 KiB. One
    // strobe can serve two devices: 0x0800 sends the same latch to digits 8 and 9 and to the
    // alphanumeric display.
    switch (a & 0xFFC0) {
    case 0x0800:
        writeDigits(8);
        alpha.writeByte(dataLatch);
        busyTimer = kAlphaBusy;
        ++alphaBytes;
        return;
    case 0x0840: writeDigits(6); return;
    case 0x0880: reels.writePair(dataLatch, 2); return;
    case 0x08C0: reels.writePair(dataLatch, 0); return;
    case 0x0900: writeDigits(4); return;
    case 0x0940: writeDigits(2); return;
    case 0x0980: writeDigits(0); return;
    case 0x09C0:
        writeDigits(12);
        lampPair(5, 40);
        return;
    case 0x0A00:
        writeDigits(10);
        lampPair(7, 56);
        return;
    case 0x0A40: lampPair(9, 72); return;
    case 0x0A80: lampPair(11, 88); return;
    default: break;
    }
    switch (a & 0xFC00) {
    case 0x1C00: {
        const uint8_t next = static_cast<uint8_t>((triacHi & maskA) | bitA);
        if (next != triacHi) {
            triacHi = next;
            triacWord = static_cast<uint16_t>(triacHi << 2 | triacLo >> 6);
            updateTriacs();
        }
        break;
    }
    case 0x2000: {
        const uint8_t next = static_cast<uint8_t>((latchE & maskA) | bitA);
        if (next == latchE)
            break;
        const uint8_t changed = next ^ latchE;
        latchE = next;
        // A changed latch with bit 0 set restarts the watchdog. A write that leaves the latch as
        // it was does not, and clearing bit 0 does not stop a running timer.
        if (next & 1)
            resetTimer = kWatchdog;
        if (changed & 0x06)
            lamps.setBits((next >> 1) & 3, 104, 2);
        if (changed & 0xC0) {
            triacLo = next & 0xC0;
            triacWord = static_cast<uint16_t>(triacHi << 2 | next >> 6);
            updateTriacs();
        }
        break;
    }
    case 0x2400: lampSingle(-1, 120); break;
    case 0x2800: {
        // 8-bit arithmetic: channel addresses 6 and 7 shift past the meter lines.
        const uint8_t clear = static_cast<uint8_t>(4 << addrA);
        const uint8_t set = static_cast<uint8_t>((dataLatch & 1) << (addrA + 2));
        driveMeters(static_cast<uint8_t>(((meterWord & 0xFF) & ~clear) | set | (latchB >> 6)));
        break;
    }
    case 0x2C00:
        latchB = static_cast<uint8_t>((latchB & maskA) | bitA);
        lamps.setBits(latchB & 0x3F, 32, 8);
        lampLatch[4] = latchB & 0x3F;
        driveMeters(static_cast<uint32_t>(latchB >> 6) | (meterWord & 0xFC));
        break;
    case 0x3000: lampSingle(3, 24); break;
    case 0x3400: lampSingle(2, 16); break;
    case 0x3800: lampSingle(1, 8); break;
    case 0x3C00: lampSingle(0, 0); break;
    default: break;
    }
}

// ---- step

void TSYS83_20::aciaClock()
{
    // Runs once per falling edge of timer output 1. A waiting byte moves to the shifter when that
    // is idle, which frees the data register for the next one. With bitTime 16 and bitsPerChar 10
    // the byte reaches the datapak 160 clocks after loading.
    Z20Acia6850& c = acia;
    if (!c.tdrEmpty && c.txBits == 0) {
        c.shiftByte = c.tdr;
        c.tdrEmpty = 1;
        // A 6850 holds back the transmitter-empty flag while its CTS input is high.
        if (!c.cts)
            c.sr |= 0x02;
        c.updateIrq();
        c.txBits = 1;
        c.tickAcc = 0;
        return;
    }
    if (c.txBits == 0)
        return;
    if (++c.tickAcc < std::max<int32_t>(c.bitTime, 1))
        return;
    c.tickAcc = 0;
    if (++c.txBits > std::max<int>(c.bitsPerChar, 1)) {
        c.txBits = 0;
        datapakSend(c.shiftByte);
    }
}

void TSYS83_20::datapakSend(uint8_t byte)
{
    datapak.receiveByte(byte, static_cast<int32_t>(cycles64 & 0xFFFFFFFF));
}

int32_t TSYS83_20::step()
{
    // The watchdog only leaves a request, so the reset happens here, before an instruction, and
    // not halfway through a step.
    if (resetReq) {
        resetReq = false;
        ++timerResets;
        if (kSys83Log.on())
            std::printf("[sys83] reset (latch E timer) @ %04X\n", static_cast<unsigned>(board.regs.pc));
        hard_reset();
    }
    if (++stepCount % 100 == 0) {
        if (fx ? meterBank.tickWithSounds(*fx) : meterBank.tick())
            meter.state = static_cast<uint8_t>(meterBank.last);
    }
    // Carried cycles are cleared before execute() so that they are counted once.
    int32_t cycles = board.irqCarry;
    board.irqCarry = 0;
    cycles += board.execute();
    // Sound changes are stamped from the start of the step, before cycles64 moves on.
    const uint64_t t0 = cycles64;
    Total_cycles += static_cast<uint32_t>(cycles);
    nmiAcc += cycles;
    cycles64 += static_cast<uint64_t>(cycles);
    reelAcc -= cycles;

    ptm.clock(cycles);
    if (busyTimer > 0)
        busyTimer -= cycles;
    if (ptm.t[1].fallEdge) {
        ptm.t[1].fallEdge = 0;
        aciaClock();
    }
    if (datapak.timer != 0)
        datapak.tick(cycles);
    if (reelAcc <= 0) {
        // Adding the period, instead of setting it, keeps the overshoot so that the average rate
        // holds.
        reelAcc += kReelTick;
        reels.now = static_cast<uint32_t>(cycles64);
        if (reels.active) {
            if (fx)
                reels.settleTickWithSounds(fx->reelBounce, *fx);
            else
                reels.settleTick(false);
        }
    }
    // Two timer outputs share one square-wave tone, high while either is high. Only its edges go
    // to the stream.
    const uint16_t s = static_cast<uint16_t>(ptm.t[0].outSeen | ptm.t[2].outSeen);
    if (s != sndLast) {
        ++toneEdges;
        sndLast = s;
        ptmStream.setLevel(t0, s ? 0x4000 : 0);
    }
    ay.run(cycles, [this, t0](int32_t i) { ayStream.setLevel(t0 + static_cast<uint64_t>(i), ay.level); });
    if (resetTimer != 0) {
        resetTimer -= cycles;
        if (resetTimer <= 0) {
            resetTimer = 0;
            resetReq = true;
        }
    }
    if (nmiAcc >= kNmiPeriod) {
        nmiAcc -= kNmiPeriod;
        board.takeInterrupt(0xFFFC);
    } else if (ptm.interruptPending() && !(board.regs.cc & mc6800::CC_I)) {
        ++ptmIrqs;
        board.takeInterrupt(0xFFF8);
    }
    return cycles;
}

// Leaves ram alone, since that is the memory saved as NVRAM, and cycles64, which the sound streams
// are timed against.
void TSYS83_20::resetBoard()
{
    stepCount = 0;
    board.reset();
    board.irqCarry = 0;
    board.regs.extra_cycles = 0;
    meterBank.write(0);
    meterBank.ticks = {};
    meterBank.pulsing = 0;
    meter.state = 0;
    alpha.cursor = 15;
    alpha.shift = 0;
    alpha.bits = 0;
    alpha.digits = 16;
    alpha.resetArg = 0;
    alpha.chars = {};
    alpha.brightness = 0;
    alpha.commit(true);
    alpha.enabled = 1;
    ay.reset(1);
    acia = Z20Acia6850{};
    // The new object has lost the divider set in the constructor, so it is set again.
    acia.divBase = 1;
    acia.resetTransmitter();
    ptm.reset(kPtmRate);
    datapak.type = 0;
    datapak.count = 0;
    datapak.replyPos = datapak.replyLeft = 0;
    datapak.timer = 0;
    datapak.pace = 40;
    datapak.idle = 1;
    resetTimer = busyTimer = 0;
    latchB = lamp2400 = 0;
    triacWord = 0;
    triacLo = triacHi = 0;
    meterWord = 0;
    latchE = 0;
    nmiAcc = 0;
    lamps.reset(true);
    leds.reset(true);
}

void TSYS83_20::hard_reset()
{
    resetBoard();
}

// The clock and both stream positions must go back together, because the streams are mixed against
// cycles64.
void TSYS83_20::resetSoundClock()
{
    cycles64 = 0;
    ayStream.pos = 0;
    ptmStream.pos = 0;
}

void TSYS83_20::renderSound(int16_t* out, int count)
{
    // The mixing buffer holds kRenderMax samples; a larger request is served in several passes
    // rather than left partly unwritten.
    std::array<int32_t, kRenderMax> mix{};
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kRenderMax);
        // The streams add into the buffer, so it is cleared for each pass. The sum is limited
        // afterwards: 40000 becomes 32767.
        std::fill_n(mix.begin(), n, 0);
        ayStream.mixInto(mix.data(), n, cycles64);
        ptmStream.mixInto(mix.data(), n, cycles64);
        for (int i = 0; i < n; ++i)
            out[done + i] = static_cast<int16_t>(std::clamp(mix[static_cast<size_t>(i)], -32768, 32767));
        done += n;
    }
}

// ---- ROM and slots

uint32_t TSYS83_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    rom.fill(0);
    const uint32_t placed = placeRomsAtTop(rom, images);
    romLoaded = placed;
    rewireRom();
    return placed;
}

// Converts rom in place, so it belongs directly after loading; a second call would work on bytes
// already converted. With 0x4000 bytes loaded the image starts at 0xC000 and is zero below that.
void TSYS83_20::rewireRom()
{
    std::vector<uint8_t> image(0x10000, 0);
    const size_t from = 0x10000 - std::min<size_t>(romLoaded, 0x10000);
    std::copy(rom.begin() + static_cast<ptrdiff_t>(from), rom.end(),
              image.begin() + static_cast<ptrdiff_t>(from));
    unscrambleRom(Z20ScrambledBoard::Sys83, image);
    std::copy(image.begin(), image.end(), rom.begin());
}

// Returns stored bytes without going through readMemory, so looking at an address moves no device.
uint8_t TSYS83_20::peekByte(uint32_t address)
{
    if (address < 0x0800)
        return ram[address];
    if (address >= 0x4000 && address <= 0xFFFF)
        return rom[address];
    return 0xFF;
}

void TSYS83_20::pokeByte(uint32_t address, uint8_t value)
{
    if (address < 0x0800)
        ram[address] = value;
    else if (address <= 0xFFFF)
        rom[address] = value;
}

void TSYS83_20::clearNvram()
{
    ram.fill(0);
}

BoardWiring configureSys83(TSYS83_20& d, const Sys83Options& o)
{
    bfm8bit::fitLayoutReels(d.reels, kReelFitSys83, o.reels, o.reelPositions);
    // The matrix is borrowed, not copied, so it must outlive the driver.
    if (o.switchMatrix)
        d.matrix = o.switchMatrix;
    if (o.dips) {
        d.dip1 = o.dips[0];
        d.dip2 = o.dips[1];
    }
    d.fx = o.effects;
    d.resetSoundClock();
    d.ayStream.core.init(o.outputRate, TSYS83_20::kClock);
    d.ayStream.core.smVol = o.soundManager;
    d.ptmStream.core.init(o.outputRate, TSYS83_20::kClock);
    d.ptmStream.core.smVol = o.soundManager;
    if (!o.romImages.empty())
        d.loadRomImages(o.romImages);
    else
        d.loadRoms(o.roms);
    // The ROM must be in place by now, because a 6800 takes its start address from the top of
    // memory.
    d.hard_reset();

    BoardWiring w = bfm8bit::outputWiring(d);
    TSYS83_20* p = &d;
    // The wiring points into the driver, so the driver must stay alive and in place while the
    // wiring is used.
    w.persistence.nvram = d.ram.data();
    w.persistence.nvramLength = TSYS83_20::kRamSize;
    w.displays.ledDigits = d.leds.segs.data();
    bfm8bit::wireReelPositions(w, d.reels);
    w.displays.alphaChar = [p](int position) {
        return position >= 0 && position < Z20AstraAlpha::kCells
                   ? p->alpha.shown[static_cast<size_t>(position)]
                   : -1;
    };
    w.sound.fill = [p](int16_t* out, int count) { p->renderSound(out, count); };
    w.run.step = [p] { p->step(); };
    return w;
}
