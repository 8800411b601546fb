// The PLUTO6's front-panel displays on the FPGA's serial display lines, and its sound: DMA
// channel 1 of the core copies stereo frames to the FPGA's sound port, which the board turns into
// a 32 kHz ring the host pulls from.
#include "drivers/tpluto6.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cstdio>

namespace {

const vorn::DiagSwitch kP6SndLog("PLUTO6_SNDLOG", vorn::EnvMeaning::Set);

// Offsets from mbarBase. dma.raw begins at 0x200, so the status byte at 0x250 is raw[0x50].
constexpr uint32_t kDmaSar1 = 0x240, kDmaDar1 = 0x244, kDmaDcr1 = 0x248, kDmaBcr1 = 0x24C, kDmaDsr1 = 0x250;
// The control word the program writes to start a block: interrupt, single-address off, source
// increment, 16-bit source and destination, start.
constexpr uint16_t kSoundStart = 0xE060;
constexpr uint32_t kSoundPort = 4; // the FPGA register that takes the frames
// At 40 MHz and 32 kHz this is 1250 cycles.
constexpr uint64_t kCyclesPerFrame = PLUTO6::kClock / PLUTO6::kSoundRate;

} // namespace

// ---- displays -------------------------------------------------------------------------------------

void PLUTO6::displayLines()
{
    // A register holding zero is a high line. Both displays are clocked from the same three
    // levels, and vfdChanges moves only when the first reports a change.
    const bool enable = fpga[0x1902] == 0, clock = fpga[0x1900] == 0, data = fpga[0x1901] == 0;
    if (vfd.clockIn(enable, clock, data))
        ++vfdChanges;
    dotVfd.clockIn(enable, clock, data);
    if (bfmAlphaFitted)
        secondPairLines();
}

// Rebuilds bytes from the same three registers for a second pair of displays. bfmRun and bfmLine
// remember the last levels so that only changes act; bfmShift and bfmBits hold the byte being
// assembled.
void PLUTO6::secondPairLines()
{
    const bool run = fpga[0x1902] != 0;
    const uint8_t line = fpga[0x1900] == 0 ? 1 : 0;
    if (run != bfmRun) {
        bfmRun = run;
        // Leaving the run state resets whichever displays were enabled and drops a partly received
        // byte, so the next run starts on a byte boundary.
        if (!run) {
            if (bfmDotVfd.enabled) {
                bfmDotVfd.setEnabled(false);
                bfmDotVfd.reset(bfmDotVfd.clock);
                ++bfmAlphaChanges;
            }
            if (bfmAlpha.enabled) {
                bfmAlpha.reset(bfmAlpha.clock);
                ++bfmAlphaChanges;
            }
            bfmAlpha.line = 0;
            bfmShift = bfmBits = 0;
            bfmLine = line;
            return;
        }
        bfmDotVfd.setEnabled(true);
        bfmAlpha.enabled = 1;
        bfmAlpha.line = 0;
    }
    // The clock level is still followed while stopped, so starting a run does not produce a false
    // edge.
    if (!run) {
        bfmShift = bfmBits = 0;
        bfmLine = line;
        return;
    }
    // Only the change from 1 to 0, the register going from zero to nonzero, takes a bit; the
    // opposite edge just updates bfmLine.
    if (line == bfmLine)
        return;
    bfmLine = line;
    if (line)
        return;
    // A bit on the clock's release, data active low.
    bfmShift = static_cast<uint8_t>(bfmShift << 1 | (fpga[0x1901] == 0 ? 1 : 0));
    // The first bit ends up highest: a zero in 0x1901 for the first bit and nonzero for the other
    // seven gives 0x80.
    if (++bfmBits < 8)
        return;
    bfmBits = 0;
    if (bfmDotVfd.write(bfmShift))
        ++bfmAlphaChanges;
    if (bfmAlpha.enabled && bfmAlpha.writeData(bfmShift))
        ++bfmAlphaChanges;
}

// Codes 0 to 31 become characters 64 to 95 and codes 32 to 63 stay as they are, so 1 is 'A' and 48
// is '0'. A nonzero second byte is added as its own character, which can make the text longer than
// the display.
std::string PLUTO6::alphaText() const
{
    std::string text;
    for (const int32_t x : vfd.chars) {
        const int code = x & 63;
        text.push_back(static_cast<char>((code >= 32 ? code - 64 : code) + 64));
        if (x >> 8 & 0xFF)
            text.push_back(static_cast<char>(x >> 8 & 0xFF));
    }
    return text;
}

// ---- sound DMA ------------------------------------------------------------------------------------

uint32_t PLUTO6::dmaReg(uint32_t offset, int size) const
{
    // Registers are big-endian in dma.raw; the mask keeps the index inside 128 bytes.
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | dma.raw[(offset - 0x200 + static_cast<uint32_t>(i)) & 0x7F];
    return v;
}

void PLUTO6::onWindowWrite(uint32_t address, int size)
{
    soundDmaCheck(address, size);
}

