#pragma once
// Test images with a chosen CRC-32, for the boards that recognise their ROMs by it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/romcrc.h"

// An image whose four bytes at `at` are chosen so that its CRC-32 is the wanted value. A step
// of the reflected CRC can be run backwards, since the top byte of each table entry is unique:
// the suffix is unwound from the wanted register, then the four free bytes bridge the gap.
inline std::vector<uint8_t> forgeCrc(std::vector<uint8_t> im, uint32_t want, size_t at)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    auto indexOfTop = [](uint32_t reg) {
        for (uint32_t i = 0; i < 256; ++i)
            if ((table[i] >> 24) == (reg >> 24))
                return i;
        return 0u;
    };
    uint32_t after = ~want; // the register after the last byte
    for (size_t p = im.size(); p > at + 4; --p) {
        const uint32_t i = indexOfTop(after);
        after = ((after ^ table[i]) << 8) | (i ^ im[p - 1]);
    }
    std::array<uint32_t, 4> idx{};
    uint32_t r = after;
    for (int k = 3; k >= 0; --k) {
        idx[static_cast<size_t>(k)] = indexOfTop(r);
        r = (r ^ table[idx[static_cast<size_t>(k)]]) << 8;
    }
    uint32_t reg = ~romCrc32(im.data(), at);
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t b = static_cast<uint8_t>(idx[k] ^ (reg & 0xFF));
        im[at + k] = b;
        reg = table[(reg ^ b) & 0xFF] ^ (reg >> 8);
    }
    return im;
}
