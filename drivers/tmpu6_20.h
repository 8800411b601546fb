#pragma once
// The MPU6 machine: a ColdFire MCF5372 at 80 MHz with an 8 MiB program ROM and 512 KiB of
// battery-backed RAM in one flat array, and an FPGA at 0xC0000000 holding the board's own
// registers (interrupt status, key rows, SEC meter lines, the serial ports' register blocks).
// Lamps, LED digits, displays, reels and most buttons sit on node units of the Barbus, which the
// program drives through the ColdFire's UART 0; the board hands each finished frame to its bus
// and feeds the unit's reply back into the UART. A clock and supervisor chip answers on the I2C
// bus. `TMPU6_20` is the driver; it owns the board by value and is owned by the machine host.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mcf5372.h"
#include "devices/barbus6.h"
#include "devices/cctalk.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"
#include "devices/datapak.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "drivers/mpu6diag.h"
#include "drivers/mpu6serial.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMPU6_20;
class Sample;
class Z20Mpu5Snd;
struct Z20CabinetEffects;

// The note recycler's state as the ".rc" file keeps it: one text line "RC1" and seven numbers,
// then the stored notes.
struct Mpu6RecyclerRecord {
    static constexpr int kMaxNotes = 30;
    uint8_t route = 0;
    uint16_t value = 0;
    bool enabled = false;
    uint8_t channel = 0;
    int32_t level = 0, capacity = 0, dispensed = 0;
    std::vector<uint8_t> notes;

    std::string format() const;
    // False, with the record unchanged, when the text is not a whole record: the first word must
    // be "RC1", every number present and in range, and at most 30 notes stored.
    bool parse(std::string_view text);
};

class MPU6_20 final : public mcf5372, public MachineEnv {
public:
    static constexpr uint32_t kClock = 80000000;
    static constexpr uint32_t kRomSize = 0x800000;
    static constexpr uint32_t kRamSize = 0x80000;
    static constexpr uint32_t kMemSize = kRomSize + kRamSize;
    static constexpr uint32_t kRomBase = 0x100000;
    static constexpr uint32_t kFpgaBase = 0xC0000000;
    static constexpr int32_t kReelTick = 100000;
    static constexpr int32_t kSoundTick = 120000;
    static constexpr int kLampCount = 560;
    static constexpr int kCoinLamps = 544;
    static constexpr int kNoteLamps = 528;
    static constexpr uint64_t kSecondsTo1970 = 2208988800ull;
    static constexpr uint8_t kClockAddress = 0x02;
    // Chip-select numbers as the core hands them over.
    enum : uint32_t { kCsSram = 0, kCsRom = 1, kCsRam1 = 2, kCsRam2 = 3, kCsFpga = 4 };

