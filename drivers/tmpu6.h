#pragma once
// The MPU6 bring-up machine: MPU6 game code, written for a ColdFire, run on the 68000-family core.
// The board carries out the few ColdFire instructions the core does not (MOVEC to the ColdFire
// control registers, cache pushes skipped, the ColdFire exception frame of TRAP, RTE and the
// interrupts) and models the parts of the on-chip register space and of the FPGA the code uses:
// the interrupt controllers and four PITs, three UARTs (UART0 carries the Barbus, which the board
// answers itself when MPU6_BARBUSREPLY is set: reel frames to a reel5 node, display frames to two
// alpha displays), two FPGA ccTalk channels with a small built-in responder (MPU6_CCTALKDEV), an
// I2C clock with its battery, and a 16-character HD44780 LCD in 4-bit mode. The switches and
// door read open unless a developer switch closes them; the board drives no lamps or meters.
// Everything the board reads from the environment is read once, when it is built.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/alpha.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "drivers/reel5.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TMPU6;

// A receive ring: at most Size - 1 bytes; a push into a full ring is lost.
template <int Size> struct Mpu6Ring {
    std::array<uint8_t, Size> bytes{};
    int32_t read = 0, write = 0;
    bool empty() const { return read == write; }
    int count() const { return (write - read + Size) % Size; }
    void clear() { read = write = 0; }
    bool push(uint8_t b)
    {
        const int next = (write + 1) % Size;
        if (next == read)
            return false;
        bytes[static_cast<size_t>(write)] = b;
        write = next;
        return true;
    }
    uint8_t pop()
    {
        if (empty())
            return 0;
        const uint8_t b = bytes[static_cast<size_t>(read)];
        read = (read + 1) % Size;
        return b;
    }
    uint8_t front() const { return empty() ? 0 : bytes[static_cast<size_t>(read)]; }
};

// A zeroed byte block on the heap whose pages the system hands out on first touch, so that a
// board of about 70 MB costs little until the program uses its memory. zero() starts it afresh.
class Mpu6Memory {
public:
    explicit Mpu6Memory(size_t size, uint8_t fill = 0);
    ~Mpu6Memory();
    Mpu6Memory(const Mpu6Memory&) = delete;
    Mpu6Memory& operator=(const Mpu6Memory&) = delete;
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    uint8_t* begin() { return bytes_; }
    uint8_t* end() { return bytes_ + size_; }
    size_t size() const { return size_; }
    void zero();

private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

// One FPGA UART of the ccTalk lines: its registers at base .. base + 5 of the FPGA file.
struct Mpu6FpgaUartChannel {
    uint32_t base = 0;
    Mpu6Ring<512> rx;
    uint8_t control = 0;
    std::array<uint8_t, 64> tx{};
    int32_t txLength = 0;
};

// The environment switches the board acts on, read when it is built.
struct Mpu6Switches {
    int32_t reelHz = 1000;
    int32_t pitDiv = 1, pitRate = 1;
    int32_t barbusReply = 0, reel5 = 1, fdVal = 8;
    int32_t ccTalkDev = 0;
    bool ccTalkNoNote = false;
    int32_t fpgaVer = 0;
    std::optional<uint32_t> doorCol;
    uint32_t doorRows = 0xF;
    int32_t battRaw = 614;
    std::optional<uint32_t> battInt;
    bool forcePresent = false, forceMuxReady = false;
    // Probes: traces print and change nothing; the force switches change what they name.
    int64_t trace = 0;
    std::optional<uint32_t> forceVer;
    bool fpgaUartSkip = false, forceNprm = false;
    std::optional<uint32_t> bp;
    int32_t bpCount = 8;
    std::optional<uint32_t> watchW, watchV;
    std::optional<int64_t> dumpAt;
    std::string ramDump;
    bool catchRunaway = false;
    bool lcdLog = false, vfdLog = false, i2cLog = false, irqLog = false, uartLog = false;
    // Traces of the register files, serial lines and timers: they print and change nothing.
    bool fpgaLog = false, ccTalkLog = false, swLog = false, ioLog = false, pitDbg = false;
    int32_t meterLog = 0; // 1 the reads, 2 the writes too
    // Traces of the instruction step, most of them at program addresses of one reference game.
    std::string findStr;
    bool taskLog = false;
    uint32_t taskBp = 0x101C02;
    bool priv = false, fpgaUartLog = false, montage = false, uartDbg = false, spin = false;
    std::optional<uint32_t> traceAfter;
    int32_t traceN = 400;
    int64_t pcHist = 0, sample = 0;
    bool parkWatch = false, tmrLog = false, muxLog = false, sleepLog = false;
    std::optional<uint32_t> vecDump, stack, rawStk;
    int32_t rawStkN = 1;
    int64_t rawStkAfter = 0;
    int32_t schedLog = 0;
    // Whether any probe of the instruction step is on, and any trace of the register files.
    bool stepProbes = false, accessTraces = false;

