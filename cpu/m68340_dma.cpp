// The 68340's two DMA channels, paced internally, by the board's request slots, or by the
// module's own sound-pacing counters.
#include "cpu/mc68340.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

using m68340img::put16;
using m68340img::put32;
using m68340img::put8;

namespace {
// These count only to limit log output and are shared by all modules in the process, so relaxed
// ordering is enough.
std::atomic<long> g_sndStarts{0};
std::atomic<uint32_t> g_sndWaits{0};

const char* modeName(uint32_t ccr)
{
    switch ((ccr >> 4) & 3) {
    case 0: return "FREERUN";
    case 3: return "EXTREQ";
    default: return "OTHER";
    }
}

// Bytes of one unit by size field (0 long, 1 byte, 2 word, 3 none).
constexpr uint32_t kUnit[4] = {4, 1, 2, 0};

int channelOf(uint32_t index)
{
    return index < 32 ? 0 : 1;
}
uint32_t regOf(uint32_t index)
{
    // Register bytes are stored in reverse: index 31 is offset 0 of channel 0 and index 63 offset
    // 0 of channel 1. The later bytes of a word or long lie at lower indexes, hence the lower
    // bounds in writeWord() and writeLong().
    return 31 - (index & 31);
}
} // namespace

void dma_module::reset(bool keepConfiguration)
{
    // Both values must be read before the fill wipes them.
    const uint16_t mcr0 = reg16(0, kMcr), mcr1 = reg16(1, kMcr);
    dma.fill(0);
    for (int ch = 0; ch < 2; ++ch) {
        setReg16(ch, kIntr, 0x000F);
        setReg16(ch, kMcr, 0x0080);
    }
    if (keepConfiguration) {
        setReg16(0, kMcr, mcr0);
        setReg16(1, kMcr, mcr1);
    }
}

// Ends a transfer: the start bit is cleared, the given cause bits are added to CSR and the parent
// is told last, when both registers are final. The causes used here are 0x40 for a count that
// reached 0 and 0x08 for a bad size or count.
void dma_module::stopChannel(int ch, uint8_t csrBits)
{
    setReg16(ch, kCcr, reg16(ch, kCcr) & ~1u);
    uint8_t csr = static_cast<uint8_t>(reg8(ch, kCsr) | csrBits);
    // Bit 7 sums up bits 6 to 2, so it is set exactly when one of them is: 0x00 with 0x40 added
    // becomes 0xC0.
    csr = (csr & 0x7C) ? (csr | 0x80) : (csr & 0x7F);
    setReg8(ch, kCsr, csr);
    if (parent)
        parent->dmaChannelStopped(ch);
}

// Runs after the bytes are stored, so the caller passes the CSR as it was before. Starting,
// stopping and clearing events all hang on the register that the write begins at.
void dma_module::afterWrite(uint32_t idx, uint8_t oldCsr, uint32_t value)
{
    const int ch = channelOf(idx);
    const uint32_t r = regOf(idx);
    const auto& sw = m68340Switches();
    if (r == kCcr) {
        const uint16_t ccr = reg16(ch, kCcr);
        if (value & 1) {
            if (!parent)
                return;
            // Reserved operand sizes never start: a source of no bytes would count down forever.
            if (((ccr >> 8) & 3) == 3 || ((ccr >> 6) & 3) == 3) {
                stopChannel(ch, 0x08);
                return;
            }
            if (sw.sndLog) {
                const long k = g_sndStarts.fetch_add(1, std::memory_order_relaxed) + 1;
                // Logs the first 400 starts and then each 5000th.
                if (k <= 400 || k % 5000 == 0)
                    std::fprintf(stderr, "[DMA#%ld] ch%u dar=%06x sar=%06x btc=%u ccr=%04x csr=%02x %s\n", k,
                                 static_cast<unsigned>(ch), reg32(ch, kDar), reg32(ch, kSar), reg32(ch, kBtc),
                                 ccr, reg8(ch, kCsr), modeName(ccr));
            }
            // A started free-running channel gets its burst again.
            if (((ccr >> 4) & 3) == 0 && sw.dmaCost <= 0)
                pacePhase[ch] = 0;
            parent->dmaChannelStarted(ch, reg32(ch, kSar), reg32(ch, kBtc), reg32(ch, kDar));
        } else if (reg32(ch, kBtc) != 0 && parent) {
            // Writing the start bit as 0 with bytes left is a stop by software. A transfer that
            // ran down to 0 was already reported by stopChannel().
            parent->dmaChannelStopped(ch);
        }
    } else if (r == kCsr) {
        // Write one to clear: only the event bits named in the written byte change.
        uint8_t csr = static_cast<uint8_t>(oldCsr & ~(value & 0x7C));
        // The summary bit falls only with the last event: 0xC8 with 0x40 written becomes 0x88,
        // while 0xC0 becomes 0x00.
        csr = (csr & 0x7C) ? (csr | 0x80) : (csr & 0x7F);
        setReg8(ch, kCsr, csr);
    } else if ((r == kSar || r == kSar + 2) && sw.dmaLog) {
        std::printf("DMA sar %d\n", static_cast<int>(reg32(ch, kSar)));
    } else if ((r == kBtc || r == kBtc + 2) && sw.dmaLog) {
        std::printf("DMA btc %d\n", static_cast<int>(reg32(ch, kBtc)));
    }
}

