/*
 * Prints developer traces for a SPACE board to the standard error and writes two dump files, with
 * environment switches choosing which probes run. The board calls in before and after an
 * instruction, on bus reads and writes, on PIA writes and when frame or NMI interrupts are taken;
 * most of those calls sit behind four group flags that the spaceXxxProbesOn() functions compute.
 * Line limits and countdowns are process-wide, so boards in one process share them. Two countdowns
 * link the probes: gNmiTrace makes spaceDiagTrace() print instructions, and gW8 makes
 * spaceDiagReelWrite() print reel-port writes.
 */
#include "drivers/spacediag.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/space.h"

namespace {

const vorn::DiagSwitch kIsrLen("SPACE_ISRLEN", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kReelDiag("SPACE_REEL_DIAG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kNmiProbe("SPACE_NMI", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kVfdPeek("SPACE_VFDPEEK", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kPiaDbg("SPACE_PIADBG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kLampTrace("SPACE_LAMPTRACE", vorn::EnvMeaning::Set);

// The board's interrupt-service addresses the interrupt-length probe watches.
constexpr uint32_t kIsrEntry = 0x36D8, kIsrExit = 0x377B, kIsrJump = 0x3DF2;

// Nesting depth, cycle count at the outermost entry, and lines printed so far, which are capped at
// 16 for the exit and jump messages together.
struct IsrLenProbe {
    int depth = 0;
    uint32_t start = 0;
    int lines = 0;
};

// Probe state is process-wide, as the switches are; the board runs on one thread.
IsrLenProbe gIsrLen;
int gReelDiagLines = 0;
int gReelMessages = 0;
// Set to 44 by the SPACE_CMD8DBG probe or to 90 by spaceDiagReelStatus(), then lowered once per
// reel-port write.
int gW8 = 0; // reel-port write trace countdown

// Returns 0 for unset, empty or non-numeric text, which the caller treats as off; a negative
// number has the same effect.
int reelHistEvery()
{
    static const int every = [] {
        const auto t = vorn::environmentText("SPACE_REEL_HIST");
        if (!t || t->empty())
            return 0;
        return static_cast<int>(std::strtol(t->c_str(), nullptr, 10));
    }();
    return every;
}

// Prefers the driver's count, which step() advances in its running state but not while
// single-stepping; a board without a driver falls back on its own.
uint32_t totalCycles(const SPACE& b)
{
    return b.parent ? b.parent->Total_cycles : b.cycleTotal;
}

} // namespace

// Declared here because spaceDiagBefore() calls them ahead of their definitions.
void spaceDiagTrace(SPACE& b);
void spaceDiagStepExtras(SPACE& b);
void spaceDiagIsrLen(SPACE& b);

// The trace runs first, so a trace started by one of the later probes begins with the next
// instruction, not the current one.
void spaceDiagBefore(SPACE& b)
{
    spaceDiagTrace(b);
    if (kIsrLen.on())
        spaceDiagIsrLen(b);
    spaceDiagStepExtras(b);
}

// Times the outermost interrupt service. Entries at cycles 1000 and 1400 with exits at 1600 and
// 2200 print one line of 1200 cycles. An exit seen at depth 0 is ignored, since its entry was not
// observed. The unsigned subtraction stays right when the cycle counter wraps once.
void spaceDiagIsrLen(SPACE& b)
{
    const uint32_t pc = b.regs.pc;
    if (pc == kIsrEntry) {
        if (gIsrLen.depth == 0)
            gIsrLen.start = totalCycles(b);
        ++gIsrLen.depth;
    } else if (pc == kIsrExit && gIsrLen.depth > 0) {
        if (--gIsrLen.depth == 0 && gIsrLen.lines < 16) {
            ++gIsrLen.lines;
            std::fprintf(stderr, "[ISRLEN] %lu cycles  sp=%04x\n",
                         static_cast<unsigned long>(totalCycles(b) - gIsrLen.start),
                         static_cast<unsigned>(b.regs.s & 0xFFFF));
        }
    } else if (pc == kIsrJump && gIsrLen.lines < 16) {
        ++gIsrLen.lines;
        std::fprintf(stderr, "[ISR->JMP3600] depth=%d sp=%04x\n", gIsrLen.depth,
                     static_cast<unsigned>(b.regs.s & 0xFFFF));
    }
}

// Holds two independent traces: the gW8 countdown, which other probes can start again, and the
// SPACE_REEL_DIAG trace, which ends after 100 lines for the life of the process.
void spaceDiagReelWrite(SPACE& b, uint8_t value)
{
    if (gW8 > 0) {
        --gW8;
        std::fprintf(stderr, "[W8] wc=%d in=%d br=%d a2=%02x cmd0=%02x pc=%04x\n", b.nibbleCount, b.inIndex,
                     b.bytesLeft, value, b.message[0], static_cast<unsigned>(b.regs.pc & 0xFFFF));
    }
    if (!kReelDiag.on() || gReelDiagLines >= 100)
        return;
    ++gReelDiagLines;
    std::fprintf(stderr, "[RF-W] #%d wc=%d in=%d br=%d a2=%02x  pc=%04x\n", gReelDiagLines, b.nibbleCount,
                 b.inIndex, b.bytesLeft, value, static_cast<unsigned>(b.regs.pc & 0xFFFF));
}

// Prints on each Nth call, N coming from SPACE_REEL_HIST: with 50, on calls 50, 100 and so on. The
// counts are running totals kept by the board, and commands with a zero count are left out. "trig"
// lists complete messages and "disp" those whose checksum matched.
void spaceDiagReelMessage(SPACE& b)
{
    const int every = reelHistEvery();
    if (every <= 0)
        return;
    if (++gReelMessages % every != 0)
        return;
    int total = 0;
    for (int n : b.reelMessages)
        total += n;
    std::fprintf(stderr, "[RF-HIST] total=%d  trig:", total);
    for (int c = 0; c < 16; ++c)
        if (b.reelMessages[static_cast<size_t>(c)])
            std::fprintf(stderr, " %d=%d", c, b.reelMessages[static_cast<size_t>(c)]);
    std::fprintf(stderr, "  disp:");
    for (int c = 0; c < 16; ++c)
        if (b.reelMatched[static_cast<size_t>(c)])
            std::fprintf(stderr, " %d=%d", c, b.reelMatched[static_cast<size_t>(c)]);
    std::fprintf(stderr, "\n");
}

namespace {

const vorn::DiagSwitch kAyHunt("SPACE_AYHUNT", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSndSeq("SPACE_SNDSEQ", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kWrx("SPACE_WRX", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kLamp2Dbg("SPACE_LAMP2DBG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kWatchAa("SPACE_WATCH", vorn::EnvMeaning::Set);
const vorn::DiagText kAyFile("SPACE_AYFILE");
const vorn::DiagText kSeqFile("SPACE_SEQFILE");

// The shared NMI trace countdown: -1 until a probe starts it, which happens once per process.
int gNmiTrace = -1;

// Write statistics for one address. The 256 possible values take one bit each across four words:
// value 149 is bit 21 of word 2, as 149 = 2 * 64 + 21.
struct AyHuntEntry {
    uint32_t total = 0;
    uint32_t recent = 0;
    std::array<uint64_t, 4> seen{}; // the set of values written
};

struct SeqRecord {
    uint16_t pc = 0;
    uint16_t address = 0;
    uint8_t value = 0;
};

// Built on first use, so the table of 65536 entries takes up memory only when the probe runs.
std::vector<AyHuntEntry>& ayHunt()
{
    static std::vector<AyHuntEntry> table(0x10000);
    return table;
}
uint32_t gAyHuntWrites = 0;
// A ring of the latest 6000 writes. gSeqCount keeps growing, and its remainder by the ring's size
// gives the slot for the next record.
std::vector<SeqRecord> gSeq(6000);
uint64_t gSeqCount = 0;

// The fallback name applies when the variable is unset. A refused name comes back as an empty
// path, and then nothing is written. Each dump replaces the one before.
void writeDump(const vorn::DiagText& variable, const char* fallback, const std::string& text)
{
    const std::string path = spaceDiagFilePath(variable.value().value_or(fallback));
    if (path.empty())
        return;
    vorn::writeFileAtomic(path, text); // a file that cannot be written is skipped silently
}

// Lists addresses that have received more than three distinct values. Those whose largest value is
// 15 or less are marked, since an AY-3-8910 register number fits that range.
void dumpAyHunt()
{
    std::string out;
    char line[160];
    auto& table = ayHunt();
    for (size_t a = 0; a < table.size(); ++a) {
        AyHuntEntry& e = table[a];
        if (e.total == 0)
            continue;
        int distinct = 0, largest = 0;
        for (int v = 0; v < 256; ++v)
            if ((e.seen[static_cast<size_t>(v >> 6)] >> (v & 63)) & 1) {
                ++distinct;
                // Values are visited in rising order, so the last one found is the largest.
                largest = v;
            }
        if (distinct > 3) {
            std::snprintf(line, sizeof line, "%04x: tot=%-8u recent=%-7u distinct=%-3d max=%-3d%s\n",
                          static_cast<unsigned>(a), e.total, e.recent, distinct, largest,
                          largest <= 15 ? "  <== ALL<=15 (AY latch?)" : "");
            out += line;
        }
        // Restarted for unlisted addresses too, so "recent" covers the writes since the previous
        // dump, while the total and the set of values keep growing.
        e.recent = 0;
    }
    writeDump(kAyFile, "space_ayhunt.txt", out);
}

// Writes the ring oldest first. After 9000 writes n is 6000, so records 3000 to 8999 are printed,
// the first from slot 3000 and record 6000 from slot 0.
void dumpSndSeq()
{
    std::string out;
    char line[64];
    const uint64_t n = std::min<uint64_t>(gSeqCount, gSeq.size());
    for (uint64_t i = gSeqCount - n; i < gSeqCount; ++i) {
        const SeqRecord& r = gSeq[static_cast<size_t>(i % gSeq.size())];
        std::snprintf(line, sizeof line, "pc=%04x  %04x <- %02x\n", r.pc, r.address, r.value);
        out += line;
    }
    writeDump(kSeqFile, "space_sndseq.txt", out);
}

} // namespace

// An empty result stands for a refused name, and callers must check for it before opening
// anything.
std::string spaceDiagFilePath(const std::string& name)
{
    // Only a plain file name: anything that could reach outside the diagnostics folder is refused.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        return {};
    return vorn::withTrailingSeparator(vorn::diagnosticsFolder()) + name;
}

// Starts a single 200-line instruction trace. The board calls this before it takes the interrupt,
// so the stack pointer printed is the one from before the registers are pushed.
void spaceDiagNmi(SPACE& b)
{
    if (!kNmiProbe.on() || gNmiTrace != -1)
        return;
    std::fprintf(stderr, "[NMI fire] sp=%04x\n", static_cast<unsigned>(b.regs.s & 0xFFFF));
    gNmiTrace = 200;
}

// Prints the instruction about to run, with the registers as it will find them, and uses up one
// line of the countdown whichever probe started it.
void spaceDiagTrace(SPACE& b)
{
    if (gNmiTrace <= 0)
        return;
    std::string text;
    b.disassemble(static_cast<uint16_t>(b.regs.pc), text);
    std::fprintf(stderr, "[NMI] pc=%04x sp=%04x cc=%02x  %s\n", static_cast<unsigned>(b.regs.pc & 0xFFFF),
                 static_cast<unsigned>(b.regs.s & 0xFFFF), b.regs.cc, text.c_str());
    --gNmiTrace;
}

// Looks at bus writes before they take effect, including those from 0x2000 up that the board then
// drops. The probes here are independent of each other, so one write can produce several lines.
void spaceDiagWrite(SPACE& b, uint16_t address, uint8_t value)
{
    const unsigned pc = static_cast<unsigned>(b.regs.pc & 0xFFFF);
    if (kWrx.on()) {
        static constexpr uint16_t kWatched[] = {0x02, 0x03, 0x06, 0x07, 0x11, 0x13, 0x15, 0x16, 0x17, 0x18};
        // Reports a chosen set of on-chip registers, and any write at or above 0x2000.
        if (address >= 0x2000 ||
            std::find(std::begin(kWatched), std::end(kWatched), address) != std::end(kWatched))
            std::fprintf(stderr, "[WRX] %04x <- %02x  pc=%04x\n", address, value, pc);
    }
    if (kLampTrace.on() && address == 0x32 && b.column == 0)
        std::fprintf(stderr, "[M32] col0 lo=%02x b4=%d b5=%d\n", value, (value >> 4) & 1, (value >> 5) & 1);
    if (kLamp2Dbg.on() && address == 0x36)
        std::fprintf(stderr, "[$36] %02x  pc=%04x\n", value, pc);
    // Called before the store: the byte still holds its old value.
    if (kWatchAa.on() && address >= 0xAA && address <= 0xAD && b.memory[address] != value)
        std::fprintf(stderr, "[WR] %04x <- %02x  (pc=%04x)\n", address, value, pc);
    // Counts writes to any address, and dumps the table once per million of them.
    if (kAyHunt.on()) {
        AyHuntEntry& e = ayHunt()[address];
        ++e.total;
        ++e.recent;
        e.seen[static_cast<size_t>(value >> 6)] |= uint64_t{1} << (value & 63);
        if (++gAyHuntWrites % 1000000 == 0)
            dumpAyHunt();
    }
    // Records ports 2, 5 and 6 and three RAM bytes. A dump follows every 3000 records, half of
    // what the ring holds, so successive files overlap and no record is missed between them.
    if (kSndSeq.on() &&
        (address == 0x03 || address == 0x15 || address == 0x17 || (address >= 0x0406 && address <= 0x0408))) {
        gSeq[static_cast<size_t>(gSeqCount % gSeq.size())] = {static_cast<uint16_t>(b.regs.pc), address,
                                                              value};
        if (++gSeqCount % 3000 == 0)
            dumpSndSeq();
    }
}

// ---- The histogram and the probes of the step that need it, the frame and trace probes, and the
// probes of the memory map.

namespace {

const vorn::DiagSwitch kHist("SPACE_HIST", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kFchk("SPACE_FCHK", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kT2("SPACE_T2", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDbg("SPACE_DBG", vorn::EnvMeaning::Set);
const vorn::DiagText kTraceAt("SPACE_TRACE");
// From here to SPACE_SPDRAIN the switches act inside histStep(), so they have no effect unless
// SPACE_HIST is on as well.
const vorn::DiagSwitch kResetSrc("SPACE_RESETSRC", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kQDump("SPACE_QDUMP", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kFullTrace("SPACE_FULLTRACE", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kFgTrace("SPACE_FGTRACE", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kFg("SPACE_FG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDeepStack("SPACE_DEEPSTACK", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kCmd8Dbg("SPACE_CMD8DBG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kGd("SPACE_GD", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kTramp("SPACE_TRAMP", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kDelay("SPACE_DELAY", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kBootM("SPACE_BOOTM", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kPage("SPACE_PAGE", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kWd5e("SPACE_WD5E", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kE42("SPACE_E42", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kSpDrain("SPACE_SPDRAIN", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kAyDip("SPACE_AYDIP", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kRd3a("SPACE_RD3A", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kIoLog("SPACE_IOLOG", vorn::EnvMeaning::Set);

// The program addresses whose visits the histogram counts.
enum Visit : size_t {
    kWait299d,
    kP67Req,
    kP67Tog,
    kP67Byte,
    kP67Bit5,
    kT2Isr,
    kScan,
    kScall,
    kReqFirst,
    kReArm,
    kTramp3762,
    kCleanRti,
    kDefer,
    kBoot6754,
    kBoot679f,
    kMainLoop,
    kPageSet,
    kBody,
    kInc31a4,
    kClr36db,
    kOci,
    // Serves both as the number of counters and as the answer for an address that is not counted,
    // so it must stay last.
    kVisits
};

// Several addresses may share one counter: 0x3028 and 0x307B both count as kP67Bit5. The default
// case also catches the range 0x3183-0x318A.
Visit visitOf(uint16_t pc)
{
    switch (pc) {
    case 0x299D: return kWait299d;
    case 0x308F: return kP67Req;
    case 0x30D2: return kP67Tog;
    case 0x3100: return kP67Byte;
    case 0x3028:
    case 0x307B: return kP67Bit5;
    case 0x36D8: return kT2Isr;
    case 0x3E7F: return kScan;
    case 0x3685: return kScall;
    case 0x40A5: return kReqFirst;
    case 0x3778: return kReArm;
    case 0x3762: return kTramp3762;
    case 0x377B: return kCleanRti;
    case 0x37B1: return kDefer;
    case 0x6754: return kBoot6754;
    case 0x679F: return kBoot679f;
    case 0x675E: return kMainLoop;
    case 0x76F2:
    case 0xAAA8:
    case 0xB8D3:
    case 0xC825: return kPageSet;
    case 0x6762:
    case 0x6765:
    case 0x6768:
    case 0x677A:
    case 0x677D: return kBody;
    case 0x31A4: return kInc31a4;
    case 0x36DB: return kClr36db;
    default: return pc >= 0x3183 && pc <= 0x318A ? kOci : kVisits;
    }
}

// State of the histogram and the probes that run with it. period restarts after each summary,
// while steps keeps counting and serves as the clock for probes that wait until the program has
// been running for some time.
struct HistProbe {
    long steps = 0; // counted steps, never restarted
    long period = 0;
    std::array<long, kVisits> visits{};
    long a223dZero = 0, a223dOther = 0;
    uint16_t maxInitPc = 0;
    unsigned long maxInitAt = 0; // driver cycles in millions when the highest PC was first reached
    int max5e = 0;
    int resets = 0, queueDumps = 0, fgLines = 0, deepLines = 0, cmd8 = 0, gateLines = 0, e42Lines = 0,
        spLines = 0;
    long foreground = 0, delayVisits = 0;
    bool fullTraced = false;
};
HistProbe gHist;

// The trace happens once per process: started is set when the chosen cycle is reached, and done
// when the lines in left are used up.
struct TraceProbe {
    bool started = false, done = false;
    int left = 0;
};
TraceProbe gTrace;

// Counts instructions that end with a frame pending and enabled, split by whether the interrupt
// mask holds it back.
struct FrameCheck {
    long enabled = 0, blocked = 0, fireable = 0, steps = 0;
};
FrameCheck gFchk;
int gAyDipLines = 0, gRd3aLines = 0;

unsigned u16(uint32_t v)
{
    return static_cast<unsigned>(v & 0xFFFF);
}

std::string disassembly(SPACE& b, uint16_t pc)
{
    std::string text;
    b.disassemble(pc, text);
    return text;
}

// Callers first check that gNmiTrace is still -1; without that check they would cut into a trace
// already running or repeat a finished one.
void startNmiTrace(int lines)
{
    gNmiTrace = lines;
}

// The address wraps at 64K, so a dump that starts near the top of memory continues at 0.
void printBytes(const SPACE& b, uint32_t from, int count)
{
    for (int i = 0; i < count; ++i)
        std::fprintf(stderr, " %02x", b.memory[(from + static_cast<uint32_t>(i)) & 0xFFFF]);
}

// Memory is read straight from the array, so devices are not disturbed. The $30 shown is therefore
// the array's byte, not a reel-port reply.
void histSummary(SPACE& b)
{
    const auto& v = gHist.visits;
    const auto& m = b.memory;
    std::fprintf(
        stderr,
        "[HIST] tot=%ld wait=%ld p67req=%ld p67tog=%ld p67byte=%ld p67bit5=%ld $67=%02x 69=%02x 0121=%02x "
        "0122=%02x pc=%04x\n",
        gHist.steps, v[kWait299d], v[kP67Req], v[kP67Tog], v[kP67Byte], v[kP67Bit5], m[0x67], m[0x69],
        m[0x121], m[0x122], u16(b.regs.pc));
    std::fprintf(
        stderr,
        "[FRAME] $0100=%04x $73=%02x(b5=%d) t2isr(36d8)=%ld scan(3e7f)=%ld scall(3685)=%ld wait299d=%ld\n",
        static_cast<unsigned>(m[0x100] << 8 | m[0x101]), m[0x73], (m[0x73] >> 5) & 1, v[kT2Isr], v[kScan],
        v[kScall], v[kWait299d]);
    std::fprintf(stderr,
                 "[FRAME2] ram_ctrl($14)=%02x(b1=%d) iram14=%02x reqFirst(40a5)=%ld reArm(3778)=%ld "
                 "isrEntry(36d8)=%ld\n",
                 b.regs.ram_ctrl, (b.regs.ram_ctrl >> 1) & 1, b.readInternalReg(0x14), v[kReqFirst],
                 v[kReArm], v[kT2Isr]);
    std::fprintf(stderr,
                 "[REEL73] A@223d zero=%ld nonzero=%ld  $30=%02x $82=%02x $0124=%02x $73=%02x(b5=%d)\n",
                 gHist.a223dZero, gHist.a223dOther, m[0x30], m[0x82], m[0x124], m[0x73], (m[0x73] >> 5) & 1);
    std::fprintf(stderr, "[SEG] $014F:");
    printBytes(b, 0x14F, 8);
    std::fprintf(stderr, "  $0157:");
    printBytes(b, 0x157, 8);
    std::fprintf(stderr, "  col($6b)=%02x\n", m[0x6B]);
}

// Runs before the instruction at pc, so registers and memory show the state it will find. Visits
// are counted first because later probes use the fresh count. Most probes wait for a particular
// address, and several also wait for a minimum number of steps and stop after a few lines.
void histStep(SPACE& b)
{
    HistProbe& h = gHist;
    const uint16_t pc = static_cast<uint16_t>(b.regs.pc);
    const uint16_t sp = static_cast<uint16_t>(b.regs.s);
    const auto& m = b.memory;
    ++h.steps;
    if (const Visit v = visitOf(pc); v != kVisits)
        ++h.visits[v];
    if (pc == 0x223D)
        ++(b.a() == 0 ? h.a223dZero : h.a223dOther);
    // Remembers the furthest point reached within 0x6754-0x6FFF, with the time of first arrival.
    // Going back to lower addresses does not change it.
    if (pc >= 0x6754 && pc <= 0x6FFF && pc > h.maxInitPc) {
        h.maxInitPc = pc;
        h.maxInitAt = totalCycles(b) / 1000000;
    }
    h.max5e = std::max<int>(h.max5e, m[0x5E]);
    // irq_depth counts as foreground when it is 0; the board also sets it to 0 whenever the
    // program reaches its idle loop.
    const bool foreground = b.regs.irq_depth == 0;
    if (foreground)
        ++h.foreground;

    if (kResetSrc.on() && pc == 0x34E9 && h.steps > 2000000 && h.resets < 6) {
        std::fprintf(stderr, "[RESET#%d @tot=%ld] last PCs:", ++h.resets, h.steps);
        if (b.parent) {
            const TSystem& d = *b.parent;
            // Walks backwards from sts. Adding the ring's size before the remainder keeps the
            // index from going negative: with sts 3 and i 5 it gives the entry two before the
            // ring's end.
            for (int i = 1; i <= 20; ++i)
                std::fprintf(
                    stderr, " %04x",
                    u16(d.trace[static_cast<size_t>((static_cast<int>(d.sts) - i + TSystem::kTraceEntries) %
                                                    TSystem::kTraceEntries)]
                            .pc));
        }
        std::fprintf(stderr, "\n");
    }
    if (kQDump.on() && pc == 0x6904 && h.steps > 15000000 && h.queueDumps < 3) {
        ++h.queueDumps;
        std::fprintf(
            stderr,
            "[QUEUE] stuck entries + 3A8F gates: AA=%02x(bit5=%d) 0077=%02x 0186=%02x%02x 0188=%02x%02x\n",
            m[0xAA], (m[0xAA] >> 5) & 1, m[0x77], m[0x186], m[0x187], m[0x188], m[0x189]);
    }
    // Shares the countdown with the NMI trace, so it cannot start once another probe has used it.
    if (kFullTrace.on() && !h.fullTraced && pc == 0x3392 && h.steps > 5000000 && gNmiTrace == -1) {
        h.fullTraced = true;
        std::fprintf(stderr, "[FULL] enter 3392 sp=%04x\n", sp);
        startNmiTrace(700);
    }
    if (kFgTrace.on() && foreground && h.steps > 15000000 && h.fgLines < 400) {
        ++h.fgLines;
        std::fprintf(stderr, "[FGT] %04x sp=%04x  %s\n", pc, sp, disassembly(b, pc).c_str());
    }
    if (kFg.on() && foreground && h.steps > 1000000 && h.foreground % 30000 == 0) {
        std::fprintf(stderr, "[FG] pc=%04x sp=%04x ret:", pc, sp);
        // The stack pointer of this processor family points at the next free byte, so the stacked
        // data begins one above it.
        printBytes(b, sp + 1u, 10);
        std::fprintf(stderr, "\n");
    }
    if (kDeepStack.on() && sp >= 0x1191 && sp <= 0x127F && h.deepLines < 4) {
        ++h.deepLines;
        std::fprintf(stderr, "[DEEP] pc=%04x sp=%04x stack:", pc, sp);
        printBytes(b, sp + 1u, 40);
        std::fprintf(stderr, "\n");
    }
    // Also arms the reel-port trace, so the next 44 writes to the port follow the buffer in the
    // log.
    if (kCmd8Dbg.on() && pc == 0x4129 && h.cmd8 < 4) {
        ++h.cmd8;
        std::fprintf(stderr, "[CMD8BUF @0x02D5]:");
        printBytes(b, 0x2D5, 14);
        std::fprintf(stderr, "\n");
        gW8 = 44;
    }
    if (kGd.on() && pc == 0x25E9 && h.gateLines < 12) {
        ++h.gateLines;
        std::fprintf(stderr, "[GATE] AA-AF= %02x %02x %02x %02x %02x %02x  (X=%04x)\n", m[0xAA], m[0xAB],
                     m[0xAC], m[0xAD], m[0xAE], m[0xAF], u16(b.regs.x));
    }
    if (kDelay.on() && pc == 0x35E0) {
        // Prints on visits 1, 401, 801 and so on, as the count is tested before it is raised.
        if (h.delayVisits++ % 400 == 0)
            std::fprintf(stderr, "[DELAY] @35e0 X=%04x sp=%04x\n", u16(b.regs.x), sp);
        // An X of 2 or less means the count is nearly run out, so the 250 lines traced from here
        // show where the program goes afterwards. This starts at most once per process.
        if ((b.regs.x & 0xFFFF) <= 2 && gNmiTrace == -1) {
            std::fprintf(stderr, "[DLEXIT] X=%04x\n", u16(b.regs.x));
            startNmiTrace(250);
        }
    }
    if (kE42.on()) {
        if (pc == 0x2622 && h.e42Lines < 80) {
            ++h.e42Lines;
            std::fprintf(
                stderr,
                "[E42] check d4=%02x(b4=%d) c0=%02x(b1=%d b2=%d) cnt97=%02x 13e=%02x a7=%02x a6=%02x\n",
                m[0xD4], (m[0xD4] >> 4) & 1, m[0xC0], (m[0xC0] >> 1) & 1, (m[0xC0] >> 2) & 1, m[0x97],
                m[0x13E], m[0xA7], m[0xA6]);
        } else if (pc == 0x303B) {
            std::fprintf(stderr, "[E42] *** ERROR 42 TRIPS *** cnt97=%02x d4=%02x c0=%02x\n", m[0x97],
                         m[0xD4], m[0xC0]);
        }
    }
    // The visit was counted earlier in this function, so the first line appears on the 50th
    // interrupt and the last on the 1500th.
    if (kSpDrain.on() && pc == 0x36D8 && h.visits[kT2Isr] % 50 == 0 && h.spLines < 30) {
        ++h.spLines;
        std::fprintf(stderr, "[SP@36d8] isr#%ld sp=%04x\n", h.visits[kT2Isr], sp);
    }
    if (kTramp.on() && h.steps % 2000000 == 0)
        std::fprintf(stderr, "[TRAMP] tramp(3762)=%ld cleanrti(377b)=%ld defer(37b1)=%ld t2isr=%ld\n",
                     h.visits[kTramp3762], h.visits[kCleanRti], h.visits[kDefer], h.visits[kT2Isr]);
    // The summary comes every 5000000 steps; the lines below it are extras with switches of their
    // own, printed at the same pace.
    if (++h.period >= 5000000) {
        h.period = 0;
        histSummary(b);
        if (kBootM.on())
            std::fprintf(stderr, "[BOOT] 6754=%ld 679f=%ld 675e=%ld maxInitPC=%04x@%luM\n",
                         h.visits[kBoot6754], h.visits[kBoot679f], h.visits[kMainLoop], h.maxInitPc,
                         h.maxInitAt);
        if (kPage.on())
            std::fprintf(
                stderr,
                "[PAGE] pageset=%ld mainloop(675e)=%ld body=%ld 1152=%02x 1160=%02x 99=%02x 1F00=%02x%02x\n",
                h.visits[kPageSet], h.visits[kMainLoop], h.visits[kBody], m[0x1152], m[0x1160], m[0x99],
                m[0x1F00], m[0x1F01]);
        if (kWd5e.on())
            std::fprintf(stderr, "[5E] inc(31a4)=%ld clr(36db)=%ld max5E=%ld now5E=%02x oci=%ld t2=%ld\n",
                         h.visits[kInc31a4], h.visits[kClr36db], static_cast<long>(h.max5e), m[0x5E],
                         h.visits[kOci], h.visits[kT2Isr]);
    }
}

// The cycle at which tracing starts, parsed once. -1 means no trace, while 0 is valid and traces
// from the beginning.
long traceStart()
{
    static const long at = [] {
        const auto& t = kTraceAt.value();
        if (!t || t->empty())
            return -1L;
        char* end = nullptr;
        const long v = std::strtol(t->c_str(), &end, 10);
        return end == t->c_str() ? -1L : v;
    }();
    return at;
}

// Waits for the chosen cycle, then prints 800 instructions and stops for good.
void traceStep(SPACE& b)
{
    const long at = traceStart();
    if (at < 0 || gTrace.done)
        return;
    if (!gTrace.started) {
        if (static_cast<long>(totalCycles(b)) < at)
            return;
        gTrace.started = true;
        gTrace.left = 800;
    }
    const uint16_t pc = static_cast<uint16_t>(b.regs.pc);
    // These two addresses are skipped without using up a line, so a loop over them cannot fill the
    // trace.
    if (pc == 0x31D6 || pc == 0x31D7)
        return;
    std::fprintf(stderr, "[T] %04x cc=%02x  %s\n", pc, b.regs.cc, disassembly(b, pc).c_str());
    if (--gTrace.left <= 0)
        gTrace.done = true;
}

} // namespace

bool spaceHistOn()
{
    return kHist.on();
}

// The trace has its own variable and works without SPACE_HIST.
void spaceDiagStepExtras(SPACE& b)
{
    if (kHist.on())
        histStep(b);
    traceStep(b);
}

// The board calls this after the instruction but before afterInstruction() looks at interrupts, so
// a frame counted as fireable has passed the same test that will let it be taken.
void spaceDiagAfter(SPACE& b)
{
    if (kFchk.on()) {
        if (b.frameFlag && (b.regs.ram_ctrl & 0x02)) {
            ++gFchk.enabled;
            ++((b.regs.cc & mc6800::CC_I) ? gFchk.blocked : gFchk.fireable);
        }
        if (++gFchk.steps % 4000000 == 0)
            std::fprintf(stderr, "[FCHK] ena+bit1=%ld blockedByImask=%ld fireable=%ld cc=%02x pc=%04x\n",
                         gFchk.enabled, gFchk.blocked, gFchk.fireable, b.regs.cc, u16(b.regs.pc));
    }
    // Samples the program every 3000 steps, leaving out addresses 0x31D4-0x31D8. stepCount wraps
    // at 100000, so one gap per wrap is 1000 steps: from 99000 to 0.
    if (kDbg.on() && b.stepCount % 3000 == 0 && (b.regs.pc < 0x31D4 || b.regs.pc > 0x31D8)) {
        const uint16_t pc = static_cast<uint16_t>(b.regs.pc);
        std::fprintf(stderr, "[SPACE-OUT] pc=%04x sp=%04x cc=%02x tcsr=%02x  %s\n", pc, u16(b.regs.s),
                     b.regs.cc, b.regs.tcsr, disassembly(b, pc).c_str());
    }
}

// Called before frameIrqs is raised, so the first line reads fire#0 and the next fire#100. pc and
// sp still belong to the interrupted code.
void spaceDiagFrame(SPACE& b)
{
    if (!kT2.on() || b.frameIrqs % 100 != 0)
        return;
    std::fprintf(stderr, "[FRAME] fire#%ld per=%d $14=%02x fg_pc=%04x sp=%04x 0x100=%02x%02x\n",
                 static_cast<long>(b.frameIrqs), b.sw.framePeriod, b.regs.ram_ctrl, u16(b.regs.pc),
                 u16(b.regs.s), b.memory[0x100], b.memory[0x101]);
}

// SPACE_T2 belongs to this group because the board calls spaceDiagFrame() under the same flag. The
// answer is fixed at the first call.
bool spaceAfterProbesOn()
{
    static const bool on = kFchk.on() || kDbg.on() || kT2.on();
    return on;
}

// A probe added to spaceDiagRead() needs its switch in this list, or the board will not make the
// call when that switch is the one turned on.
bool spaceReadProbesOn()
{
    static const bool on = kAyDip.on() || kRd3a.on() || kIoLog.on();
    return on;
}

// Receives the value the program is about to get. The first two probes stop after 30 and 40 lines;
// the SPACE_IOLOG one has no limit.
void spaceDiagRead(SPACE& b, uint16_t address, uint8_t value)
{
    const unsigned pc = u16(b.regs.pc);
    // The same port 5 test as in readPort6(), so this reports the reads that may be answered by a
    // DIP bank. Bit 7 takes precedence over bit 6 here too.
    if (kAyDip.on() && address == 0x17 && (b.regs.port5_data & 0x30) == 0x20 && gAyDipLines < 30) {
        ++gAyDipLines;
        const uint8_t p5 = b.regs.port5_data;
        std::fprintf(stderr, "[AYDIP] p5=%02x DIP1=%02x DIP2=%02x cs=%s pc=%04x\n", p5, b.dips[0], b.dips[1],
                     (p5 & 0x80)   ? "gi1"
                     : (p5 & 0x40) ? "gi2"
                                   : "none",
                     pc);
    }
    if (kRd3a.on() && address == 0x3A && pc >= 0x33C0 && pc <= 0x3430 && gRd3aLines < 40) {
        ++gRd3aLines;
        std::fprintf(stderr, "[RD3A-scan] pc=%04x orb_in=%02x Ddb=%02x ret=%02x reel=%02x\n", pc, b.pia.inb,
                     b.pia.ddrb, value, b.reels.optos);
    }
    if (kIoLog.on() && address >= 0x8000 && address <= 0xBFFF)
        std::fprintf(stderr, "[IORD] pc=%04x addr=%04x\n", pc, address);
}

// Called after the PIA has taken the write, so the registers printed are the new ones.
void spaceDiagPia(SPACE& b, int reg, uint8_t value, bool portBChanged)
{
    if (kLampTrace.on() && portBChanged)
        std::fprintf(stderr, "[PIA] reg=%d orb=%02x b4=%d b5=%d\n", reg, b.pia.orb, (b.pia.orb >> 4) & 1,
                     (b.pia.orb >> 5) & 1);
    if (kPiaDbg.on())
        std::fprintf(stderr, "[PIAW] reg=%d val=%02x | ora=%02x orb=%02x ca2=%d cb2=%d\n", reg, value,
                     b.pia.ora, b.pia.orb, b.pia.ca2, b.pia.cb2);
}

// Watches the 48 bytes at 0x04A0-0x04CF. On a change it stores the byte itself, so that the
// printout includes it, and returns true to tell writeRam() not to store again. A write that
// changes nothing returns false and takes the normal path.
bool spaceDiagVfdPeek(SPACE& b, uint16_t address, uint8_t value)
{
    if (!kVfdPeek.on() || address < 0x04A0 || address > 0x04CF || b.memory[address] == value)
        return false;
    b.memory[address] = value;
    // Each byte takes two hex digits and a space, and the extra element holds the terminator: the
    // last byte starts at offset 141 and its terminator lands on 144.
    char text[49], hex[48 * 3 + 1];
    for (int i = 0; i < 48; ++i) {
        const uint8_t c = b.memory[0x04A0 + static_cast<size_t>(i)];
        text[i] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
        std::snprintf(hex + 3 * i, 4, "%02x ", c);
    }
    text[48] = '\0';
    std::fprintf(stderr, "[VFD] w %04x=%02x pc=%04x\n      |%s|\n      %s\n", address, value, u16(b.regs.pc),
                 text, hex);
    return true;
}

// Lets the next 90 reel-port writes be printed; it needs both SPACE_HIST and SPACE_CMD8DBG.
void spaceDiagReelStatus()
{
    if (kHist.on() && kCmd8Dbg.on())
        gW8 = 90;
}

// SPACE_NMI is listed because its trace is printed from spaceDiagBefore(), which the board calls
// under this flag.
bool spaceStepProbesOn()
{
    static const bool on = kIsrLen.on() || kNmiProbe.on() || kHist.on() || traceStart() >= 0;
    return on;
}

// Covers the PIA and display probes as well as spaceDiagWrite(), since the board puts all three
// calls behind this one flag.
bool spaceWriteProbesOn()
{
    static const bool on = kAyHunt.on() || kSndSeq.on() || kWrx.on() || kLamp2Dbg.on() || kWatchAa.on() ||
                           kLampTrace.on() || kPiaDbg.on() || kVfdPeek.on();
    return on;
}
