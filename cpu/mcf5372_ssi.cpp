// The MCF5372's synchronous serial interface as the sound output uses it: slots timed in units that
// make its clock and the bus clock commensurable, one transmit register per slot, underruns that
// repeat the channel's last sample, and one stereo frame per DC + 1 slots to the board.
#include "cpu/mcf5372.h"

#include "base/diagswitch.h"

#include <algorithm>

namespace {

// Each offset pairs by index with the pointer at the same position in ssiRead's register table, so
// an entry added, dropped or moved here needs the same change there.
constexpr uint32_t kSsiOffsets[17] = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20,
                                      0x24, 0x2C, 0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C};

} // namespace

// Two enable bits in ier, 19 and 21, each open their own group of status bits, and a status bit
// counts only if the same bit is also set in ier. The transmit flags 0x1000 and 0x0100 lie in both
// groups.
bool mcf5372::ssiInterruptCondition() const
{
    return ((ssi.ier >> 19) & 1 && (ssi.ier & ssi.isr & 0x33A3)) ||
           ((ssi.ier >> 21) & 1 && (ssi.ier & ssi.isr & 0x0CC5C3A3));
}

// Gives the length of one slot in units, of which clockSsi counts 2 * busDiv per bus tick. Zero
// means that the clock cannot run with the present registers, and the callers treat it as stopped.
uint32_t mcf5372::ssiSlotUnits() const
{
    static vorn::DiagSwitch ssiOff("MPU6_SSIOFF", vorn::EnvMeaning::Set);
    const uint32_t ssidiv = cdr & 0x3F;
    if (ssiOff.on() || !(misccr & 0x10) || !ssidiv || podr < 16 || !(podr & 0x0F) || !(ssi.tcr & 0x20))
        return 0;
    const uint32_t wl = (ssi.ccr >> 13) & 0xF, pm = ssi.ccr & 0xFF, cpu = podr >> 4;
    const uint32_t bits = (ssi.ccr & (1u << 17)) ? (wl + 1) * 16 : wl * 2 + 2;
    const uint32_t div = (ssi.ccr & (1u << 18)) ? pm * 2 + 2 : pm + 1;
    // With wl 7, pm 0, a podr high nibble of 2 and ssidiv 10 this is 16 * 1 * 2 * 10 = 320 units;
    // at busDiv 6 a bus tick is 12 units, so a slot lasts 26 2/3 ticks without any rounding error
    // building up.
    return bits * div * cpu * ssidiv;
}

void mcf5372::scheduleSsiEvent()
{
    if (!ssiTx.run || !ssiTx.slotUnits || !busDiv) {
        ssi.ticksToEvent = 0;
        return;
    }
    // A slot length worked out anew can be shorter than the phase already run; the test keeps the
    // unsigned difference from wrapping.
    uint64_t u = ssiTx.slotUnits > ssiTx.phase ? ssiTx.slotUnits - ssiTx.phase : 0;
    const uint32_t dc = (ssi.ccr >> 8) & 0x1F;
    if (dc > 0) {
        uint32_t slot = ssiTx.slot;
        // Passes over slots whose end can raise no enabled transmit interrupt, so one event may
        // cover several slots, at most the rest of this one plus a whole frame. The loop in
        // clockSsi then ends them one by one.
        for (uint32_t looked = 0; looked <= dc; ++looked) {
            const uint32_t ch = (ssi.cr & 0x100) && (slot & 1) ? 1 : 0;
            if ((ssi.ier >> 19) & 1 && (ssi.ier & (0x1100u << ch) & 0x33A3))
                break;
            u += ssiTx.slotUnits;
            slot = slot >= dc ? 0 : slot + 1;
        }
    }
    const uint64_t unit = 2ull * busDiv;
    // Rounds up so that the event never comes before the slot has ended: 320 units at 12 per tick
    // give 27 ticks. The least is 1, because zero or below stands for a stopped clock.
    const uint64_t ticks = u ? (u + unit - 1) / unit : 1;
    ssi.ticksToEvent = static_cast<int32_t>(std::min<uint64_t>(ticks, 2147483647));
}

