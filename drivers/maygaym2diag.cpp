/*
 * Prints diagnostics about a MAYGAYM2 board from its live state. The trace hooks check their
 * switch first, then format one or two lines with the emulated time or program counter, and they
 * take the driver as const, so tracing changes nothing on the board. Unmapped accesses spend a
 * shared countdown that also decides whether VGA port writes are shown. Some hooks compare the new
 * value with state the board already holds, so where the caller places the call affects what they
 * report. statusText gathers the board's counters into one line and triggers the video dump on the
 * way.
 */
#include "drivers/maygaym2diag.h"

#include "base/diagswitch.h"
#include "drivers/tmaygaym2.h"

#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

vorn::DiagText m2Trace("TAMB_M2TRACE");
vorn::DiagSwitch m2Sound("TAMB_M2SND", vorn::EnvMeaning::Set);
vorn::DiagSwitch m2Io("TAMB_M2IO", vorn::EnvMeaning::Set);
vorn::DiagSwitch m2Serial("TAMB_M2SER", vorn::EnvMeaning::Set);
vorn::DiagSwitch m2Link("TAMB_M2LINK", vorn::EnvMeaning::Set);
vorn::DiagSwitch m2LinkAll("TAMB_M2LINKALL", vorn::EnvMeaning::Set);
vorn::DiagText m2VramTrace("TAMB_M2VTRACE");
vorn::DiagText m2Dump("TAMB_M2DUMP");

// The I/O PIC's program addresses where it drives its parallel slave port.
constexpr uint16_t kPicSendFirst = 42;
constexpr uint16_t kPicSendLast = 70;

double seconds(const TMAYGAYM2& d)
{
    // The cast makes this a floating-point division, so traces within the same second can still be
    // told apart.
    return static_cast<double>(d.cycles64) / TMAYGAYM2::kClock;
}

uint32_t pc(const TMAYGAYM2& d)
{
    // Traces show ppc while statusText prints pc, so the two can differ for the same moment. The
    // mask keeps the 24 address bits.
    return d.board.m68k_cpu.ppc & 0xFFFFFF;
}

// Accesses TAMB_M2TRACE still lets through: its number, read once.
std::atomic<int64_t>& traceLeft()
{
    // The initialiser runs on the first call and reads the text as a decimal number. A value of
    // 500 lets 500 unmapped accesses through; an unset variable or text without a leading number
    // gives 0, which prints nothing.
    static std::atomic<int64_t> left{[] {
        const auto& v = m2Trace.value();
        return v ? std::strtoll(v->c_str(), nullptr, 10) : int64_t{0};
    }()};
    return left;
}

const M2VramWindow* vramWindow()
{
    // Parsed once, so a malformed value is reported a single time. The window is itself static
    // because the returned pointer must outlive the lambda. Unset and malformed text both give
    // null.
    static const M2VramWindow* window = [] {
        static M2VramWindow w;
        const auto& v = m2VramTrace.value();
        if (!v)
            return static_cast<const M2VramWindow*>(nullptr);
        if (!parseM2VramWindow(v->c_str(), w)) {
            std::fprintf(stderr, "[m2v] TAMB_M2VTRACE \"%s\" is not start,end,count - ignored\n", v->c_str());
            return static_cast<const M2VramWindow*>(nullptr);
        }
        return static_cast<const M2VramWindow*>(&w);
    }();
    return window;
}

std::string printable(uint8_t byte)
{
    // Only printable ASCII gets a suffix: 0x41 gives " 'A'", while 0x0D gives an empty string that
    // callers can append without a test.
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(" '") + static_cast<char>(byte) + "'";
    return {};
}

} // namespace

bool parseM2VramWindow(const char* text, M2VramWindow& out)
{
    unsigned start = 0, end = 0, count = 0;
    int used = 0;
    // %n stores how many characters were consumed and is not counted in the result, so 3 still
    // means three numbers. The test of text[used] then rejects anything after the count.
    // "100,200,50" gives 0x100, 0x200 and 50.
    if (!text || std::sscanf(text, "%x,%x,%u%n", &start, &end, &count, &used) != 3 || text[used] != '\0')
        return false;
    // sscanf would accept leading blanks or a sign, so the first character must be a hex digit.
    // Empty or reversed windows fail too, and out keeps its old contents on every failure.
    if (!std::isxdigit(static_cast<unsigned char>(text[0])) || start >= end)
        return false;
    out = {start, end, count};
    return true;
}

