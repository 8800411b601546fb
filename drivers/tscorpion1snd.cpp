// The SCORPION1 sound page in its three wirings, the phrase start and stop on the uPD7759 or the
// board's own sound manager, and the mix of the AY, the chip and the manager for the host.
#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "drivers/tscorpion1.h"
#include "sound/core/soundmanager.h"

namespace {
vorn::DiagSwitch sc1SndLog("SC1_LOG", vorn::EnvMeaning::Set);
} // namespace

// Needs the sound manager to exist, so callers test useUpd first. An empty slot counts as silent,
// and so does a voice that stopSound has just moved out of state 3.
bool TSCORPION1_20::channelPlaying(int channel) const
{
    const Z20SoundManager::Voice* v = sm->slot[static_cast<size_t>(channel)];
    return v && v->state == 3 && v->ch == channel;
}

bool TSCORPION1_20::channel0Busy() const
{
    return useUpd ? upd.busy() : channelPlaying(0);
}

uint8_t TSCORPION1_20::soundRead(uint8_t low)
{
    // Brings the chip up to the current cycle, so that busy() below reflects the time that has
    // already passed.
    if (useUpd)
        upd.runTo(cycles64);
    switch (sampledSound) {
    case 0:
        if (low == 0x01) {
            // On the manager an empty sample number counts as idle whatever the voice does. An
            // idle answer also clears sndBusy, so this read has a side effect. With sound fitted
            // the result is 3 when idle and 2 while playing.
            const bool idle = useUpd ? !upd.busy() : (sample == 0 || !channelPlaying(0));
            if (idle)
                sndBusy = 0;
            const bool present = useUpd ? !updRom.empty() : sm->count > 0;
            return static_cast<uint8_t>((idle ? 1 : 0) | (present ? 2 : 0));
        }
        return 0;
    case 1:
        if (low == 0x01) {
            if (channel0Busy())
                return 2;
            if (!useUpd && channelPlaying(1))
                return 2;
            return 3;
        }
        return 0;
    case 2:
        if (low == 0x19)
            return (useUpd ? !upd.busy() : sndBusy == 0) ? 1 : 0;
        return 0;
    default: return 0;
    }
}

void TSCORPION1_20::soundWrite(uint8_t low, uint8_t v)
{
    if (useUpd)
        upd.runTo(cycles64);
    switch (sampledSound) {
    case 0:
        if (low == 0x00) {
            reels.writePairHighFirst(v, 4);
        } else if (low == 0x01) {
            // 0x80-0xBF start phrases 0-63 (0x85 starts phrase 5), 0x00-0x7F stop, and 0xC0-0xFF
            // do neither.
            if ((v & 0xC0) == 0x80)
                startPhrase(0, v & 0x3F);
            else if (!(v & 0x80))
                stopSound();
        }
        return;
    case 1:
        if (low == 0x00) {
            sample = v;
        } else if (low == 0x01) {
            // The start is the falling edge of bit 0, found against the value kept in sndCtl, so
            // the sample number must be written first. Bit 3 picks channel 0, which is restarted
            // even if busy; channel 1 only starts when it is free.
            if ((sndCtl & 1) && !(v & 1)) {
                if (!useUpd) {
                    if (v & 8)
                        sm->playPhrase(sample, 0, 0, 0, 0);
                    else if (!channelPlaying(1))
                        sm->playPhrase(sample, 1, 0, 0, 0);
                }
                ++sndWrites;
            }
            sndCtl = v;
        }
        return;
    case 2:
        if (low == 0x05) {
            sndBank = v & 3;
        } else if (low == 0x19) {
            if ((v & 0xC0) == 0x80 && sndBusy == 0)
                startPhrase(sndBank, v & 0x3F);
            else if (!(v & 0x80))
                stopSound();
        }
        return;
    default: return;
    }
}

