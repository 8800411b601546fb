#pragma once
// mc68340: the integrated 68340 processor, a CPU32 run by the mc68000 interpreter with its on-chip
// system integration module, two timers, two-channel serial module and two DMA channels. The
// processor owns its module records by value; a board derives from it and implements the ten bus
// operations, each of which receives the chip select that decoded the access (1-4 for chip selects
// 0-3, 0 for none).
#include "cpu/m68000.h"
#include "cpu/m68kintegrated.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class mc68340;

// Register images are kept in reverse byte order (the byte of offset o is element size-1-o), so a
// big-endian word at offset o is the pair of elements ending at size-1-o. These helpers take the
// element index of the first byte; parts outside the image read 0 and are not written.
namespace m68340img {
template <std::size_t N> inline uint8_t get8(const std::array<uint8_t, N>& img, uint32_t index)
{
    return index < N ? img[index] : 0;
}
template <std::size_t N> inline uint16_t get16(const std::array<uint8_t, N>& img, uint32_t index)
{
    return static_cast<uint16_t>(get8(img, index) << 8 | (index >= 1 ? get8(img, index - 1) : 0));
}
template <std::size_t N> inline uint32_t get32(const std::array<uint8_t, N>& img, uint32_t index)
{
    return static_cast<uint32_t>(get16(img, index)) << 16 | (index >= 2 ? get16(img, index - 2) : 0);
}
template <std::size_t N> inline void put8(std::array<uint8_t, N>& img, uint32_t index, uint32_t v)
{
    if (index < N)
        img[index] = static_cast<uint8_t>(v);
}
template <std::size_t N> inline void put16(std::array<uint8_t, N>& img, uint32_t index, uint32_t v)
{
    put8(img, index, v >> 8);
    if (index >= 1)
        put8(img, index - 1, v);
}
template <std::size_t N> inline void put32(std::array<uint8_t, N>& img, uint32_t index, uint32_t v)
{
    put16(img, index, v >> 16);
    if (index >= 2)
        put16(img, index - 2, v);
}
} // namespace m68340img

// The process-wide tuning and diagnostics switches of the 68340 modules, read once from the
// environment (numbers parsed strictly and clamped; an unusable value keeps the default).
struct M68340Switches {
    int serPace = 100;     // PLUTO5_SERPACE: clock steps per character without baud timing, 1-255
    int dmaCost = 0;       // PLUTO5_DMACOST: cycles per internally requested DMA unit, 0 = at once
    int muxCycles = 1024;  // PLUTO5_MUXCYCLES
    int sndPace = 2000;    // PLUTO5_SNDPACE
    bool sndLog = false;   // PLUTO5_SNDLOG
    bool dmaLog = false;   // PLUTO5_DMALOG
    bool pitLog = false;   // PLUTO5_PITLOG
    bool tglLog = false;   // PLUTO5_TGLLOG
    bool tmrLog = false;   // PLUTO5_TMRLOG
    bool csLog = false;    // PLUTO5_CSLOG
    bool iplLog = false;   // PLUTO5_IPLLOG
    bool noDmaIrq = false; // PLUTO5_NODMAIRQ
    bool serLog = false;   // PLUTO5_SERLOG
    bool txLog = false;    // M68340_TXLOG
    bool serialBaudLog = false, serialRxLog = false, serialTxLog = false, serialCrLog = false,
         serialIllLog = false;
};

// Parses a whole decimal number (optional sign, nothing else) and clamps it to [lo, hi]; returns
// fallback for anything else.
int m68340ParseSwitchNumber(const char* text, int fallback, int lo, int hi);
// The switches, read from the environment once while the program loads (before any machine
// thread exists), so the modules read them with a plain load. Tests may change them through the
// mutable form before the modules they tune run.
extern constinit M68340Switches g_m68340Switches;
inline const M68340Switches& m68340Switches()
{
    return g_m68340Switches;
}
inline M68340Switches& m68340SwitchesForTest()
{
    return g_m68340Switches;
}

// Process-wide counters of the modules' refusals, for diagnostics and tests.
struct M68340Counters {
    std::atomic<uint64_t> linkBytesDropped{0};  // bytes refused because a link ring was full
    std::atomic<uint64_t> replyBytesDropped{0}; // reply bytes beyond the 60-byte buffer
};
M68340Counters& m68340Counters();