    explicit MPU6_20(const MachineGlobals& table);
    ~MPU6_20() override;

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t a, uint32_t cs) override;
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override;
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override;
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override;
    uint8_t busReadData8(uint32_t a, uint32_t cs) override;
    uint16_t busReadData16(uint32_t a, uint32_t cs) override;
    uint32_t busReadData32(uint32_t a, uint32_t cs) override;
    void mbusWriteData(uint8_t address, uint8_t index, uint8_t data) override;
    void mbusReadData(uint8_t address, uint8_t index, uint8_t& data) override;
    void onResetOpcode() override;
    void portOutput6(uint8_t pins, uint8_t changed, int port) override;
    void portOutput9(uint8_t pins, uint8_t changed, int port) override;
    void portOutput10(uint8_t pins, uint8_t changed, int port) override;
    uint32_t idleBudget() override;
    void advanceDevices(uint32_t ticks) override;
    void memoryWindow(uint32_t cs, uint32_t pageBase, PageEntry& entry) override;

    // One instruction with the housekeeping before it and the devices after it: bus ticks.
    uint32_t step();
    // The devices' service after an instruction of `cycles` bus ticks.
    void perStepDevices(uint32_t cycles);
    // Steps through the block runner until the cycle total has moved `budget` past `start`.
    void runBatch(uint32_t start, uint32_t budget, int32_t& steps, uint32_t& total);
    void hardReset();
    // ROM placement of the listed files; returns the bytes read. Files that do not open are
    // skipped and keep their position; problems are appended one line each.
    uint32_t loadRom(const std::vector<std::string>& files, std::vector<std::string>* problems = nullptr);
    // The vector copy and both ROM scans, after the ROM bytes are in place.
    void scanRom(uint32_t bytes);
    // The RAM from the base name's ".ram" file; zero when it is absent or empty. False when the
    // file exists but could not be taken (the RAM is then zero and `problem` says why).
    bool loadRam(const std::string& base, std::string* problem = nullptr);

    // One finished frame of UART 0 for the Barbus.
    void barbusFrame(const uint8_t* frame, int length);
    // Host input numbers 480-527 to reel-unit buttons: node 0-9, button 0-2.
    static bool inputToNodeButton(int input, int& node, int& button);
    // The reel units' coils to the reel bank, and their home optos back; every 100,000 cycles.
    void reelTick();
    // Lamp word of row 0-2 of the one-reel unit at an id (red << 24 | green << 16 | blue << 8 |
    // level); false unless that id's reel slot holds such a unit.
    bool reelUnitLampWord(int unit, int row, uint32_t& word) const;
    // The AWDS unit's 160 data bytes; null until a frame has made the unit.
    const uint8_t* awdsData() const;
    // The AWDS unit's C1 byte and its count of data changes; false until a frame has made it.
    bool awdsStatus(uint8_t& c1, uint32_t& state) const;
    // Whether recomputing the interrupt lines would change them.
    bool interruptLinesSettled() const;
    void updateInterruptLines();
    // The key row the FPGA returns for `keySel`.
    uint8_t keyRow() const;
    // Host time in whole seconds since 1970 as the clock source gives it.
    int64_t hostTime() const { return clockSource ? clockSource() : 0; }
    // A coin of the acceptor's table (1-16) or a note of the validator's as ccTalk events; true
    // whatever the device made of it, as the cabinet's entry hooks expect.
    bool insertCoin(int coin);
    bool insertNote(int note);
    // A byte the core's UART n (0-2) has sent: the Barbus hears itself, UART 2 is the datapak.
    void coreUartTx(int n, uint8_t byte);
    void datapakReply(uint8_t byte);
    // The ccTalk device on FPGA UART n (1 coin acceptor, 2 hopper 1, 3 note validator), or null.
    Z20CcTalkDevice* uartDevice(int n) const;

    // The SSI converter: stereo frames in, mono samples at the host's rate out.
    struct SsiDac {
        static constexpr uint32_t kRing = 16384;
        int32_t rate = 0;
        uint64_t k = 0;
        uint64_t t0 = 0, t1 = 0;
        int32_t v0 = 0, v1 = 0;
        bool on = false;
        std::vector<int16_t> ring;
        uint32_t rd = 0, wr = 0;
        bool primed = false;
        uint64_t made = 0, under = 0, dropped = 0;
        int16_t last = 0;
        uint32_t buffered() const { return wr - rd; }
    };
    void ssiFrame(int16_t left, int16_t right, bool enabled, uint64_t time);
    // Adds n samples at rate R into the host's mix; returns n, or 0 when the converter is off.
    int ssiPull(int32_t* mix, int n, int32_t rate);
    // The snooping path's view of the program's writes into the sound table in SRAM.
    void snoopSoundByte(uint32_t address, uint8_t value);
    void snoopSoundWord(uint32_t address, uint16_t value);
    void soundTick();
    // The sample rate a sound table's rate code asks for.
    static int snoopRate(uint8_t code);
    // The engine's tune player the snooping path drives; null on the SSI path or without an
    // engine.
    Z20Mpu5Snd* snoopEngine() const;
    // The character at an LCD position: 0-15 line 1, 16-31 line 2; -1 outside.
    int lcdChar(int position) const;
    // A byte as the program's own reads would decode it, without any of their side effects: the
    // SRAM, the ROM and RAM behind their chip selects; 0 elsewhere.
    uint8_t inspect8(uint32_t address) const;
    // The diagnostics with switches of the caller's (a test's); the process's are taken at
    // construction.
    void useSwitches(const Mpu6DevSwitches& switches);
    Mpu6Diagnostics* diagnostics() { return diag_.get(); }

    // Memory: ROM at 0, RAM at 0x800000; each byte beyond the array reads 0.
    uint8_t* rom() { return mem.data(); }
    uint8_t* ram() { return mem.data() + kRomSize; }
    uint8_t memByte(uint64_t offset) const { return offset < kMemSize ? mem[offset] : 0; }

    ZSTATE_WIRED TMPU6_20* parent = nullptr;
    Z20Lamps lamps;
    Z20Led led;
    Z20Reels reels;
    // Its units are saved as the list of their unit codes, then each unit's fields; a load
    // rebuilds the list (drivers/mpu6units.h).
    ZSTATE_STEP("savestate_steps::mpu6BarbusUnits") Z20Mpu6Barbus bus;
    uint32_t busUnits = 0;
    // The reel and Mux units by id, into the bus's list; a Mux id's first unit keeps the slot.
    ZSTATE_NOT_SAVED std::array<Z20Reel5*, 8> reelUnit{};
    ZSTATE_NOT_SAVED std::array<Z20BarbusDevice*, 8> muxUnit{};
    ZSTATE_NOT_SAVED Z20BarbusDevice* awdsUnit = nullptr;
    // Told the AWDS unit's data bytes once a frame has made it: they stay put while the board
    // lives, so the host may keep the pointer.
    ZSTATE_NOT_SAVED std::function<void(const uint8_t* data)> awdsMade;
    Z20Mux6Flashes nodeFlash;
    Z20Sec sec;
    // The SEC unit's reset flag and line-low flag as the FPGA keeps them.
    uint8_t secResetFlag = 0, secLineLow = 0;
    int32_t coinTable = 0;
    std::array<int32_t, 2> hopperType{1, 1};
    int32_t coinType = 1;
    int32_t noteTable = 0;
    int32_t noteType = 1;
    // The ccTalk line and the coin acceptor on it (saved with the line, by its class).
    Z20CcTalkBus ccBus;
    ZSTATE_WIRED std::unique_ptr<Z20CcTalkHopper> hopper1, hopper2;
    ZSTATE_WIRED std::unique_ptr<Z20CcTalkCoin> coin;
    ZSTATE_WIRED std::unique_ptr<Z20CcTalkNote> note;
    Z20Datapak datapak;
    uint8_t pakFlag = 0, pakByte = 0;
    Z20Mpu6Uarts uarts;
    Z20Hd44780 lcd;
    Mpu6RecyclerRecord recycler;
    // The program ROM (the game's files) and the battery RAM after it: only the RAM is saved.
    ZSTATE_RAM("8388608,524288") std::vector<uint8_t> mem = std::vector<uint8_t>(kMemSize, 0);
    uint32_t romEnd = kRomBase;
    int32_t reelAcc = 0;
    int32_t soundAcc = 0;
    uint8_t irqStatus = 0;
    uint8_t keySel = 0;
    uint8_t last08 = 0, last03 = 0;
    uint16_t irqMask = 0;
    std::array<uint16_t, 4> sndR{}, sndL{};
    uint32_t soundBase = 0;
    int32_t muxLampNext = 64;
    uint64_t i2cClock = 0;
    uint32_t i2cPtr = 0;
    uint8_t door = 0;
    uint8_t stopReason = 0;
    uint8_t stopOnBusError = 0;
    int32_t desBits = 0;
    int32_t protocol = 0;
    int32_t tag51 = 0, tag72 = 0;
    std::array<int32_t, 9> jumpers{};
    uint8_t reelBounce = 1;
    // The machine's cabinet effects (reel sounds); null without them.
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    // Seconds since 1970 of the host's clock; the loader installs it.
    ZSTATE_NOT_SAVED std::function<int64_t()> clockSource;
    int64_t mspClockOffset = 0;
    std::array<uint8_t, 4> mspReg{};
    uint32_t barbusMsgs = 0, barbusReplies = 0;
    uint32_t busErrors = 0, fpgaUnknown = 0;
    uint32_t beAddr = 0, bePc = 0;
    int32_t beCs = 0;
    char beKind = 0;
    uint32_t fuAddr = 0;
    char fuKind = 0;
    uint32_t nodeUnknown = 0;
    uint8_t nodeUnknownAddr = 0;
    SsiDac dac;
    uint32_t sndPlays = 0;
    std::array<uint32_t, 3> coreTx{};
    std::array<uint32_t, 4> uartTxW{}, ccTx{}, ccRx{};
    uint64_t cycles64 = 0;
    uint64_t sliceEnd = UINT64_MAX;
    uint8_t memZero = 0;
    // Switches read when the board is built: the clock device's developer mode, the I2C log.
    ZSTATE_NOT_SAVED bool mspDev = false, i2cLog = false, noQuietSteps = false;
    // The SSI path, unless the snooping path was asked for when the board was built.
    ZSTATE_NOT_SAVED bool dacOn = true;
    // The machine's sampled-sound engine, which plays the snooping path's tunes and is saved with
    // the machine; null when the machine has none.
    ZSTATE_WIRED Sample* sound = nullptr;
    // Where a profile window adds each step's cycles; null while none is open.
    ZSTATE_NOT_SAVED uint64_t* fprofCycles = nullptr;

