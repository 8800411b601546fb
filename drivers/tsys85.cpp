/*
 * Decodes the 6809's loads and stores into device calls and advances those devices by the cycles
 * each CPU step took. Register writes mostly latch state or raise requests such as irqReq and
 * firqReq, and step() turns the requests into interrupts once the devices have caught up. Time is
 * shared through cycles64: step() stamps AY level changes with it and renderSound() mixes up to
 * it. A watchdog expiry is only flagged in one step and becomes a hard_reset() at the start of the
 * next.
 */
#include "drivers/tsys85.h"
#include "drivers/bfm8bit.h"
#include "drivers/romcrc.h"

#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/romunscramble.h"
#include "sound/core/cabineteffects.h"

namespace {

vorn::DiagSwitch sys85Log("SYS85_LOG", vorn::EnvMeaning::Set);

} // namespace

TSYS85_20::TSYS85_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList)
    : Bfm6809System(fileStem, basePath, romList)
{
    board_type = 21;
    board.wired = this;
    acia.divBase = 3;
    acia.txCtx = this;
    acia.resetTransmitter();
    datapak.timeout = 25000;
    // Replies are paced but go nowhere on this board; they are only shown.
    datapak.replyCallback = [this](uint8_t byte) { bfm8bit::datapakReply(acia, 0, byte); };
    reels.useSettleTable(bfm8bit::kSystem8xSettle);
    ay.reset(1);
    alpha.reset(kFlashPeriod);
    Suspended = false;
}

TSYS85_20::~TSYS85_20() = default;

// ---- memory map

uint8_t TSYS85_20::unmappedRead(uint16_t address)
{
    ++unmappedReads;
    if (sys85Log.on())
        std::fprintf(stderr, "[sys85] Read @ %04x (PC %04X)\n", address, board.pc);
    return 0;
}

void TSYS85_20::unmappedWrite(uint16_t address, uint8_t value)
{
    ++unmappedWrites;
    if (sys85Log.on())
        std::fprintf(stderr, "[sys85] Write %02x @ %04x (PC %04X)\n", value, address, board.pc);
}

// Rows 0-4 come from the switch matrix, and these and the DIP banks are inverted, so a stored 1
// reads as 0: dip1 = 0x01 gives 0xFE. The reel optos in row 5 are passed on as they are.
uint8_t TSYS85_20::sensorRow(int row)
{
    ++kdcReads;
    switch (row & 7) {
    case 5: return static_cast<uint8_t>(reels.optos);
    case 6: return static_cast<uint8_t>(dip2 ^ 0xFF);
    case 7: return static_cast<uint8_t>(dip1 ^ 0xFF);
    default: return static_cast<uint8_t>(matrix[row & 7] ^ 0xFF);
    }
}

uint8_t TSYS85_20::readMemory(uint16_t a)
{
    if (a < 0x2000)
        return ram[a];
    if (a >= 0x4000) {
        // Only the processor sees this fixed byte; peekByte still returns what the ROM array holds
        // at 0x6000.
        if (a == 0x6000 && irqOption != 0)
            return 0x5A;
        return rom[a];
    }
    switch (a) {
    case 0x2600: return static_cast<uint8_t>(meterBank.last);
    case 0x2A00: return kdc.readData(kdc.readFifo ? sensorRow(kdc.row) : 0);
    case 0x2A01: return 0;
    case 0x2E00:
        // The timer is reported ahead of the ACIA. Reading does not acknowledge it: irqReq stays
        // set until a write at 0x8000 or above.
        if (irqReq)
            return 1;
        return acia.irqAsserted() ? 2 : 0;
    case 0x3402: return acia.read(0);
    case 0x3403: return acia.read(1);
    default: return unmappedRead(a);
    }
}

void TSYS85_20::setTriacs(uint16_t word)
{
    if (word == triacBank.value)
        return;
    // The old word must be taken before set() replaces it, because the effects need the outputs
    // that came on and those that went off. Going from 0x03 to 0x06 gives 0x04 on and 0x01 off.
    const uint16_t was = triacBank.value;
    triacBank.set(word);
    triac.write(triacBank.value);
    if (fx)
        fx->triacEffects(static_cast<uint32_t>(word & ~was), static_cast<uint32_t>(was & ~word));
    if (sys85Log.on())
        std::fprintf(stderr, "[sys85] Triac %04X\n", word);
}

// Each display RAM cell holds eight lamps, so bit 2 of cell 3 is lamp 26. The counter moves only
// when the filter reports true for a bit.
void TSYS85_20::kdcDisplayLamps(int index)
{
    const uint8_t v = kdc.ram[static_cast<size_t>(index & 15)];
    for (int b = 0; b < 8; ++b)
        if (lamps.filterBit(8 * (index & 15) + b, (v >> b) & 1))
            ++lampWrites;
}

