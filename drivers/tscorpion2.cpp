/*
 * Runs a 6809 gaming board one CPU step at a time. step() executes on the CPU, then hands the
 * cycles spent to the sound chips, displays, serial ports and timers, and last of all offers
 * interrupts. Program accesses are decoded by readMemory and writeMemory, while RAM and ROM reads
 * may also go through a page table that has to follow the bank register. cycles64 is the common
 * clock: the speech chip is brought up to it before its pins or status are touched. A watchdog
 * that runs out only sets a request, and the next step() performs the reset.
 */
#include "drivers/tscorpion2.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/diagswitch.h"
#include "base/files.h"
#include "cpu/mc6809readpages.h"
#include "devices/ledmirror.h"
#include "drivers/romunscramble.h"
#include "sound/core/sample.h"
#include "sound/core/soundmanager.h"
#include "sound/core/z20ymz280b.h"

namespace {

vorn::DiagSwitch sc2Log("SC2_LOG", vorn::EnvMeaning::Set);

} // namespace

// RAM and ROM are the same in every variant's map, so they are read here without the virtual
// map; everything else goes through it. The bus watch sees every access either way.
TSCORPION2_20::TSCORPION2_20(std::string_view fileStem, std::string_view basePath,
                             std::vector<std::string>* romList)
    : Bfm6809System(fileStem, basePath, romList)
{
    board_type = 9;
    board.wired = this;
    dm01.type = 7;
    dm01.switchTag = 255;
    reels.useSettleTable(bfm8bit::kScorpion2Settle);
    for (int n = 0; n < 6; ++n) {
        // The type is configured before the opto is worked out, so the opto reflects the
        // configured reel.
        configureReelType(kPlatform, reels.r[static_cast<size_t>(n)]);
        reels.updateOpto(reels.r[static_cast<size_t>(n)], n);
    }
    acia1.divBase = 26;
    acia1.txCtx = this;
    acia1.resetTransmitter();
    acia2.divBase = 1;
    acia2.resetTransmitter();
    datapak.timeout = 50000;
    // The callback captures this, as the pointers set above do, so the machine must stay at one
    // address for its whole life.
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    upd.chipHz_ = kUpdChipClock;
    upd.cpuHz_ = 10000000;
    upd.gain_ = 1.0;
    // Reset and start are active low on this chip, so 1 leaves both pins inactive.
    upd.reset_ = 1;
    upd.start_ = 1;
    (void)segment16To7(0); // builds the 16-to-7 table once per process
    Suspended = false;
}

TSCORPION2_20::~TSCORPION2_20() = default;

Z20Ymz280b& TSCORPION2_20::ymz() const
{
    // The choice is made on every call. A reference kept while an engine is attached or removed
    // would go on pointing at the former chip.
    if (engine)
        return engine->ymz;
    // Without an engine nothing plays the chip, but the program still drives and reads it: a
    // chip of this machine's own, never one another machine of the process writes too.
    if (!ownYmz)
        ownYmz = std::make_unique<Z20Ymz280b>();
    return *ownYmz;
}

// ---- memory map

uint8_t TSCORPION2_20::unmappedRead(uint16_t address, bool shortForm)
{
    // shortForm only changes the log text; the read is counted and answers 0 in both forms.
    ++unmappedReads;
    if (sc2Log.on()) {
        if (shortForm)
            std::fprintf(stderr, "[sc2] Read %04x @ %04x\n", address, board.pc);
        else
            std::fprintf(stderr, "[sc2] Read %04x @ %d:%04x\n", address, bank, board.pc);
    }
    return 0;
}

void TSCORPION2_20::unmappedWrite(uint16_t address, uint8_t value)
{
    ++unmappedWrites;
    if (sc2Log.on())
        std::fprintf(stderr, "[sc2] Write %04x value %02x @ %d:%04x\n", address, value, bank, board.pc);
}

