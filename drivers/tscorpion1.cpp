/*
 * Emulates a 6809 board one instruction at a time: step() executes, then passes the cycles used to
 * the timers, displays, serial port and sound, and offers interrupts last. While an instruction
 * runs, its bus accesses land in readMemory() and writeMemory(), which pick a device by the high
 * address byte. Several outputs share latches, so the write functions compare a new value with the
 * stored one and act on the bits that changed. Work that takes time, such as lamp blanking and the
 * sense pulse, is only started by a write and finished by countdowns in step().
 */
#include "drivers/tscorpion1.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "base/files.h"
#include "devices/ledmirror.h"
#include "drivers/romunscramble.h"
#include "sound/core/soundmanager.h"

namespace {

vorn::DiagSwitch sc1Log("SC1_LOG", vorn::EnvMeaning::Set);

} // namespace

TSCORPION1_20::TSCORPION1_20(std::string_view fileStem, std::string_view basePath,
                             std::vector<std::string>* romList)
    : Bfm6809System(fileStem, basePath, romList), sm(std::make_unique<Z20SoundManager>())
{
    board_type = 19;
    board.wired = this;
    dm01.type = 12;
    dm01.switchTag = 255;
    reels.useSettleTable(bfm8bit::kScorpion1Settle);
    for (int n = 0; n < 6; ++n)
        reels.updateOpto(reels.r[static_cast<size_t>(n)], n);
    acia.divBase = 13;
    acia.txCtx = this;
    acia.resetTransmitter();
    acia.cts = 0x08;
    datapak.timeout = 25000;
    datapak.replyCallback = [this](uint8_t byte) { datapakReply(byte); };
    upd.chipHz_ = 640000;
    upd.cpuHz_ = 10000000;
    upd.gain_ = 1.0;
    upd.reset_ = 1;
    upd.start_ = 1;
    // 255 marks a triac output with no sense switch; writeTriacEnable() starts no pulse for it.
    senseSw.fill(255);
    (void)segment16To7(0);
    Suspended = false;
}

TSCORPION1_20::~TSCORPION1_20() = default;

// ---- memory map

uint8_t TSCORPION1_20::unmappedRead(uint16_t address)
{
    ++unmappedReads;
    if (sc1Log.on())
        std::printf("[sc1] Read from %04x @ %04x\n", address, board.pc);
    return 0;
}

void TSCORPION1_20::unmappedWrite(uint16_t address, uint8_t value)
{
    ++unmappedWrites;
    if (sc1Log.on())
        std::printf("[sc1] Write %02x to %04x @ %04x\n", value, address, board.pc);
}

// Rows 6 and 7 come wholly from the key settings, shifted so that bit 1 of the key is read as bit
// 0, while row 5 merges its key with the matrix. Bit 7 reads 0 in every row.
uint8_t TSCORPION1_20::switchRow() const
{
    switch (mux1Sel) {
    case 5: return static_cast<uint8_t>((matrix[5] | percentKey) & 0x7F);
    case 6: return static_cast<uint8_t>((jackpotKey >> 1) & 0x7F);
    case 7: return static_cast<uint8_t>((stakeKey >> 1) & 0x7F);
    default: return static_cast<uint8_t>(matrix[mux1Sel & 7] & 0x7F);
    }
}

uint8_t TSCORPION1_20::readMemory(uint16_t a)
{
    if (a < 0x2000)
        return ram[a];
    if (a >= 0x8000 || (a >= 0x4000 && a < 0x6000))
        return rom[a];
    // The banked window: bank 1 at 0x6123 reads ROM offset 0x2123. With bank 3, the reset value,
    // the offset equals the address itself.
    if (a >= 0x6000)
        return rom[static_cast<size_t>(bank) * 0x2000 + (a - 0x6000)];
    switch (a >> 8) {
    case 0x26: return static_cast<uint8_t>(meterBank.last);
    case 0x2A: return switchRow();
    // Bit 0 is the timer's interrupt latch, which stays set until a write at 0x8000 or above; bit
    // 1 always reads as 1.
    case 0x2E: return static_cast<uint8_t>(irqLatch | 2);
    case 0x34:
        switch (a) {
        case 0x3404: return matrix[8];
        case 0x3406: return acia.read(0);
        case 0x3407: return acia.read(1);
        case 0x3408: return static_cast<uint8_t>(reels.optosInv & 0x7F);
        default: return 0;
        }
    case 0x38: return soundRead(static_cast<uint8_t>(a));
    case 0x3C:
        if (a < 0x3C20)
            return 0;
        return unmappedRead(a);
    case 0x3F:
        if (a == 0x3FFA || a == 0x3FFD || a == 0x3FFE)
            return 0;
        return unmappedRead(a);
    default: return unmappedRead(a);
    }
}

