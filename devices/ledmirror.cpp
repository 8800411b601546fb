/*
 * Reduces display cells to seven-segment bytes and writes them to the LED bank. Each cell is
 * either looked up as a 16-segment pattern or formed from its character code, then passed to
 * writeDigit, whose result decides whether the caller's byte copy is refreshed.
 */
#include "devices/ledmirror.h"

#include <array>
#include <cstddef>

#include "devices/led.h"

namespace {

// Segment a-g of the 7-segment digit (bits 0-6) and the point (bit 7), by the segment of the
// 16-segment pattern that stands in its place.
constexpr int kSource[8] = {2, 1, 5, 9, 13, 0, 15, 12};

constexpr std::array<uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                    0x6D, 0x7D, 0x07, 0x7F, 0x6F};

constexpr uint32_t kUserPattern = 1u << 16;
constexpr uint32_t kHidden = (1u << 17) | (1u << 18);

// Built on the first call; with 65536 entries, every 16-bit pattern is a valid index.
const std::array<uint8_t, 65536>& table()
{
    static const std::array<uint8_t, 65536> t = [] {
        std::array<uint8_t, 65536> out{};
        for (uint32_t p = 0; p < out.size(); ++p) {
            uint8_t v = 0;
            for (int b = 0; b < 8; ++b)
                if ((p >> kSource[b]) & 1)
                    v = static_cast<uint8_t>(v | (1u << b));
            out[p] = v;
        }
        return out;
    }();
    return t;
}

} // namespace

uint8_t segment16To7(uint16_t pattern)
{
    return table()[pattern];
}

// Hidden is tested first, so it also blanks a user pattern. Cell 0x2E35 is '5' with punctuation:
// 0x6D plus the point gives 0xED.
uint8_t ledMirrorByte(uint32_t cell)
{
    if (cell & kHidden)
        return 0;
    if (cell & kUserPattern)
        return segment16To7(static_cast<uint16_t>(cell));
    const uint32_t code = cell & 0x3F;
    uint8_t v = code >= '0' && code <= '9' ? kDigitSegments[code - '0'] : 0;
    if (cell & 0xFF00)
        v = static_cast<uint8_t>(v | 0x80);
    return v;
}

bool updateLedMirror(const uint32_t* cells, Z20Led& leds, uint32_t* prev, uint8_t* seg7)
{
    bool changed = false;
    for (int i = 0; i < 16; ++i) {
        if (prev) {
            if (prev[i] == cells[i])
                continue;
            // Taken even if the new cell forms the same digit, so it isn't formed again next time.
            prev[i] = cells[i];
        }
        changed |= leds.writeDigit(ledMirrorByte(cells[i]), i);
    }
    if (changed && seg7)
        for (int i = 0; i < 16; ++i)
            seg7[i] = static_cast<uint8_t>(leds.segs[static_cast<std::size_t>(i)]);
    return changed;
}

// The conversion to unsigned keeps the bits, so the flags in bits 16-18 still test correctly.
bool updateLedMirror(const std::array<int32_t, 16>& cells, Z20Led& leds, std::array<uint32_t, 16>& prev,
                     std::array<uint8_t, 16>& seg7)
{
    std::array<uint32_t, 16> bits{};
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint32_t>(cells[i]);
    return updateLedMirror(bits.data(), leds, prev.data(), seg7.data());
}
