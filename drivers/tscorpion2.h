#pragma once
// The second-generation SCORPION2 machine: a 6809 at 2 MHz with 8 KiB of battery-backed RAM, a
// banked 64 KiB program ROM, a lamp matrix, six stepper reels, meters, payout triacs, two ACIAs
// (the first with the datapak), two alphanumeric displays (the second mirrored on LED digits) or
// the DM01 dot-matrix board, a uPD7759, a YM2413 and a digital volume. The YMZ280B it drives is
// the machine's sampled-sound engine's. The driver owns the board state by value and is owned by
// the machine host; configureScorpion2 builds it the way the loader does.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/acia6850.h"
#include "devices/bfmalpha.h"
#include "devices/datapak.h"
#include "devices/firstgen.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "drivers/bfm6809face.h"
#include "drivers/bfmdm01.h"
#include "sound/core/corestream.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20ym2413.h"

class TSCORPION2_20;
class Sample;
class Z20SoundManager;
class Z20Ymz280b;

class SCORPION2_20 final : public Bfm6809Cpu<TSCORPION2_20> {};

class TSCORPION2_20 : public Bfm6809System<TSCORPION2_20> {
public:
    static constexpr int32_t kClock = 2000000;
    static constexpr int kPlatform = 9;           // the reel bank's platform number
    static constexpr int32_t kTimerPeriod = 2048; // 976.6 Hz lamp strobe and IRQ
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kYmPeriod = 45; // one YM2413 sample, 44,444 a second
    static constexpr int32_t kWatchdog = 250000;
    static constexpr int32_t kAlphaBusy = 2000;
    static constexpr int32_t kMeterHold = 100;
    static constexpr int32_t kBlankDelay = 100;
    static constexpr int32_t kMeterTickSteps = 1000;
    static constexpr int32_t kFlashPeriod = 10000;
    static constexpr int32_t kUpdChipClock = 640000;
    static constexpr int kRamSize = 0x2000;
    static constexpr int kLampCount = 264; // the matrix and the 8 inhibit lamps

    TSCORPION2_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSCORPION2_20() override;

    void hard_reset() override;
    uint8_t peekByte(uint32_t address) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // The processor's memory map; the video variant overrides parts of it.
    virtual uint8_t readMemory(uint16_t address);
    virtual void writeMemory(uint16_t address, uint8_t value);

    void applyVolume();
    bool updateLedMirror();
    void datapakReply(uint8_t byte);

    // Top-aligned placement of the game's images and the unscramble. Returns the bytes placed.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);

    int32_t step();
    void resetBoard();

    // The YMZ280B of the machine's sampled-sound engine (one of the driver's own when none is
    // given).
    Z20Ymz280b& ymz() const;
    ZSTATE_WIRED Sample* engine = nullptr;
    // The machine's switch matrix (32 bytes) and DIP banks 1 and 2; the board's own until the
    // configuration points it at the host's.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t dip1 = 0, dip2 = 0;
    uint8_t pctKey = 0; // the game's percentage setting plus 1

