/*
 * Emulates a 6800 board whose outputs are set one bit at a time. The program puts a bit number and
 * a value on PIA port B, which piaWrite decodes into shared latch fields; a later write to an
 * output address applies them, and the byte written there is ignored. Lamps, triacs, meters,
 * digits, reels and tone all follow that path. step() runs the CPU and then advances the timers
 * for tone, motors, watchdog, held sounds and interrupts by the cycles used. configureBlackbox
 * must set options and load ROMs before its final reset.
 */
#include "drivers/tblackbox20.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

const vorn::DiagSwitch kBbLog("BB_LOG", vorn::EnvMeaning::Set);

// The remainder in C++ takes the sign of v, so negatives are lifted back into 0..n-1: -3 with n =
// 50 gives 47. n must be positive.
int32_t wrapPos(int64_t v, int32_t n)
{
    const int64_t m = v % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}

} // namespace

uint8_t BLACKBOX20::read(uint16_t address)
{
    // While peek is set, the CPU core reads raw memory, so disassembly does not touch the PIA,
    // ACIA or counters.
    return peek ? wired->mem[address] : Bfm6800Cpu::read(address);
}

TBLACKBOX20::TBLACKBOX20(std::string_view fileStem, std::string_view basePath,
                         std::vector<std::string>* romList)
    : Bfm6800System(fileStem, basePath, romList)
{
    board_type = 23;
    board.wired = this;
    acia.divBase = 1;
    Suspended = false;
    // Zero steps marks a reel as absent, and reelStep ignores it until a fit gives it a length.
    for (int n = 0; n < 5; ++n)
        reels.r[static_cast<size_t>(n)].steps = 0;
}

TBLACKBOX20::~TBLACKBOX20() = default;

uint8_t TBLACKBOX20::digitPattern(uint8_t n)
{
    static constexpr uint8_t kPattern[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                             0x7F, 0x6F, 0,    0,    0,    0,    0xB4, 0};
    return kPattern[n & 15];
}

uint8_t TBLACKBOX20::optoTable(int p)
{
    uint8_t v = 0;
    // Bit 1 is a window of 14 positions around zero on a 400-step reel. Bit 0 is on for three runs
    // of 11 in each 50 positions. At p = 0, w is 5, so both bits are set.
    if (p >= 393 || p <= 6)
        v |= 2;
    const int w = wrapPos(int64_t{p} - 395, 50);
    if (w <= 10 || (w >= 17 && w <= 27) || (w >= 34 && w <= 44))
        v |= 1;
    return v;
}

// ---- the map

uint8_t TBLACKBOX20::readMemory(uint16_t address)
{
    const int n = address & 7;
    // Bits 11 to 14 select the device and bit 15 is ignored, so the ROM shows at 0x6000 and again
    // at 0xE000, both read from mem[0xE000]. That also puts the CPU's vectors in reach at the top.
    switch (address & 0x7800) {
    case 0x0000: return address < 0x80 ? mem[address] : 0;
    case 0x0800: return acia.read(address & 1);
    // Port B's input is refreshed before the read: the addressed cell while port A bit 6 is high
    // and the memory is fitted, otherwise all ones.
    case 0x1000: pia.inb = ((pia.ora & 0x40) && bbNVRam) ? nv[nvAddr & 63] : 15; return pia.read(address & 3);
    case 0x1800: {
        bool bit = false;
        // The low address bits pick one line and misc picks the rows that join it; the result
        // comes back in bit 7. With misc at 1, a read of 0x1803 tests bit 3 of matrix[2].
        if (misc & 1)
            bit |= (matrix[2] >> n) & 1;
        if (misc & 2)
            bit |= (matrix[4] >> n) & 1;
        if (misc & 4)
            bit |= (reels.optos >> n) & 1;
        // The option can name a bit outside the byte, so the range is checked before shifting.
        const int testBit = 3 + bbTestRunType;
        if (testBit >= 0 && testBit < 8 && ((misc >> testBit) & 1) && n < 2)
            bit |= (matrix[5] >> n) & 1;
        return bit ? 0x80 : 0;
    }
    case 0x2000: {
        bool bit = (matrix[0] >> n) & 1;
        if (misc & 1)
            bit |= (matrix[1] >> n) & 1;
        if (misc & 2)
            bit |= (matrix[3] >> n) & 1;
        return bit ? 0x80 : 0;
    }
    case 0x6000:
    case 0x7000:
    case 0x6800:
    case 0x7800: return mem[0x8000 + (address & 0x7FFF)];
    default:
        ++unmappedReads;
        if (kBbLog.on())
            std::printf("[bb] Read %02x from %04x @ %04x\n", 0, address,
                        static_cast<unsigned>(board.regs.pc));
        return 0;
    }
}

