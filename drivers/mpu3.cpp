/*
 * Emulates an MPU3 board around a 6800-family CPU. The CPU's bus accesses are decoded to RAM, a
 * timer chip, four PIAs or ROM; a PIA write is stored first, and a follow-up handler then turns
 * the changed lines into lamps, LEDs, reels, meters, triacs or display clocks. step() runs the CPU
 * once, advances the devices by the cycles it took and then offers an interrupt. The driver class
 * gives the host ROM loading, memory access and reel setup. configureMpu3 joins these in a fixed
 * order and returns callbacks that point into the board.
 */
#include "drivers/mpu3.h"
#include "drivers/powerfail.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/cabineteffects.h"

namespace {

const vorn::DiagSwitch kMpu3Log("TAMB_MPU3_LOG", vorn::EnvMeaning::Set);

// The platform number the reel bank's opto windows are keyed by.
constexpr int kReelPlatform = 1;

// PIA control line levels only count while the line is an output.
uint8_t cb2Output(const Z20Pia6821& p)
{
    // Bits 4 and 5 of the control register must both be set, which is the mode where software sets
    // the level directly. Handshake and pulse modes also drive the pin but count as 0 here.
    return (p.crb & 0x30) == 0x30 ? p.cb2 : 0;
}

void clearPia(Z20Pia6821& p, uint8_t id)
{
    // The assignment also wipes the id and the input levels, so these are set after it.
    p = Z20Pia6821{};
    p.id = id;
    p.ca2in = 1;
    p.cb2in = 1;
}

// Builds a byte by asking, for each output bit, which input bit feeds it. With kLed, input 0x01
// appears as 0x04, because entry 2 of the list names input bit 0.
uint8_t permute(int i, const int (&from)[7])
{
    uint8_t v = 0;
    for (int bit = 0; bit < 7; ++bit)
        if ((i >> from[bit]) & 1)
            v |= static_cast<uint8_t>(1 << bit);
    return v;
}

} // namespace

MPU3::MPU3()
{
    m6800_subtype = 1; // HD6303: its extra opcodes, cycle table and stacking order
    // The top two condition code bits have no flag behind them and read as ones on this CPU
    // family.
    regs.cc |= 0xC0;
    initTables();
    resetDevices();
    reels.hasAnimTable = 0;
    reels.animTable = nullptr;
}

void MPU3::initTables()
{
    // The LED port's segment wiring: output bit n takes the listed input bit; bit 7 stays dark.
    static constexpr int kLed[7] = {2, 1, 0, 3, 6, 5, 4};
    static constexpr int kLedAlt[7] = {1, 4, 0, 3, 5, 2, 6};
    for (int i = 0; i < 256; ++i) {
        tabLed[static_cast<size_t>(i)] = permute(i, kLed);
        tabLedAlt[static_cast<size_t>(i)] = permute(i, kLedAlt);
    }
    // The DIP switches are wired in reverse order onto bits 7-2.
    for (int k = 0; k < 64; ++k) {
        // Switch bit 0 lands on bit 7 and switch bit 5 on bit 2, so k = 0x01 gives 0x80 and k =
        // 0x20 gives 0x04.
        uint8_t v = 0;
        for (int bit = 0; bit < 6; ++bit)
            if ((k >> bit) & 1)
                v |= static_cast<uint8_t>(0x80 >> bit);
        tabDip[static_cast<size_t>(k)] = v;
    }
}

void MPU3::resetDevices()
{
    clearPia(ic3, 1);
    clearPia(ic4, 2);
    clearPia(ic5, 3);
    clearPia(ic6, 4);
    ptm.reset(kPtmRate);
    alpha.cursor = 15;
    alpha.digits = 16;
    alpha.charMask = 0x3F;
    strobe = Z20LampStrobe{};
    // The timeout is lost when the strobe is replaced by a fresh one, so it is set again
    // afterwards.
    strobe.timeout = kStrobeTimeout;
    signals = Z20Mpu3Signals{};
}

void MPU3::reset()
{
    meterSteps = 0;
    mc6800::reset();
    irqCarry = 0;
    resetDevices();
    z20meters.write(0);
    for (auto& t : z20meters.ticks)
        t = 0;
    meter.state = 0;
    alpha.brightness = 0;
    alpha.setEnable(0, 0);
    alpha.commit(true);
    led.reset(true);
    reelTimer = 0;
    // Comes after resetDevices so that the triac word is built from the cleared PIAs and not from
    // the old latches.
    updateTriacs();
}

