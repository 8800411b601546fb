#pragma once
// The MPU5 machine: a 68340 at 8.389 MHz with an 8 MB program ROM on chip select 0, the I/O page
// (a 68681 DUART and the board ASIC) on chip select 1 and 64 KB of battery-backed RAM on chip
// selects 2 and 3. The ASIC strobes the lamp and LED matrix, drives meters or the SEC unit and
// the coin outputs, reads switches and hopper optos, and passes the program's sound commands to
// the sampled-sound engine. Lamps, displays and reels further away hang on the Barbus of the
// 68340's serial channel A; without a Barbus host the board decodes those frames itself and
// answers reel frames from two reel nodes. Channel B is the link port. The driver owns the board
// by value and is owned by the machine host; configureMpu5 wires it the way the loader does.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc68340.h"
#include "devices/alpha.h"
#include "devices/coinentry.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/firstgen.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/sec.h"
#include "drivers/reel5.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Sample;
class TMPU5;

// The board ASIC of the I/O page's registers 0xF0-0xFF.
struct Z20Mpu5Asic {
    uint8_t statusChanged = 0;
    uint8_t lowWritten = 0, highWritten = 0;
    uint8_t status = 0;
    uint8_t lowside = 0xFF;
    ZSTATE_RANGE(0, 8) uint8_t lowselect = 0; // a shift count and a column index
    uint8_t highside = 0;
    uint8_t leds = 0;
    uint8_t ledselect = 0;
    uint8_t coin = 0;
    uint8_t meters = 0;
    uint8_t pin = 0;
    uint8_t reg11 = 0;
    uint8_t meterBits = 0;
    uint8_t coinChanged = 0, highChanged = 0, lowChanged = 0, ledChanged = 0;
    std::array<uint8_t, 8> ledLatch{};
    ZSTATE_CONSTANT std::array<uint8_t, 256> table{};
    uint8_t dspCommand = 0;
    uint8_t f284 = 1;
    uint32_t dspState = 0;
    uint8_t dspCmd = 0;
    uint8_t dspResult = 0x99;
    uint8_t dspStatus = 0x85;
    uint16_t crc = 0;
    // Channels 0-2 whose current voice is still sounding, one bit each.
    ZSTATE_NOT_SAVED std::function<uint8_t()> soundBusy;

    Z20Mpu5Asic();
    // The values the board's reset paths give it: power-on but for the status, the LED select,
    // the coin outputs and the decoder table.
    void reset();
};

class MPU5 final : public mc68340, public MachineEnv {
public:
    static constexpr uint32_t kRomSize = 0x800000;
    static constexpr uint32_t kRamSize = 0x10000;
    static constexpr int32_t kServiceSteps = 1300;
    static constexpr int32_t kMeterCycles = 20000;
    static constexpr int32_t kHopperCycles = 16515;
    static constexpr int kLampCount = Z20Lamps::kLamps;

    explicit MPU5(const MachineGlobals& table);

    // The step: one instruction with everything it clocks, by the driver's debugger state.
    uint32_t execute() override;
    void onResetInstruction() override;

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
    // What a data read would return, leaving the DUART's FIFOs and status and the ASIC as they
    // are (the debugger's memory view and the disassembler).
    uint8_t peek8(uint32_t address) override;

    int dmaRequestPending(int channel) override;
    int dmaCyclesToRequest(int channel) override;

    // The sound command block the program points vector 23 at; returns the result byte.
    uint8_t soundCommand();
    // The channel's left level, right level and rate as the sound commands keep them.
    uint8_t& dspLeft(int channel);
    uint8_t& dspRight(int channel);
    uint16_t dspRate(int channel) const;
    void setDspRate(int channel, uint16_t hz);
    static uint16_t rateOfCode(uint8_t code);

    // Barbus frames the program sent when no Barbus host takes channel A.
    void decodeBarbusFrame(const uint8_t* bytes, int length);
    // A link byte from the program's channel B.
    void linkByteOut(uint8_t byte);
    // Re-derives the DUART's timing from the SIM40 clock.
    void deriveDuartTiming();
    // The 68340 chip-select base of the I/O page.
    uint32_t ioBase() const;

