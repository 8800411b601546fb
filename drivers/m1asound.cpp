// The M1A board's sample side: the MSM6376's control pins (ST, CH2, NAR, BUSY), the uPD7759's
// phrase start and RESET pulse, the choice between the two chips and the machine's sound mix.
#include <algorithm>
#include <cstdio>

#include "base/diagswitch.h"
#include "drivers/m1a.h"

namespace {

vorn::DiagSwitch m1aLog("TAMB_M1A_LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch okiLog("TAMB_OKI_LOG", vorn::EnvMeaning::Set);

// Distance between uPD7759 banks: bank 3 starts at 0x60000.
constexpr uint32_t kUpdPage = 0x20000;
constexpr int kMixChunk = 4096;

// Byte 0 is not tested, since it holds the highest phrase number that necStart accepts. The size
// is checked first so that a short tail is never read past its end.
bool hasUpdHeader(const uint8_t* p, uint64_t size)
{
    return size >= 5 && p[1] == 0x5A && p[2] == 0xA5 && p[3] == 0x69 && p[4] == 0x55;
}

// The text is cut at 255 characters, as snprintf ends it within the buffer.
std::string format(const char* fmt, auto... args)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

} // namespace

// Numbers outside the table, negative ones included, count as absent, so callers may pass a latch
// or a pending value of -1.
bool M1A::phrasePresent(int p) const
{
    return p >= 0 && p < Z20Msm6376::kPhrases && oki.phrases[static_cast<size_t>(p)].present;
}

// Bit 0 of c is ST and bit 1 is CH2. The work is done on edges against the previous value, in
// three stages whose order matters: the third reads the pulse count and phrase that the second has
// left. Phrases started here are ended, repeated or followed up by sampleTick.
void M1A::sampleControl(int c)
{
    SampleUnit& u = snd;
    const int changed = c ^ u.last;
    if (changed & 1)
        u.st = c & 1;
    if (changed & 2)
        u.ch2 = (c >> 1) & 1;
    const bool stFell = (changed & 1) && !(c & 1);
    const bool stRose = (changed & 1) && (c & 1);

    // 1. A phrase for voice 0.
    if (stFell && u.ch2 && !(changed & 2)) {
        // Kept so that a request made while the chip is not ready can be undone without losing the
        // one already queued.
        const int32_t previous = u.pend;
        u.pend = u.latch;
        if (oki.loaded) {
            const int p = u.latch;
            if (p != 0 && !phrasePresent(p)) {
                u.pend = u.ch1Ph = -1;
                u.echo = 0;
            } else {
                // Phrase 0 skips the presence test, and the test below sends it to the immediate
                // start even while voice 0 is playing.
                if (p == 0) {
                    u.ch1Ph = -1;
                    u.echo = 0;
                    u.replay = 0;
                    u.busy = 1;
                } else {
                    u.busy = 0;
                }
                if (u.playing[0] && p != 0) {
                    // With voice 0 playing and nar at 1, the first request is queued and nar drops
                    // to 0. A second one then finds nar at 0 and is dropped, leaving the first in
                    // pend.
                    if (u.nar) {
                        u.nar = 0; // queued until voice 0 ends
                        u.narTimer = 0;
                    } else {
                        u.pend = previous; // not ready: the request is lost
                    }
                } else {
                    u.nar = 0;
                    // For these phrases nar returns to 1 on the fiftieth sampleTick unless the
                    // voice ends sooner. Phrases 112 to 120 leave the timer as it was.
                    if (p < 112 || p > 120)
                        u.narTimer = 50;
                    u.pend = -1;
                    u.cur = p;
                    u.playing[0] = 1;
                    oki.play(p, 0, 0, cycles64);
                }
            }
        }
    }
    // 2. ST pulses while CH2 is low set voice 1's attenuation, or latch its phrase.
    if (!u.ch2) {
        // CH2 falling starts a new count, before a rise of ST in the same write is counted.
        if (changed & 2)
            u.stCount = 0;
        if (stRose) {
            // The first three rises give attenuation 0, 1 and 2. The fourth returns both values to
            // 0, so the fall of ST after it finds a count of 0 and latches a phrase instead.
            if (u.stCount < 3) {
                u.atten = u.stCount == 0 ? 0 : u.atten + 1;
                ++u.stCount;
            } else {
                u.stCount = 0;
                u.atten = 0;
            }
        }
        if (stFell && u.stCount == 0)
            u.ch1Ph = u.latch;
    }
    // 3. CH2 rising starts voice 1.
    if ((changed & 2) && u.ch2) {
        int32_t p;
        // A counted pulse or a latched phrase selects ch1Ph. Otherwise the pending phrase is taken
        // as an echo, which does not start here because the start below needs ch1Ph above 0;
        // sampleTick plays it when voice 1 next ends.
        if (u.stCount > 0 || u.ch1Ph >= 0) {
            p = u.ch1Ph;
        } else {
            p = u.pend;
            if (u.pend >= 0) {
                u.echo = 1;
                u.atten = 1;
            }
        }
        u.cur = p;
        if (p >= 0 && oki.loaded && phrasePresent(p)) {
            u.busy = u.ch1Ph == 0 ? 1 : 0;
            if (!u.playing[1] && u.ch1Ph > 0) {
                u.playing[1] = 1;
                oki.play(p, 1, u.atten, cycles64);
            }
        }
    }
    // Stored last, as the edges above need the old value. sampleTick also reads it for the present
    // pin levels.
    u.last = c;
}

// Counts down the ready timer and handles voices that have ended. It returns true only when nar
// was 0 on entry and is 1 on leaving, so a voice that ends and is restarted at once reports
// nothing.
bool M1A::sampleTick()
{
    SampleUnit& u = snd;
    const int32_t narBefore = u.nar;
    if (u.narTimer > 0 && --u.narTimer == 0)
        u.nar = 1;
    if (u.playing[0]) {
        // Rendering up to the present comes first, so that the active flag tested next is current.
        oki.render(cycles64);
        if (!oki.voices[0].active) {
            // Voice 0 goes on if a request is queued, or if CH2 is high and ST low, in which case
            // the latched phrase is played again.
            u.replay = (u.pend >= 0 || ((u.last & 2) && !(u.last & 1))) ? 1 : 0;
            u.playing[0] = 0;
            u.nar = 1;
            u.narTimer = 0;
            if (!u.playing[1])
                u.busy = 1;
            if (u.replay && oki.loaded) {
                u.busy = 0;
                int32_t p = u.latch;
                if (u.pend >= 0) {
                    p = u.pend;
                    u.pend = -1;
                }
                u.cur = p;
                u.playing[0] = 1;
                u.nar = 0;
                u.narTimer = 45;
                oki.play(p, 0, 0, cycles64);
            }
            u.replay = 0;
        }
    }
    if (u.playing[1]) {
        oki.render(cycles64);
        if (!oki.voices[1].active) {
            // The pending phrase is left in pend, so voice 1 repeats it at each end until the echo
            // is cleared or voice 0 takes the request.
            u.replay = u.echo;
            u.playing[1] = 0;
            if (!u.playing[0]) {
                u.nar = 1;
                u.busy = 1;
                u.narTimer = 0;
            }
            if (u.replay && u.echo && u.pend >= 0 && oki.loaded) {
                u.cur = u.pend;
                u.playing[1] = 1;
                oki.play(u.pend, 1, u.atten, cycles64);
            }
            u.replay = 0;
        }
    }
    return narBefore == 0 && u.nar == 1;
}

// A phrase is started only if the bank lies within the ROM, has the header and counts at least p
// phrases in its first byte. Bank 2, for example, is checked at 0x40000. necBusy is set even when
// nothing can play.
void M1A::necStart(uint8_t p, int bank)
{
    const uint64_t base = uint64_t{kUpdPage} * static_cast<uint64_t>(bank);
    necTune = updRom.size() >= base + 5 && hasUpdHeader(updRom.data() + base, updRom.size() - base) &&
                      p <= updRom[base]
                  ? 1
                  : 0;
    if (m1aLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1A] NEC phrase %02x bank %d%s (t=%.3f s)\n", p, bank,
                     necTune ? "" : " (none in the map)", now / 2000000.0);
    necBusy = 1;
    // The chip is brought up to the present first, so sound already due is made with the old data
    // and bank.
    upd.runTo(cycles64);
    if (necTune) {
        upd.setData(p);
        upd.bankBase_ = static_cast<uint32_t>(base);
        upd.startPulse();
    }
}

