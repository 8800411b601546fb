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

#include "drivers/space.h"
#include "machine/base/diagswitch.h"
#include "machine/base/errorlog.h"
#include "machine/base/files.h"

namespace {

const vorn::DiagSwitch kIsrLen("SPACE_ISRLEN", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kReelDiag("SPACE_REEL_DIAG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kNmiProbe("SPACE_NMI", vorn::EnvMeaning::Set);

// The board's interrupt-service addresses the interrupt-length probe watches.
constexpr uint32_t kIsrEntry = 0x36D8, kIsrExit = 0x377B, kIsrJump = 0x3DF2;

struct IsrLenProbe {
    int depth = 0;
    uint32_t start = 0;
    int lines = 0;
};

// Probe state is process-wide, as the switches are; the board runs on one thread.
IsrLenProbe gIsrLen;
int gReelDiagLines = 0;
int gReelMessages = 0;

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

uint32_t totalCycles(const SPACE& b)
{
    return b.parent ? reinterpret_cast<const TSystem*>(b.parent)->Total_cycles : b.cycleTotal;
}

} // namespace

void spaceDiagTrace(SPACE& b);

void spaceDiagBefore(SPACE& b)
{
    spaceDiagTrace(b);
    if (!kIsrLen.on())
        return;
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

bool spaceStepProbesOn()
{
    static const bool on = kIsrLen.on() || kNmiProbe.on();
    return on;
}

void spaceDiagReelWrite(SPACE& b, uint8_t value)
{
    if (!kReelDiag.on() || gReelDiagLines >= 100)
        return;
    ++gReelDiagLines;
    std::fprintf(stderr, "[RF-W] #%d wc=%d in=%d br=%d a2=%02x  pc=%04x\n", gReelDiagLines, b.nibbleCount,
                 b.inIndex, b.bytesLeft, value, static_cast<unsigned>(b.regs.pc & 0xFFFF));
}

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

std::vector<AyHuntEntry>& ayHunt()
{
    static std::vector<AyHuntEntry> table(0x10000);
    return table;
}
uint32_t gAyHuntWrites = 0;
std::vector<SeqRecord> gSeq(6000);
uint64_t gSeqCount = 0;

void writeDump(const vorn::DiagText& variable, const char* fallback, const std::string& text)
{
    const std::string path = spaceDiagFilePath(variable.value().value_or(fallback));
    if (path.empty())
        return;
    vorn::writeFileAtomic(path, text); // a file that cannot be written is skipped silently
}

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
                largest = v;
            }
        if (distinct > 3) {
            std::snprintf(line, sizeof line, "%04x: tot=%-8u recent=%-7u distinct=%-3d max=%-3d%s\n",
                          static_cast<unsigned>(a), e.total, e.recent, distinct, largest,
                          largest <= 15 ? "  <== ALL<=15 (AY latch?)" : "");
            out += line;
        }
        e.recent = 0;
    }
    writeDump(kAyFile, "space_ayhunt.txt", out);
}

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

std::string spaceDiagFilePath(const std::string& name)
{
    // Only a plain file name: anything that could reach outside the diagnostics folder is refused.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        return {};
    return vorn::withTrailingSeparator(vorn::diagnosticsFolder()) + name;
}

void spaceDiagNmi(SPACE& b)
{
    if (!kNmiProbe.on() || gNmiTrace != -1)
        return;
    std::fprintf(stderr, "[NMI fire] sp=%04x\n", static_cast<unsigned>(b.regs.s & 0xFFFF));
    gNmiTrace = 200;
}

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

bool spaceWriteProbesOn()
{
    static const bool on = kAyHunt.on() || kSndSeq.on() || kWrx.on() || kLamp2Dbg.on() || kWatchAa.on();
    return on;
}

void spaceDiagWrite(SPACE& b, uint16_t address, uint8_t value)
{
    const unsigned pc = static_cast<unsigned>(b.regs.pc & 0xFFFF);
    if (kWrx.on()) {
        static constexpr uint16_t kWatched[] = {0x02, 0x03, 0x06, 0x07, 0x11, 0x13, 0x15, 0x16, 0x17, 0x18};
        if (address >= 0x2000 ||
            std::find(std::begin(kWatched), std::end(kWatched), address) != std::end(kWatched))
            std::fprintf(stderr, "[WRX] %04x <- %02x  pc=%04x\n", address, value, pc);
    }
    if (kLamp2Dbg.on() && address == 0x36)
        std::fprintf(stderr, "[$36] %02x  pc=%04x\n", value, pc);
    // Called before the store: the byte still holds its old value.
    if (kWatchAa.on() && address >= 0xAA && address <= 0xAD && b.memory[address] != value)
        std::fprintf(stderr, "[WR] %04x <- %02x  (pc=%04x)\n", address, value, pc);
    if (kAyHunt.on()) {
        AyHuntEntry& e = ayHunt()[address];
        ++e.total;
        ++e.recent;
        e.seen[static_cast<size_t>(value >> 6)] |= uint64_t{1} << (value & 63);
        if (++gAyHuntWrites % 1000000 == 0)
            dumpAyHunt();
    }
    if (kSndSeq.on() &&
        (address == 0x03 || address == 0x15 || address == 0x17 || (address >= 0x0406 && address <= 0x0408))) {
        gSeq[static_cast<size_t>(gSeqCount % gSeq.size())] = {static_cast<uint16_t>(b.regs.pc), address,
                                                              value};
        if (++gSeqCount % 3000 == 0)
            dumpSndSeq();
    }
}