// Builds what the program sees for the current strobe. Strobes 0 to 3 give switch rows; 4 and 5
// give dip1, 6 and 7 give dip2. Even DIP strobes return switch bits 0-5 reversed, odd ones bits 6
// and 7 swapped, so 0x40 reads back as 0x80. Switch data stays in bits 2-7, which leaves bit 1
// free for the zero-crossing signal.
uint8_t MPU3::ic3PortA() const
{
    uint8_t v = 0;
    const int s = strobe.bits & 7;
    if (s < 4) {
        v = static_cast<uint8_t>(matrix[s] << 2);
    } else {
        const uint8_t dip = s < 6 ? dip1 : dip2;
        if ((s & 1) == 0)
            v = tabDip[dip & 0x3F];
        else
            v = static_cast<uint8_t>(((dip >> 7) & 1) << 6 | ((dip >> 6) & 1) << 7);
    }
    return static_cast<uint8_t>(v | signals.zero);
}

uint8_t MPU3::read(uint16_t address)
{
    uint8_t v;
    if (address < 0x0800 || (address >= 0x8000 && address < 0x8800)) {
        v = memory[address & 0x7FF];
    } else if (address >= 0x8800 && address < 0xB000) {
        // Each device fills a 2 KiB block: 0x8800 gives 0x11 for the timer, 0x9000 gives 0x12 for
        // ic3, and so on up to 0xA800, the default case, for ic6. Port inputs are refreshed just
        // before the read, so the PIA returns current levels.
        switch (address >> 11) {
        // Timer registers sit four addresses apart: 0x8804 is register 1.
        case 0x11: v = ptm.read((address >> 2) & 7); break;
        case 0x12:
            ic3.ina = ic3PortA();
            v = ic3.read(address & 3);
            break;
        case 0x13:
            ic4.ina = strobe.enable ? 0x80 : 0;
            v = ic4.read(address & 3);
            break;
        case 0x14:
            // The reel optos are visible only while bit 7 of ic5's port B is high; otherwise the
            // port input reads 0.
            ic5.inb = (ic5.orb & 0x80) ? static_cast<uint8_t>(reels.optos) : 0;
            v = ic5.read(address & 3);
            break;
        default:
            ic6.ina = matrix[4];
            ic6.inb = matrix[5];
            v = ic6.read(address & 3);
            break;
        }
    } else {
        // Addresses from 0x0800 to 0x7FFF show the upper half of memory, so 0x4000 and 0xC000
        // return the same byte.
        v = memory[0x8000 + (address & 0x7FFF)];
    }
    vorn::busWatchRead(0, 1, address, v, regs.pc);
    return v;
}

void MPU3::write(uint16_t address, uint8_t value)
{
    if (address < 0x0800 || (address >= 0x8000 && address < 0x8800)) {
        memory[address & 0x7FF] = value;
    } else if (address >= 0x8800 && address < 0xB000) {
        switch (address >> 11) {
        case 0x11: ptm.write((address >> 2) & 7, value); break;
        case 0x12:
            ic3.write(address & 3, value);
            afterIc3Write();
            break;
        case 0x13:
            ic4.write(address & 3, value);
            afterIc4Write();
            break;
        case 0x14:
            ic5.write(address & 3, value);
            afterIc5Write();
            break;
        default:
            ic6.write(address & 3, value);
            afterIc6Write();
            break;
        }
    } else {
        // Writes outside RAM and the devices are counted and dropped, so the running program
        // cannot alter its ROM.
        ++unmappedWrites;
        if (kMpu3Log.on())
            std::printf("[mpu3] write %04X = %02X (PC %04X)\n", address, value,
                        static_cast<unsigned>(regs.pc));
    }
    vorn::busWatchWrite(0, 1, address, value, regs.pc);
}

// The strobe number is assembled from three separate lines, the CA2 outputs of ic3, ic4 and ic5
// for bits 0, 1 and 2. An unchanged number returns early, so it does not disturb the lamp timing.
void MPU3::setStrobeBit(int bit, uint8_t level)
{
    const uint8_t bits = static_cast<uint8_t>(level ? strobe.bits | (1 << bit) : strobe.bits & ~(1 << bit));
    if (bits == strobe.bits)
        return;
    strobe.bits = bits;
    strobe.f8 = 0;
    Z20Lamps::Block8& b = lamps.b8[0];
    // A change within 100 cycles of the previous one, as when several strobe bits are switched in
    // turn, does not count towards the measured period. last still moves on every change.
    if (now - b.last > 100) {
        b.period = now - b.last;
        b.strobeTime[bits & 15] = now;
    }
    b.last = now;
}

