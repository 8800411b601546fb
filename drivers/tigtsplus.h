#pragma once
// The IGT S+ machine on its 8051 board IGTSPLUS_20: the 64 KiB program memory the processor
// fetches from (the ROM images from 0x0000) and 8 KiB of battery-backed external RAM at external
// address 0x0000. The slave board's program (SLAVEROM) is held but not run: its display processor
// is not emulated. As on the other least boards, the processor and memory run and the board's
// I/O chips are not emulated: every external address past the RAM reads 0xFF, ignores writes
// and counts as unmapped, and nothing outside the processor raises an interrupt. The devices
// the machine reads keep their power-on state; the 512-byte serial EEPROM holds what its
// ".eep" file gives, and its lines are not driven by the board.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mcs51.h"
#include "devices/lamps.h"
#include "devices/reels.h"
#include "drivers/leastz80.h"
#include "sound/core/corestream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Z20SoundManager;

class IGTSPLUS_20 final : public Z20Mcs51 {
public:
    static constexpr uint32_t kRamSize = 0x2000;

    uint8_t readCode(uint16_t address) override;
    uint8_t readExternal(uint16_t address) override;
    void writeExternal(uint16_t address, uint8_t value) override;

    ZSTATE_WIRED const uint8_t* code = nullptr; // the driver's 64 KiB program memory
    ZSTATE_WIRED uint8_t* ram = nullptr;
    uint32_t ramReads = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0;
};

// A 24C04-size serial EEPROM: 512 bytes, erased to 0xFF.
struct Z20Eeprom24 {
    static constexpr size_t kSize = 512;
    std::array<uint8_t, kSize> mem{};
    uint32_t writes = 0;
    uint8_t busy = 0;

    Z20Eeprom24() { erase(); }
    void erase() { mem.fill(0xFF); }
    // The bytes of an ".eep" file: exactly 512 load, anything else leaves the memory erased;
    // false then.
    bool load(const std::vector<uint8_t>& bytes);
};

class TIGTSPLUS_20 final : public TSystem {
public:
    static constexpr int kLampCount = 17;
    static constexpr int kReels = 5;
    static constexpr int32_t kClock = 833000;
    static constexpr uint32_t kSlaveRomSize = 0x8000;

    TIGTSPLUS_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                 std::vector<std::string>* slaveRomList);

    // The ROM files into the program memory, the SLAVEROM files into the slave image; an
    // oversized set is refused with romError and leaves its memory as it was.
    void load_intelhex() override;
    bool loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    bool loadSlaveRomImages(const std::vector<std::vector<uint8_t>>& images);
    void hard_reset() override;
    uint32_t getPC() override { return board.pc; }
    uint8_t peekByte(uint32_t address) override { return address <= 0xFFFF ? rom[address] : 0xFF; }
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override { ram.fill(0); }

    int32_t step();
    double seconds() const { return static_cast<double>(cycles64) / kClock; }
    // Fits the layout's reels (at most five records) with the game's REEL start positions; the
    // number of reels fitted.
    int configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    // The board stream, every sample asked.
    void fillSound(int16_t* out, int count);

    IGTSPLUS_20 board;
    Z20Reels reels;
    Z20Lamps lamps;
    Z80LeastLeds leds;
    Z20Eeprom24 eeprom;
    Z20CoreStream ayStream;
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0xFF);
    std::array<uint8_t, IGTSPLUS_20::kRamSize> ram{};
    ZSTATE_CONSTANT std::vector<uint8_t> slaveRom;
    std::array<uint8_t, 2> outputBits{};
    uint16_t auxWord = 0;
    uint32_t outWord = 0;
    uint32_t outLatches = 0, ledWrites = 0, irqEdges = 0, reelSteps = 0, ayWrites = 0, ayChanges = 0;
    uint64_t cycles64 = 0;
    ZSTATE_WIRED std::vector<std::string>* slaveList = nullptr;
    // The machine's door switch, as the board's door input reads it.
    ZSTATE_WIRED const bool* doorCheck = nullptr;
    // The machine's money totals, which the diagnostic line shows.
    ZSTATE_NOT_SAVED std::function<int32_t()> moneyIn, moneyOut;
    ZSTATE_NOT_SAVED std::string romError;
    ZSTATE_NOT_SAVED uint32_t romBytes = 0;
};

std::string igtsPlusStatusLine(const TIGTSPLUS_20& driver);

struct IgtsPlusOptions {
    std::vector<Z20LayoutReel> reels; // the layout's first five records; empty: no layout
    std::vector<int32_t> reelOptions; // the game's REEL values
    const bool* door = nullptr;       // the machine's door switch
};

// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configureIgtsPlus(TIGTSPLUS_20& driver, const IgtsPlusOptions& options);