uint8_t TSCORPION2_20::switchInput(int n) const
{
    // Bits 0-4 of each input come from its own matrix row. Bits 5-7 are gathered from rows 8 and 9
    // and the two DIP banks. n must be 0-7, which the caller ensures by masking the address.
    const uint8_t m8 = matrix[8], m9 = matrix[9];
    uint32_t high = 0;
    bool pct = false;
    switch (n) {
    // The shift leaves bits above bit 7, which the 0xE0 mask below removes, so only bits 0-2 of
    // row 8 count: 0x03 gives 0x60.
    case 0: high = static_cast<uint32_t>(m8) << 5; break;
    // Bit 0 of row 9 lands on bit 5, and bits 1-2 of dip1 land on bits 6-7: dip1 = 0x06 gives
    // 0xC0.
    case 1: high = ((m9 & 1u) << 5) | (((dip1 >> 1) & 3u) << 6); break;
    case 2: high = dip1 & 0xE0u; break;
    case 3: high = ((dip2 >> 3) & 7u) << 5; break;
    case 4: high = ((m8 >> 3) & 3u) << 5; break;
    case 5: high = ((dip1 >> 3) & 3u) << 5; break;
    case 6:
        high = ((dip2 >> 1) & 3u) << 5;
        pct = true;
        break;
    default:
        high = ((dip2 >> 6) & 3u) << 5;
        pct = true;
        break;
    }
    uint32_t v = (matrix[n] & 0x1Fu) | (high & 0xE0u);
    if (pct)
        v |= pctKey;
    return static_cast<uint8_t>(v);
}

uint8_t TSCORPION2_20::ymzRead(uint16_t address)
{
    ++ymzAccess;
    if ((address & 0xF0) == 0)
        return 0;
    Z20Ymz280b& chip = ymz();
    // With a low digit of 0, as at 0x3010, the read fetches a ROM byte and advances the address,
    // so repeated reads walk through the ROM. Past the end it gives 0 and the address stays put.
    // Other offsets, such as 0x3011, return the status.
    if ((address & 0x0F) == 0) {
        if (!chip.haveRom || chip.readAddr >= chip.rom.size())
            return 0;
        return chip.rom[chip.readAddr++];
    }
    return chip.readStatus();
}

void TSCORPION2_20::ymzWrite(uint16_t address, uint8_t value)
{
    ++ymzAccess;
    if ((address & 0xF0) == 0)
        return;
    // 0x3010 selects a register and 0x3011 writes its data, so the program has to select first.
    if ((address & 0x0F) == 0)
        ymz().writeAddress(value);
    else
        ymz().writeData(value);
}

uint8_t TSCORPION2_20::readMemory(uint16_t a)
{
    if (a < 0x2000)
        return ram[a];
    // Fixed ROM is tested before the window, so the next test only sees 0x6000-0x7FFF and the
    // switch below only sees 0x2000-0x3FFF.
    if (a >= 0x8000 || (a >= 0x4000 && a < 0x6000))
        return rom[a];
    // The window shows one of the first four 8 KiB blocks: with bank 2, address 0x6100 reads
    // rom[0x4100].
    if (a >= 0x6000)
        return rom[static_cast<size_t>(bank) * 0x2000 + (a - 0x6000)];
    switch (a >> 8) {
    case 0x20: {
        upd.runTo(cycles64);
        // Bits 0-5 are the reel optos, bit 6 says a display is still busy and bit 7 says the
        // speech chip is.
        uint8_t v = static_cast<uint8_t>(reels.optos & 0x3F);
        if (upd.busy())
            v |= 0x80;
        if ((dm01.loaded && dm01.busy != 0) || alphaBusyFlag)
            v |= 0x40;
        return v;
    }
    case 0x23:
        if (a <= 0x2307)
            return switchInput(a & 7);
        if (a < 0x2320 || a >= 0x2340)
            return unmappedRead(a, true);
        if (a == 0x2324)
            return ctrl2324;
        if (a == 0x2329)
            return irqEnable;
        // Bit 7 is blanking, bits 3-6 the strobe and bit 0 the pending timer interrupt: blanked at
        // strobe 5 with none pending reads 0xA8. Reading does not acknowledge the interrupt.
        if (a == 0x232E)
            return static_cast<uint8_t>((blank ? 0x80 : 0) | ((strobe & 15) << 3) | (timerIrq ? 1 : 0));
        return 0;
    case 0x24: return acia1.read(0);
    case 0x25: return acia1.read(1);
    case 0x29: return 0;
    case 0x30: return ymzRead(a);
    case 0x3C:
        if (a < 0x3C20)
            return ram32[a & 0x1F];
        return unmappedRead(a, false);
    case 0x3D:
        if (sc2Log.on())
            std::fprintf(stderr, "[sc2] Read ?? %04x @ %d:%04x\n", a, bank, board.pc);
        return 0;
    case 0x3F:
        // These two rows run against the address order: the lower address gives row 11.
        if (a == 0x3FFE)
            return matrix[11];
        if (a == 0x3FFF)
            return matrix[10];
        return unmappedRead(a, true);
    default: return unmappedRead(a, false);
    }
}

