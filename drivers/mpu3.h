#pragma once
// The MPU3 platform: a 1 MHz HD6303 board with four 6821 PIAs, a 6840 PTM, a serial alphanumeric
// display, strobed lamps and LEDs, four two-bit stepper reels, meters, triacs and a one-bit tone.
// TMPU3 owns the MPU3 board by value; configureMpu3 builds the whole machine as the loader does.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "devices/alpha.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ptm6840.h"
#include "devices/reels.h"
#include "sound/core/corestream.h"

class Sample;
class TMPU3;
class Z20SoundManager;
struct Z20CabinetEffects;

// The two free-running square waves of the board: `zero` (0 or 2, read on IC3 port A bit 1) at
// 100 Hz and `timer` (0 or 1) on IC4 CA1.
struct Z20Mpu3Signals {
    uint8_t zero = 0;
    uint8_t timer = 0;
    int32_t zeroCount = 3000;
    int32_t timerCount = 600;
};

class MPU3 final : public Z20M6800 {
public:
    // Strobe lines of the lamp and LED matrix (CA2 of IC3, IC4 and IC5) and the blanking timer
    // that turns the outputs off when the program stops raising IC3's CA2. The MPU4 board's strobe
    // of the same name has another layout, so this one lives inside its board.
    struct Z20LampStrobe {
        uint8_t bits = 0;
        uint8_t enable = 0;
        int32_t countdown = 0;
        uint8_t f8 = 0;
        int32_t timeout = 8000;
    };

    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kPtmRate = 1720000;
    static constexpr int32_t kZeroHigh = 1800, kZeroLow = 8200, kZeroFirst = 3000;
    static constexpr int32_t kTimerHigh = 1280, kTimerLow = 540, kTimerFirst = 600;
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kStrobeTimeout = 8000;
    static constexpr int kMeterTickSteps = 1024;

    MPU3();
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    int32_t step();
    // The mains has gone: the zero-crossing signal keeps its level through the next step.
    void holdZeroCrossing() { signals.zeroCount = kZeroLow; }
    void reset();
    void initTables();
    void tickMeters();
    void driveMeters(uint16_t lines);
    void updateTriacs();

    Z20Pia6821 ic3, ic4, ic5, ic6;
    Z20Ptm6840 ptm;
    Z20AstraAlpha alpha;
    Z20Led led;
    Z20Reels reels;
    Z20Meters z20meters;
    Z20Lamps lamps;
    Z20Triacs z20triacs;
    Z20LampStrobe strobe;
    Z20Mpu3Signals signals;
    meters meter;
    latchWithChangeMask triac;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    Z20CoreStream snd;
    uint16_t tone = 0;
    int32_t meterSteps = 0;
    int32_t reelTimer = 0;
    uint8_t ic5B56 = 0;
    uint32_t now = 0;
    // Built by initTables.
    ZSTATE_NOT_SAVED std::array<uint8_t, 256> tabLed{};
    ZSTATE_NOT_SAVED std::array<uint8_t, 256> tabLedAlt{};
    ZSTATE_NOT_SAVED std::array<uint8_t, 64> tabDip{};
    uint32_t unmappedWrites = 0;
    // 2 KiB of RAM at 0, the program ROM from 0x8000.
    ZSTATE_RAM("0,2048") std::array<uint8_t, 0x10000> memory{};
    ZSTATE_WIRED TMPU3* parent = nullptr;

    // Cabinet inputs and machine settings the board reads.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t dip1 = 0, dip2 = 0;
    int32_t aux = 0;        // what IC4 port A drives: 0 LEDs, 1 meters, 2 LEDs with the other wiring
    int32_t meterSense = 0; // bits 8-14: the switch that senses a driven meter
    int32_t meterMask = 0;  // the meter lines the sense switch watches

private:
    void resetDevices();
    void setStrobeBit(int bit, uint8_t level);
    uint8_t ic3PortA() const;
    uint16_t ptmOutputs() const;
    void afterIc3Write();
    void afterIc4Write();
    void afterIc5Write();
    void afterIc6Write();
};

class TMPU3 final : public TSystem {
public:
    TMPU3(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU3() override;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // Reads the named files as load_intelhex does; returns the bytes placed.
    uint32_t loadRoms(const std::vector<std::string>& files);
    // The same placement for images already in memory (tests and benchmarks).
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // Fits the layout's five reel records; positions (five, negative none) may be null.
    void configureReels(const Z20LayoutReel* table, const int32_t* positions);

    // The RAM the host keeps in the game's RAM file.
    static constexpr int kNvramSize = 1024;

    MPU3 board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
};

struct Mpu3Options {
    std::vector<Z20LayoutReel> reels; // up to five; empty: no layout
    std::vector<int32_t> reelPositions;
    int32_t optoFreeze = 0; // the layout's header tag 6
    uint8_t* switchMatrix = nullptr;
    const uint8_t* dips = nullptr; // DIP banks 1 and 2
    int32_t aux = 0;
    int32_t meterSense = 0;
    int32_t meterMask = 0;
    Z20CabinetEffects* effects = nullptr;
    Z20SoundManager* soundManager = nullptr;
    int32_t outputRate = 64000;
    std::vector<std::string> roms;               // read by load_intelhex when romImages is empty
    std::vector<std::vector<uint8_t>> romImages; // already read (tests and benchmarks)
};

// Builds the machine around a constructed driver in the loader's order, then loads the ROMs
// (images first, else the named files) and does the hard reset.
BoardWiring configureMpu3(TMPU3& driver, const Mpu3Options& options);