void TSCORPION1_20::writeLamps(int first, uint8_t value)
{
    // Only counts writes made while the two column selects differ; the lamps are written either
    // way.
    if (mux1Sel != mux2Sel)
        ++muxDiff;
    lamps.writeFiltered(value, first);
}

void TSCORPION1_20::writeMemory(uint16_t a, uint8_t v)
{
    if (a < 0x2000) {
        ram[a] = v;
        return;
    }
    // A write anywhere in this range, whatever its value, acknowledges the timer interrupt and
    // reloads the watchdog.
    if (a >= 0x8000) {
        irqLatch &= static_cast<uint8_t>(~1u);
        irqPending = 0;
        watchdog = kWatchdog;
        return;
    }
    if (a >= 0x4000)
        return;
    switch (a >> 8) {
    case 0x20:
        // After a reset this port ignores everything until it receives its own letter. The
        // unlocking byte only clears the lock bit and does not reach the reels. The ports at 0x22
        // and 0x26 work alike with their own bits and letters.
        if (lock & 2) {
            if (v == 'B')
                lock &= ~2;
        } else {
            reels.writePairHighFirst(v, 2);
        }
        return;
    case 0x22:
        if (lock & 1) {
            if (v == 'F')
                lock &= ~1;
        } else {
            reels.writePairHighFirst(v, 0);
        }
        return;
    case 0x24: writeDisplayLatch(v); return;
    case 0x26:
        if (lock & 4) {
            if (v == 'M')
                lock &= ~4;
        } else {
            writeMeters(v);
        }
        return;
    case 0x28: writeTriacEnable(v); return;
    case 0x2A:
        if (a == 0x2A00) {
            // Bits 0-2 select the column and bit 3 enables the lamp data registers at 0x2A01 and
            // 0x2A02. With both selects at 3, those two write lamps 48-55 and 176-183, and 0x3409
            // and 0x340A write 56-63 and 184-191.
            mux1Latch = v;
            mux1Sel = v & 7;
        } else if (a == 0x2A01) {
            if (mux1Latch & 8)
                writeLamps(16 * mux1Sel, v);
        } else if (a == 0x2A02) {
            if (mux1Latch & 8)
                writeLamps(128 + 16 * mux2Sel, v);
        }
        return;
    case 0x2E: return;
    case 0x30:
    case 0x31:
        if (a & 1)
            writeAyData(a, v);
        else
            unmappedWrite(a, v);
        return;
    case 0x32:
    case 0x33:
        if (a & 1)
            ay.busControl(v, 1, 1, 1);
        else
            unmappedWrite(a, v);
        return;
    case 0x34:
        switch (a) {
        case 0x3406: acia.write(0, v); return;
        case 0x3407: acia.write(1, v); return;
        case 0x3408:
            mux2Latch = v;
            mux2Sel = v & 7;
            return;
        case 0x3409:
            if (mux2Latch & 8)
                writeLamps(16 * mux1Sel + 8, v);
            return;
        case 0x340A:
            if (mux2Latch & 8)
                writeLamps(136 + 16 * mux2Sel, v);
            return;
        default: unmappedWrite(a, v); return;
        }
    case 0x36: bank = v & 3; return;
    case 0x38: soundWrite(static_cast<uint8_t>(a), v); return;
    case 0x39: reels.writePairHighFirst(v, 4); return;
    case 0x3C: return;
    case 0x3F:
        if (a != 0x3FF8)
            unmappedWrite(a, v);
        return;
    default: unmappedWrite(a, v); return;
    }
}