    static Mpu6Switches fromEnvironment();
    bool probes() const { return stepProbes; }
};

// The line budgets and last-reported values of the traces and probes, per board: each kind of
// line stops after its count, and a reset does not re-arm it.
struct Mpu6TraceState {
    int32_t fpgaR = 400, fpgaW = 400, fuartR = 2000, fuartW = 2000, meterR = 120, meterW = 400, swR = 200;
    std::vector<uint8_t> ioSeen; // a flag per on-chip offset, made on the first traced write
    int32_t loopbackLines = 3, uartTags = 6, ccTxDumps = 400;
    std::array<std::string, 2> lastVfd;
    std::array<int32_t, 4> pitFires{};
    int32_t pcsrLines = 60;
    uint32_t pit1Evaluations = 0;
    // Probes of the step.
    uint64_t lastFind = UINT64_MAX;
    int32_t charIo = 80, ccMod = 60, task = 40, rte = 4, fpgaCfg = 3, fpgaStatus = 6, fpgaCompare = 6;
    uint32_t lastCcMod = 0, lastMontage = 0, lastGm = 0;
    std::array<std::pair<uint32_t, uint16_t>, 16> recent{};
    uint32_t recentAt = 0;
    bool wasSupervisor = true, dropped = false, gmEntered = false, gmDumped = false;
    std::vector<uint32_t> gmSeen, gameSeen;
    int32_t mgLines = 400, meterLines = 160, traceAfterLeft = -1;
    std::array<int64_t, 6> regions{};
    std::array<int32_t, 5> uartDbg{20, 20, 24, 24, 30};
    int32_t tmrLines = 80, tmrFired = 8, muxChk = 60, muxAlarm = 20, sleepLines = 6, resumeLines = 6,
            wakeLines = 400, schedEnter = 0, schedSwitch = 0, rawStkLeft = 0, rawStkHits = 0, wakes = 0,
            tmrFires = 0;
    bool vecDumped = false, stackDumped = false, traceAfterOn = false;
};

class MPU6 final : public mc68000, public MachineEnv {
public:
    static constexpr uint32_t kFlashSize = 0x600000;
    static constexpr uint32_t kSdramSize = 0x4000000;
    static constexpr uint32_t kOnChipSize = 0x100000;
    static constexpr uint32_t kBatteryRamSize = 0x80000;
    static constexpr uint32_t kSramSize = 0x20000;
    static constexpr uint32_t kFpgaSize = 0x10000;
    static constexpr int kUnhandledReports = 64;
    static constexpr uint32_t kInterruptCycles = 24;

    explicit MPU6(const MachineGlobals& table);

    // One step under the debugger's run state (0 runs, 1 steps once and halts, 5 resets, 6
    // resumes; the stopped states run nothing and return 0).
    uint32_t execute() override;
    // Hands the opcodes the step carries out the ColdFire way to the board; after the core's
    // first reset has set its table.
    void installColdFireOps();

    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return busReadData8(a, 0); }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return busReadData16(a, 0); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return busReadData32(a, 0); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override;
    // The core's fetch without its second virtual call: the step fetches once per instruction.
    uint16_t fetchOpcode() override;
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override;
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override;
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override;
    uint8_t busReadData8(uint32_t a, uint32_t cs) override;
    uint16_t busReadData16(uint32_t a, uint32_t cs) override;
    uint32_t busReadData32(uint32_t a, uint32_t cs) override;
    // What a read would return, leaving rings, I2C and flags as they are.
    uint8_t peek8(uint32_t address) override;

    uint32_t fpgaRead(uint32_t offset, int width, bool peek = false);
    void fpgaWrite(uint32_t offset, int width, uint32_t value);
    uint32_t peripheralRead(uint32_t offset, int width, bool peek = false);
    void peripheralWrite(uint32_t offset, int width, uint32_t value);