// Where the last Barbus transmission came from, for the peripheral devices' trace line.
struct M68340BarbusTrace {
    uint32_t pc = 0;
    uint32_t stack[8] = {};
    uint64_t writes = 0;
};
const M68340BarbusTrace& m68340BarbusTrace();

// System integration module: configuration, clock, autovectors, ports A and B, the periodic
// interrupt timer, the software watchdog and the four chip selects. Owned by its mc68340.
struct sim40_module {
    std::array<uint8_t, 96> sim40{}; // registers $00-$5F, reverse byte order
    uint32_t ticks = 0;              // cycles not yet turned into PIT counts
    uint32_t prescale = 0;           // cycles per PIT count
    uint8_t modulus = 0;             // PIT down-counter
    uint32_t cpu_hz = 13107200;
    bool syncrClock = false; // a SYNCR write recomputes cpu_hz (the Adder4 board)
    uint32_t swCount = 0;
    uint32_t swTimeout = 0;
    uint8_t swLast = 0;
    bool swFired = false;
    mc68340* parent = nullptr;
    uint8_t (*portARead)(void* ctx) = nullptr;
    uint8_t (*portBRead)(void* ctx) = nullptr;
    void (*portAWrite)(void* ctx, uint8_t value) = nullptr;
    void (*portBWrite)(void* ctx, uint8_t value) = nullptr;
    void* portCtx = nullptr;
    uint8_t latchA = 0, inA = 0, chgA = 0, latchB = 0, inB = 0;
    uint8_t ddraLast = 0, ddraChg = 0, ddrbLast = 0, ddrbChg = 0;
    bool interrupt = false; // PIT request not yet taken
    // Chip-select decode words, derived when a chip-select register is written.
    uint32_t cs0amaddr = 0, cs0amfc = 0, cs0baaddr = 0, cs0fcmask = 0;
    uint32_t cs1amaddr = 0, cs1amfc = 0, cs1baaddr = 0, cs1fcmask = 0;
    uint32_t cs2amaddr = 0, cs2amfc = 0, cs2baaddr = 0, cs2fcmask = 0;
    uint32_t cs3amaddr = 0, cs3amfc = 0, cs3baaddr = 0, cs3fcmask = 0;

    // Element indexes boards pass to read the port A registers.
    static constexpr uint32_t kPortAIndex = 78, kDdrAIndex = 76, kPparA1Index = 74;

    sim40_module();
    void reset();
    uint8_t readRegister(uint32_t index);
    uint16_t readWord(uint32_t index);
    uint32_t readLong(uint32_t index) const;
    void writeByte(uint32_t index, uint8_t value);
    void writeWord(uint32_t index, uint16_t value);
    void writeLong(uint32_t index, uint32_t value);
    void clock(uint32_t cycles);
    // Returns true when the processor refused the request.
    bool raiseExternalInterrupt(uint32_t level, uint32_t vector);

    // Register by its offset in the window.
    uint8_t reg8(uint32_t offset) const { return m68340img::get8(sim40, 95 - offset); }
    uint16_t reg16(uint32_t offset) const { return m68340img::get16(sim40, 95 - offset); }
    uint32_t reg32(uint32_t offset) const { return m68340img::get32(sim40, 95 - offset); }
    // The cycles of one PIT count, derived from cpu_hz and PITR.
    uint32_t pitPrescale() const;
    // The watchdog or the PIT has something to count (or a stale PIT counter to clear).
    bool counting() const { return (sim40[95 - 0x21] & 0x80) || sim40[95 - 0x25] != 0 || modulus != 0; }

private:
    void sideEffects(uint32_t firstOffset, uint32_t size);
    void portAUpdate(bool ddrWrite);
    void portBOutput(uint32_t offset);
    void recomputePit();
    void recomputeWatchdog();
    void decodeChipSelect(int n, bool maskWrite);
};