void TSCORPION1_20::writeDisplayLatch(uint8_t v)
{
    const uint8_t c = v ^ vfdLatch;
    // The top three bits are serial display lines. With the dot matrix loaded, completed bytes go
    // to it and neither alpha display is clocked.
    if (c & 0xE0) {
        shift.clockIn(v);
        if (dm01.loaded) {
            if (shift.resetSeen) {
                shift.resetSeen = 0;
                dm01.requestReset();
            } else if (shift.ready) {
                shift.ready = 0;
                dm01.push(shift.byte);
            }
        } else {
            const int held = (v & 0x20) ? 0 : 1;
            // The second alpha display takes bits 5 and 6 from this latch but its other line from
            // bit 7 of the meter latch. It is therefore clocked here when bit 5 changes, and in
            // writeMeters() when that bit 7 changes.
            if ((c & 0x20) && alpha2.clockIn(held, meterLatch >> 7, (v >> 6) & 1))
                updateLedMirror();
            alpha.clockIn(sampledSound == 2 ? held ^ 1 : held, v >> 7, (v >> 6) & 1);
        }
    }
    if (c & 0x1F) {
        // Bits 0-4 drive lamps 256-260 directly. A lamp turns on only from hold 0 and off only
        // from hold 255, so the unchanged ones in the group send no repeated notification.
        for (int i = 0; i < 5; ++i) {
            Z20Lamps::Lamp& l = lamps.lamp[static_cast<size_t>(256 + i)];
            if ((v >> i) & 1) {
                if (l.hold == 0) {
                    l.state = 1;
                    l.level = 255;
                    l.hold = 255;
                    lamps.notifyLamp(256 + i);
                }
            } else if (l.hold == 255) {
                l.state = 0;
                l.level = 0;
                l.hold = 0;
                lamps.notifyLamp(256 + i);
            }
        }
        if (sc1Log.on())
            std::printf("[sc1] Inhibits %x @ %04x\n", v & 0x1F, board.pc);
    }
    // Stored last, because the change mask above needs the previous value.
    vfdLatch = v;
}

void TSCORPION1_20::writeMeters(uint8_t v)
{
    if ((v ^ meterLatch) & 0x80) {
        if (alpha2.clockIn((vfdLatch & 0x20) ? 0 : 1, v >> 7, (vfdLatch >> 6) & 1))
            updateLedMirror();
    }
    // Any nonzero value requests a fast interrupt, which stays requested until step() finds the
    // CPU's F mask clear.
    if (v != 0)
        firqReq = 1;
    if (meterBank.write(v))
        meter.state = static_cast<uint8_t>(meterBank.last);
    meterLatch = v;
}

// Port A is active low here. Its bits 0-3 become triacs 0-3 and bits 6-7 become triacs 4-5: port A
// 0xBE inverts to 0x41 in the low byte and gives 0x11.
uint16_t TSCORPION1_20::triacWord() const
{
    const uint32_t p = ~static_cast<uint32_t>(ay.portA);
    return static_cast<uint16_t>((p & 0x0F) | ((p >> 2) & 0x30));
}

void TSCORPION1_20::setTriacs(uint16_t word)
{
    if (triacBank.set(word))
        triac.write(triacBank.value);
}

void TSCORPION1_20::writeTriacEnable(uint8_t v)
{
    if (v == triacEnable)
        return;
    triacEnable = v;
    uint16_t w = triacWord();
    if (v != 0) {
        // Remembers the lowest active triac, so 0x0C gives index 2. An empty word keeps the
        // earlier index, since counting its trailing zeros would give 16.
        if (w != 0)
            senseIdx = static_cast<uint8_t>(std::countr_zero(w));
    } else {
        w = 0;
        // Switching off starts the delay after which senseTick() closes this triac's switch.
        if (senseSw[senseIdx < 10 ? senseIdx : 0] != 255) {
            senseTimer = kSenseDelay;
            senseOn = 0;
            if (sc1Log.on())
                std::printf("[sc1] Start Sense Timer for %d\n", senseIdx);
        }
    }
    setTriacs(w);
}

void TSCORPION1_20::writeAyData(uint16_t, uint8_t v)
{
    ay.busControl(v, 1, 1, 0);
    // Each data write with bit 5 high restarts the blanking delay, and step() blanks the lamps if
    // it runs out. A write with the bit low shows them at once and cancels the delay.
    if (ay.portA & 0x20) {
        blankTimer = kBlankDelay;
    } else {
        lamps.showLevels(256, true);
        blankTimer = 0;
    }
    if ((ay.portAChg & 0x10) && sc1Log.on())
        std::printf("[sc1] Volume Override %d\n", (ay.portA >> 4) & 1);
    // The mask 0xCF covers exactly the port bits that triacWord() uses. While the triacs are
    // disabled the change is not applied; writeTriacEnable() reads the port afresh.
    if ((ay.portAChg & 0xCF) && triacEnable != 0)
        setTriacs(triacWord());
    ay.portAChg = 0;
}

