#pragma once
// An opaque picture of pseudo-random pixels from a seed, the same for every run: what the image
// editors' benchmarks work on, so that no pass can shortcut flat areas.
#include "editors/bmp32.h"

#include <cstdint>

inline devtool::Bmp32 benchNoisePicture(int w, int h, std::uint32_t seed)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    for (std::uint32_t& p : b.pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xFF000000u | seed >> 8;
    }
    return b;
}