// The two general-purpose timers (square wave and variable duty cycle counted).
struct timer_module {
    std::array<uint8_t, 128> timer{}; // offsets $600-$67F, reverse byte order
    int32_t prescale = 0;
    int32_t ticks = 0;
    std::array<uint32_t, 2> zidShift{1, 1}; // log2 of cycles per count
    std::array<uint32_t, 2> zidMask{1, 1};
    std::array<uint32_t, 2> zidAcc{};
    std::array<uint32_t, 2> zidMode{};
    std::array<uint8_t, 2> zidToggle{};
    std::array<uint8_t, 2> zidOut{};
    std::array<uint8_t, 2> zidDuty{}; // PREL1 * 255 / (PREL1 + PREL2), for boards
    std::array<uint8_t, 2> zidPre{};  // external-clock pulse counter
    std::array<uint8_t, 2> enabled{};

    // Register offsets within a timer's block.
    static constexpr uint32_t kMcr = 0, kIr = 4, kCr = 6, kSr = 8, kCntr = 0xA, kPrel1 = 0xC, kPrel2 = 0xE,
                              kCom = 0x10;
    // Element index of a timer's register (timer 0 at $640, timer 1 at $600).
    static constexpr uint32_t index(int t, uint32_t reg) { return 127 - ((t == 0 ? 0x40 : 0) + reg); }

    void reset(bool keepConfiguration);
    uint8_t readByte(uint32_t index) const { return m68340img::get8(timer, index); }
    uint16_t readWord(uint32_t index) const { return m68340img::get16(timer, index); }
    uint32_t readLong(uint32_t index) const { return m68340img::get32(timer, index); }
    void writeByte(uint32_t index, uint8_t value);
    void writeWord(uint32_t index, uint16_t value);
    void writeLong(uint32_t index, uint32_t value);
    // One instruction's cycles. A square wave that only counts down, away from its compare value
    // and from zero, takes the short way here; everything else goes through clockSlow.
    void clock(uint32_t cycles)
    {
        const auto& sw = m68340Switches();
        if (sw.tglLog || sw.tmrLog) [[unlikely]]
            return clockSlow(cycles);
        for (int t = 0; t < 2; ++t) {
            if (!(timer[index(t, kSr)] & 0x04) || (timer[index(t, kCr)] & 0x0B) != 0x02)
                continue;
            if (!countDownOnly(t, cycles) && (zidMode[t] == 1 || zidMode[t] == 2))
                count(t, cycles);
        }
    }
    void clockSlow(uint32_t cycles);
    void externalClock(int t, uint32_t pulses);

    uint16_t reg(int t, uint32_t r) const { return m68340img::get16(timer, index(t, r)); }
    // A timer has ON set (SR bit 10): only those count.
    bool anyOn() const { return (timer[index(0, kSr)] & 0x04) || (timer[index(1, kSr)] & 0x04); }
    bool irqBit(int t) const { return (timer[index(t, kSr)] & 0x80) != 0; }
    void setReg(int t, uint32_t r, uint32_t v) { m68340img::put16(timer, index(t, r), v); }

private:
    bool countDownOnly(int t, uint32_t cycles)
    {
        if (zidMode[t] != 1)
            return false;
        const uint32_t ci = index(t, kCntr), mi = index(t, kCom);
        const uint32_t cntr = static_cast<uint32_t>(timer[ci] << 8 | timer[ci - 1]);
        const uint32_t com = static_cast<uint32_t>(timer[mi] << 8 | timer[mi - 1]);
        const uint32_t acc = zidAcc[t] + cycles;
        const uint32_t n = acc >> zidShift[t];
        if (cntr == 0 || n >= cntr || cntr - n <= com)
            return false;
        zidAcc[t] = acc & ((1u << zidShift[t]) - 1);
        timer[ci] = static_cast<uint8_t>((cntr - n) >> 8);
        timer[ci - 1] = static_cast<uint8_t>(cntr - n);
        return true;
    }
    void sideEffects(uint32_t index);
    void count(int t, uint32_t cycles);
    void recomputeIrq(int t);
};

// The two-channel serial module (MC68681 register layout), pacing whole characters, with link
// queues, reply delivery and the built-in Barbus responder.
struct serial_module {
    using TxHook = void (*)(void* ctx, uint8_t byte);
    using IpHook = uint8_t (*)(void* ctx);
    static constexpr int kBuffer = 60;

    // A board that decodes the Barbus itself takes each finished channel A frame (escapes
    // removed) here while no transmit hook is wired, in place of the built-in responder.
    using FrameHook = void (*)(void* ctx, const uint8_t* bytes, int length);

