#pragma once
// mcf5372: the ColdFire MCF5372 (V3 core) on the mcf5206e's register file and handler table, with the
// PLL's core-to-bus clock ratio, its two interrupt controllers, 32 KB of SRAM behind RAMBAR, six chip
// selects and the register window at 0xFC000000 with its programmable interrupt timers. Time handed
// out by `execute` is in bus ticks. The MPU6 board derives from it and implements the pure bus
// operations (chip-select numbers: 0 the SRAM, 1-6 chip selects 0-5, 7 none).
#include "cpu/mcf5206e.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class mcf5372 : public mcf5206e {
public:
    static constexpr uint32_t kSramSize = 0x8000;
    static constexpr uint32_t kWindowBase = 0xFC000000;
    static constexpr uint32_t kIdleTicks = 0x100000;

    mcf5372();

    // One step; the result is in bus ticks.
    uint32_t execute() override;
    // Everything `execute` does after the instruction, for a runner that executed it itself.
    void finishStep(uint32_t ticks);
    void clockModules(uint32_t ticks);
    // Converts core cycles into bus ticks, carrying the remainder.
    uint32_t coreToBus(uint32_t cycles);
    void setClockRatio();
    void raiseHighestInterrupt();
    bool interruptSourcesSettled() const;
    bool interruptPendingAboveMask() const;
    uint32_t ticksToNextEvent() const;
    void reset() override;

    void exception(uint32_t vector) override;
    bool requestInterrupt(uint32_t level, uint32_t vector) override;
    void movec() override;
    // Status-register writes never leave supervisor mode on this core.
    void setSupervisor(uint32_t, uint32_t) override {}

    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    uint32_t read32(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    void write32(uint32_t address, uint32_t value) override;
    uint8_t fetchImmediate8() override;
    uint16_t fetchImmediate16() override;
    uint32_t fetchImmediate32() override;
    uint16_t fetchOpcode() override;
    uint8_t readNoFc8(uint32_t address, uint32_t accessType) override;
    uint16_t readNoFc16(uint32_t address, uint32_t accessType) override;
    uint32_t readNoFc32(uint32_t address, uint32_t accessType) override;
    void writeNoFc8(uint32_t address, uint32_t accessType, uint8_t value) override;
    void writeNoFc16(uint32_t address, uint32_t accessType, uint16_t value) override;
    void writeNoFc32(uint32_t address, uint32_t accessType, uint32_t value) override;
    uint8_t peek8(uint32_t address) override;

    // The six operations the board may override.
    virtual void portOutput6(uint8_t /*value*/, uint8_t /*changed*/, int /*port*/) {}
    virtual void portOutput9(uint8_t /*value*/, uint8_t /*changed*/, int /*port*/) {}
    virtual void portOutput10(uint8_t /*value*/, uint8_t /*changed*/, int /*port*/) {}
    virtual uint32_t idleBudget() { return 0; }
    virtual void advanceDevices(uint32_t /*ticks*/) {}
    // One 32 KB page of the decode: where its accesses go and what they cost. `mode` 0 untimed, 1 wait
    // states, 2 the cache model; the cache modes (user, supervisor) are 0 write-through, 1 copyback,
    // 2 and 3 cache-inhibited. 8- and 16-bit writes inside [protectFirst, protectEnd) go to the board.
    struct PageEntry {
        uint32_t tag = 0xFFFFFFFF;
        uint32_t cs = 7;
        uint8_t valid = 0, mode = 0, cacheUser = 2, cacheSuper = 2;
        const uint8_t* read = nullptr;
        uint8_t* write32 = nullptr;
        uint8_t* write16 = nullptr;
        uint8_t* write8 = nullptr;
        uint32_t protectFirst = 0, protectEnd = 0;
    };
    virtual void memoryWindow(uint32_t /*cs*/, uint32_t /*pageBase*/, PageEntry& /*entry*/) {}

    // Chip-select decode: 0 the SRAM, 1-6 chip selects 0-5, 7 none; charges the access (kind 0 read,
    // 1 write, 2 fetch; size in bytes) by wait states or by the cache timing model.
    uint32_t decodeChipSelect(uint32_t address, int kind, int size);
    // The held-back device ticks are run and a running block is told to stop.
    void syncOnIoWrite();

    // ---- memory system: page table, line tables, tag-only cache and bus timing ----
    // The 16 KB four-way cache by its tags (address bits 31-12 | dirty 2 | valid 1; set = bits 11-4),
    // the external bus's next free core cycle and the four-entry store buffer.
    struct CacheTiming {
        std::array<uint32_t, 1024> line{};
        uint8_t rr = 0;
        uint64_t busFree = 0;
        std::array<uint64_t, 4> sb{};
        uint32_t sbN = 0;
        uint32_t hits = 0, misses = 0, pushes = 0, stalls = 0;
    };
    enum AccessKind { kRead = 0, kWrite = 1, kFetch = 2 };
    void fillPageEntry(PageEntry& entry, uint32_t address);
    PageEntry& pageFor(uint32_t address)
    {
        auto& e = pageTable[(address >> 15) & 0x3F];
        if (e.tag != address >> 15) [[unlikely]]
            fillPageEntry(e, address);
        return e;
    }
    // The cached-mode cost of one access through chip select n (0-5).
    void accessTiming(uint32_t address, uint32_t n, int kind, int size);
    // 0 write-through, 1 copyback, 2/3 cache-inhibited: the mode of an access at this address.
    uint8_t cacheModeFor(uint32_t address, uint32_t supervisor) const;
    uint8_t accessCacheMode(uint32_t address);
    // The way of the cache holding this address's line, or -1.
    int cacheWay(uint32_t address) const;
    void flushPageTable();
    void flushLineTables();
    // Empties the three line-table entries of one cache set and marks the set changed.
    void lineChanged(uint32_t set);
    bool cachedMode() const { return cacheModel && !zidClock; }

    // ---- block runner: lazy peripheral clock and recorded traces ----
    static constexpr uint32_t kTraceSlots = 16384;
    static constexpr uint32_t kTraceEntries = 24;
    static constexpr uint32_t kTraceLines = 6;
    static constexpr uint32_t kNoCycles = 0xFFFFFFFF;
    struct TraceEntry {
        m68k_handler handler = nullptr;
        const uint8_t* host = nullptr; // the opcode word in board memory
        uint32_t address = 0, next = 0;
        uint16_t opcode = 0;
        uint8_t counted = 0, line = 0;
    };
    struct Trace {
        uint32_t start = 1, super = 0, generation = 0;
        uint8_t entries = 0, lines = 0, usable = 0;
        std::array<uint32_t, kTraceLines> lineAddress{}, lineGeneration{};
        std::array<TraceEntry, kTraceEntries> entry{};
    };
    // runBlocks results.
    enum BlockResult { kBlocksNotQuiet = 0, kBlocksBatchOver = 1, kBlocksFinishStep = 2, kBlocksSingle = 3 };
    void beginBatch();
    int runBlocks(uint32_t startTicks, uint32_t budget, uint32_t& steps, uint32_t& ticks, uint32_t& lastTicks,
                  bool single);
    void endBatch();
    void catchUpPeripheralClock();
    void runPendingPeripheralCycles();
    uint64_t quietDeadline() const;
    // After a single step of the instruction `opcode` at `address`.
    void recordTraceStep(uint32_t address, uint32_t supervisor, bool end, uint16_t opcode);
    void commitTrace();
    void revalidateTrace(Trace& trace);
    bool lookupCodeLine(uint32_t address, const uint8_t*& pointer, bool& counted);
    // The batch loop of a board whose only devices are `advanceDevices` and `idleBudget`: steps through
    // `runBlocks` (or `execute` with `blocks` off) until `budget` bus ticks have run; the ticks run.
    uint32_t runBatchTicks(uint32_t budget, bool blocks = true, uint32_t* stepsOut = nullptr);
    void onSupervisorEntry() override { ++eventCount; }
    // CPUSHL of the line that An names (set in bits 11-4, way in bits 1-0).
    void cpushLine(uint32_t an);
    // Chip select 0-5 that claims an address outside the SRAM, or -1: no timing, no side effects.
    int chipSelectIndex(uint32_t address) const;

    struct Intc {
        uint32_t ipr[2]{}; // [0] IPRH (sources 63-32), [1] IPRL (31-0)
        uint32_t imr[2]{0xFFFFFFFF, 0xFFFFFFFF};
        uint32_t frc[2]{};
        uint16_t iconfig = 0;
        uint8_t clmask = 0x0F, slmask = 0x0F;
        std::array<uint8_t, 64> icr{};
        bool pending(int source) const { return (ipr[source < 32] >> (source & 31)) & 1; }
        bool masked(int source) const { return (imr[source < 32] >> (source & 31)) & 1; }
        void reset();
    };
    struct Pit {
        uint16_t pcsr = 0, pmr = 0xFFFF;
        int32_t pcntr = 0xFFFF;
        uint32_t acc = 0xFFFF;
        uint32_t pre = 0, preMask = 0;
        void reset() { *this = Pit{}; }
    };

    // General-purpose ports 0-17 (8 and 12 absent): the board sets `ext` of ports 6, 9 and 10.
    struct Gpio {
        std::array<uint8_t, 18> podr{}, pddr{}, pins{}, ext{};
        std::array<uint8_t, 0x80> par{};
        std::array<uint16_t, 3> par16{}; // +0x58, +0x5A, +0x60
        void reset();
    };
    struct I2c {
        uint8_t i2adr = 0, i2fdr = 0, i2cr = 0, i2sr = 0x81, i2dr = 0;
        uint8_t state = 0, slave = 0, rw = 0, latch = 0, index = 0;
        bool running = false;
        int32_t timer = 0;
        void reset() { *this = I2c{}; }
    };
    struct EdgePort {
        uint16_t eppar = 0;
        uint8_t epddr = 0, epier = 0, epdr = 0xFF, eppdr = 0, epfr = 0;
        void reset() { *this = EdgePort{}; }
    };
    struct Watchdog {
        uint16_t wcr = 0x000F, wmr = 0xFFFF, wcntr = 0xFFFF, wsr = 0, seq = 0xAAAA;
        bool wcrWritten = false, wmrWritten = false;
        void reset() { *this = Watchdog{}; }
    };

    struct Uart {
        uint8_t umr1 = 0, umr2 = 0, usr = 0, ucsr = 0, ucr = 0, utb = 0, uipcr = 0, uacr = 0, uisr = 0,
                uimr = 0, ubg1 = 0, ubg2 = 0, uop = 0, change = 0;
        uint8_t modePtr = 0, rxEn = 0, txEn = 0;
        std::array<uint8_t, 3> fifo{};
        uint8_t fifoCount = 0, txShift = 0;
        int32_t txLeft = 0;
        std::array<uint8_t, 60> feed{};
        uint8_t feedLen = 0, feedPos = 0;
        int32_t feedLeft = 0;
        std::array<uint8_t, 300> txLog{};
        uint32_t logCount = 0;
        uint8_t escape = 0, frameLen = 0;
        uint32_t divider = 0, inputClock = 0, baud = 0;
        uint32_t activity = 0; // bit 0 feeding, bit 1 shifting, bit 2 holding register full
        uint8_t channel = 0;
    };
    // A byte arriving at the receiver of UART n (0-2).
    void pushUartByte(int n, uint8_t byte);
    // A whole frame to be received byte by byte, 0x7F bytes after the first doubled.
    void feedUartFrame(int n, const uint8_t* bytes, size_t length);
    void resetUart(int n);

    // The firmware's PIT wait loop as the board found it, and what is known of its timing.
    struct FastWait {
        uint32_t head = 0, pitAddr = 0;
        uint64_t tHead = 0, C = 0, c1 = 0, bOff = 0;
        int32_t steps = 99, conf = 0;
        bool c1ok = false;
        uint64_t runs = 0, iters = 0;
        int32_t chkLeft = -1;
        uint64_t chkTime = 0;
        uint32_t chkV = 0, chkA1 = 0, chkCcr = 0;
    };
    // One instruction, a fast-forward over the wait loop, or an idle step of a stopped core: bus ticks.
    uint32_t runInstruction();
    uint32_t fastForwardWait(uint32_t cpuDivNow, uint32_t busDivNow);

    struct SsiTx {
        uint32_t phase = 0, slotUnits = 0;
        uint8_t slot = 0, run = 0;
        int16_t txsr[2]{}, word[2]{};
        uint64_t frames = 0, underruns = 0;
    };
    struct SsiRegs {
        uint32_t tx[2]{}, rx[2]{}, cr = 0, isr = 0x3003, ier = 0x3003, tcr = 0x200, rcr = 0x200,
                                   ccr = 0x40000, fcsr = 0x810081, acr = 0, acadd = 0, acdat = 0, atag = 0,
                                   tmask = 0, rmask = 0;
        int32_t ticksToEvent = 0;
    };
    uint32_t ssiSlotUnits() const;
    void scheduleSsiEvent();
    void refreshSsiClock();
    void resetSsi();
    bool ssiInterruptCondition() const;

    // SSI diagnostics (MPU6_SSILOG, MPU6_SSIUNDER level 1 or 2, MPU6_SSIISR), copied from the process's
    // switches at construction.
    bool ssiCrLog = false, ssiIsrStats = false;
    uint8_t ssiUnderLevel = 0;
    uint64_t ssiIsrTakenAt = 0; // core clock when the SSI interrupt was last taken, 0 once measured
    void readSsiDiagnostics();
    void logSsiCr(uint32_t oldCr, uint32_t newCr) const;
    void logSsiUnderrun(uint32_t ch, uint64_t busTick);
    void measureSsiLatency();

    std::function<void(int, uint8_t)> uartByteSink;
    std::function<void(int16_t, int16_t, bool, uint64_t)> ssiFrameSink;
    uint64_t busClock = 0;
    uint32_t excCount = 0, excVector = 0, excPc = 0;
    bool zidClock = false;
    bool cacheModel = true;
    bool noIdleSkip = false;
    bool noBlocks = false; // batches run without traces, as with MPU6_NOBLOCKS
    // Runner diagnostics, copied from MPU6_BLKCHECK, MPU6_SPEEDLOG and MPU6_TOUCHPC at construction.
    bool blockCheck = false, speedLog = false, touchPc = false;
    FastWait fastWait;
    bool fastWaitCheck = false, fastWaitLog = false, noFastWait = false;
    bool inCore = false;
    uint32_t busCarry = 0;
    uint32_t softResets = 0, softResetPc = 0;
    uint64_t coreClock = 0;

    Intc intc[2];
    std::array<Pit, 4> pit{};
    uint32_t rambar = 0;
    uint8_t podr = 0x26, pcr = 0, pmdr = 0, pfdr = 0;
    std::array<uint32_t, 6> csar{}, csmr{}, cscr{};
    std::array<uint32_t, 6> csBase{}, csMask{}, csWait{};
    std::array<uint32_t, 8> csSize{};
    std::array<uint32_t, 9> sysRegs{};
    std::array<uint32_t, 3> ecWords{};
    uint16_t reg26 = 0;
    uint32_t otgCmd = 0x00080000, hostCmd = 0x00080B00, hostSts = 0x1000;
    uint8_t rcr = 0, rsr = 0;
    uint16_t misccr = 0, cdr = 0, uhcsr = 0, uocsr = 0;
    Gpio gpio;
    std::array<Uart, 3> uart5372{};
    SsiTx ssiTx;
    SsiRegs ssi;
    I2c i2c;
    EdgePort edge;
    Watchdog wdog;
    std::array<uint8_t, kSramSize> sram5372{};

    CacheTiming cache;
    // Second system-control block: bytes at +0x13, +0x1B, +0x1F, +0x75-0x77, the word at +0x16 and the
    // long words at +0x24 and +0x70.
    std::array<uint8_t, 6> scm2Bytes{};
    uint16_t scm2Word = 0;
    std::array<uint32_t, 2> scm2Longs{};

    // Runner state (not saved).
    uint32_t cpuDiv = 2, busDiv = 6, busQuot = 3;
    uint64_t busRecip = 0;
    uint32_t eventCount = 0;
    uint32_t lazyTicks = 0;
    std::array<PageEntry, 64> pageTable{};
    std::array<uint8_t, 512> acrMemo{}; // [super * 256 + address bits 31-24], 0xFF unknown
    uint32_t generation = 1;
    std::array<uint32_t, 256> setGeneration{};
    uint8_t runnerLineMode = 0, quiet = 0, blocksOn = 0, lazyRunning = 0, fastWaitStepping = 0;
    uint32_t stopAddress = 1, hz = 0, maskSnapshot = 0, lastCycles = kNoCycles;
    uint64_t syncCycle = 0, deadline = 0;
    uint32_t batchStartTicks = 0, batchBudgetTicks = 0;
    // The board's counters the lazy clock advances; they point at spares until the board aims them.
    uint32_t* boardTicks = &spareTicks;
    uint64_t* boardTotal = &spareTotal;
    uint32_t* boardCounter[2] = {&spareCounter[0], &spareCounter[1]};
    uint32_t* boardInstrStart = &spareInstrStart;
    uint64_t quietSteps = 0, syncs = 0, lazyFlushes = 0, ops = 0, runs = 0, made = 0, checks = 0;
    std::unique_ptr<Trace[]> traces;
    uint32_t tracesStop = 1;
    Trace building;
    uint32_t buildingNext = 1;
    bool tracesUnavailable = false;

    // Process-wide diagnostics.
    static uint32_t cacheInvalidations();
    static uint64_t ssiInterruptTakenAt();

    // Process-wide end-reason counters of runBlocks (kept with MPU6_SPEEDLOG), and the touch histogram.
    static uint64_t blockEndReason(int reason);
    static void clearBlockEndReasons();
    static uint64_t examinedFetches();
    void readRunnerDiagnostics();

private:
    uint32_t spareTicks = 0, spareCounter[2] = {0, 0}, spareInstrStart = 0;
    uint64_t spareTotal = 0;
    void synchroniseAfter(uint32_t cycles, uint32_t& lastTicks);
    void recordTouch(uint32_t pc);
    void checkTraceEntry(const TraceEntry& en);
    Trace* usableTrace(uint32_t u, uint32_t steps);
    void countWaitLoopStep(uint32_t u);
    bool replayTrace(Trace& tr, uint32_t& steps, uint32_t& endCycles, bool check);
    void linePageTiming(PageEntry& e, uint32_t address, int kind, int size, std::array<Line, 256>& lines);
    template <int S> uint32_t memRead(uint32_t address);
    template <int S> void memWrite(uint32_t address, uint32_t value);
    template <int S> uint32_t fetch();
    uint32_t windowRead(uint32_t address, int size);
    void windowWrite(uint32_t address, uint32_t value, int size);
    uint32_t intcRead(Intc& c, bool first, uint32_t offset, int size);
    void intcWrite(Intc& c, bool first, uint32_t offset, uint32_t value, int size);
    uint32_t pitRead(int n, uint32_t offset, int size);
    void pitWrite(int n, uint32_t offset, uint32_t value, int size);
    void clockPit(int n, uint32_t ticks);
    uint32_t systemRead(uint32_t module, uint32_t offset, int size);
    void systemWrite(uint32_t module, uint32_t offset, uint32_t value, int size);
    uint8_t gpioRead(uint32_t offset);
    void gpioWrite(uint32_t offset, uint8_t value);
    void gpioWrite16(uint32_t offset, uint16_t value);
    uint8_t i2cRead(uint32_t offset);
    void i2cWrite(uint32_t offset, uint8_t value);
    void clockI2c(uint32_t ticks);
    uint8_t uartRead(int n, uint32_t offset);
    void uartWrite(int n, uint32_t offset, uint8_t value);
    void clockUart(int n, uint32_t ticks);
    uint32_t ssiRead(uint32_t address, int size);
    void ssiWrite(uint32_t offset, uint32_t value, int size);
    void clockSsi(uint32_t ticks);
    void ssiSlotEnd(uint64_t busTick);
    void uartDisableTransmitter(Uart& u);
    void csWrite(uint32_t offset, uint32_t value);
    void scm2Write(uint32_t offset, uint32_t value, int size);
    void resetChipSelects();
    void refreshSources();
    bool inSram(uint32_t address) const { return (rambar & 1) && (address >> 15) == (rambar >> 15); }
    uint32_t sramRead(uint32_t address, int size) const;
    void sramWrite(uint32_t address, uint32_t value, int size);
};

// The ColdFire handler list with the 5372's own records (CPUSHL, WDEBUG) appended; built once.
const m68k_opcode_table& mcf5372OpcodeTable();

class SnapshotArchive;
// Save-state visitor: the core, its modules and the SRAM.
void snapshotVisit(SnapshotArchive& ar, mcf5372& cpu);