void TSCORPION1_20::startPhrase(int bankNo, int phrase)
{
    if (useUpd) {
        if (updRom.empty())
            return;
        // Bank and phrase must be in place before the pulse starts the chip. Bank 2, for example,
        // begins at 0x40000. The sample number is stored plus one because 0 means that nothing was
        // started.
        upd.bankBase_ = static_cast<uint32_t>(bankNo) * 0x20000u;
        upd.setData(static_cast<uint8_t>(phrase));
        upd.startPulse();
        sample = phrase + 1;
        sndBusy = 1;
    } else {
        // The map has 256 entries per bank: bank 1, phrase 5 is entry 261. The remainder keeps a
        // large bank inside the table. A zero entry has no sample, so it starts nothing and is not
        // counted.
        sample = sm->map[static_cast<size_t>((bankNo * 256 + phrase) % (Z20SoundManager::kMapRows * 256))];
        if (sample == 0)
            return;
        sndBusy = 1;
        sm->playPhrase(sample, 0, 0, 0, 0);
    }
    ++sndWrites;
    if (sc1SndLog.on())
        std::printf("[sc1] phrase %02X bank %d at %llu\n", phrase, bankNo,
                    static_cast<unsigned long long>(cycles64));
}

void TSCORPION1_20::stopUpd()
{
    upd.setReset(0);
    upd.setReset(1);
}

void TSCORPION1_20::stopSound()
{
    sample = 0;
    sndBusy = 0;
    if (useUpd) {
        stopUpd();
    } else if (channelPlaying(0)) {
        Z20SoundManager::Voice* v = sm->slot[0];
        v->state = 4;
        v->loop = 0;
        v->busy = 0;
    }
}

void TSCORPION1_20::renderSoundManager(int32_t c)
{
    smAcc += c;
    while (smAcc >= kSmBlock) {
        smAcc -= kSmBlock;
        // At an output rate of 64000 each block adds 640 samples. If more than three blocks (1920)
        // are waiting, the oldest are skipped, which bounds the delay when the host reads too
        // slowly.
        const int n = outRate / 100;
        const size_t at = smOut.size();
        smOut.resize(at + static_cast<size_t>(n), 0.0f);
        sm->mixVoices(smOut.data() + at, n, outRate);
        const uint64_t waiting = smOut.size() - smRead;
        if (waiting > static_cast<uint64_t>(3 * n))
            smRead = smOut.size() - static_cast<uint64_t>(3 * n);
        // Samples already read are erased only after more than a second of them has gathered, so
        // the vector is not shifted for every block.
        if (smRead > static_cast<uint64_t>(outRate)) {
            smOut.erase(smOut.begin(), smOut.begin() + static_cast<std::ptrdiff_t>(smRead));
            smRead = 0;
        }
    }
}

void TSCORPION1_20::renderSound(int16_t* out, int count)
{
    // The whole request is filled, chunk by chunk: a caller asking for more than one chunk must
    // not be left with stale samples at the end of its buffer.
    if (mixScratch.size() < static_cast<size_t>(kRenderChunk))
        mixScratch.resize(static_cast<size_t>(kRenderChunk));
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, kRenderChunk);
        std::fill_n(mixScratch.begin(), m, 0);
        ayStream.mixInto(mixScratch.data(), m, cycles64);
        if (useUpd)
            upd.stream.render(mixScratch.data(), m, cycles64);
        for (int i = 0; i < m; ++i) {
            float v = static_cast<float>(mixScratch[static_cast<size_t>(i)]);
            // When the manager's queue runs dry, the remaining samples carry only the AY and the
            // speech chip.
            if (smRead < smOut.size())
                v += smOut[static_cast<size_t>(smRead++)];
            // Clamping comes before the cast, because converting an out-of-range float to int16_t
            // is undefined.
            out[done + i] = v > 32767.0f    ? int16_t{32767}
                            : v < -32768.0f ? int16_t{-32768}
                                            : static_cast<int16_t>(v);
        }
        done += m;
    }
}

void TSCORPION1_20::resetSound()
{
    bfm6809Reset(dm01);
    dm01.state = 0;
    dm01Acc = 0;
    // The cycle count restarts at 0, so the AY stream position and the manager's queue are cleared
    // along with it.
    cycles64 = 0;
    upd.restart();
    // Installing the ROM also sets the board's gain and empties the level stream.
    upd.installRom(updRom.empty() ? nullptr : updRom.data(), updRom.size());
    ayStream.pos = 0;
    smOut.clear();
    smAcc = 0;
    smRead = 0;
}
