#pragma once
// The dot-matrix version of the BFM 16-character VFD controller: 16 cells of 6 columns of 7 dots,
// fed with the alphanumeric controller's command bytes plus raw dot columns, user-defined
// characters and a saved screen. Held by value by its driver; every published frame goes into a
// change ring that the renderer drains on the machine's thread.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>

struct Z20BfmDotVfd {
    static constexpr int kCells = 16;
    static constexpr int kColumns = 96;
    static constexpr int kGlyphColumns = 6;
    static constexpr int kRing = 1000;

    using Screen = std::array<uint8_t, kColumns>;
    using Glyph = std::array<uint8_t, kGlyphColumns>;

    struct RingEntry {
        int32_t bright = 0;
        Screen cols{}; // valid when fData is set
        uint8_t fBright = 0;
        uint8_t fData = 0;
    };

    Screen cols{};    // the live screen; bit 0 the top dot
    Screen shown{};   // as last published, blanking and flashing applied
    Screen prev{};    // the published screen before that
    Screen shadow{};  // the saved screen
    uint8_t hold = 0; // raw writes go to the saved screen only
    uint8_t pending = 0;
    // Built from the character set, but the program defines its own characters in it.
    std::array<Glyph, 256> font{};
    uint8_t altOrder = 0; // the font is built in the alternative dot order

    uint8_t cursor = 0;
    uint8_t last = 0;
    int32_t scroll = 0; // 16 past the window's right edge, -1 past its left edge
    uint8_t mode = 0;
    uint8_t winStart = 0;
    uint8_t winEnd = 15;
    uint16_t winMask = 0xFFFF;
    int32_t colStart = 0;
    int32_t colEnd = 90;

    uint16_t blankMask = 0;
    uint16_t flashMask = 0;
    int32_t flashMode = 0;
    int32_t flashRate = 0;
    int32_t flashLeft = 0;
    uint8_t flashPhase = 1; // 0: flashing cells are hidden
    int32_t clock = 0;      // cycles per flash step

    uint8_t brightness = 31;
    uint8_t brightChanged = 0;
    uint8_t brightNext = 0;

    uint8_t rawActive = 0;
    uint8_t rawHeader = 0; // 1: start column next, 2: end column next
    int32_t rawStart = 0;
    int32_t rawEnd = 0;
    int32_t rawLeft = 0;
    int32_t rawCol = 0;

    uint8_t udcList = 0; // after 0xA7: codes to copy into user slots
    uint8_t udcNext = 0; // next user slot
    uint8_t defLeft = 0; // bytes still expected of a 0xA8 definition
    uint8_t defSlot = 0;
    uint8_t defCode = 0;
    uint64_t defPattern = 0;
    uint8_t segLeft = 0; // bytes still expected of a ':' character
    uint8_t clearMode = 0;

    uint8_t option85 = 0;
    uint8_t option86 = 0;
    uint8_t option86b = 0;
    uint8_t option87 = 0;
    uint8_t optionValue = 1;

    uint8_t enabled = 0;

    std::array<RingEntry, kRing> ring{};
    // The ring's write and read positions.
    ZSTATE_RANGE(0, 999) int32_t ringW = 0;
    ZSTATE_RANGE(0, 999) int32_t ringR = 0;
    // Entries written since the reader last drained, saturating at kRing: at kRing the writer
    // has lapped the reader and older frames were overwritten unseen.
    uint32_t ringUnread = 0;

    void reset(int32_t clock);
    void setEnabled(bool on) { enabled = on ? 1 : 0; }
    bool write(uint8_t byte);
    bool publish();
    // Advances the flash timer; true when a flash step published a frame.
    bool flashTick(int32_t cycles);

    // True when frames were lost since the last drain: the reader must take `shown` and
    // `brightness` instead of the ring.
    bool ringLapped() const { return ringUnread >= static_cast<uint32_t>(kRing); }

    // Hands every frame published since the last drain to f, oldest first. When the writer
    // lapped the reader nothing is handed over and false is returned.
    template <class F> bool drainRing(F&& f)
    {
        if (ringLapped() || ringR < 0 || ringR >= kRing || ringW < 0 || ringW >= kRing) {
            ringR = (ringW >= 0 && ringW < kRing) ? ringW : 0;
            ringW = ringR;
            ringUnread = 0;
            return false;
        }
        while (ringR != ringW) {
            f(ring[static_cast<size_t>(ringR)]);
            ringR = ringR + 1 == kRing ? 0 : ringR + 1;
        }
        ringUnread = 0;
        return true;
    }

    // The default screen loaded by reset and by 0xA5, 0xB0 and 0xB3.
    static const Screen& defaultScreen();

private:
    bool command(uint8_t byte);
    bool character(uint8_t code);
    bool writeCell(int cell, const Glyph& glyph, bool onlyWhenDifferent);
    void setWindowCells(int first, int last, uint8_t value);
    void buildFont(bool alternative);
    void setWindow();
    bool inWindow(int cell) const { return (winMask >> cell) & 1; }
};
