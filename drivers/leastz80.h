#pragma once
// The Z80 board base SYS1Z80 and the seven early Z80 machines built on it: MMM, INDER,
// WHITTAKER, TRIDENT, CLEARTONE, SUMMITVIDEO and MARIANVIDEO. Each board is one map row: its
// program ROM, RAM and NVRAM, and the mask its address lines decode. The processor and memory
// run; the boards' I/O chips are not emulated, so every port and every address outside the map
// reads 0xFF, ignores writes and counts as unmapped, and nothing raises an interrupt. The devices
// the machine reads (lamps, reels, displays, sound, video) keep their power-on state.
//
// Placement: the SUMMITVIDEO and MARIANVIDEO maps are those their debugger views show (the
// SUMMITVIDEO map repeats every 16 KiB). No record places the other boards' memories, so their
// rows put the program ROM at the Z80's reset address 0x0000 and the RAM at the far end of the
// address space, with the NVRAM its last bytes (MMM: a window at its RAM base offset).
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/z80.h"
#include "devices/lamps.h"
#include "devices/reels.h"
#include "sound/core/corestream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Sample;
class Z20SoundManager;

struct Z80MapWindow {
    uint16_t base = 0;
    uint32_t size = 0; // 0: no window
};

struct Z80BoardMap {
    const char* board;  // the board's name, "MMM20"
    const char* system; // the System it runs, "MMM"
    int32_t clock;
    uint32_t romSize;                // program ROM from 0x0000
    std::array<Z80MapWindow, 4> ram; // RAM windows; a size of 0 ends the list
    Z80MapWindow nvram;              // the battery-backed part of a RAM window; size 0: none
    uint16_t mirror;                 // address lines decoded: 0x3FFF repeats the map every 16 KiB
};

inline constexpr Z80BoardMap kMmm20Map{"MMM20",       "MMM", 2500000, 0x8000, {{{0x8000, 0x8000}}},
                                       {0xFF00, 256}, 0xFFFF};
inline constexpr Z80BoardMap kInder20Map{"INDER20",           "INDER",       3680000, 0x8000,
                                         {{{0xF800, 0x800}}}, {0xFF00, 256}, 0xFFFF};
inline constexpr Z80BoardMap kWhittakerMap{"WHITTAKER_CPU",     "WHITTAKER", 2000000, 0x8000,
                                           {{{0xF800, 0x800}}}, {0, 0},      0xFFFF};
inline constexpr Z80BoardMap kTridentMap{"TRIDENT_CPU",       "TRIDENT",       4000000, 0x8000,
                                         {{{0xF800, 0x800}}}, {0xF800, 0x800}, 0xFFFF};
inline constexpr Z80BoardMap kCleartoneMap{"CLEARTONE_CPU",     "CLEARTONE",     2000000, 0x8000,
                                           {{{0xFF00, 0x100}}}, {0xFF00, 0x100}, 0xFFFF};
inline constexpr Z80BoardMap kSummitVidMap{
    "SUMMITVID_CPU", "SUMMITVIDEO", 4000000, 0x1800, {{{0x2000, 0x400}, {0x2800, 0x400}, {0x3000, 0x200}}},
    {0x3000, 0x200}, 0x3FFF};
inline constexpr Z80BoardMap kMarianVidMap{
    "MARIANVID_CPU",
    "MARIANVIDEO",
    3000000,
    0x3000,
    {{{0x4000, 0x800}, {0x5000, 0x1000}, {0x8000, 0x1000}, {0xA000, 0x100}}},
    {0xA000, 0x100},
    0xFFFF};

// The seven rows, in the order of their Systems above.
inline constexpr std::array<const Z80BoardMap*, 7> kLeastZ80Maps{
    &kMmm20Map, &kInder20Map, &kWhittakerMap, &kTridentMap, &kCleartoneMap, &kSummitVidMap, &kMarianVidMap};

// The processor with its board's map: every access decodes through the map and reports to the
// bus watch.
class SYS1Z80 : public z80cpu {
public:
    enum : uint8_t { kUnmapped = 0, kRom = 1, kRam = 2, kRegisters = 3 };

    explicit SYS1Z80(const Z80BoardMap& map);