void TSCORPION2_20::writeMaskRegister(int reg, uint8_t value)
{
    int column;
    // At an even strobe, registers 0-1 mask that column and 2-3 the next one. At an odd strobe,
    // 0-1 are ignored and 2-3 mask the current column. Strobe 4 and strobe 5 therefore both send
    // register 3 to mask[11].
    if (strobe & 1) {
        if (reg < 2)
            return;
        column = strobe;
    } else {
        column = reg < 2 ? strobe : strobe + 1;
    }
    lamps.mask[static_cast<size_t>((2 * column + (reg & 1)) & 31)] = value;
}

void TSCORPION2_20::writeControl(uint8_t value)
{
    // Edges are found against the previous value, so ctrl2324 may only be stored after both tests
    // below.
    const uint8_t changed = ctrl2324 ^ value;
    // Each falling edge of bit 2 moves the volume one step, up if bit 3 is set and down if not,
    // and it stops at 0 and 31.
    if ((changed & 0x04) && !(value & 0x04)) {
        if (value & 0x08) {
            if (vol < 31)
                ++vol;
        } else if (vol > 0) {
            --vol;
        }
        applyVolume();
    }
    if (changed & 0x01) {
        blank = value & 1;
        // Blanking takes effect only after kBlankDelay cycles, counted down in step(). If the
        // program unblanks sooner, the countdown is cancelled and the lamps never change, so brief
        // blanking between strobes causes no flicker. The lamps are shown again only when the
        // countdown has already ended.
        if (blank) {
            blankTimer = kBlankDelay;
        } else {
            if (blankTimer <= 0)
                lamps.showLevels(256, true);
            blankTimer = 0;
        }
    }
    ctrl2324 = value;
    // Kept as 0 or 2, not 0 or 1, so that writePhrase can OR it straight into the bank number.
    sndBank1 = value & 2;
}

void TSCORPION2_20::writeInhibits(uint8_t value)
{
    if (value == inhibits)
        return;
    inhibits = value;
    bfm8bit::writeInhibitLamps(lamps, value, 8);
    if (sc2Log.on())
        std::fprintf(stderr, "[sc2] Inhibits %02x\n", value);
}

void TSCORPION2_20::setTriacs(uint16_t value)
{
    // The latch is written only when the bank reports a change, and it takes the bank's value
    // instead of the argument.
    if (triacBank.set(value))
        triac.write(triacBank.value);
}

void TSCORPION2_20::writeMeters(uint8_t value)
{
    if ((value & 0x3F) == (meterByte & 0x3F))
        return;
    // Only the low six bits come from the write; bits 6-7 keep their old state.
    meterByte = static_cast<uint8_t>((meterByte & 0xC0) | (value & 0x3F));
    // Driving a meter raises metersOn at once, which makes step() offer the FIRQ. When all six
    // bits go off, the flag is held for another kMeterHold cycles.
    if (meterByte & 0x3F)
        metersOn = 1;
    else
        meterOffTimer = kMeterHold;
    if (meterBank.write(meterByte)) {
        meter.state = static_cast<uint8_t>(meterBank.last);
        meter.changed = 1;
    }
}

void TSCORPION2_20::writePhrase(uint8_t value)
{
    upd.runTo(cycles64);
    upd.setData(value & 0x3F);
    // Bit 7 is the low bank bit and sndBank1 the high one. With sndBank1 at 2, value 0x85 plays
    // phrase 5 from bank 3 at 0x60000. Data and bank must be set before the start pulse.
    const int bankNo = ((value >> 7) & 1) | sndBank1;
    upd.bankBase_ = static_cast<uint32_t>(bankNo) * 0x20000u;
    upd.startPulse();
    ++sndWrites;
    if (sc2Log.on())
        std::fprintf(stderr, "[sc2] phrase %02X bank %d at %llu vol %d ctl %02X\n", value & 0x3F, bankNo,
                     static_cast<unsigned long long>(cycles64), vol, ctrl2324);
}

