#pragma once
// The MPU4 machine with the Dealem video extension: the second-generation MPU4 driver plus an
// HD6845 CRT controller, 8 KiB of video RAM, a 64 KiB tile ROM and a 16-colour palette from a
// colour PROM. The extension sits on the board's bus ahead of its own decode; the controller's
// vertical sync raises the 6809's NMI and draws a 320 x 248 character screen. Owned by the machine
// host; the game loader builds it and wires it through configureMpu4Dealem.
#include "devices/hd6845.h"
#include "drivers/tmpu4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMPU4DEALEM final : public TMPU4_20, public MPU4BusExt {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 248;
    static constexpr int kColumns = 40;
    static constexpr int kRows = 31;
    static constexpr uint16_t kVramBase = 0x1000;
    static constexpr uint32_t kVramSize = 0x2000;
    static constexpr uint32_t kTileRomSize = 0x10000;
    // A VIDROM file of this size or less is the colour PROM, a larger one the tile ROM.
    static constexpr int64_t kPromLimit = 512;
    static constexpr uint32_t kPromRead = 32;
    static constexpr uint32_t kPromMinimum = 16;

    TMPU4DEALEM(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU4DEALEM() override;

    void hard_reset() override;

    // One board step, then the CRT controller clocked by its cycles.
    int32_t step();

    // The tile ROM: all 65,536 bytes must be there for true; a shorter file stays loaded,
    // zero-padded. Nothing changes when the file cannot be opened.
    bool loadTiles(const std::string& path);
    // The colour PROM: at least 16 bytes, of which the first 16 become the palette.
    bool loadColourProm(const std::string& path);
    // The same from bytes already read (the loader's and the tests' path).
    bool setTiles(const uint8_t* data, size_t size);
    bool setColourProm(const uint8_t* data, size_t size);
    // Draws the 40 x 31 cells from video RAM; counts the render even without tiles.
    void renderFrame();

    // The expansion's bus decode: the controller at 0x0800/0x0801, video RAM at 0x1000-0x2FFF.
    int32_t read(uint16_t address) override;
    bool write(uint16_t address, uint8_t value) override;
    int32_t peek(uint16_t address) override;

    Hd6845 crtc;
    std::array<uint8_t, kVramSize> vram{};
    ZSTATE_CONSTANT std::vector<uint8_t> gfx; // tile ROM; empty until loaded
    ZSTATE_CONSTANT std::array<uint32_t, 16> pal{};
    // 320 x 248 ARGB, rows from the top; fixed in size, so no snapshot can make it shorter than
    // the picture the video hook hands out.
    std::array<uint32_t, static_cast<size_t>(kWidth) * kHeight> frame{};
    uint32_t frames = 0;
    uint32_t nmis = 0;

private:
    void onVsync(bool level);
};

// Weights of a resistor network's bits into a pull-down of 1000 ohms, 0-255 each (bit 0 first).
std::vector<double> computeResistorWeights(const std::vector<double>& ohms);
// One colour PROM byte as an opaque ARGB colour: red bits 0-2, green 3-5, blue 6-7.
uint32_t dealemColour(uint8_t prom);

// The MPU4 machine's wiring with the extension's step and its 320 x 248 picture.
BoardWiring configureMpu4Dealem(TMPU4DEALEM& driver, const Mpu4Options& options);
