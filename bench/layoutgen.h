#pragma once
// Synthetic picture-heavy layouts for the layout benchmarks: lamps with on and off pictures,
// reels with bands, buttons and labels, about 10 KB of stream per record, so 100 records per MB.
#include "layout/layout.h"

#include <cstdint>

namespace layoutgen {

inline tamb::Bytes picture(int w, int h, std::uint32_t seed)
{
    const std::uint32_t size = 54 + 4u * static_cast<std::uint32_t>(w * h);
    tamb::Bytes b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put(2, size);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    put(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 32;
    // Smooth gradients with a little noise: compresses about as well as lamp artwork.
    std::uint32_t x = seed;
    for (std::uint32_t i = 54; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<std::uint8_t>((i / 4 % 64) + ((x >> 28) & 3));
    }
    return b;
}

// The stream of a layout of one Background and records - 1 components.
inline tamb::Bytes stream(int records)
{
    tamb::Layout L;
    L.makeBlank(1280, 1024, 0);
    for (int i = 0; i < records - 1; ++i) {
        const int kind = i % 10;
        tamb::RecTags t = tamb::RecTags::make(kind < 7   ? 4
                                              : kind < 8 ? 3
                                              : kind < 9 ? 5
                                                         : 10,
                                              i % 1200, i / 3 % 1000, 40, 30, i % 256);
        if (kind < 7) {
            tamb::setTag(t.typeTags, 1, picture(36, 36, static_cast<std::uint32_t>(i)));
            tamb::setTag(t.typeTags, 3, picture(36, 36, static_cast<std::uint32_t>(i) * 7));
            tamb::setTagInt(t.typeTags, 4, 0xFFFF00);
        } else if (kind < 8) {
            tamb::setTag(t.typeTags, 14, picture(60, 120, static_cast<std::uint32_t>(i)));
            tamb::setTagInt(t.typeTags, 4, 16);
        } else {
            tamb::setTagInt(t.base, 24, i % 64);
            tamb::Bytes caption = {5, 0, 0, 0, 'S', 't', 'a', 'r', 't'};
            tamb::setTag(t.base, 40, caption);
        }
        L.records.push_back(*tamb::encodeRecord(t));
    }
    return L.encode();
}

// A stream of about the given size in MB.
inline tamb::Bytes streamOfMb(int mb)
{
    return stream(100 * mb);
}

} // namespace layoutgen
