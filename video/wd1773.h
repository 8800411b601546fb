#pragma once
// The WD1773 floppy-disk controller with one double-sided drive holding a raw sector image, laid
// out as formatted MFM tracks. Held by value by its board, which brings it up to date with its
// processor cycle count (runUntil) before every register access and after every step.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Wd1773 {
public:
    struct Format {
        // Bounded so that a track of the format fits the drive's track bytes.
        ZSTATE_RANGE(1, 255) int32_t sectors = 18;
        ZSTATE_RANGE(1, 255) int32_t tracks = 80;
        ZSTATE_RANGE(1, 2) int32_t heads = 2;
        ZSTATE_RANGE(128, 1024) int32_t size = 256;
        ZSTATE_RANGE(0, 255) int32_t baseId = 0;
        ZSTATE_RANGE(0, 6250) int32_t gap1 = 80;
        ZSTATE_RANGE(0, 6250) int32_t gap2 = 22;
        ZSTATE_RANGE(0, 6250) int32_t gap3 = 24;
    };

    // One revolution at 300 turns a minute of an 8 MHz board, and one MFM byte cell.
    static constexpr uint64_t kRevolution = 1600000;
    static constexpr uint64_t kByteCycles = 256;
    static constexpr int32_t kTrackBytes = 6250;

    std::vector<uint8_t> image;
    Format fmt;
    ZSTATE_RANGE(0, 255) int32_t cyl = 0;
    ZSTATE_RANGE(0, 1) uint8_t side = 0;
    uint8_t status = 0;
    uint8_t command = 0;
    uint8_t track = 0;
    uint8_t sector = 0;
    uint8_t data = 0;
    int32_t mainState = 0;
    int32_t subState = 0;
    int32_t counter = 0;
    int32_t lastDir = 1;
    int32_t intrqCond = 0;
    // A register write waiting for the command in progress, -1 none.
    ZSTATE_RANGE(-1, 255) int32_t cmdBuffer = -1;
    ZSTATE_RANGE(-1, 255) int32_t trackBuffer = -1;
    ZSTATE_RANGE(-1, 255) int32_t sectorBuffer = -1;
    bool intrq = false;
    bool drq = false;
    bool statusType1 = true;
    // Times in board cycles; 0 means not scheduled.
    uint64_t tGen = 0;
    uint64_t tCmd = 0;
    uint64_t tTrack = 0;
    uint64_t tSector = 0;
    int32_t liveState = 0;
    uint64_t liveNext = 0;
    ZSTATE_RANGE(-1, 255) int32_t liveSector = -1;
    // Positions in the byte stream of the live transfer: an ID field, a sector or a whole track.
    ZSTATE_RANGE(0, Wd1773::kTrackBytes) int32_t liveIndex = 0;
    ZSTATE_RANGE(0, Wd1773::kTrackBytes) int32_t liveLen = 0;
    std::array<uint8_t, 6> idbuf{};
    uint64_t now = 0;
    uint64_t lastIndex = 0;
    uint32_t commands = 0;
    uint32_t sectorsRead = 0;
    uint32_t sectorsWritten = 0;
    uint32_t lostData = 0;
    uint32_t unsupported = 0;
    bool written = false;

    void reset(uint64_t time);
    void runUntil(uint64_t target);

    uint8_t readStatus();
    void writeCommand(uint8_t value);
    void writeTrackRegister(uint8_t value);
    void writeSectorRegister(uint8_t value);
    uint8_t readData();
    void writeData(uint8_t value);

    // The image bytes of sector INDEX under the head, or nullptr when it is not wholly inside it.
    const uint8_t* sectorData(int32_t index) const;
    uint8_t trackByte(int32_t position) const;
    static uint16_t crc16(const uint8_t* bytes, size_t count, uint16_t initial);
    int32_t sizeCode() const;

private:
    void startCommand();
    void continueCommand();
    void typeIStep();
    void readSectorStep();
    void writeSectorStep();
    void readAddressStep();
    void readTrackStep();
    void startLive(int32_t kind);
    void liveStep();
    void finishCommand();
    void dataRequest();
    void verifyCheck();
    int64_t sectorOffset(int32_t index) const;
    uint64_t blockBytes() const;
};
