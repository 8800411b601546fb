#pragma once
// The two Barbus unit kinds of the MPU5 board, which the MPU6 board builds too: the lamp
// multiplexer `Z20Mux5` (two or three columns of 64 lamps, 64 LED segments, one alphanumeric
// display and a row of switch inputs) and the reel controller `Z20Reel5` (five stepper reels run
// by small downloaded programs, three lamps behind each). Owned by their bus.
#include <array>
#include <cstdint>

#include "devices/barbus.h"

struct Z20Lamps;
struct Z20Led;
struct Z20AstraAlpha;

// Coil pattern of a half-step position, by position & 7.
inline constexpr std::array<uint8_t, 8> kBarbusHalfStep{9, 1, 3, 2, 6, 4, 12, 8};

// The Mux5's alphanumeric display, which the Mux6 drives the same way: the clear of display
// control, and text bytes decoded as the display's text mode; true when a forced commit
// published something.
void barbusClearDisplay(Z20AstraAlpha& display);
bool barbusDisplayText(Z20AstraAlpha& display, const uint8_t* data, int n);

class Z20Mux5 : public Z20BarbusDevice {
public:
    struct Row {
        uint8_t on = 250;
        uint8_t span = 31;
        std::array<int32_t, 4> lev{0, 85, 170, 255};
    };

    Z20Mux5(int id, Z20Lamps* lamp, Z20Led* led, Z20AstraAlpha* display, int lampBase,
            const int32_t* noStatus, bool hasLeds);

    void tick() override;
    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;
    void powerUp() override;

    ZSTATE_WIRED Z20Lamps* lamp;
    ZSTATE_WIRED Z20Led* led;
    ZSTATE_WIRED Z20AstraAlpha* display;
    int32_t lampBase;
    int32_t lampCount;
    bool hasLeds;
    int32_t columns;
    ZSTATE_RANGE(0, 7) int32_t tickRow = 0;
    uint8_t statusFlag = 0;
    int32_t statusHold = 0;
    uint8_t holdLow = 0; // class 12: its data byte was below 2
    std::array<Row, 8> row{};
    std::array<uint8_t, 16> table{}; // `on` of rows 0-7, then `span` of rows 0-7
    ZSTATE_WIRED const int32_t* noStatus;

private:
    void lampGroups(const uint8_t* data, int n);
    void setLamp(int lampNo, int state, int rowNo);
    void setSegment(int segment, int state, int rowNo);
    void displayControl(const uint8_t* data, int n);
    void displayText(const uint8_t* data, int n);
    void statusQuery();
    void rowTiming(const uint8_t* data, int n);
};

class Z20Reel5 : public Z20BarbusDevice {
public:
    static constexpr int kReels = 5;
    static constexpr int kProg = 18;
    static constexpr int kNoProgram = 255;
    // Program items one reel reads in one step at most: a ring with no reachable wait or end
    // would otherwise keep the step reading for ever.
    static constexpr int kItemsPerStep = 256;

    struct Reel {
        int32_t timer = 0;
        // The next program byte, kNoProgram while none runs.
        ZSTATE_RANGE(0, Z20Reel5::kNoProgram) int32_t pc = kNoProgram;
        std::array<int32_t, 3> lampLevel{};
        std::array<uint8_t, kProg> prog{};
        uint16_t pos = 0;
        uint8_t lastCmd = 0;
        uint8_t phase = 0;
        uint8_t lastPhase = 0;
        uint8_t started = 0;
        uint8_t atHome = 0;
        uint8_t opt45 = 0;
        uint8_t opt46 = 0;
        uint8_t changed = 0;
        uint8_t rot = 0;
        uint8_t lampBits = 0;
        std::array<uint8_t, 3> lampChg{};
        std::array<int32_t, 3> lampLev{};
    };

    Z20Reel5(int id, Z20Lamps* lamp, const int32_t* tag72, const int32_t* jumpers);

    void message(uint8_t type, const uint8_t* data, int n, int unitId) override;
    void reset() override;
    void powerUp() override;

    // One program step of every reel below `count`; true when any reel's pattern changed.
    bool stepPrograms();

    ZSTATE_WIRED Z20Lamps* lamp;
    ZSTATE_RANGE(0, Z20Reel5::kReels) int32_t count = kReels;
    std::array<Reel, kReels> rec{};
    uint8_t optoSet = 0;
    uint8_t options = 0;
    uint8_t optoClr = 0;
    int32_t statusHold = 0;
    uint8_t lampSeen = 0;
    uint8_t strobe = 0;
    std::array<std::array<int32_t, 4>, 8> lev{};
    std::array<int32_t, 8> div{};
    std::array<int32_t, 3> bright{};
    ZSTATE_WIRED const int32_t* tag72;
    ZSTATE_WIRED const int32_t* jumpers; // nine values, or null

protected:
    Z20Reel5(int unitNum, int id, Z20Lamps* lamp, const int32_t* tag72, const int32_t* jumpers, int reels);
    bool busy(int k) const { return rec[k].pc != kNoProgram; }
    // Free room for an append (255 without a program).
    int freeRoom(const Reel& r) const;
    // Appends up to `n` bytes; gives the free room found.
    int append(Reel& r, const uint8_t* bytes, int n);
    // Loop reduction: the amount taken off the loop count.
    uint32_t loopReduction(Reel& r, const uint8_t* data, int n, int first);
    void load(Reel& r, const uint8_t* bytes, int n);
    int positionReport(const Reel& r);
    uint8_t statusOf(int reels);
    uint8_t jumperBit() const;
    void resetReels();

private:
    void reelLamps(const uint8_t* data, int n);
    void lampLevels(const uint8_t* data, int n);
    void recomputeRow(int rowNo);
    void systemCommand(const uint8_t* data, int n);
    void move(Reel& r, int d);
    // Index of the first loop command walking from pc, -1 at the buffer's end or an end first.
    int findLoop(const Reel& r) const;
};
