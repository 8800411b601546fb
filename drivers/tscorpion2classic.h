#pragma once
// The first-generation SCORPION2 machine: a 6809 at 2 MHz with 8 KiB of RAM, a 64 KiB program
// image with one banked 8 KiB window, a 16-character display or the DM01 dot-matrix board, six
// reels, a lamp matrix, LEDs, meters, a YM2413 and phrase requests to the machine's
// sampled-sound engine. The driver owns the board by value and is owned by the machine host;
// configureScorpion2Classic takes the machine settings the board reads.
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
#include "devices/bfmalpha.h"
#include "devices/firstgen.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "drivers/bfmdm01.h"
#include "sound/core/z20ym2413.h"

class Sample;
class TSCORPION2;

// The machine settings the board reads.
struct Scorpion2ClassicConfig {
    uint8_t dip1 = 0;
    uint8_t dip2 = 0;
    // The machine's sampled-sound flag: the board then asks the engine whether a phrase plays.
    bool sampledSound = false;
    Sample* engine = nullptr;    // null: the board's own
    int32_t dm01SwitchTag = 255; // the display board's handshake switch; 255: the board's default
};

class SCORPION2 final : public mc6809 {
public:
    static constexpr int32_t kTimerPeriod = 2000;     // 1 kHz
    static constexpr int32_t kStepTimerPeriod = 4000; // while the debugger steps
    static constexpr int32_t kRefreshSteps = 1000;
    static constexpr int32_t kStepWrap = 100000;
    static constexpr uint8_t kLampPersistence = 12;
    static constexpr int kPhraseBanks = 4;

    SCORPION2();
    ~SCORPION2();

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    // One call of the host's step hook: the run states around one instruction.
    int32_t step();
    // The latches the host's pods reset clears, and the reels back at rest.
    void clearLatches();

    BFMalpha display;
    Z20BfmDm01 dm01;
    int64_t dm01Acc = 0;
    alpha text; // the host's text display record; the program's display data goes to `display`
    led ledRecord;
    jpmreels reelRecord;
    meters meterRecord;
    Z20Meters meterBank; // the meter lines as pulses the machine counts
    lamps lampRecord;
    latchWithChangeMask triac;
    Ym2413 ym;
    uint8_t page = 0;
    uint8_t sndPlaying = 0;
    int32_t sndLatch = 0;
    int32_t sndBank = 0; // bit 1 from the control latch, bit 0 from the last request's bit 7
    int32_t stepCount = 0;
    int32_t timerAcc = 0;
    uint8_t irqPending = 0;
    uint8_t firqPending = 0;
    uint8_t ctrlLatch = 0;
    uint8_t coinByte = 0;
    std::array<uint8_t, 0x10000> rom{};
    std::array<uint8_t, 0x2000> ram{};
    // The phrase numbers a request looks up, four banks of 256; nothing fills them yet, so every
    // request latches phrase 0, which stops the voices.
    std::array<int32_t, kPhraseBanks * 256> phraseMap{};
    std::array<char, 48> message{}; // the text of the last noted access
    TSCORPION2* parent = nullptr;

    Scorpion2ClassicConfig config;
    // The engine the phrases play on: the machine's, else one of this board's own, never one
    // another machine of the process plays on too.
    Sample& sampleEngine() const;
    std::array<uint8_t, 32> ownMatrix{};
    uint8_t* matrix = ownMatrix.data(); // the switch matrix, column 0 first

private:
    int32_t runOne(bool stepping);
    bool phrasePlaying(int32_t tune) const;
    uint8_t switchByte(int n) const;
    uint8_t readMapped(uint16_t address);
    void writeMapped(uint16_t address, uint8_t value);
    void soundRequest(uint8_t value);
    void note(const char* format, uint16_t address, uint8_t value);
    void undecoded();

    mutable std::unique_ptr<Sample> ownEngine_;
};

class TSCORPION2 final : public TSystem {
public:
    static constexpr int32_t kClock = 2000000;
    static constexpr int32_t kStoppedAfterStep = 10;
    static constexpr int kRamSize = 0x2000;

    TSCORPION2(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    void load_intelhex() override;
    void soundLatch(int sample, int channel) override;
    void hard_reset() override;
    uint32_t getPC() override { return board.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // ROM placement of slot 2 from images already read (missing files left out), then the
    // unscramble.
    void placeRoms(const std::vector<std::vector<uint8_t>>& images);
    // The game's own RAM file: its folder's "game.ram", whatever dots the folder's name holds.
    std::string ramFileName() const;
    // Set once a request has been noted as unmapped: nothing fills the board's phrase map.
    bool unmappedSoundNoted = false;

    SCORPION2 board;
};

// Gives the driver the machine's settings, switch matrix (null: the board's own) and the display
// board's program (none: no display board), and returns what the board gives the machine: its
// step and latch reset, its records (LED digits, meters, triacs, NVRAM), its reels and their
// set-up, the alphanumeric and dot-matrix displays and its sound.
BoardWiring configureScorpion2Classic(TSCORPION2& driver, const Scorpion2ClassicConfig& config,
                                      uint8_t* switchMatrix,
                                      const std::vector<std::vector<uint8_t>>& slaveRomImages = {});

// One line of the display board's and the main processor's state for the status bar.
std::string scorpion2ClassicStatusLine(const TSCORPION2& driver);