    int in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    int read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    int fetchOpcode(uint16_t address) override;
    void writeStack(uint16_t address, uint8_t value) override { write(address, value); }
    void patch(Z80_Regs&) override {}
    void onReti() override {}
    void onRetn() override {}
    bool spare() override { return false; }
    // No interrupt source is emulated: the board does not have execute poll it (pollInterrupts).
    int pendingInterrupt() final { return -1; }

    // What an address decodes to, without side effects: the byte, or -1 where nothing answers.
    int peek(uint32_t address) const;
    // Places the register page; the registers live in the driver.
    void mapRegisters(uint16_t base, uint8_t* array, uint8_t count);
    uint8_t kindOf(uint16_t address) const { return pages[(address & map->mirror) >> 8]; }

    ZSTATE_WIRED const Z80BoardMap* map;
    ZSTATE_WIRED uint8_t* mem = nullptr; // the driver's 64 KiB memory array
    ZSTATE_WIRED std::array<uint8_t, 256> pages{};
    // A page of 4-bit registers (the ACE video board's display registers): the first
    // registerCount addresses of the page answer, the rest of it is unmapped.
    ZSTATE_WIRED uint8_t* registers = nullptr;
    ZSTATE_WIRED uint16_t registerBase = 0;
    ZSTATE_WIRED uint8_t registerCount = 0;
    uint32_t unmappedReads = 0, unmappedWrites = 0, romWrites = 0;
    uint16_t lastUnmappedRead = 0, lastUnmappedWrite = 0;

private:
    int unmappedRead(uint16_t address, bool port);
    void unmappedWrite(uint16_t address, uint8_t value, bool port);
};

// The drivers' common part: the board, its memory and ROM loading, stepping, peeks and the
// pieces every one of the seven machines shows.
class TLeastZ80 : public TSystem {
public:
    struct ReelRecord {
        int32_t steps = 96;
        int32_t position = 0;
    };

    // The driver points the board at its memory array once it is built.
    TLeastZ80(const Z80BoardMap& map, std::string_view fileStem, std::string_view basePath,
              std::vector<std::string>* romList);

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.regs.PC & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // The program images in list order from 0x0000; false (the ROM area untouched) when they do
    // not fit, with romError naming both sizes.
    bool loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    int32_t step();
    uint8_t* nvram() { return map->nvram.size ? board.mem + map->nvram.base : nullptr; }
    int32_t nvramSize() const { return static_cast<int32_t>(map->nvram.size); }
    double seconds() const { return static_cast<double>(cycles64) / map->clock; }
    // The host's samples of a board whose sound chips are not emulated: silence, every sample.
    static void fillSilence(int16_t* out, int count);

    ZSTATE_WIRED const Z80BoardMap* map;
    SYS1Z80 board;
    Z20Lamps lamps;
    uint64_t cycles64 = 0;
    uint16_t auxWord = 0; // the board's output port word as the host reads it
    ZSTATE_NOT_SAVED std::string romError;
    ZSTATE_NOT_SAVED uint32_t romBytes = 0;
};

// The LED sources of the boards whose displays the host polls (MMM, INDER).
struct Z80LeastLeds {
    std::array<uint16_t, 64> digitWords{};
    std::array<uint8_t, 64> digitBytes{};
    std::array<uint8_t, 64 * 8> segmentLevels{}; // eight segment brightness bytes a digit
    std::array<uint8_t, 512> driven{};
    std::array<uint32_t, 512> values{};
};

// The sound of MMM and INDER: one board stream, set up by the loader for the host's rate and the
// board clock, mixed into the host's samples. No sound chip drives it in this version, so it
// holds the level it starts at.
struct Z80LeastSound {
    Z20CoreStream stream;
    // Writes count samples: the stream run up to the board's time.
    void mix(int16_t* out, int count, uint64_t now);
};

class TMMM20 final : public TLeastZ80 {
public:
    static constexpr int kLampCount = 64;
    TMMM20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // Four reels from the layout's records, at the game's REEL positions where they are given.
    void configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    int32_t step() { return TLeastZ80::step(); }
    // The host's NVRAM window: 256 bytes of RAM from the RAM base offset, fewer above 0xFF00.
    uint8_t* nvramWindow() { return mem.data() + ramBase; }
    int32_t nvramWindowSize() const { return ramBase > 0xFF00 ? 0x10000 - ramBase : 256; }
    void clearNvram() override;

