#pragma once
// The 16-character alphanumeric VFD controller of the BFM boards: a window of cells, four
// writing modes, blanking, flashing, eight brightness steps and user-defined 16-segment
// characters. `Z20BfmAlpha` serves the second-generation drivers (bytes arrive whole from the
// board); `BFMalpha` is the first-generation record with its tick-driven flash timer. Both are
// held by value by their driver; the renderer reads the published cells and brightness.
#include <array>
#include <cstdint>

namespace bfmcell {
// Cell value: bits 0-7 the character code, bits 8-15 a punctuation overlay (',' or '.').
constexpr int32_t kUserDefined = 1 << 16; // bits 0-15 are then a 16-segment pattern
constexpr int32_t kBlank = 1 << 17;
constexpr int32_t kHidden = 1 << 18; // hidden in the current flash phase
constexpr int32_t kFlashing = 1 << 19;
constexpr int32_t kSpace = 32;
} // namespace bfmcell

struct Z20BfmAlpha {
    static constexpr int kCells = 16;

    uint8_t line = 0; // last level given with the reset line
    uint8_t cursor = 0;
    uint8_t last = 0; // cell of the last character
    uint8_t shift = 0;
    uint8_t bits = 0;
    uint8_t digits = 16;
    uint8_t brightNext = 0;
    uint8_t dotOk = 0;     // the last character may take a following overlay
    uint8_t clearMode = 0; // 0xB8: the next byte fills the cells outside the window
    uint8_t udcLeft = 0;
    int32_t udc = 0;
    uint8_t scrollR = 0;
    uint8_t scrollL = 0;
    int32_t clock = 0; // cycles per flash step
    std::array<int32_t, kCells> cells{};
    std::array<int32_t, kCells> prev{};
    uint8_t winStart = 0;
    uint8_t winEnd = 15;
    uint8_t mode = 0;
    uint8_t enabled = 0;
    uint8_t bright = 31;
    uint8_t brightPrev = 31;
    int32_t flashRate = 0;
    int32_t flashMode = 0;
    int32_t flashLeft = 0;
    uint8_t flashPhase = 0;
    std::array<int32_t, kCells> shown{};
    int32_t shownBright = 31;
    uint32_t changes = 0;

    Z20BfmAlpha();
    void reset(int32_t clock);
    // True only when a falling level reset an enabled display.
    bool setResetLine(int level, int line);
    bool writeData(uint8_t byte);
    // The serial input: reset held (the display blanks once and stays off), else a bit on each
    // falling clock, data active low, most significant first. True when held in reset or a
    // completed byte changed the display.
    bool clockIn(int reset, int clock, int data);
    bool controlByte(uint8_t byte);
    bool commit(bool force);
    // True when a flash step published a change.
    bool flashTick(int32_t cycles);

private:
    bool writeCharacter(int32_t value);
    bool inWindow(int cell) const { return cell >= winStart && cell <= winEnd; }
};

struct BFMalpha {
    static constexpr int kCells = 16;
    static constexpr int kFlashTicks = 20;
    // First-generation cells keep the blank flag in bit 16.
    static constexpr int32_t kBlank = 1 << 16;
    static constexpr int32_t kToggled = 1 << 17;

    uint8_t clk = 0;
    uint8_t ch_pos = 0;
    uint8_t last_pos = 0;
    uint8_t ch = 0;
    uint8_t clks = 0;
    uint8_t nbr_digits = 16;
    uint8_t intensity_next = 0;
    uint8_t clearmode = 0;
    uint8_t skip = 0; // bytes still expected of a 0xA8 definition
    int32_t custom = 0;
    uint8_t user_defined = 0; // bytes still expected of a ':' character
    uint8_t scroll_pos = 0;
    std::array<int32_t, kCells> chs{};
    std::array<int32_t, kCells> flashchs{}; // cells as shown in the flash-off phase
    std::array<uint8_t, 7> user_def{};
    uint8_t user_def_pos = 0;
    uint8_t window_start = 0;
    uint8_t window_end = 15;
    uint8_t window_size = 16;
    uint8_t mode = 0;
    uint8_t enabled = 0;
    uint8_t intensity = 31;
    uint8_t display_changed = 0;
    uint8_t flash_changed = 0;
    uint8_t intensity_changed = 0;
    uint8_t char_changed = 0;
    int32_t flashrate = 0;
    int32_t flashcontrol = 0;
    int32_t flashtimer = 0;
    uint8_t flash = 0;

    BFMalpha();
    void reset();
    void setResetLine(int level);
    void writeByte(uint8_t byte);
    void flashTick();

    // Legacy state block: 71 bytes.
    static constexpr int kStateSize = 71;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void command(uint8_t byte);
    void writeCharacter(int32_t value);
    void setCell(int cell, int32_t value);
    void endFlashPhase();
    bool inWindow(int cell) const { return cell >= window_start && cell <= window_end; }
};
