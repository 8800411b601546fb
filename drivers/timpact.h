#pragma once
// The IMPACT machine: a plain 68000 at 10 MHz with 1 MB of program ROM, 64 KB of RAM kept as the
// NVRAM, two 68681 DUARTs, an 8255 PPI with the hoppers and the VFD, a uPD7759 behind an X9C103
// volume potentiometer, six stepper reels, a 16 x 16 strobed lamp matrix with digit latches,
// meters, triacs, an SEC unit, a datapak and an SSP note validator. The driver owns the board and
// its devices by value and is owned by the machine host; a video driver derives from it and adds
// its board through ImpactBusExt.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "devices/alpha.h"
#include "devices/datapak.h"
#include "devices/duart68681.h"
#include "devices/firstgen_other.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "devices/ssp.h"
#include "sound/core/upd7759.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TIMPACT;
struct Z20CabinetEffects;

// Seconds of machine time at which the trigger line (TAMB_IMPACT_TRIGGER) sends its message; -1
// once it has fired or when it was never asked for. Process-wide: it fires once per process.
double& impactTriggerSeconds();

// A board added to the IMPACT bus: asked before the board's own decode for every access above the
// ROM window and every write. Owned by the driver that installs it.
class ZSTATE_FACE ImpactBusExt {
public:
    virtual ~ImpactBusExt() = default;
    // 0-255 / 0-65535, or negative when the address is not the extension's.
    virtual int read8(uint32_t address) = 0;
    virtual int read16(uint32_t address) = 0;
    // True when the extension took the write.
    virtual bool write8(uint32_t address, uint8_t value) = 0;
    virtual bool write16(uint32_t address, uint16_t value) = 0;
    // The cycles of the instruction just executed.
    virtual void advance(int32_t cycles) = 0;
};

// The processor and everything on its bus.
class IMPACT final : public mc68000 {
public:
    static constexpr uint32_t kRomSize = 0x100000;
    static constexpr uint32_t kRamBase = 0x400000;
    static constexpr uint32_t kRamSize = 0x10000;
    static constexpr uint32_t kIoBase = 0x480000;
    static constexpr int32_t kHousekeeping = 600; // meter and note-validator lamps
    static constexpr int32_t kMeterTicks = 20;    // housekeeping ticks per meter pulse tick
    static constexpr int32_t kReelTick = 5000;    // reel animation
    static constexpr int32_t kHopperTick = 10000; // hopper motors and optos
    static constexpr int32_t kCoinPulseSteps = 1000;
    static constexpr int32_t kDuartClock64 = 173; // 64 x 10 MHz / 3.6864 MHz
    static constexpr int kLampCount = 272;
    static constexpr int32_t kDuartVector = 29;
    static constexpr int32_t kDuartLevel = 5;

    IMPACT();

    uint32_t execute() override;
    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override { return busReadProgram16(address, cs); }
    void busWrite8(uint32_t address, uint8_t value, uint32_t cs) override;
    void busWrite16(uint32_t address, uint16_t value, uint32_t cs) override;
    void busWrite32(uint32_t address, uint32_t value, uint32_t cs) override;
    uint8_t busReadData8(uint32_t address, uint32_t cs) override;
    uint16_t busReadData16(uint32_t address, uint32_t cs) override;
    uint32_t busReadData32(uint32_t address, uint32_t cs) override;
    void onResetInstruction() override;
    // The stored bytes, no device touched: -1 outside ROM and RAM.
    int peekMemory(uint32_t address) const;
    uint8_t peek8(uint32_t address) override;

    uint8_t readByte(uint32_t address);
    uint16_t readWord(uint32_t address);
    uint32_t readLong(uint32_t address);
    void writeByte(uint32_t address, uint8_t value);
    void writeWord(uint32_t address, uint16_t value);
    void writeLong(uint32_t address, uint32_t value);
    // One I/O byte write; false when nothing there takes it.
    bool writeIo(int block, int reg, uint8_t value);
    uint8_t readIo(uint32_t address, bool& mapped);
    void resetDuarts();
    // The cabinet's effects (hopper motor and coin, reels, meters, triacs); null detaches them.
    void attachSoundEffects(Z20CabinetEffects* effects);
    void writeMeters(uint16_t lines);
    // DUART 1's input port from the board's lines (meter sense, cabinet key), with its change
    // detection.
    void setDuartInputs(uint8_t ip);
    void writeOutputs(uint16_t value);
    void writePpi(int reg, uint8_t value);
    void preparePpiInputs();
    void writeSound(int reg, uint8_t value);
    void writeLamps(int reg, uint8_t value);
    void driveReels5And6(uint16_t value);
    void housekeeping();
    void checkTrigger();
    void queueSspReply(const uint8_t* bytes, int length);
    uint8_t inputByte(int index) const;

