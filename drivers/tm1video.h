#pragma once
// The M1 video machine: a 68000 video board (program ROM, RAM, an object chip with its DRAM, a
// YM2413, a 68681 DUART, an 8279 for switches and lamps, a 6821 PIA for meters and coin lockouts,
// output latches with a watchdog) and an 8052 reel board (four stepper reels and a uPD7759),
// linked over the DUART's channel A. Owned by the machine host; configureM1Video builds it the
// way the game loader does.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "cpu/mcs51.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/lamps.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ppi8255.h"
#include "devices/reels.h"
#include "drivers/interleave.h"
#include "sound/core/corestream.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20ym2413.h"

class TM1VIDEO;
struct Z20LayoutReel;

// The video board's 68000: every bus operation is the driver's memory map; program reads from ROM
// add wait cycles to the instruction under way.
class M1V68K final : public mc68000 {
public:
    explicit M1V68K(TM1VIDEO& owner) : d(&owner) {}

    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override;
    void busWrite8(uint32_t address, uint8_t value, uint32_t cs) override;
    void busWrite16(uint32_t address, uint16_t value, uint32_t cs) override;
    void busWrite32(uint32_t address, uint32_t value, uint32_t cs) override;
    uint8_t busReadData8(uint32_t address, uint32_t cs) override;
    uint16_t busReadData16(uint32_t address, uint32_t cs) override;
    uint32_t busReadData32(uint32_t address, uint32_t cs) override;
    void onResetInstruction() override;
    uint8_t peek8(uint32_t address) override;

    ZSTATE_WIRED TM1VIDEO* d;
    uint32_t wait = 0; // wait cycles of the instruction under way
};

// The reel board's 8052: its own ROM, the optos and a DIP bank on port 1, reel strobes and the
// speech chip's lines on port 3.
class M1VREEL51 final : public Z20Mcs51 {
public:
    explicit M1VREEL51(TM1VIDEO& owner);

    uint8_t readCode(uint16_t address) override;
    uint8_t readPort(int port) override;
    void writePort(int port, uint8_t value) override;
    uint8_t readExternal(uint16_t address) override;
    void writeExternal(uint16_t address, uint8_t value) override;
    void onInternalRead(uint8_t address, uint8_t value) override;
    void onInternalWrite(uint8_t address, uint8_t value) override;

    ZSTATE_WIRED TM1VIDEO* d;
};

class TM1VIDEO : public TSystem {
public:
    static constexpr int32_t kClock = 8000000;
    static constexpr uint32_t kRomSize = 0x180000;
    static constexpr uint32_t kRamSize = 0x20000;
    static constexpr uint32_t kDramWords = 0x40000;
    static constexpr uint32_t kReelRomSize = 0x10000;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 300;
    static constexpr int32_t kFramePeriod = 133333;
    static constexpr int32_t kLinePeriod = 487;
    static constexpr int32_t kMeterPeriod = 80000;
    static constexpr int32_t kYmPeriod = 181;
    static constexpr int32_t kWatchdogCycles = 200000;
    static constexpr int32_t kReelTick = 5000;
    static constexpr int32_t kPakTimeout = 200000;
    static constexpr int32_t kClk51 = 921600;
    static constexpr int32_t kClk51Zor = 1000000;
    static constexpr int kLamps = 264;
    static constexpr int kLockoutLamp = 256;
    static constexpr int kReels = 4;

    TM1VIDEO(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
             std::vector<std::string> slaveRoms);
    ~TM1VIDEO() override;

