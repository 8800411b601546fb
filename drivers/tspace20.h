#pragma once
// The default spACE driver: the SPACE board (the HD6303 on its own ports, timer and serial port,
// its reel-controller model, lamp matrix, input PIA and two AY-3-8910 chips) with what the
// second-generation machine keeps around it: 264 lamps, the 8 KiB NVRAM, six reel records, a
// ring of 16 display records, the board's own sound-object manager with two streams, and the
// recognition of the reel controller's program among the game's files. TSPACE20 owns the board
// by value; configureSpace20 builds the machine as the loader does.
//
// The reel controller's own 68705 processor is not emulated: the board's reel-controller model
// moves the reels, and a game that ships the 68705 program is told so once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/statemarks.h"
#include "base/tsystem.h"
#include "devices/lamps.h"
#include "devices/reels.h"
#include "drivers/space.h"
#include "sound/core/corestream.h"
#include "sound/core/soundmanager.h"

class TSPACE20 final : public TSystem {
public:
    static constexpr int kLampCount = 264;
    static constexpr int kNvramSize = 0x2000;
    static constexpr int kReelRecords = 6;
    static constexpr int kFrameRecords = 16;
    static constexpr int kFrameBytes = 256;
    // The board's RAM the program builds its display record in, and the frames between looks.
    static constexpr uint16_t kFrameRecordBase = 0x1E00;
    static constexpr int kFrameLookSteps = 1000;
    // The lamp record is copied into the 264 lamps at the pace the board decays it.
    static constexpr int kLampMirrorSteps = SPACE::kDecaySteps;
    static constexpr int32_t kDefaultOkiRate = 128000;
    static constexpr int32_t kObjectVolume = 100;
    // The 32 KiB "Carry On" program and the reel controller's 2 KiB program, by CRC-32.
    static constexpr uint32_t kCarryOnCrc = 0x9A989D88;
    static constexpr uint32_t kCarryOnSize = 0x8000;
    static constexpr uint32_t kReelControllerCrc = 0x1C8019BF;
    static constexpr uint32_t kReelControllerSize = 2048;

    TSPACE20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TSPACE20() override;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override { return board.regs.pc & 0xFFFF; }
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;

    // Places the program images as the first-generation driver does: packed to the top of the
    // map, the last listed lowest. Images of the reel controller's program are not the main
    // processor's and are left out. Returns the bytes placed.
    uint32_t loadRomImages(const std::vector<std::vector<uint8_t>>& images);
    // Six reel records from the layout, with the game's REEL start positions where they are in
    // range; a record that is not present leaves its reel unfitted.
    void configureReels(const std::vector<Z20LayoutReel>& records, const std::vector<int32_t>& reelOptions);
    // One board step with what the driver clocks beside it (lamp copy, display record look).
    int32_t step();
    // Both AY chips, the manager's voices and the two streams added into count samples.
    void mixSound(float* out, int count, int rate);
    // The next queued 256-byte display record, oldest first; false when the ring is empty.
    bool nextFrame(uint8_t* record);
    double seconds() const { return static_cast<double>(cycles64) / SPACE::kClock; }

    SPACE board;
    Z20Lamps lamps;
    std::array<int32_t, 10> reelOptions{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    ZSTATE_WIRED int32_t protocol = 1;
    ZSTATE_WIRED int32_t aceExtender = 0; // layout tag 66
    ZSTATE_WIRED int32_t okiRate = kDefaultOkiRate;
    ZSTATE_WIRED int32_t soundType = 0;
    // Steps of each of the six reels; 0 for a reel the layout does not fit.
    std::array<int32_t, kReelRecords> reelSteps{96, 96, 96, 96, 0, 0};
    Z20SoundManager sound;
    std::array<Z20CoreStream, 2> streams;
    ZSTATE_WIRED bool reelControllerProgram = false; // a ROM file is the reel controller's program
    uint64_t cycles64 = 0;
    int32_t lampSteps = 0;
    int32_t frameSteps = 0;
    // The display-record ring: the driver advances frameWrite, the host's reads frameRead.
    std::array<std::array<uint8_t, kFrameBytes>, kFrameRecords> frames{};
    uint32_t frameWrite = 0;
    uint32_t frameRead = 0;
    uint32_t framesQueued = 0;
    std::array<uint8_t, kFrameBytes> lastFrame{};
    ZSTATE_NOT_SAVED std::vector<int16_t> mixA, mixB;
};

// The register line of the status bar: "%02x %02x %04X %04X %02X", A, B, X, S and CC.
std::string space20Registers(const SPACE& board);
// The one-line diagnostic state of a running TSPACE20.
std::string space20StatusLine(const TSPACE20& driver);

// What the reel-controller check found among a game's ROM files and in its folder.
struct SpaceReelControllerCheck {
    bool carryOn = false;    // a file is the "Carry On" program
    bool controller = false; // a file is the reel controller's program
    std::string found;       // the file found in the folder; empty when none was looked for or found
    bool missing = false;    // Carry On without its controller, and none in the folder
};
// The CRC-32 of a file that is exactly size bytes long; false for one that cannot be read or
// has another length.
bool spaceFileCrc(const std::string& path, uint64_t size, uint32_t& crc);
// Checks the game's ROM files; when Carry On is there without its controller, looks through the
// game folder ("." when empty) in name order for a file that is the controller's program.
SpaceReelControllerCheck checkSpaceReelController(const std::vector<std::string>& romFiles,
                                                  const std::string& gameFolder);
// The missing-file line of a Carry On game without its reel controller.
inline constexpr const char* kSpaceMissingController =
    "Reel controller pcp reel mcu fcr 1 _space_.bin (PCP's, CRC 1C8019BF) - Carry On's reels cannot "
    "move without it";
// The load warning of a game that ships the reel controller's program.
inline constexpr const char* kSpaceControllerNotEmulated =
    "the spACE 68705 reel controller is not emulated in this version";

struct Space20Options {
    const uint8_t* switchMatrix = nullptr;       // bytes 0-4
    uint8_t* dips = nullptr;                     // DIP banks 1 and 2; the key flips bank 2's bit 7
    std::vector<std::vector<uint8_t>> romImages; // already read; empty: load_intelhex reads ROMList
    std::vector<Z20LayoutReel> reels;            // the layout's first six records; empty: no layout
    std::vector<int32_t> reelOptions;            // the game's ten REEL values
    int32_t protocol = 1;
    int32_t aceExtender = 0;
    int32_t okiRate = TSPACE20::kDefaultOkiRate;
    int32_t soundType = 0;
    int32_t outputRate = 64000;
    // False: the caller loads the ROMs and resets the machine itself (the game loader does).
    bool loadNow = true;
};

// Builds the machine the way the loader does: its hooks, lamps, reels, displays, sound, NVRAM
// and status lines.
BoardWiring configureSpace20(TSPACE20& driver, const Space20Options& options);
