#pragma once
// Seven-segment digits and single LEDs of a machine: 64 digit patterns and 512 segments with
// state and level, fed by the writer that matches the board's LED hardware. Held by value by its
// driver; the display side compares `changes` to notice that anything moved.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct Z20Led {
    static constexpr int kDigits = 64;
    static constexpr int kSegments = 512;

    struct Group {
        struct W {
            uint32_t data;
            uint32_t time;
        };
        std::array<W, 8> w;
        ZSTATE_RANGE(0, 8) uint32_t count;
        int32_t strobe;
        uint32_t period;
        uint32_t last;
        std::array<uint32_t, 16> strobeTime;
        int32_t id;
    };

    struct Latch {
        ZSTATE_RANGE(0, 8) uint32_t count;
        std::array<uint32_t, 8> time;
        std::array<uint8_t, 8> data;
    };

    struct List {
        // n counts the items, each a segment number the drivers index with.
        ZSTATE_RANGE(0, 512) int32_t n;
        ZSTATE_RANGE(-1, 511) std::array<int16_t, 512> item;
        std::array<uint8_t, 512> in;
    };

    struct FlashGroup {
        std::array<int32_t, 2> period;
        int32_t count;
        List list;
        uint8_t phase;
    };

    std::array<uint16_t, kDigits> segs{};
    std::array<uint8_t, kDigits> level{};
    std::array<uint8_t, kSegments> segOn{};
    std::array<uint32_t, kSegments> segLev{};
    std::array<uint32_t, kSegments> segHold{};
    std::array<int32_t, kSegments> segCode{};
    std::array<uint8_t, kSegments> bright8{};
    std::array<uint8_t, kSegments> shown{};
    std::array<uint16_t, 16> pairWord{};
    uint8_t pairLatch = 0;
    // Bytes 0-15 brightness per column pair, 16-47 lit bits per column, 48-79 dimming mask per
    // column, 80-83 spare.
    std::array<uint8_t, 84> blk{};
    std::array<Group, 5> group{};
    std::array<Latch, 5> latch{};
    uint32_t latchSel = 0;
    uint32_t latchTime = 0;
    uint32_t changes = 0;
    std::array<uint8_t, kSegments> fGroup{};
    std::array<uint8_t, kSegments> fDim{};
    std::array<uint8_t, kSegments> fPhase{};
    std::array<uint8_t, kSegments> fMap{};
    std::array<uint8_t, kSegments> fHold{};
    std::array<FlashGroup, 6> fGrp{};
    uint8_t fDimmer = 0;
    uint8_t fLit = 0;
    List fDimList{};
    List fPending{};
    uint8_t fOn = 0;

    Z20Led();

    uint8_t& pairBrightness(int pair) { return blk[pair]; }
    uint8_t& onBits(int column) { return blk[16 + column]; }
    uint8_t& mask(int column) { return blk[48 + column]; }

    bool writeDigit(uint16_t pattern16, int digit);
    bool writeDigitShown(uint8_t patternByte, int digit);
    bool writeSegments(int digit, int row, uint8_t data, int wiring);
    bool writeWordLatched(uint8_t byte, int address, int bank);
    bool writeColumnSegments(int column, int bank, uint8_t data);
    bool writeDimMask(int column, uint8_t mask);
    bool writeBrightness(int pair, uint8_t brightness);
    bool strobeGroup(int group, int strobe, uint32_t data, uint32_t time, bool enable);
    bool writeDigitLevel(uint16_t pattern, int strobe, int groupId, uint8_t level);
    // Five-latch wiring: each latch whose enable bit (0-4, active low) is low records the data;
    // a strobe change turns the recordings of the strobe that ended into digits 8 x latch + 7 -
    // strobe. True when a digit changed.
    bool recordLatch(uint8_t enables, uint8_t data, uint32_t time, int strobe);
    bool integrateLatches(int strobe, uint32_t time);
    // One strobed column of a segment-line matrix: segment line k (bit k of segments) switches
    // entry k x 8 + column, and the column's bits (columnMask) join or leave digit word k.
    bool strobeColumn(uint8_t segments, uint8_t columnMask, int column);
    void reset(bool countChange);

    // Seven-segment code of a 5-bit BCD word field: digit × 2 + decimal point; 20 blank, 21 the
    // point alone, 22-31 blank.
    static uint8_t bcdCode(unsigned value);
};