    void load_intelhex() override;
    void saveNvram() override {}
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int, int&, int&) override { return false; }

    // ---- the machine
    int32_t step();          // one interleave step; the 68000's cycles, 0 when it did not run
    int32_t step68();        // one 68000 step with the devices it clocks
    int32_t stepReel();      // one reel controller step
    void fullReset();        // the video board's power-on reset
    void resetInstruction(); // the 68000's RESET instruction
    void resetReel();
    int32_t peek(uint32_t address) const; // -1 where the debugger sees nothing

    // ---- loading
    // Places the program ROM images as the loader does (pairs interleaved); returns the bytes
    // placed. Images past what the ROM holds are cut and counted in romDropped.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // The SLAVEROM images below 0x10000, last first; returns the bytes placed.
    uint32_t loadReelRomImages(const std::vector<std::vector<uint8_t>>& images);
    uint32_t loadRoms(); // both, from the files the game names
    void configureReels(const std::vector<Z20LayoutReel>& reels, const std::vector<int32_t>& saved);
    // The speech ROM from the Sound files read one after another: the headed 128 KiB pages.
    // Returns the number of pages taken.
    int buildSpeechRom(const std::vector<std::vector<uint8_t>>& files);
    void setupSound();
    // Fills count 16-bit samples (every one asked for).
    int mixSound(int16_t* out, int count);

    // ---- bus
    uint8_t read8(uint32_t address, bool program);
    uint16_t read16(uint32_t address, bool program);
    void write8(uint32_t address, uint8_t value);
    void write16(uint32_t address, uint16_t value);
    uint16_t objectRead(uint32_t address);
    void objectWrite(uint32_t address, uint16_t value);
    uint8_t kbdRead(uint32_t address);
    void kbdWrite(uint32_t address, uint8_t value);
    void latchWrite(uint32_t address, uint8_t value);
    uint8_t duartRead(uint32_t address);
    void duartWrite(uint32_t address, uint8_t value);
    uint8_t piaRead(uint32_t address);
    void piaWrite(uint32_t address, uint8_t value);
    uint8_t keyRow(int row) const;

    // ---- object chip
    // The DRAM word behind window word w (index before the 512 KiB wrap); false below the window.
    bool dramWindow(uint32_t w, uint32_t& index) const;
    void frameEnd();
    void latchRegisters();
    void renderFrame();
    void advanceBlink();

    // ---- serial link and datapak
    void videoToReel(uint8_t byte);
    void datapakReceive(uint8_t byte);
    void datapakReply(uint8_t byte);

    // ---- reel board ports
    uint8_t reelPortRead(int port);
    void reelPortWrite(int port, uint8_t value);

    std::string statusLine() const;

    M1V68K cpu{*this};
    Z20Pia6821 pia;
    Z20Duart68681 duart;
    Z20Meters meters;
    Z20Lamps lamps;
    Z20Triacs triacs;
    Z20I8279 kbd;
    uint8_t kbdLast = 0; // index of the display byte last written (16 after a clear)
    std::array<uint16_t, 16> objRegs{};
    Z20Ym2413 ym;
    uint8_t ymAddr = 0;
    int16_t ymLast = 0;
    Z20Datapak datapak;
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0);
    ZSTATE_RAM("0,131072") std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
    std::vector<uint16_t> dram = std::vector<uint16_t>(kDramWords, 0);
    std::array<uint8_t, 16> latches{};
    uint8_t lockout = 0;
    int32_t watchdog = 0;
    int32_t framePeriod = kFramePeriod;
    int32_t frameAcc = 0, lineAcc = 0, meterAcc = 0, ymAcc = 0;
    int32_t blinkCount = 0;
    uint8_t blinkOn = 1;
    M1VREEL51 reel{*this};
    Z20Reels reels;
    ZSTATE_CONSTANT std::vector<uint8_t> reelRom = std::vector<uint8_t>(kReelRomSize, 0);
    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> speechRom;
    int32_t reelTimer = 0;
    uint8_t pair0 = 0, pair2 = 0;
    uint8_t p1Latch = 0, p3Latch = 0;
    uint8_t speechStarted = 0;
    uint8_t prevBusy = 0;
    Z20CoreStream ymStream;
    uint64_t clock68 = 0, clock51 = 0;
    uint8_t renderOn = 0;
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight, 0xFF000000u);
    std::array<uint32_t, 16> palette{};
    std::array<uint8_t, 4> meter{}; // byte 1: the low byte of the meter lines
    uint16_t triac = 0;
    ZSTATE_NOT_SAVED std::vector<std::string> slaveRomFiles;
    ZSTATE_NOT_SAVED std::vector<std::string> soundFiles;
    int32_t protocol = 0;
    uint8_t resetReq = 0;
    uint32_t frames = 0, renders = 0;
    uint32_t level1 = 0, level3 = 0, level5 = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0;
    uint32_t watchdogResets = 0;
    uint32_t speechStarts = 0, speechEnds = 0;
    uint32_t videoToReelBytes = 0, reelToVideoBytes = 0;
    uint32_t displayWrites = 0;
    int32_t budget68 = 0, budget51 = 0;
    int64_t time68 = 0, time51 = 0;
    int32_t clk51 = kClk51;
    uint8_t zorTiming = 0;
    uint8_t vblankPending = 0;
    ZSTATE_NOT_SAVED bool logged4bpp = false, logged2bpp = false; // first-in-a-run log lines
    ZSTATE_NOT_SAVED bool objDumped = false;
    ZSTATE_NOT_SAVED std::array<int32_t, 3> iramLogged{-1, -1, -1}; // reel positions last logged
    ZSTATE_NOT_SAVED uint32_t romBytes = 0, romDropped = 0, reelRomBytes = 0, reelRomDropped = 0;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;

    // What the machine's settings supply: the switch matrix (32 bytes) and the DIP banks (the
    // first two read: one by the 8279, one by the reel board).
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    std::array<uint8_t, 3> ownDips{};
    ZSTATE_WIRED const uint8_t* dips = ownDips.data();

    // The interleave's time units per cycle: 72 and 625, or 1 and 8 with the older timing.
    TwoProcessorInterleave interleave() const;
    int64_t unit68() const;
    int64_t unit51() const;

private:
    void applyLockouts(uint8_t value);
    void afterDuartWrite();
    void frameInterrupts();
    void ymTick(int32_t cycles);
    void watchdogTick(int32_t cycles);
    void resetDuart();
    void resetObjectChip();
    void resetPia();
};

struct M1VideoOptions {
    int32_t protocol = 0;
    std::vector<Z20LayoutReel> reels; // the layout's reel table (4)
    std::vector<int32_t> savedReelPositions;
    std::vector<std::string> soundFiles;
    std::vector<std::vector<uint8_t>> soundImages; // the same, already read (tests)
    int videoComponents = 0;                       // class 40 components of the layout
    uint8_t* switchMatrix = nullptr;
    int32_t outputRate = 64000;
    bool print = true; // the loader's lines on standard output
};

// Builds the machine around a constructed driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset.
BoardWiring configureM1Video(TM1VIDEO& driver, const M1VideoOptions& options);
