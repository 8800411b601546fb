#pragma once
// The SCORPION5 machine (ADDER5 with its video board): a ColdFire 5206e at 40 MHz with 16 MB of
// program ROM on chip select 0, a DUART on chip select 1, 64 KB of RAM, the byte I/O registers,
// the two video chips' registers and a second DUART on chip select 2, and the selected video
// chip's memory on chip select 3. The I2C devices (clock, watchdog, EEPROMs, RGB LEDs, volume)
// hang on the core's own bus controller. The board never raises a bus error in the processor: it
// counts and records the access. `TSCORPION5_20` is the driver; it holds the board by value.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mcf5206e.h"
#include "devices/betcomvfd.h"
#include "devices/bfmalpha.h"
#include "devices/bfmdotvfd.h"
#include "devices/bfmvfdshift.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "drivers/scorpion5i2c.h"
#include "drivers/scorpion5ygv.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSCORPION5_20;
class Z20Ymz280b;

// The random-number responder on DUART2 channel B: a free-running frame of four marker bytes,
// four random bytes and a zero, sent twice as fast for four feeds after each request.
struct Z20Sc5Rng {
    ZSTATE_RANGE(0, 8) uint8_t idx = 0;
    std::array<uint8_t, 16> buf{};
    uint8_t left = 0;
    // The responder's own seed, in use until the loader points `rng` at the ccTalk bus's.
    uint32_t ownRng = 0x5C05;
    ZSTATE_WIRED uint32_t* rng = nullptr;

    uint8_t draw();
};
struct Z20CabinetEffects;

class SCORPION5_20 final : public mcf5206e, public MachineEnv {
public:
    static constexpr uint32_t kClock = 40000000;
    static constexpr uint32_t kRomBytes = 1u << 24;
    static constexpr uint32_t kRamBytes = 0x10000;
    static constexpr int32_t kFrameCycles = 50000;
    static constexpr int32_t kTickCycles = 40960;
    static constexpr int32_t kVblankCycles = 50000;
    static constexpr int32_t kAuxDebounce = 60000;
    static constexpr int kAuxSegment = 256;
    static constexpr int kHostLamps = 544;

    explicit SCORPION5_20(const MachineGlobals& table);
    ~SCORPION5_20() override;

    uint32_t execute() override;
    // Clocks the board's devices by the cycles of one step.
    void clockDevices(uint32_t cycles);
    void boardReset(int mode);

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
    // The stored byte: ROM, RAM and video memory; the devices' registers are not read (that
    // would pop the DUART's FIFO or a chip's status).
    uint8_t peek8(uint32_t address) override;

    uint8_t* provideFetchPage(uint32_t page, uint32_t cs) override;
    void provideDataPage(uint32_t page, uint32_t cs, uint8_t*& read, uint8_t*& word, uint8_t*& byte,
                         bool& watched) override;
    void onPendingCycles(uint32_t cycles) override;

    void mbusAddressByte(uint8_t address, uint8_t rw, bool& ack) override;
    void mbusStart() override { i2c.start(); }
    void mbusStop(uint8_t address, uint8_t rw) override;
    void mbusWriteData(uint8_t address, uint8_t index, uint8_t data) override;
    void mbusReadData(uint8_t address, uint8_t index, uint8_t& data) override;
    uint8_t readParallelPort(uint8_t in) override;

    // The byte I/O registers of chip select 2 (offset from its base).
    uint8_t readIo(uint32_t offset);
    void writeIo(uint32_t offset, uint8_t value);
    // Sets or clears auxiliary output bit b (0-4); shown after the debounce.
    void setAux(int bit, bool on);
    Z20Ygv& selectedYgv() { return ygvSelect ? ygv2 : ygv1; }
    // The host's frame query.
    bool takeFrame(int& chip, const uint32_t*& pixels, int& frameWidth, int& frameHeight);
    // The status line: time, program counter, bus errors and counters.
    std::string statusText() const;
    // The first VFD line's control register (chip select 2, 0x0202F0).
    void writeVfdControl(uint8_t value);
    // Reel r (0-5) takes a drive pattern.
    void driveReel(int r, uint8_t pattern);
    // The reels' settle and bounce step, every 50,000 cycles while a reel moves or settles.
    bool settleReels();
    Z20Ymz280b& ymz() const;
    // The host's coin (acceptor coin 1-16) and note entries; false when nothing was taken.
    bool insertCoin(int coin);
    bool insertNote(int note);
    // Gives the ccTalk line's waiting reply byte and the responder's bytes to their DUART channels.
    void feedSerial();