private:
    struct ReplyToUart final : Z20BarbusReplySink {
        MPU6_20* board = nullptr;
        void barbusReply(const uint8_t* frame, int length) override;
    };
    ZSTATE_NOT_SAVED ReplyToUart replies_;

    void housekeeping();
    void busError(uint32_t address, uint32_t cs, char kind);
    void fpgaUnrecognised(uint32_t address, char kind);
    uint8_t fpgaRead8(uint32_t address);
    void fpgaWrite(uint32_t address, uint32_t value, int size);
    void fpgaSync();
    void secControl(uint8_t value);
    // Offset of a program or data read, or kMemSize + 1 for none (the SRAM reads 0).
    uint64_t readOffset(uint32_t a, uint32_t cs) const;
    uint32_t readMem(uint64_t offset, int size) const;
    void writeMem(uint64_t offset, uint32_t value, int size);
    uint32_t readProgram(uint32_t a, uint32_t cs, int size, char kind);
    uint32_t readData(uint32_t a, uint32_t cs, int size, char kind);
    void write(uint32_t a, uint32_t v, uint32_t cs, int size);
    bool uartFrameReady() const;
    void configureCcTalk();
    void ccTalkTraffic();
    void computeInterruptLines(uint8_t& status, uint32_t& request) const;
    void dacFill(uint64_t time, bool hold);
    void ssiLogs(int16_t left, int16_t right);
    bool serialBusy() const;
    uint32_t serialBudget() const;

    // The diagnostics' own state, which belongs to this board; the switches are the process's.
    ZSTATE_NOT_SAVED std::unique_ptr<Mpu6Diagnostics> diag_;
    ZSTATE_NOT_SAVED const Mpu6DevSwitches* switches_ = nullptr;
    // The one flag the step tests with every switch off.
    ZSTATE_NOT_SAVED bool diagStep_ = false, diagHash_ = false;
    // Sound logs: the last table bytes seen per channel, the SSI second's peak.
    ZSTATE_NOT_SAVED std::array<uint8_t, 4> sndTabPlay_{};
    ZSTATE_NOT_SAVED std::array<uint64_t, 4> sndTabLevels_{};
    ZSTATE_NOT_SAVED int32_t ssiPeak_ = 0;
    ZSTATE_NOT_SAVED uint64_t ssiSecond_ = 0, ssiFramesAt_ = 0, ssiUnderAt_ = 0;
};

