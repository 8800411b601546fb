#pragma once
// The SCORPION4 machine: a 68307 at 16.67 MHz with 2 MB of program ROM on chip select 0, 64 KB of
// RAM and the I/O registers on chip select 1 (lamp and LED strobe, switches, DIPs, hoppers,
// meters or the SEC, the YMZ280B and the volume), two DUARTs on chip select 2 (ccTalk and the
// link ports) and the note port, the reels 6-7 and the video link on chip select 3. The MBUS
// carries the clock and serial memories, port A and B drive reels and the display serial line.
// `TSCORPION4` is the driver; it owns the board `SCORPION4` by value.
#include "base/boardwiring.h"
#include "base/machineenv.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc68307.h"
#include "devices/bfmalpha.h"
#include "devices/bfmdotvfd.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "devices/scorpion4cab.h"
#include "devices/scorpion4cctalk.h"
#include "devices/scorpion4i2c.h"
#include "devices/sec.h"
#include "drivers/adder4.h"
#include "drivers/bfmdm01.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSCORPION4;
class Z20Ymz280b;

// The display serial line of port B: enable, clock and inverted data.
struct Z20Sc4VfdShift {
    int32_t clk = 0;
    int32_t count = 0;
    uint8_t shift = 0;
    uint8_t active = 0;
    uint8_t byte = 0;
    uint8_t ready = 0;
    uint8_t end = 0;
};

class SCORPION4 final : public mc68307, public MachineEnv {
public:
    static constexpr uint32_t kClock = 16670000;
    static constexpr uint32_t kRomSize = 0x200000;
    static constexpr uint32_t kRamSize = 0x10000;
    static constexpr int32_t kStrobeCycles = 15000;
    static constexpr int32_t kWatchdogCycles = 33340000;
    static constexpr int32_t kMeterCycles = 50000;
    static constexpr int32_t kHopperCycles = 16670;
    static constexpr int32_t kReelCycles = 50000;
    static constexpr int32_t kNoteShow = 1667000;  // 100 ms
    static constexpr int32_t kNoteStack = 8335000; // 500 ms
    static constexpr int kNoteStackSample = 26;    // "NoteInStack.wav"
    static constexpr int kNoteRejectSample = 30;   // "NoteInReject.wav"
    static constexpr int32_t kDatapakGap = 416750; // 25 ms
    // The ccTalk validator's acceptance word shows on these 16 lamps.
    static constexpr int kNoteLamps = 528;

    explicit SCORPION4(const MachineGlobals& table);
    ~SCORPION4() override;

    uint32_t execute() override;
    // One instruction and the device clocks it drives.
    uint32_t step();
    void reset();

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
    // What a data read returns, leaving the DUARTs, the strobe acknowledge, the sound chip's
    // ports and the note port as they are.
    uint8_t peek8(uint32_t address) override;
    void writePortA(uint16_t changed, uint16_t value) override;
    void writePortB(uint16_t changed, uint16_t value) override;
    void mbusWrite(uint8_t device, uint8_t index, uint8_t data) override;
    uint8_t mbusRead(uint8_t device, uint8_t index) override;

    // Offset of an address within chip select cs (1-4): the address itself for the ROM.
    uint32_t offsetIn(uint32_t address, uint32_t cs) const;
    bool settleReels();
    bool tickMeters();
    void writeMeters(uint16_t lines);
    // The note port of the parallel note validator.
    uint8_t readNotePort(bool peek);
    void writeNotePort(uint8_t v);
    // The payout status byte (I/O offset 0x10240, odd address).
    uint8_t payoutStatus() const;
    Z20Ymz280b& ymz() const;
    // A byte transmitted on link port 0-2 (DUART 1 A, DUART 2 A, DUART 2 B).
    void linkSend(int port, uint8_t byte);
    // A byte the machine link delivers for channel 1-4.
    void linkReceive(int channel, uint8_t byte);
    std::string linkStatus() const;
    const char* message() const { return msg.data(); }
    bool interruptRequest() const;

