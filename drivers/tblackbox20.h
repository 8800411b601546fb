#pragma once
// The BLACKBOX platform: a 1 MHz 6800 with 128 bytes of RAM, an 8 KiB program window, one PIA,
// one ACIA, a 64-nibble serial NVRAM and addressable output latches (a PIA port picks the latch
// bit and its value, a write to a latch's block sets that one bit). TBLACKBOX20 owns the board
// and every device by value; configureBlackbox builds the whole machine as the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/acia6850.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/reels.h"
#include "drivers/bfm6800face.h"
#include "sound/core/speakerstream.h"

class Sample;
class TBLACKBOX20;
class Z20SoundManager;
struct Z20CabinetEffects;

class BLACKBOX20 final : public Bfm6800Cpu<TBLACKBOX20> {
public:
    uint8_t read(uint16_t address) override;

    bool peek = false; // the disassembler's reads: straight from memory, no decode
};

class TBLACKBOX20 final : public Bfm6800System<TBLACKBOX20> {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kNmiPeriod = 10000;
    static constexpr int32_t kIrqPeriod = 2000;
    static constexpr int32_t kMotorPeriod = 6000;
    static constexpr int32_t kWatchdog = 2000000;
    // How long a solenoid's switch-on sound waits after its triac rises.
    static constexpr int32_t kFxHold = 20100;
    // Triac effect assignments (effect event + 1) whose switch-on sound is held.
    static constexpr int32_t kFxSolenoidOn = 2, kFxSolWiperOn = 20;
    static constexpr int32_t kPwmWindow = 12000;
    static constexpr int kLampCount = 90;
    static constexpr int kNvSize = 64;

    TBLACKBOX20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TBLACKBOX20() override;

    void hard_reset() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    int32_t step();
    // Layout header tags 100, 101, 104, 121, 122 and 123; any other tag is ignored.
    void setBoardOption(int tag, int32_t value);
    void setupSound(int32_t outputRate);
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);

    // Half-periods in cycles of the two tone tables (the table values halved on use).
    static constexpr std::array<int32_t, 16> kToneA = {0,   400, 430,  460,  490,  520,  550,  650,
                                                       770, 890, 1020, 1160, 1300, 2800, 4500, 7000};
    static constexpr std::array<int32_t, 8> kToneB = {5000, 1333, 1136, 791, 666, 500, 357, 270};
    static uint8_t digitPattern(uint8_t nibble);
    // Bits 1 (upper opto) and 0 (own opto) of the reel opto table at a position 0-399.
    static uint8_t optoTable(int position);

    BLACKBOX20 board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    Z20Pia6821 pia;
    Z20Acia6850 acia;
    Z20Led leds;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    meters meter;
    latchWithChangeMask triac;
    // RAM is the first 128 bytes; the program ROM lies from 0x8000.
    ZSTATE_RAM("0,128") std::array<uint8_t, 0x10000> mem{};
    std::array<uint8_t, kNvSize> nv{};
    int32_t romSize = 0;
    int32_t bbNVRam = 0, bbReelType = 0, bbSoundType = 0, bbMotorType = 0, bbRelayType = 0, bbTestRunType = 0;
    // The selected output latch bit, 0-7: an index into the latches and lamps.
    ZSTATE_RANGE(0, 7) uint8_t latchIdx = 0;
    uint8_t latchSet = 0, latchMask = 1, latchBit = 0, nibble = 0;
    uint8_t triac1 = 0, triac2 = 0, meterLatch = 0, lampLatch0 = 0, lampLatch8 = 0, misc = 0, reelLatch = 0;
    int16_t toneLevel = 0;
    std::array<uint8_t, 5> digit{};
    uint8_t soundBits = 0;
    uint8_t nvAddr = 0;
    int32_t toneCount = 0, tonePeriod = 0;
    int32_t fxTimer = 0; // cycles until the held solenoid sounds are released
    uint32_t fxMask = 0; // triacs whose switch-on sound is held back
    int32_t watchdog = 0;
    uint16_t triacWord = 0;
    int32_t stopReason = 0;
    uint32_t now = 0;
    uint64_t cycles64 = 0;
    int32_t stepCount = 0, irqAcc = 0, nmiAcc = 0, emAcc = 0;
    Z20SpeakerStream speaker;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    uint32_t resets = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, lampWrites = 0, toneChanges = 0, nvWrites = 0;

    // Cabinet inputs.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();

private:
    void piaWrite(int reg, uint8_t value);
    void latchWrite(uint8_t& latch, int which);
    void outputFunction(uint16_t address);
    void setLamp(int n, uint8_t on);
    void setLampBits(uint32_t bits, int first, int count);
    void setTone(int32_t period);
    void holdSolenoidSounds(uint8_t changed, uint8_t next);
    void reelStep();
    void resetBoard();
};

struct BlackboxOptions {
    std::vector<std::pair<int, int32_t>> boardOptions; // (tag, value) from the layout header
    std::vector<Z20LayoutReel> reels;                  // up to five; empty: no layout
    std::vector<int32_t> reelPositions;
    uint8_t* switchMatrix = nullptr;
    Z20CabinetEffects* effects = nullptr;
    Z20SoundManager* soundManager = nullptr;
    int32_t outputRate = 64000;
    std::vector<std::string> roms;
    std::vector<std::vector<uint8_t>> romImages;
};

// Builds the machine in the loader's order, loads the ROMs (images first, else the files) and
// resets it.
BoardWiring configureBlackbox(TBLACKBOX20& driver, const BlackboxOptions& options);