    std::array<alpha, 3> display{};
    led seg7;
    reels reel;
    meters meter;
    lamps lamp;
    latchWithChangeMask triac;
    Z20Duart68681 duart;
    uint32_t duartHz = 0;
    Z20Datapak datapak;
    ZSTATE_NOT_SAVED std::function<void(int)> generalHook;
    ZSTATE_NOT_SAVED std::function<void()> nvramClearHook;
    ZSTATE_NOT_SAVED std::function<void()> resetHook;
    Z20Mpu5Hopper hoppr, hoppr2;
    int32_t hopAcc = 0;
    Z20CoinMech coinMech;
    Z20Mpu5Asic z20asic;
    Z20Lamps z20lamps;
    Z20Led z20led;
    Z20Meters z20meters;
    Z20Sec z20sec;
    int32_t z20MeterAcc = 0;
    uint8_t z20LampStrobe = 0;
    uint8_t z20LampFlag = 0;
    uint8_t z20Aux = 0;
    uint8_t z20PortBPins = 1;
    int32_t z20Tag49 = 0, z20Tag72 = 0;
    int32_t z20Protocol = 0;
    int32_t linkId = 0;
    ZSTATE_NOT_SAVED std::function<void(int, int, int)> linkHook;
    uint32_t linkSent = 0, linkTaken = 0;
    // Channels 0-2: left at c, right at c + 3, rate (little-endian) at 2c + 7; busy count at 13.
    std::array<uint8_t, 23> z20DspReg{};
    // Channels 3-7 keep their own left, right and rate (low, high) here, apart from channels 0-2.
    std::array<std::array<uint8_t, 4>, 5> z20DspHigh{};
    reel5 reelp, reel2;
    uint32_t refresh = 0;
    uint32_t sound_ref = 0;
    uint32_t current_sense = 0;
    // The game's program: a checksum in the constants pass, never saved.
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0xFF);
    std::array<uint8_t, kRamSize> ram{};
    std::array<uint8_t, 256> special{};
    ZSTATE_WIRED TMPU5* parent = nullptr;
    // The sampled-sound engine the sound commands play on (the machine's, or a test's own).
    ZSTATE_WIRED Sample* sound = nullptr;
    // Diagnostics: Barbus frames decoded and reel replies sent by the board itself.
    uint32_t barbusFrames = 0, barbusReplies = 0;
    // Whole seconds the machine has run, at the clock of each cycle, and the cycles of the next.
    int64_t machineSeconds = 0;
    uint32_t secondCycles = 0;
    // The diagnostic logs of misaligned data reads and of the I/O page's reads, switched on by
    // the environment when the board is built; each machine counts its own lines.
    ZSTATE_NOT_SAVED bool alignLog = false;
    ZSTATE_NOT_SAVED bool ioLog = false;
    ZSTATE_NOT_SAVED int32_t alignLines16 = 0;
    ZSTATE_NOT_SAVED int32_t alignLines32 = 0;
    ZSTATE_NOT_SAVED int32_t ioPairs = 0;
    // One bit per (address byte, value) pair already printed.
    ZSTATE_NOT_SAVED std::bitset<65536> ioSeen;

private:
    uint8_t readIo(uint32_t address);
    void logMisaligned(int size, uint32_t address, uint32_t cs);
    void logIoRead(uint32_t address, uint8_t value);
    void writeIo(uint32_t address, uint8_t value);
    uint8_t readDuart(int r);
    void writeDuart(int r, uint8_t value);
    uint8_t readAsic(int r, bool peek);
    void writeAsic(int r, uint8_t value);
    void updateHopperSense();
    void updateDuartInputs(int r);
    void meterWrite();
    void closeLampStrobe();
    void serviceReels();
    void runStep(uint32_t cycles, bool running);
    void checkWatch(bool write, uint32_t address, uint32_t value);
    uint32_t pc() const { return m68k_cpu.ppc; }
    uint32_t ramRead(uint32_t a, int size) const;
    void ramWrite(uint32_t a, int size, uint32_t v);
    void watchWrite(uint32_t a, int size, uint32_t v);
};

class TMPU5 final : public TSystem, public MachineEnv {
public:
    static constexpr int32_t kClock = 8389000;

    TMPU5(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
          const MachineGlobals& table);
    ~TMPU5() override = default;

    void run() override;
    void load_intelhex() override;
    void saveNvram() override {}
    void notifyHostSlot(int status) override;
    void traceDump() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // One board step; returns its cycles.
    uint32_t step() { return board.execute(); }
    // ROM placement of the listed files: one file linearly, several as even and odd halves of
    // consecutive 1 MB banks. Bytes past the 8 MB image are not stored. Returns the ROM length.
    uint32_t loadRomFiles(const std::vector<std::string>& files);
    // The RAM file of the game: the game file's path with its extension replaced by "ram"
    // (appended when its name has none); the file stem's "ram" before a game file is known.
    std::string ramFilePath() const;
    ZSTATE_NOT_SAVED std::string gameFile;
    // Reads the RAM file into the board's RAM; false (RAM unchanged) when it does not open.
    bool loadRamFile(const std::string& path);
    // Problems met while loading (files that did not open), one line each.
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;

    MPU5 board;
};

struct Mpu5Options {
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    int32_t protocol = 2;                                // 2: channel B loops back without a link
    Sample* sound = nullptr;                             // null: the machine's engine
    ZSTATE_NOT_SAVED std::string gameFile;               // for the RAM file's name
};

// Builds the machine in the loader's order, up to but not including load_intelhex and
// hard_reset: the clock, the hooks, the layout tags and what the board gives the host.
BoardWiring configureMpu5(TMPU5& driver, const Mpu5Options& options);
