#pragma once
// The M1A machine: the main board and the dot-matrix board on one time base, their serial links
// and the datapak, the ROM placement and the reels. Owned by the machine host;
// configureM1A builds it the way the game loader does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/m1a.h"
#include "drivers/m1adot20.h"
#include "machine/base/tsystem.h"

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
    M1ADOT20 dot;
    Z20DebugGate* dbgGate = nullptr;
    int32_t dsSliceM = 0, dsSliceD = 0, dsWM = 0, dsWD = 0;
    int32_t dsBudgetM = 0, dsBudgetD = 0;
    int64_t dsTimeM = 0, dsTimeD = 0;
    std::vector<std::string> dotRoms;

private:
    void serialTxA(uint8_t byte);
};
