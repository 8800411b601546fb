#pragma once
// The second-generation SYS1 and PROCONN machines on the Z80 board base SYS1Z80: TSYS1_20 (ACE1
// and SYS1) and TPROCONN20. As on the other least boards, the processor and memory run and the
// board's I/O chips are not emulated: every port and every address outside the map reads 0xFF,
// ignores writes and counts as unmapped, nothing raises an interrupt, and the devices the machine
// reads (lamps, reels, displays, sound) keep their power-on state.
//
// Placement: SYS1 runs 32 KiB of program from 0x0000 with its 2 KiB of battery-backed RAM at
// 0x8000 (the debugger's view ends at 0x87FF). PROCONN takes a 64 KiB program from 0x0000; its
// 2 KiB of battery-backed RAM answers in place of the program's last 2 KiB, at 0xF800, where the
// first-generation Proconn board keeps it too.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "devices/graphiclcd.h"
#include "devices/reels.h"
#include "drivers/leastz80.h"
#include "sound/core/upd7759.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Z20SoundManager;

inline constexpr Z80BoardMap kSys1Z80Map{"SYS1Z80",           "SYS1",          4000000, 0x8000,
                                         {{{0x8000, 0x800}}}, {0x8000, 0x800}, 0xFFFF};
inline constexpr Z80BoardMap kProconn20Map{"PROCONN20",         "PROCONN",       3686400, 0x10000,
                                           {{{0xF800, 0x800}}}, {0xF800, 0x800}, 0xFFFF};

// What SYS1 and PROCONN share: a reel bank set up from the layout, the alpha display and the
// classic LED record, the triac word, the meters and one board sound stream.
class TSys1Family : public TLeastZ80 {
public:
    TSys1Family(const Z80BoardMap& map, std::string_view fileStem, std::string_view basePath,
                std::vector<std::string>* romList);

    // The first `most` records of the layout's reel table, at the game's REEL positions where
    // they are given; the number fitted.
    int fitReels(int most, const std::vector<Z20LayoutReel>& records,
                 const std::vector<int32_t>& reelOptions);
    int32_t step() { return TLeastZ80::step(); }

    Z20Reels reels;
    Z80LeastSound sound;
    std::array<uint8_t, 40> legacyDisplay{};
    std::array<uint8_t, 16> alphaDisplay{};
    int32_t alphaBrightness = 0;
    std::array<uint8_t, 2> outputBits{};
    uint16_t triac = 0;
    uint8_t meters = 0;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
};

class TSYS1_20 final : public TSys1Family {
public:
    static constexpr int kLampCount = 104;
    static constexpr int kReelCount = 8;

    TSYS1_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // Eight reels from the layout's table.
    void configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    // The debugger's view: the 8 bytes from address through peek (0xFF where nothing answers);
    // nothing above 0x87FF, where the board's view ends.
    int disassemble(uint32_t address, char* text, int size) override;

    ZSTATE_RAM("32768,2048") std::array<uint8_t, 0x10000> mem{};
    ZSTATE_WIRED int32_t Sys1ReelType = 0; // layout tag 55
    ZSTATE_WIRED int32_t SYS1Stepper = 0;  // layout tag 131
};

class TPROCONN20 final : public TSys1Family {
public:
    static constexpr int kLampCount = 152;
    static constexpr int kReelCount = 5;
    static constexpr size_t kCharRom = 1024;
    static constexpr uint32_t kSpeechPage = 0x20000;
    // Larger speech images than the chip's address space are refused.
    static constexpr uint64_t kSpeechMost = uint64_t{16} << 20;

    TPROCONN20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    void configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    void hard_reset() override;
    // The character ROM handed to the graphic LCD: 1024 bytes, or none.
    void setCharacterRom(const std::vector<uint8_t>* rom);
    // The speech chip's clocks, its ROM and its reset, once the speech image is in place.
    void completeSound();

    ZSTATE_RAM("63488,2048") std::array<uint8_t, 0x10000> mem{};
    ZSTATE_WIRED int32_t ProconnType = 0;    // layout tag 75
    ZSTATE_WIRED int32_t ProconnDisplay = 0; // layout tag 114
    ZSTATE_WIRED int32_t moneyTableTag = 0;
    ZSTATE_WIRED int32_t protocol = 0;
    ZSTATE_WIRED bool lcdFitted = false;
    Z20GraphicLcd lcd;
    // What the controller took: data and command writes, those it ignored.
    uint32_t lcdData = 0, lcdCommands = 0, lcdIgnored = 0;
    ZSTATE_CONSTANT std::array<uint8_t, kCharRom> charRom{};
    ZSTATE_WIRED bool charRomLoaded = false;
    ZSTATE_NOT_SAVED std::vector<uint8_t> speech; // the uPD7759's ROM
    UPD7759 upd;
    uint32_t speechStarts = 0, speechStops = 0;
};

// Lays the speech image's 128 KiB pages into rom: each valid page (bytes 1-4 the chip's header)
// from the first on, page k at slot s x 128 KiB with s growing by the step (4 for exactly two
// pages from exactly two files while tag 84 is not 2, else 1), the gaps and growth 0xFF; it stops
// at the first page without the header. The pages copied; step gets the bank step.
int placeProconnSpeech(const std::vector<uint8_t>& image, int fileCount, int tag84, std::vector<uint8_t>& rom,
                       int& step);
// True when a page's bytes 1-4 are the speech header 0x5569A55A (little-endian).
bool proconnSpeechPageValid(const std::vector<uint8_t>& image, uint64_t at);

// "t=%.2fs PC=%04X SP=%04X IFF=%u IM=%u | irq=%u nmi=%u io=%u | strobe=%d reels ..."
std::string sys1StatusLine(const TSYS1_20& d);
// The PROCONN line, with the LCD's part when it is fitted and eight NVRAM bytes from peek (masked
// to 0x7FF, wrapping at 0x800) when given.
std::string proconnStatusLine(const TPROCONN20& d, std::optional<uint32_t> peek);

struct Sys1Options {
    std::vector<Z20LayoutReel> reels; // the layout's reel table; empty without a layout
    std::vector<int32_t> reelOptions; // the game's REEL values
    int32_t tag55 = 0, tag131 = 0;    // SYS1
    int32_t tag75 = 0, tag114 = 0;    // PROCONN
    int32_t protocol = 0;
    int32_t outputRate = 64000;
    Z20SoundManager* soundManager = nullptr;
    std::optional<uint32_t> peek; // PROCONN: the NVRAM address its line shows
};

// The driver of SYS1 ("ACE1", "SYS1") or PROCONN ("PROCONN"); null for any other name.
std::unique_ptr<TSys1Family> makeSys1Family(std::string_view system, std::string_view fileStem,
                                            std::string_view basePath, std::vector<std::string>* romList);
// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configureSys1Family(TSys1Family& driver, const Sys1Options& options);
