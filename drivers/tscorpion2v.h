#pragma once
// The SCORPION2 video machine: the SCORPION2 board with the Adder2 video board, a second 6809
// with 128 KiB of banked program ROM, 256 KiB of tile graphics, two tile-map pages and a 16-pen
// palette that shows a 400 x 280 picture fifty times a second, talking to the main board through
// a one-byte mailbox each way. The variant adds a 1 KiB serial EEPROM, an optional hopper in
// place of reels 0 and 1 and switches held on per game. Owned by the machine host.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/debuggate.h"
#include "cpu/mc6809.h"
#include "drivers/tscorpion2.h"

class TSCORPION2V;

class ADDER2_CPU final : public Z20M6809 {
public:
    static constexpr int32_t kFrameCycles = 40000;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 280;
    static constexpr uint32_t kRomSize = 0x20000;
    static constexpr uint32_t kTileSize = 0x40000;
    static constexpr int kPageSize = 0x1180;
    // Debugger slot of this processor.
    static constexpr int kDebugSlot = 1;

    ADDER2_CPU();

    // The core compiled against this board's read and write.
    int32_t execute() override;
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;

    // Program ROM (at most 128 KiB used) and tile graphics (at most 256 KiB used); the rest reads
    // 0xFF. loaded follows whether a program was given.
    void load(const std::vector<uint8_t>& program, const std::vector<uint8_t>& graphics);
    void reset();
    // Runs the board for the main processor's cycles.
    void run(int32_t cycles);
    // Draws the displayed page with the pens into frame.
    void render();
    // The frame as of the last frame tick, drawn on demand.
    const uint32_t* picture();
    static uint32_t penColour(uint8_t byte);
    // The frame tick's copy of the displayed page and the pens, which the next picture shows.
    void frameTick();

    ZSTATE_WIRED TSCORPION2V* card = nullptr;
    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    ZSTATE_CONSTANT std::vector<uint8_t> tiles;
    std::array<uint8_t, 2 * kPageSize> screenRam{};
    std::array<uint8_t, 0xA000 - 0x9180> ram{};
    std::array<uint32_t, 16> pen{};
    uint8_t screenPage = 0;
    uint8_t c101 = 0;
    uint8_t romPage = 0;
    bool vblTriggered = false;
    bool aciaTriggered = false;
    bool dataFromSc2 = false;
    bool dataToSc2 = false;
    uint8_t sc2data = 0;
    uint8_t data = 0;
    int32_t frameLeft = kFrameCycles;
    int64_t cycleDebt = 0;
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame; // drawn from the saved page and pens
    uint32_t frames = 0, bytesIn = 0, bytesOut = 0;
    ZSTATE_WIRED bool loaded = false;
    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;

private:
    ZSTATE_VISITOR(ADDER2_CPU);
    // The displayed page and the pens as of the last frame tick; the picture is drawn from them
    // only when it is read, so running the board costs no drawing.
    std::array<uint8_t, kPageSize> shownPage{};
    std::array<uint32_t, 16> shownPen{};
    // Whether frame lags the page and pens; a load draws the picture again, so it is not saved.
    ZSTATE_NOT_SAVED bool pictureStale = true;
};

class TSCORPION2V final : public TSCORPION2_20 {
public:
    TSCORPION2V(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSCORPION2V() override;

    void hard_reset() override;
    uint8_t readMemory(uint16_t address) override;
    void writeMemory(uint16_t address, uint8_t value) override;

    // The main board's step followed by the Adder2 for the same cycles.
    int32_t stepAll();
    // The forced switches and the hopper of the game's variant.
    void applyVariant(const std::string& name);
    void writeEeprom(uint8_t value);
    uint8_t hopperStatus();

    ADDER2_CPU adder;
    std::array<uint8_t, 8> forced{};
    bool hasHopper = false;
    ZSTATE_NOT_SAVED std::string variant; // the game file's, applied when the machine is built
    uint8_t reel12Latch = 0;
    bool hopperRunning = false;
    bool hopperCoinSense = false;
    std::array<uint8_t, 1024> e2ram{};
    int32_t e2reg = 0, e2state = 0, e2cnt = 0, e2data = 0, e2address = 0, e2rw = 0, e2dataPin = 0,
            e2dummywrite = 0, e2dataToRead = 0;

private:
    void eepromBit(int sda);
};
