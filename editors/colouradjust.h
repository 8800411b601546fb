#pragma once
// The colour sliders of the image editors as one pixel operation: brightness, contrast and the
// three colour gains applied to a picture, from its unadjusted copy. Used by the graphic editor's
// sliders and by the lamp creator.
#include "editors/bmp32.h"

#include <cstdint>

namespace devtool {

// dst[i] := src[i] adjusted, for every index inside both pictures; pixels of alpha 0 and of the
// key colour keyKeep are left as they are. 255 is neutral for every value (brightness up to
// 512, the others up to 511); a neutral set of values leaves every pixel unchanged.
void adjustColours(const Bmp32& src, Bmp32& dst, int brightness, int contrast, int red, int green, int blue,
                   std::uint32_t keyKeep = 0xFFC9B1D3u);

} // namespace devtool