void MPU3::afterIc3Write()
{
    if (ic3.ca2Chg) {
        setStrobeBit(0, ic3.ca2);
        // A rising CA2 enables the strobe and restarts its countdown; step() switches it off again
        // if no new rise comes in time.
        if (ic3.ca2) {
            strobe.enable = 1;
            strobe.countdown = strobe.timeout;
        }
    }
    if (ic3.chgB || ic3.cb2Chg)
        updateTriacs();
}

void MPU3::afterIc4Write()
{
    if (ic4.oraWr) {
        switch (aux) {
        case 1:
            if (ic4.chgA) {
                const uint16_t lines = (ic4.ora & 0x40) ? static_cast<uint16_t>(~ic4.ora & 0x3F) : 0;
                driveMeters(lines);
                // Bits 8-14 of meterSense number the switch that reports meter current: 0x2B00
                // gives switch 43, which is row 5, bit 3. The switch closes only while a line in
                // meterMask is driven and the meters are active, and opens on the next change
                // otherwise. This writes into the shared switch matrix.
                const int sw = (meterSense >> 8) & 0x7F;
                const bool sensed = z20meters.active && (lines & meterMask) != 0;
                uint8_t& row = matrix[(sw >> 3) & 31];
                row = static_cast<uint8_t>(sensed ? row | (1 << (sw & 7)) : row & ~(1 << (sw & 7)));
                lamps.setBits(lines, 80, 6);
            }
            break;
        case 2: led.strobeGroup(0, strobe.bits, tabLedAlt[ic4.ora], now, strobe.enable != 0); break;
        default: led.strobeGroup(0, strobe.bits, tabLed[ic4.ora], now, strobe.enable != 0); break;
        }
    }
    if (ic4.orbWr)
        lamps.writeStrobe8(0, strobe.bits, ic4.orb, now, strobe.enable);
    if (ic4.ca2Chg)
        setStrobeBit(1, ic4.ca2);
    if (ic4.cb2Chg)
        updateTriacs();
}

void MPU3::afterIc5Write()
{
    if (ic5.oraWr)
        reels.writeTwoBit(ic5.ora);
    if (ic5.orbWr)
        ic5B56 = ic5.orb & 0x60;
    if (ic5.ca2Chg)
        setStrobeBit(2, ic5.ca2);
    if (ic5.cb2Chg)
        updateTriacs();
}

void MPU3::afterIc6Write()
{
    if (ic6.oraWr)
        alpha.clockIn((ic6.ora >> 3) & 1, (ic6.ora >> 4) & 1, (ic6.ora >> 5) & 1);
    // The outputs are active low, hence the inversion. They take lamps 88 to 95, the end of the 96
    // lamps reported to the host.
    if (ic6.orbWr)
        lamps.setBits(static_cast<uint8_t>(~ic6.orb), 88, 8);
}

void MPU3::updateTriacs()
{
    // Port B of ic3 fills bits 0-7, and the CB2 lines of ic4 and ic5 fill bits 8 and 9. CB2 of ic3
    // is left out because step() uses it for sound.
    const uint16_t word = static_cast<uint16_t>(ic3.orb | cb2Output(ic4) << 8 | cb2Output(ic5) << 9);
    if (!z20triacs.set(word))
        return;
    triac.write(word);
    if (fx && fx->groupActive(Z20CabinetEffects::kTriacs))
        fx->triacEffects(z20triacs.on, z20triacs.off);
    lamps.setBits(word, 64, 10);
}

void MPU3::tickMeters()
{
    if (fx)
        z20meters.tickWithSounds(*fx);
    else
        z20meters.tick();
}

void MPU3::driveMeters(uint16_t lines)
{
    if (fx)
        z20meters.writeWithSounds(lines, *fx);
    else
        z20meters.write(lines);
    // Keeps the low eight lines in the byte block that the wiring exposes as outputs.
    meter.state = static_cast<uint8_t>(lines);
}

