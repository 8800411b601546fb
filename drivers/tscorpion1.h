#pragma once
// The SCORPION1 machine: a 6809 at 1 MHz with 8 KiB of battery-backed RAM, a 64 KiB program ROM
// with one banked 8 KiB window, 256 filtered lamps on two strobe multiplexers, five inhibit
// lamps, six reels in pairs behind output interlocks, meters whose bit 7 also clocks the second
// display, payout triacs from the AY's port A with timed sense switches, an AY clocked every
// cycle, the datapak on a 6850, a serially fed VFD (or the DM01 dot-matrix board) and a second
// VFD mirrored onto LED digits, and sampled sound from a uPD7759 or the board's own sound
// manager. configureScorpion1 builds it the way the loader does.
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
#include "devices/bfmvfdshift.h"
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
#include "sound/core/z20ay8913.h"

class TSCORPION1_20;
class Z20SoundManager;

class SCORPION1_20 final : public Bfm6809Cpu<TSCORPION1_20> {};

class TSCORPION1_20 final : public Bfm6809System<TSCORPION1_20> {
public:
    static constexpr int32_t kClock = 1000000;
    static constexpr int kPlatform = 19;
    static constexpr int32_t kTimerPeriod = 1024;
    static constexpr int32_t kIrqOffered = 10; // the timer IRQ lets go by itself after this
    static constexpr int32_t kWatchdog = 500;  // in units of 1,000 steps
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kBlankDelay = 2000;
    static constexpr int32_t kSenseDelay = 5000;
    static constexpr int32_t kSensePulse = 500;
    static constexpr int32_t kFlashPeriod = 10000;
    static constexpr int32_t kSmBlock = 10000; // cycles per rendered 1/100 s of the sound manager
    static constexpr int32_t kRenderChunk = 4096;
    static constexpr int kRamSize = 0x2000;
    static constexpr int kLampCount = 261;

    TSCORPION1_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSCORPION1_20() override;

    void hard_reset() override;
    uint8_t peekByte(uint32_t address) override;
    // The host's peek with the map's own answer: -1 for the I/O page.
    int peek(uint16_t address) const;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    uint8_t readMemory(uint16_t address);
    void writeMemory(uint16_t address, uint8_t value);
    bool updateLedMirror();
    void datapakReply(uint8_t byte);

    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    int32_t step();
    void resetBoard();

    // Sound (the page 0x3800-0x38FF in the three wirings, and the output).
    uint8_t soundRead(uint8_t low);
    void soundWrite(uint8_t low, uint8_t value);
    void startPhrase(int bank, int phrase);
    void stopSound();
    // Fills out with count samples, in chunks of kRenderChunk.
    void renderSound(int16_t* out, int count);
    void resetSound();
    bool channelPlaying(int channel) const;
    bool channel0Busy() const;

    // The machine's switch matrix (32 bytes) and key values; the board's own until the
    // configuration points it at the host's.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t stakeKey = 0, jackpotKey = 0, percentKey = 0;

    SCORPION1_20 board;
    Z20BfmDm01 dm01;
    int64_t dm01Acc = 0;
    Z20BfmVfdShift shift;
    Z20BfmAlpha alpha;
    Z20BfmAlpha alpha2;
    Z20Led leds;
    Z20Reels reels;
    Z20Meters meterBank;
    Z20Lamps lamps;
    Z20Triacs triacBank;
    Z20Ay8913 ay;
    Z20Acia6850 acia;
    Z20Datapak datapak;
    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> updRom;
    ZSTATE_OPTIONAL std::unique_ptr<Z20SoundManager> sm;
    bool useUpd = false;
    Z20CoreStream ayStream;
    std::vector<float> smOut;
    uint64_t smRead = 0;
    int32_t smAcc = 0;
    meters meter;
    latchWithChangeMask triac;
    std::array<uint8_t, 16> seg7{};
    int32_t protocol = 0;
    int32_t sampledSound = 0;
    int32_t encryption = 0;
    std::array<int32_t, 10> senseSw{};
    int32_t outRate = 64000;
    std::array<uint8_t, kRamSize> ram{};
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> rom{};
    ZSTATE_RANGE(0, 7) uint8_t bank = 3;
    uint8_t vfdLatch = 0;
    uint8_t sndBusy = 0;
    int32_t sample = 0;
    int32_t watchdog = 0;
    int32_t stepCount = 0;
    int32_t timerAcc = 0;
    int32_t irqHeld = 0;
    int32_t mux1Latch = 0, mux2Latch = 0;
    int32_t mux1Sel = 0, mux2Sel = 0;
    int32_t lock = 7;
    int32_t senseTimer = 0;
    uint8_t senseOn = 0;
    int32_t blankTimer = 0;
    uint8_t senseIdx = 0;
    uint8_t irqPending = 0;
    uint8_t firqReq = 0;
    uint8_t irqLatch = 0;
    uint8_t triacEnable = 0;
    uint8_t sndCtl = 0;
    uint8_t sndBank = 0;
    uint8_t meterLatch = 0;
    int32_t reelAcc = 0;
    bool resetReq = false;
    uint64_t cycles64 = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, sndWrites = 0, irqTaken = 0, firqTaken = 0,
             watchdogResets = 0;
    uint32_t muxDiff = 0;

private:
    ZSTATE_VISITOR(TSCORPION1_20);
    uint8_t unmappedRead(uint16_t address);
    void unmappedWrite(uint16_t address, uint8_t value);
    uint8_t switchRow() const;
    uint16_t triacWord() const;
    void setTriacs(uint16_t word);
    void writeLamps(int first, uint8_t value);
    void writeDisplayLatch(uint8_t value);
    void writeMeters(uint8_t value);
    void writeTriacEnable(uint8_t value);
    void writeAyData(uint16_t address, uint8_t value);
    void senseTick(int32_t cycles);
    void renderSoundManager(int32_t cycles);
    void stopUpd();

    std::array<uint32_t, 16> ledPrev{};
    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch; // the render's accumulators, grown once
};

struct Scorpion1Options {
    int32_t protocol = 0;
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    // Tag 99's list; a value outside 0-254 is no switch.
    std::vector<int32_t> senseList;
    std::vector<std::string> slaveRoms;
    std::vector<std::vector<uint8_t>> slaveRomImages;
    std::vector<std::string> soundRoms;
    std::vector<std::vector<uint8_t>> soundRomImages;
    std::vector<Z20LayoutReel> reels;   // the layout's reel records 0-5
    std::vector<int32_t> reelPositions; // saved positions, one per record (negative: none)
    uint8_t* switchMatrix = nullptr;
    uint8_t stakeKey = 0, jackpotKey = 0, percentKey = 0;
    int32_t outputRate = 64000;
    bool print = true;
};

// Builds the machine around the driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset.
BoardWiring configureScorpion1(TSCORPION1_20& driver, const Scorpion1Options& options);