void TSCORPION2_20::writeMemory(uint16_t a, uint8_t v)
{
    if (a < 0x2000) {
        ram[a] = v;
        return;
    }
    // A write anywhere in the upper ROM acknowledges the timer interrupt; the value is ignored.
    // Without it, step() would keep offering the IRQ.
    if (a >= 0x8000) {
        timerIrq = 0;
        return;
    }
    if (a >= 0x4000)
        return;
    switch (a >> 8) {
    case 0x20: reels.writePair(v, 0); return;
    case 0x21: reels.writePair(v, 2); return;
    case 0x22: reels.writePair(v, 4); return;
    case 0x23:
        if (a < 0x2320) {
            lamps.writeRowColumn(a & 15, (a & 0x10) ? 1 : 0, v);
            return;
        }
        switch (a) {
        case 0x2320:
        case 0x2321:
        case 0x2322:
        case 0x2323: writeMaskRegister(a & 3, v); return;
        case 0x2324: writeControl(v); return;
        case 0x2328: r2328 = v; return;
        case 0x2329: irqEnable = v; return;
        case 0x232A: r232A = v; return;
        case 0x232C: r232C = v; return;
        case 0x232F: writeInhibits(v); return;
        case 0x2330:
            // Triac data is accepted only after 'W' has been written to 0x2338, and each 'W'
            // admits a single byte. The outputs follow only while the key at 0x2331 is 'M'.
            if (triacLatch == 'W') {
                triacData = v;
                if (triacKey == 'M')
                    setTriacs(v);
                triacLatch = 0;
            }
            return;
        case 0x2331:
            triacKey = v;
            // Writing 'M' applies the stored data, so data and key may come in either order.
            // Another key switches the outputs off but keeps the data for the next 'M'.
            setTriacs(v == 'M' ? triacData : 0);
            return;
        // This write also arms the watchdog: after a reset the timer is 0, and step() does not
        // count it until the first write here.
        case 0x2332: resetTimer = kWatchdog; return;
        case 0x2333: writeMeters(v); return;
        case 0x2336: lamps.writeColumn(strobe, v); return;
        case 0x2337:
            upd.runTo(cycles64);
            // A nonzero value forces full level without touching vol, so writing 0 later brings
            // back the stepped volume. At vol 15 the YMZ level is 15 * 255 / 31 = 123.
            if (v) {
                updGain = 0.5;
                upd.setGain(updGain);
                ymz().setVolume(255);
            } else {
                const int level = vol * 255 / 31;
                updGain = vol * 255.0 / 31.0 * 0.5 / 255.0;
                upd.setGain(updGain);
                ymz().setVolume(level);
            }
            return;
        case 0x2338: triacLatch = v; return;
        case 0x2339: return;
        default:
            if (a >= 0x2340)
                return;
            ++unmappedWrites;
            if (sc2Log.on())
                std::fprintf(stderr,
                             a >= 0x2334 ? "[sc2] write addr %04x value %02x @ %04x\n"
                                         : "[sc2] Write %04x value %02x @ %04x\n",
                             a, v, board.pc);
            return;
        }
    case 0x24: acia1.write(0, v); return;
    case 0x25: acia1.write(1, v); return;
    case 0x26: acia2.write(0, v); return;
    case 0x27: acia2.write(1, v); return;
    case 0x28:
        // The dot-matrix board, when loaded, takes the characters in place of the VFD. Either way
        // the busy flag is set for kAlphaBusy cycles, and the program sees it as bit 6 of 0x2000.
        if (dm01.loaded)
            dm01.push(v);
        else
            alpha.writeData(v);
        alphaBusy = kAlphaBusy;
        alphaBusyFlag = 1;
        return;
    case 0x29: {
        // Bit 0 drives the reset line of both VFDs, but the dot-matrix board is reset only when
        // the whole byte is 0.
        alpha.setResetLine(v & 1, v & 1);
        if (alpha2.setResetLine(v & 1, v & 1))
            updateLedMirror();
        if (v == 0)
            dm01.requestReset();
        return;
    }
    case 0x2A: writePhrase(v); return;
    case 0x2B:
        upd.runTo(cycles64);
        upd.setReset(v != 0);
        if (sc2Log.on())
            std::fprintf(stderr, "[sc2] 0x2B00 <- %02X at %llu busy=%d\n", v,
                         static_cast<unsigned long long>(cycles64), upd.busy() ? 1 : 0);
        return;
    case 0x2C:
        if (sc2Log.on())
            std::fprintf(stderr, "[sc2] 0x2C%02X <- %02X%c", a & 0xFF, v, '\n');
        return;
    case 0x2D:
        // Odd addresses write data and even ones select the register. The selection stays, so
        // further data writes reach the same register.
        if (a & 1)
            ym.writeReg(ymAddr, v);
        else
            ymAddr = v;
        if (sc2Log.on())
            std::fprintf(stderr, "[sc2] ym %s %02X%c", (a & 1) ? "data" : "reg ", v, '\n');
        return;
    // Only the number changes here. The read pages are rebuilt when mappedBank is found to differ,
    // so the bank must not be copied elsewhere without such a check.
    case 0x2E: bank = v & 3; return;
    case 0x2F:
        if (alpha2.writeData(v))
            updateLedMirror();
        return;
    case 0x30: ymzWrite(a, v); return;
    case 0x3C:
        if (a < 0x3C20)
            ram32[a & 0x1F] = v;
        else if (sc2Log.on())
            std::fprintf(stderr, "[sc2] Write %04x value %02x @ %d:%04x\n", a, v, bank, board.pc);
        return;
    default: unmappedWrite(a, v); return;
    }
}