void TBLACKBOX20::writeMemory(uint16_t address, uint8_t value)
{
    if (address < 0x80) {
        mem[address] = value;
        return;
    }
    switch (address & 0x7800) {
    case 0x0000: outputFunction(address); break;
    case 0x0800: acia.write(address & 1, value); break;
    case 0x1000: piaWrite(address & 3, value); break;
    case 0x1800:
    case 0x2000: break;
    case 0x2800: latchWrite(triac1, 0); break;
    case 0x3000: latchWrite(triac2, 1); break;
    case 0x3800: latchWrite(meterLatch, 2); break;
    case 0x4000: latchWrite(lampLatch0, 3); break;
    case 0x4800: latchWrite(lampLatch8, 4); break;
    case 0x5000: latchWrite(misc, 5); break;
    default:
        ++unmappedWrites;
        if (kBbLog.on())
            std::printf("[bb] Write %02x to %04x @ %04x\n", value, address,
                        static_cast<unsigned>(board.regs.pc));
        break;
    }
}

void TBLACKBOX20::piaWrite(int reg, uint8_t value)
{
    // The old port values are kept because the actions below depend on edges.
    const uint8_t oldA = pia.ora, oldB = pia.orb;
    pia.write(reg, value);
    if (kBbLog.on() && (pia.ca2Chg || pia.cb2Chg))
        std::printf("[bb] pia1 ca2 %d cb2 %d @ %04x\n", pia.ca2, pia.cb2,
                    static_cast<unsigned>(board.regs.pc));
    const uint8_t b = pia.orb;
    // The high nibble is a three-bit index above one data bit: 0xB0 gives nibble 11, index 5, bit
    // 1, and so mask and set value 0x20.
    if ((b ^ oldB) & 0xF0) {
        nibble = b >> 4;
        latchIdx = b >> 5;
        latchMask = static_cast<uint8_t>(1 << latchIdx);
        latchBit = (b >> 4) & 1;
        latchSet = latchBit ? latchMask : 0;
    }
    const uint8_t a = pia.ora;
    // The address is latched as bit 6 rises. This comes before the write below, so one port write
    // that raises bit 6 and drops bit 7 stores to the new address.
    if ((a & 0x40) && !(oldA & 0x40))
        nvAddr = a & 0x3F;
    if (!(a & 0x80) && (oldA & 0x80) && (a & 0x40) && bbNVRam) {
        nv[nvAddr & 63] = b & 0x0F;
        ++nvWrites;
    }
}

void TBLACKBOX20::setLampBits(uint32_t bits, int first, int count)
{
    if (lamps.setBits(bits, first, count))
        ++lampWrites;
}

void TBLACKBOX20::setLamp(int n, uint8_t on)
{
    setLampBits(on, n, 1);
}

