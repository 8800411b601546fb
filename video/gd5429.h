#pragma once
// The Cirrus Logic GD5429 VGA controller of the MAYGAYM2 video board, with 1 MiB of video memory
// and its BitBLT engine. Held by value by the board, which reaches it through its I/O ports and
// memory window, moves its beam with processor cycles and takes a frame when `frameDone` is set.
// Only the 8-bit packed-pixel extended mode is displayed.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {
class DiagSwitch;
}

class CirrusGD5429 {
public:
    static constexpr uint32_t kVramSize = 0x100000;
    static constexpr uint32_t kVramMask = kVramSize - 1;

    // Codes left in `lastUnported` by accesses the model does not serve.
    static constexpr uint32_t kUnportedRead = 0x10000;  // + aperture
    static constexpr uint32_t kUnportedWrite = 0x20000; // + aperture
    static constexpr uint32_t kUnportedMode = 0x30000;
    static constexpr uint32_t kUnportedRop = 0x40000; // + raster code
    static constexpr uint32_t kUnportedHiddenDac = 0x3C6;

    static constexpr uint32_t kBlackPixel = 0xFF000000u;

    struct IndexedRegisters {
        uint8_t index = 0;
        std::array<uint8_t, 256> data{};
    };
    struct Attribute {
        uint8_t index = 0;
        std::array<uint8_t, 21> data{};
        ZSTATE_RANGE(0, 1) int32_t state = 0; // 0 index phase, 1 data phase
    };
    struct Dac {
        uint8_t readIndex = 0;
        uint8_t writeIndex = 0;
        uint8_t mask = 0xFF;
        int32_t read = 0;                     // 1 in read mode
        ZSTATE_RANGE(0, 2) int32_t state = 0; // component 0-2
        std::array<uint8_t, 768> color{};
        std::array<uint8_t, 3> loading{};
    };

    ZSTATE_RAM("0,1048576") std::vector<uint8_t> vram;
    uint8_t miscOutput = 0; // bit 0 colour port block, bits 2-3 video clock
    uint8_t featureControl = 0;
    IndexedRegisters seq;
    IndexedRegisters crtc;
    IndexedRegisters gc; // the BitBLT registers are 0x00-0x01, 0x10-0x11 and 0x20-0x37
    Attribute attr;
    Dac dac;
    uint8_t setupMode = 0;
    uint8_t vgaEnable = 0;
    bool gcLocked = true;
    uint8_t lockReg = 0;
    uint8_t hiddenDac = 0;
    int32_t hiddenDacPhase = 0; // reads of port 0x3C6 since the last write to another port
    std::array<uint8_t, 4> vclkNum{};
    std::array<uint8_t, 4> vclkDenom{};

    uint8_t bltStatus = 0;
    bool bltSystemTransfer = false;
    uint32_t bltSourceCurrent = 0;
    uint32_t bltDestCurrent = 0;
    uint32_t bltSystemBuffer = 0;
    ZSTATE_RANGE(0, 3) int32_t bltSystemCount = 0;
    uint32_t bltPixelCount = 0;
    uint32_t bltScanCount = 0;
    uint32_t blits = 0;
    uint32_t unsupportedRop = 0;
    uint8_t lastRop = 0;
    uint8_t lastMode = 0;

    uint32_t startAddr = 0; // display start latched at vertical retrace
    uint64_t dotAcc = 0;    // remainder of the cycles-to-dots conversion
    uint32_t beamDot = 0;
    bool frameDone = false;
    uint32_t ioWrites = 0;
    uint32_t ioReads = 0;
    uint32_t memWrites = 0;
    uint32_t memReads = 0;
    uint32_t unknownIo = 0;
    uint32_t unported = 0;
    uint32_t frames = 0;
    uint32_t lastUnknownPort = 0;
    uint32_t lastUnported = 0;

    CirrusGD5429();

    void reset();
    uint8_t ioRead(uint32_t port);
    void ioWrite(uint32_t port, uint8_t value);
    // False when the window does not serve the access; a read then yields 0xFF.
    bool memRead(uint32_t aperture, uint32_t offset, uint8_t& value);
    bool memWrite(uint32_t aperture, uint32_t offset, uint8_t value);
    uint32_t dotClock() const;
    void advance(uint64_t cycles, uint64_t cpuHz);
    // Scans out one frame into `picture` (ARGB), which is resized to the returned size.
    void render(std::vector<uint32_t>& picture, int& width, int& height);
    uint32_t pitchBytes() const;

    bool extendedMode() const { return !gcLocked && (seq.data[0x07] & 1); }
    uint32_t lineDots() const { return uint32_t(crtc.data[0x00]) * 8 + 40; }
    uint32_t verticalDisplayEnd() const;
    uint32_t verticalTotal() const;
    uint32_t verticalRetraceStart() const;
    uint32_t lineCompare() const;
    uint32_t crtcStartAddress() const;
    uint32_t offsetBytes() const;

    // BitBLT engine.
    void bltForward();
    void bltBackward();
    // Combines a source byte with the destination byte by the running raster code and stores the
    // result at `bltDestCurrent`, unless transparency keeps the destination.
    void ropWrite(uint8_t source, uint8_t destination);
    // TAMB_M2BLT: one line on the standard output for every operation started.
    static const vorn::DiagSwitch& bltLog();

private:
    uint8_t inputStatus1() const;
    void writeCrtc(uint8_t value);
    void writeBltStart(uint8_t value);
    void bltHostByte(uint8_t value);
    void bltHostLineStep();
    template <int Direction> void bltScreenToScreen();
    uint32_t gcWord(int index) const
    {
        return gc.data[size_t(index)] | uint32_t(gc.data[size_t(index) + 1]) << 8;
    }
    uint32_t gcAddress(int index) const { return gcWord(index) | uint32_t(gc.data[size_t(index) + 2]) << 16; }
    uint8_t expandedColour(bool set, uint32_t destAddress, bool wide) const;
};