    Z20Sc4VfdShift vfdShift;
    Z20BfmDotVfd dotVfd;
    uint8_t dotVfdResetPending = 0;
    Z20Scorpion4I2C i2c;
    Z20Duart68681 duart1, duart2;
    Z20Scorpion4CcTalk cc;
    Z20Reels z20reels;
    Z20Sec z20sec;
    Z20Lamps z20lamps;
    Z20Datapak datapak;
    Z20RngDevice rngZid;
    // 0 no random-number unit, 1 command and answer, 2 free-running frames.
    int32_t z20RngType = 0;
    // Position in a linked set, 0 when not linked.
    int32_t linkId = 0;
    // The machine link's sender: (kind, byte, baud setting, port code).
    ZSTATE_NOT_SAVED std::function<void(int kind, int byte, int baud, int port)> linkHook;
    uint32_t linkSent = 0, linkTaken = 0;
    // Link bytes whose channel names no port of this board: dropped and counted.
    uint32_t linkDropped = 0;
    int32_t z20Watchdog = 0;
    Z20Meters z20meters;
    int32_t z20MeterAcc = 0;
    Z20Led z20led;
    int32_t z20LedMode = 0;
    Z20BfmAlpha z20alpha;
    // The optional dot-matrix display board, fitted when its ROM was loaded, and its clock credit.
    Z20BfmDm01 dm01;
    Z20BfmDm01Clock dm01Clock;
    Z20BfmColourLed z20cled;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    Z20BfmHopper z20hopper;
    int32_t z20HopperAcc = 0, z20ReelAcc = 0, z20MuxTimer = 0;
    ZSTATE_RANGE(0, 15) int32_t z20MuxRow = 0;
    uint8_t z20MuxPending = 0, z20MuxDeliver = 0, z20LampEn = 0, z20Inhibits = 0, z20ReelBounce = 0;
    uint8_t z20HopOut = 0, z20HopEn1 = 0, z20HopEn2 = 0;
    int32_t z20CabinetStyle = 0;
    int32_t z20Tag49 = 0;
    uint8_t z20T49Last = 0, z20T49Latch = 0, z20T49Flag = 0, z20T49Bits = 0;
    int32_t z20T49Timer = 0;
    // The stack (0) and reject (1) sounds' ends, reported from the audio side and applied by the
    // next step; shared so that a sound outliving the board reports into nothing.
    ZSTATE_NOT_SAVED std::shared_ptr<std::array<std::atomic<uint8_t>, 2>> noteSoundEnded =
        std::make_shared<std::array<std::atomic<uint8_t>, 2>>();
    int32_t z20Tag61 = 0;
    // The game's datapak protocol (1: its replies reach the serial module) and whether its
    // layout turns the serial module's datapak off.
    int32_t protocol = 0;
    uint8_t datapakOff = 0;
    int32_t refresh = 0;
    // The game's program: a checksum in the constants pass, never saved.
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0xFF);
    std::array<uint8_t, kRamSize> ram{};
    std::array<uint8_t, 1024> eeram{};
    uint8_t doorByte = 0;
    uint8_t Meter = 0;
    int32_t volume = 50;
    uint8_t vcn = 0;
    uint8_t z20CoinLine = 0;
    // The optional video board, owned by the board; null without one.
    ZSTATE_OPTIONAL std::unique_ptr<Adder4> adder4;
    int64_t adder4Acc = 0;
    uint32_t adder4Seen = 0;
    uint32_t mux_int = 0;
    // The cabinet's set-up the loader gives: DIP switch bytes 1-6 (entry 0 unused), the hopper fit
    // word (0x40 hopper 1 absent, 0x10 hopper 2 absent) and whether the coin line may be enabled.
    std::array<uint8_t, 7> dips{};
    int32_t hopperFit = 0x50;
    int32_t coinLineEnable = 1;
    ZSTATE_WIRED TSCORPION4* parent = nullptr;
    // The random seed the hoppers stretch their delays with.
    uint32_t seed = 0x5C04;
    // Set when the process-wide unmapped-access logging is on: the diagnostic lines are formatted.
    ZSTATE_NOT_SAVED bool logUnmapped = false;

private:
    void writeIo(uint32_t offset, uint8_t v);
    uint8_t readIo(uint32_t offset, bool peek);
    uint8_t readDip(uint32_t offset) const;
    void updateDuart1Inputs();
    void stepReel(int reel, int nibble);
    void meterSense();
    void volumeWrite(uint8_t v);
    void unmapped();
    void resetDatapak();
    void datapakReply(uint8_t byte);
    void note(const char* fmt, uint32_t a, uint32_t b, uint32_t c, uint32_t d = 0);
    void checkWatch(bool write, uint32_t address, uint32_t value);
    uint32_t pc() const { return m68k_cpu.ppc; }
    uint32_t ramRead(uint32_t offset, int size) const;
    void ramWrite(uint32_t offset, int size, uint32_t v);

    ZSTATE_NOT_SAVED std::array<char, 160> msg{};
    ZSTATE_NOT_SAVED mutable std::unique_ptr<Z20Ymz280b> ownYmz;
};

class TSCORPION4 final : public TSystem, public MachineEnv {
public:
    TSCORPION4(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
               const MachineGlobals& table);
    ~TSCORPION4() override = default;

    void run() override;
    void load_intelhex() override;
    void saveNvram() override {}
    void traceDump() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    uint32_t step() { return board.execute(); }
    // The listed files to alternate bytes of the ROM image: the first at 1, the second at 0, the
    // third at 0x100001, the fourth at 0x100000. Entries past the fourth and bytes past the image
    // are not written; they are named in loadProblems.
    void loadRomFiles(const std::vector<std::string>& files);
    // The game file's path up to and including its last '.', then "ram".
    std::string ramFilePath() const;
    bool loadRamFile(const std::string& path);

    // 3 outside a board-requested reset, 1 during one, 0 during a debugger reset.
    int32_t z20ResetType = 3;
    uint64_t runCycles = 0;
    ZSTATE_NOT_SAVED std::string gameFile;
    ZSTATE_NOT_SAVED std::vector<std::string> loadProblems;

    SCORPION4 board;
};

// What the loader reads from the game for the board: layout header tags and the game's files.
struct Scorpion4Options {
    std::function<int(int tag, int fallback)> layoutTag; // empty: no layout
    std::function<int(int tag, int index, int fallback)> layoutTagArray;
    int32_t protocol = 0;                        // the game's datapak protocol
    std::string gameFile;                        // for the RAM file's name
    std::vector<std::string> videoRoms;          // VIDROM files: an Adder4 when they load
    std::vector<std::vector<uint8_t>> slaveRoms; // SLAVEROM images: the display board
    bool reelBounce = true;
};

// Builds the machine in the loader's order, up to but not including load_intelhex and
// hard_reset: the tags, the satellite boards, the displays, the run and the status. The lines
// for the load log are in the record's messages.
BoardWiring configureScorpion4(TSCORPION4& driver, const Scorpion4Options& options);
// The board's one-line diagnostic state.
std::string scorpion4StatusLine(const TSCORPION4& d);
