#pragma once
// The first-generation MPU4 machine: a 6809 at 1.72 MHz whose devices are the classic records,
// refreshed by instruction counts rather than by cycle timing. The driver owns the board by
// value and is owned by the machine host; configureMpu4Classic takes the machine settings the
// board reads from the loader's configuration.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/tsystem.h"
#include "cpu/mc6809.h"
#include "devices/alpha.h"
#include "devices/firstgen.h"
#include "devices/firstgen_mpu4.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "sound/core/ay8910.h"
#include "sound/core/msm6376ctl.h"
#include "sound/core/z20ym2413.h"

class Sample;
class TMPU4;

// The machine settings the board routes by.
struct Mpu4ClassicConfig {
    int32_t hopperType = 0;
    int32_t extenderType = 0;
    int32_t reelType = 0;
    int32_t ledType = 0;
    int32_t soundType = 0;
    int32_t serialLink = 0;
    bool mainsSenseInhibit = false;
    uint8_t dip1 = 0;
    uint8_t dip2 = 0;
    uint8_t dip3 = 0;
    uint8_t k3 = 0;
    uint8_t k4 = 0;
    uint8_t k5 = 0;
    uint8_t inversion = 0; // bit 1 inverts ic5 port A's switches, bit 0 port B's
    uint8_t column2Mask = 0;
    int32_t r0 = 0; // the reel-lamp window: first row, first column, row offset
    int32_t c0 = 0;
    int32_t b = 0;
    Sample* engine = nullptr;             // the machine's sampled-sound engine; null: the driver's own
    const uint8_t* sampledFlag = nullptr; // the machine's sampled-sound flag
};

// The hopper interface of hopper types 1, 3 and 5.
struct Mpu4HopperCtl {
    uint16_t data = 0;
    uint16_t timerA = 0;
    uint16_t timerB = 0;
    uint8_t opticA = 0;
    uint8_t opticB = 0;
    uint8_t motorA = 0;
    uint8_t invertA = 0;
    uint8_t motorB = 0;
    uint8_t invertB = 0;
    uint8_t control = 0;

    static constexpr uint16_t kStartCount = 10;
    static constexpr uint16_t kOnCount = 5;
    static constexpr uint16_t kOffCount = 15;

    void setMotorA(bool on);
    void setMotorB(bool on);
    void tick();
    uint8_t read(int reg) const;
    void write(int reg, uint8_t value);
};

// The three CA2 strobe lines form the lamp and digit column.
struct Mpu4Strobe {
    uint8_t column = 0;
    uint8_t active = 0;
    int32_t hold = 0;
};

class MPU4 final : public mc6809 {
public:
    static constexpr uint32_t kMemorySize = 0x80000;
    static constexpr int32_t kInstrWrap = 100000;
    static constexpr int32_t kRefreshInstructions = 1000;
    static constexpr int32_t kMainsInstructions = 4000;
    static constexpr int32_t kLampDriveCycles = 12865;
    static constexpr int32_t kStrobeHold = 5;
    static constexpr int kStrobeBlocks = 3;
    static constexpr uint32_t kStrobeMinCycles = 100; // a shorter gap is the same strobe
    static constexpr int kTimedLamps = 128;

    MPU4() : memory(kMemorySize, 0) {}

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    // One call of the host's step hook: the run states around one instruction.
    int32_t step();
    void resetBoard();

    pia ic3, ic4, ic5, ic6, ic7, ic8, pia9;
    ptm ptm1; // the interrupt timer at 0x900
    ptm ptm2;
    lamps lampRecord;
    Z20Lamps z20lamps; // lamps 0-127 timed by their strobes, for their brightness
    alpha alphaRecord;
    led ledRecord;
    reels reelRecord;
    meters meterRecord;
    OutputLevel meterLevel;
    // The meter lines as pulses the machine counts, and as the output byte it shows (state).
    Z20Meters meterBank;
    meters meterLines;
    latchWithChangeMask triac;
    Mpu4Strobe strobe;
    uint8_t strobeBits = 0;
    uint8_t lampDrive = 0;
    int32_t lampDriveLeft = 0;
    uint8_t strobeSeen = 0;
    int32_t lampDriveCycles = 0;
    Mpu4HopperCtl hopperCtl;
    hopper hopper1, hopper2;
    uint8_t page = 0;
    int32_t instrCount = 0;
    int32_t acSense = 0;
    uint8_t reelOpto = 0; // 8 while the reel selected through ic4 port B stands at 0
    std::vector<uint8_t> memory;
    Ay8910 ay;
    SerialLink serialLink;
    Msm6376Ctl msm;
    uint8_t msmDue = 0; // a voice ended: the next step starts what the controller queued
    Ym2413 ym;          // sound type 4

    Mpu4ClassicConfig config;
    std::array<uint8_t, 32> ownMatrix{};
    const uint8_t* matrix = ownMatrix.data(); // the switch matrix, column 0 first
    TMPU4* sys = nullptr;

private:
    int32_t runOne();
    int32_t stepOne();
    void refresh();
    void driveMeters(int32_t lines);
    bool irqAsserted() const;
    uint8_t readMapped(uint16_t address);
    void writeMapped(uint16_t address, uint8_t value);
    void setStrobeBit(int bit, uint8_t level);
    void writeIc3(int reg, uint8_t value);
    void writeIc4(int reg, uint8_t value);
    void writeIc5(int reg, uint8_t value);
    void writeIc6(int reg, uint8_t value);
    void writeIc7(int reg, uint8_t value);
    void writeIc8(int reg, uint8_t value);
    void writePia9(int reg, uint8_t value);
    void ayBusFromIc6();
    void stepReelNibbles(uint8_t value, int first);
    uint8_t stepReelOpto(int reel) const;
};

class TMPU4 final : public TSystem {
public:
    static constexpr int32_t kClock = 1720000;
    static constexpr int32_t kStoppedAfterStep = 7;
    static constexpr int kRamSize = 0x800;

    TMPU4(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU4() override;

    void load_intelhex() override;
    // Plays the phrase the sound controller started on its channel.
    void soundLatch(int sample, int channel) override;
    void hard_reset() override { board.resetBoard(); }
    uint32_t getPC() override { return board.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    // A voice of the sampled-sound engine ended: channel 0 or 1 of the sound controller.
    void timerHook(int channel) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // ROM placement of slot 2 from images already read; an empty image stands for a file that
    // did not open.
    void placeRoms(const std::vector<std::vector<uint8_t>>& images);
    std::string ramFileName() const;
    // The engine the phrases play on: the machine's, else one of this driver's own, never one
    // another machine of the process plays on too.
    Sample& sampleEngine();

    MPU4 board;

private:
    std::unique_ptr<Sample> ownEngine_;
};

// Gives the driver the machine's settings and switch matrix (null: the board's own) and returns
// what the board gives the machine: its step and pods' reset, its records (lamps, LED digits,
// meters, triacs, NVRAM), its reels, display, AUX ports, sound and power-down.
BoardWiring configureMpu4Classic(TMPU4& driver, const Mpu4ClassicConfig& config, const uint8_t* switchMatrix);

// The pods' reset: the board's page and counters, the reels back at their start with a step size
// of 8, and the display, lamps and strobe cleared.
void resetMpu4ClassicPods(MPU4& board);
// One line of the board's state for the status bar's debug field.
std::string mpu4ClassicStatusLine(const TMPU4& driver);

// The power-down: the mains sense stops and the program runs its own power-fail handling (see
// runPowerFail); the board's own mains-sense setting is as before afterwards.
bool mpu4ClassicPowerFail(TMPU4& driver);
