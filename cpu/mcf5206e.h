#pragma once
// mcf5206e: the ColdFire MCF5206e (ISA_A with hardware divide) on the 68000-family register file,
// with its address decode (MBAR window, RAMBAR SRAM, eight chip selects), instruction-cache timing,
// the page caches that batch mode runs on, and the on-chip modules: SIM, two timers, two UARTs, the
// MBUS, the DMA registers and the parallel port. A board derives from it and implements the ten pure
// bus operations, which receive the chip select the core decoded (0-7, 8 the SRAM, 255 none).
#include "cpu/m68000.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class mcf5206e;
class SnapshotArchive;

// The system integration module: its registers in window order (offset 0x00-0xFF) and the decoded
// chip selects.
struct Z20Mcf5206Sim {
    struct CsRecord {
        uint32_t ws = 0;
        uint32_t base = 0;
        uint32_t mask = 0;
        uint32_t wpam = 0;
        uint32_t en = 0;
    };
    std::array<uint8_t, 256> regs{};
    uint32_t csProgrammed = 0;
    std::array<CsRecord, 8> cs{};
    uint8_t lookupOn = 0;
    std::array<uint8_t, 65536> lookup{};
    uint32_t sramWait = 1;
    uint32_t wdTimeout = 0;
    std::function<uint32_t()> currentPc;
    std::function<void(const std::string&)> log;

    void refillLookup();
};

// The two general-purpose timers; registers in window order (offset 0x100-0x13F).
struct Z20Mcf5206Timer {
    struct Prescale {
        uint32_t acc = 0;
        uint32_t div = 1;
        uint8_t latch = 0;
    };
    std::array<uint8_t, 64> regs{};
    Prescale pre[2]; // [0] timer 2, [1] timer 1
    uint32_t sysDiv16 = 0;
    uint8_t lazy = 0;
    uint32_t pending = 0;
    uint32_t nextEvent = 1;
    std::function<void(const std::string&)> log;

    // Register of timer t (1 or 2) at offset within that timer.
    uint16_t reg16(int t, uint32_t off) const;
    void setReg16(int t, uint32_t off, uint16_t v);
    uint8_t& ter(int t) { return regs[(t == 1 ? 0x00 : 0x20) + 0x11]; }
    void clock(uint32_t cycles);
    uint32_t cyclesToNextEvent() const;
    bool interruptCondition(int t) const;
    void resetState();
};

// The two UART channels.
struct Z20Mcf5206Uart {
    struct Channel {
        uint8_t rxEn = 0, txEn = 0;
        int32_t txLeft = 0;
        std::array<uint8_t, 3> fifo{};
        uint8_t fifoCount = 0;
        uint32_t charTime = 0;
        uint8_t rxReady = 1;
        uint8_t umr1 = 0, umr2 = 0, usr = 0, ucsr = 0, ucr = 0, txShift = 0, uipcr = 0, uacr = 0, uisr = 0,
                uimr = 0, ubg1 = 0, ubg2 = 2, uivr = 0, uip = 0, uop = 0, modePtr = 0;
        uint32_t txHold = 0;
        uint32_t baud = 0;
        // The paced receive queue: bytes handed over one character time apart.
        int32_t queueLeft = 0; // cycles until the next byte moves on
        uint32_t queueCount = 0;
        std::array<uint8_t, 100> queue{};
    };
    static constexpr uint32_t kQueueSize = 100;
    Channel ch[2];
    uint32_t busy = 0; // bit 0/1 shifting, bit 2/3 a paced queue draining, bit 4/5 holding a byte
    // Bytes of the chip's saved record that nothing reads; kept so that the saved list is whole.
    uint8_t b16 = 0, b20 = 0, b263 = 0, b280 = 0;
    std::function<void(uint8_t)> transmitted[2];
    std::function<void(const std::string&)> log;

    uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t value);
    void clock(uint32_t cycles);
    // A byte arriving at channel n (0 or 1) from the board's serial device.
    void receive(int n, uint8_t byte);
    // Bytes that reach channel n's receiver one character time apart, as a device sending at the
    // channel's rate would deliver them; the bytes that fit the queue (the count is returned).
    size_t queueReceive(int n, const uint8_t* bytes, size_t length);
    void resetState();

private:
    void recomputeCharTime(Channel& c);
};

// The MBUS (I2C) controller; the core installs the device callbacks.
struct Z20Mcf5206Mbus {
    uint8_t madr = 0, mfdr = 0, mbcr = 0, mbsr = 0x81, mbdr = 0;
    int32_t timer = 0;
    uint32_t byteTime = 224;
    uint8_t enabled = 0, stopPending = 0, addr = 0, rw = 0, data = 0, state = 0, index = 0;
    bool masterReceiveOnly = false;
    std::function<void(uint8_t, uint8_t, bool&)> addressPhase;
    std::function<void()> start;
    std::function<void(uint8_t, uint8_t)> stop;
    std::function<void(uint8_t, uint8_t, uint8_t)> dataWritten;
    std::function<void(uint8_t, uint8_t, uint8_t&)> dataRead;
    std::function<void(const std::string&)> log;

    uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t value);
    void clock(uint32_t cycles);
    void resetState();
};

// The DMA channels' registers (offset 0x200-0x27F); the core moves no data.
struct Z20Mcf5206Dma {
    std::array<uint8_t, 128> raw{};
};

struct Z20Mcf5206Icache {
    uint8_t enabled = 0;
    std::array<uint32_t, 32> tags{};
    uint32_t lastTag = 0;
    uint32_t lastIdx = 0;
};

// Builds the ColdFire handler table once per process (thread-safe) from its handler list.
const std::vector<m68k_handler_entry>& coldFireHandlerList();
const m68k_opcode_table& coldFireSharedOpcodeTable();
void buildColdFireOpcodeTable(std::span<const m68k_handler_entry> list, m68k_opcode_table& table);

class mcf5206e : public mc68000 {
public:
    static constexpr uint32_t kModel5206e = 16;
    static constexpr uint32_t kModel5372 = 32;
    static constexpr uint32_t kStepLimit = 4000000;

    mcf5206e();

    uint32_t execute() override;
    // The step without clocking the modules.
    uint32_t executeCore();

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

    // Board hooks.
    virtual void writeParallelPort(uint8_t /*changed*/, uint8_t /*value*/) {}
    virtual uint8_t readParallelPort(uint8_t /*in*/) { return 0; }
    virtual void mbusAddressByte(uint8_t /*address*/, uint8_t /*rw*/, bool& /*ack*/) {}
    virtual void mbusStart() {}
    virtual void mbusStop(uint8_t /*address*/, uint8_t /*rw*/) {}
    virtual void mbusWriteData(uint8_t /*address*/, uint8_t /*index*/, uint8_t /*data*/) {}
    virtual void mbusReadData(uint8_t /*address*/, uint8_t /*index*/, uint8_t& /*data*/) {}
    virtual void onResetOpcode() {}
    // Boards log exceptions by overriding these; ColdFire code calls only these forms.
    virtual void setPc(uint32_t address) { m68k_cpu.pc = address; }
    virtual void exception(uint32_t vector);
    virtual void takeException(uint32_t vector);
    virtual bool requestInterrupt(uint32_t level, uint32_t vector);
    virtual bool requestInterruptPacked(uint32_t value);
    virtual void movec();
    virtual uint8_t externalInterruptLevels() { return 0; }
    virtual void onSupervisorEntry() {}
    virtual void onPendingCycles(uint32_t /*cycles*/) {}
    // After a data write of size bytes that landed in the on-chip register window.
    virtual void onWindowWrite(uint32_t /*address*/, int /*size*/) {}
    virtual void provideDataPage(uint32_t /*page*/, uint32_t /*cs*/, uint8_t*& read, uint8_t*& word,
                                 uint8_t*& byte, bool& watched)
    {
        read = word = byte = nullptr;
        watched = false;
    }
    virtual uint8_t* provideFetchPage(uint32_t /*page*/, uint32_t /*cs*/) { return nullptr; }
    virtual void setSupervisor(uint32_t s, uint32_t m);

    // Virtual: a reset through a reference to this core runs the variant's own reset.
    virtual void reset();
    void resetCore(uint32_t modelCode);
    // After a state load: the handler table the saved core had, and empty caches.
    void afterStateLoad();
    bool requestModuleInterrupt(uint8_t icr);
    uint16_t statusRegister() const { return srImage(); }
    void setStatusRegister(uint32_t value);
    void pushExceptionFrame(uint32_t vector, uint32_t returnAddress, uint32_t sr);
    // The exception sequence of the core itself, bypassing a board's override.
    void coreException(uint32_t vector);

    // Address decode: 0-7 a chip select, 8 the SRAM, 255 none; adds the wait states.
    uint32_t chipSelect(uint32_t address, uint32_t accessType);
    void flushPageCache();

    // On-chip modules.
    void clockPeripherals(uint32_t cycles);
    uint32_t cyclesToNextTimerEvent() const { return timer.cyclesToNextEvent(); }
    void syncTimers();
    uint16_t interruptPending();

    // Batch runner.
    bool runBatch(uint64_t startCycles, uint64_t cycleLimit, uint32_t& steps, uint64_t& cycleTotal,
                  uint32_t stopAddress, uint32_t& lastCycles);
    uint32_t cyclesUntilModuleEvent();
    void syncPendingCycles();