    // Host inputs the decode reads; the configure function points `matrix` at the host's switch
    // matrix and keeps the key bytes up to date.
    std::array<uint8_t, 32> ownMatrix{};
    ZSTATE_WIRED uint8_t* matrix = ownMatrix.data();
    uint8_t stakeKey = 0;          // K0
    std::array<uint8_t, 3> keys{}; // K3, K4, K5
    uint16_t extraInputs = 0;      // W
    uint16_t optionFlags = 0;      // F
    // The host's coin pulse: the timer the board counts down and the pattern it releases.
    ZSTATE_WIRED int32_t* coinTimer = nullptr;
    ZSTATE_WIRED int32_t* coinTag = nullptr;
    // Output samples of the sound chip, box-filtered to the host's rate; every sample asked for.
    void fillSound(int16_t* out, int count);
    ZSTATE_NOT_SAVED std::vector<int32_t> mixScratch;

    uint16_t triacValue = 0;
    uint16_t triacChanged = 0;
    Z20Duart68681 duart;
    Z20Duart68681 duart2;
    Z20Datapak datapak;
    int32_t protocol = 1; // DUART 1 channel A: 1 datapak, 2 loop-back
    std::array<Z20Hopper, 2> z20hop{};
    uint32_t hopRngSeed = 0;
    int32_t hopperAcc = 0;
    uint8_t payenA6 = 0;
    PPI8255 ppi8255;
    ZSTATE_RANGE(0, 15) int32_t source = 0; // lamp strobe column
    int32_t refresh = 0;
    int32_t sound_ref = 0;
    uint8_t status = 0;
    uint8_t payslide = 0;
    UPD7759 upd;
    ZSTATE_CONSTANT std::vector<uint8_t> updRom;
    uint64_t cycles64 = 0;
    uint8_t volLatch = 0xF0;
    int32_t wiper = 0;
    Z20Reels z20reels;
    int32_t reelTickLeft = kReelTick;
    Z20Meters z20meters;
    Z20Sec sec;
    int32_t secFitted = 0;
    uint16_t lastA6 = 0;
    int32_t meterAcc = 0;
    int32_t meterCnt = 0;
    Z20Lamps z20lamps;
    uint16_t lampWord = 0;
    std::array<uint8_t, 16> lampBright{};
    uint8_t lampLevel = 90;
    uint8_t inhibits = 0; // DUART 1 output bits 2-7
    Z20Led z20led;
    uint8_t segLatch = 0;
    Z20AstraAlpha z20alpha;
    int32_t alphaRecBright = -1;
    uint8_t alphaPor = 1;
    Z20Triacs triacBank;
    uint8_t payNibble = 0;
    Z20Ssp ssp;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    uint16_t reel1 = 0;
    uint16_t reel2 = 0;
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(kRomSize, 0xFF);
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
    ZSTATE_WIRED TIMPACT* parent = nullptr;
    ZSTATE_WIRED ImpactBusExt* ext = nullptr;
    uint32_t unmappedReads = 0, unmappedWrites = 0;
    uint32_t triggerSends = 0;

private:
    void unmappedRead(uint32_t address, uint32_t value);
    void unmappedWrite(uint32_t address, uint32_t value);
    void watchRead(uint32_t address, uint32_t value);
    void watchWrite(uint32_t address, uint32_t value);
    void duartOutputLamps();
    void pulseMeters();
    uint32_t runInstruction(bool full);
};

class TIMPACT : public TSystem {
public:
    static constexpr int32_t kClock = 10000000;

    TIMPACT(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TIMPACT() override;

    void load_intelhex() override;
    void notifyHostSlot(int status) override;
    void hard_reset() override;
    uint32_t getPC() override { return board.m68k_cpu.pc; }
    uint8_t peekByte(uint32_t address) override { return board.readByte(address); }
    void pokeByte(uint32_t address, uint8_t value) override { board.writeByte(address, value); }
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // ROM images in list order, interleaved as the loader does; returns the bytes dropped
    // outside the window per image.
    std::vector<int64_t> placeRoms(const std::vector<std::vector<uint8_t>>& images);
    // The RAM file beside the game: the base name up to its last '.', then "ram".
    std::string ramFilePath() const;
    int32_t step() { return static_cast<int32_t>(board.execute()); }
    // -1 past the ROM and RAM (the debugger's views).
    int32_t peek(uint32_t address) const { return board.peekMemory(address); }

    IMPACT board;
    ZSTATE_NOT_SAVED std::string romFolder;             // where the ROM list's names live
    ZSTATE_NOT_SAVED std::vector<std::string> messages; // the ROM loader's report
};

struct ImpactOptions {
    std::vector<Z20LayoutReel> reels;   // six at most
    std::vector<int32_t> reelPositions; // saved positions (negative: none)
    uint8_t* switchMatrix = nullptr;
    Z20CabinetEffects* effects = nullptr;
    int32_t protocol = 1;
    bool secFitted = false;
    int32_t* coinTimer = nullptr; // the host's coin pulse timer and pattern
    int32_t* coinTag = nullptr;
};

// Builds the machine the way the loader does, up to but not including load_intelhex and
// hard_reset.
BoardWiring configureImpact(TIMPACT& driver, const ImpactOptions& options);