// Expects the written bytes to be in dma.raw already. A change to the start word copies the whole
// block into the ring at once, while its completion is timed for soundService().
void PLUTO6::soundDmaCheck(uint32_t a, int n)
{
    // True when the write touches either control byte: four bytes at 0x246 reach 0x249 and count.
    const uint32_t off = a - mbarBase;
    if (!(off + static_cast<uint32_t>(n) > kDmaDcr1 && off < kDmaDcr1 + 2))
        return;
    const auto dcr = static_cast<uint16_t>(dmaReg(kDmaDcr1, 2));
    // Any other control word withdraws the interrupt. Because sndLastDcr is compared, writing the
    // start word twice in a row starts only one block.
    if (dcr != kSoundStart) {
        sndDmaIrq = false;
    } else if (sndLastDcr != kSoundStart) {
        const uint32_t dar = dmaReg(kDmaDar1, 4);
        if (dar >= 0x20000000 && dar <= 0x20003FFF &&
            fpgaIndex(dar & 0x3FFF) == static_cast<int32_t>(kSoundPort)) {
            sndXferSeen = true;
            const uint8_t v = fpga[2];
            // The mean of the two nibbles, rounded up, from 0 to 15: 0x87 gives 8.
            const int32_t volume = ((v >> 4) + (v & 15) + 1) >> 1;
            sndXferIdx = sndWr;
            sndXferCycle = cycles64;
            const uint32_t bcr = dmaReg(kDmaBcr1, 2);
            // A byte count of zero stands for 65536, or 16384 frames of two 16-bit samples.
            const uint32_t frames = (bcr == 0 ? 65536u : bcr) / 4;
            const uint32_t sar = dmaReg(kDmaSar1, 4);
            for (uint32_t f = 0; f < frames; ++f) {
                const auto left = static_cast<int16_t>(mapRead16(sar + 4 * f));
                const auto right = static_cast<int16_t>(mapRead16(sar + 4 * f + 2));
                const int64_t s = int64_t{left} + right;
                // Mixes to mono. At volume 15, with both sides at 1000, map 9 gives 1000 and the
                // other maps 8000; the result is clamped when stored.
                const int64_t sample = fpgaMap == 9 ? volume * (s / 2) / 15 : (4 * volume * s) / 15;
                // sndWr and sndRd are running counts, reduced only when indexing. A full ring
                // drops frames, so sndXferFrames counts the stored ones while the completion time
                // covers the whole block.
                if (sndWr - sndRd < kSoundRing) {
                    sndRing[sndWr % kSoundRing] =
                        static_cast<int16_t>(std::clamp<int64_t>(sample, -32768, 32767));
                    ++sndWr;
                }
            }
            ++sndTransfers;
            sndXferFrames = static_cast<uint32_t>(sndWr - sndXferIdx);
            sndDmaBusy = true;
            sndDmaDone = cycles64 + uint64_t{frames} * kCyclesPerFrame;
            if (kP6SndLog.on())
                std::fprintf(stderr, "[snd %.3f] xfer#%u sar=%08X frames=%d vol=%d ring=%u\n",
                             static_cast<double>(cycles64) / kClock, sndTransfers, sar,
                             static_cast<int>(frames), volume, static_cast<unsigned>(sndWr - sndRd));
        }
    }
    sndLastDcr = dcr;
}

// Turns a finished block into a pending request, then offers it on each call until soundDmaCheck()
// sees another control word. If the control word changed before the block ended, no completion is
// raised.
void PLUTO6::soundService()
{
    if (sndDmaBusy && cycles64 >= sndDmaDone) {
        sndDmaBusy = false;
        if (sndLastDcr == kSoundStart) {
            dma.raw[kDmaDsr1 - 0x200] = 0x01;
            sndDmaIrq = true;
        }
    }
    if (!sndDmaIrq) {
        sndIrqWaited = false;
        return;
    }
    const uint8_t icr = interruptControl(15);
    const bool held = ((icr >> 2) & 7) == 0 || externalMasked(15) || stepRte();
    if (held) {
        // Counts a held request once, however many calls it waits.
        if (!sndIrqWaited) {
            ++sndIrqDeferred;
            sndIrqWaited = true;
        }
        return;
    }
    requestDma1();
}

// Adds count samples at the host's rate to what the buffer already holds.
int PLUTO6::soundPull(int32_t* samples, int count, int rate)
{
    if (rate <= 0 || count <= 0)
        return rate <= 0 ? 0 : count;
    // Finds the frame the board would be playing now, then steps back by what this call will use:
    // 441 samples at 44100 Hz need 320 frames. The read position only moves forward, so late
    // frames are skipped and none is repeated by a jump back.
    uint64_t c = sndWr;
    if (sndXferSeen) {
        const uint64_t played = (cycles64 - sndXferCycle) * kSoundRate / kClock;
        c = sndXferIdx + std::min<uint64_t>(sndXferFrames, played);
    }
    const uint64_t back =
        (uint64_t{static_cast<uint32_t>(count)} * kSoundRate + static_cast<uint32_t>(sndAcc)) /
        static_cast<uint32_t>(rate);
    c = c >= back ? c - back : 0;
    if (c > sndRd && c <= sndWr)
        sndRd = c;
    // Resamples by holding the last frame: each sample adds 32000, and each full rate in sndAcc
    // fetches another frame. The remainder carries over to the next call; an empty ring gives
    // silence and counts in sndUnder.
    for (int i = 0; i < count; ++i) {
        samples[i] += sndLast;
        sndAcc += static_cast<int32_t>(kSoundRate);
        while (sndAcc >= rate) {
            sndAcc -= rate;
            if (sndRd < sndWr) {
                sndLast = sndRing[sndRd % kSoundRing];
                ++sndRd;
            } else {
                sndLast = 0;
                ++sndUnder;
            }
        }
    }
    return count;
}