void TBLACKBOX20::latchWrite(uint8_t& latch, int which)
{
    // Replaces the one bit chosen through the PIA; a write that changes nothing ends here without
    // sounds or lamp updates.
    const uint8_t next = static_cast<uint8_t>((latch & ~latchMask) | latchSet);
    if (next == latch)
        return;
    const uint8_t changed = latch ^ next;
    latch = next;
    switch (which) {
    case 0:
    case 1: {
        // latch refers to triac1 or triac2 itself, so it must be updated before the two are
        // joined.
        triacWord = static_cast<uint16_t>(triac1 | triac2 << 8);
        // Must run before triacEffects, which leaves out the switch-on sounds held in fxMask.
        if (which == 1 && fx)
            holdSolenoidSounds(changed, next);
        if (triacBank.set(triacWord)) {
            triac.write(triacBank.value);
            if (fx && fx->groupActive(Z20CabinetEffects::kTriacs))
                fx->triacEffects(triacBank.on & ~fxMask, triacBank.off);
        }
        if (kBbLog.on())
            for (int i = 0; i < 8; ++i)
                if ((changed >> i) & 1)
                    std::printf(which == 0 ? "[bb] Triac1 %d Lamp %d %s\n" : "[bb] Triac2 %d Lamp %d %s\n",
                                i + (which == 0 ? 1 : 9), i + (which == 0 ? 16 : 24),
                                ((next >> i) & 1) ? "On" : "Off");
        setLampBits(next, which == 0 ? 16 : 24, 8);
        break;
    }
    case 2:
        setLampBits(next, 80, 8);
        if (fx ? meterBank.writeWithSounds(next, *fx) : meterBank.write(next))
            meter.changed = 1;
        meter.state = next;
        break;
    case 3: setLampBits(next, 0, 8); break;
    case 4: setLampBits(next, 8, 8); break;
    default:
        setLamp(88, (next >> 7) & 1);
        setLamp(89, (next >> 6) & 1);
        break;
    }
}

// A solenoid on triac2 clacks a moment after its triac closes: the switch-on sound of each
// triac assigned "Solenoid On" or "Sol/Wiper On" is held until the effect timer runs out.
void TBLACKBOX20::holdSolenoidSounds(uint8_t changed, uint8_t next)
{
    for (int i = 0; i < 7; ++i) {
        if (!((changed >> i) & 1))
            continue;
        const int32_t onValue = fx->triacFx[static_cast<size_t>(8 + i)][0];
        if (onValue != kFxSolWiperOn && onValue != kFxSolenoidOn)
            continue;
        const uint32_t bit = 1u << (8 + i);
        // Opening the triac before the timer ends cancels its held sound. Each further closing
        // restarts the one timer shared by all of them.
        if ((next >> i) & 1) {
            fxMask |= bit;
            fxTimer = kFxHold;
        } else {
            fxMask &= ~bit;
        }
    }
}

void TBLACKBOX20::setTone(int32_t period)
{
    if (period != tonePeriod)
        ++toneChanges;
    tonePeriod = period;
    // A tone already running finishes its current half wave and step() then reloads the new
    // period; an idle one starts at once.
    if (toneCount <= 0)
        toneCount = period;
}