    TxHook txHook = nullptr;
    void* txHookCtx = nullptr;
    FrameHook frameHookA = nullptr;
    void* frameHookCtx = nullptr;
    TxHook txHookB = nullptr;
    uint8_t txShiftB = 0;
    const uint8_t* swMatrix = nullptr; // the board's switch data (bytes 4-19 are read)
    std::array<uint8_t, kBuffer> linkBufA{};
    uint8_t linkWrA = 0, linkRdA = 0;
    bool linkActiveA = false;
    int32_t linkDelayACyc = 0;
    std::array<uint8_t, kBuffer> linkBufB{};
    uint8_t linkWrB = 0, linkRdB = 0;
    bool linkActiveB = false;
    int32_t linkDelayBCyc = 0;
    void* txHookCtxB = nullptr;
    IpHook ipHook = nullptr;
    void* ipHookCtx = nullptr;
    uint8_t txShiftA = 0;
    uint8_t sra_before_tx = 0;
    bool baudTiming = false;
    const uint32_t* cpuHzPtr = nullptr;
    int32_t txaCyc = 0, sendDelayACyc = 0, txbCyc = 0;
    uint16_t mcr = 0;
    uint8_t ilr = 0, ivr = 0, acr = 0, ipcr = 0, ier = 0, isr = 0, opcr = 0, op = 0, ip = 0;
    uint8_t mr2a = 0, mr2b = 0, mr1a = 0, mr1b = 0;
    uint8_t csra = 0, csrb = 0, sra = 0, srb = 0, cra = 0, crb = 0;
    uint8_t tba = 0, tbb = 0, rba = 0, rbb = 0;
    uint8_t rtsa = 0, rtsb = 0;
    bool messageA = false, messageB = false;
    std::array<uint8_t, kBuffer> bufferA{};
    uint8_t lenA = 0;
    std::array<uint8_t, kBuffer> send_buffA{};
    std::array<uint8_t, kBuffer> bufferB{};
    uint8_t lenB = 0;
    std::array<uint8_t, kBuffer> send_buffB{};
    bool RxA = false, RxB = false, TxA = false, TxB = false;
    bool transmitA = false, delayA = false, transmitB = false, delayB = false;
    uint8_t txa = 0, txb = 0;
    uint8_t buffposA = 0, buffposB = 0;
    uint8_t send_countA = 0, send_posA = 0, send_delayA = 0;
    uint8_t send_countB = 0, send_posB = 0, send_delayB = 0;
    std::array<uint8_t, 40> fifoA{};
    uint8_t fifo_countA = 0;
    std::array<uint8_t, 40> fifoB{};
    uint8_t fifo_countB = 0;
    uint16_t total = 0; // the responder's CRC register
    int32_t opto = 0, roto = 0, roto2 = 0, reelpos = 0;

    void reset(bool keepConfiguration);
    // False when a clock step would do nothing but clear the message flags.
    bool busy() const
    {
        const bool txIdle =
            txa == 0 && !((sra & 0x04) == 0 && TxA) && txb == 0 && !((srb & 0x04) == 0 && TxB);
        return !txIdle || lenA != 0 || lenB != 0 || linkActiveA || linkActiveB || send_countA != 0;
    }
    uint8_t readRegister(uint32_t offset);
    // What readRegister would return, without popping a FIFO or logging.
    uint8_t peekRegister(uint32_t offset) const;
    void writeRegister(uint32_t offset, uint8_t value);
    void clock(uint32_t cycles);
    int baudRateA(int receiver) const;
    int baudRateB(int receiver) const;
    // Cycles of one character of a channel (A 0, B 1) at its receiver's or transmitter's rate.
    int32_t characterCycles(int channel, bool receiver) const;
    int receiveA(uint8_t byte);
    void receiveB(uint8_t byte);
    void pushReceiveB(uint8_t byte);
    // Queue a character for a channel's receiver; false when refused (receiver off, loopback, or
    // the ring full: the byte is counted in m68340Counters).
    bool queueReceiveA(uint8_t byte);
    bool queueReceiveB(uint8_t byte);
    void setReplyA(const uint8_t* bytes, int count);
    int sendReplyA(const uint8_t* bytes, int count);

private:
    int baudRate(uint8_t csr, int receiver) const;
    void pushFifoA(uint8_t byte, bool log);
    void pushFifoB(uint8_t byte, bool setsOp, bool lineRules);
    uint8_t popA();
    uint8_t popB();
    void commandA(uint8_t value);
    void commandB(uint8_t value);
    int stuffReply(const uint8_t* bytes, int count);
    // Takes the finished channel A burst with its doubled 0x7F bytes made single; returns its length.
    int takeFrameA(uint8_t* frame);
    // Returns false when the responder ends the clock step.
    bool respond();
    uint16_t crcByte(uint16_t crc, uint8_t byte) const;
};