void dma_module::writeByte(uint32_t idx, uint8_t value)
{
    if (idx >= dma.size())
        return;
    // Taken before the store, which may replace the very CSR byte whose old events are needed.
    const uint8_t oldCsr = reg8(channelOf(idx), kCsr);
    put8(dma, idx, value);
    // A byte at the CCR's low half names bit 8 of the register; the high half starts nothing.
    if (regOf(idx) == kCcr + 1)
        return;
    afterWrite(idx, oldCsr, value);
}

void dma_module::writeWord(uint32_t idx, uint16_t value)
{
    if (idx < 1 || idx >= dma.size())
        return;
    const uint8_t oldCsr = reg8(channelOf(idx), kCsr);
    put16(dma, idx, value);
    afterWrite(idx, oldCsr, value);
}

void dma_module::writeLong(uint32_t idx, uint32_t value)
{
    if (idx < 3 || idx >= dma.size())
        return;
    const uint8_t oldCsr = reg8(channelOf(idx), kCsr);
    put32(dma, idx, value);
    afterWrite(idx, oldCsr, value);
}

// Gives the cycles per unit for a channel that the board does not pace, or -1 for none.
// Destination address bit 7 decides which of the two settings can apply. With sndLog on, sndPace
// is not reported, so clock() steps cycle by cycle and its waits reach the log.
int64_t dma_module::internalPace(int ch) const
{
    const auto& sw = m68340Switches();
    const uint32_t dar = reg32(ch, kDar);
    if (sw.muxCycles > 0 && (dar & 0x80) && parent && parent->chipSelect(dar, 0) == 3)
        return sw.muxCycles;
    if (!sw.sndLog && !(dar & 0x80) && sw.sndPace > 0)
        return sw.sndPace;
    return -1;
}

// Tells clock() how many cycles can be skipped for this channel: -2 means the channel is inactive,
// -1 that it needs single steps, and a positive value that nothing happens for that long.
int64_t dma_module::fastWait(int ch)
{
    if (!active(ch))
        return -2;
    if (((reg16(ch, kCcr) >> 4) & 3) != 3)
        return -1;
    // Positive is the time to the board's next request, 0 a request due now, and negative leaves
    // the pacing to the module's own counter.
    const int c = parent->dmaCyclesToRequest(ch);
    if (c > 0)
        return c;
    if (c == 0)
        return -1;
    const int64_t p = internalPace(ch);
    // Stops one cycle short, so that the single step in clock() makes the transfer: with a pace of
    // 100 and a phase of 0 it skips 99, and the next step reaches 100.
    if (p > 0 && pacePhase[ch] + 1 < p)
        return p - pacePhase[ch] - 1;
    return -1;
}

// Takes the same branches as fastWait(), and the two must stay in step. clock() passes no more
// than the shortest wait, so pacePhase stays below the pace.
void dma_module::advanceTimer(int ch, uint32_t cycles)
{
    if (!active(ch) || ((reg16(ch, kCcr) >> 4) & 3) != 3)
        return;
    const int c = parent->dmaCyclesToRequest(ch);
    if (c > 0) {
        parent->dmaAdvanceRequestTimer(ch, cycles);
    } else if (c < 0) {
        const int64_t p = internalPace(ch);
        if (p > 0 && pacePhase[ch] + 1 < p)
            pacePhase[ch] += cycles;
    }
}

void dma_module::transferUnit(int ch)
{
    const uint16_t ccr = reg16(ch, kCcr);
    const uint32_t srcSize = (ccr >> 8) & 3, dstSize = (ccr >> 6) & 3;
    const uint32_t unit = kUnit[srcSize];
    uint32_t btc = reg32(ch, kBtc);
    // A count that is not a whole number of units, or a reserved size, ends the transfer instead of
    // wrapping the count below 0.
    if (unit == 0 || dstSize == 3 || btc < unit) {
        stopChannel(ch, 0x08);
        return;
    }
    uint32_t sar = reg32(ch, kSar), dar = reg32(ch, kDar);
    // Both sizes are real ones here: a reserved size stops the channel above.
    uint32_t value = 0;
    // The two sizes may differ. A long read into a byte destination keeps only its low 8 bits.
    switch (srcSize) {
    case 0: value = parent->read32(sar); break;
    case 1: value = parent->read8(sar); break;
    default: value = parent->read16(sar); break;
    }
    switch (dstSize) {
    case 0: parent->write32(dar, value); break;
    case 1: parent->write8(dar, static_cast<uint8_t>(value)); break;
    default: parent->write16(dar, static_cast<uint16_t>(value)); break;
    }
    // Each address moves by its own operand size but the count falls by the source size: word to
    // byte with both increments on gives SAR +2, DAR +1 and BTC -2.
    if (ccr & 0x0800)
        sar += unit;
    if (ccr & 0x0400)
        dar += kUnit[dstSize];
    btc -= unit;
    setReg32(ch, kSar, sar);
    setReg32(ch, kDar, dar);
    setReg32(ch, kBtc, btc);
    if (btc == 0)
        stopChannel(ch, 0x40);
}

