#pragma once
// The HD6303 machines MACH2000A and MACH2000E as least boards: each board is its processor with
// a program ROM that ends at 0xFFFF and the RAM of its NVRAM size. The boards' I/O chips are not
// emulated, so every address outside the map reads 0xFF, ignores writes and counts as unmapped,
// and nothing raises an interrupt; the lamps, reels, meters and displays keep their power-on
// state. MACH2000E has a second HD6303 (the sub board) that shares the main board's 2 KiB RAM and
// keeps 320 bytes of its own, run beside the main one by cycle credit.
//
// Placement: the sub board's map is the one its debugger view shows (shared RAM at 0x4000, ROM
// from 0x8000, its on-chip port registers reading the shared RAM's bytes at the same offsets).
// No record places the main boards' memories, so their RAM sits where the sub sees the shared
// RAM, 0x4000, and their ROM fills 0x8000-0xFFFF.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/mc6800.h"
#include "devices/lamps.h"
#include "devices/reels.h"

class Z20DebugGate;
class Sample;
class Z20SoundManager;

// The broken-down UTC time a board's real-time clock chip holds.
struct Z20Rtc7170 {
    struct Time {
        int32_t year = 1970, month = 1, day = 1; // month 1-12, day 1-31
        int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
        int32_t weekday = 4; // 0 Sunday; 1 January 1970 was a Thursday
    };
    // The UTC time milliseconds after 1970-01-01 00:00:00 (before it for a negative count).
    static Time fromMilliseconds(int64_t ms);
};

struct Hd6303BoardMap {
    const char* board;  // the board's name, "MACH2000A_20"
    const char* system; // the System it runs
    int32_t clock;
    uint32_t romSize; // ending at 0xFFFF
    uint16_t ramBase;
    uint32_t ramSize;
};

inline constexpr Hd6303BoardMap kMach2000AMap{"MACH2000A_20", "MACH2000A", 2000000, 0x8000, 0x4000, 0x2000};
inline constexpr Hd6303BoardMap kMach2000EMainMap{"MACH2000E_MAIN", "MACH2000E", 1000000,
                                                  0x8000,           0x4000,      0x800};
inline constexpr Hd6303BoardMap kMach2000ESubMap{"MACH2000E_SUB", "MACH2000E", 1000000,
                                                 0x8000,          0x4000,      0x800};

// One HD6303 with its board's map; processor is the bus-watch slot (0 main, 1 the sub board).
class Hd6303LeastBoard : public Z20Hd6303 {
public:
    Hd6303LeastBoard(const Hd6303BoardMap& map, int processor);
    uint8_t externalRead(uint16_t address) override;
    void externalWrite(uint16_t address, uint8_t value) override;

    bool inRom(uint16_t a) const { return a >= 0x10000 - map->romSize; }
    bool inRam(uint16_t a) const { return a >= map->ramBase && a < map->ramBase + map->ramSize; }
    // What an address holds without side effects: the byte, or -1 where nothing answers.
    virtual int peek(uint32_t address) const;
    // One instruction's text read through peek, so that the debugger's look counts nothing.
    int32_t disassembleQuiet(uint16_t address, std::string& text) const;
    // The reset the machine runs: the processor from its reset vector, internal RAM enabled.
    void resetBoard();

    ZSTATE_WIRED const Hd6303BoardMap* map;
    ZSTATE_WIRED int processor;
    ZSTATE_CONSTANT std::array<uint8_t, 0x10000> image{}; // the ROM, at its addresses
    ZSTATE_WIRED uint8_t* ram = nullptr;                  // the driver's RAM (shared on MACH2000E)
    uint32_t unmappedReads = 0, unmappedWrites = 0, romWrites = 0;
};

// The MACH2000E sub board: its on-chip ports read the shared RAM, and its 320 bytes of RAM are
// the on-chip space 0x000-0x13F: the internal RAM at 0x40-0x13F while its enable bit is set and
// the external bytes 0x28-0x3F below it (the first 40 lie under the register block).
class Mach2000ESub final : public Hd6303LeastBoard {
public:
    static constexpr int kRamSize = 320;
    Mach2000ESub() : Hd6303LeastBoard(kMach2000ESubMap, 1) {}
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    int peek(uint32_t address) const override;
    bool internalRamOn() const { return (onChip[0x14] & 0x40) != 0; }
    static bool portFromShared(uint16_t a)
    {
        return a == 0x00 || a == 0x02 || (a >= 0x04 && a <= 0x07) || a == 0x18;
    }

    // kRamSize bytes in the driver's RAM image, behind the shared RAM.
    ZSTATE_WIRED uint8_t* subRam = nullptr;
};