// Gives one bit for each timer, set while the timer's output is high and bit 7 of its control
// register lets it reach the pin.
uint16_t MPU3::ptmOutputs() const
{
    uint16_t w = 0;
    for (int i = 0; i < 3; ++i)
        if ((ptm.t[static_cast<size_t>(i)].cr & 0x80) && ptm.t[static_cast<size_t>(i)].out)
            w |= static_cast<uint16_t>(1 << i);
    return w;
}

int32_t MPU3::step()
{
    // Counts steps, not cycles, so the meter tick rate in emulated time varies with the length of
    // the instructions.
    if (++meterSteps % kMeterTickSteps == 0)
        tickMeters();
    if (parent)
        parent->nextTraceEntry().pc = regs.pc;
    // Cycles carried over are charged to this step and zeroed before execute(), so they count once
    // and anything carried anew is left for the next step.
    int32_t cycles = irqCarry;
    irqCarry = 0;
    cycles += execute();

    if (alpha.recTimer > 0) {
        alpha.recTimer -= cycles;
        if (alpha.recTimer <= 0)
            alpha.commit(true);
    }
    if (strobe.countdown > 0) {
        strobe.countdown -= cycles;
        if (strobe.countdown <= 0)
            strobe.enable = 0;
    }
    // The next half period is added to the overshoot instead of replacing it. If the counter ends
    // at -3, the new phase is three cycles shorter, so the mains signal does not drift.
    signals.zeroCount -= cycles;
    if (signals.zeroCount <= 0) {
        // The high level is 2 and not 1 because the value is merged directly into bit 1 of ic3's
        // port A.
        signals.zero = signals.zero ? 0 : 2;
        signals.zeroCount += signals.zero ? kZeroHigh : kZeroLow;
        ic3.setCb1(signals.zero ? 1 : 0);
        // The falling edge clocks timer 0, provided its control register selects the external
        // clock (bit 1 clear) and does not hold the timers in reset (bit 0 clear).
        if (!signals.zero && !(ptm.t[0].cr & 0x03))
            ptm.clockTimer(0);
    }
    signals.timerCount -= cycles;
    if (signals.timerCount <= 0) {
        signals.timer = signals.timer ? 0 : 1;
        signals.timerCount += signals.timer ? kTimerHigh : kTimerLow;
        ic4.setCa1(signals.timer);
        // Timer 1 has its own clock select in bit 1, but the reset bit tested is the one in timer
        // 0's register, which holds all three timers.
        if (!signals.timer && !(ptm.t[0].cr & 0x01) && !(ptm.t[1].cr & 0x02))
            ptm.clockTimer(1);
    }
    reelTimer -= cycles;
    if (reelTimer <= 0) {
        reelTimer += kReelTick;
        if (reels.active) {
            if (fx)
                reels.settleTickWithSounds(fx->reelBounce, *fx);
            else
                reels.settleTick(false);
        }
    }

    const uint16_t cb2 = cb2Output(ic3);
    const uint64_t from = snd.pos;
    if (!((ptm.t[0].cr | ptm.t[1].cr | ptm.t[2].cr) & 0x80)) {
        // No timer drives its output pin: the tone is CB2 alone for the whole step.
        ptm.clock(cycles);
        if (cb2 != tone) {
            tone = cb2;
            snd.setLevel(from, cb2 ? 0x4000 : 0);
        }
    } else {
        // A timer output may flip in the middle of an instruction, so the timers advance one cycle
        // at a time and each level change gets its exact position. The tone is high while the XOR
        // is not zero: CB2 with timer 0 gives 1 ^ 1 = 0, low; CB2 with timer 1 gives 1 ^ 2 = 3,
        // high.
        for (int32_t i = 0; i < cycles; ++i) {
            ptm.clock(1);
            const uint16_t level = cb2 ^ ptmOutputs();
            if (level != tone) {
                tone = level;
                snd.setLevel(from + static_cast<uint64_t>(i), level ? 0x4000 : 0);
            }
        }
    }
    snd.runTo(from + static_cast<uint64_t>(cycles));

    if (!(regs.cc & CC_I) && (ptm.interruptPending() || ic4.irqA || ic3.irqB || ic6.irqA || ic6.irqB))
        takeInterrupt(0xFFF8);

    if (parent)
        parent->Total_cycles += static_cast<uint32_t>(cycles);
    // Time moves on only here, so port writes made during execute() are stamped with the time at
    // which the step began.
    now += static_cast<uint32_t>(cycles);
    reels.now = now;
    return cycles;
}

