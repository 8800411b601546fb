#pragma once
// The stepper-reel bank of the second-generation drivers: up to 10 reels driven by four coil lines
// each, with the opto bits the program reads back to find each reel's home. Held by value by its
// driver; the machine object reads the positions to draw the reels.
#include "base/statemarks.h"
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

struct Z20CabinetEffects;

// One reel as a layout describes it to the reel bank.
struct Z20LayoutReel {
    bool present = false;
    int32_t type = 0; // picks the opto window
    int32_t steps = 0;
    int32_t stops = 0;
    int32_t f20 = -1; // taken when not negative
    uint8_t invert = 0;
    int32_t kind = 0;
    int32_t f88 = 0; // bounce profile
};

// How a board fits the layout's reels: how many it drives, the drawn-position offset of its
// stepper reels, and whether it ignores the layout's opto windows.
struct Z20ReelFit {
    int32_t reels = 0;
    int32_t offset = 0;
    bool fixedWindow = false;
};
inline constexpr Z20ReelFit kReelFitScorpion1{6, 7, false};
inline constexpr Z20ReelFit kReelFitScorpion2{6, 5, false};
inline constexpr Z20ReelFit kReelFitSys85{10, 6, false};
inline constexpr Z20ReelFit kReelFitSys83{4, 7, false};
inline constexpr Z20ReelFit kReelFitMpu2{3, 7, true};

struct Z20Reels {
    static constexpr int kReels = 10;
    static constexpr int kDefaultSteps = 96;

    struct Reel {
        int32_t index = 0;
        uint32_t bit = 0;
        int32_t optoType = 0;
        int32_t steps = kDefaultSteps;
        int32_t stops = 0;
        int32_t scale = 1;
        int32_t pos = 0;
        int32_t dispPos = 0;
        int32_t optoStart = 0;
        int32_t optoEnd = 0;
        int32_t phase = 0;
        int32_t emDir = 0;
        int32_t offset = 0;
        uint8_t invert = 0;
        uint8_t emStop = 1;
        uint8_t lastLatch = 0;
        int32_t f88 = 0; // bounce profile of the settle table, 0 none
        int32_t dir = 0;
        int32_t kind = 0; // 3: two-phase reel
        float bounce = 0;
        uint32_t lastStep = 0;
        uint8_t moving = 0;
        int32_t stepCount = 0;
        int32_t animIdx = 0;
        int32_t animLeft = 0;
        int32_t animSel = 0;
        uint32_t bounceSeq = 0;
        int32_t f20 = 0; // from the layout record, for the drivers that read it

        // Steps per turn: a reel set up without steps turns as a standard 96-step reel instead
        // of dividing by zero, here and for everyone who reads `steps` afterwards.
        int32_t turnSteps()
        {
            if (steps <= 0) {
                steps = kDefaultSteps;
            }
            return steps;
        }
    };

    uint32_t optos = 0;
    uint32_t optosInv = 255;
    uint32_t fittedMask = 255;
    int32_t fitted = 0;
    std::array<Reel, kReels> r{};
    int32_t optoFreeze = 0;
    uint32_t soundStart = 0;
    uint32_t soundStop = 0;
    uint32_t active = 0;
    uint32_t now = 0;
    int32_t hasAnimTable = 0;
    ZSTATE_WIRED const int32_t* animTable = nullptr; // owned elsewhere
    int32_t animTableLen = 0;

    Z20Reels();

    void resetSetup();
    bool step(int reel, int pattern);
    bool stepAlternating(int reel, int pattern);
    bool writePair(int byte, int firstReel);
    // The 8-bit BFM boards' pair latch: the high nibble drives firstReel, the low one the next,
    // each with its middle coil lines exchanged, whatever the reels' kind.
    bool writePairHighFirst(int byte, int firstReel);
    // Reels 0-3 on two lines each (bits 2n and 2n+1): the code picks coil pattern 3, 9, 6 or 12.
    // True when any reel moved.
    bool writeTwoBit(int byte);
    void updateOpto(Reel& reel, int index);
    // Coil lines in the order the IMPACT family wires them: bits 1 and 2 exchanged.
    static constexpr std::array<uint8_t, 16> kCoilSwap = {0, 1, 4,  5,  2,  3,  6,  7,
                                                          8, 9, 12, 13, 10, 11, 14, 15};
    // Reels 0-3 from the four nibbles of a word, reels 0-7 from the eight nibbles of a long,
    // each through kCoilSwap. True when any reel moved.
    bool driveWord(uint16_t value);
    bool driveLong(uint32_t value);