void TSYS85_20::kdcCommand(uint8_t v)
{
    // The board's clear also parks both pointers and drops every lamp the RAM held.
    if (kdc.command(v)) {
        kdc.addr = kdc.row = 0;
        kdc.ramInc = kdc.fifoInc = kdc.readFifo = 0;
        for (int i = 0; i < 16; ++i)
            kdcDisplayLamps(i);
    }
}

void TSYS85_20::writeDisplayLatch(uint8_t v)
{
    const uint8_t c = v ^ dispLatch;
    // A change of the data bit alone does nothing here; data is sampled when the clock or the
    // select moves.
    if (c & 0xA0) {
        const int clockLevel = (v & 0x80) ? 0 : 1, data = (v & 0x40) ? 0 : 1;
        if (v & 0x20) {
            alpha.enabled = 1;
            alphaRunning = 1;
            // A bit is taken when bit 7 of the latch goes from 0 to 1. Bits arrive highest first
            // and inverted, so eight edges with bit 6 low build 0xFF.
            if ((c & 0x80) && (v & 0x80)) {
                alpha.shift = static_cast<uint8_t>((alpha.shift << 1) | data);
                if (++alpha.bits >= 8) {
                    alpha.bits = 0;
                    alpha.writeData(alpha.shift);
                }
            }
        } else if (alphaRunning) {
            // alphaRunning limits this to one reset for each time the select drops, however often
            // the clock toggles afterwards.
            alpha.reset(kFlashPeriod);
            alphaRunning = 0;
        }
        alphaClock = static_cast<uint8_t>(clockLevel);
        alpha2.clockIn((v >> 5) & 1, clockLevel, data);
    }
    if (c & 0x1F) {
        inhibits = v & 0x1F;
        if (sys85Log.on())
            std::fprintf(stderr, "[sys85] Inhibits %02x\n", inhibits);
        bfm8bit::writeInhibitLamps(lamps, v, 5);
    }
    dispLatch = v;
}

void TSYS85_20::writeMemory(uint16_t a, uint8_t v)
{
    if (a < 0x2000) {
        ram[a] = v;
        return;
    }
    // A write anywhere in the upper 32 KiB acknowledges the timer interrupt and rearms the
    // watchdog; the value is ignored. Writes to 0x4000-0x7FFF do neither and count as unmapped.
    if (a >= 0x8000) {
        irqReq = 0;
        watchdog = kWatchdog;
        return;
    }
    switch (a) {
    case 0x2000: reels.writePairHighFirst(v, 2); return;
    case 0x2200: reels.writePairHighFirst(v, 0); return;
    case 0x2400: writeDisplayLatch(v); return;
    case 0x2600: {
        // The FIRQ follows the value written, not a change: repeating the same non-zero byte
        // requests it again.
        if (v != 0)
            firqReq = 1;
        const bool changed = fx ? meterBank.writeWithSounds(v, *fx) : meterBank.write(v);
        if (changed) {
            meter.state = static_cast<uint8_t>(meterBank.last);
            meter.changed = 1;
        }
        return;
    }
    case 0x2800:
        triacEnable = v & 1;
        // Port A is active low, so 0xFA turns on triacs 0x05. Reading the port here also picks up
        // changes made while the triacs were disabled.
        setTriacs(triacEnable ? static_cast<uint16_t>(~ay.portA & 0x0F) : 0);
        return;
    case 0x2A00: {
        const int cell = kdc.writeData(v);
        kdc.changedAt = static_cast<uint8_t>(cell);
        kdc.lastWrite = v;
        kdcDisplayLamps(cell);
        return;
    }
    case 0x2A01: kdcCommand(v); return;
    case 0x3000:
        ay.busControl(v, 1, 1, 0);
        ++ayWrites;
        if (sys85Log.on())
            std::fprintf(stderr, "[sys85] AY r%d = %02x\n", ay.latch, v);
        if ((ay.portAChg & 0x0F) && triacEnable)
            setTriacs(static_cast<uint16_t>(~ay.portA & 0x0F));
        ay.portAChg = 0;
        return;
    case 0x3200: ay.busControl(v, 1, 1, 1); return;
    case 0x3402:
    case 0x3403: acia.write(a & 1, v); return;
    case 0x3404: reels.writePairHighFirst(v, 4); return;
    default: unmappedWrite(a, v); return;
    }
}

// ---- ROM

uint32_t TSYS85_20::loadRomImages(const std::vector<std::vector<uint8_t>>& images)
{
    // Bytes that no image covers must read 0, not the remains of an earlier load. Unscrambling
    // comes after placing because it works on the assembled array.
    rom.fill(0);
    const uint32_t placed = placeRomsAtTop(rom, images);
    unscrambleRom(Z20ScrambledBoard::Sys85, rom);
    romLoaded = placed;
    return placed;
}

// ---- step