// pacePhase stays 0 while the burst lasts (a transfer that fits it leaves no trace there); past
// it, it counts the cycles towards the next unit.
void dma_module::freeRun(int ch)
{
    if (pacePhase[ch] == 0) {
        for (uint32_t n = 0; n < kFreeRunBurstUnits && active(ch); ++n)
            transferUnit(ch);
        // Data is left after the burst, so a phase of 1 switches the channel to paced units.
        if (active(ch))
            pacePhase[ch] = 1;
        return;
    }
    // The phase goes back to 1, not 0, because 0 would grant another burst. Counting from 1, a
    // unit moves every kFreeRunUnitCycles calls.
    if (++pacePhase[ch] > kFreeRunUnitCycles) {
        pacePhase[ch] = 1;
        transferUnit(ch);
    }
    // A stopped channel leaves 0 behind, so its next start begins with a burst.
    if (!active(ch))
        pacePhase[ch] = 0;
}

void dma_module::clock(uint32_t cycles)
{
    if (cycles == 0 || !parent || idle() || (!active(0) && !active(1)))
        return;
    const auto& sw = m68340Switches();
    // Skipping is off when dmaCost is set, because free-running channels then count every cycle.
    bool fast = cycles > 1 && sw.dmaCost <= 0;
    while (cycles > 0) {
        if (!active(0) && !active(1))
            return;
        if (fast) {
            const int64_t w0 = fastWait(0), w1 = fastWait(1);
            // One channel that needs single steps forces them on both, and for the rest of this
            // call, since fast is not set again.
            if (w0 == -1 || w1 == -1 || (w0 == -2 && w1 == -2)) {
                fast = false;
            } else {
                // The shorter wait wins, so neither channel is carried past its next event: waits
                // of 99 and 40 with 60 cycles left skip 40 and leave 20.
                int64_t w = w0 == -2 ? w1 : w1 == -2 ? w0 : std::min(w0, w1);
                if (w > cycles)
                    w = cycles;
                // A step of 0 would take nothing off cycles and the loop would not end.
                if (w == 0) {
                    fast = false;
                } else {
                    advanceTimer(0, static_cast<uint32_t>(w));
                    advanceTimer(1, static_cast<uint32_t>(w));
                    cycles -= static_cast<uint32_t>(w);
                    continue;
                }
            }
        }
        for (int ch = 0; ch < 2; ++ch) {
            if (!active(ch))
                continue;
            const uint32_t mode = (reg16(ch, kCcr) >> 4) & 3;
            if (mode == 0) {
                if (sw.dmaCost > 0) {
                    if (++pacePhase[ch] >= static_cast<uint32_t>(sw.dmaCost)) {
                        pacePhase[ch] = 0;
                        transferUnit(ch);
                    }
                } else {
                    freeRun(ch);
                }
            } else if (mode == 3) {
                // Above 0 the board wants a unit now, 0 makes the channel wait, and below 0 the
                // board gives no pacing and the rules below decide.
                const int pending = parent->dmaRequestPending(ch);
                if (pending > 0) {
                    transferUnit(ch);
                } else if (pending < 0) {
                    const uint32_t dar = reg32(ch, kDar);
                    if (sw.muxCycles > 0 && parent->chipSelect(dar, 0) == 3 && (dar & 0x80)) {
                        if (++pacePhase[ch] >= static_cast<uint32_t>(sw.muxCycles)) {
                            pacePhase[ch] = 0;
                            transferUnit(ch);
                        }
                    } else {
                        const bool op6 = (parent->serial.op & 0x40) != 0;
                        if (sw.sndLog && g_sndWaits.fetch_add(1, std::memory_order_relaxed) < 60)
                            std::fprintf(stderr, "[SND] dma%u ext-req dest=%06x sar=%06x btc=%u op6=%d\n",
                                         static_cast<unsigned>(ch), dar, reg32(ch, kSar), reg32(ch, kBtc),
                                         op6 ? 1 : 0);
                        if (dar & 0x80) {
                            // While op bit 6 is high this destination waits. The return drops the
                            // remaining cycles of the call for both channels.
                            if (op6)
                                return;
                            transferUnit(ch);
                        } else if (sw.sndPace <= 0) {
                            transferUnit(ch);
                        } else if (++pacePhase[ch] >= static_cast<uint32_t>(sw.sndPace)) {
                            pacePhase[ch] = 0;
                            transferUnit(ch);
                        }
                    }
                }
            } else {
                return;
            }
            uint8_t csr = reg8(ch, kCsr);
            csr = (csr & 0x7C) ? (csr | 0x80) : (csr & 0x7F);
            setReg8(ch, kCsr, csr);
        }
        --cycles;
    }
}
