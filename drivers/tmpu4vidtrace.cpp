/*
 * Prints diagnostics of the video board to the standard error stream and follows its program in a
 * trace file and a histogram. The free functions come in pairs: a caller asks an On function
 * first, then hands the event to the matching print function, which apart from watchWrite tests no
 * switch itself. Register, timer and watch lines draw on counters shared by the whole process.
 * ProgramTrace keeps its own counters per object and is fed through step once per program step.
 */
#include "drivers/tmpu4vidtrace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "drivers/mpu4viddisplay.h"

namespace mpu4vidtrace {
namespace {

vorn::DiagSwitch scnLog("TAMB_SCNLOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch ptmLog("TAMB_PTMLOG", vorn::EnvMeaning::Set);
vorn::DiagSwitch vdump("TAMB_VDUMP", vorn::EnvMeaning::Set);
vorn::DiagSwitch dataPortLog("TAMB_DATAPORT_LOG", vorn::EnvMeaning::Set);
vorn::DiagText vwatch("TAMB_VWATCH");

// Lines left of each kind, for the whole process.
std::atomic<int> scnReads{400}, scnWrites{400}, ptmLines{200};
// Indexed by write width: 0 for 8 bits, 1 for 16, 2 for 32, so a flood of one width leaves the
// others their lines.
std::atomic<int> watchLines[3] = {300, 300, 300};

// The value before the subtraction decides, so a counter of 200 lets exactly 200 lines through,
// even with several threads. Relaxed order is enough because no other data depends on the counter.
bool take(std::atomic<int>& left)
{
    return left.fetch_sub(1, std::memory_order_relaxed) > 0;
}

// The watched address, or -1 without one.
int64_t watched()
{
    // Parsed once, at the first call. The 64-bit result keeps address FFFFFFFF apart from the -1
    // that means no watch.
    static const int64_t address = [] {
        const std::optional<std::string>& v = vwatch.value();
        if (!v || v->empty())
            return int64_t{-1};
        char* end = nullptr;
        const unsigned long long a = std::strtoull(v->c_str(), &end, 16);
        // The whole text has to be hexadecimal: "12G" stops at the G and counts as no address.
        return end && *end == '\0' ? static_cast<int64_t>(a & 0xFFFFFFFF) : int64_t{-1};
    }();
    return address;
}

} // namespace

bool scnOn()
{
    return scnLog.on();
}

bool ptmOn()
{
    return ptmLog.on();
}

bool watchOn()
{
    return watched() >= 0;
}

bool dumpOn()
{
    return vdump.on();
}

bool dataPortOn()
{
    return dataPortLog.on();
}

void scnRead(uint32_t address, uint8_t value, const Z20Scn2674& scn, uint32_t pc)
{
    if (take(scnReads))
        std::fprintf(stderr, "[VSCN] r a=%06X reg%d=%02X row=%d mask=%02X pc=%06X\n", address & 0xFFFFFF, 0,
                     value, scn.row, scn.irqMask, pc & 0xFFFFFF);
}

void scnCommand(uint32_t address, uint8_t value, const Z20Scn2674& scn, uint32_t pc)
{
    if (take(scnWrites))
        std::fprintf(stderr, "[VSCN] w a=%06X reg%d=%02X irq=%02X row=%d pc=%06X\n", address & 0xFFFFFF, 1,
                     value, scn.irqReg, scn.row, pc & 0xFFFFFF);
}

void ptmWrite(int reg, uint8_t value, uint32_t pc)
{
    if (take(ptmLines))
        std::fprintf(stderr, "[VPTM] w r%d=%02X pc=%06X\n", reg, value, pc & 0xFFFFFF);
}

void watchWrite(int width, uint32_t address, uint32_t value, uint32_t pc)
{
    const int64_t w = watched();
    const int64_t bytes = width / 8;
    // Compares the written bytes with the four from w on. With w = 1000 hex, a 16-bit write at FFF
    // ends at 1001 and is printed, while a byte at FFF ends at 1000 and is not. The 64-bit sums
    // cannot wrap at the top of the address space.
    if (w < 0 || int64_t{address} + bytes <= w || int64_t{address} >= w + 4)
        return;
    const int kind = width == 8 ? 0 : width == 16 ? 1 : 2;
    if (take(watchLines[kind]))
        std::fprintf(stderr, "[VWATCH] w%d %06X=%0*X pc=%06X\n", width, address & 0xFFFFFF,
                     static_cast<int>(bytes * 2), value, pc & 0xFFFFFF);
}

void frameDump(const Z20Mpu4VidDisplay& d, const Z20Scn2674& scn, const uint8_t* work)
{
    const uint32_t w = uint32_t{scn.reg[5]} << 8 | scn.reg[4];
    std::fprintf(stderr, "[VDUMP] rowtable W=%04X dispOn=%d ir14=%02X\n", w, scn.displayOn, scn.ir[14]);
    const uint32_t mask = Z20Mpu4VidDisplay::kRamMask;
    for (int r = 0; r < Z20Mpu4VidDisplay::kRows; ++r) {
        // An entry takes four bytes, its low byte at p and its high byte two further on. For w =
        // 100 hex and row 1, p is 200 + 4 + 1 = 205 hex, before the mask.
        const uint32_t p = (2 * w + 4 * static_cast<uint32_t>(r) + 1) & mask;
        const uint32_t entry = uint32_t{work[(p + 2) & mask]} << 8 | work[p];
        // The low 14 bits count words, so entry 4123 hex gives byte offset 246 hex.
        const uint32_t map = ((entry & 0x3FFF) * 2) & mask;
        std::string line;
        char buf[64];
        std::snprintf(buf, sizeof buf, "[VDUMP] row %2d ent=%04X map@%05X:", r, entry, map);
        line += buf;
        // Just the first twelve words of the row are shown; here the high byte comes first, at the
        // lower address.
        for (uint32_t c = 0; c < 12; ++c) {
            const uint32_t a = (map + 2 * c) & mask;
            std::snprintf(buf, sizeof buf, " %04X", uint32_t{work[a]} << 8 | work[(a + 1) & mask]);
            line += buf;
        }
        const auto& pal = d.rowPal[static_cast<size_t>(r)];
        std::snprintf(buf, sizeof buf, " pal0=%08X pal1=%08X dirty=%d\n", pal[0], pal[1],
                      d.rowDirty[static_cast<size_t>(r)]);
        line += buf;
        std::fputs(line.c_str(), stderr);
    }
}

void dataPortLine(uint32_t cycles, bool transmit, int level)
{
    std::fprintf(stderr, "[DP] %u %s %d\n", cycles, transmit ? "tx" : "rx", level);
}

} // namespace mpu4vidtrace

namespace mpu4vidtrace {

std::unique_ptr<ProgramTrace> ProgramTrace::fromEnvironment()
{
    const bool trace = vorn::environmentSet("TAMB_VTRACE");
    const bool histogram = vorn::environmentSet("TAMB_VHIST");
    if (!trace && !histogram)
        return nullptr;
    // Zero means no trigger, so tracing starts with the first step; text that is not wholly
    // hexadecimal leaves it at zero.
    uint32_t trigger = 0;
    if (const auto t = vorn::environmentText("TAMB_VTRIG")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(t->c_str(), &end, 16);
        if (end && *end == '\0')
            trigger = static_cast<uint32_t>(v & 0xFFFFFF);
    }
    std::string path;
    if (trace)
        path = vorn::diagnosticsFolder() + "video_pc_trace.log";
    return std::make_unique<ProgramTrace>(trace, trigger, histogram, std::move(path), stderr);
}

ProgramTrace::ProgramTrace(bool trace, uint32_t trigger, bool histogram, std::string tracePath,
                           std::FILE* histOut)
    : trace_(trace), trigger_(trigger), histogram_(histogram), tracePath_(std::move(tracePath)),
      histOut_(histOut)
{
}

// Closes the trace file if its line limit was not reached. histOut_ belongs to the caller and
// stays open.
ProgramTrace::~ProgramTrace()
{
    if (file_)
        std::fclose(file_);
}

void ProgramTrace::step(uint32_t pc, uint32_t a4)
{
    pc &= 0xFFFFFF;
    if (trace_ && linesLeft_ > 0) {
        // The file is opened at the first traced step, even if the trigger comes later. After a
        // failed open linesLeft_ is zero, so neither the attempt nor the message repeats.
        if (!opened_) {
            opened_ = true;
            file_ = std::fopen(tracePath_.c_str(), "w");
            if (!file_) {
                std::fprintf(stderr, "[VTRACE] cannot write %s\n", tracePath_.c_str());
                linesLeft_ = 0;
            }
        }
        // started_ latches: the trigger's own address is the first line, and all later steps
        // follow until the limit.
        if (file_ && (started_ || trigger_ == 0 || pc == trigger_)) {
            started_ = true;
            std::fprintf(file_, "%06X\n", pc);
            if (--linesLeft_ == 0) {
                std::fclose(file_);
                file_ = nullptr;
            }
        }
    }
    if (histogram_ && pc == kHistPc) {
        // Counts before the increment, so passes 1, 9, 17 and so on are sampled: 262144 / 8 =
        // 32768 samples a report.
        if (occurrences_ % kHistEvery == 0)
            ++hits_[a4 & 0xFFFFFF];
        if (++occurrences_ % kHistReport == 0) {
            std::vector<std::pair<uint32_t, long>> top(hits_.begin(), hits_.end());
            // The most hits first; equal counts by value, so that a report reads the same each run.
            std::stable_sort(top.begin(), top.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            if (top.size() > static_cast<std::size_t>(kHistShown))
                top.resize(kHistShown);
            std::fprintf(histOut_, "[VHIST] k=%ld:", occurrences_);
            for (const auto& [value, count] : top)
                std::fprintf(histOut_, " %06X:%ld", value, count);
            std::fprintf(histOut_, "\n");
            std::fflush(histOut_);
            // Each report covers its own stretch of passes, while the printed k keeps running.
            hits_.clear();
        }
    }
}

} // namespace mpu4vidtrace
