#include "drivers/spacediag.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "drivers/space.h"
#include "machine/base/diagswitch.h"

namespace {

const vorn::DiagSwitch kIsrLen("SPACE_ISRLEN", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kReelDiag("SPACE_REEL_DIAG", vorn::EnvMeaning::Set);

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

void spaceDiagBefore(SPACE& b)
{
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

void spaceDiagAfter(SPACE&) {}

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
