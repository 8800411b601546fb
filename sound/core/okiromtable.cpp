/*
 * Turns the bytes of an OKI sound ROM into lists of 16-bit samples. The parser walks the address
 * table, follows the chain of blocks behind an address and passes the data bytes, high half first,
 * through the nibble decoder. Decoder state lives for one sample, while the playback rate and the
 * counter run on from entry to entry.
 */
#include "sound/core/okiromtable.h"

#include "sound/core/okisteps.h"

#include <algorithm>
#include <cstdio>

// From a reset state, code 7 works with step 16 and adds 2 + 4 + 8 + 16 = 30, so the signal
// becomes 30, the index 8 and the result 450.
std::int16_t decodeOkiNibble(OkiNibbleState& state, int code)
{
    const int index = std::clamp<int>(state.index, 0, 48);
    const int step = kOkiDialogicSteps[index];
    int diff = step / 8;
    if (code & 1)
        diff += step / 4;
    if (code & 2)
        diff += step / 2;
    if (code & 4)
        diff += step;
    if (code & 8)
        diff = -diff;
    // The chip's range is +-2048 inclusive: +2048, not 2047.
    state.signal = static_cast<std::int16_t>(std::clamp(state.signal + diff, -2048, 2048));
    state.index = static_cast<std::int16_t>(std::clamp(index + kOkiDialogicIndexShift[code & 7], 0, 48));
    // Full scale is 2048 x 15 = 30720, which still fits 16 bits; a factor of 16 would not.
    return static_cast<std::int16_t>(state.signal * 15);
}

void parseOkiRomTable(const std::vector<std::uint8_t>& image, std::int32_t& counter,
                      std::vector<std::shared_ptr<OkiRomSample>>& samples,
                      const std::function<void(int kind, const std::string& text)>& report)
{
    const std::size_t n = image.size();
    std::int32_t rate = 16000;
    for (int i = 1; i <= kOkiRomEntries; ++i) {
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        if (at + 3 > n)
            break;
        const std::uint8_t b0 = image[at], b1 = image[at + 1], b2 = image[at + 2];
        switch (b0 >> 6) {
        case 0: rate = 16000; break;
        case 1: rate = 12800; break;
        case 2: rate = 8000; break;
        default: break; // the rate of the entry before
        }
        const std::size_t a = static_cast<std::size_t>(b0 & 0x1F) << 16 | std::size_t{b1} << 8 | b2;
        // The first zero or out-of-range address ends the table, so later entries are not read.
        if (a == 0 || a >= n)
            break;
        if (a < at + 3 && report) {
            char text[96];
            std::snprintf(text, sizeof text, "Sample %d sound->Position %x > address %x !!", counter,
                          static_cast<unsigned>(at + 3), static_cast<unsigned>(a));
            // This is a warning; the sample is decoded all the same.
            report(176, text);
        }
        auto sample = std::make_shared<OkiRomSample>();
        sample->number = counter;
        sample->address = static_cast<std::int32_t>(a);
        OkiNibbleState state;
        std::vector<std::int16_t>& out = sample->sound.data;
        std::size_t p = a;
        bool ended = false;
        while (p < n && !ended) {
            const std::uint8_t h = image[p++];
            // A header with its top bit clear ends the chain; 0x80 is an empty block, and reading
            // goes on with the header after it.
            if (!(h & 0x80))
                break;
            for (int k = 0; k < (h & 0x7F); ++k) {
                if (p >= n) {
                    ended = true;
                    break;
                }
                const std::uint8_t b = image[p++];
                out.push_back(decodeOkiNibble(state, b >> 4));
                out.push_back(decodeOkiNibble(state, b & 15));
            }
        }
        sample->sound.rate = rate;
        sample->sound.loaded = 1;
        samples.push_back(std::move(sample));
        ++counter;
    }
}