void TBLACKBOX20::outputFunction(uint16_t address)
{
    const uint8_t pattern = digitPattern(nibble);
    switch (address & 0x780) {
    case 0x100:
        // With bbReelType at 0 these addresses do nothing, and step() turns the reels by their
        // motors.
        if (bbReelType)
            reelStep();
        break;
    case 0x180:
        if (bbReelType)
            reelLatch = static_cast<uint8_t>((reelLatch & ~latchMask) | latchSet);
        break;
    case 0x200:
        leds.writeDigit(pattern, 2);
        setLamp(latchIdx + 72, latchBit);
        break;
    case 0x280: setLamp(latchIdx + 64, latchBit); break;
    case 0x300: setLamp(latchIdx + 56, latchBit); break;
    case 0x380: {
        // This rebuilds the whole nibble. For sound type 2 it is inverted as the tone number, so
        // 15 selects entry 0 and 8 selects entry 7; 1 to 7 give period 0, which is silence.
        const uint8_t s = static_cast<uint8_t>(latchIdx << 1 | latchBit);
        if (s != soundBits && bbSoundType == 2) {
            if (s & 0x0F) {
                const int idx = ~s & 0x0F;
                setTone(idx < 8 ? kToneB[static_cast<size_t>(idx)] / 2 : 0);
                if (kBbLog.on())
                    std::printf("[bb] Sound %02x %02x\n", s, (0 - s) & 0x0F);
            } else {
                tonePeriod = 0;
            }
        }
        soundBits = s;
        setLamp(latchIdx + 48, latchBit);
        break;
    }
    case 0x400:
        if (lamps.setPwm(latchIdx + 40, latchBit != 0, now, kPwmWindow))
            ++lampWrites;
        break;
    case 0x480:
        digit[3] = nibble;
        leds.writeDigit(pattern, 3);
        if (lamps.setPwm(latchIdx + 32, latchBit != 0, now, kPwmWindow))
            ++lampWrites;
        break;
    case 0x500:
        digit[4] = nibble;
        leds.writeDigit(pattern, 4);
        // Type 0 plays nibbles 8 to 15 as entries 0 to 7. The tables are halved because step()
        // flips the level once per period, and a full wave needs two flips.
        if (bbSoundType == 0)
            setTone(nibble >= 8 ? kToneB[static_cast<size_t>(nibble - 8)] / 2 : 0);
        else if (bbSoundType == 1)
            setTone(kToneA[nibble & 15] / 2);
        else if (toneCount <= 0)
            toneCount = tonePeriod;
        break;
    case 0x580:
        digit[1] = nibble;
        leds.writeDigit(pattern, 1);
        break;
    case 0x600:
        digit[0] = nibble;
        leds.writeDigit(pattern, 0);
        break;
    default:
        ++unmappedWrites;
        if (kBbLog.on())
            std::printf("[bb] Write to %04x @ %04x\n", address, static_cast<unsigned>(board.regs.pc));
        break;
    }
}

void TBLACKBOX20::reelStep()
{
    if (!(nibble & 1))
        return;
    const int r = (nibble >> 1) & 3;
    Z20Reels::Reel& rl = reels.r[static_cast<size_t>(r)];
    const int32_t n = rl.steps;
    if (n <= 0)
        return;
    const uint32_t own = 1u << r, upper = own << 4;
    // With the upper latch bit clear, an even position moves by 2 and an odd one by 1, so the reel
    // comes to rest on even positions: 10 goes to 8 and 11 to 10. With it set, each move is 1. The
    // reel's own bit reverses the direction.
    const int d = (reelLatch & upper) ? -1 : (rl.pos & 1) - 2;
    const int stepBy = (reelLatch & own) ? -d : d;
    rl.pos = wrapPos(int64_t{rl.pos} + stepBy, n);
    rl.dispPos = wrapPos(int64_t{rl.offset} + 2 * int64_t{n} - rl.pos, n);
    // The opto is looked up for the mirrored position, folded to the 400 entries optoTable covers.
    // A set table bit clears the matching opto bit.
    const uint8_t t = optoTable(wrapPos(int64_t{n} - rl.pos, n) % 400);
    reels.optos = (t & 2) ? reels.optos & ~upper : reels.optos | upper;
    reels.optos = (t & 1) ? reels.optos & ~own : reels.optos | own;
}

void TBLACKBOX20::setBoardOption(int tag, int32_t value)
{
    switch (tag) {
    case 100: bbNVRam = value; break;
    case 101: bbReelType = value; break;
    case 104: bbSoundType = value; break;
    case 121: bbMotorType = value; break;
    case 122: bbRelayType = value; break;
    case 123: bbTestRunType = value; break;
    default: break;
    }
}

void TBLACKBOX20::setupSound(int32_t outputRate)
{
    speaker.setSampleRate(outputRate, kClock);
}

// ---- step

