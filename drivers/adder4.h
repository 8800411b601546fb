#pragma once
// The Adder4 video board of SCORPION4 video games: a 68340 running the game's video ROMs, 64 KB of
// RAM, 2 MB of video RAM and a register block with a split-screen start-address pair, line
// stride, horizontal scale, line doubling and a 256-colour 6-bit palette DAC. The main board
// writes one byte latch; the Adder4 answers on two port A pins. The SCORPION4 board owns it and
// steps it by cycle credit inside its own step.
#include "base/statemarks.h"
#include "cpu/mc68340.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Z20DebugGate;
struct BusWatchRecord;

class Adder4 final : public mc68340 {
public:
    static constexpr uint32_t kClock = 25165824;
    static constexpr int kWidth = 640, kHeight = 480;
    static constexpr uint32_t kFrameCycles = 420000;
    static constexpr uint32_t kBlankStart = 384000;
    static constexpr uint32_t kMaxRom = 0x400000;
    static constexpr uint32_t kRamSize = 0x10000;
    static constexpr uint32_t kVramSize = 0x200000;
    static constexpr int kDebugSlot = 1;

    Adder4();
    ~Adder4() override;

    // Builds the ROM image from the listed files: one file as it is, several in pairs whose first
    // file fills the odd bytes and second the even bytes of a block twice the longer's length.
    // False (nothing installed) when a file does not open or the image passes 4 MB; the error
    // names the file or the size.
    bool loadVideoRoms(const std::vector<std::string>& files, std::string* error = nullptr);
    void reset();
    uint32_t step();
    void linkWrite(uint8_t byte);
    uint8_t linkStatus() const;
    uint8_t portAPins() const;
    // At the start of vertical blank: the bytes the picture shows and the colour table, so the
    // program may draw the next frame while the host has not yet read this one.
    void captureFrame();
    // The captured picture into `frame` (the host's frame read).
    const std::vector<uint32_t>& renderFrame();

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override;
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override;
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override;
    uint16_t busReadOpcode16(uint32_t a, uint32_t cs) override;
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override;
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override;
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override;
    uint8_t busReadData8(uint32_t a, uint32_t cs) override;
    uint16_t busReadData16(uint32_t a, uint32_t cs) override;
    uint32_t busReadData32(uint32_t a, uint32_t cs) override;
    uint8_t peek8(uint32_t address) override;

    uint8_t readByte(uint32_t a, uint32_t cs, bool peek = false);
    void writeByte(uint32_t a, uint8_t v, uint32_t cs);

    ZSTATE_WIRED Z20DebugGate* dbgGate = nullptr;
    uint32_t frameSeq = 0, sc4Writes = 0, latchReads = 0, unmapped = 0, transparentSkips = 0;
    // The game's video program: a checksum in the constants pass, never saved.
    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
    std::vector<uint8_t> vram = std::vector<uint8_t>(kVramSize, 0);
    std::array<uint8_t, 64> crtc{};
    std::array<uint8_t, 768> pal{};
    uint8_t dacIndex = 0;
    ZSTATE_RANGE(0, 2) uint8_t dacPhase = 0;
    uint8_t dacMask = 0xFF;
    uint8_t latch = 0;
    ZSTATE_CONSTANT uint32_t romMask = 0;
    ZSTATE_RANGE(0, 419999) uint32_t dot = 0;
    uint8_t vblank = 0;
    // The captured picture: one colour index per pixel, and the colours.
    ZSTATE_NOT_SAVED std::vector<uint8_t> shown = std::vector<uint8_t>(kWidth * kHeight, 0);
    ZSTATE_NOT_SAVED std::array<uint32_t, 256> shownColour{};
    // The picture as last rendered, 0x00RRGGBB, rows from the top.
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight, 0);

private:
    uint32_t base(uint32_t cs) const;
    void logLink(uint8_t byte);
    ZSTATE_NOT_SAVED std::FILE* linkLog = nullptr;
    ZSTATE_NOT_SAVED bool linkLogChecked = false;
};