    // Places a reel at a position (loader and saved positions), with phase, drawn position and
    // opto as a step would leave them.
    void placeReel(int reel, int position);

    // Stop times by reel kind, bounce threshold, highest profile, then per profile: frame count,
    // five offsets (32-bit floats) and five durations in settle ticks. Used without animTable.
    static const std::array<int32_t, 27> kDefaultSettleTable;
    // An offset of a settle table: the bits of the 32-bit float.
    static constexpr int32_t settleOffset(float offset) { return std::bit_cast<int32_t>(offset); }
    // Settles with a board's own table, laid out as kDefaultSettleTable; the table outlives the
    // bank (a board's constant).
    template <std::size_t N> void useSettleTable(const std::array<int32_t, N>& table)
    {
        hasAnimTable = 1;
        animTable = table.data();
        animTableLen = static_cast<int32_t>(N);
    }
    // Stops reels that have not stepped for their settle time and plays their bounce frames.
    // True when a bounce frame was shown.
    bool settleTick(bool bounce);
    // settleTick with the stepper sounds: starts wait while reel effects are off, and stops
    // only follow once no start is pending.
    bool settleTickWithSounds(bool bounce, Z20CabinetEffects& fx);
    // Fits the layout's reels (records[0..count-1]) to the board; positions, when given, holds
    // one saved position per record (negative: none).
    void applyLayoutReels(const Z20ReelFit& fit, const Z20LayoutReel* records, int count,
                          const int32_t* positions);
    // Electromechanical reels 0-3 driven by motors: reels in stopMask are released and move one
    // position until they reach a symbol. True when any reel moved.
    bool stepMotors(uint32_t stopMask, bool reverse);

private:
    int32_t settleEntry(int index) const;
    bool settleFrames(bool bounce);
};

// Sets the opto window of one reel from its platform number and opto type.
void configureReelType(int platform, Z20Reels::Reel& reel);

// Reel controller record of one platform's reel board; its command handling is that driver's.
struct jpmreels {
    struct rstruct {
        int32_t offset = 0;
        int32_t flag = 0;
        // The layout configures the steps before a snapshot is read: a snapshot of other steps is
        // refused, so that the positions below are checked against the steps they will run on.
        ZSTATE_RANGE(o.steps, o.steps) int32_t steps = 96;
        int32_t stops = 0;
        // Positions on the band (steps of 0 or less step as 96).
        ZSTATE_RANGE(0, (o.steps > 0 ? o.steps : 96) - 1) int32_t pos = 0;
        ZSTATE_RANGE(0, (o.steps > 0 ? o.steps : 96) - 1) int32_t reelpos = 0;
        int32_t startopto = 0;
        int32_t endopto = 0;
        int32_t steps_remaining = 0;
        int32_t adjust = 0;
        bool inverted = false;
        bool present = false;
        uint8_t pat = 0;
    };
    uint16_t x1 = 0;
    uint16_t x2 = 0;
    uint16_t x3 = 0;
    std::array<uint8_t, 50> reply{};
    int32_t scaler = 0;
    uint8_t optos = 0;
    int32_t speed = 0;
    std::array<bool, 6> changed{};
    std::array<rstruct, 6> reels{};

    // Back to the constructed state; each reel's steps, offset and flag stay as configured.
    void reset();
    // One coil pattern (0-15) on reel 0-5: moves the reel by the phase the pattern stands for
    // relative to its position, and updates its drawn position and opto bit.
    void stepReel(int pattern, int reel);
    void writePair01(uint8_t byte) { writePair(byte, 0); }
    void writePair23(uint8_t byte) { writePair(byte, 2); }
    void writePair45(uint8_t byte) { writePair(byte, 4); }

private:
    void writePair(uint8_t byte, int first)
    {
        stepReel(byte & 0x0F, first);
        stepReel(byte >> 4, first + 1);
    }
};