    ZSTATE_RAM("32768,32768") std::array<uint8_t, 0x10000> mem{};
    Z20Reels reels;
    Z80LeastLeds leds;
    Z80LeastSound sound;
    ZSTATE_RANGE(0x8000, 0xFFFF) uint16_t ramBase = 0xFF00;
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
};

class TINDER20 final : public TLeastZ80 {
public:
    static constexpr int kLampCount = 64;
    TINDER20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    ZSTATE_RAM("63488,2048") std::array<uint8_t, 0x10000> mem{};
    Z80LeastLeds leds;
    Z80LeastSound sound;
    std::array<uint8_t, 2> meterBits{}; // byte 1: the meter lines
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
};

// The three boards that report money and keep their own reel records.
class TLeastZ80Reels : public TLeastZ80 {
public:
    using TLeastZ80::TLeastZ80;
    void setSampleRate(int32_t rate) { sampleRate = rate; }

    // Money the board took in and paid out; the loader points it at the machine's meters.
    ZSTATE_NOT_SAVED std::function<void(int32_t in, int32_t out)> money;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_WIRED int32_t sampleRate = 0;
};

class TWHITTAKER final : public TLeastZ80Reels {
public:
    static constexpr int kLampCount = 10;
    TWHITTAKER(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    ZSTATE_RAM("63488,2048") std::array<uint8_t, 0x10000> mem{};
    std::array<ReelRecord, 2> reel{};
};

class TTRIDENT final : public TLeastZ80Reels {
public:
    static constexpr int kLampCount = 80;
    TTRIDENT(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    ZSTATE_RAM("63488,2048") std::array<uint8_t, 0x10000> mem{};
    std::array<ReelRecord, 2> reel{};
    ReelRecord third; // the third reel unit
    std::array<uint8_t, 40> legacyDisplay{};
};

class TCLEARTONE final : public TLeastZ80Reels {
public:
    static constexpr int kLampCount = 96;
    TCLEARTONE(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // The first programRoms files are the program; the speech ROMs that follow are kept aside.
    void load_intelhex() override;

    ZSTATE_RAM("65280,256") std::array<uint8_t, 0x10000> mem{};
    std::array<ReelRecord, 2> reel{};
    ReelRecord third;
    std::array<uint8_t, 40> legacyDisplay{};
    ZSTATE_WIRED int32_t programRoms = 0;
    ZSTATE_NOT_SAVED std::vector<uint8_t> speech;
};

// The video boards: no video chip is emulated, so their frames stay black.
class TLeastZ80Video : public TLeastZ80 {
public:
    TLeastZ80Video(const Z80BoardMap& map, int32_t width, int32_t height, std::string_view fileStem,
                   std::string_view basePath, std::vector<std::string>* romList);
    const uint32_t* renderFrame();

