#pragma once
// The debugger core: two process-wide processor slots (0 the board's main processor, 1 an
// optional second one), the run gate the step loops ask around every instruction, breakpoints,
// the instruction trace and the services the debugger windows read memory through. The core
// knows no processor: each slot's DebugTarget supplies the hooks. Serves the default machine
// only; all calls come from the thread that runs it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/debuggate.h"
#include "base/debugreport.h"

namespace debugger {

inline constexpr int kSlots = 2;
inline constexpr int kTraceSize = 65536;
inline constexpr int kTraceRegisters = 20;
inline constexpr int kDisassemblyMax = 511; // characters of one disassembled instruction

enum RunMode : int {
    kRunning = 0,
    kSingleStep = 1,
    kReadBreak = 2,
    kWriteBreak = 3,
    kExecuteBreak = 4, // also a driver's stop hook
    kStopped = 7,
    kStoppedListing = 8, // held while the classic debugger lists or saves the trace
};

enum BreakKind : int { kExecute = 0, kRead = 1, kWrite = 2 };

// One entry of a processor's register table.
struct RegisterInfo {
    const char* name = "";
    int digits = 0;
    bool binary = false;
    bool writable = false;
};

// How the core reaches one processor. Every hook may be empty; each use falls back as noted.
struct DebugTarget {
    int kind = 0;                                                   // platform and processor code
    std::function<uint32_t()> pc;                                   // empty: 0
    std::function<int()> page;                                      // code bank; empty: 0
    std::function<int(uint32_t address, int space, int page)> read; // negative: nothing mapped
    std::function<void(uint32_t address, uint8_t value, int space)> write;
    std::function<uint64_t(int space)> spaceSize; // 0: no such space
    std::function<bool(uint32_t& from, uint32_t& to)> stackRange;
    // One instruction's text into text (at most kDisassemblyMax characters); its length in bytes.
    std::function<int(uint32_t address, std::string& text)> disassemble;
    std::function<void()> reset;
    std::vector<RegisterInfo> registers;
    std::function<uint32_t(int index)> getRegister;
    std::function<void(int index, uint32_t value)> setRegister;
    std::vector<int> traceRegisters; // register indices captured per trace entry (first 20)
    // Prints the kTraceRegisters captured values as a trace line's register columns.
    std::function<void(const uint32_t* values, std::string& text)> formatTrace;
    std::function<bool()> instructionDone; // empty: always on an instruction boundary
};

struct Breakpoint {
    uint32_t address = 0;
    uint32_t addressMask = 0xFFFFFFFFu;
    uint32_t value = 0;
    uint32_t valueMask = 0;
    uint32_t lastValue = 0;
    uint32_t lastAddress = 0;
    bool negate = false;
    bool onChange = false;
    bool port = false;
    int32_t page = -1; // execute: negative matches every bank
    uint32_t hits = 0;
    uint32_t lastHitCycles = 0;
    int32_t lastSize = 0;
    bool breaks = true;
    bool logs = true;
    int32_t kind = kExecute;
};

struct TraceEntry {
    uint32_t pc = 0;
    uint32_t page = 0;
    std::array<uint32_t, kTraceRegisters> registers{};
    uint32_t stepCycles = 0;
    uint32_t totalCycles = 0;
};

struct Slot {
    bool present = false;
    DebugTarget target;
    bool enabled = false;
    int runMode = kRunning;
    bool stepPending = false;
    std::array<std::vector<Breakpoint>, 3> breakpoints;
    std::array<int, 3> breakHit{-1, -1, -1};
    bool traceRegisters = false;
    std::unique_ptr<std::array<TraceEntry, kTraceSize>> traceRing; // kept for the process's life
    int traceHead = 0;
    int traceCount = 0;
    uint32_t totalCycles = 0;
    uint32_t lastStepCycles = 0;
    uint32_t cycleMark = 0;
    uint32_t lastReportCycles = 0;
    uint32_t stepCycles = 0;
    std::map<uint32_t, std::string> annotations;
};

// The gate the core hands to drivers that step a second processor.
class HostGate final : public Z20DebugGate {
public:
    HostGate() { followed_ = following.data(); }
    HostGate(const HostGate&) = delete;
    HostGate& operator=(const HostGate&) = delete;
    bool beforeStep(int cpu) override;
    void afterStep(int cpu, uint32_t cycles) override;
    // Whether each slot is enabled, as the core keeps it.
    std::array<bool, kSlots> following{};
};

// ---- core and run gate
void reset();
void attachTarget(int slot, DebugTarget&& target);
void setDriverGated(bool on);
Z20DebugGate* gate();
void setEnabled(int slot, bool on);
bool enabled(int slot);
bool active();
bool sliceGates();
bool beforeStep(int slot);
void afterStep(int slot, uint32_t cycles);
void setRunMode(int slot, int mode);
int runMode(int slot);
void setStopNotifier(std::function<void(int slot)> notifier);
int presentCount();
uint32_t pc(int slot);
int page(int slot);
uint32_t totalCycles(int slot);
uint32_t lastStepCycles(int slot);
// Read-only view of a slot for tests and the windows; null for a bad slot number.
const Slot* slot(int slot);

// Fills the machine host's debugger link with the core's gate, so that the default machine's
// run slice asks it; the program and the tests call it once.
void installHostLink();

// ---- breakpoints (the report entry lives in base/debugreport.h)
bool addBreakpoint(int slot, const Breakpoint& bp);
bool clearBreakpoints(int slot, int kind);
bool deleteBreakpoint(int slot, int kind, int index);
bool getBreakpoint(int slot, int kind, int index, Breakpoint* out);
bool updateBreakpoint(int slot, int kind, int index, const Breakpoint& bp);
bool resetBreakpointHits(int slot, int kind, int index);
bool setAllBreakpointFlags(int slot, bool on);
int breakpointCount(int slot, int kind);
bool breakHit(int slot, int kind, int* index);
bool clearBreakHits(int slot);
// The bus-watch callback: tests an access against the read or write list of its direction.
void busAccess(int cpu, bool write, int size, uint32_t address, uint32_t value, uint32_t pc, bool port);

// ---- trace ring and bus watch
bool setTraceRegisters(int slot, bool on);
int traceCount(int slot);
// Entry k (0 the oldest) as text: "%-8d " cycle offset, the disassembly, and with register
// tracing the register columns from column 44. Cut to size - 1 characters.
bool traceLine(int slot, int k, char* out, int size, uint32_t* pc = nullptr, uint32_t* page = nullptr);
void updateBusWatch();

// ---- services
// Raised around every memory access and disassembly the debugger makes itself; the bus watch
// ignores accesses while it is above zero. A guard, so a hook that throws restores it.
class AccessGuard {
public:
    AccessGuard();
    ~AccessGuard();
    AccessGuard(const AccessGuard&) = delete;
    AccessGuard& operator=(const AccessGuard&) = delete;
};
int accessDepth();

int readMemory(int slot, uint32_t address, int space = 0, int page = -1);
// count bytes from address on, as readMemory gives them (negative: unreadable), into out; the
// slot is looked up once, which is what a window's search over a whole space needs. Returns the
// number read: count, or 0 for a bad slot (out then holds -1 throughout).
int readMemoryBlock(int slot, uint32_t address, int space, int page, int* out, int count);
void writeMemory(int slot, uint32_t address, int value, int space = 0);
uint64_t memorySize(int slot, int space);
bool stackRange(int slot, uint32_t* from, uint32_t* to);
// The instruction's length in bytes, at least 1, so a caller walking through code advances.
int disassemble(int slot, uint32_t address, char* out, int size);
// "%02X:" of the page's low byte in front of text (kept within kDisassemblyMax); returns length.
int prefixPage(uint32_t page, int length, std::string& text);
void resetCpu(int slot);
std::string annotation(int slot, uint32_t address);
int annotations(int slot, std::vector<std::pair<uint32_t, std::string>>& out);
void setAnnotation(int slot, uint32_t address, const std::string& text);
void markCycles(int slot);
uint32_t cycleMark(int slot);

struct SliceStats {
    int lampUpdates = 0;
    int reelUpdates = 0;
    int ledUpdates = 0;
    int alphaUpdates = 0;
    int soundUpdates = 0;
    double executeMs = 0; // the last slice's duration
    double freeMs = 0;    // between the slice before and the last one
    bool valid = false;   // a slice has been timed
};
void setSliceTiming(double executeMs, double freeMs);
// The update counters come from the counters hook when one is set (the host's driver), else 0.
void sliceTiming(SliceStats* out);
void setActivityCounters(std::function<void(SliceStats&)> counters);

// ---- write watch: the log side and the start-up
// Logs one write of the watched byte: one line per change of value or of the second stack word.
void writeWatchLog(uint32_t pc, uint32_t address, uint32_t value, const uint32_t stack[8]);
// Opens the log (created or emptied) and sets the watch; address is VORN_WW's text, read as
// hexadecimal. False, and no file, when address is null or the log cannot be opened.
bool startWriteWatch(const char* address, const std::string& logPath);
// The program's start: VORN_WW and VORN_WW_LOG (default "ww_gui.log"); a relative log name lies in
// folder when one is given (the diagnostics folder), else in the working folder.
bool startWriteWatchFromEnvironment(const std::string& folder = {});
// Closes the log and removes the watch (tests; the program keeps it until it ends).
void stopWriteWatch();
// The watched address as VORN_WW's text gives it: leading blanks and a 0x prefix skipped, the
// hexadecimal digits that follow, 0 without any.
uint32_t parseWatchAddress(const char* text);

} // namespace debugger