void TMAYGAYM2::traceUnmapped(Select s, uint32_t address, bool write, uint8_t value)
{
    if (!m2Trace.isSet())
        return;
    // fetch_sub returns the value before the subtraction: with one access left the first call sees
    // 1 and prints, the next sees 0 and stops. Relaxed order is enough because the counter guards
    // no other data.
    if (traceLeft().fetch_sub(1, std::memory_order_relaxed) <= 0)
        return;
    const double t = seconds(*this);
    const auto cs = static_cast<int>(s);
    // Accesses outside any chip select are labelled "ext"; the others carry the number of their
    // select.
    if (s == Select::None) {
        if (write)
            std::printf("[m2] t=%.4f pc=%06X ext write %06X = %02X\n", t, pc(*this), address, value);
        else
            std::printf("[m2] t=%.4f pc=%06X ext read %06X\n", t, pc(*this), address);
    } else if (write) {
        std::printf("[m2] t=%.4f pc=%06X CS%d write %06X = %02X\n", t, pc(*this), cs, address, value);
    } else {
        std::printf("[m2] t=%.4f pc=%06X CS%d read %06X\n", t, pc(*this), cs, address);
    }
}

void maygayM2SerialTrace(const TMAYGAYM2& d, const char* what, uint8_t byte)
{
    if (m2Serial.on())
        std::printf("[m2ser] t=%.4f %s %02X%s\n", seconds(d), what, byte, printable(byte).c_str());
}

void maygayM2SoundTrace(const TMAYGAYM2& d, bool write, uint8_t byte)
{
    if (!m2Sound.on())
        return;
    // The "(not taken)" mark shows sndReady as it stands during the call, so tracing before or
    // after that flag changes gives different text.
    if (write)
        std::printf("[m2snd] t=%.4f pc=%06X write %02X%s\n", seconds(d), pc(d), byte,
                    d.sndReady ? "" : " (not taken)");
    else
        std::printf("[m2snd] t=%.4f pc=%06X read %02X\n", seconds(d), pc(d), byte);
}

// overrunsBefore must be sampled before the byte is handed to the PIC and this called afterwards,
// since an overrun shows only as a difference between the two counts. One byte can print both
// lines.
void maygayM2LinkTrace(const TMAYGAYM2& d, uint8_t byte, uint32_t overrunsBefore)
{
    if (!m2Link.on())
        return;
    const uint16_t picPc = d.iopic.PC;
    // Both ends are included; in the hexadecimal output the range reads 02A to 046.
    if (picPc >= kPicSendFirst && picPc <= kPicSendLast)
        std::printf("[m2link] t=%.4f write %02X while the PIC sends (pic pc %03X)\n", seconds(d), byte,
                    picPc);
    // TAMB_M2LINKALL widens this line to every write, but only while TAMB_M2LINK is on as well,
    // because of the return above.
    if (d.iopic.overruns != overrunsBefore || m2LinkAll.on())
        std::printf("[m2link] t=%.4f pc=%06X mask=%u write %02X ov=%u, pic pc=%03X%s\n", seconds(d), pc(d),
                    d.board.m68k_cpu.int_mask & 7, byte, d.iopic.overruns, picPc,
                    d.iopic.overruns != overrunsBefore ? " overrun" : "");
}

void maygayM2VgaIoTrace(const TMAYGAYM2& d, uint32_t port, uint8_t value)
{
    // The countdown is only looked at here, not spent: VGA lines keep coming until unmapped
    // accesses have used it up.
    if (m2Trace.isSet() && traceLeft().load(std::memory_order_relaxed) > 0)
        std::printf("[m2] t=%.4f pc=%06X vga io %04X = %02X\n", seconds(d), pc(d), port, value);
}

void maygayM2VramTrace(const TMAYGAYM2& d, uint32_t offset, uint8_t value)
{
    if (!m2VramTrace.isSet())
        return;
    const M2VramWindow* w = vramWindow();
    static std::atomic<uint32_t> printed{0};
    // The end is exclusive: a window of 100,200 shows offset 0x1FF but not 0x200. Testing this
    // before the counter means writes outside the window do not use up the count.
    if (!w || offset < w->start || offset >= w->end)
        return;
    if (printed.fetch_add(1, std::memory_order_relaxed) >= w->count)
        return;
    const auto& r = d.board.m68k_cpu;
    std::printf("[m2v] pc=%06X %05X = %02X d5=%08X a2=%08X a4=%08X\n", pc(d), offset, value, r.dr[5], r.ar[2],
                r.ar[4]);
}

void maygayM2PicResetTrace(const TMAYGAYM2& d, uint16_t from)
{
    if (m2Link.on())
        std::printf("[m2link] t=%.4f I/O PIC at its reset vector, from %03X (op %04X) cpu pc=%06X\n",
                    seconds(d), from, d.iopic.word(from), pc(d));
}

void maygayM2MeterTrace(const TMAYGAYM2& d, uint8_t value)
{
    // Zero writes stay silent. The "(new)" mark compares with meterBank.last, so it is useful only
    // if the call comes before the bank stores this value.
    if (m2Io.on() && value != 0)
        std::printf("[m2io] t=%.4f meters %02X%s\n", seconds(d), value,
                    d.meterBank.last != value ? " (new)" : "");
}

