#pragma once
// The 16-character serial VFDs fed one bit at a time on a clock and a data line: `alpha`, the
// display record of the first-generation drivers (with its dot-graphics mode), and
// `Z20AstraAlpha`, the second-generation one that publishes whole frames to the renderer and
// can hold text changes back. Both are held by value by their driver.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <string>

// Where the "TAMB_LOG_ALPHA" text log goes: "alpha.txt" in the diagnostics folder.
std::string alphaLogPath();

struct alpha {
    static constexpr int kCells = 16;
    static constexpr int kColumns = 192; // dot columns per graphics line
    static constexpr int32_t kComma = 44;
    static constexpr int32_t kFullStop = 46;

    uint8_t clk = 0;
    uint8_t ch_pos = 15; // the first character lands in cell 0
    uint8_t ch = 0;
    uint8_t clks = 0;
    uint8_t nbr_digits = 0;
    uint8_t protocol = 0; // 0 text, 1 graphics
    uint8_t gu_state = 0;
    uint8_t gu_mode = 0;
    uint8_t gu_col = 0;
    uint8_t gu_count = 0;
    uint8_t gu_line = 0;
    // Code in the low byte (code 0 kept as 64), punctuation overlay in bits 8-15.
    std::array<int32_t, kCells> chs{};
    std::array<uint8_t, 2 * kColumns> fb{};
    uint8_t fb_changed = 0;
    uint8_t enabled = 0;
    uint8_t intensity = 0;
    uint8_t display_changed = 0;
    uint8_t intensity_changed = 0;

    alpha();
    void clear();
    void setResetLine(int level);

    void clockIn(int clock, int data);
    void clockInVfd(int enable, int clock, int data);
    void writeByte(uint8_t byte);
    void writeBytes(const uint8_t* bytes, int count);

    // The 7-row dot pattern of one of the 192 columns of line 0 or 1.
    uint8_t dot(int line, int column) const;

    // Legacy state block: 71 bytes.
    static constexpr int kStateSize = 71;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void shiftBit(int clock, int data);
    void decodeText(uint8_t byte);
    void decodeGraphics(uint8_t byte);
    void drawGraphicsChar(uint8_t byte);
    void setCell(int cell, int32_t value);
    void logCells() const;
};

struct Z20AstraAlpha {
    static constexpr int kCells = 16;

    // The cell the next character lands in.
    ZSTATE_RANGE(0, 15) uint8_t cursor = 15;
    uint8_t shift = 0;
    uint8_t bits = 0;
    uint8_t digits = 16;
    // Non-zero: a text change waits for the driver's forced commit, and this value goes to
    // `recTimer` so the driver knows one is waiting.
    int32_t resetArg = 0;
    uint8_t changed = 0; // brightness changed since the last commit
    uint8_t lastClk = 0;
    std::array<int32_t, kCells> chars{}; // code in the low byte, overlay in bits 8-15
    std::array<int32_t, kCells> shown{}; // as last published
    uint8_t enabled = 0;
    uint8_t brightness = 0; // 0-31
    uint8_t charMask = 0x3F;
    uint32_t changes = 0;
    int32_t recBright = 0;
    int32_t recTime = 0;
    int32_t recTimer = 0;
    uint32_t brightRecs = 0;
    uint32_t cellRecs = 0;

    // One sample of the lines; true when a commit published something or the display was
    // cleared by its enable line.
    bool clockIn(int enable, int clock, int data);
    // The clock and data lines alone, for boards that drive the enable line separately: a byte
    // is shifted in on falling clock edges while the display is enabled. True when a commit
    // published something.
    bool clockBit(int clock, int data, int32_t time);
    // The enable (reset) line: high enables; low after enabled blanks the display and publishes
    // the blank. True when the display was already enabled (high) or was blanked (low).
    bool setEnable(int line, int clockLevel);
    // Bytes delivered whole (same decoding as the bit input).
    bool writeByte(uint8_t byte);
    bool commit(bool force);

private:
    void clear();
};