    std::array<uint8_t, 40> legacyDisplay{};
    std::array<uint8_t, 2> outputBits{};
    uint32_t frames = 0;
    ZSTATE_WIRED int32_t frameWidth;
    ZSTATE_WIRED int32_t frameHeight;
    ZSTATE_NOT_SAVED std::vector<uint32_t> pixels;
};

class TSUMMITVID final : public TLeastZ80Video {
public:
    static constexpr int kLampCount = 32;
    TSUMMITVID(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    ZSTATE_RAM("8192,1024;10240,1024;12288,512") std::array<uint8_t, 0x10000> mem{};
};

class TMARIANVID final : public TLeastZ80Video {
public:
    static constexpr int kLampCount = 128;
    TMARIANVID(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    void setSampleRate(int32_t rate) { sampleRate = rate; }

    ZSTATE_RAM("16384,2048;20480,4096;32768,4096;40960,256") std::array<uint8_t, 0x10000> mem{};
    ZSTATE_WIRED bool buster = false;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_WIRED int32_t sampleRate = 0;
};

// The LED record and the board stream of the machines that have them (MMM, INDER); null for the
// others.
Z80LeastLeds* leastZ80Leds(TLeastZ80& driver);
Z80LeastSound* leastZ80Sound(TLeastZ80& driver);

// The reel set-up of the least boards with layout reels (PHOENIX, IGTS+): each of the first
// `most` records that is present and has steps is fitted (counted, its bit in the present mask)
// with its steps, stops, opto type and kind; a REEL start position p >= 0 sets its position, phase
// p & 7 and drawn position (2 x steps - p) mod steps, -1 keeps the position it has. Returns the
// number fitted.
int fitLayoutReels(Z20Reels& reels, int most, const std::vector<Z20LayoutReel>& records,
                   const std::vector<int32_t>& reelOptions);

// The images in list order into memory from its start, the rest of its size bytes erased to 0xFF,
// placed the bytes they hold. When they hold more than size nothing changes and the result says so
// ("the ROM images hold ... bytes of the X board's ROM area", what and where filling in); empty
// when they fit.
std::string placeRomImages(const std::vector<std::vector<uint8_t>>& images, uint8_t* memory, uint32_t size,
                           std::string_view what, std::string_view where, uint32_t& placed);

// A printf-style line built whole, however long its values make it: the boards' diagnostic lines
// are never cut.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
wholeLine(const char* format, ...);

// Writes count samples of the streams' sum, each run up to the board's time now.
void mixCoreStreams(int16_t* out, int count, uint64_t now, std::initializer_list<Z20CoreStream*> streams);

// What the least boards with a lamp model, an LED record, meter outputs, an aux word, one RAM as
// NVRAM and a sound fill of their own give the machine alike.
template <class Driver> void wireLeastBoard(BoardWiring& w, Driver& d, int32_t clock, int lampCount)
{
    Driver* p = &d;
    w.run.clockRate = clock;
    w.run.step = [p] { p->step(); };
    w.displays.lamps = &d.lamps;
    w.displays.lampCount = lampCount;
    w.displays.ledDigits = d.leds.digitWords.data();
    w.displays.digitBytes = d.leds.digitBytes.data();
    w.displays.digitSegmentLevels = d.leds.segmentLevels.data();
    w.outputs.bytes = d.outputBits.data();
    w.outputs.aux1 = [p] { return uint32_t{p->auxWord}; };
    w.persistence.nvram = d.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(d.ram.size());
    w.sound.fill = [p](int16_t* out, int count) { p->fillSound(out, count); };
}

// One Z80 instruction of the bytes read from address (at most 8 are looked at) as the debugger
// shows it, into text of size characters; its length in bytes.
int disassembleZ80Bytes(const uint8_t* bytes, uint32_t address, char* text, int size);

// The lines of the status bar and the diagnostic log.
std::string leastZ80StatusLine(TLeastZ80& driver);
// "%02x %02x %04x %04x %04X %04X %04X %04X": A, F, BC, DE, HL, IX, IY, SP.
std::string formatZ80Registers(const z80cpu& cpu);
// "%04X %04X %04X %04X": AF, BC, DE, HL.
std::string formatZ80WordRegisters(const z80cpu& cpu);

// Everything the loader sets around one of the seven boards.
struct LeastZ80Options {
    std::vector<Z20LayoutReel> reels; // MMM: the layout's first four records; empty: no layout
    std::vector<int32_t> reelOptions; // the game's REEL values
    std::string variant;              // MARIANVIDEO: "buster" sets its flag
    int32_t romFileCount = 0;         // CLEARTONE: the program ROMs among its files
    int32_t outputRate = 64000;
    Z20SoundManager* soundManager = nullptr;
    std::function<void(int32_t in, int32_t out)> money; // WHITTAKER, TRIDENT, CLEARTONE
};

// The driver of a System of the seven, or null for any other name.
std::unique_ptr<TLeastZ80> makeLeastZ80(std::string_view system, std::string_view fileStem,
                                        std::string_view basePath, std::vector<std::string>* romList);
// Builds the machine the way the loader does, up to but not including load_intelhex and
// hard_reset: its hooks, reels, displays, sound and NVRAM.
BoardWiring configureLeastZ80(TLeastZ80& driver, const LeastZ80Options& options);