    // Answers the Barbus frame the program sent on UART0.
    void barbusFrame();
    // Frames a reply with the Barbus CRC into the UART0 receive ring.
    void barbusSend(const uint8_t* payload, int n);
    static uint16_t barbusCrc(const uint8_t* bytes, int n);
    void ccTalkTransmit(Mpu6FpgaUartChannel& channel);
    // The built-in responder; returns the reply's length, 0 for none.
    int ccTalkRespond(const uint8_t* frame, uint8_t* reply) const;

    void lcdWrite(int rs, uint8_t byte);
    // The 16 visible LCD characters and a terminating zero.
    void textDisplay(char* out) const;
    void watchWrite(uint32_t address, uint32_t value, int width);

    // The power-on devices and memories; hard_reset's part of the board.
    void resetBoard();
    // The reset hook of the host: the reel node, the present flags and the reel set.
    void resetReels();
    // Counts per step instead of to the next expiry; the interrupt times are the same.
    void countPitsEveryStep(bool on) { pitEager_ = on || !lazyPitsAllowed(); }
    uint64_t steps() const { return stepNo_; }
    // Cycles since the board was built, for the clock (the driver's counter wraps).
    uint64_t cycles() const { return cycles64_; }
    void addCycles(uint32_t c);
    // The PIT n counter as the program would read it now.
    uint16_t pitCounter(int n);

    std::array<alpha, 2> display{};
    led seg7;
    reels reel;
    reel5 reelNode;
    int32_t reelTick = 0;
    std::array<uint8_t, 256> present{};
    meters meter;
    lamps lamp;
    uint16_t output = 0;

    // The LCD.
    std::array<uint8_t, 128> lcdMem{};
    int32_t lcdAddr = 0;
    uint8_t lcdRs = 0, lcdEHigh = 0, lcd4Bit = 0, lcdPending = 0, lcdNibble = 0;
    int32_t lcdWrites = 0;

    std::array<uint8_t, 3> txEnabled{};
    std::array<std::array<uint8_t, 64>, 3> capture{};
    std::array<int32_t, 3> captureCount{};
    std::array<Mpu6FpgaUartChannel, 2> cc{};
    uint8_t loopback = 0;
    Mpu6Ring<512> uart0Rx;
    Mpu6Ring<64> uart2Rx;
    std::array<uint8_t, 64> barbusTx{};
    int32_t barbusLength = 0;
    int32_t displayMessages = 0;

    uint32_t cacr = 0, acr0 = 0, acr1 = 0, rambar0 = 0, rambar1 = 0, mbar = 0;
    uint32_t unhandled = 0;

    // The memories, about 70 MB, on the heap.
    Mpu6Memory flash{kFlashSize, 0xFF};
    Mpu6Memory sdram{kSdramSize};
    Mpu6Memory onchip{kOnChipSize};
    Mpu6Memory batteryRam{kBatteryRamSize + 4};
    Mpu6Memory sram{kSramSize + 4};
    Mpu6Memory fpga{kFpgaSize + 4};

    // I2C and the clock behind it; the clock's base, last sample and battery are this board's.
    uint8_t i2cIrq = 0, i2cW1 = 0, i2cW2 = 0;
    int32_t i2cIndex = 0;
    std::optional<uint32_t> clockBase;
    uint32_t clockLast = 0;