bool TSCORPION1_20::updateLedMirror()
{
    // The leading :: is needed to reach the free function, because the member of the same name
    // hides it.
    return ::updateLedMirror(alpha2.cells, leds, ledPrev, seg7);
}

void TSCORPION1_20::datapakReply(uint8_t byte)
{
    bfm8bit::datapakReply(acia, protocol, byte);
}

// ---- ROM

uint32_t TSCORPION1_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // Bytes no image covers read as 0. Unscrambling has to follow placement because it works on
    // the assembled ROM.
    rom.fill(0);
    const uint32_t placed = placeRomsAtTop(rom, images);
    if (encryption == 0)
        unscrambleRom(Z20ScrambledBoard::Scorpion1, rom);
    return placed;
}

// ---- step

void TSCORPION1_20::senseTick(int32_t cycles)
{
    senseTimer -= cycles;
    if (senseTimer > 0)
        return;
    const int32_t s = senseSw[senseIdx < 10 ? senseIdx : 0];
    // The switch number splits into row and bit: 42 is row 5, bit 2.
    uint8_t& row = matrix[(s / 8) & 31];
    const uint8_t bit = static_cast<uint8_t>(1u << (s % 8));
    if (senseOn) {
        row &= static_cast<uint8_t>(~bit);
        if (sc1Log.on())
            std::printf("[sc1] Sense %d Off\n", senseIdx);
        senseTimer = 0;
    } else {
        row |= bit;
        if (sc1Log.on())
            std::printf("[sc1] Sense %d On\n", senseIdx);
        senseTimer = kSensePulse;
    }
    senseOn ^= 1;
}

int32_t TSCORPION1_20::step()
{
    // A watchdog reset is only flagged when the count runs out and is carried out here, before the
    // next instruction executes.
    if (resetReq) {
        ++watchdogResets;
        resetReq = false;
        for (auto* bankOfVoices : {&sm->voice, &sm->fxVoice})
            for (Z20SoundManager::Voice& voice : *bankOfVoices)
                if (voice.state == 3) {
                    voice.state = 4;
                    voice.loop = 0;
                    voice.busy = 0;
                }
        if (useUpd) {
            // Brings the sound chip up to the present cycle before it is stopped.
            upd.runTo(cycles64);
            stopUpd();
        }
        resetBoard();
    }
    if (++stepCount % 1000 == 0) {
        // The watchdog counts blocks of 1000 steps, not cycles. Zero means off, so after it has
        // fired it stays off until the program next writes at 0x8000 or above.
        if (watchdog != 0 && --watchdog == 0) {
            resetReq = true;
            if (sc1Log.on())
                std::printf("[sc1] Watchdog Reset @ %04X\n", board.pc);
        }
        if (meterBank.tick())
            meter.state = static_cast<uint8_t>(meterBank.last);
    }
    if (reelAcc <= 0) {
        if (triacBank.hold)
            --triacBank.hold;
        for (int32_t& s : triacBank.state)
            if (s)
                --s;
        // Adding the period instead of assigning it carries the overshoot of the last instruction,
        // so the average tick rate stays exact.
        reelAcc += kReelTick;
        reels.now = static_cast<uint32_t>(cycles64);
        if (reels.active != 0)
            reels.settleTick(false);
    }
    // While bit 0 of the sound control is low, the phrase starts again whenever channel 0 is idle,
    // which makes it loop.
    if (sampledSound == 1 && !(sndCtl & 1) && !useUpd && !channel0Busy())
        sm->playPhrase(sample, 0, 0, 0, 0);

    const uint16_t pcBefore = board.pc;
    const uint64_t before = cycles64;
    // Cycles left over in irqCarry are charged to this instruction, then cleared so that they
    // count once.
    const int32_t c = board.irqCarry + board.execute();
    board.irqCarry = 0;
    if (sc1Log.on() && pcBefore >= 0x4000 && board.pc < 0x4000)
        std::printf("[sc1] PC %04X -> %04X (bank %d, S %04X, CC %02X) at %llu\n", pcBefore, board.pc, bank,
                    board.s, board.cc, static_cast<unsigned long long>(before));
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);
    if (useUpd)
        upd.runTo(cycles64);
    if (sndBusy && !channel0Busy())
        sndBusy = 0;
    timerAcc += c;
    reelAcc -= c;

    if (dm01.loaded) {
        // The clock object lives for one step, so its unused credit is kept in dm01Acc.
        Z20BfmDm01Clock clock{dm01Acc};
        clock.run(dm01, c, kClock);
        dm01Acc = clock.credit;
    }
    if (alpha.flashLeft)
        alpha.flashTick(c);
    if (alpha2.flashLeft && alpha2.flashTick(c))
        updateLedMirror();
    if (blankTimer != 0 && (blankTimer -= c) <= 0) {
        blankTimer = 0;
        lamps.showLevels(256, false);
    }
    if (senseTimer > 0)
        senseTick(c);
    if (!acia.tdrEmpty && acia.transmitTick(c))
        datapakSend(acia.tdr);
    if (datapak.timer != 0)
        datapak.tick(c);
    // The callback's offset counts from the start of the instruction, hence `before` and not the
    // already advanced cycles64: a start at 1000 and an offset of 4 stamp the level at 1004.
    ay.run(c, [this, before](int32_t k) { ayStream.setLevel(before + static_cast<uint64_t>(k), ay.level); });

    if (timerAcc >= kTimerPeriod) {
        timerAcc -= kTimerPeriod;
        irqHeld = 0;
        irqLatch |= 1;
        irqPending = 1;
    }
    // A fast interrupt goes first and excludes the normal one for this step. If it is masked, the
    // normal one is still offered.
    if (firqReq && !(board.cc & mc6809::CC_F)) {
        board.takeInterrupt(2);
        ++firqTaken;
        firqReq = 0;
    } else {
        if (irqPending || acia.irqAsserted()) {
            // The CPU may refuse the request, so it is counted only when the CPU's own counter
            // moved.
            const int32_t was = board.irqs;
            board.takeInterrupt(3);
            if (board.irqs != was)
                ++irqTaken;
        }
        // An unacknowledged timer request is withdrawn after kIrqOffered cycles, but its latch bit
        // stays readable at 0x2E00.
        if (irqLatch & 1) {
            irqHeld += c;
            if (irqHeld >= kIrqOffered) {
                irqHeld = 0;
                irqPending = 0;
            }
        }
    }
    if (!useUpd && sm->count > 0)
        renderSoundManager(c);
    return c;
}