void maygayM2Dump(const TMAYGAYM2& d)
{
    const auto& v = m2Dump.value();
    if (!v)
        return;
    // The value is a bare prefix, so "out/m2_" at 12 seconds gives "out/m2_12.bin". A second dump
    // within the same second replaces the first.
    const std::string path = *v + std::to_string(d.cycles64 / TMAYGAYM2::kClock) + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "[m2] TAMB_M2DUMP: cannot write %s\n", path.c_str());
        return;
    }
    const auto& g = d.vga;
    // The sections follow each other without headers: video memory, palette, then 256 bytes each
    // of sequencer, CRTC and graphics controller registers. A reader needs this order and the
    // sizes. After one short write the rest are skipped.
    bool ok = std::fwrite(g.vram.data(), 1, g.vram.size(), f) == g.vram.size();
    ok = ok && std::fwrite(g.dac.color.data(), 1, g.dac.color.size(), f) == g.dac.color.size();
    ok = ok && std::fwrite(g.seq.data.data(), 1, 256, f) == 256;
    ok = ok && std::fwrite(g.crtc.data.data(), 1, 256, f) == 256;
    ok = ok && std::fwrite(g.gc.data.data(), 1, 256, f) == 256;
    // fclose is tested first so the file is closed even after a failed write, and because buffered
    // data may fail only at this point.
    if (std::fclose(f) != 0 || !ok)
        std::fprintf(stderr, "[m2] TAMB_M2DUMP: %s is incomplete\n", path.c_str());
}

std::string TMAYGAYM2::statusText()
{
    // Asking for the status also writes a dump when TAMB_M2DUMP is set.
    maygayM2Dump(*this);
    const auto& r = board.m68k_cpu;
    const auto& g = vga;
    // Two digits for each byte and one terminator; each snprintf below overwrites the terminator
    // left by the one before.
    char report[2 * kReportBytes + 1];
    for (size_t i = 0; i < kReportBytes; ++i)
        std::snprintf(report + 2 * i, 3, "%02X", dram[kReportOffset + i]);
    int dacSet = 0;
    for (uint8_t c : g.dac.color)
        dacSet += c != 0;
    int vramSet = 0;
    for (uint8_t b : g.vram)
        vramSet += b != 0;
    const bool okiBusy = oki.voice[0].playing || oki.voice[1].playing;
    char line[1600];
    // Arguments must follow the format exactly. Most pairs list writes before reads, but the
    // unmapped and psp groups list reads first. Text beyond the buffer is cut off.
    std::snprintf(
        line, sizeof line,
        "t=%.3fs PC=%06X I%u | frames=%u | vga io w/r=%u/%u mem w/r=%u/%u unk io=%u (last %04X) misc=%02X | "
        "cs2 w/r=%u/%u last %02X cs3 w/r=%u/%u | unmapped r/w=%u/%u last %06X@%06X / %06X@%06X | "
        "icr=%04X sys=%02X pb=%02X/%02X | pic pc=%03X cyc=%llu int=%u intcon=%02X pir1=%02X pie1=%02X "
        "trise=%02X rc=%02X/%02X psp r/w/ov=%u/%u/%u | report %s mtx %02X%02X%02X | io w/r=%u/%u | "
        "snd pc=%03X cmds=%u irqs=%u status reads=%u full=%d | oki phrases=%u last=%d stops=%u cmds=%u "
        "unported=%u busy=%d | m62405 vol=%02X/%02X tone=%02X sur=%u w=%u | vram byte writes=%u | "
        "vga rgb8=%d sr07=%02X cr17=%02X start=%05X pitch=%u dacmask=%02X dac!=0:%d vram!=0:%d "
        "unported=%u (last %X) clk=%u",
        static_cast<double>(cycles64) / kClock, r.pc & 0xFFFFFF, r.int_mask & 7, frames, g.ioWrites,
        g.ioReads, g.memWrites, g.memReads, g.unknownIo, g.lastUnknownPort, g.miscOutput, cs2Writes, cs2Reads,
        cs2Last, cs3Writes, cs3Reads, unmappedReads, unmappedWrites, lastUnR, lastUnRpc, lastUnW, lastUnWpc,
        sim.icr, sim.system, pbPins, sim.pbdat, iopic.PC, static_cast<unsigned long long>(iopic.cycles),
        iopic.interrupts, iopic.INTCON, iopic.PIR1, iopic.PIE1, iopic.tris[4], iopic.latch[2], iopic.tris[2],
        iopic.hostReads, iopic.hostWrites, iopic.overruns, report, matrix[0], matrix[1], matrix[2], ioWrites,
        ioReads, sndpic.PC, sndCmds, sndIrqs, sndStatusReads, sndFull, oki.phrasesStarted, oki.lastPhrase,
        oki.stops, oki.commands, oki.unported, okiBusy ? 1 : 0, vol.volume[0], vol.volume[1], vol.tone[0],
        vol.surround, vol.writes, vramByteWrites, g.extendedMode() ? 1 : 0, g.seq.data[0x07],
        g.crtc.data[0x17], g.startAddr, g.pitchBytes(), g.dac.mask, dacSet, vramSet, g.unported,
        g.lastUnported, g.dotClock());
    return line;
}