class TMPU6_20 final : public TSystem, public MachineEnv {
public:
    static constexpr int32_t kClock = static_cast<int32_t>(MPU6_20::kClock);

    TMPU6_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
             const MachineGlobals& table);
    ~TMPU6_20() override = default;

    void load_intelhex() override;
    void hard_reset() override { board.hardReset(); }
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.ram()[address & (MPU6_20::kRamSize - 1)]; }
    void pokeByte(uint32_t address, uint8_t value) override
    {
        board.ram()[address & (MPU6_20::kRamSize - 1)] = value;
    }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override
    {
        return MPU6_20::inputToNodeButton(lamp, reel, row);
    }

    // One board step added to the cycle total.
    uint32_t step()
    {
        const uint32_t c = board.step();
        Total_cycles += c;
        return c;
    }
    // Problems met while loading (files that did not open or did not fit), one line each.
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;
    ZSTATE_NOT_SAVED bool noQuiet = false;

    MPU6_20 board;
};

struct Mpu6Options {
    // Layout header tags; empty when the game has no readable layout.
    std::function<bool(int tag)> hasTag;
    std::function<int(int tag, int fallback)> tag;
    std::function<bool(int tag)> hasArrayTag;
    std::function<int(int tag, int index, int fallback)> arrayTag;
    int32_t protocol = 0;
    bool reelBounce = true;
    // Seconds since 1970 at power-on; the clock source adds machine time to it.
    int64_t clockStart = 0;
    Z20CabinetEffects* effects = nullptr; // the reels' stepper sounds; null: silent reels
    Sample* sound = nullptr;              // the snooping path's engine; null: the machine's
};

// Builds the machine in the loader's order, up to but not including load_intelhex and
// hard_reset: the clock, the layout's options, the step and batch and what the board shows.
BoardWiring configureMpu6_20(TMPU6_20& driver, const Mpu6Options& options);
