#pragma once
// Three more machines on the Z80 board base SYS1Z80: the ACE video board ACEVIDEO20 and the
// first-generation ACE1 and Proconn boards. As on the early Z80 machines, the processor and memory
// run and the I/O chips are not emulated: every port and every address outside the map reads
// 0xFF, ignores writes and counts as unmapped, nothing raises an interrupt, and the devices the
// machine reads keep their power-on state.
//
// ACEVIDEO20: 8 KiB program from 0x0000, its 256-byte battery-backed memory at 0x2000, 2 KiB at
// 0x4000 and six 4-bit display registers at 0x6000; the VIDROM is a second 8 KiB memory the
// processor does not address (the debugger shows it as space 9). ACE1 and Proconn: no record
// places their memories, so their rows put 32 KiB of program at 0x0000 and their 2 KiB of
// battery-backed RAM above it (ACE1 at 0x8000, where the SYS1 board family keeps it; Proconn at
// the far end of the address space).
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "drivers/leastz80.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Sample;
class Z20SoundManager;
struct ClassicLampArray;
struct ClassicAlpha;

inline constexpr Z80BoardMap kAceVideoMap{
    "ACEVIDEO20", "ACEVIDEO", 2500000, 0x2000, {{{0x2000, 0x100}, {0x4000, 0x800}}}, {0x2000, 0x100}, 0xFFFF};
inline constexpr Z80BoardMap kAce1Map{"ACE1",          "ACE1", 4000000, 0x8000, {{{0x8000, 0x800}}},
                                      {0x8000, 0x800}, 0xFFFF};
inline constexpr Z80BoardMap kProconnMap{"Proconn",           "Proconn",       3686400, 0x8000,
                                         {{{0xF800, 0x800}}}, {0xF800, 0x800}, 0xFFFF};

class TACEVIDEO20 final : public TLeastZ80 {
public:
    static constexpr int kLampCount = 40;
    static constexpr int kFrameWidth = 256, kFrameHeight = 512;

    TACEVIDEO20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList,
                std::vector<std::string>* videoRomList);

    // The ROM files, then the VIDROM files into the second 8 KiB memory; an oversized set is
    // refused with romError and leaves the memory as it was.
    void load_intelhex() override;
    bool loadVideoRomImages(const std::vector<std::vector<uint8_t>>& images);
    int peekSpace(uint32_t address, int space) const;
    void pokeSpace(uint32_t address, uint8_t value, int space);
    // Count samples of the prepared sample vector: the next entry while entries remain, then
    // the last value taken.
    void fillSamples(int16_t* out, int count);
    // The black frame the host shows as its ACE video picture.
    const uint32_t* videoFrame() const { return frame.data(); }

    ZSTATE_RAM("8192,256;16384,2048") std::array<uint8_t, 0x10000> mem{};
    std::array<uint8_t, 8> nib{};
    ZSTATE_CONSTANT std::vector<uint8_t> vidrom = std::vector<uint8_t>(0x2000, 0xFF);
    std::vector<int16_t> samples; // the prepared sample vector
    uint32_t samplesTaken = 0;
    int16_t lastSample = 0;
    std::array<uint32_t, 256> colourUse{}; // pixels drawn in each colour value
    uint8_t meterBits = 0;
    std::array<uint8_t, 2> outputBits{};
    uint32_t irqRequests = 0, irqTaken = 0, outs = 0, toneChanges = 0, reloadOther = 0;
    int32_t column = 0, tonePeriod = 0;
    uint8_t vbl = 0;
    uint8_t triac = 0;
    ZSTATE_NOT_SAVED std::vector<uint32_t> frame;
    uint32_t frameSerial = 1; // the host shows the frame while it is not 0
    ZSTATE_WIRED std::vector<std::string>* vidList = nullptr;
    ZSTATE_WIRED Sample* sampleEngine = nullptr;
    ZSTATE_WIRED Z20SoundManager* soundManager = nullptr;
    ZSTATE_WIRED int32_t sampleRate = 0;
    ZSTATE_NOT_SAVED uint32_t videoRomBytes = 0;
};

// The first-generation ACE1 and Proconn drivers: no portable state. Their devices are the classic
// records the host reads directly.
class TFirstGenZ80 : public TLeastZ80 {
public:
    // One entry of the reel table the host's reel configuration fills.
    struct ReelEntry {
        int32_t steps = 0;
        int32_t second = 0;
        uint8_t flag = 0;
        int32_t optoType = 0;
        int32_t fixed = 0;
        bool configured = false;
        int32_t optoFrom = 0, optoTo = 0; // the opto window, inclusive
        int32_t position = 0;
    };

    using TLeastZ80::TLeastZ80;
    // Clears what the board's devices hold: lamps, displays, outputs and reel positions.
    void initPods();
    void hard_reset() override;
    // Reel n's position; 0 for a reel outside the table.
    int reelPosition(int reel) const;

    std::array<uint8_t, 640> lampArray{};
    std::array<uint8_t, 40> legacyDisplay{};
    std::array<uint8_t, 2> outputBits{};
    uint16_t auxPort = 0;
    std::array<ReelEntry, 6> reels{};
    std::array<uint8_t, 0x10000> mem{};
};

class TACE1 final : public TFirstGenZ80 {
public:
    TACE1(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    // The host's reel configuration: reels 0-5, others ignored; steps of 0 or less give 96.
    void configureReel(int reel, int steps, int second, int flag, int optoType);
};

class TProconn final : public TFirstGenZ80 {
public:
    TProconn(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    std::array<uint8_t, 16> alphaDisplay{};
};

// The lines of the status bar and the diagnostic log; the ACE video line is built whole, its
// colour list however long.
std::string aceVideoStatusLine(const TACEVIDEO20& driver);
// "%02x %02x %04x %04x %04X %04X": A, F, BC, DE, HL, SP.
std::string formatAceVideoRegisters(const z80cpu& cpu);

struct AceZ80Options {
    int32_t outputRate = 64000;
    Z20SoundManager* soundManager = nullptr;
};

// The driver of ACEVIDEO ("ACEVIDEO"), ACE1 ("ACE1", "SYS1") or Proconn ("Proconn", "ProConn",
// "PROCONN"); null for any other name.
std::unique_ptr<TLeastZ80> makeAceZ80(std::string_view system, std::string_view fileStem,
                                      std::string_view basePath, std::vector<std::string>* romList,
                                      std::vector<std::string>* videoRomList);
// The machine as the loader builds it, up to but not including load_intelhex and hard_reset.
BoardWiring configureAceZ80(TLeastZ80& driver, const AceZ80Options& options);
