// The MPU6 bring-up board's traces: the lines its developer switches print about the register
// files, the serial lines, the timers and the program. Every one of them only reads (through the
// side-effect-free peek path) and prints; none changes the machine. The switches that do change
// it (the force probes, the dump and the runaway catch) are in tmpu6.cpp.
#include "drivers/tmpu6.h"

#include <algorithm>
#include <cstdio>
#include <string>

// A namespace of its own: the unity build puts this file beside the other boards.
namespace mpu6trace {
namespace {

// Plain ASCII from space to tilde, tested by value so the locale has no say. Callers print a dot
// for anything else or leave it out, so guest bytes cannot send control codes to the terminal.
bool printable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Takes one line of a budget; false once it is spent.
bool spend(int32_t& left)
{
    // The counter stops at zero and never goes negative, so a spent budget stays spent. Callers
    // put this call last in their conditions: a line is charged only when every other test has
    // passed and it is really going to be printed.
    if (left <= 0)
        return false;
    --left;
    return true;
}

// Inserts v into the sorted set unless it is there or the set holds `limit` values; true when it
// was new and taken.
bool firstSight(std::vector<uint32_t>& seen, uint32_t v, size_t limit)
{
    // One binary search gives both the duplicate test and the insertion point, so the vector stays
    // sorted without a separate sort. A full set refuses new values, which makes `limit` a cap on
    // the lines printed as well as on the memory used.
    const auto at = std::lower_bound(seen.begin(), seen.end(), v);
    if ((at != seen.end() && *at == v) || seen.size() >= limit)
        return false;
    seen.insert(at, v);
    return true;
}

// Selects the register offsets the [FUART] lines report. The ranges have gaps: 0x13 is reported,
// 0x14 is not, and 0x30 is again.
bool fuartOffset(uint32_t o)
{
    return o == 0x0B || (o >= 0x10 && o <= 0x13) || (o >= 0x30 && o <= 0x4F) || (o >= 0x70 && o <= 0x79);
}

// Width is in bytes; 2 gives (1 << 16) - 1 = 0xFFFF. Four bytes need their own case because
// shifting a 32-bit one by 32 is undefined in C++.
uint32_t widthMask(int width)
{
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

// The call sites of the reference game's attract montage and the routines they call.
struct MontageSite {
    // `site` is compared with the program counter; `routine` is only printed, so a wrong value
    // there would mislead the reader of the log but match nothing.
    uint32_t site, routine;
};
constexpr MontageSite kMontage[] = {
    {0x1E5610, 0x2176B6}, {0x1E5616, 0x134986}, {0x1E561C, 0x136838}, {0x1E562E, 0x10082A},
    {0x1E5656, 0x1E5524}, {0x1E5674, 0x1E4FC8}, {0x1E5690, 0x100E48}, {0x1E56AE, 0x10150E},
    {0x1E56D0, 0x1E3E8A}, {0x1E56DC, 0x217188}, {0x1E56F6, 0x1E535E}, {0x1E570C, 0x1E1754},
};

// The reference game's addresses the [MG] lines watch besides its main routine.
bool montageWatch(uint32_t pc)
{
    // The cases match single addresses exactly; the default accepts a whole range, both ends
    // included.
    switch (pc) {
    case 0x114310:
    case 0x114362:
    case 0x1143AA:
    case 0x1143B2:
    case 0x1E55C2:
    case 0x1E55DE:
    case 0x104260:
    case 0x10C2D0: return true;
    default: return pc >= 0x111066 && pc <= 0x1111DA;
    }
}

constexpr uint32_t kTick = 0x2001E1FC;    // the reference game's tick counter
constexpr uint32_t kCurTask = 0x80006218; // its current task

} // namespace
} // namespace mpu6trace

// ---- register files --------------------------------------------------------------------------

void MPU6::traceFpgaRead(uint32_t o, int width, uint32_t value, bool)
{
    using namespace mpu6trace;
    Mpu6TraceState& t = trace_;
    const uint32_t pc = m68k_cpu.pc;
    bool channel = false;
    // With the ccTalk device switched on, byte reads at a channel's base+2 and base+4 count as
    // channel reads. With it off, `channel` stays false and those reads are logged like any other
    // register.
    if (width == 1 && sw.ccTalkDev != 0)
        for (const Mpu6FpgaUartChannel& ch : cc)
            channel |= o == ch.base + 2 || o == ch.base + 4;
    // Decides which reads the [METER R] and [FPGA R] lines may show: all wide reads, and byte
    // reads except at 04, 09, 0A or a channel register. A byte read of 02 passes, one of 04 does
    // not, and a two-byte read of 04 does.
    const bool stored = width > 1 || !(o == 0x04 || o == 0x09 || o == 0x0A || channel);
    // Prints the byte held in the register array at the first offset, not `value`, so even a wide
    // read shows a single raw byte here.
    if (sw.ccTalkLog && fuartOffset(o) && spend(t.fuartR))
        std::fprintf(stderr, "[FUART R] +%02x w%d pc=%08x raw=%02x\n", o, width, pc, fpga[o]);
    if (sw.meterLog > 0 && stored && (o == 0x02 || (o == 0x04 && width > 1) || o == 0x08) && spend(t.meterR))
        std::fprintf(stderr, "[METER R] o=%02x w%d pc=%08x drive[08]=%02x sense[04]=%02x\n", o, width, pc,
                     fpga[8], fpga[4]);
    // Matrix reads made before displayMessages reaches 3 are skipped, so they do not use up the
    // budget. The column is the high nibble of the register and the rows the low nibble of the
    // value read: 0x30 in the register and 0x05 read print col=3 rows=5.
    if (sw.swLog && width == 1 && o == 0x0A && displayMessages >= 3 && spend(t.swR))
        std::fprintf(stderr, "[SW R] col=%x rows=%x pc=%08x\n", fpga[0x0A] >> 4, value & 0xF, pc);
    if (sw.fpgaLog && stored && spend(t.fpgaR))
        std::fprintf(stderr, "[FPGA R%d] +%04x -> %0*x  pc=%08x\n", width, o, 2 * width, value, pc);
}

// `channel` is the caller's word that the write belongs to a serial channel. Such a write can
// appear only as a [FUART W] line, which is why that test comes before the early return; moving it
// below would lose the channel traffic.
void MPU6::traceFpgaWrite(uint32_t o, int width, uint32_t value, bool channel)
{
    using namespace mpu6trace;
    Mpu6TraceState& t = trace_;
    const uint32_t pc = m68k_cpu.pc;
    if (sw.ccTalkLog && fuartOffset(o) && spend(t.fuartW))
        std::fprintf(stderr, "[FUART W] +%02x w%d = %0*x pc=%08x\n", o, width, 2 * width,
                     value & widthMask(width), pc);
    if (channel)
        return;
    if (sw.fpgaLog && spend(t.fpgaW))
        std::fprintf(stderr, "[FPGA W%d] +%04x = %0*x  pc=%08x\n", width, o, 2 * width, value, pc);
    // Writes need meterLog at 2 or more while reads are shown from 1, so the lower setting gives a
    // shorter log.
    if (sw.meterLog >= 2 && (o == 0x02 || o == 0x04 || o == 0x08) && spend(t.meterW))
        std::fprintf(stderr, "[METER W] o=%02x = %02x  pc=%08x  drive[08]=%02x sense[04]=%02x\n", o,
                     value & 0xFF, pc, fpga[8], fpga[4]);
}

void MPU6::traceOnchipWrite(uint32_t o, int width, uint32_t value)
{
    using namespace mpu6trace;
    Mpu6TraceState& t = trace_;
    // Maps the three UARTs' transmit registers, 0x4000 apart, to 0, 1 and 2; -1 means some other
    // register, and the two serial blocks below are then skipped.
    const int uart = o == 0x6000C ? 0 : o == 0x6400C ? 1 : o == 0x6800C ? 2 : -1;
    const auto byte = static_cast<uint8_t>(value);
    if (uart >= 0 && sw.ccTalkLog && width == 1) {
        int32_t& count = captureCount[static_cast<size_t>(uart)];
        // The capture is a ring of 64 bytes, so the byte arriving at count 64 replaces slot 0. The
        // count itself runs on to 10000, which lets the dump report a length greater than the
        // bytes it can show, and the cap keeps it from overflowing when no dump comes.
        capture[static_cast<size_t>(uart)][static_cast<size_t>(count % 64)] = byte;
        if (count < 10000)
            ++count;
    }
    if (uart >= 0 && sw.uartLog) {
        // Line feeds and carriage returns go through unchanged so the guest's text keeps its own
        // line breaks; other unprintable bytes become dots.
        const bool plain = printable(byte) || byte == '\n' || byte == '\r';
        std::fputc(plain ? byte : '.', stderr);
        if (byte == 'B' && spend(t.uartTags))
            std::fprintf(stderr, "<UART@%05x>", o);
        std::fflush(stderr);
    }
    if (sw.ioLog && o != 0xA0010 && o != 0xA0011) {
        // The seen-map is allocated at the first logged write, so it costs no memory while the
        // switch is off.
        if (t.ioSeen.empty())
            t.ioSeen.assign(kOnChipSize, 0);
        // Each offset is reported for its first write only, whatever is written there later, so
        // this log needs no budget. The offset indexes the map unchecked and must be below
        // kOnChipSize.
        if (!t.ioSeen[o]) {
            t.ioSeen[o] = 1;
            std::fprintf(stderr, "[IOW] +%05x = %0*x (w%d) pc=%08x\n", o, 2 * width, value & widthMask(width),
                         width, m68k_cpu.pc);
        }
    }
}

// ---- serial lines ----------------------------------------------------------------------------

void MPU6::traceCaptureDump(int uart)
{
    using namespace mpu6trace;
    const auto u = static_cast<size_t>(uart);
    // An empty capture returns before the budget is touched, so idle calls cost no lines.
    if (captureCount[u] <= 0)
        return;
    if (spend(trace_.ccTxDumps)) {
        std::fprintf(stderr, "[CCTX U%d] ", uart);
        for (int i = 0; i < std::min(captureCount[u], 64); ++i)
            std::fprintf(stderr, "%02x ", capture[u][static_cast<size_t>(i)]);
        std::fprintf(stderr, "(len=%d pc=%08x)\n", captureCount[u], m68k_cpu.pc);
    }
    // Cleared even when the budget is spent and nothing was printed; the next message then starts
    // at slot 0 and its length does not include this one.
    captureCount[u] = 0;
}

void MPU6::traceLoopback()
{
    using namespace mpu6trace;
    if (spend(trace_.loopbackLines))
        std::fprintf(stderr, "[UART0] enter MCF local loopback @pc=%08x\n", m68k_cpu.pc);
}

void MPU6::traceBarbusQuery(const uint8_t* f, int n, uint32_t command, int count, int data)
{
    using namespace mpu6trace;
    // A negative count marks a broadcast. Its bytes run from index 2 and stop before the frame's
    // last two, with at most twelve shown: a frame of 10 prints f[2] to f[7].
    if (count < 0) {
        std::fprintf(stderr, "[BARBUS] BCAST addr=%02x hdr=%02x data:", f[0], f[1]);
        for (int i = 2; i < n - 2 && i <= 13; ++i)
            std::fprintf(stderr, " %02x", f[i]);
        std::fprintf(stderr, "\n");
        return;
    }
    std::fprintf(stderr, "[BARBUS] query addr=%02x cmd=%02x len=%d", f[0], command, count);
    if (count > 0) {
        // Limits the text to 32 bytes and to what the frame holds past `data`. A count of 40 in a
        // frame of 20 with data at 6 gives min(40, 32, 14) = 14. A frame that ends before `data`
        // gives a negative figure, which the max turns into 0, so nothing is read beyond the
        // frame.
        const int shown = std::max(0, std::min({count, 32, n - data}));
        std::fprintf(stderr, " txt=\"");
        for (int i = 0; i < shown; ++i)
            std::fputc(printable(f[data + i]) ? f[data + i] : '.', stderr);
        std::fprintf(stderr, "\" hex=");
        for (int i = 0; i < shown; ++i)
            std::fprintf(stderr, "%02x ", f[data + i]);
    }
    std::fprintf(stderr, "\n");
}

// Has no budget, so each call prints one line; with n at 0 that line is the tag alone.
void MPU6::traceBarbusReply(const char* tag, const uint8_t* bytes, int n)
{
    using namespace mpu6trace;
    std::fprintf(stderr, "%s", tag);
    for (int i = 0; i < n; ++i)
        std::fprintf(stderr, " %02x", bytes[i]);
    std::fprintf(stderr, "\n");
}

void MPU6::traceDisplay(int n, const uint8_t* data, int count)
{
    using namespace mpu6trace;
    std::string text;
    // Unprintable bytes are dropped here, not dotted, so two messages that differ only in control
    // codes give the same text and count as a repeat.
    for (int i = 0; i < count && text.size() < 78; ++i)
        if (printable(data[i]))
            text += static_cast<char>(data[i]);
    std::string& last = trace_.lastVfd[static_cast<size_t>(n)];
    // Repeats of a display's last text are suppressed. An empty text returns without touching
    // `last`, so blanking the display and showing the same words again prints nothing new.
    if (text.empty() || text == last)
        return;
    // The loop above stops at 78 characters, so this keeps the whole text and the next comparison
    // is exact.
    last = text.substr(0, 79);
    std::fprintf(stderr, "[VFD%d] \"%s\"\n", n, text.c_str());
    std::fflush(stderr);
}

void MPU6::traceCcTalk(const Mpu6FpgaUartChannel& ch, const uint8_t* reply, int n)
{
    using namespace mpu6trace;
    std::fprintf(stderr, "[CCTALK] bus%02x TX[%d]:", ch.base, ch.txLength);
    // At most 32 bytes are listed, while the bracket before them gives the full length.
    for (int i = 0; i < std::min(ch.txLength, 32); ++i)
        std::fprintf(stderr, " %02x", ch.tx[static_cast<size_t>(i)]);
    // A ccTalk message carries the destination address in byte 0 and the header in byte 3. Both
    // are read whatever txLength says, so tx must always hold at least four entries.
    std::fprintf(stderr, "  (dest=%d hdr=%d) ->", ch.tx[0], ch.tx[3]);
    if (n == 0) {
        std::fprintf(stderr, " (no device)");
    } else {
        std::fprintf(stderr, " RX:");
        for (int i = 0; i < n; ++i)
            std::fprintf(stderr, " %02x", reply[i]);
    }
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

// ---- interrupts and timers -------------------------------------------------------------------

void MPU6::traceInterrupt(int source, uint32_t vector, uint32_t level, uint32_t handler, uint32_t extra)
{
    using namespace mpu6trace;
    // The source picks both the line and its budget: 0 is UART0, 2 is I2C, 3 and 4 are the ccTalk
    // channels, and 5 upwards the PIT timers. Source 1 prints nothing. `extra` is the UART's
    // interrupt status for source 0 and the device address for 3 and 4; the other lines do not use
    // it.
    const uint32_t ipl = m68k_cpu.int_mask, pc = m68k_cpu.pc;
    if (source == 0 && spend(irqLogLeft_[0])) {
        std::fprintf(
            stderr, "[IRQ] UART0 vec=%02x level=%u ipl=%u uisr=%x uimr=%x -> ISR %08x (retpc=%08x sr=%04x)\n",
            vector, level, ipl, extra, onchip[0x60014], handler, pc, srImage());
    } else if (source == 2 && spend(irqLogLeft_[1])) {
        std::fprintf(stderr, "[IRQ] I2C vec=%02x level=%u ipl=%u -> ISR %08x (retpc=%08x)\n", vector, level,
                     ipl, handler, pc);
    } else if ((source == 3 || source == 4) && spend(irqLogLeft_[2])) {
        const Mpu6FpgaUartChannel& ch = cc[static_cast<size_t>(source - 3)];
        // Rebuilds the status from the channel's state: bit 7 is set while received bytes are
        // waiting and bit 6 is copied from the control register. A waiting byte with control 0x40
        // shows as C0.
        const int status = (ch.rx.empty() ? 0 : 0x80) | (ch.control & 0x40);
        // On ColdFire the first 64 vectors belong to the processor, so subtracting 64 gives the
        // interrupt source: vector 0x44 prints as EPORT4.
        std::fprintf(
            stderr,
            "[IRQ] ccTalk bus%02x EPORT%u vec=%02x level=%u ipl=%u status=%02x rxq=%d -> ISR %08x dev=%08x\n",
            ch.base, vector - 64, vector, level, ipl, status, ch.rx.count(), handler, extra);
    } else if (source >= 5 && spend(irqLogLeft_[3])) {
        std::fprintf(stderr, "[IRQ] PIT%d vec=%02x level=%u ipl=%u -> ISR %08x (retpc=%08x sr=%04x)\n",
                     source - 5, vector, level, ipl, handler, pc, srImage());
    }
}

void MPU6::tracePitFire(int n)
{
    using namespace mpu6trace;
    // Each timer has its own budget, so a fast one cannot use up the lines of another.
    int32_t& left = trace_.pitFires[static_cast<size_t>(n)];
    if (!spend(left))
        return;
    // The timers' register blocks are 0x4000 apart, which puts PIT1 at 0x84000. The registers are
    // big-endian, so each 16-bit value is put together with its first byte on top.
    const uint32_t reg = 0x80000 + 0x4000 * static_cast<uint32_t>(n);
    const unsigned pcsr = onchip[reg] << 8 | onchip[reg + 1];
    const unsigned pmr = onchip[reg + 2] << 8 | onchip[reg + 3];
    // The budget has already been charged, so with a starting budget of 6 the first firing leaves
    // 5 and prints as #1. The two numbers have to be changed together.
    std::fprintf(stderr, "[PIT%d fire #%d] pcsr=%04x PIE=%d pmr=%04x pc=%08x\n", n, 6 - left, pcsr,
                 (pcsr >> 3) & 1, pmr, m68k_cpu.pc);
}

// The timer number is not used and the text always says PIT1, so callers must pass that timer's
// control writes only.
void MPU6::tracePitControl(int, int width, uint32_t value)
{
    using namespace mpu6trace;
    if (spend(trace_.pcsrLines))
        std::fprintf(stderr, "[PIT1 PCSR<- %0*x PIE=%u] pc=%08x\n", 2 * width, value & widthMask(width),
                     (value >> 3) & 1, m68k_cpu.pc);
}

void MPU6::tracePitEligible(uint8_t control, uint32_t level)
{
    using namespace mpu6trace;
    // A sampled line: the first comes at the 20000th evaluation and then one every 20000, as the
    // check may run far too often to print each time.
    if (++trace_.pit1Evaluations % 20000 != 0)
        return;
    std::fprintf(stderr, "[PIT1 elig] imrhBit=%d icr=%02x level=%u ipl=%u pc=%08x\n",
                 (onchip[0x4C00A] >> 4) & 1, control, level, m68k_cpu.int_mask, m68k_cpu.pc);
}

// ---- the program -----------------------------------------------------------------------------

void MPU6::traceStep(uint16_t op)
{
    using namespace mpu6trace;
    // Each block below answers to its own switch and most compare the program counter with fixed
    // addresses, so those lines mean something only for the guest program they were taken from.
    // The marking of the main routine is the exception: it runs on each step whatever the
    // switches, because the [PARK] lines depend on it.
    Mpu6TraceState& t = trace_;
    const auto& r = m68k_cpu;
    const uint32_t pc = r.pc, sp = r.ar[7];
    const auto step = static_cast<long>(stepNo_);

    // Scans the first 0x40000 bytes of SDRAM, which is too slow for each step, so it runs once in
    // 200000. A string that comes and goes between two scans is missed.
    if (!sw.findStr.empty() && stepNo_ % 200000 == 0) {
        const auto* begin = sdram.data();
        const auto* end = begin + 0x40000;
        // The cast lets search characters above 0x7F match where char is signed; without it they
        // would compare as negative numbers.
        const auto* at = std::search(begin, end, sw.findStr.begin(), sw.findStr.end(),
                                     [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
        // Only the lowest match is looked at, and it is reported again only when its offset
        // changes, so a string that stays put gives one line.
        if (at != end && static_cast<uint64_t>(at - begin) != t.lastFind) {
            t.lastFind = static_cast<uint64_t>(at - begin);
            std::fprintf(stderr, "[FINDSTR] '%s' @0x%08x (instr~%ld): ", sw.findStr.c_str(),
                         0x80000000u + static_cast<uint32_t>(t.lastFind), step);
            for (int i = 0; i < 32 && at + i < end; ++i)
                std::fputc(printable(at[i]) ? at[i] : '.', stderr);
            std::fprintf(stderr, "\n");
        }
    }

    if (sw.ccTalkLog) {
        const bool ccModule = pc >= 0x1F8000 && pc <= 0x1FA13F;
        // At a routine's first instruction the long at sp is the return address, which is how
        // calls from the ccTalk module are told from the rest. The device pointer is read 16 bytes
        // up, the fourth long above that return address.
        if (pc == 0x108040 || pc == 0x108080) {
            const uint32_t caller = peek32(sp);
            if (caller >= 0x1F8000 && caller <= 0x1FA13F && spend(t.charIo)) {
                const uint32_t dev = peek32(sp + 16);
                std::fprintf(stderr, "[CHARIO] %s caller=%08x dev=%08x base=%08x\n",
                             pc == 0x108040 ? "RD" : "WR", caller, dev, peek32(dev + 0x498));
            }
        }
        // The last address is remembered even when the budget is spent, and an instruction
        // repeating on itself is charged once. The caller is marked with a tilde because [sp] is
        // the return address only while nothing else has been pushed.
        if (ccModule && pc != t.lastCcMod) {
            t.lastCcMod = pc;
            if (spend(t.ccMod))
                std::fprintf(stderr, "[CCMOD] pc=%08x  caller~[sp]=%08x  sp=%08x\n", pc, peek32(sp), sp);
        }
    }

    // a2 is read as pointing at a ColdFire exception frame: format word at +0, SR at +2, PC at +4.
    // With a starting budget of 40 the first line is numbered 1.
    if (sw.taskLog && pc == sw.taskBp && spend(t.task))
        std::fprintf(stderr, "[TASK #%d] entryPC=%08x  SR=%04x  (frame@%08x)\n", 40 - t.task,
                     peek32(r.ar[2] + 4), peek16(r.ar[2] + 2), r.ar[2]);

    if (sw.priv) {
        // 4E73 is RTE, and 0x2000 is the supervisor bit, tested in the word at sp. The line
        // decodes the frame both ways because the layouts differ: a 68000 frame has SR at sp and
        // PC at sp+2, a ColdFire one has them at sp+2 and sp+4.
        if (op == 0x4E73 && !(peek16(sp) & 0x2000) && spend(t.rte)) {
            std::fprintf(stderr, "[RTE] pc=%08x sp=%08x  frame:", pc, sp);
            for (uint32_t i = 0; i < 8; ++i)
                std::fprintf(stderr, " %04x", peek16(sp + 2 * i));
            std::fprintf(stderr, "  (68k:SR=%04x PC=%08x | CF:fv=%04x SR=%04x PC=%08x)\n", peek16(sp),
                         peek32(sp + 2), peek16(sp), peek16(sp + 2), peek32(sp + 4));
        }
        const bool supervisor = r.s_flag != 0;
        // Fires once, at the first step seen in user mode after a supervisor one. wasSupervisor
        // must be updated after this test, or the change could never be seen.
        if (t.wasSupervisor && !supervisor && !t.dropped) {
            t.dropped = true;
            std::fprintf(stderr, "[SDROP] -> user mode at pc=%08x op=%04x a7=%08x  (preceding 16 instrs:)\n",
                         pc, op, sp);
            for (uint32_t i = 0; i < 16; ++i) {
                // recentAt is the next slot to be overwritten, hence the oldest entry, so starting
                // there lists the history from oldest to newest. The present instruction is stored
                // only after this, so the 16 shown all come before the drop.
                const auto& [p, o] = t.recent[(t.recentAt + i) % 16];
                std::fprintf(stderr, "   %08x %04x\n", p, o);
            }
        }
        t.wasSupervisor = supervisor;
        t.recent[t.recentAt] = {pc, op};
        t.recentAt = (t.recentAt + 1) % 16;
    }

    if (sw.fpgaUartLog) {
        if (pc == 0x105106 && spend(t.fpgaCfg))
            std::fprintf(stderr, "[FPGAUART] config: device=%08x  reg-base[+0x498]=%08x  mode=%04x\n",
                         r.ar[0], peek32(r.ar[0] + 0x498), r.dr[0] & 0xFFFF);
        else if (pc == 0x1056DC && spend(t.fpgaStatus))
            std::fprintf(stderr, "[FPGAUART] read-status d0=%08x\n", r.dr[0]);
        else if (pc == 0x1056FA && spend(t.fpgaCompare))
            std::fprintf(stderr, "[FPGAUART] memcmp(d0)=%08x errbits(d3)=%08x %s\n", r.dr[0], r.dr[3],
                         r.dr[0]   ? "DATA-MISMATCH"
                         : r.dr[3] ? "ERR-BITS"
                                   : "PASS");
    }

    // Kept outside the montage switch because the park watch needs gmEntered and lastGm even when
    // the montage lines are off.
    const bool mainRoutine = pc >= 0x1DC0B4 && pc <= 0x1DC170;
    if (mainRoutine) {
        t.gmEntered = true;
        t.lastGm = pc;
    }
    if (sw.montage) {
        // Compared with the last site reported, so staying at or coming straight back to one site
        // prints once; it prints again after a different site has been seen.
        for (const MontageSite& m : kMontage)
            if (pc == m.site && pc != t.lastMontage) {
                t.lastMontage = pc;
                std::fprintf(stderr, "[GM2] montage-call %08x -> FUN_%08x\n", pc, m.routine);
            }
        if (mainRoutine) {
            // Dumps the routine's bytes from memory once, at the first entry: 0xC0 bytes, twelve
            // rows of 16.
            if (!t.gmDumped) {
                t.gmDumped = true;
                std::fprintf(stderr, "[GM] HEXDUMP 0x1dc0b0..0x1dc170:\n");
                for (uint32_t a = 0x1DC0B0; a < 0x1DC170; a += 16) {
                    std::fprintf(stderr, "  %08x:", a);
                    for (uint32_t k = 0; k < 16; ++k)
                        std::fprintf(stderr, " %02x", peek8(a + k));
                    std::fprintf(stderr, "\n");
                }
            }
            // Registers are shown for the first visit to each address, up to 80 addresses, so a
            // loop in the routine does not flood the log.
            if (firstSight(t.gmSeen, pc, 80))
                std::fprintf(stderr, "[GM] pc=%08x d0=%08x d1=%08x d2=%08x a0=%08x a1=%08x\n", pc, r.dr[0],
                             r.dr[1], r.dr[2], r.ar[0], r.ar[1]);
        } else if (montageWatch(pc) && spend(t.mgLines)) {
            std::fprintf(stderr, "[MG] pc=%08x tick=%08x task=%08x d0=%08x a0=%08x sp=%08x\n", pc,
                         peek32(kTick), peek32(kCurTask), r.dr[0], r.ar[0], sp);
        }
    }

    if (sw.uartDbg) {
        constexpr uint32_t kSites[5] = {0x104A18, 0x104D14, 0x108364, 0x108480, 0x108664};
        // One budget per site, so a busy site leaves the others their lines.
        for (size_t i = 0; i < 5; ++i)
            if (pc == kSites[i] && spend(t.uartDbg[i])) {
                const uint32_t dev = r.ar[0];
                std::fprintf(stderr, "[UDBG] pc=%08x dev=%08x idx=%04x/%04x/%04x base=%08x d0=%08x\n", pc,
                             dev, peek16(dev + 0x44A), peek16(dev + 0x44C), peek16(dev + 0x44E),
                             peek32(dev + 0x498), r.dr[0]);
            }
    }

    if (sw.spin && stepNo_ % 4194304 == 0)
        std::fprintf(stderr, "[SPIN] pc=%08x curtask=%08x a0=%08x a1=%08x d0=%08x sp=%08x\n", pc,
                     peek32(kCurTask), r.ar[0], r.ar[1], r.dr[0], sp);

    // At entry the return address is at sp and the first argument's long at sp+4; big-endian order
    // puts its low word at sp+6. The cast to a signed 16-bit value shows FFFF as -1.
    if (sw.meterLog > 0 && pc == 0x10C916 && spend(t.meterLines))
        std::fprintf(stderr, "[METER] sense-read FUN_%08x meterId=%d ret=%08x\n", 0x10C916u,
                     static_cast<int16_t>(peek16(sp + 6)), peek32(sp));

    // The trigger is tested first, so the triggering instruction is itself the first line traced.
    // Once on, the trace stays on until its budget runs out.
    if (sw.traceAfter) {
        if (!t.traceAfterOn && pc == *sw.traceAfter)
            t.traceAfterOn = true;
        if (t.traceAfterOn && spend(t.traceAfterLeft))
            std::fprintf(stderr, "T %08x %04x  a0=%08x a1=%08x d0=%08x imask=%u\n", pc, op, r.ar[0], r.ar[1],
                         r.dr[0], r.int_mask);
    }

    // The test for a positive interval also guards the modulo below against division by zero.
    // Region 5 collects what none of the ranges claims.
    if (sw.pcHist > 0) {
        int region = 5;
        if (pc >= 0x100000 && pc <= 0x12FFFF)
            region = 0;
        else if (pc >= 0x130000 && pc <= 0x19FFFF)
            region = 1;
        else if (pc >= 0x1A0000 && pc <= 0x6FFFFF)
            region = 2;
        else if (pc >= 0x80000000)
            region = 3;
        else if (pc >= 0x20000000 && pc <= 0x2001FFFF)
            region = 4;
        ++t.regions[static_cast<size_t>(region)];
        if (region == 2 && firstSight(t.gameSeen, pc, 512))
            std::fprintf(stderr, "[GAMEPC] %08x  (a6=%08x ret=%08x)\n", pc, r.ar[6], peek32(r.ar[6] + 4));
        // The totals are never cleared, so a line shows everything since the start and one
        // interval is the difference between two lines. The step number is cut to whole millions:
        // 1500000 prints as 1M.
        if (stepNo_ % static_cast<uint64_t>(sw.pcHist) == 0)
            std::fprintf(stderr,
                         "[PCHIST %ldM] os=%ld mid=%ld GAME=%ld raml=%ld ext20=%ld oth=%ld  pc=%08x\n",
                         step / 1000000, static_cast<long>(t.regions[0]), static_cast<long>(t.regions[1]),
                         static_cast<long>(t.regions[2]), static_cast<long>(t.regions[3]),
                         static_cast<long>(t.regions[4]), static_cast<long>(t.regions[5]), pc);
    }

    // Waits until the main routine has run once, so the boot does not fill the log; after that it
    // reports every 2097152 steps.
    if (sw.parkWatch && t.gmEntered && stepNo_ % 2097152 == 0) {
        // In supervisor mode a7 is itself the supervisor stack pointer; in user mode the saved
        // copy has to be used.
        const uint32_t ssp = r.s_flag ? sp : r.sp[1];
        std::fprintf(stderr, "[PARK] cur=%08x lastGM=%08x ssp=%08x tick=%08x\n", peek32(kCurTask), t.lastGm,
                     ssp, peek32(kTick));
        std::fprintf(stderr, "[PARK]   fp-chain:");
        // Each linked frame holds the previous frame pointer at fp and the return address at fp+4.
        // The walk ends at a zero pointer or after 8 frames, so a damaged chain that loops cannot
        // hang the trace.
        uint32_t fp = r.ar[6];
        for (int i = 0; i < 8 && fp != 0; ++i) {
            std::fprintf(stderr, " %08x", peek32(fp + 4));
            fp = peek32(fp);
        }
        std::fprintf(stderr, "\n");
    }

    if (sw.tmrLog) {
        if (pc == 0x2134B0 && spend(t.tmrLines))
            std::fprintf(stderr, "[TMR] pc=%08x tick=%08x d0=%08x a0=%08x\n", pc, peek32(kTick), r.dr[0],
                         r.ar[0]);
        else if (pc == 0x2134C2 && spend(t.tmrFired))
            std::fprintf(stderr, "[TMR FIRED #%d @0x2134c2 -> posts state-advance msg]\n", ++t.tmrFires);
    }

    if (sw.muxLog) {
        if (pc == 0x113DCE && spend(t.muxChk))
            std::fprintf(stderr, "[MUXCHK] pc=%08x d0=%08x d1=%08x a0=%08x\n", pc, r.dr[0], r.dr[1], r.ar[0]);
        else if (pc == 0x113ED8 && spend(t.muxAlarm))
            std::fprintf(stderr, "[MUX-ALARM-RAISE] pc=%08x d0=%08x a0=%08x ret=%08x\n", pc, r.dr[0], r.ar[0],
                         peek32(sp));
    }

    if (sw.sleepLog) {
        // The two addresses have separate budgets, and the tick in both lines lets the time
        // between them be read off by subtraction.
        if (pc == 0x213514 && spend(t.sleepLines))
            std::fprintf(stderr, "[GSLEEP] pc=%08x tick=%08x d0=%08x sp=%08x\n", pc, peek32(kTick), r.dr[0],
                         sp);
        else if (pc == 0x21351A && spend(t.resumeLines))
            std::fprintf(stderr, "[GRESUME] pc=%08x tick=%08x d0=%08x sp=%08x\n", pc, peek32(kTick), r.dr[0],
                         sp);
        else if (pc == 0x101A74 && spend(t.wakeLines))
            std::fprintf(stderr, "[WAKE #%d] tcb=%08x tick=%08x pri=%04x\n", ++t.wakes, r.ar[0],
                         peek32(kTick), r.dr[0] & 0xFFFF);
    }

    if (sw.sample > 0 && stepNo_ % static_cast<uint64_t>(sw.sample) == 0)
        std::fprintf(stderr, "#%ld pc=%08x a0=%08x a1=%08x a2=%08x a3=%08x d3=%08x imask=%u\n", step, pc,
                     r.ar[0], r.ar[1], r.ar[2], r.ar[3], r.dr[3], r.int_mask);

    if (sw.vecDump && pc == *sw.vecDump && !t.vecDumped) {
        t.vecDumped = true;
        std::fprintf(stderr, "[VECDUMP @pc=%08x] VBR=%08x\n", pc, r.vbr);
        // Covers the 128 vectors from 64 to 191; empty entries are left out.
        for (uint32_t v = 64; v < 192; ++v)
            if (const uint32_t h = peek32(r.vbr + 4 * v))
                std::fprintf(stderr, "   vec 0x%02x (src%u) -> %08x\n", v, v - 64, h);
        // Vector 64's handler serves as the yardstick: sources 1 to 15 that share it are skipped,
        // and only those with a different handler have their first 40 bytes dumped.
        const uint32_t first = peek32(r.vbr + 4 * 64);
        for (uint32_t src = 1; src <= 15; ++src) {
            const uint32_t h = peek32(r.vbr + 4 * (64 + src));
            if (h == first)
                continue;
            std::fprintf(stderr, "   src%u handler %08x:", src, h);
            for (uint32_t k = 0; k < 40; ++k)
                std::fprintf(stderr, " %02x", peek8(h + k));
            std::fprintf(stderr, "\n");
        }
        std::fprintf(stderr, "   [80006d58]:");
        for (uint32_t k = 0; k < 64; ++k)
            std::fprintf(stderr, " %02x", peek8(0x80006D58 + k));
        std::fprintf(stderr, "\n");
        for (const uint32_t dev : {0x2001F124u, 0x2001EAE0u, 0x2001F654u, 0x2001EF80u})
            std::fprintf(stderr, "   dev %08x +498=%08x\n", dev, peek32(dev + 0x498));
    }

    // Printed once, at the first arrival at the chosen address. The walk is the park watch's, with
    // up to 16 frames.
    if (sw.stack && pc == *sw.stack && !t.stackDumped) {
        t.stackDumped = true;
        std::fprintf(stderr, "[STACK @%08x] a6-chain:", pc);
        uint32_t fp = r.ar[6];
        for (int i = 0; i < 16 && fp != 0; ++i) {
            std::fprintf(stderr, " %08x", peek32(fp + 4));
            fp = peek32(fp);
        }
        std::fprintf(stderr, "\n");
    }

    // The step count is checked before the budget, so early passes through this address do not use
    // up the lines meant for later ones.
    if (sw.rawStk && pc == *sw.rawStk && static_cast<int64_t>(stepNo_) >= sw.rawStkAfter &&
        spend(t.rawStkLeft)) {
        std::fprintf(stderr, "[RAWSTK#%d @%08x] sp=%08x chain:", ++t.rawStkHits, pc, sp);
        // Finds return addresses without relying on a6: every long at an even offset in 640 bytes
        // of stack is tested, since longs there may be aligned to words only. Anything from
        // 0x101000 to 0x12FFFF is listed with its offset, so plain data in that range shows up
        // too.
        for (uint32_t off = 0; off < 640; off += 2) {
            const uint32_t v = peek32(sp + off);
            if (v >= 0x101000 && v <= 0x12FFFF)
                std::fprintf(stderr, " [%x]%06x", off, v);
        }
        std::fprintf(stderr, "\n");
    }

    if (sw.schedLog > 0) {
        if (pc == 0x1017F0 && spend(t.schedEnter))
            std::fprintf(stderr, "[SCHEDenter] pc=%08x cur=%08x tick=%08x sr=%04x sp=%08x\n", pc,
                         peek32(kCurTask), peek32(kTick), srImage(), sp);
        else if (pc == 0x10184A && spend(t.schedSwitch))
            std::fprintf(stderr, "[SCHEDswitch] pc=%08x cur=%08x d0=%08x a0=%08x sp=%08x\n", pc,
                         peek32(kCurTask), r.dr[0], r.ar[0], sp);
    }
}