    SCORPION2_20 board;
    Z20BfmDm01 dm01;
    int64_t dm01Acc = 0;
    Z20BfmAlpha alpha;
    Z20BfmAlpha alpha2;
    Z20Led leds;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    Z20Ym2413 ym;
    int32_t ymAddr = 0; // the YM2413's address latch
    int16_t ymOut = 0, ymPrev = 0;
    Z20Acia6850 acia1, acia2;
    Z20Datapak datapak;
    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> updRom;
    Z20CoreStream ymStream;
    uint64_t pos = 0;
    meters meter;
    latchWithChangeMask triac;
    std::array<uint8_t, 16> seg7{};
    int32_t protocol = 0;
    std::array<uint8_t, kRamSize> ram{};
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> rom{};
    std::array<uint8_t, 32> ram32{};
    ZSTATE_RANGE(0, 7) uint8_t bank = 0; // the 8 KiB ROM page at 0x6000
    uint8_t vol = 31;
    uint8_t blank = 1;
    int32_t blankTimer = 0;
    uint8_t strobe = 0;
    uint8_t inhibits = 0;
    uint8_t irqEnable = 0;
    uint8_t r2328 = 0, r232C = 0, r232A = 0;
    int32_t sndBank1 = 0;
    int32_t resetTimer = 0;
    bool resetReq = false;
    int32_t alphaBusy = 0;
    uint8_t meterByte = 0;
    int32_t meterOffTimer = 0;
    uint8_t alphaBusyFlag = 0;
    uint8_t timerIrq = 0;
    uint8_t metersOn = 0;
    uint8_t ctrl2324 = 1;
    uint8_t triacKey = 0, triacData = 0, triacLatch = 0;
    int32_t stepCount = 0;
    int32_t timerAcc = 0, reelAcc = 0, ymAcc = 0;
    std::array<uint32_t, 16> ledPrev{};
    uint64_t cycles64 = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, sndWrites = 0, ymzAccess = 0, irqTaken = 0, firqTaken = 0;
    double updGain = 0.5;                             // the uPD7759 gain last set
    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch; // the sound pull's buffer, grown once
    // The processor's direct read pages: RAM, the fixed ROM and the bank window's page of ROM,
    // never the I/O block. Each step maps them again before its instruction when the bank has
    // changed (a write of the bank register is the last access of its instruction) and withdraws
    // them while reads are watched. A load sets mappedBank to -1.
    ZSTATE_NOT_SAVED std::array<const uint8_t*, 256> readPageTable{};
    ZSTATE_NOT_SAVED int32_t mappedBank = -1;

protected:
    uint8_t switchInput(int n) const;
    uint8_t unmappedRead(uint16_t address, bool shortForm);
    void unmappedWrite(uint16_t address, uint8_t value);
    uint8_t ymzRead(uint16_t address);
    void ymzWrite(uint16_t address, uint8_t value);

private:
    ZSTATE_VISITOR(TSCORPION2_20);
    void writeControl(uint8_t value);
    void writeInhibits(uint8_t value);
    void writeMeters(uint8_t value);
    void setTriacs(uint16_t value);
    void writePhrase(uint8_t value);
    void writeMaskRegister(int reg, uint8_t value);
    void runYm(uint64_t startCycle, int32_t cycles);
    void mapReadPages();
    void selectReadPages();
    void logSound();

    // Diagnostics only (not saved).
    bool updWasBusy = false;
    uint64_t updBusySince = 0;
    int ymPeak = 0;
    ZSTATE_NOT_SAVED mutable std::unique_ptr<Z20Ymz280b> ownYmz; // the chip ymz() gives without an engine
};

// One reel of the game's layout as the board takes it.
struct Scorpion2ReelSpec {
    int32_t steps = 0; // 0: no reel fitted
    int32_t stops = 0;
    int32_t optoType = 0;
    int32_t invert = 0;
};

struct Scorpion2Options {
    int32_t protocol = 0;
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    std::vector<std::string> slaveRoms;                  // DM01 program images
    std::vector<std::vector<uint8_t>> slaveRomImages;    // the same, already read (tests)
    std::vector<std::string> soundRoms;
    std::vector<std::vector<uint8_t>> soundRomImages;
    std::vector<Scorpion2ReelSpec> reels;
    uint8_t* switchMatrix = nullptr;
    const uint8_t* dips = nullptr; // DIP banks 1 and 2
    int32_t percentage = -1;       // the game's percentage setting; negative: none
    Sample* engine = nullptr;      // the machine's sampled-sound engine
    Z20SoundManager* soundManager = nullptr;
    int32_t outputRate = 64000;
    // SCORPION2VIDEO only.
    std::vector<std::string> vidRoms;
    std::vector<std::vector<uint8_t>> vidRomImages;
    std::string variant;
    bool print = true; // the loader's lines on standard error
};

// Builds the machine around a constructed driver (a TSCORPION2V for SCORPION2VIDEO) in the
// loader's order, up to but not including load_intelhex, the NVRAM and hard_reset.
BoardWiring configureScorpion2(TSCORPION2_20& driver, const Scorpion2Options& options);
