#pragma once
// The MPU1 machine: a plain 6800 at 1 MHz with 128 bytes of RAM, 6 KiB of ROM (two game ROMs
// around the board's mask ROM), two 6821 PIAs, one multiplexed output latch for the reel motors,
// lockout, meters, payout lines, two lamps and 14 triacs, four electromechanical reels and a
// speaker. The output latch has two wirings, picked by the machine variant that the ROM set or
// the game file gives. The driver owns the board and its devices by value and is owned by the
// machine host; configureMpu1 builds it the way the loader does.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "sound/core/speakerstream.h"

class Sample;
class TMPU1;
struct Z20CabinetEffects;
class Z20SoundManager;

// The processor: every access goes through the driver's map, then the bus watch.
class MPU1_CPU final : public mc6800 {
public:
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    ZSTATE_WIRED TMPU1* sys = nullptr;
};

// A motor-driven reel: a position counter that a timer moves while the motor runs, and that
// coasts on to the next detent when the motor stops between two.
struct Mpu1EmReel {
    enum : uint8_t { kStopped = 0, kRunning = 1, kCoasting = 2 };
    uint16_t pos = 0;
    uint16_t maxPos = 399;
    uint16_t detentStep = 20;
    uint8_t state = kStopped;
    uint8_t reverse = 1; // positions count down
    int32_t stepCycles = 2000;
    int32_t timer = -1; // cycles until the next move; -1 while stopped
    uint32_t starts = 0;
    uint32_t stops = 0;

    bool onDetent() const { return detentStep != 0 && pos % detentStep == 0; }
    void move()
    {
        if (reverse)
            pos = pos == 0 ? maxPos : static_cast<uint16_t>(pos - 1);
        else
            pos = pos >= maxPos ? 0 : static_cast<uint16_t>(pos + 1);
    }
};

struct Mpu1Set {
    const char* name;
    uint8_t variant;
    std::vector<uint32_t> crcs; // game ROMs in file order
};

class TMPU1 final : public TSystem {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int32_t kNmiPeriod = 10000;
    static constexpr int32_t kFirstNmi = 5000;
    static constexpr int32_t kPowerUpBit = 100000; // cycles PIA 1 port A bit 7 reads 1 after reset
    static constexpr int32_t kCoinPulse = 33333;
    static constexpr int32_t kMeterTick = 2000;
    static constexpr int kLampCount = 13;
    static constexpr int kRamSize = 0x80;
    static constexpr int kImageSize = 0x2000;
    static constexpr int kMotorSlot = 36; // looping motor sound
    static constexpr int kStopSlot = 32;  // reel k's stop click in slot 32 + k
    static constexpr int kLockoutSlot = 25;
    static const std::array<Mpu1Set, 6> kSets;

    TMPU1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU1() override = default;

    void load_intelhex() override;
    void hard_reset() override { resetBoard(); }
    uint32_t getPC() override { return board.regs.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    int32_t peek(uint32_t address); // -1 beyond the bus
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);

    int32_t step();
    void resetBoard();
    void setSampleRate(int32_t rate) { speaker.setSampleRate(rate, kClock); }

    // ROM placement and set identification; lines go to `messages` (and standard error when
    // printLines is set).
    void loadRoms(const std::vector<std::string>& files);
    // The same for images already read (every one opened).
    void placeRoms(const std::vector<std::vector<uint8_t>>& images);
    static std::optional<Mpu1Set> findSet(std::string_view name);

    void setVariant(uint8_t v);
    void applySavedReelPositions(const std::vector<int32_t>* positions);
    uint8_t portAInput() const;
    void reelEvent(int reel, bool started);
    void motorLine(int reel, bool on);
    void moveReels(int32_t cycles);
    void writeLatch(uint8_t v);

    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();

    MPU1_CPU board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    std::array<Z20Pia6821, 2> pia{};
    std::array<Mpu1EmReel, 4> reels{};
    Z20Lamps lamps;
    Z20Meters meterBank;
    Z20Triacs triacBank;
    latchWithChangeMask triac; // the classic triac record the host reads
    ZSTATE_RAM("0,128") std::array<uint8_t, kImageSize> memory{};
    ZSTATE_WIRED int32_t romSize = 0;
    ZSTATE_WIRED uint8_t variant = 0;
    // The set the ROM was matched with: fixed by the machine's files.
    ZSTATE_NOT_SAVED std::string setName;
    uint8_t pia2aSelect = 0, reelSelect = 0, pia2aBit7 = 0x80;
    int32_t bit7Left = 0;
    int32_t nmiLeft = kFirstNmi;
    uint8_t coinLast = 0;
    std::array<int32_t, 4> coinLeft{};
    uint8_t triacLow = 0, triacHigh = 0;
    std::array<uint8_t, 2> payout{}; // cash, token
    uint8_t lockout = 0, lamp11 = 0, lamp12 = 0, meterBits = 0, speakerLine = 0;
    int32_t meterTickLeft = 0;
    uint64_t cycles64 = 0;
    Z20SpeakerStream speaker;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    uint32_t irqWord = 0;
    uint32_t nmis = 0, irqs = 0, speakerEdges = 0, coins = 0, unmappedReads = 0, unmappedWrites = 0;
    std::array<uint32_t, 2> payouts{};
    // The loader's lines and where they go: not machine state.
    ZSTATE_NOT_SAVED std::vector<std::string> messages;
    ZSTATE_NOT_SAVED bool printLines = true;

private:
    void say(const std::string& line);
    void drawLamps();
    void setCoinLine(int i, bool high);
    bool effectsAllow(int group) const;
};

struct Mpu1Options {
    std::string variant;                // the game file's Variant value
    std::vector<int32_t> reelPositions; // saved positions; empty: none
    uint8_t* switchMatrix = nullptr;
    Z20SoundManager* soundManager = nullptr;
    Z20CabinetEffects* effects = nullptr;
    int32_t outputRate = 64000;
    bool print = true;
};

// Builds the machine in the loader's order up to but not including load_intelhex and
// hard_reset. The machine has no NVRAM file.
BoardWiring configureMpu1(TMPU1& driver, const Mpu1Options& options);
