#pragma once
// The machine driver of the second-generation MPU4 platform: owns the MPU4 board by value with the
// three small display records the machine host paints from, loads the game's ROM images into the
// board, and answers the driver operations (reset, peek and poke, disassembly, NVRAM, reel-lamp
// cells). Owned by the machine host; the game loader builds it and wires it through
// configureMpu4, which hands back everything the host attaches.
#include "base/boardwiring.h"
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/tsystem.h"
#include "devices/firstgen.h"
#include "drivers/mpu4.h"

struct Z20CoinMech;

// One reel of a game's layout as the board takes it; `steps` 0 means no reel is fitted there.
struct Mpu4ReelSpec {
    int32_t steps = 0;
    int32_t stops = 0;
    int32_t optoType = 0; // opto window: 1 (4, 6), 2 (1, 4), 3 (0, 4) ... as the layout's reel type
    int32_t invert = 0;
    int32_t kind = 0;      // 3: two-phase reel
    int32_t bounce = 0;    // bounce profile of the settle table, 0 none
    int32_t position = -1; // saved position, -1 none
};

// What the caller knows of the game when it builds the machine.
struct Mpu4Options {
    // The layout's integer header tag (tag, fallback); empty when the game has no layout or it
    // cannot be read: the configuration then keeps the board's constructed values.
    std::function<int(int tag, int fallback)> layoutTag;
    int32_t protocol = 0; // the game file's Protocol value
    // Sound ROM files of the game, or their images already read (tests); paths win when both.
    std::vector<std::string> soundRoms;
    std::vector<std::vector<uint8_t>> soundRomImages;
    int32_t outputRate = 64000;
    // The machine's switch matrix (32 bytes) and DIP bytes (6); null: the board keeps its own.
    uint8_t* switchMatrix = nullptr;
    const uint8_t* dips = nullptr;
    // The machine's coin mechanism, which the board then times and drives; null: none.
    Z20CoinMech* coinMech = nullptr;
    // The loader's own reel set-up from the layout; when empty, `reels` is applied (entries past
    // the list keep the bank's defaults).
    std::function<void(Z20Reels&)> reelSetup;
    std::vector<Mpu4ReelSpec> reels;
    // Print the "  z20 MPU4 tags: " line on standard error.
    bool printTags = true;
};

class TMPU4_20 : public TSystem {
public:
    TMPU4_20(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    ~TMPU4_20() override;

    void load_intelhex() override;
    void hard_reset() override;
    uint32_t getPC() override;
    uint8_t peekByte(uint32_t address) override;
    void pokeByte(uint32_t address, uint8_t value) override;
    int disassemble(uint32_t address, char* text, int size) override;
    void clearNvram() override;
    bool reelLampCell(int lamp, int& reel, int& row) override;

    // The ROM loading of load_intelhex from a list of files: top-aligned, at most 512 KiB,
    // descrambled when the configuration asks. Returns false when no ROM byte could be read;
    // `romMessages` then says why, and lists files skipped or cut.
    bool loadRoms(const std::vector<std::string>& files);
    const std::vector<std::string>& romMessages() const { return romMessages_; }

    // The tag line the loader prints, for the configuration in force.
    std::string tagLine() const;

    MPU4_20 board;
    led seg7;
    meters meter;
    latchWithChangeMask triac; // the triac record: value and the bits its last latch changed

private:
    // The loader's report on the ROM files, not state of the machine.
    ZSTATE_NOT_SAVED std::vector<std::string> romMessages_;
};

// Builds a whole machine around a constructed driver, in the loader's order: configuration from
// the layout tags and the Protocol value, reels, sound ROMs and the OKI player, the sample rate,
// the coin mechanism and the inputs. ROM loading, NVRAM and reset are left to the caller (the
// loader's common tail): call load_intelhex (or loadRoms), fill the NVRAM, then hard_reset.
BoardWiring configureMpu4(TMPU4_20& driver, const Mpu4Options& options);
// The same for a driver that holds the board with its display records beside other boards;
// tagLine, when given, is printed if the options ask for the tag line.
BoardWiring configureMpu4Board(MPU4_20& board, TSystem& driver, led& seg7, meters& meter,
                               latchWithChangeMask& triac, const Mpu4Options& options,
                               const std::function<std::string()>& tagLine);
// The layout's reels into the board's reel bank: the opto window of a reel type from `window`;
// a negative bounce profile is kept only when negativeBounce is set.
void applyMpu4ReelSpecs(Z20Reels& bank, const std::vector<Mpu4ReelSpec>& specs,
                        void (*window)(int type, int32_t& start, int32_t& end), bool negativeBounce);
// The board's reel-lamp cells: lamps 0-6, 8-14 and 16-22 are rows 0-2 of reels 0-6.
bool mpu4ReelLampCell(int lamp, int& reel, int& row);
// One line of 6809 disassembly read without side effects; returns the instruction's length.
int mpu4Disassemble(MPU4_20& board, uint32_t address, char* text, int size);