// Restarts a transmitter that is switched on but had no usable clock. A slot under way keeps its
// length; clockSsi takes the new settings at its end.
void mcf5372::refreshSsiClock()
{
    if (ssiTx.run && ssi.ticksToEvent <= 0) {
        ssiTx.slotUnits = ssiSlotUnits();
        scheduleSsiEvent();
    }
}

void mcf5372::resetSsi()
{
    const bool wasRunning = ssiTx.run != 0;
    ssi = SsiRegs{};
    ssiTx.phase = ssiTx.slotUnits = 0;
    ssiTx.slot = ssiTx.run = 0;
    ssiTx.txsr[0] = ssiTx.txsr[1] = ssiTx.word[0] = ssiTx.word[1] = 0;
    // The sink hears of the stop only if the transmitter was running, and after the state is
    // cleared, so wasRunning has to be read first.
    if (wasRunning && ssiFrameSink)
        ssiFrameSink(0, 0, false, busClock);
}

void mcf5372::clockSsi(uint32_t ticks)
{
    if (!ssiTx.run || !ssiTx.slotUnits) {
        ssi.ticksToEvent = 0;
        return;
    }
    const uint64_t unit = 2ull * busDiv;
    uint64_t units = unit * ticks;
    uint64_t spent = 0;
    // busClock is taken to include these ticks already, so the span being worked through began
    // that many ticks earlier.
    const uint64_t start = busClock - ticks;
    while (ssiTx.phase + units >= ssiTx.slotUnits) {
        const uint64_t used = ssiTx.slotUnits - ssiTx.phase;
        units -= used;
        spent += used;
        ssiSlotEnd(start + (spent + unit - 1) / unit);
        // The length is read again at each slot boundary, which is where register changes made
        // during the slot take effect.
        ssiTx.slotUnits = ssiSlotUnits();
        ssiTx.phase = 0;
        if (!ssiTx.run || !ssiTx.slotUnits) {
            ssiTx.phase = ssiTx.slotUnits ? static_cast<uint32_t>(units) : 0;
            ssi.ticksToEvent = 0;
            return;
        }
    }
    ssiTx.phase += static_cast<uint32_t>(units);
    scheduleSsiEvent();
}

void mcf5372::ssiSlotEnd(uint64_t busTick)
{
    const uint32_t ch = (ssi.cr & 0x100) && (ssiTx.slot & 1) ? 1 : 0;
    int16_t sample;
    // A masked slot sends silence and touches neither the status flags nor the channel's last
    // sample.
    if ((ssi.tmask >> ssiTx.slot) & 1) {
        sample = 0;
    } else if (ssi.isr & (0x1000u << ch)) {
        ssi.isr |= (0x100u << ch) | (0x1000u << ch);
        ++ssiTx.underruns;
        sample = ssiTx.txsr[ch];
        if (ssiUnderLevel)
            logSsiUnderrun(ch, busTick);
    } else {
        const uint32_t bits = ((ssi.ccr >> 13) & 0xF) * 2 + 2;
        uint32_t w = ssi.tx[ch];
        // With this tcr bit clear the sample sits at the top of the register and is moved down
        // first. The shifts below extend its sign and scale it to 16 bits: 24-bit 0x123456 becomes
        // 0x1234, 8-bit 0x80 becomes -32768.
        if (!(ssi.tcr & 0x200) && bits < 32)
            w >>= 32 - bits;
        int32_t v = static_cast<int32_t>(w);
        if (bits < 32)
            v = static_cast<int32_t>(w << (32 - bits)) >> (32 - bits);
        v = bits >= 16 ? v >> (bits - 16) : static_cast<int32_t>(static_cast<uint32_t>(v) << (16 - bits));
        sample = static_cast<int16_t>(v);
        ssiTx.txsr[ch] = sample;
        ssi.isr |= 0x1000u << ch;
    }
    if (ssiTx.slot < 2)
        ssiTx.word[ssiTx.slot] = sample;
    const uint32_t dc = (ssi.ccr >> 8) & 0x1F;
    // The comparison is not for equality because dc may be lowered in mid-frame, leaving the slot
    // number above it.
    if (ssiTx.slot >= dc) {
        ssiTx.slot = 0;
        ++ssiTx.frames;
        if (ssiFrameSink)
            ssiFrameSink(ssiTx.word[0], ssiTx.word[1], true, busTick);
    } else {
        ++ssiTx.slot;
    }
}

