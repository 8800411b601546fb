#pragma once
// The PHOENIX family on its Z180 board PHOENIX20: PHOENIX (TPHOENIX20), PHOENIX2 (TPHOENIX2_20)
// and OXO (TOXO, a PHOENIX2 with a SEC meter unit), on their common part TPHOENIXBASE20.
//
// The board decodes the Z180's physical address space: its 64 KiB program ROM from 0x00000 and
// its 8 KiB RAM, all battery-backed, at 0x10000; a program maps the RAM into its logical space
// through the processor's MMU (the stack window the debugger shows lies below 0xE300, where the
// boards' programs keep their stack). As on the other least boards, the processor and memory
// run and the board's I/O chips are not emulated: every outside port and every physical address
// past the memories reads 0xFF, ignores writes and counts, and nothing outside the processor
// raises an interrupt. The devices the machine reads keep their power-on state; the OKI player
// of PHOENIX2 and OXO holds its ROM but is given no phrase to start.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "cpu/z180.h"
#include "devices/lamps.h"
#include "devices/reels.h"
#include "devices/sec.h"
#include "drivers/leastz80.h"
#include "sound/core/corestream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Z20SoundManager;

class PHOENIX20 final : public Z20Z180 {
public:
    static constexpr uint32_t kRomSize = 0x10000;
    static constexpr uint32_t kRamBase = 0x10000, kRamSize = 0x2000;

    uint8_t readMemory(uint32_t address) override;
    void writeMemory(uint32_t address, uint8_t value) override;
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    // A logical address through the MMU as it stands.
    uint32_t physical(uint16_t logical) const { return mmu[(logical >> 12) & 15] | (logical & 0x0FFFu); }
    // What a physical address decodes to, without side effects: the byte, or -1 where nothing answers.
    int peekPhysical(uint32_t address) const;
    bool internalPort(uint16_t port) const { return (port & 0xFFC0) == (io[ICR] & 0xC0); }

    ZSTATE_WIRED const uint8_t* rom = nullptr; // the driver's
    ZSTATE_WIRED uint8_t* ram = nullptr;
    uint32_t highReads = 0, highWrites = 0;         // physical addresses past the memories
    uint32_t unmappedReads = 0, unmappedWrites = 0; // outside ports
    uint32_t romWrites = 0;
};

// The OKI sample player of PHOENIX2 and OXO: its ROM, the bank its channels play from and their
// counters.
struct Z20PhoenixOki {
    ZSTATE_WIRED const std::vector<uint8_t>* rom = nullptr;
    int32_t bank = 0;
    uint32_t starts = 0, stops = 0;
    std::array<uint8_t, 4> busy{};
    int32_t resets = 0;
    int16_t level = 0;

    // Back to power-on over rom: no channel plays.
    void reset(const std::vector<uint8_t>* romImage);
    // Count samples of the channels' mix: with none playing, the level it rests at.
    void fill(int16_t* out, int count) const;
};

class TPHOENIXBASE20 : public TSystem {
public:
    static constexpr int kLampCount = 280;
    static constexpr int kReels = 8;

    TPHOENIXBASE20(int32_t platformCode, std::string_view fileStem, std::string_view basePath,
                   std::vector<std::string>* romList);

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override { ram.fill(0); }

    // The program images in list order from 0; false, with romError and the ROM untouched, when
    // they do not fit.
    bool loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    int32_t step();
    double seconds() const { return static_cast<double>(cycles64) / 6144000.0; }
    // Fits the layout's reels (at most eight records) with the game's REEL start positions; the
    // number of reels fitted.
    int configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    // The board's samples for the host.
    virtual void fillSound(int16_t* out, int count) = 0;

    PHOENIX20 board;
    Z80LeastLeds leds;
    Z20Lamps lamps;
    Z20Reels reels;
    ZSTATE_CONSTANT std::vector<uint8_t> rom = std::vector<uint8_t>(PHOENIX20::kRomSize, 0xFF);
    std::array<uint8_t, PHOENIX20::kRamSize> ram{};
    std::array<uint8_t, 2> outputBits{};
    uint16_t auxWord = 0;
    uint16_t triac = 0;
    uint64_t cycles64 = 0;
    ZSTATE_WIRED int32_t machineType; // the platform code: 39 PHOENIX, 47 PHOENIX2 and OXO
    ZSTATE_NOT_SAVED std::string romError;
    ZSTATE_NOT_SAVED uint32_t romBytes = 0;
};

class TPHOENIX20 final : public TPHOENIXBASE20 {
public:
    TPHOENIX20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // The two board streams mixed, every sample asked.
    void fillSound(int16_t* out, int count) override;

    Z20CoreStream ayStream;
    Z20CoreStream ymStream;
    uint8_t int0Held = 0, int1Held = 0;
    uint8_t strobe = 0;
    uint8_t ayLatch = 0;
};

class TPHOENIX2_20 : public TPHOENIXBASE20 {
public:
    TPHOENIX2_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // The Sound files' images appended to the OKI ROM in order, then the player reset to it.
    void loadOkiRom(const std::vector<std::vector<uint8_t>>& images);
    void fillSound(int16_t* out, int count) override { oki.fill(out, count); }

    Z20PhoenixOki oki;
    ZSTATE_CONSTANT std::vector<uint8_t> okiRom;
    uint8_t strobe = 0;
};

class TOXO final : public TPHOENIX2_20 {
public:
    TOXO(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);

    Z20Sec sec;
    int32_t protocol = 0;
};

// "t=...": the family's diagnostic line, with the PHOENIX or PHOENIX2 part and OXO's own text.
std::string phoenixStatusLine(const TPHOENIXBASE20& driver);
// OXO's own part, from its SEC unit.
std::string oxoStatusText(const TOXO& driver);
// "%04x %04x %04x %04x %04X %04X %04X": AF, BC, DE, HL, IX, IY, then SP.
std::string formatZ180Registers(const Z20Z180& cpu);

struct PhoenixOptions {
    std::vector<Z20LayoutReel> reels; // the layout's first eight records; empty: no layout
    std::vector<int32_t> reelOptions; // the game's REEL values
    int32_t protocol = 0;             // OXO
    int32_t* secCounters = nullptr;   // OXO: the machine's SEC counters and names
    uint8_t* secTexts = nullptr;
};

// The driver of "PHOENIX", "PHOENIX2" or "OXO"; null for any other name.
std::unique_ptr<TPHOENIXBASE20> makePhoenix(std::string_view system, std::string_view fileStem,
                                            std::string_view basePath, std::vector<std::string>* romList);
// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configurePhoenix(TPHOENIXBASE20& driver, const PhoenixOptions& options);