// The two DMA channels (channel 0 at $7A0, channel 1 at $780).
struct dma_module {
    std::array<uint32_t, 2> pacePhase{};
    std::array<uint8_t, 64> dma{}; // offsets $780-$7BF, reverse byte order
    mc68340* parent = nullptr;

    static constexpr uint32_t kMcr = 0, kIntr = 4, kCcr = 8, kCsr = 0xA, kFcr = 0xB, kSar = 0xC, kDar = 0x10,
                              kBtc = 0x14;
    static constexpr uint32_t index(int ch, uint32_t reg) { return 63 - ((ch == 0 ? 0x20 : 0) + reg); }
    // An internally requested channel without a set cost moves this many units at once; a longer
    // count goes on at one unit per kFreeRunUnitCycles, the bus time of a read and a write, so that
    // a program starting a huge count spends machine time on it instead of holding the host.
    static constexpr uint32_t kFreeRunBurstUnits = 1024;
    static constexpr uint32_t kFreeRunUnitCycles = 6;

    void reset(bool keepConfiguration);
    uint8_t readByte(uint32_t index) const { return m68340img::get8(dma, index); }
    uint16_t readWord(uint32_t index) const { return m68340img::get16(dma, index); }
    uint32_t readLong(uint32_t index) const { return m68340img::get32(dma, index); }
    void writeByte(uint32_t index, uint8_t value);
    void writeWord(uint32_t index, uint16_t value);
    void writeLong(uint32_t index, uint32_t value);
    void clock(uint32_t cycles);

    uint16_t reg16(int ch, uint32_t r) const { return m68340img::get16(dma, index(ch, r)); }
    uint32_t reg32(int ch, uint32_t r) const { return m68340img::get32(dma, index(ch, r)); }
    uint8_t reg8(int ch, uint32_t r) const { return m68340img::get8(dma, index(ch, r)); }
    void setReg16(int ch, uint32_t r, uint32_t v) { m68340img::put16(dma, index(ch, r), v); }
    void setReg32(int ch, uint32_t r, uint32_t v) { m68340img::put32(dma, index(ch, r), v); }
    void setReg8(int ch, uint32_t r, uint32_t v) { m68340img::put8(dma, index(ch, r), v); }
    bool active(int ch) const { return (dma[index(ch, kCcr + 1)] & 1) && reg32(ch, kBtc) != 0; }
    // Neither start bit is set: the clock has nothing to look at.
    bool idle() const { return !(dma[index(0, kCcr + 1)] & 1) && !(dma[index(1, kCcr + 1)] & 1); }

private:
    void afterWrite(uint32_t index, uint8_t oldCsr, uint32_t value);
    // Returns the wait of a channel for the fast path: >= 0 cycles, -1 cannot skip, -2 inactive.
    int64_t fastWait(int ch);
    void advanceTimer(int ch, uint32_t cycles);
    int64_t internalPace(int ch) const;
    void transferUnit(int ch);
    void freeRun(int ch);
    void stopChannel(int ch, uint8_t csrBits);
};

class mc68340 : public m68kIntegrated<mc68340> {
public:
    sim40_module sim40;
    timer_module timer;
    serial_module serial;
    dma_module dma;
    uint32_t mbar = 0;
    bool mbar_valid = false;
    uint32_t amask = 0; // one bit per function code kept off the window
    bool cpu32TableBuilt = false;

    static constexpr uint32_t kMbarAddress = 0x0003FF00;

    mc68340();
    ~mc68340() override;