// ---- sound and displays

void TSCORPION2_20::applyVolume()
{
    // Volume 31 gives a gain of 0.5 and a level of 255; volume 16 gives about 0.258 and 131.
    updGain = vol * 255.0 / 31.0 * 0.5 / 255.0;
    upd.setGain(updGain);
    const int level = vol * 255 / 31;
    // The stream has a level of its own only when a volume object is attached.
    if (ymStream.core.smVol)
        ymStream.core.smVol->level = level;
    ymz().setVolume(level);
}

bool TSCORPION2_20::updateLedMirror()
{
    // The leading :: is needed: the member hides the free function of the same name, and the call
    // would otherwise look for it in this class.
    return ::updateLedMirror(alpha2.shown, leds, ledPrev, seg7);
}

void TSCORPION2_20::datapakReply(uint8_t byte)
{
    bfm8bit::datapakReply(acia1, protocol, byte);
}

// ---- ROM

uint32_t TSCORPION2_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // The array is cleared so that nothing of an earlier image remains. Unscrambling works in
    // place on the whole array, so it has to follow the placing and run once per load.
    rom.fill(0);
    const uint32_t placed = placeRomsAtTop(rom, images);
    unscrambleRom(Z20ScrambledBoard::Scorpion2, rom);
    return placed;
}

// ---- step

void TSCORPION2_20::mapReadPages()
{
    mappedBank = bank;
    // Builds one pointer for each 256-byte page, following the same ranges as readMemory; the two
    // must be changed together. Pages 0x20-0x3F stay null because reads there can have side
    // effects, such as advancing the YMZ address. With bank 2, page 0x61 points at rom + 0x4100.
    for (uint32_t page = 0; page < 0x100; ++page) {
        const uint32_t at = page << 8;
        const uint8_t* p = nullptr;
        if (at < 0x2000)
            p = ram.data() + at;
        else if (at >= 0x8000 || (at >= 0x4000 && at < 0x6000))
            p = rom.data() + at;
        else if (at >= 0x6000)
            p = rom.data() + static_cast<size_t>(bank) * 0x2000 + (at - 0x6000);
        readPageTable[page] = p;
    }
}

void TSCORPION2_20::selectReadPages()
{
    // Hands the core a test for a bank change since the table was built, and the means to rebuild
    // it.
    selectMc6809ReadPages(
        board, 0, readPageTable, [this] { return mappedBank != bank; }, [this] { mapReadPages(); });
}

void TSCORPION2_20::logSound()
{
    // Compares the busy state with the last call to time each phrase, and reports the YM output
    // whenever its magnitude sets a new peak. It changes nothing but its own records.
    const bool busy = upd.busy();
    if (busy && !updWasBusy)
        updBusySince = cycles64;
    else if (!busy && updWasBusy)
        std::fprintf(stderr, "[sc2] upd played %llu cycles\n",
                     static_cast<unsigned long long>(cycles64 - updBusySince));
    updWasBusy = busy;
    const int magnitude = ymOut < 0 ? -ymOut : ymOut;
    if (magnitude > ymPeak) {
        ymPeak = magnitude;
        std::fprintf(stderr, "[sc2] ym peak %d at %llu\n", ymOut, static_cast<unsigned long long>(cycles64));
    }
}