// ---- the driver

TMPU3::TMPU3(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    board_type = 1;
    // Gives the board its way back to the driver; step() skips the trace entry and the cycle total
    // when parent is null.
    board.parent = this;
    board.initTables();
    Suspended = false;
}

TMPU3::~TMPU3() = default;

uint32_t TMPU3::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t sum = 0;
    for (const auto& im : images)
        sum += im.size();
    // Images are packed so that they end at 0xFFFF, where the vectors lie, with the last one in
    // the list lowest. Two 16 KiB images start at 0x8000: the second goes there and the first at
    // 0xC000. With more than 64 KiB, placing starts at 0 and stops when memory is full.
    uint64_t offset = sum >= 0x10000 ? 0 : 0x10000 - sum;
    uint32_t placed = 0;
    for (auto it = images.rbegin(); it != images.rend() && offset < 0x10000; ++it) {
        const uint64_t n = std::min<uint64_t>(it->size(), 0x10000 - offset);
        std::copy_n(it->begin(), n, board.memory.begin() + static_cast<ptrdiff_t>(offset));
        offset += n;
        placed += static_cast<uint32_t>(n);
    }
    return placed;
}

uint32_t TMPU3::loadRoms(const std::vector<std::string>& files)
{
    // Only the last 64 KiB of the whole set can be placed: reading more buys nothing.
    return loadRomImages(readRomImages(files, 0x10000));
}

void TMPU3::load_intelhex()
{
    if (ROMList)
        loadRoms(*ROMList);
}

void TMPU3::hard_reset()
{
    board.reset();
}

uint32_t TMPU3::getPC()
{
    return board.regs.pc & 0xFFFF;
}

// Reads the memory array and no device, so a debugger looking at a PIA address does not clear its
// interrupt flags.
uint8_t TMPU3::peekByte(uint32_t address)
{
    if (address > 0xFFFF)
        return 0xFF;
    if (address < 0x800)
        return board.memory[address];
    return board.memory[0x8000 + (address & 0x7FFF)];
}

void TMPU3::pokeByte(uint32_t address, uint8_t value)
{
    if (address <= 0xFFFF)
        board.memory[address] = value;
}

int TMPU3::disassemble(uint32_t address, char* text, int size)
{
    std::string line;
    const int32_t n = disassemble6800(
        static_cast<uint16_t>(address), line, true,
        [](void* user, uint16_t a) { return static_cast<TMPU3*>(user)->peekByte(a); }, this);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line.c_str());
    return n;
}

// The host keeps the first 1,024 bytes in the RAM file, so all of them are cleared.
void TMPU3::clearNvram()
{
    std::fill_n(board.memory.begin(), kNvramSize, 0);
}

void TMPU3::configureReels(const Z20LayoutReel* table, const int32_t* positions)
{
    Z20Reels& rb = board.reels;
    // Cleared first so that a repeated call replaces the earlier fit. The table must hold five
    // entries, and so must positions unless it is null.
    rb.fittedMask = 0;
    rb.fitted = 0;
    for (int i = 0; i < 5; ++i) {
        Z20Reels::Reel& r = rb.r[static_cast<size_t>(i)];
        const Z20LayoutReel& e = table[i];
        const int32_t saved = positions ? positions[i] : -1;
        if (e.present && e.steps > 0) {
            ++rb.fitted;
            rb.fittedMask |= 1u << i;
            r.stops = e.stops;
            r.steps = e.steps;
            if (e.f20 >= 0)
                r.f20 = e.f20;
            r.invert = e.invert;
            r.optoType = e.type;
            r.f88 = e.f88;
            r.kind = e.kind;
            r.offset = e.kind == 3 ? 0 : 7;
            configureReelType(kReelPlatform, r);
            if (saved >= 0) {
                // The saved value is wrapped to the reel's size. Adding two turns keeps the
                // display sum positive: 96 steps, position 10 and offset 7 give 189 % 96 = 93.
                r.pos = saved % r.steps;
                r.phase = r.pos % 8;
                r.dispPos = (2 * r.steps - r.pos + r.offset) % r.steps;
            }
            // Runs after the reel type and position are set, so the opto state matches where the
            // reel stands.
            if (!rb.optoFreeze)
                rb.updateOpto(r, i);
        }
        if (kMpu3Log.on())
            std::printf("[mpu3] reel %d present %d opto type %d steps %d stops %d invert %d kind %d window "
                        "%d-%d pos %d saved %d\n",
                        i, e.present ? 1 : 0, r.optoType, r.steps, r.stops, r.invert, r.kind, r.optoStart,
                        r.optoEnd, r.pos, saved);
    }
}