    uint32_t execute() override;
    void reset();
    // 0 when no chip select decodes the access, else the chip-select number plus one.
    uint32_t chipSelect(uint32_t address, uint32_t functionCode) const
    {
        const uint32_t cs = decodeChipSelect(address, functionCode);
        if (m68340Switches().csLog) [[unlikely]]
            logChipSelect(address, cs);
        return cs;
    }
    // True when no module has anything to count, request or deliver after an instruction.
    bool modulesQuiet() const
    {
        const auto& t = timer.timer;
        const auto& m = sim40.sim40;
        const auto& d = dma.dma;
        const auto& s = serial;
        uint32_t work =
            (t[timer_module::index(0, timer_module::kSr)] | t[timer_module::index(1, timer_module::kSr)]) &
            0x84; // ON or IRQ
        work |= (m[95 - 0x21] & 0x80) | m[95 - 0x25] | sim40.modulus | static_cast<uint32_t>(sim40.interrupt);
        work |=
            (d[dma_module::index(0, dma_module::kCcr + 1)] | d[dma_module::index(1, dma_module::kCcr + 1)]) &
            1;
        work |=
            (d[dma_module::index(0, dma_module::kCsr)] | d[dma_module::index(1, dma_module::kCsr)]) & 0x40;
        work |= s.txa | s.txb | s.lenA | s.lenB | s.send_countA | static_cast<uint32_t>(s.linkActiveA) |
                static_cast<uint32_t>(s.linkActiveB) | (s.isr & s.ier);
        work |=
            (static_cast<uint32_t>(s.TxA) & ~(s.sra >> 2)) | (static_cast<uint32_t>(s.TxB) & ~(s.srb >> 2));
        return (work & 0xFF) == 0;
    }
    void patchOpcodeTable();
    // True when a data access of that function code reaches the on-chip window.
    bool inWindow(uint32_t address, uint32_t functionCode) const
    {
        return (address & 0xFFFFF000) == mbar && mbar_valid && !((amask >> functionCode) & 1);
    }

    uint8_t read8(uint32_t address) override;
    uint16_t read16(uint32_t address) override;
    uint32_t read32(uint32_t address) override;
    void write8(uint32_t address, uint8_t value) override;
    void write16(uint32_t address, uint16_t value) override;
    void write32(uint32_t address, uint32_t value) override;
    void writeNoFc32(uint32_t address, uint32_t functionCode, uint32_t value) override;

    // The stored window bytes for a supervisor data address (no FIFO pops, no port sampling);
    // other addresses go to the board's data read with their chip select.
    uint8_t peek8(uint32_t address) override;
    // The stored byte at a window offset (0 outside the modules).
    uint8_t peekWindow(uint32_t offset) const;

    // Slots 32-36: the board's view of DMA requests.
    virtual void dmaChannelStarted(int /*channel*/, uint32_t /*source*/, uint32_t /*count*/,
                                   uint32_t /*destination*/)
    {
    }
    virtual int dmaRequestPending(int /*channel*/) { return -1; }
    virtual int dmaCyclesToRequest(int /*channel*/) { return 0; }
    virtual void dmaAdvanceRequestTimer(int /*channel*/, uint32_t /*cycles*/) {}
    virtual void dmaChannelStopped(int /*channel*/) {}

    static void movecRead(mc68000& c);
    static void movecWrite(mc68000& c);
    static void lpstopTbl(mc68000& c);

private:
    uint32_t decodeChipSelect(uint32_t address, uint32_t functionCode) const
    {
        const auto& s = sim40;
        const uint32_t fc = (functionCode & 7) << 4;
        const auto& m = s.sim40;
        if (!(m[95 - 0x47] & 1) ||
            ((address & s.cs0amaddr) == s.cs0baaddr && (fc & s.cs0amfc) == s.cs0fcmask))
            return 1;
        if ((m[95 - 0x4F] & 1) && (address & s.cs1amaddr) == s.cs1baaddr && (fc & s.cs1amfc) == s.cs1fcmask)
            return 2;
        if ((m[95 - 0x57] & 1) && (address & s.cs2amaddr) == s.cs2baaddr && (fc & s.cs2amfc) == s.cs2fcmask)
            return 3;
        if ((m[95 - 0x5F] & 1) && (address & s.cs3amaddr) == s.cs3baaddr && (fc & s.cs3amfc) == s.cs3fcmask)
            return 4;
        return 0;
    }
    void logChipSelect(uint32_t address, uint32_t cs) const;
    uint32_t windowRead(uint32_t offset, int size);
    void windowWrite(uint32_t offset, int size, uint32_t value);
    void serialByteWrite(uint32_t offset, uint8_t value);
};
