#pragma once
// The MPU2 machine: a plain 6800 at 1 MHz with 128 bytes of RAM, three 2 KiB program ROMs (one
// of them the board's mask ROM), four 6821 PIAs, 108 lamps in three relay-switched groups, 14
// triac outputs selected seven at a time, electromechanical or stepper reels and a speaker. The
// driver owns the board and its devices by value and is owned by the machine host;
// configureMpu2 builds it the way the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/reels.h"
#include "sound/core/speakerstream.h"

class Sample;
class TMPU2_20;
struct Z20CabinetEffects;
class Z20SoundManager;

// The processor: every access goes through the driver's map, then the bus watch.
class MPU2_20 final : public mc6800 {
public:
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    ZSTATE_WIRED TMPU2_20* sys = nullptr;
};

class TMPU2_20 final : public TSystem {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kNmiPeriod = 10000;
    static constexpr int32_t kCoinWindow = 9000;   // coin sampling open for this part of a period
    static constexpr int32_t kCoinRelease = 15000; // debounce count; lines fall at its top
    static constexpr int32_t kTriacSettleTick = 10000;
    static constexpr int32_t kEmReelStep = 6000; // cycles per electromechanical reel step
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kLineDelay = 30;
    static constexpr int kLampCount = 108;
    static constexpr int kRamSize = 0x80;

    TMPU2_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU2_20() override = default;

    void load_intelhex() override;
    void hard_reset() override { resetBoard(); }
    uint32_t getPC() override { return board.regs.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    // -1 for addresses beyond the bus (peekByte keeps the slot's 8-bit answer).
    int32_t peek(uint32_t address);
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);

    int32_t step();
    void resetBoard();
    void setSampleRate(int32_t rate) { speaker.setSampleRate(rate, kClock); }
    void stepEmReels();

    // ROM placement by role, then by order: one image per listed file, empty for a file that
    // could not be read (which makes the role placement fail and is skipped by order).
    void loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    void loadRoms(const std::vector<std::string>& files);
    bool placeByRole(const std::vector<std::vector<uint8_t>>& images);

    // The machine's switch matrix; the board's own until the configuration points it at the
    // host's.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();

    MPU2_20 board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    std::array<Z20Pia6821, 4> pia{};
    Z20Reels reels;
    Z20Triacs triacBank;
    Z20Lamps lamps;
    latchWithChangeMask triac; // the classic triac record the host reads
    // RAM is the first 128 bytes; the three program ROMs lie from 0xE800.
    ZSTATE_RAM("0,128") std::array<uint8_t, 0x10000> mem{};
    int32_t romSize = 0;
    int32_t bbReelType = 0; // 0 triac-driven electromechanical reels, 1 PIA-driven steppers
    int32_t mpu2Triac = 3;  // relay triac number 1-16; anything else: no relay
    int32_t reelAcc = 0;
    int32_t triacAcc = 0;
    uint8_t phase = 0; // 1 while coin sampling is closed
    int32_t phaseCount = 0;
    uint8_t coinOn = 0;
    int32_t coinAcc = 0;
    int32_t emAcc = 0;
    int32_t emDir = 0;
    uint16_t triacWord = 0;
    int32_t nmiCount = 0;
    uint8_t lineNibble = 0;
    int32_t lineDelay = 0;
    uint8_t relay = 0;
    uint8_t reelSel = 0;
    uint16_t triacLast = 0;
    uint64_t cycles64 = 0;
    Z20SpeakerStream speaker;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    uint32_t irqWord = 0; // PIA 0 and PIA 1 interrupt outputs
    uint32_t nmis = 0, irqs = 0, triacTicks = 0, relaySwitches = 0, speakerEdges = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0;

private:
    uint8_t readPia(int n, uint16_t address);
    void writePia(int n, uint16_t address, uint8_t value);
    void updateTriacs();
    void drawGroups();
    void applyLineNibble();
    void setCoinLines(uint8_t closed, bool high);
    void logPc();

    // The diagnostics' own: not machine state.
    ZSTATE_NOT_SAVED std::array<uint16_t, 64> pcRing{};
    ZSTATE_NOT_SAVED uint32_t pcHead = 0;
    ZSTATE_NOT_SAVED bool triacSelect = false; // for the select line's log only
};

struct Mpu2Options {
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    std::vector<Z20LayoutReel> reels;                    // at most three used
    std::vector<int32_t> reelPositions;                  // saved positions (negative: none)
    uint8_t* switchMatrix = nullptr;
    Z20SoundManager* soundManager = nullptr;
    Z20CabinetEffects* effects = nullptr;
    int32_t outputRate = 64000;
    bool print = true; // the loader's lines on standard error
};

// Builds the machine in the loader's order, up to but not including load_intelhex and
// hard_reset. Neither machine of this family has an NVRAM file.
BoardWiring configureMpu2(TMPU2_20& driver, const Mpu2Options& options);