int32_t TBLACKBOX20::step()
{
    // The watchdog only records its reason; the reset happens here, at the start of the next step,
    // and counts as one cycle.
    if (stopReason == 5) {
        ++resets;
        // The machine's sound stops with it: every playing voice, machine and effect alike.
        if (Z20SoundManager* sm = speaker.smVol) {
            for (auto* bank : {&sm->voice, &sm->fxVoice})
                for (Z20SoundManager::Voice& v : *bank)
                    if (v.state == 3)
                        v.state = 4;
        }
        stopReason = 0;
        hard_reset();
        return 1;
    }
    if (++stepCount % 1000 == 0) {
        if (fx ? meterBank.tickWithSounds(*fx) : meterBank.tick())
            meter.changed = 1;
    }
    // Cycles left over in irqCarry are charged to this step, and the carry is cleared before the
    // CPU runs so that they are not counted twice.
    int32_t cycles = board.irqCarry;
    board.irqCarry = 0;
    cycles += board.execute();
    Total_cycles += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);

    if (toneCount > 0) {
        toneCount -= cycles;
        if (toneCount <= 0) {
            toneLevel = toneLevel ? 0 : 0x4000;
            // Adding the period keeps the overshoot: a count of -7 with period 500 continues at
            // 493. Period 0 leaves the count at or below zero, which stops the tone with the level
            // low.
            toneCount += tonePeriod;
            if (tonePeriod == 0)
                toneLevel = 0;
            speaker.setLevel(toneLevel != 0);
        }
    }
    if (lamps.timed.n > 0 && lamps.settleTimed(now))
        ++lampWrites;
    if (bbReelType == 0) {
        emAcc += cycles;
        if (emAcc > kMotorPeriod) {
            emAcc -= kMotorPeriod;
            // A motor type that names no triac2 bit switches no motor on.
            const int motorBit = 4 + bbMotorType;
            if (motorBit >= 0 && motorBit < 8 && ((triac2 >> motorBit) & 1))
                reels.stepMotors(triac2 & 0x0F, bbRelayType != 0 && (meterLatch & 0x80));
        }
    }
    irqAcc += cycles;
    nmiAcc += cycles;
    // The watchdog runs only while misc bits 4 and 5 are both set. Clearing either reloads it, so
    // the program must do that within kWatchdog cycles.
    if ((misc & 0x30) == 0x30) {
        if (watchdog > 0) {
            watchdog -= cycles;
            if (watchdog <= 0) {
                stopReason = 5;
                if (kBbLog.on())
                    std::printf("[bb] watchdog reset @ %04X\n", static_cast<unsigned>(board.regs.pc));
            }
        }
    } else {
        watchdog = kWatchdog;
    }
    if (fxTimer != 0) {
        fxTimer -= cycles;
        // The hold is over, so the switch-on sounds kept back in fxMask are played now.
        if (fxTimer <= 0) {
            if (fx)
                fx->triacEffects(fxMask, 0);
            fxTimer = 0;
            fxMask = 0;
        }
    }
    // NMI goes first, and an IRQ due in the same step waits in irqAcc for the next one. An IRQ
    // that falls due while the CPU masks it is dropped, since its period has already been taken
    // off.
    if (nmiAcc > kNmiPeriod) {
        nmiAcc -= kNmiPeriod;
        board.takeInterrupt(0xFFFC);
    } else if (irqAcc > kIrqPeriod) {
        irqAcc -= kIrqPeriod;
        if (!(board.regs.cc & mc6800::CC_I))
            board.takeInterrupt(0xFFF8);
    }
    now += static_cast<uint32_t>(cycles);
    speaker.clock(cycles);
    return cycles;
}

