#pragma once
// The lamp model of the second-generation drivers: 624 lamps with on/off state and level, fed by
// the writer family that matches the board's lamp hardware. Held by value by its driver; every
// change is recorded in a change ring that the machine object drains on its own thread.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct Z20Lamps {
    static constexpr int kLamps = 624;
    static constexpr int kRing = 1200;

    struct Block16 {
        struct W {
            uint32_t data;
            uint32_t time;
        };
        std::array<W, 8> w;
        uint8_t flags; // the next entry skips one slot
        ZSTATE_RANGE(0, 8) uint32_t count;
        int32_t strobe;
        uint32_t period;
        uint32_t last;
        int32_t bank;
        std::array<uint32_t, 16> strobeTime;
        uint32_t lastData;
        uint8_t superBright;
        int32_t fade; // bit 0 picks the persistence table
    };

    struct Lamp {
        int32_t num;
        int32_t code;
        int32_t level; // 0-255, 511 at full strobe drive, below 0 for a still-lit 16-lamp strobe
        uint32_t history;
        int32_t hold;
        uint8_t state;
        uint8_t turnedOn;
        uint32_t time;
        uint8_t group;
        uint8_t dim;
        uint8_t phase;
        uint8_t map;
        uint8_t pacSent;
        uint32_t due;
        uint32_t onSpan;
        uint32_t offSpan;
        uint8_t target;
    };

    struct Rec {
        int32_t num;
        int32_t on;
        int32_t level;
    };

    struct Block8 {
        struct W {
            uint32_t data;
            uint32_t time;
        };
        std::array<W, 8> w;
        ZSTATE_RANGE(0, 8) uint32_t count;
        int32_t strobe;
        uint32_t period;
        uint32_t last;
        int32_t bank;
        std::array<uint32_t, 16> strobeTime;
    };

    struct List {
        // n counts the items, each a lamp number the drivers index with.
        ZSTATE_RANGE(0, 625) int32_t n;
        ZSTATE_RANGE(-1, 624) std::array<int16_t, 625> item;
        std::array<uint8_t, 625> in;

        bool contains(int lampNo) const { return lampNo >= 0 && lampNo < 625 && in[lampNo]; }
        void add(int lampNo);
        void remove(int lampNo);
        void moveToEnd(int lampNo);
        void clear();
    };

    struct FlashGroup {
        std::array<int32_t, 2> period;
        int32_t count;
        List list;
        uint8_t phase;
    };

    std::array<Block16, 2> b16{};
    uint32_t b16Negative = 0;
    std::array<Lamp, kLamps> lamp{};
    std::array<Rec, kRing> q{};
    // The ring's read and write positions.
    ZSTATE_RANGE(0, 1199) int32_t qHead = 0;
    ZSTATE_RANGE(0, 1199) int32_t qTail = 0;
    uint8_t levels = 0;
    std::array<Block8, 4> b8{};
    std::array<uint8_t, 16> bright{};
    std::array<uint8_t, 32> onBits{};
    std::array<uint8_t, 32> mask{};
    std::array<FlashGroup, 6> grp{};
    uint8_t dimmer = 0;
    List dimList{};
    List pending{};
    List timed{};
    uint32_t lastDirect = 0;
    uint8_t flashOn = 0;
    int32_t fadeTable = 0;
    // Ring entries written since the reader last drained, saturating at kRing: at kRing the
    // writer has lapped the reader and the entries between qHead and qTail no longer tell the
    // whole story (exactly kRing changes would even look like none).
    uint32_t qUnread = 0;

    Z20Lamps();

    void reset(bool notify);
    bool notifyLamp(int n);

    bool setBits(uint32_t bits, int first, int count);
    bool writeColumn16(uint32_t bits16, int column, int holdByte);
    bool writeRowColumn(int column, int bank, uint32_t data);
    bool writeColumn(int pair, int brightness);
    bool strobe8(int block, int strobe, uint32_t data, uint32_t time);
    // One column's data of an 8-lamp strobe block, the name the MPU5 board calls it by: a new
    // column closes and integrates what the old one collected.
    bool recordStrobe8(int block, int column, uint32_t data, uint32_t time)
    {
        return strobe8(block, column, data, time);
    }
    // The strobed 8-lamp blocks of boards that write each strobe's data once or more while the
    // strobe stands: a change of strobe first integrates what the old strobe collected (a lone
    // sample gets a closing off sample), then the new data is collected, as off when enable is 0.
    // Lamp = bank + 8 x strobe + bit. True when a lamp changed.
    bool writeStrobe8(int block, int strobe, uint32_t data, uint32_t time, uint32_t enable);
    bool integrateStrobe8(int block);
    bool strobe16(int block, int strobe, uint32_t data, uint32_t time, int brightness);
    // One column-data edge of a strobed 16-lamp matrix, the name the 68000 boards call it by.
    bool recordStrobeEdge(int block, int column, uint32_t data, uint32_t time, int level)
    {
        return strobe16(block, column, data, time, level);
    }
    bool integrateStrobe(int block, int brightness);
    bool strobeColumn(int block);
    bool setPwm(int n, bool on, uint32_t time, uint32_t window);
    bool settleTimed(uint32_t now);
    // Switches whether queued changes carry the lamps' levels; on a change lamps 0 to count - 1
    // are queued again so that the reader redraws them. True when it changed.
    bool showLevels(int count, bool shown);
    // Eight lamps from first (bit 0 lowest) through the per-lamp history filter of the 8-bit BFM
    // boards: a lamp settles off, fully on or dim (level 60). True when a change was reported.
    bool writeFiltered(uint8_t byte, int first);
    // One bit through that filter; true when the lamp changed (and was reported).
    bool filterBit(int n, int bit);

    // Reader side of the change ring. True when the reader was lapped since its last drain: the
    // entries cannot be trusted and every lamp must be re-read from `lamp`.
    bool ringLapped() const { return qUnread >= static_cast<uint32_t>(kRing); }

    // Hands every entry written since the last drain to f, oldest first, and marks the ring
    // read. When the writer lapped the reader nothing is handed over, the ring is marked read and
    // false is returned: the caller re-reads all lamps instead.
    template <class F> bool drainRing(F&& f)
    {
        if (ringLapped() || qHead < 0 || qHead >= kRing || qTail < 0 || qTail >= kRing) {
            qHead = (qTail >= 0 && qTail < kRing) ? qTail : 0;
            qTail = qHead;
            qUnread = 0;
            return false;
        }
        while (qHead != qTail) {
            f(q[qHead]);
            qHead = qHead + 1 == kRing ? 0 : qHead + 1;
        }
        qUnread = 0;
        return true;
    }

private:
    void writeRing(int n);
    void sendToCabinet(int n, bool updateSent);
};