// ---- building the machine

BoardWiring configureMpu3(TMPU3& driver, const Mpu3Options& o)
{
    MPU3& b = driver.board;
    if (o.switchMatrix)
        b.matrix = o.switchMatrix;
    if (o.dips) {
        b.dip1 = o.dips[0];
        b.dip2 = o.dips[1];
    }
    b.aux = o.aux;
    b.meterSense = o.meterSense;
    b.meterMask = o.meterMask;
    if (!o.reels.empty()) {
        // Must be set before configureReels, which checks it when deciding whether to update the
        // optos.
        b.reels.optoFreeze = o.optoFreeze;
        std::array<Z20LayoutReel, 5> table{};
        // A position of -1 means none was saved, so a short list leaves the remaining reels where
        // they are.
        std::array<int32_t, 5> pos{-1, -1, -1, -1, -1};
        for (size_t i = 0; i < 5 && i < o.reels.size(); ++i)
            table[i] = o.reels[i];
        for (size_t i = 0; i < 5 && i < o.reelPositions.size(); ++i)
            pos[i] = o.reelPositions[i];
        driver.configureReels(table.data(), pos.data());
    }
    b.fx = o.effects;
    b.snd.core.init(o.outputRate, MPU3::kClock);
    b.snd.core.smVol = o.soundManager;

    if (!o.romImages.empty())
        driver.loadRomImages(o.romImages);
    else
        driver.loadRoms(o.roms);
    // Comes after the ROMs are in place, because the CPU takes its start address from the reset
    // vector at the top of memory.
    driver.hard_reset();

    BoardWiring w;
    w.run.clockRate = MPU3::kClock;
    w.displays.lampCount = 96;
    // The callbacks below use this raw pointer, so the driver must outlive the wiring.
    MPU3* p = &b;
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&b.meter);
    w.outputs.triacPort = &b.triac.value;
    w.persistence.nvram = b.memory.data();
    w.persistence.nvramLength = TMPU3::kNvramSize;
    w.displays.lamps = &b.lamps;
    w.displays.ledDigits = b.led.segs.data();
    auto fitted = [p](int reel) { return reel >= 0 && reel < 10 && ((p->reels.fittedMask >> reel) & 1); };
    w.reels.position = [p](int reel) {
        return reel >= 0 && reel < 10 ? p->reels.r[static_cast<size_t>(reel)].pos : 0;
    };
    w.reels.steps = [p, fitted](int reel) {
        return fitted(reel) ? p->reels.r[static_cast<size_t>(reel)].steps : 0;
    };
    w.reels.drawPosition = [p, fitted](int reel) {
        return fitted(reel) ? p->reels.r[static_cast<size_t>(reel)].dispPos : -1;
    };
    w.displays.alphaChar = [p](int position) {
        return position >= 0 && position < Z20AstraAlpha::kCells
                   ? p->alpha.shown[static_cast<size_t>(position)]
                   : -1;
    };
    w.outputs.meterLines = [p] { return p->z20meters.last; };
    w.status.line = [p] {
        char t[40];
        std::snprintf(t, sizeof t, "%02X %02X %04X %04X %02X", p->a(), p->b(),
                      static_cast<unsigned>(p->regs.x & 0xFFFF), static_cast<unsigned>(p->regs.s & 0xFFFF),
                      p->regs.cc);
        return std::string(t);
    };
    w.sound.mix = [p](float* out, int count, int) {
        if (count <= 0)
            return;
        // The sound core mixes into integers, so a zeroed buffer collects its samples, which are
        // then added to what out already holds.
        std::vector<int32_t> mix(static_cast<size_t>(count), 0);
        p->snd.mixInto(mix.data(), count, p->snd.pos);
        for (int i = 0; i < count; ++i)
            out[i] += static_cast<float>(mix[static_cast<size_t>(i)]);
    };
    w.run.step = [p] { p->step(); };
    w.persistence.powerDown = [d = &driver, p] {
        return runPowerFail(
            *d, MPU3::kClock, [p] { p->holdZeroCrossing(); }, [p] { p->step(); });
    };
    return w;
}
