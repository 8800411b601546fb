#pragma once
// The Adder5 video board's two drawing chips and the queue of finished frames between them and the
// host. Each chip owns 16 MB of RGB565 video memory (big-endian pixels, rows 2048 bytes apart),
// draws by three commands (fill, keyed block copy, bit pattern) and turns its display areas into
// 32-bit ARGB frames. The board reaches the registers through chip select 2 and the memory of the
// selected chip through chip select 3.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Z20Ygv {
public:
    static constexpr uint32_t kVramBytes = 1u << 24;
    static constexpr int64_t kRowBytes = 2048;
    static constexpr uint32_t kAreaBytes = 1228800; // 600 rows
    static constexpr int kQueueSlots = 16;
    static constexpr uint16_t kColourKey = 0x1EF8; // big-endian 0xF81E, read little-endian
    static constexpr int32_t kBusyCycles = 2500;
    static constexpr int32_t kVblankAfterCommand = 1000000;
    static constexpr int32_t kBackgroundRender = 2000000;
    static constexpr int32_t kForegroundRender = 400000;

    int32_t dataCount = 0;
    int16_t dstY = 0, dstX = 0, srcY = 0, srcX = 0;
    // Held byte-swapped, so that a colour the program writes lands in video memory as written.
    uint16_t keyColour = 0, fgColour = 0, bgColour = 0, mode = 0;
    uint16_t rows = 0;
    uint16_t widthBytes = 0;
    uint16_t widthPixels = 0;
    uint32_t srcBase = 0, dstBase = 0;
    uint8_t busy = 0;
    int64_t srcPtr = 0, dstPtr = 0;
    std::array<int32_t, 2> renderCountdown{};
    std::array<int32_t, 2> lastCommand{};
    ZSTATE_RANGE(0, 2048) int32_t width = 640;
    ZSTATE_RANGE(0, 2048) int32_t height = 480;
    ZSTATE_STEP("savestate_steps::ygvQueueBitmaps")
    std::array<std::vector<uint32_t>, kQueueSlots> queueBitmap;
    std::vector<uint32_t> work;
    int32_t busyCountdown = 0;
    ZSTATE_RANGE(0, 1) int32_t index = 0;
    uint8_t vblank = 0;
    uint8_t f153 = 0;
    uint8_t enabled = 0;
    ZSTATE_RAM("0,16777216") std::vector<uint8_t> vram = std::vector<uint8_t>(kVramBytes, 0);
    std::array<uint32_t, 3> base{};
    uint32_t oob = 0;
    // The board's vertical-blank countdown of this chip; a command restarts it.
    ZSTATE_WIRED int32_t* boardVblank = nullptr;
    // Diagnostic lines; empty unless a tool installs a sink.
    ZSTATE_NOT_SAVED std::function<void(const std::string&)> log;

    Z20Ygv();

    // Sizes outside 1-2048 are taken as 1 or 2048: a layout's absurd size cannot ask for gigabytes.
    static int32_t clampSize(int32_t value);
    void reset(int32_t chipIndex, int32_t frameWidth, int32_t frameHeight);

    void writeRegister8(uint32_t offset, uint8_t value);
    void writeRegister16(uint32_t offset, uint16_t value);
    void writeRegister32(uint32_t offset, uint32_t value);
    uint32_t readRegister(uint32_t offset);

    // Video memory through chip select 3 (offsets below 256 are the display base registers).
    uint8_t readVram8(uint32_t offset);
    void writeVram8(uint32_t offset, uint8_t value);
    void writeVram16(uint32_t offset, uint16_t value, uint32_t pc, int selected);
    // True when a display base changed: the board then pushes a frame.
    bool writeVram32(uint32_t offset, uint32_t value, uint32_t pc);
    // The stored byte without counting anything (the debugger's view).
    uint8_t peekVram(uint32_t offset) const { return offset < kVramBytes ? vram[offset] : 0; }

    // Counts the chip's own countdowns down; true when a render fell due (the board pushes a frame).
    bool tick(int32_t cycles);
    // Fills work from the display areas; true when any pixel changed.
    bool renderFrame();
    // The ARGB colour of a big-endian RGB565 pixel.
    static uint32_t colourOf(uint16_t bigEndianPixel);

private:
    void report(const char* fmt, auto... args);
    void command(uint8_t code);
    void fill();
    void copy();
    void patternWord(uint32_t value);
    void scheduleRender();
    // Little-endian pixel access with the out-of-memory count.
    uint16_t pixelAt(int64_t offset);
    void setPixel(int64_t offset, uint16_t value);
};

// Finished frames waiting for the host. An entry names the chip that produced it; its pixels are
// that chip's queue bitmap of the same slot.
struct Z20YgvVideoQueue {
    struct Entry {
        ZSTATE_RANGE(0, 1) int32_t ygvNumber = 0;
        uint8_t present = 0;
    };
    static constexpr int32_t kSize = Z20Ygv::kQueueSlots;
    std::array<Entry, kSize> entries{};
    uint8_t cls = 31;
    ZSTATE_CONSTANT int32_t size = kSize;
    ZSTATE_RANGE(0, 15) int32_t rd = 0;
    ZSTATE_RANGE(0, 15) int32_t wr = 0;
    uint32_t notified = 0;
    uint8_t full = 0;
    // Frames dropped because the writer caught up with the reader: the oldest goes, so the host
    // still sees the newest fifteen.
    uint32_t dropped = 0;

    void reset() { rd = wr = 0; }
    int32_t queued() const;
    // Renders the chip and queues the frame when it changed.
    void push(Z20Ygv& chip);
    // The host's query: the newest frame when more than three wait, else the oldest.
    bool take(Z20Ygv* const chips[2], int& chip, const uint32_t*& pixels, int& frameWidth, int& frameHeight);
};
