#pragma once
// The COINMASTER quiz machine on the Z80 board base SYS1Z80. Its three memories: the processor's
// 64 KiB (the program ROMs from 0x0000 up to 0xBFFF, 16 KiB of battery-backed RAM from 0xC000),
// 640 KiB of question ROM and 128 KiB of character ROM, which the processor does not address in
// this version (the debugger shows them as spaces 1 and 12). As on the other least boards the
// processor and memory run and the I/O chips (PIAs, CRTC, sound) are not emulated: every port and
// every address outside the map reads 0xFF, ignores writes and counts as unmapped, nothing raises
// an interrupt, and the screen stays black.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "drivers/leastz80.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Z20SoundManager;

inline constexpr Z80BoardMap kCoinmaster20Map{"COINMASTER20",       "COINMASTER",     3500000, 0xC000,
                                              {{{0xC000, 0x4000}}}, {0xC000, 0x4000}, 0xFFFF};

// A board set the driver knows by a game's Variant: its name, frame length and screen.
struct CoinmasterBoardSet {
    const char* variant;
    const char* name;
    int32_t frameCycles;
    int32_t width, height;
};

class TCOINMASTER20 final : public TLeastZ80 {
public:
    static constexpr int kLampCount = 68;
    static constexpr uint32_t kQuestionSize = 0xA0000, kCharacterSize = 0x20000;
    // The description of a game whose Variant names no known set.
    static constexpr CoinmasterBoardSet kGeneric{"", "generic", 64814, 368, 256};

    TCOINMASTER20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* programList,
                  std::vector<std::string>* characterList, std::vector<std::string>* questionList);

    // The known board sets (none in this version); null for a variant not among them.
    static const CoinmasterBoardSet* findBoardSet(std::string_view variant);
    // The description the machine runs: the set found, else the generic one.
    const CoinmasterBoardSet& description() const { return boardSet ? *boardSet : kGeneric; }

    // The program ROMs, then the character and question ROMs into their memories; an oversized
    // set is refused with romError and leaves its memory as it was.
    void load_intelhex() override;
    bool loadCharacterImages(const std::vector<std::vector<uint8_t>>& images);
    bool loadQuestionImages(const std::vector<std::vector<uint8_t>>& images);
    // Clears the driver's state: outputs, meters, frame count.
    void clear();
    int32_t step();
    // Space 0 the processor's 64 KiB, 1 the question ROM, 12 the character ROM; -1 elsewhere.
    int peekSpace(uint32_t address, int space) const;
    void pokeSpace(uint32_t address, uint8_t value, int space);
    // The screen as the host shows it: black, the description's size.
    const uint32_t* frame(int& width, int& height);

    ZSTATE_RAM("49152,16384") std::array<uint8_t, 0x10000> mem{};
    ZSTATE_CONSTANT std::vector<uint8_t> question = std::vector<uint8_t>(kQuestionSize, 0xFF);
    ZSTATE_CONSTANT std::vector<uint8_t> character = std::vector<uint8_t>(kCharacterSize, 0xFF);
    ZSTATE_WIRED const CoinmasterBoardSet* boardSet = nullptr;
    Z80LeastSound sound;
    std::array<uint8_t, 2> outputBits{};
    uint16_t triac = 0;
    uint8_t meters = 0;
    uint32_t frames = 0;
    int32_t frameClock = 0; // cycles into the current frame
    ZSTATE_WIRED std::vector<std::string>* characterFiles = nullptr;
    ZSTATE_WIRED std::vector<std::string>* questionFiles = nullptr;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_NOT_SAVED std::vector<uint32_t> pixels;
    ZSTATE_NOT_SAVED uint32_t characterBytes = 0, questionBytes = 0;
};

std::string coinmasterStatusLine(const TCOINMASTER20& d);

struct CoinmasterOptions {
    std::string variant;
    int32_t outputRate = 64000;
    Z20SoundManager* soundManager = nullptr;
};

// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configureCoinmaster(TCOINMASTER20& driver, const CoinmasterOptions& options);
