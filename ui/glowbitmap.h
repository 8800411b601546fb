#pragma once
// The soft glow picture stored with a lamp component per lamp colour: a 128 x 128 square of one
// colour whose opacity falls off from the centre, as the bytes of a bitmap file.
#include <cstdint>
#include <vector>

inline constexpr std::size_t kGlowBitmapBytes = 65590;

// colour is 0xRRGGBB; the colour bytes are the same in every pixel (not premultiplied).
std::vector<std::uint8_t> makeGlowBitmap(int colour);