class TMach2000 : public TSystem {
public:
    static constexpr int kLampCount = 128;
    static constexpr int kReelRecords = 4;
    TMach2000(const Hd6303BoardMap& map, uint32_t ramImageBytes, std::string_view fileStem,
              std::string_view basePath, std::vector<std::string>* romList);

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return main->regs.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // The program images in list order, the last ending at 0xFFFF; false (the ROM untouched)
    // when they do not fit, with romError naming both sizes.
    bool loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    virtual int32_t step();
    // Four reel records from the layout, at the game's REEL positions where they are given.
    void configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    void setSampleRate(int32_t rate) { sampleRate = rate; }
    int fittedReels() const;
    uint8_t* nvram() { return ram.data(); }
    int32_t nvramSize() const { return static_cast<int32_t>(map->ramSize); }
    // The RAM file's image: the NVRAM and, on MACH2000E, the sub board's RAM behind it.
    int32_t ramImageSize() const { return static_cast<int32_t>(ram.size()); }
    double seconds() const { return static_cast<double>(cycles64) / map->clock; }
    static void fillSilence(int16_t* out, int count);

    ZSTATE_WIRED const Hd6303BoardMap* map;
    ZSTATE_WIRED Hd6303LeastBoard* main = nullptr; // the derived driver's board
    // The NVRAM, ramSize bytes; on MACH2000E followed by the sub board's 320 (the RAM file's
    // image).
    std::vector<uint8_t> ram;
    Z20Lamps lamps;
    Z20Reels reels;
    std::array<uint8_t, 2> meterBits{}; // byte 1: the meter lines
    uint16_t auxWord = 0;
    uint64_t cycles64 = 0;
    ZSTATE_WIRED int32_t sampleRate = 0;
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_NOT_SAVED std::string romError;
    ZSTATE_NOT_SAVED uint32_t romBytes = 0;
};

class TMACH2000A20 final : public TMach2000 {
public:
    TMACH2000A20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    Hd6303LeastBoard board;
};

class TMACH2000E20 final : public TMach2000 {
public:
    static constexpr int kRamImageSize = 2048 + Mach2000ESub::kRamSize;
    TMACH2000E20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                 std::vector<std::string> slaveRomList);

    void load_intelhex() override;
    void hard_reset() override;
    int32_t step() override;
    bool loadSubRomImages(const std::vector<std::vector<uint8_t>>& images);
    // The RTC's time now: the clock's start, the host's restored-time offset and the machine's
    // microseconds since power-on.
    Z20Rtc7170::Time rtcNow() const;
    uint64_t microseconds() const { return cycles64; } // the board clock is 1 MHz

    Hd6303LeastBoard board;
    Mach2000ESub sub;
    // Without a program (no SLAVEROM image loaded) the sub board is held in reset.
    bool subHeld() const { return subRomBytes == 0; }
    ZSTATE_NOT_SAVED std::vector<std::string> slaveRoms; // the sub board's program files
    // The debugger's gate: asked before each instruction of either processor.
    ZSTATE_NOT_SAVED Z20DebugGate* gate = nullptr;
    int32_t subCredit = 0;
    ZSTATE_WIRED int64_t clockStartSeconds = 0;
    ZSTATE_NOT_SAVED std::function<int64_t()> restoredOffset; // the host's, seconds
    ZSTATE_NOT_SAVED std::function<Z20Rtc7170::Time()> rtc;
    ZSTATE_NOT_SAVED uint32_t subRomBytes = 0;
    ZSTATE_NOT_SAVED std::string subRomError;
};

// The load warning of a MACH2000E game without SLAVEROM files.
inline constexpr const char* kMach2000NoSlaveRom =
    "the MACH2000E game names no SLAVEROM file: its sub board has no program and is held in reset";

// "%02x %02x %04X %04X": A, B, X, S of a board.
std::string formatHd6303Registers(const Hd6303LeastBoard& board);
std::string mach2000StatusLine(TMach2000& driver);

struct Mach2000Options {
    std::vector<Z20LayoutReel> reels; // the layout's first four records; empty: no layout
    std::vector<int32_t> reelOptions;
    int32_t outputRate = 64000;
    Z20SoundManager* soundManager = nullptr;
};

// The driver of MACH2000A or MACH2000E, or null for any other System.
std::unique_ptr<TMach2000> makeMach2000(std::string_view system, std::string_view fileStem,
                                        std::string_view basePath, std::vector<std::string>* romList,
                                        std::vector<std::string> slaveRomList = {});
// Builds the machine the way the loader does, up to but not including load_intelhex and
// hard_reset: hooks, lamps, reels, NVRAM, status lines.
BoardWiring configureMach2000(TMach2000& driver, const Mach2000Options& options);