// The low level and the return to high happen at the same cycle, after the chip has caught up with
// the board.
void M1A::necResetPulse()
{
    upd.runTo(cycles64);
    upd.setReset(0);
    upd.setReset(1);
}

// The header of the first file alone decides between the two chips, and the other chip is left
// without a ROM. Returns a status line, or an empty string when there are no files.
std::string M1A::loadSound(const std::vector<std::vector<uint8_t>>& files)
{
    necMode = false;
    updRom.clear();
    // Detached at once, because the chip was given a pointer into updRom.
    upd.installRom(nullptr, 0);
    if (files.empty()) {
        oki.load({});
        return {};
    }
    uint64_t total = 0;
    for (const auto& f : files)
        total += f.size();
    if (hasUpdHeader(files[0].data(), files[0].size())) {
        necMode = true;
        std::vector<uint8_t> image;
        image.reserve(static_cast<size_t>(total));
        for (const auto& f : files)
            image.insert(image.end(), f.begin(), f.end());
        int pages = 0;
        // The first page without a header ends the copy, and everything after it is left out. With
        // headers at 0, 0x20000 and 0x40000, an image of 0x50000 bytes gives three pages, the last
        // one half filled with 0xFF.
        for (uint64_t at = 0; at < image.size(); at += kUpdPage) {
            if (!hasUpdHeader(image.data() + at, image.size() - at))
                break;
            const uint64_t n = std::min<uint64_t>(kUpdPage, image.size() - at);
            updRom.resize(static_cast<size_t>(pages + 1) * kUpdPage, 0xFF);
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), n,
                        updRom.begin() + static_cast<std::ptrdiff_t>(pages) * kUpdPage);
            ++pages;
        }
        // Done after the loop, since each resize may move the data.
        upd.installRom(updRom.empty() ? nullptr : updRom.data(), updRom.size());
        upd.chipHz_ = 640000;
        upd.cpuHz_ = kClock;
        upd.setGain(0.5);
        oki.load({});
        return format(
            "  sound: uPD7759 (NEC) ROM %u bytes from %d file(s), %d page(s) with the header, bank step %d\n",
            static_cast<unsigned>(updRom.size()), static_cast<int>(files.size()), pages, 1);
    }
    oki.cpuHz = kClock;
    oki.out = &okiStream;
    oki.log = okiLog.on();
    const int present = oki.load(files);
    return format("  sound: OKI MSM6376 ROM %u bytes from %d file(s), %s, %d phrases\n",
                  static_cast<unsigned>(oki.rom.size()), static_cast<int>(std::min<size_t>(files.size(), 4)),
                  oki.loaded ? "bank found" : "NO BANK (no sampled sound)", present);
}

// Fills all count samples and returns count, or returns 0 for a missing buffer or a count below 1.
// The sources are added in 32 bits and limited only at the end, so 30000 and 10000 give 32767
// instead of wrapping.
int M1A::mixSound(int16_t* out, int count)
{
    if (count <= 0 || !out)
        return 0;
    syncAy();
    mixScratch.resize(kMixChunk);
    // The whole request is filled, a chunk at a time.
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, kMixChunk);
        std::fill_n(mixScratch.begin(), m, 0);
        ayStream.mixInto(mixScratch.data(), m, cycles64);
        ymStream.mixInto(mixScratch.data(), m, cycles64);
        if (necMode)
            upd.stream.render(mixScratch.data(), m, cycles64);
        else
            okiStream.mixInto(mixScratch.data(), m, cycles64);
        for (int i = 0; i < m; ++i)
            out[done + i] =
                static_cast<int16_t>(std::clamp(mixScratch[static_cast<size_t>(i)], -32768, 32767));
        done += m;
    }
    return count;
}
