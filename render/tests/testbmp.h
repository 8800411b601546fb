/*
 * bmpBytes writes a 54-byte header followed by the pixel rows, and solid makes one-colour images
 * to encode or to compare against.
 */
#pragma once
// Builds BMP file bytes from an image, top-down, for renderer fixtures.
#include "render/core/img32.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> bmpBytes(const Img32& img, int bits = 32)
{
    // A 24-bit row is rounded up to a multiple of four bytes: width 3 has 9 bytes of colour and a
    // stride of 12. The padding keeps the zeros the vector was filled with.
    const int stride = bits == 32 ? 4 * img.width : (3 * img.width + 3) & ~3;
    std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(stride) * img.height, 0);
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(img.width));
    // The negative height marks the rows as top-down, which is why row 0 can be written first.
    put(22, static_cast<std::uint32_t>(-img.height));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bits);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const std::uint32_t p = img.pixel(x, y);
            const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * (bits / 8);
            b[at] = p & 0xFF;
            b[at + 1] = p >> 8 & 0xFF;
            b[at + 2] = p >> 16 & 0xFF;
            if (bits == 32)
                b[at + 3] = p >> 24;
        }
    }
    return b;
}

inline Img32 solid(int w, int h, std::uint32_t c)
{
    Img32 i;
    i.setSize(w, h, c);
    return i;
}
