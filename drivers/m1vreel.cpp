// The M1 video machine's reel board: the 8052's ports (optos and DIP bank in, reel strobes and the
// speech chip's lines out), its serial link to the video board's DUART, the reels' stop check,
// and the machine's sound: the speech ROM's headed pages and the mix of the YM2413 and uPD7759.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "base/buswatch.h"
#include "base/diagswitch.h"
#include "drivers/tm1video.h"

namespace {

vorn::DiagSwitch reelBoardLog("TAMB_M1V_LOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch reelTrace("TAMB_M1V_REELLOG", vorn::EnvMeaning::Set);
vorn::DiagText muteText("TAMB_M1V_MUTE");
vorn::DiagText traceText("TAMB_M1V_REELTRACE");
vorn::DiagSwitch iramLog("TAMB_M1V_IRAMLOG", vorn::EnvMeaning::Set);
vorn::DiagText watchText("TAMB_M1V_WATCH");

// A range of emulated seconds "start[,end]" (end 1e9 s when absent); empty when unset.
struct TimeRange {
    bool on = false;
    double from = 0, to = 1e9;
};
// The text is parsed at the first call and kept, so a later change to the setting has no effect.
// Fields that are absent keep their defaults.
const TimeRange& traceRange()
{
    static const TimeRange r = [] {
        TimeRange t;
        if (const auto& v = traceText.value()) {
            t.on = true;
            std::sscanf(v->c_str(), "%lf,%lf", &t.from, &t.to);
        }
        return t;
    }();
    return r;
}

// Internal RAM addresses "lo[,hi]" in hexadecimal (hi = lo when absent); off when unset.
struct WatchRange {
    bool on = false;
    unsigned lo = 0, hi = 0;
};
const WatchRange& watchRange()
{
    static const WatchRange r = [] {
        WatchRange w;
        if (const auto& v = watchText.value()) {
            const int n = std::sscanf(v->c_str(), "%x,%x", &w.lo, &w.hi);
            // Text that does not start with a hexadecimal number leaves the watch off.
            w.on = n >= 1;
            if (n == 1)
                w.hi = w.lo;
        }
        return w;
    }();
    return r;
}

constexpr uint64_t kSpeechPage = 0x20000;
constexpr int kM1vMixChunk = 4096;

// An offset near or past the end of the data returns false, which is what ends the loop in
// buildSpeechRom.
bool headed(const std::vector<uint8_t>& run, uint64_t at)
{
    return run.size() >= at + 5 && run[at + 1] == 0x5A && run[at + 2] == 0xA5 && run[at + 3] == 0x69 &&
           run[at + 4] == 0x55;
}

} // namespace

// Ports, program and clock are all reached through the owner, so the owner must outlive this
// processor.
M1VREEL51::M1VREEL51(TM1VIDEO& owner) : d(&owner)
{
    features = F8052 | FPowerMgmt | FExtPriority;
    ramMask = 0xFF;
    numInterrupts = 6;
    ds320 = 1;
    curIrqPrio = -1;
}

// The address is used as it comes, so the ROM must cover all 64 KiB.
uint8_t M1VREEL51::readCode(uint16_t address)
{
    return d->reelRom[address];
}

// The board is asked first, so that the bus watch can report the value returned.
uint8_t M1VREEL51::readPort(int port)
{
    const uint8_t v = d->reelPortRead(port);
    vorn::busWatchRead(1, 1, static_cast<uint32_t>(port), v, pc, true);
    return v;
}

void M1VREEL51::writePort(int port, uint8_t value)
{
    vorn::busWatchWrite(1, 1, static_cast<uint32_t>(port), value, pc, true);
    d->reelPortWrite(port, value);
}

// There is no external RAM on this board: reads give 0xFF, and writes go no further than the bus
// watch.
uint8_t M1VREEL51::readExternal(uint16_t address)
{
    vorn::busWatchRead(1, 1, address, 0xFF, pc);
    return 0xFF;
}

void M1VREEL51::writeExternal(uint16_t address, uint8_t value)
{
    vorn::busWatchWrite(1, 1, address, value, pc);
}

void M1VREEL51::onInternalRead(uint8_t address, uint8_t value)
{
    vorn::busWatchRead(1, 1, address, value, pc);
}

void M1VREEL51::onInternalWrite(uint8_t address, uint8_t value)
{
    vorn::busWatchWrite(1, 1, address, value, pc);
    const WatchRange& w = watchRange();
    if (w.on && address >= w.lo && address <= w.hi) [[unlikely]]
        std::fprintf(stderr, "[W] t=%.6f iram %02X <- %02X @ %04X\n",
                     static_cast<double>(d->clock68) / TM1VIDEO::kClock, address, value, pc);
}

// Port 1 carries data only while bit 4 of port 3 is low: the optos in the low half and the second
// DIP bank, inverted, in the high half. Optos 5 with DIP value 3 read as 0xC5. Other cases read
// 0xFF.
uint8_t TM1VIDEO::reelPortRead(int port)
{
    if (port == 1) {
        if (p3Latch & 0x10) {
            if (reelBoardLog.on()) [[unlikely]]
                std::fprintf(stderr, "[M1V] Optos @ %04x\n", reel.pc);
            return 0xFF;
        }
        const uint8_t v = static_cast<uint8_t>((reels.optosInv & 0x0F) | ((~dips[1] & 0x0F) << 4));
        if (reelTrace.on()) [[unlikely]]
            std::fprintf(stderr, "[M1VR] t=%.4f P1 read %02X @ %04X pos %d %d %d\n",
                         static_cast<double>(clock68) / kClock, v, reel.pc, reels.r[0].pos, reels.r[1].pos,
                         reels.r[2].pos);
        return v;
    }
    if (reelBoardLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Read From Port %d @ %04x\n", port - 1, reel.pc);
    return 0xFF;
}

// Port 1 only sets up data, for the speech chip at once and for the reels when a strobe comes.
// Port 3 acts on changed bits, so the program must write port 1 before it strobes.
void TM1VIDEO::reelPortWrite(int port, uint8_t v)
{
    if (port == 1) {
        p1Latch = v;
        upd.runTo(clock68);
        upd.setData(v);
        return;
    }
    if (port != 3 || v == p3Latch)
        return;
    const uint8_t o = p3Latch;
    if (reelTrace.on()) [[unlikely]]
        std::fprintf(stderr, "[M1VR] t=%.4f P3 %02X -> %02X P1 %02X @ %04X\n",
                     static_cast<double>(clock68) / kClock, o, v, p1Latch, reel.pc);
    auto rising = [&](uint8_t bit) { return (v & bit) && !(o & bit); };
    auto falling = [&](uint8_t bit) { return !(v & bit) && (o & bit); };
    // Bit 7 strobes the first reel pair and bit 5 the second. A pattern equal to the last one sent
    // to that pair is not passed on. The reels get the time in the reel processor's own cycles.
    if (rising(0x80) && p1Latch != pair0) {
        reels.now = static_cast<uint32_t>(clock51);
        reels.writePairHighFirst(p1Latch, 0);
        pair0 = p1Latch;
    }
    if (rising(0x20) && p1Latch != pair2) {
        reels.now = static_cast<uint32_t>(clock51);
        reels.writePairHighFirst(p1Latch, 2);
        pair2 = p1Latch;
    }
    // The chip catches up before its reset or start line changes, so the change lands at the right
    // moment.
    upd.runTo(clock68);
    // The flag only keeps repeated pulses out of the count; the start pulse itself is sent below
    // whenever bit 6 falls. The end of a phrase or a reset clears it.
    if (falling(0x40) && !speechStarted) {
        ++speechStarts;
        speechStarted = 1;
    }
    if (falling(0x04))
        speechStarted = 0;
    // Handled before the start pulse, so one write that raises bit 2 and lowers bit 6 releases the
    // reset and then starts the phrase.
    if ((v ^ o) & 0x04)
        upd.setReset((v >> 2) & 1);
    if (falling(0x40))
        upd.startPulse();
    p3Latch = v;
}

// Runs one step of the reel processor, then moves everything that depends on it: its clock, the
// reels' stop check, the serial byte to the video board and the end of speech. Returns the cycles
// used, at least 1, so that the caller's time always advances.
int32_t TM1VIDEO::stepReel()
{
    // Traced before execution, so the registers shown are those the instruction starts with. The
    // end of the range is not included.
    if (traceRange().on) [[unlikely]] {
        const double t = static_cast<double>(clock68) / kClock;
        if (t >= traceRange().from && t < traceRange().to) {
            std::string text;
            reel.disassemble(reel.pc, text);
            const uint8_t psw = reel.sfr[0xD0];
            // PSW bits 3 and 4 select the register bank: 0x10 means bank 2, at internal RAM
            // address 0x10.
            const uint8_t* r = &reel.iram[static_cast<size_t>((psw >> 3) & 3) * 8];
            std::fprintf(
                stderr,
                "[RT] %.6f %-40s A=%02X PSW=%02X SP=%02X R0-7 %02X %02X %02X %02X %02X %02X %02X %02X "
                "P1L=%02X P3L=%02X\n",
                t, text.c_str(), reel.sfr[0xE0], psw, reel.sfr[0x81], r[0], r[1], r[2], r[3], r[4], r[5],
                r[6], r[7], reel.sfr[0x90], reel.sfr[0xB0]);
        }
    }
    int32_t c = reel.execute();
    if (c < 1)
        c = 1;
    if (iramLog.on()) [[unlikely]] {
        const std::array<int32_t, 3> pos = {reels.r[0].pos, reels.r[1].pos, reels.r[2].pos};
        // Written only when one of the three positions has changed since the last dump.
        if (pos != iramLogged) {
            iramLogged = pos;
            std::fprintf(stderr, "pos (%d, %d, %d) iram ", pos[0], pos[1], pos[2]);
            for (uint8_t b : reel.iram)
                std::fprintf(stderr, "%02x", b);
            std::fprintf(stderr, "\n");
        }
    }
    clock51 += static_cast<uint64_t>(c);
    reelTimer -= c;
    if (reelTimer <= 0) {
        // Adding the period instead of setting it carries the overshoot over: a timer that ends at
        // -2 next runs for kReelTick - 2 cycles, so the rate does not drift.
        reelTimer += kReelTick;
        if (reels.active) {
            reels.now = static_cast<uint32_t>(clock51);
            reels.settleTick(false);
        }
    }
    if (reel.txDone) {
        if (reelTrace.on()) [[unlikely]]
            std::fprintf(stderr, "[M1VR] t=%.4f reel -> video %02X\n", static_cast<double>(clock68) / kClock,
                         reel.uartOut);
        duart.queueByte(0, reel.uartOut);
        ++reelToVideoBytes;
        // Cleared here, or the same byte would be queued again on the next step.
        reel.txDone = 0;
    }
    upd.runTo(clock68);
    const uint8_t busy = upd.busy() ? 1 : 0;
    if (prevBusy && !busy) {
        reel.setInputLine(1, 1);
        reel.setInputLine(1, 0);
        ++speechEnds;
        speechStarted = 0;
    }
    prevBusy = busy;
    return c;
}

// There is room for one byte: a new one replaces a byte the processor has not yet taken, and the
// old one is lost.
void TM1VIDEO::videoToReel(uint8_t byte)
{
    if (reel.rxPending && reelBoardLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1V] Video -> Reel %02x Lost\n", reel.rxByte);
    if (reelTrace.on()) [[unlikely]]
        std::fprintf(stderr, "[M1VR] t=%.4f video -> reel %02X\n", static_cast<double>(clock68) / kClock,
                     byte);
    reel.rxByte = byte;
    reel.bit9 = 0;
    reel.rxPending = 1;
    ++videoToReelBytes;
}

// ---- sound

int TM1VIDEO::buildSpeechRom(const std::vector<std::vector<uint8_t>>& files)
{
    // The files are joined first, so pages are counted in the joined data and one page may span
    // two files.
    std::vector<uint8_t> run;
    for (const auto& f : files)
        run.insert(run.end(), f.begin(), f.end());
    speechRom.clear();
    int pages = 0;
    // Stops at the first page without a header. The last page may be short and is padded with 0xFF
    // to the full 128 KiB. Each page keeps its offset, and no valid page at all gives an empty
    // ROM.
    for (uint64_t k = 0; headed(run, k); k += kSpeechPage) {
        speechRom.resize(static_cast<size_t>(k + kSpeechPage), 0xFF);
        const uint64_t n = std::min<uint64_t>(kSpeechPage, run.size() - k);
        std::copy_n(run.begin() + static_cast<std::ptrdiff_t>(k), n,
                    speechRom.begin() + static_cast<std::ptrdiff_t>(k));
        ++pages;
    }
    return pages;
}

// Both clocks and both streams' positions go back to zero together, because mixing measures the
// streams against clock68. The speech ROM must be built before this call, as its address is handed
// to the chip here.
void TM1VIDEO::setupSound()
{
    clock68 = clock51 = 0;
    upd.restart();
    upd.setData(0);
    upd.installRom(speechRom.empty() ? nullptr : speechRom.data(), speechRom.size());
    upd.chipHz_ = 640000;
    upd.cpuHz_ = kClock;
    upd.setGain(0.5);
    upd.stream.steps.clear();
    upd.stream.renderPos = 0;
    ymStream.pos = 0;
    // Starting from not busy keeps the first step from reporting the end of a phrase that never
    // played.
    prevBusy = 0;
}

// Adds both sources in 32 bits and limits the sum to 16. Returns count, or 0 when there is nothing
// to fill.
int TM1VIDEO::mixSound(int16_t* out, int count)
{
    if (!out || count <= 0)
        return 0;
    const std::string mute = muteText.value().value_or("");
    std::vector<int32_t> sums(static_cast<size_t>(std::min(count, kM1vMixChunk)));
    // A muted source is still rendered, but into this buffer, so its stream keeps pace with the
    // clock. The contents are never read.
    std::vector<int32_t> discard(sums.size());
    // Every sample asked for is filled, a chunk at a time.
    for (int done = 0; done < count;) {
        const int m = std::min(count - done, kM1vMixChunk);
        std::fill_n(sums.begin(), m, 0);
        ymStream.mixInto(mute == "ym" ? discard.data() : sums.data(), m, clock68);
        // The chip must have run up to the present before its stream is rendered to the same time.
        upd.runTo(clock68);
        upd.stream.render(mute == "upd" ? discard.data() : sums.data(), m, clock68);
        for (int i = 0; i < m; ++i)
            out[done + i] = static_cast<int16_t>(std::clamp(sums[static_cast<size_t>(i)], -32768, 32767));
        done += m;
    }
    return count;
}
