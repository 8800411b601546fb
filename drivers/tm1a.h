#pragma once
// The M1A machine: the main board and the dot-matrix board on one time base, their serial links
// and the datapak, the ROM placement and the reels. Owned by the machine host;
// configureM1A builds it the way the game loader does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "drivers/m1a.h"
#include "drivers/m1adot20.h"

class Sample;
class Z20DebugGate;

class TM1A : public TSystem {
public:
    TM1A(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TM1A() override;

    void load_intelhex() override;
    void saveNvram() override {}
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // The wider peek of the debugger: -1 above the two ROM pages.
    int32_t peek(uint32_t address) const;

    // Bottom of the 64 KiB space and the mirror rule; returns the bytes placed.
    uint32_t loadRoms(const std::vector<std::string>& files);
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    uint32_t loadDotRom();
    uint32_t loadDotImages(const std::vector<std::vector<uint8_t>>& images);
    void configureReels(const std::vector<Z20LayoutReel>& reels, const std::vector<int32_t>& saved);
    int32_t stepInterleaved();
    // The step the host runs: interleaved when the dot board has code.
    int32_t stepMachine() { return dot.codeBytes ? stepInterleaved() : board.step(); }
    std::string statusLine() const;

    M1A board;
    // The machine's sampled-sound engine, bound by the loader (null: none).
    void setSampleEngine(Sample* engine) { sampleEngine = engine; }
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    M1ADOT20 dot;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;
    int32_t dsSliceM = 0, dsSliceD = 0, dsWM = 0, dsWD = 0;
    int32_t dsBudgetM = 0, dsBudgetD = 0;
    int64_t dsTimeM = 0, dsTimeD = 0;
    ZSTATE_NOT_SAVED std::vector<std::string> dotRoms; // the loader's file names

private:
    void serialTxA(uint8_t byte);
    template <bool Gated> int32_t interleave();
};

struct Z20CabinetEffects;
class Z20SoundManager;

struct M1AOptions {
    int32_t protocol = 0;
    std::vector<std::string> dotRoms;
    std::vector<std::vector<uint8_t>> dotRomImages; // the same, already read (tests)
    std::vector<std::string> soundRoms;
    std::vector<std::vector<uint8_t>> soundRomImages;
    std::vector<Z20LayoutReel> reels; // the layout's reel table (up to 10)
    std::vector<int32_t> savedReelPositions;
    int32_t optoFreeze = 0; // the layout's header tag 6
    uint8_t* switchMatrix = nullptr;
    uint8_t stakeKey = 0, jackpotKey = 0, percentageKey = 0;
    int32_t hopperFit = 0x50;
    Z20CabinetEffects* effects = nullptr;
    Z20SoundManager* soundManager = nullptr;
    int32_t outputRate = 64000;
    bool print = true; // the loader's lines on standard error
};

// Builds the machine around a constructed driver in the loader's order, up to but not including
// load_intelhex, the NVRAM and hard_reset.
BoardWiring configureM1A(TM1A& driver, const M1AOptions& options);