    // Fast paths of the handlers, inlined into every handler (mcf5206e_fast.h).
    [[gnu::always_inline]] inline uint8_t fastRead8(uint32_t a);
    [[gnu::always_inline]] inline uint16_t fastRead16(uint32_t a);
    [[gnu::always_inline]] inline uint32_t fastRead32(uint32_t a);
    [[gnu::always_inline]] inline void fastWrite8(uint32_t a, uint8_t v);
    [[gnu::always_inline]] inline void fastWrite16(uint32_t a, uint16_t v);
    [[gnu::always_inline]] inline void fastWrite32(uint32_t a, uint32_t v);
    [[gnu::always_inline]] inline uint8_t fastFetch8();
    [[gnu::always_inline]] inline uint16_t fastFetch16();
    [[gnu::always_inline]] inline uint32_t fastFetch32();

    // Saved state.
    uint32_t cfTableBuilt = 0;
    uint32_t cf_reset_executed = 0;
    Z20Mcf5206Sim sim;
    Z20Mcf5206Timer timer;
    Z20Mcf5206Uart uart;
    Z20Mcf5206Mbus mbus;
    Z20Mcf5206Dma dma;
    uint32_t mbarRaw = 0, mbarBase = 0, rambarBase = 0, rambarRaw = 0;
    uint8_t rambarValid = 0;
    uint32_t dw180598 = 0;
    uint8_t mbarValid = 0;
    uint32_t mbarLow = 0, acr0 = 0, acr1 = 0;
    std::array<uint8_t, 8192> sram{};
    Z20Mcf5206Icache icache;
    uint8_t ppddr = 0, ppOut = 0, ppLast = 0, ppIn = 0;
    uint8_t iprLive = 0, avecLive = 0, rteGrace = 0;

    // Batch state (not saved).
    uint8_t batchMode = 0;
    uint8_t stopFlag = 0;
    uint32_t pendingCycles = 0;
    uint32_t batchBudget = 0;

    struct FetchPage {
        uint32_t tag = 1;
        const uint8_t* ptr = nullptr;
        uint32_t plain = 0, hit = 0, miss = 0;
    };
    // One cache line each. The fast tags hold the page only while it has a pointer of that kind and
    // is not watched (1 otherwise), so that the handlers' fast paths test a single word.
    struct alignas(64) DataPage {
        uint32_t readTag = 1;
        uint32_t wordTag = 1;
        uint32_t byteTag = 1;
        uint32_t wait = 0;
        const uint8_t* read = nullptr;
        uint8_t* word = nullptr;
        uint8_t* byte = nullptr;
        uint32_t tag = 1;
        uint32_t cs = 0;
        uint8_t watched = 0;
    };
    std::array<FetchPage, 256> fetchPages{};
    std::array<DataPage, 256> dataPages{};
    // Set by a board's provideDataPage to have accesses on watched pages recorded.
    uint32_t* watchAddress = nullptr;
    uint32_t* watchCs = nullptr;
    uint32_t* watchSize = nullptr;
    char* watchKind = nullptr;

    // Line tables the derived 5372 fills.
    struct Line {
        uint32_t tag = 0xFFFFFFFF;
        uint32_t super = 0;
        uint8_t* ptr = nullptr;
        uint8_t counted = 0;
    };
    uint8_t lineMode = 0;
    uint32_t* lineHits = nullptr;
    std::array<Line, 256> fetchLines{};
    std::array<Line, 256> readLines{};
    std::array<Line, 256> writeLines{};

    // Fills (used by fetches and data accesses in batch mode).
    void fillFetchPage(uint32_t address, uint32_t cs);
    void fillDataPage(uint32_t address, uint32_t cs, uint32_t wait);
    [[gnu::always_inline]] inline const uint8_t* fetchPagePointer(uint32_t address);
    // 0 data, 1 icache hit, 2 icache miss.
    uint32_t icacheAccessType(uint32_t address);

private:
    // The page path behind the fast tags: watched pages, accesses across a page end, misses.
    template <int S> uint32_t pageRead(uint32_t address);
    template <int S> void pageWrite(uint32_t address, uint32_t value);
    template <int S> uint32_t fetchProgram();
    template <int S> uint32_t readData(uint32_t address);
    template <int S> void writeData(uint32_t address, uint32_t value);
    uint32_t windowRead(uint32_t address, int size);
    void windowWrite(uint32_t address, uint32_t value, int size);
    void simWrite(uint32_t offset);
    void timerWrite(uint32_t offset, int size, uint8_t terWritten1, uint8_t terWritten2, bool ter1, bool ter2,
                    uint8_t oldTer1, uint8_t oldTer2);
    uint32_t sramRead(uint32_t address, int size);
    void sramWrite(uint32_t address, uint32_t value, int size);
    void moduleRequest(uint8_t icr, uint32_t vector);
    // clockPeripherals past its idle test.
    [[gnu::noinline]] void clockModules(uint32_t cycles);
};

// Save-state visitor: the core, its modules and the SRAM.
void snapshotVisit(SnapshotArchive& ar, mcf5206e& cpu);

#include "cpu/mcf5206e_fast.h"