    // Bytes the ROM files filled; the flash image past them holds no program.
    uint32_t romLength = 0;
    Mpu6Switches sw;
    std::array<int32_t, 4> pitDivider{};
    TMPU6* parent = nullptr;
    // Set when a probe halted the machine; the reason is on the standard error stream.
    std::string haltReason;

private:
    // One step of the machine: reel tick, the PITs, at most one interrupt, or one instruction.
    // Defined inline where execute uses it: the step is the board's hot path.
    uint32_t stepMachine();
    // A step in any run state but running.
    uint32_t executeHeld();
    uint8_t mapRead8(uint32_t a, bool peek);
    uint32_t readWide(uint32_t a, int width, bool peek);
    void write(uint32_t a, int width, uint32_t value);
    uint8_t fpgaReadByte(uint32_t o, bool peek);
    bool ccTalkAccess(uint32_t o, bool write, uint8_t value, uint8_t& result, bool peek);
    void uartCommand(int uart, uint8_t v);
    void uartTransmit(int uart, uint8_t v);
    void lcdPortWrite(uint32_t o, uint8_t v);
    uint8_t i2cDataRead(bool peek);
    void pitControlWrite(int n, uint32_t o, int width);
    void reelService();
    // Brings PIT n's counter in the register file up to this step.
    void syncPit(int n);
    void countPits();
    void firePit(int n);
    void planPit(int n);
    bool takeInterrupt();
    void deliver(uint32_t level, uint32_t vector, uint32_t handler);
    bool lazyPitsAllowed() const { return sw.pitDiv == 1 && sw.pitRate == 1; }
    uint32_t coldFireStep(uint16_t op);
    // The core's handler for MOVEC, RTE, TRAP, the A and F lines and its illegal opcodes.
    static void coldFireOp(mc68000& core);
    // True when a probe halted the machine before the instruction.
    bool runProbes(uint16_t op);
    void halt(const std::string& reason);
    uint32_t onchipLong(uint32_t o) const;
    // The traces (tmpu6trace.cpp); each prints and changes no machine state.
    void traceFpgaRead(uint32_t o, int width, uint32_t value, bool stored);
    void traceFpgaWrite(uint32_t o, int width, uint32_t value, bool channel);
    void traceOnchipWrite(uint32_t o, int width, uint32_t value);
    void traceCaptureDump(int uart);
    void traceLoopback();
    void traceBarbusQuery(const uint8_t* f, int n, uint32_t command, int count, int data);
    void traceBarbusReply(const char* tag, const uint8_t* bytes, int n);
    void traceDisplay(int n, const uint8_t* data, int count);
    void traceCcTalk(const Mpu6FpgaUartChannel& ch, const uint8_t* reply, int n);
    void traceInterrupt(int source, uint32_t vector, uint32_t level, uint32_t handler, uint32_t extra);
    void tracePitFire(int n);
    void tracePitControl(int n, int width, uint32_t value);
    void tracePitEligible(uint8_t control, uint32_t level);
    void traceStep(uint16_t op);

    uint64_t stepNo_ = 0;
    uint64_t cycles64_ = 0;
    // The UART0 and UART2 interrupt-mask bytes ORed: no UART can interrupt while it is 0.
    uint8_t uartIrqMasks_ = 0;
    // The core's MOVEC handlers (0x4E7A, 0x4E7B), for control registers the board keeps no copy of.
    std::array<m68k_handler, 2> coreMovec_{&m68kIllegal, &m68kIllegal};
    int32_t reelPeriod_ = 66000;
    bool pitEager_ = false;
    // Lazy PITs: the counter value at pitBase_ and the step of the next expiry.
    std::array<uint16_t, 4> pitValue_{};
    std::array<uint64_t, 4> pitBase_{};
    std::array<uint64_t, 4> pitFire_{};
    uint64_t nextPit_ = UINT64_MAX;
    uint8_t pitFlagged_ = 0;
    // Probe counters, per board.
    int64_t traceLeft_ = 0;
    int32_t bpLeft_ = 0, forceVerLeft_ = 3, skipLeft_ = 3, nprmLeft_ = 4, watchWLeft_ = 200, watchVLeft_ = 60;
    std::array<int32_t, 4> irqLogLeft_{40, 40, 80, 20};
    int32_t i2cLogLeft_ = 140;
    std::string lastLcdText_;
    Mpu6TraceState trace_;
};

class TMPU6 final : public TSystem, public MachineEnv {
public:
    static constexpr int32_t kClock = 66000000;

    TMPU6(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
          const MachineGlobals& table);
    ~TMPU6() override = default;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.peek8(address); }
    void pokeByte(uint32_t address, uint8_t value) override { board.busWrite8(address, value, 0); }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int, int&, int&) override { return false; }

    uint32_t step() { return board.execute(); }
    // Concatenates the files in list order into the 6 MB flash image; returns the bytes taken.
    uint32_t loadRomFiles(const std::vector<std::string>& files);
    // Problems met while loading (files that did not open, images cut at 6 MB), one line each.
    std::vector<std::string> loadProblems;

    MPU6 board;
};

// Builds the machine the way the loader does, up to but not including load_intelhex and
// hard_reset: the clock, the step and batch, what the board shows and its RAM file buffer.
BoardWiring configureMpu6(TMPU6& driver);