    // Runs the board until the driver's cycle count has advanced by `cycles` from `start` or the
    // step counter passes its limit, instructions back to back inside quiet windows: spans in
    // which no device can need the processor, clocked once at their end.
    void runBatched(uint32_t start, int32_t cycles, int32_t& steps);
    // The cycles the next window may run, 0 when the next step must clock every device; a zero
    // is counted by its reason.
    uint32_t quietWindow();
    // The speed log's counters: instructions run inside windows, steps that clocked every
    // device, and the reasons windows ended or could not open (indices as the log prints them).
    static constexpr int kReasons = 24;
    enum QuietReason : int {
        kEndedByAccess = 0,
        kWindowUsed = 1,
        kStoppingOrStopped = 2,
        kModulesBusy = 3,
        kLampWord = 5,
        kResponderReady = 6,
        kReplyWaiting = 7,
        kInterruptPending = 8,
        kNotPositive = 9,
        kEndedOtherwise = 20,
    };
    ZSTATE_NOT_SAVED uint64_t quietSteps = 0, fullSteps = 0;
    ZSTATE_NOT_SAVED std::array<uint64_t, kReasons> reasons{};

    int32_t lastCoin = 0;
    ZSTATE_WIRED TSCORPION5_20* parent = nullptr;
    Z20BfmDotVfd vfd1, vfd2;
    Z20BfmAlpha alpha;
    // The first VFD line's receiver; `resetSeen` is set when the enable drops after activity.
    Z20BfmVfdShift shift;
    Z20BetcomVfd betcom;
    Z20Led led;
    Z20Reels reels;
    Z20Lamps lamps;
    Z20Duart68681 duart1, duart2;
    Z20Sec sec;
    // ccTalk device options from the layout: the acceptor's and validator's tables, and the
    // model of each device.
    int32_t coinTable = 0;
    std::array<int32_t, 2> hopperType{1, 1};
    int32_t coinType = 1;
    int32_t noteTable = 0;
    int32_t noteType = 1;
    // Declared before its devices: they leave it as they go.
    Z20CcTalkBus bus;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper1;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper2;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkCoin> coin;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkNote> note;
    Z20Datapak datapak;
    std::array<int32_t, 2> vblankLeft{};
    Z20Ygv ygv1, ygv2;
    Z20YgvVideoQueue videoQueue;
    Z20Sc5Rng rng;
    Z20Scorpion5I2C i2c;
    // The game's program: a checksum in the constants pass, never saved.
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomBytes, 0);
    ZSTATE_RAM("0,65536") std::vector<uint8_t> ram = std::vector<uint8_t>(kRamBytes, 0);
    uint32_t romSize = 0;
    uint8_t door = 0;
    uint8_t tick = 0;
    ZSTATE_RANGE(0, 15) int32_t strobe = 0;
    int32_t strobeAcc = 0;
    int32_t frameAcc = 0;
    uint8_t lastVfdCtl = 0, lastSecCtl = 0;
    // The second VFD line's receiver.
    int32_t vfd2Clk = 0, vfd2Count = 0;
    uint8_t vfd2Shift = 0;
    // The dot VFDs follow their line's enable: a drop resets a running one.
    uint8_t vfd1Running = 0, vfd2Running = 0;
    std::array<uint8_t, 4> reelPat{};
    uint8_t reel1Bits = 0;
    uint8_t ygvSelect = 0;
    uint8_t vcn = 3;
    int32_t vcnTime = 0, hi2Time = 0;
    uint8_t stopReason = 0;
    uint8_t stopOnBusError = 0;
    int32_t ledMode = 0, alphaType = 0, desBits = 0, protocol = 0;
    std::array<int32_t, 4> ygvSize{600, 800, 600, 800};
    uint8_t reelBounce = 1;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    // DIP banks and key codes of the game's configuration.
    uint8_t dip1 = 0, dip2 = 0, percentKey = 0;
    uint32_t busErrors = 0, unmapped = 0;
    uint32_t accAddr = 0;
    int32_t accCs = 0, accSize = 0;
    char accKind = '-';
    uint32_t beAddr = 0, bePc = 0;
    int32_t beCs = 0, beSize = 0;
    char beKind = '-';
    uint64_t interrupts = 0;