void TSCORPION2_20::runYm(uint64_t startCycle, int32_t cycles)
{
    // Cycles short of a full period stay in ymAcc for the next call, so the sample rate does not
    // depend on instruction lengths. The k-th sample is stamped k periods after startCycle, and
    // only a changed level is passed on.
    ymAcc += cycles;
    int k = 0;
    while (ymAcc >= kYmPeriod) {
        ymAcc -= kYmPeriod;
        ++k;
        const int16_t s = static_cast<int16_t>(ym.calcSamples());
        ymPrev = ymOut;
        ymOut = s;
        if (s != ymPrev)
            ymStream.setLevel(startCycle + static_cast<uint64_t>(kYmPeriod) * k, s);
    }
}

int32_t TSCORPION2_20::step()
{
    // The reset is done here, between instructions, and not in the middle of the step that asked
    // for it.
    if (resetReq) {
        resetReq = false;
        hard_reset();
    }
    // Meter ticks are counted in steps, not in cycles.
    if (++stepCount % kMeterTickSteps == 0) {
        if (meterBank.tick() && (meterBank.last & 0xFF))
            meter.changed = 1;
    }
    if (reelAcc <= 0) {
        // Adding the period instead of setting it carries the overshoot into the next tick. The
        // settling work is skipped when no reel is moving or has animation left.
        reelAcc += kReelTick;
        reels.now = static_cast<uint32_t>(cycles64);
        bool settling = false;
        for (int i = 0; i < 6 && !settling; ++i)
            settling = reels.r[static_cast<size_t>(i)].moving || reels.r[static_cast<size_t>(i)].animLeft > 0;
        if (settling)
            reels.settleTick(true);
    }

    // runYm needs the cycle at which this step began, so it is saved before cycles64 moves on.
    const uint64_t before = cycles64;
    selectReadPages();
    // Cycles left in irqCarry are charged to this step and then cleared, so that they count once.
    const int32_t cycles = board.irqCarry + board.execute();
    board.irqCarry = 0;
    Total_cycles += static_cast<uint32_t>(cycles);
    cycles64 += static_cast<uint64_t>(cycles);
    // An idle speech chip only counts its clock, and every pin operation brings it up to time
    // first: the same clock reached later in one step.
    if (upd.busy())
        upd.runTo(cycles64);
    if (sc2Log.on()) [[unlikely]]
        logSound();

    if (dm01.loaded) {
        // The clock object lives for one step only, so its unused credit is kept in dm01Acc.
        Z20BfmDm01Clock clock{dm01Acc};
        clock.run(dm01, cycles, kClock, dm01.dbgGate);
        dm01Acc = clock.credit;
    }

    // A display that is not flashing has nothing to count.
    if (alpha.flashLeft)
        alpha.flashTick(cycles);
    if (alpha2.flashLeft && alpha2.flashTick(cycles))
        updateLedMirror();
    if (datapak.timer != 0)
        datapak.tick(cycles);
    // A character leaves the transmit register one character time after it was written.
    if (!acia1.tdrEmpty && acia1.transmitTick(cycles))
        datapakSend(acia1.tdr);
    if (!acia2.tdrEmpty)
        acia2.transmitTick(cycles);

    // A timer of 0 means the watchdog is not armed. On running out it only posts the request that
    // the next step handles.
    if (resetTimer > 0) {
        resetTimer -= cycles;
        if (resetTimer <= 0)
            resetReq = true;
    }

    timerAcc += cycles;
    reelAcc -= cycles;
    runYm(before, cycles);

    // The subtraction runs only while the timer is above 0, so an idle timer never drifts below
    // zero. The two timers after it work the same way.
    if (alphaBusy > 0 && (alphaBusy -= cycles) <= 0) {
        alphaBusy = 0;
        alphaBusyFlag = 0;
    }
    if (meterOffTimer > 0 && (meterOffTimer -= cycles) <= 0) {
        meterOffTimer = 0;
        metersOn = 0;
    }
    if (blankTimer > 0 && (blankTimer -= cycles) <= 0) {
        blankTimer = 0;
        lamps.showLevels(256, false);
    }
    // The remainder is kept, so the average period stays exact. Each tick also moves the strobe
    // on, wrapping from 15 to 0.
    if (timerAcc >= kTimerPeriod) {
        timerAcc -= kTimerPeriod;
        timerIrq = 1;
        strobe = static_cast<uint8_t>((strobe + 1) & 15);
    }

    if (metersOn && !(board.cc & mc6809::CC_F)) {
        board.takeInterrupt(2);
        ++firqTaken;
    } else if (timerIrq && irqEnable) {
        board.takeInterrupt(3);
        ++irqTaken;
    }
    return cycles;
}