// ---- reset and the driver operations

void TSCORPION1_20::resetBoard()
{
    stepCount = 0;
    board.reset();
    board.irqCarry = 0;
    clearMeterPulses(meterBank);
    meter.state = 0;
    alpha.reset(kFlashPeriod);
    alpha2.reset(kFlashPeriod);
    ay.reset(1);
    acia.cts = 0;
    acia.resetTransmitter();
    irqPending = 0;
    bank = 3;
    sndBusy = 0;
    // Locks all three guarded ports again, so the program has to resend their letters.
    lock = 7;
    triacEnable = sndCtl = sndBank = meterLatch = 0;
    setTriacs(0);
    vfdLatch = 0;
    senseTimer = 0;
    blankTimer = 0;
    lamps.showLevels(256, false);
}

void TSCORPION1_20::hard_reset()
{
    resetBoard();
}

int TSCORPION1_20::peek(uint16_t a) const
{
    if (a < 0x2000)
        return ram[a];
    // The device area gives -1 instead of a read, because going through readMemory() would access
    // the serial port and count unmapped reads.
    if (a < 0x4000)
        return -1;
    if (a >= 0x6000 && a < 0x8000)
        return rom[static_cast<size_t>(bank) * 0x2000 + (a & 0x1FFF)];
    return rom[a];
}

uint8_t TSCORPION1_20::peekByte(uint32_t address)
{
    // The -1 of the device area becomes 0xFF here.
    return static_cast<uint8_t>(peek(static_cast<uint16_t>(address)));
}

bool TSCORPION1_20::reelLampCell(int lamp, int& reel, int& row)
{
    if (lamp < 0)
        return false;
    // Groups 2-4 each hold two reels of three lamps, numbered from row 2 down to row 0. Lamp 52 is
    // group 3, cell 4, so reel 3, row 1. For other lamps the outputs are left untouched.
    const int group = lamp / 16, cell = lamp % 16;
    if (group < 2 || group > 4 || cell >= 6)
        return false;
    reel = 2 * (group - 2) + cell / 3;
    row = 2 - cell % 3;
    return true;
}