void TBLACKBOX20::resetBoard()
{
    stepCount = 0;
    board.reset();
    board.irqCarry = 0;
    pia = Z20Pia6821{};
    acia = Z20Acia6850{};
    // The fresh ACIA has lost the constructor's setting, so it is made again.
    acia.divBase = 1;
    meterBank.write(0);
    meter.state = 0;
    // Needs the triacs that are still on, so it must come before triacBank is cleared.
    if (fx)
        fx->triacEffects(0, triacBank.value);
    triacBank.set(0);
    triac.write(0);
    toneLevel = 0;
    meterLatch = lampLatch0 = lampLatch8 = misc = triac1 = triac2 = 0;
    digit = {};
    triacWord = 0;
    fxTimer = 0;
    fxMask = 0;
    watchdog = 0;
    leds.reset(true);
    lamps.reset(true);
}

void TBLACKBOX20::hard_reset()
{
    resetBoard();
}

// ---- slots

uint32_t TBLACKBOX20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    const uint32_t placed = placeRomsAtTop(mem, images);
    romSize = static_cast<int32_t>(placed);
    return placed;
}

uint8_t TBLACKBOX20::peekByte(uint32_t address)
{
    address &= 0xFFFF;
    // Follows the ROM mirror of readMemory but returns stored bytes without touching a device;
    // pokeByte uses the same mapping.
    return address >= 0x6000 ? mem[0x8000 + (address & 0x7FFF)] : mem[address];
}

void TBLACKBOX20::pokeByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFF;
    if (address < 0x6000)
        mem[address] = value;
    else
        mem[0x8000 + (address & 0x7FFF)] = value;
}

int TBLACKBOX20::disassemble(uint32_t address, char* text, int size)
{
    // Must be cleared again after the call, or the CPU would go on reading raw memory when it
    // runs.
    board.peek = true;
    std::string line;
    const int32_t n = board.disassemble(static_cast<uint16_t>(address), line);
    board.peek = false;
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return n;
}

void TBLACKBOX20::clearNvram()
{
    // Clears the 128 bytes of work RAM along with the separate nibble memory.
    std::fill_n(mem.begin(), 0x80, 0);
    nv = {};
}

BoardWiring configureBlackbox(TBLACKBOX20& d, const BlackboxOptions& o)
{
    BoardWiring w = bfm8bit::outputWiring(d);
    for (const auto& [tag, value] : o.boardOptions)
        d.setBoardOption(tag, value);
    bfm8bit::fitLayoutReels(d.reels, Z20ReelFit{5, 7, false}, o.reels, o.reelPositions);
    if (o.switchMatrix)
        d.matrix = o.switchMatrix;
    const size_t files = o.romImages.empty() ? o.roms.size() : o.romImages.size();
    char line[256];
    std::snprintf(line, sizeof line,
                  "  z20 BLACKBOX: ROM %zu file(s), BBNVRam %d BBReelType %d BBSoundType %d BBMotorType %d "
                  "BBRelayType %d BBTestRunType %d, reels fitted %d\n",
                  files, d.bbNVRam, d.bbReelType, d.bbSoundType, d.bbMotorType, d.bbRelayType,
                  d.bbTestRunType, d.reels.fitted);
    w.messages.push_back(line);
    d.setupSound(o.outputRate);
    d.fx = o.effects;
    d.speaker.smVol = o.soundManager;
    // Images already in memory take precedence over ROM file names.
    if (!o.romImages.empty())
        d.loadRomImages(o.romImages);
    else
        d.loadRoms(o.roms);
    // The reset comes last because a 6800 takes its start address from the top of the loaded ROM,
    // and resetBoard also uses fx.
    d.hard_reset();

    // The lambdas keep this bare pointer, so the machine must outlive the wiring.
    TBLACKBOX20* p = &d;
    w.persistence.nvram = d.nv.data();
    w.persistence.nvramLength = TBLACKBOX20::kNvSize;
    w.displays.ledDigits = d.leds.segs.data();
    bfm8bit::wireReelPositions(w, d.reels);
    w.sound.fill = [p](int16_t* out, int count) { p->speaker.pull(out, count); };
    w.run.step = [p] { p->step(); };
    return w;
}