// ---- reset and the driver operations

void TSCORPION2_20::resetBoard()
{
    stepCount = 0;
    board.reset();
    board.irqCarry = 0;
    // The counts start again; the hooks stay the machine's.
    StatusHooks* hooks = meterBank.hooks;
    // Assigning a fresh object wipes the hooks too, which is why they are saved and put back.
    meterBank = Z20Meters{};
    meterBank.hooks = hooks;
    meter.changed = 0;
    meter.state = 0;
    alpha.reset(kFlashPeriod);
    alpha2.reset(kFlashPeriod);
    ym.reset();
    acia1.resetTransmitter();
    acia2.resetTransmitter();
    triacBank.set(0);
    triac = latchWithChangeMask{};
    timerIrq = 0;
    ymz().reset();
    resetTimer = 0;
    // Set directly, not through writeControl, so that no edge is seen and the volume does not
    // step. Bit 0 agrees with blank below, and the lamps stay dark until the program clears it.
    ctrl2324 = 1;
    vol = 31;
    applyVolume();
    blank = 1;
    blankTimer = 0;
    strobe = 0;
    inhibits = 0;
    lamps.reset(true);
    leds.reset(true);
    // Must follow the LED reset, so that seg7 starts out equal to the cleared segments.
    std::copy_n(leds.segs.begin(), seg7.size(), seg7.begin());
    irqEnable = r2328 = r232C = r232A = 0;
    timerAcc = meterOffTimer = alphaBusy = ymAcc = reelAcc = 0;
    meterByte = triacKey = triacData = triacLatch = alphaBusyFlag = 0;
    lamps.showLevels(256, false);
    ledPrev.fill(0);
}

void TSCORPION2_20::hard_reset()
{
    // The board is reset first, then the clock and the streams that count from it. cycles64
    // returns to 0, so any newly added state that stores a cycle number has to be reset here too.
    resetBoard();
    bfm6809Reset(dm01);
    dm01Acc = 0;
    cycles64 = 0;
    upd.restart();
    // Installing the ROM empties the level stream; the gain is the volume's.
    const double gain = upd.gain_;
    upd.installRom(updRom.empty() ? nullptr : updRom.data(), updRom.size());
    upd.gain_ = gain;
    applyVolume();
    pos = 0;
}

uint8_t TSCORPION2_20::peekByte(uint32_t address)
{
    const uint16_t a = static_cast<uint16_t>(address);
    // Looks without side effects: the I/O range answers 0xFF instead of reaching readMemory, where
    // a look could advance the YMZ address. The window test comes before the 0x4000 test so that
    // the current bank is shown.
    if (a < 0x2000)
        return ram[a];
    if (a >= 0x6000 && a < 0x8000)
        return rom[static_cast<size_t>(bank) * 0x2000 + (a - 0x6000)];
    if (a < 0x4000)
        return 0xFF;
    return rom[a];
}

void TSCORPION2_20::clearNvram()
{
    // The dot-matrix board's RAM is cleared along with the main RAM; registers and ROM are left
    // alone.
    ram.fill(0);
    dm01.ram.fill(0);
}

bool TSCORPION2_20::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp < 0)
        return false;
    // Lamps 48-95 form three groups of sixteen, one for each pair of reels. The first six of a
    // group are three rows for each reel and the other ten are no reel lamps. Lamp 68 is group 4,
    // cell 4, which gives reel 3, row 1. On false, reel and row are left unchanged.
    const int group = lamp / 16, cell = lamp % 16;
    if (group < 3 || group > 5 || cell >= 6)
        return false;
    reel = 2 * (group - 3) + cell / 3;
    row = cell % 3;
    return true;
}