uint32_t mcf5372::ssiRead(uint32_t address, int size)
{
    if (size != 4)
        return 0;
    const uint32_t off = address & 0x3FFF;
    uint32_t* regs[17] = {&ssi.tx[0], &ssi.tx[1], &ssi.rx[0], &ssi.rx[1], &ssi.cr,   &ssi.isr,
                          &ssi.ier,   &ssi.tcr,   &ssi.rcr,   &ssi.ccr,   &ssi.fcsr, &ssi.acr,
                          &ssi.acadd, &ssi.acdat, &ssi.atag,  &ssi.tmask, &ssi.rmask};
    for (size_t i = 0; i < 17; ++i)
        if (off == kSsiOffsets[i])
            return *regs[i];
    // An offset that is not in the table reads back as the full address.
    return address;
}

void mcf5372::ssiWrite(uint32_t offset, uint32_t value, int size)
{
    if (size != 4)
        return;
    switch (offset) {
    case 0x00:
        ssi.tx[0] = value;
        ssi.isr &= ~0x1100u;
        // With the condition still true and source 17 not yet pending, the write goes through
        // syncOnIoWrite; once the data has removed the condition, the pending bit is dropped here.
        if (ssiInterruptCondition()) {
            if (!(intc[1].ipr[0] & (1u << 17)))
                syncOnIoWrite();
        } else {
            intc[1].ipr[0] &= ~(1u << 17);
        }
        break;
    case 0x04:
        ssi.tx[1] = value;
        ssi.isr &= ~0x2200u;
        if (ssiIsrStats)
            measureSsiLatency();
        break;
    case 0x10:
        if (ssiCrLog)
            logSsiCr(ssi.cr, value);
        ssi.cr = value;
        // Transmission needs both low bits. Writing them again while it runs leaves phase and slot
        // alone, so the frame keeps its position.
        if ((value & 3) == 3) {
            ssi.isr |= 0x1000;
            if (!ssiTx.run) {
                ssiTx.run = 1;
                ssiTx.phase = 0;
                ssiTx.slot = 0;
                ssiTx.slotUnits = ssiSlotUnits();
            }
        } else {
            ssi.isr &= ~0x1000u;
            if (ssiTx.run) {
                ssiTx.slot = ssiTx.run = 0;
                ssiTx.phase = ssiTx.slotUnits = 0;
                ssi.ticksToEvent = 0;
                if (ssiFrameSink)
                    ssiFrameSink(0, 0, false, busClock);
            }
        }
        scheduleSsiEvent();
        break;
    case 0x18:
        ssi.ier = value;
        // The choice of slots that deserve an event depends on ier, so the distance must be worked
        // out again.
        scheduleSsiEvent();
        break;
    case 0x1C:
    case 0x24:
        (offset == 0x1C ? ssi.tcr : ssi.ccr) = value;
        if (ssiTx.run && ssi.ticksToEvent <= 0) {
            ssiTx.slotUnits = ssiSlotUnits();
            scheduleSsiEvent();
        }
        break;
    case 0x20: ssi.rcr = value; break;
    case 0x2C: ssi.fcsr = value; break;
    case 0x38: ssi.acr = value; break;
    case 0x3C: ssi.acadd = value; break;
    case 0x40: ssi.acdat = value; break;
    case 0x44: ssi.atag = value; break;
    case 0x48: ssi.tmask = value; break;
    case 0x4C: ssi.rmask = value; break;
    default: break;
    }
}