int32_t TSYS85_20::step()
{
    if (resetReq) {
        ++watchdogResets;
        resetReq = false;
        if (sys85Log.on())
            std::fprintf(stderr, "[sys85] Watchdog Reset @ %04X\n", board.pc);
        hard_reset();
    }
    // This counts calls of step(), not cycles, so the meter tick varies with the instruction mix.
    if (++stepCount % 1000 == 0) {
        const bool counted = fx ? meterBank.tickWithSounds(*fx) : meterBank.tick();
        if (counted)
            meter.changed = 1;
    }
    // The AY reports level changes as offsets within this step, so they need the time at its
    // start; cycles64 has already moved to its end when they arrive.
    const uint64_t before = cycles64;
    const int32_t c = board.irqCarry + board.execute();
    board.irqCarry = 0;
    Total_cycles += static_cast<uint32_t>(c);
    cycles64 += static_cast<uint64_t>(c);
    if (alpha2.recTimer > 0 && (alpha2.recTimer -= c) <= 0)
        alpha2.commit(true);
    if (alpha.flashLeft)
        alpha.flashTick(c);
    ay.run(c, [this, before](int32_t k) { ayStream.setLevel(before + static_cast<uint64_t>(k), ay.level); });
    irqAcc += c;
    reelAcc -= c;
    if (!acia.tdrEmpty && acia.transmitTick(c))
        datapakSend(acia.tdr);
    if (datapak.timer != 0)
        datapak.tick(c);
    if (reelAcc <= 0) {
        // Adding the period keeps the overshoot: a count of -3 becomes 4997, so the ticks do not
        // drift.
        reelAcc += kReelTick;
        reels.now = static_cast<uint32_t>(cycles64);
        if (reels.active != 0) {
            if (fx)
                reels.settleTickWithSounds(false, *fx);
            else
                reels.settleTick(false);
        }
    }
    if (irqAcc >= kTimerPeriod) {
        irqAcc -= kTimerPeriod;
        irqReq = 1;
        irqLatch |= 1;
    }
    // Zero means stopped, not expired. After a reset the count stays at zero until the program's
    // first write at 0x8000 or above.
    if (watchdog > 0 && (watchdog -= c) <= 0)
        resetReq = true;
    if (irqReq || acia.irqAsserted()) {
        // The core may decline the interrupt, so its own counter is compared to learn whether it
        // was taken.
        const int32_t was = board.irqs;
        board.takeInterrupt(3);
        if (board.irqs != was)
            ++irqTaken;
    }
    // A FIRQ request lasts for one step: if the F flag masks it, it is dropped and not held,
    // unlike irqReq.
    if (firqReq) {
        if (!(board.cc & mc6809::CC_F)) {
            ++firqTaken;
            board.takeInterrupt(2);
        }
        firqReq = 0;
    }
    return c;
}

void TSYS85_20::renderSound(int16_t* out, int count)
{
    if (mixScratch.size() < static_cast<size_t>(kRenderChunk))
        mixScratch.resize(static_cast<size_t>(kRenderChunk));
    // A count of 10000 is mixed as 4096, 4096 and 1808 samples. The sum stays in 32 bits and is
    // clamped only on output, so loud peaks flatten and do not wrap.
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, kRenderChunk);
        std::fill_n(mixScratch.begin(), m, 0);
        ayStream.mixInto(mixScratch.data(), m, cycles64);
        for (int i = 0; i < m; ++i)
            out[done + i] =
                static_cast<int16_t>(std::clamp(mixScratch[static_cast<size_t>(i)], -32768, 32767));
        done += m;
    }
}

// ---- reset and the driver operations

void TSYS85_20::hard_reset()
{
    // The RAM array and cycles64 are left alone: the RAM is battery-backed, and the sound stream's
    // time stamps must not run backwards.
    stepCount = 0;
    board.reset();
    board.irqCarry = 0;
    meterBank.last = 0;
    meterBank.rising = meterBank.falling = meterBank.pulsing = meterBank.done = 0;
    meterBank.ticks.fill(0);
    meterBank.active = 0;
    meter.changed = 0;
    alpha.reset(kFlashPeriod);
    alphaRunning = 0;
    alphaClock = 0;
    alpha2 = Z20AstraAlpha{};
    alpha2.commit(true);
    kdc.fifoInc = kdc.ramInc = kdc.mode = kdc.clock = kdc.row = kdc.addr = kdc.readFifo = 0;
    kdc.changed = kdc.changedAt = kdc.lastWrite = 0;
    ay.reset(1);
    acia.resetTransmitter();
    irqReq = triacEnable = dispLatch = inhibits = irqLatch = 0;
    watchdog = 0;
    lamps.reset(true);
}

uint8_t TSYS85_20::peekByte(uint32_t address)
{
    // The address is cut to 16 bits. Device addresses return the ROM array's byte, so peeking
    // never touches a device or a counter.
    const uint16_t a = static_cast<uint16_t>(address);
    return a < 0x2000 ? ram[a] : rom[a];
}

bool TSYS85_20::reelLampCell(int, int&, int&)
{
    return false;
}