private:
    void record(uint32_t address, uint32_t cs, int bits, char kind);
    void busError();
    uint32_t offsetIn(uint32_t address, uint32_t cs) const;
    uint32_t ramRead(uint32_t offset, int size) const;
    void ramWrite(uint32_t offset, int size, uint32_t value);
    uint32_t romRead(uint32_t offset, int size) const;
    uint8_t readDuart1(uint32_t offset, int bits);
    // The instruction fetches of every width: ROM alone, all ones and a bus error elsewhere.
    uint32_t programRead(uint32_t a, uint32_t cs, int bytes);
    // The 16- and 32-bit data writes.
    void wideWrite(uint32_t a, uint32_t v, uint32_t cs, int bytes);
    // The 16- and 32-bit data reads.
    uint32_t wideRead(uint32_t a, uint32_t cs, int bytes);
    void writeLampMask(int index, uint8_t value);
    void pushFrame(Z20Ygv& chip) { videoQueue.push(chip); }
    uint32_t pc() const { return m68k_cpu.ppc; }
    void handBack();
    void writeSecControl(uint8_t value);
    void updateDuart1Inputs();
    void duart1OutputChanged();
    void vfdByte(uint8_t byte);
    void configureCcTalk(int mode);
    void rngRequest(uint8_t byte);
    void rngFeed();
    void tickSerial(int32_t cycles);
    void enterBatch();
    void leaveBatch();
    bool interruptWanted() const;
    void speedLog();
    ZSTATE_NOT_SAVED uint32_t speedLogAt = 0;
    uint32_t now() const;

    ZSTATE_NOT_SAVED mutable std::unique_ptr<Z20Ymz280b> ownYmz;
};

class TSCORPION5_20 final : public TSystem, public MachineEnv {
public:
    static constexpr uint32_t kClock = SCORPION5_20::kClock;

    TSCORPION5_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                  const MachineGlobals& table);

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.ram[address & 0xFFFF]; }
    void pokeByte(uint32_t address, uint8_t value) override { board.ram[address & 0xFFFF] = value; }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // One step: a requested reset, then one instruction with its device clocking.
    uint32_t step();
    // Places the listed files: one linearly, several as odd/even byte pairs of consecutive MBs.
    uint32_t loadRomFiles(const std::vector<std::string>& files);
    // The NVRAM files beside the game: "ram", "eep" and "e2p" after base (the game path + ".").
    void loadNvram(const std::string& gamePathWithoutExtension);
    // The two EEPROM files alone (base + ".eep", ".e2p"): the machine host keeps the RAM file.
    void loadEeproms(const std::string& base);
    // Writes each EEPROM image once it was written since loading; false when a write failed.
    bool saveEeproms(const std::string& base, std::string* problem = nullptr);
    // The EEPROMs and the RAM file beside the base loadNvram was given.
    bool saveNvramFiles(std::string* problem = nullptr);
    // Lines about what loading met (missing or oversized files).
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;

    bool adder5 = false;
    uint64_t runCycles = 0;
    ZSTATE_NOT_SAVED std::string nvramBase;
    SCORPION5_20 board;
};

// What the loader reads from the game for the board: layout header tags, the video board's
// screens and the game's settings.
struct Scorpion5Options {
    struct Screen {
        int number = 0, width = 0, height = 0;
    };
    std::function<int(int tag, int fallback)> layoutTag;                 // empty: no layout
    std::function<int(int tag, int index, int fallback)> layoutTagArray; // fallback when absent
    std::vector<Screen> screens;                                         // the layout's screen headers
    int32_t protocol = 0;
    bool reelBounce = true;
    // Single steps instead of quiet windows: the same machine, slower.
    bool singleSteps = false;
};

// Builds the machine's wiring: the tags, the run, the displays, the reels, coins and notes, the
// NVRAM and the status. The line for the load log is in the record's messages.
BoardWiring configureScorpion5(TSCORPION5_20& driver, const Scorpion5Options& options);

// Reads a NVRAM file into target: a file not longer than the target fills its start; a longer
// one gives its last size bytes (and a line in problems); an absent or empty one zeroes the target
// when zero is set. Returns the bytes taken.
size_t readNvramFile(const std::string& path, uint8_t* target, size_t size, bool zero,
                     std::vector<std::string>* problems);
